#pragma once

#include "app/singleapplication.h"
#include "kelvracore_export.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class InstanceListener;
class QLocalSocket;
class QSocketNotifier;
class QTimer;

// The shared block of the instances, keyed by a file in the instances'
// folder the way the toolkit's shared memory keys a block by a file's path:
// the same file gives the same key, so processes of earlier versions meet in
// the same block. The key file is made, opened, read for its key and removed
// only through the folder's descriptor and only as a plain file of this
// user's: a link or any other entry at its name is removed, never followed.
// A block that another user made or owns is never mapped.
class KELVRA_CORE_EXPORT InstanceMemory
{
public:
    enum Error { NoError, AlreadyExists, NotFound, OtherUser, Failed };

    // `keyFileName`: the key file's name in the instances' folder.
    explicit InstanceMemory(const QString &keyFileName);
    // Detaches.
    ~InstanceMemory();
    InstanceMemory(const InstanceMemory &) = delete;
    InstanceMemory &operator=(const InstanceMemory &) = delete;

    // Makes a block of `size` bytes under the key (and the key file when
    // missing) and maps it; AlreadyExists when there is one.
    bool create(int size);
    // Maps the block under the key.
    bool attach();
    // Unmaps the block; the last process to leave it removes it, and its
    // key file while that is still the file the key came from.
    void detach();
    void *data() const { return m_data; }
    int size() const { return m_size; }
    Error error() const { return m_error; }
    QString errorString() const { return m_errorString; }
    // The key file's path, for messages and looks.
    QString nativeKey() const;
    // The key file the key was last taken from.
    quint64 keyFileDevice() const { return m_keyDevice; }
    quint64 keyFileInode() const { return m_keyInode; }
    bool keyFileKnown() const { return m_keyKnown; }
    // The system's key of a key file with this device and inode: the one
    // ftok() gives for the project byte 'Q'.
    static int systemKey(quint64 device, quint64 inode);

private:
    bool takeKey(bool create, bool *made);
    bool map(int id);
    void removeKeyFile();
    void fail(Error error, const QString &text);

    QString m_name;
    void *m_data = nullptr;
    int m_size = 0;
    int m_id = -1;
    int m_key = -1;
    bool m_keyKnown = false;
    quint64 m_keyDevice = 0;
    quint64 m_keyInode = 0;
    Error m_error = NoError;
    QString m_errorString;
};

