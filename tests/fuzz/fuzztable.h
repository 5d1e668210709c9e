#pragma once

// For targets whose reader reads a table of the browsing-data database: an
// in-memory database holding that one table, handed to the browser's
// database holder, and the table's rows filled from the fuzzer's input.
//
// Input: QDataStream (Qt 5.12), a qint32 row count, then each row's values
// as QVariants in the order of `columns` (read with the stored-value reader,
// so any type a damaged or hand-edited database may hold).
#include "app/sqldatabase.h"
#include "utils/recordstream.h"

#include <QDataStream>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariantList>
#include <QVector>

namespace KvFuzz {

inline QSqlDatabase &tableDatabase()
{
    static QSqlDatabase database;
    return database;
}

// Makes the database with the table `create` makes; call it once, from
// LLVMFuzzerInitialize.
inline void setUpTable(const QString &create)
{
    QSqlDatabase &database = tableDatabase();
    database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    database.setDatabaseName(QStringLiteral(":memory:"));
    database.open();
    QSqlQuery(database).exec(create);
    Kv::SqlDatabase::instance()->setDatabase(database);
}

// Replaces the table's rows with at most `maxRows` rows read from the input.
inline void fillTable(
    const uint8_t *data, size_t size, const QString &table, const QStringList &columns, int maxRows)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_5_12);
    qint32 count = 0;
    stream >> count;

    QSqlDatabase &database = tableDatabase();
    QSqlQuery(database).exec(QStringLiteral("DELETE FROM ") + table);
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    QSqlQuery insert(database);
    insert.prepare(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    QVector<QVariant> values(columns.size());
    for (qint32 row = 0; row < count && row < maxRows && stream.status() == QDataStream::Ok;
         ++row) {
        for (QVariant &value : values)
            Kv::readStoredValue(stream, value);
        if (stream.status() != QDataStream::Ok)
            break;
        for (const QVariant &value : qAsConst(values))
            insert.addBindValue(value);
        insert.exec();
    }
}

// The rows a query selects, in the input form fillTable() reads: a seed.
inline QByteArray tableRows(QSqlQuery &rows)
{
    QVector<QVariantList> read;
    while (rows.next()) {
        QVariantList row;
        for (int column = 0; column < rows.record().count(); ++column)
            row << rows.value(column);
        read << row;
    }
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_12);
    stream << qint32(read.size());
    for (const QVariantList &row : qAsConst(read)) {
        for (const QVariant &value : row)
            stream << value;
    }
    return bytes;
}

} // namespace KvFuzz
