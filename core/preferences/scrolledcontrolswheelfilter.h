#pragma once

#include "kelvracore_export.h"

#include <QObject>

class QScrollArea;
class QWidget;

namespace Kv {

// On a page that scrolls, a turn of the wheel is meant for the page, also
// when a drop-down, a spin box or a slider passes under the pointer: such a
// control would otherwise change a setting nobody chose. It takes the wheel
// only while the keyboard is on it (a click or Tab put it there), and a turn
// no longer puts the keyboard on it. Every other turn goes to the area that
// scrolls it.
//
// Lives as a child of the scroll area and watches every control inside it,
// also those that pages add after the area was made.
class KELVRA_CORE_EXPORT ScrolledControlsWheelFilter : public QObject
{
    Q_OBJECT

public:
    explicit ScrolledControlsWheelFilter(QScrollArea *area);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QWidget *widget);
    static void keepWheelFocus(QWidget *widget);
    static bool takesWheel(const QWidget *widget);

    QScrollArea *m_area;
};

} // namespace Kv
