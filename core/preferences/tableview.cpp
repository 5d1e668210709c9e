/*
 * Removes rows through the model, below the view's root index, and takes the new selection from
 * what the model holds afterwards.
 */
#include "preferences/tableview.h"

#include <QKeyEvent>

namespace Kv {

TableView::TableView(QWidget *parent)
    : QTableView(parent)
{
}

void TableView::keyPressEvent(QKeyEvent *event)
{
    if (model() && (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)) {
        event->accept();
        removeOne();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TableView::removeOne()
{
    QItemSelectionModel *selection = selectionModel();
    if (!model() || !selection)
        return;

    const int row = currentIndex().row();
    model()->removeRows(row, 1, rootIndex());

    // With rows 0 to 4, removing row 4 leaves no row 4, so row 3 is selected. A row the model
    // refused to remove is simply found again.
    QModelIndex next = model()->index(row, 0, rootIndex());
    if (!next.isValid())
        next = model()->index(row - 1, 0, rootIndex());
    selection->setCurrentIndex(next,
        QItemSelectionModel::Select | QItemSelectionModel::Current | QItemSelectionModel::Rows);
}

void TableView::removeAll()
{
    if (model())
        model()->removeRows(0, model()->rowCount(rootIndex()), rootIndex());
}

} // namespace Kv
