#include "bookmarks/bookmarks.h"

#include "app/application.h"
#include "app/autosaver.h"
#include "app/datapaths.h"
#include "app/savefailure.h"
#include "app/settings.h"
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
#include <cstdlib>
#include <functional>
#include <tuple>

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
            Application::showDamagedFileMessage(tr("Kelvra: Damaged bookmarks"),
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
            Application::showDamagedFileMessage(tr("Kelvra: Damaged bookmarks"),
                tr("The bookmarks file could not be read; the default bookmarks are shown. The "
                   "damaged file was kept as:\n%1")
                    .arg(QDir::toNativeSeparators(backupPath)));
        } else {
            // Without a copy aside, writing the defaults over the file would
            // throw away whatever is left of the user's bookmarks.
            qCWarning(lcBookmarks) << "Bookmarks::init() Cannot back up" << m_filePath
                                   << "- it is left untouched and changes are not saved";
            m_writable = false;
            Application::showDamagedFileMessage(tr("Kelvra: Damaged bookmarks"),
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

QStringList contentKeys(const BookmarkItem *folder);

// Siblings of one key (folders of one title, links of one address) are told
// apart by the node of base each stands for, never by their rank in a changed
// tree: a sibling removed or moved would shift every one after it. In this
// process's own tree each node still knows where it stood in the file as last
// read or written (places). In the other process's tree, known only by its
// file, each is matched to the node of base it looks most like, then to the
// one this process left as it was (so that their removal of one of two alike
// folders falls on the one changed here, which then stays), then to the
// nearest in order.
struct Matching
{
    const QHash<const BookmarkItem *, QPair<const BookmarkItem *, QString>> *places = nullptr;
    QSet<const BookmarkItem *> unchangedHere;
};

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

    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        const QString prefix = group.key() + QLatin1Char('\n');
        const QVector<const BookmarkItem *> inBase = baseGroups.value(group.key());
        const QVector<int> &rows = group.value();
        QVector<int> rank(rows.size(), -1);
        QVector<bool> taken(inBase.size(), false);
        if (matching.places) {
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
            // How far two look alike: the links and folders two folders
            // share, the fields two links have in common.
            const bool folders = children.at(rows.first())->isFolder();
            QVector<QStringList> baseContent, content;
            for (int was = 0; folders && was < inBase.size(); ++was)
                baseContent.append(contentKeys(inBase.at(was)));
            for (int i = 0; folders && i < rows.size(); ++i)
                content.append(contentKeys(children.at(rows.at(i))));
            const auto likeness = [&](int was, int i) {
                if (folders) {
                    const QStringList &is = content.at(i);
                    return int(std::count_if(baseContent.at(was).cbegin(),
                        baseContent.at(was).cend(), [&is](const QString &key) {
                            return std::binary_search(is.cbegin(), is.cend(), key);
                        }));
                }
                const BookmarkItem *a = inBase.at(was);
                const BookmarkItem *b = children.at(rows.at(i));
                return (a->title() == b->title() ? 1 : 0)
                    + (a->description() == b->description() ? 1 : 0)
                    + (a->keyword() == b->keyword() ? 1 : 0);
            };
            struct Pair
            {
                int likeness, unchanged, distance, row, was;
            };
            std::vector<Pair> pairs;
            for (int i = 0; i < rows.size(); ++i) {
                for (int was = 0; was < inBase.size(); ++was) {
                    pairs.push_back(
                        { likeness(was, i), matching.unchangedHere.contains(inBase.at(was)) ? 1 : 0,
                            std::abs(was - i), i, was });
                }
            }
            std::sort(pairs.begin(), pairs.end(), [](const Pair &a, const Pair &b) {
                return std::tie(b.likeness, b.unchanged, a.distance, a.row, a.was)
                    < std::tie(a.likeness, a.unchanged, b.distance, b.row, b.was);
            });
            for (const Pair &pair : pairs) {
                if (rank.at(pair.row) < 0 && !taken.at(pair.was)) {
                    rank[pair.row] = pair.was;
                    taken[pair.was] = true;
                }
            }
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
QStringList contentKeys(const BookmarkItem *folder)
{
    QStringList keys = childrenByKey(folder).keys();
    keys.sort();
    return keys;
}

// Whether now is the folder that was before, under another title: it holds
// at least half of what that held (both empty counts too). Both processes
// may have added to it since.
bool sameFolder(const BookmarkItem *before, const BookmarkItem *now)
{
    if (!before->isFolder() || !now->isFolder())
        return false;
    const QStringList was = contentKeys(before);
    const QStringList is = contentKeys(now);
    if (was.isEmpty())
        return is.isEmpty();
    int shared = 0;
    for (const QString &key : was)
        shared += is.contains(key) ? 1 : 0;
    return shared * 2 >= was.size();
}

// A node with everything below it, as the file holds it, leaving out what
// changes without the user editing (visits, folders opened).
QString content(const BookmarkItem *item)
{
    QString text = nodeKey(item) + QLatin1Char('\t') + item->description() + QLatin1Char('\t')
        + (item->isUrl() ? item->title() + QLatin1Char('\t') + item->keyword() : QString());
    for (const BookmarkItem *child : item->children())
        text += QLatin1Char('[') + content(child) + QLatin1Char(']');
    return text;
}

// Leaves in a folder of the file on disk only what was added to it since
// base, keeping the sub-folders that hold such additions, and says whether
// a link or a folder is left. A folder this process removed comes back that
// way, so that a bookmark another process added inside it is not lost with
// it, while what this process removed stays removed.
bool keepOnlyAdded(BookmarkItem *theirs, const BookmarkItem *base)
{
    const QHash<QString, BookmarkItem *> baseMap = childrenByKey(base, base);
    const QHash<QString, BookmarkItem *> theirMap = childrenByKey(theirs, base);
    QHash<const BookmarkItem *, QString> baseKeys, theirKeys;
    for (auto it = baseMap.cbegin(); it != baseMap.cend(); ++it)
        baseKeys.insert(it.value(), it.key());
    for (auto it = theirMap.cbegin(); it != theirMap.cend(); ++it)
        theirKeys.insert(it.value(), it.key());
    // The folders of base not there under their old key: renamed, maybe.
    QList<const BookmarkItem *> renamed;
    for (const BookmarkItem *child : base->children()) {
        if (child->isFolder() && !theirMap.contains(baseKeys.value(child)))
            renamed.append(child);
    }

    bool kept = false;
    const QList<BookmarkItem *> children = theirs->children();
    for (BookmarkItem *node : children) {
        const BookmarkItem *before = baseMap.value(theirKeys.value(node));
        for (int i = 0; !before && node->isFolder() && i < renamed.size(); ++i) {
            if (sameFolder(renamed.at(i), node))
                before = renamed.takeAt(i);
        }
        if (!before) {
            kept = kept || !node->isSeparator();
            continue;
        }
        if (node->isFolder() && before->isFolder() && keepOnlyAdded(node, before)) {
            kept = true;
            continue;
        }
        theirs->removeChild(node);
        delete node;
    }
    return kept;
}

} // namespace

void Bookmarks::rememberPlaces()
{
    m_knownPlaces.clear();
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
    BookmarksJson::read(m_known, &baseToolbar, &baseMenu, &baseUnsorted);

    qCInfo(lcBookmarks) << "Bookmarks: merging the changes another process saved in" << m_filePath;
    BookmarkItem *lastFolder = m_lastFolder;
    m_merging = true;
    mergeFolder(m_folderToolbar, &baseToolbar, &toolbar);
    mergeFolder(m_folderMenu, &baseMenu, &menu);
    mergeFolder(m_folderUnsorted, &baseUnsorted, &unsorted);
    m_merging = false;
    if (isInTree(lastFolder))
        m_lastFolder = lastFolder;
}

void Bookmarks::mergeFolder(BookmarkItem *ours, const BookmarkItem *base, BookmarkItem *theirs)
{
    // Three versions of one folder: this process's (ours), the file as this
    // process last knew it (base) and the file now (theirs). What the other
    // process changed against base is done here too, unless this process
    // changed the same node since: its own removals, renames and edits stay.
    const QHash<QString, BookmarkItem *> baseMap = childrenByKey(base, base);
    Matching here;
    here.places = &m_knownPlaces;
    QHash<QString, BookmarkItem *> ourMap = childrenByKey(ours, base, here);
    Matching there;
    for (auto it = baseMap.cbegin(); it != baseMap.cend(); ++it) {
        const BookmarkItem *mine = ourMap.value(it.key());
        if (mine && content(mine) == content(it.value()))
            there.unchangedHere.insert(it.value());
    }
    const QHash<QString, BookmarkItem *> theirMap = childrenByKey(theirs, base, there);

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
    for (const QString &oldKey : QStringList(removedByThem)) {
        const BookmarkItem *before = baseMap.value(oldKey);
        if (!before->isFolder())
            continue;
        for (const QString &newKey : QStringList(addedByThem)) {
            BookmarkItem *after = theirMap.value(newKey);
            if (!sameFolder(before, after))
                continue;
            removedByThem.removeOne(oldKey);
            addedByThem.removeOne(newKey);
            if (BookmarkItem *mine = ourMap.value(oldKey)) {
                if (mine->title() == before->title()) {
                    mine->setTitle(after->title());
                    changeBookmark(mine);
                }
                mergeFolder(mine, before, after);
            } else if (keepOnlyAdded(after, before)) {
                revived.append(newKey);
            }
            break;
        }
    }

    // Removed there: removed here too, unless this process changed it since.
    for (const QString &key : qAsConst(removedByThem)) {
        BookmarkItem *mine = ourMap.value(key);
        if (mine && content(mine) == content(baseMap.value(key)))
            removeBookmark(mine);
    }

    // Kept there: their edits and whatever changed inside.
    for (auto it = baseMap.cbegin(); it != baseMap.cend(); ++it) {
        BookmarkItem *theirsNow = theirMap.value(it.key());
        if (!theirsNow)
            continue;
        const BookmarkItem *before = it.value();
        BookmarkItem *mine = ourMap.value(it.key());
        if (!mine && before->isFolder()) {
            // Renamed here: the folder of ours that stood in its place, or
            // that holds what it held when that is not known.
            for (auto o = ourMap.cbegin(); o != ourMap.cend() && !mine; ++o) {
                if (baseMap.contains(o.key()))
                    continue;
                const auto place = m_knownPlaces.constFind(o.value());
                if (place != m_knownPlaces.cend() && place->first == ours
                        ? place->second == it.key()
                        : sameFolder(before, o.value()))
                    mine = o.value();
            }
        }
        if (!mine) {
            // Removed here.
            if (before->isFolder() && theirsNow->isFolder() && keepOnlyAdded(theirsNow, before))
                revived.append(it.key());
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
            mergeFolder(mine, before, theirsNow);
        }
    }

    // New there: added here after the node that precedes it there, in their
    // order, so that a run of new nodes (a separator between links) keeps it.
    ourMap = childrenByKey(ours, base, here);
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
            continue;
        }
        int row = 0;
        for (int i = index - 1; i >= 0; --i) {
            if (BookmarkItem *anchor = ourMap.value(theirKeys.value(theirChildren.at(i)))) {
                row = ours->children().indexOf(anchor) + 1;
                break;
            }
        }
        theirs->removeChild(node);
        insertBookmark(ours, row, node);
        ourMap.insert(key, node);
    }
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
