#include "app/singleapplication.h"
#include "app/singleapplication_p.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QMetaMethod>
#include <QSharedMemory>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcSingleApp, "kelvra.singleapplication")

namespace {

static_assert(sizeof(SingleApplicationPrivate::InstanceBlock) == 40,
    "the instance block is shared with other processes");

// The header is checked in this time, whatever the caller's time-out.
constexpr int HeaderTimeout = 100;

const int s_terminationSignals[] = { SIGTERM, SIGINT, SIGHUP };
const int s_crashSignals[]
    = { SIGQUIT, SIGILL, SIGABRT, SIGFPE, SIGBUS, SIGSEGV, SIGSYS, SIGALRM, SIGXCPU, SIGXFSZ };

// Written by the signal handlers, so plain file descriptors and a lock-free
// pointer: a handler may not take locks or call into Qt.
int s_signalPipe[2] = { -1, -1 };
std::atomic<quint8 *> s_primaryRunning { nullptr };
static_assert(std::atomic<quint8 *>::is_always_lock_free, "used inside a signal handler");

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
    ucred credentials = {};
    socklen_t size = sizeof(credentials);
    if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size)
        != 0)
        return false;
    return credentials.uid == ::geteuid();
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

    // Sockets still open die with the server; their messages go with them.
    m_connections.clear();

    if (m_socket) {
        m_socket->close();
        delete m_socket;
        m_socket = nullptr;
    }
    if (m_memory) {
        m_memory->lock();
        if (m_server) {
            m_server->close();
            delete m_server;
            m_server = nullptr;
            s_primaryRunning = nullptr;
            block()->primaryRunning = 0;
        }
        m_memory->unlock();
        delete m_memory;
        m_memory = nullptr;
    }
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
    m_ownerTag = hash.result();
    m_blockServerName = QString::fromLatin1(m_ownerTag.toBase64().replace('/', '_'));
}

SingleApplicationPrivate::InstanceBlock *SingleApplicationPrivate::block() const
{
    return static_cast<InstanceBlock *>(m_memory->data());
}

