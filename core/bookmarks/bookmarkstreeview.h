#pragma once

#include "kelvracore_export.h"

#include <QTreeView>

namespace Kv {

class BookmarkItem;
class Bookmarks;
class BookmarksFilterModel;
class BookmarksModel;

// The tree of the bookmarks organiser over the whole store, through a search
// filter. Folders keep their expanded state in the nodes themselves, so it
// comes back with the next organiser and survives searches: while a search
// is on, every folder that shows is open, and the nodes are left alone. The
// only selected row stays shown under the search it was found by, whatever
// an edit makes of it: its editor goes only with the selection.
// Clicks, double
// clicks and Return become three kinds of activation; what they do is up to
// the owner.
class KELVRA_CORE_EXPORT BookmarksTreeView : public QTreeView
{
    Q_OBJECT

public:
    explicit BookmarksTreeView(QWidget *parent = nullptr);

    QList<BookmarkItem *> selectedBookmarks() const;
    // The only selected node, null with none or several rows selected.
    BookmarkItem *selectedBookmark() const;
    // Selects the node alone, showing it also where the search hides it.
    void selectBookmark(BookmarkItem *item);
    // Expands every folder above the node and scrolls to it.
    void ensureBookmarkVisible(BookmarkItem *item);

    BookmarksFilterModel *filterModel() const { return m_filter; }

public Q_SLOTS:
    // Applied 300 ms after the last call.
    void search(const QString &string);

Q_SIGNALS:
    void bookmarkActivated(Kv::BookmarkItem *item);
    void bookmarkCtrlActivated(Kv::BookmarkItem *item);
    void bookmarkShiftActivated(Kv::BookmarkItem *item);
    void contextMenuRequested(const QPoint &point);
    void bookmarksSelected(const QList<Kv::BookmarkItem *> &items);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void selectionChanged(const QItemSelection &selected,
        const QItemSelection &deselected) override;

private Q_SLOTS:
    void indexExpanded(const QModelIndex &parent);
    void indexCollapsed(const QModelIndex &parent);
    void filterApplied(const QString &pattern);

private:
    void restoreExpandedState(const QModelIndex &parent);
    void pinSelectedRow();
    BookmarkItem *itemAt(const QModelIndex &index) const;
    QModelIndex indexOf(BookmarkItem *item, int column = 0) const;

    Bookmarks *m_bookmarks = nullptr;
    BookmarksModel *m_model = nullptr;
    BookmarksFilterModel *m_filter = nullptr;
    bool m_searching = false;
};

} // namespace Kv
