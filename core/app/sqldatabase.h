#pragma once

#include "kelvracore_export.h"

#include <QAtomicInt>
#include <QMutex>
#include <QObject>
#include <QString>

class QSqlDatabase;
class QSqlError;

namespace Kv {

// Gives every thread its own connection to the profile's browsing-data
// database: the GUI thread uses the default connection, every other thread
// gets a connection of its own on first use, which is closed and removed when
// that thread ends, or replaced at its next use once the database is set
// anew. Ask for the connection at each use rather than keeping it.
class KELVRA_CORE_EXPORT SqlDatabase : public QObject
{
    Q_OBJECT

public:
    static SqlDatabase *instance();

    // Remembers the file and connect options of the opened default connection.
    void setDatabase(const QSqlDatabase &database);
    // The calling thread's connection.
    QSqlDatabase database() const;

    // Tells the user when a statement failed because the file could not be
    // written (full disk, read-only file or folder, input/output error);
    // other errors are the caller's to log.
    static void reportWriteError(const QSqlError &error);

private:
    SqlDatabase() = default;

    mutable QMutex m_mutex;
    QString m_databaseName;
    QString m_connectOptions;
    // Counts setDatabase calls: a worker thread's connection made before the
    // last one is to a file that may have been moved aside, and is made anew.
    QAtomicInt m_generation;
};

} // namespace Kv
