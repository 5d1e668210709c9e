#include "browserprocesses.h"
#include "httpserver.h"
#include "signalwaiter.h"
#include "testprofile.h"
#include "windowclose.h"

#include "app/restoredata.h"
#include "app/restoremanager.h"
#include "app/startupbox.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/tabsspacesplitter.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTextCodec>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using Kv::StartupBox;

// What becomes of the addresses later starts hand over while a start of the
// real browser waits on one of its boxes, and where a start makes its
// instance files while its temporary folder keeps going away.
class StartupTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void handOverWhileABoxWaits_data();
    void handOverWhileABoxWaits();
    void unusableProfileNameEndsTheStart_data();
    void unusableProfileNameEndsTheStart();
    void endedStartMakesNoFolder_data();
    void endedStartMakesNoFolder();
    void burstWhileTheTempFolderGoes();
    void handOverWithALongTempFolder_data();
    void handOverWithALongTempFolder();
    void unwritableTempFolderGivesWay();
    void handOverFromAnotherEnvironment_data();
    void handOverFromAnotherEnvironment();
    void instancesFolderNotTheOwners_data();
    void instancesFolderNotTheOwners();
    void stuckEntryInTheInstancesFolder_data();
    void stuckEntryInTheInstancesFolder();

private:
    QString profiles() const { return m_profile->processConfigDir() + QStringLiteral("/profiles"); }
    QString profileDir() const { return profiles() + QStringLiteral("/default"); }
    // Prepares the profile so that a start shows the box; false when the
    // test knows no way to.
    bool prepare(StartupBox box, QStringList &arguments);
    // `road`: the road to the server's socket both must take, as their
    // debug messages tell it; any when empty. `startedEnvironment`: the
    // later start's, when it differs.
    void servesAndTakesAHandOver(const QList<QPair<QString, QString>> &environment,
        const QString &road = QString(),
        const QList<QPair<QString, QString>> *startedEnvironment = nullptr);

    std::unique_ptr<TestProfile> m_profile;
    std::unique_ptr<HttpServer> m_server;
    std::unique_ptr<QLockFile> m_heldProfile;
    BrowserProcesses m_processes;
};

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A session of one window with one tab; `damaged` leaves its current tab at
// -1, as a damaged save does.
QByteArray sessionBytes(bool damaged)
{
    Kv::WebTab::SavedTab tab;
    tab.url = QUrl(QStringLiteral("about:blank#kept"));
    tab.title = tab.url.toString();
    Kv::TabsSpaceSplitter::SavedTabsSpace space;
    space.tabs = { tab, tab };
    space.currentTab = damaged ? -1 : 0;
    Kv::BrowserWindow::SavedWindow window;
    window.tabsSpaces = { space };
    Kv::RestoreData data;
    data.windows = { window };
    return data.sessionFileBytes();
}

// The addresses of the tabs in the session files under `folder`.
QSet<QString> sessionPaths(const QString &folder)
{
    QSet<QString> paths;
    QDirIterator it(
        folder, { QStringLiteral("session.dat") }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        Kv::RestoreData data;
        if (!Kv::RestoreManager::createFromFile(it.next(), data))
            continue;
        for (const auto &window : qAsConst(data.windows)) {
            for (const auto &space : window.tabsSpaces) {
                for (const auto &tab : space.tabs)
                    paths.insert(tab.url.path());
            }
        }
    }
    return paths;
}

QString boxName(StartupBox box)
{
    return QStringLiteral("%1 \"%2\"").arg(int(box)).arg(Kv::startupBoxTitle(box));
}

} // namespace

void StartupTest::init()
{
    m_profile = std::make_unique<TestProfile>();
    m_server = std::make_unique<HttpServer>();
    QVERIFY(m_server->listen());
}

void StartupTest::cleanup()
{
    m_processes.stopAll();
    m_heldProfile.reset();
    m_server.reset();
    m_profile.reset();
}

