#pragma once

#include "kelvracore_export.h"
#include "window/toolbutton.h"

namespace Kv {

class MainTabBar;
class TabWidget;

// The new-tab button of a tab space: a click opens an empty tab, a middle
// click opens the selection's text as an address, the wheel scrolls the
// strip and dropped links open in new tabs.
class KELVRA_CORE_EXPORT AddTabButton : public ToolButton
{
    Q_OBJECT

public:
    AddTabButton(TabWidget *tabWidget, MainTabBar *tabBar);

protected:
    void wheelEvent(QWheelEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    MainTabBar *m_tabBar;
    TabWidget *m_tabWidget;
};

} // namespace Kv
