#pragma once

#include "kelvracore_export.h"
#include "privacy/cookiepolicy.h"

#include <QHash>
#include <QMap>
#include <QNetworkCookie>
#include <QObject>
#include <QStringList>
#include <QVector>

#include <memory>

class QUrl;
class QWebEngineCookieStore;

namespace Kv {

// Applies the user's cookie policy ("Cookie-Settings") to the cookie store of
// the application's web engine profile. The store keeps the cookies; the jar
// keeps the list of those it accepted and announces every change of it.
//
// The list and server-name tests run in the store's filter, before the engine
// takes or sends a cookie, on the engine's IO thread. The tests that need the
// cookie itself (its name, its own domain attribute) can only run after the
// store reports it; a cookie failing them is deleted from the store at once.
class KELVRA_CORE_EXPORT CookieJar : public QObject
{
    Q_OBJECT

public:
    explicit CookieJar(QObject *parent = nullptr);
    ~CookieJar() override;

    // Re-reads the policy; it applies to the cookies seen from now on.
    void loadSettings();
    void setAllowCookies(bool allow);

    void deleteCookie(const QNetworkCookie &cookie);
    void deleteAllCookies();

    bool acceptCookie(const QUrl &firstPartyUrl, const QByteArray &cookieLine, const QUrl &cookieSource) const;

    // The accepted cookies in the order the store reported them.
    QVector<QNetworkCookie> cookies() const;

Q_SIGNALS:
    void cookieAdded(const QNetworkCookie &cookie);
    void cookieRemoved(const QNetworkCookie &cookie);

private:
    struct FilterState;

    void sCookieAdded(const QNetworkCookie &cookie);
    void sCookieRemoved(const QNetworkCookie &cookie);

    // Hands the filter on the IO thread a fresh, immutable copy of the policy.
    void publishPolicy();

    CookiePolicy m_policy;
    QWebEngineCookieStore *m_store = nullptr;

    // Accepted cookies by arrival number (so in report order), and an index
    // that finds the copies of a cookie without walking the whole list: a
    // "delete all" reports every cookie once.
    QMap<quint64, QNetworkCookie> m_cookies;
    QMultiHash<QByteArray, quint64> m_cookieIndex;
    quint64 m_nextCookieNumber = 0;

    std::shared_ptr<FilterState> m_filterState;
};

} // namespace Kv
