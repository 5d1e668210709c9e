#include "adblock/request.h"

namespace Kv::ADB {

Request::Request(const QUrl &url, const QUrl &firstPartyUrl, ResourceType resourceType)
    : m_url(url)
    , m_firstPartyUrl(firstPartyUrl)
    , m_resourceType(resourceType)
{
}

Request::Request(const QWebEngineUrlRequestInfo &info)
    : m_url(info.requestUrl())
    , m_firstPartyUrl(info.firstPartyUrl())
    , m_resourceType(info.resourceType())
{
}

namespace {

// Copies text to out in lower case (ASCII letters only) and moves out on.
void appendLowered(QChar *&out, const QString &text)
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        *out++ = u >= 'A' && u <= 'Z' ? QChar(u + ('a' - 'A')) : c;
    }
}

// A host that the fully encoded form writes exactly as it is stored: plain
// ASCII, no address literal, nothing to turn into its ASCII-compatible form.
bool isPlainHost(const QString &host)
{
    for (const QChar c : host) {
        const ushort u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.' || u == '-'))
            return false;
    }
    return !host.isEmpty();
}

} // namespace

QString Request::urlText() const
{
    // QUrl::toString(QUrl::FullyEncoded) grows its text piece by piece and
    // converts the host to its ASCII-compatible form even when it is one
    // already. For the common address (a scheme, a plain host, maybe a port,
    // no user info) the same text is put together here from the encoded
    // parts in one go; anything else takes the toolkit's road.
    const QString scheme = m_url.scheme();
    const QString host = m_url.host();
    const QString authority = m_url.authority();
    const int port = m_url.port();
    const QString portText = port >= 0 ? QString::number(port) : QString();
    const bool plain = m_url.isValid() && !scheme.isEmpty() && isPlainHost(host)
        && authority.size() == host.size() + (port >= 0 ? portText.size() + 1 : 0)
        && authority.startsWith(host);
    if (!plain) {
        // Plain ASCII in practice; anything else becomes "?", as in the bytes
        // of QUrl::toEncoded().
        QString text = m_url.toString(QUrl::FullyEncoded);
        for (QChar &c : text) {
            const ushort u = c.unicode();
            if (u >= 'A' && u <= 'Z')
                c = QChar(u + ('a' - 'A'));
            else if (u > 0xff)
                c = QLatin1Char('?');
        }
        return text;
    }

    const QString path = m_url.path(QUrl::FullyEncoded);
    const bool hasQuery = m_url.hasQuery();
    const QString query = hasQuery ? m_url.query(QUrl::FullyEncoded) : QString();
    const bool hasFragment = m_url.hasFragment();
    const QString fragment = hasFragment ? m_url.fragment(QUrl::FullyEncoded) : QString();

    QString text(scheme.size() + 3 + authority.size() + path.size() + (hasQuery ? query.size() + 1 : 0)
                     + (hasFragment ? fragment.size() + 1 : 0),
                 Qt::Uninitialized);
    QChar *out = text.data();
    appendLowered(out, scheme);
    *out++ = QLatin1Char(':');
    *out++ = QLatin1Char('/');
    *out++ = QLatin1Char('/');
    appendLowered(out, authority);
    appendLowered(out, path);
    if (hasQuery) {
        *out++ = QLatin1Char('?');
        appendLowered(out, query);
    }
    if (hasFragment) {
        *out++ = QLatin1Char('#');
        appendLowered(out, fragment);
    }
    return text;
}

const QString &Request::firstPartyHost() const
{
    if (!m_hasFirstPartyHost) {
        m_firstPartyHost = m_firstPartyUrl.host(QUrl::FullyDecoded);
        m_hasFirstPartyHost = true;
    }
    return m_firstPartyHost;
}

bool Request::isThirdParty() const
{
    if (m_thirdParty < 0)
        m_thirdParty = registrableDomain(m_firstPartyUrl) != registrableDomain(m_url) ? 1 : 0;
    return m_thirdParty == 1;
}

QString Request::registrableDomain(const QUrl &url)
{
    // The public-suffix lookup of QUrl is deprecated but still built in, and
    // it is the table the rest of the toolkit agrees with.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    const QString suffix = url.topLevelDomain(QUrl::FullyDecoded);
    QT_WARNING_POP
    const QString host = url.host(QUrl::FullyDecoded);
    if (suffix.isEmpty() || host.isEmpty())
        return QString();

    const QStringRef rest = host.leftRef(qMax(0, host.size() - suffix.size()));
    const int dot = rest.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return host;
    return rest.mid(dot + 1) + suffix;
}

} // namespace Kv::ADB
