#include "browserprocesses.h"
#include "httpserver.h"
#include "profileplugin.h"
#include "signalwaiter.h"
#include "testprofile.h"
#include "windowclose.h"

#include "app/restoredata.h"
#include "app/restoremanager.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QtTest>

#include <QDirIterator>
#include <QScopeGuard>
#include <QStandardPaths>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

// Starts the real browser executable against a loopback server and watches
// what it requests, writes and how it ends.
class LauncherTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void helpAndAuthorsCreateNothing_data();
    void helpAndAuthorsCreateNothing();
    void firstStartCreatesProfile_data();
    void firstStartCreatesProfile();
    void settingsReadTheSameAtEveryStart();
    void renderingChoiceOfTheStartProfile_data();
    void renderingChoiceOfTheStartProfile();
    void secondStartHandsOver_data();
    void secondStartHandsOver();
    void severalMessagesArriveInOrder();
    void lostSocketFileIsMadeAgain_data();
    void lostSocketFileIsMadeAgain();
    void killedPrimaryIsReplaced();
    void privateWindowTakesNoHandOver_data();
    void privateWindowTakesNoHandOver();
    void sigtermQuitsInOrder();
    void profileInUseIsRefused();
    void profileFolderCannotBeMade_data();
    void profileFolderCannotBeMade();
    void damagedProfilesFileIsRead_data();
    void damagedProfilesFileIsRead();
    void corruptFilesFallBack();
    void tempFolderGone_data();
    void tempFolderGone();
    void noInstanceFilesCanBeMade();
    void toolkitOptionsStartAsPlain_data();
    void toolkitOptionsStartAsPlain();

private:
    QProcess *startBrowser(const QStringList &arguments);
    QString profileDir() const { return m_profile->processConfigDir() + QStringLiteral("/profiles/default"); }

    std::unique_ptr<TestProfile> m_profile;
    std::unique_ptr<HttpServer> m_server;
    BrowserProcesses m_processes;
};

void LauncherTest::init()
{
    m_profile = std::make_unique<TestProfile>();
    m_server = std::make_unique<HttpServer>();
    QVERIFY(m_server->listen());
}

void LauncherTest::cleanup()
{
    m_processes.stopAll();
    m_server.reset();
    m_profile.reset();
}

QProcess *LauncherTest::startBrowser(const QStringList &arguments)
{
    return m_processes.start(*m_profile, arguments);
}


void LauncherTest::helpAndAuthorsCreateNothing_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("expected");
    QTest::newRow("help") << "--help" << "--private-browsing";
    QTest::newRow("authors") << "--authors" << "Kelvra";
    QTest::newRow("authors-wins") << "-a" << "Kelvra";
}

void LauncherTest::helpAndAuthorsCreateNothing()
{
    QFETCH(QString, option);
    QFETCH(QString, expected);

    // A machine that never ran the browser: not even the settings of a
    // returning user that the test profile starts with.
    QVERIFY(QDir(m_profile->processConfigDir()).removeRecursively());
    QProcess *process = startBrowser({option, QStringLiteral("-i"), m_server->url(QStringLiteral("/never")).toString()});
    QVERIFY(BrowserProcesses::waitForExit(process));
    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(process->exitCode(), 0);
    QVERIFY(QString::fromLocal8Bit(process->readAllStandardOutput()).contains(expected));
    QVERIFY(!QFileInfo::exists(m_profile->processConfigDir()));
    QVERIFY(!m_server->hasRequest("/never"));
}

void LauncherTest::firstStartCreatesProfile_data()
{
    QTest::addColumn<QString>("profile"); // empty: the start profile
    QTest::addColumn<bool>("newAccount");
    QTest::newRow("first start") << QString() << false;
    // The profile lock is taken before the profile is set up.
    QTest::newRow("new profile named on the command line") << QStringLiteral("fresh") << false;
    // Not even the folders of data, configuration and caches are there yet.
    QTest::newRow("new account") << QString() << true;
}

