#include "app/restoredata.h"
#include "app/restoremanager.h"
#include "app/settings.h"
#include "web/storeddownload.h"

#include "browserprocesses.h"
#include "httpserver.h"
#include "signalwaiter.h"
#include "testprofile.h"
#include "windowclose.h"

#include <QDir>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <memory>

// What the real browser keeps however it ends: the session and the
// downloads list written by an orderly end (the last window closed as a
// window manager closes it, SIGTERM), with what changed a moment before,
// and a finished download kept also when the browser is killed right after.
// With only the downloads window left the browser goes on: the tabs of its
// last browser window are kept as that window closes, and a request handed
// over then opens in a new window.
class QuitTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void lastChangesAreKept_data();
    void lastChangesAreKept();
    void finishedDownloadIsKept_data();
    void finishedDownloadIsKept();
    void lastWindowTabsAreKeptWithDownloadsOpen_data();
    void lastWindowTabsAreKeptWithDownloadsOpen();
    void handOverWithoutBrowserWindowOpensOne_data();
    void handOverWithoutBrowserWindowOpensOne();

private:
    enum Ending { CloseWindows, Terminate, Kill };

    QString profileDir() const
    {
        return m_profile->processConfigDir() + QStringLiteral("/profiles/default");
    }
    QString downloadsDir() const { return m_profile->root() + QStringLiteral("/downloads"); }
    // Started once its window is on screen; null when it never showed.
    QProcess *startBrowser();
    // Started, a download finished, the tabs handed over, then its browser
    // windows closed: its downloads window is left as its only window. Null
    // when it did not get so far.
    QProcess *startWithDownloadsWindowOnly(const QStringList &tabPaths);
    // Hands the addresses over to the running browser; true when every
    // sender heard that they were taken.
    bool handOver(const QStringList &paths);
    // The same for senders started with these command lines.
    bool send(const QList<QStringList> &commandLines);
    // The process's windows on screen other than its downloads window.
    QVector<xcb_window_t> browserWindows(qint64 pid);
    int requestCount(const QByteArray &path) const;
    // Ends the browser and checks how it ended.
    void end(QProcess *browser, Ending ending);
    QStringList savedPaths() const;
    // The paths of each saved window's tabs, window by window.
    QVector<QStringList> savedWindows() const;
    QVector<Kv::StoredDownload> storedDownloads() const;
    // A value of the downloads list as it is on disk.
    QVariant storedDownloadValue(const QString &key) const;

    QTemporaryDir m_settingsDir;
    const QByteArray m_downloadBody = QByteArray("download body\n").repeated(5000);
    std::unique_ptr<TestProfile> m_profile;
    std::unique_ptr<HttpServer> m_server;
    BrowserProcesses m_processes;
    WindowCloser m_closer;
};

void QuitTest::initTestCase()
{
    QVERIFY2(m_closer.isValid(), "No X display to close the browser's windows on");
    // Reading saved tabs in this process looks up the zoom default.
    Kv::Settings::createSettings(m_settingsDir.filePath(QStringLiteral("settings.ini")));
}

void QuitTest::init()
{
    m_profile = std::make_unique<TestProfile>();
    m_server = std::make_unique<HttpServer>();
    QVERIFY(m_server->listen());
    QVERIFY(QDir().mkpath(profileDir()));
    QVERIFY(QDir().mkpath(downloadsDir()));
    QSettings settings(profileDir() + QStringLiteral("/settings.ini"), QSettings::IniFormat);
    settings.setValue(QStringLiteral("installed"), true);
    settings.setValue(
        QStringLiteral("Web-Settings/homePage"), m_server->url(QStringLiteral("/home")).toString());
    settings.setValue(QStringLiteral("Download-Settings/alwaysAsk"), false);
    settings.setValue(QStringLiteral("Download-Settings/downloadDirectory"), downloadsDir());

    HttpServer::Response file;
    file.contentType = "application/octet-stream";
    file.body = m_downloadBody;
    file.headers.append(
        { QByteArray("Content-Disposition"), QByteArray("attachment; filename=\"report.bin\"") });
    m_server->setRoute("/report.bin", file);
}

void QuitTest::cleanup()
{
    m_processes.stopAll();
    m_server.reset();
    m_profile.reset();
}

QProcess *QuitTest::startBrowser()
{
    QProcess *browser = m_processes.start(*m_profile, {}, QProcess::ForwardedErrorChannel);
    if (!m_server->waitForRequest("/home", 60000))
        return nullptr;
    const qint64 pid = browser->processId();
    if (!waitFor([&] { return !m_closer.shownWindows(pid).isEmpty(); }, 30000))
        return nullptr;
    return browser;
}

