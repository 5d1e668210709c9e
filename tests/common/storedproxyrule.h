#pragma once

// The rule for the stored proxy, checked on one settings file as the starts
// of the browser meet it: the launcher (before the engine starts) and the
// browser (through its own settings object, after the start-up check of the
// file) reach the same answer, and that answer is either the proxy that the
// Proxy page shows or "refused": never out direct while the page shows a
// manual proxy. A later start, on the file as the first one left it, goes
// by the same answer. Used by a unit test (generated files) and by the
// settings fuzz target (any file).

#include "app/settings.h"
#include "app/settingsfilecheck.h"
#include "network/proxyaddress.h"
#include "network/storedproxy.h"

#include "diskfull.h"
#include "storedform.h"

#include <QFile>
#include <QNetworkProxy>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace StoredProxyRule {

// What the Proxy page shows.
struct PageView
{
    bool manual = false;
    bool socks = false;
    QString host;
    QString port; // as the field shows it
    QString user;
    QString password;
    bool saysRefused = false; // the page says why nothing goes out
};

inline PageView pageViewOf(const Kv::StoredProxy &proxy)
{
    PageView view;
    view.manual = proxy.showsManual();
    view.socks = proxy.shownType() == QNetworkProxy::Socks5Proxy;
    view.host = proxy.host();
    view.port = QString::number(proxy.port());
    view.user = proxy.user();
    view.password = proxy.password();
    view.saysRefused = proxy.isRefused();
    return view;
}

// The proxy in words: "system", or a manual proxy with its host in the form
// the engine takes it (empty when it cannot).
inline QString describe(bool manual, bool socks, const QString &host, int port,
    const QString &user, const QString &password)
{
    if (!manual)
        return QStringLiteral("system");
    return QStringLiteral("%1 \"%2\" port %3 user \"%4\" password \"%5\"")
        .arg(socks ? QStringLiteral("SOCKS5") : QStringLiteral("HTTP"),
            Kv::ProxyAddress::usableHost(host))
        .arg(port)
        .arg(user, password);
}

inline QString shown(const PageView &view)
{
    return describe(view.manual, view.socks, view.host, view.port.toInt(), view.user,
        view.password);
}

// What goes out: "refused", or the proxy the engine is given.
inline QString answer(const Kv::StoredProxy &proxy)
{
    if (proxy.isRefused())
        return QStringLiteral("refused");
    const QNetworkProxy engine = proxy.engineProxy();
    if (engine.type() == QNetworkProxy::NoProxy)
        return QStringLiteral("system");
    return describe(true, engine.type() == QNetworkProxy::Socks5Proxy, engine.hostName(),
        engine.port(), engine.user(), engine.password());
}

struct Start
{
    QString launcher;
    QString browser;
    QString page;
    bool pageSaysRefused = false;
    QString broken; // why the launcher's and the browser's values differ
};

// One start on the settings file at `path`: what the launcher goes by, then
// the browser's opening of the file, both with every write failing as on a
// full disk when `writeBackFails`; what the browser goes by and what the
// page shows (`page`, when given, called once the browser's settings are
// open).
inline Start start(const QString &path, bool writeBackFails, const std::function<PageView()> &page)
{
    Start result;
    // A full disk is full for the launcher too: it writes nothing.
    std::unique_ptr<DiskFull> full;
    if (writeBackFails)
        full = std::make_unique<DiskFull>();
    const QVariantHash proxyValues
        = Kv::SettingsFileCheck::readableValues(path, Kv::StoredProxy::keys());
    result.launcher = answer(Kv::StoredProxy::fromValues(proxyValues));
    // Every key the launcher reads, as it reads them.
    const Kv::SettingsFileCheck check = Kv::SettingsFileCheck::checkFile(path);
    QStringList keys = check.keys();
    // Neither answers an empty key (a line "=value"); the settings object
    // warns of each one asked for.
    keys.removeAll(QString());
    keys.sort();
    const QVariantHash launcherValues = check.values(keys);

    const QString damagedCopy = path + QStringLiteral(".damaged");
    QFile::remove(damagedCopy);
    Kv::Settings::openFile(path, damagedCopy);
    full.reset();
    // The browser's parts read their keys in whatever order they come to
    // them: the values must not depend on it.
    for (const QString &key : qAsConst(keys))
        Kv::Settings().value(key);
    for (const QString &key : qAsConst(keys)) {
        const QVariant browser = Kv::Settings().value(key);
        if (storedForm(browser) != storedForm(launcherValues.value(key))) {
            QString shownKey = key;
            result.broken = QStringLiteral("the launcher reads the key \"%1\" as %2, the browser as %3")
                                .arg(shownKey.replace(QLatin1Char('\n'), QLatin1String("\\n")),
                                    launcherValues.value(key).toString(), browser.toString());
            break;
        }
    }
    result.browser = answer(Kv::StoredProxy::fromSettings());
    if (page) {
        const PageView view = page();
        result.page = shown(view);
        result.pageSaysRefused = view.saysRefused;
    }
    return result;
}

// Why the rule does not hold for the file at `path`; empty when it does.
// `intended`, when given, is the answer of the same file undamaged: a
// damaged file goes by it or is refused. `exact` asks for the intended
// answer itself (damage that cannot touch the proxy). `firstStart`, when
// given, gets what the first start went by.
inline QString broken(const QString &path, bool writeBackFails,
    const std::function<PageView()> &page, const QString &intended = QString(), bool exact = false,
    Start *firstStart = nullptr)
{
    const Start first = start(path, writeBackFails, page);
    if (firstStart)
        *firstStart = first;
    if (!first.broken.isEmpty())
        return first.broken;
    if (first.launcher != first.browser)
        return QStringLiteral("the launcher goes by %1, the browser by %2")
            .arg(first.launcher, first.browser);
    if (first.browser != QLatin1String("refused") && first.browser != first.page)
        return QStringLiteral("the engine goes by %1 while the Proxy page shows %2")
            .arg(first.browser, first.page);
    if (first.pageSaysRefused != (first.browser == QLatin1String("refused")))
        return first.pageSaysRefused
            ? QStringLiteral("the Proxy page says the proxy is refused, the browser goes by %1")
                  .arg(first.browser)
            : QStringLiteral("the proxy is refused, and the Proxy page does not say so");
    if (!intended.isEmpty() && first.browser != intended
        && (exact || first.browser != QLatin1String("refused")))
        return QStringLiteral("the file undamaged goes by %1, damaged by %2")
            .arg(intended, first.browser);
    // Later starts, with room on the disk, on the file as the one before
    // left it, until it reads whole.
    for (int later = 1; later <= 2; ++later) {
        const bool wasWhole = Kv::SettingsFileCheck::checkFile(path).isReadable();
        const Start next = start(path, false, nullptr);
        if (!next.broken.isEmpty())
            return QStringLiteral("at start %1: %2").arg(later + 1).arg(next.broken);
        if (next.launcher != first.launcher || next.browser != first.browser)
            return QStringLiteral("start %1 goes by %2 (launcher) and %3 (browser), the first "
                                  "by %4")
                .arg(later + 1)
                .arg(next.launcher, next.browser, first.browser);
        if (wasWhole)
            break;
    }
    return QString();
}

} // namespace StoredProxyRule