void LauncherTest::firstStartCreatesProfile()
{
    QFETCH(QString, profile);
    QFETCH(bool, newAccount);

    // A machine that never ran the browser, with the usual mask, which
    // leaves new folders and files readable by every user.
    QVERIFY(QDir(m_profile->processConfigDir()).removeRecursively());
    // The person's folders the test makes beforehand; a new account has
    // only the home, temporary and runtime folders.
    QStringList userFolders { m_profile->root(), m_profile->home(), m_profile->tempDir(),
        m_profile->runtimeDir() };
    const QStringList accountFolders { m_profile->dataHome(), m_profile->configHome(),
        m_profile->cacheHome() };
    for (QString folder : accountFolders) {
        if (newAccount) {
            QVERIFY(QDir(folder).removeRecursively());
            continue;
        }
        for (; folder.size() > m_profile->home().size(); folder = QFileInfo(folder).path())
            userFolders << folder;
    }
    if (newAccount)
        QVERIFY(QDir(m_profile->home() + QStringLiteral("/.local")).removeRecursively());
    const mode_t mask = ::umask(022);
    const auto restoreMask = qScopeGuard([mask] { ::umask(mask); });
    QStringList arguments;
    if (!profile.isEmpty())
        arguments << QStringLiteral("--profile") << profile;
    QProcess *process = startBrowser(arguments << m_server->url(QStringLiteral("/first")).toString());
    QVERIFY2(m_server->waitForRequest("/first", 60000), process->readAllStandardError().constData());

    const QString config = m_profile->processConfigDir();
    const QString folder
        = config + QStringLiteral("/profiles/") + (profile.isEmpty() ? QStringLiteral("default") : profile);
    QFile profiles(config + QStringLiteral("/profiles/profiles.ini"));
    QVERIFY(profiles.open(QIODevice::ReadOnly));
    QCOMPARE(profiles.readAll(), QByteArray("[Profiles]\nstartProfile=\"default\"\n"));

    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/browsedata.db")));
    QFile version(folder + QStringLiteral("/version"));
    QVERIFY(version.open(QIODevice::ReadOnly));
    QCOMPARE(version.readAll(), QByteArray("1.17.14"));
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/settings.ini")));
    QVERIFY(QFileInfo(folder + QStringLiteral("/sessions")).isDir());
    QCOMPARE(QSettings(folder + QStringLiteral("/settings.ini"), QSettings::IniFormat).value(QStringLiteral("isRunning")).toBool(),
             true);

    QVERIFY(signalChild(process));
    QVERIFY(BrowserProcesses::waitForExit(process));
    QCOMPARE(process->exitCode(), 143);

    // What the browser keeps for itself is its owner's alone: its data
    // folder with the profiles, its configuration, its cache and the
    // engine's, and what it makes in the temporary and runtime folders.
    // Everything else a start makes follows the person's mask: the folders
    // of a new account and the caches the toolkit and the libraries share
    // with other programs.
    for (const QString &name : {QStringLiteral("bookmarks.json"), QStringLiteral("Visited Links")})
        QVERIFY2(QFileInfo::exists(folder + QLatin1Char('/') + name), qPrintable(name));
    QVERIFY(QFileInfo::exists(m_profile->configHome() + QStringLiteral("/Trennick/Kelvra.conf")));
    const QStringList ownFolders { config, m_profile->configHome() + QStringLiteral("/Trennick"),
        m_profile->cacheHome() + QStringLiteral("/kelvra"),
        m_profile->cacheHome() + QStringLiteral("/Kelvra") };
    const auto isOwn = [&](const QString &path) {
        const QStringList own = ownFolders
            + QStringList { m_profile->tempDir(), m_profile->runtimeDir() };
        for (const QString &top : own) {
            if (path == top || path.startsWith(top + QLatin1Char('/')))
                return true;
        }
        return false;
    };
    for (const QString &own : ownFolders) {
        struct stat info;
        QVERIFY2(::lstat(QFile::encodeName(own).constData(), &info) == 0, qPrintable(own));
        QVERIFY2(S_ISDIR(info.st_mode) && (info.st_mode & 0777) == 0700, qPrintable(own));
    }
    QStringList open;
    QStringList closed;
    QDirIterator it(m_profile->root(),
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (userFolders.contains(path))
            continue;
        struct stat info;
        QVERIFY(::lstat(QFile::encodeName(path).constData(), &info) == 0);
        if (S_ISLNK(info.st_mode))
            continue;
        const QString entry = QStringLiteral("%1 %2").arg(info.st_mode & 0777, 0, 8).arg(
            path.mid(m_profile->root().size()));
        if (!isOwn(path)) {
            if ((info.st_mode & 044) != 044)
                closed << entry;
            continue;
        }
        const mode_t wanted = S_ISDIR(info.st_mode) ? 0700 : 0600;
        // The profiles hold the browser's own folders and files alone; what
        // the libraries make elsewhere (a socket) only has to be closed to
        // everyone else.
        const bool isClosed = path.startsWith(config + QStringLiteral("/profiles"))
            ? (info.st_mode & 0777) == wanted
            : (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
        if (!isClosed)
            open << entry;
    }
    // The folders first: a message too long is cut.
    for (QStringList *list : { &open, &closed }) {
        std::stable_sort(list->begin(), list->end(),
            [](const QString &a, const QString &b) { return a.count('/') < b.count('/'); });
    }
    QVERIFY2(open.isEmpty(), qPrintable(QStringLiteral("%1 open, among them:\n").arg(open.size())
                                 + open.mid(0, 8).join(QLatin1Char('\n'))));
    QVERIFY2(closed.isEmpty(),
        qPrintable(QStringLiteral("%1 outside the browser's folders without the person's mask,"
                                  " among them:\n")
                       .arg(closed.size())
            + closed.mid(0, 8).join(QLatin1Char('\n'))));
    if (newAccount) {
        for (const QString &made : accountFolders)
            QVERIFY2(QFileInfo(made).isDir(), qPrintable(made));
    }
}

// A settings file saved by an editor with a byte-order mark: a value beyond
// ASCII reads the same after every start, each of which writes the file.
void LauncherTest::settingsReadTheSameAtEveryStart()
{
    const QString path = TestProfile::settingsFile(m_profile->processConfigDir());
    const QString value = QStringLiteral("caf\u00e9 \u20ac");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = "\xef\xbb\xbf" + file.readAll() + "[Edited]\nname=" + value.toUtf8() + "\n";
        file.close();
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    for (int start = 1; start <= 3; ++start) {
        const QString page = QStringLiteral("/start-%1").arg(start);
        QProcess *process = startBrowser({m_server->url(page).toString()});
        QVERIFY2(m_server->waitForRequest(page.toLatin1(), 60000), process->readAllStandardError().constData());
        QVERIFY(signalChild(process));
        QVERIFY(BrowserProcesses::waitForExit(process));
        QCOMPARE(process->exitCode(), 143);
        const QSettings settings(path, QSettings::IniFormat);
        QCOMPARE(settings.value(QStringLiteral("isRunning")).toBool(), false);
        QCOMPARE(settings.value(QStringLiteral("Edited/name")).toString(), value);
    }
}

void LauncherTest::renderingChoiceOfTheStartProfile_data()
{
    QTest::addColumn<QString>("opened"); // the profile named with -p; empty: none
    QTest::addColumn<bool>("startProfileChoice");
    QTest::addColumn<bool>("openedProfileChoice");
    QTest::newRow("-p other, software in the start profile") << "other" << true << false;
    QTest::newRow("-p other, software in the other profile") << "other" << false << true;
    QTest::newRow("the start profile") << QString() << true << true;
}

// Software rendering is chosen before the application object exists, from
// the start profile's settings, whichever profile the start then opens.
void LauncherTest::renderingChoiceOfTheStartProfile()
{
    QFETCH(QString, opened);
    QFETCH(bool, startProfileChoice);
    QFETCH(bool, openedProfileChoice);

    const QString profiles = m_profile->processConfigDir() + QStringLiteral("/profiles/");
    const QString openedFolder = profiles + (opened.isEmpty() ? QStringLiteral("default") : opened);
    QSettings(profiles + QStringLiteral("default/settings.ini"), QSettings::IniFormat)
        .setValue(QStringLiteral("useSoftwareOpenGL"), startProfileChoice);
    {
        QSettings settings(openedFolder + QStringLiteral("/settings.ini"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("installed"), true);
        settings.setValue(QStringLiteral("useSoftwareOpenGL"), openedProfileChoice);
    }
    // The plugin in the opened profile says what the program runs with.
    QVERIFY(installTestPlugin(openedFolder, { { QStringLiteral("logRendering"), true } }));

    QStringList arguments;
    if (!opened.isEmpty())
        arguments << QStringLiteral("-p") << opened;
    QProcess *process
        = startBrowser(arguments << m_server->url(QStringLiteral("/page")).toString());
    QVERIFY2(m_server->waitForRequest("/page", 60000), process->readAllStandardError().constData());
    const QStringList calls = testPluginCalls(openedFolder);
    const QStringList said = calls.filter(QStringLiteral("softwareOpenGL "));
    QVERIFY2(said.size() == 1, qPrintable(calls.join(QLatin1Char(','))));
    QCOMPARE(said.first(),
        startProfileChoice ? QStringLiteral("softwareOpenGL on")
                           : QStringLiteral("softwareOpenGL off"));
}

void LauncherTest::secondStartHandsOver_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("refused"); // the request the running browser does not act on
    QTest::newRow("url") << QStringList{QStringLiteral("%1/x")} << QByteArray("/x") << QByteArray();
    QTest::newRow("current-tab") << QStringList{QStringLiteral("-c"), QStringLiteral("%1/c")} << QByteArray("/c")
                                 << QByteArray();
    QTest::newRow("open-window") << QStringList{QStringLiteral("--open-window"), QStringLiteral("%1/u")}
                                 << QByteArray("/u") << QByteArray();
    // A script from another program is refused: the start says so and fails,
    // and the request after it is still opened.
    QTest::newRow("script, then url")
        << QStringList{QStringLiteral("-c"), QStringLiteral("javascript:alert(1)"), QStringLiteral("%1/s")}
                                      << QByteArray("/s") << QByteArray("javascript:alert(1)");
    // The same for a script given as the plain address, handed over after
    // the current-tab request.
    QTest::newRow("url, then script as the address")
        << QStringList{QStringLiteral("-c"), QStringLiteral("%1/p"), QStringLiteral("javascript:alert(2)")}
        << QByteArray("/p") << QByteArray("javascript:alert(2)");
}

void LauncherTest::secondStartHandsOver()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, refused);

    QProcess *primary = startBrowser({m_server->url(QStringLiteral("/primary")).toString()});
    QVERIFY(m_server->waitForRequest("/primary", 60000));

    const QString base = m_server->url(QString()).toString();
    for (QString &argument : arguments) {
        if (argument.contains(QLatin1String("%1")))
            argument = argument.arg(base);
    }
    QProcess *second = startBrowser(arguments);
    QVERIFY(BrowserProcesses::waitForExit(second, 20000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    if (refused.isEmpty()) {
        QCOMPARE(second->exitCode(), 0);
    } else {
        QCOMPARE(second->exitCode(), 1);
        const QByteArray errors = second->readAllStandardError();
        QVERIFY2(errors.contains("refused the request") && errors.contains(refused), errors.constData());
    }
    QVERIFY(m_server->waitForRequest(path, 30000));
    QCOMPARE(primary->state(), QProcess::Running);
}

void LauncherTest::severalMessagesArriveInOrder()
{
    QProcess *primary = startBrowser({m_server->url(QStringLiteral("/primary")).toString()});
    QVERIFY(m_server->waitForRequest("/primary", 60000));

    // New tab, an address for the current tab and one more address: three
    // messages in a row. Each acts on what the one before left, so the tabs
    // come out in this order only when the messages are taken one by one in
    // the order they were sent: the new tab takes /a, then /c follows it.
    QProcess *second = startBrowser({QStringLiteral("-t"), QStringLiteral("-c"),
        m_server->url(QStringLiteral("/a")).toString(), m_server->url(QStringLiteral("/c")).toString()});
    QVERIFY(BrowserProcesses::waitForExit(second, 20000));
    QCOMPARE(second->exitCode(), 0);
    QVERIFY(m_server->waitForRequest("/a", 30000));
    QVERIFY(m_server->waitForRequest("/c", 30000));
    QCOMPARE(primary->state(), QProcess::Running);

    QVERIFY(signalChild(primary));
    QVERIFY(BrowserProcesses::waitForExit(primary));
    Kv::RestoreData data;
    QVERIFY(Kv::RestoreManager::createFromFile(profileDir() + QStringLiteral("/session.dat"), data));
    QStringList tabs;
    for (const auto &window : qAsConst(data.windows)) {
        for (const auto &space : window.tabsSpaces) {
            for (const auto &tab : space.tabs)
                tabs << tab.url.path();
        }
    }
    QCOMPARE(tabs, (QStringList { "/primary", "/a", "/c" }));
}

void LauncherTest::lostSocketFileIsMadeAgain_data()
{
    QTest::addColumn<bool>("lockFileToo");
    // The toolkit's key files of the shared block and of its lock.
    QTest::addColumn<bool>("keyFilesToo");
    QTest::addColumn<bool>("atOnce");
    QTest::newRow("socket file") << false << false << true;
    // The next start makes the lock file anew, whose lock nobody holds.
    QTest::newRow("socket and lock file") << true << false << true;
    // The next start finds no block of the running browser under the key;
    // it comes once the browser listens again, or at once.
    QTest::newRow("all files in the temporary folder") << true << true << false;
    QTest::newRow("all files, a start at once") << true << true << true;
}

void LauncherTest::lostSocketFileIsMadeAgain()
{
    QFETCH(bool, lockFileToo);
    QFETCH(bool, keyFilesToo);
    QFETCH(bool, atOnce);

    // The running browser's socket file is removed, as a cleaner of the
    // temporary folder does: a later start right after that neither takes
    // its place nor is turned away, and its address opens in the running
    // browser.
    QProcess *primary = startBrowser({m_server->url(QStringLiteral("/primary")).toString()});
    QVERIFY(m_server->waitForRequest("/primary", 60000));
    // The socket is the one beside the lock file of the same name, in the
    // user's own folder inside the temporary folder.
    const QDir temp(
        m_profile->tempDir() + QStringLiteral("/kelvra-") + QString::number(::geteuid()));
    QStringList sockets;
    for (const QString &lock : temp.entryList({QStringLiteral("*.lock")}, QDir::Files | QDir::Hidden)) {
        struct stat info;
        const QByteArray socket = QFile::encodeName(temp.filePath(lock.chopped(5)));
        if (::lstat(socket.constData(), &info) == 0 && S_ISSOCK(info.st_mode))
            sockets << QFile::decodeName(socket);
    }
    QCOMPARE(sockets.size(), 1);
    QVERIFY(QFile::remove(sockets.first()));
    if (lockFileToo)
        QVERIFY(QFile::remove(sockets.first() + QStringLiteral(".lock")));
    // Held open, removed key files keep their inodes: a file made anew
    // cannot get one back, whose key would name the running block again.
    std::vector<std::unique_ptr<QFile>> removed;
    if (keyFilesToo) {
        const QStringList keyFiles = temp.entryList({ QStringLiteral("*.block") }, QDir::Files);
        // The block's, and more should a key have named another program's
        // block.
        QVERIFY2(!keyFiles.isEmpty(), qPrintable(temp.entryList().join(QLatin1Char(' '))));
        for (const QString &file : keyFiles) {
            removed.push_back(std::make_unique<QFile>(temp.filePath(file)));
            QVERIFY(removed.back()->open(QIODevice::ReadOnly));
            QVERIFY(QFile::remove(temp.filePath(file)));
        }
    }
    if (!atOnce) {
        // Until the browser has made its socket anew.
        QVERIFY(waitFor(
            [&] {
                struct stat info;
                return ::lstat(QFile::encodeName(sockets.first()).constData(), &info) == 0
                    && S_ISSOCK(info.st_mode);
            },
            20000));
    }

    QProcess *second = startBrowser({m_server->url(QStringLiteral("/lost")).toString()});
    QVERIFY(BrowserProcesses::waitForExit(second, 30000));
    const QByteArray errors = second->readAllStandardError();
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QVERIFY2(second->exitCode() == 0, errors.constData());
    QVERIFY(m_server->waitForRequest("/lost", 30000));
    QCOMPARE(primary->state(), QProcess::Running);

    // Several starts at once after that: each hands over to the browser
    // that runs, none takes its place.
    QList<QProcess *> burst;
    for (int i = 0; i < 5; ++i)
        burst << startBrowser({ m_server->url(QStringLiteral("/burst%1").arg(i)).toString() });
    for (int i = 0; i < burst.size(); ++i) {
        QProcess *start = burst.at(i);
        QVERIFY(BrowserProcesses::waitForExit(start, 30000));
        QVERIFY2(start->exitStatus() == QProcess::NormalExit && start->exitCode() == 0,
            start->readAllStandardError().constData());
        QVERIFY(m_server->waitForRequest(QStringLiteral("/burst%1").arg(i).toUtf8(), 30000));
    }
    QCOMPARE(primary->state(), QProcess::Running);
}

void LauncherTest::killedPrimaryIsReplaced()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty()
        || qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("Needs a display and xwininfo to see the crash question");

    // The browser killed outright while a private window runs: that window
    // keeps the shared block, with the killed browser's flag still set. The
    // next start becomes the browser, and asks what a start after a crash
    // asks, before it opens anything.
    QProcess *primary = startBrowser({m_server->url(QStringLiteral("/primary")).toString()});
    QVERIFY(m_server->waitForRequest("/primary", 60000));
    QProcess *holder = startBrowser({QStringLiteral("--private-browsing"), m_server->url(QStringLiteral("/private")).toString()});
    QVERIFY(m_server->waitForRequest("/private", 60000));
    QVERIFY(signalChild(primary, SIGKILL));
    QVERIFY(BrowserProcesses::waitForExit(primary));

    QProcess *next = startBrowser({m_server->url(QStringLiteral("/next")).toString()});
    const auto crashQuestionShown = [] {
        QProcess list;
        list.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
        list.waitForFinished();
        return list.readAllStandardOutput().contains("Start after crash");
    };
    QByteArray errors;
    QVERIFY2(waitFor([&] {
        errors += next->readAllStandardError();
        return crashQuestionShown() || next->state() == QProcess::NotRunning;
    }, 60000), errors.constData());
    QVERIFY2(next->state() == QProcess::Running, errors.constData());
    QVERIFY(!m_server->hasRequest("/next"));
    QCOMPARE(holder->state(), QProcess::Running);
}

