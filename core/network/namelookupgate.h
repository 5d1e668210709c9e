#pragma once

#include "kelvracore_export.h"

class QString;

namespace Kv {

// The process's one door to the system's name resolver. A question for a
// host name leaves the machine as a name query whatever proxy is set: the
// web engine asks its resolver directly for the links a page wants looked
// up in advance and for the servers of its real-time connections, past the
// proxy and past the request interceptor. Every such question of the
// process, the engine's and the toolkit's alike, goes through the C
// library's getaddrinfo(), which this library stands in front of.
//
// While the gate is closed (the stored proxy is refused) only what is
// answered without asking anyone is let through: a numeric address and
// "localhost". While a manual proxy is in force, the proxy's own host passes
// too: the proxy looks up every other name itself (a SOCKS5 proxy as much
// as a web proxy, as the engine hands both the name). Every other name is
// answered as not found, as a lookup that found nothing would be, and never
// reaches the resolver.
class KELVRA_CORE_EXPORT NameLookupGate
{
public:
    // Every name passes: no manual proxy is set.
    static void open();
    // Only what is answered on this machine alone passes.
    static void close();
    // Only what is answered on this machine alone and `proxyHost` (in the
    // form the engine and the toolkit are given) pass.
    static void passOnlyProxy(const QString &proxyHost);
    static bool isOpen();
    // Whether a getaddrinfo() question for `node` with the hints' `flags`
    // goes on to the resolver.
    static bool passes(const char *node, int flags);
    // Whether such a question is answered on this machine alone.
    static bool isAnsweredLocally(const char *node, int flags);
};

} // namespace Kv
