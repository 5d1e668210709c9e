#pragma once

#include "kelvracore_export.h"

#include <QHash>
#include <QMenu>
#include <QPointer>

class QMenuBar;
class QUrl;

namespace Kv {

class BrowserWindow;
class MaquetteGridMenu;
class HistoryMenu;
class TabWidget;

// The browser's main menu. Every tab space has one behind its main-menu
// button, acting on that tab space; its actions are added to the tab space so
// that their keys work while the focus is inside it. One more, the
// application-wide menu, fills a menu bar in every window and follows the
// active window's current tab space.
//
// The actions other parts need are kept in a table by name. Every action that
// works on a tab space does nothing once that tab space is gone.
class KELVRA_CORE_EXPORT MainMenu : public QMenu
{
    Q_OBJECT

public:
    MainMenu(TabWidget *tabWidget, QWidget *parent);

    // Null for a name the menu does not hold.
    QAction *action(const QString &name) const;
    TabWidget *tabWidget() const { return m_tabWidget; }

    // Builds the Edit, File and Help menus on the first call and adds the
    // menu-bar menus to the bar; later calls only add the same menus to
    // another bar.
    void initMenuBar(QMenuBar *bar);

    // The application-wide menu, null before the first tab space exists.
    static MainMenu *applicationMenu();
    // Run by every tab space when it is constructed: the first one creates
    // the application-wide menu, every later one points it at itself. Each
    // window that gets a tab space gets the menu bar.
    static void tabsSpaceCreated(TabWidget *tabWidget);

public Q_SLOTS:
    void setTabWidget(Kv::TabWidget *tabWidget);
    void updateShowBookmarksBarText(bool visible);

private Q_SLOTS:
    void newTab();
    void newWindow();
    void newPrivateWindow();
    void openFile();
    void toggleBookmarksToolBar();
    void undo();
    void redo();
    void cut();
    void copy();
    void paste();
    void selectAll();
    void find();
    void stop();
    void reload();
    void zoomIn();
    void zoomOut();
    void zoomReset();
    void showPageSource();
    void showFullScreen();
    void webBack();
    void webForward();
    void webHome();
    void openUrl(const QUrl &url);
    void showDownloadManager();
    void showCookiesManager();
    void showSiteInfo();
    void showSettings();
    void showAboutKelvra();
    void showPartners();
    void showHelpUs();
    void openDiscord();
    void quit();
    void aboutToShowToolsMenu();
    void aboutToShowSideBarMenu();

private:
    QAction *createAction(const QString &name, QMenu *menu, const QIcon &icon, const QString &text,
        const QString &shortcut);
    void addActionsToTabWidget();
    QAction *createEditAction(
        const QString &name, QMenu *menu, const QString &text, const QKeySequence &shortcut);
    void triggerPageAction(int action);
    static void installMenuBar(BrowserWindow *window);

    QAction *m_bookmarksBarAction;
    QMenu *m_viewMenu;
    QMenu *m_sideBarMenu;
    QMenu *m_extensionsMenu;
    QMenu *m_toolsMenu;
    MaquetteGridMenu *m_maquetteGridMenu;
    HistoryMenu *m_historyMenu;
    QPointer<TabWidget> m_tabWidget;
    QHash<QString, QAction *> m_actions;
    QList<QMenu *> m_menuBarMenus;
    QMetaObject::Connection m_followedWindow;
};

} // namespace Kv
