#include "app/restoredata.h"
#include "app/restoremanager.h"
#include "app/settings.h"

#include "browserprocesses.h"
#include "httpserver.h"
#include "profileplugin.h"
#include "signalwaiter.h"
#include "testprofile.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

// The session as a user meets it: browse in two tab spaces, let the browser
// save, end it with SIGTERM or kill it, and start it again.
class SessionsEndToEndTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void restoreAfterOrderlyEnd();
    void gridComesBackAsItWas();
    void killedBrowserOffersRestore();
    void handOversDuringCrashQuestion_data();
    void handOversDuringCrashQuestion();
    void loadsAreRecordedExceptInPrivate();

private:
    QProcess *startBrowser(const QStringList &arguments = QStringList());
    QString profileDir() const
    {
        return m_profile->processConfigDir() + QStringLiteral("/profiles/default");
    }
    void seedProfile();
    int requestCount(const QByteArray &path) const;
    // The session file's tab addresses: paths per tab space, spaces in file order.
    QList<QStringList> savedTabs() const;
    // The path of each tab space's current tab in the session file.
    QStringList savedCurrentTabs() const;
    bool waitForSavedTab(const QString &path, int timeoutMs = 30000) const;
    bool windowShown(const QString &title) const;
    // Visits per page path in the history, read while the browser may run;
    // `opened` tells whether the database could be read.
    QHash<QString, int> historyCounts(bool *opened = nullptr) const;

    QTemporaryDir m_settingsDir;
    std::unique_ptr<TestProfile> m_profile;
    std::unique_ptr<HttpServer> m_server;
    BrowserProcesses m_processes;
};

void SessionsEndToEndTest::initTestCase()
{
    // Reading saved tabs in this process looks up the zoom default.
    Kv::Settings::createSettings(m_settingsDir.filePath(QStringLiteral("settings.ini")));
}

void SessionsEndToEndTest::init()
{
    m_profile = std::make_unique<TestProfile>();
    m_server = std::make_unique<HttpServer>();
    QVERIFY(m_server->listen());
    // Restored tabs with a page history load from the engine's cache unless
    // the page forbids it; the server is to see every load.
    for (const char *path : { "/a1", "/a2", "/b1", "/c", "/d", "/h", "/p" }) {
        HttpServer::Response response;
        response.body = QByteArray("<html><head><title>") + path + "</title></head><body>" + path
            + "</body></html>";
        response.headers.append({ QByteArray("Cache-Control"), QByteArray("no-store") });
        m_server->setRoute(path, response);
    }
    seedProfile();
}

void SessionsEndToEndTest::cleanup()
{
    m_processes.stopAll();
    m_server.reset();
    m_profile.reset();
}

QProcess *SessionsEndToEndTest::startBrowser(const QStringList &arguments)
{
    return m_processes.start(*m_profile, arguments, QProcess::ForwardedErrorChannel);
}


