#include "bookmarks/bookmarks.h"

#include "app/application.h"
#include "app/autosaver.h"
#include "app/datapaths.h"
#include "app/savefailure.h"
#include "app/settings.h"
#include "app/startupbox.h"
#include "bookmarks/bookmarkitem.h"
#include "bookmarks/bookmarksjson.h"
#include "bookmarks/bookmarksmodel.h"

#include <QHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QLockFile>
#include <QSet>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <numeric>
#include <tuple>
#include <vector>

namespace {
Q_LOGGING_CATEGORY(lcBookmarks, "kelvra.bookmarks")

// bookmarks.json.old, then bookmarks.json.old.1, .old.2 and so on: the first
// name that is not taken.
QString freeBackupPath(const QString &filePath)
{
    const QString first = filePath + QStringLiteral(".old");
    QString path = first;
    for (int n = 1; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n)
        path = first + QLatin1Char('.') + QString::number(n);
    return path;
}

void collect(Kv::BookmarkItem *item, QList<Kv::BookmarkItem *> &list, int limit,
             const std::function<bool(const Kv::BookmarkItem *)> &matches)
{
    for (Kv::BookmarkItem *child : item->children()) {
        if (limit >= 0 && list.count() >= limit)
            return;
        if (child->isUrl() && matches(child))
            list.append(child);
        collect(child, list, limit, matches);
    }
}
} // namespace

namespace Kv {

Bookmarks::Bookmarks(QObject *parent)
    : QObject(parent)
    , m_filePath(DataPaths::currentProfilePath() + QStringLiteral("/bookmarks.json"))
    , m_mode(Application::instance() && Application::instance()->privateBrowsing() ? Mode::Private
                                                                                    : Mode::Normal)
    , m_writable(true)
{
    init();
}

Bookmarks::Bookmarks(const QString &filePath, Mode mode, QObject *parent)
    : QObject(parent)
    , m_filePath(filePath)
    , m_mode(mode)
    , m_writable(mode != Mode::ReadOnly)
{
    init();
}

Bookmarks::~Bookmarks()
{
    m_autoSaver->saveIfNeccessary();
    // The model refers to the tree; it goes first.
    delete m_model;
    m_model = nullptr;
    for (BookmarkItem *item : m_detached) {
        if (!item->parent())
            delete item;
    }
    delete m_root;
}

void Bookmarks::init()
{
    m_autoSaver = new AutoSaver(this);

    m_root = new BookmarkItem(BookmarkItem::Root);
    m_folderToolbar = new BookmarkItem(BookmarkItem::Folder, m_root);
    m_folderToolbar->setTitle(tr("Bookmarks Toolbar"));
    m_folderToolbar->setDescription(tr("Bookmarks located in Bookmarks Toolbar"));
    m_folderMenu = new BookmarkItem(BookmarkItem::Folder, m_root);
    m_folderMenu->setTitle(tr("Bookmarks menu"));
    m_folderMenu->setDescription(tr("Bookmarks located in Bookmarks Menu"));
    m_folderUnsorted = new BookmarkItem(BookmarkItem::Folder, m_root);
    m_folderUnsorted->setTitle(tr("Unsorted Bookmarks"));
    m_folderUnsorted->setDescription(tr("All other Bookmarks"));

    loadBookmarks();
    m_lastFolder = m_folderUnsorted;
    m_model = new BookmarksModel(m_root, this, this);

    Settings settings;
    settings.beginGroup(QStringLiteral("Bookmarks"));
    m_showOnlyIconsInToolbar = settings.value(QStringLiteral("showOnlyIconsInToolbar"), false).toBool();
    m_showOnlyTextInToolbar = settings.value(QStringLiteral("showOnlyTextInToolbar"), false).toBool();
    settings.endGroup();
}

void Bookmarks::loadBookmarks()
{
    const bool exists = QFile::exists(m_filePath);
    const QByteArray data = exists ? Application::readAllFileByteContents(m_filePath) : QByteArray();

    // Also for a missing or damaged file: whatever differs at the next save
    // was written by someone else meanwhile.
    m_known = data;
    QString error;
    if (exists
        && BookmarksJson::read(data, m_folderToolbar, m_folderMenu, m_folderUnsorted, &error)) {
        rememberPlaces();
        return;
    }

    if (exists) {
        qCWarning(lcBookmarks) << "Bookmarks::init() Error parsing bookmarks! Using default bookmarks!"
                               << error;
        // Every damaged file gets a copy of its own: an earlier copy may be
        // the only one left of older bookmarks.
        const QString backupPath = freeBackupPath(m_filePath);
        if (m_mode == Mode::Private) {
            // Rescuing the file is the normal process's work; meanwhile it
            // is not written over from here.
            qCWarning(lcBookmarks) << "Bookmarks::init() The file is left as it is:" << m_filePath;
            m_writable = false;
            Application::showDamagedFileMessage(startupBoxTitle(StartupBox::DamagedBookmarks),
                tr("The bookmarks file could not be read; the default bookmarks are shown and "
                   "changes to them in private windows are not saved. The file is left as it "
                   "is:\n%1")
                    .arg(QDir::toNativeSeparators(m_filePath)));
        } else if (!m_writable) {
            // A read-only store leaves every file of the profile alone.
            qCWarning(lcBookmarks) << "Bookmarks::init() The file is left as it is:" << m_filePath;
        } else if (QFile::copy(m_filePath, backupPath)) {
            qCWarning(lcBookmarks) << "Bookmarks::init() Your bookmarks have been backed up in"
                                   << backupPath;
            m_damagedBackup = backupPath;
            Application::showDamagedFileMessage(startupBoxTitle(StartupBox::DamagedBookmarks),
                tr("The bookmarks file could not be read; the default bookmarks are shown. The "
                   "damaged file was kept as:\n%1")
                    .arg(QDir::toNativeSeparators(backupPath)));
        } else {
            // Without a copy aside, writing the defaults over the file would
            // throw away whatever is left of the user's bookmarks.
            qCWarning(lcBookmarks) << "Bookmarks::init() Cannot back up" << m_filePath
                                   << "- it is left untouched and changes are not saved";
            m_writable = false;
            Application::showDamagedFileMessage(startupBoxTitle(StartupBox::DamagedBookmarks),
                tr("The bookmarks file could not be read, nor copied aside; the default bookmarks "
                   "are shown and changes to them are not saved. The file is left as it is:\n%1")
                    .arg(QDir::toNativeSeparators(m_filePath)));
        }
    }

    BookmarksJson::read(Application::readAllFileByteContents(QStringLiteral(":data/bookmarks.json")),
                        m_folderToolbar, m_folderMenu, m_folderUnsorted);
    // A private process writes only what its user changed.
    if (m_writable && m_mode == Mode::Normal)
        m_autoSaver->changeOccurred();
}

bool Bookmarks::isInTree(const BookmarkItem *item) const
{
    return item && item->isDescendantOf(m_root);
}

void Bookmarks::addBookmark(BookmarkItem *parent, BookmarkItem *item)
{
    insertBookmark(parent, parent && isInTree(parent) ? parent->children().count() : -1, item);
}

void Bookmarks::insertBookmark(BookmarkItem *parent, int row, BookmarkItem *item)
{
    if (!item || item == m_root)
        return;
    if (!parent || !isInTree(parent) || parent->isSeparator() || parent->isDescendantOf(item)) {
        qCWarning(lcBookmarks) << "Bookmarks: the folder is no longer there; the bookmark goes to"
                               << m_folderUnsorted->title();
        parent = m_folderUnsorted;
    }
    if (item->parent() && !removeBookmark(item))
        return;

    const int count = parent->children().count();
    if (row < 0 || row > count)
        row = count;

    m_detached.erase(std::remove(m_detached.begin(), m_detached.end(), item), m_detached.end());
    m_lastFolder = parent;
    m_model->addBookmark(parent, row, item);
    m_urlsValid = false;
    emit bookmarkAdded(item);
    treeChanged();
}

bool Bookmarks::removeBookmark(BookmarkItem *item)
{
    if (!canBeModified(item) || !isInTree(item))
        return false;

    m_model->removeBookmark(item);
    m_detached.push_back(item);
    // New bookmarks must not go into a folder that left the tree.
    if (m_lastFolder->isDescendantOf(item))
        m_lastFolder = m_folderUnsorted;
    m_urlsValid = false;
    emit bookmarkRemoved(item);
    treeChanged();
    return true;
}

void Bookmarks::changeBookmark(BookmarkItem *item)
{
    m_urlsValid = false;
    emit bookmarkChanged(item);
    treeChanged();
}

bool Bookmarks::canBeModified(const BookmarkItem *item) const
{
    return item && item != m_root && item != m_folderToolbar && item != m_folderMenu
        && item != m_folderUnsorted;
}

QList<BookmarkItem *> Bookmarks::searchBookmarks(const QUrl &url) const
{
    QList<BookmarkItem *> list;
    collect(m_root, list, -1, [&url](const BookmarkItem *item) { return item->url() == url; });
    return list;
}

bool Bookmarks::isBookmarked(const QUrl &url) const
{
    if (!m_urlsValid) {
        m_urls.clear();
        QList<BookmarkItem *> all;
        collect(m_root, all, -1, [](const BookmarkItem *) { return true; });
        for (const BookmarkItem *item : qAsConst(all))
            m_urls.insert(item->url());
        m_urlsValid = true;
    }
    return m_urls.contains(url);
}

void Bookmarks::treeChanged()
{
    // What a merge adds goes into the file the merge is saving.
    if (m_writable && !m_merging)
        m_autoSaver->changeOccurred();
}

QList<BookmarkItem *> Bookmarks::searchBookmarks(const QString &text, int limit,
                                                 Qt::CaseSensitivity cs) const
{
    QList<BookmarkItem *> list;
    collect(m_root, list, limit, [&](const BookmarkItem *item) {
        return item->title().contains(text, cs) || item->urlString().contains(text, cs)
            || item->description().contains(text, cs)
            || item->keyword().compare(text, cs) == 0;
    });
    return list;
}

QList<BookmarkItem *> Bookmarks::searchKeyword(const QString &keyword) const
{
    QList<BookmarkItem *> list;
    collect(m_root, list, -1,
            [&keyword](const BookmarkItem *item) { return item->keyword() == keyword; });
    return list;
}

void Bookmarks::save()
{
    if (!m_writable)
        return;

    if (m_mode == Mode::Normal) {
        Settings settings;
        settings.beginGroup(QStringLiteral("Bookmarks"));
        const bool changed
            = settings.value(QStringLiteral("showOnlyIconsInToolbar"), false).toBool()
                != m_showOnlyIconsInToolbar
            || settings.value(QStringLiteral("showOnlyTextInToolbar"), false).toBool()
                != m_showOnlyTextInToolbar;
        settings.setValue(QStringLiteral("showOnlyIconsInToolbar"), m_showOnlyIconsInToolbar);
        settings.setValue(QStringLiteral("showOnlyTextInToolbar"), m_showOnlyTextInToolbar);
        settings.endGroup();
        // The last save runs while the application goes down, after the
        // settings file was last written.
        if (changed)
            Settings::syncSettings();
    }

    // Reading, merging and writing are one step for all processes of the
    // profile, or a save in between would be lost.
    QLockFile lock(m_filePath + QStringLiteral(".lock"));
    lock.setStaleLockTime(10000);
    if (!lock.tryLock(3000)) {
        m_autoSaver->changeOccurred();
        if (lock.error() == QLockFile::LockFailedError) {
            qCWarning(lcBookmarks) << "Bookmarks: another process keeps" << m_filePath
                                   << "locked; saving again later";
        } else {
            // No lock file can be made beside the bookmarks (a full disk, a
            // folder that cannot be written): the save itself would fail too.
            SaveFailure::report(m_filePath, tr("The lock file beside it could not be written."));
        }
        return;
    }

    // Another browser process of this profile may have saved in between.
    if (QFile::exists(m_filePath)) {
        const QByteArray onDisk = Application::readAllFileByteContents(m_filePath);
        if (onDisk != m_known)
            mergeOutsideChanges(onDisk);
    }

    bool flattened = false;
    const QByteArray data
        = BookmarksJson::write(m_folderToolbar, m_folderMenu, m_folderUnsorted, &flattened);
    if (data.isEmpty()) {
        qCWarning(lcBookmarks) << "Bookmarks::saveBookmarks() Error serializing bookmarks";
        return;
    }
    if (flattened)
        qCWarning(lcBookmarks) << "Bookmarks: folders nested deeper than" << BookmarksJson::MaxDepth
                               << "levels are saved at that level";

    if (!SaveFailure::save(m_filePath, data))
        return;
    m_known = data;
    rememberPlaces();
}

namespace {

// What a node is, apart from where it stands: links by address, folders by
// title. All separators are alike.
QString nodeKey(const BookmarkItem *item)
{
    if (item->isUrl())
        return QLatin1Char('u') + item->urlString();
    if (item->isFolder())
        return QLatin1Char('f') + item->title();
    if (item->isSeparator())
        return QStringLiteral("s");
    return QString();
}

// Each child's own key with the number of earlier siblings of the same key;
// separators are left as "s", their key depends on the whole folder.
QStringList ownKeys(const BookmarkItem *folder)
{
    QStringList keys;
    QHash<QString, int> seen;
    for (BookmarkItem *child : folder->children()) {
        const QString key = nodeKey(child);
        if (key.isEmpty() || child->isSeparator())
            keys.append(key);
        else
            keys.append(key + QLatin1Char('\n') + QString::number(seen[key]++));
    }
    return keys;
}

// For each child, the row of the separator of base it stands for, or -1.
// The file knows a separator only by its place, so its place is found again
// between the links and folders that both versions still hold in the same
// order; between two such neighbours the separators pair off in order. A
// neighbour removed in either version leaves the pairing as it was.
QVector<int> separatorsOfBase(const QStringList &baseKeys, const QStringList &keys)
{
    const QString separator = QStringLiteral("s");
    QHash<QString, int> baseRows;
    for (int row = 0; row < baseKeys.size(); ++row) {
        if (baseKeys.at(row) != separator && !baseKeys.at(row).isEmpty())
            baseRows.insert(baseKeys.at(row), row);
    }
    // The nodes held by both, in this order, with their rows in base.
    QVector<int> rows, baseRowOf;
    for (int row = 0; row < keys.size(); ++row) {
        const auto it = baseRows.constFind(keys.at(row));
        if (it == baseRows.cend())
            continue;
        rows.append(row);
        baseRowOf.append(it.value());
    }
    // The longest run of them in the same order in base: the neighbours
    // that stayed where they were.
    QVector<int> tails, previous(rows.size(), -1);
    for (int i = 0; i < rows.size(); ++i) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), baseRowOf.at(i),
            [&](int index, int value) { return baseRowOf.at(index) < value; });
        if (at != tails.begin())
            previous[i] = *(at - 1);
        if (at == tails.end())
            tails.append(i);
        else
            *at = i;
    }
    QVector<QPair<int, int>> anchors; // (row in base, row here), last first
    anchors.append({ baseKeys.size(), keys.size() });
    for (int i = tails.isEmpty() ? -1 : tails.last(); i >= 0; i = previous.at(i))
        anchors.append({ baseRowOf.at(i), rows.at(i) });
    anchors.append({ -1, -1 });

    QVector<int> matched(keys.size(), -1);
    for (int a = anchors.size() - 1; a > 0; --a) {
        int baseRow = anchors.at(a).first + 1;
        int row = anchors.at(a).second + 1;
        const int baseEnd = anchors.at(a - 1).first;
        const int end = anchors.at(a - 1).second;
        for (;;) {
            while (baseRow < baseEnd && baseKeys.at(baseRow) != separator)
                ++baseRow;
            while (row < end && keys.at(row) != separator)
                ++row;
            if (baseRow >= baseEnd || row >= end)
                break;
            matched[row++] = baseRow++;
        }
    }
    return matched;
}

