#include "app/singleapplication.h"
#include "app/singleapplication_p.h"

#include "app/instancefolder.h"
#include "app/instancelistener.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QMetaMethod>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <execinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/types.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcSingleApp, "kelvra.singleapplication")

namespace {

static_assert(sizeof(SingleApplicationPrivate::InstanceBlock) == 40,
    "the instance block is shared with other processes");

// The header must be complete this long after the connection was taken.
// Senders write it as soon as they are connected, which may be long before
// the primary takes the connection; the time only covers a sender that is
// slow to run at all on a busy machine. The wait blocks nothing.
constexpr int HeaderTimeout = 3000;
// Connections the system holds for the primary until it takes them: a burst
// of starts, each handing over, must all find a place.
constexpr int ListenBacklog = 1024;
// The header type of connections whose messages are framed and acknowledged.
constexpr char AcknowledgedType = 'M';
// The primary's answer to each message of such a connection.
constexpr char Acknowledgement = '\x06';
// The answer when the receiver would not act on the message.
constexpr char Refusal = '\x15';
// The answer of a primary on its way out: nothing was done with the
// message, and its sender acts on it itself.
constexpr char NotTaken = '\x18';
// Far above any address or request a start hands over; a longer length is
// taken for damage.
constexpr quint32 MaxMessageSize = 16 * 1024 * 1024;
// How long a quitting primary waits for messages that senders are still
// writing. Their senders are told when it is up, so the wait stays short.
constexpr int QuitGrace = 1500;
// How long the receiver may take over messages before the event loop gets
// its turn again.
constexpr int DeliverySlice = 100;
// Open connections the primary keeps: far above a burst of starts that all
// hand over at once. Beyond it the longest idle ones are closed, so that
// connections nobody finishes cannot use up the process's descriptors.
constexpr int ConnectionLimit = 128;
// The fewest the primary keeps once the system refused it a connection.
constexpr int MinConnectionLimit = 8;
// A connection past its header on which nothing arrived for this long, while
// none of its messages waits for the receiver, is closed. Senders write each
// message at once, and the next one as soon as the answer came.
constexpr int IdleTimeout = 10000;
// How long a start waits for another start, or a quitting primary, to finish
// with the instance block; a process stuck that long is not waited for.
constexpr int StartLockTimeout = 20000;
constexpr int QuitLockTimeout = 5000;
// A primary that has just cleared its flag on a crash signal holds the
// primary lock until the system has ended it, a moment later.
constexpr int PrimaryLockTimeout = 2000;
// How often the primary looks at its server and at the paths of its socket
// and lock file.
constexpr int WatchInterval = 1000;
// How often, and for how long after files were found gone, it looks at them
// then.
constexpr int CloseWatchInterval = 50;
constexpr int CloseWatchTime = 10000;
// A primary whose socket or lock file was removed makes it anew at its next
// look, a second or two later: for this long a start waits for it rather
// than take it for gone, and a sender for its socket. A primary that stays
// out of reach longer is not waited for.
constexpr int ReachAgainTimeout = 4000;
// Keys of the fixed sequence a start looks under for its block (see the
// constructor).
constexpr int BlockKeyCount = 8;
// The bytes of the instance lock file: starts take turns on the first, the
// primary holds the second for as long as it lives.
constexpr off_t StartLockByte = 0;
constexpr off_t PrimaryLockByte = 1;
// Written into a lock file by the first primary that locks it: a file that
// is still empty was made after the primary took its lock, on another file.
constexpr char PrimaryMark = 'P';

const int s_terminationSignals[] = { SIGTERM, SIGINT, SIGHUP };
const int s_crashSignals[]
    = { SIGQUIT, SIGILL, SIGABRT, SIGFPE, SIGBUS, SIGSEGV, SIGSYS, SIGALRM, SIGXCPU, SIGXFSZ };

// Written by the signal handlers, so plain file descriptors and a lock-free
// pointer: a handler may not take locks or call into Qt.
int s_signalPipe[2] = { -1, -1 };
std::atomic<SingleApplicationPrivate::InstanceBlock *> s_primaryBlock { nullptr };
static_assert(std::atomic<SingleApplicationPrivate::InstanceBlock *>::is_always_lock_free,
    "used inside a signal handler");

// The same bytes as the first line "whoami" prints, without running anything
// found through PATH.
QByteArray userIdentity()
{
    if (const passwd *entry = ::getpwuid(::geteuid())) {
        if (entry->pw_name && *entry->pw_name)
            return QByteArray(entry->pw_name) + '\n';
    }
    return QStandardPaths::standardLocations(QStandardPaths::HomeLocation).value(0).toUtf8();
}

// The socket file is private to the user, but the file may have been planted
// by someone else in a shared temporary folder: both ends check who is on the
// other side before trusting it.
bool peerIsSameUser(QLocalSocket *socket)
{
    uint user = 0;
    return InstanceFolder::peerOf(int(socket->socketDescriptor()), &user, nullptr)
        && user == ::geteuid();
}

// The process at the other end of a connection; 0 when not known (one of
// another process namespace, say).
qint64 peerProcess(QLocalSocket *socket)
{
    qint64 process = 0;
    InstanceFolder::peerOf(int(socket->socketDescriptor()), nullptr, &process);
    return process;
}

#ifdef KELVRA_INSTANCE_TEST_HOOKS
// Only in the instance test's build: a named point of a start. With
// KELVRA_INSTANCE_TEST_HOOKS naming a folder, the process leaves
// "<point>.reached" there; when KELVRA_INSTANCE_TEST_PAUSE names this point
// it then waits until "<point>.go" appears, so that the test can hold one
// start at an exact place while another runs.
void testPoint(const char *point)
{
    const QString folder = QFile::decodeName(qgetenv("KELVRA_INSTANCE_TEST_HOOKS"));
    if (folder.isEmpty())
        return;
    const QString base = folder + QLatin1Char('/') + QLatin1String(point);
    QFile reached(base + QLatin1String(".reached"));
    if (!reached.open(QIODevice::WriteOnly))
        qCWarning(lcSingleApp) << "Cannot mark a test point:" << reached.fileName();
    reached.close();
    if (qgetenv("KELVRA_INSTANCE_TEST_PAUSE") != point)
        return;
    const QDeadlineTimer deadline(60000);
    while (!QFile::exists(base + QLatin1String(".go")) && !deadline.hasExpired())
        QThread::msleep(5);
}
#else
inline void testPoint(const char *) { }
#endif

// An open-file lock: the system drops it when the last descriptor of the
// open file is closed, and so when the process ends, however it ends. It is
// not shared with the children the process starts.
bool setLock(int fd, short type, off_t byte)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

using InstanceFolder::Descriptor;

QString instancePath(const QString &name)
{
    return InstanceFolder::filePath(name);
}

// The lock file beside the server's socket: every process that would talk to
// the same server uses the same file. The file stays; removing it could let
// two processes lock two different files of one name. -1 when it cannot be
// used, which is reported unless `report` is false.
QString lockFilePath(const QString &serverName)
{
    return instancePath(serverName + QLatin1String(".lock"));
}

int openLockFile(const QString &serverName, bool report = true, bool *stuck = nullptr)
{
    if (stuck)
        *stuck = false;
    QString folderError;
    const Descriptor folder(InstanceFolder::open(&folderError));
    if (!folder.isValid()) {
        if (report)
            qCWarning(lcSingleApp) << "The instances' folder cannot be made (" << folderError
                                   << "); going on without the instance lock file";
        return -1;
    }
    const QString path = lockFilePath(serverName);
    const int fd = InstanceFolder::openOwnFile(
        folder.get(), QFile::encodeName(serverName + QLatin1String(".lock")), true, nullptr, stuck);
    if (fd < 0) {
        if (report)
            qCWarning(lcSingleApp) << "Cannot open the instance lock file" << path << ":"
                                   << qt_error_string(errno) << "- going on without it";
        return -1;
    }
    return fd;
}

// Whether a primary has locked this lock file (see PrimaryMark).
bool lockFileMarked(int fd)
{
    struct stat info = {};
    return ::fstat(fd, &info) == 0 && info.st_size > 0;
}

void markLockFile(int fd)
{
    if (!lockFileMarked(fd) && ::pwrite(fd, &PrimaryMark, 1, 0) != 1)
        qCWarning(lcSingleApp) << "Cannot mark the instance lock file:" << qt_error_string(errno);
}

// Whether the path leads to the file of `device` and `inode`.
bool pathLeadsTo(const QByteArray &path, quint64 device, quint64 inode)
{
    struct stat info = {};
    return ::lstat(path.constData(), &info) == 0 && quint64(info.st_dev) == device
        && quint64(info.st_ino) == inode;
}

bool serverAnswers(const QString &serverName)
{
    return InstanceFolder::listener(QFile::encodeName(serverName))
        != InstanceFolder::Listener::None;
}

// Whether a process of this user listens on the server's socket. A socket
// there that answers is never removed: it is how starts reach a primary whose
// block they cannot find.
bool ownServerAnswers(const QString &serverName)
{
    return InstanceFolder::listener(QFile::encodeName(serverName)) == InstanceFolder::Listener::Own;
}

// The instances' folder as a person would look for it.
QString shownTempFolder()
{
    return QDir::toNativeSeparators(QFile::decodeName(InstanceFolder::path()));
}

// Ends a start that cannot meet the others, saying so: quitting quietly
// would look as if the request had been handed on, or as if the program had
// not been started at all.
[[noreturn]] void cannotStart(const QString &error)
{
    qCCritical(lcSingleApp) << "Cannot set up the block shared by the instances of"
                            << QCoreApplication::applicationName() << "in" << shownTempFolder()
                            << ":" << error;
    QMessageBox box(QMessageBox::Critical, SingleApplication::tr("Kelvra: Cannot start"),
        SingleApplication::tr(
            "Kelvra cannot start: the files through which one start of Kelvra finds another "
            "cannot be made in the folder \"%1\" (%2).\nStart Kelvra with the variable TMPDIR "
            "naming a folder of your own that you can write to, for example:\n"
            "TMPDIR=\"$HOME/tmp\" kelvra")
            .arg(shownTempFolder(), error),
        QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
    ::exit(EXIT_FAILURE);
}

// A block keyed by a file in the instances' folder, never by one the
// toolkit would place in its temporary path. Null, and `error` says why,
// when the folder did not pass the owner check.
InstanceMemory *newBlockMemory(const QString &key, QString *error = nullptr)
{
    if (!InstanceFolder::isThere(error))
        return nullptr;
    return new InstanceMemory(key + QLatin1String(".block"));
}

// Attaches to the block under the memory's key unless another user made or
// owns it: such a block is not even mapped, as the last to leave a block
// removes it.
bool attachOwnBlock(InstanceMemory *memory)
{
    if (memory->attach())
        return true;
    if (memory->error() == InstanceMemory::OtherUser)
        qCWarning(lcSingleApp) << "The instance block's key names a block of another user:"
                               << memory->nativeKey();
    return false;
}

void setHandler(int signalNumber, void (*handler)(int), int flags)
{
    struct sigaction action = {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    ::sigaction(signalNumber, &action, nullptr);
}

} // namespace

InstanceMemory::InstanceMemory(const QString &keyFileName)
    : m_name(keyFileName)
{
}

InstanceMemory::~InstanceMemory()
{
    detach();
}

QString InstanceMemory::nativeKey() const
{
    return instancePath(m_name);
}

int InstanceMemory::systemKey(quint64 device, quint64 inode)
{
    return int(quint32((inode & 0xffff) | ((device & 0xff) << 16) | (quint32('Q') << 24)));
}

void InstanceMemory::fail(Error error, const QString &text)
{
    m_error = error;
    m_errorString = text;
}

bool InstanceMemory::takeKey(bool create, bool *made)
{
    QString problem;
    const Descriptor folder(InstanceFolder::open(&problem));
    if (!folder.isValid()) {
        fail(Failed, problem);
        return false;
    }
    const Descriptor fd(
        InstanceFolder::openOwnFile(folder.get(), QFile::encodeName(m_name), create, made));
    struct stat info = {};
    if (!fd.isValid() || ::fstat(fd.get(), &info) != 0) {
        fail(errno == ENOENT ? NotFound : Failed,
            QStringLiteral("%1: %2").arg(nativeKey(), qt_error_string(errno)));
        return false;
    }
    m_keyDevice = quint64(info.st_dev);
    m_keyInode = quint64(info.st_ino);
    m_keyKnown = true;
    m_key = systemKey(m_keyDevice, m_keyInode);
    return true;
}

// Whether the block is this user's alone: the system records who made each
// block, and its maker may give it to anyone, so a block of another user's
// making is never this user's, whatever it holds or whoever owns it now.
static bool ownBlock(const shmid_ds &state)
{
    return state.shm_perm.cuid == ::geteuid() && state.shm_perm.uid == ::geteuid();
}

bool InstanceMemory::map(int id)
{
    shmid_ds state = {};
    if (::shmctl(id, IPC_STAT, &state) != 0) {
        // Not even readable: not this user's.
        fail(errno == EACCES || errno == EPERM ? OtherUser : NotFound, qt_error_string(errno));
        return false;
    }
    if (!ownBlock(state)) {
        fail(OtherUser, QStringLiteral("the key names a block of another user"));
        return false;
    }
    void *address = ::shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void *>(-1)) {
        fail(errno == EINVAL || errno == EIDRM ? NotFound : Failed, qt_error_string(errno));
        return false;
    }
    // Given to this user, or made anew under the key, between the look and
    // the mapping.
    if (::shmctl(id, IPC_STAT, &state) != 0 || !ownBlock(state)) {
        ::shmdt(address);
        fail(OtherUser, QStringLiteral("the key names a block of another user"));
        return false;
    }
    m_data = address;
    m_size = int(state.shm_segsz);
    m_id = id;
    m_error = NoError;
    m_errorString.clear();
    return true;
}

bool InstanceMemory::create(int size)
{
    detach();
    bool made = false;
    if (!takeKey(true, &made))
        return false;
    const int id = ::shmget(key_t(m_key), size_t(size), IPC_CREAT | IPC_EXCL | S_IRUSR | S_IWUSR);
    if (id < 0) {
        const int code = errno;
        fail(code == EEXIST ? AlreadyExists : Failed,
            QStringLiteral("%1: %2").arg(nativeKey(), qt_error_string(code)));
        if (made && code != EEXIST)
            removeKeyFile();
        return false;
    }
    if (map(id))
        return true;
    ::shmctl(id, IPC_RMID, nullptr);
    return false;
}

bool InstanceMemory::attach()
{
    detach();
    if (!takeKey(false, nullptr))
        return false;
    const int id = ::shmget(key_t(m_key), 0, 0);
    if (id < 0) {
        fail(errno == ENOENT ? NotFound : Failed,
            QStringLiteral("%1: %2").arg(nativeKey(), qt_error_string(errno)));
        return false;
    }
    return map(id);
}

void InstanceMemory::detach()
{
    if (!m_data)
        return;
    ::shmdt(m_data);
    m_data = nullptr;
    m_size = 0;
    shmid_ds state = {};
    if (::shmctl(m_id, IPC_STAT, &state) == 0 && state.shm_nattch == 0 && ownBlock(state)) {
        ::shmctl(m_id, IPC_RMID, nullptr);
        removeKeyFile();
    }
    m_id = -1;
}

void InstanceMemory::removeKeyFile()
{
    // Only the file the key came from, and never through a link.
    const Descriptor folder(InstanceFolder::openToReach());
    struct stat info = {};
    const QByteArray name = QFile::encodeName(m_name);
    if (folder.isValid() && m_keyKnown
        && ::fstatat(folder.get(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISREG(info.st_mode) && quint64(info.st_dev) == m_keyDevice
        && quint64(info.st_ino) == m_keyInode)
        ::unlinkat(folder.get(), name.constData(), 0);
}

SingleApplicationPrivate::SingleApplicationPrivate(
    SingleApplication *q, SingleApplication::Options options)
    : QObject(q)
    , m_q(q)
    , m_options(options)
{
}

SingleApplicationPrivate::~SingleApplicationPrivate()
{
    // Nobody reads the pipe any more: let a late request end the process.
    if (m_signalNotifier) {
        for (int signalNumber : s_terminationSignals)
            setHandler(signalNumber, SIG_DFL, 0);
    }

    // Sockets still open die with the server; their senders get no
    // acknowledgement and say so.
    m_connections.clear();
    m_waiting.clear();

    if (m_socket) {
        m_socket->close();
        delete m_socket;
        m_socket = nullptr;
    }
    forgetPrimaryProcess();
    if (m_memory) {
        // A start at this moment must either find the primary still
        // listening or find it gone. Leaving the constructor early, this
        // process may hold the start lock already.
        if (m_lockFile < 0 && !lockStarts(QuitLockTimeout))
            qCWarning(lcSingleApp) << "Another start held the instance lock for too long;"
                                      " leaving the instance block without it";
        if (m_server) {
            m_stopped = true;
            closeServer();
            delete m_server;
            m_server = nullptr;
            s_primaryBlock = nullptr;
            block()->primaryRunning = 0;
            block()->primaryLocked = 0;
        }
        if (m_primaryLock >= 0) {
            ::close(m_primaryLock);
            m_primaryLock = -1;
        }
        delete m_memory;
        m_memory = nullptr;
        // Under the start lock: no start makes a key file at the path
        // these may remove.
        qDeleteAll(m_formerMemory);
        m_formerMemory.clear();
        // Last: a start that finds the meeting place's primary lock free
        // finds the block free too.
        leaveMeeting();
        unlockStarts();
    }
    leaveMeeting();
    unlockMeeting();
}

bool SingleApplicationPrivate::lockStarts(int timeout, QString *stuck)
{
    // The meeting place's first: every start takes it, whatever folder it
    // meets the others in, and always before the folder's.
    const QDeadlineTimer meetingDeadline(timeout);
    if (!lockMeeting(timeout))
        return false;
    timeout = int(qMax<qint64>(1, meetingDeadline.remainingTime()));
    if (!lockFolderStarts(timeout, stuck)) {
        unlockMeeting();
        return false;
    }
    return true;
}

bool SingleApplicationPrivate::lockFolderStarts(int timeout, QString *stuck)
{
    bool blocked = false;
    const int fd = openLockFile(m_blockServerName, true, &blocked);
    if (fd < 0 && blocked && stuck) {
        *stuck = QStringLiteral("%1: can be neither removed nor set aside")
                     .arg(QDir::toNativeSeparators(lockFilePath(m_blockServerName)));
        return false;
    }
    if (fd < 0)
        return true;
    const QDeadlineTimer deadline(timeout);
    bool busy = false;
    unsigned long pause = 1;
    while (!setLock(fd, F_WRLCK, StartLockByte)) {
        if (errno != EAGAIN && errno != EACCES && errno != EINTR) {
            qCWarning(lcSingleApp) << "Cannot lock the instance lock file"
                                   << lockFilePath(m_blockServerName) << ":"
                                   << qt_error_string(errno) << "- going on without it";
            ::close(fd);
            return true;
        }
        if (!busy) {
            busy = true;
            testPoint("lock-busy");
        }
        if (deadline.hasExpired()) {
            ::close(fd);
            return false;
        }
        QThread::msleep(pause);
        pause = qMin(pause * 2, 20ul);
    }
    m_lockFile = fd;
    return true;
}

void SingleApplicationPrivate::unlockStarts()
{
    if (m_lockFile >= 0) {
        // Explicitly: a child being started holds the same open file until
        // it runs its own program.
        setLock(m_lockFile, F_UNLCK, StartLockByte);
        ::close(m_lockFile);
        m_lockFile = -1;
    }
    unlockMeeting();
}

bool SingleApplicationPrivate::holdPrimaryLock()
{
    const int fd = openLockFile(m_blockServerName);
    if (fd < 0)
        return false;
    const QDeadlineTimer deadline(PrimaryLockTimeout);
    while (!setLock(fd, F_WRLCK, PrimaryLockByte)) {
        if ((errno != EAGAIN && errno != EACCES && errno != EINTR) || deadline.hasExpired()) {
            qCWarning(lcSingleApp)
                << "Cannot take the primary instance lock:" << qt_error_string(errno)
                << "- a start after a crash of this process will not find it gone";
            ::close(fd);
            return false;
        }
        QThread::msleep(5);
    }
    markLockFile(fd);
    m_primaryLock = fd;
    return true;
}

void SingleApplicationPrivate::keepPrimaryLock()
{
    // Removed (by a cleaner of the temporary folder, say), the lock file
    // keeps this process's lock on a file nobody else can open, and the
    // next start makes a file anew: the lock is taken on that one. Until
    // then starts wait for this process to answer (see primaryGone()).
    if (m_primaryLock < 0)
        return;
    struct stat held = {};
    if (::fstat(m_primaryLock, &held) == 0
        && pathLeadsTo(QFile::encodeName(lockFilePath(m_blockServerName)), quint64(held.st_dev),
            quint64(held.st_ino)))
        return;
    testPoint("lock-lost");
    const int fd = openLockFile(m_blockServerName, !m_lockFileReported);
    // Held by another process: another primary, which this one leaves be.
    if (fd >= 0 && !setLock(fd, F_WRLCK, PrimaryLockByte)) {
        if (!m_lockFileReported)
            qCWarning(lcSingleApp) << "Another process holds the primary lock of the instance"
                                      " lock file made anew";
        ::close(fd);
        m_lockFileReported = true;
        return;
    }
    if (fd < 0) {
        m_lockFileReported = true;
        return;
    }
    markLockFile(fd);
    ::close(m_primaryLock);
    m_primaryLock = fd;
    m_lockFileReported = false;
    qCWarning(lcSingleApp) << "The instance lock file was removed; took the primary lock on"
                              " the file made anew";
    testPoint("lock-moved");
}

bool SingleApplicationPrivate::primaryLockFree() const
{
    struct flock probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = PrimaryLockByte;
    probe.l_len = 1;
    return ::fcntl(m_lockFile, F_OFD_GETLK, &probe) == 0 && probe.l_type == F_UNLCK;
}

bool SingleApplicationPrivate::lockFileAtPath() const
{
    struct stat info = {};
    return m_lockFile >= 0 && ::fstat(m_lockFile, &info) == 0
        && pathLeadsTo(QFile::encodeName(lockFilePath(m_blockServerName)), quint64(info.st_dev),
            quint64(info.st_ino));
}

bool SingleApplicationPrivate::primaryGone() const
{
    // A primary of an earlier version holds no such lock: nothing tells
    // whether it is still there.
    if (!block()->primaryLocked || m_lockFile < 0)
        return false;
    if (!primaryLockFree() || serverAnswers(m_blockServerName))
        return false;
    if (lockFileMarked(m_lockFile) && lockFileAtPath())
        return true;
    // No primary has locked this file: the one it locked was removed while
    // it ran, and this file was made anew. Or this file was removed after
    // this start opened it, and the primary let go of it for the file made
    // anew. Either way its free lock tells nothing: a primary that lives
    // takes the lock on this file should it still be at the path, and
    // listens again should its socket be gone too, at its next look.
    testPoint("primary-unknown");
    const QDeadlineTimer deadline(ReachAgainTimeout);
    while (!deadline.hasExpired()) {
        QThread::msleep(10);
        if (!primaryLockFree() || serverAnswers(m_blockServerName))
            return false;
    }
    return true;
}

bool SingleApplicationPrivate::hiddenPrimary(bool *makerRuns) const
{
    // The block stays in the system while a process keeps it, whatever
    // became of its key file: the system's own list of blocks still shows
    // it. Only blocks of the block's size that this user made and owns are
    // looked into, each mapped for reading for a moment.
    shm_info info = {};
    const int highest = ::shmctl(0, SHM_INFO, reinterpret_cast<shmid_ds *>(&info));
    for (int index = 0; index <= highest; ++index) {
        shmid_ds state = {};
        const int id = ::shmctl(index, SHM_STAT, &state);
        if (id < 0 || state.shm_perm.uid != ::geteuid() || state.shm_perm.cuid != ::geteuid()
            || state.shm_nattch == 0 || state.shm_segsz != sizeof(InstanceBlock))
            continue;
        void *address = ::shmat(id, nullptr, SHM_RDONLY);
        if (address == reinterpret_cast<void *>(-1))
            continue;
        const auto *instances = static_cast<const InstanceBlock *>(address);
        const bool primary = instances->primaryRunning && instances->primaryLocked
            && m_ownerTag.size() >= int(sizeof(instances->owner))
            && memcmp(instances->owner, m_ownerTag.constData(), sizeof(instances->owner)) == 0;
        ::shmdt(address);
        if (primary) {
            if (makerRuns)
                *makerRuns = ::kill(state.shm_cpid, 0) == 0 || errno == EPERM;
            return true;
        }
    }
    return false;
}

bool SingleApplicationPrivate::servedElsewhere() const
{
    if (ownServerAnswers(m_blockServerName))
        return true;
    // A primary that holds its lock but does not answer is making its
    // socket anew at this moment, or ending on a crash signal, whose handler
    // cleared its flags in a block this start may not see. One that neither
    // holds the lock nor answers, yet is flagged in a block no key leads to,
    // lost its files in the temporary folder and has not yet made them anew:
    // it does so within a second or two.
    bool held = m_lockFile >= 0 && !primaryLockFree();
    bool makerRuns = false;
    if (!held && !hiddenPrimary(&makerRuns))
        return false;
    testPoint(held ? "primary-unseen" : "primary-hidden");
    const QDeadlineTimer deadline(ReachAgainTimeout);
    bool moved = false;
    while (!deadline.hasExpired()) {
        QThread::msleep(10);
        if (ownServerAnswers(m_blockServerName))
            return true;
        const bool holds = m_lockFile >= 0 && !primaryLockFree();
        if (held && !holds && !moved) {
            testPoint("primary-lock-free");
            // Let go on the file at the lock file's path: the primary ended.
            // A primary whose lock file was removed takes its lock on the
            // file made anew and lets go of the removed one, which this
            // start still has open: it lives, and is waited for as before.
            if (lockFileAtPath())
                return false;
            moved = true;
        }
        held = holds || moved;
    }
    // Held all that time, or moved to a file made anew: a primary that is
    // stuck. The start hands over, and says so when that fails, rather than
    // serve beside it. Never held: the
    // flagged block is kept by a process other than its primary, which was
    // killed outright; unless the process that made the block still runs,
    // most likely the primary itself while a cleaner keeps removing its
    // files faster than it makes them anew.
    return held || makerRuns;
}

quint16 SingleApplicationPrivate::checksum(const QByteArray &data)
{
    quint16 crc = 0xFFFF;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0x8408) : quint16(crc >> 1);
    }
    return crc ^ 0xFFFF;
}

QByteArray SingleApplicationPrivate::checksumText(quint16 c)
{
    const auto digit = [](quint8 d) { return char(d < 10 ? d + '0' : quint8(d + 'W')); };
    QByteArray text;
    if (c >= 256)
        text += digit(quint8(c >> 8));
    text += digit(quint8(c & 0xFF));
    return text;
}

QByteArray SingleApplicationPrivate::messageFrame(const QByteArray &message)
{
    const quint32 size = quint32(message.size());
    QByteArray frame(reinterpret_cast<const char *>(&size), sizeof(size));
    return frame + message;
}

bool SingleApplicationPrivate::takeMessages(QByteArray &bytes, QList<QByteArray> &messages)
{
    int offset = 0;
    for (;;) {
        if (bytes.size() - offset < int(sizeof(quint32)))
            break;
        quint32 size = 0;
        memcpy(&size, bytes.constData() + offset, sizeof(size));
        if (size > MaxMessageSize) {
            bytes.remove(0, offset);
            return false;
        }
        if (quint32(bytes.size() - offset) - sizeof(quint32) < size)
            break;
        messages.append(bytes.mid(offset + int(sizeof(quint32)), int(size)));
        offset += int(sizeof(quint32)) + int(size);
    }
    bytes.remove(0, offset);
    return true;
}

QByteArray SingleApplicationPrivate::connectionHeader(
    const QString &blockServerName, char type, quint32 instanceNumber)
{
    QByteArray header = blockServerName.toLatin1();
    header += type;
    header.append(reinterpret_cast<const char *>(&instanceNumber), sizeof(instanceNumber));
    header += checksumText(checksum(header));
    return header;
}

void SingleApplicationPrivate::genBlockServerName()
{
    // The names Qt reports while the base class is being constructed, that is
    // before the browser names itself: derived from the executable.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayLiteral("SingleApplication"));
    hash.addData(QCoreApplication::applicationName().toUtf8());
    hash.addData(QCoreApplication::organizationName().toUtf8());
    hash.addData(QCoreApplication::organizationDomain().toUtf8());
    if (!m_options.testFlag(SingleApplication::IgnoreAppVersion))
        hash.addData(QCoreApplication::applicationVersion().toUtf8());
    if (!m_options.testFlag(SingleApplication::IgnoreAppPath))
        hash.addData(QCoreApplication::applicationFilePath().toUtf8());
    if (m_options.testFlag(SingleApplication::PerUserInstance))
        hash.addData(userIdentity());
    const QByteArray name = hash.result();
    m_blockServerName = QString::fromLatin1(QByteArray(name).toBase64().replace('/', '_'));
    m_nameDigest = name;
    // Every start of the same profiles meets in the meeting place, whatever
    // its temporary or runtime folder: an instance that serves holds its
    // primary lock and recorded there where it listens. Where none does
    // (or one of an earlier version, which knows no meeting place), the
    // starts meet where one of this name answers already, or where the
    // rules put the folder now.
    m_meetingTimedOut = !lockMeeting(StartLockTimeout);
    m_servedByAnother = m_meetingLock >= 0 && servedByAnother();
    testPoint("met");
    if (!m_servedByAnother || !followRecord())
        InstanceFolder::choose(m_blockServerName.toLatin1());
    tagOwner();
    testPoint("chosen");
}

void SingleApplicationPrivate::tagOwner()
{
    // The server listens in the instances' folder, so a block is this
    // instance's only if its owner used the same folder: a start with
    // another temporary folder whose block's key happens to match must not
    // take that primary for its own.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(m_nameDigest);
    hash.addData(QFile::encodeName(instancePath(QString())));
    m_ownerTag = hash.result();
}

bool SingleApplicationPrivate::lockMeeting(int timeout)
{
    if (m_meetingLock >= 0)
        return true;
    // A start that never serves makes no meeting place: where there is none,
    // no instance serves that holds its lock.
    const bool create = !m_options.testFlag(SingleApplication::SecondaryOnly);
    QString problem;
    const Descriptor meeting(InstanceFolder::openMeeting(&problem, create));
    if (!meeting.isValid() && !create)
        return true;
    if (!meeting.isValid()) {
        if (!m_meetingReported)
            qCWarning(lcSingleApp) << "The meeting place of the instances cannot be made ("
                                   << problem << "); starts with another temporary folder"
                                   << "may not meet this one";
        m_meetingReported = true;
        return true;
    }
    const QByteArray name = QFile::encodeName(m_blockServerName + QLatin1String(".lock"));
    Descriptor fd(InstanceFolder::openOwnFile(meeting.get(), name, create));
    if (!fd.isValid() && !create && errno == ENOENT)
        return true;
    if (!fd.isValid()) {
        if (!m_meetingReported)
            qCWarning(lcSingleApp) << "Cannot open the lock file of the meeting place"
                                   << QFile::decodeName(InstanceFolder::meetingPath() + '/' + name)
                                   << ":" << qt_error_string(errno) << "- going on without it";
        m_meetingReported = true;
        return true;
    }
    const QDeadlineTimer deadline(timeout);
    unsigned long pause = 1;
    bool busy = false;
    while (!setLock(fd.get(), F_WRLCK, StartLockByte)) {
        if (errno != EAGAIN && errno != EACCES && errno != EINTR) {
            qCWarning(lcSingleApp)
                << "Cannot lock the lock file of the meeting place:" << qt_error_string(errno)
                << "- going on without it";
            return true;
        }
        if (!busy) {
            busy = true;
            testPoint("meeting-busy");
        }
        if (deadline.hasExpired())
            return false;
        QThread::msleep(pause);
        pause = qMin(pause * 2, 20ul);
    }
    m_meetingLock = fd.release();
    return true;
}

void SingleApplicationPrivate::unlockMeeting()
{
    if (m_meetingLock < 0)
        return;
    setLock(m_meetingLock, F_UNLCK, StartLockByte);
    ::close(m_meetingLock);
    m_meetingLock = -1;
}

bool SingleApplicationPrivate::servedByAnother() const
{
    // This process's own primary lock is on another open file of the same
    // file, and shows as held too: it serves, but not another.
    if (m_meetingLock < 0 || m_meetingPrimary >= 0)
        return false;
    struct flock probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = PrimaryLockByte;
    probe.l_len = 1;
    return ::fcntl(m_meetingLock, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

bool SingleApplicationPrivate::meetingPrimaryLives() const
{
    const Descriptor meeting(InstanceFolder::openMeeting());
    const QByteArray name = QFile::encodeName(m_blockServerName + QLatin1String(".lock"));
    const Descriptor fd(meeting.isValid()
            ? ::openat(meeting.get(), name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)
            : -1);
    struct flock probe = {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = PrimaryLockByte;
    probe.l_len = 1;
    return fd.isValid() && ::fcntl(fd.get(), F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

bool SingleApplicationPrivate::followRecord()
{
    const Descriptor meeting(InstanceFolder::openMeeting());
    if (!meeting.isValid())
        return false;
    const QByteArray folder = InstanceFolder::readRecord(
        meeting.get(), QFile::encodeName(m_blockServerName + QLatin1String(".where")));
    if (folder.isEmpty() || !InstanceFolder::useFolder(folder))
        return false;
    // Its name taken by another user since: the instance serves where the
    // rules put the folder now as soon as it sees it.
    if (InstanceFolder::heldByAnother()) {
        InstanceFolder::chooseAgain();
        return false;
    }
    if (folder != m_followed)
        qCDebug(lcSingleApp) << "The running instance serves from" << QFile::decodeName(folder);
    m_followed = folder;
    return true;
}

void SingleApplicationPrivate::holdMeetingPrimary()
{
    if (m_meetingLock < 0)
        return;
    Descriptor meeting(InstanceFolder::openMeeting());
    const QByteArray name = QFile::encodeName(m_blockServerName + QLatin1String(".lock"));
    Descriptor fd(meeting.isValid() ? InstanceFolder::openOwnFile(meeting.get(), name, true) : -1);
    const QDeadlineTimer deadline(PrimaryLockTimeout);
    while (fd.isValid() && !setLock(fd.get(), F_WRLCK, PrimaryLockByte)) {
        if ((errno != EAGAIN && errno != EACCES && errno != EINTR) || deadline.hasExpired()) {
            fd.reset(-1);
            break;
        }
        QThread::msleep(5);
    }
    if (!fd.isValid()) {
        qCWarning(lcSingleApp) << "Cannot take the primary lock of the meeting place:"
                               << qt_error_string(errno)
                               << "- starts with another temporary folder may not find this one";
        return;
    }
    m_meetingPrimary = fd.release();
    m_meetingFolder = meeting.release();
    keepMeeting();
}

void SingleApplicationPrivate::keepMeeting()
{
    if (m_meetingPrimary < 0)
        return;
    const QByteArray lockName = QFile::encodeName(m_blockServerName + QLatin1String(".lock"));
    const QByteArray recordName = QFile::encodeName(m_blockServerName + QLatin1String(".where"));
    // Removed, the lock file keeps this process's lock on a file no start
    // opens any more: the lock is taken on the file made anew.
    struct stat held = {};
    struct stat there = {};
    if (::fstat(m_meetingPrimary, &held) == 0
        && (::fstatat(m_meetingFolder, lockName.constData(), &there, AT_SYMLINK_NOFOLLOW) != 0
            || held.st_dev != there.st_dev || held.st_ino != there.st_ino)) {
        const int fd = InstanceFolder::openOwnFile(m_meetingFolder, lockName, true);
        if (fd >= 0 && setLock(fd, F_WRLCK, PrimaryLockByte)) {
            ::close(m_meetingPrimary);
            m_meetingPrimary = fd;
            qCWarning(lcSingleApp) << "The lock file of the meeting place was removed; took the"
                                      " primary lock on the file made anew";
        } else if (fd >= 0) {
            ::close(fd);
        }
    }
    // Where every start looks for this process: the folder it listens in.
    const QByteArray folder = InstanceFolder::path();
    if (InstanceFolder::readRecord(m_meetingFolder, recordName) == folder)
        return;
    if (InstanceFolder::writeRecord(m_meetingFolder, recordName, folder)) {
        qCDebug(lcSingleApp) << "Recorded the instances' folder" << QFile::decodeName(folder);
        m_recordReported = false;
    } else if (!m_recordReported) {
        qCWarning(lcSingleApp) << "Cannot record where this instance serves:"
                               << qt_error_string(errno)
                               << "- starts with another temporary folder may not find it";
        m_recordReported = true;
    }
}

void SingleApplicationPrivate::leaveMeeting()
{
    if (m_meetingPrimary >= 0) {
        // Under the meeting place's start lock: no later primary has
        // recorded its own yet.
        const QByteArray recordName
            = QFile::encodeName(m_blockServerName + QLatin1String(".where"));
        if (m_meetingLock >= 0
            && InstanceFolder::readRecord(m_meetingFolder, recordName) == InstanceFolder::path())
            ::unlinkat(m_meetingFolder, recordName.constData(), 0);
        ::close(m_meetingPrimary);
        m_meetingPrimary = -1;
    }
    if (m_meetingFolder >= 0)
        ::close(m_meetingFolder);
    m_meetingFolder = -1;
}

SingleApplicationPrivate::InstanceBlock *SingleApplicationPrivate::block() const
{
    return static_cast<InstanceBlock *>(m_memory->data());
}

void SingleApplicationPrivate::startPrimary(bool resetCount)
{
    installSignalHandlers();
    const bool locked = holdPrimaryLock();
    // Before it listens: from now on no start serves beside it, whatever
    // its folders, and each finds where it serves.
    holdMeetingPrimary();

    m_clock.start();
    m_connectionLimit = ConnectionLimit;
    m_server = new InstanceListener(this);
    if (!listen()) {
        qCWarning(lcSingleApp) << "Cannot listen for other instances:" << m_listenError;
        m_reportedListenError = m_listenError;
    }
    connect(m_server, &InstanceListener::newConnection, this,
        &SingleApplicationPrivate::slotConnectionEstablished);
    // Listening again at the next turn of the event loop, when the server
    // stopped by itself; the watch below tries again every second should
    // that fail.
    connect(m_server, &InstanceListener::stopped, this, &SingleApplicationPrivate::serverStopped,
        Qt::QueuedConnection);
    // The files the starts find it by are looked at every second.
    m_watchTimer = new QTimer(this);
    m_watchTimer->setInterval(WatchInterval);
    m_watchTimer->setTimerType(Qt::VeryCoarseTimer);
    connect(m_watchTimer, &QTimer::timeout, this, &SingleApplicationPrivate::watchServer);
    m_watchTimer->start();
    // Before the session is written at quit.
    connect(m_q, &QCoreApplication::aboutToQuit, this, &SingleApplicationPrivate::finishHandOvers);

    InstanceBlock *instances = block();
    claimBlock(instances);
    instances->primaryRunning = 1;
    instances->primaryLocked = locked ? 1 : 0;
    if (resetCount)
        instances->secondaryCount = 0;
    s_primaryBlock = instances;
    m_instanceNumber = 0;
    rememberKeyFile(m_memory);
}

void SingleApplicationPrivate::rememberKeyFile(const InstanceMemory *memory)
{
    m_keyFilePath = QFile::encodeName(memory->nativeKey());
    m_keyFileKnown = memory->keyFileKnown();
    m_keyFileDevice = memory->keyFileDevice();
    m_keyFileInode = memory->keyFileInode();
}

QString SingleApplicationPrivate::blockKey(int attempt) const
{
    return attempt == 0 ? m_blockServerName
                        : m_blockServerName + QLatin1Char('-') + QString::number(attempt);
}

bool SingleApplicationPrivate::sameBlock(InstanceBlock *one, InstanceBlock *other)
{
    // Two mappings of one block see each other's writes at once. Nobody
    // else writes the reserved bytes; callers hold the start lock.
    if (one == other)
        return true;
    volatile quint8 *mine = &one->reserved[0];
    const volatile quint8 *theirs = &other->reserved[0];
    const quint8 saved = *mine;
    *mine = quint8(saved ^ 0xA5);
    const bool same = *theirs == quint8(saved ^ 0xA5);
    *mine = saved;
    return same;
}

void SingleApplicationPrivate::keepBlock()
{
    // The system's key of a block comes from its key file's inode: once the
    // file is removed, a file made anew gives another key, and starts find
    // no primary in the block under it. They still hand over while this
    // process answers on its socket, but one that comes while the socket is
    // gone as well has nothing to wait for: the block's flags must be found
    // again.
    if (!m_keyFileKnown || pathLeadsTo(m_keyFilePath, m_keyFileDevice, m_keyFileInode))
        return;
    testPoint("block-lost");
    // A start that is choosing its part finds this primary in one block or
    // the other. While one holds the lock, the next look tries again.
    if (m_lockFile >= 0 || !lockStarts(0))
        return;
    // Where a start looks: this program's block under any key of the
    // sequence, else a new block under the first key that has none.
    std::unique_ptr<InstanceMemory> memory;
    bool made = false;
    for (int attempt = 0; attempt < BlockKeyCount && !memory; ++attempt) {
        std::unique_ptr<InstanceMemory> found(newBlockMemory(blockKey(attempt)));
        if (!found)
            break;
        if (attachOwnBlock(found.get()) && found->size() >= int(sizeof(InstanceBlock))
            && ownsBlock(static_cast<InstanceBlock *>(found->data())))
            memory = std::move(found);
    }
    for (int attempt = 0; attempt < BlockKeyCount && !memory; ++attempt) {
        std::unique_ptr<InstanceMemory> fresh(newBlockMemory(blockKey(attempt)));
        if (!fresh)
            break;
        if (fresh->create(sizeof(InstanceBlock))) {
            memory = std::move(fresh);
            made = true;
        } else if (fresh->error() != InstanceMemory::AlreadyExists && !m_blockReported) {
            qCWarning(lcSingleApp) << "The instance block's key file was removed, and no block"
                                      " can be made anew:"
                                   << fresh->errorString();
            m_blockReported = true;
        }
    }
    if (!memory) {
        unlockStarts();
        return;
    }
    m_blockReported = false;
    auto *instances = static_cast<InstanceBlock *>(memory->data());
    InstanceBlock *former = block();
    // A key file made anew can have the inode of the one removed, and so
    // lead to this primary's block again.
    const bool same = !made && sameBlock(former, instances);
    if (!made && !same && instances->primaryRunning) {
        // Another primary serves through the block found: a start chose to
        // serve while nothing led to this one. Starts reach that one; this
        // one looks again once that block's key file changes.
        rememberKeyFile(memory.get());
        memory.reset();
        unlockStarts();
        qCWarning(lcSingleApp) << "The instance block's key file was removed, and another"
                                  " instance serves through the block now under the key";
        return;
    }
    if (made)
        claimBlock(instances);
    if (!same) {
        instances->secondaryCount = qMax(instances->secondaryCount, former->secondaryCount);
        instances->primaryLocked = former->primaryLocked;
        instances->primaryRunning = 1;
    }
    s_primaryBlock = instances;
    if (!same) {
        // Nobody finds this primary through the former block any more.
        former->primaryRunning = 0;
        former->primaryLocked = 0;
    }
    m_formerMemory.append(m_memory);
    m_memory = memory.release();
    rememberKeyFile(m_memory);
    unlockStarts();
    if (same) {
        qCInfo(lcSingleApp) << "The instance block's key file was made anew and leads to this"
                               " instance's block again";
    } else {
        qCWarning(lcSingleApp) << "The instance block's key file was removed; serving through"
                               << (made ? "a block made anew" : "the block a later start made");
    }
}

bool SingleApplicationPrivate::listen()
{
    closeListenFolder();
    m_socketFileKnown = false;
    Descriptor folder(InstanceFolder::open(&m_listenError));
    if (!folder.isValid())
        return false;
    const QByteArray name = QFile::encodeName(m_blockServerName);
    // A socket file left by a primary that crashed would keep the name
    // taken. Only the primary listens, so the file is no other process's;
    // what cannot be removed is set aside.
    if (!InstanceFolder::clearEntry(folder.get(), name)) {
        m_listenError = QStringLiteral("%1: %2").arg(
            instancePath(m_blockServerName), qt_error_string(errno));
        return false;
    }
    // Bound under a name of this process's first, made the owner's and
    // listening, and only then given the server's name: a start never finds
    // a socket there that nobody listens on yet, or that others may use.
    const QByteArray bound = name + ".new-" + QByteArray::number(qint64(::getpid()));
    ::unlinkat(folder.get(), bound.constData(), 0);
    Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.isValid()) {
        m_listenError = qt_error_string(errno);
        return false;
    }
    const QByteArray folderPath = InstanceFolder::path();
    if (const int error = InstanceFolder::addressIn(
            folder.get(), folderPath, socket.get(), bound, InstanceFolder::Call::Bind)) {
        m_listenError = QStringLiteral("%1: %2").arg(
            instancePath(QFile::decodeName(bound)), qt_error_string(error));
        return false;
    }
    const mode_t mode = m_options.testFlag(SingleApplication::PerUserInstance)
        ? S_IRWXU
        : S_IRWXU | S_IRWXG | S_IRWXO;
    // The socket's file, in the folder opened, looked at before it gets its
    // name, to tell later whether the path still leads to this server (see
    // socketFileLeadsHere()).
    struct stat path = {};
    if (::fstatat(folder.get(), bound.constData(), &path, AT_SYMLINK_NOFOLLOW) != 0
        || !S_ISSOCK(path.st_mode) || ::fchmodat(folder.get(), bound.constData(), mode, 0) != 0
        || ::listen(socket.get(), ListenBacklog) != 0
        || ::renameat(folder.get(), bound.constData(), folder.get(), name.constData()) != 0) {
        m_listenError = qt_error_string(errno);
        ::unlinkat(folder.get(), bound.constData(), 0);
        return false;
    }
    if (m_listenAgain)
        testPoint("bound-again");
    m_socketFileKnown = true;
    m_socketFileDevice = quint64(path.st_dev);
    m_socketFileInode = quint64(path.st_ino);
    m_listenFolder = folder.release();
    // The server removes nothing by name: the socket's file goes through
    // the folder's descriptor (see closeListenFolder()).
    if (!m_server->listen(socket.release())) {
        m_listenError = m_server->errorString();
        closeListenFolder();
        m_socketFileKnown = false;
        return false;
    }
    m_socketPath = QFile::encodeName(instancePath(m_blockServerName));
    keepMeeting();
    return true;
}

void SingleApplicationPrivate::closeServer()
{
    m_server->close();
    closeListenFolder();
}

void SingleApplicationPrivate::closeListenFolder()
{
    if (m_listenFolder < 0)
        return;
    // The server's socket file, while its name still leads to it: another
    // process's socket made there meanwhile is left alone.
    const QByteArray name = QFile::encodeName(m_blockServerName);
    struct stat info = {};
    if (m_socketFileKnown
        && ::fstatat(m_listenFolder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0
        && quint64(info.st_dev) == m_socketFileDevice && quint64(info.st_ino) == m_socketFileInode)
        ::unlinkat(m_listenFolder, name.constData(), 0);
    ::close(m_listenFolder);
    m_listenFolder = -1;
}

void SingleApplicationPrivate::serverStopped()
{
    m_relistenQueued = false;
    if (!m_server || m_stopped || serverListening())
        return;
    // The server stops by itself when the system refuses it a connection,
    // mostly for want of descriptors: no later start could reach this
    // process. Fewer connections are kept from now on, so that the next one
    // finds a descriptor. A server that could not listen at all is only
    // tried again.
    const bool stoppedItself = !m_server->errorString().isEmpty();
    // Every connection the server took is this process's to answer; closing
    // the server would drop those not handed on yet.
    slotConnectionEstablished();
    if (stoppedItself) {
        const int open = openConnections();
        qCWarning(lcSingleApp).nospace()
            << "The instance server stopped (" << m_server->errorString() << ") with " << open
            << " connections open; listening again";
        m_connectionLimit = qMax(MinConnectionLimit, qMin(m_connectionLimit, open / 2));
        closeIdleConnections(m_connectionLimit);
    }
    closeServer();
    if (listen()) {
        if (stoppedItself || !m_reportedListenError.isEmpty())
            qCWarning(lcSingleApp) << "Listening for other instances again";
        m_reportedListenError.clear();
        return;
    }
    // Told once, not each time it is tried again.
    if (m_listenError != m_reportedListenError) {
        qCWarning(lcSingleApp) << "Cannot listen for other instances:" << m_listenError
                               << "- trying again every second";
        m_reportedListenError = m_listenError;
    }
    m_relistenQueued = true;
    // Soon while a cleaner is about: see watchServer().
    const bool closely = m_lastRepair >= 0 && m_clock.elapsed() - m_lastRepair < CloseWatchTime;
    QTimer::singleShot(
        closely ? CloseWatchInterval : 1000, this, &SingleApplicationPrivate::serverStopped);
}

bool SingleApplicationPrivate::serverListening() const
{
    return m_server->isListening();
}

int SingleApplicationPrivate::openConnections() const
{
    return int(std::count_if(m_connections.cbegin(), m_connections.cend(),
        [](const Connection &connection) { return connection.socket != nullptr; }));
}

bool SingleApplicationPrivate::hasWaitingMessage(QLocalSocket *socket) const
{
    return socket == m_deliveringSocket
        || std::any_of(m_waiting.cbegin(), m_waiting.cend(),
            [socket](const Message &message) { return message.socket == socket; });
}

void SingleApplicationPrivate::closeIdleConnections(int keep)
{
    while (openConnections() > keep) {
        int oldest = -1;
        for (int i = 0; i < m_connections.size(); ++i) {
            const Connection &connection = m_connections.at(i);
            if (!connection.socket || hasWaitingMessage(connection.socket))
                continue;
            if (oldest < 0 || connection.lastActive < m_connections.at(oldest).lastActive)
                oldest = i;
        }
        if (oldest < 0)
            return; // every one waits for the receiver, and is answered soon
        const qint64 now = m_clock.elapsed();
        if (m_lastDropWarning < 0 || now - m_lastDropWarning > IdleTimeout) {
            m_lastDropWarning = now;
            qCWarning(lcSingleApp) << "More than" << keep
                                   << "connections from other instances; closing the longest idle ones";
        }
        rejectConnection(oldest);
    }
}

bool SingleApplicationPrivate::socketFileLeadsHere() const
{
    return !m_socketFileKnown || pathLeadsTo(m_socketPath, m_socketFileDevice, m_socketFileInode);
}

void SingleApplicationPrivate::listenAtPathAgain()
{
    // A process that listens there now is left alone, and later starts
    // reach that process.
    struct stat path = {};
    if (::lstat(m_socketPath.constData(), &path) == 0 && serverAnswers(m_blockServerName)) {
        if (!m_otherListenerReported)
            qCWarning(lcSingleApp) << "Another process listens on the instance server's socket"
                                   << m_socketPath << "- later starts reach that one";
        m_otherListenerReported = true;
        return;
    }
    m_otherListenerReported = false;
    if (!m_listenAgain) {
        // A cleaner of the temporary folder, or a person, removed the
        // socket file: no later start could reach this process. What the
        // path leads to now, if anything, nobody listens on; listening
        // again removes it.
        qCWarning(lcSingleApp) << "The instance server's socket file" << m_socketPath
                               << "was removed or replaced; listening again";
        // Starts that connected before the file went wait in the server's
        // queue: closing it would hang up on them unread, and each would
        // take that for a primary of an earlier version.
        for (int accepted = -1; accepted != m_acceptedCount;) {
            accepted = m_acceptedCount;
            m_server->waitForNewConnection(0);
        }
        closeServer();
        m_listenAgain = true;
    }
    testPoint("listen-again");
    if (listen()) {
        m_listenAgain = false;
        m_listenAgainReported = false;
        qCWarning(lcSingleApp) << "Listening for other instances again";
        return;
    }
    if (!m_listenAgainReported)
        qCWarning(lcSingleApp) << "Cannot listen for other instances:" << m_listenError
                               << "- trying again every second";
    m_listenAgainReported = true;
}

void SingleApplicationPrivate::watchServer()
{
    // Files found gone are looked after closely for a while: a cleaner that
    // comes back often would otherwise leave a later start nothing to find
    // between two looks, and it would serve beside this process.
    struct stat folder = {};
    if (::lstat(InstanceFolder::path().constData(), &folder) != 0
        || (m_server && !m_stopped && !socketFileLeadsHere()))
        m_lastRepair = m_clock.elapsed();
    const bool closely = m_lastRepair >= 0 && m_clock.elapsed() - m_lastRepair < CloseWatchTime;
    m_watchTimer->setInterval(closely ? CloseWatchInterval : WatchInterval);

    // Removed by a cleaner, the folder's name may have been taken by another
    // user meanwhile: the process serves where the rules put the folder now,
    // and records it there for the starts to find.
    if (m_server && !m_stopped && InstanceFolder::heldByAnother())
        InstanceFolder::chooseAgain();
    // A cleaner may remove the temporary folder itself: it is made again
    // before the files are made anew in it, and none is made elsewhere.
    const bool folderThere = InstanceFolder::isThere();
    if (m_server && !m_stopped)
        keepMeeting();
    if (folderThere)
        keepPrimaryLock();
    if (folderThere && m_server && !m_stopped && !m_relistenQueued) {
        if (m_listenAgain)
            listenAtPathAgain();
        else if (!serverListening())
            serverStopped();
        else if (!socketFileLeadsHere())
            listenAtPathAgain();
    }
    if (folderThere && m_server && !m_stopped)
        keepBlock();
    int count = 0;
    for (bool closed = true; closed;) {
        closed = false;
        const qint64 now = m_clock.elapsed();
        for (int i = 0; i < m_connections.size() && !closed; ++i) {
            const Connection &connection = m_connections.at(i);
            if (connection.socket && connection.headerRead && now - connection.lastActive > IdleTimeout
                && !hasWaitingMessage(connection.socket)) {
                rejectConnection(i);
                closed = true;
                ++count;
            }
        }
    }
    if (count > 0)
        qCDebug(lcSingleApp) << "Closed" << count << "connections from other instances idle for too long";
}

bool SingleApplicationPrivate::ownsBlock(const InstanceBlock *instances) const
{
    // A block still being set up by its creator has no owner yet.
    static const quint8 unset[sizeof(instances->owner)] = {};
    if (memcmp(instances->owner, unset, sizeof(unset)) == 0)
        return true;
    return m_ownerTag.size() >= int(sizeof(instances->owner))
        && memcmp(instances->owner, m_ownerTag.constData(), sizeof(instances->owner)) == 0;
}

void SingleApplicationPrivate::startSecondary()
{
    installSignalHandlers();
}

void SingleApplicationPrivate::claimBlock(InstanceBlock *instances)
{
    memcpy(instances->owner, m_ownerTag.constData(),
        qMin(size_t(m_ownerTag.size()), sizeof(instances->owner)));
}

bool SingleApplicationPrivate::connectToPrimary(int timeout, char type)
{
    if (!m_socket)
        m_socket = new QLocalSocket(this);
    if (m_socket->state() == QLocalSocket::ConnectedState)
        return true; // the header went out when this connection was made

    const QDeadlineTimer deadline(timeout);
    if (m_socket->state() == QLocalSocket::ConnectingState)
        m_socket->abort();
    if (!connectSocket(deadline))
        return false;

    if (m_options.testFlag(SingleApplication::PerUserInstance) && !peerIsSameUser(m_socket)) {
        qCWarning(lcSingleApp) << "The instance server belongs to another user; not contacting it";
        m_socket->abort();
        return false;
    }
    // Whether it has ended is what tells, should it not take a message,
    // when this process may act on it.
    forgetPrimaryProcess();
    m_primaryPid = peerProcess(m_socket);
    if (m_primaryPid > 0)
        m_primaryProcess = int(::syscall(SYS_pidfd_open, pid_t(m_primaryPid), 0));

    m_socketType = type;
    m_socket->write(connectionHeader(m_blockServerName, type, m_instanceNumber));
    m_socket->flush();
    while (m_socket->bytesToWrite() > 0
        && m_socket->waitForBytesWritten(int(deadline.remainingTime()))) { }
    return m_socket->bytesToWrite() == 0;
}

bool SingleApplicationPrivate::connectSocket(const QDeadlineTimer &deadline)
{
    // The socket's own connect gives up at once when the primary's queue is
    // full and can then only be retried in a busy loop. A blocking connect
    // waits in the system for a place, bounded by the send time-out.
    // A primary whose socket file was removed listens again shortly: a
    // missing or refused socket is tried again for a while.
    const QDeadlineTimer reachAgain(qMin<qint64>(ReachAgainTimeout, deadline.remainingTime()));
    Descriptor connected;
    int error = 0;
    bool noRoad = false;
    for (;;) {
        // A socket of its own each time: a connection that was made but
        // not through the folder opened is not used.
        Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!fd.isValid()) {
            qCWarning(lcSingleApp) << "Cannot make a socket:" << qt_error_string(errno);
            return false;
        }
        const qint64 left = qMax<qint64>(1, deadline.remainingTime());
        timeval wait = {};
        wait.tv_sec = time_t(left / 1000);
        wait.tv_usec = suseconds_t((left % 1000) * 1000);
        ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof(wait));
        // The folder is opened again each time: the one that was there may
        // have been removed and made anew, or the instance that serves may
        // have moved, and recorded where to.
        if (m_servedByAnother)
            followRecord();
        const Descriptor folder(InstanceFolder::openToReach());
        // A folder that is not this user's own holds no socket of this
        // user's: nobody listens there yet.
        error = folder.isValid() ? InstanceFolder::addressIn(folder.get(), InstanceFolder::path(),
                    fd.get(), QFile::encodeName(m_blockServerName), InstanceFolder::Call::Connect,
                    nullptr, &noRoad)
            : errno == EPERM     ? ENOENT
                                 : errno;
        if (error == 0) {
            connected.reset(fd.release());
            break;
        }
        if (noRoad) {
            // Not a primary between two listens: waiting changes nothing.
            qCWarning(lcSingleApp).noquote()
                << "Cannot reach the running instance: the system allows no road to its socket"
                << QFile::decodeName(InstanceFolder::path()) + QLatin1Char('/') + m_blockServerName
                << "(" + qt_error_string(error) + ")";
            return false;
        }
        if (deadline.hasExpired())
            break;
        if (error == ENOENT || error == ECONNREFUSED) {
            // An instance that holds the meeting place's primary lock lives,
            // and listens again soon: it is waited for as long as the send.
            if (reachAgain.hasExpired() && !(m_servedByAnother && meetingPrimaryLives()))
                break;
            QThread::msleep(10);
        } else if (error != EINTR) {
            break;
        }
    }
    if (!connected.isValid()) {
        qCWarning(lcSingleApp) << "Cannot connect to the running instance:"
                               << (error == EAGAIN || error == EINTR
                                          ? QStringLiteral("it took no connection in time")
                                          : qt_error_string(error));
        return false;
    }
    // Back to the non-blocking use the socket class expects.
    timeval none = {};
    ::setsockopt(connected.get(), SOL_SOCKET, SO_SNDTIMEO, &none, sizeof(none));
    if (!m_socket->setSocketDescriptor(
            connected.get(), QLocalSocket::ConnectedState, QIODevice::ReadWrite))
        return false;
    connected.release();
    return true;
}

void SingleApplicationPrivate::disconnectFromPrimary(int timeout)
{
    if (!m_socket || m_socket->state() == QLocalSocket::UnconnectedState)
        return;
    m_socket->disconnectFromServer();
    if (m_socket->state() != QLocalSocket::UnconnectedState)
        m_socket->waitForDisconnected(timeout);
    if (m_socket->state() != QLocalSocket::UnconnectedState)
        m_socket->abort();
}

bool SingleApplicationPrivate::sendMessage(const QByteArray &message, int timeout)
{
    m_lastRefused = false;
    m_lastNotTaken = false;
    if (m_olderPrimary)
        return sendOlderMessage(message, timeout);
    const QDeadlineTimer deadline(timeout);
    // A start notice's connection carries no messages; one connection of
    // the acknowledged kind carries all of them.
    if (!m_socket || m_socket->state() != QLocalSocket::ConnectedState
        || m_socketType != AcknowledgedType) {
        disconnectFromPrimary(timeout);
        if (!connectToPrimary(int(qMax<qint64>(1, deadline.remainingTime())), AcknowledgedType)) {
            m_lastNotTaken = primaryOutOfReach();
            return false;
        }
        m_socketAnswers = 0;
    }

    m_socket->write(messageFrame(message));
    m_socket->flush();
    while (m_socket->bytesToWrite() > 0
        && m_socket->waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime())))) { }
    qCDebug(lcSingleApp) << "Handed a message of" << message.size()
                         << "bytes to the running instance; waiting for its answer";
    // The answer comes once the primary's receiver has taken the message,
    // which may take a busy primary a while.
    while (m_socket->bytesAvailable() < 1 && m_socket->state() == QLocalSocket::ConnectedState
        && !deadline.hasExpired()) {
        m_socket->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    char answer = 0;
    if (m_socket->bytesAvailable() >= 1 && m_socket->getChar(&answer)) {
        ++m_socketAnswers;
        if (answer == Acknowledgement)
            return true;
        if (answer == Refusal) {
            qCInfo(lcSingleApp) << "The running instance refused the message";
            m_lastRefused = true;
            return false;
        }
        if (answer == NotTaken) {
            qCInfo(lcSingleApp) << "The running instance is on its way out and did not take"
                                   " the message";
            m_lastNotTaken = true;
            m_socket->abort();
            return false;
        }
    }
    const bool hungUp = m_socket->bytesAvailable() == 0
        && m_socket->state() != QLocalSocket::ConnectedState && !deadline.hasExpired();
    // A primary on its way out, or that ended, stopped listening before it
    // let go of the connection; it did not act on the message.
    if (hungUp && primaryOutOfReach()) {
        qCInfo(lcSingleApp) << "The running instance let go of the connection without taking"
                               " the message, and listens no more";
        m_lastNotTaken = true;
        m_socket->abort();
        return false;
    }
    // A primary of a version before this kind of connection hangs up on its
    // header at once, goes on listening, and takes each message on a
    // connection of its own.
    if (hungUp && m_socketAnswers == 0) {
        qCInfo(lcSingleApp) << "The running instance hung up unanswered; handing the message"
                               " over the way earlier versions take it";
        m_olderPrimary = true;
        m_socket->abort();
        return sendOlderMessage(message, int(qMax<qint64>(1, deadline.remainingTime())));
    }
    qCWarning(lcSingleApp) << (m_socket->state() == QLocalSocket::ConnectedState
            ? "The running instance did not take the message in time"
            : "The running instance closed the connection before it took the message");
    // A late answer must not be taken for the next message's.
    m_socket->abort();
    return false;
}

bool SingleApplicationPrivate::sendOlderMessage(const QByteArray &message, int timeout)
{
    const QDeadlineTimer deadline(timeout);
    const auto remaining = [&deadline] { return int(qMax<qint64>(1, deadline.remainingTime())); };
    disconnectFromPrimary(timeout);
    if (!connectToPrimary(remaining(), 'R')) {
        m_lastNotTaken = primaryOutOfReach();
        return false;
    }
    m_socket->write(message);
    m_socket->flush();
    while (m_socket->bytesToWrite() > 0 && m_socket->waitForBytesWritten(remaining())) { }
    if (m_socket->bytesToWrite() > 0) {
        qCWarning(lcSingleApp) << "Cannot write the message to the running instance";
        m_socket->abort();
        return false;
    }
    // Such a primary answers nothing. The end of what this side writes ends
    // the message; a primary that serves then reads the connection to its
    // end and lets go of it, acting on the message as it does. One on its
    // way out lets go of it only as it ends, once it has stopped listening.
    if (::shutdown(int(m_socket->socketDescriptor()), SHUT_WR) != 0) {
        qCWarning(lcSingleApp) << "Cannot end the message to the running instance:"
                               << qt_error_string(errno);
        m_socket->abort();
        return false;
    }
    while (m_socket->state() == QLocalSocket::ConnectedState && !deadline.hasExpired())
        m_socket->waitForDisconnected(remaining());
    if (m_socket->state() == QLocalSocket::ConnectedState) {
        qCWarning(lcSingleApp) << "The running instance did not take the message in time";
        m_socket->abort();
        return false;
    }
    m_socket->abort();
    if (primaryOutOfReach()) {
        qCInfo(lcSingleApp) << "The running instance let go of the message unread as it ended";
        m_lastNotTaken = true;
        return false;
    }
    return true;
}

bool SingleApplicationPrivate::primaryOutOfReach() const
{
    return !serverAnswers(m_blockServerName);
}

bool SingleApplicationPrivate::formerPrimaryEnded() const
{
    if (m_primaryProcess >= 0) {
        pollfd ended = { m_primaryProcess, POLLIN, 0 };
        return ::poll(&ended, 1, 0) > 0;
    }
    if (m_primaryPid > 0)
        return ::kill(pid_t(m_primaryPid), 0) != 0 && errno == ESRCH;
    // Not known: a server that answers is one to hand the message to.
    return ownServerAnswers(m_blockServerName);
}

void SingleApplicationPrivate::forgetPrimaryProcess()
{
    if (m_primaryProcess >= 0)
        ::close(m_primaryProcess);
    m_primaryProcess = -1;
    m_primaryPid = 0;
}

SingleApplication::TakeOver SingleApplicationPrivate::takeOver(int timeout)
{
    if (m_socket)
        m_socket->abort();
    m_olderPrimary = false;
    const QDeadlineTimer deadline(timeout);
    for (;;) {
        // Briefly each time: the primary on its way out takes the same lock
        // to let go of the block.
        if (!lockStarts(int(qMax<qint64>(1, deadline.remainingTime()))))
            return SingleApplication::PrimaryStays;
        // The primary that did not take the message holds the meeting
        // place's primary lock until it has ended, and a start that came
        // first from then on: later messages go to where it serves.
        m_servedByAnother = servedByAnother();
        if (m_servedByAnother) {
            followRecord();
        } else {
            InstanceBlock *instances = block();
            if (instances->primaryRunning != 0 && primaryGone()) {
                qCWarning(lcSingleApp)
                    << "The primary instance ended without releasing the instance block";
                instances->primaryRunning = 0;
                instances->primaryLocked = 0;
            }
            if (instances->primaryRunning == 0 && !servedElsewhere()) {
                startPrimary(false);
                unlockStarts();
                forgetPrimaryProcess();
                qCInfo(lcSingleApp) << "Serving in the place of the primary instance that ended";
                return SingleApplication::TookOver;
            }
        }
        unlockStarts();
        // Someone serves: the primary on its way out, or a start that took
        // its place once it had ended.
        if (formerPrimaryEnded()) {
            forgetPrimaryProcess();
            return SingleApplication::AnotherServes;
        }
        if (deadline.hasExpired())
            return SingleApplication::PrimaryStays;
        QThread::msleep(20);
    }
}

void SingleApplicationPrivate::installSignalHandlers()
{
    if (!m_signalNotifier) {
        if (s_signalPipe[0] < 0
            && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, s_signalPipe)
                != 0) {
            qCWarning(lcSingleApp)
                << "Cannot watch for termination requests:" << qt_error_string(errno);
            s_signalPipe[0] = s_signalPipe[1] = -1;
        }
        if (s_signalPipe[0] >= 0) {
            m_signalNotifier = new QSocketNotifier(s_signalPipe[0], QSocketNotifier::Read, this);
            connect(m_signalNotifier, &QSocketNotifier::activated, this,
                &SingleApplicationPrivate::readSignalPipe);
        }
    }
    if (m_signalNotifier)
        crashHandler();
}

void SingleApplicationPrivate::crashHandler()
{
    for (int signalNumber : s_terminationSignals)
        setHandler(signalNumber, &SingleApplicationPrivate::terminate, SA_RESTART);
    // A fault inside the handler itself ends the process the ordinary way.
    for (int signalNumber : s_crashSignals)
        setHandler(signalNumber, &SingleApplicationPrivate::crashed, SA_RESETHAND);
    // The first backtrace() loads the unwinder, which allocates: that must
    // not happen inside the handler.
    void *frame = nullptr;
    ::backtrace(&frame, 1);
    // A peer closing a pipe or socket early is reported by the write that
    // failed; it must not end the browser.
    setHandler(SIGPIPE, SIG_IGN, 0);
}

void SingleApplicationPrivate::terminate(int signalNumber)
{
    const int savedErrno = errno;
    const char byte = char(signalNumber);
    if (::write(s_signalPipe[1], &byte, 1) < 0) {
        // The pipe is full of earlier requests: this one changes nothing.
    }
    errno = savedErrno;
}

void SingleApplicationPrivate::crashed(int signalNumber)
{
    // Without the lock: the faulting thread may hold it, and a handler may
    // not wait. The next start reads only these bytes. The running flag
    // goes first: a start that found it set without the lock flag would take
    // this for a primary of an earlier version, which it never replaces.
    if (InstanceBlock *instances = s_primaryBlock.load()) {
        *static_cast<volatile quint8 *>(&instances->primaryRunning) = 0;
        *static_cast<volatile quint8 *>(&instances->primaryLocked) = 0;
    }
    // What ended the process, and where, with calls a handler may make.
    char text[] = "kelvra: ended by signal   \n";
    char *digit = text + sizeof(text) - 3;
    for (int rest = signalNumber; rest > 0 && digit > text; rest /= 10)
        *digit-- = char('0' + rest % 10);
    if (::write(STDERR_FILENO, text, sizeof(text) - 1) > 0) {
        void *frames[64];
        ::backtrace_symbols_fd(frames, ::backtrace(frames, 64), STDERR_FILENO);
    }
    ::_exit(128 + signalNumber);
}

void SingleApplicationPrivate::takeTerminationRequests()
{
    if (m_signalNotifier)
        readSignalPipe();
}

void SingleApplicationPrivate::readSignalPipe()
{
    char buffer[16];
    ssize_t count;
    while ((count = ::read(s_signalPipe[0], buffer, sizeof(buffer))) > 0) {
        for (ssize_t i = 0; i < count; ++i) {
            const int signalNumber = quint8(buffer[i]);
            // On the way out: nothing more is taken that its sender can
            // still be told about.
            stopTakingMessages();
            static const QMetaMethod requested
                = QMetaMethod::fromSignal(&SingleApplication::terminationRequested);
            if (m_q->isSignalConnected(requested)) {
                emit m_q->terminationRequested(signalNumber);
            } else {
                // Nobody quits in order: end the event loop with the same code.
                QCoreApplication::exit(128 + signalNumber);
            }
        }
    }
}

void SingleApplicationPrivate::slotConnectionEstablished()
{
    // Every waiting connection is taken at once and its header read as it
    // comes: a burst of starts must not wait in the queue behind one slow
    // sender.
    while (m_server && m_server->hasPendingConnections()) {
        ++m_acceptedCount;
        acceptConnection(m_server->nextPendingConnection());
    }
}

void SingleApplicationPrivate::acceptConnection(QLocalSocket *socket)
{
    if (!socket)
        return;

    if (m_options.testFlag(SingleApplication::PerUserInstance) && !peerIsSameUser(socket)) {
        socket->abort();
        socket->deleteLater();
        return;
    }

    m_connections.append({ socket, 0, QByteArray(), false });
    m_connections.last().lastActive = m_clock.elapsed();
    connect(socket, &QLocalSocket::readyRead, this,
        [this, socket] { slotDataAvailable(socket, 0); });
    connect(socket, &QLocalSocket::disconnected, this,
        [this, socket] { slotClientConnectionClosed(socket, 0); });
    connect(socket, &QLocalSocket::aboutToClose, this,
        [this, socket] { slotClientConnectionClosed(socket, 0); });
    // A connection that never says who it is goes; the timer dies with the
    // socket once it has. Connections time out in the order they came.
    QTimer::singleShot(HeaderTimeout, Qt::PreciseTimer, socket, [this, socket] {
        // A primary busy for longer than the wait may not have read what
        // came meanwhile: what the system holds counts.
        if (connectionIndex(socket) >= 0 && socket->state() == QLocalSocket::ConnectedState)
            socket->waitForReadyRead(0);
        const int index = connectionIndex(socket);
        if (index >= 0 && !m_connections.at(index).headerRead)
            rejectConnection(index);
    });

    slotDataAvailable(socket, 0);
    if (socket->state() == QLocalSocket::UnconnectedState)
        slotClientConnectionClosed(socket, 0);
    // The newest connection is the last one closed.
    if (openConnections() > m_connectionLimit)
        closeIdleConnections(m_connectionLimit);
}

int SingleApplicationPrivate::connectionIndex(QLocalSocket *socket) const
{
    for (int i = 0; i < m_connections.size(); ++i) {
        if (m_connections.at(i).socket == socket)
            return i;
    }
    return -1;
}

void SingleApplicationPrivate::rejectConnection(int index)
{
    QLocalSocket *socket = m_connections.takeAt(index).socket;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    // Later messages of other senders may have waited for this one.
    deliverClosedConnections();
}

SingleApplicationPrivate::HeaderState SingleApplicationPrivate::readHeader(int index)
{
    Connection &connection = m_connections[index];
    const QByteArray name = m_blockServerName.toLatin1();
    const int fixedSize = name.size() + 1 + int(sizeof(quint32));
    const QByteArray &bytes = connection.bytes;
    if (!name.startsWith(bytes.left(name.size())))
        return HeaderWrong;
    if (bytes.size() < fixedSize)
        return HeaderIncomplete;
    const char type = bytes.at(name.size());
    if (type != 'N' && type != 'R' && type != 'S' && type != AcknowledgedType)
        return HeaderWrong;
    const QByteArray expected = checksumText(checksum(bytes.left(fixedSize)));
    if (bytes.size() < fixedSize + expected.size())
        return HeaderIncomplete;
    if (bytes.mid(fixedSize, expected.size()) != expected)
        return HeaderWrong;

    memcpy(&connection.instanceId, bytes.constData() + name.size() + 1, sizeof(quint32));
    connection.bytes.remove(0, fixedSize + expected.size());
    connection.headerRead = true;
    connection.type = type;
    return HeaderRead;
}

bool SingleApplicationPrivate::takeBytes(QLocalSocket *socket)
{
    int index = connectionIndex(socket);
    if (index < 0)
        return false;
    const QByteArray read = socket->readAll();
    if (!read.isEmpty()) {
        m_connections[index].bytes += read;
        m_connections[index].lastActive = m_clock.elapsed();
    }
    if (!m_connections.at(index).headerRead) {
        switch (readHeader(index)) {
        case HeaderIncomplete:
            return true;
        case HeaderWrong:
            rejectConnection(index);
            return false;
        case HeaderRead:
            break;
        }
        const char type = m_connections.at(index).type;
        if (type == 'N'
            || (type == 'S' && m_options.testFlag(SingleApplication::NotifySecondaryStart)))
            emit m_q->instanceStarted();
        // A receiver may have spun the event loop: the connection may be gone.
        index = connectionIndex(socket);
        if (index < 0)
            return false;
    }
    // A quit asked for before the messages came is seen before they are
    // answered (see deliverOne()).
    takeTerminationRequests();
    index = connectionIndex(socket);
    if (index < 0)
        return false;

    Connection &connection = m_connections[index];
    if (connection.type != AcknowledgedType) {
        // The older types end their one message with the connection: a
        // sender that never ends it gets no more room than one message.
        if (quint32(connection.bytes.size()) > MaxMessageSize) {
            qCWarning(lcSingleApp)
                << "A message from another instance is too long; closing its connection";
            rejectConnection(index);
            return false;
        }
        return true;
    }
    QList<QByteArray> messages;
    if (!takeMessages(connection.bytes, messages)) {
        qCWarning(lcSingleApp)
            << "A message from another instance is too long; closing its connection";
        rejectConnection(index);
        return false;
    }
    if (!messages.isEmpty()) {
        connection.messageCount += messages.size();
        const quint32 instanceId = connection.instanceId;
        for (const QByteArray &message : qAsConst(messages)) {
            // Answers go in the order the messages came: behind one that
            // waits for its answer, the next waits too.
            if (!m_holding || m_leaving || hasWaitingMessage(socket)) {
                m_waiting.append({ socket, instanceId, message });
                continue;
            }
            // Answered now, once kept: the sender may end while the start
            // still waits for the person. Held without its socket, it is no
            // longer answered, nor dropped when the sender hangs up.
            if (!m_q->acceptsMessage(message)) {
                socket->putChar(Refusal);
            } else if (m_q->keepHeldMessage(message)) {
                m_waiting.append({ nullptr, instanceId, message, true });
                socket->putChar(Acknowledgement);
            } else {
                m_waiting.append({ socket, instanceId, message });
            }
        }
        socket->flush();
        deliverLater();
    }
    return true;
}

void SingleApplicationPrivate::slotDataAvailable(QLocalSocket *socket, quint32)
{
    takeBytes(socket);
}

void SingleApplicationPrivate::slotClientConnectionClosed(QLocalSocket *socket, quint32)
{
    if (!takeBytes(socket))
        return;
    const int index = connectionIndex(socket);
    if (index < 0)
        return;
    // Whatever was cut short when the sender hung up is no message. Nor is
    // anything on an acknowledged connection: its sender gave up on what it
    // had no answer for, and said so.
    if (!m_connections.at(index).headerRead || m_connections.at(index).type == AcknowledgedType) {
        for (int i = m_waiting.size() - 1; i >= 0; --i) {
            if (m_waiting.at(i).socket == socket)
                m_waiting.removeAt(i);
        }
        rejectConnection(index);
        return;
    }
    m_connections[index].socket = nullptr;
    socket->disconnect(this);
    socket->deleteLater();
    deliverClosedConnections();
}

void SingleApplicationPrivate::deliverClosedConnections()
{
    for (;;) {
        int next = -1;
        for (int i = 0; i < m_connections.size() && next < 0; ++i) {
            if (m_connections.at(i).socket)
                continue;
            // A sender's messages leave in the order its connections came
            // in; a connection whose sender is not known yet may be one of
            // them.
            bool earlierOpen = false;
            for (int j = 0; j < i && !earlierOpen; ++j) {
                const Connection &earlier = m_connections.at(j);
                earlierOpen = earlier.socket
                    && (!earlier.headerRead
                        || earlier.instanceId == m_connections.at(i).instanceId);
            }
            if (!earlierOpen)
                next = i;
        }
        if (next < 0)
            break;
        const Connection connection = m_connections.takeAt(next);
        // Connections that only announced a start carry no message.
        if (!connection.bytes.isEmpty())
            m_waiting.append({ nullptr, connection.instanceId, connection.bytes });
    }
    deliverLater();
}

bool SingleApplicationPrivate::hasReceiver() const
{
    static const QMetaMethod received
        = QMetaMethod::fromSignal(&SingleApplication::receivedMessage);
    return m_q->isSignalConnected(received);
}

void SingleApplicationPrivate::deliverLater()
{
    // Messages go in slices of the event loop's time. A burst of hand-overs
    // must not freeze the windows until the last one is open, nor may every
    // message get a turn of its own: each turn paints, and a tab that is
    // shown, however briefly, sets up its view's drawing, which costs far
    // more than opening the tab.
    if (m_deliveryQueued || m_waiting.isEmpty())
        return;
    m_deliveryQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_deliveryQueued = false;
            QElapsedTimer slice;
            slice.start();
            bool delivered = false;
            while (slice.elapsed() < DeliverySlice && deliverOne())
                delivered = true;
            if (delivered)
                deliverLater();
        },
        Qt::QueuedConnection);
}

