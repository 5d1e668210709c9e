#include "app/restoredata.h"
#include "app/restoremanager.h"
#include "app/settings.h"

#include "browserprocesses.h"
#include "childsignal.h"
#include "httpserver.h"
#include "signalwaiter.h"
#include "testprofile.h"
#include "windowclose.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <memory>

// A start hands its requests to the running browser, which ends before it
// has taken them: stopped for a while, as a busy machine can hold it, then
// told to quit or killed while the requests wait unread. The start is never
// told they were taken: it opens them itself once the running browser has
// gone, as the browser in its place.
class HandOverTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void runningBrowserEndsBeforeItTakes_data();
    void runningBrowserEndsBeforeItTakes();
    void requestsTakenWhileTheStartAsksAreKept_data();
    void requestsTakenWhileTheStartAsksAreKept();
    void keptRequestsAreReadWithCare_data();
    void keptRequestsAreReadWithCare();

private:
    QString profileDir() const
    {
        return m_profile->processConfigDir() + QStringLiteral("/profiles/default");
    }
    // The paths of the tabs of the session the last browser wrote.
    QStringList savedPaths() const;
    // Closes the question a start after a crash asks, should the process
    // show it: a new session is started.
    void answerCrashQuestion(qint64 pid);
    // Whether the process has written bytes that wait unread on a
    // connection no process has taken yet: one in the queue of a server.
    static bool waitsInQueue(qint64 pid);

    QTemporaryDir m_settingsDir;
    std::unique_ptr<TestProfile> m_profile;
    std::unique_ptr<HttpServer> m_server;
    BrowserProcesses m_processes;
    WindowCloser m_closer;
};

void HandOverTest::initTestCase()
{
    QVERIFY2(m_closer.isValid(), "No X display to close the browser's windows on");
    // Reading saved tabs in this process looks up the zoom default.
    Kv::Settings::createSettings(m_settingsDir.filePath(QStringLiteral("settings.ini")));
}

void HandOverTest::init()
{
    m_profile = std::make_unique<TestProfile>();
    m_server = std::make_unique<HttpServer>();
    QVERIFY(m_server->listen());
    QVERIFY(QDir().mkpath(profileDir()));
    QSettings settings(profileDir() + QStringLiteral("/settings.ini"), QSettings::IniFormat);
    settings.setValue(QStringLiteral("installed"), true);
    settings.setValue(
        QStringLiteral("Web-Settings/homePage"), m_server->url(QStringLiteral("/home")).toString());
}

void HandOverTest::cleanup()
{
    m_processes.stopAll();
    m_server.reset();
    m_profile.reset();
}

QStringList HandOverTest::savedPaths() const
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
    return paths;
}

void HandOverTest::answerCrashQuestion(qint64 pid)
{
    for (xcb_window_t window : m_closer.shownWindows(pid)) {
        if (m_closer.title(window).contains("Start after crash"))
            m_closer.closeWindow(window);
    }
}

bool HandOverTest::waitsInQueue(qint64 pid)
{
    // Each line: kind, state, bytes received and not read, bytes sent and
    // not read by the peer, own address and socket, the peer's, processes.
    // A connection the server has not taken has no socket of a process at
    // the other end: its number shows as 0.
    QProcess sockets;
    sockets.start(
        QStringLiteral("ss"), { QStringLiteral("-x"), QStringLiteral("-n"), QStringLiteral("-p") });
    if (!sockets.waitForFinished(10000))
        return false;
    const QByteArray owner = "pid=" + QByteArray::number(pid) + ',';
    for (const QByteArray &line : sockets.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 9 && fields.at(0) == "u_str" && fields.at(3).toLongLong() > 0
            && fields.at(7) == "0" && line.contains(owner))
            return true;
    }
    return false;
}

void HandOverTest::runningBrowserEndsBeforeItTakes_data()
{
    QTest::addColumn<int>("signalNumber");
    // Sent to the thread that runs the browser's event loop, it reaches the
    // browser before the request does. Sent to the process, it is taken by
    // whichever thread comes first, which may run only after the event loop
    // has taken the request: the browser opened it, then quit.
    QTest::addColumn<bool>("toEventLoop");
    // The second start's arguments; %1 is the loopback server's address.
    QTest::addColumn<QStringList>("arguments");
    // Ended without its quit: the next start asks what a start after a
    // crash asks.
    QTest::addColumn<bool>("crashed");

    const QStringList address { QStringLiteral("%1handed") };
    QTest::newRow("SIGTERM") << int(SIGTERM) << true << address << false;
    QTest::newRow("SIGHUP") << int(SIGHUP) << true << address << false;
    QTest::newRow("SIGINT") << int(SIGINT) << true << address << false;
    // Two requests: the new tab is the one in flight, the address waits
    // behind it.
    QTest::newRow("SIGTERM, new tab and address")
        << int(SIGTERM) << true << (QStringList { QStringLiteral("--new-tab") } + address)
        << false;
    QTest::newRow("SIGTERM to the process") << int(SIGTERM) << false << address << false;
    QTest::newRow("SIGHUP to the process") << int(SIGHUP) << false << address << false;
    QTest::newRow("crash") << int(SIGSEGV) << false << address << true;
    QTest::newRow("killed") << int(SIGKILL) << false << address << true;
}