// What folders hold, by their sorted keys (see contentKeys), made once for
// each folder in a merge, which asks for them many times: a folder is weighed
// as it was when first asked for, before the merge took anything out of it.
using Contents = QHash<const BookmarkItem *, QStringList>;

QStringList contentKeys(const BookmarkItem *folder, Contents *contents = nullptr);

// Siblings of one key (folders of one title, links of one address) are told
// apart by the node of base each stands for, never by their rank in a changed
// tree: a sibling removed or moved would shift every one after it. In this
// process's own tree each node still knows where it stood in the file as last
// read or written (places). In the other process's tree, known only by its
// file, they are paired with those of base as a whole (see folderPairs and
// closestPairs), weighing what this process left unchanged (unchangedHere)
// and removed (removedHere).
struct Matching
{
    const QHash<const BookmarkItem *, QPair<const BookmarkItem *, QString>> *places = nullptr;
    QSet<const BookmarkItem *> unchangedHere;
    QSet<const BookmarkItem *> removedHere;
    Contents *contents = nullptr;
};

// The cost of pairing a node of the other tree with one of base, weighed in
// turn: an earlier part outweighs any later one. The parts add up over the
// pairs of a pairing, each on its own, so no sum can overflow into another.
struct PairCost
{
    // What differs (edits), what a pairing puts at risk (what a folder
    // there shares with one removed here), what is not shared, what this
    // process would rather see paired, how far apart in order.
    std::array<qint64, 5> parts {};

    PairCost operator+(const PairCost &other) const
    {
        PairCost sum;
        for (size_t i = 0; i < parts.size(); ++i)
            sum.parts[i] = parts[i] + other.parts[i];
        return sum;
    }
    PairCost operator-(const PairCost &other) const
    {
        PairCost difference;
        for (size_t i = 0; i < parts.size(); ++i)
            difference.parts[i] = parts[i] - other.parts[i];
        return difference;
    }
    PairCost &operator+=(const PairCost &other) { return *this = *this + other; }
    PairCost &operator-=(const PairCost &other) { return *this = *this - other; }
    bool operator<(const PairCost &other) const { return parts < other.parts; }
    static PairCost infinite()
    {
        PairCost cost;
        cost.parts[0] = std::numeric_limits<qint64>::max() / 4;
        return cost;
    }
};

// How far two folders' contents (sorted keys) differ: what only one holds,
// and what they share.
QPair<qint64, qint64> folderDifference(const QStringList &before, const QStringList &is)
{
    const qint64 shared = std::count_if(before.cbegin(), before.cend(),
        [&is](const QString &key) { return std::binary_search(is.cbegin(), is.cend(), key); });
    return { is.size() + before.size() - 2 * shared, shared };
}

