#include "network/networkmanager.h"

#include "privacy/autofill.h"
#include "privacy/passwordentry.h"

#include "app/application.h"
#include "network/namelookupgate.h"
#include "network/networkurlinterceptor.h"
#include "network/proxyaddress.h"
#include "network/refusedproxyswitches.h"
#include "network/storedproxy.h"
#include "privacy/autofill.h"
#include "privacy/passwordentry.h"
#include "utils/plaintext.h"

#include <QAuthenticator>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHostInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QScreen>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace Kv {

namespace {

Q_LOGGING_CATEGORY(lcNetwork, "kelvra.network")

// The frame both login dialogs share: title, a form, OK and Cancel.
struct LoginDialog
{
    LoginDialog(QWidget *parent, const QString &title, const QString &message)
        : dialog(new QDialog(parent))
        , layout(new QFormLayout(dialog))
        , user(new QLineEdit(dialog))
        , password(new QLineEdit(dialog))
        , buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog))
    {
        dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowContextHelpButtonHint);
        dialog->setWindowTitle(title);
        // Host, realm and proxy name come from outside: shown as plain text.
        auto *label = new QLabel(message, dialog);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        // The text wraps within half the screen; a word longer than that is
        // cut at the dialog's edge rather than stretching it past the screen.
        const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
        if (screen)
            label->setMaximumWidth(qMax(300, screen->availableGeometry().width() / 2));
        layout->addRow(label);
        layout->addRow(NetworkManager::tr("Username: "), user);
        password->setEchoMode(QLineEdit::Password);
        layout->addRow(NetworkManager::tr("Password: "), password);
        QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    }

    ~LoginDialog() { delete dialog.data(); }

    // Runs the dialog; the dialog may be gone afterwards (its parent closed).
    bool exec()
    {
        layout->addRow(buttons);
        return dialog->exec() == QDialog::Accepted && dialog;
    }

    QPointer<QDialog> dialog;
    QFormLayout *layout;
    QLineEdit *user;
    QLineEdit *password;
    QDialogButtonBox *buttons;
};

// The answer to a request while the stored proxy is refused: it fails at
// once, as through a proxy that refuses every connection, and nothing goes
// out.
class RefusedReply : public QNetworkReply
{
public:
    RefusedReply(QNetworkAccessManager::Operation op, const QNetworkRequest &request,
        QObject *parent)
        : QNetworkReply(parent)
    {
        setOperation(op);
        setRequest(request);
        setUrl(request.url());
        setError(ProxyConnectionRefusedError,
            NetworkManager::tr("The proxy in the settings cannot be used"));
        open(QIODevice::ReadOnly);
        setFinished(true);
        // Reported once the caller has connected to the reply.
        QTimer::singleShot(0, this, [this] {
            emit errorOccurred(error());
            emit finished();
        });
    }

    void abort() override { }
    qint64 bytesAvailable() const override { return 0; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
};

} // namespace

NetworkManager::NetworkManager(QObject *parent)
    : QNetworkAccessManager(parent)
    , m_urlInterceptor(new NetworkUrlInterceptor(this))
{
    // Requests of pages are seen on the GUI thread through this API; the
    // chain and the ad blocker's index are built so that a move to the
    // engine's IO thread would stay safe.
    Application *app = Application::instance();
    QWebEngineProfile *profile = app && app->webProfile() ? app->webProfile()
                                                          : QWebEngineProfile::defaultProfile();
    profile->setUrlRequestInterceptor(m_urlInterceptor);
    m_profile = profile;
    // Made as the engine starts, before the launcher gives the engine's
    // variable its value back.
    m_realTimeKeptIn = RefusedProxySwitches::wereGivenToTheEngine();

    connect(this, &QNetworkAccessManager::authenticationRequired, this,
            [this](QNetworkReply *reply, QAuthenticator *auth) {
                authentication(reply->url(), auth, nullptr);
            });
    connect(this, &QNetworkAccessManager::proxyAuthenticationRequired, this,
            [this](const QNetworkProxy &proxy, QAuthenticator *auth) {
                proxyAuthentication(proxy.hostName(), auth, nullptr);
            });
}

