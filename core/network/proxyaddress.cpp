#include "network/proxyaddress.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QUrl>
#include <QVariant>

namespace Kv {

QString ProxyAddress::usableHost(const QString &host)
{
    QUrl url;
    url.setHost(host, QUrl::StrictMode);
    const QString encoded = url.host(QUrl::FullyEncoded);
    if (!url.isValid() || encoded.isEmpty())
        return QString();

    QHostAddress address;
    if (address.setAddress(encoded) && address.protocol() == QAbstractSocket::IPv6Protocol)
        return address.scopeId().isEmpty() ? encoded : QString();
    // Brackets hold an IPv6 address only; the future address forms they may
    // hold as well are not taken by the engine.
    if (host.startsWith(QLatin1Char('[')))
        return QString();
    for (const QChar ch : encoded) {
        const bool plain = (ch >= QLatin1Char('a') && ch <= QLatin1Char('z'))
            || (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) || ch == QLatin1Char('-')
            || ch == QLatin1Char('_') || ch == QLatin1Char('.');
        if (!plain)
            return QString();
    }
    return encoded;
}

bool ProxyAddress::isUsablePort(int port)
{
    return port >= 1 && port <= 65535;
}

bool ProxyAddress::isRefused(int type, const QString &host, int port)
{
    const bool server = type == QNetworkProxy::Socks5Proxy || type == QNetworkProxy::HttpProxy
        || type == QNetworkProxy::HttpCachingProxy || type == QNetworkProxy::FtpCachingProxy;
    return server && (usableHost(host).isEmpty() || !isUsablePort(port));
}

bool ProxyAddress::isReadableType(const QVariant &type)
{
    if (!type.isValid())
        return true;
    bool isNumber = false;
    const int number = type.toInt(&isNumber);
    return isNumber && number >= QNetworkProxy::DefaultProxy
        && number <= QNetworkProxy::FtpCachingProxy;
}

bool ProxyAddress::isStoredRefused(const QVariant &type, const QVariant &host, const QVariant &port)
{
    if (!isReadableType(type))
        return true;
    // The defaults are the network manager's: the system's configuration,
    // no host and port 8080.
    return isRefused(type.isValid() ? type.toInt() : int(QNetworkProxy::NoProxy), host.toString(),
        port.isValid() ? port.toInt() : 8080);
}

bool ProxyAddress::goesThroughProxy(const QUrl &url)
{
    const QString scheme = url.scheme();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https")
        || scheme == QLatin1String("ws") || scheme == QLatin1String("wss")
        || scheme == QLatin1String("ftp");
}

} // namespace Kv
