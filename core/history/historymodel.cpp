/*
 * Builds the tree that history views show from the history table: buckets by date range are found
 * first, and their rows are read in batches as fetchMore() asks for them. The store's signals then
 * add and drop single rows. A model built from another one and a pattern copies the source's
 * buckets with the matching rows read so far and reads on by itself. Indexes carry HistoryItem
 * pointers, and m_items, m_fetchState and m_todayItem refer to the same nodes, so a bucket removed
 * on its own must first pass through forgetBucket().
 */
#include "history/historymodel.h"

#include "app/application.h"
#include "app/sqldatabase.h"
#include "history/historyitem.h"
#include "utils/plaintext.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

Q_DECLARE_LOGGING_CATEGORY(lcHistory)

namespace Kv {

namespace {

// The first moment of the day in local time, which is later than midnight where a clock change
// skips midnight.
qint64 startOfDay(const QDate &date)
{
    return date.startOfDay().toMSecsSinceEpoch();
}

QIcon appIcon(const char *name)
{
    return Application::getAppIcon(QLatin1String(name), QStringLiteral("other"));
}

// Whether the table holds a row dated within [earlier, later].
bool hasRowsBetween(qint64 earlier, qint64 later)
{
    QSqlQuery query(SqlDatabase::instance()->database());
    query.prepare(QStringLiteral("SELECT id FROM history WHERE date BETWEEN ? AND ? LIMIT 1"));
    query.addBindValue(earlier);
    query.addBindValue(later);
    // A failed query counts as no rows: init() then leaves the bucket out, and
    // checkEmptyParentItem() lets an empty one go.
    if (!query.exec()) {
        qCWarning(lcHistory) << "Cannot look for history rows:" << query.lastError().text();
        return false;
    }
    return query.next();
}

} // namespace

HistoryModel::HistoryModel(History *history, Clock clock)
    : QAbstractItemModel(history)
    , m_history(history)
    , m_clock(std::move(clock))
    , m_rootItem(new HistoryItem(nullptr))
    , m_freeTimer(new QTimer(this))
{
    // An interval of 0 fires each time the event loop has handled its waiting events, so the
    // slices of freeRemovedRows() alternate with input and painting.
    m_freeTimer->setInterval(0);
    connect(m_freeTimer, &QTimer::timeout, this, &HistoryModel::freeRemovedRows);
    init();

    if (m_history) {
        connect(m_history, &History::resetHistory, this, &HistoryModel::resetHistory);
        connect(m_history, &History::historyEntryAdded, this, &HistoryModel::historyEntryAdded);
        connect(m_history, &History::historyEntryEdited, this, &HistoryModel::historyEntryEdited);
        connect(m_history, &History::historyEntryDeleted, this, &HistoryModel::historyEntryDeleted);
    }
}

HistoryModel::HistoryModel(HistoryModel *source, const QString &pattern, QObject *parent)
    : QAbstractItemModel(parent)
    , m_history(source->m_history)
    , m_clock(source->m_clock)
    , m_source(source)
    , m_pattern(pattern)
    , m_rootItem(new HistoryItem(nullptr))
    , m_freeTimer(new QTimer(this))
{
    // Copied before the connections are made, so the buckets match the source's when its first
    // signal arrives.
    copySource();
    // The buckets come and go with the source's; the rows follow the store.
    // The source heard of the store first, being older: a new visit finds
    // the "Today" bucket it may have made.
    connect(source, &QAbstractItemModel::rowsInserted, this, &HistoryModel::sourceBucketsInserted);
    connect(source, &QAbstractItemModel::rowsRemoved, this, &HistoryModel::sourceBucketsRemoved);
    connect(source, &QAbstractItemModel::modelReset, this, &HistoryModel::resetHistory);
    if (m_history) {
        connect(m_history, &History::historyEntryAdded, this, &HistoryModel::historyEntryAdded);
        connect(m_history, &History::historyEntryEdited, this, &HistoryModel::historyEntryEdited);
        connect(m_history, &History::historyEntryDeleted, this, &HistoryModel::historyEntryDeleted);
    }
}

HistoryModel::~HistoryModel()
{
    // Buckets waiting to be freed have left the tree, so deleting the root does not reach them.
    qDeleteAll(m_removedBuckets);
    delete m_rootItem;
}

qint64 HistoryModel::now() const
{
    return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
}

qint64 HistoryModel::startOf(const HistoryItem *bucket) const
{
    // Asks the model's own clock for the bucket that ends "now"; the item's startTimestamp() would
    // read the system clock and ignore one passed to the constructor.
    return bucket->rawStartTimestamp() == quint64(-1) ? now() : qint64(bucket->startTimestamp());
}

void HistoryModel::init()
{
    // Rows dated at or before the epoch are damaged; they must not hide the
    // rest of the history, so the buckets start from the earliest sound row.
    QSqlQuery query(SqlDatabase::instance()->database());
    if (!query.exec(QStringLiteral("SELECT MIN(date) FROM history WHERE date > 0"))) {
        qCWarning(lcHistory) << "Cannot read the history:" << query.lastError().text();
        return;
    }
    if (!query.next() || query.value(0).isNull())
        return;
    // A damaged row may hold a float too large for a 64-bit date; converted,
    // it would wrap far into the past. Such a date lies after now, like any
    // date too large to convert: no bucket reaches it.
    const QVariant smallest = query.value(0);
    bool isNumber = false;
    const double asDouble = smallest.toDouble(&isNumber);
    // The limit lies just below 2^63, about 9.22e18, the end of the 64-bit range. Written as a
    // negated "less than", the test also turns away a value that is not a number.
    if (!isNumber || !(asDouble < 9.2e18))
        return;
    const qint64 minimum = smallest.toLongLong();
    // Ends this read before the loop below sends its own queries to the same table.
    query.finish();

    const qint64 current = now();
    const QDate today = QDateTime::fromMSecsSinceEpoch(current).date();
    // Weeks begin on Monday, day 1: on a Wednesday, day 3, this goes back two days.
    const QDate weekStart = today.addDays(1 - today.dayOfWeek());

    // Each round takes the range that ends at t and moves t just before it. On Wednesday the 15th
    // the ranges are the 15th up to now, the 13th to the 14th, the 1st to the 12th, and then whole
    // months until the earliest row is passed.
    qint64 t = current;
    while (minimum <= t) {
        const QDate d = QDateTime::fromMSecsSinceEpoch(t).date();
        qint64 start = t;
        qint64 end;
        QString title;
        if (d == today) {
            end = startOfDay(today);
            title = tr("Today");
        } else if (d >= weekStart) {
            end = startOfDay(weekStart);
            title = tr("This Week");
        } else if (d.year() == today.year() && d.month() == today.month()) {
            end = startOfDay(QDate(today.year(), today.month(), 1));
            title = tr("This Month");
        } else {
            // An earlier month ends at its last millisecond, or earlier where
            // "This Week" already reaches back into it: the buckets never
            // overlap, so no row is shown twice.
            const QDate first(d.year(), d.month(), 1);
            // If today is Wednesday the 2nd, "This Week" began on the last day of the previous
            // month. t then lies at the end of the day before, and the minimum keeps it instead of
            // the month's end.
            start = qMin(t, startOfDay(first.addMonths(1)) - 1);
            end = startOfDay(first);
            title = QStringLiteral("%1 %2").arg(
                History::titleCaseLocalizedMonth(d.month()), QString::number(d.year()));
        }

        // A range without rows gets no bucket, so a gap of some months in the history leaves no
        // empty headings.
        if (hasRowsBetween(end, start)) {
            auto *bucket = new HistoryItem(m_rootItem);
            // The first round alone starts at the current time, so -1 is stored for "Today" and no
            // other bucket.
            bucket->setStartTimestamp(start == current ? quint64(-1) : quint64(start));
            bucket->setEndTimestamp(quint64(end));
            bucket->title = title;
            bucket->canFetchMore = true;
            if (start == current)
                m_todayItem = bucket;
        }
        // Every step goes back in time, whatever the calendar makes of t.
        if (end > t)
            break;
        // Both ends of a range are inclusive, so the next one ends a millisecond earlier: no row
        // falls between two buckets or into both.
        t = end - 1;
    }
}

QModelIndex HistoryModel::index(int row, int column, const QModelIndex &parent) const
{
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    // The item's pointer goes into the index, and itemFromIndex() reads it back. An index must
    // therefore not be used once its item is deleted.
    HistoryItem *child = itemFromIndex(parent)->child(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex HistoryModel::parent(const QModelIndex &index) const
{
    if (!index.isValid())
        return QModelIndex();
    HistoryItem *parent = itemFromIndex(index)->parent();
    // Buckets hang on the invisible root, which has no index of its own; their parent is the
    // invalid index.
    if (!parent || parent == m_rootItem)
        return QModelIndex();
    return createIndex(parent->row(), 0, parent);
}

int HistoryModel::rowCount(const QModelIndex &parent) const
{
    // Children hang on column 0, as Qt's views expect of a tree.
    if (parent.column() > 0)
        return 0;
    return itemFromIndex(parent)->childCount();
}

int HistoryModel::columnCount(const QModelIndex &) const
{
    return 4;
}

bool HistoryModel::hasChildren(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return true;
    // A bucket claims children before any are read. Otherwise a view would show nothing to expand
    // and would not come to ask for the rows.
    return itemFromIndex(parent)->isTopLevel();
}

Qt::ItemFlags HistoryModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

QVariant HistoryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0)
        return QVariant();
    const HistoryItem *item = itemFromIndex(index);
    const int column = index.column();

    if (item->isTopLevel()) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return column == 0 ? QVariant(item->title) : QVariant();
        case Qt::DecorationRole:
            return column == 0 ? QVariant(appIcon("calendar")) : QVariant();
        case IsTopLevelRole:
            return true;
        case StartTimestampRole:
            // For "Today" this moves on with the clock, so two calls may give different values.
            return startOf(item);
        case EndTimestampRole:
            return qint64(item->endTimestamp());
        default:
            return QVariant();
        }
    }

    const History::HistoryEntry &entry = item->entry;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (column) {
        case 0:
            return entry.title;
        case 1:
            return entry.urlString;
        case 2: {
            // A visit made today shows the time alone, such as 14:05; an older one has its date in
            // front. "Today" is taken anew on each call, so the text changes after midnight.
            const QDate today = QDateTime::fromMSecsSinceEpoch(now()).date();
            return entry.date.date() == today
                ? entry.date.toString(QStringLiteral("hh:mm"))
                : entry.date.toString(QStringLiteral("dd/MM/yyyy hh:mm"));
        }
        case 3:
            return entry.count;
        default:
            return QVariant();
        }
    case Qt::DecorationRole:
        if (column != 0)
            return QVariant();
        return item->icon().isNull() ? appIcon("webpage") : item->icon();
    case Qt::ToolTipRole:
        if (column == 0)
            return PlainText::toolTip(QStringLiteral("%1\n%2").arg(entry.title, entry.urlString));
        return PlainText::toolTip(data(index, Qt::DisplayRole).toString());
    case IdRole:
        return entry.id;
    case TitleRole:
        return entry.title;
    case UrlRole:
        return entry.url;
    case UrlStringRole:
        return entry.urlString;
    case IconRole:
        return item->icon();
    case IsTopLevelRole:
        return false;
    case StartTimestampRole:
    case EndTimestampRole:
        // An entry covers no range; -1 stands where a bucket gives its limits.
        return -1;
    default:
        return QVariant();
    }
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        switch (section) {
        case 0:
            return tr("Title");
        case 1:
            return tr("Address");
        case 2:
            return tr("Visit Date");
        case 3:
            return tr("Visit Count");
        default:
            break;
        }
    }
    return QAbstractItemModel::headerData(section, orientation, role);
}

