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

#include <csignal>
#include <memory>

// What the real browser keeps however it ends: the session and the
// downloads list written by an orderly end (the last window closed as a
// window manager closes it, SIGTERM), with what changed a moment before,
// and a finished download kept also when the browser is killed right after.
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

private:
    enum Ending { CloseWindows, Terminate, Kill };

    QString profileDir() const
    {
        return m_profile->processConfigDir() + QStringLiteral("/profiles/default");
    }
    QString downloadsDir() const { return m_profile->root() + QStringLiteral("/downloads"); }
    // Started once its window is on screen; null when it never showed.
    QProcess *startBrowser();
    // Hands the addresses over to the running browser; true when every
    // sender heard that they were taken.
    bool handOver(const QStringList &paths);
    // Ends the browser and checks how it ended.
    void end(QProcess *browser, Ending ending);
    QStringList savedPaths() const;
    QVector<Kv::StoredDownload> storedDownloads() const;

    QTemporaryDir m_settingsDir;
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

bool QuitTest::handOver(const QStringList &paths)
{
    QList<QProcess *> senders;
    for (const QString &path : paths)
        senders.append(m_processes.start(*m_profile, { m_server->url(path).toString() }));
    for (QProcess *sender : qAsConst(senders)) {
        if (!BrowserProcesses::waitForExit(sender) || sender->exitStatus() != QProcess::NormalExit
            || sender->exitCode() != 0) {
            return false;
        }
    }
    return true;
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
    Kv::RestoreData data;
    QStringList paths;
    if (!Kv::RestoreManager::createFromFile(profileDir() + QStringLiteral("/session.dat"), data))
        return paths;
    for (const auto &window : qAsConst(data.windows)) {
        for (const auto &space : window.tabsSpaces) {
            for (const auto &tab : space.tabs)
                paths.append(tab.url.path());
        }
    }
    paths.sort();
    return paths;
}

QVector<Kv::StoredDownload> QuitTest::storedDownloads() const
{
    // Read as the next start reads it.
    QSettings settings(profileDir() + QStringLiteral("/settings.ini"), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("Download-Settings"));
    return Kv::StoredDownload::read(settings);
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

    const QByteArray body = QByteArray("download body\n").repeated(5000);
    HttpServer::Response file;
    file.contentType = "application/octet-stream";
    file.body = body;
    file.headers.append({ QByteArray("Content-Disposition"),
        QByteArray("attachment; filename=\"report.bin\"") });
    m_server->setRoute("/report.bin", file);

    QProcess *browser = startBrowser();
    QVERIFY(browser);
    QVERIFY(handOver({ QStringLiteral("/report.bin") }));

    // The list is on disk once the download has finished, without waiting
    // for the end of the browser.
    QVERIFY(waitFor([this] { return !storedDownloads().isEmpty(); }, 30000));
    QFile saved(downloadsDir() + QStringLiteral("/report.bin"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), body);

    end(browser, Ending(ending));
    if (QTest::currentTestFailed())
        return;

    // The next start lists it as completed.
    const QVector<Kv::StoredDownload> stored = storedDownloads();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().url, m_server->url(QStringLiteral("/report.bin")));
    QCOMPARE(stored.first().location, saved.fileName());
}

KV_TEST_MAIN(QuitTest)
#include "tst_quit.moc"
