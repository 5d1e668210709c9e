/*
 * Sets up an icon list without focus, vertical scroll bar or selection rectangle, and filters its
 * pointer and wheel input.
 */
#include "addressbar/horizontallistwidget.h"

#include <QMouseEvent>

namespace Kv {

HorizontalListWidget::HorizontalListWidget(QWidget *parent)
    : QListWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setViewMode(QListView::IconMode);
    setSelectionRectVisible(false);
}

void HorizontalListWidget::mousePressEvent(QMouseEvent *event)
{
    QListWidget::mousePressEvent(event);
}

void HorizontalListWidget::mouseReleaseEvent(QMouseEvent *event)
{
    QListWidget::mouseReleaseEvent(event);
}

void HorizontalListWidget::mouseMoveEvent(QMouseEvent *event)
{
    // Moves over empty space stop here, so the view does not react to them.
    if (!itemAt(event->pos()))
        return;
    QListView::mouseMoveEvent(event);
}

void HorizontalListWidget::wheelEvent(QWheelEvent *event)
{
    // The event stays accepted, so the parent does not scroll either.
    Q_UNUSED(event)
}

} // namespace Kv