// For each of rows rows the column (of columns >= rows) given to it, such
// that the costs of the pairs add up to the least (the Hungarian method).
std::vector<int> cheapestColumns(int rows, int columns, const std::vector<PairCost> &cost)
{
    const PairCost infinite = PairCost::infinite();
    std::vector<PairCost> rowPotential(rows + 1), columnPotential(columns + 1);
    std::vector<int> rowOf(columns + 1, 0), way(columns + 1, 0);
    for (int row = 1; row <= rows; ++row) {
        rowOf[0] = row;
        int column = 0;
        std::vector<PairCost> least(columns + 1, infinite);
        std::vector<bool> used(columns + 1, false);
        do {
            used[column] = true;
            const int current = rowOf[column];
            PairCost delta = infinite;
            int next = 0;
            for (int j = 1; j <= columns; ++j) {
                if (used[j])
                    continue;
                const PairCost reduced = cost[size_t(current - 1) * size_t(columns) + size_t(j - 1)]
                    - rowPotential[current] - columnPotential[j];
                if (reduced < least[j]) {
                    least[j] = reduced;
                    way[j] = column;
                }
                if (least[j] < delta) {
                    delta = least[j];
                    next = j;
                }
            }
            for (int j = 0; j <= columns; ++j) {
                if (used[j]) {
                    rowPotential[rowOf[j]] += delta;
                    columnPotential[j] -= delta;
                } else {
                    least[j] -= delta;
                }
            }
            column = next;
        } while (rowOf[column] != 0);
        do {
            const int previous = way[column];
            rowOf[column] = rowOf[previous];
            column = previous;
        } while (column != 0);
    }
    std::vector<int> columnOf(rows, -1);
    for (int j = 1; j <= columns; ++j) {
        if (rowOf[j] > 0)
            columnOf[rowOf[j] - 1] = j - 1;
    }
    return columnOf;
}

// Beyond this many pairs to weigh, a group is paired without weighing each.
// Weighing costs the cube of the group's size: kept this small, it costs a
// bounded time for each node however the nodes of a tree fall into groups,
// and a larger group is paired by its keys in time that grows with its size.
constexpr qint64 WeighedPairs = 100;

// Pairs the nodes of one key in the other tree (rows) with those of base:
// as many pairs as the smaller side allows, whose costs add up to the least.
// Whole pairings are weighed, not one pair at a time: taking the most alike
// pair first can leave the others paired wrong, and a wrong pair reads as a
// removal there. For each row the base node given to it, or -1. Only for
// groups of up to WeighedPairs pairs (see pairsByKeys).
QVector<int> closestPairs(
    int rows, int baseCount, const std::function<PairCost(int was, int i)> &cost)
{
    QVector<int> pairs(rows, -1);
    const bool transposed = rows > baseCount;
    const int n = transposed ? baseCount : rows;
    const int m = transposed ? rows : baseCount;
    std::vector<PairCost> matrix(size_t(n) * size_t(m));
    for (int r = 0; r < n; ++r) {
        for (int c = 0; c < m; ++c)
            matrix[size_t(r) * size_t(m) + size_t(c)] = transposed ? cost(r, c) : cost(c, r);
    }
    const std::vector<int> columns = cheapestColumns(n, m, matrix);
    for (int r = 0; r < n; ++r) {
        if (transposed)
            pairs[columns[size_t(r)]] = r;
        else
            pairs[r] = columns[size_t(r)];
    }
    return pairs;
}

// Pairs each of fewer with one of more (both in their order, more at least
// as many), keeping the order: each goes to the nearest that leaves enough
// for those after it, of two as near the one preferred. Time grows with the
// two sizes alone.
void pairInOrder(const QVector<int> &fewer, const QVector<int> &more,
    const std::function<int(int one, int other)> &distance,
    const std::function<int(int other)> &preference,
    const std::function<void(int one, int other)> &pair)
{
    int next = 0;
    for (int k = 0; k < fewer.size(); ++k) {
        const int one = fewer.at(k);
        // Skipping one of more is allowed while enough stay for the rest.
        while (more.size() - (next + 1) >= fewer.size() - k) {
            const int here = distance(one, more.at(next));
            const int after = distance(one, more.at(next + 1));
            if (after < here
                || (after == here && preference(more.at(next + 1)) > preference(more.at(next))))
                ++next;
            else
                break;
        }
        pair(one, more.at(next));
        ++next;
    }
}

// Pairs a group too large to weigh as a whole (see closestPairs) in time and
// memory that grow with its size alone. Pass by pass, the rows and base nodes
// still unpaired that are alike by that pass's key (the first pass's key
// tells apart all that the cost weighs, the later ones less) are paired in
// their order (see pairInOrder). Copies alike in all are so paired by their
// order, and a copy changed in one process keeps the place of the one it
// stands for free for it. What the passes leave is weighed as a whole where
// that is small enough, and otherwise paired in order.
QVector<int> pairsByKeys(int rows, int baseCount, int passes,
    const std::function<QString(int pass, int i)> &rowKey,
    const std::function<QString(int pass, int was)> &baseKey,
    const std::function<int(int was)> &preference,
    const std::function<int(int was, int i)> &distance,
    const std::function<PairCost(int was, int i)> &cost)
{
    QVector<int> pairs(rows, -1);
    std::vector<bool> taken(size_t(baseCount), false);
    QVector<int> leftRows, leftBase;
    for (int pass = 0;; ++pass) {
        leftRows.clear();
        leftBase.clear();
        for (int i = 0; i < rows; ++i) {
            if (pairs.at(i) < 0)
                leftRows.append(i);
        }
        for (int was = 0; was < baseCount; ++was) {
            if (!taken[size_t(was)])
                leftBase.append(was);
        }
        if (leftRows.isEmpty() || leftBase.isEmpty() || pass == passes)
            break;
        if (qint64(leftRows.size()) * leftBase.size() <= WeighedPairs) {
            const QVector<int> rest
                = closestPairs(leftRows.size(), leftBase.size(), [&](int was, int i) {
                      return cost(leftBase.at(was), leftRows.at(i));
                  });
            for (int k = 0; k < leftRows.size(); ++k) {
                if (rest.at(k) >= 0) {
                    pairs[leftRows.at(k)] = leftBase.at(rest.at(k));
                    taken[size_t(leftBase.at(rest.at(k)))] = true;
                }
            }
            return pairs;
        }
        QHash<QString, QVector<int>> baseOf;
        for (const int was : qAsConst(leftBase))
            baseOf[baseKey(pass, was)].append(was);
        QHash<QString, QVector<int>> rowsOf;
        for (const int i : qAsConst(leftRows))
            rowsOf[rowKey(pass, i)].append(i);
        for (auto it = rowsOf.cbegin(); it != rowsOf.cend(); ++it) {
            const QVector<int> candidates = baseOf.value(it.key());
            const QVector<int> &alike = it.value();
            if (candidates.size() >= alike.size()) {
                pairInOrder(
                    alike, candidates, [&](int i, int was) { return distance(was, i); },
                    preference, [&](int i, int was) {
                        pairs[i] = was;
                        taken[size_t(was)] = true;
                    });
            } else {
                pairInOrder(
                    candidates, alike, distance, [](int) { return 0; },
                    [&](int was, int i) {
                        pairs[i] = was;
                        taken[size_t(was)] = true;
                    });
            }
        }
    }
    // In order, what no key paired.
    for (int k = 0; k < std::min(leftRows.size(), leftBase.size()); ++k)
        pairs[leftRows.at(k)] = leftBase.at(k);
    return pairs;
}

bool sameFolder(const BookmarkItem *before, const BookmarkItem *now, Contents *contents);

