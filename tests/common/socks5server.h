#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>

// A small SOCKS5 proxy on 127.0.0.1 for tests. It takes connections that ask
// for no login, records the host each one asks for in the form it is asked
// (a name as sent, an address as text), and carries the bytes to the port
// asked for on 127.0.0.1, whatever the host: nothing leaves the machine, and
// a loopback server (see HttpServer) answers for every host.
class Socks5Server : public QObject
{
public:
    explicit Socks5Server(QObject *parent = nullptr);
    ~Socks5Server() override;

    bool listen();
    quint16 port() const { return m_server.serverPort(); }

    // The hosts asked for, in their order.
    QList<QByteArray> hosts() const { return m_hosts; }

private:
    void handleConnection();

    QTcpServer m_server;
    QList<QByteArray> m_hosts;
};
