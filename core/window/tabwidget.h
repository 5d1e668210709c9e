#pragma once

#include "app/application.h"
#include "kelvracore_export.h"
#include "web/loadrequest.h"
#include "web/webtab.h"
#include "window/maintabbar.h"
#include "window/tabstackedwidget.h"

#include <QPointer>
#include <QUrl>
#include <QWebEngineFullScreenRequest>

class QMenu;
class QWebEngineView;

class QStackedWidget;

namespace Kv {

class AddTabButton;
class AutoSaver;
class BrowserWindow;
class ClosedTabsManager;
class MainMenu;
class NavigationToolBar;
class MenuTabs;
class StatusBarMessage;
class TabIcon;
class ToolButton;
class WebTab;

// One tab space: the unit the window's grid places in its columns and rows.
// It owns its tabs and everything that works on them: where a new tab goes,
// what closing a tab (and the last one) means, the closed-tab list, pinning
// and moving, detaching a tab into a new window, and the change signal that
// saves the session a little later.
//
// Indexes are those of its tab strip: pinned tabs first, then normal tabs.
class KELVRA_CORE_EXPORT TabWidget : public TabStackedWidget
{
    Q_OBJECT

public:
    explicit TabWidget(BrowserWindow *window = nullptr,
        Application::TabsSpaceType type = Application::NormalTabsSpace, QWidget *parent = nullptr);
    ~TabWidget() override;

    void loadSettings();

    BrowserWindow *browserWindow() const { return m_window; }
    MainTabBar *tabBar() const { return m_tabBar; }
    ClosedTabsManager *closedTabsManager() const { return m_closedTabsManager; }
    // Shows the address of the hovered link of the current page.
    StatusBarMessage *statusBarMessage() const { return m_statusBarMessage; }
    // The navigation row of tool-bar mode; null while the mode is off.
    NavigationToolBar *navigationToolBar() const { return m_navigationToolBar; }
    // The tabs' address bars in tool-bar mode, the current tab's on top;
    // null otherwise.
    QStackedWidget *addressBarStack() const { return m_addressBarStack; }
    void setupNavigationBar();
    // True from the start of the space's destruction: its tabs then place
    // nothing in it.
    bool isBeingDeleted() const { return m_beingDeleted; }

    QUrl homeUrl() const { return m_homeUrl; }
    void setHomeUrl(const QString &url);
    QUrl newTabUrl() const { return m_urlOnNewTab; }

    bool canRestoreTab() const;
    bool validIndex(int index) const;

    WebTab *webTab(int index = -1) const;
    WebTab *weTab() const;
    WebTab *weTab(int index) const;
    QList<WebTab *> allTabs(bool withPinned = true) const;

    int normalTabsCount() const;
    int pinnedTabsCount() const;
    int extraReservedWidth() const;

    // The icon widget of the tab at index; null when there is no tab there.
    TabIcon *tabIcon(int index) const;

    // The space on its own: home URL, the count and record of every tab, the
    // current index. restoreState() opens one tab per record (loaded when
    // it is first shown, as the settings say), selects the current index
    // and sets the home URL.
    QByteArray saveState();
    void restoreState(const QVector<Kv::WebTab::SavedTab> &tabs, int currentTab, const QUrl &homeUrl);

    // The strip's text of a tab: "&" shown as written, the full title as
    // tool tip, no text for a pinned tab. Tabs call these for themselves.
    void setTabText(int index, const QString &text);
    void overrideTabTextColor(int index, const QColor &color);
    void restoreTabTextColor(int index);

    // The application widget a tab of this space shows in place of its
    // page (opened through addApplication), null when it shows its page.
    QWidget *application(WebTab *tab) const;

    // Named action of the tab space's menu; null while the space has none.
    QAction *action(const QString &name) const;

    // The tab space's main menu behind its main-menu button. The space
    // does not build the menu; whoever does hands it over here (the space
    // takes it as a child when it has no parent).
    QMenu *mainMenu() const;
    void setMainMenu(QMenu *menu);

    void setCurrentTabFresh(bool fresh) { m_currentTabFresh = fresh; }
    bool isCurrentTabFresh() const { return m_currentTabFresh; }

    // Called by the tab strip when its current tab changed.
    void currentTabChanged(int index);

