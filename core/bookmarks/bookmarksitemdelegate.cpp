/*
 * Lets the base class paint the row, then draws a style line over it if it is a separator.
 */
#include "bookmarks/bookmarksitemdelegate.h"

#include "bookmarks/bookmarkitem.h"
#include "bookmarks/bookmarksmodel.h"

#include <QApplication>
#include <QStyle>
#include <QTreeView>

namespace Kv {

BookmarksItemDelegate::BookmarksItemDelegate(QTreeView *parent)
    : QStyledItemDelegate(parent)
    , m_tree(parent)
{
}

void BookmarksItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
    const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);

    if (index.data(BookmarksModel::TypeRole).toInt() != BookmarkItem::Separator)
        return;

    QStyleOption line = option;
    // Without State_Horizontal the style draws the line lying flat, not upright.
    line.state &= ~QStyle::State_Horizontal;
    // Column 0 reaches across column 1: widths 200 and 150 give a 350 pixel line.
    if (index.column() == 0 && index.model()->columnCount(index.parent()) == 2)
        line.rect.setWidth(option.rect.width() + m_tree->columnWidth(1));
    QApplication::style()->drawPrimitive(QStyle::PE_IndicatorToolBarSeparator, &line, painter);
}

} // namespace Kv