NetworkManager::~NetworkManager()
{
    // The default profile outlives the application's objects, and its pages
    // may still ask for addresses while the browser ends: they must not reach
    // an interceptor, or a chain of interceptors, that is gone.
    if (m_profile)
        m_profile->setUrlRequestInterceptor(nullptr);
}

void NetworkManager::loadSettings()
{
    m_urlInterceptor->loadSettings();

    // Every type but the system's configuration reaches a server, and the
    // web engine stops the program on a host or port it cannot use; such a
    // value came from outside the preferences, which refuse it. Nor is a
    // proxy used that cannot be known for sure (StoredProxy): lines of its
    // settings that did not read, or a type the Proxy page cannot show as it
    // works. The engine never gets such a proxy, and nothing goes out
    // without the proxy the person chose: the process-wide proxy, which the
    // engine and every access manager follow, becomes one that lets nothing
    // through until a choice is saved, and no host name is looked up, as
    // that question would leave past any proxy. The engine never sends the
    // loopback interface through a proxy, so its request interceptor still
    // blocks what it sees. Each of them is set once, so that settings loaded
    // again while the proxy stays refused never open them for a moment.
    const StoredProxy stored = StoredProxy::fromSettings();
    m_refusal = stored.refusal();
    m_proxyRefused = m_refusal != StoredProxy::NotRefused;
    m_refusedProxy = m_proxyRefused ? stored : StoredProxy();
    m_urlInterceptor->setBlockingNetwork(m_proxyRefused);
    if (m_proxyRefused)
        NameLookupGate::close();
    if (!m_realTimeKeptIn && RefusedProxySwitches::areNeededFor(stored))
        keepRealTimeIn();
    // Every branch below sets the process-wide proxy anew, yet the closed
    // listener stays open: the engine takes a new proxy some time after it
    // is set, and until then it still sends to the old port. Released, that
    // port could be taken by any program on this machine, which would get
    // the engine's requests.
    if (m_proxyRefused) {
        if (m_refusal == StoredProxy::UnreadLines) {
            qCWarning(lcNetwork) << "Lines of the proxy's settings did not read; no request "
                                    "goes out until a choice is saved";
        } else if (m_refusal == StoredProxy::UnreadableType) {
            qCWarning(lcNetwork) << "The proxy type" << stored.typeText()
                                 << "in the settings cannot be used; no request goes out until "
                                    "it is corrected";
        } else {
            qCWarning(lcNetwork) << "The proxy" << stored.host() << "port" << stored.port()
                                 << "in the settings cannot be used; no request goes out until "
                                    "it is corrected";
        }
        // A new proxy being taken is given up: nothing goes out anyway.
        m_taking = Taking::Nothing;
        endProbes();
        m_urlInterceptor->setHolding(false);
        m_urlInterceptor->setDotlessThroughProxy(false);
        m_taken = closedProxy();
        QNetworkProxyFactory::setUseSystemConfiguration(false);
        QNetworkProxy::setApplicationProxy(m_taken);
        followNewProxy();
        return;
    }

    // The preferences store 2 (no proxy) for their "System proxy
    // configuration" choice.
    const QNetworkProxy proxy = stored.engineProxy();
    const bool first = !m_settingsLoaded;
    m_settingsLoaded = true;
    if (first || !m_profile) {
        m_taken = proxy;
        applyProxy(proxy);
        return;
    }
    // Settings loaded again with the same proxy change nothing.
    if (m_taking == Taking::Nothing && m_taken == proxy) {
        applyProxy(proxy);
        return;
    }
    takeProxy(proxy);
}

