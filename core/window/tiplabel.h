#pragma once

#include "kelvracore_export.h"

#include <QLabel>

class QTimer;

namespace Kv {

// A label that looks like a tool tip, laid over a page to show the address
// of the hovered link. It hides half a second after it is told to, and at
// once when the pointer leaves the page.
class KELVRA_CORE_EXPORT TipLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TipLabel(QWidget *parent);

    void show(QWidget *widget);
    void hideDelayed();

    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer *m_timer;
};

} // namespace Kv
