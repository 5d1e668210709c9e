#include "app/singleapplication.h"
#include "app/singleapplication_p.h"
#include "childsignal.h"
#include "refusedunshare.h"
#include "sharedmounts.h"
#include "signalwaiter.h"
#include "testprofile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QSharedMemory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <paths.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/resource.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

// The test process is the primary. Secondaries are this executable started
// again with the child switch; see childMain() at the end.
namespace {

const char ChildSwitch[] = "--singleapp-child";
// Names the error a child's filter answers unshare() with (see childMain()).
const char RefusalVariable[] = "KELVRA_TEST_REFUSE_UNSHARE";

// The systems a hand-over must work on: as it is; under a filter that
// answers unshare() with an error, as container engines' and sandboxes'
// filters do (EPERM, or ENOSYS as if the call did not exist); without /proc;
// and without /proc under the filter. The first one's rows keep their names.
struct System
{
    const char *name;
    const char *refusal;
    bool withoutProc;
};
const System s_systems[] = {
    { "", "", false },
    { "unshare refused (EPERM)", "EPERM", false },
    { "unshare refused (ENOSYS)", "ENOSYS", false },
    { "without /proc", "", true },
    { "without /proc, unshare refused", "EPERM", true },
};

QString rowName(const QString &row, const System &system)
{
    if (!*system.name)
        return row;
    return row.isEmpty() ? QString::fromLatin1(system.name)
                         : row + QStringLiteral(", ") + QLatin1String(system.name);
}

// The folder `base` made deeper, with folders of at most 200 characters,
// until its path has exactly `length` characters (at least its own).
QString deepFolder(const QString &base, int length)
{
    QString folder = base;
    for (int rest = length - int(folder.size()); rest > 0; rest = length - int(folder.size())) {
        int part = qMin(rest - 1, 200);
        // Never one character short of the length: "/" and a name take two.
        if (rest - part - 1 == 1)
            --part;
        folder += QLatin1Char('/') + QString(qMax(part, 1), QLatin1Char('d'));
    }
    return folder;
}

// A primary's answer to a message it did not take, on its way out.
const char NotTakenAnswer = '\x18';

SingleApplication *app()
{
    return static_cast<SingleApplication *>(QCoreApplication::instance());
}

// The folder where the instances started with `tempDir` as their temporary
// folder meet (this process's own by default).
QString instanceDir(const QString &tempDir = QString())
{
    if (tempDir.isEmpty())
        return SingleApplication::instanceFolder();
    return tempDir + QStringLiteral("/kelvra-") + QString::number(::geteuid());
}

// The folder as a path through a descriptor of it that the test keeps
// open, which fits a socket's address however long the folder's own path
// is; the folder's path while it is not there.
QString reachableFolder(const QString &folder)
{
    static QHash<QString, int> opened;
    const QByteArray path = QFile::encodeName(folder);
    struct stat there = {};
    if (::stat(path.constData(), &there) != 0)
        return folder;
    int fd = opened.value(folder, -1);
    struct stat held = {};
    if (fd >= 0
        && (::fstat(fd, &held) != 0 || held.st_dev != there.st_dev
            || held.st_ino != there.st_ino)) {
        ::close(fd);
        fd = -1;
    }
    if (fd < 0)
        fd = ::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return folder;
    opened.insert(folder, fd);
    return QStringLiteral("/proc/self/fd/%1").arg(fd);
}

// The path of the instances' server socket, for reaching it.
QString serverPath(const QString &tempDir = QString())
{
    return reachableFolder(instanceDir(tempDir)) + QLatin1Char('/') + app()->blockServerName();
}

// A block under the instances' key of `tempDir`.
void setBlockKey(QSharedMemory &memory, const QString &key, const QString &tempDir = QString())
{
    memory.setNativeKey(instanceDir(tempDir) + QLatin1Char('/') + key + QStringLiteral(".block"));
}

struct BlockState
{
    int primaryRunning = -1;
    int primaryLocked = -1;
    quint32 secondaryCount = 0;
};

// The block of this process, or of the instances started with `tempDir` as
// their temporary folder (the system's key of a block comes from a file
// there).
BlockState readBlock(const QString &tempDir = QString())
{
    BlockState state;
    QSharedMemory memory;
    setBlockKey(memory, app()->blockServerName(), tempDir);
    if (!memory.attach(QSharedMemory::ReadOnly) || memory.size() < 8)
        return state;
    memory.lock();
    const auto *bytes = static_cast<const uchar *>(memory.constData());
    state.primaryRunning = bytes[0];
    state.primaryLocked = bytes[1];
    memcpy(&state.secondaryCount, bytes + 4, sizeof(state.secondaryCount));
    memory.unlock();
    return state;
}

// A primary of the version before acknowledged connections, as the tests
// play it: its block in a temporary folder of its own, flagged as running,
// and its server listening beside it.
struct OlderPrimary
{
    QTemporaryDir tempDir { QDir::tempPath() + QStringLiteral("/older-XXXXXX") };
    QSharedMemory block;
    QLocalServer server;

    // Empty, or what failed.
    QString start()
    {
        if (!tempDir.isValid() || !QDir().mkpath(instanceDir(tempDir.path())))
            return QStringLiteral("Cannot make the instances' folder");
        setBlockKey(block, app()->blockServerName(), tempDir.path());
        if (!block.create(int(sizeof(SingleApplicationPrivate::InstanceBlock))))
            return block.errorString();
        block.lock();
        memset(block.data(), 0, size_t(block.size()));
        static_cast<uchar *>(block.data())[0] = 1; // a primary runs
        block.unlock();
        return server.listen(serverPath(tempDir.path())) ? QString() : server.errorString();
    }
};

// Ends a child that is still running the way the tests end them, so that
// it releases its share of the instance block even when a test fails early.
struct ChildEnder
{
    void operator()(QProcess *process) const
    {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(5000))
                process->kill();
            process->waitForFinished();
        }
        delete process;
    }
};
using Child = std::unique_ptr<QProcess, ChildEnder>;

SingleApplicationPrivate *instance()
{
    return app()->findChild<SingleApplicationPrivate *>();
}

// Hands on one more message of sender `id` on a connection of the older
// kind and waits for it. The primary hands a sender's connections on in the
// order they came, so whatever an earlier connection of that sender brought
// has been handed on before it.
bool handOnAfter(QSignalSpy &received, quint32 id)
{
    const QByteArray last("URL:after the others");
    QLocalSocket socket;
    socket.connectToServer(serverPath());
    if (!socket.waitForConnected(5000))
        return false;
    socket.write(SingleApplicationPrivate::connectionHeader(app()->blockServerName(), 'R', id) + last);
    socket.disconnectFromServer();
    return waitFor([&] {
        return !received.isEmpty() && received.last().at(1).toByteArray() == last;
    });
}

// Starts held at named points of the instance code (testPoint() in the test's
// build): each child gets a folder where it marks the points it reached and
// where the test lets it go on.
struct StartHooks
{
    QTemporaryDir folder;

    QStringList environment(const QString &pauseAt = QString()) const
    {
        return { QStringLiteral("KELVRA_INSTANCE_TEST_HOOKS=") + folder.path(),
            QStringLiteral("KELVRA_INSTANCE_TEST_PAUSE=") + pauseAt };
    }
    bool reached(const QString &point) const
    {
        return QFileInfo::exists(folder.filePath(point + QStringLiteral(".reached")));
    }
    bool release(const QString &point) const
    {
        QFile go(folder.filePath(point + QStringLiteral(".go")));
        return go.open(QIODevice::WriteOnly);
    }
};

} // namespace

class SingleApplicationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void firstStartIsPrimary();
    void checksumText_data();
    void checksumText();
    void checksumAndHeader();
    void secondaryStart_data();
    void secondaryStart();
    void messagesArriveInOrder_data();
    void messagesArriveInOrder();
    void handOverOnEveryRoad_data();
    void handOverOnEveryRoad();
    void burstOfHandOvers_data();
    void burstOfHandOvers();
    void messagesWaitingAtQuitAreNotTaken();
    void leavingPrimaryTakesNothing_data();
    void leavingPrimaryTakesNothing();
    void floodDoesNotHoldUpTheQuit();
    void simultaneousStarts_data();
    void simultaneousStarts();
    void privateStartNeverServes();
    void killedPrimaryIsReplaced();
    void unreachablePrimaryIsReported();
    void lostSocketFileIsMadeAgain_data();
    void lostSocketFileIsMadeAgain();
    void lockMovedWhileAStartWaits_data();
    void lockMovedWhileAStartWaits();
    void ownBlockKnownThroughAnotherMapping();
    void neitherPrimaryNorSecondary();
    void foreignBlockUnderTheSameKey_data();
    void foreignBlockUnderTheSameKey();
    void blockOfAnotherUserUnderTheKey_data();
    void blockOfAnotherUserUnderTheKey();
    void ownFolderOpenToOthersIsClosed();
    void plantedEntriesAreNeverFollowed_data();
    void plantedEntriesAreNeverFollowed();
    void stuckEntriesAreSetAside_data();
    void stuckEntriesAreSetAside();
    void serverWithoutProc_data();
    void serverWithoutProc();
    void unwritableTempFolder();
    void fullTempFolder_data();
    void fullTempFolder();
    void instancesFolderOfAnotherUser_data();
    void instancesFolderOfAnotherUser();
    void startsWithOtherFoldersMeet_data();
    void startsWithOtherFoldersMeet();
    void startWhileThePrimaryDoesNotListen_data();
    void startWhileThePrimaryDoesNotListen();
    void folderTakenAsAStartLooks();
    void folderTakenWhileServing();
    void noRoadToTheSocket();
    void sendMessageInPrimaryFails();
    void rawConnection_data();
    void rawConnection();
    void acknowledgedConnection_data();
    void acknowledgedConnection();
    void messagesWaitForAReceiver();
    void heldMessagesAreAnsweredAtOnce();
    void olderPrimary();
    void olderPrimaryEndingTakesNothing();
    void idleConnectionsAreBounded();
    void serverListensAgain_data();
    void serverListensAgain();
    void healthyServerKeepsListening();
    void signalHandling_data();
    void signalHandling();

private:
    // Starts a copy of this executable as a secondary (or, with another
    // temporary folder, as an instance of a block of its own: each such
    // folder comes with a data folder of its own, whose meeting place the
    // starts given that folder share, unless `environment` names one).
    // `environment` holds NAME=value pairs, and NAME alone for a variable
    // the child goes without; `readErrors` keeps the child's error output
    // for the test instead of passing it on.
    Child startChild(const QString &mode, const QString &flags, const QStringList &messages = {},
        const QString &tempDir = QString(), const QStringList &environment = {},
        bool readErrors = false);
    static QString readLine(QProcess *process);
    static bool waitForEnd(QProcess *process);
    // Whether a child can run in a mount namespace of its own, where it may
    // mount over /proc or the temporary folder.
    static bool mountNamespaces();
    // Makes the children started from now on run on `system` (see
    // s_systems); why they cannot, if so.
    QString runOn(const System &system);

    // A shell command the children started meanwhile run first, each in a
    // mount namespace of its own (see mountNamespaces()).
    QString m_mountSetup;
    // A mount namespace the children started meanwhile share.
    const SharedMounts *m_sharedMounts = nullptr;
    // NAME=value pairs for every child started meanwhile.
    QStringList m_childEnvironment;
    // The working folder of the children started meanwhile; the test's own
    // when empty.
    QString m_childFolder;
    // The test process's working folder, which nothing may change.
    QString m_workingFolder;
    // The data folders of the temporary folders given to children.
    QHash<QString, std::shared_ptr<QTemporaryDir>> m_dataHomes;
};