bool HistoryModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Icons are the one thing a view may store, and just for entries: buckets show a fixed one.
    // Titles and addresses come from the store.
    if (!index.isValid() || role != IconRole)
        return false;
    HistoryItem *item = itemFromIndex(index);
    if (item->isTopLevel())
        return false;
    item->setIcon(value.value<QIcon>());
    emit dataChanged(index, index);
    return true;
}

bool HistoryModel::canFetchMore(const QModelIndex &parent) const
{
    // False for the root, whose buckets init() makes all at once.
    return itemFromIndex(parent)->canFetchMore;
}

void HistoryModel::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid())
        return;
    HistoryItem *bucket = itemFromIndex(parent);
    if (!bucket->isTopLevel() || !bucket->canFetchMore)
        return;

    FetchState &state = m_fetchState[bucket];
    // A negative upper marks a bucket not read yet, so reading starts at its later end. For
    // "Today" that is the time of this first read; later visits come in through
    // historyEntryAdded().
    if (state.upper < 0)
        state.upper = startOf(bucket);

    QVector<History::HistoryEntry> entries;
    entries.reserve(batchSize);
    bool more = readBatch(bucket, state, &entries);
    // A search reads on until a batch of rows matches, but only so long:
    // a text that matches nothing must not hold the window up.
    if (!m_pattern.isEmpty()) {
        // The clock starts after the first batch and is looked at between batches, so each call
        // reads at least one batch and may overrun the slice by the length of one.
        QElapsedTimer timer;
        timer.start();
        while (more && entries.size() < batchSize && timer.elapsed() < searchSliceMs)
            more = readBatch(bucket, state, &entries);
    }
    if (!more) {
        bucket->canFetchMore = false;
        // state refers into m_fetchState and is dead after this; nothing below may use it.
        m_fetchState.remove(bucket);
    }
    // Rows may have been read and all skipped. An insertion of no rows must not be announced, and
    // canFetchMore stays set if more remain, so the next call goes on from the saved state.
    if (entries.isEmpty())
        return;

    const int first = bucket->childCount();
    // The announced parent has to be in column 0, even if the view asked through another column.
    // The new rows follow those already there, since the item's constructor appends.
    beginInsertRows(parent.sibling(parent.row(), 0), first, first + entries.size() - 1);
    for (const History::HistoryEntry &entry : qAsConst(entries)) {
        auto *item = new HistoryItem(bucket);
        item->entry = entry;
        m_items.insert(entry.id, item);
    }
    endInsertRows();
}

