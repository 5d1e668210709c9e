#include "app/instancefolder.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstring>
#include <system_error>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <paths.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcInstanceFolder, "kelvra.singleapplication")

namespace InstanceFolder {

void Descriptor::reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

namespace {

// The name of the user's own folder in a temporary or runtime folder.
QByteArray ownName()
{
    return "kelvra-" + QByteArray::number(quint64(::geteuid()));
}

QByteArray cleanPath(const QByteArray &path)
{
    return QFile::encodeName(QDir::cleanPath(QFile::decodeName(path)));
}

bool sameFile(const struct stat &one, const struct stat &other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// The folders decided once per process and kept as absolute paths: the
// toolkit's own temporary path reads the variable again at each use and comes
// back empty while the folder is gone, which would put the files in the root
// folder, or wherever the process runs.
struct Places
{
    bool decided = false;
    QByteArray named; // TMPDIR as the process was given it, absolute
    QByteArray base; // TMPDIR, or the system's temporary folder
    QByteArray instances; // where this start meets the others, once chosen
};

Places &decided()
{
    static Places places;
    return places;
}

// Whether the folder at `folder` is a folder, made again for the owner alone
// when nothing is at its path, as after a cleaner removed it; `error` says why
// not. A link that leads nowhere is not followed.
bool holdFolder(const QByteArray &folder, int &error)
{
    struct stat info = {};
    const bool found = ::stat(folder.constData(), &info) == 0;
    if (found && S_ISDIR(info.st_mode))
        return true;
    error = found ? ENOTDIR : errno;
    if (error != ENOENT)
        return false;
    if (::mkdir(folder.constData(), S_IRWXU) == 0) {
        qCInfo(lcInstanceFolder) << "The folder" << QFile::decodeName(folder)
                                 << "was gone; it was made again";
        return true;
    }
    error = errno;
    // Made by another process at the same moment.
    return error == EEXIST && ::stat(folder.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Whether this process can make files in the temporary folder, or already
// has its instances' folder there to make them in: a folder it may not write
// to, by its mode or as a read-only mount, is as good as none. `error` says
// why not.
bool writableFolder(const QByteArray &folder, int &error)
{
    const auto writable = [](const QByteArray &path) {
        return ::faccessat(AT_FDCWD, path.constData(), W_OK | X_OK, AT_EACCESS) == 0;
    };
    if (writable(folder))
        return true;
    error = errno;
    // Gone again, as when a cleaner keeps removing it: it is made again at
    // its next use.
    if (error != EACCES && error != EROFS && error != EPERM)
        return true;
    const QByteArray instances = folder + '/' + ownName();
    struct stat info = {};
    return ::lstat(instances.constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::geteuid() && writable(instances);
}

// The runtime folder the program makes for the owner alone in the cache
// folder, where the environment names none.
QByteArray ownRuntimeFolder()
{
    QByteArray cache = qgetenv("XDG_CACHE_HOME");
    if (!cache.startsWith('/'))
        cache = QFile::encodeName(QDir::homePath()) + "/.cache";
    return cleanPath(cache) + "/kelvra-runtime-" + QByteArray::number(quint64(::geteuid()));
}

// A folder only this user can have: the runtime folder the environment
// names when it is this user's and nobody else may enter it, else the
// program's own in the cache folder.
QByteArray runtimeFolder()
{
    const QByteArray named = qgetenv("XDG_RUNTIME_DIR");
    if (named.startsWith('/')) {
        const QByteArray folder = cleanPath(named);
        const Descriptor fd(
            ::open(folder.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat info = {};
        if (fd.isValid() && ::fstat(fd.get(), &info) == 0 && S_ISDIR(info.st_mode)
            && info.st_uid == ::geteuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0)
            return folder;
    }
    return ownRuntimeFolder();
}

// Whether the entry at `path` may become a folder of this user's: nothing is
// there, or a folder of this user's is. A link, a file or another user's
// entry holds the name for good.
bool nameFree(const QByteArray &path)
{
    struct stat info = {};
    if (::lstat(path.constData(), &info) != 0)
        return true; // made, or said why not, when it is opened
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

// The folder at `path` opened for reaching a socket in it, neither made nor
// changed; -1 when it is not a folder of this user's own.
int openFolderToReach(const QByteArray &path)
{
    Descriptor fd(::open(path.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info = {};
    if (!fd.isValid() || ::fstat(fd.get(), &info) != 0)
        return -1;
    if (info.st_uid != ::geteuid()) {
        errno = EPERM;
        return -1;
    }
    return fd.release();
}

sockaddr_un socketAddress(const QByteArray &path)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path, path.constData(),
        qMin(sizeof(address.sun_path) - 1, size_t(path.size())));
    return address;
}

bool fitsAnAddress(const QByteArray &path)
{
    return size_t(path.size()) < sizeof(sockaddr_un::sun_path);
}

int callAddress(int fd, const sockaddr_un &address, Call call)
{
    const auto *raw = reinterpret_cast<const sockaddr *>(&address);
    const int result = call == Call::Bind ? ::bind(fd, raw, sizeof(address))
                                          : ::connect(fd, raw, sizeof(address));
    return result == 0 ? 0 : errno;
}

// A path road: a refusal to walk the path (a security module's, say) leaves
// the next road to try.
int callByPath(int fd, const QByteArray &path, Call call, bool &served)
{
    const int error = callAddress(fd, socketAddress(path), call);
    served = error != EACCES && error != EPERM;
    return error;
}

int byDescriptorView(int folder, int fd, const QByteArray &name, Call call, bool &served)
{
    // Only the system's own view of this process's descriptors, showing
    // this very folder.
    served = false;
    const QByteArray view = "/proc/self/fd/" + QByteArray::number(folder);
    struct statfs system = {};
    struct stat seen = {};
    struct stat held = {};
    if (::statfs("/proc/self", &system) != 0 || system.f_type != PROC_SUPER_MAGIC)
        return ENOENT;
    if (::stat(view.constData(), &seen) != 0 || ::fstat(folder, &held) != 0)
        return errno;
    if (!sameFile(seen, held))
        return ENOENT;
    const QByteArray path = view + '/' + name;
    if (!fitsAnAddress(path))
        return ENAMETOOLONG;
    return callByPath(fd, path, call, served);
}

int byFolderPath(int folder, const QByteArray &folderPath, int fd, const QByteArray &name,
    Call call, bool &served)
{
    served = false;
    const QByteArray path = folderPath + '/' + name;
    if (folderPath.isEmpty() || !fitsAnAddress(path))
        return ENAMETOOLONG;
    struct stat seen = {};
    struct stat held = {};
    if (::stat(folderPath.constData(), &seen) != 0 || ::fstat(folder, &held) != 0)
        return errno;
    if (!sameFile(seen, held))
        return ENOENT;
    const int error = callByPath(fd, path, call, served);
    if (!served || error != 0)
        return error;
    // A folder put at the path after the look: what was bound is checked
    // through the descriptor below; a connection made there is not used.
    if (call == Call::Connect
        && (::stat(folderPath.constData(), &seen) != 0 || !sameFile(seen, held)))
        return ECONNREFUSED;
    return 0;
}

int byOwnThread(int folder, int fd, const QByteArray &name, Call call, bool &served)
{
    // The thread leaves the file system attributes it shared with the
    // others, so the working folder of every other thread stays as it was.
    served = false;
    if (!fitsAnAddress(name))
        return ENAMETOOLONG;
    int result = 0;
    bool own = false;
    try {
        std::thread thread([folder, fd, call, &name, &result, &own] {
            if (::unshare(CLONE_FS) != 0) {
                result = errno;
                return;
            }
            own = true;
            result = ::fchdir(folder) == 0 ? callAddress(fd, socketAddress(name), call) : errno;
        });
        thread.join();
    } catch (const std::system_error &) {
        // No thread to be had: told as the want of memory it mostly is, and
        // never as a full queue (EAGAIN), which would tell of a listener.
        return ENOMEM;
    }
    served = own;
    return result;
}

// What the child of the child road does, in its own process with the
// parent's memory: plain system calls only, on a stack of its own, with every
// signal blocked. The socket is the parent's (the child's copy of the
// descriptor table leads to the same socket), the working folder the child's
// own.
struct ChildCall
{
    int folder;
    int fd;
    long call;
    sockaddr_un address;
    volatile int result;
};

__attribute__((no_sanitize("address", "undefined"))) int callInChild(void *data)
{
    auto *call = static_cast<ChildCall *>(data);
    long result = ::syscall(SYS_fchdir, call->folder);
    if (result == 0)
        result = ::syscall(call->call, call->fd, &call->address, socklen_t(sizeof(call->address)));
    call->result = result == 0 ? 0 : errno;
    ::syscall(SYS_exit, 0);
    return 0;
}

int byChild(int folder, int fd, const QByteArray &name, Call call, bool &served)
{
    // Where even a thread may not have a working folder of its own (a
    // filter refuses unshare(), as container engines and sandboxes do): a
    // new process has its own anyway. It is made the way a program is
    // started without copying the parent (as posix_spawn() does): it shares
    // the parent's memory and the parent waits until it has ended, so it
    // costs no copy of a large process, and cannot fail for want of memory
    // to copy it into. It makes no call but the three system calls, so it
    // needs nothing the parent's other threads might hold, and no signal
    // handler runs in it.
    served = false;
    if (!fitsAnAddress(name))
        return ENAMETOOLONG;
    constexpr size_t StackSize = 64 * 1024;
    void *stack = ::mmap(
        nullptr, StackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED)
        return errno;
    ChildCall data = { folder, fd, call == Call::Bind ? long(SYS_bind) : long(SYS_connect),
        socketAddress(name), ECHILD };
    sigset_t all;
    sigset_t saved;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &saved);
    // No signal tells of its end: it is reaped below, and nobody else's
    // handler hears of it.
    const pid_t child = ::clone(
        callInChild, static_cast<char *>(stack) + StackSize, CLONE_VM | CLONE_VFORK, &data);
    const int cloneError = errno;
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    int result = data.result;
    if (child < 0) {
        result = cloneError;
    } else {
        int status = 0;
        while (::waitpid(child, &status, __WALL) < 0 && errno == EINTR) { }
        served = true;
    }
    ::munmap(stack, StackSize);
    return result;
}

// Whether the road may be tried here: every road, unless
// KELVRA_INSTANCE_ROADS names the only ones.
bool roadAllowed(Road road)
{
    const QByteArray named = qgetenv("KELVRA_INSTANCE_ROADS");
    if (named.isNull())
        return true;
    static const char *const names[] = { "view", "path", "thread", "child" };
    return named.split(',').contains(names[int(road)]);
}

// The largest record read: a path and a line of its own.
constexpr qint64 MaxRecordSize = PATH_MAX + 64;
const char RecordHead[] = "kelvra-instances ";
const char RecordVersion[] = "1";

const char *roadName(Road road)
{
    switch (road) {
    case Road::DescriptorView:
        return "the descriptor's view";
    case Road::FolderPath:
        return "the folder's path";
    case Road::OwnThread:
        return "a thread of its own";
    case Road::Child:
        return "a child process";
    }
    return "";
}

} // namespace

void decideTempFolder()
{
    Places &places = decided();
    if (places.decided)
        return;
    places.decided = true;

    const QByteArray named = qgetenv("TMPDIR");
    if (!named.isEmpty()) {
        // Kept absolute: a relative one would follow the working folder.
        const QByteArray absolute = QFile::encodeName(
            QDir::cleanPath(QDir::current().absoluteFilePath(QFile::decodeName(named))));
        places.named = absolute;
        int error = 0;
        if (!holdFolder(absolute, error)) {
            qCWarning(lcInstanceFolder)
                << "The temporary folder" << QFile::decodeName(named)
                << "is no folder and cannot be made (" << qt_error_string(error)
                << "); using the system's temporary folder";
            qunsetenv("TMPDIR");
        } else if (!writableFolder(absolute, error)) {
            qCWarning(lcInstanceFolder)
                << "The temporary folder" << QFile::decodeName(named) << "cannot be written to ("
                << qt_error_string(error) << "); using the system's temporary folder";
            qunsetenv("TMPDIR");
        } else if (!hasRoom(absolute, error)) {
            qCWarning(lcInstanceFolder)
                << "The temporary folder" << QFile::decodeName(named) << "has no room ("
                << qt_error_string(error) << "); using the system's temporary folder";
            qunsetenv("TMPDIR");
        } else {
            places.base = absolute;
        }
    }
    if (places.base.isEmpty())
        places.base = cleanPath(_PATH_TMP);

    // The toolkit's runtime folder defaults to one in its temporary path,
    // which is the root folder while that path is gone, and the toolkit asks
    // for it as the application object is made: a cleaner of the temporary
    // folder that comes at that moment would send it there. Without one of
    // the person's, it is a folder of the owner's alone in the cache folder,
    // where no such cleaner goes.
    if (!qgetenv("XDG_RUNTIME_DIR").startsWith('/')) {
        const QByteArray runtime = ownRuntimeFolder();
        QDir().mkpath(QFile::decodeName(runtime.left(runtime.lastIndexOf('/'))));
        QString error;
        if (!Descriptor(openOwnerFolder(runtime, error)).isValid())
            qCWarning(lcInstanceFolder) << "Cannot make the runtime folder:" << error;
        qputenv("XDG_RUNTIME_DIR", runtime);
    }
}

QByteArray tempFolder()
{
    decideTempFolder();
    return decided().base;
}

bool holdTempFolder()
{
    int error = 0;
    return holdFolder(tempFolder(), error);
}

QList<QByteArray> places()
{
    decideTempFolder();
    const Places &folders = decided();
    const QByteArray runtime = runtimeFolder();
    QList<QByteArray> list;
    const auto add = [&list](const QByteArray &parent) {
        const QByteArray folder = parent + '/' + ownName();
        if (!list.contains(folder))
            list.append(folder);
    };
    // Another user may make the name first in a temporary folder anyone can
    // write to, and keep it: this user's starts then meet in a folder only
    // this user can have.
    add(nameFree(folders.base + '/' + ownName()) ? folders.base : runtime);
    if (!folders.named.isEmpty())
        add(folders.named);
    add(cleanPath(_PATH_TMP));
    add(runtime);
    return list;
}

void choose(const QByteArray &serverName)
{
    const QList<QByteArray> candidates = places();
    Places &folders = decided();
    const QByteArray ruled = candidates.first();
    if (ruled.left(ruled.lastIndexOf('/')) != folders.base)
        qCWarning(lcInstanceFolder).noquote()
            << "Another user's entry, or one that is no folder of this user's, holds the name"
            << QFile::decodeName(folders.base + '/' + ownName()) << "- using"
            << QFile::decodeName(ruled) << "instead";
    // An earlier start may have found another folder: TMPDIR full or not
    // writable then, or another user's entry at the name then. Its starts
    // go on meeting it there, whatever changed since.
    folders.instances = ruled;
    for (const QByteArray &folder : candidates) {
        if (listenerAt(folder, serverName) != Listener::Own)
            continue;
        if (folder != ruled)
            qCInfo(lcInstanceFolder).noquote()
                << "An instance serves from" << QFile::decodeName(folder) << "- meeting it there";
        folders.instances = folder;
        return;
    }
}

bool useFolder(const QByteArray &folder)
{
    QString problem;
    if (parseRecord(recordText(folder), &problem).isEmpty())
        return false;
    decideTempFolder();
    decided().instances = folder;
    return true;
}

bool chooseAgain()
{
    decideTempFolder();
    const QByteArray ruled = places().first();
    Places &folders = decided();
    if (ruled == folders.instances)
        return false;
    qCWarning(lcInstanceFolder).noquote()
        << "The instances' folder" << QFile::decodeName(folders.instances)
        << (nameFree(folders.instances) ? "cannot be used" : "is not a folder of this user's own")
        << "- using" << QFile::decodeName(ruled) << "instead";
    folders.instances = ruled;
    return true;
}

bool heldByAnother()
{
    return !nameFree(path());
}

QByteArray meetingPath()
{
    QByteArray data = qgetenv("XDG_DATA_HOME");
    if (!data.startsWith('/'))
        data = QFile::encodeName(QDir::homePath()) + "/.local/share";
    return cleanPath(data) + "/Kelvra/instances";
}

int openMeeting(QString *error, bool create)
{
    const QByteArray folder = meetingPath();
    if (!create) {
        struct stat info = {};
        if (::lstat(folder.constData(), &info) != 0) {
            if (error)
                *error = QStringLiteral("%1: %2").arg(
                    QFile::decodeName(folder), qt_error_string(errno));
            return -1;
        }
    }
    const QByteArray program = folder.left(folder.lastIndexOf('/'));
    // The folders above the program's own are the person's, as the data
    // folder makes them; the program's own is its owner's alone.
    QDir().mkpath(QFile::decodeName(program.left(program.lastIndexOf('/'))));
    if (::mkdir(program.constData(), S_IRWXU) != 0 && errno != EEXIST) {
        if (error)
            *error
                = QStringLiteral("%1: %2").arg(QFile::decodeName(program), qt_error_string(errno));
        return -1;
    }
    QString problem;
    const int fd = openOwnerFolder(folder, problem);
    if (fd < 0 && error)
        *error = problem;
    return fd;
}

QByteArray recordText(const QByteArray &folder)
{
    return QByteArray(RecordHead) + RecordVersion + '\n' + folder + '\n';
}

QByteArray parseRecord(const QByteArray &text, QString *problem)
{
    const auto refused = [problem](const QString &why) {
        if (problem)
            *problem = why;
        return QByteArray();
    };
    if (text.size() > MaxRecordSize)
        return refused(QStringLiteral("it is longer than a record"));
    const int end = text.indexOf('\n');
    if (!text.startsWith(RecordHead) || end < 0)
        return refused(QStringLiteral("it is no record of the instances"));
    if (text.mid(int(sizeof(RecordHead)) - 1, end - int(sizeof(RecordHead)) + 1) != RecordVersion)
        return refused(QStringLiteral("it is a record of another version"));
    const QByteArray folder = text.mid(end + 1);
    if (!folder.endsWith('\n') || folder.count('\n') != 1)
        return refused(QStringLiteral("it is cut short or has more than one folder"));
    const QByteArray path = folder.chopped(1);
    // Only a folder a start of this user could have chosen: this user's
    // name for it, at a plain absolute path.
    if (!path.startsWith('/') || path.contains('\0') || path.size() >= PATH_MAX
        || cleanPath(path) != path || path.mid(path.lastIndexOf('/') + 1) != ownName())
        return refused(QStringLiteral("it names no instances' folder of this user"));
    return path;
}

QByteArray readRecord(int meeting, const QByteArray &name)
{
    const auto ignored = [&name](const QString &why) {
        qCWarning(lcInstanceFolder).noquote()
            << "The instances' record" << QFile::decodeName(meetingPath() + '/' + name)
            << "is ignored:" << why;
        return QByteArray();
    };
    const Descriptor fd(::openat(
        meeting, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.isValid()) {
        if (errno == ENOENT)
            return QByteArray();
        return ignored(errno == ELOOP
                ? QStringLiteral("it is a link")
                : QStringLiteral("it cannot be opened (%1)").arg(qt_error_string(errno)));
    }
    struct stat info = {};
    if (::fstat(fd.get(), &info) != 0)
        return ignored(qt_error_string(errno));
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || info.st_nlink != 1
        || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return ignored(
            QStringLiteral("it is no plain file of this user's alone with no other name"));
    if (info.st_size > MaxRecordSize)
        return ignored(QStringLiteral("it is longer than a record"));
    QByteArray text(int(MaxRecordSize) + 1, Qt::Uninitialized);
    qint64 size = 0;
    while (size < text.size()) {
        const ssize_t got
            = ::pread(fd.get(), text.data() + size, size_t(text.size() - size), off_t(size));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return ignored(qt_error_string(errno));
        if (got == 0)
            break;
        size += got;
    }
    text.truncate(int(size));
    QString problem;
    const QByteArray folder = parseRecord(text, &problem);
    if (folder.isEmpty())
        return ignored(problem);
    return folder;
}

bool writeRecord(int meeting, const QByteArray &name, const QByteArray &folder)
{
    const QByteArray text = recordText(folder);
    QString problem;
    if (parseRecord(text, &problem).isEmpty()) {
        errno = EINVAL;
        return false;
    }
    // Made whole under a name of this process's, then put in place at once:
    // a start reads the former record or this one, never a part.
    const QByteArray made = name + ".new-" + QByteArray::number(qint64(::getpid()));
    ::unlinkat(meeting, made.constData(), 0);
    Descriptor fd(::openat(meeting, made.constData(),
        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, S_IRUSR | S_IWUSR));
    if (!fd.isValid())
        return false;
    qint64 written = 0;
    while (written < text.size()) {
        const ssize_t put
            = ::write(fd.get(), text.constData() + written, size_t(text.size() - written));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            const int code = put < 0 ? errno : ENOSPC;
            ::unlinkat(meeting, made.constData(), 0);
            errno = code;
            return false;
        }
        written += put;
    }
    fd.reset(-1);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (::renameat(meeting, made.constData(), meeting, name.constData()) == 0)
            return true;
        // A folder in the way is set aside, never followed.
        if (attempt > 0 || !removeEntry(meeting, name))
            break;
    }
    const int code = errno;
    ::unlinkat(meeting, made.constData(), 0);
    errno = code;
    return false;
}

QByteArray path()
{
    decideTempFolder();
    const Places &folders = decided();
    return folders.instances.isEmpty() ? places().first() : folders.instances;
}

QString filePath(const QString &name)
{
    return QFile::decodeName(path()) + QLatin1Char('/') + name;
}

int openOwnerFolder(const QByteArray &folder, QString &error)
{
    // Either leaves errno telling why.
    const auto failed = [&error, &folder](int code) {
        error = QStringLiteral("%1: %2").arg(QFile::decodeName(folder), qt_error_string(code));
        errno = code;
        return -1;
    };
    const auto notOwn = [&error, &folder] {
        error
            = QStringLiteral("%1: not a folder of this user's own").arg(QFile::decodeName(folder));
        errno = EPERM;
        return -1;
    };
    if (::mkdir(folder.constData(), S_IRWXU) != 0 && errno != EEXIST)
        return failed(errno);
    Descriptor fd(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.isValid()) {
        const int code = errno;
        // A link, or a folder of another user that lets nobody else in.
        struct stat info = {};
        if (code == ELOOP || code == ENOTDIR
            || (::lstat(folder.constData(), &info) == 0
                && (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())))
            return notOwn();
        return failed(code);
    }
    struct stat info = {};
    if (::fstat(fd.get(), &info) != 0)
        return failed(errno);
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return notOwn();
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::fchmod(fd.get(), S_IRWXU) != 0)
        return failed(errno);
    return fd.release();
}

bool hasRoom(const QByteArray &folder, int &error)
{
    // Looked at in the instances' folder when it is there, else in the
    // folder itself, through a file without a name that goes with its
    // descriptor; a system that makes no such files tells nothing.
    const QByteArray instances = folder + '/' + ownName();
    struct stat info = {};
    const bool there = ::lstat(instances.constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::geteuid();
    const Descriptor fd(::open((there ? instances : folder).constData(),
        O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR));
    error = fd.isValid() ? 0 : errno;
    if (fd.isValid() && ::pwrite(fd.get(), "P", 1, 0) != 1)
        error = errno;
    return error != ENOSPC && error != EDQUOT;
}

int open(QString *error)
{
    const QByteArray folder = path();
    const QByteArray parent = folder.left(folder.lastIndexOf('/'));
    QString problem;
    // A cleaner of the temporary folder may remove it, or the folder inside
    // it, between the making and the opening: that is tried again.
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (parent == ownRuntimeFolder()) {
            // The program's own runtime folder, made with the cache folder
            // it lies in should that be missing too.
            QDir().mkpath(QFile::decodeName(parent.left(parent.lastIndexOf('/'))));
            if (!Descriptor(openOwnerFolder(parent, problem)).isValid())
                break;
        } else if (int parentError = 0; !holdFolder(parent, parentError)) {
            problem = QStringLiteral("%1: %2").arg(
                QFile::decodeName(parent), qt_error_string(parentError));
            break;
        }
        const int fd = openOwnerFolder(folder, problem);
        if (fd >= 0)
            return fd;
        if (errno != ENOENT)
            break;
    }
    if (error)
        *error = problem;
    return -1;
}

bool isThere(QString *error)
{
    return Descriptor(open(error)).isValid();
}

int openToReach()
{
    return openFolderToReach(path());
}

bool removeEntry(int folder, const QByteArray &name)
{
    // The folder is this user's alone: what cannot be removed (a folder that
    // is not empty, of this user or of another one who made it while the
    // folder was open to others) can be set aside in it, which needs nothing
    // of the entry.
    struct stat info = {};
    if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    const char *what = S_ISLNK(info.st_mode) ? "a link"
        : info.st_uid != ::geteuid()         ? "an entry of another user"
        : !S_ISREG(info.st_mode)             ? "no plain file"
        : info.st_nlink != 1                 ? "a file with more than one name"
                                             : "a file this user cannot open";
    if (::unlinkat(folder, name.constData(), S_ISDIR(info.st_mode) ? AT_REMOVEDIR : 0) == 0) {
        qCWarning(lcInstanceFolder)
            << "Removed" << what << "at" << QFile::decodeName(name) << "from the instances' folder";
        return true;
    }
    const int code = errno;
    if (code == ENOENT)
        return true;
    for (int attempt = 0; attempt < 10; ++attempt) {
        const QByteArray aside
            = name + ".aside-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        if (::renameat2(folder, name.constData(), folder, aside.constData(), RENAME_NOREPLACE)
            == 0) {
            qCWarning(lcInstanceFolder).noquote()
                << "Cannot remove" << what << "at" << QFile::decodeName(name) << "from the"
                << "instances' folder (" + qt_error_string(code) + "); set it aside as"
                << QFile::decodeName(aside);
            return true;
        }
        if (errno == ENOENT)
            return true;
        if (errno != EEXIST)
            break;
    }
    const int asideCode = errno;
    qCWarning(lcInstanceFolder) << "Cannot remove" << what
                                << "from the instances' folder, nor set it aside:"
                                << QFile::decodeName(name) << "-" << qt_error_string(code) << "/"
                                << qt_error_string(asideCode);
    errno = code;
    return false;
}

bool clearEntry(int folder, const QByteArray &name)
{
    // A socket of this user's goes without a word: one that a primary which
    // crashed left behind.
    struct stat info = {};
    if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (S_ISSOCK(info.st_mode) && info.st_uid == ::geteuid()
        && (::unlinkat(folder, name.constData(), 0) == 0 || errno == ENOENT))
        return true;
    return removeEntry(folder, name);
}

int openOwnFile(int folder, const QByteArray &name, bool create, bool *made, bool *stuck)
{
    if (made)
        *made = false;
    if (stuck)
        *stuck = false;
    for (int attempt = 0; attempt < 10; ++attempt) {
        // Not blocking: a pipe at the name would hold the open.
        Descriptor fd(::openat(
            folder, name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        if (!fd.isValid() && errno == ENOENT) {
            if (!create)
                return -1;
            fd.reset(::openat(folder, name.constData(),
                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, S_IRUSR | S_IWUSR));
            if (!fd.isValid()) {
                if (errno == EEXIST)
                    continue;
                return -1;
            }
            if (made)
                *made = true;
        }
        if (!fd.isValid()) {
            // A link, an entry this user may not open, a socket, a folder.
            const int code = errno;
            if (code != ELOOP && code != EACCES && code != EPERM && code != ENXIO && code != EISDIR
                && code != ETXTBSY && code != EOPNOTSUPP) {
                return -1;
            }
            if (!removeEntry(folder, name)) {
                if (stuck)
                    *stuck = true;
                return -1;
            }
            continue;
        }
        struct stat info = {};
        if (::fstat(fd.get(), &info) != 0)
            return -1;
        if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || info.st_nlink != 1) {
            // Removed only while the name still leads to what was judged.
            struct stat there = {};
            if (::fstatat(folder, name.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0
                && sameFile(there, info) && !removeEntry(folder, name)) {
                if (stuck)
                    *stuck = true;
                return -1;
            }
            continue;
        }
        if ((info.st_mode & 07777) != (S_IRUSR | S_IWUSR)
            && ::fchmod(fd.get(), S_IRUSR | S_IWUSR) != 0)
            return -1;
        return fd.release();
    }
    errno = EAGAIN;
    return -1;
}

int addressBy(Road road, int folder, const QByteArray &folderPath, int fd, const QByteArray &name,
    Call call, bool &served)
{
    int error = 0;
    switch (road) {
    case Road::DescriptorView:
        error = byDescriptorView(folder, fd, name, call, served);
        break;
    case Road::FolderPath:
        error = byFolderPath(folder, folderPath, fd, name, call, served);
        break;
    case Road::OwnThread:
        error = byOwnThread(folder, fd, name, call, served);
        break;
    case Road::Child:
        error = byChild(folder, fd, name, call, served);
        break;
    }
    if (!served || error != 0 || call != Call::Bind)
        return error;
    // What was bound must be a socket of this user's in the opened folder.
    struct stat info = {};
    if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0
        || !S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid())
        return EADDRNOTAVAIL;
    return 0;
}

int addressIn(int folder, const QByteArray &folderPath, int fd, const QByteArray &name, Call call,
    Road *used, bool *noRoad)
{
    if (noRoad)
        *noRoad = false;
    if (call == Call::Connect) {
        // Only a socket is connected to: a link at the name is not
        // followed, and counts as a socket nobody listens on (the primary
        // makes its socket anew).
        struct stat info = {};
        if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return errno;
        if (!S_ISSOCK(info.st_mode))
            return ECONNREFUSED;
    }
    // The roads that need no more than the system's view of the folder
    // first; the thread only where neither can serve (no /proc, and a path
    // too long for an address); the child where even that is refused.
    int error = ENOSYS;
    for (const Road road :
        { Road::DescriptorView, Road::FolderPath, Road::OwnThread, Road::Child }) {
        if (!roadAllowed(road))
            continue;
        bool served = false;
        error = addressBy(road, folder, folderPath, fd, name, call, served);
        if (!served)
            continue;
        if (error == 0)
            qCDebug(lcInstanceFolder).noquote()
                << (call == Call::Bind ? "Bound" : "Reached") << QFile::decodeName(name)
                << "through" << roadName(road);
        if (used)
            *used = road;
        return error;
    }
    if (noRoad)
        *noRoad = true;
    return error;
}

Listener listenerAt(const QByteArray &folderPath, const QByteArray &name)
{
    const Descriptor folder(openFolderToReach(folderPath));
    if (!folder.isValid())
        return Listener::None;
    const Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.isValid())
        return Listener::None;
    Listener listener = Listener::None;
    bool noRoad = false;
    const int error
        = addressIn(folder.get(), folderPath, fd.get(), name, Call::Connect, nullptr, &noRoad);
    if (noRoad) {
        listener = Listener::Unreachable;
    } else if (error == 0) {
        uint user = 0;
        listener = peerOf(fd.get(), &user, nullptr) && user == ::geteuid() ? Listener::Own
                                                                           : Listener::Other;
    } else if (error == EAGAIN) {
        // A full queue still has a listener behind it, but tells no peer;
        // the socket file tells whose it is.
        struct stat info = {};
        listener = ::fstatat(folder.get(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0
                && info.st_uid == ::geteuid()
            ? Listener::Own
            : Listener::Other;
    }
    return listener;
}

Listener listener(const QByteArray &name)
{
    return listenerAt(path(), name);
}

bool peerOf(int descriptor, uint *user, qint64 *process)
{
    ucred credentials = {};
    socklen_t size = sizeof(credentials);
    if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    if (user)
        *user = credentials.uid;
    if (process)
        *process = credentials.pid;
    return true;
}

} // namespace InstanceFolder