// Pairs folders of one title in the other tree (rows, by their contents'
// sorted keys) with those of base, as many as the smaller side allows, so
// that the pairs explain the other tree by the fewest edits: each link or
// folder a paired folder gained or lost is one, but one that left a paired
// folder for another is one move, not two, and two folders whose order the
// pairs turn round take one more. Where the fewest edits leave a doubt:
// what a folder there shares with one removed here goes with it, and so
// does what a folder renamed there holds of one removed here that is left
// unpaired (riskUnpaired: it reads as that one renamed), so the pairs that
// put the least at such risk (the merge keeps rather than drops), then
// that share more, then that pair the base folders of higher preference,
// then that stand nearest. A small group is weighed as a whole; a larger one
// pair by pair (see closestPairs).
QVector<int> folderPairs(const QVector<QStringList> &content,
    const QVector<QStringList> &baseContent, const QVector<bool> &removedHere,
    const QVector<qint64> &riskUnpaired, const QVector<int> &preference,
    const std::function<int(int, int)> &distance)
{
    const int rows = content.size();
    const int baseCount = baseContent.size();
    qint64 sizes = 0;
    for (const QStringList &keys : baseContent)
        sizes += keys.size();
    for (const QStringList &keys : content)
        sizes += keys.size();
    if (std::max(rows, baseCount) > 6 || sizes > 2000) {
        // Each key numbered, each folder's content as its sorted numbers.
        QHash<QString, int> numbers;
        const auto numbered = [&numbers](const QStringList &keys) {
            std::vector<int> list;
            list.reserve(size_t(keys.size()));
            for (const QString &key : keys) {
                auto it = numbers.constFind(key);
                if (it == numbers.cend())
                    it = numbers.insert(key, numbers.size());
                list.push_back(it.value());
            }
            std::sort(list.begin(), list.end());
            return list;
        };
        std::vector<std::vector<int>> is, was;
        for (const QStringList &keys : content)
            is.push_back(numbered(keys));
        for (const QStringList &keys : baseContent)
            was.push_back(numbered(keys));
        const QChar apart(0x1e);
        return pairsByKeys(
            rows, baseCount, 1, [&](int, int i) { return content.at(i).join(apart); },
            [&](int, int before) { return baseContent.at(before).join(apart); },
            [&](int before) { return preference.at(before); }, distance,
            [&](int before, int i) {
                const std::vector<int> &a = was[size_t(before)], &b = is[size_t(i)];
                qint64 shared = 0;
                for (auto x = a.cbegin(), y = b.cbegin(); x != a.cend() && y != b.cend();) {
                    if (*x < *y) {
                        ++x;
                    } else if (*y < *x) {
                        ++y;
                    } else {
                        ++shared;
                        ++x;
                        ++y;
                    }
                }
                const qint64 edits = qint64(a.size() + b.size()) - 2 * shared;
                // Leaving a base folder unpaired costs its riskUnpaired: so
                // pairing it saves that much.
                return PairCost { { edits,
                    (removedHere.at(before) ? shared : 0) - riskUnpaired.at(before), -shared,
                    -preference.at(before), distance(before, i) } };
            });
    }

    // What each pair gained and lost, by the link or folder without its rank
    // (wherever it went), numbered, and what it shared.
    struct Pair
    {
        QVector<int> lost, gained;
        int shared = 0;
    };
    QHash<QString, int> numbers;
    const auto number = [&numbers](const QString &key) {
        const QString what = key.left(key.lastIndexOf(QLatin1Char('\n')));
        auto it = numbers.constFind(what);
        if (it == numbers.cend())
            it = numbers.insert(what, numbers.size());
        return it.value();
    };
    QVector<Pair> pairsOf(rows * baseCount);
    for (int i = 0; i < rows; ++i) {
        for (int was = 0; was < baseCount; ++was) {
            const QStringList &is = content.at(i);
            const QStringList &before = baseContent.at(was);
            QStringList lost, gained;
            std::set_difference(
                before.cbegin(), before.cend(), is.cbegin(), is.cend(), std::back_inserter(lost));
            std::set_difference(
                is.cbegin(), is.cend(), before.cbegin(), before.cend(), std::back_inserter(gained));
            Pair &pair = pairsOf[i * baseCount + was];
            pair.shared = before.size() - lost.size();
            for (const QString &key : qAsConst(lost))
                pair.lost.append(number(key));
            for (const QString &key : qAsConst(gained))
                pair.gained.append(number(key));
        }
    }

    using Score = std::tuple<int, qint64, int, int, int>;
    std::vector<int> left(size_t(numbers.size())), came(size_t(numbers.size()));
    const auto score = [&](const QVector<int> &pairs) {
        int edits = 0, shared = 0, preferred = 0, apart = 0;
        qint64 atRisk = std::accumulate(riskUnpaired.cbegin(), riskUnpaired.cend(), qint64(0));
        std::fill(left.begin(), left.end(), 0);
        std::fill(came.begin(), came.end(), 0);
        for (int i = 0; i < rows; ++i) {
            const int was = pairs.at(i);
            if (was < 0)
                continue;
            const Pair &pair = pairsOf.at(i * baseCount + was);
            edits += pair.lost.size() + pair.gained.size();
            for (int j = 0; j < i; ++j)
                edits += pairs.at(j) > was ? 1 : 0;
            for (const int what : pair.lost)
                ++left[size_t(what)];
            for (const int what : pair.gained)
                ++came[size_t(what)];
            atRisk += (removedHere.at(was) ? pair.shared : 0) - riskUnpaired.at(was);
            shared += pair.shared;
            preferred += preference.at(was);
            apart += distance(was, i);
        }
        for (size_t what = 0; what < left.size(); ++what)
            edits -= std::min(left[what], came[what]);
        return Score(edits, atRisk, -shared, -preferred, apart);
    };

    // Every way to pair them.
    QVector<int> pairs(rows, -1), best;
    Score bestScore;
    QVector<bool> taken(baseCount, false);
    const int pairCount = std::min(rows, baseCount);
    const std::function<void(int, int)> choose = [&](int i, int paired) {
        if (i == rows) {
            const Score now = score(pairs);
            if (best.isEmpty() || now < bestScore) {
                best = pairs;
                bestScore = now;
            }
            return;
        }
        // A row stays unpaired only while enough remain to pair the rest.
        if (rows - i > pairCount - paired)
            choose(i + 1, paired);
        for (int was = 0; was < baseCount && paired < pairCount; ++was) {
            if (taken.at(was))
                continue;
            taken[was] = true;
            pairs[i] = was;
            choose(i + 1, paired + 1);
            taken[was] = false;
            pairs[i] = -1;
        }
    };
    choose(0, 0);
    return best;
}

// Each child's own key with the rank among base's nodes of that key of the
// one it stands for, or a rank past those when it stands for none; separators
// are left as "s".
QStringList keysAgainstBase(
    const BookmarkItem *folder, const BookmarkItem *base, const Matching &matching)
{
    if (!base || folder == base)
        return ownKeys(folder);
    QHash<QString, QVector<const BookmarkItem *>> baseGroups;
    for (const BookmarkItem *child : base->children()) {
        const QString key = nodeKey(child);
        if (!key.isEmpty() && !child->isSeparator())
            baseGroups[key].append(child);
    }
    QStringList keys;
    QHash<QString, QVector<int>> groups;
    const QList<BookmarkItem *> &children = folder->children();
    for (int row = 0; row < children.size(); ++row) {
        const QString key = nodeKey(children.at(row));
        keys.append(key);
        if (!key.isEmpty() && !children.at(row)->isSeparator())
            groups[key].append(row);
    }

    // The other tree's folders of a title it holds more of than base: some
    // are new there, maybe renamed.
    QVector<const BookmarkItem *> renamable;
    if (!matching.places) {
        for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
            if (children.at(group->first())->isFolder()
                && group->size() > baseGroups.value(group.key()).size()) {
                for (const int row : *group)
                    renamable.append(children.at(row));
            }
        }
    }

    // Whether one of renamable of another title holds what a folder of base
    // held (see sameFolder): how much of it that one holds, or -1 where none
    // does. The renamable folders are found by what they hold, from an index
    // made on first use, so that a folder is weighed only against those that
    // share enough with it, not against every one.
    QHash<QString, QVector<const BookmarkItem *>> renamableHolding;
    QHash<QString, int> emptyRenamable; // by title
    int emptyCount = 0;
    bool indexed = false;
    const auto renamedElsewhere = [&](const BookmarkItem *node) -> qint64 {
        if (!node->isFolder() || renamable.isEmpty())
            return -1;
        if (!indexed) {
            for (const BookmarkItem *other : qAsConst(renamable)) {
                const QStringList holds = contentKeys(other, matching.contents);
                if (holds.isEmpty()) {
                    ++emptyRenamable[other->title()];
                    ++emptyCount;
                }
                for (const QString &key : holds)
                    renamableHolding[key].append(other);
            }
            indexed = true;
        }
        const QStringList was = contentKeys(node, matching.contents);
        if (was.isEmpty())
            return emptyCount > emptyRenamable.value(node->title()) ? 0 : -1;
        // One that holds at least half of what it held holds one of any more
        // than half of its keys: those held by the fewest.
        QVector<QPair<int, int>> rarest; // (how many hold it, row in was)
        for (int i = 0; i < was.size(); ++i)
            rarest.append({ renamableHolding.value(was.at(i)).size(), i });
        std::sort(rarest.begin(), rarest.end());
        QSet<const BookmarkItem *> weighed;
        for (int k = 0; k <= was.size() / 2; ++k) {
            for (const BookmarkItem *other : renamableHolding.value(was.at(rarest.at(k).second))) {
                if (other->title() == node->title() || weighed.contains(other))
                    continue;
                weighed.insert(other);
                if (sameFolder(node, other, matching.contents))
                    return folderDifference(was, contentKeys(other, matching.contents)).second;
            }
        }
        return qint64(-1);
    };

    // Base's children by their rows, made on first use.
    QHash<const BookmarkItem *, int> baseRowOf;
    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        const QString prefix = group.key() + QLatin1Char('\n');
        const QVector<const BookmarkItem *> inBase = baseGroups.value(group.key());
        const QVector<int> &rows = group.value();
        QVector<int> rank(rows.size(), -1);
        if (matching.places) {
            QVector<bool> taken(inBase.size(), false);
            for (int i = 0; i < rows.size(); ++i) {
                const auto place = matching.places->constFind(children.at(rows.at(i)));
                if (place == matching.places->cend() || place->first != folder
                    || !place->second.startsWith(prefix))
                    continue;
                bool ok = false;
                const int was = place->second.mid(prefix.size()).toInt(&ok);
                if (ok && was >= 0 && was < inBase.size() && !taken.at(was)) {
                    rank[i] = was;
                    taken[was] = true;
                }
            }
        } else if (rows.size() == 1 && inBase.size() == 1) {
            rank[0] = 0;
        } else {
            if (baseRowOf.isEmpty()) {
                for (int row = 0; row < base->children().size(); ++row)
                    baseRowOf.insert(base->children().at(row), row);
            }
            QVector<int> baseRows;
            for (const BookmarkItem *node : inBase)
                baseRows.append(baseRowOf.value(node));
            const auto distance
                = [&](int was, int i) { return std::abs(baseRows.at(was) - rows.at(i)); };
            // Rather paired: a base node this process left unchanged (so that
            // their removal of one of two alike falls on the one changed
            // here, which then stays); rather not: a folder whose contents
            // they hold under a title new there (renamed, so not among these).
            // Such a folder removed here and left unpaired takes the renamed
            // one with it, and what that holds of it: that is at risk too.
            QVector<int> preference;
            QVector<bool> removedHere;
            QVector<qint64> riskUnpaired;
            for (const BookmarkItem *node : inBase) {
                int preferred = matching.unchangedHere.contains(node) ? 1 : 0;
                const qint64 renamedHolds = renamedElsewhere(node);
                if (renamedHolds >= 0)
                    preferred -= 2;
                preference.append(preferred);
                removedHere.append(matching.removedHere.contains(node));
                riskUnpaired.append(removedHere.last() ? std::max(renamedHolds, qint64(0)) : 0);
            }
            QVector<int> pairs;
            if (children.at(rows.first())->isFolder()) {
                QVector<QStringList> baseContent, content;
                for (const BookmarkItem *node : inBase)
                    baseContent.append(contentKeys(node, matching.contents));
                for (const int row : rows)
                    content.append(contentKeys(children.at(row), matching.contents));
                pairs = folderPairs(
                    content, baseContent, removedHere, riskUnpaired, preference, distance);
            } else {
                // Links of one address: by the fields they do not share.
                // The fields weighed by each pass of a large group: all
                // three, then two (a retitled link first), then one.
                static const int passFields[] = { 7, 6, 5, 3, 4, 2, 1 };
                // A QString, not the builder of one: that would outlive the
                // strings it refers to.
                const auto fields = [](int pass, const BookmarkItem *link) -> QString {
                    const int which = passFields[pass];
                    return ((which & 1) ? link->title() : QString()) + QLatin1Char('\t')
                        + ((which & 2) ? link->description() : QString()) + QLatin1Char('\t')
                        + ((which & 4) ? link->keyword() : QString());
                };
                pairs = pairsByKeys(
                    rows.size(), inBase.size(), int(std::size(passFields)),
                    [&](int pass, int i) { return fields(pass, children.at(rows.at(i))); },
                    [&](int pass, int was) { return fields(pass, inBase.at(was)); },
                    [&](int was) { return preference.at(was); }, distance,
                    [&](int was, int i) {
                        const BookmarkItem *a = inBase.at(was);
                        const BookmarkItem *b = children.at(rows.at(i));
                        const qint64 differing = (a->title() != b->title() ? 1 : 0)
                            + (a->description() != b->description() ? 1 : 0)
                            + (a->keyword() != b->keyword() ? 1 : 0);
                        return PairCost { { differing, 0, 0, -preference.at(was),
                            distance(was, i) } };
                    });
            }
            for (int i = 0; i < rows.size(); ++i)
                rank[i] = pairs.at(i);
        }
        int next = inBase.size();
        for (int i = 0; i < rows.size(); ++i)
            keys[rows.at(i)] = prefix + QString::number(rank.at(i) >= 0 ? rank.at(i) : next++);
    }
    return keys;
}