    void detachTab(WebTab *tab);

Q_SIGNALS:
    void changed();
    void tabInserted(int index);
    void tabRemoved(int index);
    void tabMoved(int from, int to);
    // Something inside this space took the keyboard focus: it becomes the
    // window's current space.
    void focusIn(Kv::TabWidget *tabWidget);

public Q_SLOTS:
    // selectLine is kept for the callers' sake: the window gives a blank
    // tab made current the keys in its address bar either way.
    int addView(const QUrl &url);
    int addView(const Kv::LoadRequest &request, const QString &title = tr("New Tab"),
        const Kv::Application::NewTabTypeFlags &openFlags = Kv::Application::SelectTab,
        bool selectLine = false, int position = -1, bool pinned = false);
    int addView(const Kv::LoadRequest &request, const Kv::Application::NewTabTypeFlags &openFlags,
        bool selectLine = false, bool pinned = false);
    int addView(Kv::WebTab *tab, const Kv::Application::NewTabTypeFlags &openFlags);
    int insertView(int index, Kv::WebTab *tab, const Kv::Application::NewTabTypeFlags &openFlags);

    int addApplication(QWidget *application);
    int insertApplication(int index, QWidget *application);
    void goToApplication(QWidget *application);
    // Opens another history manager in a new tab of this tab space.
    void openHistoryDialog();

    void addTab();
    void addTabFromClipboard();
    int duplicateTab(int index);

    void requestCloseTab(int index = -1);
    void closeTab(int index = -1);
    void closeAllButCurrent(int index);
    void closeToRight(int index);
    void closeToLeft(int index);

    void restoreClosedTab(QObject *obj = nullptr);
    void restoreAllClosedTabs();
    void clearClosedTabsList();

    void reloadTab(int index);
    void stopTab(int index);
    void loadTab(int index);
    void unloadTab(int index);
    void reloadAllTabs();
    void reload();
    void reloadBypassCache();
    void stop();
    void showSource();
    void showInspector(Kv::WebTab *tab = nullptr);

    void moveTab(int from, int to);
    int pinUnPinTab(int index, const QString &title = QString());
    void detachTab(int index);

    void nextTab();
    void previousTab();

    void tabBarOverFlowChanged(bool overflowed);
    void moveAddTabButton(int posX);
    void fullScreenRequested(QWebEngineFullScreenRequest request);
    void toggleFullScreen();
    // Opens another bookmarks organiser in a new tab of this tab space.
    void openBookmarksDialog();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private Q_SLOTS:
    void save();
    void aboutToShowClosedTabsMenu();
    void aboutToShowTabsMenu();
    void actionChangeIndex();

private:
    // Whether the close of the tab waits for a click on its page to be
    // decided first; `close` is then called again for the tab.
    bool closeWaitsForClick(WebTab *tab, void (TabWidget::*close)(int));
    void connectView(WebTab *tab, bool watchFresh);
    void disconnectView(WebTab *tab);
    void updateClosedTabsButton();
    // Puts the tab's address bar on top of the navigation row's stack.
    void showAddressBar(WebTab *tab);
    bool gridHasTabsSpace() const;
    void setupButtons();
    void setupShortcuts();
    void setupMainMenu();

    AutoSaver *m_saver;
    BrowserWindow *m_window;
    MainTabBar *m_tabBar;
    ClosedTabsManager *m_closedTabsManager;
    Application::TabsSpaceType m_type;
    MenuTabs *m_menuTabs;
    ToolButton *m_buttonListTabs = nullptr;
    ToolButton *m_buttonClosedTabs = nullptr;
    ToolButton *m_buttonMainMenu = nullptr;
    AddTabButton *m_buttonAddTab = nullptr;
    AddTabButton *m_buttonAddTab2 = nullptr;
    QPointer<WebTab> m_lastBackgroundTab;
    // Tabs whose close waits for a click on their page.
    QList<QPointer<WebTab>> m_closesAfterClick;
    QMenu *m_menuClosedTabs;
    QUrl m_urlOnNewTab;
    QUrl m_homeUrl;
    bool m_dontCloseWithOneTab = false;
    bool m_showClosedTabsButton = false;
    bool m_newTabAfterActive = true;
    bool m_newEmptyTabAfterActive = false;
    bool m_currentTabFresh = false;
    // Set while restoreState() adds its tabs: they get their titles after.
    bool m_restoringState = false;
    bool m_beingDeleted = false;
    StatusBarMessage *m_statusBarMessage;
    QWebEngineView *m_fullScreenView = nullptr;
    MainMenu *m_mainMenu = nullptr;
    NavigationToolBar *m_navigationToolBar = nullptr;
    QStackedWidget *m_addressBarStack = nullptr;
    // The plugin area of the last navigation row while the space has none
    // (see NavigationToolBar::takePluginArea()).
    QPointer<QWidget> m_keptPluginArea;
};

} // namespace Kv
