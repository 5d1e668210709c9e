#include "window/closedtabsmanager.h"

#include "app/application.h"
#include "web/webtab.h"

#include <QWebEngineHistory>

namespace Kv {

void ClosedTabsManager::saveTab(WebTab *tab, int position)
{
    Application *app = Application::instance();
    if (app && app->privateBrowsing())
        return;

    // A tab that never showed anything is not worth a record.
    if (tab->url().isEmpty() && (!tab->history() || tab->history()->count() == 0))
        return;

    Tab closed;
    closed.url = tab->url();
    // The list is only shown, never stored: it keeps the title as shown.
    closed.title = tab->shownTitle();
    closed.icon = tab->icon(false);
    closed.history = tab->historyData();
    closed.position = position;
    closed.zoomLevel = tab->zoomLevel();
    addTab(closed);
}

void ClosedTabsManager::addTab(const Tab &tab)
{
    m_closedTabs.prepend(tab);
}

ClosedTabsManager::Tab ClosedTabsManager::takeLastClosedTab()
{
    return m_closedTabs.isEmpty() ? Tab() : m_closedTabs.takeFirst();
}

ClosedTabsManager::Tab ClosedTabsManager::takeTabAt(int index)
{
    if (index < 0 || index >= m_closedTabs.count())
        return Tab();
    return m_closedTabs.takeAt(index);
}

void ClosedTabsManager::clearList()
{
    m_closedTabs.clear();
}

} // namespace Kv