void LauncherTest::privateWindowTakesNoHandOver_data()
{
    QTest::addColumn<bool>("withAddress");
    QTest::newRow("with an address") << true;
    // It opens the home page.
    QTest::newRow("alone") << false;
}

void LauncherTest::privateWindowTakesNoHandOver()
{
    QFETCH(bool, withAddress);

    // A private window started first on the profile must not take what later
    // starts mean for the normal browser: the next plain start becomes the
    // normal browser, and the start after it hands over to that one.
    QStringList privateArguments { QStringLiteral("--private-browsing") };
    if (withAddress) {
        privateArguments << m_server->url(QStringLiteral("/private")).toString();
    } else {
        QSettings settings(profileDir() + QStringLiteral("/settings.ini"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("installed"), true);
        settings.setValue(QStringLiteral("Web-Settings/homePage"),
            m_server->url(QStringLiteral("/private")).toString());
    }
    QProcess *privateWindow = startBrowser(privateArguments);
    QVERIFY(m_server->waitForRequest("/private", 60000));
    QProcess *normal = startBrowser({ m_server->url(QStringLiteral("/normal")).toString() });
    QVERIFY(m_server->waitForRequest("/normal", 60000));
    QCOMPARE(normal->state(), QProcess::Running);

    QProcess *third = startBrowser({ m_server->url(QStringLiteral("/third")).toString() });
    QVERIFY(BrowserProcesses::waitForExit(third, 30000));
    QCOMPARE(third->exitCode(), 0);
    QVERIFY(m_server->waitForRequest("/third", 30000));

    // Both are tabs of the normal browser: its session holds them.
    QVERIFY(signalChild(normal));
    QVERIFY(BrowserProcesses::waitForExit(normal));
    Kv::RestoreData data;
    QVERIFY(
        Kv::RestoreManager::createFromFile(profileDir() + QStringLiteral("/session.dat"), data));
    QStringList tabs;
    for (const auto &window : qAsConst(data.windows)) {
        for (const auto &space : window.tabsSpaces) {
            for (const auto &tab : space.tabs)
                tabs << tab.url.path();
        }
    }
    QCOMPARE(tabs, (QStringList { "/normal", "/third" }));
    QCOMPARE(privateWindow->state(), QProcess::Running);
}

void LauncherTest::sigtermQuitsInOrder()
{
    QProcess *process = startBrowser({m_server->url(QStringLiteral("/one")).toString()});
    QVERIFY(m_server->waitForRequest("/one", 60000));
    QVERIFY(signalChild(process));
    QVERIFY(BrowserProcesses::waitForExit(process));
    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(process->exitCode(), 143);
    QCOMPARE(QSettings(profileDir() + QStringLiteral("/settings.ini"), QSettings::IniFormat).value(QStringLiteral("isRunning")).toBool(),
             false);

    // The next start is a primary again and is not taken for a start after a
    // crash (that would stop at the crash question before loading anything).
    QProcess *again = startBrowser({m_server->url(QStringLiteral("/two")).toString()});
    QVERIFY(m_server->waitForRequest("/two", 60000));
    QVERIFY(signalChild(again));
    QVERIFY(BrowserProcesses::waitForExit(again));
    QCOMPARE(again->exitCode(), 143);
}

void LauncherTest::profileInUseIsRefused()
{
    QProcess *primary = startBrowser({m_server->url(QStringLiteral("/primary")).toString()});
    QVERIFY(m_server->waitForRequest("/primary", 60000));

    // A second process that would share the profile is told so and loads nothing.
    QProcess *second = startBrowser({QStringLiteral("--no-remote"), m_server->url(QStringLiteral("/second")).toString()});
    QByteArray errors;
    QVERIFY(waitFor([&] {
        errors += second->readAllStandardError();
        return errors.contains("already in use");
    }, 30000));
    QVERIFY(!m_server->hasRequest("/second"));
    QCOMPARE(primary->state(), QProcess::Running);
}

void LauncherTest::profileFolderCannotBeMade_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("fileInItsPlace");
    // Named by the profiles file as the start profile, not with --profile.
    QTest::addColumn<bool>("startProfile");
    QTest::newRow("name too long") << QString(300, QLatin1Char('n')) << false << false;
    QTest::newRow("a file in its place") << QStringLiteral("work") << true << false;
    QTest::newRow("start profile with a file in its place")
        << QStringLiteral("work") << true << true;
}

