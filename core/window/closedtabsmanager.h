#pragma once

#include "kelvracore_export.h"

#include <QByteArray>
#include <QIcon>
#include <QList>
#include <QString>
#include <QUrl>

namespace Kv {

class WebTab;

// The tabs closed in one tab space, newest first, so that a closed tab can be
// opened again with its page history, at its old place and zoom. Kept in
// memory only; it goes with its tab space.
class KELVRA_CORE_EXPORT ClosedTabsManager
{
public:
    struct Tab
    {
        QUrl url;
        QString title;
        QIcon icon;
        QByteArray history;
        // -1 in an empty record: nothing was taken.
        int position = -1;
        int zoomLevel = 0;
    };

    ClosedTabsManager() = default;

    void saveTab(WebTab *tab, int position);
    // The newest record, removed from the list; an empty record when none.
    Tab takeLastClosedTab();
    // The record at index (0 = newest), removed; an empty record when none.
    Tab takeTabAt(int index);
    void clearList();
    QList<Tab> allClosedTabs() const { return m_closedTabs; }
    int count() const { return m_closedTabs.count(); }

    // Adds a record as the newest; saveTab() fills one from a live tab.
    void addTab(const Tab &tab);

private:
    QList<Tab> m_closedTabs;
};

} // namespace Kv