Child SingleApplicationTest::startChild(const QString &mode, const QString &flags,
    const QStringList &messages, const QString &tempDir, const QStringList &environment,
    bool readErrors)
{
    Child process(new QProcess);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (!tempDir.isEmpty())
        env.insert(QStringLiteral("TMPDIR"), tempDir);
    const QStringList variables = m_childEnvironment + environment;
    const bool dataHomeNamed
        = std::any_of(variables.cbegin(), variables.cend(), [](const QString &variable) {
              return variable.section(QLatin1Char('='), 0, 0) == QLatin1String("XDG_DATA_HOME");
          });
    if (!tempDir.isEmpty() && !dataHomeNamed) {
        auto &dataHome = m_dataHomes[tempDir];
        if (!dataHome)
            dataHome = std::make_shared<QTemporaryDir>(
                QDir::tempPath() + QStringLiteral("/data-XXXXXX"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome->path());
    }
    for (const QString &variable : variables) {
        if (!variable.contains(QLatin1Char('=')))
            env.remove(variable);
        else
            env.insert(
                variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    }
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(
        readErrors ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
    const QString folder = m_childFolder.isEmpty() ? QDir::currentPath() : m_childFolder;
    process->setWorkingDirectory(folder);
    const QStringList arguments = QStringList {
        QCoreApplication::applicationFilePath(), QString::fromLatin1(ChildSwitch), mode, flags
    } + messages;
    if (m_sharedMounts) {
        const QStringList command = m_sharedMounts->command(arguments, folder);
        process->start(command.first(), command.mid(1));
    } else if (m_mountSetup.isEmpty()) {
        process->start(arguments.first(), arguments.mid(1));
    } else {
        process->start(QStringLiteral("unshare"),
            QStringList { QStringLiteral("--mount"), QStringLiteral("--propagation"),
                QStringLiteral("private"), QStringLiteral("sh"), QStringLiteral("-c"),
                m_mountSetup + QStringLiteral(" && exec \"$0\" \"$@\"") }
                + arguments);
    }
    return process;
}

bool SingleApplicationTest::mountNamespaces()
{
    static const bool possible = [] {
        QTemporaryDir folder;
        QProcess probe;
        probe.start(QStringLiteral("unshare"),
            { QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                QStringLiteral("mount"), QStringLiteral("-t"), QStringLiteral("tmpfs"),
                QStringLiteral("none"), folder.path() });
        return folder.isValid() && probe.waitForFinished(10000)
            && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
    }();
    return possible;
}

QString SingleApplicationTest::runOn(const System &system)
{
    m_childEnvironment.clear();
    m_mountSetup.clear();
    if (*system.refusal)
        m_childEnvironment << QLatin1String(RefusalVariable) + QLatin1Char('=')
                + QLatin1String(system.refusal);
    if (!system.withoutProc)
        return QString();
#if defined(__SANITIZE_ADDRESS__)
    return QStringLiteral("The address sanitizer's leak check reads /proc when a child ends");
#endif
    if (!mountNamespaces())
        return QStringLiteral("Needs mount namespaces of its own for the children (unshare"
                              " --mount, as root), to hide /proc from them");
    m_mountSetup = QStringLiteral("mount -t tmpfs none /proc");
    return QString();
}

void SingleApplicationTest::initTestCase()
{
    m_workingFolder = QDir::currentPath();
}

void SingleApplicationTest::cleanup()
{
    m_childEnvironment.clear();
    m_mountSetup.clear();
    m_sharedMounts = nullptr;
    m_childFolder.clear();
    m_dataHomes.clear();
    // Binding and connecting change no thread's working folder.
    QCOMPARE(QDir::currentPath(), m_workingFolder);
}

QString SingleApplicationTest::readLine(QProcess *process)
{
    waitFor(
        [process] { return process->canReadLine() || process->state() == QProcess::NotRunning; },
        20000);
    return QString::fromUtf8(process->readLine()).trimmed();
}

bool SingleApplicationTest::waitForEnd(QProcess *process)
{
    return waitFor([process] { return process->state() == QProcess::NotRunning; }, 20000);
}

void SingleApplicationTest::firstStartIsPrimary()
{
    QVERIFY(app()->isPrimary());
    QVERIFY(!app()->isSecondary());
    QCOMPARE(app()->instanceId(), 0u);

    const BlockState block = readBlock();
    QCOMPARE(block.primaryRunning, 1);
    QCOMPARE(block.secondaryCount, 0u);

    // The user part of the name is what "whoami" prints, line break included.
    QProcess whoami;
    whoami.start(QStringLiteral("whoami"), QStringList());
    QVERIFY(whoami.waitForFinished(10000));
    const QByteArray output = whoami.readAllStandardOutput();
    const QByteArray userLine = output.left(output.indexOf('\n') + 1);
    QVERIFY(userLine.size() > 1);

    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayLiteral("SingleApplication"));
    hash.addData(QCoreApplication::applicationName().toUtf8());
    hash.addData(QCoreApplication::organizationName().toUtf8());
    hash.addData(QCoreApplication::organizationDomain().toUtf8());
    hash.addData(QCoreApplication::applicationVersion().toUtf8());
    hash.addData(QCoreApplication::applicationFilePath().toUtf8());
    hash.addData(userLine);
    const QString expected = QString::fromLatin1(hash.result().toBase64().replace('/', '_'));
    QCOMPARE(app()->blockServerName(), expected);
    QCOMPARE(expected.size(), 44);

    // Only this user may connect.
    const QFileInfo socketFile(serverPath());
    QVERIFY(socketFile.exists());
    QCOMPARE(socketFile.permissions()
            & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
        QFile::Permissions());
}

void SingleApplicationTest::checksumText_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("one digit") << 5 << QByteArray("\x35");
    QTest::newRow("zero") << 0 << QByteArray("\x30");
    QTest::newRow("highest one-byte value") << 0xFF << QByteArray("\x56");
    QTest::newRow("lowest two-byte value") << 0x100 << QByteArray("\x31\x30");
    QTest::newRow("letter then zero") << 0xA00 << QByteArray("\x61\x30");
    QTest::newRow("digit then letter") << 0x123 << QByteArray("\x31\x7A");
    QTest::newRow("all bits set") << 0xFFFF << QByteArray("\x56\x56");
}

void SingleApplicationTest::checksumText()
{
    QFETCH(int, value);
    QFETCH(QByteArray, text);
    QCOMPARE(SingleApplicationPrivate::checksumText(quint16(value)), text);
}

void SingleApplicationTest::checksumAndHeader()
{
    QCOMPARE(SingleApplicationPrivate::checksum("123456789"), quint16(0x906E));

    const QString name(44, QLatin1Char('A'));
    const quint32 number = 0x01020304;
    QByteArray expected = name.toLatin1() + 'S';
    expected.append(reinterpret_cast<const char *>(&number), 4); // host byte order
    // The same CRC as Qt's ISO 3309 checksum.
    QCOMPARE(SingleApplicationPrivate::checksum(expected),
        qChecksum(expected.constData(), uint(expected.size())));
    expected += SingleApplicationPrivate::checksumText(
        qChecksum(expected.constData(), uint(expected.size())));
    QCOMPARE(SingleApplicationPrivate::connectionHeader(name, 'S', number), expected);
}

void SingleApplicationTest::secondaryStart_data()
{
    QTest::addColumn<bool>("notify");
    QTest::addColumn<int>("system"); // in s_systems
    for (int system = 0; system < int(std::size(s_systems)); ++system) {
        const System &on = s_systems[system];
        QTest::newRow(qPrintable(rowName(QStringLiteral("announces its start"), on)))
            << true << system;
        QTest::newRow(qPrintable(rowName(QStringLiteral("starts quietly"), on))) << false << system;
    }
}

void SingleApplicationTest::secondaryStart()
{
    QFETCH(bool, notify);
    QFETCH(int, system);
    const QString unable = runOn(s_systems[system]);
    if (!unable.isEmpty())
        QSKIP(qPrintable(unable));
    const quint32 before = readBlock().secondaryCount;
    QSignalSpy started(app(), &SingleApplication::instanceStarted);
    QSignalSpy received(app(), &SingleApplication::receivedMessage);

    auto child = startChild(QStringLiteral("send"),
        notify ? QStringLiteral("notify") : QStringLiteral("-"),
        { QStringLiteral("URL:after start") });
    QCOMPARE(readLine(child.get()), QStringLiteral("secondary %1").arg(before + 1));
    QCOMPARE(readLine(child.get()), QStringLiteral("sent 1"));
    QVERIFY(waitForEnd(child.get()));
    QCOMPARE(child->exitStatus(), QProcess::NormalExit);
    QCOMPARE(child->exitCode(), 0);

    // The start notice's connection closes before the message's opens.
    QVERIFY(waitForSignalCount(received, 1));
    QCOMPARE(received.at(0).at(0).value<quint32>(), before + 1);
    QCOMPARE(received.at(0).at(1).toByteArray(), QByteArray("URL:after start"));
    QVERIFY(handOnAfter(received, before + 1));
    QCOMPARE(started.count(), notify ? 1 : 0);
    QCOMPARE(received.count(), 2);

    const BlockState block = readBlock();
    QCOMPARE(block.primaryRunning, 1);
    QCOMPARE(block.secondaryCount, before + 1);
}

void SingleApplicationTest::messagesArriveInOrder_data()
{
    QTest::addColumn<int>("system"); // in s_systems
    QTest::newRow("as it is") << 0;
    for (int system = 1; system < int(std::size(s_systems)); ++system)
        QTest::newRow(s_systems[system].name) << system;
}

void SingleApplicationTest::messagesArriveInOrder()
{
    QFETCH(int, system);
    const QString unable = runOn(s_systems[system]);
    if (!unable.isEmpty())
        QSKIP(qPrintable(unable));
    QStringList messages { QStringLiteral("ACTION:NewTab"),
        QStringLiteral("URL:http://example.test/a b"), QStringLiteral(" "),
        QStringLiteral("ACTION:OpenUrlInCurrentTabexample.test") };
    // Larger than one read of the socket.
    QString large;
    for (int i = 0; large.size() < 100000; ++i)
        large += QString::number(i) + QLatin1Char(',');
    messages << QStringLiteral("URL:") + large;
    for (int i = 0; i < 15; ++i)
        messages << QStringLiteral("URL:example.test/%1").arg(i);

    // Two senders at once, and a receiver that takes its time over each
    // message, as opening a window does.
    QHash<quint32, QList<QByteArray>> received;
    int count = 0;
    QObject context;
    connect(app(), &SingleApplication::receivedMessage, &context,
        [&](quint32 id, const QByteArray &message) {
            received[id] << message;
            ++count;
            QThread::msleep(5);
        });
    // As patient as the browser's own senders: on a busy machine this
    // process may not get to a message within a second.
    auto first = startChild(QStringLiteral("send"), QStringLiteral("patient"), messages);
    auto second = startChild(QStringLiteral("send"), QStringLiteral("patient"), messages);

    QList<quint32> ids;
    for (QProcess *child : { first.get(), second.get() }) {
        const QString role = readLine(child);
        QVERIFY2(role.startsWith(QLatin1String("secondary ")), qPrintable(role));
        ids << role.mid(10).toUInt();
        for (int i = 0; i < messages.size(); ++i)
            QCOMPARE(readLine(child), QStringLiteral("sent 1"));
        QVERIFY(waitForEnd(child));
        QCOMPARE(child->exitCode(), 0);
    }
    QVERIFY(ids.at(0) != ids.at(1));

    QVERIFY(waitFor([&count, &messages] { return count >= 2 * messages.size(); }));
    QTest::qWait(50);
    QCOMPARE(count, 2 * messages.size());
    for (quint32 id : ids) {
        const QList<QByteArray> got = received.value(id);
        QCOMPARE(got.size(), messages.size());
        for (int i = 0; i < messages.size(); ++i)
            QCOMPARE(got.at(i), messages.at(i).toUtf8());
    }
}

void SingleApplicationTest::handOverOnEveryRoad_data()
{
    // The length of the children's temporary folder; 0: a short one in the
    // system's temporary folder, where the socket's path fits an address.
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("withProc");
    // The error a filter answers unshare() with; none: allowed.
    QTest::addColumn<QString>("refusal");
    // The road the address is expected to take (as the debug output says).
    QTest::addColumn<QString>("road");
    for (const int length : { 0, 181, 3960 }) {
        for (const bool withProc : { true, false }) {
            for (const char *refusal : { "", "EPERM", "ENOSYS" }) {
                const QString road = withProc ? QStringLiteral("the descriptor's view")
                    : length == 0             ? QStringLiteral("the folder's path")
                    : !*refusal               ? QStringLiteral("a thread of its own")
                                              : QStringLiteral("a child process");
                const QString name
                    = QStringLiteral("%1, %2, %3")
                          .arg(length == 0 ? QStringLiteral("a short temporary folder")
                                           : QStringLiteral("a temporary folder of %1 characters")
                                                 .arg(length),
                              withProc ? QStringLiteral("/proc") : QStringLiteral("no /proc"),
                              *refusal ? QStringLiteral("unshare refused (%1)")
                                             .arg(QLatin1String(refusal))
                                       : QStringLiteral("unshare allowed"));
                QTest::newRow(qPrintable(name))
                    << length << withProc << QString::fromLatin1(refusal) << road;
            }
        }
    }
}

void SingleApplicationTest::handOverOnEveryRoad()
{
    QFETCH(int, length);
    QFETCH(bool, withProc);
    QFETCH(QString, refusal);
    QFETCH(QString, road);

    // Whatever the system allows, the primary listens and a later start
    // reaches it, through the very folder that was opened and checked; the
    // working folder of neither process changes, and a file of the
    // person's there named as the socket is at first stays.
    System system = { "", "", !withProc };
    const QByteArray refusalName = refusal.toLatin1();
    system.refusal = refusalName.constData();
    const QString unable = runOn(system);
    if (!unable.isEmpty())
        QSKIP(qPrintable(unable));
    QTemporaryDir base(length == 0 ? QStringLiteral(_PATH_TMP "kv-XXXXXX")
                                   : QDir::tempPath() + QStringLiteral("/roads-XXXXXX"));
    QVERIFY(base.isValid());
    const QString folder = deepFolder(base.path(), length);
    QVERIFY(QDir().mkpath(folder));
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/work-XXXXXX"));
    QVERIFY(work.isValid());
    m_childFolder = work.path();
    m_childEnvironment << QStringLiteral("QT_LOGGING_RULES=kelvra.singleapplication.debug=true");

    const QString sessionPath = base.filePath(QStringLiteral("session"));
    auto primary = startChild(
        QStringLiteral("serve"), QStringLiteral("quit"), { sessionPath }, folder, {}, true);
    QCOMPARE(readLine(primary.get()), QStringLiteral("primary 0"));
    const QString bound = app()->blockServerName() + QStringLiteral(".new-")
        + QString::number(primary->processId());
    QFile persons(work.filePath(bound));
    QVERIFY(persons.open(QIODevice::WriteOnly));
    QVERIFY(persons.write("the person's") == 12);
    persons.close();

    auto sender = startChild(QStringLiteral("send"), QStringLiteral("patient"),
        { QStringLiteral("URL:handed") }, folder, {}, true);
    QCOMPARE(readLine(sender.get()), QStringLiteral("secondary 1"));
    const QString sent = readLine(sender.get());
    QVERIFY(waitForEnd(sender.get()));
    const QByteArray said = sender->readAllStandardError();
    QVERIFY2(sent == QLatin1String("sent 1") && sender->exitCode() == 0, said.constData());

    QVERIFY(signalChild(primary.get()));
    QVERIFY(waitForEnd(primary.get()));
    const QByteArray errors = primary->readAllStandardError();
    QVERIFY2(primary->exitCode() == 143, errors.constData());
    QVERIFY2(!errors.contains("Cannot listen"), errors.constData());
    QVERIFY2(persons.open(QIODevice::ReadOnly), "the person's file was removed at quit");
    QCOMPARE(persons.readAll(), QByteArray("the person's"));
    QFile session(sessionPath);
    QVERIFY(session.open(QIODevice::ReadOnly));
    QCOMPARE(session.readAll(), QByteArray("URL:handed"));
    // Each on the road the system leaves it.
    QVERIFY2(errors.contains("Bound " + bound.toLatin1() + " through " + road.toLatin1()),
        errors.constData());
    QVERIFY2(said.contains(
                 "Reached " + app()->blockServerName().toLatin1() + " through " + road.toLatin1()),
        said.constData());
}

void SingleApplicationTest::burstOfHandOvers_data()
{
    QTest::addColumn<bool>("quitDuringBurst");
    QTest::newRow("quit right after the last sender") << false;
    QTest::newRow("quit while senders still send") << true;
}

void SingleApplicationTest::burstOfHandOvers()
{
    QFETCH(bool, quitDuringBurst);

    // Many starts hand over at the same moment to a primary that takes a
    // while over each message, as opening a tab does, and that is told to
    // quit once the senders are done, or halfway. A sender that says its
    // message went must find it in what the primary wrote at quit.
    QTemporaryDir tempDir(QDir::tempPath() + QStringLiteral("/burst-XXXXXX"));
    QVERIFY(tempDir.isValid());
    const QString sessionPath = tempDir.filePath(QStringLiteral("session"));
    auto primary = startChild(
        QStringLiteral("serve"), QStringLiteral("quit"), { sessionPath }, tempDir.path());
    QCOMPARE(readLine(primary.get()), QStringLiteral("primary 0"));

    const int senders = 100;
    std::vector<Child> children;
    for (int i = 0; i < senders; ++i) {
        children.push_back(startChild(QStringLiteral("send"), QStringLiteral("gate,patient"),
            { QStringLiteral("URL:example.test/%1").arg(i) }, tempDir.path()));
    }
    // Every child is up and waits at the gate; then all send at once.
    for (Child &child : children) {
        const QString role = readLine(child.get());
        QVERIFY2(role.startsWith(QLatin1String("secondary ")), qPrintable(role));
    }
    for (Child &child : children)
        child->write("go\n");

    const auto ended = [&children] {
        return int(std::count_if(children.begin(), children.end(),
            [](const Child &child) { return child->state() == QProcess::NotRunning; }));
    };
    QVERIFY(waitFor([&] { return ended() >= (quitDuringBurst ? senders / 2 : senders); }, 120000));
    QVERIFY(signalChild(primary.get()));
    QVERIFY(waitFor([&] { return ended() == senders; }, 120000));
    QVERIFY(waitForEnd(primary.get()));
    QCOMPARE(primary->exitCode(), 143);

    QFile session(sessionPath);
    QVERIFY(session.open(QIODevice::ReadOnly));
    const QByteArrayList lines = session.readAll().split('\n');
    const QSet<QByteArray> taken(lines.begin(), lines.end());
    int sent = 0;
    for (int i = 0; i < senders; ++i) {
        QProcess *child = children.at(size_t(i)).get();
        QCOMPARE(child->exitCode(), 0);
        const QString result = readLine(child);
        const QByteArray message = QStringLiteral("URL:example.test/%1").arg(i).toUtf8();
        QVERIFY2(result == QLatin1String("sent 1") || result == QLatin1String("sent 0"),
            qPrintable(result));
        const bool went = result == QLatin1String("sent 1");
        QVERIFY2(taken.contains(message) == went, message.constData());
        sent += went ? 1 : 0;
    }
    if (!quitDuringBurst)
        QCOMPARE(sent, senders);
}

void SingleApplicationTest::messagesWaitingAtQuitAreNotTaken()
{
    // The primary is told to quit while it takes a message, and more
    // messages have come in whole behind it: each of them is answered that
    // it was not taken, and none is in the session, which the next start
    // may not open. Their sender opens them itself.
    QTemporaryDir tempDir(QDir::tempPath() + QStringLiteral("/atquit-XXXXXX"));
    QVERIFY(tempDir.isValid());
    const QString sessionPath = tempDir.filePath(QStringLiteral("session"));
    auto primary = startChild(
        QStringLiteral("serve"), QStringLiteral("quitmessage"), { sessionPath }, tempDir.path());
    QCOMPARE(readLine(primary.get()), QStringLiteral("primary 0"));

    const QString server = serverPath(tempDir.path());
    QByteArrayList messages { "QUIT" };
    QByteArray written = SingleApplicationPrivate::connectionHeader(app()->blockServerName(), 'M', 3)
        + SingleApplicationPrivate::messageFrame(messages.first());
    for (int i = 0; i < 20; ++i) {
        messages << QStringLiteral("URL:example.test/%1").arg(i).toUtf8();
        written += SingleApplicationPrivate::messageFrame(messages.last());
    }
    QLocalSocket socket;
    socket.connectToServer(server);
    QVERIFY(socket.waitForConnected(5000));
    socket.write(written);
    QVERIFY(socket.waitForBytesWritten(5000));

    QVERIFY(waitForEnd(primary.get()));
    QCOMPARE(primary->exitCode(), 0);
    QFile session(sessionPath);
    QVERIFY(session.open(QIODevice::ReadOnly));
    QCOMPARE(session.readAll(), QByteArray("QUIT"));
    QVERIFY(waitFor([&socket, &messages] {
        return socket.bytesAvailable() >= messages.size()
            || socket.state() == QLocalSocket::UnconnectedState;
    }));
    QCOMPARE(socket.readAll(), "\x06" + QByteArray(messages.size() - 1, NotTakenAnswer));
}

void SingleApplicationTest::leavingPrimaryTakesNothing_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void SingleApplicationTest::leavingPrimaryTakesNothing()
{
    QFETCH(int, signalNumber);

    // The primary is stopped, as a busy machine can hold it, while messages
    // come in on one connection; it is told to quit before it ran again.
    // It takes none of them, and says so to their sender.
    QTemporaryDir tempDir(QDir::tempPath() + QStringLiteral("/leaving-XXXXXX"));
    QVERIFY(tempDir.isValid());
    const QString sessionPath = tempDir.filePath(QStringLiteral("session"));
    auto primary = startChild(
        QStringLiteral("serve"), QStringLiteral("quit"), { sessionPath }, tempDir.path());
    QCOMPARE(readLine(primary.get()), QStringLiteral("primary 0"));
    QVERIFY(signalChild(primary.get(), SIGSTOP));
    auto resume = qScopeGuard([&primary] { signalChild(primary.get(), SIGCONT); });

    const QByteArrayList messages { "ACTION:NewTab", "URL:example.test/a", "URL:example.test/b" };
    QByteArray written
        = SingleApplicationPrivate::connectionHeader(app()->blockServerName(), 'M', 4);
    for (const QByteArray &message : messages)
        written += SingleApplicationPrivate::messageFrame(message);
    QLocalSocket socket;
    socket.connectToServer(serverPath(tempDir.path()));
    QVERIFY(socket.waitForConnected(5000));
    socket.write(written);
    QVERIFY(socket.waitForBytesWritten(5000));

    // To the thread of the event loop, which takes it as it goes on: a
    // signal sent to the process may be taken by another thread later.
    QVERIFY(signalMainThread(primary.get(), signalNumber));
    resume.dismiss();
    QVERIFY(signalChild(primary.get(), SIGCONT));
    QVERIFY(waitForEnd(primary.get()));
    QCOMPARE(primary->exitCode(), 128 + signalNumber);
    QVERIFY(waitFor([&socket, &messages] {
        return socket.bytesAvailable() >= messages.size()
            || socket.state() == QLocalSocket::UnconnectedState;
    }));
    QCOMPARE(socket.readAll(), QByteArray(messages.size(), NotTakenAnswer));
    QFile session(sessionPath);
    QVERIFY(session.open(QIODevice::ReadOnly));
    QCOMPARE(session.readAll(), QByteArray());
}

void SingleApplicationTest::floodDoesNotHoldUpTheQuit()
{
    // A program of the user's that connects and hangs up in a loop, on and
    // on: the primary told to quit still ends after its short wait for
    // hand-overs, while the flood goes on.
    QTemporaryDir tempDir(QDir::tempPath() + QStringLiteral("/flood-XXXXXX"));
    QVERIFY(tempDir.isValid());
    const QString sessionPath = tempDir.filePath(QStringLiteral("session"));
    auto primary = startChild(
        QStringLiteral("serve"), QStringLiteral("quit"), { sessionPath }, tempDir.path());
    QCOMPARE(readLine(primary.get()), QStringLiteral("primary 0"));

    const QByteArray path = QFile::encodeName(serverPath(tempDir.path()));
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    QVERIFY(size_t(path.size()) < sizeof(address.sun_path));
    memcpy(address.sun_path, path.constData(), size_t(path.size()));
    std::atomic<bool> stop { false };
    std::atomic<int> connected { 0 };
    // Bounded in time and count, should the test fail before it stops it.
    std::thread flood([&] {
        QElapsedTimer running;
        running.start();
        for (int i = 0; i < 5000000 && !stop && running.elapsed() < 120000; ++i) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (fd < 0)
                break;
            if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0)
                ++connected;
            else if (errno != EAGAIN)
                std::this_thread::yield(); // nobody listens any more
            ::close(fd);
        }
    });
    const auto endFlood = qScopeGuard([&] {
        stop = true;
        flood.join();
    });
    QVERIFY(waitFor([&connected] { return connected > 1000; }, 30000));

    // The wait for hand-overs at quit is 1.5 s; the rest of the quit takes
    // a fraction of a second, a little more on a loaded machine.
    const int quitBound = 1500 + 3000;
    QElapsedTimer quitting;
    quitting.start();
    QVERIFY(signalChild(primary.get()));
    QVERIFY2(waitFor([&] { return primary->state() == QProcess::NotRunning; }, quitBound),
        qPrintable(QStringLiteral("the quit waited for the flood: still running after %1 ms")
                       .arg(quitting.elapsed())));
    QCOMPARE(primary->exitCode(), 143);
}

