#include "web/webpage.h"

#include "adblock/manager.h"
#include "addressbar/checkboxdialog.h"
#include "app/application.h"
#include "app/settings.h"
#include "network/networkmanager.h"
#include "network/proxyaddress.h"
#include "plugins/pluginproxy.h"
#include "privacy/autofill.h"
#include "utils/delayedfilewatcher.h"
#include "utils/externaljsobject.h"
#include "utils/plaintext.h"
#include "web/externalprotocolhandler.h"
#include "web/html5permissionsmanager.h"
#include "web/pagescripts.h"
#include "web/tabbedwebview.h"
#include "web/webhittestresult.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/tabwidget.h"

#include <QAuthenticator>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineProfile>

#include <functional>
#include <memory>
#include <type_traits>

namespace Kv {

namespace {

const QString pageObjectName = QStringLiteral("kelvra_object");

QWebEngineProfile *pageProfile()
{
    Application *app = Application::instance();
    if (app && app->webProfile())
        return app->webProfile();
    return QWebEngineProfile::defaultProfile();
}

// A script box whose text is cut where the box would not fit the screen: a
// page's text of many short lines stays within the character bound and would
// still make the box taller than the screen, its buttons and check box out
// of reach. The cut keeps as much of the text as fits, an ellipsis marking
// it. The box's own sizing runs first, so the text is fitted to the size the
// box really takes, wrapping included.
template<class Box>
class ScreenBoundBox : public Box
{
public:
    using Box::Box;

    // Shows `text` (already bounded) through `apply`, which hands a text to
    // the box's own label.
    void setShownText(const QString &text, std::function<void(Box *, const QString &)> apply)
    {
        m_text = text;
        m_apply = std::move(apply);
        m_apply(this, m_text);
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        // Fitted before the box places itself, so that it is placed at the
        // size it keeps.
        if (m_apply && !event->spontaneous())
            fitText();
        Box::showEvent(event);
    }

private:
    void fitText()
    {
        const QRect available = this->screen()->availableGeometry();
        // Room is left for the window's frame, which the box does not have
        // before it is on the screen.
        const int room = available.height() - qMax(60, available.height() / 10);
        if (heightWith(m_text.size()) <= room)
            return;
        int fits = 0;
        int tooLong = m_text.size();
        while (tooLong - fits > 1) {
            const int middle = fits + (tooLong - fits) / 2;
            if (heightWith(middle) <= room)
                fits = middle;
            else
                tooLong = middle;
        }
        heightWith(fits);
    }

    // The box's height with the first `length` characters of the text.
    int heightWith(int length)
    {
        QString shown = m_text;
        if (length < m_text.size()) {
            // Never split a surrogate pair.
            if (length > 0 && m_text.at(length - 1).isHighSurrogate())
                --length;
            shown = m_text.left(length) + QChar(0x2026);
        }
        m_apply(this, shown);
        // A message box sizes itself to its text while it is shown; any
        // other box takes the size its layout asks for.
        if constexpr (!std::is_base_of_v<QMessageBox, Box>) {
            if (QLayout *layout = this->layout())
                layout->activate();
            this->adjustSize();
        }
        return this->height();
    }

    QString m_text;
    std::function<void(Box *, const QString &)> m_apply;
};

} // namespace

WebPage::WebPage(QObject *parent)
    : QWebEnginePage(pageProfile(), parent)
{
    setupWebChannel();

    connect(this, &QWebEnginePage::loadProgress, this, &WebPage::progress);
    // The after-load work runs after every load, failed ones included.
    connect(this, &QWebEnginePage::loadFinished, this, &WebPage::finished);
    connect(this, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (!ok)
            explainRefusedProxy();
    });
    connect(this, &QWebEnginePage::urlChanged, this, &WebPage::urlChanged);
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
        &WebPage::featurePermissionRequested);
    connect(this, &QWebEnginePage::windowCloseRequested, this, &WebPage::windowCloseRequested);
    connect(this, &QWebEnginePage::authenticationRequired, this,
        [this](const QUrl &url, QAuthenticator *authenticator) {
            Application *app = Application::instance();
            if (app && app->networkManager())
                app->networkManager()->authentication(url, authenticator, view());
        });
    connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
        [this](const QUrl &, QAuthenticator *authenticator, const QString &proxyHost) {
            Application *app = Application::instance();
            if (app && app->networkManager())
                app->networkManager()->proxyAuthentication(proxyHost, authenticator, view());
        });
}

