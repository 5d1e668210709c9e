#pragma once

#include "kelvracore_export.h"

#include <QTreeView>
#include <QUrl>

class QTimer;

namespace Kv {

class History;
class HistoryFilterModel;

// The tree of the history manager: the shared history model seen through a
// search filter of its own. It reads the rows of an expanded bucket only as
// far as the view shows them, and a batch more when the user scrolls down,
// so a long history opens and searches quickly.
class KELVRA_CORE_EXPORT HistoryTreeView : public QTreeView
{
    Q_OBJECT

public:
    // The history defaults to the application's store.
    explicit HistoryTreeView(QWidget *parent = nullptr, History *history = nullptr);

    // The address of the one selected entry; empty for a bucket or when not
    // exactly one row is selected.
    QUrl selectedUrl() const;
    HistoryFilterModel *filterModel() const { return m_filter; }
    // Whether rows of expanded buckets are still being read.
    bool isFetching() const;

public Q_SLOTS:
    void search(const QString &string);
    void removeSelectedItems();

Q_SIGNALS:
    void urlActivated(const QUrl &url);
    void urlCtrlActivated(const QUrl &url);
    void urlShiftActivated(const QUrl &url);
    void contextMenuRequested(const QPoint &point);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void drawRow(QPainter *painter, const QStyleOptionViewItem &options,
        const QModelIndex &index) const override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Reads further rows of expanded buckets while their end shows in the
    // viewport; works in short slices so that the view stays responsive.
    void fetchVisibleRows();
    void scheduleFetch();
    // The one selected entry under the event's position, or an invalid index.
    QModelIndex entryAt(const QPoint &pos) const;

    History *m_history;
    HistoryFilterModel *m_filter;
    QTimer *m_fetchTimer;
};

} // namespace Kv
