#pragma once

#include "kelvracore_export.h"

#include <QNetworkAccessManager>
#include <QPointer>

#include <functional>

class QAuthenticator;
class QHostInfo;
class QNetworkProxy;
class QTcpServer;
class QWidget;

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

    // Applies "Web-Settings/DoNotTrack" and the group "Proxy-Settings".
    void loadSettings();

    // Whether the stored manual proxy is one the web engine cannot use. The
    // person chose to send everything through a proxy: while it is refused,
    // the process-wide proxy is one on this machine that lets nothing
    // through, so no request of the pages (web sockets included), of this
    // manager or of any other access manager leaves the machine, rather than
    // going out without it; nor is any host name looked up (NameLookupGate).
    bool isProxyRefused() const { return m_proxyRefused; }
    // The refused proxy's host and port as stored.
    QString refusedProxyHost() const { return m_refusedHost; }
    int refusedProxyPort() const { return m_refusedPort; }
    // Whether it is refused for a type that does not read, and that type as
    // stored.
    bool isRefusedForItsType() const { return m_refusedForType; }
    QString refusedProxyType() const { return m_refusedType; }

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

    NetworkUrlInterceptor *m_urlInterceptor;
    QTcpServer *m_closedProxy = nullptr;
    // The profile whose requests pass the interceptor; it may outlive this.
    QPointer<QWebEngineProfile> m_profile;
    // Whether the engine has been given a proxy before.
    bool m_settingsLoaded = false;
    bool m_proxyRefused = false;
    QString m_refusedHost;
    int m_refusedPort = 0;
    bool m_refusedForType = false;
    QString m_refusedType;
};

} // namespace Kv
