#pragma once

#include "kelvracore_export.h"

#include <QString>
#include <QUrl>
#include <QWebEngineUrlRequestInfo>

namespace Kv::ADB {

// What the rules look at in one network request: its address, the address of
// the page that makes it and its resource type. The engine's request object
// cannot be made outside the engine, so matching works on this copy, which
// tests and the benchmark can build as well.
//
// The hosts and the third-party verdict are worked out on first use and
// kept, because many rules of one request may ask for them. A request belongs
// to one thread.
class KELVRA_CORE_EXPORT Request
{
public:
    using ResourceType = QWebEngineUrlRequestInfo::ResourceType;

    Request(const QUrl &url, const QUrl &firstPartyUrl, ResourceType resourceType);
    explicit Request(const QWebEngineUrlRequestInfo &info);

    const QUrl &url() const { return m_url; }
    const QUrl &firstPartyUrl() const { return m_firstPartyUrl; }
    ResourceType resourceType() const { return m_resourceType; }

    // The address as the rules read it: fully encoded, as QUrl::toEncoded()
    // gives it, in lower case. Empty for an invalid address. With isAscii,
    // whether the text is plain ASCII (in practice it always is).
    QString urlText(bool *isAscii = nullptr) const;
    // The address's host, fully decoded and in lower case, as the rules
    // read it.
    const QString &host() const;
    // The first-party address's host, fully decoded.
    const QString &firstPartyHost() const;
    // Whether the request goes to another site than its page: the registrable
    // domains of the two addresses differ.
    bool isThirdParty() const;

    // The host without its sub-domains: the last label in front of the public
    // suffix, followed by that suffix; the host itself when nothing is in
    // front of a dot; empty when the host or the suffix is unknown.
    static QString registrableDomain(const QUrl &url);

private:
    QUrl m_url;
    QUrl m_firstPartyUrl;
    ResourceType m_resourceType;
    mutable QString m_host;
    mutable QString m_firstPartyHost;
    mutable bool m_hasHost = false;
    mutable bool m_hasFirstPartyHost = false;
    mutable signed char m_thirdParty = -1;
};

} // namespace Kv::ADB
