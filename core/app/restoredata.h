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
    // Leaves out what cannot be restored and mends what can: tabs with
    // neither address nor history, the tab spaces and windows left empty by
    // that, and a current tab outside its space. Says whether anything
    // changed; the record is valid afterwards unless no window is left.
    bool leaveOutInvalidRecords();
    // The bytes of a session file holding this record: the file's version
    // (qint32 1), then the record, in the stream version every such file
    // uses.
    QByteArray sessionFileBytes() const;

    QVector<BrowserWindow::SavedWindow> windows;
    // Another session record in the same form; always written null.
    QByteArray crashedSession;
};

// The record streams: qint32 version 1, qint32 window count, the window
// records, the crashed-session bytes. A reader that meets a version of 0 or
// less stops there and leaves the record as it was. A reader that meets
// damaged data marks the stream (its status says so) and appends only what
// read whole before the damage: whole windows, and of the window cut off its
// whole tab spaces and of the tab space cut off its whole tabs. Windows read
// are appended after those already in the record.
KELVRA_CORE_EXPORT QDataStream &operator<<(QDataStream &stream, const RestoreData &data);
KELVRA_CORE_EXPORT QDataStream &operator>>(QDataStream &stream, RestoreData &data);

} // namespace Kv
