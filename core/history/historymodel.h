#pragma once

#include "history/history.h"
#include "kelvracore_export.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>
#include <QVector>

#include <functional>

class QTimer;

namespace Kv {

class HistoryItem;

// The history as a tree of time buckets ("Today", "This Week", "This Month",
// then one bucket per earlier month with visits), each holding one row per
// visited address, newest first.
//
// Buckets are found with cheap probe queries; their rows are read only when
// a view asks for them, a batch at a time, so that a long history never sits
// in memory whole. Afterwards the model follows the store's signals row by
// row, so open views keep their expansion, selection and scroll position.
//
// The buckets never overlap: every row of the table lies in exactly one
// bucket's range, so it is shown once and a deletion finds the row shown.
//
// A search is a model of its own over the shared one: the same buckets,
// following the shared model's, each holding only the rows whose title or
// address holds the searched text. It starts from the matching rows the
// shared model has read and reads on from where that one stopped, keeping
// the matching rows only; so a search that matches little never loads the
// whole history into the shared model, and each read is bounded in time
// however few rows match.
class KELVRA_CORE_EXPORT HistoryModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Roles {
        IdRole = Qt::UserRole + 1,
        TitleRole,
        UrlRole,
        UrlStringRole,
        IconRole,
        IsTopLevelRole = Qt::UserRole + 7,
        StartTimestampRole,
        EndTimestampRole,
    };

    // Milliseconds since the epoch; tests hand in a clock of their own.
    using Clock = std::function<qint64()>;

    explicit HistoryModel(History *history, Clock clock = Clock());
    // A search for `pattern` (not empty) over `source`, the shared model.
    HistoryModel(HistoryModel *source, const QString &pattern, QObject *parent);
    ~HistoryModel() override;

    QModelIndex index(
        int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(
        int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    HistoryItem *itemFromIndex(const QModelIndex &index) const;
    QModelIndex indexFromItem(HistoryItem *item, int column = 0) const;

    void removeTopLevelIndexes(const QList<QPersistentModelIndex> &indexes);
    HistoryItem *findHistoryItem(const History::HistoryEntry &entry) const;
    void checkEmptyParentItem(HistoryItem *item);
    // Builds the tree again from the table.
    void reload() { resetHistory(); }

    // The searched text; empty for the shared model.
    QString pattern() const { return m_pattern; }
    // Whether the entry's title or address holds `pattern`, ignoring case.
    static bool matches(const History::HistoryEntry &entry, const QString &pattern);

    // Rows read per fetch.
    static constexpr int batchSize = 256;
    // The longest a search's fetch goes on reading rows that do not match.
    static constexpr int searchSliceMs = 8;

private Q_SLOTS:
    void resetHistory();
    void historyEntryAdded(const Kv::History::HistoryEntry &entry);
    void historyEntryDeleted(const Kv::History::HistoryEntry &entry);
    void historyEntryEdited(
        const Kv::History::HistoryEntry &before, const Kv::History::HistoryEntry &after);

private:
    // Where the next batch of a bucket starts: rows dated at most `upper`,
    // except the ids already read at exactly that date.
    struct FetchState
    {
        qint64 upper = -1;
        QSet<qint64> readAtUpper;
    };

    void init();
    // Reads the next rows of the bucket's range into `entries`, the matching
    // ones only for a search; false once the range is read to its end or a
    // read failed.
    bool readBatch(HistoryItem *bucket, FetchState &state, QVector<History::HistoryEntry> *entries);
    // A search's copy of a bucket of the source with its matching rows.
    HistoryItem *copyBucket(const HistoryItem *from);
    void copySource();
    void sourceBucketsInserted(const QModelIndex &parent, int first, int last);
    void sourceBucketsRemoved(const QModelIndex &parent, int first, int last);
    qint64 now() const;
    qint64 startOf(const HistoryItem *bucket) const;
    void forgetBucket(HistoryItem *bucket);
    // Frees the rows of removed buckets, a slice per turn of the event loop.
    void freeRemovedRows();

    History *m_history;
    Clock m_clock;
    // Set for a search only.
    QPointer<HistoryModel> m_source;
    QString m_pattern;
    HistoryItem *m_rootItem;
    HistoryItem *m_todayItem = nullptr;
    QHash<const HistoryItem *, FetchState> m_fetchState;
    // Every entry node by row id: the store's changes find their row at
    // once, however many rows the buckets hold.
    QHash<qint64, HistoryItem *> m_items;
    // Buckets out of the tree whose rows are still to be freed.
    QVector<HistoryItem *> m_removedBuckets;
    QTimer *m_freeTimer;
};

} // namespace Kv