bool StartupTest::prepare(StartupBox box, QStringList &arguments)
{
    const QString settingsFile = profileDir() + QStringLiteral("/settings.ini");
    // The profile's first-start question stays answered.
    const auto settings = [&settingsFile](const QByteArray &lines) {
        return writeFile(settingsFile, "installed=true\n" + lines);
    };
    switch (box) {
    case StartupBox::ProfileRefused:
        arguments << QStringLiteral("--profile") << QString(300, QLatin1Char('n'));
        return true;
    case StartupBox::ProfileInUse:
        QDir().mkpath(profileDir());
        m_heldProfile = std::make_unique<QLockFile>(profileDir() + QStringLiteral("/lock"));
        return m_heldProfile->tryLock(0);
    case StartupBox::ProfileFallback:
        return writeFile(
                   profiles() + QStringLiteral("/profiles.ini"), "[Profiles]\nstartProfile=work\n")
            && writeFile(profiles() + QStringLiteral("/work"), "a file of the person's");
    case StartupBox::StartProfileNotFound:
        return writeFile(
            profiles() + QStringLiteral("/profiles.ini"), "[Profiles]\nstartProfile=work\n");
    case StartupBox::DamagedProfilesFile:
        return writeFile(profiles() + QStringLiteral("/profiles.ini"),
            "[Profiles]\n\x01\xfe junk\nstartProfile=default\n");
    case StartupBox::ProfileVersion:
        return writeFile(profileDir() + QStringLiteral("/version"), "99.0.0")
            && QFile::copy(QStringLiteral(":/data/browsedata.db"),
                profileDir() + QStringLiteral("/browsedata.db"));
    case StartupBox::DamagedBrowsingData:
        return writeFile(profileDir() + QStringLiteral("/version"), "1.17.14")
            && writeFile(profileDir() + QStringLiteral("/browsedata.db"), "no database");
    case StartupBox::DamagedSettings:
        return settings(QByteArray("x=@Variant(\0\0\0\x0b\x60\0\0\0)\n", 21) + "[Brow");
    case StartupBox::RefusedProxy:
        return settings("[Proxy-Settings]\nproxyType=3\nhostName=my proxy\nport=3128\n");
    case StartupBox::CrashQuestion:
        return settings("isRunning=true\n");
    case StartupBox::DamagedBookmarks:
        return writeFile(profileDir() + QStringLiteral("/bookmarks.json"), "no bookmarks");
    case StartupBox::DamagedSession:
        return settings("[Settings]\nafterLaunch=2\n")
            && writeFile(profileDir() + QStringLiteral("/session.dat"), sessionBytes(true));
    case StartupBox::KeptSession:
        return writeFile(
            profileDir() + QStringLiteral("/session-not-restored.dat"), sessionBytes(false));
    }
    return false;
}

void StartupTest::handOverWhileABoxWaits_data()
{
    // Every box of the start-up's own list: one the test cannot show fails
    // its row.
    QTest::addColumn<int>("box");
    for (int box = 0; box < Kv::StartupBoxCount; ++box)
        QTest::newRow(qPrintable(boxName(StartupBox(box)))) << box;
}

