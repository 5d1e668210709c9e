#include "history/historytreeview.h"

#include "app/application.h"
#include "history/history.h"
#include "history/historyfiltermodel.h"
#include "history/historymodel.h"
#include "utils/iconprovider.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSet>
#include <QTimer>

namespace Kv {

HistoryTreeView::HistoryTreeView(QWidget *parent, History *history)
    : QTreeView(parent)
    , m_history(history ? history : Application::instance()->history())
    , m_filter(new HistoryFilterModel(m_history->model()))
    , m_fetchTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("history-tree"));
    m_filter->setFetchOnDemand(true);
    setModel(m_filter);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    header()->resizeSection(0, 250);
    header()->resizeSection(1, 260);

    // The filter belongs to this tree, not to the shared model it sits on.
    connect(this, &QObject::destroyed, m_filter, &QObject::deleteLater);
    connect(m_filter, &HistoryFilterModel::expandAllItems, this, [this] {
        expandAll();
        scheduleFetch();
    });
    connect(m_filter, &HistoryFilterModel::collapseAllItems, this, &QTreeView::collapseAll);

    m_fetchTimer->setSingleShot(true);
    m_fetchTimer->setInterval(0);
    connect(m_fetchTimer, &QTimer::timeout, this, &HistoryTreeView::fetchVisibleRows);
    connect(this, &QTreeView::expanded, this, &HistoryTreeView::scheduleFetch);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &HistoryTreeView::scheduleFetch);
    connect(m_filter, &QAbstractItemModel::layoutChanged, this, &HistoryTreeView::scheduleFetch);
    connect(m_filter, &QAbstractItemModel::rowsRemoved, this, &HistoryTreeView::scheduleFetch);
    connect(m_filter, &QAbstractItemModel::modelReset, this, &HistoryTreeView::scheduleFetch);
}

QUrl HistoryTreeView::selectedUrl() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.size() != 1)
        return QUrl();
    return rows.first().data(HistoryModel::UrlRole).toUrl();
}

bool HistoryTreeView::isFetching() const
{
    return m_fetchTimer->isActive();
}

void HistoryTreeView::search(const QString &string)
{
    m_filter->setFilterFixedString(string);
}

void HistoryTreeView::removeSelectedItems()
{
    HistoryModel *model = m_history->model();
    QList<int> ids;
    QList<QPair<qint64, qint64>> ranges;
    QList<QPersistentModelIndex> buckets;

    const QModelIndexList rows = selectionModel()->selectedRows();
    // Rows of a bucket that goes whole go with it.
    QSet<int> wholeBuckets;
    for (const QModelIndex &index : rows) {
        if (index.data(HistoryModel::IsTopLevelRole).toBool())
            wholeBuckets.insert(index.row());
    }
    for (const QModelIndex &index : rows) {
        if (index.data(HistoryModel::IsTopLevelRole).toBool()) {
            // Every row of the bucket's range goes, also rows the search
            // hides and rows not read yet.
            ranges.append({ index.data(HistoryModel::StartTimestampRole).toLongLong(),
                index.data(HistoryModel::EndTimestampRole).toLongLong() });
            // The filter shows the shared model's buckets, in its order,
            // whether it searches or not.
            buckets.append(QPersistentModelIndex(model->index(index.row(), 0)));
        } else if (!wholeBuckets.contains(index.parent().row())) {
            ids.append(index.data(HistoryModel::IdRole).toInt());
        }
    }

    // Whole buckets leave the tree in one step each, before their rows
    // leave the table: row by row, a large bucket would keep the views busy
    // for seconds. Their rows then leave the table on a thread of its own,
    // so the window never waits for a large bucket; should that fail, the
    // tree is read again and shows the table as it is.
    model->removeTopLevelIndexes(buckets);
    if (!ids.isEmpty())
        m_history->deleteHistoryEntry(ids);
    for (const auto &range : qAsConst(ranges))
        m_history->deleteTimeRange(range.first, range.second);
}

QModelIndex HistoryTreeView::entryAt(const QPoint &pos) const
{
    if (selectionModel()->selectedRows().size() != 1)
        return QModelIndex();
    const QModelIndex index = indexAt(pos);
    if (!index.isValid() || index.data(HistoryModel::IsTopLevelRole).toBool())
        return QModelIndex();
    return index;
}