// The working part of SingleApplication: the shared instance block, the
// primary's local server with the connections it has accepted, the
// secondary's connection to the primary, and the process's signal handling.
//
// Wire format of a connection: a header (block server name, type byte,
// sender's instance number, checksum text), then the message bytes. A
// connection of type 'M' carries messages each with its length in front
// (unsigned 32-bit, host byte order); the primary answers each one with one
// byte once its receiver has taken it: an acknowledgement, or a refusal when
// the receiver would not act on it; or, once the primary is on its way out,
// at once that it was not taken, and the message is its sender's to act on.
// The sender counts a message as delivered only on the acknowledgement. On
// connections of the older types the close of the connection ends the one
// message; a primary of a version before 'M' hangs up on an 'M' header, and
// a sender then hands its messages over that way, counting one as taken
// once the primary has let go of its connection while it still listens.
// Every connection holds at most MaxMessageSize bytes not yet taken.
// The primary hands messages on in the order they arrived (for the older
// types, in the order the connections of each sender were accepted), one per
// turn of the event loop, and never blocks on a connection. It keeps a
// bounded number of connections, closing the longest idle ones beyond it and
// any that stays idle too long, and listens again when the system made its
// server stop. At quit it reads what senders have already written, for a
// short while at most, and tells each that its message was not taken,
// before it stops listening.
//
// Every start first takes the start lock of the meeting place (see
// InstanceFolder::meetingPath()), which does not move with the temporary or
// runtime folder; the primary holds that place's primary lock for its life
// and keeps the record there of the instances' folder it listens in up to
// date. A start that finds the primary lock held by another process follows
// the record and hands over, also while that primary is between two listens;
// the files in the instances' folder described below decide only where no
// primary holds it (one of an earlier version, or no meeting place).
//
// The block's data is read and written only under the start lock, an
// open-file lock on a file beside the server's socket that the system drops
// with the process: starts, and the primary's quit, take turns, so exactly
// one process serves. The block is keyed by a file in the instances' folder
// and has no lock of its own; earlier versions, which knew only that lock,
// met in the temporary folder itself and never find it. The primary holds a
// second lock on the same file for as long as it lives: a process killed outright
// leaves its flag set in the block, and the free lock is what tells a later
// start that it is gone. A primary that took that lock on a file leaves a
// mark in it, so that a lock file removed and made anew (whose free lock
// tells nothing) is known as such. The primary watches the paths of its
// socket, of its lock file and of its block's key file, and makes each anew
// should it be removed. A start that finds no primary in the block it finds
// or makes hands over all the same when a process of this user answers on
// the socket: a socket that answers is never removed.
//
// The instances' folder is judged as opened (no link, this user's, nobody
// else let in) before anything in it is made, opened, locked or removed, and
// every file in it is used only as a plain file of this user's, judged on
// what was opened without following a link (see InstanceFolder). The
// server's socket is bound and reached through the opened folder, however
// long its path, on whatever the system allows, and the server removes
// nothing by name. An entry at a name the instances need that cannot be
// removed is set aside under a fresh name.
// A block that another user made under a key is passed over unmapped,
// whatever it holds: any user can make blocks under every key a file gives.
class KELVRA_CORE_EXPORT SingleApplicationPrivate : public QObject
{
    Q_OBJECT

public:
    // The shared block, the same layout in every process of a name.
    struct InstanceBlock
    {
        quint8 primaryRunning;
        // 1 when the primary holds the primary lock of the lock file for
        // its whole life; primaries of earlier versions leave it 0.
        quint8 primaryLocked;
        quint8 reserved[2];
        quint32 secondaryCount;
        // Whose block this is: the digest the block's name was made from,
        // with the temporary folder the primary listens in. The system's key
        // for a shared block comes from a file's inode, so a block of an
        // unrelated program, or of this one with another temporary folder,
        // can answer to the same key.
        quint8 owner[32];
    };

    SingleApplicationPrivate(SingleApplication *q, SingleApplication::Options options);
    ~SingleApplicationPrivate() override;

    // CRC-16/X-25 (ISO 3309): reflected polynomial 0x1021, initial value and
    // final XOR 0xFFFF.
    static quint16 checksum(const QByteArray &data);
    // The base-256 digits of c, most significant first, without leading zero
    // digits, each written as d + '0' below 10, else as (d + 'W') mod 256.
    static QByteArray checksumText(quint16 c);
    // The first bytes a process writes on a new connection to the primary.
    static QByteArray connectionHeader(
        const QString &blockServerName, char type, quint32 instanceNumber);
    // One message as a connection of type 'M' carries it.
    static QByteArray messageFrame(const QByteArray &message);
    // Moves the complete messages at the front of `bytes` to `messages`;
    // what is left is the start of the next one. False when a length is out
    // of bounds: the rest cannot be read.
    static bool takeMessages(QByteArray &bytes, QList<QByteArray> &messages);