void SingleApplicationTest::simultaneousStarts_data()
{
    QTest::addColumn<QString>("point");
    QTest::addColumn<bool>("formerBlock");
    // The first start has just made the block and not yet said it serves.
    QTest::newRow("new block") << QStringLiteral("block-made") << false;
    // The first start found a block whose primary is gone (a secondary
    // still holds it) and is about to serve.
    QTest::newRow("former block") << QStringLiteral("primary-chosen") << true;
}

void SingleApplicationTest::simultaneousStarts()
{
    QFETCH(QString, point);
    QFETCH(bool, formerBlock);

    // Two starts at once: the first is held at a point where it has chosen
    // to serve but does not listen yet, the second runs up to the point
    // where it finds the first one busy, and only then the first goes on.
    // Exactly one of them serves, and the other hands its request to it.
    QTemporaryDir tempDir(QDir::tempPath() + QStringLiteral("/twice-XXXXXX"));
    QVERIFY(tempDir.isValid());
    Child holder;
    quint32 secondNumber = 1;
    if (formerBlock) {
        auto formerPrimary
            = startChild(QStringLiteral("wait"), QStringLiteral("quit"), {}, tempDir.path());
        QCOMPARE(readLine(formerPrimary.get()), QStringLiteral("primary 0"));
        holder = startChild(QStringLiteral("wait"), QStringLiteral("-"), {}, tempDir.path());
        QCOMPARE(readLine(holder.get()), QStringLiteral("secondary 1"));
        QVERIFY(signalChild(formerPrimary.get()));
        QVERIFY(waitForEnd(formerPrimary.get()));
        secondNumber = 2;
    }

    StartHooks firstHooks;
    StartHooks secondHooks;
    QVERIFY(firstHooks.folder.isValid() && secondHooks.folder.isValid());
    const QString sessionPath = tempDir.filePath(QStringLiteral("session"));
    auto first = startChild(QStringLiteral("serve"), QStringLiteral("quit"), { sessionPath },
        tempDir.path(), firstHooks.environment(point));
    QVERIFY(waitFor([&] { return firstHooks.reached(point); }, 20000));

    auto second = startChild(QStringLiteral("send"), QStringLiteral("patient"),
        { QStringLiteral("URL:second") }, tempDir.path(), secondHooks.environment());
    // The second start waits for the first, or (wrongly) finds its own way.
    // Busy on the meeting place's lock, or where there is none, on the
    // instances' folder's.
    QVERIFY(waitFor(
        [&] {
            return secondHooks.reached(QStringLiteral("meeting-busy"))
                || secondHooks.reached(QStringLiteral("lock-busy")) || second->canReadLine()
                || second->state() == QProcess::NotRunning;
        },
        20000));
    QVERIFY2(!second->canReadLine(), second->readLine().constData());
    QVERIFY(firstHooks.release(point));

    QCOMPARE(readLine(first.get()), QStringLiteral("primary 0"));
    QCOMPARE(readLine(second.get()), QStringLiteral("secondary %1").arg(secondNumber));
    QCOMPARE(readLine(second.get()), QStringLiteral("sent 1"));
    QVERIFY(waitForEnd(second.get()));
    QCOMPARE(second->exitCode(), 0);

    QVERIFY(signalChild(first.get()));
    QVERIFY(waitForEnd(first.get()));
    QFile session(sessionPath);
    QVERIFY(session.open(QIODevice::ReadOnly));
    QCOMPARE(session.readAll(), QByteArray("URL:second"));
}

void SingleApplicationTest::privateStartNeverServes()
{
    // A start that must not serve the others (a private window) comes
    // first: the next start is the primary all the same, and takes the
    // messages of later starts.
    QTemporaryDir tempDir(QDir::tempPath() + QStringLiteral("/private-XXXXXX"));
    QVERIFY(tempDir.isValid());
    auto privateStart
        = startChild(QStringLiteral("wait"), QStringLiteral("private"), {}, tempDir.path());
    QCOMPARE(readLine(privateStart.get()), QStringLiteral("secondary 1"));

    const QString sessionPath = tempDir.filePath(QStringLiteral("session"));
    auto primary = startChild(
        QStringLiteral("serve"), QStringLiteral("quit"), { sessionPath }, tempDir.path());
    QCOMPARE(readLine(primary.get()), QStringLiteral("primary 0"));

    // One more private start beside the primary changes nothing.
    auto secondPrivate
        = startChild(QStringLiteral("wait"), QStringLiteral("private"), {}, tempDir.path());
    QCOMPARE(readLine(secondPrivate.get()), QStringLiteral("secondary 2"));

    auto sender = startChild(QStringLiteral("send"), QStringLiteral("patient"),
        { QStringLiteral("URL:normal") }, tempDir.path());
    QCOMPARE(readLine(sender.get()), QStringLiteral("secondary 3"));
    QCOMPARE(readLine(sender.get()), QStringLiteral("sent 1"));
    QVERIFY(waitForEnd(sender.get()));

    QVERIFY(signalChild(primary.get()));
    QVERIFY(waitForEnd(primary.get()));
    QFile session(sessionPath);
    QVERIFY(session.open(QIODevice::ReadOnly));
    QCOMPARE(session.readAll(), QByteArray("URL:normal"));
    QCOMPARE(privateStart->state(), QProcess::Running);

    // The primary is gone while private ones hold the block: a private
    // start still only joins, and the next plain start serves.
    auto thirdPrivate
        = startChild(QStringLiteral("wait"), QStringLiteral("private"), {}, tempDir.path());
    QCOMPARE(readLine(thirdPrivate.get()), QStringLiteral("secondary 4"));
    auto next = startChild(QStringLiteral("wait"), QStringLiteral("-"), {}, tempDir.path());
    QCOMPARE(readLine(next.get()), QStringLiteral("primary 0"));
}

void SingleApplicationTest::killedPrimaryIsReplaced()
{
    // A primary killed outright (by the user, or by the system short of
    // memory) leaves its flag set in a block that a secondary still holds.
    // No handler ran, but its lock went with it: a private start still only
    // joins, and the next plain start serves and takes the messages of the
    // starts after it.
    QTemporaryDir tempDir(QDir::tempPath() + QStringLiteral("/killed-XXXXXX"));
    QVERIFY(tempDir.isValid());
    auto primary = startChild(QStringLiteral("wait"), QStringLiteral("-"), {}, tempDir.path());
    QCOMPARE(readLine(primary.get()), QStringLiteral("primary 0"));
    auto holder = startChild(QStringLiteral("wait"), QStringLiteral("-"), {}, tempDir.path());
    QCOMPARE(readLine(holder.get()), QStringLiteral("secondary 1"));
    QVERIFY(signalChild(primary.get(), SIGKILL));
    QVERIFY(waitForEnd(primary.get()));

    auto privateStart
        = startChild(QStringLiteral("wait"), QStringLiteral("private"), {}, tempDir.path());
    QCOMPARE(readLine(privateStart.get()), QStringLiteral("secondary 2"));
    const QString sessionPath = tempDir.filePath(QStringLiteral("session"));
    auto next = startChild(
        QStringLiteral("serve"), QStringLiteral("quit"), { sessionPath }, tempDir.path());
    QCOMPARE(readLine(next.get()), QStringLiteral("primary 0"));

    auto sender = startChild(QStringLiteral("send"), QStringLiteral("patient"),
        { QStringLiteral("URL:after") }, tempDir.path());
    QCOMPARE(readLine(sender.get()), QStringLiteral("secondary 3"));
    QCOMPARE(readLine(sender.get()), QStringLiteral("sent 1"));
    QVERIFY(waitForEnd(sender.get()));
    QVERIFY(signalChild(next.get()));
    QVERIFY(waitForEnd(next.get()));
    QCOMPARE(next->exitCode(), 143);
    QFile session(sessionPath);
    QVERIFY(session.open(QIODevice::ReadOnly));
    QCOMPARE(session.readAll(), QByteArray("URL:after"));
    QCOMPARE(holder->state(), QProcess::Running);
}

void SingleApplicationTest::unreachablePrimaryIsReported()
{
    // A primary that is there but does not answer (stopped, as a debugger
    // or a job control does) still serves: silence is no proof that it is
    // gone. A later start does not take its place, and says that its message
    // did not go.
    QTemporaryDir tempDir(QDir::tempPath() + QStringLiteral("/unreachable-XXXXXX"));
    QVERIFY(tempDir.isValid());
    auto primary = startChild(QStringLiteral("wait"), QStringLiteral("-"), {}, tempDir.path());
    QCOMPARE(readLine(primary.get()), QStringLiteral("primary 0"));
    QVERIFY(signalChild(primary.get(), SIGSTOP));
    const auto resume = qScopeGuard([&primary] { signalChild(primary.get(), SIGCONT); });

    auto sender = startChild(
        QStringLiteral("send"), QStringLiteral("-"), { QStringLiteral("URL:x") }, tempDir.path());
    QCOMPARE(readLine(sender.get()), QStringLiteral("secondary 1"));
    QCOMPARE(readLine(sender.get()), QStringLiteral("sent 0"));
    QVERIFY(waitForEnd(sender.get()));
    QCOMPARE(primary->state(), QProcess::Running);
}

void SingleApplicationTest::lostSocketFileIsMadeAgain_data()
{
    QTest::addColumn<bool>("lockFileToo");
    // The toolkit's key files of the block and of the block's lock: the key
    // of a file made anew names another block, so starts find no primary in
    // the block they find or make.
    QTest::addColumn<bool>("keyFilesToo");
    // What the test puts at the socket's path: "stale", a socket nobody
    // listens on; "listener", a server of another process; "gone again",
    // nothing, removing the socket the primary made anew the moment it was
    // bound.
    QTest::addColumn<QString>("inItsPlace");
    // Without its key files, the primary is held at this point of its
    // recovery until the first start has found it...
    QTest::addColumn<QString>("heldAt");
    // ... waiting for it at this point; none: the start comes once the
    // primary listens again.
    QTest::addColumn<QString>("startWaitsAt");
    QTest::addColumn<int>("system"); // in s_systems
    struct Row
    {
        const char *name;
        bool lockFileToo;
        bool keyFilesToo;
        const char *inItsPlace;
        const char *heldAt;
        const char *startWaitsAt;
    };
    const Row rows[] = {
        // As a cleaner of the temporary folder, or a person, removes them.
        { "socket file", false, false, "", "", "" },
        // The next start makes the lock file anew, whose lock nobody holds.
        { "socket and lock file", true, false, "", "", "" },
        { "stale socket in its place", false, false, "stale", "", "" },
        // Left alone while it listens; the primary listens again once it
        // went.
        { "another listener in its place", false, false, "listener", "", "" },
        { "socket file removed again as it is made", false, false, "gone again", "bound-again",
            "" },
        // Only the socket leads to the primary until it has a block under
        // the key again.
        { "all files in the temporary folder", true, true, "", "block-lost", "" },
        // Nothing in the folder leads to the primary yet: the start finds
        // its block among the system's.
        { "all files, a start at once", true, true, "", "lock-lost", "primary-hidden" },
        // The primary still holds its lock and is about to listen again.
        { "socket and key files, the lock file kept", false, true, "", "listen-again",
            "primary-unseen" },
    };
    for (int system = 0; system < int(std::size(s_systems)); ++system) {
        for (const Row &row : rows) {
            QTest::newRow(qPrintable(rowName(QLatin1String(row.name), s_systems[system])))
                << row.lockFileToo << row.keyFilesToo << QString::fromLatin1(row.inItsPlace)
                << QString::fromLatin1(row.heldAt) << QString::fromLatin1(row.startWaitsAt)
                << system;
        }
    }
}

void SingleApplicationTest::lostSocketFileIsMadeAgain()
{
    QFETCH(bool, lockFileToo);
    QFETCH(bool, keyFilesToo);
    QFETCH(QString, inItsPlace);
    QFETCH(QString, heldAt);
    QFETCH(QString, startWaitsAt);
    QFETCH(int, system);
    const QString unable = runOn(s_systems[system]);
    if (!unable.isEmpty())
        QSKIP(qPrintable(unable));

    // The files beside the primary's server are removed while it runs: the
    // primary makes them anew, a start right after the removal is neither
    // taken for the primary nor turned away, and its message arrives.
    QTemporaryDir tempDir(QDir::tempPath() + QStringLiteral("/lost-XXXXXX"));
    QVERIFY(tempDir.isValid());
    const QString sessionPath = tempDir.filePath(QStringLiteral("session"));
    StartHooks primaryHooks;
    QVERIFY(primaryHooks.folder.isValid());
    auto primary = startChild(QStringLiteral("serve"), QStringLiteral("quit"), { sessionPath },
        tempDir.path(), heldAt.isEmpty() ? QStringList() : primaryHooks.environment(heldAt), true);
    QCOMPARE(readLine(primary.get()), QStringLiteral("primary 0"));
    QByteArray errors;
    const auto primarySaid = [&](const char *text) {
        return waitFor(
            [&] {
                errors += primary->readAllStandardError();
                return errors.contains(text);
            },
            20000);
    };
    // A row that fails shows what the primary said.
    const auto showErrors = qScopeGuard([&] {
        if (QTest::currentTestFailed())
            qWarning().noquote() << "The primary said:\n"
                                 << QString::fromLocal8Bit(
                                        errors + primary->readAllStandardError());
    });

    const QString socketPath = serverPath(tempDir.path());
    QVERIFY(QFile::remove(socketPath));
    if (lockFileToo)
        QVERIFY(QFile::remove(socketPath + QStringLiteral(".lock")));
    if (keyFilesToo) {
        const QDir temp(instanceDir(tempDir.path()));
        const QStringList keyFiles = temp.entryList({ QStringLiteral("*.block") }, QDir::Files);
        // The block's, and more should a key have named another program's
        // block.
        QVERIFY2(!keyFiles.isEmpty(), qPrintable(temp.entryList().join(QLatin1Char(' '))));
        // Held open, the files keep their inodes: a file made anew cannot
        // get one back, whose key would name the primary's block again.
        std::vector<std::unique_ptr<QFile>> removed;
        for (const QString &file : keyFiles) {
            removed.push_back(std::make_unique<QFile>(temp.filePath(file)));
            QVERIFY(removed.back()->open(QIODevice::ReadOnly));
            QVERIFY(QFile::remove(temp.filePath(file)));
        }

        std::vector<Child> senders;
        const auto send = [&](const QString &message, const QStringList &environment = {}) {
            senders.push_back(startChild(QStringLiteral("send"), QStringLiteral("patient"),
                { message }, tempDir.path(), environment));
            return senders.back().get();
        };
        StartHooks senderHooks;
        QVERIFY(senderHooks.folder.isValid());
        QTemporaryDir apart(QDir::tempPath() + QStringLiteral("/apart-XXXXXX"));
        QVERIFY(apart.isValid());
        if (startWaitsAt.isEmpty()) {
            QVERIFY2(primarySaid("Listening for other instances again"), errors.constData());
            send(QStringLiteral("URL:after"));
        } else {
            // A start that finds no meeting place shared with the primary
            // (see startsWithOtherFoldersMeet()), which would tell it that
            // the primary lives: it has the files in the folder alone.
            QProcess *sender = send(QStringLiteral("URL:after"),
                senderHooks.environment() << QStringLiteral("XDG_DATA_HOME=") + apart.path());
            // The start waits for the primary, or (wrongly) finds its own way.
            QVERIFY(waitFor(
                [&] {
                    return senderHooks.reached(startWaitsAt) || sender->canReadLine()
                        || sender->state() == QProcess::NotRunning;
                },
                20000));
            QVERIFY2(!sender->canReadLine(), sender->readLine().constData());
            QVERIFY(primaryHooks.release(heldAt));
        }
        QCOMPARE(readLine(senders.front().get()), QStringLiteral("secondary 1"));
        // Several at once after that: one primary still.
        for (int i = 1; i <= 5; ++i)
            send(QStringLiteral("URL:burst %1").arg(i));
        const auto isSecondary
            = [](const QString &role) { return role.startsWith(QLatin1String("secondary ")); };
        for (size_t i = 1; i < senders.size(); ++i) {
            const QString role = readLine(senders.at(i).get());
            QVERIFY2(isSecondary(role), qPrintable(role));
        }
        if (startWaitsAt.isEmpty()) {
            QVERIFY(waitFor([&] { return primaryHooks.reached(heldAt); }, 20000));
            QVERIFY(primaryHooks.release(heldAt));
        }
        for (const Child &sender : senders) {
            QCOMPARE(readLine(sender.get()), QStringLiteral("sent 1"));
            QVERIFY(waitForEnd(sender.get()));
            QCOMPARE(sender->exitCode(), 0);
        }
        QVERIFY2(primarySaid("The instance block's key file was removed; serving through"),
            errors.constData());

        // Found in a block again, the primary is waited for as before once
        // its socket and lock file are removed.
        QVERIFY(QFile::remove(socketPath));
        QVERIFY(QFile::remove(socketPath + QStringLiteral(".lock")));
        QProcess *again = send(QStringLiteral("URL:again"));
        const QString role = readLine(again);
        QVERIFY2(isSecondary(role), qPrintable(role));
        QCOMPARE(readLine(again), QStringLiteral("sent 1"));
        QVERIFY(waitForEnd(again));

        QVERIFY(signalChild(primary.get()));
        QVERIFY(waitForEnd(primary.get()));
        QCOMPARE(primary->exitCode(), 143);
        QFile session(sessionPath);
        QVERIFY(session.open(QIODevice::ReadOnly));
        QList<QByteArray> taken = session.readAll().split('\n');
        std::sort(taken.begin(), taken.end());
        QCOMPARE(taken,
            (QList<QByteArray> { "URL:after", "URL:again", "URL:burst 1", "URL:burst 2",
                "URL:burst 3", "URL:burst 4", "URL:burst 5" }));
        return;
    }
    // Should the primary have listened again already, its new socket file
    // goes the same way.
    if (inItsPlace == QLatin1String("stale")) {
        const QByteArray path = QFile::encodeName(socketPath);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        QVERIFY(size_t(path.size()) < sizeof(address.sun_path));
        memcpy(address.sun_path, path.constData(), size_t(path.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(fd >= 0);
        ::unlink(path.constData());
        QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)), 0);
        ::close(fd);
    }
    if (inItsPlace == QLatin1String("gone again")) {
        QVERIFY(waitFor([&] { return primaryHooks.reached(heldAt); }, 20000));
        QVERIFY(QFile::remove(socketPath));
        QVERIFY(primaryHooks.release(heldAt));
    }
    QLocalServer other;
    if (inItsPlace == QLatin1String("listener")) {
        QLocalServer::removeServer(socketPath);
        QVERIFY(other.listen(socketPath));
        const auto otherSocketFile = [&socketPath] {
            struct stat info = {};
            return ::lstat(QFile::encodeName(socketPath).constData(), &info) == 0 ? info.st_ino
                                                                                  : ino_t(0);
        };
        const ino_t otherInode = otherSocketFile();
        QVERIFY2(primarySaid("Another process listens on the instance server's socket"),
            errors.constData());
        QCOMPARE(otherSocketFile(), otherInode);
        QVERIFY(other.isListening());
        other.close(); // removes its socket file
    }

    auto sender = startChild(QStringLiteral("send"), QStringLiteral("patient"),
        { QStringLiteral("URL:after") }, tempDir.path());
    QCOMPARE(readLine(sender.get()), QStringLiteral("secondary 1"));
    QCOMPARE(readLine(sender.get()), QStringLiteral("sent 1"));
    QVERIFY(waitForEnd(sender.get()));
    QCOMPARE(sender->exitCode(), 0);

    QVERIFY(signalChild(primary.get()));
    QVERIFY(waitForEnd(primary.get()));
    QCOMPARE(primary->exitCode(), 143);
    QFile session(sessionPath);
    QVERIFY(session.open(QIODevice::ReadOnly));
    QCOMPARE(session.readAll(), QByteArray("URL:after"));
}

