#include "network/namelookupgate.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netdb.h>
#include <netinet/in.h>
#include <strings.h>

#include <atomic>
#include <cstring>

namespace Kv {

namespace {

std::atomic<bool> s_closed { false };

} // namespace

void NameLookupGate::setClosed(bool closed)
{
    s_closed = closed;
}

bool NameLookupGate::isClosed()
{
    return s_closed;
}

bool NameLookupGate::isAnsweredLocally(const char *node, int flags)
{
    // No name (an address to listen on), or the caller's own demand that
    // the name be an address written as numbers.
    if (!node || (flags & AI_NUMERICHOST))
        return true;
    if (strcasecmp(node, "localhost") == 0)
        return true;
    // Strictly the forms the C library reads as numbers before it asks
    // anyone; a zone after an IPv6 address names an interface of this
    // machine.
    in_addr ipv4;
    if (inet_pton(AF_INET, node, &ipv4) == 1)
        return true;
    char ipv6Text[INET6_ADDRSTRLEN] = {};
    const char *zone = std::strchr(node, '%');
    const size_t length = zone ? size_t(zone - node) : std::strlen(node);
    if (length >= sizeof(ipv6Text))
        return false;
    std::memcpy(ipv6Text, node, length);
    in6_addr ipv6;
    return inet_pton(AF_INET6, ipv6Text, &ipv6) == 1;
}

} // namespace Kv

// Stands in front of the C library's function of the same name for every
// library of the process (the core library is loaded before the C library,
// so its definition is the one the others find).
extern "C" __attribute__((visibility("default"))) int getaddrinfo(
    const char *node, const char *service, const addrinfo *hints, addrinfo **result)
{
    using Lookup = int (*)(const char *, const char *, const addrinfo *, addrinfo **);
    static const Lookup next = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "getaddrinfo"));
    if (!next)
        return EAI_FAIL;
    if (Kv::NameLookupGate::isClosed()
        && !Kv::NameLookupGate::isAnsweredLocally(node, hints ? hints->ai_flags : 0))
        return EAI_NONAME;
    return next(node, service, hints, result);
}
