/*
 * Delays and applies a text search over the bookmark tree. Typed text waits in m_pattern until the
 * timer fires; startFiltering then copies it to m_activePattern, the text filterAcceptsRow judges
 * rows by.
 */
#include "bookmarks/bookmarksfiltermodel.h"

#include "bookmarks/bookmarkitem.h"
#include "bookmarks/bookmarksmodel.h"

#include <QTimer>

namespace Kv {

BookmarksFilterModel::BookmarksFilterModel(QAbstractItemModel *parent)
    : QSortFilterProxyModel(parent)
    , m_filterTimer(new QTimer(this))
{
    setSourceModel(parent);
    setFilterCaseSensitivity(Qt::CaseInsensitive);
    // A folder shows when any row below it is accepted.
    setRecursiveFilteringEnabled(true);

    m_filterTimer->setSingleShot(true);
    m_filterTimer->setInterval(300);
    connect(m_filterTimer, &QTimer::timeout, this, &BookmarksFilterModel::startFiltering);
}

void BookmarksFilterModel::setFilterFixedString(const QString &pattern)
{
    m_pattern = pattern;
    // Starting a running timer restarts it: keys typed 100 ms apart cause one filtering, 300 ms
    // after the last.
    m_filterTimer->start();
}

void BookmarksFilterModel::startFiltering()
{
    // The new text and the cleared pin must be in place before the base call, which filters the
    // rows again.
    m_activePattern = m_pattern;
    // A new search judges every row by its text; the owner pins again.
    m_pinned = QPersistentModelIndex();
    QSortFilterProxyModel::setFilterFixedString(m_pattern);
    emit filterApplied(m_activePattern);
}

void BookmarksFilterModel::showPinnedRow(const QModelIndex &sourceIndex)
{
    m_pinned = sourceIndex;
    invalidateFilter();
}

bool BookmarksFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QString &pattern = m_activePattern;
    if (pattern.isEmpty())
        return true;
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    // The pin is compared with a column 0 index, so a pin on another column matches nothing.
    if (m_pinned == index)
        return true;
    // A folder is kept for its matches only (see the recursive filtering).
    if (index.data(BookmarksModel::TypeRole).toInt() == BookmarkItem::Folder)
        return false;
    const Qt::CaseSensitivity cs = filterCaseSensitivity();
    // The keyword must match whole, apart from case: "gh" finds the keyword "GH", but "g" does
    // not.
    return index.data(BookmarksModel::TitleRole).toString().contains(pattern, cs)
        || index.data(BookmarksModel::UrlStringRole).toString().contains(pattern, cs)
        || index.data(BookmarksModel::DescriptionRole).toString().contains(pattern, cs)
        || index.data(BookmarksModel::KeywordRole).toString().compare(pattern, cs) == 0;
}

} // namespace Kv