WebPage::~WebPage()
{
    if (Application *app = Application::instance(); app && app->plugins())
        app->plugins()->emitWebPageDeleted(this);
}

WebView *WebPage::view() const
{
    return qobject_cast<WebView *>(QWebEnginePage::view());
}

void WebPage::setupWebChannel()
{
    QWebChannel *oldChannel = webChannel();
    ExternalJsObject *oldObject = m_pageObject.data();

    auto *channel = new QWebChannel(this);
    m_pageObject = new ExternalJsObject(this);
    channel->registerObject(pageObjectName, m_pageObject.data());
    setWebChannel(channel);

    delete oldObject;
    delete oldChannel;
}

QString WebPage::setCSS(const QString &css)
{
    return PageScripts::styleInjection(css);
}

void WebPage::progress(int progression)
{
    m_loadProgress = progression;
    const bool secure = url().scheme() == QLatin1String("https");
    if (secure != m_secure) {
        m_secure = secure;
        emit privacyChanged(secure);
    }
}

void WebPage::finished()
{
    progress(100);

    const QUrl pageUrl = url();
    if (pageUrl.scheme() == QLatin1String("file")) {
        const QString path = pageUrl.toLocalFile();
        if (QFileInfo(path).isFile()) {
            if (!m_fileWatcher) {
                m_fileWatcher = new DelayedFileWatcher(this);
                connect(m_fileWatcher, &DelayedFileWatcher::delayedFileChanged, this,
                    &WebPage::watchedFileChanged);
            }
            if (!m_fileWatcher->files().contains(path))
                m_fileWatcher->addPath(path);
        } else if (m_fileWatcher && !m_fileWatcher->files().isEmpty()) {
            m_fileWatcher->removePaths(m_fileWatcher->files());
        }
    }

    cleanBlockedObject();

    // Filling may ask for the master password, and the page can be closed
    // while the dialog is open.
    QPointer<WebPage> guard(this);
    QVector<PasswordEntry> logins;
    if (Application *app = Application::instance(); app && app->autoFill())
        logins = app->autoFill()->completePage(this, url());
    if (!guard)
        return;
    m_autoFillData = logins;
    emit pageRendering();
}

void WebPage::explainRefusedProxy()
{
    Application *app = Application::instance();
    if (!app || !app->networkManager() || !app->networkManager()->isProxyRefused()
        || !ProxyAddress::goesThroughProxy(requestedUrl()))
        return;
    runJavaScript(PageScripts::errorPageText(tr("This page was not loaded"),
                      tr("The manual proxy in the settings cannot be used. So that nothing goes "
                         "out without it, Kelvra loads no page until it is corrected: choose a "
                         "usable proxy or the system proxy configuration on the Proxy page of the "
                         "preferences.")),
        QWebEngineScript::ApplicationWorld);
}

void WebPage::cleanBlockedObject()
{
    ADB::Manager *manager = ADB::Manager::instance();
    if (!manager || !manager->isEnabled())
        return;

    // Two separate style elements: the general rules and the page's domain's.
    const QUrl pageUrl = url();
    const QString general = manager->elementHidingRules(pageUrl);
    if (!general.isEmpty())
        runJavaScript(setCSS(general), QWebEngineScript::ApplicationWorld);
    const QString domain = manager->elementHidingRulesForDomain(pageUrl);
    if (!domain.isEmpty())
        runJavaScript(setCSS(domain), QWebEngineScript::ApplicationWorld);
}

