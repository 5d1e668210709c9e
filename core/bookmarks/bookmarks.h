#pragma once

#include "kelvracore_export.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVector>

#include <vector>

namespace Kv {

class AutoSaver;
class BookmarkItem;
class BookmarksModel;
struct MergeAlternatives;

// The user's bookmarks: one tree in memory, kept in the profile's
// bookmarks.json. Every change of the tree goes through the store, which
// routes insertions and removals through its item model (so views stay in
// step), tells menus and tool bars with a signal and saves a few seconds
// later through its auto-saver.
//
// The root holds three fixed folders (tool bar, menu, unsorted) that can be
// neither removed nor edited. A node removed from the tree is detached, not
// destroyed: a drag puts the same node back elsewhere, and menus may still
// hold its address until they rebuild. The store keeps such nodes alive
// until it is destroyed.
//
// Every browser process of a profile, private ones included, keeps its
// bookmarks in the one file: a bookmark stays whichever window made it. Each
// store remembers the file as it last read or wrote it; when another process
// saved since, its changes against that copy (additions, removals, renames,
// edits) are taken into this tree before the file is written again, and this
// process's own removals and renames stay as they are. The file knows a
// folder by its title and what it holds alone: where it leaves in doubt
// which bookmark or folder the other process changed, the merge keeps rather
// than drops. A lock file keeps two processes from saving at the same moment.
class KELVRA_CORE_EXPORT Bookmarks : public QObject
{
    Q_OBJECT

public:
    enum class Mode {
        Normal,
        // A private-browsing process: the bookmarks go to the file, but no
        // settings and no visit counts.
        Private,
        // Never writes a file.
        ReadOnly,
    };

    // The store of the current profile's bookmarks.json.
    explicit Bookmarks(QObject *parent = nullptr);
    Bookmarks(const QString &filePath, Mode mode, QObject *parent = nullptr);
    ~Bookmarks() override;

    BookmarkItem *rootItem() const { return m_root; }
    BookmarkItem *toolbarFolder() const { return m_folderToolbar; }
    BookmarkItem *menuFolder() const { return m_folderMenu; }
    BookmarkItem *unsortedFolder() const { return m_folderUnsorted; }
    // The folder of the latest add or insert; the unsorted folder after
    // loading and after that folder (or a folder above it) was removed.
    BookmarkItem *lastUsedFolder() const { return m_lastFolder; }
    BookmarksModel *model() const { return m_model; }

    QString filePath() const { return m_filePath; }
    bool isWritable() const { return m_writable; }
    // The copy of an unreadable bookmarks.json kept aside at load; empty when
    // the file was read (or missing).
    QString damagedFileBackup() const { return m_damagedBackup; }

    bool showOnlyIconsInToolbar() const { return m_showOnlyIconsInToolbar; }
    bool showOnlyTextInToolbar() const { return m_showOnlyTextInToolbar; }

    // Whether item lies in the tree (is the root or below it).
    bool isInTree(const BookmarkItem *item) const;

    void addBookmark(BookmarkItem *parent, BookmarkItem *item);
    // Takes ownership of item, which must not be in the tree. A parent that
    // is no longer in the tree is replaced by the unsorted folder, so that a
    // new bookmark is never lost in a removed folder.
    void insertBookmark(BookmarkItem *parent, int row, BookmarkItem *item);
    // False, changing nothing, for the root, the fixed folders and nodes that
    // are not in the tree.
    bool removeBookmark(BookmarkItem *item);
    // Announces an edit of item's fields.
    void changeBookmark(BookmarkItem *item);
    bool canBeModified(const BookmarkItem *item) const;

    // Depth-first searches over the links of the tree.
    QList<BookmarkItem *> searchBookmarks(const QUrl &url) const;
    bool isBookmarked(const QUrl &url) const;
    QList<BookmarkItem *> searchBookmarks(const QString &text, int limit = -1,
                                          Qt::CaseSensitivity cs = Qt::CaseInsensitive) const;
    QList<BookmarkItem *> searchKeyword(const QString &keyword) const;

public Q_SLOTS:
    // Writes the file now (invoked by name by the auto-saver).
    void save();
    void setShowOnlyIconsInToolbar(bool state);
    void setShowOnlyTextInToolbar(bool state);

Q_SIGNALS:
    void bookmarkAdded(Kv::BookmarkItem *item);
    void bookmarkRemoved(Kv::BookmarkItem *item);
    void bookmarkChanged(Kv::BookmarkItem *item);
    void showOnlyIconsInToolbarChanged(bool show);
    void showOnlyTextInToolbarChanged(bool show);

private:
    void init();
    void loadBookmarks();
    void treeChanged();
    void rememberPlaces();
    void mergeOutsideChanges(const QByteArray &onDisk);
    // Where theirs may as well be another folder of base than base (one of
    // alternatives), what that one did not hold and this process removed
    // stays.
    void mergeFolder(BookmarkItem *ours, const BookmarkItem *base, BookmarkItem *theirs,
        const MergeAlternatives *alternatives = nullptr);
    // Takes node out of the other process's tree to go into this one.
    BookmarkItem *takeChild(BookmarkItem *theirs, BookmarkItem *node);
    // Whether item was made in this process since the file was last read or
    // written (not taken in from another process's save).
    bool isMadeHere(const BookmarkItem *item) const;

    QString m_filePath;
    Mode m_mode = Mode::Normal;
    bool m_writable = true;
    QString m_damagedBackup;
    // The file's bytes as this store last read or wrote them: anything else
    // on disk at the next save was written by another process.
    QByteArray m_known;
    bool m_merging = false;
    // During a merge: whether the file as last known reads, and the links
    // new in both trees at one place, taken for one (theirs, ours).
    bool m_baseRead = false;
    QVector<QPair<BookmarkItem *, BookmarkItem *>> m_twins;
    // During a merge: the nodes of base the other process's tree no longer
    // holds where they were, and what folders hold, made once for each.
    QSet<const BookmarkItem *> m_goneThere;
    QHash<const BookmarkItem *, QStringList> *m_contents = nullptr;
    // Nodes a merge took in from another process's save since m_known.
    QSet<const BookmarkItem *> m_mergedIn;
    // Where each node of the tree stood in m_known: its folder and its key
    // there. Removed nodes stay alive (m_detached), so no entry outlives its node.
    QHash<const BookmarkItem *, QPair<const BookmarkItem *, QString>> m_knownPlaces;

    BookmarkItem *m_root = nullptr;
    BookmarkItem *m_folderToolbar = nullptr;
    BookmarkItem *m_folderMenu = nullptr;
    BookmarkItem *m_folderUnsorted = nullptr;
    BookmarkItem *m_lastFolder = nullptr;
    // Nodes taken out of the tree; owned here until they go back in.
    std::vector<BookmarkItem *> m_detached;

    BookmarksModel *m_model = nullptr;
    AutoSaver *m_autoSaver = nullptr;

    // The addresses of all links, built on first use after a change: the
    // address bar asks for every suggestion it shows.
    mutable QSet<QUrl> m_urls;
    mutable bool m_urlsValid = false;

    bool m_showOnlyIconsInToolbar = false;
    bool m_showOnlyTextInToolbar = false;
};

} // namespace Kv
