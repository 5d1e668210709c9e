#pragma once

#include "kelvracore_export.h"
#include "window/maquettegridmanager.h"

#include <QMenu>
#include <QPointer>

namespace Kv {

class MaquetteGridItem;
class TabWidget;

// The window-template submenu of a tab space's main menu: opens the
// template editor as a tab of that tab space, and lists the templates;
// choosing one opens it as a new window. The template entries are rebuilt
// the next time the menu shows after the store changed.
class KELVRA_CORE_EXPORT MaquetteGridMenu : public QMenu
{
    Q_OBJECT

public:
    MaquetteGridMenu(TabWidget *tabWidget, QWidget *parent);

    void setTabWidget(TabWidget *tabWidget) { m_tabWidget = tabWidget; }
    MaquetteGridManager *manager() const { return m_manager; }

    void refresh();

public Q_SLOTS:
    void openMaquetteGridManager();
    void openMaquetteGrid(Kv::MaquetteGridItem *item);

private Q_SLOTS:
    void refreshIfNeeded();
    void maquetteGridChanged();
    void maquetteGridActivated();

private:
    QPointer<TabWidget> m_tabWidget;
    QPointer<MaquetteGridManager> m_manager;
    bool m_dirty = true;
};

} // namespace Kv