    // Names the block and the server, meets the other starts in the
    // meeting place (lockMeeting()) and chooses the instances' folder:
    // where the record of an instance that serves says, else by the rules.
    void genBlockServerName();
    // The tag of a block of this name in the instances' folder chosen.
    void tagOwner();
    // Takes the start lock of the meeting place (see
    // InstanceFolder::meetingPath()), which every start of the same
    // profiles takes whatever temporary or runtime folder it was given;
    // false when another process held it all that time. Without a meeting
    // place (one that cannot be made) the start goes on without it.
    bool lockMeeting(int timeout);
    void unlockMeeting();
    // Whether another process holds the primary lock of the meeting place:
    // an instance serves, wherever it listens. Callers hold its start lock.
    bool servedByAnother() const;
    // Whether a process holds the meeting place's primary lock now, looked
    // at without its start lock.
    bool meetingPrimaryLives() const;
    // Makes the folder the serving instance recorded the instances' folder;
    // false when there is no record to follow.
    bool followRecord();
    // The primary's share of the meeting place: its primary lock, held for
    // the process's life, and the record of where it serves, kept up to
    // date as it listens anew; given up as it ends.
    void holdMeetingPrimary();
    void keepMeeting();
    void leaveMeeting();
    // Takes the start lock, waiting at most `timeout`; false when another
    // process held it all that time. A lock file that cannot be used is
    // reported and passed over, unless its name is held by an entry that can
    // be neither removed nor set aside: then false, and `stuck` (when given)
    // names it.
    bool lockStarts(int timeout, QString *stuck = nullptr);
    // The folder's start lock alone.
    bool lockFolderStarts(int timeout, QString *stuck);
    void unlockStarts();
    // Takes the primary lock for the rest of this process's life; false
    // when it cannot be had.
    bool holdPrimaryLock();
    // Whether the primary the block names is surely gone: it held the
    // primary lock, nobody holds it now, and nobody answers on the server.
    // Callers hold the start lock.
    bool primaryGone() const;
    // Whether nobody holds the primary lock. Callers hold the start lock.
    bool primaryLockFree() const;
    // Whether the lock file this start locked is still the one at the lock
    // file's path. Callers hold the start lock.
    bool lockFileAtPath() const;
    // Whether a primary serves that the block this start found or made does
    // not show: a process of this user answers on the server's socket, or
    // holds the primary lock, or is flagged in a block no key leads to any
    // more, and answers soon. Callers hold the start lock.
    bool servedElsewhere() const;
    // Whether a block of this instance's owner with a primary flagged in it
    // is kept in the system, found by looking through the system's list of
    // blocks rather than by key.
    // `makerRuns` tells whether the process that made that block still runs.
    bool hiddenPrimary(bool *makerRuns = nullptr) const;
    // Takes the primary lock again should the lock file's path no longer
    // lead to the file this process holds it on.
    void keepPrimaryLock();
    // Serves through a block found under the keys again should the block's
    // key file be removed (see m_formerMemory).
    void keepBlock();
    // Callers hold the locks.
    void startPrimary(bool resetCount);
    void startSecondary();
    // Marks a new block as this program's.
    void claimBlock(InstanceBlock *instances);
    // The key of the block under the given attempt of a fixed sequence.
    QString blockKey(int attempt) const;
    // The file whose inode keys the block of that key, in the instances'
    // folder.
    static QString blockKeyPath(const QString &key);
    // Whether two mappings show the same block.
    static bool sameBlock(InstanceBlock *one, InstanceBlock *other);
    // Notes the file the system's key of a block comes from, to tell later
    // whether its path still leads there.
    void rememberKeyFile(const InstanceMemory *memory);
    // Connects when not connected yet and writes the header; true when the
    // connection stands and the header went out.
    bool connectToPrimary(int timeout, char type);
    bool sendMessage(const QByteArray &message, int timeout);
    // A message the way primaries before 'M' take it: a connection of its own
    // whose close ends the message. There is no answer: true once the
    // primary let go of the connection, having read it to its end, while
    // it still listens.
    bool sendOlderMessage(const QByteArray &message, int timeout);
    // After a message that went unanswered: whether the primary is surely
    // out of reach (no server of this user listens), so that the message
    // was not acted on and is this process's own.
    bool primaryOutOfReach() const;
    SingleApplication::TakeOver takeOver(int timeout);
    // Whether the primary last connected to has ended; without knowing it,
    // whether a server of this user answers.
    bool formerPrimaryEnded() const;
    void forgetPrimaryProcess();

