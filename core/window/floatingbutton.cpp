#include "window/floatingbutton.h"

#include "window/rootfloatingbutton.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QMouseEvent>
#include <QPropertyAnimation>

namespace Kv {

FloatingButton::FloatingButton(RootFloatingButton *root, const QString &name, const QString &toolTip)
    : QPushButton(root->parentWidget())
    , m_area(root->parentWidget())
{
    setObjectName(name);
    setToolTip(toolTip);
    setFixedSize(48, 48);
    setIconSize(QSize(48, 48));
    setFlat(true);
    // A click acts on a tab space and leaves the keyboard where it was, so
    // typing and the space's keys go on working.
    setFocusPolicy(Qt::NoFocus);

    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(4.0);
    shadow->setOffset(0, 2.0);
    setGraphicsEffect(shadow);

    hide();
}

FloatingButton::~FloatingButton()
{
    // Moves, the one running and stopped ones waiting for their deletion,
    // would otherwise end with the widget's children, after this object's
    // members are gone, and their handlers read them.
    qDeleteAll(findChildren<QPropertyAnimation *>(QString(), Qt::FindDirectChildrenOnly));
}

void FloatingButton::moveButton(const QPoint &target, int duration, bool hide)
{
    // A newer move wins: the older one must not hide the button at its end.
    if (m_animation)
        m_animation->stop();

    if (isHidden())
        show();
    raise();
    setAttribute(Qt::WA_TransparentForMouseEvents, true);

    auto *animation = new QPropertyAnimation(this, "geometry", this);
    animation->setDuration(duration);
    animation->setStartValue(QRect(pos(), size()));
    animation->setEndValue(QRect(target, size()));
    connect(animation, &QPropertyAnimation::finished, this, [this, hide] {
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
        if (hide)
            this->hide();
    });
    connect(animation, &QObject::destroyed, this, [this] {
        // Stopped before its end: the next move or nothing takes over.
        if (!m_animation)
            setAttribute(Qt::WA_TransparentForMouseEvents, false);
    });
    m_animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QPoint FloatingButton::restingPosition() const
{
    return m_animation ? m_animation->endValue().toRect().topLeft() : pos();
}

void FloatingButton::place(const QPoint &target)
{
    if (m_animation)
        m_animation->stop();
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    move(target);
    show();
}

void FloatingButton::mousePressEvent(QMouseEvent *event)
{
    m_pressPosition = event->pos();
    m_oldPosition = pos();
    QPushButton::mousePressEvent(event);
}

void FloatingButton::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || !m_area)
        return;

    QPoint target = mapToParent(event->pos() - m_pressPosition);
    target.setX(qBound(0, target.x(), qMax(0, m_area->width() - width())));
    target.setY(qBound(0, target.y(), qMax(0, m_area->height() - height())));
    move(target);
    m_moved = true;
}

void FloatingButton::mouseReleaseEvent(QMouseEvent *event)
{
    // The base handler would emit clicked() for a drag as well.
    setDown(false);

    const bool moved = m_moved;
    m_moved = false;
    if (moved) {
        dropAt(event->globalPos());
        return;
    }
    if (event->button() == Qt::LeftButton)
        emit isClicked();
}

void FloatingButton::dropAt(const QPoint &globalPos)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    QWidget *under = QApplication::widgetAt(globalPos);
    setAttribute(Qt::WA_TransparentForMouseEvents, false);

    auto *other = qobject_cast<FloatingButton *>(under);
    if (other && other != this && other->parentWidget() == parentWidget()) {
        const int index = other->index();
        other->setIndex(m_index);
        m_index = index;
        move(other->pos());
        other->moveButton(m_oldPosition, 200, false);
        emit statusChanged();
    } else if (under) {
        moveButton(m_oldPosition, 200, false);
    }
    // Dropped outside every window: it stays where it was let go.
}

} // namespace Kv
