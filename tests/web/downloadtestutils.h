#pragma once

#include "app/application.h"
#include "web/downloadmanager.h"

#include "httpserver.h"
#include "signalwaiter.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QWebEnginePage>

#include <sys/socket.h>

// Answers every request with the start of a large file named `fileName` and
// then keeps the connection open without sending more, so that a download
// of it stays running until it is stopped.
class StallingServer : public QObject
{
public:
    explicit StallingServer(const QByteArray &fileName)
        : m_fileName(fileName)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    socket->readAll();
                    QByteArray answer = "HTTP/1.1 200 OK\r\n"
                                        "Content-Type: application/octet-stream\r\n"
                                        "Content-Disposition: attachment; filename=\""
                        + m_fileName + "\"\r\nContent-Length: 10000000\r\n\r\n";
                    answer += QByteArray(4096, 'x');
                    socket->write(answer);
                });
            }
        });
    }

    bool listen() { return m_server.listen(QHostAddress::LocalHost); }
    // Drops every connection before the file is whole, as a broken network
    // does, and takes no new one, so that the engine's tries to go on fail
    // too.
    void breakOff()
    {
        m_server.close();
        for (QTcpSocket *socket : findChildren<QTcpSocket *>()) {
            // Reset, not closed in order.
            const linger now = { 1, 0 };
            ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
            socket->abort();
        }
    }
    QUrl url() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/%2")
                        .arg(m_server.serverPort())
                        .arg(QString::fromUtf8(m_fileName)));
    }

private:
    QByteArray m_fileName;
    QTcpServer m_server;
};

// A response that the browser saves as a file of the given name.
inline HttpServer::Response attachment(
    const QByteArray &fileName, const QByteArray &contentType, const QByteArray &body)
{
    HttpServer::Response file;
    file.contentType = contentType;
    file.body = body;
    file.headers.append(qMakePair(
        QByteArray("Content-Disposition"), QByteArray("attachment; filename=\"") + fileName + '"'));
    return file;
}

// Starts a download through the application's own web engine profile and
// returns its row in the downloads window, or null when none came.
inline Kv::DownloadWidget *downloadThroughApplication(const QUrl &url)
{
    Kv::DownloadManager *manager = Kv::Application::instance()->downloadManager();
    const int before = manager->rows().count();
    QWebEnginePage page(Kv::Application::instance()->webProfile());
    page.download(url);
    if (!waitFor([&] { return manager->rows().count() > before; }, 20000))
        return nullptr;
    return manager->rows().constLast();
}
