#pragma once

#include "app/restoredata.h"
#include "kelvracore_export.h"

#include <QByteArray>
#include <QString>

namespace Kv {

class RecoveryJsObject;
class WebPage;

// Reads a session file at start-up and holds its record until the
// application has opened it.
//
// Every session file (session, home session, backups, window templates) is a
// qint32 file version 1 followed by one session record, streamed big-endian
// in the Qt 5.12 stream format. A file that is there but cannot be read whole
// (unreadable, truncated, damaged, or of a later version) is reported and
// what of it read whole is kept: whole windows, tab spaces and tabs, with
// records that cannot be restored left out. The start-up reader then moves
// the file aside under a name of its own, so that the next save does not
// replace what is left of the user's session, and says where it went.
class KELVRA_CORE_EXPORT RestoreManager
{
public:
    // Reads the home session file when true, else the session file.
    explicit RestoreManager(bool openSavedSession = false);
    virtual ~RestoreManager();

    RestoreManager(const RestoreManager &) = delete;
    RestoreManager &operator=(const RestoreManager &) = delete;

    // How far a session file read.
    enum class ReadResult {
        Whole, // read whole, nothing left out
        Partial, // damaged: what read whole is in the record, the rest left out
        Nothing, // unreadable or of a later version: the record is as it was
    };

    bool isValid() const;
    RestoreData restoreData() const;
    // Where the damaged session file was kept aside at start-up; empty when
    // the file read whole (or could not be moved).
    QString keptAsidePath() const { return m_keptAside; }
    void clearRestoreData();

    // Binds the recovery object to the page and returns it.
    RecoveryJsObject *recoveryObject(WebPage *page);

    void createFromFile(const QString &file);
    // Reads one session file into data. A missing or empty file leaves data
    // as it was and counts as read; false when the file is there but could
    // not be read whole (data then holds what did read whole, see readFile).
    static bool createFromFile(const QString &file, RestoreData &data);
    static ReadResult readFile(const QString &file, RestoreData &data);
    // The same for the bytes of a session file.
    static ReadResult readBytes(const QByteArray &bytes, RestoreData &data,
        const QString &name = QStringLiteral("(bytes)"));
    // The file reads whole into a valid record.
    static bool validateFile(const QString &file);

private:
    RecoveryJsObject *m_recoveryObject;
    RestoreData m_data;
    QString m_keptAside;
};

} // namespace Kv
