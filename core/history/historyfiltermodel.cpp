#include "history/historyfiltermodel.h"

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
    if (!m_historyModel) {
        m_appliedPattern = m_pattern;
        // One relayout for the whole change: announced row by row, a new
        // pattern over a long expanded history would cost the views time
        // growing with the square of the rows.
        invalidate();
        return;
    }
    if (m_pattern == m_appliedPattern)
        return;
    m_appliedPattern = m_pattern;
    HistoryModel *previous = m_search;
    m_search = m_pattern.isEmpty() ? nullptr : new HistoryModel(m_historyModel, m_pattern, this);
    setSourceModel(m_search ? m_search : m_historyModel);
    delete previous;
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

    // A search model holds the matching rows only.
    if (m_historyModel)
        return true;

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