QProcess *QuitTest::startWithDownloadsWindowOnly(const QStringList &tabPaths)
{
    QProcess *browser = startBrowser();
    if (!browser || !handOver({ QStringLiteral("/report.bin") }))
        return nullptr;
    const qint64 pid = browser->processId();
    if (!waitFor([&] { return !storedDownloads().isEmpty(); }, 30000)
        || !waitFor([&] { return m_closer.shownWindows(pid).size() > browserWindows(pid).size(); },
            30000)) {
        return nullptr;
    }
    // The tabs come last, so that the windows close right after them.
    if (!handOver(tabPaths))
        return nullptr;
    for (xcb_window_t window : browserWindows(pid))
        m_closer.closeWindow(window);
    if (!waitFor([&] { return browserWindows(pid).isEmpty(); }, 30000))
        return nullptr;
    // The downloads window keeps the browser going.
    if (m_closer.shownWindows(pid).size() != 1 || browser->state() != QProcess::Running)
        return nullptr;
    return browser;
}

bool QuitTest::handOver(const QStringList &paths)
{
    QList<QStringList> commandLines;
    for (const QString &path : paths)
        commandLines.append({ m_server->url(path).toString() });
    return send(commandLines);
}

bool QuitTest::send(const QList<QStringList> &commandLines)
{
    QList<QProcess *> senders;
    for (const QStringList &arguments : commandLines)
        senders.append(m_processes.start(*m_profile, arguments));
    for (QProcess *sender : qAsConst(senders)) {
        if (!BrowserProcesses::waitForExit(sender) || sender->exitStatus() != QProcess::NormalExit
            || sender->exitCode() != 0) {
            return false;
        }
    }
    return true;
}

QVector<xcb_window_t> QuitTest::browserWindows(qint64 pid)
{
    QVector<xcb_window_t> windows = m_closer.shownWindows(pid);
    windows.erase(
        std::remove_if(windows.begin(), windows.end(),
            [this](xcb_window_t window) { return m_closer.title(window).startsWith("Downloads"); }),
        windows.end());
    return windows;
}

int QuitTest::requestCount(const QByteArray &path) const
{
    const QList<HttpServer::Request> requests = m_server->requests();
    return int(std::count_if(requests.cbegin(), requests.cend(),
        [&path](const HttpServer::Request &request) { return request.path == path; }));
}

void QuitTest::end(QProcess *browser, Ending ending)
{
    switch (ending) {
    case CloseWindows:
        // Every window of the browser, the downloads window too: the last
        // one closed ends it.
        QVERIFY(m_closer.closeWindows(browser->processId()) > 0);
        QVERIFY(BrowserProcesses::waitForExit(browser));
        QCOMPARE(browser->exitStatus(), QProcess::NormalExit);
        QCOMPARE(browser->exitCode(), 0);
        break;
    case Terminate:
        QVERIFY(signalChild(browser));
        QVERIFY(BrowserProcesses::waitForExit(browser));
        QCOMPARE(browser->exitCode(), 143);
        break;
    case Kill:
        QVERIFY(signalChild(browser, SIGKILL));
        QVERIFY(BrowserProcesses::waitForExit(browser));
        return;
    }
    QVERIFY(!QSettings(profileDir() + QStringLiteral("/settings.ini"), QSettings::IniFormat)
                 .value(QStringLiteral("isRunning"))
                 .toBool());
}

QStringList QuitTest::savedPaths() const
{
    QStringList paths;
    for (const QStringList &window : savedWindows())
        paths += window;
    paths.sort();
    return paths;
}

QVector<QStringList> QuitTest::savedWindows() const
{
    Kv::RestoreData data;
    QVector<QStringList> windows;
    if (!Kv::RestoreManager::createFromFile(profileDir() + QStringLiteral("/session.dat"), data))
        return windows;
    for (const auto &window : qAsConst(data.windows)) {
        QStringList paths;
        for (const auto &space : window.tabsSpaces) {
            for (const auto &tab : space.tabs)
                paths.append(tab.url.path());
        }
        windows.append(paths);
    }
    return windows;
}

QVector<Kv::StoredDownload> QuitTest::storedDownloads() const
{
    // Read as the next start reads it.
    QSettings settings(profileDir() + QStringLiteral("/settings.ini"), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("Download-Settings"));
    return Kv::StoredDownload::read(settings);
}

QVariant QuitTest::storedDownloadValue(const QString &key) const
{
    return QSettings(profileDir() + QStringLiteral("/settings.ini"), QSettings::IniFormat)
        .value(QStringLiteral("Download-Settings/") + key);
}

void QuitTest::lastChangesAreKept_data()
{
    QTest::addColumn<int>("ending");
    QTest::newRow("last window closed") << int(CloseWindows);
    QTest::newRow("SIGTERM") << int(Terminate);
}