    // Sets up the self-pipe for the termination signals (once) and installs
    // every handler (again).
    void installSignalHandlers();
    static void crashHandler();
    // Handler of SIGTERM, SIGINT and SIGHUP: hands the signal to the GUI thread.
    static void terminate(int signalNumber);
    // Handler of the crash signals: releases the primary flag and ends the process.
    static void crashed(int signalNumber);

    InstanceBlock *block() const;
    // Whether the block was made by an instance of this program.
    bool ownsBlock(const InstanceBlock *instances) const;

    SingleApplication *m_q;
    QLocalSocket *m_socket = nullptr;
    InstanceListener *m_server = nullptr;
    InstanceMemory *m_memory = nullptr;
    QSocketNotifier *m_signalNotifier = nullptr;
    quint32 m_instanceNumber = 0;
    QString m_blockServerName;
    QByteArray m_ownerTag;
    SingleApplication::Options m_options;
    char m_socketType = 0; // the header type of m_socket's connection
    int m_socketAnswers = 0; // answers read on m_socket's connection
    bool m_olderPrimary = false; // the primary hung up on an 'M' header
    bool m_lastRefused = false; // the primary refused the last message
    bool m_lastNotTaken = false; // see SingleApplication::messageNotTaken()
    // The primary process at the other end of m_socket, once connected: its
    // id, and a descriptor of it that tells when it has ended (-1 without).
    qint64 m_primaryPid = 0;
    int m_primaryProcess = -1;
    bool m_refuse = false; // the receiver refuses the message it is handed
    int m_lockFile = -1; // the start lock's file while it is held
    int m_primaryLock = -1; // the primary lock's file, held by the primary
    // The meeting place's start lock's file while it is held, the file of
    // its primary lock held by the primary, and the place itself while the
    // primary serves.
    int m_meetingLock = -1;
    int m_meetingPrimary = -1;
    int m_meetingFolder = -1;
    bool m_meetingTimedOut = false;
    // Another process held the meeting place's primary lock as this start
    // looked: it serves, and this start never serves beside it.
    bool m_servedByAnother = false;
    bool m_meetingReported = false;
    bool m_recordReported = false;
    QByteArray m_followed; // the folder last followed to
    QByteArray m_nameDigest; // the digest the block server name was made from

    // Messages read whole that wait for the receiver.
    int waitingMessages() const { return int(m_waiting.size()); }
    // The message being handed to the receiver is answered with a refusal.
    void refuseCurrentMessage() { m_refuse = m_delivering; }

    // Hands on the waiting messages, if a receiver is connected.
    void deliverLater();
    // See SingleApplication::holdMessages() and releaseMessages().
    void holdMessages() { m_holding = true; }
    void releaseMessages();
    // See SingleApplication::stopTakingMessages().
    void stopTakingMessages();
    // At quit: reads the connections and messages senders have already
    // sent, tells them that nothing was taken and stops listening.
    void finishHandOvers();

public Q_SLOTS:
    void slotConnectionEstablished();
    void slotDataAvailable(QLocalSocket *socket, quint32 instanceId);
    void slotClientConnectionClosed(QLocalSocket *socket, quint32 instanceId);

private:
    struct Connection
    {
        QLocalSocket *socket; // null once closed
        quint32 instanceId;
        QByteArray bytes; // the header's until it is read, then the message's
        bool headerRead;
        char type = 0;
        int messageCount = 0; // messages read whole so far
        qint64 lastActive = 0; // on m_clock: the last bytes read or answer sent
    };
    // A message read whole, waiting for the receiver.
    struct Message
    {
        QPointer<QLocalSocket> socket; // to acknowledge it on; null for the older types
        quint32 instanceId;
        QByteArray bytes;
        bool judged = false; // answered on acceptsMessage() when it came
    };
    enum HeaderState { HeaderIncomplete, HeaderWrong, HeaderRead };

