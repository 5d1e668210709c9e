#pragma once

#include "kelvracore_export.h"
#include "network/storedproxy.h"

#include <QNetworkAccessManager>
#include <QPointer>

#include <functional>

class QAuthenticator;
class QHostInfo;
class QNetworkProxy;
class QTcpServer;
class QWidget;

class QWebEnginePage;
class QWebEngineProfile;

namespace Kv {

class BaseUrlInterceptor;
class NetworkUrlInterceptor;

// The application's one network access manager. The core's own downloads go
// through it; it applies the proxy settings to the whole process, asks the
// user for site and proxy logins, and owns the web engine profile's
// request-interceptor chain.
class KELVRA_CORE_EXPORT NetworkManager : public QNetworkAccessManager
{
    Q_OBJECT

public:
    explicit NetworkManager(QObject *parent = nullptr);
    ~NetworkManager() override;

    // Applies "Web-Settings/DoNotTrack" and the group "Proxy-Settings". A
    // proxy other than the one before reaches the web engine a while after
    // it is set: until the engine goes by it, the engine's requests that
    // would go through a proxy are blocked, and no name is looked up.
    void loadSettings();

    // Whether the stored proxy is refused (StoredProxy): one the web engine
    // cannot use, or one that cannot be known for sure. The person chose to
    // send everything through a proxy: while it is refused, the process-wide
    // proxy is one on this machine that lets nothing through, so no request
    // of the pages (web sockets included), of this manager or of any other
    // access manager leaves the machine, rather than going out without it;
    // nor is any host name looked up (NameLookupGate).
    bool isProxyRefused() const { return m_proxyRefused; }
    // Why it is refused, and the refused proxy as stored.
    StoredProxy::Refusal proxyRefusal() const { return m_refusal; }
    const StoredProxy &refusedProxy() const { return m_refusedProxy; }

    // Looks `name` up with the system's resolver and hands the answer to
    // `answer` in `context`'s thread, as QHostInfo::lookupHost() does. While
    // a manual proxy is set, or the stored one is refused, the question
    // would leave the machine past the proxy as a name query (for an
    // address, the question for its name): no lookup is made, and the
    // answer is that the host was not found.
    static void lookupHost(const QString &name, QObject *context,
        const std::function<void(const QHostInfo &)> &answer);

    void installUrlInterceptor(BaseUrlInterceptor *interceptor);
    void removeUrlInterceptor(BaseUrlInterceptor *interceptor);

    // Fill in the authenticator from a modal login dialog; a cancelled
    // dialog leaves it empty.
    void authentication(const QUrl &url, QAuthenticator *auth, QWidget *parent = nullptr);
    void proxyAuthentication(const QString &proxyHost, QAuthenticator *auth,
                             QWidget *parent = nullptr);

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request,
                                 QIODevice *outgoingData) override;

private:
    // The proxy that stands for a refused one: a listener on the loopback
    // interface that closes every connection at once.
    QNetworkProxy closedProxy();
    // Has the engine take the process-wide proxy set in place of the
    // closed one before a page needs it.
    void followNewProxy();
    // Has the engine take `proxy` (NoProxy: the system's configuration)
    // in place of the proxy it goes by, holding the requests that would go
    // through a proxy until it has (see loadSettings()).
    void takeProxy(const QNetworkProxy &proxy);
    // Sets `proxy` as the process-wide proxy, and the lookups that go with it.
    void applyProxy(const QNetworkProxy &proxy);
    // The next step of taking a proxy, once the probe before has finished.
    void probeFinished();
    void sendProbe(const QUrl &url);
    void endProbes();
    // Takes real-time connections away from the pages loaded from here on.
    void keepRealTimeIn();

    NetworkUrlInterceptor *m_urlInterceptor;
    QTcpServer *m_closedProxy = nullptr;
    // The profile whose requests pass the interceptor; it may outlive this.
    QPointer<QWebEngineProfile> m_profile;
    // Whether the engine has been given a proxy before.
    bool m_settingsLoaded = false;
    // Where the engine stands in taking a new proxy: the closed proxy first,
    // which tells when the engine has left the proxy before, then the new one.
    enum class Taking { Nothing, Closed, Chosen };
    Taking m_taking = Taking::Nothing;
    // The proxy being taken, or taken last (NoProxy: the system's
    // configuration), while the stored proxy is not refused.
    QNetworkProxy m_taken { QNetworkProxy::DefaultProxy };
    // The host of the probe on its way, and whether it reached the closed
    // proxy.
    QString m_probeHost;
    bool m_probeReachedClosed = false;
    // The probes sent, the first of the phase the engine is in, and how
    // many there were before the proxy now taken.
    int m_probes = 0;
    int m_phaseStart = 0;
    int m_takeStart = 0;
    QPointer<QWebEnginePage> m_probe;
    bool m_proxyRefused = false;
    // Whether real-time connections of pages keep nothing past a manual or
    // refused proxy: the engine started with the rules for that, or the
    // pages lost such connections later in the run.
    bool m_realTimeKeptIn = false;
    StoredProxy::Refusal m_refusal = StoredProxy::NotRefused;
    StoredProxy m_refusedProxy;
};

} // namespace Kv