// The children of a folder by their key among their siblings: the node's own
// key with a rank among the siblings of that key (see keysAgainstBase). A
// separator that was in base is known by its row there (see
// separatorsOfBase); any other separator, and every one when there is no
// base, by the sibling before it: a line added under a given bookmark in two
// processes is the same line.
QHash<QString, BookmarkItem *> childrenByKey(const BookmarkItem *folder,
    const BookmarkItem *base = nullptr, const Matching &matching = Matching())
{
    QHash<QString, BookmarkItem *> map;
    if (!folder)
        return map;
    const QStringList keys = keysAgainstBase(folder, base, matching);
    const QVector<int> inBase
        = base ? separatorsOfBase(ownKeys(base), keys) : QVector<int>(keys.size(), -1);
    QHash<QString, int> seen;
    QString previous;
    for (int row = 0; row < keys.size(); ++row) {
        BookmarkItem *child = folder->children().at(row);
        QString key = keys.at(row);
        if (key.isEmpty())
            continue;
        if (child->isSeparator()) {
            if (inBase.at(row) >= 0)
                key = QStringLiteral("s=") + QString::number(inBase.at(row));
            else
                key = key + previous + QLatin1Char('\n') + QString::number(seen[key + previous]++);
        }
        previous = key;
        map.insert(key, child);
    }
    return map;
}

// What a folder holds, to know it again under another title.
QStringList contentKeys(const BookmarkItem *folder, Contents *contents)
{
    if (contents) {
        const auto known = contents->constFind(folder);
        if (known != contents->cend())
            return known.value();
    }
    QStringList keys = childrenByKey(folder).keys();
    keys.sort();
    if (contents)
        contents->insert(folder, keys);
    return keys;
}

// Whether now is the folder that was before, under another title: it holds
// at least half of what that held (both empty counts too). Both processes
// may have added to it since.
bool sameFolder(const BookmarkItem *before, const BookmarkItem *now, Contents *contents)
{
    if (!before->isFolder() || !now->isFolder())
        return false;
    const QStringList was = contentKeys(before, contents);
    const QStringList is = contentKeys(now, contents);
    if (was.isEmpty())
        return is.isEmpty();
    const qint64 shared = std::count_if(was.cbegin(), was.cend(),
        [&is](const QString &key) { return std::binary_search(is.cbegin(), is.cend(), key); });
    return shared * 2 >= was.size();
}

// Whether a folder that held was may be the one that holds is under
// another title: it holds at least half of what it held, or it held nothing.
bool mayBeRenamed(const QStringList &was, const QStringList &is)
{
    return folderDifference(was, is).second * 2 >= was.size();
}

// Whether a folder that held was (something) is known again in one that holds
// is under another title (see mayBeRenamed): an empty one may be any.
bool knownRenamed(const QStringList &was, const QStringList &is)
{
    return !was.isEmpty() && mayBeRenamed(was, is);
}

// Folders gone from under their key paired with folders new under another
// title that may be them (see mayBeRenamed): each pair (gone, added) is one
// folder renamed. Where several could be, the pairs that explain the other
// tree by the fewest edits win, not the first found, so that a folder is not
// taken for another's rename; where that leaves a doubt, those that put the
// least in folders removed here (the merge keeps rather than drops), then
// those that share more, then those that stand nearest in order.
QVector<QPair<int, int>> renamedFolders(const QVector<const BookmarkItem *> &gone,
    const QVector<const BookmarkItem *> &added, const QSet<const BookmarkItem *> &removedHere,
    Contents *contents)
{
    QVector<QPair<int, int>> renamed;
    if (gone.isEmpty() || added.isEmpty())
        return renamed;
    QVector<QStringList> goneContent, addedContent;
    QVector<int> goneRows, addedRows;
    qint64 sizes = 0;
    // The rows of all children of a parent, taken at once on the first ask.
    QHash<const BookmarkItem *, int> rows;
    const auto rowOf = [&rows](const BookmarkItem *folder) {
        const BookmarkItem *parent = folder->parent();
        if (!parent)
            return 0;
        if (!rows.contains(folder)) {
            for (int row = 0; row < parent->children().size(); ++row)
                rows.insert(parent->children().at(row), row);
        }
        return rows.value(folder);
    };
    for (const BookmarkItem *folder : gone) {
        goneContent.append(contentKeys(folder, contents));
        goneRows.append(rowOf(folder));
        sizes += goneContent.last().size();
    }
    for (const BookmarkItem *folder : added) {
        addedContent.append(contentKeys(folder, contents));
        addedRows.append(rowOf(folder));
        sizes += addedContent.last().size();
    }
    const QChar apart(0x1e);
    const QVector<int> pairs = pairsByKeys(
        added.size(), gone.size(), 1, [&](int, int i) { return addedContent.at(i).join(apart); },
        [&](int, int was) { return goneContent.at(was).join(apart); }, [](int) { return 0; },
        [&](int was, int i) { return std::abs(goneRows.at(was) - addedRows.at(i)); },
        [&](int was, int i) {
            // Above all the edits of any pairing.
            if (!mayBeRenamed(goneContent.at(was), addedContent.at(i)))
                return PairCost { { sizes + 1, 0, 0, 0, 0 } };
            const auto difference = folderDifference(goneContent.at(was), addedContent.at(i));
            return PairCost { { difference.first,
                removedHere.contains(gone.at(was)) ? difference.second : 0, -difference.second,
                0, std::abs(goneRows.at(was) - addedRows.at(i)) } };
        });
    for (int i = 0; i < added.size(); ++i) {
        if (pairs.at(i) >= 0 && mayBeRenamed(goneContent.at(pairs.at(i)), addedContent.at(i)))
            renamed.append({ pairs.at(i), i });
    }
    return renamed;
}

// Whether two nodes, with everything below them, are the same as the file
// holds them, leaving out what changes without the user editing (visits,
// folders opened). Compared node by node, stopping at the first difference:
// a text of each would cost a folder's whole depth for each level above.
bool sameContent(const BookmarkItem *a, const BookmarkItem *b)
{
    if (a->type() != b->type() || nodeKey(a) != nodeKey(b) || a->description() != b->description()
        || (a->isUrl() && (a->title() != b->title() || a->keyword() != b->keyword()))
        || a->children().size() != b->children().size())
        return false;
    for (int row = 0; row < a->children().size(); ++row) {
        if (!sameContent(a->children().at(row), b->children().at(row)))
            return false;
    }
    return true;
}

// Notes a node of base, with all below it, as not where it was in the other
// process's tree.
void markGone(const BookmarkItem *node, QSet<const BookmarkItem *> &goneThere)
{
    goneThere.insert(node);
    for (const BookmarkItem *child : node->children())
        markGone(child, goneThere);
}

} // namespace

// The other folders of base a folder there may as well be (see
// alternativesTo in Bookmarks::mergeFolder): some one by one, and the
// folders of its title that are not there under their key, but its own,
// summed up once for the title: a folder may have thousands of namesakes.
struct MergeAlternatives
{
    // How often the folders of a title not there hold one key: how many hold
    // it, the fewest times one holds it, which one, and the next fewest.
    struct Counts
    {
        int holders = 0;
        int fewest = 0;
        const BookmarkItem *fewestIn = nullptr;
        int next = std::numeric_limits<int>::max();
    };
    struct Summary
    {
        QSet<const BookmarkItem *> folders;
        QHash<const BookmarkItem *, QHash<QString, int>> held;
        QHash<QString, Counts> counts;
    };