bool SingleApplicationPrivate::deliverOne()
{
    // A receiver that spins an event loop must not see a later message
    // before it has finished with the earlier one.
    if (m_delivering || m_waiting.isEmpty())
        return false;
    // A quit the process was asked for before the message is taken goes
    // first, although the event loop has not yet turned to its request.
    takeTerminationRequests();
    if (m_waiting.isEmpty())
        return false;
    // On the way out nothing is taken that its sender can still be told
    // about: taken now, it would live on in the session at best, which the
    // next start may not open. Its sender hears so at once, and opens it
    // itself. A message answered already while the start ran is acted on
    // all the same, as is one of the older types, whose sender cannot hear.
    if (m_leaving && !m_waiting.first().judged && m_waiting.first().socket) {
        answer(m_waiting.takeFirst(), NotTaken);
        return true;
    }
    // Nor may a message go before anyone listens, or its sender would hear
    // that it arrived.
    if (m_holding || !hasReceiver())
        return false;
    const Message message = m_waiting.takeFirst();
    bool refused = !message.judged && !m_q->acceptsMessage(message.bytes);
    if (!refused) {
        m_delivering = true;
        m_deliveringSocket = message.socket;
        m_refuse = false;
        emit m_q->receivedMessage(message.instanceId, message.bytes);
        m_delivering = false;
        m_deliveringSocket = nullptr;
        refused = m_refuse;
        m_refuse = false;
    }
    // Acted on, or refused: the sender may end now.
    answer(message, refused ? Refusal : Acknowledgement);
    return true;
}