void StartupTest::handOverWhileABoxWaits()
{
    QFETCH(int, box);
    const auto which = StartupBox(box);
    WindowCloser windows;
    if (!windows.isValid())
        QSKIP("Needs a display");

    QStringList arguments;
    QVERIFY2(prepare(which, arguments),
        qPrintable(QStringLiteral("No way to show the box %1: add one").arg(boxName(which))));
    const QByteArray title = Kv::startupBoxTitle(which).toUtf8();
    QProcess *primary = m_processes.start(
        *m_profile, arguments << m_server->url(QStringLiteral("/first")).toString());
    QByteArray errors;
    xcb_window_t shown = 0;
    QVERIFY2(waitFor(
                 [&] {
                     errors += primary->readAllStandardError();
                     for (xcb_window_t window : windows.shownWindows(primary->processId())) {
                         if (windows.title(window) == title)
                             shown = window;
                     }
                     return shown || primary->state() == QProcess::NotRunning;
                 },
                 60000),
        errors.constData());
    QVERIFY2(shown, errors.constData());

    // Handed over while the box waits for its answer.
    QProcess *sender
        = m_processes.start(*m_profile, { m_server->url(QStringLiteral("/handed")).toString() });
    QByteArray said;
    if (Kv::startupBoxEndsStart(which)) {
        // The start ends without taking it: its sender then starts in its
        // place, and opens it, or shows why it cannot as any start would
        // (the profile is still in use) and ends saying so.
        QVERIFY(waitFor([&] {
            said += sender->readAllStandardError();
            return said.contains("handing it") || sender->state() == QProcess::NotRunning;
        }));
        windows.closeWindow(shown);
        QVERIFY(BrowserProcesses::waitForExit(primary));
        QVERIFY(primary->exitCode() != 0);
        QVERIFY2(waitFor(
                     [&] {
                         said += sender->readAllStandardError();
                         for (xcb_window_t window : windows.shownWindows(sender->processId())) {
                             if (windows.title(window) == title)
                                 windows.closeWindow(window);
                         }
                         return m_server->hasRequest("/handed")
                             || sender->state() == QProcess::NotRunning;
                     },
                     60000),
            said.constData());
        said += sender->readAllStandardError();
        if (which == StartupBox::ProfileInUse) {
            QVERIFY(BrowserProcesses::waitForExit(sender));
            QVERIFY2(sender->exitCode() != 0 && said.contains("already in use"), said.constData());
            QVERIFY(!m_server->hasRequest("/handed"));
        } else {
            QVERIFY2(m_server->hasRequest("/handed"), said.constData());
            QCOMPARE(sender->state(), QProcess::Running);
        }
        return;
    }
    // Answered while the box still waits.
    QVERIFY(BrowserProcesses::waitForExit(sender, 20000));
    said = sender->readAllStandardError();
    QVERIFY2(
        sender->exitStatus() == QProcess::NormalExit && sender->exitCode() == 0, said.constData());
    QVERIFY(windows.shownWindows(primary->processId()).contains(shown));

    // Opened once the box is answered, after the start's own address.
    windows.closeWindow(shown);
    // Its window shows once it has asked for its first page, the address
    // handed over opened before: a quit before then is one during the start.
    // A box that does not hold up the start may stay.
    QVERIFY2(waitFor(
                 [&] {
                     errors += primary->readAllStandardError();
                     const QVector<xcb_window_t> now = windows.shownWindows(primary->processId());
                     return primary->state() == QProcess::NotRunning
                         || std::any_of(now.cbegin(), now.cend(),
                             [shown](xcb_window_t window) { return window != shown; });
                 },
                 30000),
        errors.constData());
    QVERIFY(signalChild(primary));
    QVERIFY(BrowserProcesses::waitForExit(primary));
    errors += primary->readAllStandardError();
    QCOMPARE(primary->exitCode(), 143);
    const QSet<QString> opened = sessionPaths(profiles());
    QVERIFY2(
        opened.contains(QStringLiteral("/first")) && opened.contains(QStringLiteral("/handed")),
        qPrintable(QStringList(opened.values()).join(QLatin1Char(' ')) + QLatin1Char('\n')
            + QString::fromLocal8Bit(errors)));
}

void StartupTest::unusableProfileNameEndsTheStart_data()
{
    // The name's bytes, as the program gets them.
    QTest::addColumn<QByteArray>("name");
    // A profile there before, which the start must leave alone; empty: none.
    QTest::addColumn<QString>("other");
    // The profiles file names this start profile, whose folder is not made
    // yet; empty: the file as made at the first start.
    QTest::addColumn<QString>("startProfile");
    QTest::newRow("the folder above") << QByteArray("..") << QString() << QString();
    QTest::newRow("a folder below another") << QByteArray("a/b") << QString() << QString();
    QTest::newRow("a control character") << QByteArray("a\x01z") << QString() << QString();
    QTest::newRow("hidden") << QByteArray(".work") << QString() << QString();
    QTest::newRow("bytes that are not UTF-8") << QByteArray("a\xff\xfez") << QString() << QString();
    // Read with the bytes that do not decode replaced, the name is the
    // other's.
    QTest::newRow("not UTF-8, beside the profile of its replaced bytes")
        << QByteArray("a\xfe\xffz") << QStringLiteral("a\uFFFD\uFFFDz") << QString();
    // Read with the byte-order mark dropped, the name is the other's.
    QTest::newRow("a byte-order mark before the name of another")
        << QByteArray("\xef\xbb\xbfwork") << QStringLiteral("work") << QString();
    // The start profile stands in for no refused name: its folder stays
    // unmade.
    QTest::newRow("the folder above, the start profile not made yet")
        << QByteArray("..") << QString() << QStringLiteral("work");
}