    QVector<const BookmarkItem *> folders;
    std::shared_ptr<const Summary> notThere;
    const BookmarkItem *own = nullptr;

    bool contains(const BookmarkItem *folder) const
    {
        return folders.contains(folder)
            || (notThere && folder != own && notThere->folders.contains(folder));
    }

    // The fewest times the summed up folders but own hold key; the largest
    // int where there are none.
    int fewestBesideOwn(const QString &key) const
    {
        const int none = std::numeric_limits<int>::max();
        if (!notThere)
            return none;
        const bool ownIn = own && notThere->folders.contains(own);
        const int others = notThere->folders.size() - (ownIn ? 1 : 0);
        if (others == 0)
            return none;
        const Counts counts = notThere->counts.value(key);
        const bool ownHolds = ownIn && notThere->held.value(own).value(key) > 0;
        // One of the others does not hold it at all.
        if (counts.holders - (ownHolds ? 1 : 0) < others)
            return 0;
        return ownHolds && counts.fewestIn == own ? counts.next : counts.fewest;
    }

    static std::shared_ptr<const Summary> summary(const QVector<const BookmarkItem *> &folders)
    {
        auto sum = std::make_shared<Summary>();
        for (const BookmarkItem *folder : folders) {
            if (!folder || sum->folders.contains(folder))
                continue;
            sum->folders.insert(folder);
            QHash<QString, int> &held = sum->held[folder];
            for (const BookmarkItem *child : folder->children())
                ++held[nodeKey(child)];
            for (auto it = held.cbegin(); it != held.cend(); ++it) {
                Counts &counts = sum->counts[it.key()];
                if (counts.holders++ == 0 || it.value() < counts.fewest) {
                    counts.next = counts.holders > 1 ? counts.fewest : counts.next;
                    counts.fewest = it.value();
                    counts.fewestIn = folder;
                } else {
                    counts.next = std::min(counts.next, it.value());
                }
            }
        }
        return sum;
    }
};

namespace {

// The nodes of a folder of the file on disk that some of alternatives (folders
// of base) did not hold: taken for that one, the folder got them since. A
// node of a key held n times is held for the first n of that key, so the
// node of rank r among those of its key is not held where the fewest any of
// them holds is r or less.
QSet<const BookmarkItem *> notHeldBySome(
    const BookmarkItem *theirs, const MergeAlternatives *alternatives)
{
    QSet<const BookmarkItem *> notHeld;
    if (!alternatives)
        return notHeld;
    QVector<QHash<QString, int>> held;
    for (const BookmarkItem *alternative : alternatives->folders) {
        QHash<QString, int> counts;
        for (const BookmarkItem *child : alternative->children())
            ++counts[nodeKey(child)];
        held.append(counts);
    }
    QHash<QString, int> seen;
    for (const BookmarkItem *node : theirs->children()) {
        if (node->isSeparator())
            continue;
        const QString key = nodeKey(node);
        const int rank = seen[key]++;
        int fewest = alternatives->fewestBesideOwn(key);
        for (const QHash<QString, int> &counts : qAsConst(held))
            fewest = std::min(fewest, counts.value(key));
        if (rank >= fewest)
            notHeld.insert(node);
    }
    return notHeld;
}

// Leaves in a folder of the file on disk only what was added to it since
// base, keeping the sub-folders that hold such additions, and says whether
// a link or a folder is left. A folder this process removed comes back that
// way, so that a bookmark another process added inside it is not lost with
// it, while what this process removed stays removed. Where the folder may
// as well be another of base (one of alternatives), what that one did not
// hold stays too. Notes the nodes of base the folder no longer holds in
// goneThere.
bool keepOnlyAdded(BookmarkItem *theirs, const BookmarkItem *base,
    QSet<const BookmarkItem *> &goneThere, Contents *contents,
    const MergeAlternatives *alternatives = nullptr)
{
    const QHash<QString, BookmarkItem *> baseMap = childrenByKey(base, base);
    Matching matching;
    matching.contents = contents;
    const QHash<QString, BookmarkItem *> theirMap = childrenByKey(theirs, base, matching);
    QHash<const BookmarkItem *, QString> baseKeys, theirKeys;
    for (auto it = baseMap.cbegin(); it != baseMap.cend(); ++it)
        baseKeys.insert(it.value(), it.key());
    for (auto it = theirMap.cbegin(); it != theirMap.cend(); ++it)
        theirKeys.insert(it.value(), it.key());
    // The folders of base not there under their old key, and the folders
    // new there: renamed, maybe.
    QVector<const BookmarkItem *> gone, added;
    for (const BookmarkItem *child : base->children()) {
        if (child->isFolder() && !theirMap.contains(baseKeys.value(child)))
            gone.append(child);
    }
    for (const BookmarkItem *child : theirs->children()) {
        if (child->isFolder() && !baseMap.contains(theirKeys.value(child)))
            added.append(child);
    }
    QHash<const BookmarkItem *, const BookmarkItem *> renamedFrom;
    for (const auto &pair : renamedFolders(gone, added, {}, contents))
        renamedFrom.insert(added.at(pair.second), gone.at(pair.first));
    for (const BookmarkItem *child : base->children()) {
        if (!theirMap.contains(baseKeys.value(child))
            && std::find(renamedFrom.cbegin(), renamedFrom.cend(), child) == renamedFrom.cend())
            markGone(child, goneThere);
    }

    const QSet<const BookmarkItem *> mayBeNew = notHeldBySome(theirs, alternatives);
    bool kept = false;
    const QList<BookmarkItem *> children = theirs->children();
    for (BookmarkItem *node : children) {
        const BookmarkItem *before = baseMap.value(theirKeys.value(node), nullptr);
        if (!before)
            before = renamedFrom.value(node);
        if (mayBeNew.contains(node))
            before = nullptr;
        if (!before) {
            kept = kept || !node->isSeparator();
            continue;
        }
        if (node->isFolder() && before->isFolder()
            && keepOnlyAdded(node, before, goneThere, contents)) {
            kept = true;
            continue;
        }
        theirs->removeChild(node);
        delete node;
    }
    return kept;
}

// Whether two links differ in nothing the user edits but the address.
bool sameFields(const BookmarkItem *a, const BookmarkItem *b)
{
    return a->title() == b->title() && a->description() == b->description()
        && a->keyword() == b->keyword();
}

// Adds step for each link below folder, but those left out, to its
// address's count.
void countLinks(const BookmarkItem *folder, QHash<QString, int> &counts, int step,
    const QSet<const BookmarkItem *> *leftOut = nullptr)
{
    for (const BookmarkItem *child : folder->children()) {
        if (child->isUrl() && !(leftOut && leftOut->contains(child)))
            counts[child->urlString()] += step;
        countLinks(child, counts, step, leftOut);
    }
}

} // namespace

void Bookmarks::rememberPlaces()
{
    m_knownPlaces.clear();
    m_mergedIn.clear();
    const std::function<void(const BookmarkItem *)> remember = [&](const BookmarkItem *folder) {
        const QStringList keys = ownKeys(folder);
        for (int row = 0; row < keys.size(); ++row) {
            const BookmarkItem *child = folder->children().at(row);
            if (!keys.at(row).isEmpty() && !child->isSeparator())
                m_knownPlaces.insert(child, qMakePair(folder, keys.at(row)));
            remember(child);
        }
    };
    for (const BookmarkItem *folder : { m_folderToolbar, m_folderMenu, m_folderUnsorted })
        remember(folder);
}

