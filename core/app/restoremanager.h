#pragma once

#include "app/restoredata.h"
#include "kelvracore_export.h"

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
// (unreadable, truncated, damaged, or of a later version) is reported and its
// record stays empty; the start-up reader moves such a file aside, so that
// the next save does not replace what is left of the user's session.
class KELVRA_CORE_EXPORT RestoreManager
{
public:
    // Reads the home session file when true, else the session file.
    explicit RestoreManager(bool openSavedSession = false);
    virtual ~RestoreManager();

    RestoreManager(const RestoreManager &) = delete;
    RestoreManager &operator=(const RestoreManager &) = delete;

    bool isValid() const;
    RestoreData restoreData() const;
    void clearRestoreData();

    // Binds the recovery object to the page and returns it.
    RecoveryJsObject *recoveryObject(WebPage *page);

    void createFromFile(const QString &file);
    // Reads one session file into data. A missing file leaves data as it
    // was and counts as read; false when the file is there but could not be
    // read whole, and data is then left as it was too.
    static bool createFromFile(const QString &file, RestoreData &data);
    // The file reads whole into a valid record.
    static bool validateFile(const QString &file);

private:
    RecoveryJsObject *m_recoveryObject;
    RestoreData m_data;
};

} // namespace Kv