void SingleApplicationTest::lockMovedWhileAStartWaits_data()
{
    // Whether the start finds the primary's block under its key: if not,
    // the primary's socket and key files are gone and the start waits for
    // a primary that holds its lock but does not answer.
    QTest::addColumn<bool>("blockFound");
    QTest::newRow("its block not found") << false;
    QTest::newRow("its block found") << true;
}

void SingleApplicationTest::lockMovedWhileAStartWaits()
{
    QFETCH(bool, blockFound);

    // The lock file a start has open is removed, and the primary takes its
    // lock on a file made anew, letting go of the removed one: the primary
    // lives all the same, and the start hands over to it rather than serve
    // beside it.
    QTemporaryDir tempDir(QDir::tempPath() + QStringLiteral("/moved-XXXXXX"));
    QVERIFY(tempDir.isValid());
    const QString sessionPath = tempDir.filePath(QStringLiteral("session"));
    StartHooks primaryHooks;
    StartHooks senderHooks;
    QVERIFY(primaryHooks.folder.isValid() && senderHooks.folder.isValid());
    // Held once it holds the lock anew, before it listens again.
    auto primary = startChild(QStringLiteral("serve"), QStringLiteral("quit"), { sessionPath },
        tempDir.path(), primaryHooks.environment(QStringLiteral("lock-moved")));
    QCOMPARE(readLine(primary.get()), QStringLiteral("primary 0"));
    const QString socketPath = serverPath(tempDir.path());
    const QString lockPath = socketPath + QStringLiteral(".lock");
    const QDir folder(instanceDir(tempDir.path()));
    Child sender;
    // A start that finds no meeting place shared with the primary (see
    // startsWithOtherFoldersMeet()), which would tell it that the primary
    // lives: it has the files in the folder alone.
    QTemporaryDir apart(QDir::tempPath() + QStringLiteral("/apart-XXXXXX"));
    QVERIFY(apart.isValid());
    const auto startSender = [&] {
        sender = startChild(QStringLiteral("send"), QStringLiteral("patient"),
            { QStringLiteral("URL:after") }, tempDir.path(),
            senderHooks.environment() << QStringLiteral("XDG_DATA_HOME=") + apart.path());
    };
    const auto senderAt = [&](const char *point) {
        return waitFor(
            [&] {
                return senderHooks.reached(QLatin1String(point)) || sender->canReadLine()
                    || sender->state() == QProcess::NotRunning;
            },
            20000);
    };

    if (blockFound) {
        // The start opens the lock file and waits for its turn; meanwhile
        // the files go and the primary moves its lock. The start then finds
        // the primary's block, and the lock free on the file it has open.
        const int turn = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(turn >= 0);
        const auto closeTurn = qScopeGuard([turn] { ::close(turn); });
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_len = 1;
        QCOMPARE(::fcntl(turn, F_OFD_SETLK, &lock), 0);
        startSender();
        QVERIFY(senderAt("lock-busy"));
        QVERIFY2(!sender->canReadLine(), sender->readLine().constData());
        QVERIFY(QFile::remove(socketPath));
        QVERIFY(QFile::remove(lockPath));
        QVERIFY(waitFor([&] { return primaryHooks.reached(QStringLiteral("lock-moved")); }, 20000));
        lock.l_type = F_UNLCK;
        QCOMPARE(::fcntl(turn, F_OFD_SETLK, &lock), 0);
        // The start waits for the primary, or (wrongly) takes it for gone.
        QVERIFY(senderAt("primary-unknown"));
    } else {
        QVERIFY(signalChild(primary.get(), SIGSTOP));
        auto resume = qScopeGuard([&primary] { signalChild(primary.get(), SIGCONT); });
        QVERIFY(QFile::remove(socketPath));
        // Held open, the key files keep their inodes: a file made anew
        // cannot get one back, whose key would lead to the primary's block.
        std::vector<std::unique_ptr<QFile>> removed;
        for (const QString &file : folder.entryList({ QStringLiteral("*.block") }, QDir::Files)) {
            removed.push_back(std::make_unique<QFile>(folder.filePath(file)));
            QVERIFY(removed.back()->open(QIODevice::ReadOnly));
            QVERIFY(QFile::remove(folder.filePath(file)));
        }
        startSender();
        QVERIFY(senderAt("primary-unseen"));
        QVERIFY2(!sender->canReadLine(), sender->readLine().constData());
        QVERIFY(QFile::remove(lockPath));
        QVERIFY(signalChild(primary.get(), SIGCONT));
        resume.dismiss();
        QVERIFY(waitFor([&] { return primaryHooks.reached(QStringLiteral("lock-moved")); }, 20000));
        // The start sees the lock it waited on let go.
        QVERIFY(senderAt("primary-lock-free"));
    }
    QVERIFY(primaryHooks.release(QStringLiteral("lock-moved")));

    QCOMPARE(readLine(sender.get()), QStringLiteral("secondary 1"));
    QCOMPARE(readLine(sender.get()), QStringLiteral("sent 1"));
    QVERIFY(waitForEnd(sender.get()));
    QCOMPARE(sender->exitCode(), 0);

    QVERIFY(signalChild(primary.get()));
    QVERIFY(waitForEnd(primary.get()));
    QCOMPARE(primary->exitCode(), 143);
    QFile session(sessionPath);
    QVERIFY(session.open(QIODevice::ReadOnly));
    QCOMPARE(session.readAll(), QByteArray("URL:after"));
}

void SingleApplicationTest::ownBlockKnownThroughAnotherMapping()
{
    // A key file made anew can have the inode of the removed one, and so
    // lead the primary to its own block again, mapped a second time: it must
    // not take that block for another primary's, nor one for its own that
    // is not.
    using Block = SingleApplicationPrivate::InstanceBlock;
    SingleApplicationPrivate *d = instance();
    QVERIFY(d && d->m_memory);
    Block *own = d->block();
    QSharedMemory again;
    again.setNativeKey(d->m_memory->nativeKey());
    QVERIFY(again.attach());
    // Another block of the same shape, made where no other program's key
    // can lead: a system key of its own could be one another program holds.
    Block other;
    std::memset(static_cast<void *>(&other), 0, sizeof other);
    const quint8 before = own->reserved[0];
    QVERIFY(SingleApplicationPrivate::sameBlock(own, static_cast<Block *>(again.data())));
    QVERIFY(!SingleApplicationPrivate::sameBlock(own, &other));
    QCOMPARE(own->reserved[0], before);
    QCOMPARE(static_cast<Block *>(again.data())->reserved[0], before);
}

void SingleApplicationTest::neitherPrimaryNorSecondary()
{
    const quint32 before = readBlock().secondaryCount;
    QSignalSpy started(app(), &SingleApplication::instanceStarted);
    QSignalSpy received(app(), &SingleApplication::receivedMessage);

    auto child
        = startChild(QStringLiteral("alone"), QStringLiteral("-"), { QStringLiteral("URL:x") });
    QVERIFY(waitForEnd(child.get()));
    QCOMPARE(child->exitStatus(), QProcess::NormalExit);
    QCOMPARE(child->exitCode(), 0);
    QCOMPARE(child->readAllStandardOutput(), QByteArray()); // ended inside the constructor

    QVERIFY(waitForSignalCount(started, 1));
    // The start notice brought no message: the next one of that sender is
    // the first handed on.
    QVERIFY(handOnAfter(received, 0));
    QCOMPARE(received.count(), 1);
    QCOMPARE(readBlock().secondaryCount, before);
}

void SingleApplicationTest::foreignBlockUnderTheSameKey_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("ownDigest");
    QTest::addColumn<bool>("goneAfterFirst");
    // Another program's block, marked as if a primary ran.
    QTest::newRow("another program") << 64 << false << false;
    // A block of an older, smaller layout left behind by a killed process.
    QTest::newRow("older layout") << 8 << false << false;
    // This program's block from another temporary folder, whose primary
    // listens there and not here.
    QTest::newRow("primary elsewhere") << int(sizeof(SingleApplicationPrivate::InstanceBlock)) << true
                                       << false;
    // The key passed over is free again when the next instance starts.
    QTest::newRow("gone after the first start") << 8 << false << true;
}

void SingleApplicationTest::foreignBlockUnderTheSameKey()
{
    QFETCH(int, size);
    QFETCH(bool, ownDigest);
    QFETCH(bool, goneAfterFirst);

    // The system's key of a shared block comes from a file's inode, so a
    // block that is not this start's primary can answer to its key. A start
    // that finds one must neither take it for its running primary nor give
    // up: it is the primary, and the next start finds it.
    QByteArray digest(32, '\x5a');
    if (ownDigest) {
        QSharedMemory own;
        setBlockKey(own, app()->blockServerName());
        QVERIFY(own.attach(QSharedMemory::ReadOnly));
        digest = QByteArray(static_cast<const char *>(own.constData()) + 8, 32);
    }
    QTemporaryDir tempDir(QDir::tempPath() + QStringLiteral("/foreign-XXXXXX"));
    QVERIFY(tempDir.isValid());
    QVERIFY(QDir().mkpath(instanceDir(tempDir.path())));
    QSharedMemory foreign;
    setBlockKey(foreign, app()->blockServerName(), tempDir.path());
    const bool created = foreign.create(size);
    QVERIFY2(created, qPrintable(foreign.errorString()));
    foreign.lock();
    auto *bytes = static_cast<uchar *>(foreign.data());
    memset(bytes, 0x5a, size_t(foreign.size()));
    bytes[0] = 1; // "a primary runs"
    if (size >= 40)
        memcpy(bytes + 8, digest.constData(), 32);
    foreign.unlock();

    auto first = startChild(QStringLiteral("wait"), QStringLiteral("-"), {}, tempDir.path());
    QCOMPARE(readLine(first.get()), QStringLiteral("primary 0"));
    if (goneAfterFirst)
        QVERIFY(foreign.detach());
    // A second start in the same place still finds the first one.
    auto second = startChild(QStringLiteral("send"), QStringLiteral("-"), {}, tempDir.path());
    QCOMPARE(readLine(second.get()), QStringLiteral("secondary 1"));
    QVERIFY(waitForEnd(second.get()));
    QCOMPARE(second->exitCode(), 0);
    if (goneAfterFirst)
        return;
    // The other block was left as it was.
    QCOMPARE(static_cast<const uchar *>(foreign.constData())[0], uchar(1));
    QCOMPARE(static_cast<const uchar *>(foreign.constData())[1], uchar(0x5a));
}

void SingleApplicationTest::blockOfAnotherUserUnderTheKey_data()
{
    QTest::addColumn<bool>("given");
    QTest::newRow("kept by its maker") << false;
    // Its maker may give a block to anyone: it is still not this user's.
    QTest::newRow("given to this user") << true;
}

void SingleApplicationTest::blockOfAnotherUserUnderTheKey()
{
    // Another user makes a block under the key a start derives from its key
    // file (any user can make blocks under every key a file can give), all
    // zero as a block still being set up, and keeps it: no start takes it
    // for its own, nor touches it, and a start still hands over to the
    // primary.
    QFETCH(bool, given);
    using Block = SingleApplicationPrivate::InstanceBlock;
    const passwd *other = ::getpwnam("nobody");
    if (::geteuid() != 0 || !other || other->pw_uid == ::geteuid())
        QSKIP("Needs root and the user nobody, to make a block as another user");
    const uid_t otherUser = other->pw_uid;
    const gid_t otherGroup = other->pw_gid;
    const uid_t ownUser = ::geteuid();
    QTemporaryDir tempDir(QDir::tempPath() + QStringLiteral("/otheruser-XXXXXX"));
    QVERIFY(tempDir.isValid());
    const QString folder = instanceDir(tempDir.path());
    QVERIFY(QDir().mkpath(folder));
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0700), 0);
    const QByteArray keyFile
        = QFile::encodeName(folder + QLatin1Char('/') + app()->blockServerName() + ".block");
    QFile made(QFile::decodeName(keyFile));
    QVERIFY(made.open(QIODevice::WriteOnly));
    made.close();
    // The key the toolkit derives from a key file.
    const key_t key = ::ftok(keyFile.constData(), 'Q');
    QVERIFY(key != key_t(-1));

    const pid_t maker = ::fork();
    if (maker == 0) {
        // Plain system calls only: the test process has threads.
        const bool dropped = ::syscall(SYS_setresgid, otherGroup, otherGroup, otherGroup) == 0
            && ::syscall(SYS_setresuid, otherUser, otherUser, otherUser) == 0;
        const int made = dropped ? ::shmget(key, sizeof(Block), IPC_CREAT | IPC_EXCL | 0666) : -1;
        shmid_ds state = {};
        if (made >= 0 && given) {
            if (::shmctl(made, IPC_STAT, &state) != 0)
                ::_exit(1);
            state.shm_perm.uid = ownUser;
            state.shm_perm.mode = 0600;
            if (::shmctl(made, IPC_SET, &state) != 0)
                ::_exit(1);
        }
        ::_exit(made >= 0 ? 0 : 1);
    }
    QVERIFY(maker > 0);
    int status = 0;
    QCOMPARE(::waitpid(maker, &status, 0), maker);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const int id = ::shmget(key, 0, 0);
    QVERIFY(id >= 0);
    // Kept, as the other user would keep it.
    const void *kept = ::shmat(id, nullptr, SHM_RDONLY);
    QVERIFY(kept != reinterpret_cast<void *>(-1));
    const auto removeBlock = qScopeGuard([id, kept] {
        ::shmdt(kept);
        ::shmctl(id, IPC_RMID, nullptr);
    });

    const QString sessionPath = tempDir.filePath(QStringLiteral("session"));
    auto primary = startChild(
        QStringLiteral("serve"), QStringLiteral("quit"), { sessionPath }, tempDir.path());
    QCOMPARE(readLine(primary.get()), QStringLiteral("primary 0"));
    auto sender = startChild(QStringLiteral("send"), QStringLiteral("patient"),
        { QStringLiteral("URL:handed") }, tempDir.path());
    QCOMPARE(readLine(sender.get()), QStringLiteral("secondary 1"));
    QCOMPARE(readLine(sender.get()), QStringLiteral("sent 1"));
    QVERIFY(waitForEnd(sender.get()));

    QCOMPARE(QByteArray(static_cast<const char *>(kept), sizeof(Block)).toHex(),
        QByteArray(sizeof(Block), '\0').toHex());
    shmid_ds state = {};
    QCOMPARE(::shmctl(id, IPC_STAT, &state), 0);
    QCOMPARE(state.shm_perm.cuid, otherUser);
    QCOMPARE(state.shm_perm.uid, given ? ownUser : otherUser);
    QCOMPARE(int(state.shm_nattch), 1); // the test's own mapping alone

    QVERIFY(signalChild(primary.get()));
    QVERIFY(waitForEnd(primary.get()));
    QFile session(sessionPath);
    QVERIFY(session.open(QIODevice::ReadOnly));
    QCOMPARE(session.readAll(), QByteArray("URL:handed"));
}

void SingleApplicationTest::ownFolderOpenToOthersIsClosed()
{
    // The owner's instances' folder found open to everyone (made by hand,
    // or by a program with a loose file mask): the start makes it the
    // owner's alone and serves through it.
    QTemporaryDir tempDir(QDir::tempPath() + QStringLiteral("/open-XXXXXX"));
    QVERIFY(tempDir.isValid());
    const QByteArray folder = QFile::encodeName(instanceDir(tempDir.path()));
    QCOMPARE(::mkdir(folder.constData(), 0700), 0);
    QCOMPARE(::chmod(folder.constData(), 0777), 0);

    auto primary = startChild(QStringLiteral("wait"), QStringLiteral("-"), {}, tempDir.path());
    QCOMPARE(readLine(primary.get()), QStringLiteral("primary 0"));
    struct stat info = {};
    QCOMPARE(::lstat(folder.constData(), &info), 0);
    QCOMPARE(QString::number(info.st_mode & 07777, 8), QStringLiteral("700"));
    auto second = startChild(QStringLiteral("send"), QStringLiteral("-"), {}, tempDir.path());
    QCOMPARE(readLine(second.get()), QStringLiteral("secondary 1"));
    QVERIFY(waitForEnd(second.get()));
}

