#include "bookmarks/bookmarks.h"

#include "app/application.h"
#include "app/autosaver.h"
#include "app/datapaths.h"
#include "app/settings.h"
#include "bookmarks/bookmarkitem.h"
#include "bookmarks/bookmarksjson.h"
#include "bookmarks/bookmarksmodel.h"

#include <QHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>

#include <algorithm>
#include <functional>

namespace {
Q_LOGGING_CATEGORY(lcBookmarks, "kelvra.bookmarks")

// Tells whether the file still holds what this store last read or wrote. It
// runs over the whole file at load, so it has to be cheap: a checksum and
// the size, not a cryptographic hash.
QPair<qint64, uint> fingerprint(const QByteArray &data)
{
    return qMakePair(qint64(data.size()), qHash(data, 0x6b76));
}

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
    , m_writable(!(Application::instance() && Application::instance()->privateBrowsing()))
{
    init();
}

Bookmarks::Bookmarks(const QString &filePath, bool writable, QObject *parent)
    : QObject(parent)
    , m_filePath(filePath)
    , m_writable(writable)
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
    m_knownHash = fingerprint(data);
    QString error;
    if (exists && BookmarksJson::read(data, m_folderToolbar, m_folderMenu, m_folderUnsorted, &error))
        return;

    if (exists) {
        qCWarning(lcBookmarks) << "Bookmarks::init() Error parsing bookmarks! Using default bookmarks!"
                               << error;
        // Every damaged file gets a copy of its own: an earlier copy may be
        // the only one left of older bookmarks.
        const QString backupPath = freeBackupPath(m_filePath);
        if (!m_writable) {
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
    if (m_writable)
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

    {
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

    // Another browser process of this profile may have saved in between.
    if (QFile::exists(m_filePath)) {
        const QByteArray onDisk = Application::readAllFileByteContents(m_filePath);
        if (fingerprint(onDisk) != m_knownHash)
            mergeOutsideChanges(onDisk);
    }

    const QByteArray data = BookmarksJson::write(m_folderToolbar, m_folderMenu, m_folderUnsorted);
    if (data.isEmpty()) {
        qCWarning(lcBookmarks) << "Bookmarks::saveBookmarks() Error serializing bookmarks";
        return;
    }

    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcBookmarks) << "Bookmarks::saveBookmarks() Error opening bookmarks file for writing!";
        return;
    }
    file.write(data);
    if (!file.commit()) {
        qCWarning(lcBookmarks) << "Bookmarks::saveBookmarks() Error writing" << m_filePath
                               << file.errorString();
        return;
    }
    m_knownHash = fingerprint(data);
}

void Bookmarks::mergeOutsideChanges(const QByteArray &onDisk)
{
    BookmarkItem toolbar(BookmarkItem::Folder), menu(BookmarkItem::Folder),
        unsorted(BookmarkItem::Folder);
    if (!BookmarksJson::read(onDisk, &toolbar, &menu, &unsorted))
        return;
    qCInfo(lcBookmarks) << "Bookmarks: merging the changes another process saved in" << m_filePath;
    BookmarkItem *lastFolder = m_lastFolder;
    m_merging = true;
    mergeFolder(m_folderToolbar, &toolbar);
    mergeFolder(m_folderMenu, &menu);
    mergeFolder(m_folderUnsorted, &unsorted);
    m_merging = false;
    m_lastFolder = lastFolder;
}

void Bookmarks::mergeFolder(BookmarkItem *ours, BookmarkItem *theirs)
{
    // Links are matched by address, folders by title, within the same
    // folder. What only the other process has is added at the end; what it
    // removed stays, since nothing tells a removal from an addition here.
    const QList<BookmarkItem *> children = theirs->children();
    for (BookmarkItem *child : children) {
        if (child->isFolder()) {
            BookmarkItem *match = nullptr;
            for (BookmarkItem *candidate : ours->children()) {
                if (candidate->isFolder() && candidate->title() == child->title()) {
                    match = candidate;
                    break;
                }
            }
            if (match) {
                mergeFolder(match, child);
            } else {
                theirs->removeChild(child);
                insertBookmark(ours, -1, child);
            }
        } else if (child->isUrl()) {
            bool known = false;
            for (BookmarkItem *candidate : ours->children())
                known = known || (candidate->isUrl() && candidate->url() == child->url());
            if (!known) {
                theirs->removeChild(child);
                insertBookmark(ours, -1, child);
            }
        }
    }
}

void Bookmarks::setShowOnlyIconsInToolbar(bool state)
{
    m_showOnlyIconsInToolbar = state;
    emit showOnlyIconsInToolbarChanged(state);
    if (m_writable)
        m_autoSaver->changeOccurred();
}

void Bookmarks::setShowOnlyTextInToolbar(bool state)
{
    m_showOnlyTextInToolbar = state;
    emit showOnlyTextInToolbarChanged(state);
    if (m_writable)
        m_autoSaver->changeOccurred();
}

} // namespace Kv
