/*
 * Carries each client through the SOCKS5 handshake and then relays bytes between it and a port on
 * the loopback address. Incoming bytes gather in a buffer, and each step removes only what it has
 * parsed, so messages may arrive split or joined. The connections write to the server's host list
 * through a plain pointer, so that list must outlive them.
 */
#include "socks5server.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QPointer>
#include <QTcpSocket>
#include <QtEndian>

namespace {

// One client's connection: the greeting, the request, then the bytes both
// ways. It lives as a child of the client's socket and goes with it.
class Socks5Connection : public QObject
{
public:
    Socks5Connection(QTcpSocket *client, QList<QByteArray> *hosts)
        : QObject(client)
        , m_client(client)
        , m_hosts(hosts)
    {
        connect(client, &QTcpSocket::readyRead, this, &Socks5Connection::read);
        connect(client, &QTcpSocket::disconnected, this, [this] {
            if (m_target)
                m_target->disconnectFromHost();
        });
    }

private:
    // While Connecting, further bytes only gather in the buffer; after Ended, nothing more is
    // parsed.
    enum class Stage { Greeting, Request, Connecting, Relaying, Ended };

    void read()
    {
        if (m_stage == Stage::Relaying) {
            m_target->write(m_client->readAll());
            return;
        }
        m_buffer += m_client->readAll();
        if (m_stage == Stage::Greeting)
            greet();
        // Not an else: greet() may just have moved the stage on, with the request already in the
        // buffer.
        if (m_stage == Stage::Request)
            request();
    }

    void greet()
    {
        // The method count is read as unsigned, since a plain char above 127 could turn negative
        // and let a short greeting pass.
        if (m_buffer.size() < 2 || m_buffer.size() < 2 + quint8(m_buffer.at(1)))
            return;
        const QByteArray methods = m_buffer.mid(2, quint8(m_buffer.at(1)));
        const bool version5 = m_buffer.at(0) == 5;
        m_buffer.remove(0, 2 + methods.size());
        if (!version5 || !methods.contains('\0')) {
            // The explicit lengths here and below keep the zero bytes, at which a QByteArray made
            // from a bare literal would end.
            end(QByteArray("\x05\xff", 2));
            return;
        }
        m_client->write(QByteArray("\x05\x00", 2));
        m_stage = Stage::Request;
    }

    void request()
    {
        // Version, command, reserved, address type, address, port.
        if (m_buffer.size() < 5)
            return;
        const char type = m_buffer.at(3);
        int addressSize = 0;
        if (type == 1)
            addressSize = 4;
        else if (type == 4)
            addressSize = 16;
        else if (type == 3)
            addressSize = 1 + quint8(m_buffer.at(4));
        if (m_buffer.at(0) != 5 || addressSize == 0) {
            end(QByteArray("\x05\x08\x00\x01\0\0\0\0\0\0", 10));
            return;
        }
        // For the name "example.com" the address takes 1 + 11 = 12 bytes, so the request is whole
        // at 4 + 12 + 2 = 18 bytes and the port stands at offset 16.
        if (m_buffer.size() < 4 + addressSize + 2)
            return;
        const QByteArray address = m_buffer.mid(4, addressSize);
        const auto *portBytes
            = reinterpret_cast<const uchar *>(m_buffer.constData()) + 4 + addressSize;
        const quint16 port = qFromBigEndian<quint16>(portBytes);
        const bool connectAsked = m_buffer.at(1) == 1;
        m_buffer.remove(0, 4 + addressSize + 2);
        if (type == 3) {
            m_hosts->append(address.mid(1));
        } else {
            const auto *bytes = reinterpret_cast<const uchar *>(address.constData());
            const QHostAddress host
                = type == 1 ? QHostAddress(qFromBigEndian<quint32>(bytes)) : QHostAddress(bytes);
            m_hosts->append(host.toString().toLatin1());
        }
        // Checked after the host is recorded, so a refused command still leaves its host in the
        // list.
        if (!connectAsked) {
            end(QByteArray("\x05\x07\x00\x01\0\0\0\0\0\0", 10));
            return;
        }

        m_stage = Stage::Connecting;
        m_target = new QTcpSocket(this);
        // Without this, an application-wide proxy would apply to this connection too, and if that
        // were this server, it would call itself.
        m_target->setProxy(QNetworkProxy::NoProxy);
        connect(m_target, &QTcpSocket::connected, this, [this] {
            m_client->write(QByteArray("\x05\x00\x00\x01\x7f\x00\x00\x01", 8)
                + QByteArray(1, char(m_target->localPort() >> 8))
                + QByteArray(1, char(m_target->localPort() & 0xff)));
            m_stage = Stage::Relaying;
            // Bytes buffered while connecting go first, then read() passes on what the socket
            // still holds, which keeps their order.
            m_target->write(m_buffer);
            m_buffer.clear();
            read();
        });
        connect(m_target, &QTcpSocket::readyRead, this,
            [this] { m_client->write(m_target->readAll()); });
        connect(m_target, &QTcpSocket::errorOccurred, this, [this] {
            // A close by the far end is reported as an error too; once relaying, the disconnected
            // handler deals with it.
            if (m_stage == Stage::Connecting)
                end(QByteArray("\x05\x05\x00\x01\0\0\0\0\0\0", 10));
        });
        connect(m_target, &QTcpSocket::disconnected, this, [this] {
            m_client->write(m_target->readAll());
            m_client->disconnectFromHost();
        });
        m_target->connectToHost(QHostAddress::LocalHost, port);
    }

    // Answers with `reply` and closes the connection.
    void end(const QByteArray &reply)
    {
        m_stage = Stage::Ended;
        m_client->write(reply);
        m_client->disconnectFromHost();
    }

    QTcpSocket *m_client;
    QList<QByteArray> *m_hosts;
    // Null until a connect request has been accepted, so the client's disconnected handler checks
    // it.
    QPointer<QTcpSocket> m_target;
    QByteArray m_buffer;
    Stage m_stage = Stage::Greeting;
};

} // namespace

Socks5Server::Socks5Server(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &Socks5Server::handleConnection);
}

Socks5Server::~Socks5Server()
{
    // The connections go first, while the list of hosts they add to still
    // exists, each heard no more as it closes.
    const QList<QTcpSocket *> sockets
        = m_server.findChildren<QTcpSocket *>(QString(), Qt::FindDirectChildrenOnly);
    for (QTcpSocket *socket : sockets) {
        // Also drops the deleteLater connection, as the socket is deleted directly.
        socket->disconnect();
        delete socket;
    }
}

bool Socks5Server::listen()
{
    // Port 0 lets the system pick a free port, which port() then gives.
    m_server.setProxy(QNetworkProxy::NoProxy);
    return m_server.listen(QHostAddress::LocalHost, 0);
}

void Socks5Server::handleConnection()
{
    // One signal may stand for several waiting clients, so the queue is emptied.
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        new Socks5Connection(client, &m_hosts);
        // Deleting the socket also deletes its connection object and, through that, the target
        // socket.
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    }
}