void StartupTest::unusableProfileNameEndsTheStart()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, other);
    QFETCH(QString, startProfile);
    WindowCloser windows;
    if (!windows.isValid())
        QSKIP("Needs a display");

    QStringList folders { QStringLiteral("default") };
    const QString otherFolder = profiles() + QLatin1Char('/') + other;
    if (!other.isEmpty()) {
        QVERIFY(QDir().mkpath(otherFolder));
        folders << other;
    }
    if (!startProfile.isEmpty()) {
        QVERIFY(writeFile(profiles() + QStringLiteral("/profiles.ini"),
            "[Profiles]\nstartProfile=" + startProfile.toUtf8() + '\n'));
    }

    // The arguments go to the browser encoded as this process's locale
    // says: through Latin-1 each character is the byte of its code, so
    // that bytes that are no UTF-8 get there as they are.
    QTextCodec *const locale = QTextCodec::codecForLocale();
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
    QProcess *process = m_processes.start(*m_profile,
        { QStringLiteral("--profile"), QString::fromLatin1(name),
            m_server->url(QStringLiteral("/never")).toString() });
    QTextCodec::setCodecForLocale(locale);
    QByteArray errors;
    const QVector<xcb_window_t> shown = windows.windowsShownBy(process, &errors);
    QVERIFY2(shown.size() == 1, errors.constData());
    QCOMPARE(
        windows.title(shown.first()), Kv::startupBoxTitle(StartupBox::ProfileRefused).toUtf8());
    windows.closeWindow(shown.first());
    QVERIFY(BrowserProcesses::waitForExit(process));
    errors += process->readAllStandardError();
    QVERIFY2(errors.contains("no plain folder name"), errors.constData());
    QCOMPARE(process->exitCode(), 1);
    QVERIFY(!m_server->hasRequest("/never"));
    // No profile was opened or made besides those there before.
    std::sort(folders.begin(), folders.end());
    QCOMPARE(
        QDir(profiles()).entryList(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
        folders);
    QVERIFY(!QFileInfo::exists(profileDir() + QStringLiteral("/session.dat")));
    if (!other.isEmpty())
        QCOMPARE(
            QDir(otherFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList());
}

void StartupTest::endedStartMakesNoFolder_data()
{
    // Arguments of a start that ends before it opens a profile.
    QTest::addColumn<QStringList>("arguments");
    // Whether a browser runs, to which the start hands its address.
    QTest::addColumn<bool>("withPrimary");
    QTest::newRow("handing an address over") << QStringList() << true;
    QTest::newRow("author information") << QStringList { QStringLiteral("--authors") } << false;
}

void StartupTest::endedStartMakesNoFolder()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, withPrimary);

    // The start profile is not made yet: the running browser has another.
    QVERIFY(
        writeFile(profiles() + QStringLiteral("/profiles.ini"), "[Profiles]\nstartProfile=work\n"));
    if (withPrimary) {
        QProcess *primary = m_processes.start(*m_profile,
            { QStringLiteral("--profile"), QStringLiteral("default"),
                m_server->url(QStringLiteral("/primary")).toString() });
        QVERIFY2(m_server->waitForRequest("/primary", 60000),
            primary->readAllStandardError().constData());
    }
    const QStringList before
        = QDir(profiles()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    QProcess *start = m_processes.start(
        *m_profile, arguments << m_server->url(QStringLiteral("/handed")).toString());
    QVERIFY(BrowserProcesses::waitForExit(start, 45000));
    const QByteArray said = start->readAllStandardError();
    QVERIFY2(
        start->exitStatus() == QProcess::NormalExit && start->exitCode() == 0, said.constData());
    if (withPrimary)
        QVERIFY2(m_server->waitForRequest("/handed", 30000), said.constData());
    QCOMPARE(
        QDir(profiles()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
}

void StartupTest::burstWhileTheTempFolderGoes()
{
    // A temporary folder of the test's own that a cleaner removes every
    // 100 ms, with no runtime folder named: the starts make their files
    // only in it, never in the root folder nor where they run.
    const QString temp = m_profile->root() + QStringLiteral("/t");
    QVERIFY(QDir().mkpath(temp));
    const QString workingFolder = m_profile->home();
    const QStringList rootBefore
        = QDir(QStringLiteral("/"))
              .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    const QList<QPair<QString, QString>> environment
        = { { QStringLiteral("TMPDIR"), temp }, { QStringLiteral("XDG_RUNTIME_DIR"), QString() } };

    QProcess *primary
        = m_processes.start(*m_profile, { m_server->url(QStringLiteral("/primary")).toString() },
            QProcess::SeparateChannels, environment);
    QVERIFY2(
        m_server->waitForRequest("/primary", 60000), primary->readAllStandardError().constData());
    const QStringList hereBefore
        = QDir(workingFolder)
              .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);

    std::atomic<bool> cleaning { true };
    std::thread cleaner([&] {
        while (cleaning) {
            QDir(temp).removeRecursively();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    const auto stopCleaner = qScopeGuard([&] {
        cleaning = false;
        cleaner.join();
    });

    constexpr int Starts = 10;
    QList<QProcess *> senders;
    for (int i = 0; i < Starts; ++i) {
        senders << m_processes.start(*m_profile,
            { m_server->url(QStringLiteral("/link-%1").arg(i)).toString() },
            QProcess::SeparateChannels, environment);
    }
    // Each start ends: one that served beside the first would stay, with
    // its window or the box saying that the profile is in use.
    waitFor(
        [&] {
            return std::all_of(senders.cbegin(), senders.cend(),
                [](QProcess *sender) { return sender->state() == QProcess::NotRunning; });
        },
        180000);
    QStringList unaccounted;
    int opened = 0;
    for (int i = 0; i < Starts; ++i) {
        QProcess *sender = senders.at(i);
        const QByteArray said = sender->readAllStandardError();
        const QByteArray link = "/link-" + QByteArray::number(i);
        QString fault;
        if (sender->state() != QProcess::NotRunning)
            fault = QStringLiteral("did not end");
        else if (sender->exitCode() == 0 && !m_server->waitForRequest(link, 30000))
            fault = QStringLiteral("said its link was opened; it was not");
        else if (sender->exitCode() == 0)
            ++opened;
        else if (sender->exitCode() != 0 && !said.contains("may not have been opened"))
            fault = QStringLiteral("failed without saying so");
        if (!fault.isEmpty())
            unaccounted << QStringLiteral("start %1 %2:\n%3")
                               .arg(i)
                               .arg(fault, QString::fromLocal8Bit(said.right(3000)));
    }
    qInfo("%d of %d links opened, the others' starts said they were not", opened, Starts);
    cleaning = false;
    QCOMPARE(primary->state(), QProcess::Running);

    const QStringList rootAfter
        = QDir(QStringLiteral("/"))
              .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    const QStringList hereAfter
        = QDir(workingFolder)
              .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    QStringList strays;
    for (const QString &entry : rootAfter) {
        if (!rootBefore.contains(entry))
            strays << QStringLiteral("/") + entry;
    }
    for (const QString &entry : hereAfter) {
        if (!hereBefore.contains(entry))
            strays << workingFolder + QLatin1Char('/') + entry;
    }
    QVERIFY2(strays.isEmpty(), qPrintable(strays.join(QLatin1Char(' '))));
    QVERIFY2(unaccounted.isEmpty(), qPrintable(unaccounted.join(QLatin1Char('\n'))));
}

// A browser started with the environment serves, and a later start with
// the same environment hands its address over to it and ends.
void StartupTest::servesAndTakesAHandOver(const QList<QPair<QString, QString>> &environment,
    const QString &road, const QList<QPair<QString, QString>> *startedEnvironment)
{
    QProcess *primary
        = m_processes.start(*m_profile, { m_server->url(QStringLiteral("/primary")).toString() },
            QProcess::SeparateChannels, environment);
    QByteArray primarySaid;
    QVERIFY2(m_server->waitForRequest("/primary", 60000),
        (primarySaid += primary->readAllStandardError()).constData());
    QProcess *sender
        = m_processes.start(*m_profile, { m_server->url(QStringLiteral("/handed")).toString() },
            QProcess::SeparateChannels, startedEnvironment ? *startedEnvironment : environment);
    QByteArray senderSaid;
    QVERIFY2(BrowserProcesses::waitForExit(sender, 45000),
        (senderSaid += sender->readAllStandardError()).constData());
    senderSaid += sender->readAllStandardError();
    QVERIFY2(sender->exitStatus() == QProcess::NormalExit && sender->exitCode() == 0,
        senderSaid.constData());
    QVERIFY(m_server->waitForRequest("/handed", 30000));
    QCOMPARE(primary->state(), QProcess::Running);
    if (road.isEmpty())
        return;
    primarySaid += primary->readAllStandardError();
    const QRegularExpression bound(QStringLiteral("Bound \\S+ through ") + road);
    const QRegularExpression reached(QStringLiteral("Reached \\S+ through ") + road);
    QVERIFY2(QString::fromUtf8(primarySaid).contains(bound), primarySaid.constData());
    QVERIFY2(QString::fromUtf8(senderSaid).contains(reached), senderSaid.constData());
}

void StartupTest::handOverWithALongTempFolder_data()
{
    QTest::addColumn<int>("length");
    // The error unshare() gives the browsers, as the filters of container
    // engines and sandboxes do; 0: allowed.
    QTest::addColumn<int>("refusal");
    // The roads to a socket the system allows (KELVRA_INSTANCE_ROADS), and
    // the one taken. Without /proc the descriptor's view is none; the
    // folder's path does not fit a socket's address.
    QTest::addColumn<QString>("roads");
    QTest::addColumn<QString>("road");
    const QString withoutProc = QStringLiteral("path,thread,child");
    QTest::newRow("100 characters")
        << 100 << 0 << QString() << QStringLiteral("the descriptor's view");
    QTest::newRow("181 characters, without /proc")
        << 181 << 0 << withoutProc << QStringLiteral("a thread of its own");
    QTest::newRow("181 characters, without /proc, unshare refused (EPERM)")
        << 181 << EPERM << withoutProc << QStringLiteral("a child process");
    QTest::newRow("100 characters, without /proc, unshare refused (ENOSYS)")
        << 100 << ENOSYS << withoutProc << QStringLiteral("a child process");
}

void StartupTest::handOverWithALongTempFolder()
{
    QFETCH(int, length);
    QFETCH(int, refusal);
    QFETCH(QString, roads);
    QFETCH(QString, road);

    // A temporary folder of a hundred characters or more: the instance
    // server's socket lies deeper than a socket's address reaches by its
    // path. The browser serves all the same, also where the system refuses
    // unshare(), and a later start hands its address over.
    QString temp = m_profile->root() + QStringLiteral("/a-longer-temporary-folder-");
    temp += QString(qMax(0, length - temp.size()), QLatin1Char('x'));
    QVERIFY(QDir().mkpath(temp));
    QList<QPair<QString, QString>> environment = { { QStringLiteral("TMPDIR"), temp } };
    if (!roads.isNull())
        environment.append({ QStringLiteral("KELVRA_INSTANCE_ROADS"), roads });
    m_processes.setRefusedUnshare(refusal);
    const auto allowed = qScopeGuard([this] {
        m_processes.stopAll();
        m_processes.setRefusedUnshare(0);
    });

    servesAndTakesAHandOver(environment, road);
}

void StartupTest::handOverFromAnotherEnvironment_data()
{
    // The browser's environment and a later start's, as a terminal's and a
    // desktop program's link differ: the temporary folder, or the runtime
    // folder, set for one and not for the other.
    QTest::addColumn<QString>("variable");
    QTest::addColumn<bool>("setFirst");
    QTest::newRow("TMPDIR set, then unset") << QStringLiteral("TMPDIR") << true;
    QTest::newRow("TMPDIR unset, then set") << QStringLiteral("TMPDIR") << false;
    QTest::newRow("XDG_RUNTIME_DIR set, then unset") << QStringLiteral("XDG_RUNTIME_DIR") << true;
    QTest::newRow("XDG_RUNTIME_DIR unset, then set") << QStringLiteral("XDG_RUNTIME_DIR") << false;
}

void StartupTest::handOverFromAnotherEnvironment()
{
    QFETCH(QString, variable);
    QFETCH(bool, setFirst);

    // The later start hands its address over, whatever folder its
    // environment gives it: it never shows that the profile is in use.
    // Browsers without TMPDIR serve from the system's temporary folder:
    // they share a folder of their own at that place.
    if (!SharedMounts::possible())
        QSKIP("Needs mount namespaces (as root), to keep the instances' folder in the system's"
              " temporary folder to this test's browsers");
    SharedMounts mounts { QString() };
    QVERIFY(mounts.isValid());
    m_processes.setSharedMounts(&mounts);
    const auto unshared = qScopeGuard([this] {
        m_processes.stopAll();
        m_processes.setSharedMounts(nullptr);
    });
    QList<QPair<QString, QString>> set;
    if (variable == QLatin1String("XDG_RUNTIME_DIR")) {
        // Another user's folder holds the name in the temporary folder: the
        // browser serves from a runtime folder, the one named or its own.
        const passwd *other = ::getpwnam("nobody");
        if (::geteuid() != 0 || !other || other->pw_uid == ::geteuid())
            QSKIP("Needs root and the user nobody, to give an entry to another user");
        const QByteArray taken = QFile::encodeName(
            m_profile->tempDir() + QStringLiteral("/kelvra-") + QString::number(::geteuid()));
        QVERIFY(::mkdir(taken.constData(), 0700) == 0);
        QCOMPARE(::chown(taken.constData(), other->pw_uid, other->pw_gid), 0);
        set.append({ variable, m_profile->runtimeDir() });
    } else {
        set.append({ variable, m_profile->tempDir() });
    }
    const QList<QPair<QString, QString>> unset = { { variable, QString() } };
    servesAndTakesAHandOver(setFirst ? set : unset, QString(), setFirst ? &unset : &set);
}

void StartupTest::unwritableTempFolderGivesWay()
{
    // A temporary folder that is there but cannot be written to is treated
    // as a missing one: the browser serves from the system's temporary
    // folder, and a later start hands its address over to it.
    const QString temp = m_profile->root() + QStringLiteral("/read-only-temp");
    QVERIFY(QDir().mkpath(temp));
    QCOMPARE(::chmod(QFile::encodeName(temp).constData(), 0500), 0);
    // Browsers that serve from the system's temporary folder would meet the
    // starts of every other test there: they share a folder of their own
    // at that place.
    if (!SharedMounts::possible())
        QSKIP("Needs mount namespaces (as root), to keep the instances' folder in the system's"
              " temporary folder to this test's browsers");
    SharedMounts mounts { QString() };
    QVERIFY(mounts.isValid());
    m_processes.setSharedMounts(&mounts);
    // Root passes over a folder's mode unless held to it.
    m_processes.setBoundByModes(true);
    const auto unbound = qScopeGuard([this] {
        m_processes.stopAll();
        m_processes.setBoundByModes(false);
        m_processes.setSharedMounts(nullptr);
    });
    const QList<QPair<QString, QString>> environment = { { QStringLiteral("TMPDIR"), temp } };

    servesAndTakesAHandOver(environment);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QDir(temp).isEmpty());
}

void StartupTest::instancesFolderNotTheOwners_data()
{
    // What is found at the instances' folder's path before the start: in a
    // shared temporary folder anyone can make it first.
    QTest::addColumn<QString>("found");
    QTest::addColumn<int>("mode");
    QTest::newRow("a link to a folder of the owner's") << QStringLiteral("link") << 0700;
    QTest::newRow("another user's folder") << QStringLiteral("other") << 0700;
    QTest::newRow("another user's folder, open to all") << QStringLiteral("other") << 0777;
    QTest::newRow("another user's file") << QStringLiteral("file") << 0644;
}

void StartupTest::instancesFolderNotTheOwners()
{
    QFETCH(QString, found);
    QFETCH(int, mode);

    // The browser serves all the same, from a folder only its user can
    // have (the runtime folder), and a later start hands its address over
    // to it; nothing is made, opened or removed at the name or behind it.
    const QByteArray instances = QFile::encodeName(
        m_profile->tempDir() + QStringLiteral("/kelvra-") + QString::number(::geteuid()));
    QString inside = QFile::decodeName(instances);
    if (found == QLatin1String("link")) {
        inside = m_profile->root() + QStringLiteral("/elsewhere");
        QVERIFY(QDir().mkpath(inside));
        QVERIFY(QFile::link(inside, QFile::decodeName(instances)));
    } else {
        const passwd *other = ::getpwnam("nobody");
        if (::geteuid() != 0 || !other || other->pw_uid == ::geteuid())
            QSKIP("Needs root and the user nobody, to give an entry to another user");
        if (found == QLatin1String("file"))
            QVERIFY(writeFile(inside, "theirs"));
        else
            QVERIFY(QDir().mkpath(inside));
        QCOMPARE(::chown(instances.constData(), other->pw_uid, other->pw_gid), 0);
    }
    QCOMPARE(::chmod(QFile::encodeName(inside).constData(), mode_t(mode)), 0);
    struct stat before = {};
    QCOMPARE(::stat(QFile::encodeName(inside).constData(), &before), 0);

    servesAndTakesAHandOver({});
    if (QTest::currentTestFailed())
        return;
    const QString meeting
        = m_profile->runtimeDir() + QStringLiteral("/kelvra-") + QString::number(::geteuid());
    const QStringList there = QDir(meeting).entryList(
        QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    const auto isSocket = [&meeting](const QString &name) {
        struct stat info = {};
        return ::lstat(QFile::encodeName(meeting + QLatin1Char('/') + name).constData(), &info) == 0
            && S_ISSOCK(info.st_mode);
    };
    QVERIFY2(std::count_if(there.cbegin(), there.cend(), isSocket) == 1,
        qPrintable(meeting + QLatin1String(": ") + there.join(QLatin1Char(' '))));

    if (found != QLatin1String("file")) {
        const QStringList made = QDir(inside).entryList(
            QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        QVERIFY2(made.isEmpty(), qPrintable(made.join(QLatin1Char(' '))));
    }
    struct stat after = {};
    QCOMPARE(::stat(QFile::encodeName(inside).constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_size, before.st_size);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(QString::number(after.st_mode & 07777, 8), QString::number(before.st_mode & 07777, 8));
}

void StartupTest::stuckEntryInTheInstancesFolder_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("at the socket's name") << QString();
    QTest::newRow("at the lock file's name") << QStringLiteral(".lock");
}

void StartupTest::stuckEntryInTheInstancesFolder()
{
    QFETCH(QString, suffix);
    const passwd *other = ::getpwnam("nobody");
    if (::geteuid() != 0 || !other || other->pw_uid == ::geteuid())
        QSKIP("Needs root and the user nobody, to make a folder as another user");

    // Another user's folder, with a file in it, at a name the instances
    // need, made while the instances' folder was open to all: nobody can
    // remove it. The browser sets it aside, serves, and a later start hands
    // its address over.
    const passwd *self = ::getpwuid(::geteuid());
    QVERIFY(self);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayLiteral("SingleApplication"));
    hash.addData(QByteArrayLiteral("kelvra"));
    hash.addData(
        QFile::encodeName(QFileInfo(QStringLiteral(KELVRA_BIN_DIR "/kelvra")).canonicalFilePath()));
    hash.addData(QByteArray(self->pw_name) + '\n');
    const QByteArray name = hash.result().toBase64().replace('/', '_');
    const QByteArray instances = QFile::encodeName(
        m_profile->tempDir() + QStringLiteral("/kelvra-") + QString::number(::geteuid()));
    QVERIFY(QDir().mkpath(QFile::decodeName(instances)));
    QCOMPARE(::chmod(instances.constData(), 0777), 0);
    const QByteArray entry = instances + '/' + name + suffix.toLatin1();
    QCOMPARE(::mkdir(entry.constData(), 0755), 0);
    QVERIFY(writeFile(QFile::decodeName(entry + "/theirs"), "kept"));
    QCOMPARE(::chown(QByteArray(entry + "/theirs").constData(), other->pw_uid, other->pw_gid), 0);
    QCOMPARE(::chown(entry.constData(), other->pw_uid, other->pw_gid), 0);

    servesAndTakesAHandOver({});
    if (QTest::currentTestFailed())
        return;
    struct stat info = {};
    QCOMPARE(::lstat(entry.constData(), &info), 0);
    QCOMPARE(info.st_uid, ::geteuid());
    QVERIFY(suffix.isEmpty() ? S_ISSOCK(info.st_mode) : S_ISREG(info.st_mode));
    const QStringList aside = QDir(QFile::decodeName(instances))
                                  .entryList({ QString::fromLatin1(name + suffix.toLatin1())
                                                 + QStringLiteral(".aside-*") },
                                      QDir::Dirs);
    QCOMPARE(aside.size(), 1);
}

KV_TEST_CORE_MAIN(StartupTest)
#include "tst_startup.moc"
