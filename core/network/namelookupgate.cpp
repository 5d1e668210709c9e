#include "network/namelookupgate.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netdb.h>
#include <netinet/in.h>
#include <strings.h>

#include <QLoggingCategory>
#include <QString>

#include <atomic>
#include <cstring>
#include <mutex>

namespace Kv {

namespace {

Q_LOGGING_CATEGORY(lcNameLookupGate, "kelvra.network")

enum class State { Open, ProxyOnly, Closed };

std::atomic<State> s_state { State::Open };

// The proxy's host, read by every thread that looks a name up. Plain
// storage whose destruction does nothing: the engine's threads may still
// ask while the process ends. Longer than any name the resolver takes.
std::mutex s_proxyHostMutex;
char s_proxyHost[256] = {};

} // namespace

void NameLookupGate::open()
{
    s_state = State::Open;
}

void NameLookupGate::close()
{
    s_state = State::Closed;
}

void NameLookupGate::passOnlyProxy(const QString &proxyHost)
{
    const QByteArray host = proxyHost.toUtf8();
    {
        std::lock_guard<std::mutex> locked(s_proxyHostMutex);
        // No name that long is ever found: the proxy is not reached, and no
        // other name passes either.
        const bool fits = size_t(host.size()) < sizeof(s_proxyHost);
        if (!fits)
            qCWarning(lcNameLookupGate) << "The proxy's host name is too long to be looked up";
        std::memcpy(s_proxyHost, fits ? host.constData() : "", fits ? size_t(host.size()) + 1 : 1);
    }
    s_state = State::ProxyOnly;
}

bool NameLookupGate::isOpen()
{
    return s_state == State::Open;
}

bool NameLookupGate::passes(const char *node, int flags)
{
    const State state = s_state;
    if (state == State::Open || isAnsweredLocally(node, flags))
        return true;
    if (state == State::Closed)
        return false;
    std::lock_guard<std::mutex> locked(s_proxyHostMutex);
    return s_proxyHost[0] && strcasecmp(node, s_proxyHost) == 0;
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
    if (!Kv::NameLookupGate::passes(node, hints ? hints->ai_flags : 0))
        return EAI_NONAME;
    return next(node, service, hints, result);
}
