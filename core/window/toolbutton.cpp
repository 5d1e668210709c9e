/*
 * Adds to QToolButton a menu opened by the button itself, a strip of state images and extra click
 * signals. A press either opens the menu at once or, in delayed mode, starts a single-shot timer
 * that opens it unless a release or double click stops it first. Both roads end in showMenu(), and
 * the menu's closing comes back through menuAboutToHide(), which raises the button. The option
 * flags decide whether paintEvent() draws the strip or leaves it to the base class.
 */
#include "window/toolbutton.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionToolButton>

namespace Kv {

ToolButton::ToolButton(QWidget *parent)
    : QToolButton(parent)
{
    setMinimumWidth(16);

    QStyleOptionToolButton option;
    initStyleOption(&option);
    m_pressTimer.setSingleShot(true);
    m_pressTimer.setInterval(style()->styleHint(QStyle::SH_ToolButton_PopupDelay, &option, this));
    connect(&m_pressTimer, &QTimer::timeout, this, &ToolButton::showMenu);
}

void ToolButton::setMultiIcon(const QImage &image)
{
    m_options |= MultiIconOption;
    m_multiIcon = image;
    // The four state images are stacked, so the button takes a quarter of the strip's height: a 16
    // by 64 strip gives a 16 by 16 button.
    setFixedSize(m_multiIcon.width(), m_multiIcon.height() / 4);
    update();
}

void ToolButton::setIcon(const QIcon &icon)
{
    if (m_options.testFlag(MultiIconOption)) {
        m_options.setFlag(MultiIconOption, false);
        setFixedSize(sizeHint());
    }
    QToolButton::setIcon(icon);
}

void ToolButton::setThemeIcon(const QString &name)
{
    m_themeIcon = name;
    // The class's own setIcon() also ends strip mode. A name the theme lacks gives a null icon, so
    // the fallback has to be set after the theme name.
    setIcon(QIcon::fromTheme(name));
}

void ToolButton::setFallbackIcon(const QIcon &icon)
{
    if (QToolButton::icon().isNull())
        setIcon(icon);
}

void ToolButton::setMenu(QMenu *menu)
{
    if (m_menu && menu)
        disconnect(m_menu, &QMenu::aboutToHide, this, &ToolButton::menuAboutToHide);
    m_menu = menu;
    if (m_menu)
        connect(m_menu, &QMenu::aboutToHide, this, &ToolButton::menuAboutToHide);
}

void ToolButton::setShowMenuInside(bool inside)
{
    m_options.setFlag(MenuInside, inside);
}

void ToolButton::setToolBarButtonLook(bool on)
{
    m_options.setFlag(ToolBarLook, on);
    if (on) {
        QStyleOption option;
        option.initFrom(this);
        const int size = style()->pixelMetric(QStyle::PM_ToolBarIconSize, &option, this);
        setIconSize(QSize(size, size));
    }
    setProperty("toolbar-look", on);
    // Style sheet rules that select on a dynamic property are matched again only when the widget
    // is polished anew.
    style()->unpolish(this);
    style()->polish(this);
}

void ToolButton::menuAboutToHide()
{
    setDown(false);
    emit aboutToHideMenu();
}

void ToolButton::showMenu()
{
    if (!m_menu || m_menu->isVisible())
        return;

    // Owners fill the menu here, before it is measured.
    emit aboutToShowMenu();

    QPoint pos;
    if (m_options.testFlag(MenuInside)) {
        // The menu has no final size before it is shown, so its size hint counts: a corner at x
        // 799 and a 200 wide menu give 599.
        pos = mapToGlobal(rect().bottomRight());
        if (QApplication::layoutDirection() == Qt::RightToLeft)
            pos.setX(pos.x() - width());
        else
            pos.setX(pos.x() - m_menu->sizeHint().width());
    } else {
        pos = mapToGlobal(rect().bottomLeft());
    }
    m_menu->popup(pos);
}

void ToolButton::mousePressEvent(QMouseEvent *event)
{
    if (popupMode() == QToolButton::DelayedPopup)
        m_pressTimer.start();

    const bool instant
        = event->button() == Qt::LeftButton && m_menu && popupMode() == QToolButton::InstantPopup;
    if (instant || (event->button() == Qt::RightButton && m_menu)) {
        setDown(true);
        showMenu();
        return;
    }
    QToolButton::mousePressEvent(event);
}

void ToolButton::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressTimer.stop();

    const bool inside = rect().contains(event->pos());
    if (inside && event->button() == Qt::MiddleButton) {
        emit middleMouseClicked();
        // The base class does not see this release, so the button is raised here and clicked() is
        // not emitted.
        setDown(false);
        return;
    }
    if (inside && event->button() == Qt::LeftButton && event->modifiers() == Qt::ControlModifier) {
        emit controlClicked();
        setDown(false);
        return;
    }
    QToolButton::mouseReleaseEvent(event);
}

void ToolButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    QToolButton::mouseDoubleClickEvent(event);
    // The base handler passes a double click on as a press, which may start the timer again, so it
    // is stopped afterwards.
    m_pressTimer.stop();
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}

void ToolButton::contextMenuEvent(QContextMenuEvent *event)
{
    // The right press has already opened the menu.
    if (m_menu) {
        event->accept();
        return;
    }
    QToolButton::contextMenuEvent(event);
}

void ToolButton::paintEvent(QPaintEvent *event)
{
    if (!m_options.testFlag(MultiIconOption)) {
        QToolButton::paintEvent(event);
        return;
    }

    const int h = m_multiIcon.height() / 4;
    const int w = m_multiIcon.width();
    int row = 0;
    // The first match wins: disabled outranks pressed, and pressed outranks hovered.
    if (!isEnabled())
        row = 3;
    else if (isDown())
        row = 2;
    else if (underMouse())
        row = 1;

    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), m_multiIcon, QRect(0, row * h, w, h));
}

} // namespace Kv