void HandOverTest::runningBrowserEndsBeforeItTakes()
{
    QFETCH(int, signalNumber);
    QFETCH(bool, toEventLoop);
    QFETCH(QStringList, arguments);
    QFETCH(bool, crashed);
    if (QStandardPaths::findExecutable(QStringLiteral("ss")).isEmpty())
        QSKIP("Needs ss (iproute2) to see the request wait in the stopped browser's queue");

    QProcess *browser = m_processes.start(*m_profile, {}, QProcess::ForwardedErrorChannel);
    QVERIFY(m_server->waitForRequest("/home", 60000));
    const qint64 browserPid = browser->processId();
    QVERIFY(waitFor([&] { return !m_closer.shownWindows(browserPid).isEmpty(); }, 30000));

    QVERIFY(signalChild(browser, SIGSTOP));
    auto resume = qScopeGuard([browser] { signalChild(browser, SIGCONT); });
    for (QString &argument : arguments) {
        if (argument.contains(QLatin1String("%1")))
            argument = argument.arg(m_server->url(QStringLiteral("/")).toString());
    }
    QProcess *start = m_processes.start(*m_profile, arguments);
    // Its first request is written and waits for the stopped browser.
    QByteArray said;
    QVERIFY2(waitFor(
                 [&] {
                     said += start->readAllStandardError();
                     return start->state() == QProcess::NotRunning
                         || (said.contains("handing it") && waitsInQueue(start->processId()));
                 },
                 60000),
        said.constData());
    QVERIFY2(start->state() == QProcess::Running, said.constData());

    QVERIFY(toEventLoop ? signalMainThread(browser, signalNumber)
                        : signalChild(browser, signalNumber));
    resume.dismiss();
    signalChild(browser, SIGCONT); // gone already when killed
    QVERIFY(BrowserProcesses::waitForExit(browser));
    if (signalNumber != SIGKILL)
        QCOMPARE(browser->exitCode(), 128 + signalNumber);

    // The start opens the address (as the browser in the place of the one
    // that ended), or says plainly that it could not; or, told that the
    // browser took it, the next start opens it. Never "done" with the
    // address lost.
    waitFor(
        [&] {
            said += start->readAllStandardError();
            if (crashed)
                answerCrashQuestion(start->processId());
            return m_server->hasRequest("/handed") || start->state() == QProcess::NotRunning;
        },
        60000);
    said += start->readAllStandardError();
    QProcess *opener = start;
    if (start->state() == QProcess::NotRunning && start->exitCode() == 0 && !toEventLoop
        && !crashed) {
        opener = m_processes.start(*m_profile, {});
        m_server->waitForRequest("/handed", 60000);
    }
    if (start->state() == QProcess::NotRunning && start->exitCode() != 0) {
        QVERIFY2(said.contains("not"),
            qPrintable(QStringLiteral("The start ended with %1 without saying why:\n%2")
                           .arg(start->exitCode())
                           .arg(QString::fromLocal8Bit(said))));
    }
    QVERIFY2(m_server->hasRequest("/handed"),
        qPrintable(QStringLiteral("/handed was never asked for; the start %1%2:\n%3")
                       .arg(start->state() == QProcess::NotRunning
                               ? QStringLiteral("ended with %1").arg(start->exitCode())
                               : QStringLiteral("still runs"))
                       .arg(opener != start ? QStringLiteral(", and the next start did not open it")
                                            : QString())
                       .arg(QString::fromLocal8Bit(said))));

    // The one that opened it is the browser now: the next start hands over
    // to it, and its session keeps what it opened.
    QProcess *next
        = m_processes.start(*m_profile, { m_server->url(QStringLiteral("/next")).toString() });
    QVERIFY(BrowserProcesses::waitForExit(next));
    QCOMPARE(next->exitCode(), 0);
    QVERIFY(m_server->waitForRequest("/next", 30000));
    QVERIFY(signalChild(opener));
    QVERIFY(BrowserProcesses::waitForExit(opener));
    QCOMPARE(opener->exitCode(), 143);
    const QStringList saved = savedPaths();
    QVERIFY2(saved.contains(QStringLiteral("/handed")) && saved.contains(QStringLiteral("/next")),
        qPrintable(saved.join(QLatin1Char(' '))));
}

void HandOverTest::requestsTakenWhileTheStartAsksAreKept_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("killed") << int(SIGKILL);
}