void Bookmarks::mergeOutsideChanges(const QByteArray &onDisk)
{
    BookmarkItem toolbar(BookmarkItem::Folder), menu(BookmarkItem::Folder),
        unsorted(BookmarkItem::Folder);
    if (!BookmarksJson::read(onDisk, &toolbar, &menu, &unsorted)) {
        // Not written by a browser process: kept for the user, and replaced.
        const QString backupPath = freeBackupPath(m_filePath);
        if (QFile::copy(m_filePath, backupPath))
            qCWarning(lcBookmarks) << "Bookmarks: the file changed on disk and cannot be read; kept as"
                                   << backupPath;
        return;
    }
    // The file as this store last knew it; anything unreadable there is an
    // empty tree, so that all of the other process's bookmarks count as new
    // (a file that does not read leaves the three folders empty).
    BookmarkItem baseToolbar(BookmarkItem::Folder), baseMenu(BookmarkItem::Folder),
        baseUnsorted(BookmarkItem::Folder);

    qCInfo(lcBookmarks) << "Bookmarks: merging the changes another process saved in" << m_filePath;
    // Whatever one process removed, the other did not remove the same: of
    // each address at least as many links stay as the two trees hold beyond
    // base. Links an earlier merge took in (its save failed) are theirs, not
    // this process's. Without a readable base nothing is known of what
    // either removed.
    QHash<QString, int> least;
    m_baseRead = BookmarksJson::read(m_known, &baseToolbar, &baseMenu, &baseUnsorted);
    if (m_baseRead) {
        for (const BookmarkItem *folder : { &toolbar, &menu, &unsorted })
            countLinks(folder, least, 1);
        for (const BookmarkItem *folder : { m_folderToolbar, m_folderMenu, m_folderUnsorted })
            countLinks(folder, least, 1, &m_mergedIn);
        for (const BookmarkItem *folder : { &baseToolbar, &baseMenu, &baseUnsorted })
            countLinks(folder, least, -1);
    }

    BookmarkItem *lastFolder = m_lastFolder;
    m_merging = true;
    m_twins.clear();
    m_goneThere.clear();
    Contents contents;
    m_contents = &contents;
    mergeFolder(m_folderToolbar, &baseToolbar, &toolbar);
    mergeFolder(m_folderMenu, &baseMenu, &menu);
    mergeFolder(m_folderUnsorted, &baseUnsorted, &unsorted);

    // A link both put at one place, this process moving it there from
    // elsewhere, is one where they no longer hold it where it was either and
    // theirs looks the same: both moved it. Otherwise the two are two, and
    // theirs goes in beside. So do links taken for one where the merge holds
    // fewer of their address than the two trees hold beyond base (copies of
    // one address moved to one place from two, say).
    if (m_baseRead && !m_twins.isEmpty()) {
        QHash<const BookmarkItem *, const BookmarkItem *> roots;
        roots.insert(m_folderToolbar, &baseToolbar);
        roots.insert(m_folderMenu, &baseMenu);
        roots.insert(m_folderUnsorted, &baseUnsorted);
        QHash<const BookmarkItem *, QHash<QString, BookmarkItem *>> baseChildren;
        // The node of base a node of this tree stands for, from where it
        // stood when the file was last read or written.
        const std::function<const BookmarkItem *(const BookmarkItem *)> baseNode
            = [&](const BookmarkItem *node) -> const BookmarkItem * {
            if (roots.contains(node))
                return roots.value(node);
            const auto place = m_knownPlaces.constFind(node);
            if (place == m_knownPlaces.cend())
                return nullptr;
            const BookmarkItem *folder = baseNode(place->first);
            if (!folder)
                return nullptr;
            auto children = baseChildren.find(folder);
            if (children == baseChildren.end())
                children = baseChildren.insert(folder, childrenByKey(folder, folder));
            return children->value(place->second);
        };
        // Whether the node of base is surely no longer where it was there:
        // the file tells links of one address in one folder apart by their
        // rank alone, so while one of them is still there, it may be this.
        const auto goneThere = [&](const BookmarkItem *origin) {
            const QString key = nodeKey(origin);
            for (const BookmarkItem *sibling : origin->parent()->children()) {
                if (!m_goneThere.contains(sibling) && nodeKey(sibling) == key)
                    return false;
            }
            return true;
        };
        QHash<QString, int> held;
        for (const BookmarkItem *folder : { m_folderToolbar, m_folderMenu, m_folderUnsorted })
            countLinks(folder, held, 1);
        for (int pass = 0; pass < 2; ++pass) {
            for (auto &twin : m_twins) {
                BookmarkItem *node = twin.first;
                BookmarkItem *mine = twin.second;
                if (!node || !isInTree(mine))
                    continue;
                const QString address = node->urlString();
                if (pass == 0) {
                    const BookmarkItem *origin = baseNode(mine);
                    if (!origin
                        || (goneThere(origin)
                            && (sameFields(node, origin) || sameFields(node, mine))))
                        continue;
                } else if (held.value(address) >= least.value(address)) {
                    continue;
                }
                insertBookmark(mine->parent(), mine->parent()->children().indexOf(mine) + 1,
                    takeChild(node->parent(), node));
                ++held[address];
                twin.first = nullptr;
            }
        }
    }
    m_twins.clear();
    m_goneThere.clear();
    m_contents = nullptr;
    m_merging = false;
    if (isInTree(lastFolder))
        m_lastFolder = lastFolder;
}

