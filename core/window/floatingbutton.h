#pragma once

#include "kelvracore_export.h"

#include <QPointer>
#include <QPushButton>

class QPropertyAnimation;

namespace Kv {

class RootFloatingButton;

// One action button of the floating button (back, home, new tab, ...). It
// lives in the window beside its root, moves by animation when the root
// fans the buttons out or lines them up, and can be dragged onto another
// action button to swap their places in the order.
class KELVRA_CORE_EXPORT FloatingButton : public QPushButton
{
    Q_OBJECT

public:
    FloatingButton(RootFloatingButton *root, const QString &name, const QString &toolTip);
    ~FloatingButton() override;

    int index() const { return m_index; }
    void setIndex(int index) { m_index = index; }

    // Slides to target over duration ms; mouse events pass through while it
    // moves, so a click never hits a button in flight.
    void moveButton(const QPoint &target, int duration, bool hide);
    bool isMoving() const { return !m_animation.isNull(); }
    // Where the button is, or where the move under way takes it.
    QPoint restingPosition() const;
    // Puts the button at target at once, ending a move under way.
    void place(const QPoint &target);

Q_SIGNALS:
    void isClicked();
    void statusChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void dropAt(const QPoint &globalPos);

    int m_index = 0;
    bool m_moved = false;
    QPoint m_pressPosition;
    QPoint m_oldPosition;
    QWidget *m_area;
    QPointer<QPropertyAnimation> m_animation;
};

} // namespace Kv
