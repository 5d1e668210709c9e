#pragma once

#include "kelvracore_export.h"
#include "web/webview.h"

#include <QPointer>

class QFrame;
class QHostInfo;
class QMenu;

namespace Kv {

class BrowserWindow;
class TabWidget;
class WebTab;

// The web view of a tab, and the only concrete web view: new tabs open in
// the tab's tab space, closing closes the tab, full screen is the window's.
// It also scans each loaded page for the transparent-background meta tag and
// paints the window's backdrop under such pages, looks up the server's
// address, builds the context menu and takes tabs dropped on it: the drop
// zone chooses where a new tab space opens beside the view's tab space.
class KELVRA_CORE_EXPORT TabbedWebView : public WebView
{
    Q_OBJECT

public:
    // Where a new tab space opens beside the view's one.
    enum DropPosition { NoDropZone = -1, DropLeft = 0, DropRight = 1, DropTop = 2, DropBottom = 3 };

    explicit TabbedWebView(WebTab *webTab);

    void setTabWidget(TabWidget *tabWidget);
    // Installs a page with the tab's extras: hovered-link text and the scan
    // for the transparent-background meta tag.
    void setWebPage(WebPage *page);

    int tabIndex() const;
    WebTab *webTab() const { return m_webTab; }
    TabWidget *tabWidget() const { return m_tabWidget; }
    // "host (address)" of the last server looked up; empty while loading.
    QString currentIp() const { return m_currentIp; }

    QWidget *overlayWidget() override;

    // The zone of a view of `size` that holds `pos`: top and bottom thirds
    // first, then the left and right halves. `zone` gets its rectangle.
    static DropPosition dropZone(const QSize &size, const QPoint &pos, QRect *zone = nullptr);

Q_SIGNALS:
    void wantsCloseTab(int index);
    void ipChanged(const QString &ip);

public Q_SLOTS:
    void setAsCurrentTab();
    void userLoadAction(const Kv::LoadRequest &request);

    void closeView() override;
    void loadInNewTab(
        const Kv::LoadRequest &request, Kv::Application::NewTabType position) override;
    bool isFullScreen() override;
    void requestFullScreen(bool enable) override;

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

    void newMousePressEvent(QMouseEvent *event) override;
    void newMouseMoveEvent(QMouseEvent *event) override;
    void newContextMenuEvent(QContextMenuEvent *event) override;

private Q_SLOTS:
    void sLoadStarted();
    void sLoadProgress(int progress);
    void sLoadFinished();
    void sPageRendering();
    // Named after the engine's signal it answers; private, so it cannot be
    // taken for that signal outside the class.
    void urlChanged(const QUrl &url);
    void linkHovered(const QString &link);
    void setIp(const QHostInfo &info);
    void inspectElement();

private:
    BrowserWindow *browserWindow() const;
    void removeHighlight();

    QPointer<QFrame> m_highlight;
    TabWidget *m_tabWidget = nullptr;
    WebTab *m_webTab;
    QMenu *m_menu;
    QString m_currentIp;
    bool m_mouseInside = false;
};

} // namespace Kv
