/*
 * Moves a horizontal scroll bar by animating its value property, or at once on request; both ways
 * stop the running slide first.
 */
#include "window/tabscrollbar.h"

#include <QPropertyAnimation>

namespace Kv {

TabScrollBar::TabScrollBar(QWidget *parent)
    : QScrollBar(Qt::Horizontal, parent)
    , m_animation(new QPropertyAnimation(this, "value", this))
{
}

bool TabScrollBar::isScrolling() const
{
    return m_animation->state() == QPropertyAnimation::Running;
}

int TabScrollBar::animationDuration(int distance)
{
    // Half a millisecond per unit plus 200, capped at 1500: 300 units take 350 ms, 2600 or more
    // take 1500.
    const int half = qAbs(distance) / 2;
    return half <= 1300 ? half + 200 : 1500;
}

void TabScrollBar::jumpToValue(int to)
{
    // Otherwise the slide's next step would overwrite the value.
    m_animation->stop();
    setValue(qBound(minimum(), to, maximum()));
}

void TabScrollBar::animateToValue(int to, QEasingCurve::Type type)
{
    // A new request retargets from where the running animation is now.
    m_animation->stop();
    m_animation->setEasingCurve(type);

    // Clamped first, so the duration fits the distance really travelled.
    const int target = qBound(minimum(), to, maximum());
    m_animation->setDuration(animationDuration(target - value()));
    m_animation->setStartValue(value());
    m_animation->setEndValue(target);
    m_animation->start();
}

} // namespace Kv