void SingleApplicationPrivate::answer(const Message &message, char answer)
{
    if (!message.socket || message.socket->state() != QLocalSocket::ConnectedState)
        return;
    message.socket->putChar(answer);
    message.socket->flush();
    const int index = connectionIndex(message.socket);
    if (index >= 0)
        m_connections[index].lastActive = m_clock.elapsed();
}

void SingleApplicationPrivate::stopTakingMessages()
{
    if (m_leaving || !m_server)
        return;
    m_leaving = true;
    // Those waiting hear it now, whether or not the event loop turns again.
    for (int i = 0; i < m_waiting.size();) {
        if (!m_waiting.at(i).judged && m_waiting.at(i).socket)
            answer(m_waiting.takeAt(i), NotTaken);
        else
            ++i;
    }
}

void SingleApplicationPrivate::deliverWaiting()
{
    while (deliverOne()) { }
}

void SingleApplicationPrivate::releaseMessages()
{
    m_holding = false;
    // Those that came while the start ran first, all at once: a start that
    // ends before its event loop runs still writes them into its session.
    deliverWaiting();
    deliverLater();
}

void SingleApplicationPrivate::finishHandOvers()
{
    if (!m_server)
        return;
    stopTakingMessages();
    // A quit during the start: what was answered is acted on all the same.
    m_holding = false;
    // Senders that connected before the quit have written their messages,
    // or are about to: what the system holds is read, and what is being
    // written gets a short while, so that each sender hears that its
    // message was not taken rather than find the connection gone.
    // A program that connects again and again must not hold up the quit:
    // the grace bounds the whole wait.
    const QDeadlineTimer grace(QuitGrace);
    for (;;) {
        for (;;) {
            const int accepted = m_acceptedCount;
            m_server->waitForNewConnection(0);
            if (m_acceptedCount == accepted || grace.hasExpired())
                break;
        }
        // A connection is still being written while its header or a
        // message is incomplete, or while it has not brought its first
        // message yet; one that announced a start brings none.
        const auto unfinished = [](const Connection &connection) {
            return connection.socket && connection.type != 'N' && connection.type != 'S'
                && (!connection.headerRead || !connection.bytes.isEmpty()
                    || (connection.type == AcknowledgedType && connection.messageCount == 0));
        };
        QList<QPointer<QLocalSocket>> sockets;
        for (const Connection &connection : qAsConst(m_connections)) {
            if (unfinished(connection))
                sockets.append(connection.socket);
        }
        for (const QPointer<QLocalSocket> &socket : qAsConst(sockets)) {
            if (socket && socket->state() == QLocalSocket::ConnectedState)
                socket->waitForReadyRead(0);
        }
        deliverWaiting();

        if (std::none_of(m_connections.cbegin(), m_connections.cend(), unfinished)
            || grace.hasExpired())
            break;
        QThread::msleep(10);
    }

    // Whoever comes now hears that nobody took the message.
    m_stopped = true;
    m_watchTimer->stop();
    closeServer();
    for (const Connection &connection : qAsConst(m_connections)) {
        if (connection.socket) {
            connection.socket->disconnect(this);
            connection.socket->abort();
            connection.socket->deleteLater();
        }
    }
    m_connections.clear();
}

