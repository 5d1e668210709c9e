#include "app/instancelistener.h"

#include <QLocalSocket>
#include <QSocketNotifier>

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Connections taken at one turn of the event loop: a burst of starts is
// taken quickly, and a flood of them still leaves the loop its turn.
constexpr int ConnectionsPerTurn = 32;

} // namespace

InstanceListener::InstanceListener(QObject *parent)
    : QObject(parent)
{
}

InstanceListener::~InstanceListener()
{
    close();
}

bool InstanceListener::listen(int fd)
{
    close();
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0
        || ::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
        m_error = qt_error_string(errno);
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &InstanceListener::takeConnections);
    reserveFiles();
    return true;
}

void InstanceListener::close()
{
    stopWatching();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    qDeleteAll(m_pending);
    m_pending.clear();
    m_error.clear();
    releaseFiles();
}

void InstanceListener::reserveFiles()
{
    for (int &fd : m_spareFiles) {
        if (fd < 0)
            fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    }
}

void InstanceListener::releaseFiles()
{
    for (int &fd : m_spareFiles) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void InstanceListener::stopWatching()
{
    // Later: this may run inside the notifier's own signal.
    if (m_notifier) {
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
    }
    m_notifier = nullptr;
}

QLocalSocket *InstanceListener::nextPendingConnection()
{
    return m_pending.isEmpty() ? nullptr : m_pending.takeFirst();
}

bool InstanceListener::waitForNewConnection(int msec, bool *timedOut)
{
    if (timedOut)
        *timedOut = false;
    if (!isListening())
        return false;
    if (m_pending.isEmpty()) {
        pollfd ready = { m_fd, POLLIN, 0 };
        int result;
        while ((result = ::poll(&ready, 1, msec)) < 0 && errno == EINTR) { }
        if (result == 0 && timedOut)
            *timedOut = true;
        if (result > 0)
            takeConnections();
    }
    return !m_pending.isEmpty();
}

void InstanceListener::takeConnections()
{
    bool taken = false;
    for (int i = 0; i < ConnectionsPerTurn && m_fd >= 0; ++i) {
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            // Mostly the want of a descriptor: the connection stays in the
            // queue, and the socket would be ready again at once. Stopped,
            // the server frees the event loop, and its owner makes room and
            // listens anew. Room first: with no descriptor free, even the
            // stop may fail.
            const int code = errno;
            releaseFiles();
            m_error = qt_error_string(code);
            stopWatching();
            ::close(m_fd);
            m_fd = -1;
            // What was taken is its owner's before the stop: closing the
            // server would drop it unread.
            if (taken)
                emit newConnection();
            emit stopped();
            return;
        }
        auto *socket = new QLocalSocket(this);
        if (!socket->setSocketDescriptor(fd, QLocalSocket::ConnectedState, QIODevice::ReadWrite)) {
            ::close(fd);
            delete socket;
            continue;
        }
        m_pending.append(socket);
        taken = true;
    }
    if (taken)
        emit newConnection();
}
