#pragma once

#include "addressbar/lineedit.h"
#include "kelvracore_export.h"
#include "web/loadrequest.h"

#include <QPointer>
#include <QStringList>

class QStringListModel;

namespace Kv {

class AddressBarCompleter;
class AutoFillIcon;
class SiteIcon;
class TabbedWebView;
class TabWidget;
class ToolButton;

// The address line of one tab. It shows the page address with everything
// but the host dimmed, turns typed text into a load request for its view,
// runs commands typed with a leading "!", opens typed text in a new tab,
// accepts dropped links and text, and shows a stop button while the page
// loads and a reload button otherwise.
class KELVRA_CORE_EXPORT AddressBar : public LineEdit
{
    Q_OBJECT

public:
    // The tab widget is the bar's parent too.
    explicit AddressBar(TabWidget *tabWidget);
    // A bar of the tab widget with another parent, or none.
    AddressBar(TabWidget *tabWidget, QWidget *parent);

    TabbedWebView *webView() const { return m_webView; }
    AddressBarCompleter *addressBarCompleter() const { return m_completer; }
    void setWebView(TabbedWebView *view);
    void setTabWidget(TabWidget *tabWidget);

    // The text the bar shows for an address.
    static QString urlToText(const QUrl &url);
    // The request for the current text; the view decides between address,
    // host name and search.
    LoadRequest createLoadRequest() const;
    // Runs the bar's own commands; true when one was handled.
    bool processMainCommand(const QString &command, const QStringList &args);

    void refreshTextFormat();

    // The person edited the text and has neither entered it nor taken it
    // back, nor taken the keys into the page themselves (a click, Tab): the
    // keys belong here when its tab is shown again.
    bool holdsTheEdit() const { return m_edited && !m_leftForPage; }

    // Room for Go is kept whether it shows or not.
    QSize minimumSizeHint() const override;

public Q_SLOTS:
    void setText(const QString &text);
    // Shows the address in place of anything the person typed.
    void showUrl(const QUrl &url);

private Q_SLOTS:
    void textEdited(const QString &text);
    void requestLoadUrl();
    void pasteAndGo();
    void reloadStopClicked();
    void updateSiteIcon();
    void setGoButtonVisible(bool state);
    void showCompletion(const QString &completion, bool completeDomain);
    void showDomainCompletion(const QString &completion);
    void clearCompletion();
    void loadStarted();
    void loadProgress(int progress);
    void loadFinished();
    void loadSettings();
    void updateAutoFillIcon();
    // The view's page moved to another address.
    void pageUrlChanged(const QUrl &url);
    // The person went elsewhere in the view by another road than this text.
    void personNavigated();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void runCommand(const QString &text);
    // The person changed the text: it is theirs from now on.
    void personEdits();
    // Loads a dropped address, unless it would run script in the page.
    bool loadDroppedUrl(const QUrl &url);

    AddressBarCompleter *m_completer;
    QStringListModel *m_domainCompleterModel;
    SiteIcon *m_siteIcon;
    AutoFillIcon *m_autoFillIcon;
    ToolButton *m_reloadStop;
    ToolButton *m_goButton;
    QPointer<TabWidget> m_tabWidget;
    QPointer<TabbedWebView> m_webView;
    int m_oldTextLength = 0;
    int m_currentTextLength = 0;
    // The person edited the text and has neither entered it nor taken it
    // back: the page's own address changes leave it alone until then.
    bool m_edited = false;
    // The person took the keys from the bar into its page.
    bool m_leftForPage = false;
};

} // namespace Kv
