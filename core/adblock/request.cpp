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
