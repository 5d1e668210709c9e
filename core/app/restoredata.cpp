#include "app/restoredata.h"

#include "utils/recordstream.h"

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

    // Read aside first, so that a damaged record leaves the given one as it was.
    QVector<BrowserWindow::SavedWindow> windows;
    const RecordListRead read = readRecordList(stream, windows, minimumWindowSize);
    if (read.result == RecordListRead::ImpossibleCount
        || (read.result == RecordListRead::Truncated && read.count == 0)) {
        qCWarning(lcRestoreData) << "Session record with an impossible window count" << read.count;
        stream.setStatus(QDataStream::ReadCorruptData);
        return stream;
    }
    if (read.result == RecordListRead::Truncated) {
        qCWarning(lcRestoreData)
            << "Damaged session record: read" << read.read << "of" << read.count << "windows";
        return stream;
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
