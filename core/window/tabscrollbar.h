#pragma once

#include "kelvracore_export.h"

#include <QEasingCurve>
#include <QScrollBar>

class QPropertyAnimation;

namespace Kv {

// The horizontal scroll bar of a tab bar's scroll area. Every change of
// position is animated, longer for longer distances.
class KELVRA_CORE_EXPORT TabScrollBar : public QScrollBar
{
    Q_OBJECT

public:
    explicit TabScrollBar(QWidget *parent = nullptr);

    bool isScrolling() const;
    void animateToValue(int to, QEasingCurve::Type type = QEasingCurve::OutQuad);
    // Stops a running slide and shows the value at once.
    void jumpToValue(int to);

    // Milliseconds a scroll over the given distance takes: 200 to 1500.
    static int animationDuration(int distance);

private:
    QPropertyAnimation *m_animation;
};

} // namespace Kv
