#pragma once

#include "kelvracore_export.h"

#include <QMenu>
#include <QPointer>
#include <QUrl>

namespace Kv {

class TabWidget;

// The "History" menu of a tab space's main menu: back, forward and home for
// the tab space's current tab, the history manager, the latest visits, and
// two sub-menus filled when they open, the most visited pages and the tab
// space's closed tabs. Everything it opens goes to the tab space it serves;
// once that tab space is gone the menu does nothing.
class KELVRA_CORE_EXPORT HistoryMenu : public QMenu
{
    Q_OBJECT

public:
    explicit HistoryMenu(QWidget *parent = nullptr);

    void setTabWidget(TabWidget *tabWidget);
    TabWidget *tabWidget() const { return m_tabWidget; }

    QMenu *mostVisitedMenu() const { return m_menuMostVisited; }
    QMenu *closedTabsMenu() const { return m_menuClosedTabs; }

    // A title as the menu shows it: cut to 40 characters and "..".
    static QString shortTitle(const QString &title);

private Q_SLOTS:
    void goBack();
    void goForward();
    void goHome();
    void showHistoryManager();
    void aboutToShow();
    void aboutToHide();
    void aboutToShowMostVisited();
    void aboutToShowClosedTabs();
    void historyEntryActivated();
    void openUrl(const QUrl &url);

private:
    static constexpr int fixedActions = 7;

    QMenu *m_menuMostVisited;
    QMenu *m_menuClosedTabs;
    QPointer<TabWidget> m_tabWidget;
    QAction *m_back;
    QAction *m_forward;
};

} // namespace Kv
