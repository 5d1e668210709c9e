#pragma once

#include "kelvracore_export.h"

#include <QObject>
#include <QSet>
#include <QString>

namespace Kv {

// Tells the user that a file of the profile could not be written: a full
// disk or a folder that cannot be written would otherwise go unnoticed until
// the next start finds old data. Every writer of the profile's files reports
// a failed save here. Each failure is logged; the user is told once per file
// and run, in a message that does not block the browser. The writers keep
// the last complete file in place.
class KELVRA_CORE_EXPORT SaveFailure : public QObject
{
    Q_OBJECT

public:
    static SaveFailure *instance();

    // file: the path that could not be written; reason: what the system said.
    // Any thread may report; the message is shown on the GUI thread.
    static void report(const QString &file, const QString &reason);

    // Whether the user has been told about this file in this run.
    bool wasReported(const QString &file) const;

Q_SIGNALS:
    // Once per file and run, as the user is told.
    void reported(const QString &file, const QString &reason);

private:
    SaveFailure();
    void tell(const QString &file, const QString &reason);

    QSet<QString> m_reported;
};

} // namespace Kv