void WebPage::urlChanged(const QUrl &)
{
    // Silenced alerts stay silent only until the page navigates.
    if (isLoading())
        m_blockAlerts = false;
}

void WebPage::watchedFileChanged(const QString &file)
{
    // The browser's own reload of a file it watches, which the person did
    // not ask for.
    if (file == url().toLocalFile())
        QWebEnginePage::triggerAction(QWebEnginePage::Reload);
}

void WebPage::windowCloseRequested()
{
    if (WebView *webView = view())
        webView->closeView();
}

void WebPage::featurePermissionRequested(const QUrl &origine, QWebEnginePage::Feature feature)
{
    WebView *webView = view();
    if (feature == QWebEnginePage::MouseLock && webView && webView->isFullScreen()) {
        setFeaturePermission(origine, feature, QWebEnginePage::PermissionGrantedByUser);
        return;
    }
    // The site-permission store answers from its lists or asks the user.
    // Without the application nothing is granted without the user's word,
    // and the page is not left waiting.
    if (Application *app = Application::instance())
        app->permissionsManager()->requestPermissions(this, origine, feature);
    else
        setFeaturePermission(origine, feature, QWebEnginePage::PermissionDeniedByUser);
}

bool WebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    Application *app = Application::instance();
    if (app && app->isClosing())
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);

    if (app && app->plugins() && !app->plugins()->acceptNavigationRequest(this, url, type, isMainFrame))
        return false;

    // A filter-list subscription link with both a location and a title is
    // offered to the ad blocker and never loaded. Only a link the user
    // followed in the page itself may ask: scripts and frames cannot raise
    // the question on their own.
    if (url.scheme() == QLatin1String("abp")) {
        if (type != NavigationTypeLinkClicked || !isMainFrame)
            return false;
        ADB::Manager *manager = ADB::Manager::instance();
        if (manager && manager->addSubscriptionFromUrl(url))
            return false;
    }

    // On a click the engine hands an address it cannot show to the desktop;
    // it then goes to this page's external-protocol decision instead.
    if (!ExternalProtocolHandler::isShownByEngine(url.scheme()))
        ExternalProtocolHandler::instance()->expect(this, url);

    if (!QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame))
        return false;
    emit navigationRequestAccepted(url, type, isMainFrame);
    return true;
}

void WebPage::triggerAction(WebAction action, bool checked)
{
    switch (action) {
    case Back:
    case Forward:
    case Reload:
    case ReloadAndBypassCache:
        emit navigationActionTriggered();
        break;
    default:
        break;
    }
    QWebEnginePage::triggerAction(action, checked);
}

QWebEnginePage *WebPage::createWindow(WebWindowType type)
{
    Application *app = Application::instance();
    if (!app)
        return nullptr;

    // The pop-up opens beside its page, in the page's own tab space: a page
    // in a space the person is not in does not put a tab in front of them,
    // nor take their keys. A tab in no tab space at the moment (one being
    // moved) sends its pop-ups to the current space of the last active
    // window.
    TabWidget *tabWidget = nullptr;
    if (auto *tabbedView = qobject_cast<TabbedWebView *>(view()))
        tabWidget = tabbedView->webTab()->tabWidget();

    Application::NewTabTypeFlags flags;
    switch (type) {
    case QWebEnginePage::WebBrowserTab:
    case QWebEnginePage::WebDialog:
        flags = Application::SelectTab | Application::KeepEmptyUrl;
        break;
    case QWebEnginePage::WebBrowserBackgroundTab:
        flags = Application::BackgroundTab | Application::KeepEmptyUrl;
        break;
    case QWebEnginePage::WebBrowserWindow: {
        auto *page = new WebPage(nullptr);
        app->createWindow(Application::NewWindow, QUrl())->setStartPage(page);
        return page;
    }
    default:
        return nullptr;
    }

    if (!tabWidget) {
        BrowserWindow *window = app->getWindow();
        tabWidget = window ? window->tabWidget() : nullptr;
    }
    if (!tabWidget)
        return nullptr;
    WebTab *tab = tabWidget->webTab(tabWidget->addView(LoadRequest(QUrl()), flags, false, false));
    if (!tab)
        return nullptr;
    tab->webView()->setPage(new WebPage(nullptr));
    return tab->webView()->page();
}