void HandOverTest::requestsTakenWhileTheStartAsksAreKept()
{
    QFETCH(int, signalNumber);

    // The running browser is still on its way to its windows: it asks what a
    // start after a crash asks. It tells the later start at once that its
    // request was taken, so that this one need not wait for the person, and
    // then ends before the person answered: the next start opens the
    // request, whatever it would open by itself.
    {
        QSettings settings(profileDir() + QStringLiteral("/settings.ini"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("isRunning"), true);
    }
    QProcess *browser = m_processes.start(*m_profile, {}, QProcess::ForwardedErrorChannel);
    const qint64 browserPid = browser->processId();
    const auto asks = [&] {
        const QVector<xcb_window_t> windows = m_closer.shownWindows(browserPid);
        return std::any_of(windows.cbegin(), windows.cend(), [this](xcb_window_t window) {
            return m_closer.title(window).contains("Start after crash");
        });
    };
    QVERIFY(waitFor(asks, 60000));

    QProcess *start
        = m_processes.start(*m_profile, { m_server->url(QStringLiteral("/handed")).toString() });
    QVERIFY(BrowserProcesses::waitForExit(start));
    QCOMPARE(start->exitCode(), 0);
    QVERIFY(!m_server->hasRequest("/handed"));

    QVERIFY(signalChild(browser, signalNumber));
    QVERIFY(BrowserProcesses::waitForExit(browser));

    QProcess *next = m_processes.start(*m_profile, {});
    QVERIFY2(waitFor(
                 [&] {
                     answerCrashQuestion(next->processId());
                     return m_server->hasRequest("/handed")
                         || next->state() == QProcess::NotRunning;
                 },
                 60000),
        "The next start did not open the request the start before had taken");
    QVERIFY(m_server->hasRequest("/handed"));
    QVERIFY(m_server->waitForRequest("/home", 30000));
    // Opened once: once the browser went on with it, not kept for yet
    // another start.
    QVERIFY(waitFor(
        [this] { return !QFileInfo::exists(profileDir() + QStringLiteral("/handed-over-requests")); },
        30000));
    QVERIFY(signalChild(next));
    QVERIFY(BrowserProcesses::waitForExit(next));
    QVERIFY(!QFileInfo::exists(profileDir() + QStringLiteral("/handed-over-requests")));
}

void HandOverTest::keptRequestsAreReadWithCare_data()
{
    // Lines of the file an earlier start left; %1 is the loopback server's
    // address. Each line is a request in Base64 unless it starts with "!".
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("opened");
    // Whether the file, as it was, is set aside.
    QTest::addColumn<bool>("damaged");

    QTest::newRow("two requests") << QStringList { "URL:%1one", "ACTION:OpenUrlInNewWindow%1two" }
                                  << QStringList { "/one", "/two" } << false;
    QTest::newRow("damaged lines among them")
        << QStringList { "!not base64 at all", "URL:%1one", "!", "!@@@@", "URL:%1two" }
        << QStringList { "/one", "/two" } << true;
    QTest::newRow("a script is not run") << QStringList { "URL:javascript:alert(1)", "URL:%1one" }
                                         << QStringList { "/one" } << false;
    QTest::newRow("no file of requests")
        << QStringList { "!\x01\x02 binary \xff\xfe junk" } << QStringList {} << true;
}

void HandOverTest::keptRequestsAreReadWithCare()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, opened);
    QFETCH(bool, damaged);

    // Left by a start that ended before its windows: the next start opens
    // what reads as requests, leaves the rest out with a word why, keeping
    // the file aside, and starts as usual.
    QByteArray file;
    for (const QString &line : lines) {
        const QString filled = line.contains(QLatin1String("%1"))
            ? line.arg(m_server->url(QStringLiteral("/")).toString())
            : line;
        const QByteArray text = filled.toUtf8();
        file += (text.startsWith('!') ? text.mid(1) : text.toBase64()) + '\n';
    }
    const QString path = profileDir() + QStringLiteral("/handed-over-requests");
    QFile kept(path);
    QVERIFY(kept.open(QIODevice::WriteOnly));
    QVERIFY(kept.write(file) == file.size());
    kept.close();

    QProcess *browser = m_processes.start(*m_profile, {});
    QVERIFY(m_server->waitForRequest("/home", 60000));
    for (const QString &page : opened)
        QVERIFY2(m_server->waitForRequest(page.toUtf8(), 30000), qPrintable(page));
    QVERIFY(waitFor([&path] { return !QFileInfo::exists(path); }, 30000));
    QCOMPARE(browser->state(), QProcess::Running);
    const QStringList aside
        = QDir(profileDir()).entryList({ QStringLiteral("handed-over-requests.unread-*") });
    QCOMPARE(aside.size(), damaged ? 1 : 0);
}

KV_TEST_MAIN(HandOverTest)
#include "tst_handover.moc"
