#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

// A small HTTP/1.1 server on 127.0.0.1 for tests. It records every request and
// answers from a table of routes; unknown paths get a tiny HTML page whose
// title is the path. Every answer closes the connection.
class HttpServer : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QByteArray method;
        QByteArray path; // with the query
        QHash<QByteArray, QByteArray> headers; // lower-case names
        QByteArray body;
    };

    struct Response
    {
        int status = 200;
        QByteArray contentType = "text/html; charset=utf-8";
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
    };

    explicit HttpServer(QObject *parent = nullptr);
    ~HttpServer() override;

    bool listen();
    quint16 port() const { return m_server.serverPort(); }
    QUrl url(const QString &path = QStringLiteral("/")) const;

    void setRoute(const QByteArray &path, const Response &response);
    void setRoute(const QByteArray &path, const QByteArray &html);

    // Requests for the path (its query left aside) are answered only once
    // it is released: a page that stays on its way.
    void hold(const QByteArray &path);
    // Requests for the path get the headers and the first `bodyBytes` of the
    // body at once, the rest once it is released: a download that stays
    // running until then.
    void holdBodyAfter(const QByteArray &path, int bodyBytes);
    void release(const QByteArray &path);

    QList<Request> requests() const { return m_requests; }
    bool hasRequest(const QByteArray &path) const;
    // The latest request for the path, its query left aside (an empty
    // request when none came). A page's icon may be asked for after the
    // page, so the very last request is not always the page's.
    Request lastRequest(const QByteArray &path) const;
    // Waits until a request for the path came in.
    bool waitForRequest(const QByteArray &path, int timeoutMs = 20000);

Q_SIGNALS:
    void requestReceived(const QByteArray &path);

private:
    void handleConnection();
    void handleData(QTcpSocket *socket);

    QTcpServer m_server;
    QHash<QByteArray, Response> m_routes;
    QList<Request> m_requests;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QSet<QByteArray> m_held;
    // Bytes of the body sent before the hold, by path.
    QHash<QByteArray, int> m_heldBodies;
    // Answers kept back, by path.
    QMultiHash<QByteArray, QPair<QPointer<QTcpSocket>, QByteArray>> m_heldReplies;
};
