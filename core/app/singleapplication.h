#pragma once

#include "kelvracore_export.h"

#include <QApplication>
#include <QFlags>

class SingleApplicationPrivate;

// One primary browser process per user and program. A later start of the same
// program finds the primary through a named shared-memory block and a local
// server of the same name, and may hand its requests over as instance messages.
// Starts take turns under a lock file in the meeting place, a folder in the
// program's data folder that every start of the same profiles finds whatever
// temporary or runtime folder it was given, and under a lock file beside the
// server's socket, so that two starts at the same moment never both become
// the primary. The primary holds a lock on the meeting place's file for its
// whole life and records there where it serves: a start that finds that lock
// held hands over to it, wherever it serves, and never serves beside it.
//
// Signals: SIGTERM, SIGINT and SIGHUP ask for an orderly quit
// (terminationRequested); crash signals release the primary's flags in the block
// and end the process with 128 + the signal number; SIGPIPE is ignored. A
// primary killed outright releases nothing: a later start knows it is gone
// because a lock the primary held on the lock file went with it, and serves.
class KELVRA_CORE_EXPORT SingleApplication : public QApplication
{
    Q_OBJECT

public:
    enum Mode {
        PerUserInstance = 1,
        NotifySecondaryStart = 4,
        IgnoreAppVersion = 8,
        IgnoreAppPath = 16,
        // This start never serves the others: it attaches as a secondary,
        // also when no primary runs, and leaves the server to a later start.
        SecondaryOnly = 32,
    };
    Q_DECLARE_FLAGS(Options, Mode)

    SingleApplication(int &argc, char **argv, bool allowSecondary = false,
                      Options options = PerUserInstance, int timeout = 100);
    ~SingleApplication() override;

    bool isPrimary() const;
    bool isSecondary() const;
    quint32 instanceId() const;

    // Sends one message to the primary and waits until the primary has
    // handed it to its receiver. True only then: false means the message may
    // not have arrived, or that the receiver refused it (messageRefused()),
    // or that the primary surely did not act on it (messageNotTaken()).
    // Messages sent in a row arrive in that order. A primary of a version
    // that answers no message gets each message on a connection of its own,
    // and true means written.
    bool sendMessage(const QByteArray &message, int timeout = 100);
    // Whether the last sendMessage() failed because the receiver refused
    // the message.
    bool messageRefused() const;
    // Whether the last sendMessage() failed with the message surely not
    // acted on, by a primary that said so on its way out, or that let go
    // of the connection, or could not be reached, while no server of this
    // user listened any more: the message is this process's own to act
    // on once that primary is gone (takeOver()).
    bool messageNotTaken() const;

    enum TakeOver {
        // This process is the primary now.
        TookOver,
        // Another start serves in the place of the former primary: later
        // messages go to it.
        AnotherServes,
        // The primary that did not take the message still runs.
        PrimaryStays,
    };
    // After a message that was not taken: waits at most `timeout` ms for
    // the primary that did not take it to end, and serves in its place,
    // unless another start came first.
    TakeOver takeOver(int timeout);
    // The receiver is on its way out: from now on a message that has not
    // been handed to it is answered at once that it was not taken, so that
    // its sender acts on it itself, and none is acted on unseen as the
    // process ends. The quit does this anyway.
    void stopTakingMessages();
    // Called by the receiver of receivedMessage while it handles a message
    // that it does not act on: its sender hears that it was refused.
    void refuseMessage();

    // The start goes through to its windows, whatever it still asks the
    // person on the way: from now on each message is answered as soon as it
    // has arrived whole (refused when acceptsMessage() says no) and is kept
    // (keepHeldMessage()), so that its sender need not wait for a box to be
    // answered. Until then a message is answered once the receiver took it,
    // and a start that ends without windows leaves its senders unanswered.
    void holdMessages();
    // The windows exist: the held messages are handed to the receiver now,
    // in the order they came, and later ones as they come.
    void releaseMessages();

    // The web engine resets some signal dispositions when it starts; the
    // application calls this again once the engine is up.
    void installSignalHandlers();

    // The name of the block and of the local server (44 characters).
    QString blockServerName() const;

    // The instances meet in a folder of the user's alone (see
    // InstanceFolder): the server's socket, the lock file beside it and the
    // key files of the block are made there, and nothing is made there
    // unless the folder, as opened, is one of the user's that nobody else
    // may enter (a folder of the user's open to others is made so). It lies
    // in the temporary folder, or in the runtime folder where another user's
    // entry holds its name there; a start meets the others wherever one of
    // them serves already. Unless the environment names one, the toolkit's
    // runtime folder is one of the owner's alone in the cache folder.
    // Called again right before the application object is made. A folder
    // that TMPDIR names and that is gone, as after a cleaner removed it, is
    // made again for the owner alone; where that cannot be, or where the
    // folder cannot be written to or has no room, the system's temporary
    // folder takes its place, for this process and the programs it starts.
    // It changes the environment, so it is called before the application
    // object and any thread exist. False when no temporary folder is left.
    static bool prepareTempFolder();
    // The temporary folder decided, absolute.
    static QString tempFolder();
    // The instances' folder, absolute.
    static QString instanceFolder();

Q_SIGNALS:
    void instanceStarted();
    // One message of a secondary. Messages wait until a receiver is
    // connected; the sender learns that its message was taken once the
    // receiver returns.
    void receivedMessage(quint32 instanceId, const QByteArray &message);
    // SIGTERM, SIGINT or SIGHUP arrived; the receiver should quit in order and
    // end the process with 128 + signalNumber. With no receiver connected the
    // event loop ends with that code.
    void terminationRequested(int signalNumber);

protected:
    void connectNotify(const QMetaMethod &signal) override;
    // Whether the receiver will act on the message; a message held while the
    // start runs is answered on this alone.
    virtual bool acceptsMessage(const QByteArray &message) const;
    // Keeps a message held while the start runs where it outlasts this
    // process, before its sender is told that it was taken: a start that
    // ends before its windows leaves it to the next one. False when it
    // cannot be kept: it then waits for the windows, its sender with it.
    // This base keeps nothing beyond the process.
    virtual bool keepHeldMessage(const QByteArray &message);

private:
    SingleApplicationPrivate *d_ptr;
    friend class SingleApplicationPrivate;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(SingleApplication::Options)