SingleApplication::SingleApplication(
    int &argc, char **argv, bool allowSecondary, Options options, int timeout)
    : QApplication(argc, argv)
    , d_ptr(new SingleApplicationPrivate(this, options))
{
    SingleApplicationPrivate *d = d_ptr;
    d->genBlockServerName();
    if (d->m_meetingTimedOut) {
        qCCritical(lcSingleApp) << "Another start of" << QCoreApplication::applicationName()
                                << "held the instance lock for too long";
        delete d_ptr;
        d_ptr = nullptr;
        ::exit(EXIT_FAILURE);
    }

    // Nothing is made in the instances' folder, nor taken from it, before it
    // is known to be a folder of this user's alone. Another user may take
    // its name between the look and the open, in a temporary folder anyone
    // can write to, and a folder a running instance recorded may have become
    // one this start cannot make: the start goes on where the rules put the
    // folder then (and still finds a running instance by its record).
    QString blockError;
    bool folderThere = InstanceFolder::isThere(&blockError);
    for (int attempt = 0; !folderThere && attempt < 10; ++attempt) {
        if (!InstanceFolder::chooseAgain() && !InstanceFolder::heldByAnother())
            break;
        d->tagOwner();
        folderThere = InstanceFolder::isThere(&blockError);
    }
    if (!folderThere) {
        delete d_ptr;
        d_ptr = nullptr;
        cannotStart(blockError);
    }

    // From here until this start knows its part, and while a primary quits,
    // no other start of this program touches the block: two starts at the
    // same moment would both find no primary.
    // A start never goes on without the lock for want of its file's name.
    QString stuck;
    const bool locked = d->lockStarts(StartLockTimeout, &stuck);
    if (!stuck.isEmpty()) {
        delete d_ptr;
        d_ptr = nullptr;
        cannotStart(stuck);
    }
    if (!locked) {
        qCCritical(lcSingleApp) << "Another start of" << QCoreApplication::applicationName()
                                << "held the instance lock for too long";
        delete d_ptr;
        d_ptr = nullptr;
        ::exit(EXIT_FAILURE);
    }

    // The system's key for a block comes from a key file's inode, so a key
    // can also name a block of another program, a block of an older layout
    // left by a killed process, or the block of this program started with
    // another temporary folder (whose primary listens there, not here). Such
    // a key is passed over for the next of a fixed sequence. A start first
    // looks for a block of its own under every key, and makes a block only
    // when there is none: a key passed over once may be free by the time
    // the next instance starts.
    const auto keyOf = [d](int attempt) { return d->blockKey(attempt); };
    const int keyCount = BlockKeyCount;
    bool handOver = false;
    // Whether the attached block is this program's.
    const auto keepOwnBlock = [d](const QString &key) {
        if (d->m_memory->size() < int(sizeof(SingleApplicationPrivate::InstanceBlock))) {
            d->m_memory->detach();
            qCInfo(lcSingleApp) << "The instance block's key names a block of another size:" << key;
            return false;
        }
        if (!d->ownsBlock(d->block())) {
            d->m_memory->detach();
            qCInfo(lcSingleApp) << "The instance block's key belongs to another program:" << key;
            return false;
        }
        return true;
    };
    bool found = false;
    for (int attempt = 0; attempt < keyCount && !found; ++attempt) {
        const QString key = keyOf(attempt);
        {
            // The block of a process that crashed stays behind until the last
            // process detaches from it: attaching and detaching removes it
            // when nobody else uses it.
            std::unique_ptr<InstanceMemory> stale(newBlockMemory(key, &blockError));
            if (stale)
                attachOwnBlock(stale.get());
        }
        delete d->m_memory;
        d->m_memory = newBlockMemory(key, &blockError);
        found = d->m_memory && attachOwnBlock(d->m_memory) && keepOwnBlock(key);
    }
    bool madeBlock = false;
    for (int attempt = 0; attempt < keyCount && !found; ++attempt) {
        const QString key = keyOf(attempt);
        delete d->m_memory;
        d->m_memory = newBlockMemory(key, &blockError);
        if (!d->m_memory) {
            qCWarning(lcSingleApp) << "Cannot make the instances' folder:" << blockError;
            continue;
        }
        if (d->m_memory->create(sizeof(SingleApplicationPrivate::InstanceBlock))) {
            testPoint("block-made");
            // No primary serves through a block just made; whether one
            // serves all the same is decided below, as for a former block.
            SingleApplicationPrivate::InstanceBlock *block = d->block();
            d->claimBlock(block);
            block->primaryRunning = 0;
            block->primaryLocked = 0;
            block->secondaryCount = 0;
            found = madeBlock = true;
            break;
        }
        if (d->m_memory->error() != InstanceMemory::AlreadyExists) {
            blockError = d->m_memory->errorString();
            qCWarning(lcSingleApp) << "Cannot create the instance block:" << blockError;
            continue;
        }
        // Made by a process that ended a moment ago, or by an earlier
        // version; or by another user, and passed over.
        if (!attachOwnBlock(d->m_memory)) {
            blockError = d->m_memory->error() != InstanceMemory::NoError
                ? d->m_memory->errorString()
                : QStringLiteral("the key names a block of another user");
            qCWarning(lcSingleApp) << "Cannot attach to the instance block:" << blockError;
            continue;
        }
        found = keepOwnBlock(key);
    }

    if (found) {
        const QString key = d->m_memory->nativeKey();
        SingleApplicationPrivate::InstanceBlock *block = d->block();
        if (block->primaryRunning != 0 && d->primaryGone()) {
            // Killed outright, or by the system for want of memory: no
            // handler ran, and its flag is still set while another process
            // keeps the block.
            qCWarning(lcSingleApp)
                << "The primary instance ended without releasing the instance block";
            block->primaryRunning = 0;
            block->primaryLocked = 0;
        }
        // A primary whose key files were removed from the temporary folder
        // (by a cleaner, say) has a block nobody finds any more: a start
        // makes a block of its own, or finds one made that way, with no
        // primary in it. The primary's socket still leads to it, and is
        // made anew should it have gone too; removing it to serve here
        // would leave that primary unreachable beside a second one.
        // An instance that holds the meeting place's primary lock serves,
        // wherever it listens and whatever its block: a start never serves
        // beside it, also while it is between two listens.
        const bool servedElsewhere = block->primaryRunning == 0 && !options.testFlag(SecondaryOnly)
            && (d->m_servedByAnother || d->servedElsewhere());
        if (block->primaryRunning == 0 && !options.testFlag(SecondaryOnly) && !servedElsewhere) {
            // The former primary is gone; the secondaries keep their numbers.
            testPoint("primary-chosen");
            d->startPrimary(madeBlock);
            d->unlockStarts();
            qCDebug(lcSingleApp) << "Primary instance,"
                                 << (madeBlock ? "new block" : "former block") << key;
            return;
        }
        if (servedElsewhere)
            qCInfo(lcSingleApp) << "An instance serves whose instance block is not found;"
                                   " handing over to it";
        if (allowSecondary || options.testFlag(SecondaryOnly)) {
            d->m_instanceNumber = ++block->secondaryCount;
            qCDebug(lcSingleApp) << "Secondary instance" << d->m_instanceNumber << "of block" << key;
            d->startSecondary();
            if (options.testFlag(NotifySecondaryStart)
                && (block->primaryRunning || servedElsewhere))
                d->connectToPrimary(timeout, 'S');
            d->unlockStarts();
            return;
        }
        handOver = true;
    }
    d->unlockStarts();

    if (!handOver) {
        delete d_ptr;
        d_ptr = nullptr;
        cannotStart(blockError);
    }
    d->connectToPrimary(timeout, 'N');
    delete d_ptr;
    d_ptr = nullptr;
    ::exit(EXIT_SUCCESS);
}

