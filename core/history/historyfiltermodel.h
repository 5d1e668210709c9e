#pragma once

#include "kelvracore_export.h"

#include <QSortFilterProxyModel>

class QTimer;

namespace Kv {

class HistoryModel;

// The search filter one history tree puts over the shared history model.
// Buckets always stay; an entry stays when the pattern occurs in its title
// or address, ignoring case. The pattern is applied 300 ms after the last
// change, so typing does not filter on every keystroke.
//
// Over the shared model a pattern is a search model of its own (see
// HistoryModel), which the filter shows instead of the shared model until
// the pattern is cleared: filtering the rows the shared model holds would
// cost the window time growing with every row a search ever read.
class KELVRA_CORE_EXPORT HistoryFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit HistoryFilterModel(QAbstractItemModel *parent);

    QString pattern() const { return m_pattern; }

    // When set, views cannot make the filter read rows on their own: the
    // owner reads them with fetchRows() where they show. A view that
    // expands every bucket would otherwise read a batch for each of them.
    void setFetchOnDemand(bool onDemand) { m_fetchOnDemand = onDemand; }
    bool canFetchMore(const QModelIndex &parent) const override;
    bool canFetchRows(const QModelIndex &parent) const;
    void fetchRows(const QModelIndex &parent);

public Q_SLOTS:
    void setFilterFixedString(const QString &pattern);
    // Applies the pending pattern now.
    void startFiltering();

Q_SIGNALS:
    void expandAllItems();
    void collapseAllItems();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    void applyPattern();

    HistoryModel *m_historyModel;
    // The search shown while a pattern is applied.
    HistoryModel *m_search = nullptr;
    QString m_pattern;
    QString m_appliedPattern;
    QTimer *m_filterTimer;
    bool m_fetchOnDemand = false;
};

} // namespace Kv
