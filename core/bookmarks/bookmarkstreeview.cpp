/*
 * Shows the bookmark tree with a search filter between the store's model and the view. The view's
 * indexes belong to the filter, so itemAt() and indexOf() translate between them and the nodes.
 * Which folders are open is kept in the nodes themselves, except during a search, when m_searching
 * stops the recording. A single selected row is pinned in the filter. Mouse and keyboard input
 * becomes signals, and opening a bookmark is left to the listeners.
 */
#include "bookmarks/bookmarkstreeview.h"

#include "app/application.h"
#include "bookmarks/bookmarkitem.h"
#include "bookmarks/bookmarks.h"
#include "bookmarks/bookmarksfiltermodel.h"
#include "bookmarks/bookmarksitemdelegate.h"
#include "bookmarks/bookmarksmodel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

namespace Kv {

// Needs the application and its store to exist. Each of the three members is built from the one
// before, so they must stay declared in this order.
BookmarksTreeView::BookmarksTreeView(QWidget *parent)
    : QTreeView(parent)
    , m_bookmarks(Application::instance()->bookmarks())
    , m_model(m_bookmarks->model())
    , m_filter(new BookmarksFilterModel(m_model))
{
    m_filter->setParent(this);
    setModel(m_filter);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setColumnHidden(1, false);
    setHeaderHidden(false);
    setMouseTracking(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setItemDelegate(new BookmarksItemDelegate(this));
    header()->resizeSections(QHeaderView::ResizeToContents);

    connect(this, &QTreeView::expanded, this, &BookmarksTreeView::indexExpanded);
    connect(this, &QTreeView::collapsed, this, &BookmarksTreeView::indexCollapsed);
    connect(m_filter, &BookmarksFilterModel::filterApplied, this,
        &BookmarksTreeView::filterApplied);

    restoreExpandedState(QModelIndex());
}

void BookmarksTreeView::search(const QString &string)
{
    m_filter->setFilterFixedString(string);
}

BookmarkItem *BookmarksTreeView::itemAt(const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    // Column 0 stands for the row, so a click on the address finds the same node as one on the
    // title.
    return m_model->item(m_filter->mapToSource(index.siblingAtColumn(0)));
}

QModelIndex BookmarksTreeView::indexOf(BookmarkItem *item, int column) const
{
    return m_filter->mapFromSource(m_model->index(item, column));
}

QList<BookmarkItem *> BookmarksTreeView::selectedBookmarks() const
{
    QList<BookmarkItem *> items;
    for (const QModelIndex &index : selectionModel()->selectedRows()) {
        if (BookmarkItem *item = itemAt(index))
            items.append(item);
    }
    return items;
}

BookmarkItem *BookmarksTreeView::selectedBookmark() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.size() == 1 ? itemAt(rows.constFirst()) : nullptr;
}

void BookmarksTreeView::selectBookmark(BookmarkItem *item)
{
    selectionModel()->clearSelection();
    // A node the search hides (one just made, say) shows to be selected: else
    // the edit box would offer a title that belongs to no node.
    const QModelIndex source = m_model->index(item);
    if (source.isValid() && !m_filter->mapFromSource(source).isValid())
        m_filter->showPinnedRow(source);
    // Looked up after the pin, as a hidden row has no index in the filter. Both columns are
    // selected because selectedRows() counts a row only when all its columns are.
    const QModelIndex col0 = indexOf(item, 0);
    const QModelIndex col1 = indexOf(item, 1);
    selectionModel()->select(col0, QItemSelectionModel::Select);
    selectionModel()->select(col1, QItemSelectionModel::Select);
}

// Outside a search, opening the parents also marks them as open in their nodes, through
// indexExpanded(). For a node the filter hides the index is invalid, and nothing happens.
void BookmarksTreeView::ensureBookmarkVisible(BookmarkItem *item)
{
    const QModelIndex index = indexOf(item);
    QModelIndex parent = index.parent();
    while (parent.isValid()) {
        setExpanded(parent, true);
        parent = parent.parent();
    }
    if (index.isValid())
        scrollTo(index);
}

// Goes into closed folders as well, so an open folder inside a closed one is already open when the
// outer one is opened.
void BookmarksTreeView::restoreExpandedState(const QModelIndex &parent)
{
    for (int row = 0; row < m_filter->rowCount(parent); ++row) {
        const QModelIndex index = m_filter->index(row, 0, parent);
        if (BookmarkItem *item = itemAt(index))
            setExpanded(index, item->isExpanded());
        restoreExpandedState(index);
    }
}

void BookmarksTreeView::indexExpanded(const QModelIndex &parent)
{
    // Folders opened for a search are not recorded: a closed folder's node still says closed, and
    // restoreExpandedState() reads that when the text is cleared.
    if (m_searching)
        return;
    if (BookmarkItem *item = itemAt(parent))
        item->setExpanded(true);
}

void BookmarksTreeView::indexCollapsed(const QModelIndex &parent)
{
    if (m_searching)
        return;
    if (BookmarkItem *item = itemAt(parent))
        item->setExpanded(false);
}

void BookmarksTreeView::filterApplied(const QString &pattern)
{
    // Matches inside closed folders must show; the folders open only for the
    // search and close again as they were when it is cleared.
    m_searching = !pattern.isEmpty();
    if (m_searching)
        expandAll();
    else
        restoreExpandedState(QModelIndex());
    // The row still selected under the new text is the one to keep.
    pinSelectedRow();
}

// With no row or several selected, an invalid index is passed and no row is pinned. The filter
// takes an index of its source model, not its own.
void BookmarksTreeView::pinSelectedRow()
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    m_filter->setPinnedRow(
        rows.size() == 1 ? m_filter->mapToSource(rows.constFirst()) : QModelIndex());
}

