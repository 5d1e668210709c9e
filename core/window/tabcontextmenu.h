#pragma once

#include "kelvracore_export.h"

#include <QMenu>
#include <QPointer>

namespace Kv {

class TabWidget;
class WebTab;

// The context menu of a tab strip, built fresh for one exec. On a tab it
// offers the tab's commands, on the empty strip a new tab and the commands
// for the whole space. It only pins and mutes by itself; everything else is
// a signal with the clicked tab's index, wired to the tab space.
class KELVRA_CORE_EXPORT TabContextMenu : public QMenu
{
    Q_OBJECT

public:
    enum Option { ShowCloseOtherTabsActions = 4, ShowDetachTabAction = 8 };
    Q_DECLARE_FLAGS(Options, Option)

    TabContextMenu(int index, TabWidget *tabWidget, Options options);

Q_SIGNALS:
    void reloadTab(int index);
    void stopTab(int index);
    void tabCloseRequested(int index);
    void closeAllButCurrent(int index);
    void closeToRight(int index);
    void closeToLeft(int index);
    void duplicateTab(int index);
    void detachTab(int index);
    void loadTab(int index);
    void unloadTab(int index);

private Q_SLOTS:
    void reloadTab() { emit reloadTab(m_clickedTab); }
    void stopTab() { emit stopTab(m_clickedTab); }
    void closeTab() { emit tabCloseRequested(m_clickedTab); }
    void duplicateTab() { emit duplicateTab(m_clickedTab); }
    void detachTab() { emit detachTab(m_clickedTab); }
    void loadTab() { emit loadTab(m_clickedTab); }
    void unloadTab() { emit unloadTab(m_clickedTab); }
    void pinTab();
    void muteTab();
    void closeAllButCurrent();
    void closeToRight();
    void closeToLeft();

private:
    bool confirm(const QString &text);
    void init();
    void addBookmarkAllTabsAction();
    WebTab *clickedWebTab() const;

    int m_clickedTab;
    // The tab space may go while the menu or its question box is open;
    // then no entry does anything.
    QPointer<TabWidget> m_tabWidget;
    Options m_options;
};

} // namespace Kv

Q_DECLARE_OPERATORS_FOR_FLAGS(Kv::TabContextMenu::Options)