void LauncherTest::profileFolderCannotBeMade()
{
    QFETCH(QString, name);
    QFETCH(bool, fileInItsPlace);
    QFETCH(bool, startProfile);

    const QString profiles = m_profile->processConfigDir() + QStringLiteral("/profiles");
    const QString place = profiles + QLatin1Char('/') + name;
    const QByteArray notAFolder = "a file of the person's";
    if (fileInItsPlace) {
        QFile file(place);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(notAFolder), notAFolder.size());
    }
    const QByteArray profilesFile = "[Profiles]\nstartProfile=\"" + name.toUtf8() + "\"\n";
    if (startProfile) {
        QFile file(profiles + QStringLiteral("/profiles.ini"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(profilesFile), profilesFile.size());
        // What the launcher chooses before the application exists follows
        // the profile the start opens.
        QSettings(profileDir() + QStringLiteral("/settings.ini"), QSettings::IniFormat)
            .setValue(QStringLiteral("useSoftwareOpenGL"), true);
        QVERIFY(installTestPlugin(profileDir(), { { QStringLiteral("logRendering"), true } }));
    }

    // A profile named on the command line: the start says why it cannot go
    // on, and nothing else, since nobody holds that profile. The start
    // profile named by the profiles file: the start goes on with "default"
    // and says why, so that a person starting from a menu can get in.
    QStringList arguments;
    if (!startProfile)
        arguments << QStringLiteral("--profile") << name;
    const QString page = startProfile ? QStringLiteral("/opened") : QStringLiteral("/never");
    QProcess *process = startBrowser(arguments << m_server->url(page).toString());
    QByteArray errors;
    QVERIFY(waitFor(
        [&] {
            errors += process->readAllStandardError();
            return (errors.contains("cannot be")
                       && (!startProfile || m_server->hasRequest(page.toUtf8())))
                || errors.contains("in use") || process->state() == QProcess::NotRunning;
        },
        60000));
    QVERIFY2(errors.contains("its folder cannot be made"), errors.constData());
    QVERIFY2(!errors.contains("in use"), errors.constData());
    QVERIFY2(errors.contains(fileInItsPlace ? "a file that is no folder is in its place"
                                            : "File name too long"),
        errors.constData());

    if (startProfile) {
        QVERIFY2(
            errors.contains("Kelvra started with the profile \"default\""), errors.constData());
        const QStringList said
            = testPluginCalls(profileDir()).filter(QStringLiteral("softwareOpenGL "));
        QCOMPARE(said, QStringList { QStringLiteral("softwareOpenGL on") });
        QVERIFY(signalChild(process));
        QVERIFY(BrowserProcesses::waitForExit(process));
        QCOMPARE(process->exitCode(), 143);
        QVERIFY(QFileInfo::exists(profileDir() + QStringLiteral("/session.dat")));
        // The file still names the start profile, for once it is repaired.
        QFile file(profiles + QStringLiteral("/profiles.ini"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), profilesFile);
    } else {
        // The box waits for the person; a termination request ends it as
        // its button does, and the start ends without opening anything.
        QVERIFY(signalChild(process));
        QVERIFY(BrowserProcesses::waitForExit(process));
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        QVERIFY(process->exitCode() != 0);
        QVERIFY(!m_server->hasRequest("/never"));
    }
    if (fileInItsPlace) {
        QVERIFY(QFileInfo(place).isFile());
        QFile file(place);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), notAFolder);
    }
}

