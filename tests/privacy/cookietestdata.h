#pragma once

#include "app/application.h"
#include "app/settings.h"
#include "privacy/cookiejar.h"

#include "signalwaiter.h"

#include <QNetworkCookie>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

// The running browser's cookie jar and the web engine's store under it.
inline Kv::CookieJar *cookieJar()
{
    return Kv::Application::instance()->cookieJar();
}

inline QWebEngineCookieStore *cookieStore()
{
    return Kv::Application::instance()->webProfile()->cookieStore();
}

inline QNetworkCookie makeCookie(
    const QByteArray &name, const QString &domain, const QByteArray &value = "1")
{
    QNetworkCookie cookie(name, value);
    cookie.setDomain(domain);
    cookie.setPath(QStringLiteral("/"));
    return cookie;
}

// Puts the cookie policy back to its defaults and empties the jar; false
// when the jar does not empty in time.
inline bool resetCookieJar()
{
    Kv::Settings settings;
    settings.remove(QStringLiteral("Cookie-Settings"));
    cookieJar()->loadSettings();
    cookieJar()->deleteAllCookies();
    return waitFor([] { return cookieJar()->cookies().isEmpty(); });
}
