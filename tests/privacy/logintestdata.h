#pragma once

#include "app/sqldatabase.h"
#include "privacy/passwordentry.h"

#include <QByteArray>
#include <QDebug>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

// Runs a statement on the profile's database with bound values; a failure
// is logged so that the comparison after it tells what went wrong.
inline QSqlQuery runQuery(const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query(Kv::SqlDatabase::instance()->database());
    query.prepare(sql);
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        qWarning() << "test query failed:" << sql;
    return query;
}

inline QVariant scalar(const QString &sql, const QVariantList &values = {})
{
    QSqlQuery query = runQuery(sql, values);
    return query.next() ? query.value(0) : QVariant();
}

// The number of rows of a table of ours, or -1 when it cannot be read.
inline int rowCount(const QString &table)
{
    QSqlQuery query = runQuery(QStringLiteral("SELECT count(*) FROM ") + table);
    return query.next() ? query.value(0).toInt() : -1;
}

inline Kv::PasswordEntry loginEntry(
    const QString &host, const QString &user, const QString &password, const QByteArray &data = {})
{
    Kv::PasswordEntry e;
    e.host = host;
    e.username = user;
    e.password = password;
    e.data = data;
    return e;
}
