#pragma once

#include "kelvracore_export.h"
#include "privacy/passwordentry.h"

#include <QPointF>
#include <QPointer>
#include <QVariant>
#include <QVector>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <functional>
#include <memory>

class QPrinter;

namespace Kv {

class DelayedFileWatcher;
class ExternalJsObject;
class WebHitTestResult;
class WebView;

// The browser's page: a QWebEnginePage on the application's web engine
// profile, one per web view. It runs the navigation check, publishes the
// page object on its own web channel, opens pop-ups as tabs or windows,
// shows the boxes of a page's scripts (alert, confirm, prompt) with their
// text as plain text of a bounded length, and does the after-load work of every load (watching a
// local file, element hiding, form filling).
//
// Pages are made without parent; the view that shows one owns it.
class KELVRA_CORE_EXPORT WebPage : public QWebEnginePage
{
    Q_OBJECT

public:
    explicit WebPage(QObject *parent = nullptr);
    ~WebPage() override;

    WebView *view() const;

    // Null from the moment the page starts being destroyed. The engine hands
    // pending script results back (empty) from its own destructor, after
    // this class's part of the page, and maybe its view, is gone: a script
    // callback that works on the page or its view checks this first.
    QPointer<QObject> lifetimeGuard() const { return m_lifetimeGuard.get(); }

    // Gives the page a fresh web channel with a new page object.
    void setupWebChannel();

    // The script that adds a style sheet to the document.
    static QString setCSS(const QString &css);

    // Runs a script and waits at most `timeout` ms for its value; an invalid
    // value when none came in time. Other events, user input included, are
    // handled meanwhile: callers must expect objects to go away.
    QVariant executeJavaScript(const QString &scriptSource,
        quint32 worldId = QWebEngineScript::MainWorld, int timeout = 500);
    // Prints the page and waits at most `timeout` ms for the outcome.
    bool execPrintPage(QPrinter *printer, int timeout = 1000);

    QPointF mapToViewport(const QPointF &pos) const;
    // What lies under a point of the view; waits for the page (see
    // executeJavaScript).
    WebHitTestResult hitTestContent(const QPoint &pos) const;
    // The same without waiting (see WebHitTestResult::request).
    void hitTestContent(const QPoint &pos, std::function<void(const WebHitTestResult &)> answer);
    void scroll(int x, int y);
    void setScrollPosition(const QPointF &pos);

    bool isLoading() const { return m_loadProgress < 100; }
    int loadingProgress() const { return m_loadProgress; }
    // A load reported progress and has not finished. A page that never
    // started one (progress still -1) is not running a load.
    bool hasLoadRunning() const { return m_loadProgress >= 0 && m_loadProgress < 100; }
    bool isRunningLoop() { return false; }

    // The stored logins of the page's site, as found when its last load
    // finished; the address bar's key icon offers them.
    QVector<PasswordEntry> autoFillData() const { return m_autoFillData; }

    // The external-protocol decision, with its question box.
    void handleUnknowProtocol(const QUrl &url);
    void desktopServiceOpen(const QUrl &url);

    // The navigation check. Public: the view asks it before a typed load.
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    // The browser's own Back, Forward and Reload of the page, from any
    // control or menu, pass here; the page's scripts never do.
    void triggerAction(WebAction action, bool checked = false) override;

Q_SIGNALS:
    void privacyChanged(bool status);
    void pageRendering();
    void navigationRequestAccepted(
        const QUrl &url, QWebEnginePage::NavigationType type, bool isMainFrame);
    // Back, Forward or Reload was asked of the page by the browser.
    void navigationActionTriggered();

protected:
    QWebEnginePage *createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &msg,
        const QString &defaultValue, QString *result) override;

protected Q_SLOTS:
    void progress(int progression);
    void finished();

private Q_SLOTS:
    // These three carry the names of the engine's signals they answer; being
    // private, they cannot be mistaken for those signals outside the class.
    void urlChanged(const QUrl &url);
    void windowCloseRequested();
    void featurePermissionRequested(const QUrl &origine, QWebEnginePage::Feature feature);
    void cleanBlockedObject();
    void watchedFileChanged(const QString &file);

private:
    // After a failed load: while the stored proxy is refused, the engine's
    // own error page (which blames extensions or the proxy server) gives way
    // to one saying why nothing loads and where to correct it.
    void explainRefusedProxy();

    // "kind - host" for the boxes a page's script opens.
    QString scriptBoxTitle(const QString &kind) const;

    // Destroyed with this class's members, before the engine's destructor.
    std::unique_ptr<QObject> m_lifetimeGuard = std::make_unique<QObject>();
    DelayedFileWatcher *m_fileWatcher = nullptr;
    // The object published on the current channel; it dies with the page or
    // with the channel that replaces this one.
    QPointer<ExternalJsObject> m_pageObject;
    int m_loadProgress = -1;
    bool m_blockAlerts = false;
    bool m_secure = false;
    QVector<PasswordEntry> m_autoFillData;
};

} // namespace Kv