bool HistoryModel::readBatch(
    HistoryItem *bucket, FetchState &state, QVector<History::HistoryEntry> *entries)
{
    // Batches walk the bucket from its newest row down by date; rows that
    // share the date where the last batch stopped are told apart by id.
    QSqlQuery query(SqlDatabase::instance()->database());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT id, count, title, url, date FROM history "
                                 "WHERE date BETWEEN ? AND ? ORDER BY date DESC LIMIT ?"));
    query.addBindValue(qint64(bucket->endTimestamp()));
    query.addBindValue(state.upper);
    // The query includes the date at upper, so rows read there come back and need room. If the
    // last batch stopped at date 500 after ids 7 and 8, this one asks for batchSize + 2, skips
    // those two and still finds id 9 of the same date. Without the extra room, many rows sharing
    // one date could fill every batch with repeats.
    const int limit = batchSize + state.readAtUpper.size();
    query.addBindValue(limit);
    if (!query.exec()) {
        qCWarning(lcHistory) << "Cannot read history rows:" << query.lastError().text();
        // Ends the reading of this bucket: fetchMore() takes false as "nothing left" and does not
        // try again.
        return false;
    }

    int read = 0;
    while (query.next()) {
        ++read;
        History::HistoryEntry entry;
        entry.id = query.value(0).toInt();
        const qint64 date = query.value(4).toLongLong();
        if (date == state.upper && state.readAtUpper.contains(entry.id))
            continue;
        // Dates come in falling order, so a smaller one means that the rows above it are done, and
        // their ids need not be kept.
        if (date < state.upper) {
            state.upper = date;
            state.readAtUpper.clear();
        }
        // Noted before the tests below, so a row that is shown already or does not match still
        // counts as read and is not met again.
        state.readAtUpper.insert(entry.id);
        // Shown already: put there by the store's signals before this read.
        if (m_items.contains(entry.id))
            continue;
        // matches() looks at the title and the address, so these are filled first; count and date
        // are set for the rows that are kept.
        entry.title = query.value(2).toString();
        entry.url = QUrl(query.value(3).toString());
        entry.urlString = QString::fromUtf8(entry.url.toEncoded());
        if (!m_pattern.isEmpty() && !matches(entry, m_pattern))
            continue;
        entry.count = query.value(1).toInt();
        entry.date = QDateTime::fromMSecsSinceEpoch(date);
        entries->append(entry);
    }
    // Counts the skipped rows too, as it asks whether the table had more to give. A range that
    // ends exactly at the limit returns true once, and the next read comes up short.
    return read == limit;
}

