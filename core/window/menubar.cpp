#include "window/menubar.h"

#include "window/browserwindow.h"

#include <QApplication>
#include <QKeyEvent>

namespace Kv {

MenuBar::MenuBar(QWidget *parent)
    : QMenuBar(parent)
{
    connect(qApp, &QApplication::focusChanged, this, &MenuBar::focusMoved);
}

bool MenuBar::isOwnKey(const QKeyEvent *event)
{
    // Shift walks backwards (Shift+Tab) or types a capital; with Control,
    // Alt or Meta the key is a shortcut, and the bar's own Alt+letter
    // shortcuts work from anywhere in its window.
    const Qt::KeyboardModifiers modifiers
        = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (modifiers != Qt::NoModifier)
        return false;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Escape:
        return true;
    default:
        break;
    }
    // A letter picks the entry it underlines.
    const QString text = event->text();
    return text.size() == 1 && text.at(0).isLetterOrNumber();
}

bool MenuBar::event(QEvent *event)
{
    // The override comes before the shortcuts are looked up: with the
    // keyboard back where it was, the key finds that widget's shortcuts.
    if (event->type() == QEvent::ShortcutOverride && hasFocus()
        && !isOwnKey(static_cast<QKeyEvent *>(event)))
        giveKeyboardBack();
    return QMenuBar::event(event);
}

void MenuBar::focusMoved(QWidget *old, QWidget *now)
{
    if (now == this)
        m_keyboardOwner = old && old != this && old->window() == window() ? old : nullptr;
    else if (old == this)
        m_keyboardOwner = nullptr;
}

void MenuBar::giveKeyboardBack()
{
    // Losing the focus, the bar also stops being walked and drops its
    // highlight.
    QWidget *owner = m_keyboardOwner;
    if (owner && owner->isVisible() && owner->isEnabled()) {
        owner->setFocus(Qt::MenuBarFocusReason);
        return;
    }
    if (auto *browserWindow = qobject_cast<BrowserWindow *>(window()))
        browserWindow->focusCurrentTabsSpace();
}

} // namespace Kv
