#include "app/restoredata.h"

#include <QDataStream>
#include <QIODevice>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcRestoreData, "kelvra.session")

namespace Kv {

namespace {

const qint32 recordVersion = 1;
// The smallest window record: its version alone.
const qint64 minimumWindowSize = 4;

} // namespace

bool RestoreData::isValid() const
{
    if (windows.isEmpty())
        return false;
    for (const BrowserWindow::SavedWindow &window : windows) {
        if (!window.isValid())
            return false;
    }
    return true;
}

void RestoreData::clear()
{
    windows.clear();
    crashedSession.clear();
}

QDataStream &operator<<(QDataStream &stream, const RestoreData &data)
{
    stream << recordVersion;
    stream << qint32(data.windows.count());
    for (const BrowserWindow::SavedWindow &window : data.windows)
        stream << window;
    stream << data.crashedSession;
    return stream;
}

QDataStream &operator>>(QDataStream &stream, RestoreData &data)
{
    qint32 version = 0;
    stream >> version;
    if (stream.status() != QDataStream::Ok || version <= 0)
        return stream;

    qint32 count = -1;
    stream >> count;
    // A damaged count must neither allocate nor loop without end: no file of
    // ours holds more windows than its bytes can carry.
    const qint64 left = stream.device() ? stream.device()->bytesAvailable() : 0;
    if (stream.status() != QDataStream::Ok || count < 0 || count > left / minimumWindowSize) {
        qCWarning(lcRestoreData) << "Session record with an impossible window count" << count;
        stream.setStatus(QDataStream::ReadCorruptData);
        return stream;
    }

    // Read aside first, so that a damaged record leaves the given one as it was.
    QVector<BrowserWindow::SavedWindow> windows;
    windows.reserve(count);
    for (qint32 i = 0; i < count; ++i) {
        BrowserWindow::SavedWindow window;
        stream >> window;
        if (stream.status() != QDataStream::Ok) {
            qCWarning(lcRestoreData)
                << "Damaged session record: read" << i << "of" << count << "windows";
            return stream;
        }
        windows.append(window);
    }

    QByteArray crashedSession;
    stream >> crashedSession;
    if (stream.status() != QDataStream::Ok) {
        qCWarning(lcRestoreData) << "Damaged session record: its end is missing";
        return stream;
    }

    data.windows += windows;
    data.crashedSession = crashedSession;
    return stream;
}

} // namespace Kv
