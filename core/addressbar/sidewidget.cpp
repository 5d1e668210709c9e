/*
 * Starts at zero size and reports each layout request through sizeHintChanged() before the base
 * class handles it.
 */
#include "addressbar/sidewidget.h"

#include <QEvent>

namespace Kv {

SideWidget::SideWidget(QWidget *parent)
    : QWidget(parent)
{
    resize(0, 0);
    setCursor(Qt::ArrowCursor);
}

bool SideWidget::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest)
        emit sizeHintChanged();
    return QWidget::event(event);
}

} // namespace Kv