bool SingleApplication::prepareTempFolder()
{
    InstanceFolder::decideTempFolder();
    if (InstanceFolder::holdTempFolder())
        return true;
    qCWarning(lcSingleApp) << "The temporary folder"
                           << QFile::decodeName(InstanceFolder::tempFolder()) << "is no folder";
    return false;
}

QString SingleApplication::tempFolder()
{
    return QFile::decodeName(InstanceFolder::tempFolder());
}

QString SingleApplication::instanceFolder()
{
    return QFile::decodeName(InstanceFolder::path());
}

QString SingleApplicationPrivate::blockKeyPath(const QString &key)
{
    return instancePath(key + QLatin1String(".block"));
}

SingleApplication::~SingleApplication()
{
    delete d_ptr;
}

bool SingleApplication::isPrimary() const
{
    return d_ptr->m_server != nullptr;
}

bool SingleApplication::isSecondary() const
{
    return d_ptr->m_server == nullptr;
}

quint32 SingleApplication::instanceId() const
{
    return d_ptr->m_instanceNumber;
}

bool SingleApplication::sendMessage(const QByteArray &message, int timeout)
{
    d_ptr->m_lastRefused = false;
    d_ptr->m_lastNotTaken = false;
    if (isPrimary())
        return false;
    return d_ptr->sendMessage(message, timeout);
}