void SingleApplicationPrivate::startPrimary(bool resetCount)
{
    installSignalHandlers();

    // A socket file left by a primary that crashed would make listen() fail.
    QLocalServer::removeServer(m_blockServerName);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(m_options.testFlag(SingleApplication::PerUserInstance)
            ? QLocalServer::UserAccessOption
            : QLocalServer::WorldAccessOption);
    if (!m_server->listen(m_blockServerName))
        qCWarning(lcSingleApp) << "Cannot listen for other instances:" << m_server->errorString();
    connect(m_server, &QLocalServer::newConnection, this,
        &SingleApplicationPrivate::slotConnectionEstablished);

    InstanceBlock *instances = block();
    memcpy(instances->owner, m_ownerTag.constData(),
        qMin(size_t(m_ownerTag.size()), sizeof(instances->owner)));
    instances->primaryRunning = 1;
    if (resetCount)
        instances->secondaryCount = 0;
    s_primaryRunning = &instances->primaryRunning;
    m_instanceNumber = 0;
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

bool SingleApplicationPrivate::connectToPrimary(int timeout, char type)
{
    if (!m_socket)
        m_socket = new QLocalSocket(this);
    if (m_socket->state() == QLocalSocket::ConnectedState)
        return true; // the header went out when this connection was made

    if (m_socket->state() == QLocalSocket::UnconnectedState
        || m_socket->state() == QLocalSocket::ClosingState)
        m_socket->connectToServer(m_blockServerName);
    if (m_socket->state() == QLocalSocket::ConnectingState)
        m_socket->waitForConnected(timeout);
    if (m_socket->state() != QLocalSocket::ConnectedState)
        return false;

    if (m_options.testFlag(SingleApplication::PerUserInstance) && !peerIsSameUser(m_socket)) {
        qCWarning(lcSingleApp) << "The instance server belongs to another user; not contacting it";
        m_socket->abort();
        return false;
    }

    m_socket->write(connectionHeader(m_blockServerName, type, m_instanceNumber));
    m_socket->flush();
    const QDeadlineTimer deadline(timeout);
    while (m_socket->bytesToWrite() > 0
        && m_socket->waitForBytesWritten(int(deadline.remainingTime()))) { }
    return m_socket->bytesToWrite() == 0;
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
    // The primary takes the end of a connection as the end of a message, so
    // every message gets a connection of its own (a start notice included).
    disconnectFromPrimary(timeout);
    if (!connectToPrimary(timeout, 'R'))
        return false;

    m_socket->write(message);
    m_socket->flush();
    const QDeadlineTimer deadline(timeout);
    while (m_socket->bytesToWrite() > 0
        && m_socket->waitForBytesWritten(int(deadline.remainingTime()))) { }
    const bool written = m_socket->bytesToWrite() == 0;
    disconnectFromPrimary(timeout);
    return written;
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
    // not wait. The next start reads only this byte.
    if (quint8 *primaryRunning = s_primaryRunning.load())
        *static_cast<volatile quint8 *>(primaryRunning) = 0;
    ::_exit(128 + signalNumber);
}

void SingleApplicationPrivate::readSignalPipe()
{
    char buffer[16];
    ssize_t count;
    while ((count = ::read(s_signalPipe[0], buffer, sizeof(buffer))) > 0) {
        for (ssize_t i = 0; i < count; ++i) {
            const int signalNumber = quint8(buffer[i]);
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
    while (m_server && m_server->hasPendingConnections())
        acceptConnection(m_server->nextPendingConnection());
}

void SingleApplicationPrivate::acceptConnection(QLocalSocket *socket)
{
    if (!socket)
        return;

    QElapsedTimer timer;
    timer.start();
    const auto waitForBytes = [&](qint64 count) {
        while (socket->bytesAvailable() < count) {
            const int left = HeaderTimeout - int(timer.elapsed());
            if (left <= 0 || !socket->waitForReadyRead(left))
                break;
        }
        return socket->bytesAvailable() >= count;
    };
    const auto reject = [socket] {
        socket->close();
        delete socket;
    };

    if (m_options.testFlag(SingleApplication::PerUserInstance) && !peerIsSameUser(socket)) {
        reject();
        return;
    }

    const QByteArray name = m_blockServerName.toLatin1();
    const int fixedSize = name.size() + 1 + int(sizeof(quint32));
    if (!waitForBytes(fixedSize)) {
        reject();
        return;
    }
    const QByteArray fixed = socket->read(fixedSize);
    const char type = fixed.at(name.size());
    if (!fixed.startsWith(name) || (type != 'N' && type != 'R' && type != 'S')) {
        reject();
        return;
    }
    quint32 instanceId = 0;
    memcpy(&instanceId, fixed.constData() + name.size() + 1, sizeof(instanceId));
    const QByteArray expected = checksumText(checksum(fixed));
    if (!waitForBytes(expected.size()) || socket->read(expected.size()) != expected) {
        reject();
        return;
    }

    m_connections.append({ socket, instanceId, socket->readAll() });
    connect(socket, &QLocalSocket::readyRead, this,
        [this, socket, instanceId] { slotDataAvailable(socket, instanceId); });
    connect(socket, &QLocalSocket::disconnected, this,
        [this, socket, instanceId] { slotClientConnectionClosed(socket, instanceId); });
    connect(socket, &QLocalSocket::aboutToClose, this,
        [this, socket, instanceId] { slotClientConnectionClosed(socket, instanceId); });

    if (type == 'N' || (type == 'S' && m_options.testFlag(SingleApplication::NotifySecondaryStart)))
        emit m_q->instanceStarted();

    // Waiting for the header may already have seen the sender hang up.
    if (socket->state() == QLocalSocket::UnconnectedState)
        slotClientConnectionClosed(socket, instanceId);
}

void SingleApplicationPrivate::slotDataAvailable(QLocalSocket *socket, quint32)
{
    for (Connection &connection : m_connections) {
        if (connection.socket == socket) {
            connection.bytes += socket->readAll();
            return;
        }
    }
}

void SingleApplicationPrivate::slotClientConnectionClosed(QLocalSocket *socket, quint32)
{
    for (Connection &connection : m_connections) {
        if (connection.socket == socket) {
            connection.bytes += socket->readAll();
            connection.socket = nullptr;
            socket->deleteLater();
            deliverClosedConnections();
            return;
        }
    }
}

void SingleApplicationPrivate::deliverClosedConnections()
{
    // A receiver that spins an event loop must not see a later message of
    // the same sender before it has finished with the earlier one.
    if (m_delivering)
        return;
    m_delivering = true;
    for (;;) {
        int next = -1;
        for (int i = 0; i < m_connections.size() && next < 0; ++i) {
            if (m_connections.at(i).socket)
                continue;
            // A sender's messages leave in the order its connections came in.
            bool earlierOpen = false;
            for (int j = 0; j < i && !earlierOpen; ++j) {
                earlierOpen = m_connections.at(j).socket
                    && m_connections.at(j).instanceId == m_connections.at(i).instanceId;
            }
            if (!earlierOpen)
                next = i;
        }
        if (next < 0)
            break;
        const Connection connection = m_connections.takeAt(next);
        // Connections that only announced a start carry no message.
        if (!connection.bytes.isEmpty())
            emit m_q->receivedMessage(connection.instanceId, connection.bytes);
    }
    m_delivering = false;
}

SingleApplication::SingleApplication(
    int &argc, char **argv, bool allowSecondary, Options options, int timeout)
    : QApplication(argc, argv)
    , d_ptr(new SingleApplicationPrivate(this, options))
{
    SingleApplicationPrivate *d = d_ptr;
    d->genBlockServerName();

    {
        // The block of a process that crashed stays behind until the last
        // process detaches from it: attaching and detaching removes it when
        // nobody else uses it.
        QSharedMemory stale(d->m_blockServerName);
        stale.attach();
    }

    // A block whose owner is another program took this key by chance: the
    // next key of the same sequence is tried, which every instance of this
    // program walks alike.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString key = attempt == 0
            ? d->m_blockServerName
            : d->m_blockServerName + QLatin1Char('-') + QString::number(attempt);
        delete d->m_memory;
        d->m_memory = new QSharedMemory(key);
        if (d->m_memory->create(sizeof(SingleApplicationPrivate::InstanceBlock))) {
            d->m_memory->lock();
            d->startPrimary(true);
            d->m_memory->unlock();
            return;
        }
        if (d->m_memory->error() != QSharedMemory::AlreadyExists)
            qCWarning(lcSingleApp) << "Cannot create the instance block:" << d->m_memory->errorString();

        if (!d->m_memory->attach()) {
            qCWarning(lcSingleApp) << "Cannot attach to the instance block:"
                                   << d->m_memory->errorString();
            break;
        }
        // Ours is always made whole: a smaller block is another program's
        // (or a crashed older build's) and says nothing about this one.
        if (d->m_memory->size() < int(sizeof(SingleApplicationPrivate::InstanceBlock))) {
            d->m_memory->detach();
            qCInfo(lcSingleApp) << "The instance block's key belongs to a block of another size:"
                                << key;
            continue;
        }
        d->m_memory->lock();
        SingleApplicationPrivate::InstanceBlock *block = d->block();
        if (!d->ownsBlock(block)) {
            d->m_memory->unlock();
            d->m_memory->detach();
            qCInfo(lcSingleApp) << "The instance block's key belongs to another program:" << key;
            continue;
        }
        if (block->primaryRunning == 0) {
            // The former primary is gone; the secondaries keep their numbers.
            d->startPrimary(false);
            d->m_memory->unlock();
            return;
        }
        if (allowSecondary) {
            d->m_instanceNumber = ++block->secondaryCount;
            d->startSecondary();
            if (options.testFlag(NotifySecondaryStart))
                d->connectToPrimary(timeout, 'S');
            d->m_memory->unlock();
            return;
        }
        d->m_memory->unlock();
        break;
    }

    d->connectToPrimary(timeout, 'N');
    delete d_ptr;
    d_ptr = nullptr;
    ::exit(EXIT_SUCCESS);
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
    if (isPrimary())
        return false;
    return d_ptr->sendMessage(message, timeout);
}

void SingleApplication::installSignalHandlers()
{
    d_ptr->installSignalHandlers();
}

QString SingleApplication::blockServerName() const
{
    return d_ptr->m_blockServerName;
}