void NetworkManager::keepRealTimeIn()
{
    // The engine started without the rules that keep a page's real-time
    // connections behind a manual or refused proxy (RefusedProxySwitches),
    // and takes them only as it starts: such a connection would send its
    // datagrams, and multicast name queries and announcements, past the
    // proxy until the next start. Pages get no such connection instead,
    // from their first script on, in every frame, until the end of the run,
    // whatever proxy is chosen later. Two gaps stay: a page loaded before
    // keeps its connections until it loads again, and a frame's first empty
    // document gets the script only a moment after it exists, so the page
    // that made the frame can reach into it before.
    if (!m_profile)
        return;
    QWebEngineScript script;
    script.setName(QStringLiteral("_kelvra_norealtime"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    script.setSourceCode(QStringLiteral(
        "(function() {"
        "  ['RTCPeerConnection', 'webkitRTCPeerConnection', 'RTCDataChannel']"
        "    .forEach(function(name) { delete window[name]; });"
        "})();"));
    m_profile->scripts()->insert(script);
    m_realTimeKeptIn = true;
    qCInfo(lcNetwork) << "Real-time connections are off for pages loaded from now on until the "
                         "browser starts again, so that none goes past the manual proxy; pages "
                         "already open keep theirs until they are loaded again";
}

void NetworkManager::applyProxy(const QNetworkProxy &proxy)
{
    m_urlInterceptor->setDotlessThroughProxy(proxy.type() != QNetworkProxy::NoProxy);
    if (proxy.type() == QNetworkProxy::NoProxy) {
        NameLookupGate::open();
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        QNetworkProxyFactory::setUseSystemConfiguration(true);
        return;
    }
    // The person chose to have names looked up past this machine: the web
    // engine hands the proxy the name of every host it asks for, and no
    // other name is asked here (the engine's own lookups included), but the
    // proxy's.
    NameLookupGate::passOnlyProxy(proxy.hostName());
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    QNetworkProxy::setApplicationProxy(proxy);
}

void NetworkManager::takeProxy(const QNetworkProxy &proxy)
{
    // The engine looks at the process-wide proxy again only when a request
    // asks it for one, that request still goes by the proxy before, and the
    // new one reaches the engine some time after. Until the engine goes by
    // the new proxy, every request that would go through one is held back
    // (blocked: it goes nowhere) and no name is looked up. Whether it does
    // is seen by probes, pages of no tab whose host exists nowhere: first
    // the closed proxy is set, until a probe reaches it (the proxy before
    // is left), then the new one, until a probe no longer does.
    m_taken = proxy;
    m_urlInterceptor->setDotlessThroughProxy(false);
    NameLookupGate::close();
    if (m_taking == Taking::Closed)
        return; // the probes go on, then the engine is given the new proxy
    const QNetworkProxy closed = closedProxy();
    if (!m_closedProxy->isListening()) {
        // Nothing tells when the engine has left the proxy before: it is
        // given the new one as it comes.
        m_taking = Taking::Nothing;
        endProbes();
        m_urlInterceptor->setHolding(false);
        applyProxy(proxy);
        return;
    }
    const bool probing = m_taking == Taking::Chosen;
    // Only a probe sent from here on tells that the engine left the proxy
    // it goes by, which may be one set a moment ago.
    m_taking = Taking::Closed;
    m_phaseStart = m_probes + 1;
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    QNetworkProxy::setApplicationProxy(closed);
    if (probing)
        return;
    m_takeStart = m_probes;
    // A request to the closed listener itself (never through a proxy, as the
    // loopback interface never is) has the engine ask for the proxy, and
    // reaches nothing.
    sendProbe(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_closedProxy->serverPort())));
}

void NetworkManager::sendProbe(const QUrl &url)
{
    ++m_probes;
    m_probeReachedClosed = false;
    m_probeHost = url.host();
    m_urlInterceptor->setHolding(true, m_probeHost);
    if (!m_probe) {
        m_probe = new QWebEnginePage(m_profile, this);
        connect(m_probe, &QWebEnginePage::loadFinished, this, &NetworkManager::probeFinished);
    }
    m_probe->load(url);
    // A probe that a proxy keeps waiting is stopped, and counts as one that
    // did not reach the closed proxy (which answers at once): the requests
    // held back must not wait on it for good.
    const int probe = m_probes;
    QTimer::singleShot(10000, m_probe, [this, probe] {
        if (m_taking != Taking::Nothing && m_probes == probe && m_probe)
            m_probe->triggerAction(QWebEnginePage::Stop);
    });
}

