#pragma once

#include "app/sqldatabase.h"

#include <QFile>
#include <QSqlDatabase>
#include <QString>

// Makes a copy of the browsing-data template at `path` the database of this
// process, as a new profile would have it; false when it cannot be opened.
inline bool openFreshDatabase(const QString &path)
{
    if (!QFile::copy(QStringLiteral(":/data/browsedata.db"), path))
        return false;
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QSqlDatabase db = QSqlDatabase::contains()
        ? QSqlDatabase::database()
        : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.close();
    db.setDatabaseName(path);
    if (!db.open())
        return false;
    Kv::SqlDatabase::instance()->setDatabase(db);
    return true;
}
