#include "window/toolbutton.h"

#include <QMenu>
#include <QMouseEvent>

namespace Kv {

ToolButton::ToolButton(QWidget *parent)
    : QToolButton(parent)
{
    setMinimumWidth(16);
}

void ToolButton::setShowMenuInside(bool inside)
{
    m_showMenuInside = inside;
}

void ToolButton::showButtonMenu()
{
    QMenu *buttonMenu = menu();
    if (!buttonMenu)
        return;

    emit aboutToShowMenu();
    QPoint pos = mapToGlobal(rect().bottomLeft());
    if (m_showMenuInside)
        pos = mapToGlobal(rect().bottomRight()) - QPoint(buttonMenu->sizeHint().width(), 0);
    setDown(true);
    buttonMenu->exec(pos);
    setDown(false);
    emit aboutToHideMenu();
}

void ToolButton::mousePressEvent(QMouseEvent *event)
{
    // An instant-popup menu is opened here so that it can be placed and so
    // that its owner hears of it before it shows.
    if (event->button() == Qt::LeftButton && menu() && popupMode() == QToolButton::InstantPopup) {
        showButtonMenu();
        event->accept();
        return;
    }
    QToolButton::mousePressEvent(event);
}

void ToolButton::mouseReleaseEvent(QMouseEvent *event)
{
    const bool inside = rect().contains(event->pos());
    if (inside && event->button() == Qt::MiddleButton && isEnabled()) {
        emit middleMouseClicked();
        event->accept();
        return;
    }
    if (inside && event->button() == Qt::LeftButton && isEnabled()
        && event->modifiers() == Qt::ControlModifier) {
        emit controlClicked();
        setDown(false);
        event->accept();
        return;
    }
    QToolButton::mouseReleaseEvent(event);
}

void ToolButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    QToolButton::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}

} // namespace Kv
