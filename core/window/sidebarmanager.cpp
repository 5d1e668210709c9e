#include "window/sidebarmanager.h"

#include "app/application.h"
#include "app/settings.h"
#include "plugins/sidebarinterface.h"
#include "window/sidebar.h"
#include "window/tabstackedwidget.h"
#include "window/tabwidget.h"

#include <QAction>
#include <QMenu>

namespace Kv {

SideBarManager::SideBarManager(TabStackedWidget *parent)
    : QObject(parent)
    , m_tabStack(parent)
{
}

SideBar *SideBarManager::sideBar() const
{
    return m_sideBar;
}

void SideBarManager::createMenu(QMenu *menu)
{
    // The entries of the last build go: they were added to the tab space
    // for their shortcuts, and once taken off it the menu, which owns them,
    // deletes them as it clears.
    const QList<QAction *> old = menu->actions();
    for (QAction *action : old)
        m_tabStack->removeAction(action);
    menu->clear();

    Application *app = Application::instance();
    if (!app)
        return;

    const QHash<QString, SideBarInterface *> providers = app->sidebars();
    for (auto it = providers.cbegin(); it != providers.cend(); ++it) {
        if (!it.value())
            continue;
        QAction *action = it.value()->createMenuAction();
        if (!action)
            continue;
        // Owned by the menu, so rebuilding it does not pile actions up in
        // the provider.
        action->setParent(menu);
        action->setData(it.key());
        action->setCheckable(true);
        action->setChecked(it.key() == m_activeId);
        connect(action, &QAction::triggered, this, &SideBarManager::sShowSideBar);
        menu->addAction(action);
    }

    m_tabStack->addActions(menu->actions());
}

void SideBarManager::sShowSideBar()
{
    if (auto *action = qobject_cast<QAction *>(sender()))
        showSideBar(action->data().toString(), true);
}

void SideBarManager::showSideBar(const QString &id, bool toggle)
{
    if (id.isEmpty() || id == QLatin1String("None"))
        return;

    if (id == m_activeId && m_sideBar) {
        if (toggle)
            m_sideBar->close();
        return;
    }

    Application *app = Application::instance();
    SideBarInterface *provider = app ? app->sidebars().value(id) : nullptr;
    if (!provider) {
        // A provider that is gone (a plugin no longer loaded) leaves no
        // panel and no active id behind.
        if (m_sideBar)
            m_sideBar->close();
        else
            closeSideBar();
        return;
    }

    if (!m_sideBar)
        m_sideBar = m_tabStack->addSideBar();

    m_sideBar->setTitle(provider->title());
    m_sideBar->setWidget(provider->createSideBarWidget(qobject_cast<TabWidget *>(m_tabStack)));
    m_activeId = id;
    m_tabStack->saveSideBarSettings();
}

void SideBarManager::sideBarRemoved(const QString &id)
{
    if (id != m_activeId || !m_sideBar)
        return;
    m_sideBar->setWidget(nullptr);
    m_sideBar->close();
}

void SideBarManager::closeSideBar()
{
    m_sideBar.clear();
    m_tabStack->sideBarClosed();

    // At quit the setting keeps the panel that was open, for the next start.
    Application *app = Application::instance();
    if (app && app->isClosing())
        return;
    m_activeId.clear();
    m_tabStack->saveSideBarSettings();
}

} // namespace Kv
