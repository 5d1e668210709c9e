#include "window/tabclosebutton.h"

#include "app/application.h"

namespace Kv {

TabCloseButton::TabCloseButton(QWidget *parent)
    : QPushButton(parent)
{
    setObjectName(QStringLiteral("tabs-closebutton"));
    setIcon(Application::getAppIcon(QStringLiteral("close"), QStringLiteral("other")));
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    setFlat(true);
}

void TabCloseButton::enterEvent(QEvent *event)
{
    // Style sheets draw a hover state; a flat button does not repaint by itself.
    if (isEnabled())
        update();
    QPushButton::enterEvent(event);
}

void TabCloseButton::leaveEvent(QEvent *event)
{
    if (isEnabled())
        update();
    QPushButton::leaveEvent(event);
}

} // namespace Kv
