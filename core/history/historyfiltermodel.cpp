#include "history/historyfiltermodel.h"

#include "history/historyitem.h"
#include "history/historymodel.h"

#include <QApplication>
#include <QTimer>

namespace Kv {

HistoryFilterModel::HistoryFilterModel(QAbstractItemModel *parent)
    : QSortFilterProxyModel(parent)
    , m_historyModel(qobject_cast<HistoryModel *>(parent))
    , m_filterTimer(new QTimer(this))
{
    setSourceModel(parent);
    setFilterCaseSensitivity(Qt::CaseInsensitive);

    m_filterTimer->setSingleShot(true);
    m_filterTimer->setInterval(300);
    connect(m_filterTimer, &QTimer::timeout, this, &HistoryFilterModel::startFiltering);
}

void HistoryFilterModel::setFilterFixedString(const QString &pattern)
{
    m_pattern = pattern;
    m_filterTimer->start();
}

void HistoryFilterModel::startFiltering()
{
    m_filterTimer->stop();
    if (m_pattern.isEmpty()) {
        emit collapseAllItems();
        applyPattern();
        return;
    }

    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Filtering first keeps the expansion from laying out rows that the
    // pattern drops a moment later.
    applyPattern();
    emit expandAllItems();
    QApplication::restoreOverrideCursor();
}

void HistoryFilterModel::applyPattern()
{
    m_appliedPattern = m_pattern;
    // One relayout for the whole change: announced row by row, a new
    // pattern over a long expanded history would cost the views time
    // growing with the square of the rows.
    invalidate();
}

bool HistoryFilterModel::canFetchMore(const QModelIndex &parent) const
{
    return !m_fetchOnDemand && canFetchRows(parent);
}

bool HistoryFilterModel::canFetchRows(const QModelIndex &parent) const
{
    return QSortFilterProxyModel::canFetchMore(parent);
}

void HistoryFilterModel::fetchRows(const QModelIndex &parent)
{
    QSortFilterProxyModel::fetchMore(parent);
}

bool HistoryFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    if (m_appliedPattern.isEmpty())
        return true;

    // The shared model's own nodes are read directly: the filter runs over
    // every loaded row on each search.
    if (m_historyModel) {
        const HistoryItem *item = m_historyModel->itemFromIndex(sourceParent)->child(sourceRow);
        if (!item || item->isTopLevel())
            return true;
        return item->entry.urlString.contains(m_appliedPattern, Qt::CaseInsensitive)
            || item->entry.title.contains(m_appliedPattern, Qt::CaseInsensitive);
    }

    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    if (index.data(HistoryModel::IsTopLevelRole).toBool())
        return true;
    return index.data(HistoryModel::UrlStringRole)
               .toString()
               .contains(m_appliedPattern, Qt::CaseInsensitive)
        || index.data(HistoryModel::TitleRole)
               .toString()
               .contains(m_appliedPattern, Qt::CaseInsensitive);
}

} // namespace Kv
