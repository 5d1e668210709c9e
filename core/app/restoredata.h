#pragma once

#include "kelvracore_export.h"
#include "window/browserwindow.h"

#include <QByteArray>
#include <QVector>

class QDataStream;

namespace Kv {

// The record of a session: one window record per window, newest window first.
// The same record fills the session file, the home session file, session
// backups and window-template files (see Kv::RestoreManager for the file).
struct KELVRA_CORE_EXPORT RestoreData
{
    // At least one window, and every window record valid.
    bool isValid() const;
    void clear();

    QVector<BrowserWindow::SavedWindow> windows;
    // Another session record in the same form; always written null.
    QByteArray crashedSession;
};

// The record streams: qint32 version 1, qint32 window count, the window
// records, the crashed-session bytes. A reader that meets a version of 0 or
// less stops there and leaves the record as it was; so does a reader that
// meets damaged data (the stream's status then says so). Windows read are
// appended after those already in the record.
KELVRA_CORE_EXPORT QDataStream &operator<<(QDataStream &stream, const RestoreData &data);
KELVRA_CORE_EXPORT QDataStream &operator>>(QDataStream &stream, RestoreData &data);

} // namespace Kv
