#include "preferences/scrolledcontrolswheelfilter.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QChildEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace Kv {

ScrolledControlsWheelFilter::ScrolledControlsWheelFilter(QScrollArea *area)
    : QObject(area)
    , m_area(area)
{
    watch(area->viewport());
}

bool ScrolledControlsWheelFilter::takesWheel(const QWidget *widget)
{
    // A scroll bar is a slider too, but scrolling by the wheel is its job.
    return (qobject_cast<const QComboBox *>(widget)
               || qobject_cast<const QAbstractSpinBox *>(widget)
               || qobject_cast<const QAbstractSlider *>(widget))
        && !qobject_cast<const QScrollBar *>(widget);
}

// Every widget inside is watched, not only the controls: a page may add
// controls later, and only their parent hears of them.
void ScrolledControlsWheelFilter::watch(QWidget *widget)
{
    QList<QWidget *> widgets = widget->findChildren<QWidget *>();
    widgets.append(widget);
    for (QWidget *each : qAsConst(widgets)) {
        each->installEventFilter(this);
        keepWheelFocus(each);
    }
}

// A turn of the wheel no longer puts the keyboard on a control.
void ScrolledControlsWheelFilter::keepWheelFocus(QWidget *widget)
{
    if (takesWheel(widget) && (widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
        widget->setFocusPolicy(Qt::StrongFocus);
}

bool ScrolledControlsWheelFilter::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    // Added: watched with what it holds, though not yet a control while it
    // is being made; polished: made, so its kind is known (a child that came
    // in already polished was known when added).
    case QEvent::ChildAdded:
    case QEvent::ChildPolished:
        if (QObject *child = static_cast<QChildEvent *>(event)->child(); child->isWidgetType()) {
            if (event->type() == QEvent::ChildAdded)
                watch(static_cast<QWidget *>(child));
            else
                keepWheelFocus(static_cast<QWidget *>(child));
        }
        return false;
    case QEvent::Wheel:
        break;
    default:
        return false;
    }

    auto *control = static_cast<QWidget *>(watched);
    if (!takesWheel(control) || control->hasFocus())
        return false;

    // The nearest area that scrolls the control has the turn: the one this
    // filter belongs to unless a list inside the page holds the control.
    QWidget *viewport = m_area->viewport();
    for (QWidget *up = control->parentWidget(); up && up != viewport; up = up->parentWidget()) {
        auto *inner = qobject_cast<QAbstractScrollArea *>(up->parentWidget());
        if (inner && inner->viewport() == up) {
            viewport = up;
            break;
        }
    }
    auto *wheel = static_cast<QWheelEvent *>(event);
    QWheelEvent forwarded(QPointF(viewport->mapFromGlobal(wheel->globalPosition().toPoint())),
        wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(),
        wheel->modifiers(), wheel->phase(), wheel->inverted(), wheel->source());
    QCoreApplication::sendEvent(viewport, &forwarded);
    // Taken also where the page can scroll no further, so that the turn does
    // not reach the page a second time on its way up from the control.
    wheel->accept();
    return true;
}

} // namespace Kv