void BookmarksTreeView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    // The base class must know the new rows before they are opened. They open to the full depth
    // because a match may lie deep inside.
    if (m_searching) {
        QTreeView::rowsInserted(parent, start, end);
        for (int row = start; row <= end; ++row)
            expandRecursively(m_filter->index(row, 0, parent));
        return;
    }
    restoreExpandedState(parent);
    QTreeView::rowsInserted(parent, start, end);
}

void BookmarksTreeView::selectionChanged(const QItemSelection &selected,
    const QItemSelection &deselected)
{
    QTreeView::selectionChanged(selected, deselected);
    // An edit of the row must not filter it out from under its editor.
    pinSelectedRow();
    // Sent after the pin is set, so a listener that edits the node at once finds its row already
    // pinned.
    emit bookmarksSelected(selectedBookmarks());
}

void BookmarksTreeView::mousePressEvent(QMouseEvent *event)
{
    // The base class goes first, so the count below is of the selection after the click:
    // Ctrl+click on a second row makes two, and no signal is sent.
    QTreeView::mousePressEvent(event);

    if (selectionModel()->selectedRows().size() != 1)
        return;
    BookmarkItem *item = itemAt(indexAt(event->pos()));
    if (!item)
        return;

    // A plain left click only selects. Folders are sent out like links, so a listener must tell
    // them apart.
    const Qt::MouseButtons buttons = event->buttons();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (buttons == Qt::MiddleButton)
        emit bookmarkCtrlActivated(item);
    else if (buttons == Qt::LeftButton && modifiers == Qt::ControlModifier)
        emit bookmarkCtrlActivated(item);
    else if (buttons == Qt::LeftButton && modifiers == Qt::ShiftModifier)
        emit bookmarkShiftActivated(item);
}

void BookmarksTreeView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTreeView::mouseDoubleClickEvent(event);

    if (selectionModel()->selectedRows().size() != 1)
        return;
    BookmarkItem *item = itemAt(indexAt(event->pos()));
    if (!item || event->buttons() != Qt::LeftButton)
        return;

    const Qt::KeyboardModifiers modifiers = QApplication::keyboardModifiers();
    if (modifiers == Qt::ShiftModifier)
        emit bookmarkShiftActivated(item);
    else if (modifiers == Qt::NoModifier)
        emit bookmarkActivated(item);
}

void BookmarksTreeView::keyPressEvent(QKeyEvent *event)
{
    QTreeView::keyPressEvent(event);

    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return;
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.size() != 1)
        return;
    BookmarkItem *item = itemAt(rows.constFirst());
    if (!item)
        return;

    // The keypad's Enter carries KeypadModifier; left in, it would match none of the comparisons
    // below.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // Only plain Enter opens or closes a folder; with Shift or Ctrl a folder is sent out like a
    // link.
    if (item->isFolder() && modifiers == Qt::NoModifier) {
        setExpanded(rows.constFirst(), !isExpanded(rows.constFirst()));
        return;
    }
    if (modifiers == Qt::NoModifier)
        emit bookmarkActivated(item);
    else if (modifiers == Qt::ShiftModifier)
        emit bookmarkShiftActivated(item);
    else if (modifiers == Qt::ControlModifier)
        emit bookmarkCtrlActivated(item);
}

void BookmarksTreeView::contextMenuEvent(QContextMenuEvent *event)
{
    // The position is relative to the viewport, so it is mapped from there; mapping from the view
    // would be off by the header's height.
    emit contextMenuRequested(viewport()->mapToGlobal(event->pos()));
}

} // namespace Kv
