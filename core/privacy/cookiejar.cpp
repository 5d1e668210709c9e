#include "privacy/cookiejar.h"
#include "app/application.h"
#include "app/settings.h"

#include <QDateTime>
#include <QUrl>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

#include <atomic>
#include <limits>

namespace Kv {

// What the store's filter needs of the policy. The filter runs on the
// engine's IO thread, so it only ever sees a complete copy that is never
// changed afterwards.
struct CookieJar::Policy
{
    bool allowCookies = true;
    bool filterThirdPartyCookies = false;
    QStringList whitelist;
    QStringList blacklist;
};

// Shared between the jar and the filter it installs, so that a filter call
// still running while the jar goes away reads valid memory.
struct CookieJar::FilterState
{
    std::shared_ptr<const Policy> policy;
};

namespace {

// Server names are not case-sensitive; the engine reports them in lower case
// while the lists hold what the user typed.
bool domainMatches(QString pattern, QString host)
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

bool listMatches(const QStringList &list, const QString &cookieDomain)
{
    for (const QString &entry : list) {
        if (domainMatches(entry, cookieDomain))
            return true;
    }
    return false;
}

QStringList lowerCased(QStringList list)
{
    for (QString &entry : list)
        entry = entry.toLower();
    return list;
}

QByteArray cookieKey(const QNetworkCookie &cookie)
{
    return cookie.domain().toUtf8() + '\n' + cookie.name() + '\n' + cookie.path().toUtf8();
}

// The store's own delete takes every cookie of the name that an address
// would be sent, whatever its path or domain. A cookie is one (name,
// domain, path) in the store, with a domain starting with a dot for a
// cookie of a whole domain and a bare host for a host-only one: storing an
// expired copy under the same three replaces exactly that cookie and keeps
// nothing.
void deleteExactly(QWebEngineCookieStore *store, const QNetworkCookie &cookie)
{
    QString host = cookie.domain();
    const bool hostOnly = !host.startsWith(QLatin1Char('.'));
    if (!hostOnly)
        host.remove(0, 1);
    if (host.isEmpty()) {
        store->deleteCookie(cookie, QUrl());
        return;
    }

    const QString path = cookie.path().isEmpty() ? QStringLiteral("/") : cookie.path();
    QUrl origin;
    origin.setScheme(cookie.isSecure() ? QStringLiteral("https") : QStringLiteral("http"));
    origin.setHost(host);
    origin.setPath(path);

    QNetworkCookie expired(cookie.name(), QByteArray());
    expired.setPath(path);
    expired.setSecure(cookie.isSecure());
    expired.setHttpOnly(cookie.isHttpOnly());
    // Without a domain the cookie is the origin host's alone.
    if (!hostOnly)
        expired.setDomain(cookie.domain());
    expired.setExpirationDate(QDateTime(QDate(1999, 1, 1), QTime(0, 0), Qt::UTC));
    store->setCookie(expired, origin);
}

} // namespace

CookieJar::CookieJar(QObject *parent)
    : QObject(parent)
    , m_filterState(std::make_shared<FilterState>())
{
    Application *app = Application::instance();
    QWebEngineProfile *profile = app && app->webProfile() ? app->webProfile()
                                                          : QWebEngineProfile::defaultProfile();
    m_store = profile->cookieStore();

    loadSettings();

    // Decides before the engine takes a cookie or sends one, so that a
    // rejected cookie never reaches a server. The cookie itself is not known
    // here: only where it comes from and the site it is used on.
    m_store->setCookieFilter([state = m_filterState](const QWebEngineCookieStore::FilterRequest &request) {
        const std::shared_ptr<const Policy> policy = std::atomic_load(&state->policy);
        if (!policy)
            return true;
        const QString originHost = request.origin.host();
        if (policy->allowCookies) {
            if (listMatches(policy->blacklist, originHost))
                return false;
        } else if (!listMatches(policy->whitelist, originHost)) {
            return false;
        }
        // Requests made by no site (the browser's own) are first-party.
        if (policy->filterThirdPartyCookies && !request.firstPartyUrl.isEmpty()
            && !domainMatches(originHost, request.firstPartyUrl.host())) {
            return false;
        }
        return true;
    });

    // Every stored cookie is reported again and so meets the current policy.
    m_store->loadAllCookies();
    connect(m_store, &QWebEngineCookieStore::cookieAdded, this, &CookieJar::sCookieAdded);
    connect(m_store, &QWebEngineCookieStore::cookieRemoved, this, &CookieJar::sCookieRemoved);
}

CookieJar::~CookieJar()
{
    if (m_store)
        m_store->setCookieFilter(nullptr);
}

void CookieJar::loadSettings()
{
    Settings settings;
    settings.beginGroup(QStringLiteral("Cookie-Settings"));
    m_allowCookies = settings.value(QStringLiteral("allowCookies"), true).toBool();
    m_filterThirdPartyCookies = settings.value(QStringLiteral("filterThirdPartyCookies"), false).toBool();
    m_filterTrackingCookies = settings.value(QStringLiteral("filterTrackingCookies"), false).toBool();
    m_whitelist = lowerCased(settings.value(QStringLiteral("whiteList"), QStringList()).toStringList());
    m_blacklist = lowerCased(settings.value(QStringLiteral("blackList"), QStringList()).toStringList());
    settings.endGroup();

    publishPolicy();
}

void CookieJar::setAllowCookies(bool allow)
{
    m_allowCookies = allow;
    publishPolicy();
}

void CookieJar::publishPolicy()
{
    auto policy = std::make_shared<Policy>();
    policy->allowCookies = m_allowCookies;
    policy->filterThirdPartyCookies = m_filterThirdPartyCookies;
    policy->whitelist = m_whitelist;
    policy->blacklist = m_blacklist;
    std::atomic_store(&m_filterState->policy, std::shared_ptr<const Policy>(std::move(policy)));
}

void CookieJar::deleteCookie(const QNetworkCookie &cookie)
{
    deleteExactly(m_store, cookie);
}

void CookieJar::deleteAllCookies()
{
    m_store->deleteAllCookies();
}

bool CookieJar::acceptCookie(const QUrl &firstPartyUrl, const QByteArray &cookieLine,
                             const QUrl &cookieSource) const
{
    const QList<QNetworkCookie> parsed = QNetworkCookie::parseCookies(cookieLine);
    if (parsed.isEmpty())
        return false;
    return !rejectCookie(firstPartyUrl.host(), parsed.first(), cookieSource.host());
}

QVector<QNetworkCookie> CookieJar::cookies() const
{
    return m_cookies.values().toVector();
}

void CookieJar::sCookieAdded(const QNetworkCookie &cookie)
{
    // The store does not say which site the cookie was set for; the site
    // tests ran in the filter already.
    if (rejectCookie(QString(), cookie, cookie.domain())) {
        deleteExactly(m_store, cookie);
        return;
    }

    const quint64 number = m_nextCookieNumber++;
    m_cookies.insert(number, cookie);
    m_cookieIndex.insert(cookieKey(cookie), number);
    emit cookieAdded(cookie);
}

void CookieJar::sCookieRemoved(const QNetworkCookie &cookie)
{
    // The copy reported first goes first.
    const QByteArray key = cookieKey(cookie);
    quint64 found = std::numeric_limits<quint64>::max();
    for (auto it = m_cookieIndex.constFind(key); it != m_cookieIndex.constEnd() && it.key() == key; ++it) {
        if (it.value() < found && m_cookies.value(it.value()) == cookie)
            found = it.value();
    }
    if (found == std::numeric_limits<quint64>::max())
        return;

    m_cookieIndex.remove(key, found);
    m_cookies.remove(found);
    emit cookieRemoved(cookie);
}

bool CookieJar::rejectCookie(const QString &domain, const QNetworkCookie &cookie,
                             const QString &cookieDomain) const
{
    if (!m_allowCookies && !listMatchesDomain(m_whitelist, cookieDomain))
        return true;
    if (m_allowCookies && listMatchesDomain(m_blacklist, cookieDomain))
        return true;
    // Without a known site there is nothing to call third party.
    if (m_filterThirdPartyCookies && !domain.isEmpty() && !matchDomain(cookieDomain, domain))
        return true;
    if (m_filterTrackingCookies && cookie.name().startsWith("__utm"))
        return true;
    return false;
}

bool CookieJar::matchDomain(QString cookieDomain, QString siteDomain) const
{
    return domainMatches(std::move(cookieDomain), std::move(siteDomain));
}

bool CookieJar::listMatchesDomain(const QStringList &list, const QString &cookieDomain) const
{
    return listMatches(list, cookieDomain);
}

} // namespace Kv
