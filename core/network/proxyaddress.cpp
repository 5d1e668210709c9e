/*
 * Judges and rewrites proxy hosts and request addresses from their text alone: QUrl normalises a
 * host, QHostAddress tells numeric addresses from names, and nothing is looked up. The functions
 * keep no state between calls.
 */
#include "network/proxyaddress.h"

#include <QHostAddress>
#include <QUrl>

namespace Kv {

QString ProxyAddress::usableHost(const QString &host)
{
    QUrl url;
    url.setHost(host, QUrl::StrictMode);
    const QString encoded = url.host(QUrl::FullyEncoded);
    if (!url.isValid() || encoded.isEmpty())
        return QString();

    // IPv6 is settled here because its colons would fail the character check below. One with a
    // zone, such as fe80::1%eth0, gives an empty result.
    QHostAddress address;
    if (address.setAddress(encoded) && address.protocol() == QAbstractSocket::IPv6Protocol)
        return address.scopeId().isEmpty() ? encoded : QString();
    // Brackets hold an IPv6 address only; the future address forms they may
    // hold as well are not taken by the engine.
    if (host.startsWith(QLatin1Char('[')))
        return QString();
    // QUrl has already lower-cased the host, so capitals need no case here.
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

QUrl ProxyAddress::forManualProxy(const QUrl &url)
{
    const QString host = url.host();
    // An IPv6 address such as ::1 holds no dot either; only the QHostAddress test keeps it from
    // gaining one.
    if (!goesThroughProxy(url) || host.isEmpty() || host.contains(QLatin1Char('.'))
        || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
        || !QHostAddress(host).isNull())
        return url;
    QUrl dotted = url;
    dotted.setHost(host + QLatin1Char('.'));
    return dotted;
}

bool ProxyAddress::isLoopback(const QString &host)
{
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
        || QHostAddress(host).isLoopback();
}

bool ProxyAddress::goesThroughProxy(const QUrl &url)
{
    const QString scheme = url.scheme();
    // QUrl keeps schemes in lower case, so exact comparison is enough. Other schemes, such as
    // "file" or "data", pass the interceptor's blocks.
    return scheme == QLatin1String("http") || scheme == QLatin1String("https")
        || scheme == QLatin1String("ws") || scheme == QLatin1String("wss")
        || scheme == QLatin1String("ftp");
}

} // namespace Kv