    // Listens under the block server name in the instances' folder, bound
    // through the folder's descriptor; false when the folder did not pass
    // the owner check or the system refused (m_listenError says why).
    bool listen();
    // Closes the server, removes its socket file while the name still
    // leads to it, and closes the folder it listened in.
    void closeServer();
    void closeListenFolder();
    // The server stopped listening without being asked (the system refused
    // it a connection): closes idle connections and listens again.
    void serverStopped();
    // Whether the server still has the socket it listened on.
    bool serverListening() const;
    // Whether the server's path still leads to the socket it listens on. A
    // path that could not be looked at right after listening counts as
    // leading there.
    bool socketFileLeadsHere() const;
    // The server's path was removed, or leads to a socket nobody listens
    // on: listens there again, leaving a socket another process serves on.
    void listenAtPathAgain();
    int openConnections() const;
    bool hasWaitingMessage(QLocalSocket *socket) const;
    // Closes the open connections that wait for nothing but their sender,
    // longest idle first, until at most `keep` connections are open.
    void closeIdleConnections(int keep);
    // Runs every second while the server serves: listens again should the
    // server have stopped, and closes the connections idle for too long.
    void watchServer();
    void acceptConnection(QLocalSocket *socket);
    int connectionIndex(QLocalSocket *socket) const;
    void rejectConnection(int index);
    HeaderState readHeader(int index);
    // Reads what the socket has; false when the connection is gone.
    bool takeBytes(QLocalSocket *socket);
    // Connects the way a blocked queue needs: waits for a place in the
    // primary's queue until the deadline instead of giving up at once.
    bool connectSocket(const QDeadlineTimer &deadline);
    void disconnectFromPrimary(int timeout);
    void deliverClosedConnections();
    bool hasReceiver() const;
    // Hands on the first waiting message; false when none could go.
    bool deliverOne();
    void deliverWaiting();
    // Sends the answer to a message that came on an acknowledged connection.
    void answer(const Message &message, char answer);
    void readSignalPipe();
    // Acts on the termination requests that have come, before anything
    // that must come after them.
    void takeTerminationRequests();

    QList<Connection> m_connections; // in the order they were accepted
    QList<Message> m_waiting; // in the order they are handed on
    int m_acceptedCount = 0;
    bool m_delivering = false;
    // Messages are answered as they come and wait for releaseMessages().
    bool m_holding = false;
    // On the way out: nothing more is handed to the receiver that its
    // sender can still be told about.
    bool m_leaving = false;
    QLocalSocket *m_deliveringSocket = nullptr; // only compared, never used
    bool m_deliveryQueued = false;
    bool m_stopped = false; // the server was closed on purpose
    bool m_relistenQueued = false;
    int m_connectionLimit = 0; // set with the server
    QElapsedTimer m_clock;
    QTimer *m_watchTimer = nullptr;
    qint64 m_lastRepair = -1; // on m_clock: when files were last found gone
    // The instances' folder the server listens in, open while it does: its
    // socket's file is removed through it.
    int m_listenFolder = -1;
    QString m_listenError; // why the last listen() failed
    QString m_reportedListenError; // told once, until listening again
    // The server's path right after it listened; not watched when unknown.
    QByteArray m_socketPath;
    bool m_socketFileKnown = false;
    quint64 m_socketFileDevice = 0;
    quint64 m_socketFileInode = 0;
    // The server was closed to listen at its path again, and has not yet.
    bool m_listenAgain = false;
    // What was reported once, not again each second.
    bool m_otherListenerReported = false;
    bool m_listenAgainReported = false;
    bool m_lockFileReported = false;
    // The file the key of the block comes from; not watched when there is
    // none (a system whose blocks have no key files).
    QByteArray m_keyFilePath;
    bool m_keyFileKnown = false;
    quint64 m_keyFileDevice = 0;
    quint64 m_keyFileInode = 0;
    bool m_blockReported = false;
    // Blocks this primary served through before their key file was removed.
    // Kept until the process ends: they are left as the primary ends, under
    // the start lock.
    QList<InstanceMemory *> m_formerMemory;
    qint64 m_lastDropWarning = -1;
};