void NetworkManager::endProbes()
{
    m_probeHost.clear();
    if (m_probe) {
        m_probe->disconnect(this);
        m_probe->deleteLater();
        m_probe = nullptr;
    }
}

void NetworkManager::probeFinished()
{
    if (m_taking == Taking::Nothing)
        return;
    // A probe sent before the phase began tells nothing of it.
    const bool counts = m_probes >= m_phaseStart;
    if (counts && m_taking == Taking::Closed && m_probeReachedClosed) {
        // The engine has left the proxy before: the new one now.
        m_taking = Taking::Chosen;
        m_phaseStart = m_probes + 1;
        if (m_taken.type() == QNetworkProxy::NoProxy) {
            QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
            QNetworkProxyFactory::setUseSystemConfiguration(true);
        } else {
            QNetworkProxy::setApplicationProxy(m_taken);
        }
    } else if (counts && m_taking == Taking::Chosen && !m_probeReachedClosed) {
        // The probe went by the new proxy: through it, or to a lookup that
        // was turned down.
        m_taking = Taking::Nothing;
        endProbes();
        m_urlInterceptor->setHolding(false);
        applyProxy(m_taken);
        return;
    }
    // A host of its own for each probe, so that the closed proxy tells them
    // apart, and one that no name server knows.
    const QUrl next(QStringLiteral("http://proxy-check-%1.invalid/").arg(m_probes + 1));
    // An engine slow to take the proxy is asked less often.
    if (m_probes - m_takeStart > 20) {
        QTimer::singleShot(1000, this, [this, next] {
            if (m_taking != Taking::Nothing)
                sendProbe(next);
        });
        return;
    }
    sendProbe(next);
}

void NetworkManager::followNewProxy()
{
    // The engine looks at the process-wide proxy again only when a request
    // asks it for one, and that request still takes the old proxy: the
    // first page after the closed proxy was left would fail. A request of a
    // page of no tab to the closed listener itself (never through a proxy,
    // as the loopback interface never is) asks first, and reaches nothing.
    const bool first = !m_settingsLoaded;
    m_settingsLoaded = true;
    if (first || !m_closedProxy || !m_closedProxy->isListening() || !m_profile)
        return;
    auto *probe = new QWebEnginePage(m_profile, this);
    connect(probe, &QWebEnginePage::loadFinished, probe, &QObject::deleteLater);
    probe->load(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_closedProxy->serverPort())));
}

QNetworkProxy NetworkManager::closedProxy()
{
    if (!m_closedProxy) {
        m_closedProxy = new QTcpServer(this);
        // The listener itself must not follow the proxy it stands for.
        m_closedProxy->setProxy(QNetworkProxy::NoProxy);
        connect(m_closedProxy, &QTcpServer::newConnection, m_closedProxy, [this] {
            while (QTcpSocket *socket = m_closedProxy->nextPendingConnection()) {
                if (m_taking == Taking::Nothing) {
                    socket->abort();
                    socket->deleteLater();
                    continue;
                }
                // While a new proxy is taken, the request is read first:
                // one for the probe's host, in the form a proxy is asked,
                // shows that the engine goes by this proxy.
                const auto readRequest = [this, socket] {
                    const QByteArray probe = "http://" + m_probeHost.toLatin1();
                    if (!m_probeHost.isEmpty() && socket->readAll().contains(probe))
                        m_probeReachedClosed = true;
                    socket->abort();
                    socket->deleteLater();
                };
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                if (socket->bytesAvailable() > 0)
                    readRequest();
                else
                    connect(socket, &QTcpSocket::readyRead, this, readRequest);
            }
        });
    }
    if (!m_closedProxy->isListening() && !m_closedProxy->listen(QHostAddress::LocalHost, 0)) {
        // Still a proxy on this machine: a port where nothing listens refuses
        // the connection just the same.
        qCWarning(lcNetwork) << "No port for the closed proxy:" << m_closedProxy->errorString();
        return QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), 1);
    }
    return QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"),
        m_closedProxy->serverPort());
}