void QuitTest::lastChangesAreKept()
{
    QFETCH(int, ending);

    QProcess *browser = startBrowser();
    QVERIFY(browser);
    // Tabs opened from outside a moment before the end: every sender heard
    // that its address was taken, so the session holds each of them.
    const QStringList handedOver
        = { "/h1", "/h2", "/h3", "/h4", "/h5", "/h6", "/h7", "/h8", "/h9", "/h10" };
    QVERIFY(handOver(handedOver));
    end(browser, Ending(ending));
    if (QTest::currentTestFailed())
        return;

    QStringList expected = handedOver + QStringList { "/home" };
    expected.sort();
    QCOMPARE(savedPaths(), expected);
}

void QuitTest::finishedDownloadIsKept_data()
{
    QTest::addColumn<int>("ending");
    QTest::newRow("last window closed") << int(CloseWindows);
    QTest::newRow("SIGTERM") << int(Terminate);
    QTest::newRow("killed once it finished") << int(Kill);
}

void QuitTest::finishedDownloadIsKept()
{
    QFETCH(int, ending);

    // The download runs until the list's timed save has written it as
    // running: what comes after is written by the end of the download alone.
    m_server->holdBodyAfter("/report.bin", 1000);
    QProcess *browser = startBrowser();
    QVERIFY(browser);
    QVERIFY(handOver({ QStringLiteral("/report.bin") }));
    QVERIFY(waitFor(
        [this] { return storedDownloadValue(QStringLiteral("download_0_url")).isValid(); }, 30000));
    QCOMPARE(storedDownloadValue(QStringLiteral("download_0_done")).toBool(), false);
    QVERIFY(storedDownloads().isEmpty());
    m_server->release("/report.bin");

    // The download has ended once its file is whole under its own name. The
    // list is on disk right then, without waiting for the end of the browser
    // or for the list's next timed save: the browser ends within a second.
    QFile saved(downloadsDir() + QStringLiteral("/report.bin"));
    QVERIFY(waitFor([&saved, this] { return saved.size() == m_downloadBody.size(); }, 30000));
    QVERIFY2(waitFor([this] { return !storedDownloads().isEmpty(); }, 1000),
        "The finished download was not written to the list at its end");
    end(browser, Ending(ending));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), m_downloadBody);

    // The next start lists it as completed.
    const QVector<Kv::StoredDownload> stored = storedDownloads();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().url, m_server->url(QStringLiteral("/report.bin")));
    QCOMPARE(stored.first().location, saved.fileName());
}

void QuitTest::lastWindowTabsAreKeptWithDownloadsOpen_data()
{
    QTest::addColumn<int>("ending");
    QTest::newRow("downloads window closed") << int(CloseWindows);
    QTest::newRow("SIGTERM") << int(Terminate);
    QTest::newRow("killed") << int(Kill);
}

void QuitTest::lastWindowTabsAreKeptWithDownloadsOpen()
{
    QFETCH(int, ending);

    // Tabs opened a moment before the last browser window closed, too soon
    // for any timed save: the close itself writes them.
    const QStringList tabs = { "/t1", "/t2", "/t3" };
    QProcess *browser = startWithDownloadsWindowOnly(tabs);
    QVERIFY(browser);
    end(browser, Ending(ending));
    if (QTest::currentTestFailed())
        return;

    const QStringList saved = savedPaths();
    for (const QString &tab : tabs)
        QVERIFY2(saved.contains(tab), qPrintable(saved.join(QLatin1Char(' '))));
}

void QuitTest::handOverWithoutBrowserWindowOpensOne_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("page");

    // %1 is the handed address.
    QTest::newRow("address") << QStringList { "%1" } << "/handed";
    QTest::newRow("address for the current tab")
        << QStringList { "--current-tab", "%1" } << "/handed";
    QTest::newRow("address for a new window") << QStringList { "--open-window", "%1" } << "/handed";
    QTest::newRow("new tab") << QStringList { "--new-tab" } << "/home";
    QTest::newRow("new window") << QStringList { "--new-window" } << "/home";
    QTest::newRow("nothing asked") << QStringList {} << "/home";
}

void QuitTest::handOverWithoutBrowserWindowOpensOne()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, page);

    QProcess *browser = startWithDownloadsWindowOnly({});
    QVERIFY(browser);
    const qint64 pid = browser->processId();
    const int pageRequests = requestCount(page.toUtf8());

    for (QString &argument : arguments)
        argument = argument.arg(m_server->url(QStringLiteral("/handed")).toString());
    QVERIFY(send({ arguments }));
    QVERIFY(waitFor([&] { return requestCount(page.toUtf8()) > pageRequests; }, 30000));
    QVERIFY(waitFor([&] { return browserWindows(pid).size() == 1; }, 30000));

    // One window, with the page asked for.
    end(browser, Terminate);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(savedWindows(), QVector<QStringList> { QStringList { page } });
}

KV_TEST_MAIN(QuitTest)
#include "tst_quit.moc"