// A profile whose last session had one window with two tab spaces, and that
// restores the last session at start.
void SessionsEndToEndTest::seedProfile()
{
    QVERIFY(QDir().mkpath(profileDir()));
    const QString home = m_server->url(QStringLiteral("/home")).toString();
    {
        QSettings settings(profileDir() + QStringLiteral("/settings.ini"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Settings/afterLaunch"), 2);
        settings.setValue(QStringLiteral("Web-Settings/homePage"), home);
        settings.setValue(QStringLiteral("Web-Settings/urlOnNewTab"), home);
        settings.setValue(QStringLiteral("installed"), true);
    }

    auto tab = [this](QDataStream &stream, const char *path) {
        const QUrl url = m_server->url(QString::fromLatin1(path));
        stream << qint32(2) << QString::fromLatin1(path) << url << QByteArray() << false
               << qint32(8) << qint32(-1) << QVector<int>() << QHash<QString, QVariant>();
    };
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_12);
    stream << qint32(1) << qint32(1) << qint32(1);
    stream << qint32(1) << QByteArray() << QByteArray() << qint32(2);
    stream << qint32(1) << qint32(0) << qint32(0) << home << qint32(2);
    tab(stream, "/a1");
    tab(stream, "/a2");
    stream << qint32(1);
    stream << qint32(1) << qint32(1) << qint32(0) << home << qint32(1);
    tab(stream, "/b1");
    stream << qint32(0);
    stream << QByteArray();

    QFile file(profileDir() + QStringLiteral("/session.dat"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

int SessionsEndToEndTest::requestCount(const QByteArray &path) const
{
    int count = 0;
    for (const HttpServer::Request &request : m_server->requests())
        count += request.path == path ? 1 : 0;
    return count;
}

QList<QStringList> SessionsEndToEndTest::savedTabs() const
{
    Kv::RestoreData data;
    QList<QStringList> spaces;
    if (!Kv::RestoreManager::createFromFile(profileDir() + QStringLiteral("/session.dat"), data))
        return spaces;
    for (const auto &window : qAsConst(data.windows)) {
        for (const auto &space : window.tabsSpaces) {
            QStringList paths;
            for (const auto &tab : space.tabs)
                paths.append(tab.url.path());
            spaces.append(paths);
        }
    }
    return spaces;
}

QStringList SessionsEndToEndTest::savedCurrentTabs() const
{
    Kv::RestoreData data;
    QStringList paths;
    Kv::RestoreManager::createFromFile(profileDir() + QStringLiteral("/session.dat"), data);
    for (const auto &window : qAsConst(data.windows)) {
        for (const auto &space : window.tabsSpaces) {
            if (space.currentTab >= 0 && space.currentTab < space.tabs.size())
                paths.append(space.tabs.at(space.currentTab).url.path());
        }
    }
    return paths;
}

bool SessionsEndToEndTest::waitForSavedTab(const QString &path, int timeoutMs) const
{
    return waitFor(
        [&] {
            const QList<QStringList> spaces = savedTabs();
            for (const QStringList &paths : spaces) {
                if (paths.contains(path))
                    return true;
            }
            return false;
        },
        timeoutMs);
}

bool SessionsEndToEndTest::windowShown(const QString &title) const
{
    QProcess list;
    list.start(QStringLiteral("xwininfo"), { QStringLiteral("-root"), QStringLiteral("-tree") });
    list.waitForFinished();
    return QString::fromUtf8(list.readAllStandardOutput()).contains(title);
}

QHash<QString, int> SessionsEndToEndTest::historyCounts(bool *opened) const
{
    QHash<QString, int> counts;
    {
        QSqlDatabase db
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(profileDir() + QStringLiteral("/browsedata.db"));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        const bool open = db.open();
        if (opened)
            *opened = open;
        if (open) {
            QSqlQuery query(QStringLiteral("SELECT url, count FROM history"), db);
            while (query.next())
                counts.insert(QUrl(query.value(0).toString()).path(), query.value(1).toInt());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return counts;
}

void SessionsEndToEndTest::restoreAfterOrderlyEnd()
{
    // The current tab of each space loads; the other waits for activation.
    QProcess *browser = startBrowser();
    QVERIFY(m_server->waitForRequest("/a2", 60000));
    QVERIFY(m_server->waitForRequest("/b1", 30000));

    // Browse on: a page opened from outside lands in a new tab.
    QProcess *second = startBrowser({ m_server->url(QStringLiteral("/c")).toString() });
    QVERIFY(BrowserProcesses::waitForExit(second));
    QVERIFY(m_server->waitForRequest("/c", 30000));
    QVERIFY(waitForSavedTab(QStringLiteral("/c")));
    QVERIFY(!m_server->hasRequest("/a1"));

    QVERIFY(signalChild(browser));
    QVERIFY(BrowserProcesses::waitForExit(browser));
    QCOMPARE(browser->exitCode(), 143);
    QVERIFY(!QSettings(profileDir() + QStringLiteral("/settings.ini"), QSettings::IniFormat)
                 .value(QStringLiteral("isRunning"))
                 .toBool());

    QList<QStringList> spaces = savedTabs();
    QCOMPARE(spaces.size(), 2);
    QStringList all = spaces.at(0) + spaces.at(1);
    all.sort();
    QCOMPARE(all, (QStringList { "/a1", "/a2", "/b1", "/c" }));
    const int first = spaces.at(0).contains(QStringLiteral("/a1")) ? 0 : 1;
    QVERIFY(spaces.at(first).contains(QStringLiteral("/a2")));
    QVERIFY(spaces.at(1 - first).contains(QStringLiteral("/b1")));

    // The next start brings the same tab spaces and tabs back; the current
    // tab of each space loads.
    const QStringList currents = savedCurrentTabs();
    QCOMPARE(currents.size(), 2);
    QHash<QString, int> before;
    for (const QString &path : currents)
        before.insert(path, requestCount(path.toUtf8()));
    const QHash<QString, int> visitsBefore = historyCounts();
    QProcess *again = startBrowser();
    for (const QString &path : currents)
        QVERIFY(waitFor([&] { return requestCount(path.toUtf8()) > before.value(path); }, 60000));
    // Both pages have loaded once their visits are recorded: by then a home
    // page opened at the start would have been asked for too.
    for (const QString &path : currents) {
        QVERIFY(
            waitFor([&] { return historyCounts().value(path) > visitsBefore.value(path); }, 30000));
    }
    QVERIFY(signalChild(again));
    QVERIFY(BrowserProcesses::waitForExit(again));
    QCOMPARE(again->exitCode(), 143);
    QCOMPARE(savedTabs(), spaces);
    QVERIFY(!m_server->hasRequest("/home"));
}

void SessionsEndToEndTest::gridComesBackAsItWas()
{
    // Three columns [A][B over C][D], whose spaces were made in the order B,
    // D, C, A (A by a drop on the left edge of B), A current.
    const QString home = m_server->url(QStringLiteral("/home")).toString();
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_12);
    stream << qint32(1) << qint32(1) << qint32(1);
    stream << qint32(1) << QByteArray() << QByteArray() << qint32(4);
    const QList<QPair<QPoint, const char *>> spaces
        = { { { 1, 0 }, "/b1" }, { { 2, 0 }, "/d" }, { { 1, 1 }, "/c" }, { { 0, 0 }, "/a1" } };
    for (const auto &space : spaces) {
        stream << qint32(1) << qint32(space.first.x()) << qint32(space.first.y()) << home
               << qint32(1);
        stream << qint32(2) << QString::fromLatin1(space.second)
               << m_server->url(QString::fromLatin1(space.second)) << QByteArray() << false
               << qint32(8) << qint32(-1) << QVector<int>() << QHash<QString, QVariant>();
        stream << qint32(0);
    }
    stream << QByteArray();
    {
        QFile file(profileDir() + QStringLiteral("/session.dat"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
    }

    QProcess *browser = startBrowser();
    for (const auto &space : spaces)
        QVERIFY(m_server->waitForRequest(space.second, 60000));
    QVERIFY(signalChild(browser));
    QVERIFY(BrowserProcesses::waitForExit(browser));

    // The session written at the end holds the same grid. (Which space is
    // current is left out here: the page under the pointer of this display
    // takes that over as the window appears.)
    Kv::RestoreData data;
    Kv::RestoreManager::createFromFile(profileDir() + QStringLiteral("/session.dat"), data);
    QCOMPARE(data.windows.size(), 1);
    QStringList places;
    for (const auto &space : data.windows.first().tabsSpaces) {
        QCOMPARE(space.tabs.size(), 1);
        places << QStringLiteral("%1,%2:%3")
                      .arg(space.x)
                      .arg(space.y)
                      .arg(space.tabs.first().url.path());
    }
    places.sort();
    QCOMPARE(places, (QStringList { "0,0:/a1", "1,0:/b1", "1,1:/c", "2,0:/d" }));
}

void SessionsEndToEndTest::killedBrowserOffersRestore()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty()
        || qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("Needs a display and xwininfo to see the crash question");

    QProcess *browser = startBrowser();
    QVERIFY(m_server->waitForRequest("/b1", 60000));
    QProcess *second = startBrowser({ m_server->url(QStringLiteral("/d")).toString() });
    QVERIFY(BrowserProcesses::waitForExit(second));
    QVERIFY(m_server->waitForRequest("/d", 30000));
    QVERIFY(waitForSavedTab(QStringLiteral("/d")));

    QVERIFY(signalChild(browser, SIGKILL));
    QVERIFY(BrowserProcesses::waitForExit(browser));
    QVERIFY(QSettings(profileDir() + QStringLiteral("/settings.ini"), QSettings::IniFormat)
                .value(QStringLiteral("isRunning"))
                .toBool());
    // What was saved last is whole and ready to be restored.
    QVERIFY(Kv::RestoreManager::validateFile(profileDir() + QStringLiteral("/session.dat")));
    QCOMPARE(QDir(profileDir()).entryList({ QStringLiteral("session*") }, QDir::Files),
        QStringList { "session.dat" });

    // The next start asks before it opens anything.
    const int b1 = requestCount("/b1");
    startBrowser();
    QVERIFY(waitFor([this] { return windowShown(QStringLiteral("Start after crash")); }, 60000));
    QTest::qWait(1000);
    QCOMPARE(requestCount("/b1"), b1);
}

void SessionsEndToEndTest::handOversDuringCrashQuestion_data()
{
    QTest::addColumn<int>("atOnce"); // starts beside the first, before the question shows
    QTest::addColumn<int>("whileAsked"); // starts while the question shows
    QTest::addColumn<QString>("answer"); // the button clicked; none: the browser is ended
    const QString restore = QStringLiteral("Restore Session");
    const QString fresh = QStringLiteral("Start New Session");
    QTest::newRow("one while asked, restore") << 0 << 1 << restore;
    QTest::newRow("one while asked, new session") << 0 << 1 << fresh;
    QTest::newRow("ten at once, restore") << 9 << 0 << restore;
    QTest::newRow("ten at once, new session") << 9 << 0 << fresh;
    QTest::newRow("one while asked, ended by SIGTERM") << 0 << 1 << QString();
}

void SessionsEndToEndTest::handOversDuringCrashQuestion()
{
    QFETCH(int, atOnce);
    QFETCH(int, whileAsked);
    QFETCH(QString, answer);

    // The last run was killed: the next start asks what to do, and nobody
    // answers for a while. Starts meanwhile hand their addresses over and
    // end as after any hand-over; the addresses open once the question is
    // answered, whichever the answer.
    QSettings(profileDir() + QStringLiteral("/settings.ini"), QSettings::IniFormat)
        .setValue(QStringLiteral("isRunning"), true);
    QVERIFY(installTestPlugin(profileDir(), { { QStringLiteral("answerCrashQuestion"), true } }));
    const auto asked = [this](const QString &what) {
        return testPluginCalls(profileDir()).contains(QStringLiteral("crashQuestion ") + what);
    };

    QList<QProcess *> starts;
    QStringList paths;
    const auto start = [&] {
        const QString path = QStringLiteral("/start%1").arg(starts.size());
        paths << path;
        starts << startBrowser({ m_server->url(path).toString() });
    };
    for (int i = 0; i <= atOnce; ++i)
        start();
    QVERIFY(waitFor([&] { return asked(QStringLiteral("shown")); }, 60000));
    for (int i = 0; i < whileAsked; ++i)
        start();

    // All but the one that asks end while the question is still open.
    const auto running = [&starts] {
        QList<QProcess *> list;
        for (QProcess *process : qAsConst(starts)) {
            if (process->state() != QProcess::NotRunning)
                list << process;
        }
        return list;
    };
    QVERIFY2(waitFor([&] { return running().size() == 1; }, 20000),
        qPrintable(QStringLiteral("%1 of %2 starts still running while the question is open")
                       .arg(running().size())
                       .arg(starts.size())));
    QProcess *primary = running().first();
    for (QProcess *process : qAsConst(starts)) {
        if (process != primary) {
            QCOMPARE(process->exitStatus(), QProcess::NormalExit);
            QCOMPARE(process->exitCode(), 0);
        }
    }
    for (const QString &path : qAsConst(paths))
        QVERIFY2(!m_server->hasRequest(path.toUtf8()), qPrintable(path));

    QStringList kept = paths;
    if (answer.isEmpty()) {
        // Ended before its windows: the addresses handed over stay kept for
        // the next start, which opens them whatever else it opens.
        const QString own = paths.at(starts.indexOf(primary));
        QVERIFY(signalChild(primary));
        QVERIFY(BrowserProcesses::waitForExit(primary));
        QCOMPARE(primary->exitCode(), 143);
        QFile file(profileDir() + QStringLiteral("/plugins/Test-plugin/crash-answer"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Start New Session");
        file.close();
        primary = startBrowser();
        kept.removeOne(own);
        for (const QString &path : qAsConst(kept))
            QVERIFY2(m_server->waitForRequest(path.toUtf8(), 30000), qPrintable(path));
        QVERIFY(signalChild(primary));
    } else {
        QFile file(profileDir() + QStringLiteral("/plugins/Test-plugin/crash-answer"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(answer.toUtf8());
        file.close();
        for (const QString &path : qAsConst(paths))
            QVERIFY2(m_server->waitForRequest(path.toUtf8(), 30000), qPrintable(path));
        if (answer == QLatin1String("Restore Session")) {
            QVERIFY(m_server->waitForRequest("/a2", 30000));
            QVERIFY(m_server->waitForRequest("/b1", 30000));
            kept << QStringLiteral("/a1") << QStringLiteral("/a2") << QStringLiteral("/b1");
        }
        QVERIFY(asked(QStringLiteral("answered ") + answer));
        QVERIFY(signalChild(primary));
    }
    QVERIFY(BrowserProcesses::waitForExit(primary));
    QCOMPARE(primary->exitCode(), 143);

    // The session written at the end holds every address handed over.
    QStringList saved;
    for (const QStringList &space : savedTabs())
        saved << space;
    for (const QString &path : qAsConst(kept)) {
        QVERIFY2(saved.contains(path),
            qPrintable(path + QStringLiteral(" not in ") + saved.join(QLatin1Char(' '))));
    }
}

void SessionsEndToEndTest::loadsAreRecordedExceptInPrivate()
{
    QProcess *browser = startBrowser();
    QVERIFY(m_server->waitForRequest("/b1", 60000));
    QProcess *second = startBrowser({ m_server->url(QStringLiteral("/h")).toString() });
    QVERIFY(BrowserProcesses::waitForExit(second));
    QVERIFY(m_server->waitForRequest("/h", 30000));
    // The same page once more: one row, two visits.
    QProcess *third = startBrowser({ m_server->url(QStringLiteral("/h")).toString() });
    QVERIFY(BrowserProcesses::waitForExit(third));
    QVERIFY(waitFor([this] { return requestCount("/h") >= 2; }, 30000));
    QVERIFY(waitFor([this] { return historyCounts().value(QStringLiteral("/h")) >= 2; }, 30000));

    QProcess *privateBrowser = startBrowser(
        { QStringLiteral("--private-browsing"), m_server->url(QStringLiteral("/p")).toString() });
    QVERIFY(m_server->waitForRequest("/p", 60000));
    QTest::qWait(1000);
    QVERIFY(signalChild(privateBrowser));
    QVERIFY(BrowserProcesses::waitForExit(privateBrowser));
    QVERIFY(signalChild(browser));
    QVERIFY(BrowserProcesses::waitForExit(browser));

    bool opened = false;
    const QHash<QString, int> counts = historyCounts(&opened);
    QVERIFY(opened);
    QCOMPARE(counts.value(QStringLiteral("/h")), 2);
    QVERIFY(counts.value(QStringLiteral("/a2")) >= 1);
    QVERIFY(counts.value(QStringLiteral("/b1")) >= 1);
    QVERIFY(!counts.contains(QStringLiteral("/a1"))); // never loaded
    QVERIFY(!counts.contains(QStringLiteral("/p")));
}

KV_TEST_MAIN(SessionsEndToEndTest)
#include "tst_sessions.moc"
