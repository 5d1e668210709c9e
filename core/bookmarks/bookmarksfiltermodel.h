#pragma once

#include "kelvracore_export.h"

#include <QSortFilterProxyModel>

class QTimer;

namespace Kv {

// Filters the bookmark tree by a search text, 300 ms after the last change of
// the text so that typing stays smooth on large trees. While a text is set, a
// folder stays only when something inside it matches, so the path to every
// match remains visible and nothing else does. A pinned row, the one being
// edited, stays too while the text is the same, whatever its edit makes of it.
class KELVRA_CORE_EXPORT BookmarksFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    // The source model is also the parent.
    explicit BookmarksFilterModel(QAbstractItemModel *parent);

    // The source row that stays shown until the next search text is applied
    // (an invalid index: none). Rows are not filtered again when it changes,
    // so that the row left does not vanish under the pointer.
    void setPinnedRow(const QModelIndex &sourceIndex) { m_pinned = sourceIndex; }
    // Pins the source row and shows it now, with the folders above it, though
    // the text does not match it: a node just made matches nothing yet. Rows
    // left unmatched by their edits go.
    void showPinnedRow(const QModelIndex &sourceIndex);

public Q_SLOTS:
    void setFilterFixedString(const QString &pattern);

Q_SIGNALS:
    // The rows now follow this text (empty: every row shows).
    void filterApplied(const QString &pattern);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private Q_SLOTS:
    void startFiltering();

private:
    QString m_pattern;
    // The text the rows are filtered by now; m_pattern waits for the timer.
    QString m_activePattern;
    QPersistentModelIndex m_pinned;
    QTimer *m_filterTimer;
};

} // namespace Kv
