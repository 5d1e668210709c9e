#pragma once

#include <QByteArray>
#include <QUrl>

namespace Kv {

// What to load and how. Every request the browser builds itself is a GET with
// empty data; only plugins post data.
class LoadRequest
{
public:
    enum Operation { Get = 0, Post = 1 };

    LoadRequest() = default;
    LoadRequest(const QUrl &url, Operation operation = Get, const QByteArray &data = QByteArray())
        : m_url(url)
        , m_operation(operation)
        , m_data(data)
    {
    }

    QUrl url() const { return m_url; }
    void setUrl(const QUrl &url) { m_url = url; }
    Operation operation() const { return m_operation; }
    void setOperation(Operation operation) { m_operation = operation; }
    QByteArray data() const { return m_data; }
    void setData(const QByteArray &data) { m_data = data; }

private:
    QUrl m_url;
    Operation m_operation = Get;
    QByteArray m_data;
};

} // namespace Kv
