#pragma once

#include "kelvracore_export.h"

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
// "localhost". Every other name is answered as not found, as a lookup that
// found nothing would be, and never reaches the resolver.
class KELVRA_CORE_EXPORT NameLookupGate
{
public:
    static void setClosed(bool closed);
    static bool isClosed();
    // Whether a getaddrinfo() question for `node` with the hints' `flags`
    // is answered on this machine alone.
    static bool isAnsweredLocally(const char *node, int flags);
};

} // namespace Kv
