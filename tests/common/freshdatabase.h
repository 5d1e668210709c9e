#pragma once

#include "app/sqldatabase.h"

#include <QDateTime>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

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

// Adds one visit to the history of the database; its id, or -1.
inline int insertHistoryEntry(
    const QString &url, qint64 date, const QString &title = QStringLiteral("t"))
{
    QSqlQuery query;
    query.prepare(
        QStringLiteral("INSERT INTO history (count, date, url, title) VALUES (1, ?, ?, ?)"));
    query.addBindValue(date);
    query.addBindValue(url);
    query.addBindValue(title);
    return query.exec() ? query.lastInsertId().toInt() : -1;
}

// A time earlier today: a second ago, or midnight when the day has only just
// begun, so that a visit of then falls in the "Today" bucket.
inline qint64 earlierToday()
{
    return qMax(QDate::currentDate().startOfDay().toMSecsSinceEpoch(),
        QDateTime::currentMSecsSinceEpoch() - 1000);
}
