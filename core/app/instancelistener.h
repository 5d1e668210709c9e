#pragma once

#include "kelvracore_export.h"

#include <QList>
#include <QObject>
#include <QString>

class QLocalSocket;
class QSocketNotifier;

// The primary instance's server, on a socket it bound and listens on itself
// (see InstanceFolder): it takes each connection as it comes and hands it on
// as a local socket. Its owner alone decides what becomes of the socket's
// file: the server removes nothing by name. (The toolkit's server removes
// the file of the address it was bound to as it closes, and an address made
// through a folder's descriptor names no file the process can find again by
// it: the bare name of one is a file in the process's working folder.)
class KELVRA_CORE_EXPORT InstanceListener : public QObject
{
    Q_OBJECT

public:
    explicit InstanceListener(QObject *parent = nullptr);
    ~InstanceListener() override;

    // Serves on `fd`, a socket that listens already, and owns it from now
    // on; false when it cannot be watched (the descriptor is then closed).
    bool listen(int fd);
    // False once closed, and once it stopped by itself: when the system
    // refused it a connection for want of descriptors or memory, it closes
    // its socket (errorString() says why), announces the connections it took
    // before (newConnection()), tells that it stopped (stopped()), and its
    // owner listens anew.
    bool isListening() const { return m_fd >= 0; }
    // Stops listening, drops the connections not yet taken, and forgets
    // why it stopped by itself.
    void close();
    bool hasPendingConnections() const { return !m_pending.isEmpty(); }
    // The next connection taken, a child of this server; null when none.
    QLocalSocket *nextPendingConnection();
    // Takes the connections that wait, or that come within `msec`, at once.
    bool waitForNewConnection(int msec = 0, bool *timedOut = nullptr);
    QString errorString() const { return m_error; }

Q_SIGNALS:
    void newConnection();
    // It stopped by itself; sent once the descriptors it held back are free.
    void stopped();

private:
    void takeConnections();
    void stopWatching();
    // Descriptors held back while it listens, given up the moment the
    // system refuses a connection for want of them: stopping, and its
    // owner's listening anew, find some free.
    void reserveFiles();
    void releaseFiles();

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QList<QLocalSocket *> m_pending;
    QString m_error;
    int m_spareFiles[2] = { -1, -1 };
};