void LauncherTest::damagedProfilesFileIsRead_data()
{
    QTest::addColumn<QByteArray>("profilesFile");
    QTest::addColumn<QString>("expected");
    QTest::newRow("profiles.ini with a damaged line")
        << QByteArray("[Profiles]\nthis line does not read\nstartProfile=\"work\"\n") << "work";
    QTest::newRow("garbage around a readable startProfile") << QByteArray(
        "\x89PNG\r\n\x1a\n\x00\x00 bin\xff\xfe\n[Profiles]\nstartProfile=work\n"
        "\x00\x01\x02 tail \xff",
        56) << "work";
    QTest::newRow("profiles.ini with nothing readable")
        << QByteArray("\x00\x13\x8f\xee garbage \xff\x01\n\x7f\xfe\xfd", 19) << "default";
    // The system would end the folder's name at the NUL, at "a".
    QTest::newRow("start profile with a NUL")
        << QByteArray("[Profiles]\nstartProfile=a\\0b\n") << "default";
    // The settings object reads a section whose header is never closed.
    QTest::newRow("section header never closed")
        << QByteArray("[Profiles\nstartProfile=work\n") << "work";
}

void LauncherTest::damagedProfilesFileIsRead()
{
    QFETCH(QByteArray, profilesFile);
    QFETCH(QString, expected);

    // The person's profile "work" beside "default"; a damaged file that
    // names it.
    const QString profiles = m_profile->processConfigDir() + QStringLiteral("/profiles");
    QVERIFY(QDir().mkpath(profiles + QStringLiteral("/work")));
    auto write = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    QVERIFY(write(profiles + QStringLiteral("/work/settings.ini"), "installed=true\n"));
    QVERIFY(write(profiles + QStringLiteral("/profiles.ini"), profilesFile));

    for (int start = 1; start <= 2; ++start) {
        const QString page = QStringLiteral("/start-%1").arg(start);
        QProcess *process = startBrowser({ m_server->url(page).toString() });
        QVERIFY(m_server->waitForRequest(page.toLatin1(), 60000));
        QVERIFY(signalChild(process));
        QVERIFY(BrowserProcesses::waitForExit(process));
        QCOMPARE(process->exitCode(), 143);
        const QByteArray errors = process->readAllStandardError();

        // It ran on the profile the readable lines name: its session is there.
        Kv::RestoreData data;
        QVERIFY2(Kv::RestoreManager::createFromFile(
                     profiles + QLatin1Char('/') + expected + QStringLiteral("/session.dat"), data),
            errors.constData());
        QCOMPARE(data.windows.value(0).tabsSpaces.value(0).tabs.value(0).url.path(), page);
        const QString other = expected == QLatin1String("work") ? QStringLiteral("default")
                                                                : QStringLiteral("work");
        QVERIFY(!QFileInfo::exists(
            profiles + QLatin1Char('/') + other + QStringLiteral("/session.dat")));
        QCOMPARE(QDir(profiles).entryList(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden),
            (QStringList { QStringLiteral("default"), QStringLiteral("work") }));

        // Said at the first start, with the profile used; the damaged file
        // is kept, and the next start reads the mended one without a word.
        const QByteArray said = "Kelvra started with the profile \"" + expected.toUtf8() + '"';
        QVERIFY2(errors.contains(said) == (start == 1), errors.constData());
        QFile kept(profiles + QStringLiteral("/profiles-corrupt.ini"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), profilesFile);
        QCOMPARE(QSettings(profiles + QStringLiteral("/profiles.ini"), QSettings::IniFormat)
                     .value(QStringLiteral("Profiles/startProfile"))
                     .toString(),
            expected);
    }
}

