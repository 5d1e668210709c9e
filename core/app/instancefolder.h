#pragma once

#include "kelvracore_export.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The folder where the starts of the program meet (the instances' folder),
// and the server's socket in it.
//
// The folder lies in a place others may write to (the temporary folder), so
// it is one object: opened once it is a folder of this user's that nobody
// else may enter, judged on the open descriptor, and every entry in it is
// made, opened, removed or set aside through that descriptor. Its socket is
// bound and reached through the descriptor too, on the first road the system
// allows: the descriptor's view under /proc, the folder's path where it fits
// a socket's address and still leads to the opened folder, a thread with a
// working folder of its own, or a short-lived child process with one. None
// of them changes the working folder of the process.
//
// Where the folder lies is decided once per process: in the temporary folder
// (TMPDIR, or the system's where TMPDIR cannot be used); in a folder only
// this user can have (the runtime folder) where another user's entry holds
// the name in the temporary folder; and wherever a server of the program
// already answers, so that every start meets the one that serves, whatever
// changed in between.
namespace InstanceFolder {

// A descriptor that is closed when it goes out of scope.
class KELVRA_CORE_EXPORT Descriptor
{
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Descriptor() { reset(-1); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    bool isValid() const { return m_fd >= 0; }
    int get() const { return m_fd; }
    void reset(int fd);
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// Decides the process's temporary folder, once: TMPDIR made absolute, or the
// system's where TMPDIR names no folder that can be made, written to and that
// has room (TMPDIR is then removed from the environment, for this process and
// the programs it starts). Names a runtime folder of this user's alone when
// the environment names none. It changes the environment, so it is called
// before any thread exists.
KELVRA_CORE_EXPORT void decideTempFolder();
// The process's temporary folder, absolute.
KELVRA_CORE_EXPORT QByteArray tempFolder();
// Makes the temporary folder again for the owner alone should a cleaner have
// removed it; false when it is no folder and cannot be made.
KELVRA_CORE_EXPORT bool holdTempFolder();

// Meets the other starts of the server `serverName`: the first of places()
// where a process of this user answers on a socket of that name becomes the
// instances' folder; where none does, the first of them.
KELVRA_CORE_EXPORT void choose(const QByteArray &serverName);
// Makes `folder` the instances' folder, as a running instance recorded it
// (see the meeting place below); false, and nothing changes, when it is no
// name a start could have chosen (an absolute clean path whose last part is
// this user's folder name).
KELVRA_CORE_EXPORT bool useFolder(const QByteArray &folder);
// The rules' choice again, as after another user's entry took the name of
// the folder chosen, or where the folder chosen cannot be made: true when
// that is another folder than the one chosen.
KELVRA_CORE_EXPORT bool chooseAgain();
// Whether something other than a folder of this user's holds the name of
// the instances' folder: a link, a file, another user's entry.
KELVRA_CORE_EXPORT bool heldByAnother();
// Where a start may have met the others, in the order they are looked in:
// the folder the rules give now (the temporary folder's, or the runtime
// folder's when another user's entry holds that name), then TMPDIR's, the
// system temporary folder's and the runtime folder's.
KELVRA_CORE_EXPORT QList<QByteArray> places();
// The instances' folder, absolute: the first of places() until choose().
KELVRA_CORE_EXPORT QByteArray path();
// The path of the entry `name` in it, for messages and looks.
KELVRA_CORE_EXPORT QString filePath(const QString &name);

// The instances' folder opened once it has passed the owner check, made for
// the owner alone if need be (and the folder it lies in, as after a cleaner
// removed it); -1 when it cannot be, and `error` says why. Called before each
// use of a file in it: nothing in the folder is made, opened, locked or
// removed but through this descriptor, or after it was had.
KELVRA_CORE_EXPORT int open(QString *error = nullptr);
KELVRA_CORE_EXPORT bool isThere(QString *error = nullptr);
// The instances' folder opened for reaching a server in it, neither made nor
// changed; -1 when it is not there or not a folder of this user's own.
KELVRA_CORE_EXPORT int openToReach();

// Opens `folder` when it is a folder of the owner's that nobody else may
// enter, made so when nothing is at its path; -1 otherwise, and `error` says
// why (errno EPERM: something else is at the path, a link or an entry of
// another user). The folder is judged on what was opened, not on its path,
// and its files are made through the descriptor: a folder put at the path
// after the look is never the one used.
KELVRA_CORE_EXPORT int openOwnerFolder(const QByteArray &folder, QString &error);
// Whether a file can be made in `folder` and take its first bytes; `error`
// says why not. False only for want of room (ENOSPC, EDQUOT).
KELVRA_CORE_EXPORT bool hasRoom(const QByteArray &folder, int &error);

// Removes the entry `name` of the folder open as `folder`, never following
// it; what cannot be removed is set aside under a fresh name in the folder.
// False when neither can be, and errno says why.
KELVRA_CORE_EXPORT bool removeEntry(int folder, const QByteArray &name);
// As removeEntry(), without a word for a socket of this user's.
KELVRA_CORE_EXPORT bool clearEntry(int folder, const QByteArray &name);
// Opens the entry `name` of the folder open as `folder`, read and write, as a
// plain file of this user's alone with no other name, made (0600) when
// missing and `create` is set; whatever else is at the name is removed or set
// aside, never followed. -1 when it cannot be, and errno says why (ENOENT:
// missing and not to be made); `stuck` tells that an entry at the name could
// be neither removed nor set aside.
KELVRA_CORE_EXPORT int openOwnFile(
    int folder, const QByteArray &name, bool create, bool *made = nullptr, bool *stuck = nullptr);

// The meeting place: a folder of this user's alone in the program's data
// folder (XDG_DATA_HOME, or ~/.local/share), where the profiles are. Unlike
// the instances' folder it does not move with the temporary or runtime
// folder a start was given, so every start of the same profiles finds it:
// the starts take turns under a lock file there, the serving instance holds
// a lock on it for its whole life, and it records there where it serves.
KELVRA_CORE_EXPORT QByteArray meetingPath();
// The meeting place opened once it passed the owner check (made for the
// owner alone when missing and `create` is set, with the data folder it
// lies in); -1 when it cannot be, and `error` says why (errno ENOENT: it is
// not there and not to be made).
KELVRA_CORE_EXPORT int openMeeting(QString *error = nullptr, bool create = true);

// The record of where the serving instance listens: a plain file of this
// user's alone, with no other name, in the meeting place. Its text is
//   "kelvra-instances 1\n<the instances' folder, absolute>\n".
// The text of a record of `folder`.
KELVRA_CORE_EXPORT QByteArray recordText(const QByteArray &folder);
// The folder a record's text names; empty, and `problem` says why, when the
// text is damaged, of another version, or names no folder a start of this
// user could have chosen.
KELVRA_CORE_EXPORT QByteArray parseRecord(const QByteArray &text, QString *problem = nullptr);
// The folder the record `name` of the meeting place open as `meeting`
// names; empty when there is none, and (with a warning) when the entry is no
// plain file of this user's alone or its text is not a record.
KELVRA_CORE_EXPORT QByteArray readRecord(int meeting, const QByteArray &name);
// Writes the record `name` of `folder` whole, in place of the former one;
// false, and errno says why, when it cannot be.
KELVRA_CORE_EXPORT bool writeRecord(int meeting, const QByteArray &name, const QByteArray &folder);

// The ways a socket's address can lead into an opened folder.
enum class Road {
    // /proc/self/fd/<folder>/<name>: needs /proc.
    DescriptorView,
    // The folder's path, while it leads to the opened folder: needs a path
    // that fits a socket's address.
    FolderPath,
    // The bare name from a thread whose working folder is the folder: needs
    // the right to unshare the thread's file system attributes.
    OwnThread,
    // The bare name from a child process sharing the socket, with a working
    // folder of its own: needs a new process.
    Child,
};
enum class Call { Bind, Connect };
// Binds or connects the socket `fd` to the entry `name` of the folder open as
// `folder` (whose path is `folderPath`) on the first road that serves; 0, or
// an error number. A bound entry is checked through the descriptor; a
// connection is made only to a socket (a link at the name counts as nobody
// listening), and callers check the peer. `used` tells the road that served;
// `noRoad` that none could serve here (the error is then the last road's).
// With KELVRA_INSTANCE_ROADS set (a comma-separated list of "view", "path",
// "thread" and "child"), only the roads it names are tried, as on a system
// that allows no others.
KELVRA_CORE_EXPORT int addressIn(int folder, const QByteArray &folderPath, int fd,
    const QByteArray &name, Call call, Road *used = nullptr, bool *noRoad = nullptr);
// The same on one road alone; `served` false when that road cannot serve
// here (the error then says why).
KELVRA_CORE_EXPORT int addressBy(Road road, int folder, const QByteArray &folderPath, int fd,
    const QByteArray &name, Call call, bool &served);

// Who listens on the socket `name` of a folder: nobody (a refusal tells
// nothing of a server between two listens), a process of another user, or
// one of this user; or not known, as no road to the socket serves here. An
// answer proves a listener.
enum class Listener { None, Other, Own, Unreachable };
KELVRA_CORE_EXPORT Listener listenerAt(const QByteArray &folderPath, const QByteArray &name);
// The same in the instances' folder.
KELVRA_CORE_EXPORT Listener listener(const QByteArray &name);

// The user and the process at the other end of a connected socket; false,
// and neither set, when the system does not tell.
KELVRA_CORE_EXPORT bool peerOf(int descriptor, uint *user, qint64 *process);

} // namespace InstanceFolder
