#include "window/tabclosebutton.h"

#include <QIcon>
#include <QStyle>

namespace Kv {

TabCloseButton::TabCloseButton(QWidget *parent)
    : QPushButton(parent)
{
    setObjectName(QStringLiteral("tabs-closebutton"));
    QIcon icon = QIcon::fromTheme(QStringLiteral("close"));
    if (icon.isNull())
        icon = QIcon(QStringLiteral(":icons/other/close.png"));
    if (icon.availableSizes().isEmpty())
        icon = style()->standardIcon(QStyle::SP_TitleBarCloseButton);
    setIcon(icon);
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
