/*
 * Drives the real browser as a child process and judges it from outside, by the requests a
 * loopback server records and the files left in a profile. The settings file is written before the
 * first start, so the browser finds both service addresses at launch. The tests share one profile
 * and one server, and Qt Test runs them in declaration order: the private run is measured against
 * the history and reports left by the normal one. After each test the processes it started are
 * ended, while the profile and the server's record carry over.
 */
#include "httpserver.h"
#include "childsignal.h"
#include "signalwaiter.h"
#include "testpaths.h"
#include "testprofile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUrlQuery>
#include <QtTest>

#include <csignal>

// The real browser with an analytics server and an update server set to a
// loopback server: what a normal start reports, that a private window's
// process reports and keeps nothing, and that both name the browser in the
// user agent of their pages' requests.
class PrivateBrowsingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void normalStartReportsAndChecksForUpdates();
    void privateProcessIsSilent();

private:
    QProcess *startBrowser(const QStringList &arguments);
    bool stop(QProcess *process);
    QString profileDir() const
    {
        return m_profile.processConfigDir() + QStringLiteral("/profiles/default");
    }
    // The analytics reports the server got, as queries.
    QList<QUrlQuery> reports() const;
    // Whether the page's request named the browser, not the web engine.
    bool sentBrowsersAgent(const QByteArray &path) const;
    int historyRows() const;

    TestProfile m_profile;
    HttpServer m_server;
    QList<QProcess *> m_processes;
};

void PrivateBrowsingTest::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.setRoute("/Kelvra/versions.txt", QByteArray("1.17.14\n"));
    QDir().mkpath(profileDir());
    // Being local, this object writes its values out when it is destroyed at the end of the
    // function, before any browser reads them.
    QSettings settings(profileDir() + QStringLiteral("/settings.ini"), QSettings::IniFormat);
    settings.setValue(QStringLiteral("Services/analyticsUrl"),
        m_server.url(QStringLiteral("/analytics")).toString());
    settings.setValue(
        QStringLiteral("Services/updateServerUrl"), m_server.url(QString()).toString());
}

// Runs even when a test returned early on a failed check, so no browser outlives its test. A
// process already stopped is only deleted.
void PrivateBrowsingTest::cleanup()
{
    for (QProcess *process : qAsConst(m_processes)) {
        if (process->state() != QProcess::NotRunning) {
            signalChild(process);
            if (!process->waitForFinished(15000))
                process->kill();
        }
        delete process;
    }
    m_processes.clear();
}

QProcess *PrivateBrowsingTest::startBrowser(const QStringList &arguments)
{
    // Has no parent: m_processes owns it, and cleanup() deletes it.
    auto *process = new QProcess;
    QProcessEnvironment env = m_profile.environment();
    env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu"));
    process->setProcessEnvironment(env);
    process->setWorkingDirectory(m_profile.home());
    process->start(QStringLiteral(KELVRA_BIN_DIR "/kelvra"), arguments);
    m_processes.append(process);
    return process;
}

// False if the signal could not be sent or the process still runs after 30 seconds. The exit code
// is not looked at.
bool PrivateBrowsingTest::stop(QProcess *process)
{
    if (!signalChild(process))
        return false;
    return waitFor([process] { return process->state() == QProcess::NotRunning; }, 30000);
}

QList<QUrlQuery> PrivateBrowsingTest::reports() const
{
    QList<QUrlQuery> queries;
    for (const HttpServer::Request &request : m_server.requests()) {
        // The recorded path includes the query: "/analytics/piwik.php?idsite=1" gives a QUrlQuery
        // holding idsite=1.
        if (request.path.startsWith("/analytics/piwik.php?"))
            queries.append(QUrlQuery(QUrl::fromEncoded(request.path).query()));
    }
    return queries;
}

bool PrivateBrowsingTest::sentBrowsersAgent(const QByteArray &path) const
{
    const QByteArray agent = m_server.lastRequest(path).headers.value("user-agent");
    // Both conditions count: an agent that names Kelvra/ but still carries QtWebEngine/ fails.
    if (!agent.contains("Kelvra/") || agent.contains("QtWebEngine/")) {
        qWarning() << path << "was asked for as" << agent;
        return false;
    }
    return true;
}

