#pragma once

#include "kelvracore_export.h"

#include <QToolButton>

namespace Kv {

// A tool button that also reports middle clicks, Control clicks and double
// clicks, and can open its menu inside its own right edge. The tab strips,
// their scroll arrows and the tab space's corner buttons are built from it.
class KELVRA_CORE_EXPORT ToolButton : public QToolButton
{
    Q_OBJECT

public:
    explicit ToolButton(QWidget *parent = nullptr);

    // Opens the menu to the left of the button's bottom-right corner instead
    // of below its left edge, so a menu of a button at a window's right edge
    // stays inside the window.
    void setShowMenuInside(bool inside);
    bool showMenuInside() const { return m_showMenuInside; }

Q_SIGNALS:
    void middleMouseClicked();
    void controlClicked();
    void doubleClicked();
    void aboutToShowMenu();
    void aboutToHideMenu();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void showButtonMenu();

    bool m_showMenuInside = false;
};

} // namespace Kv
