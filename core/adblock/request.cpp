#include "adblock/request.h"

#include <cstring>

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

ushort asciiLower(ushort c)
{
    return c >= 'A' && c <= 'Z' ? ushort(c + ('a' - 'A')) : c;
}

// Copies text to out with ASCII capitals in lower case and moves out on;
// clears ascii when a character is outside ASCII. Every address of every
// request goes through here, so four characters are done at a time: in a
// lane below 0x80, adding 0x3f sets bit 7 from "A" on and adding 0x25 from
// the character after "Z" on, and no lane carries into the next.
void appendLowered(QChar *&out, const QString &text, bool *ascii)
{
    const QChar *in = text.constData();
    const int size = text.size();
    int i = 0;
    for (; i + 4 <= size; i += 4) {
        quint64 word;
        memcpy(&word, static_cast<const void *>(in + i), sizeof(word));
        if (word & Q_UINT64_C(0xff80ff80ff80ff80)) {
            *ascii = false;
            for (int k = 0; k < 4; ++k)
                out[k] = QChar(asciiLower(in[i + k].unicode()));
        } else {
            const quint64 fromA = word + Q_UINT64_C(0x003f003f003f003f);
            const quint64 afterZ = word + Q_UINT64_C(0x0025002500250025);
            word += (fromA & ~afterZ & Q_UINT64_C(0x0080008000800080)) >> 2;
            memcpy(static_cast<void *>(out), &word, sizeof(word));
        }
        out += 4;
    }
    for (; i < size; ++i) {
        const ushort u = in[i].unicode();
        if (u >= 128)
            *ascii = false;
        *out++ = QChar(asciiLower(u));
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

QString Request::urlText(bool *isAscii) const
{
    bool ascii = true;
    // QUrl::toString(QUrl::FullyEncoded) grows its text piece by piece and
    // converts the host to its ASCII-compatible form even when it is one
    // already. For the common address (a scheme, a plain host, maybe a port,
    // no user info) the same text is put together here from the encoded
    // parts in one go; anything else takes the toolkit's road.
    const QString scheme = m_url.scheme();
    // For the plain hosts taken here the decoded form is the encoded one.
    const QString &host = this->host();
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
            if (u >= 128)
                ascii = false;
            if (u >= 'A' && u <= 'Z')
                c = QChar(u + ('a' - 'A'));
            else if (u > 0xff)
                c = QLatin1Char('?');
        }
        if (isAscii)
            *isAscii = ascii;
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
    appendLowered(out, scheme, &ascii);
    *out++ = QLatin1Char(':');
    *out++ = QLatin1Char('/');
    *out++ = QLatin1Char('/');
    appendLowered(out, authority, &ascii);
    appendLowered(out, path, &ascii);
    if (hasQuery) {
        *out++ = QLatin1Char('?');
        appendLowered(out, query, &ascii);
    }
    if (hasFragment) {
        *out++ = QLatin1Char('#');
        appendLowered(out, fragment, &ascii);
    }
    if (isAscii)
        *isAscii = ascii;
    return text;
}

const QString &Request::host() const
{
    if (!m_hasHost) {
        m_host = m_url.host(QUrl::FullyDecoded);
        for (const QChar c : qAsConst(m_host)) {
            const ushort u = c.unicode();
            if ((u >= 'A' && u <= 'Z') || u >= 128) {
                m_host = m_host.toLower();
                break;
            }
        }
        m_hasHost = true;
    }
    return m_host;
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