void SingleApplicationTest::plantedEntriesAreNeverFollowed_data()
{
    // What was planted in the owner's instances' folder while it was open
    // to everyone, under the name of the block's key file or of the lock
    // file: a link to one of the owner's files or folders, or another
    // user's file.
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("planted");
    QTest::newRow("key file: link to a file") << ".block"
                                              << "file link";
    QTest::newRow("key file: link to a folder") << ".block"
                                                << "folder link";
    QTest::newRow("key file: another user's file") << ".block"
                                                   << "other user";
    QTest::newRow("lock file: link to a file") << ".lock"
                                               << "file link";
    QTest::newRow("lock file: another user's file") << ".lock"
                                                    << "other user";
    // A second name of one of the owner's own files, and a file of the
    // owner's that others may read (as an earlier version may have left it).
    QTest::newRow("key file: hard link to a file") << ".block"
                                                   << "hard link";
    QTest::newRow("lock file: hard link to a file") << ".lock"
                                                    << "hard link";
    QTest::newRow("key file: the owner's file open to others") << ".block"
                                                               << "open file";
    QTest::newRow("lock file: the owner's file open to others") << ".lock"
                                                                << "open file";
}

void SingleApplicationTest::plantedEntriesAreNeverFollowed()
{
    QFETCH(QString, suffix);
    QFETCH(QString, planted);
    const passwd *other = ::getpwnam("nobody");
    if (planted == QLatin1String("other user")
        && (::geteuid() != 0 || !other || other->pw_uid == ::geteuid()))
        QSKIP("Needs root and the user nobody, to give a file to another user");

    // The start makes the folder the owner's alone, and then uses nothing
    // at those names but a plain file of its own: the planted entry is
    // removed, and nothing it leads to changes.
    QTemporaryDir tempDir(QDir::tempPath() + QStringLiteral("/planted-XXXXXX"));
    QVERIFY(tempDir.isValid());
    const QByteArray folder = QFile::encodeName(instanceDir(tempDir.path()));
    QCOMPARE(::mkdir(folder.constData(), 0700), 0);
    QCOMPARE(::chmod(folder.constData(), 0777), 0);
    const QByteArray entry = folder + '/' + app()->blockServerName().toLatin1() + suffix.toLatin1();
    const QByteArray notes = QFile::encodeName(tempDir.filePath(QStringLiteral("notes.txt")));
    const QByteArray documents = QFile::encodeName(tempDir.filePath(QStringLiteral("documents")));
    {
        QFile file(QFile::decodeName(notes));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("the person's notes");
    }
    QCOMPARE(::chmod(notes.constData(), 0644), 0);
    QCOMPARE(::mkdir(documents.constData(), 0755), 0);
    QCOMPARE(::chmod(documents.constData(), 0755), 0);
    if (planted == QLatin1String("file link")) {
        QCOMPARE(::symlink(notes.constData(), entry.constData()), 0);
    } else if (planted == QLatin1String("folder link")) {
        QCOMPARE(::symlink(documents.constData(), entry.constData()), 0);
    } else if (planted == QLatin1String("hard link")) {
        QCOMPARE(::link(notes.constData(), entry.constData()), 0);
    } else if (planted == QLatin1String("open file")) {
        QFile file(QFile::decodeName(entry));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QCOMPARE(::chmod(entry.constData(), 0644), 0);
    } else {
        QFile file(QFile::decodeName(entry));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("another user's");
        file.close();
        QCOMPARE(::chown(entry.constData(), other->pw_uid, other->pw_gid), 0);
        QCOMPARE(::chmod(entry.constData(), 0644), 0);
    }

    const QString sessionPath = tempDir.filePath(QStringLiteral("session"));
    auto primary = startChild(
        QStringLiteral("serve"), QStringLiteral("quit"), { sessionPath }, tempDir.path());
    QCOMPARE(readLine(primary.get()), QStringLiteral("primary 0"));

    struct stat info = {};
    QCOMPARE(::lstat(notes.constData(), &info), 0);
    QCOMPARE(QString::number(info.st_mode & 07777, 8), QStringLiteral("644"));
    QCOMPARE(::lstat(documents.constData(), &info), 0);
    QCOMPARE(QString::number(info.st_mode & 07777, 8), QStringLiteral("755"));
    QFile notesFile(QFile::decodeName(notes));
    QVERIFY(notesFile.open(QIODevice::ReadOnly));
    QCOMPARE(notesFile.readAll(), QByteArray("the person's notes"));

    // What is at the name now is the owner's own file, and the one in use:
    // the key file of the primary's block, or the lock file it holds.
    QCOMPARE(::lstat(entry.constData(), &info), 0);
    QVERIFY2(S_ISREG(info.st_mode), qPrintable(QString::number(info.st_mode, 8)));
    QCOMPARE(info.st_uid, ::geteuid());
    QCOMPARE(QString::number(info.st_mode & 07777, 8), QStringLiteral("600"));
    if (suffix == QLatin1String(".block")) {
        QCOMPARE(readBlock(tempDir.path()).primaryRunning, 1);
    } else {
        const int fd = ::open(entry.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        QVERIFY(fd >= 0);
        struct flock probe = {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        probe.l_start = 1; // the primary's lock
        probe.l_len = 1;
        const int result = ::fcntl(fd, F_OFD_GETLK, &probe);
        ::close(fd);
        QCOMPARE(result, 0);
        QVERIFY2(probe.l_type != F_UNLCK, "the primary holds no lock on the lock file");
    }

    auto sender = startChild(QStringLiteral("send"), QStringLiteral("patient"),
        { QStringLiteral("URL:handed") }, tempDir.path());
    QCOMPARE(readLine(sender.get()), QStringLiteral("secondary 1"));
    QCOMPARE(readLine(sender.get()), QStringLiteral("sent 1"));
    QVERIFY(waitForEnd(sender.get()));
    QVERIFY(signalChild(primary.get()));
    QVERIFY(waitForEnd(primary.get()));
    QFile session(sessionPath);
    QVERIFY(session.open(QIODevice::ReadOnly));
    QCOMPARE(session.readAll(), QByteArray("URL:handed"));
    // The last process to leave the block removed it, and its key file.
    const QByteArray keyFile = folder + '/' + app()->blockServerName().toLatin1() + ".block";
    QVERIFY2(::lstat(keyFile.constData(), &info) != 0 && errno == ENOENT,
        "the key file stayed behind after the last instance ended");
}

void SingleApplicationTest::stuckEntriesAreSetAside_data()
{
    // A folder at the name of the server's socket or of the lock file, made
    // while the instances' folder was open to others: nobody can remove it
    // once it holds something, and a folder's removal is asked for by
    // another call than a file's.
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<bool>("empty");
    QTest::newRow("socket: another user's empty folder") << "" << "nobody" << true;
    QTest::newRow("socket: another user's folder with a file") << "" << "nobody" << false;
    QTest::newRow("socket: the owner's folder with a file") << "" << "owner" << false;
    QTest::newRow("lock file: another user's folder with a file") << ".lock" << "nobody" << false;
    QTest::newRow("key file: another user's folder with a file") << ".block" << "nobody" << false;
}

void SingleApplicationTest::stuckEntriesAreSetAside()
{
    QFETCH(QString, suffix);
    QFETCH(QString, owner);
    QFETCH(bool, empty);
    const passwd *other = ::getpwnam("nobody");
    if (owner == QLatin1String("nobody")
        && (::geteuid() != 0 || !other || other->pw_uid == ::geteuid()))
        QSKIP("Needs root and the user nobody, to make a folder as another user");

    // The start frees the name by setting the entry aside under a fresh
    // name, losing nothing of it: the primary serves and holds its lock,
    // and a later start hands over.
    QTemporaryDir tempDir(QDir::tempPath() + QStringLiteral("/stuck-XXXXXX"));
    QVERIFY(tempDir.isValid());
    const QByteArray folder = QFile::encodeName(instanceDir(tempDir.path()));
    QCOMPARE(::mkdir(folder.constData(), 0700), 0);
    QCOMPARE(::chmod(folder.constData(), 0777), 0);
    const QByteArray name = app()->blockServerName().toLatin1() + suffix.toLatin1();
    const QByteArray entry = folder + '/' + name;
    QCOMPARE(::mkdir(entry.constData(), 0755), 0);
    if (!empty) {
        QFile file(QFile::decodeName(entry + "/theirs"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }
    if (owner == QLatin1String("nobody")) {
        if (!empty)
            QCOMPARE(::chown(QByteArray(entry + "/theirs").constData(), other->pw_uid, other->pw_gid), 0);
        QCOMPARE(::chown(entry.constData(), other->pw_uid, other->pw_gid), 0);
    }

    const QString sessionPath = tempDir.filePath(QStringLiteral("session"));
    auto primary = startChild(QStringLiteral("serve"), QStringLiteral("quit"), { sessionPath },
        tempDir.path(), {}, true);
    QCOMPARE(readLine(primary.get()), QStringLiteral("primary 0"));
    auto sender = startChild(QStringLiteral("send"), QStringLiteral("patient"),
        { QStringLiteral("URL:handed") }, tempDir.path(), {}, true);
    QCOMPARE(readLine(sender.get()), QStringLiteral("secondary 1"));
    QVERIFY2(readLine(sender.get()) == QLatin1String("sent 1"),
        sender->readAllStandardError().constData());
    QVERIFY(waitForEnd(sender.get()));
    QCOMPARE(sender->exitCode(), 0);
    const QByteArray senderErrors = sender->readAllStandardError();
    QVERIFY2(!senderErrors.contains("going on without"), senderErrors.constData());

    // What is at the name now is the primary's own.
    struct stat info = {};
    QCOMPARE(::lstat(entry.constData(), &info), 0);
    QCOMPARE(info.st_uid, ::geteuid());
    if (suffix.isEmpty()) {
        QVERIFY2(S_ISSOCK(info.st_mode), qPrintable(QString::number(info.st_mode, 8)));
    } else {
        QVERIFY2(S_ISREG(info.st_mode), qPrintable(QString::number(info.st_mode, 8)));
    }
    if (suffix == QLatin1String(".lock")) {
        const int fd = ::open(entry.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        QVERIFY(fd >= 0);
        struct flock probe = {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        probe.l_start = 1; // the primary's lock
        probe.l_len = 1;
        const int result = ::fcntl(fd, F_OFD_GETLK, &probe);
        ::close(fd);
        QCOMPARE(result, 0);
        QVERIFY2(probe.l_type != F_UNLCK, "the primary holds no lock on the lock file");
    }

    // An empty folder that was in the way is gone; one that holds something
    // lies beside the name, whole.
    QDir instances(QFile::decodeName(folder));
    const QStringList aside = instances.entryList(
        { QString::fromLatin1(name) + QStringLiteral(".aside-*") }, QDir::Dirs | QDir::Hidden);
    QCOMPARE(aside.size(), empty ? 0 : 1);
    if (!empty)
        QVERIFY(QFileInfo::exists(instances.filePath(aside.first() + QStringLiteral("/theirs"))));

    QVERIFY(signalChild(primary.get()));
    QVERIFY(waitForEnd(primary.get()));
    const QByteArray errors = primary->readAllStandardError();
    QVERIFY2(!errors.contains("Cannot listen") && !errors.contains("going on without"),
        errors.constData());
    QFile session(sessionPath);
    QVERIFY(session.open(QIODevice::ReadOnly));
    QCOMPARE(session.readAll(), QByteArray("URL:handed"));
    // The test's own clean-up removes what was set aside.
}

void SingleApplicationTest::serverWithoutProc_data()
{
    // The length of the folder the children's temporary folder is made in:
    // the socket's path passes the 107 bytes of a socket's address from a
    // folder of 47 characters on, as on a build machine whose TMPDIR is
    // that long.
    QTest::addColumn<int>("length");
    QTest::newRow("the test's temporary folder") << 0;
    QTest::newRow("a folder of 47 characters") << 47;
    QTest::newRow("a folder of 3,960 characters") << 3960;
}

void SingleApplicationTest::serverWithoutProc()
{
    QFETCH(int, length);

    // Where nothing is mounted on /proc, the primary still listens and a
    // later start reaches it, however long the temporary folder's path.
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("The address sanitizer's leak check reads /proc when a child ends");
#endif
    if (!mountNamespaces())
        QSKIP("Needs mount namespaces of its own for the children (unshare --mount, as root),"
              " to hide /proc from them");
    QTemporaryDir base(QDir::tempPath() + QStringLiteral("/noproc-base-XXXXXX"));
    QVERIFY(base.isValid());
    const QString folder = deepFolder(base.path(), length);
    QVERIFY(folder.size() >= length);
    QVERIFY(QDir().mkpath(folder));
    QTemporaryDir tempDir(folder + QStringLiteral("/noproc-XXXXXX"));
    QVERIFY(tempDir.isValid());
    m_mountSetup = QStringLiteral("mount -t tmpfs none /proc");
    const auto plain = qScopeGuard([this] { m_mountSetup.clear(); });

    const QString sessionPath = tempDir.filePath(QStringLiteral("session"));
    auto primary = startChild(
        QStringLiteral("serve"), QStringLiteral("quit"), { sessionPath }, tempDir.path(), {}, true);
    QCOMPARE(readLine(primary.get()), QStringLiteral("primary 0"));
    auto sender = startChild(QStringLiteral("send"), QStringLiteral("patient"),
        { QStringLiteral("URL:handed") }, tempDir.path(), {}, true);
    QCOMPARE(readLine(sender.get()), QStringLiteral("secondary 1"));
    QVERIFY2(readLine(sender.get()) == QLatin1String("sent 1"),
        sender->readAllStandardError().constData());
    QVERIFY(waitForEnd(sender.get()));
    QVERIFY2(sender->exitCode() == 0, sender->readAllStandardError().constData());
    QVERIFY(signalChild(primary.get()));
    QVERIFY(waitForEnd(primary.get()));
    const QByteArray errors = primary->readAllStandardError();
    QVERIFY2(!errors.contains("Cannot listen"), errors.constData());
    QFile session(sessionPath);
    QVERIFY(session.open(QIODevice::ReadOnly));
    QCOMPARE(session.readAll(), QByteArray("URL:handed"));
}

void SingleApplicationTest::unwritableTempFolder()
{
    // A temporary folder that is there but cannot be written to is treated
    // as a missing one: the starts meet in the system's temporary folder.
    QTemporaryDir tempDir(QDir::tempPath() + QStringLiteral("/unwritable-XXXXXX"));
    QVERIFY(tempDir.isValid());
    const QString unwritable = tempDir.filePath(QStringLiteral("readonly"));
    QVERIFY(QDir().mkpath(unwritable));
    std::unique_ptr<SharedMounts> mounts;
    if (::geteuid() != 0) {
        QCOMPARE(::chmod(QFile::encodeName(unwritable).constData(), 0500), 0);
    } else if (SharedMounts::possible()) {
        // The folder's mode does not stop root: a read-only mount does. The
        // children share it, and a system's temporary folder of their own.
        mounts = std::make_unique<SharedMounts>(
            QStringLiteral("mount -t tmpfs -o ro none '%1'").arg(unwritable), true);
        QVERIFY(mounts->isValid());
        m_sharedMounts = mounts.get();
    } else {
        QSKIP("Needs mount namespaces of its own for the children (unshare --mount), to make a"
              " folder that root cannot write to");
    }
    // Without a namespace, the starts meet in the system's temporary
    // folder, where the lock file stays behind.
    const auto removeLockFile = qScopeGuard([&mounts] {
        if (!mounts)
            QFile::remove(SharedMounts::systemInstances() + QLatin1Char('/')
                + app()->blockServerName() + QStringLiteral(".lock"));
    });

    const QString sessionPath = tempDir.filePath(QStringLiteral("session"));
    auto primary = startChild(
        QStringLiteral("serve"), QStringLiteral("quit"), { sessionPath }, unwritable, {}, true);
    QCOMPARE(readLine(primary.get()), QStringLiteral("primary 0"));
    auto sender = startChild(QStringLiteral("send"), QStringLiteral("patient"),
        { QStringLiteral("URL:handed") }, unwritable);
    QCOMPARE(readLine(sender.get()), QStringLiteral("secondary 1"));
    QCOMPARE(readLine(sender.get()), QStringLiteral("sent 1"));
    QVERIFY(waitForEnd(sender.get()));
    QCOMPARE(sender->exitCode(), 0);
    QVERIFY(signalChild(primary.get()));
    QVERIFY(waitForEnd(primary.get()));
    const QByteArray errors = primary->readAllStandardError();
    QVERIFY2(errors.contains("cannot be written to"), errors.constData());
    QFile session(sessionPath);
    QVERIFY(session.open(QIODevice::ReadOnly));
    QCOMPARE(session.readAll(), QByteArray("URL:handed"));
}

void SingleApplicationTest::fullTempFolder_data()
{
    // A file system of its own for the temporary folder, filled up: no
    // block is left for a file's bytes, or no inode for a new file or folder.
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("fill");
    // When it is full: for both starts; for the second only (the first
    // serves from it); for the first only (emptied before the second).
    QTest::addColumn<QString>("full");
    const QString block = QStringLiteral("dd if=/dev/zero of=\"$d/fill\" bs=4096 2>/dev/null");
    const QString inode
        = QStringLiteral("(i=0; while : >\"$d/f$i\"; do i=$((i+1)); done) 2>/dev/null");
    for (const QString &full : { QStringLiteral("for both starts"),
             QStringLiteral("for the second start"), QStringLiteral("for the first start") }) {
        QTest::newRow(qPrintable(QStringLiteral("no free block, ") + full))
            << "size=64k" << block << full;
        QTest::newRow(qPrintable(QStringLiteral("no free inode, ") + full))
            << "nr_inodes=8" << inode << full;
    }
}

void SingleApplicationTest::fullTempFolder()
{
    QFETCH(QString, options);
    QFETCH(QString, fill);
    QFETCH(QString, full);

    // A temporary folder where nothing can be made for want of room is
    // treated as one that cannot be written to: the starts meet in the
    // system's temporary folder. Whatever its room does between two starts,
    // the second meets the first where it serves.
    if (!SharedMounts::possible())
        QSKIP("Needs mount namespaces of its own for the children (unshare --mount), to give"
              " them one full file system");
    QTemporaryDir tempDir(QDir::tempPath() + QStringLiteral("/full-XXXXXX"));
    QVERIFY(tempDir.isValid());
    const QString folder = tempDir.filePath(QStringLiteral("full"));
    QVERIFY(QDir().mkpath(folder));
    const QString filling = QStringLiteral("d='%1' && { %2; true; }").arg(folder, fill);
    const bool fullFirst = full != QLatin1String("for the second start");
    SharedMounts mounts(
        QStringLiteral("mount -t tmpfs -o %1 none '%2'%3")
            .arg(options, folder, fullFirst ? QStringLiteral(" && ") + filling : QString()),
        true);
    QVERIFY(mounts.isValid());
    m_sharedMounts = &mounts;

    const QString sessionPath = tempDir.filePath(QStringLiteral("session"));
    auto primary = startChild(
        QStringLiteral("serve"), QStringLiteral("quit"), { sessionPath }, folder, {}, true);
    QCOMPARE(readLine(primary.get()), QStringLiteral("primary 0"));
    const QString serving = (fullFirst ? SharedMounts::systemInstances() : instanceDir(folder))
        + QLatin1Char('/') + app()->blockServerName();
    struct stat socket = {};
    QVERIFY2(::lstat(QFile::encodeName(mounts.inside(serving)).constData(), &socket) == 0
            && S_ISSOCK(socket.st_mode),
        qPrintable(serving));
    if (full == QLatin1String("for the second start"))
        QVERIFY(mounts.run(filling));
    else if (full == QLatin1String("for the first start"))
        QVERIFY(mounts.run(QStringLiteral("rm -f '%1'/fill '%1'/f*").arg(folder)));

    auto sender = startChild(QStringLiteral("send"), QStringLiteral("patient"),
        { QStringLiteral("URL:handed") }, folder, {}, true);
    QVERIFY2(readLine(sender.get()) == QLatin1String("secondary 1"),
        sender->readAllStandardError().constData());
    QCOMPARE(readLine(sender.get()), QStringLiteral("sent 1"));
    QVERIFY(waitForEnd(sender.get()));
    QCOMPARE(sender->exitCode(), 0);
    QVERIFY(signalChild(primary.get()));
    QVERIFY(waitForEnd(primary.get()));
    const QByteArray errors = primary->readAllStandardError();
    QVERIFY2(errors.contains("has no room") == fullFirst, errors.constData());
    QFile session(sessionPath);
    QVERIFY(session.open(QIODevice::ReadOnly));
    QCOMPARE(session.readAll(), QByteArray("URL:handed"));
}

void SingleApplicationTest::instancesFolderOfAnotherUser_data()
{
    // What holds the instances' folder's name in the temporary folder: in a
    // shared temporary folder anyone can make it first.
    QTest::addColumn<QString>("found");
    // The runtime folder the environment names: one of the user's alone,
    // or one open to others, which is no place for the instances' folder.
    QTest::addColumn<bool>("ownRuntime");
    const QStringList found { QStringLiteral("another user's folder"),
        QStringLiteral("another user's folder open to all"), QStringLiteral("another user's file"),
        QStringLiteral("a link to a folder of the owner's"), QStringLiteral("a link to nowhere"),
        QStringLiteral("a file of the owner's") };
    for (const QString &entry : found)
        QTest::newRow(qPrintable(entry)) << entry << true;
    for (const QString &entry : { found.first(), found.at(3) }) {
        QTest::newRow(qPrintable(entry + QStringLiteral(", a runtime folder open to others")))
            << entry << false;
    }
}

void SingleApplicationTest::instancesFolderOfAnotherUser()
{
    QFETCH(QString, found);
    QFETCH(bool, ownRuntime);
    const passwd *other = ::getpwnam("nobody");
    if (found.startsWith(QLatin1String("another user's"))
        && (::geteuid() != 0 || !other || other->pw_uid == ::geteuid()))
        QSKIP("Needs root and the user nobody, to give an entry to another user");

    // The start serves from a folder only this user can have, leaving the
    // entry as it is; a later start hands over to it, and so does one after
    // the entry has gone: every start meets the one that serves.
    QTemporaryDir tempDir(QDir::tempPath() + QStringLiteral("/taken-XXXXXX"));
    QVERIFY(tempDir.isValid());
    const QByteArray entry = QFile::encodeName(instanceDir(tempDir.path()));
    const QString runtime = tempDir.filePath(QStringLiteral("run"));
    const QString cache = tempDir.filePath(QStringLiteral("cache"));
    QVERIFY(QDir().mkpath(runtime));
    QCOMPARE(::chmod(QFile::encodeName(runtime).constData(), ownRuntime ? 0700 : 0755), 0);
    const QString meeting
        = (ownRuntime ? runtime
                      : cache + QStringLiteral("/kelvra-runtime-") + QString::number(::geteuid()))
        + QStringLiteral("/kelvra-") + QString::number(::geteuid());
    const QStringList environment = { QStringLiteral("XDG_RUNTIME_DIR=") + runtime,
        QStringLiteral("XDG_CACHE_HOME=") + cache };

    const QByteArray elsewhere = QFile::encodeName(tempDir.filePath(QStringLiteral("elsewhere")));
    if (found.endsWith(QLatin1String("folder")) || found.endsWith(QLatin1String("open to all"))) {
        QCOMPARE(::mkdir(entry.constData(), 0700), 0);
        QCOMPARE(
            ::chmod(entry.constData(), found.endsWith(QLatin1String("to all")) ? 0777 : 0700), 0);
    } else if (found.endsWith(QLatin1String("file"))) {
        QFile file(QFile::decodeName(entry));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write("kept"), qint64(4));
    } else if (found == QLatin1String("a link to nowhere")) {
        QCOMPARE(::symlink(elsewhere.constData(), entry.constData()), 0);
    } else {
        QCOMPARE(::mkdir(elsewhere.constData(), 0700), 0);
        QCOMPARE(::symlink(elsewhere.constData(), entry.constData()), 0);
    }
    if (found.startsWith(QLatin1String("another user's")))
        QCOMPARE(::lchown(entry.constData(), other->pw_uid, other->pw_gid), 0);
    struct stat before = {};
    QCOMPARE(::lstat(entry.constData(), &before), 0);
    const auto unchanged = [&] {
        struct stat after = {};
        if (::lstat(entry.constData(), &after) != 0 || after.st_ino != before.st_ino
            || after.st_uid != before.st_uid || after.st_mode != before.st_mode
            || after.st_size != before.st_size)
            return false;
        // Nothing was made in it, nor through the link.
        for (const QByteArray &folder : { entry, elsewhere }) {
            const QDir inside(QFile::decodeName(folder));
            if (inside.exists()
                && !inside
                        .entryList(
                            QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot)
                        .isEmpty())
                return false;
        }
        return true;
    };

    const QString sessionPath = tempDir.filePath(QStringLiteral("session"));
    auto primary = startChild(QStringLiteral("serve"), QStringLiteral("quit"), { sessionPath },
        tempDir.path(), environment, true);
    const QString role = readLine(primary.get());
    QByteArray errors = primary->readAllStandardError();
    QVERIFY2(role == QLatin1String("primary 0"), errors.constData());
    struct stat socket = {};
    QVERIFY2(
        ::lstat(
            QFile::encodeName(meeting + QLatin1Char('/') + app()->blockServerName()).constData(),
            &socket)
                == 0
            && S_ISSOCK(socket.st_mode),
        qPrintable(meeting));
    auto sender = startChild(QStringLiteral("send"), QStringLiteral("patient"),
        { QStringLiteral("URL:handed") }, tempDir.path(), environment, true);
    QCOMPARE(readLine(sender.get()), QStringLiteral("secondary 1"));
    QVERIFY2(readLine(sender.get()) == QLatin1String("sent 1"),
        sender->readAllStandardError().constData());
    QVERIFY(waitForEnd(sender.get()));
    QCOMPARE(sender->exitCode(), 0);
    QVERIFY(unchanged());

    // The entry goes: the starts still meet the one that serves.
    if (S_ISDIR(before.st_mode))
        QCOMPARE(::rmdir(entry.constData()), 0);
    else
        QCOMPARE(::unlink(entry.constData()), 0);
    auto later = startChild(QStringLiteral("send"), QStringLiteral("patient"),
        { QStringLiteral("URL:later") }, tempDir.path(), environment, true);
    QCOMPARE(readLine(later.get()), QStringLiteral("secondary 2"));
    QVERIFY2(readLine(later.get()) == QLatin1String("sent 1"),
        later->readAllStandardError().constData());
    QVERIFY(waitForEnd(later.get()));
    QCOMPARE(later->exitCode(), 0);

    QVERIFY(signalChild(primary.get()));
    QVERIFY(waitForEnd(primary.get()));
    errors += primary->readAllStandardError();
    QVERIFY2(primary->exitCode() == 143, errors.constData());
    QVERIFY2(errors.contains("holds the name"), errors.constData());
    QFile session(sessionPath);
    QVERIFY(session.open(QIODevice::ReadOnly));
    QCOMPARE(session.readAll(), QByteArray("URL:handed\nURL:later"));
}

namespace {

// Gives a new folder at `path` to the user nobody, as another user makes
// the instances' folder's name first in a shared temporary folder; empty,
// or why it cannot be.
QString giveFolderToAnother(const QByteArray &path)
{
    const passwd *other = ::getpwnam("nobody");
    if (::geteuid() != 0 || !other || other->pw_uid == ::geteuid())
        return QStringLiteral("Needs root and the user nobody, to give an entry to another user");
    if (::mkdir(path.constData(), 0700) != 0
        || ::chown(path.constData(), other->pw_uid, other->pw_gid) != 0)
        return QStringLiteral("Cannot give %1 to another user: %2")
            .arg(QFile::decodeName(path), qt_error_string(errno));
    return QString();
}

// The variables with "%T" for the test's folder.
QStringList inFolder(const QStringList &variables, const QString &folder)
{
    QStringList result;
    for (const QString &variable : variables)
        result << QString(variable).replace(QStringLiteral("%T"), folder);
    return result;
}

} // namespace

void SingleApplicationTest::startsWithOtherFoldersMeet_data()
{
    // The environment of the browser that serves, and of a later start,
    // differing in a variable that moves the instances' folder but not the
    // profiles (the data folder is the same): a terminal's and a desktop
    // program's, an ssh or cron session's and the desktop's.
    QTest::addColumn<QStringList>("served");
    QTest::addColumn<QStringList>("started");
    // Another user's folder holds the instances' folder's name in %T/a.
    QTest::addColumn<bool>("nameTaken");
    const QString withoutRuntime = QStringLiteral("XDG_RUNTIME_DIR");
    const struct
    {
        const char *name;
        QStringList one;
        QStringList other;
        bool nameTaken;
    } rows[] = {
        { "TMPDIR differs", { QStringLiteral("TMPDIR=%T/a") }, { QStringLiteral("TMPDIR=%T/b") },
            false },
        { "TMPDIR set and unset", { QStringLiteral("TMPDIR=%T/a") }, { QStringLiteral("TMPDIR") },
            false },
        { "runtime folder set and unset, the name taken",
            { QStringLiteral("TMPDIR=%T/a"), QStringLiteral("XDG_RUNTIME_DIR=%T/run"),
                QStringLiteral("XDG_CACHE_HOME=%T/cache") },
            { QStringLiteral("TMPDIR=%T/a"), withoutRuntime,
                QStringLiteral("XDG_CACHE_HOME=%T/cache") },
            true },
        { "cache folder differs without a runtime folder, the name taken",
            { QStringLiteral("TMPDIR=%T/a"), withoutRuntime,
                QStringLiteral("XDG_CACHE_HOME=%T/cache") },
            { QStringLiteral("TMPDIR=%T/a"), withoutRuntime,
                QStringLiteral("XDG_CACHE_HOME=%T/cache2") },
            true },
        { "home differs with the same data folder, the name taken",
            { QStringLiteral("TMPDIR=%T/a"), withoutRuntime, QStringLiteral("XDG_CACHE_HOME"),
                QStringLiteral("HOME=%T/home") },
            { QStringLiteral("TMPDIR=%T/a"), withoutRuntime, QStringLiteral("XDG_CACHE_HOME"),
                QStringLiteral("HOME=%T/home2") },
            true },
    };
    for (const auto &row : rows) {
        QTest::newRow(row.name) << row.one << row.other << row.nameTaken;
        QTest::newRow(qPrintable(QLatin1String(row.name) + QStringLiteral(", the other way")))
            << row.other << row.one << row.nameTaken;
    }
}

void SingleApplicationTest::startsWithOtherFoldersMeet()
{
    QFETCH(QStringList, served);
    QFETCH(QStringList, started);
    QFETCH(bool, nameTaken);

    // Whatever folder each was given, the later start hands its request to
    // the browser that serves: it never serves beside it.
    QTemporaryDir tempDir(QDir::tempPath() + QStringLiteral("/meet-XXXXXX"));
    QVERIFY(tempDir.isValid());
    const QString folder = tempDir.path();
    for (const char *name : { "a", "b", "run", "cache", "cache2", "home", "home2", "data" })
        QVERIFY(QDir(folder).mkpath(QString::fromLatin1(name)));
    QCOMPARE(
        ::chmod(QFile::encodeName(tempDir.filePath(QStringLiteral("run"))).constData(), 0700), 0);
    if (nameTaken) {
        const QString problem = giveFolderToAnother(
            QFile::encodeName(instanceDir(tempDir.filePath(QStringLiteral("a")))));
        if (!problem.isEmpty())
            QSKIP(qPrintable(problem));
    }
    const QString data
        = QStringLiteral("XDG_DATA_HOME=") + tempDir.filePath(QStringLiteral("data"));

    const QString sessionPath = tempDir.filePath(QStringLiteral("session"));
    auto primary = startChild(QStringLiteral("serve"), QStringLiteral("quit"), { sessionPath },
        QString(), inFolder(served, folder) << data, true);
    QByteArray errors;
    const QString role = readLine(primary.get());
    errors += primary->readAllStandardError();
    QVERIFY2(role == QLatin1String("primary 0"), errors.constData());

    auto sender = startChild(QStringLiteral("send"), QStringLiteral("patient"),
        { QStringLiteral("URL:handed") }, QString(), inFolder(started, folder) << data, true);
    const QString senderRole = readLine(sender.get());
    const QString sent = readLine(sender.get());
    QVERIFY(waitForEnd(sender.get()));
    const QByteArray senderErrors = sender->readAllStandardError();
    QVERIFY2(senderRole.startsWith(QLatin1String("secondary ")),
        qPrintable(QStringLiteral("The later start was \"%1\": %2")
                       .arg(senderRole, QString::fromUtf8(senderErrors))));
    QVERIFY2(sent == QLatin1String("sent 1"), senderErrors.constData());
    QCOMPARE(sender->exitCode(), 0);

    QVERIFY(signalChild(primary.get()));
    QVERIFY(waitForEnd(primary.get()));
    errors += primary->readAllStandardError();
    QVERIFY2(primary->exitCode() == 143, errors.constData());
    QFile session(sessionPath);
    QVERIFY(session.open(QIODevice::ReadOnly));
    QCOMPARE(session.readAll(), QByteArray("URL:handed"));
}

void SingleApplicationTest::startWhileThePrimaryDoesNotListen_data()
{
    QTest::addColumn<QString>("moment");
    QTest::newRow("before its first listen") << QStringLiteral("first");
    QTest::newRow("its socket removed, not noticed yet") << QStringLiteral("removed");
    QTest::newRow("between two listens") << QStringLiteral("between");
}

void SingleApplicationTest::startWhileThePrimaryDoesNotListen()
{
    QFETCH(QString, moment);

    // A browser that serves but does not listen at this moment, reached by
    // a start with another temporary folder: the start never takes itself
    // for the first, and hands over once it listens.
    QTemporaryDir tempDir(QDir::tempPath() + QStringLiteral("/quiet-XXXXXX"));
    QVERIFY(tempDir.isValid());
    QVERIFY(QDir(tempDir.path()).mkpath(QStringLiteral("a")));
    QVERIFY(QDir(tempDir.path()).mkpath(QStringLiteral("b")));
    const QString data
        = QStringLiteral("XDG_DATA_HOME=") + tempDir.filePath(QStringLiteral("data"));
    StartHooks primaryHooks;
    StartHooks senderHooks;
    QVERIFY(primaryHooks.folder.isValid() && senderHooks.folder.isValid());
    const QString pause = moment == QLatin1String("first") ? QStringLiteral("primary-chosen")
        : moment == QLatin1String("between")               ? QStringLiteral("listen-again")
                                                           : QString();
    const QString sessionPath = tempDir.filePath(QStringLiteral("session"));
    auto primary = startChild(QStringLiteral("serve"), QStringLiteral("quit"), { sessionPath },
        tempDir.filePath(QStringLiteral("a")), primaryHooks.environment(pause) << data, true);
    QByteArray errors;
    const auto primaryErrors = [&] {
        errors += primary->readAllStandardError();
        return errors;
    };
    if (moment == QLatin1String("first")) {
        QVERIFY2(waitFor([&] { return primaryHooks.reached(pause); }, 20000),
            primaryErrors().constData());
    } else {
        QCOMPARE(readLine(primary.get()), QStringLiteral("primary 0"));
        const QString socket = instanceDir(tempDir.filePath(QStringLiteral("a"))) + QLatin1Char('/')
            + app()->blockServerName();
        QVERIFY(QFile::remove(socket));
        if (moment == QLatin1String("between"))
            QVERIFY2(waitFor([&] { return primaryHooks.reached(pause); }, 20000),
                primaryErrors().constData());
    }

    auto sender = startChild(QStringLiteral("send"), QStringLiteral("patient"),
        { QStringLiteral("URL:handed") }, tempDir.filePath(QStringLiteral("b")),
        senderHooks.environment() << data, true);
    if (moment == QLatin1String("first")) {
        // It waits for the primary's turn to end.
        const bool waits = waitFor(
            [&] {
                return senderHooks.reached(QStringLiteral("meeting-busy")) || sender->canReadLine()
                    || sender->state() == QProcess::NotRunning;
            },
            20000);
        QVERIFY2(waits && senderHooks.reached(QStringLiteral("meeting-busy")),
            qPrintable(QStringLiteral("The later start did not wait for the first: %1 %2")
                           .arg(QString::fromUtf8(sender->readAll()),
                               QString::fromUtf8(sender->readAllStandardError()))));
        QVERIFY(primaryHooks.release(pause));
        QCOMPARE(readLine(primary.get()), QStringLiteral("primary 0"));
    }
    const QString role = readLine(sender.get());
    QVERIFY2(role.startsWith(QLatin1String("secondary ")),
        qPrintable(QStringLiteral("The later start was \"%1\": %2")
                       .arg(role, QString::fromUtf8(sender->readAllStandardError()))));
    if (moment == QLatin1String("between"))
        QVERIFY(primaryHooks.release(pause));
    QVERIFY2(readLine(sender.get()) == QLatin1String("sent 1"),
        sender->readAllStandardError().constData());
    QVERIFY(waitForEnd(sender.get()));
    QCOMPARE(sender->exitCode(), 0);

    QVERIFY(signalChild(primary.get()));
    QVERIFY(waitForEnd(primary.get()));
    QVERIFY2(primary->exitCode() == 143, primaryErrors().constData());
    QFile session(sessionPath);
    QVERIFY(session.open(QIODevice::ReadOnly));
    QCOMPARE(session.readAll(), QByteArray("URL:handed"));
}

void SingleApplicationTest::folderTakenAsAStartLooks()
{
    // Another user makes the instances' folder's name between the start's
    // look at it and its open: the start goes on in the runtime folder,
    // never to a box, and a later start meets it there.
    QTemporaryDir tempDir(QDir::tempPath() + QStringLiteral("/race-XXXXXX"));
    QVERIFY(tempDir.isValid());
    const QString runtime = tempDir.filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkpath(runtime));
    QCOMPARE(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
    const QStringList environment = { QStringLiteral("XDG_RUNTIME_DIR=") + runtime };
    StartHooks hooks;
    QVERIFY(hooks.folder.isValid());
    const QString sessionPath = tempDir.filePath(QStringLiteral("session"));
    auto primary = startChild(QStringLiteral("serve"), QStringLiteral("quit"), { sessionPath },
        tempDir.path(), hooks.environment(QStringLiteral("chosen")) + environment, true);
    QByteArray errors;
    QVERIFY2(
        waitFor([&] { return hooks.reached(QStringLiteral("chosen")) || primary->canReadLine(); },
            20000)
            && hooks.reached(QStringLiteral("chosen")),
        "The start was not held between its look at the folder and its open");
    const QString problem = giveFolderToAnother(QFile::encodeName(instanceDir(tempDir.path())));
    QVERIFY(hooks.release(QStringLiteral("chosen")));
    if (!problem.isEmpty())
        QSKIP(qPrintable(problem));
    const QString role = readLine(primary.get());
    errors += primary->readAllStandardError();
    QVERIFY2(role == QLatin1String("primary 0"), errors.constData());
    QVERIFY(QFileInfo::exists(instanceDir(runtime) + QLatin1Char('/') + app()->blockServerName()));

    auto sender = startChild(QStringLiteral("send"), QStringLiteral("patient"),
        { QStringLiteral("URL:handed") }, tempDir.path(), environment, true);
    QVERIFY(readLine(sender.get()).startsWith(QLatin1String("secondary ")));
    QVERIFY2(readLine(sender.get()) == QLatin1String("sent 1"),
        sender->readAllStandardError().constData());
    QVERIFY(waitForEnd(sender.get()));
    QVERIFY(signalChild(primary.get()));
    QVERIFY(waitForEnd(primary.get()));
    errors += primary->readAllStandardError();
    QVERIFY2(primary->exitCode() == 143, errors.constData());
    QFile session(sessionPath);
    QVERIFY(session.open(QIODevice::ReadOnly));
    QCOMPARE(session.readAll(), QByteArray("URL:handed"));
}

void SingleApplicationTest::folderTakenWhileServing()
{
    // A cleaner removes the folder the browser serves from, and another
    // user takes its name: the browser serves from the runtime folder from
    // then on, and later starts find it there.
    QTemporaryDir tempDir(QDir::tempPath() + QStringLiteral("/cleaned-XXXXXX"));
    QVERIFY(tempDir.isValid());
    const QString runtime = tempDir.filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkpath(runtime));
    QCOMPARE(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
    const QStringList environment = { QStringLiteral("XDG_RUNTIME_DIR=") + runtime };
    const QString sessionPath = tempDir.filePath(QStringLiteral("session"));
    auto primary = startChild(QStringLiteral("serve"), QStringLiteral("quit"), { sessionPath },
        tempDir.path(), environment, true);
    QByteArray errors;
    QCOMPARE(readLine(primary.get()), QStringLiteral("primary 0"));
    const QString served = instanceDir(tempDir.path());
    QVERIFY(QDir(served).removeRecursively());
    const QString problem = giveFolderToAnother(QFile::encodeName(served));
    if (!problem.isEmpty())
        QSKIP(qPrintable(problem));

    auto sender = startChild(QStringLiteral("send"), QStringLiteral("patient"),
        { QStringLiteral("URL:handed") }, tempDir.path(), environment, true);
    const QString role = readLine(sender.get());
    QVERIFY2(role.startsWith(QLatin1String("secondary ")),
        qPrintable(QStringLiteral("The later start was \"%1\": %2")
                       .arg(role, QString::fromUtf8(sender->readAllStandardError()))));
    const QString sent = readLine(sender.get());
    QVERIFY(waitForEnd(sender.get()));
    errors += primary->readAllStandardError();
    QVERIFY2(sent == QLatin1String("sent 1"),
        qPrintable(sent + QLatin1Char(' ') + QString::fromUtf8(sender->readAllStandardError())
            + QStringLiteral("\nThe browser: ") + QString::fromUtf8(errors)));
    QVERIFY(signalChild(primary.get()));
    QVERIFY(waitForEnd(primary.get()));
    errors += primary->readAllStandardError();
    QVERIFY2(primary->exitCode() == 143, errors.constData());
    QVERIFY2(errors.contains("is not a folder of this user's own - using"), errors.constData());
    QFile session(sessionPath);
    QVERIFY(session.open(QIODevice::ReadOnly));
    QCOMPARE(session.readAll(), QByteArray("URL:handed"));
}

void SingleApplicationTest::noRoadToTheSocket()
{
    // Where the system allows no road to the running browser's socket, the
    // start says so at once: the browser is not quitting, and its request
    // is not its own to open.
    QTemporaryDir tempDir(QDir::tempPath() + QStringLiteral("/noroad-XXXXXX"));
    QVERIFY(tempDir.isValid());
    const QString sessionPath = tempDir.filePath(QStringLiteral("session"));
    auto primary = startChild(
        QStringLiteral("serve"), QStringLiteral("quit"), { sessionPath }, tempDir.path(), {}, true);
    QCOMPARE(readLine(primary.get()), QStringLiteral("primary 0"));
    auto sender = startChild(QStringLiteral("send"), QStringLiteral("patient"),
        { QStringLiteral("URL:unreached") }, tempDir.path(),
        { QStringLiteral("KELVRA_INSTANCE_ROADS=") }, true);
    QVERIFY(readLine(sender.get()).startsWith(QLatin1String("secondary ")));
    const QString sent = readLine(sender.get());
    QVERIFY(waitForEnd(sender.get()));
    const QByteArray said = sender->readAllStandardError();
    QVERIFY2(sent == QLatin1String("sent 0") && said.contains("allows no road")
            && !said.contains("on its way out") && !said.contains("listens no more"),
        qPrintable(sent + QLatin1Char(' ') + QString::fromUtf8(said)));
    QCOMPARE(primary->state(), QProcess::Running);
    QVERIFY(signalChild(primary.get()));
    QVERIFY(waitForEnd(primary.get()));
    QCOMPARE(primary->exitCode(), 143);
}

void SingleApplicationTest::sendMessageInPrimaryFails()
{
    QSignalSpy received(app(), &SingleApplication::receivedMessage);
    QSignalSpy started(app(), &SingleApplication::instanceStarted);
    QVERIFY(!app()->sendMessage("URL:example.test", 1000));
    QVERIFY(!app()->messageRefused());
    QVERIFY(handOnAfter(received, 0));
    QCOMPARE(received.count(), 1);
    QCOMPARE(started.count(), 0);
}

void SingleApplicationTest::rawConnection_data()
{
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("starts");
    QTest::addColumn<QByteArray>("message");

    const QString name = app()->blockServerName();
    const auto header
        = [&name](char type) { return SingleApplicationPrivate::connectionHeader(name, type, 7); };
    QByteArray badChecksum = header('R');
    badChecksum[badChecksum.size() - 1] = char(badChecksum.at(badChecksum.size() - 1) + 1);
    QString otherName = name;
    otherName[0] = otherName.at(0) == QLatin1Char('x') ? QLatin1Char('y') : QLatin1Char('x');

    QTest::newRow("message") << header('R') + "URL:a" << true << 0 << QByteArray("URL:a");
    QTest::newRow("start notice") << header('N') << true << 1 << QByteArray();
    QTest::newRow("secondary start") << header('S') << true << 1 << QByteArray();
    QTest::newRow("message after a start notice")
        << header('S') + "ACTION:NewTab" << true << 1 << QByteArray("ACTION:NewTab");
    QTest::newRow("wrong checksum") << badChecksum + "URL:a" << false << 0 << QByteArray();
    QTest::newRow("wrong name") << SingleApplicationPrivate::connectionHeader(otherName, 'R', 7)
            + "URL:a" << false << 0
                                << QByteArray();
    QTest::newRow("wrong type") << header('X') + "URL:a" << false << 0 << QByteArray();
    QTest::newRow("type in lower case") << header('r') + "URL:a" << false << 0 << QByteArray();
    QTest::newRow("header cut short") << header('R').left(30) << false << 0 << QByteArray();
    QTest::newRow("silent") << QByteArray() << false << 0 << QByteArray();
    // Never ended, a message of the older kinds gets no more room than one
    // of an acknowledged connection.
    const QByteArray overBound(16 * 1024 * 1024 + 1, 'a');
    QTest::newRow("message over the bound") << header('R') + overBound << false << 0 << QByteArray();
    QTest::newRow("message after a start notice over the bound")
        << header('S') + overBound << false << 1 << QByteArray();
    QTest::newRow("start notice over the bound")
        << header('N') + overBound << false << 1 << QByteArray();
}

void SingleApplicationTest::rawConnection()
{
    QFETCH(QByteArray, written);
    QFETCH(bool, accepted);
    QFETCH(int, starts);
    QFETCH(QByteArray, message);

    QSignalSpy started(app(), &SingleApplication::instanceStarted);
    QSignalSpy received(app(), &SingleApplication::receivedMessage);
    QLocalSocket socket;
    socket.connectToServer(serverPath());
    QVERIFY(socket.waitForConnected(5000));
    socket.write(written);
    socket.flush();

    if (!accepted) {
        // The primary hangs up on it, at the latest when the header's time is up.
        QVERIFY(
            waitFor([&socket] { return socket.state() == QLocalSocket::UnconnectedState; }, 10000));
        QVERIFY(handOnAfter(received, 7));
        QCOMPARE(started.count(), starts);
        QCOMPARE(received.count(), 1);
        return;
    }

    // A connection that says nothing, taken after this one, is closed when
    // its header's time is up, so this one's has passed as well.
    QLocalSocket silent;
    silent.connectToServer(serverPath());
    QVERIFY(silent.waitForConnected(5000));
    QVERIFY(waitFor([&silent] { return silent.state() == QLocalSocket::UnconnectedState; }));
    QCOMPARE(socket.state(), QLocalSocket::ConnectedState);
    // Nothing is handed on while the connection is open.
    QCOMPARE(received.count(), 0);
    socket.disconnectFromServer();
    QVERIFY(handOnAfter(received, 7));
    QCOMPARE(started.count(), starts);
    QCOMPARE(received.count(), message.isEmpty() ? 1 : 2);
    if (!message.isEmpty()) {
        QCOMPARE(received.at(0).at(0).value<quint32>(), 7u);
        QCOMPARE(received.at(0).at(1).toByteArray(), message);
    }
}

void SingleApplicationTest::acknowledgedConnection_data()
{
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<QByteArrayList>("messages");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QByteArray>("answers"); // by default one acknowledgement each

    const QByteArray header
        = SingleApplicationPrivate::connectionHeader(app()->blockServerName(), 'M', 9);
    const auto frame
        = [](const QByteArray &message) { return SingleApplicationPrivate::messageFrame(message); };
    const QByteArray a = frame("URL:a");
    QTest::newRow("one message") << QByteArrayList { header + a } << QByteArrayList { "URL:a" }
                                 << true << QByteArray();
    QTest::newRow("two in one write") << QByteArrayList { header + a + frame("ACTION:NewTab") }
                                      << QByteArrayList { "URL:a", "ACTION:NewTab" } << true
                                      << QByteArray();
    QTest::newRow("length and message in pieces")
        << QByteArrayList { header + a.left(2), a.mid(2, 4), a.mid(6) }
        << QByteArrayList { "URL:a" } << true << QByteArray();
    QTest::newRow("length out of bounds")
        << QByteArrayList { header + QByteArray(4, '\xff') + "URL:a" } << QByteArrayList {}
        << false << QByteArray();
    // The receiver does not act on this one (see below): its sender hears
    // so, and the connection takes the next message as usual.
    QTest::newRow("refused, then taken")
        << QByteArrayList { header + frame("REFUSE:a") + a }
        << QByteArrayList { "REFUSE:a", "URL:a" } << true << QByteArray("\x15\x06");
}

void SingleApplicationTest::acknowledgedConnection()
{
    QFETCH(QByteArrayList, pieces);
    QFETCH(QByteArrayList, messages);
    QFETCH(bool, accepted);
    QFETCH(QByteArray, answers);
    if (answers.isEmpty())
        answers = QByteArray(messages.size(), '\x06');

    // Each message is handed on as soon as it is whole, while the
    // connection stays open, and answered once the receiver has it.
    QSignalSpy received(app(), &SingleApplication::receivedMessage);
    QObject receiver;
    connect(app(), &SingleApplication::receivedMessage, &receiver,
        [](quint32, const QByteArray &message) {
            if (message.startsWith("REFUSE:"))
                app()->refuseMessage();
        });
    QLocalSocket socket;
    socket.connectToServer(serverPath());
    QVERIFY(socket.waitForConnected(5000));
    for (const QByteArray &piece : qAsConst(pieces)) {
        socket.write(piece);
        socket.flush();
        QTest::qWait(30);
    }

    if (!accepted) {
        QVERIFY(
            waitFor([&socket] { return socket.state() == QLocalSocket::UnconnectedState; }, 10000));
        QCOMPARE(socket.bytesAvailable(), qint64(0));
        QCOMPARE(received.count(), 0);
        return;
    }
    QVERIFY(waitFor([&] { return socket.bytesAvailable() >= messages.size(); }));
    QCOMPARE(socket.readAll(), answers);
    QCOMPARE(received.count(), messages.size());
    for (int i = 0; i < messages.size(); ++i) {
        QCOMPARE(received.at(i).at(0).value<quint32>(), 9u);
        QCOMPARE(received.at(i).at(1).toByteArray(), messages.at(i));
    }
    QCOMPARE(socket.state(), QLocalSocket::ConnectedState);
}

void SingleApplicationTest::messagesWaitForAReceiver()
{
    // Before the browser listens (it starts listening once its first window
    // is up), a message waits, and its sender hears nothing yet. A message
    // whose sender gave up before then is not acted on: the sender said it
    // did not go.
    const QByteArray header
        = SingleApplicationPrivate::connectionHeader(app()->blockServerName(), 'M', 5);
    QLocalSocket waiting;
    waiting.connectToServer(serverPath());
    QVERIFY(waiting.waitForConnected(5000));
    waiting.write(header + SingleApplicationPrivate::messageFrame("URL:waits"));
    QLocalSocket givesUp;
    givesUp.connectToServer(serverPath());
    QVERIFY(givesUp.waitForConnected(5000));
    givesUp.write(header + SingleApplicationPrivate::messageFrame("URL:gave up"));
    givesUp.flush();
    // Both are read whole, and neither sender hears anything.
    SingleApplicationPrivate *primary = instance();
    QVERIFY(primary);
    QVERIFY(waitFor([primary] { return primary->waitingMessages() == 2; }));
    QCOMPARE(waiting.bytesAvailable(), qint64(0));
    QCOMPARE(givesUp.bytesAvailable(), qint64(0));
    givesUp.disconnectFromServer();
    QVERIFY(waitFor([primary] { return primary->waitingMessages() == 1; }));

    QSignalSpy received(app(), &SingleApplication::receivedMessage);
    QVERIFY(waitFor([&waiting] { return waiting.bytesAvailable() > 0; }));
    QCOMPARE(waiting.readAll(), QByteArray("\x06"));
    QCOMPARE(primary->waitingMessages(), 0);
    QCOMPARE(received.count(), 1);
    QCOMPARE(received.at(0).at(1).toByteArray(), QByteArray("URL:waits"));
}

void SingleApplicationTest::heldMessagesAreAnsweredAtOnce()
{
    // While a start waits for the person on its way to its windows, each
    // message is answered as it comes and held: its sender may end. The
    // windows there, they are acted on in the order they came, those of a
    // sender that has gone too.
    QSignalSpy received(app(), &SingleApplication::receivedMessage);
    app()->holdMessages();
    auto release = qScopeGuard([] { app()->releaseMessages(); });
    const QString name = app()->blockServerName();
    QLocalSocket sender;
    sender.connectToServer(serverPath());
    QVERIFY(sender.waitForConnected(5000));
    sender.write(SingleApplicationPrivate::connectionHeader(name, 'M', 6)
        + SingleApplicationPrivate::messageFrame("URL:first")
        + SingleApplicationPrivate::messageFrame("URL:second"));
    QVERIFY(waitFor([&sender] { return sender.bytesAvailable() >= 2; }));
    QCOMPARE(sender.readAll(), QByteArray("\x06\x06"));
    sender.disconnectFromServer();
    QLocalSocket older;
    older.connectToServer(serverPath());
    QVERIFY(older.waitForConnected(5000));
    older.write(SingleApplicationPrivate::connectionHeader(name, 'R', 7) + "URL:third");
    older.disconnectFromServer();

    SingleApplicationPrivate *primary = instance();
    QVERIFY(primary);
    QVERIFY(waitFor([primary] { return primary->waitingMessages() == 3; }));
    QCOMPARE(received.count(), 0);
    release.dismiss();
    app()->releaseMessages();
    QCOMPARE(received.count(), 3);
    QCOMPARE(received.at(0).at(1).toByteArray(), QByteArray("URL:first"));
    QCOMPARE(received.at(1).at(1).toByteArray(), QByteArray("URL:second"));
    QCOMPARE(received.at(2).at(1).toByteArray(), QByteArray("URL:third"));
}

void SingleApplicationTest::olderPrimary()
{
    // A primary of the version before acknowledged connections, running
    // under the same name: it takes the older types only, one message per
    // connection ended by its close, and hangs up on any other header.
    OlderPrimary older;
    const QString error = older.start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QString name = app()->blockServerName();
    QLocalServer &server = older.server;
    const int headerSize = SingleApplicationPrivate::connectionHeader(name, 'R', 0).size();
    QByteArrayList taken;
    int refused = 0;
    connect(&server, &QLocalServer::newConnection, &server, [&] {
        while (QLocalSocket *socket = server.nextPendingConnection()) {
            auto *bytes = new QByteArray;
            connect(socket, &QLocalSocket::readyRead, socket, [=, &refused] {
                *bytes += socket->readAll();
                if (bytes->size() > name.size() && bytes->at(name.size()) != 'R') {
                    ++refused;
                    socket->abort();
                }
            });
            connect(socket, &QLocalSocket::disconnected, socket, [=, &taken] {
                if (socket->isOpen())
                    *bytes += socket->readAll();
                if (bytes->size() > headerSize && bytes->at(name.size()) == 'R')
                    taken << bytes->mid(headerSize);
                delete bytes;
                socket->deleteLater();
            });
        }
    });

    auto sender = startChild(QStringLiteral("send"), QStringLiteral("-"),
        { QStringLiteral("URL:one"), QStringLiteral("URL:two") }, older.tempDir.path());
    QCOMPARE(readLine(sender.get()), QStringLiteral("secondary 1"));
    QCOMPARE(readLine(sender.get()), QStringLiteral("sent 1"));
    QCOMPARE(readLine(sender.get()), QStringLiteral("sent 1"));
    QVERIFY(waitForEnd(sender.get()));
    QCOMPARE(sender->exitCode(), 0);
    QVERIFY(waitFor([&taken] { return taken.size() >= 2; }));
    QCOMPARE(taken, (QByteArrayList { "URL:one", "URL:two" }));
    // The acknowledged kind was tried once, not for every message.
    QCOMPARE(refused, 1);
}

void SingleApplicationTest::olderPrimaryEndingTakesNothing()
{
    // A primary of the version before acknowledged connections, on its way
    // out: its event loop has ended, so it neither acts on a message nor
    // lets go of its connection; it stops listening, and its connections go
    // as it ends. Its sender is not told that the message went.
    OlderPrimary older;
    const QString error = older.start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QString name = app()->blockServerName();
    QLocalServer &server = older.server;
    // The connections of the older kind, held past the test's own event
    // loop as the primary's process holds them.
    std::vector<int> held;
    QByteArray read;
    const auto closeHeld = qScopeGuard([&held] {
        for (int fd : held)
            ::close(fd);
    });
    connect(&server, &QLocalServer::newConnection, &server, [&] {
        while (QLocalSocket *socket = server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, socket, [&held, &read, socket, &name] {
                const QByteArray bytes = socket->peek(name.size() + 1);
                if (bytes.size() <= name.size())
                    return;
                // It hangs up on the acknowledged kind, as it does.
                if (bytes.at(name.size()) != 'R') {
                    socket->abort();
                    return;
                }
                socket->disconnect();
                read = socket->readAll();
                held.push_back(::fcntl(int(socket->socketDescriptor()), F_DUPFD_CLOEXEC, 0));
            });
        }
    });

    auto sender = startChild(QStringLiteral("send"), QStringLiteral("patient"),
        { QStringLiteral("URL:one") }, older.tempDir.path());
    QCOMPARE(readLine(sender.get()), QStringLiteral("secondary 1"));
    // The sender has written it all and ended what it writes.
    QVERIFY(waitFor([&held, &read] {
        if (held.empty())
            return false;
        char buffer[256];
        const ssize_t count = ::recv(held.front(), buffer, sizeof(buffer), MSG_DONTWAIT);
        if (count > 0)
            read.append(buffer, int(count));
        return count == 0;
    }));
    QVERIFY(read.endsWith("URL:one"));
    // It stops listening, then lets go of what it held.
    server.close();
    for (int fd : held)
        ::close(fd);
    held.clear();
    QCOMPARE(readLine(sender.get()), QStringLiteral("sent 0"));
    QVERIFY(waitForEnd(sender.get()));
}

void SingleApplicationTest::idleConnectionsAreBounded()
{
    // Connections that bring a header and half a message and then nothing:
    // beyond the bound the longest idle ones are closed as new ones come,
    // a start still hands over, and the rest are closed once idle too long.
    const int bound = 128;
    const int extra = 8;
    const QByteArray halfMessage
        = SingleApplicationPrivate::connectionHeader(app()->blockServerName(), 'M', 11)
        + SingleApplicationPrivate::messageFrame("URL:never ends").left(10);
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    for (int i = 0; i < bound + extra; ++i) {
        idle.push_back(std::make_unique<QLocalSocket>());
        idle.back()->connectToServer(serverPath());
        QVERIFY(idle.back()->waitForConnected(5000));
        idle.back()->write(halfMessage);
        QVERIFY(idle.back()->waitForBytesWritten(5000));
    }
    const auto closed = [&idle] {
        return int(std::count_if(idle.cbegin(), idle.cend(), [](const auto &socket) {
            return socket->state() == QLocalSocket::UnconnectedState;
        }));
    };
    // Exactly the ones beyond the bound, the first to come (all equally
    // idle since), and long before the idle time is up.
    QVERIFY(waitFor([&] { return closed() >= extra; }));
    QCOMPARE(closed(), extra);
    for (int i = 0; i < int(idle.size()); ++i)
        QCOMPARE(idle.at(size_t(i))->state() == QLocalSocket::UnconnectedState, i < extra);

    QSignalSpy received(app(), &SingleApplication::receivedMessage);
    auto sender = startChild(
        QStringLiteral("send"), QStringLiteral("-"), { QStringLiteral("URL:through") });
    QVERIFY(readLine(sender.get()).startsWith(QLatin1String("secondary ")));
    QCOMPARE(readLine(sender.get()), QStringLiteral("sent 1"));
    QCOMPARE(received.count(), 1);

    QVERIFY(waitFor([&] { return closed() == int(idle.size()); }, 30000));
}

void SingleApplicationTest::serverListensAgain_data()
{
    QTest::addColumn<QString>("flags");
    QTest::newRow("server short of descriptors") << QStringLiteral("quit,fewfiles");
}

void SingleApplicationTest::serverListensAgain()
{
    QFETCH(QString, flags);

    // A primary short of file descriptors: taking one more connection fails,
    // which stops its server. The primary listens again, keeping fewer
    // connections, and a later start hands over to it.
    QTemporaryDir tempDir(QDir::tempPath() + QStringLiteral("/fewfiles-XXXXXX"));
    QVERIFY(tempDir.isValid());
    const QString sessionPath = tempDir.filePath(QStringLiteral("session"));
    auto primary = startChild(QStringLiteral("serve"), flags,
        { sessionPath }, tempDir.path(), {}, true);
    QCOMPARE(readLine(primary.get()), QStringLiteral("primary 0"));

    const QString server = serverPath(tempDir.path());
    const QByteArray halfMessage
        = SingleApplicationPrivate::connectionHeader(app()->blockServerName(), 'M', 11)
        + SingleApplicationPrivate::messageFrame("URL:never ends").left(10);
    QByteArray errors;
    const QByteArray again("Listening for other instances again");
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    // More than the descriptors the primary has left, all at once: the ones
    // it cannot take any more are dropped with its stop, and the ones after
    // that find no server while it is away.
    for (int i = 0; i < 40; ++i) {
        idle.push_back(std::make_unique<QLocalSocket>());
        idle.back()->connectToServer(server);
        if (idle.back()->waitForConnected(5000)) {
            idle.back()->write(halfMessage);
            idle.back()->waitForBytesWritten(5000);
        }
    }
    QVERIFY2(waitFor([&] {
        errors += primary->readAllStandardError();
        return errors.contains(again);
    }, 20000), errors.constData());

    auto sender = startChild(QStringLiteral("send"), QStringLiteral("patient"),
        { QStringLiteral("URL:after") }, tempDir.path());
    QCOMPARE(readLine(sender.get()), QStringLiteral("secondary 1"));
    QCOMPARE(readLine(sender.get()), QStringLiteral("sent 1"));
    QVERIFY(waitForEnd(sender.get()));

    QVERIFY(signalChild(primary.get()));
    QVERIFY(waitForEnd(primary.get()));
    QCOMPARE(primary->exitCode(), 143);
    QFile session(sessionPath);
    QVERIFY(session.open(QIODevice::ReadOnly));
    QCOMPARE(session.readAll(), QByteArray("URL:after"));
}

void SingleApplicationTest::healthyServerKeepsListening()
{
    // A server that never stopped is never taken for stopped. A connection
    // is held open until the primary closes it as idle, after looking at
    // its server every second for the whole idle time.
    QTemporaryDir tempDir(QDir::tempPath() + QStringLiteral("/healthy-XXXXXX"));
    QVERIFY(tempDir.isValid());
    const QString sessionPath = tempDir.filePath(QStringLiteral("session"));
    auto primary = startChild(
        QStringLiteral("serve"), QStringLiteral("quit"), { sessionPath }, tempDir.path(), {}, true);
    QCOMPARE(readLine(primary.get()), QStringLiteral("primary 0"));

    QLocalSocket idle;
    idle.connectToServer(serverPath(tempDir.path()));
    QVERIFY(idle.waitForConnected(5000));
    idle.write(SingleApplicationPrivate::connectionHeader(app()->blockServerName(), 'M', 11));
    QVERIFY(idle.waitForBytesWritten(5000));
    QVERIFY(waitFor([&idle] { return idle.state() == QLocalSocket::UnconnectedState; }, 60000));

    auto sender = startChild(QStringLiteral("send"), QStringLiteral("patient"),
        { QStringLiteral("URL:after") }, tempDir.path());
    QCOMPARE(readLine(sender.get()), QStringLiteral("secondary 1"));
    QCOMPARE(readLine(sender.get()), QStringLiteral("sent 1"));
    QVERIFY(waitForEnd(sender.get()));
    QVERIFY(signalChild(primary.get()));
    QVERIFY(waitForEnd(primary.get()));
    QCOMPARE(primary->exitCode(), 143);
    const QByteArray errors = primary->readAllStandardError();
    QVERIFY2(!errors.contains("The instance server stopped")
            && !errors.contains("Listening for other instances again"),
        errors.constData());
    QFile session(sessionPath);
    QVERIFY(session.open(QIODevice::ReadOnly));
    QCOMPARE(session.readAll(), QByteArray("URL:after"));
}

void SingleApplicationTest::signalHandling_data()
{
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QList<int>>("sent");
    QTest::addColumn<int>("exitCode");

    const QString quit = QStringLiteral("quit");
    QTest::newRow("SIGTERM") << quit << QList<int> { SIGTERM } << 143;
    QTest::newRow("SIGINT") << quit << QList<int> { SIGINT } << 130;
    QTest::newRow("SIGHUP") << quit << QList<int> { SIGHUP } << 129;
    QTest::newRow("SIGTERM with nobody listening")
        << QStringLiteral("-") << QList<int> { SIGTERM } << 143;
    QTest::newRow("SIGTERM after the handlers were reset")
        << QStringLiteral("quit,reinstall") << QList<int> { SIGTERM } << 143;
    QTest::newRow("SIGPIPE is ignored") << quit << QList<int> { SIGPIPE, SIGTERM } << 143;
    QTest::newRow("SIGSEGV") << quit << QList<int> { SIGSEGV } << 128 + SIGSEGV;
    QTest::newRow("SIGABRT") << quit << QList<int> { SIGABRT } << 128 + SIGABRT;
    QTest::newRow("SIGBUS") << quit << QList<int> { SIGBUS } << 128 + SIGBUS;
}

void SingleApplicationTest::signalHandling()
{
    QFETCH(QString, flags);
    QFETCH(QList<int>, sent);
    QFETCH(int, exitCode);

    // A block of their own: this process holds the primary of its own block.
    QTemporaryDir tempDir(QDir::tempPath() + QStringLiteral("/sig-XXXXXX"));
    QVERIFY(tempDir.isValid());

    auto primary = startChild(QStringLiteral("wait"), flags, {}, tempDir.path());
    QCOMPARE(readLine(primary.get()), QStringLiteral("primary 0"));
    // A secondary keeps the block alive, primary flag and all.
    auto secondary = startChild(QStringLiteral("wait"), QStringLiteral("-"), {}, tempDir.path());
    QCOMPARE(readLine(secondary.get()), QStringLiteral("secondary 1"));

    for (int signalNumber : sent)
        QVERIFY(signalChild(primary.get(), signalNumber));
    QVERIFY(waitForEnd(primary.get()));
    QCOMPARE(primary->exitStatus(), QProcess::NormalExit);
    QCOMPARE(primary->exitCode(), exitCode);
    // Both flags were released, whichever way it ended.
    const BlockState block = readBlock(tempDir.path());
    QCOMPARE(block.primaryRunning, 0);
    QCOMPARE(block.primaryLocked, 0);

    // The flag was released: the next start is the primary.
    auto next = startChild(QStringLiteral("send"), QStringLiteral("-"), {}, tempDir.path());
    QCOMPARE(readLine(next.get()), QStringLiteral("primary 0"));
    QVERIFY(waitForEnd(next.get()));
    QCOMPARE(next->exitCode(), 0);

    QVERIFY(signalChild(secondary.get()));
    QVERIFY(waitForEnd(secondary.get()));
    QCOMPARE(secondary->exitStatus(), QProcess::NormalExit);
    QCOMPARE(secondary->exitCode(), 143);
}

// A secondary (or another primary) for the tests above.
//   argv: <program> --singleapp-child <mode> <flags> [messages...]
//   mode "send": report the role, send each message, end.
//   mode "wait": report the role and run until a signal ends the process.
//   mode "serve": as "wait", taking each message as a browser takes a tab,
//       a while per message, and writing the messages it took, one a line,
//       to the file named after the flags once its event loop has ended,
//       as the browser writes its session.
//   mode "alone": no secondaries allowed.
//   flags (comma-separated, "-" for none): notify, quit, reinstall, gate
//   (wait for a line on the standard input before sending), patient (wait
//   for the primary as long as the browser does), private (never the
//   primary), quitmessage ("serve": the message QUIT ends the event loop,
//   and its handling takes longer than one turn of deliveries), fewfiles
//   (a dozen file descriptors left once started).

// The process's working folder.
static QByteArray workingFolder()
{
    char folder[PATH_MAX];
    return ::getcwd(folder, sizeof(folder)) ? QByteArray(folder) : QByteArray();
}

static int childMain(int argc, char **argv)
{
    const QByteArray mode = argv[2];
    const QByteArray refusal = qgetenv(RefusalVariable);
    if (!refusal.isEmpty() && !refuseUnshare(refusal == "ENOSYS" ? ENOSYS : EPERM)) {
        std::fprintf(stderr, "Cannot have unshare() refused with %s\n", refusal.constData());
        return 5;
    }
    // Binding and connecting leave it as it is: a child that ends with 4
    // found it changed.
    const QByteArray folder = workingFolder();
    const auto withFolderKept = [&folder](int result) {
        const QByteArray now = workingFolder();
        if (now == folder)
            return result;
        std::fprintf(stderr, "The working folder changed from %s to %s\n", folder.constData(),
            now.constData());
        return 4;
    };
    const QList<QByteArray> flags = QByteArray(argc > 3 ? argv[3] : "").split(',');
    SingleApplication::Options options = SingleApplication::PerUserInstance;
    if (flags.contains("notify"))
        options |= SingleApplication::NotifySecondaryStart;
    if (flags.contains("private"))
        options |= SingleApplication::SecondaryOnly;

    SingleApplication child(argc, argv, mode != "alone", options, 1000);
    if (flags.contains("quit")) {
        QObject::connect(&child, &SingleApplication::terminationRequested, &child,
            [](int signalNumber) { QCoreApplication::exit(128 + signalNumber); });
    }
    if (flags.contains("reinstall")) {
        // As the web engine does when it starts.
        for (int signalNumber : { SIGTERM, SIGINT, SIGHUP, SIGSEGV, SIGPIPE })
            ::signal(signalNumber, SIG_DFL);
        child.installSignalHandlers();
    }
    if (flags.contains("fewfiles")) {
        int open = 0;
        if (DIR *folder = ::opendir("/proc/self/fd")) {
            while (::readdir(folder))
                ++open;
            ::closedir(folder);
        }
        rlimit limit = {};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = rlim_t(open + 12);
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    std::printf("%s %u\n", child.isPrimary() ? "primary" : "secondary", child.instanceId());
    std::fflush(stdout);

    if (mode == "wait")
        return withFolderKept(child.exec());
    if (mode == "serve") {
        QByteArrayList taken;
        QObject::connect(&child, &SingleApplication::receivedMessage, &child,
            [&taken, &flags](quint32, const QByteArray &message) {
                taken << message;
                if (flags.contains("quitmessage") && message == "QUIT") {
                    QCoreApplication::exit(0);
                    QThread::msleep(150);
                }
                // Far longer than senders take to write, so that a burst's
                // messages wait behind the one being taken, and short
                // enough that a hundred of them take two seconds.
                QThread::msleep(20);
            });
        const int result = child.exec();
        QFile session(QString::fromLocal8Bit(argv[4]));
        if (!session.open(QIODevice::WriteOnly) || session.write(taken.join('\n')) < 0)
            return 3;
        return withFolderKept(result);
    }
    if (flags.contains("gate")) {
        char line[16];
        if (!std::fgets(line, sizeof(line), stdin))
            return 2;
    }
    for (int i = 4; i < argc; ++i) {
        const int timeout = flags.contains("patient") ? 60000 : 1000;
        std::printf("sent %d\n", child.sendMessage(QByteArray(argv[i]), timeout) ? 1 : 0);
        std::fflush(stdout);
    }
    return withFolderKept(0);
}

int main(int argc, char **argv)
{
    if (argc > 2 && qstrcmp(argv[1], ChildSwitch) == 0)
        return childMain(argc, argv);

    TestProfile profile;
    profile.apply();
    SingleApplication primary(argc, argv, true,
        SingleApplication::PerUserInstance | SingleApplication::NotifySecondaryStart, 1000);
    primary.setAttribute(Qt::AA_Use96Dpi, true);
    SingleApplicationTest tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_singleapplication.moc"
