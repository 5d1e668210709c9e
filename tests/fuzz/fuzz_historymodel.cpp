// The history table as the history window's model reads it: any row of the
// table (a damaged or hand-edited database, values of any SQLite type) into
// the model's date buckets and their rows.
//
// Input: the rows in QDataStream form (Qt 5.12), a qint32 count and for each
// row its title, address, date and visit count as QVariants, stored with
// whatever type they carry, as SQLite keeps them (read with the stored-value
// reader, so that the input decoding itself allocates only what it holds).
#include "app/sqldatabase.h"
#include "fuzzgui.h"
#include "history/historymodel.h"
#include "utils/recordstream.h"

#include <QDataStream>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

QSqlDatabase s_database;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    KvFuzz::setUpGui(argc, argv);
    s_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    s_database.setDatabaseName(QStringLiteral(":memory:"));
    s_database.open();
    QSqlQuery(s_database).exec(
        QStringLiteral("CREATE TABLE history (title VARCHAR(200), count NUMERIC, id INTEGER "
                       "PRIMARY KEY, date NUMERIC, url VARCHAR(256))"));
    Kv::SqlDatabase::instance()->setDatabase(s_database);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_5_12);
    qint32 count = 0;
    stream >> count;
    QSqlQuery(s_database).exec(QStringLiteral("DELETE FROM history"));
    QSqlQuery insert(s_database);
    insert.prepare(QStringLiteral("INSERT INTO history (title, url, date, count) VALUES (?, ?, ?, ?)"));
    for (qint32 row = 0; row < count && row < 64 && stream.status() == QDataStream::Ok; ++row) {
        QVariant title, url, date, visits;
        for (QVariant *value : { &title, &url, &date, &visits })
            Kv::readStoredValue(stream, *value);
        if (stream.status() != QDataStream::Ok)
            break;
        for (const QVariant &value : { title, url, date, visits })
            insert.addBindValue(value);
        insert.exec();
    }

    // A fixed "now", so that an input always falls into the same buckets.
    Kv::HistoryModel model(nullptr, [] { return qint64(1765740000000); });
    for (int bucket = 0; bucket < model.rowCount(); ++bucket) {
        const QModelIndex parent = model.index(bucket, 0);
        while (model.canFetchMore(parent))
            model.fetchMore(parent);
        for (int row = 0; row < model.rowCount(parent); ++row) {
            for (int column = 0; column < model.columnCount(parent); ++column) {
                const QModelIndex index = model.index(row, column, parent);
                for (int role : { int(Qt::DisplayRole), int(Qt::ToolTipRole), int(Qt::UserRole),
                         int(Qt::UserRole + 1), int(Qt::UserRole + 2), int(Qt::UserRole + 3) })
                    model.data(index, role);
            }
        }
    }
    return 0;
}
