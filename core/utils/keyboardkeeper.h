#pragma once

#include <QPointer>
#include <QWidget>

namespace Kv {

// Keeps the keyboard where it was while widgets are moved about: a widget
// that moves to another parent loses the keyboard, and the toolkit would pass
// it down the focus chain, perhaps into another tab space. Made before the
// move with the part of the window that may lose the keyboard; when it goes,
// the widget inside that part that had the keyboard takes it back.
class KeyboardKeeper
{
public:
    explicit KeyboardKeeper(QWidget *scope)
    {
        QWidget *focus = scope->window()->focusWidget();
        if (focus && (focus == scope || scope->isAncestorOf(focus)))
            m_keys = focus;
    }

    ~KeyboardKeeper()
    {
        if (m_keys && m_keys->window()->focusWidget() != m_keys)
            m_keys->setFocus(Qt::OtherFocusReason);
    }

    KeyboardKeeper(const KeyboardKeeper &) = delete;
    KeyboardKeeper &operator=(const KeyboardKeeper &) = delete;

private:
    QPointer<QWidget> m_keys;
};

} // namespace Kv