bool HistoryModel::matches(const History::HistoryEntry &entry, const QString &pattern)
{
    return entry.urlString.contains(pattern, Qt::CaseInsensitive)
        || entry.title.contains(pattern, Qt::CaseInsensitive);
}

// The copy has no parent yet: the caller places it, at the end or at a given row. Its matching
// entries are registered in this model's own m_items, apart from the source's.
HistoryItem *HistoryModel::copyBucket(const HistoryItem *from)
{
    auto *bucket = new HistoryItem(nullptr);
    bucket->setStartTimestamp(from->rawStartTimestamp());
    bucket->setEndTimestamp(from->endTimestamp());
    bucket->title = from->title;
    bucket->canFetchMore = from->canFetchMore;
    if (from->rawStartTimestamp() == quint64(-1))
        m_todayItem = bucket;
    for (const HistoryItem *child : from->children()) {
        if (!matches(child->entry, m_pattern))
            continue;
        auto *item = new HistoryItem(bucket);
        item->entry = child->entry;
        item->setIcon(child->icon());
        m_items.insert(item->entry.id, item);
    }
    // Reading goes on where the source's stopped.
    const auto state = m_source->m_fetchState.constFind(from);
    // No state means that the source has not begun the bucket or has nothing left to read in it;
    // the copied canFetchMore tells the two apart.
    if (state != m_source->m_fetchState.constEnd())
        m_fetchState.insert(bucket, *state);
    return bucket;
}

