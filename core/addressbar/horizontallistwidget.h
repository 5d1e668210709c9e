#pragma once

#include "kelvracore_export.h"

#include <QListWidget>

namespace Kv {

// A one-row strip of icons that never scrolls by the wheel and only tracks
// the pointer over its items.
class KELVRA_CORE_EXPORT HorizontalListWidget : public QListWidget
{
public:
    explicit HorizontalListWidget(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
};

} // namespace Kv