bool SingleApplication::messageRefused() const
{
    return d_ptr->m_lastRefused;
}

bool SingleApplication::messageNotTaken() const
{
    return d_ptr->m_lastNotTaken;
}

SingleApplication::TakeOver SingleApplication::takeOver(int timeout)
{
    if (isPrimary())
        return TookOver;
    return d_ptr->takeOver(timeout);
}

void SingleApplication::stopTakingMessages()
{
    if (d_ptr)
        d_ptr->stopTakingMessages();
}

void SingleApplication::refuseMessage()
{
    if (d_ptr)
        d_ptr->refuseCurrentMessage();
}

void SingleApplication::holdMessages()
{
    if (d_ptr)
        d_ptr->holdMessages();
}

void SingleApplication::releaseMessages()
{
    if (d_ptr)
        d_ptr->releaseMessages();
}

bool SingleApplication::acceptsMessage(const QByteArray &) const
{
    return true;
}

bool SingleApplication::keepHeldMessage(const QByteArray &)
{
    return true;
}

void SingleApplication::connectNotify(const QMetaMethod &signal)
{
    QApplication::connectNotify(signal);
    // Messages that came before anyone listened go now.
    if (d_ptr && signal == QMetaMethod::fromSignal(&SingleApplication::receivedMessage))
        d_ptr->deliverLater();
}

void SingleApplication::installSignalHandlers()
{
    d_ptr->installSignalHandlers();
}

QString SingleApplication::blockServerName() const
{
    return d_ptr->m_blockServerName;
}