void NetworkManager::lookupHost(const QString &name, QObject *context,
    const std::function<void(const QHostInfo &)> &answer)
{
    if (!NameLookupGate::isOpen()) {
        QHostInfo info;
        info.setHostName(name);
        info.setError(QHostInfo::HostNotFound);
        const Application *app = Application::instance();
        if (app && app->networkManager() && app->networkManager()->isProxyRefused())
            info.setErrorString(tr("The proxy in the settings cannot be used"));
        // Answered later, as a lookup would be: the caller may still be
        // setting up what the answer needs.
        QTimer::singleShot(0, context, [answer, info] { answer(info); });
        return;
    }
    QHostInfo::lookupHost(name, context, answer);
}

void NetworkManager::installUrlInterceptor(BaseUrlInterceptor *interceptor)
{
    m_urlInterceptor->installUrlInterceptor(interceptor);
}

void NetworkManager::removeUrlInterceptor(BaseUrlInterceptor *interceptor)
{
    m_urlInterceptor->removeUrlInterceptor(interceptor);
}

QNetworkReply *NetworkManager::createRequest(Operation op, const QNetworkRequest &request,
                                             QIODevice *outgoingData)
{
    if (m_proxyRefused && ProxyAddress::goesThroughProxy(request.url()))
        return new RefusedReply(op, request, this);
    QNetworkRequest req = request;
    req.setAttribute(QNetworkRequest::SpdyAllowedAttribute, true);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::NoLessSafeRedirectPolicy);
    return QNetworkAccessManager::createRequest(op, req, outgoingData);
}

void NetworkManager::authentication(const QUrl &url, QAuthenticator *auth, QWidget *parent)
{
    LoginDialog login(parent, tr("Authorisation required"),
                      tr("A username and password are being requested by %1. The site says: \"%2\"")
                          .arg(url.host(QUrl::FullyDecoded), PlainText::bounded(auth->realm())));
    auto *save = new QCheckBox(tr("Save username and password for this site"), login.dialog);
    login.layout->addRow(save);

    // Logins stored for the site are offered first.
    Application *app = Application::instance();
    AutoFill *autoFill = app ? app->autoFill() : nullptr;
    bool prefilled = false;
    QString storedUser;
    QString storedPassword;
    if (autoFill && autoFill->isStored(url)) {
        const QVector<PasswordEntry> entries = autoFill->getFormData(url);
        if (!entries.isEmpty()) {
            prefilled = true;
            storedUser = entries.first().username;
            storedPassword = entries.first().password;
            save->setChecked(true);
            login.user->setText(storedUser);
            login.password->setText(storedPassword);
        }
    }
    // Private browsing stores nothing.
    const bool privateBrowsing = app && app->privateBrowsing();
    if (privateBrowsing) {
        save->setChecked(false);
        save->setVisible(false);
    }

    if (!login.exec()) {
        *auth = QAuthenticator();
        return;
    }
    const QString user = login.user->text();
    const QString password = login.password->text();
    auth->setUser(user);
    auth->setPassword(password);

    if (!autoFill || privateBrowsing || !save->isChecked())
        return;
    if (!prefilled)
        autoFill->addEntry(url, user, password);
    else if (user != storedUser || password != storedPassword)
        autoFill->updateEntry(url, user, password);
}

void NetworkManager::proxyAuthentication(const QString &proxyHost, QAuthenticator *auth,
                                         QWidget *parent)
{
    // The stored login answers only the proxy it was stored for.
    const QNetworkProxy proxy = QNetworkProxy::applicationProxy();
    if (!proxy.user().isEmpty() && !proxy.password().isEmpty() && proxy.hostName() == proxyHost) {
        auth->setUser(proxy.user());
        auth->setPassword(proxy.password());
        return;
    }

    LoginDialog login(parent, tr("Proxy authorisation required"),
                      tr("A username and password are being requested by proxy %1. ")
                          .arg(proxyHost));
    if (!login.exec()) {
        *auth = QAuthenticator();
        return;
    }
    auth->setUser(login.user->text());
    auth->setPassword(login.password->text());
}

} // namespace Kv
