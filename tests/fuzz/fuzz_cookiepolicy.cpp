// The cookie policy as the cookie store applies it: settings.ini passes the
// start-up check and the policy is read from the lines kept; then cookie
// lines are judged. Input: the settings file, a NUL byte, then lines of the
// site's address, the cookie server's address and Set-Cookie lines.
#include "app/settings.h"
#include "fuzzsupport.h"
#include "privacy/cookiepolicy.h"
#include "settingsinput.h"

#include <QCoreApplication>
#include <QNetworkCookie>
#include <QUrl>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    KvFuzz::setUp();
    new QCoreApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = KvFuzz::bytes(data, size);
    const int end = input.indexOf('\0');
    const QByteArray settingsPart = end < 0 ? input : input.left(end);
    const QByteArray cookiesPart = end < 0 ? QByteArray() : input.mid(end + 1);

    Kv::Settings::createSettings(KvFuzz::checkedSettingsFile(
        reinterpret_cast<const uint8_t *>(settingsPart.constData()), size_t(settingsPart.size())));
    Kv::CookiePolicy policy;
    {
        Kv::Settings settings;
        policy = Kv::CookiePolicy::fromSettings(settings);
    }

    const QList<QByteArray> lines = cookiesPart.split('\n');
    const QUrl site(QString::fromUtf8(lines.value(0)));
    const QUrl source(QString::fromUtf8(lines.value(1)));
    policy.allowsRequest(source, site);
    policy.allowsRequest(source, QUrl());
    for (int i = 2; i < lines.size(); ++i) {
        policy.acceptsCookieLine(site, lines.at(i), source);
        // As the store reports them: no site known, the cookie's own domain.
        const QList<QNetworkCookie> cookies = QNetworkCookie::parseCookies(lines.at(i));
        for (const QNetworkCookie &cookie : cookies)
            policy.rejectsCookie(QString(), cookie, cookie.domain());
    }
    // The lists' entries against each other, as server names.
    for (const QString &entry : qAsConst(policy.whitelist)) {
        for (const QString &other : qAsConst(policy.blacklist)) {
            Kv::CookiePolicy::domainMatches(entry, other);
            Kv::CookiePolicy::domainMatches(other, entry);
        }
    }
    return 0;
}