void HistoryModel::copySource()
{
    for (const HistoryItem *from : m_source->m_rootItem->children())
        m_rootItem->appendChild(copyBucket(from));
}

void HistoryModel::sourceBucketsInserted(const QModelIndex &parent, int first, int last)
{
    // The two lists of buckets are alike at all times.
    if (parent.isValid() || !m_source || first > m_rootItem->childCount()
        || !m_source->m_rootItem->child(last))
        return;
    // The source announces a new "Today" bucket while it is still empty. The copy is thus empty
    // too, and this model's historyEntryAdded() adds the visit once, if it matches.
    beginInsertRows(QModelIndex(), first, last);
    // Goes upwards, so each row is at most the number of buckets already there, as instertChild()
    // demands.
    for (int row = first; row <= last; ++row)
        m_rootItem->instertChild(row, copyBucket(m_source->m_rootItem->child(row)));
    endInsertRows();
}

void HistoryModel::sourceBucketsRemoved(const QModelIndex &parent, int first, int last)
{
    // Entries that leave the source are ignored here, since the store's signals report them to
    // this model directly.
    if (parent.isValid() || last >= m_rootItem->childCount())
        return;
    beginRemoveRows(QModelIndex(), first, last);
    // Goes from the last row down, because each deleted bucket takes itself out of the root's list
    // and shifts those after it. For rows 2 to 3, row 3 goes first and row 2 keeps its number.
    for (int row = last; row >= first; --row) {
        HistoryItem *bucket = m_rootItem->child(row);
        forgetBucket(bucket);
        delete bucket;
    }
    endRemoveRows();
}

HistoryItem *HistoryModel::itemFromIndex(const QModelIndex &index) const
{
    if (index.isValid() && index.model() == this)
        return static_cast<HistoryItem *>(index.internalPointer());
    // An invalid index, or one of another model, means the root. Callers that must not touch the
    // root have to test the index first.
    return m_rootItem;
}

QModelIndex HistoryModel::indexFromItem(HistoryItem *item, int column) const
{
    if (!item || item == m_rootItem)
        return QModelIndex();
    return createIndex(item->row(), column, item);
}

void HistoryModel::removeTopLevelIndexes(const QList<QPersistentModelIndex> &indexes)
{
    // The indexes have to be persistent: each removal shifts the rows below it, and Qt corrects
    // these indexes or makes them invalid. Entries have a valid parent and are passed over.
    for (const QPersistentModelIndex &index : indexes) {
        if (!index.isValid() || index.parent().isValid())
            continue;
        HistoryItem *bucket = m_rootItem->child(index.row());
        if (!bucket)
            continue;
        beginRemoveRows(QModelIndex(), index.row(), index.row());
        // Done while the bucket still has its entries, so that a later signal from the store
        // cannot find a row that has left the tree.
        forgetBucket(bucket);
        // Freeing a bucket of a hundred thousand rows at once would hold the
        // window up: it leaves the tree now, its rows are freed afterwards.
        bucket->changeParent(nullptr);
        m_removedBuckets.append(bucket);
        endRemoveRows();
    }
    if (!m_removedBuckets.isEmpty())
        m_freeTimer->start();
}

void HistoryModel::freeRemovedRows()
{
    // The most rows freed in one go. A bucket of 5000 rows takes three rounds of 2048, 2048 and
    // 904; the last one also frees the bucket and stops the timer.
    constexpr int sliceRows = 2048;
    int freed = 0;
    while (!m_removedBuckets.isEmpty() && freed < sliceRows) {
        HistoryItem *bucket = m_removedBuckets.constLast();
        if (bucket->childCount() == 0) {
            delete bucket;
            m_removedBuckets.removeLast();
            continue;
        }
        // The first child takes itself out of the list at once.
        delete bucket->child(0);
        ++freed;
    }
    if (m_removedBuckets.isEmpty())
        m_freeTimer->stop();
}

