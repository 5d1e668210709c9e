/*
 * Draws a tool-tip-styled label that is shown for a given widget and watches that widget's events
 * through an event filter. A single-shot timer delays the requested hide, while leaving, scrolling
 * or deactivating the window hides the label directly.
 */
#include "window/tiplabel.h"

#include <QEvent>
#include <QStyleOptionFrame>
#include <QStylePainter>
#include <QTimer>
#include <QToolTip>

namespace Kv {

TipLabel::TipLabel(QWidget *parent)
    : QLabel(parent, Qt::ToolTip)
    , m_timer(new QTimer(this))
{
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setPalette(QToolTip::palette());
    // Themes give the label their own tooltip look by this name.
    setObjectName(QStringLiteral("statusbar-tiplabel"));
    ensurePolished();
    setFrameStyle(QFrame::NoFrame);
    setMargin(3);

    m_timer->setSingleShot(true);
    m_timer->setInterval(500);
    connect(m_timer, &QTimer::timeout, this, &QWidget::hide);
}

void TipLabel::show(QWidget *widget)
{
    // Cancels a hide still pending from hideDelayed(), which would otherwise take the newly shown
    // label away within 500 ms.
    m_timer->stop();
    widget->installEventFilter(this);
    QLabel::show();
}

void TipLabel::hideDelayed()
{
    m_timer->start();
}

bool TipLabel::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Leave:
    case QEvent::WindowDeactivate:
    case QEvent::Wheel:
        hide();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        if (watched == this)
            hide();
        break;
    default:
        break;
    }
    // Returning false lets the watched widget still handle the event.
    return false;
}

void TipLabel::paintEvent(QPaintEvent *event)
{
    QStylePainter painter(this);
    QStyleOptionFrame option;
    option.initFrom(this);
    painter.drawPrimitive(QStyle::PE_PanelTipLabel, option);
    // The painter must be finished before QLabel opens its own on the same widget to draw the text
    // over the panel.
    painter.end();

    QLabel::paintEvent(event);
}

} // namespace Kv
