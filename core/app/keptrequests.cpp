#include "app/keptrequests.h"

#include "app/savefailure.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcKeptRequests, "kelvra.keptrequests")

namespace Kv {

namespace {

// Far above what starts hand over while one start waits for the person; a
// larger file is no file of these.
constexpr qint64 MaxFileSize = 64 * 1024 * 1024;

} // namespace

const QString KeptRequests::FileName = QStringLiteral("handed-over-requests");

KeptRequests::KeptRequests(const QString &path)
    : m_path(path)
{
}

QByteArray KeptRequests::fileBytes(const QByteArrayList &requests)
{
    QByteArray bytes;
    for (const QByteArray &request : requests)
        bytes += request.toBase64() + '\n';
    return bytes;
}

QByteArrayList KeptRequests::fromFileBytes(const QByteArray &bytes, int *damaged)
{
    QByteArrayList requests;
    int left = 0;
    for (const QByteArray &text : bytes.split('\n')) {
        const QByteArray line = text.trimmed();
        if (line.isEmpty())
            continue;
        const QByteArray::FromBase64Result request
            = QByteArray::fromBase64Encoding(line, QByteArray::AbortOnBase64DecodingErrors);
        if (!request || request.decoded.isEmpty()) {
            ++left;
            continue;
        }
        requests.append(request.decoded);
    }
    if (damaged)
        *damaged = left;
    return requests;
}

void KeptRequests::load()
{
    m_requests.clear();
    QFile file(m_path);
    if (!file.exists())
        return;
    const bool tooLarge = file.size() > MaxFileSize;
    if (tooLarge || !file.open(QIODevice::ReadOnly)) {
        setAside(tooLarge ? QStringLiteral("too large") : file.errorString());
        return;
    }
    int damaged = 0;
    m_requests = fromFileBytes(file.readAll(), &damaged);
    file.close();
    if (damaged == 0)
        return;
    // Kept as it was, and not read again at each start: the requests that
    // read go on alone.
    setAside(QStringLiteral("%1 line(s) do not read as requests and are left out").arg(damaged));
    write(m_requests);
}

void KeptRequests::setAside(const QString &reason)
{
    // Rather than written over: what it holds may yet be read.
    const QString aside = m_path + QStringLiteral(".unread-")
        + QString::number(QDateTime::currentMSecsSinceEpoch());
    qCWarning(lcKeptRequests).noquote()
        << "The requests an earlier start kept for this one cannot all be read from" << m_path
        << "(" + reason + "); the file is set aside as" << aside;
    if (!QFile::rename(m_path, aside))
        qCWarning(lcKeptRequests) << "Cannot set it aside";
}

bool KeptRequests::add(const QByteArray &request)
{
    QByteArrayList requests = m_requests;
    requests.append(request);
    if (!write(requests))
        return false;
    m_requests = requests;
    return true;
}

void KeptRequests::remove(const QByteArrayList &requests)
{
    bool removed = false;
    for (const QByteArray &request : requests)
        removed = m_requests.removeOne(request) || removed;
    // Should the file keep one, the next start opens it again: better twice
    // than never.
    if (removed)
        write(m_requests);
}

bool KeptRequests::write(const QByteArrayList &requests)
{
    if (requests.isEmpty()) {
        if (!QFile::exists(m_path) || QFile::remove(m_path))
            return true;
        qCWarning(lcKeptRequests) << "Cannot remove" << m_path;
        return false;
    }
    QString error;
    if (SaveFailure::saveQuietly(m_path, fileBytes(requests), &error))
        return true;
    qCWarning(lcKeptRequests) << "Cannot keep the handed over requests in" << m_path << ":"
                              << error;
    return false;
}

} // namespace Kv