QString WebPage::scriptBoxTitle(const QString &kind) const
{
    const QString host = url().host(QUrl::FullyDecoded);
    return host.isEmpty() ? kind : QStringLiteral("%1 - %2").arg(kind, host);
}

void WebPage::javaScriptAlert(const QUrl &, const QString &msg)
{
    if (m_blockAlerts)
        return;

    // The box runs its own event loop: the page, its view or the box itself
    // may be gone when it returns.
    QPointer<WebPage> self(this);
    QPointer<ScreenBoundBox<CheckBoxDialog>> box
        = new ScreenBoundBox<CheckBoxDialog>(QMessageBox::Ok, view());
    box->setWindowTitle(scriptBoxTitle(tr("JavaScript Alert")));
    box->setIcon(QMessageBox::Information);
    // The page's text is shown as it is, never as markup, and cut to a
    // length the box can lay out on a screen.
    box->setTextFormat(Qt::PlainText);
    box->setShownText(PlainText::bounded(msg), &CheckBoxDialog::setText);
    box->setCheckBoxText(tr("Prevent this page from creating additional dialogues box."));
    box->exec();
    if (!box)
        return;
    const bool block = box->isChecked();
    delete box;
    if (self)
        m_blockAlerts = block;
}

bool WebPage::javaScriptConfirm(const QUrl &, const QString &msg)
{
    QPointer<ScreenBoundBox<QMessageBox>> box = new ScreenBoundBox<QMessageBox>(view());
    box->setWindowTitle(scriptBoxTitle(tr("JavaScript Confirm")));
    box->setIcon(QMessageBox::Information);
    box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    box->setTextFormat(Qt::PlainText);
    box->setShownText(PlainText::bounded(msg), &QMessageBox::setText);
    const int answer = box->exec();
    // Gone with the view, the page did not get an answer.
    if (!box)
        return false;
    delete box.data();
    return answer == QMessageBox::Ok;
}

bool WebPage::javaScriptPrompt(
    const QUrl &, const QString &msg, const QString &defaultValue, QString *result)
{
    QPointer<ScreenBoundBox<QInputDialog>> dialog = new ScreenBoundBox<QInputDialog>(view());
    dialog->setWindowTitle(scriptBoxTitle(tr("JavaScript Prompt")));
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setShownText(PlainText::bounded(msg), &QInputDialog::setLabelText);
    // The dialog's label guesses the format and keeps to one line: it is
    // made to wrap within half the screen, and a word longer than that is
    // cut at the box's edge rather than stretching the box past the screen.
    if (auto *label = dialog->findChild<QLabel *>()) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        const QScreen *screen = view() ? view()->screen() : QGuiApplication::primaryScreen();
        label->setMaximumWidth(qMax(300, screen->availableGeometry().width() / 2));
    }
    dialog->setTextValue(defaultValue);
    const int answer = dialog->exec();
    if (!dialog)
        return false;
    const QString value = dialog->textValue();
    delete dialog.data();
    if (answer != QDialog::Accepted)
        return false;
    *result = value;
    return true;
}