HistoryItem *HistoryModel::findHistoryItem(const History::HistoryEntry &entry) const
{
    // Ids are unique, so the row is found wherever it is shown; rows of
    // buckets not read yet are not in the tree and need no change.
    return m_items.value(entry.id);
}

void HistoryModel::checkEmptyParentItem(HistoryItem *item)
{
    if (!item || item->childCount() > 0 || !item->isTopLevel())
        return;
    // A bucket whose rows are not all read yet stays while the table still
    // holds rows of its range; they show when the bucket reads them.
    if (item->canFetchMore && hasRowsBetween(qint64(item->endTimestamp()), startOf(item)))
        return;
    const int row = item->row();
    if (row < 0)
        return;
    // The announcement comes first, while the bucket is still in place; deleting it then takes it
    // out of the root's list.
    beginRemoveRows(QModelIndex(), row, row);
    forgetBucket(item);
    delete item;
    endRemoveRows();
}

// Drops the pointers held outside the tree. It reads the children, so it must run before the
// bucket is deleted or emptied.
void HistoryModel::forgetBucket(HistoryItem *bucket)
{
    for (const HistoryItem *child : bucket->children())
        m_items.remove(child->entry.id);
    m_fetchState.remove(bucket);
    if (bucket == m_todayItem)
        m_todayItem = nullptr;
}

void HistoryModel::resetHistory()
{
    beginResetModel();
    // Frees the whole tree at once, which leaves the pointers in m_todayItem, m_fetchState and
    // m_items dead. They must be cleared before the new tree is filled.
    delete m_rootItem;
    m_todayItem = nullptr;
    m_fetchState.clear();
    m_items.clear();
    m_rootItem = new HistoryItem(nullptr);
    // A search takes the source's buckets again; the shared model reads the
    // table.
    if (m_pattern.isEmpty())
        init();
    else if (m_source)
        copySource();
    endResetModel();
}

void HistoryModel::historyEntryAdded(const History::HistoryEntry &entry)
{
    // A search's "Today" bucket is the source's.
    if (!m_pattern.isEmpty() && (!m_todayItem || !matches(entry, m_pattern)))
        return;
    if (!m_todayItem) {
        beginInsertRows(QModelIndex(), 0, 0);
        // Made without a parent because the constructor would append it; "Today" belongs in front
        // of the older buckets, at the row just announced.
        m_todayItem = new HistoryItem(nullptr);
        m_todayItem->setStartTimestamp(quint64(-1));
        m_todayItem->setEndTimestamp(
            quint64(startOfDay(QDateTime::fromMSecsSinceEpoch(now()).date())));
        m_todayItem->title = tr("Today");
        m_rootItem->prependChild(m_todayItem);
        endInsertRows();
    }

    // The bucket's index is taken once the bucket is in the tree, since it is built from its row.
    // The entry goes on top of "Today" without a look at its date.
    beginInsertRows(indexFromItem(m_todayItem), 0, 0);
    auto *item = new HistoryItem(nullptr);
    item->entry = entry;
    m_todayItem->prependChild(item);
    m_items.insert(entry.id, item);
    endInsertRows();
}

void HistoryModel::historyEntryDeleted(const History::HistoryEntry &entry)
{
    HistoryItem *item = findHistoryItem(entry);
    // The row was not read yet, does not match the search, or left with its bucket, so no view
    // shows it.
    if (!item)
        return;
    // Both are taken before the item is deleted: the bucket is needed again for the check at the
    // end.
    HistoryItem *bucket = item->parent();
    const int row = item->row();
    beginRemoveRows(indexFromItem(bucket), row, row);
    m_items.remove(entry.id);
    delete item;
    endRemoveRows();
    // A search's buckets go with the source's.
    if (m_pattern.isEmpty())
        checkEmptyParentItem(bucket);
}

void HistoryModel::historyEntryEdited(
    const History::HistoryEntry &before, const History::HistoryEntry &after)
{
    // An edited entry moves to the top of "Today". If it was the last one there, the bucket goes
    // and is made again. In a search each half does its own test, so an entry can appear or vanish
    // when its new title or address changes the match.
    historyEntryDeleted(before);
    historyEntryAdded(after);
}

} // namespace Kv
