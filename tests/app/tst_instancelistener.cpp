#include "signalwaiter.h"
#include "testprofile.h"

#include "app/instancefolder.h"
#include "app/instancelistener.h"

#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

#include <fcntl.h>
#include <paths.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using InstanceFolder::Call;
using InstanceFolder::Descriptor;

// The primary's own server: the connections it takes, and the socket's file
// it leaves to its owner.
class InstanceListenerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void takesEveryConnection();
    void waitsForAConnection();
    void closingRemovesNothing();
    void announcesWhatItTookBeforeItStops();

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_path; // the socket's, as clients reach it
    int m_folderFd = -1;
    std::unique_ptr<InstanceListener> m_listener;
};

void InstanceListenerTest::init()
{
    // Bound through the folder's descriptor, as the primary binds it.
    m_folder = std::make_unique<QTemporaryDir>(QStringLiteral(_PATH_TMP "kvl-XXXXXX"));
    QVERIFY(m_folder->isValid());
    const QByteArray folder = QFile::encodeName(m_folder->path());
    QString problem;
    m_folderFd = InstanceFolder::openOwnerFolder(folder, problem);
    QVERIFY2(m_folderFd >= 0, qPrintable(problem));
    Descriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    QCOMPARE(InstanceFolder::addressIn(m_folderFd, folder, fd.get(), "server", Call::Bind), 0);
    QCOMPARE(::listen(fd.get(), 64), 0);
    m_path = m_folder->filePath(QStringLiteral("server"));
    m_listener = std::make_unique<InstanceListener>();
    QVERIFY(m_listener->listen(fd.release()));
    QVERIFY(m_listener->isListening());
}

void InstanceListenerTest::cleanup()
{
    m_listener.reset();
    if (m_folderFd >= 0)
        ::close(m_folderFd);
    m_folderFd = -1;
    m_folder.reset();
}

void InstanceListenerTest::takesEveryConnection()
{
    // Several at once, each a working connection of this user's.
    QSignalSpy arrived(m_listener.get(), &InstanceListener::newConnection);
    std::vector<std::unique_ptr<QLocalSocket>> clients;
    for (int i = 0; i < 40; ++i) {
        clients.push_back(std::make_unique<QLocalSocket>());
        clients.back()->connectToServer(m_path);
        QVERIFY(clients.back()->waitForConnected(5000));
        clients.back()->write(QByteArray::number(i));
        QVERIFY(clients.back()->waitForBytesWritten(5000));
    }
    QList<QLocalSocket *> taken;
    QVERIFY(waitFor([&] {
        while (QLocalSocket *socket = m_listener->nextPendingConnection())
            taken << socket;
        return taken.size() == int(clients.size());
    }));
    QVERIFY(!arrived.isEmpty());
    QSet<QByteArray> read;
    for (QLocalSocket *socket : qAsConst(taken)) {
        QCOMPARE(socket->parent(), m_listener.get());
        QVERIFY(socket->bytesAvailable() > 0 || socket->waitForReadyRead(5000));
        read << socket->readAll();
    }
    QCOMPARE(read.size(), int(clients.size()));
    QVERIFY(read.contains("0") && read.contains("39"));
}

void InstanceListenerTest::waitsForAConnection()
{
    // Without the event loop, as the primary takes the last ones at quit:
    // they are announced at once.
    QSignalSpy arrived(m_listener.get(), &InstanceListener::newConnection);
    bool timedOut = false;
    QVERIFY(!m_listener->waitForNewConnection(0, &timedOut));
    QVERIFY(timedOut);
    QLocalSocket client;
    client.connectToServer(m_path);
    QVERIFY(client.waitForConnected(5000));
    QVERIFY(m_listener->waitForNewConnection(5000, &timedOut));
    QVERIFY(!timedOut);
    QCOMPARE(arrived.count(), 1);
    QVERIFY(m_listener->hasPendingConnections());
    QVERIFY(m_listener->nextPendingConnection());
    QVERIFY(!m_listener->hasPendingConnections());
}

void InstanceListenerTest::closingRemovesNothing()
{
    // The socket's file is its owner's to remove; a connection not yet
    // taken is dropped.
    QLocalSocket client;
    client.connectToServer(m_path);
    QVERIFY(client.waitForConnected(5000));
    QVERIFY(m_listener->waitForNewConnection(5000));
    m_listener->close();
    QVERIFY(!m_listener->isListening());
    QVERIFY(waitFor([&client] { return client.state() == QLocalSocket::UnconnectedState; }, 5000));
    struct stat info = {};
    QCOMPARE(::fstatat(m_folderFd, "server", &info, AT_SYMLINK_NOFOLLOW), 0);
    QVERIFY(S_ISSOCK(info.st_mode));
    QVERIFY(m_listener->errorString().isEmpty());
}

void InstanceListenerTest::announcesWhatItTookBeforeItStops()
{
    // Four clients with room for two more descriptors: the server takes two,
    // the system refuses it the third, and it stops. The two it took are
    // announced before it says it stopped, and its owner, which closes it
    // then, has them whole.
    std::vector<std::unique_ptr<QLocalSocket>> clients;
    for (int i = 0; i < 4; ++i) {
        clients.push_back(std::make_unique<QLocalSocket>());
        clients.back()->connectToServer(m_path);
        QVERIFY(clients.back()->waitForConnected(5000));
        clients.back()->write("client " + QByteArray::number(i));
        QVERIFY(clients.back()->waitForBytesWritten(5000));
    }
    QList<QLocalSocket *> taken;
    bool stopped = false;
    int takenAtTheStop = -1;
    connect(m_listener.get(), &InstanceListener::newConnection, this, [&] {
        while (QLocalSocket *socket = m_listener->nextPendingConnection())
            taken << socket;
    });
    connect(m_listener.get(), &InstanceListener::stopped, this, [&] {
        takenAtTheStop = taken.size();
        stopped = true;
        // As the primary does: it listens anew, closing the server first.
        m_listener->close();
    });
    // Every descriptor the process may have is taken, but two.
    rlimit limit = {};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    const rlimit before = limit;
    limit.rlim_cur = qMin<rlim_t>(limit.rlim_max, 4096);
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &limit), 0);
    std::vector<int> fillers;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        fillers.push_back(fd);
    QVERIFY(fillers.size() > 2);
    for (int i = 0; i < 2; ++i) {
        ::close(fillers.back());
        fillers.pop_back();
    }
    const bool stops = waitFor([&] { return stopped; }, 10000);
    for (const int fd : fillers)
        ::close(fd);
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &before), 0);
    QVERIFY(stops);
    QVERIFY2(takenAtTheStop >= 2,
        qPrintable(QStringLiteral("%1 connections handed on before the stop").arg(takenAtTheStop)));
    for (QLocalSocket *socket : qAsConst(taken)) {
        QCOMPARE(socket->state(), QLocalSocket::ConnectedState);
        QVERIFY(socket->bytesAvailable() > 0 || socket->waitForReadyRead(5000));
        QVERIFY(socket->readAll().startsWith("client "));
    }
    qDeleteAll(taken);
}

KV_TEST_CORE_MAIN(InstanceListenerTest)
#include "tst_instancelistener.moc"
