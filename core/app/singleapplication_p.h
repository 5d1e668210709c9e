#pragma once

#include "app/singleapplication.h"
#include "kelvracore_export.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;
class QSharedMemory;
class QSocketNotifier;

// The working part of SingleApplication: the shared instance block, the
// primary's local server with the connections it has accepted, the
// secondary's connection to the primary, and the process's signal handling.
//
// Wire format of a connection: a header (block server name, type byte,
// sender's instance number, checksum text), then the message bytes. Every
// message travels on a connection of its own; the primary hands the bytes of
// a connection on as one message when it closes, in the order the
// connections of each sender were accepted. The primary never blocks on a
// connection: headers and messages are read as they arrive.
class KELVRA_CORE_EXPORT SingleApplicationPrivate : public QObject
{
    Q_OBJECT

public:
    // The shared block, the same layout in every process of a name.
    struct InstanceBlock
    {
        quint8 primaryRunning;
        quint8 reserved[3];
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

    void genBlockServerName();
    // Callers hold the block's lock.
    void startPrimary(bool resetCount);
    void startSecondary();
    // Connects when not connected yet and writes the header; true when the
    // connection stands and the header went out.
    bool connectToPrimary(int timeout, char type);
    bool sendMessage(const QByteArray &message, int timeout);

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
    QLocalServer *m_server = nullptr;
    QSharedMemory *m_memory = nullptr;
    QSocketNotifier *m_signalNotifier = nullptr;
    quint32 m_instanceNumber = 0;
    QString m_blockServerName;
    QByteArray m_ownerTag;
    SingleApplication::Options m_options;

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
    };
    enum HeaderState { HeaderIncomplete, HeaderWrong, HeaderRead };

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
    void readSignalPipe();

    QList<Connection> m_connections; // in the order they were accepted
    bool m_delivering = false;
};
