// The history table as the history window's model reads it: any row of the
// table (a damaged or hand-edited database, values of any SQLite type) into
// the model's date buckets and their rows.
//
// Input: the rows in QDataStream form (Qt 5.12), a qint32 count and for each
// row its title, address, date and visit count as QVariants, stored with
// whatever type they carry, as SQLite keeps them (read with the stored-value
// reader, so that the input decoding itself allocates only what it holds).
#include "fuzzgui.h"
#include "fuzztable.h"
#include "history/historymodel.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    KvFuzz::setUpGui(argc, argv);
    KvFuzz::setUpTable(
        QStringLiteral("CREATE TABLE history (title VARCHAR(200), count NUMERIC, id INTEGER "
                       "PRIMARY KEY, date NUMERIC, url VARCHAR(256))"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    KvFuzz::fillTable(data, size, QStringLiteral("history"),
        { QStringLiteral("title"), QStringLiteral("url"), QStringLiteral("date"),
            QStringLiteral("count") },
        64);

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