void LauncherTest::corruptFilesFallBack()
{
    const QString config = m_profile->processConfigDir();
    QDir().mkpath(profileDir());
    auto write = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(config + QStringLiteral("/profiles/profiles.ini"), QByteArray("[Profiles]\nstartProfile=\"../../etc\"\n"));
    write(profileDir() + QStringLiteral("/version"), QByteArray("\x00\xff garbage \x01", 13));
    write(profileDir() + QStringLiteral("/settings.ini"), QByteArray("\x00\x01\x02[[[=\xff\xfe", 10));

    QProcess *process = startBrowser({m_server->url(QStringLiteral("/ok")).toString()});
    QVERIFY2(m_server->waitForRequest("/ok", 60000), process->readAllStandardError().constData());
    QVERIFY(QFileInfo::exists(profileDir() + QStringLiteral("/browsedata.db")));
    QFile version(profileDir() + QStringLiteral("/version"));
    QVERIFY(version.open(QIODevice::ReadOnly));
    QCOMPARE(version.readAll(), QByteArray("1.17.14"));

    QVERIFY(signalChild(process));
    QVERIFY(BrowserProcesses::waitForExit(process));
    QCOMPARE(process->exitCode(), 143);
}

namespace {

// The socket in `folder` on which the process `pid` listens: the instance
// server's. Empty when there is none.
QString listeningSocketOf(const QString &folder, qint64 pid)
{
    const QDir dir(folder);
    // Reached through a descriptor of the folder, whose path fits a
    // socket's address however long the folder's is.
    const int opened
        = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const auto closeFolder = qScopeGuard([opened] {
        if (opened >= 0)
            ::close(opened);
    });
    for (const QString &name : dir.entryList(QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        const QByteArray reach
            = "/proc/self/fd/" + QByteArray::number(opened) + '/' + QFile::encodeName(name);
        struct stat info;
        sockaddr_un address = {};
        if (::lstat(path.constData(), &info) != 0 || !S_ISSOCK(info.st_mode)
            || info.st_uid != ::geteuid() || size_t(reach.size()) >= sizeof(address.sun_path))
            continue;
        address.sun_family = AF_UNIX;
        memcpy(address.sun_path, reach.constData(), size_t(reach.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ucred peer = {};
        socklen_t size = sizeof(peer);
        const bool theirs
            = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0
            && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.pid == pid;
        ::close(fd);
        if (theirs)
            return QFile::decodeName(path);
    }
    return QString();
}

mode_t modeOf(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode : 0;
}

} // namespace

void LauncherTest::tempFolderGone_data()
{
    // The temporary folder the environment names, inside the test's folder.
    QTest::addColumn<QString>("named");
    // Where the instance files are made instead: the folder named, made
    // again for the owner alone, or the system's temporary folder.
    QTest::addColumn<QString>("madeIn");
    // Removed while the browser runs, not before it starts.
    QTest::addColumn<bool>("whileRunning");
    // As after a cleaner removed it.
    QTest::newRow("the folder") << "tmp"
                                << "tmp" << false;
    // It cannot be made again.
    QTest::newRow("the folder and the one above it") << "gone/tmp"
                                                     << "/tmp" << false;
    QTest::newRow("a file in its place") << "tmp-file"
                                         << "/tmp" << false;
    QTest::newRow("the folder, while the browser runs") << "tmp"
                                                        << "tmp" << true;
}

void LauncherTest::tempFolderGone()
{
    QFETCH(QString, named);
    QFETCH(QString, madeIn);
    QFETCH(bool, whileRunning);

    // Browsers that serve from the system's temporary folder would meet the
    // starts of every other test there: they share a folder of their own
    // at that place.
    std::unique_ptr<SharedMounts> mounts;
    if (madeIn.startsWith(QLatin1Char('/'))) {
        if (!SharedMounts::possible())
            QSKIP("Needs mount namespaces (as root), to keep the instances' folder in the"
                  " system's temporary folder to this test's browsers");
        mounts = std::make_unique<SharedMounts>(QString());
        QVERIFY(mounts->isValid());
        m_processes.setSharedMounts(mounts.get());
    }
    // A path as the browsers see it.
    const auto seen
        = [&mounts](const QString &path) { return mounts ? mounts->inside(path) : path; };
    if (!whileRunning)
        QVERIFY(QDir(m_profile->tempDir()).removeRecursively());
    const QString tempDir = m_profile->root() + QLatin1Char('/') + named;
    if (named == QLatin1String("tmp-file")) {
        QFile file(tempDir);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const QString folder = madeIn.startsWith(QLatin1Char('/'))
        ? madeIn
        : m_profile->root() + QLatin1Char('/') + madeIn;
    // The user's own folder inside it, where the instances meet.
    const QString instances = folder + QStringLiteral("/kelvra-") + QString::number(::geteuid());
    // The browser's own temporary folder is named after the user: a name of
    // this run's, to be removed from the system's folder afterwards.
    const QString user = QStringLiteral("kvtest-%1").arg(QCoreApplication::applicationPid());
    const QList<QPair<QString, QString>> environment
        = { { QStringLiteral("TMPDIR"), tempDir }, { QStringLiteral("USER"), user } };
    QString socket;
    const auto removeLeftovers = qScopeGuard([&] {
        m_processes.stopAll();
        m_processes.setSharedMounts(nullptr);
        if (folder == QLatin1String("/tmp"))
            QDir(folder + QStringLiteral("/kelvra-") + user).removeRecursively();
    });

    QProcess *primary
        = m_processes.start(*m_profile, { m_server->url(QStringLiteral("/primary")).toString() },
            QProcess::SeparateChannels, environment);
    QVERIFY2(
        m_server->waitForRequest("/primary", 60000), primary->readAllStandardError().constData());
    if (whileRunning) {
        QVERIFY(QDir(tempDir).removeRecursively());
        // The browser makes its files anew at its next look.
        QVERIFY2(
            waitFor(
                [&] { return !listeningSocketOf(seen(instances), primary->processId()).isEmpty(); },
                20000),
            primary->readAllStandardError().constData());
    }

    // The instance files are where every later start looks: in a folder of
    // the owner's alone inside the temporary folder (itself made again for
    // the owner alone), or the system's, never in the root folder.
    QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
    if (folder != QLatin1String("/tmp")) {
        QCOMPARE(QFileInfo(folder).ownerId(), ::geteuid());
        QCOMPARE(modeOf(folder) & 0777, mode_t(0700));
    }
    QCOMPARE(QFileInfo(seen(instances)).ownerId(), ::geteuid());
    QCOMPARE(modeOf(seen(instances)) & 0777, mode_t(0700));
    socket = listeningSocketOf(seen(instances), primary->processId());
    QVERIFY2(!socket.isEmpty(), qPrintable(instances));
    QCOMPARE(modeOf(socket) & (S_IRWXG | S_IRWXO), mode_t(0));
    const mode_t lockMode = modeOf(socket + QStringLiteral(".lock"));
    QVERIFY(S_ISREG(lockMode));
    QCOMPARE(lockMode & (S_IRWXG | S_IRWXO), mode_t(0));

    // A later start with the same folder named finds the browser and hands
    // its address over.
    QProcess *second
        = m_processes.start(*m_profile, { m_server->url(QStringLiteral("/second")).toString() },
            QProcess::SeparateChannels, environment);
    QVERIFY(BrowserProcesses::waitForExit(second, 30000));
    QVERIFY2(second->exitStatus() == QProcess::NormalExit && second->exitCode() == 0,
        second->readAllStandardError().constData());
    QVERIFY(m_server->waitForRequest("/second", 30000));
    QCOMPARE(primary->state(), QProcess::Running);
}

void LauncherTest::noInstanceFilesCanBeMade()
{
    WindowCloser windows;
    if (!windows.isValid())
        QSKIP("Needs a display");

    // A temporary folder in which no file can be made, not even by root: the
    // start cannot meet the others, and says so before it ends.
    QProcess *process
        = m_processes.start(*m_profile, { m_server->url(QStringLiteral("/never")).toString() },
            QProcess::SeparateChannels, { { QStringLiteral("TMPDIR"), QStringLiteral("/proc") } });
    QByteArray errors;
    const QVector<xcb_window_t> shown = windows.windowsShownBy(process, &errors);
    QVERIFY2(shown.size() == 1, errors.constData());
    QCOMPARE(windows.title(shown.first()), QByteArray("Kelvra: Cannot start"));
    windows.closeWindow(shown.first());
    QVERIFY(BrowserProcesses::waitForExit(process));
    errors += process->readAllStandardError();
    QVERIFY2(errors.contains("/proc"), errors.constData());
    QCOMPARE(process->exitStatus(), QProcess::NormalExit);
    QCOMPARE(process->exitCode(), 1);
    QVERIFY(!m_server->hasRequest("/never"));
}

void LauncherTest::toolkitOptionsStartAsPlain_data()
{
    QTest::addColumn<QStringList>("options");
    // As a session manager starts a program again at login.
    QTest::newRow("session") << QStringList { QStringLiteral("-session"),
        QStringLiteral("1a2b_3c4d") };
    QTest::newRow("display") << QStringList { QStringLiteral("-display"),
        QString::fromLocal8Bit(qgetenv("DISPLAY")) };
}

void LauncherTest::toolkitOptionsStartAsPlain()
{
    QFETCH(QStringList, options);

    // The toolkit's options are no browser options run together ("-i" in
    // "-session", "-p lay" in "-display"): the start is the plain one, it
    // opens its address and serves the starts after it.
    QProcess *first = startBrowser(
        options + QStringList { m_server->url(QStringLiteral("/first")).toString() });
    QVERIFY2(m_server->waitForRequest("/first", 60000), first->readAllStandardError().constData());
    QCOMPARE(first->state(), QProcess::Running);

    QProcess *later = startBrowser({ m_server->url(QStringLiteral("/later")).toString() });
    QVERIFY(BrowserProcesses::waitForExit(later, 30000));
    QVERIFY2(later->exitStatus() == QProcess::NormalExit && later->exitCode() == 0,
        later->readAllStandardError().constData());
    QVERIFY(m_server->waitForRequest("/later", 30000));
    QCOMPARE(first->state(), QProcess::Running);
}

KV_TEST_CORE_MAIN(LauncherTest)
#include "tst_launcher.moc"
