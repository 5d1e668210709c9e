/*
 * Turns the stored cookie switches and server lists into yes-or-no answers about requests and
 * single cookies. fromSettings() fills the public fields, and the decision methods only read them,
 * so one filled object can be asked repeatedly. Requests and cookies go through the same list
 * rule, and each comparison of server names ends in domainMatches().
 */
#include "privacy/cookiepolicy.h"
#include "app/settings.h"

#include <QNetworkCookie>
#include <QUrl>

namespace Kv {

namespace {

// Server names are not case-sensitive; the engine reports them in lower case
// while the lists hold what the user typed.
QStringList lowerCased(QStringList list)
{
    for (QString &entry : list)
        entry = entry.toLower();
    return list;
}

} // namespace

CookiePolicy CookiePolicy::fromSettings(Settings &settings)
{
    CookiePolicy policy;
    settings.beginGroup(QStringLiteral("Cookie-Settings"));
    // The defaults here equal the member initialisers of the class, so a missing key behaves like
    // a freshly built policy.
    policy.allowCookies = settings.value(QStringLiteral("allowCookies"), true).toBool();
    policy.filterThirdPartyCookies =
        settings.value(QStringLiteral("filterThirdPartyCookies"), false).toBool();
    policy.filterTrackingCookies = settings.value(QStringLiteral("filterTrackingCookies"), false).toBool();
    policy.whitelist = lowerCased(settings.value(QStringLiteral("whiteList"), QStringList()).toStringList());
    policy.blacklist = lowerCased(settings.value(QStringLiteral("blackList"), QStringList()).toStringList());
    settings.endGroup();
    return policy;
}

bool CookiePolicy::domainMatches(QString pattern, QString host)
{
    if (pattern.startsWith(QLatin1Char('.')))
        pattern.remove(0, 1);
    if (host.startsWith(QLatin1Char('.')))
        host.remove(0, 1);

    if (pattern.compare(host, Qt::CaseInsensitive) == 0)
        return true;
    if (!host.endsWith(pattern, Qt::CaseInsensitive))
        return false;
    return host.at(host.size() - pattern.size() - 1) == QLatin1Char('.');
}

bool CookiePolicy::listMatches(const QStringList &list, const QString &domain)
{
    for (const QString &entry : list) {
        if (domainMatches(entry, domain))
            return true;
    }
    return false;
}

bool CookiePolicy::allowsRequest(const QUrl &origin, const QUrl &firstPartyUrl) const
{
    // The cookie itself is not known here: only where it comes from and the
    // site it is used on.
    const QString originHost = origin.host();
    // One list counts at a time: the black list while cookies are allowed, the white list while
    // they are not.
    if (allowCookies) {
        if (listMatches(blacklist, originHost))
            return false;
    } else if (!listMatches(whitelist, originHost)) {
        return false;
    }
    if (filterThirdPartyCookies && !firstPartyUrl.isEmpty()
        && !domainMatches(originHost, firstPartyUrl.host())) {
        return false;
    }
    return true;
}

bool CookiePolicy::rejectsCookie(const QString &siteDomain, const QNetworkCookie &cookie,
                                 const QString &cookieDomain) const
{
    if (!allowCookies && !listMatches(whitelist, cookieDomain))
        return true;
    if (allowCookies && listMatches(blacklist, cookieDomain))
        return true;
    if (filterThirdPartyCookies && !siteDomain.isEmpty() && !domainMatches(cookieDomain, siteDomain))
        return true;
    // This looks at the cookie name alone and is case-sensitive; being on the white list does not
    // exempt a server.
    if (filterTrackingCookies && cookie.name().startsWith("__utm"))
        return true;
    return false;
}

bool CookiePolicy::acceptsCookieLine(const QUrl &firstPartyUrl, const QByteArray &cookieLine,
                                     const QUrl &cookieSource) const
{
    const QList<QNetworkCookie> parsed = QNetworkCookie::parseCookies(cookieLine);
    if (parsed.isEmpty())
        return false;
    // The lists are compared with the host that sent the line, not with a domain named inside the
    // cookie.
    return !rejectsCookie(firstPartyUrl.host(), parsed.first(), cookieSource.host());
}

} // namespace Kv