void HistoryTreeView::mousePressEvent(QMouseEvent *event)
{
    QTreeView::mousePressEvent(event);

    const QModelIndex index = entryAt(event->pos());
    if (!index.isValid())
        return;
    const QUrl url = index.data(HistoryModel::UrlRole).toUrl();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (event->buttons() == Qt::MiddleButton) {
        emit urlCtrlActivated(url);
    } else if (event->buttons() == Qt::LeftButton) {
        if (modifiers == Qt::ControlModifier)
            emit urlCtrlActivated(url);
        else if (modifiers == Qt::ShiftModifier)
            emit urlShiftActivated(url);
    }
}

void HistoryTreeView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTreeView::mouseDoubleClickEvent(event);

    const QModelIndex index = entryAt(event->pos());
    if (!index.isValid() || event->buttons() != Qt::LeftButton)
        return;
    const QUrl url = index.data(HistoryModel::UrlRole).toUrl();
    if (event->modifiers() == Qt::ShiftModifier)
        emit urlShiftActivated(url);
    else if (event->modifiers() == Qt::NoModifier)
        emit urlActivated(url);
}

void HistoryTreeView::keyPressEvent(QKeyEvent *event)
{
    QTreeView::keyPressEvent(event);

    if (selectionModel()->selectedRows().size() != 1)
        return;
    const QModelIndex index = selectionModel()->selectedRows().first();
    const bool bucket = index.data(HistoryModel::IsTopLevelRole).toBool();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;

    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (bucket && modifiers == Qt::NoModifier) {
            setExpanded(index, !isExpanded(index));
            break;
        }
        if (modifiers == Qt::NoModifier)
            emit urlActivated(selectedUrl());
        else if (modifiers == Qt::ShiftModifier)
            emit urlShiftActivated(selectedUrl());
        else if (modifiers == Qt::ControlModifier)
            emit urlCtrlActivated(selectedUrl());
        break;
    case Qt::Key_Delete:
        removeSelectedItems();
        // Handled once: the view selects a neighbour next, which a second
        // handling by the manager would delete too.
        event->accept();
        return;
    default:
        break;
    }
}

void HistoryTreeView::contextMenuEvent(QContextMenuEvent *event)
{
    emit contextMenuRequested(viewport()->mapToGlobal(event->pos()));
}

void HistoryTreeView::drawRow(
    QPainter *painter, const QStyleOptionViewItem &options, const QModelIndex &index) const
{
    // Site icons are looked up once, when a row is first painted.
    if (index.isValid() && !index.data(HistoryModel::IsTopLevelRole).toBool()
        && index.data(HistoryModel::IconRole).value<QIcon>().isNull()) {
        const QUrl url = index.data(HistoryModel::UrlRole).toUrl();
        m_filter->setData(index.sibling(index.row(), 0), IconProvider::iconForUrl(url, false),
            HistoryModel::IconRole);
    }
    QTreeView::drawRow(painter, options, index);
}

void HistoryTreeView::resizeEvent(QResizeEvent *event)
{
    QTreeView::resizeEvent(event);
    scheduleFetch();
}

void HistoryTreeView::scheduleFetch()
{
    m_fetchTimer->start();
}

void HistoryTreeView::fetchVisibleRows()
{
    QElapsedTimer slice;
    slice.start();
    const int bottom = viewport()->height();
    bool fetched;
    do {
        fetched = false;
        for (int row = 0; row < m_filter->rowCount(); ++row) {
            const QModelIndex bucket = m_filter->index(row, 0);
            if (!isExpanded(bucket) || !m_filter->canFetchRows(bucket))
                continue;
            const int count = m_filter->rowCount(bucket);
            const QModelIndex last = count > 0 ? m_filter->index(count - 1, 0, bucket) : bucket;
            // Rows still to read come after the last one shown; below the
            // viewport they can wait until the user scrolls there.
            if (visualRect(last).top() > bottom)
                break;
            m_filter->fetchRows(bucket);
            fetched = true;
            break;
        }
    } while (fetched && slice.elapsed() < 15);
    if (fetched)
        scheduleFetch();
}

} // namespace Kv
