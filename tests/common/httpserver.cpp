/*
 * Answers HTTP requests on the loopback address with canned responses, so that a test can see what
 * a client asked for and decide when it gets its answer. Each connection's bytes gather in a
 * buffer until a request is complete; it is then recorded, announced and matched to a route. The
 * reply goes out at once and the connection closes, unless the path is held: then all or part of
 * it waits for release().
 */
#include "httpserver.h"

#include "signalwaiter.h"

#include <QTcpSocket>

HttpServer::HttpServer(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &HttpServer::handleConnection);
}

HttpServer::~HttpServer()
{
    // The connections go first, while the tables their handlers use still exist.
    const QList<QTcpSocket *> sockets = m_server.findChildren<QTcpSocket *>();
    for (QTcpSocket *socket : sockets) {
        // Deleting an open socket can emit disconnected, whose handler would touch the buffers and
        // schedule a second deletion.
        socket->disconnect(this);
        delete socket;
    }
}

bool HttpServer::listen()
{
    // Port 0 lets the system pick a free port, so url() is of use only after this has succeeded.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QUrl HttpServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

void HttpServer::setRoute(const QByteArray &path, const Response &response)
{
    m_routes.insert(path, response);
}

void HttpServer::setRoute(const QByteArray &path, const QByteArray &html)
{
    Response response;
    response.body = html;
    m_routes.insert(path, response);
}

void HttpServer::hold(const QByteArray &path)
{
    m_held.insert(path);
}

void HttpServer::holdBodyAfter(const QByteArray &path, int bodyBytes)
{
    m_heldBodies.insert(path, bodyBytes);
}

void HttpServer::release(const QByteArray &path)
{
    m_held.remove(path);
    m_heldBodies.remove(path);
    // Taken out of the table before anything is written; a path requested several times has
    // several replies here.
    const auto replies = m_heldReplies.values(path);
    m_heldReplies.remove(path);
    for (const auto &reply : replies) {
        // Null when the client hung up and its socket was deleted meanwhile.
        if (reply.first) {
            reply.first->write(reply.second);
            reply.first->disconnectFromHost();
        }
    }
}

// Compares the whole path, query included: a request for "/a?x=1" is not found as "/a", though
// lastRequest() finds it so.
bool HttpServer::hasRequest(const QByteArray &path) const
{
    for (const Request &request : m_requests) {
        if (request.path == path)
            return true;
    }
    return false;
}

HttpServer::Request HttpServer::lastRequest(const QByteArray &path) const
{
    for (auto it = m_requests.crbegin(); it != m_requests.crend(); ++it) {
        const int query = it->path.indexOf('?');
        if ((query < 0 ? it->path : it->path.left(query)) == path)
            return *it;
    }
    return Request();
}

bool HttpServer::waitForRequest(const QByteArray &path, int timeoutMs)
{
    return waitFor([&] { return hasRequest(path); }, timeoutMs);
}

void HttpServer::handleConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { handleData(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void HttpServer::handleData(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    const int headerEnd = buffer.indexOf("\r\n\r\n");
    // The rest of the headers comes with a later readyRead; the buffer keeps what is here.
    if (headerEnd < 0)
        return;

    Request request;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.path = requestLine.value(1);
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines.at(i).indexOf(':');
        if (colon > 0)
            request.headers.insert(lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
    }
    // A missing or unreadable length counts as 0, so such a request ends with its headers.
    const int length = request.headers.value("content-length").toInt();
    if (buffer.size() < headerEnd + 4 + length)
        return;
    request.body = buffer.mid(headerEnd + 4, length);
    buffer.clear();

    // Recorded before the signal, so that a slot connected directly already finds the request.
    m_requests.append(request);
    emit requestReceived(request.path);

    // A route set with its query wins; otherwise "/a?x=1" is served, and held, as "/a".
    QByteArray routePath = request.path;
    if (!m_routes.contains(routePath) && routePath.contains('?'))
        routePath = routePath.left(routePath.indexOf('?'));

    Response response;
    if (m_routes.contains(routePath)) {
        response = m_routes.value(routePath);
    } else if (routePath == "/favicon.ico") {
        response.status = 404;
        response.body = "not found";
    } else {
        response.body = "<html><head><title>" + QString::fromUtf8(routePath).toHtmlEscaped().toUtf8() + "</title></head><body>" + QString::fromUtf8(routePath).toHtmlEscaped().toUtf8() + "</body></html>";
    }

    QByteArray reply = "HTTP/1.1 " + QByteArray::number(response.status) + (response.status < 400 ? " OK" : " Error") + "\r\n";
    reply += "Content-Type: " + response.contentType + "\r\n";
    reply += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    for (const auto &header : response.headers)
        reply += header.first + ": " + header.second + "\r\n";
    reply += "Connection: close\r\n\r\n";
    reply += response.body;
    if (m_held.contains(routePath)) {
        m_heldReplies.insert(routePath, { QPointer<QTcpSocket>(socket), reply });
        return;
    }
    if (m_heldBodies.contains(routePath)) {
        // The headers plus the allowed part of the body: a reply of 210 bytes with a body of 10,
        // held after 4, sends 204 now and 6 on release. The announced length is that of the full
        // body, so the client knows more is to come.
        const int sent = reply.size() - response.body.size()
            + qBound(0, m_heldBodies.value(routePath), response.body.size());
        socket->write(reply.left(sent));
        m_heldReplies.insert(routePath, { QPointer<QTcpSocket>(socket), reply.mid(sent) });
        return;
    }
    socket->write(reply);
    socket->disconnectFromHost();
}
