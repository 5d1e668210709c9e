#pragma once

#include "app/application.h"
#include "kelvracore_export.h"
#include "web/loadrequest.h"

#include <QPointer>
#include <QUrl>
#include <QWebEngineView>

class QLabel;
class QTimer;

namespace Kv {

class WebPage;

// The browser's web view: a QWebEngineView showing one WebPage. It turns
// typed text into loads, executes load requests (a POST through a generated
// form), relays the page's load signals, keeps the zoom as an index into a
// fixed table and routes the engine's input to its own virtual handlers, so
// that plugins and the browser see input before the page does.
//
// The view owns its page; the tab's view (TabbedWebView) implements where new
// tabs go, closing and full screen.
class KELVRA_CORE_EXPORT WebView : public QWebEngineView
{
    Q_OBJECT

public:
    explicit WebView(QWidget *parent = nullptr);
    ~WebView() override;

    WebPage *page() const;
    void setPage(WebPage *page);

    void load(const QUrl &url);
    void load(const LoadRequest &request);
    void loadRequest(const LoadRequest &request);

    static bool isUrlValide(const QUrl &url);
    static QUrl searchUrl(const QString &text);

    bool isLoading() const { return m_progress < 100; }
    int loadingProgress() const { return m_progress; }
    bool backgroundActivity() const { return m_backgroundActivity; }

    QString title() const;
    bool isTitleEmpty() const;
    QIcon icon(bool allowNull = false) const;

    static QList<int> zoomLevels();
    // The index of 100 per cent in the zoom table.
    static int hundredPercentLevel();
    // The default zoom index from the settings, kept inside the table.
    static int defaultZoomLevel();
    // An index from outside (settings, saved tabs) brought into the table.
    static int boundedZoomLevel(int level);

    int zoomLevel() const { return m_zoomLevel; }
    void setZoomLevel(int level);
    void applyZoom();
    void updateLabel(const QString &text);

    // Reads the engine's history stream into the page; false (and nothing
    // restored) when the bytes are empty or damaged.
    bool restoreHistory(const QByteArray &data);
    void addNotification(QWidget *notification);

    QWidget *inputWidget() const;
    bool isTransparent() const;
    QPointF mapToViewport(const QPointF &pos) const;

    // The widget over which dialogs concerning the view are shown.
    virtual QWidget *overlayWidget() = 0;

Q_SIGNALS:
    void pageChanged(Kv::WebPage *page);
    void pageRendering();
    void focusChanged(bool focus);
    void viewportResized(const QSize &size);
    void privacyChanged(bool secure);
    void zoomLevelChanged(int level);
    void showNotification(QWidget *notification);
    void backgroundActivityChanged(bool activity);

public Q_SLOTS:
    void zoomIn();
    void zoomOut();
    void zoomReset();

    void editUndo();
    void editRedo();
    void editCopy();
    void editCut();
    void editPast();
    void editSelectAll();
    void editDelet();
    void reloadBypassCache();

    void back();
    void forward();
    void showSource();

    virtual void openUrlInNewTab(const QUrl &url, Kv::Application::NewTabType position);
    virtual void closeView() = 0;
    virtual void loadInNewTab(const Kv::LoadRequest &request, Kv::Application::NewTabType position)
        = 0;
    virtual bool isFullScreen() = 0;
    virtual void requestFullScreen(bool enable) = 0;

protected Q_SLOTS:
    void sLoadStarted();
    void sLoadProgress(int progress);
    void sLoadFinished(bool ok);
    void sUrlChanged(const QUrl &url);
    void sTitleChanged(const QString &title);
    void sIconChanged();
    void openUrlInNewWindow();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void showEvent(QShowEvent *event) override;

    virtual void newWheelEvent(QWheelEvent *event);
    virtual void newMousePressEvent(QMouseEvent *event);
    virtual void newMouseReleaseEvent(QMouseEvent *event);
    virtual void newMouseMoveEvent(QMouseEvent *event);
    virtual void newKeyPressEvent(QKeyEvent *event);
    virtual void newKeyReleaseEvent(QKeyEvent *event);
    virtual void newContextMenuEvent(QContextMenuEvent *event);

    void initActions();

    // The link under the last left or middle press.
    QUrl clickedLink() const { return m_clickedLink; }

private:
    void loadUrl(const QUrl &url);
    void resolveSingleWord(const LoadRequest &request, const QUrl &candidate);
    bool dispatchInput(QEvent *event);

    int m_zoomLevel;
    int m_progress = 100;
    bool m_backgroundActivity = false;
    QUrl m_clickedLink;
    QLabel *m_zoomLabel = nullptr;
    QTimer *m_zoomLabelTimer = nullptr;
    QPointer<QWidget> m_renderWidget;
    WebPage *m_page = nullptr;
    // Counts the loads asked of the view; the host lookup of a typed single
    // word acts only when no later load came before its answer.
    quint64 m_loadGeneration = 0;
};

} // namespace Kv
