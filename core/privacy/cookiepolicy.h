#pragma once

#include "kelvracore_export.h"

#include <QStringList>

class QByteArray;
class QNetworkCookie;
class QUrl;

namespace Kv {

class Settings;

// The user's cookie policy ("Cookie-Settings") and the decisions it makes:
// whether a site may take or send cookies at all, and whether a cookie the
// engine reports is kept. Plain data with no tie to the web engine, so that
// the cookie jar, its filter on the engine's IO thread and the tests share
// one copy of the rules.
class KELVRA_CORE_EXPORT CookiePolicy
{
public:
    // Reads the "Cookie-Settings" group; server lists are kept in lower case.
    static CookiePolicy fromSettings(Settings &settings);

    // The engine's question before a cookie is taken or sent: the server the
    // cookie belongs to and the site the request is made for (empty for the
    // browser's own requests, which are first-party).
    bool allowsRequest(const QUrl &origin, const QUrl &firstPartyUrl) const;

    // Whether a cookie of cookieDomain is refused on the site siteDomain
    // (empty when the site is not known, so nothing counts as third party).
    bool rejectsCookie(const QString &siteDomain, const QNetworkCookie &cookie,
                       const QString &cookieDomain) const;

    // The first cookie of a Set-Cookie line, sent by cookieSource on a page
    // of firstPartyUrl; a line with no cookie is not accepted.
    bool acceptsCookieLine(const QUrl &firstPartyUrl, const QByteArray &cookieLine,
                           const QUrl &cookieSource) const;

    // Whether host is the server name pattern or lies below it; a leading
    // dot on either is ignored and case does not count.
    static bool domainMatches(QString pattern, QString host);

    bool allowCookies = true;
    bool filterThirdPartyCookies = false;
    bool filterTrackingCookies = false;
    QStringList whitelist;
    QStringList blacklist;

private:
    static bool listMatches(const QStringList &list, const QString &domain);
};

} // namespace Kv
