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

// Shared between the jar and the filter it installs, so that a filter call
// still running while the jar goes away reads valid memory. The filter runs
// on the engine's IO thread, so it only ever sees a complete copy of the
// policy that is never changed afterwards.
struct CookieJar::FilterState
{
    std::shared_ptr<const CookiePolicy> policy;
};

namespace {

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
    // rejected cookie never reaches a server.
    m_store->setCookieFilter([state = m_filterState](const QWebEngineCookieStore::FilterRequest &request) {
        const std::shared_ptr<const CookiePolicy> policy = std::atomic_load(&state->policy);
        // Requests made by no site (the browser's own) are first-party.
        return !policy || policy->allowsRequest(request.origin, request.firstPartyUrl);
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
    m_policy = CookiePolicy::fromSettings(settings);
    publishPolicy();
}

void CookieJar::setAllowCookies(bool allow)
{
    m_policy.allowCookies = allow;
    publishPolicy();
}

void CookieJar::publishPolicy()
{
    std::atomic_store(&m_filterState->policy, std::make_shared<const CookiePolicy>(m_policy));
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
    return m_policy.acceptsCookieLine(firstPartyUrl, cookieLine, cookieSource);
}

QVector<QNetworkCookie> CookieJar::cookies() const
{
    return m_cookies.values().toVector();
}

void CookieJar::sCookieAdded(const QNetworkCookie &cookie)
{
    // The store does not say which site the cookie was set for; the site
    // tests ran in the filter already.
    if (m_policy.rejectsCookie(QString(), cookie, cookie.domain())) {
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

} // namespace Kv
