#pragma once

#include "kelvracore_export.h"

#include <QString>

class QUrl;
class QVariant;

namespace Kv {

// The proxy's host and port as the settings hold them, judged for the web
// engine: the engine hands its proxy to its network service as text that
// must read back the same, and a host that does not (a scheme, a port, a
// blank, a zone, no host at all) stops the program. The preferences refuse
// such a host or port, and the network manager ignores one it finds stored.
class KELVRA_CORE_EXPORT ProxyAddress
{
public:
    // The host in the form the engine takes (a name in its ASCII form, an
    // IPv6 address without brackets); empty when it cannot be used.
    static QString usableHost(const QString &host);
    static bool isUsablePort(int port);
    // Whether a stored proxy of this type (a QNetworkProxy::ProxyType) names
    // a server whose host or port the engine cannot use. The system's
    // configuration and the default proxy name none.
    static bool isRefused(int type, const QString &host, int port);
    // Whether a stored "Proxy-Settings/proxyType" (invalid when absent, which
    // is the system's configuration) reads as one of the toolkit's proxy
    // types. A type that does not (a word, an empty value, a number no type
    // has) is no choice at all: it is refused as a host or port that does
    // not read is, rather than taken for the system's configuration.
    static bool isReadableType(const QVariant &type);
    // The same for the values of "Proxy-Settings/proxyType", "hostName" and
    // "port" as read from the settings (invalid when absent): the one answer
    // to whether the stored proxy is refused, for the network manager and
    // for the start of the engine alike. A type that does not read is.
    static bool isStoredRefused(const QVariant &type, const QVariant &host, const QVariant &port);
    // Whether a request for `url` leaves the machine through the proxy (web,
    // secure web, web socket and file transfer addresses).
    static bool goesThroughProxy(const QUrl &url);
};

} // namespace Kv
