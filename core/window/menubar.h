#pragma once

#include "kelvracore_export.h"

#include <QMenuBar>
#include <QPointer>

class QKeyEvent;

namespace Kv {

// A window's menu bar. Walked with the keyboard (after Alt, or once one of
// its menus was closed with Escape) it holds the keyboard, outside every tab
// space, so the space's keys would find nothing to act on. A key the bar has
// no use for gives the keyboard back to the widget that had it before the
// bar took it (or to the window's current tab space) and goes on to act
// there; the bar's own keys (the arrows, Return, Escape, the letters of its
// entries) keep walking it.
class KELVRA_CORE_EXPORT MenuBar : public QMenuBar
{
    Q_OBJECT

public:
    explicit MenuBar(QWidget *parent = nullptr);

    // True for a key the bar uses while it is walked with the keyboard.
    static bool isOwnKey(const QKeyEvent *event);

protected:
    bool event(QEvent *event) override;

private:
    void focusMoved(QWidget *old, QWidget *now);
    void giveKeyboardBack();

    QPointer<QWidget> m_keyboardOwner;
};

} // namespace Kv