void WebPage::handleUnknowProtocol(const QUrl &url)
{
    const QString protocol = url.scheme();
    QStringList autoOpen;
    QStringList blocked;
    {
        Settings settings;
        autoOpen
            = settings
                  .value(QStringLiteral("Web-Settings/AutomaticallyOpenProtocols"), QStringList())
                  .toStringList();
        blocked = settings.value(QStringLiteral("Web-Settings/BlockedProtocols"), QStringList())
                      .toStringList();
    }

    if (protocol == QLatin1String("mailto")) {
        desktopServiceOpen(url);
        return;
    }
    if (blocked.contains(protocol))
        return;
    if (autoOpen.contains(protocol)) {
        desktopServiceOpen(url);
        return;
    }

    // The text is markup; the protocol and the address come from the page
    // and are inserted as plain text.
    const QString text
        = tr("Kelvra is unable to process the <b>%1</b> protocol. Do you want Kelvra to try to "
             "open the llink b>%2%</b> with an external application?")
              .arg(PlainText::escaped(protocol), PlainText::escaped(url.toString()));
    QPointer<CheckBoxDialog> box = new CheckBoxDialog(QMessageBox::Yes | QMessageBox::No, view());
    box->setWindowTitle(tr("Request of an external protocol"));
    box->setIcon(QMessageBox::Question);
    box->setTextFormat(Qt::RichText);
    box->setText(text);
    box->setCheckBoxText(tr("Remember my action for this protocol"));
    const int answer = box->exec();
    if (!box)
        return;
    const bool remember = box->isChecked();
    delete box;

    if (answer == QMessageBox::Yes) {
        if (remember) {
            autoOpen.append(protocol);
            Settings settings;
            settings.setValue(QStringLiteral("Web-Settings/AutomaticallyOpenProtocols"), autoOpen);
        }
        desktopServiceOpen(url);
    } else if (remember) {
        blocked.append(protocol);
        Settings settings;
        settings.setValue(QStringLiteral("Web-Settings/BlockedProtocols"), blocked);
    }
}

void WebPage::desktopServiceOpen(const QUrl &url)
{
    ExternalProtocolHandler::openWithDesktop(url);
}

QVariant WebPage::executeJavaScript(const QString &scriptSource, quint32 worldId, int timeout)
{
    // Only the loop and the shared result are touched after the wait: the
    // page may have been deleted meanwhile.
    QPointer<QEventLoop> loop = new QEventLoop;
    auto result = std::make_shared<QVariant>();
    QTimer::singleShot(timeout, loop.data(), &QEventLoop::quit);
    runJavaScript(scriptSource, worldId, [loop, result](const QVariant &value) {
        if (loop && loop->isRunning()) {
            *result = value;
            loop->quit();
        }
    });
    loop->exec(QEventLoop::AllEvents);
    delete loop.data();
    return *result;
}

bool WebPage::execPrintPage(QPrinter *printer, int timeout)
{
    QPointer<QEventLoop> loop = new QEventLoop;
    auto result = std::make_shared<bool>(false);
    QTimer::singleShot(timeout, loop.data(), &QEventLoop::quit);
    print(printer, [loop, result](bool success) {
        if (loop && loop->isRunning()) {
            *result = success;
            loop->quit();
        }
    });
    loop->exec(QEventLoop::AllEvents);
    delete loop.data();
    return *result;
}

QPointF WebPage::mapToViewport(const QPointF &pos) const
{
    return QPointF(pos.x() / zoomFactor(), pos.y() / zoomFactor());
}

WebHitTestResult WebPage::hitTestContent(const QPoint &pos) const
{
    return WebHitTestResult(this, pos);
}

void WebPage::hitTestContent(
    const QPoint &pos, std::function<void(const WebHitTestResult &)> answer)
{
    WebHitTestResult::request(this, pos, std::move(answer));
}

void WebPage::scroll(int x, int y)
{
    runJavaScript(PageScripts::scrollBy(x, y), QWebEngineScript::ApplicationWorld);
}

void WebPage::setScrollPosition(const QPointF &pos)
{
    const qreal zoom = zoomFactor();
    runJavaScript(PageScripts::scrollTo(qRound(pos.x()) / zoom, qRound(pos.y()) / zoom),
        QWebEngineScript::MainWorld);
}

} // namespace Kv