void Bookmarks::mergeFolder(BookmarkItem *ours, const BookmarkItem *base, BookmarkItem *theirs,
    const MergeAlternatives *alternatives)
{
    // Three versions of one folder: this process's (ours), the file as this
    // process last knew it (base) and the file now (theirs). What the other
    // process changed against base is done here too, unless this process
    // changed the same node since: its own removals, renames and edits stay.
    const QHash<QString, BookmarkItem *> baseMap = childrenByKey(base, base);
    Matching here;
    here.places = &m_knownPlaces;
    here.contents = m_contents;
    QHash<QString, BookmarkItem *> ourMap = childrenByKey(ours, base, here);
    Matching there;
    there.contents = m_contents;
    QSet<QString> keptHere;
    for (const BookmarkItem *child : ours->children()) {
        const auto place = m_knownPlaces.constFind(child);
        if (place != m_knownPlaces.cend() && place->first == ours)
            keptHere.insert(place->second);
    }
    for (auto it = baseMap.cbegin(); it != baseMap.cend(); ++it) {
        const BookmarkItem *mine = ourMap.value(it.key());
        if (mine && sameContent(mine, it.value()))
            there.unchangedHere.insert(it.value());
        if (!mine && !keptHere.contains(it.key()))
            there.removedHere.insert(it.value());
    }
    const QHash<QString, BookmarkItem *> theirMap = childrenByKey(theirs, base, there);

    // Our folders under a key base does not hold, the only ones that may
    // stand for another folder of base.
    QVector<BookmarkItem *> notInBase;
    for (auto o = ourMap.cbegin(); o != ourMap.cend(); ++o) {
        if (!baseMap.contains(o.key()) && o.value()->isFolder())
            notInBase.append(o.value());
    }
    // Ours for a node of base: under its key, or for a folder the one that
    // stood in its place and was renamed here (not one moved in from
    // elsewhere), or that holds what it held where its place is not known.
    const auto oursFor = [&](const QString &key, const BookmarkItem *before) -> BookmarkItem * {
        if (BookmarkItem *mine = ourMap.value(key))
            return mine;
        if (!before->isFolder())
            return nullptr;
        for (BookmarkItem *folder : qAsConst(notInBase)) {
            const auto place = m_knownPlaces.constFind(folder);
            if (place != m_knownPlaces.cend() ? place->first == ours && place->second == key
                                              : sameFolder(before, folder, m_contents))
                return folder;
        }
        return nullptr;
    };

    // This tree's nodes known to stand for one of theirs, by their key.
    QHash<const BookmarkItem *, QString> counterparts;

    QStringList removedByThem, addedByThem;
    for (auto it = baseMap.cbegin(); it != baseMap.cend(); ++it) {
        if (!theirMap.contains(it.key()))
            removedByThem.append(it.key());
    }
    for (auto it = theirMap.cbegin(); it != theirMap.cend(); ++it) {
        if (!baseMap.contains(it.key()))
            addedByThem.append(it.key());
    }
    removedByThem.sort();
    addedByThem.sort();

    // Folders removed here that they added to since: they come back holding
    // what was added (see keepOnlyAdded).
    QStringList revived;

    // A folder they renamed: gone under its old title, new under another,
    // holding the same.
    QStringList goneKeys, newKeys;
    QVector<const BookmarkItem *> goneFolders, newFolders;
    for (const QString &key : qAsConst(removedByThem)) {
        if (baseMap.value(key)->isFolder()) {
            goneKeys.append(key);
            goneFolders.append(baseMap.value(key));
        }
    }
    for (const QString &key : qAsConst(addedByThem)) {
        if (theirMap.value(key)->isFolder()) {
            newKeys.append(key);
            newFolders.append(theirMap.value(key));
        }
    }
    const QVector<QPair<int, int>> renames
        = renamedFolders(goneFolders, newFolders, there.removedHere, m_contents);
    // Each folder of base renamed there, by its key, and what it is there.
    QHash<QString, BookmarkItem *> renamedTo;
    for (const auto &pair : renames)
        renamedTo.insert(goneKeys.at(pair.first), theirMap.value(newKeys.at(pair.second)));

    // The other folders of base a folder there paired with one of its title
    // may as well be: the file knows folders of one title by what they hold
    // alone, so it cannot tell a folder that kept what it held from another
    // that things were moved into while that one was removed, renamed or
    // moved elsewhere (one of base not there under its key), nor folders
    // that changed places from folders whose contents were moved from one to
    // the other (where the pairs, renamed folders among them, go against
    // their order there, the one of base that stood at its place in order).
    //
    // Made once for each title, so that a folder costs the same however many
    // of its title stand beside it: the folders of base paired there (under
    // their key, or renamed), in their order there, each with the rank that
    // stood at its place in order, and the ranks of base not there under
    // their key.
    struct TitleGroup
    {
        QVector<QPair<int, int>> paired; // (row there, rank in base)
        QHash<int, int> rankAtPlace; // by rank in base
        QVector<int> notThere;
        // Those not there, summed up on first use.
        std::shared_ptr<const MergeAlternatives::Summary> summary;
    };
    QHash<QString, TitleGroup> titleGroups;
    {
        // A folder's key, its title's prefix and its rank.
        const auto split = [](const QString &key, QString *prefix) {
            const int end = key.lastIndexOf(QLatin1Char('\n')) + 1;
            *prefix = key.left(end);
            return key.midRef(end).toInt();
        };
        QHash<const BookmarkItem *, int> theirRows;
        for (int row = 0; row < theirs->children().size(); ++row)
            theirRows.insert(theirs->children().at(row), row);
        QString prefix;
        for (auto it = theirMap.cbegin(); it != theirMap.cend(); ++it) {
            if (it.value()->isFolder() && baseMap.contains(it.key())) {
                const int rank = split(it.key(), &prefix);
                titleGroups[prefix].paired.append({ theirRows.value(it.value()), rank });
            }
        }
        for (auto it = renamedTo.cbegin(); it != renamedTo.cend(); ++it) {
            const int rank = split(it.key(), &prefix);
            titleGroups[prefix].paired.append({ theirRows.value(it.value()), rank });
        }
        for (auto it = baseMap.cbegin(); it != baseMap.cend(); ++it) {
            if (it.value()->isFolder() && !theirMap.contains(it.key())) {
                const int rank = split(it.key(), &prefix);
                titleGroups[prefix].notThere.append(rank);
            }
        }
        for (TitleGroup &group : titleGroups) {
            std::sort(group.paired.begin(), group.paired.end());
            std::sort(group.notThere.begin(), group.notThere.end());
            QVector<int> ranks;
            for (const auto &pair : qAsConst(group.paired))
                ranks.append(pair.second);
            std::sort(ranks.begin(), ranks.end());
            for (int k = 0; k < group.paired.size(); ++k)
                group.rankAtPlace.insert(group.paired.at(k).second, ranks.at(k));
        }
    }
    const auto alternativesTo = [&](const QString &key) {
        MergeAlternatives others;
        const int end = key.lastIndexOf(QLatin1Char('\n')) + 1;
        const QString prefix = key.left(end);
        const int own = key.midRef(end).toInt();
        const auto group = titleGroups.find(prefix);
        if (group == titleGroups.end())
            return others;
        const int atPlace = group->rankAtPlace.value(own, own);
        if (atPlace != own)
            others.folders.append(baseMap.value(prefix + QString::number(atPlace)));
        if (!group->notThere.isEmpty()) {
            if (!group->summary) {
                QVector<const BookmarkItem *> folders;
                for (const int rank : qAsConst(group->notThere))
                    folders.append(baseMap.value(prefix + QString::number(rank)));
                group->summary = MergeAlternatives::summary(folders);
            }
            others.notThere = group->summary;
            others.own = baseMap.value(key);
        }
        return others;
    };

    for (const auto &pair : renames) {
        const QString &oldKey = goneKeys.at(pair.first);
        const QString &newKey = newKeys.at(pair.second);
        const BookmarkItem *before = goneFolders.at(pair.first);
        BookmarkItem *after = theirMap.value(newKey);
        removedByThem.removeOne(oldKey);
        addedByThem.removeOne(newKey);
        // The other folders of base it may as well be: under its title, or
        // one gone there that it may be as well (see mayBeRenamed), also
        // where this process kept or renamed it: what that one did not hold
        // may have been added there since, and stays.
        MergeAlternatives others = alternativesTo(oldKey);
        const QStringList afterContent = contentKeys(after, m_contents);
        for (const BookmarkItem *folder : qAsConst(goneFolders)) {
            if (folder != before && !others.contains(folder)
                && mayBeRenamed(contentKeys(folder, m_contents), afterContent))
                others.folders.append(folder);
        }
        if (BookmarkItem *mine = oursFor(oldKey, before)) {
            counterparts.insert(mine, newKey);
            if (mine->title() == before->title()) {
                mine->setTitle(after->title());
                changeBookmark(mine);
            }
            mergeFolder(mine, before, after, &others);
            continue;
        }
        if (keepOnlyAdded(after, before, m_goneThere, m_contents, &others))
            revived.append(newKey);
    }

    for (const QString &key : qAsConst(removedByThem))
        markGone(baseMap.value(key), m_goneThere);

    // Removed there: removed here too, unless this process changed it since,
    // or it is a folder known again in one they renamed (see knownRenamed)
    // which the pairs gave to one removed here: read so, it would be gone
    // with that.
    const auto mayBeRenamedThere = [&](const BookmarkItem *folder) {
        if (!folder->isFolder())
            return false;
        const QStringList was = contentKeys(folder, m_contents);
        for (auto it = renamedTo.cbegin(); it != renamedTo.cend(); ++it) {
            if (!oursFor(it.key(), baseMap.value(it.key()))
                && knownRenamed(was, contentKeys(it.value(), m_contents)))
                return true;
        }
        return false;
    };
    for (const QString &key : qAsConst(removedByThem)) {
        BookmarkItem *mine = ourMap.value(key);
        if (mine && sameContent(mine, baseMap.value(key)) && !mayBeRenamedThere(baseMap.value(key)))
            removeBookmark(mine);
    }


    // Kept there: their edits and whatever changed inside.
    const QSet<const BookmarkItem *> mayBeNew = notHeldBySome(theirs, alternatives);
    for (auto it = baseMap.cbegin(); it != baseMap.cend(); ++it) {
        BookmarkItem *theirsNow = theirMap.value(it.key());
        if (!theirsNow)
            continue;
        const BookmarkItem *before = it.value();
        BookmarkItem *mine = oursFor(it.key(), before);
        if (mine)
            counterparts.insert(mine, it.key());
        if (!mine) {
            // Removed here: kept where this folder may be another of base
            // that did not hold it.
            if (mayBeNew.contains(theirsNow))
                revived.append(it.key());
            else if (before->isFolder() && theirsNow->isFolder()) {
                const MergeAlternatives others = alternativesTo(it.key());
                if (keepOnlyAdded(theirsNow, before, m_goneThere, m_contents, &others))
                    revived.append(it.key());
            }
            continue;
        }
        if (mine->isUrl()) {
            bool edited = false;
            if (theirsNow->title() != before->title() && mine->title() == before->title()) {
                mine->setTitle(theirsNow->title());
                edited = true;
            }
            if (theirsNow->description() != before->description()
                && mine->description() == before->description()) {
                mine->setDescription(theirsNow->description());
                edited = true;
            }
            if (theirsNow->keyword() != before->keyword() && mine->keyword() == before->keyword()) {
                mine->setKeyword(theirsNow->keyword());
                edited = true;
            }
            if (theirsNow->visitCount() > before->visitCount())
                mine->setVisitCount(mine->visitCount() + theirsNow->visitCount() - before->visitCount());
            if (edited)
                changeBookmark(mine);
        } else if (mine->isFolder()) {
            if (theirsNow->description() != before->description()
                && mine->description() == before->description()) {
                mine->setDescription(theirsNow->description());
                changeBookmark(mine);
            }
            const MergeAlternatives others = alternativesTo(it.key());
            mergeFolder(mine, before, theirsNow, &others);
        }
    }

    // New there: added here after the node that precedes it there, in their
    // order, so that a run of new nodes (a separator between links) keeps it.
    // A node known to stand for one of theirs (renamed here or there) is
    // not taken for another they made under its new title.
    ourMap = childrenByKey(ours, base, here);
    for (auto it = ourMap.begin(); it != ourMap.end();) {
        const auto counterpart = counterparts.constFind(it.value());
        if (counterpart != counterparts.cend() && *counterpart != it.key())
            it = ourMap.erase(it);
        else
            ++it;
    }
    for (auto it = counterparts.cbegin(); it != counterparts.cend(); ++it) {
        if (it.key()->parent() == ours)
            ourMap.insert(it.value(), const_cast<BookmarkItem *>(it.key()));
    }
    QHash<const BookmarkItem *, QString> theirKeys;
    for (auto it = theirMap.cbegin(); it != theirMap.cend(); ++it)
        theirKeys.insert(it.value(), it.key());
    QSet<QString> added(addedByThem.cbegin(), addedByThem.cend());
    added.unite(QSet<QString>(revived.cbegin(), revived.cend()));
    const QList<BookmarkItem *> theirChildren = theirs->children();
    for (int index = 0; index < theirChildren.size(); ++index) {
        BookmarkItem *node = theirChildren.at(index);
        const QString key = theirKeys.value(node);
        if (!added.contains(key))
            continue;
        if (BookmarkItem *mine = ourMap.value(key)) {
            // Made in both processes.
            if (mine->isFolder())
                mergeFolder(mine, nullptr, node);
            else if (mine->isUrl() && isMadeHere(mine))
                // Made in this process since the file was read: not the same
                // bookmark as theirs, whether they made or moved it.
                insertBookmark(ours, ours->children().indexOf(mine) + 1, takeChild(theirs, node));
            else if (mine->isUrl())
                m_twins.append(qMakePair(node, mine));
            continue;
        }
        int row = 0;
        for (int i = index - 1; i >= 0; --i) {
            if (BookmarkItem *anchor = ourMap.value(theirKeys.value(theirChildren.at(i)))) {
                row = ours->children().indexOf(anchor) + 1;
                break;
            }
        }
        insertBookmark(ours, row, takeChild(theirs, node));
        ourMap.insert(key, node);
    }
}

BookmarkItem *Bookmarks::takeChild(BookmarkItem *theirs, BookmarkItem *node)
{
    theirs->removeChild(node);
    const std::function<void(const BookmarkItem *)> mark = [&](const BookmarkItem *item) {
        m_mergedIn.insert(item);
        for (const BookmarkItem *child : item->children())
            mark(child);
    };
    mark(node);
    return node;
}

bool Bookmarks::isMadeHere(const BookmarkItem *item) const
{
    return m_baseRead && !m_knownPlaces.contains(item) && !m_mergedIn.contains(item);
}

void Bookmarks::setShowOnlyIconsInToolbar(bool state)
{
    m_showOnlyIconsInToolbar = state;
    emit showOnlyIconsInToolbarChanged(state);
    // A private process writes only what its user changed.
    if (m_writable && m_mode == Mode::Normal)
        m_autoSaver->changeOccurred();
}

void Bookmarks::setShowOnlyTextInToolbar(bool state)
{
    m_showOnlyTextInToolbar = state;
    emit showOnlyTextInToolbarChanged(state);
    // A private process writes only what its user changed.
    if (m_writable && m_mode == Mode::Normal)
        m_autoSaver->changeOccurred();
}

} // namespace Kv
