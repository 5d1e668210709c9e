#pragma once

#include "kelvracore_export.h"

#include <QString>

class QUrl;

namespace Kv {

// The proxy's host and port as the settings hold them, judged for the web
// engine: the engine hands its proxy to its network service as text that
// must read back the same, and a host that does not (a scheme, a port, a
// blank, a zone, no host at all) stops the program. The preferences refuse
// such a host or port, and one found stored is refused (StoredProxy).
class KELVRA_CORE_EXPORT ProxyAddress
{
public:
    // The host in the form the engine takes (a name in its ASCII form, an
    // IPv6 address without brackets); empty when it cannot be used.
    static QString usableHost(const QString &host);
    static bool isUsablePort(int port);
    // Whether a request for `url` leaves the machine through the proxy (web,
    // secure web, web socket and file transfer addresses).
    static bool goesThroughProxy(const QUrl &url);
    // The address a request for `url` takes under a manual proxy. The web
    // engine sends a host whose name holds no dot around any proxy it is
    // given, and would look such a name up past the proxy; written as the
    // absolute name, with a dot at its end, it goes to the proxy like any
    // other name. `url` itself for every other address, "localhost" and
    // numeric addresses among them.
    static QUrl forManualProxy(const QUrl &url);
    // Whether the engine sends a request for `host` around any proxy, as it
    // does for the loopback interface: "localhost" and its addresses.
    static bool isLoopback(const QString &host);
};

} // namespace Kv