// Gives -1 when the database cannot be opened or has no history table, which keeps a failed read
// apart from an empty history, 0.
int PrivateBrowsingTest::historyRows() const
{
    int rows = -1;
    {
        // The inner block destroys the query and the handle before removeDatabase(), which needs
        // the connection unused. The name "check" is then free for the next call.
        QSqlDatabase db
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(profileDir() + QStringLiteral("/browsedata.db"));
        if (db.open()) {
            QSqlQuery query(QStringLiteral("SELECT COUNT(*) FROM history"), db);
            if (query.next())
                rows = query.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return rows;
}

void PrivateBrowsingTest::normalStartReportsAndChecksForUpdates()
{
    QProcess *browser = startBrowser({ m_server.url(QStringLiteral("/page")).toString() });
    QVERIFY2(m_server.waitForRequest("/page", 60000), browser->readAllStandardError().constData());
    QVERIFY(sentBrowsersAgent("/page"));

    // The launch visit and the page load, in the tracking query layout.
    auto hasReport = [this](const QString &url) {
        for (const QUrlQuery &query : reports()) {
            if (query.queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded) == url)
                return true;
        }
        return false;
    };
    QVERIFY(waitFor([&] { return hasReport(QStringLiteral("http://Kelvra/launch")); }));
    QVERIFY(waitFor([&] { return hasReport(QStringLiteral("http://Kelvra/navigation")); }));
    // At least two reports are in by now, so first() has one to return.
    const QUrlQuery launch = reports().first();
    const QString id
        = QSettings(profileDir() + QStringLiteral("/settings.ini"), QSettings::IniFormat)
              .value(QStringLiteral("PiwikClientId"))
              .toString();
    // The id is read while the browser still runs, so it must already be in the settings file by
    // then, not just after exit.
    QCOMPARE(id.size(), 16);
    // queryItems() keeps the order of the query, so idsite must be the first parameter, not merely
    // present.
    QCOMPARE(launch.queryItems().first(), qMakePair(QStringLiteral("idsite"), QStringLiteral("1")));
    QCOMPARE(launch.queryItemValue(QStringLiteral("_id")), id);
    QVERIFY(!launch.hasQueryItem(QStringLiteral("action_name")));

    // Ten seconds after start the update check asks for the file.
    QVERIFY(m_server.waitForRequest("/Kelvra/versions.txt", 30000));
    // An orderly end (here on SIGTERM) reports the exit.
    QVERIFY(stop(browser));
    QVERIFY(waitFor([&] { return hasReport(QStringLiteral("http://Kelvra/exit")); }, 5000));
}

void PrivateBrowsingTest::privateProcessIsSilent()
{
    // Counts are compared with these baselines, not with zero, because the profile and server
    // already hold the normal run's data.
    const int reportsBefore = reports().size();
    const int historyBefore = historyRows();
    QVERIFY(historyBefore >= 0);
    auto session = [this] {
        QFile file(profileDir() + QStringLiteral("/session.dat"));
        // "none" stands for a file that cannot be opened, so a session file that first appears
        // during the private run shows up as a difference.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("none");
    };
    const QByteArray sessionBefore = session();
    const QStringList backupsBefore
        = QDir(profileDir() + QStringLiteral("/sessions")).entryList(QDir::Files);

    // The command line a private window's process gets.
    QProcess *browser = startBrowser({ QStringLiteral("--private-browsing"), QStringLiteral("--"),
        m_server.url(QStringLiteral("/private")).toString() });
    // The page request proves that the process ran and reached this server, without which the
    // silence checked below would mean nothing.
    QVERIFY2(
        m_server.waitForRequest("/private", 60000), browser->readAllStandardError().constData());
    QVERIFY(sentBrowsersAgent("/private"));
    // An absent report cannot be waited for, so a late one gets two seconds to arrive.
    QTest::qWait(2000);
    // Stopped before the comparisons, so that whatever it sends or writes on exit counts too.
    QVERIFY(stop(browser));

    QCOMPARE(reports().size(), reportsBefore);
    QCOMPARE(historyRows(), historyBefore);
    QCOMPARE(session(), sessionBefore);
    // Compares file names only; entryList() sorts them by name, so equal sets give equal lists.
    QCOMPARE(
        QDir(profileDir() + QStringLiteral("/sessions")).entryList(QDir::Files), backupsBefore);
}

KV_TEST_CORE_MAIN(PrivateBrowsingTest)
#include "tst_privatebrowsing.moc"
