/*
 * Builds the browser's main menu and carries out its entries on the tab space the menu currently
 * serves, held in m_tabWidget. The constructor registers actions by name through createAction()
 * and then connects those names to handlers, which look up the current web tab when triggered. A
 * menu with a parent also adds its actions to its tab space, so that their keys work there. One
 * parentless menu is shared by the whole process: tabsSpaceCreated() makes it on first use,
 * installMenuBar() fills each window's menu bar from it, and setTabWidget() points it at another
 * tab space as windows and tab spaces change.
 */
#include "window/mainmenu.h"

#include "app/application.h"
#include "app/settings.h"
#include "bookmarks/bookmarksmenu.h"
#include "history/historymenu.h"
#include "plugins/pluginproxy.h"
#include "preferences/aboutdialog.h"
#include "preferences/helpusdialog.h"
#include "preferences/partnerdialog.h"
#include "preferences/preferencesdialog.h"
#include "privacy/cookiemanager.h"
#include "web/downloadmanager.h"
#include "web/siteinfo.h"
#include "web/tabbedwebview.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/maquettegridmenu.h"
#include "window/menubar.h"
#include "window/tabwidget.h"
#include "window/titlebar.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QShortcut>
#include <QWebEnginePage>

namespace Kv {

namespace {

// The shared menu without a parent. It is null until the first tabsSpaceCreated() call, and
// installMenuBar() does nothing while it is.
QPointer<MainMenu> s_applicationMenu;

// The invite page of the project's server on the chat service.
const char chatInviteUrl[] = "https://discord.gg/kelvra";

QIcon appIcon(const char *name, const char *group)
{
    return Application::getAppIcon(QLatin1String(name), QLatin1String(group));
}

} // namespace

// The parent decides the role: with one, the menu puts its keys on the tab space; with nullptr, it
// is the application-wide menu and leaves the tab space's keys alone. The actions have to be
// created before the handler table is connected and before addActionsToTabWidget() runs, since
// both read m_actions.
MainMenu::MainMenu(TabWidget *tabWidget, QWidget *parent)
    : QMenu(parent)
    , m_tabWidget(tabWidget)
{
    setObjectName(QStringLiteral("main-menu"));

    m_bookmarksBarAction
        = new QAction(appIcon("toggle-bookmarks-bar", "other"), tr("Show Bookmarks Bar"), this);
    m_bookmarksBarAction->setCheckable(true);
    // A tab space made after the settings were applied shows the stored
    // choice too.
    const bool barShown = Settings().value(QStringLiteral("ShowBookmarksToolBar"), true).toBool();
    m_bookmarksBarAction->setChecked(barShown);
    m_bookmarksBarAction->setText(barShown ? tr("Hide Bookmarks Bar") : tr("Show Bookmarks Bar"));

    // These submenus are made ahead of their place in the menu. Where they appear is settled by
    // the later addMenu() calls, just as the order of the createAction() calls settles the order
    // of the entries.
    m_viewMenu = new QMenu(tr("View"), this);
    m_extensionsMenu = new QMenu(tr("&Extensions"), this);
    m_toolsMenu = new QMenu(tr("&Tools"), this);

    createAction(QStringLiteral("NewTab"), this, appIcon("tabbar-addtab", "tabs"), tr("New Tab"),
        QStringLiteral("Ctrl+T"));
    createAction(QStringLiteral("NewWindow"), this, appIcon("new-window", "other"),
        tr("&New Window"), QStringLiteral("Ctrl+N"));
    createAction(QStringLiteral("NewPrivateWindow"), this, appIcon("anonymous", "tabs"),
        tr("New &Private Window"), QStringLiteral("Ctrl+Shift+P"));
    createAction(QStringLiteral("OpenFile"), this, appIcon("open-file", "other"), tr("Open &File"),
        QStringLiteral("Ctrl+O"));
    addSeparator();
    createAction(QStringLiteral("SelectAll"), this, appIcon("edit-select-all", "edit"),
        tr("Select &All"), QStringLiteral("Ctrl+A"));
    createAction(QStringLiteral("Find"), this, appIcon("search", "other"), tr("&Find"),
        QStringLiteral("Ctrl+F"));
    addSeparator();

    addMenu(m_viewMenu);
    m_sideBarMenu = new QMenu(tr("Side Bar"), this);
    m_viewMenu->addMenu(m_sideBarMenu);
    m_viewMenu->addSeparator();
    connect(m_sideBarMenu, &QMenu::aboutToShow, this, &MainMenu::aboutToShowSideBarMenu);
    // Without a registered side bar the entry is greyed out rather than
    // opening an empty menu.
    auto refreshSideBarMenu = [this] {
        if (m_tabWidget)
            m_tabWidget->createSideBarsMenu(m_sideBarMenu);
        m_sideBarMenu->menuAction()->setEnabled(!m_sideBarMenu->isEmpty());
    };
    connect(m_viewMenu, &QMenu::aboutToShow, this, refreshSideBarMenu);
    // Run once now as well, so that the entry has the right state before the View menu is opened
    // for the first time.
    refreshSideBarMenu();
    createAction(QStringLiteral("Stop"), m_viewMenu, QIcon(), tr("&Stop"), QStringLiteral("Esc"));
    createAction(
        QStringLiteral("Reload"), m_viewMenu, QIcon(), tr("&Reload"), QStringLiteral("F5"));
    m_viewMenu->addSeparator();
    // The last plus is the key itself: "Ctrl++" means Ctrl held with the plus key.
    createAction(
        QStringLiteral("ZoomIn"), m_viewMenu, QIcon(), tr("Zoom &In"), QStringLiteral("Ctrl++"));
    createAction(
        QStringLiteral("ZoomOut"), m_viewMenu, QIcon(), tr("Zoom &Out"), QStringLiteral("Ctrl+-"));
    createAction(
        QStringLiteral("ZoomReset"), m_viewMenu, QIcon(), tr("Reset"), QStringLiteral("Ctrl+0"));
    m_viewMenu->addSeparator();
    createAction(QStringLiteral("PageSource"), m_viewMenu, QIcon(), tr("&Page Source"),
        QStringLiteral("Ctrl+U"));
    createAction(QStringLiteral("FullScreen"), m_viewMenu, QIcon(), tr("&FullScreen"),
        QStringLiteral("F11"));
    // The bookmarks bar's toggle has to be reachable from the menu as well as
    // from the bar's own context menu, which is gone once the bar is hidden.
    m_viewMenu->addSeparator();
    m_viewMenu->addAction(m_bookmarksBarAction);

    m_bookmarksMenu = new BookmarksMenu(this);
    addMenu(m_bookmarksMenu);

    // Owned by this menu, so that the application-wide menu keeps its own
    // while the tab space it was made for goes.
    m_maquetteGridMenu = new MaquetteGridMenu(tabWidget, this);
    addMenu(m_maquetteGridMenu);
    m_historyMenu = new HistoryMenu(this);
    // A menu with a parent keeps this binding, because setTabWidget() rebinds the History menu
    // only when the menu has no parent.
    m_historyMenu->setTabWidget(tabWidget);
    addMenu(m_historyMenu);

    addMenu(m_toolsMenu);
    createAction(
        QStringLiteral("ShowSiteInfo"), m_toolsMenu, QIcon(), tr("Show Site Info"), QString());
    createAction(QStringLiteral("ShowDownloadManager"), m_toolsMenu, appIcon("downloads", "other"),
        tr("Download Manager"), QStringLiteral("Ctrl+Y"));
    createAction(QStringLiteral("ShowCookiesManager"), m_toolsMenu, QIcon(), tr("&Cookies Manager"),
        QString());
    m_toolsMenu->addMenu(m_extensionsMenu);
    // Hidden until aboutToShowToolsMenu() has filled it and found at least one entry.
    m_extensionsMenu->menuAction()->setVisible(false);
    addSeparator();

    createAction(QStringLiteral("ShowSettings"), this, appIcon("preferences", "preferences"),
        tr("Pr&eferences"), QStringLiteral("Ctrl+,"));
    createAction(QStringLiteral("ShowAboutKelvra"), this, appIcon("ic_kelvra", "other"),
        tr("&About Kelvra"), QString());
    createAction(QStringLiteral("ShowPartners"), this, QIcon(), tr("Partners"), QString());
    createAction(
        QStringLiteral("ShowHelpUs"), this, appIcon("heart", "other"), tr("&Help Us"), QString());
    createAction(QStringLiteral("OpenDiscord"), this, appIcon("discord", "other"),
        tr("&Discord Server"), QString());
    addSeparator();
    createAction(QStringLiteral("Quit"), this, appIcon("exit", "other"), tr("Quit"),
        QStringLiteral("Ctrl+Q"));

    // In no menu: the tab space holds them for their keys alone.
    auto *back = new QAction(appIcon("arrow-left", "other"), tr("Back"), this);
    // A platform can define several keys for going back. setShortcuts() takes the whole list,
    // where setShortcut() would keep a single one.
    back->setShortcuts(QKeySequence::keyBindings(QKeySequence::Back));
    back->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    auto *forward = new QAction(appIcon("arrow-right", "other"), tr("Forward"), this);
    forward->setShortcuts(QKeySequence::keyBindings(QKeySequence::Forward));
    forward->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    auto *home = new QAction(appIcon("home", "other"), tr("Home"), this);
    home->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+H")));
    home->setShortcutContext(Qt::WidgetWithChildrenShortcut);

    // The keys must match the names given to createAction() letter for letter. For a name that is
    // not registered, m_actions.value() gives null, and connect() then only logs a warning,
    // leaving the entry without effect.
    const QHash<QString, void (MainMenu::*)()> handlers = {
        { QStringLiteral("NewTab"), &MainMenu::newTab },
        { QStringLiteral("NewWindow"), &MainMenu::newWindow },
        { QStringLiteral("NewPrivateWindow"), &MainMenu::newPrivateWindow },
        { QStringLiteral("OpenFile"), &MainMenu::openFile },
        { QStringLiteral("SelectAll"), &MainMenu::selectAll },
        { QStringLiteral("Find"), &MainMenu::find },
        { QStringLiteral("Stop"), &MainMenu::stop },
        { QStringLiteral("Reload"), &MainMenu::reload },
        { QStringLiteral("ZoomIn"), &MainMenu::zoomIn },
        { QStringLiteral("ZoomOut"), &MainMenu::zoomOut },
        { QStringLiteral("ZoomReset"), &MainMenu::zoomReset },
        { QStringLiteral("PageSource"), &MainMenu::showPageSource },
        { QStringLiteral("FullScreen"), &MainMenu::showFullScreen },
        { QStringLiteral("ShowSiteInfo"), &MainMenu::showSiteInfo },
        { QStringLiteral("ShowDownloadManager"), &MainMenu::showDownloadManager },
        { QStringLiteral("ShowCookiesManager"), &MainMenu::showCookiesManager },
        { QStringLiteral("ShowSettings"), &MainMenu::showSettings },
        { QStringLiteral("ShowAboutKelvra"), &MainMenu::showAboutKelvra },
        { QStringLiteral("ShowPartners"), &MainMenu::showPartners },
        { QStringLiteral("ShowHelpUs"), &MainMenu::showHelpUs },
        { QStringLiteral("OpenDiscord"), &MainMenu::openDiscord },
        { QStringLiteral("Quit"), &MainMenu::quit },
    };
    for (auto it = handlers.cbegin(); it != handlers.cend(); ++it)
        connect(m_actions.value(it.key()), &QAction::triggered, this, it.value());
    // This action is not in m_actions, so the loop above does not reach it; the same goes for
    // back, forward and home below. It listens to triggered(), which setChecked() does not emit,
    // so showing the stored choice earlier in the constructor writes no setting.
    connect(m_bookmarksBarAction, &QAction::triggered, this, &MainMenu::toggleBookmarksToolBar);
    connect(back, &QAction::triggered, this, &MainMenu::webBack);
    connect(forward, &QAction::triggered, this, &MainMenu::webForward);
    connect(home, &QAction::triggered, this, &MainMenu::webHome);
    connect(m_toolsMenu, &QMenu::aboutToShow, this, &MainMenu::aboutToShowToolsMenu);

    // The application-wide menu's keys would be bound twice in the tab space
    // that also holds its own menu, and a key bound twice fires neither; its
    // actions work from the menu bar only.
    if (parent) {
        // At this point m_actions holds none of the edit actions, which initMenuBar() creates
        // later, so keys such as Ctrl+Z are not bound to the tab space by this call.
        addActionsToTabWidget();
        if (m_tabWidget)
            m_tabWidget->addActions({ back, forward, home });
    }

    bindBookmarksMenu();
    // The Bookmarks menu makes its own actions, outside m_actions, so their keys are carried over
    // separately. Entries without a key gain nothing from being on the tab space and are passed
    // over.
    for (QAction *action : m_bookmarksMenu->actions()) {
        if (action->shortcut().isEmpty())
            continue;
        // The narrower context is set for both kinds of menu, but only a menu with a parent adds
        // the action to the tab space, for the same reason as with the other keys.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        if (parent && m_tabWidget)
            m_tabWidget->addAction(action);
    }
}

// Returns null for a name that is not registered. The edit names, such as "Copy" and "Past", are
// registered only once initMenuBar() has run on this menu.
QAction *MainMenu::action(const QString &name) const
{
    return m_actions.value(name);
}

// Appends the action to the given menu, which owns it, and registers it under name. Names must be
// unique within one main menu: a second insert would replace the first in m_actions, and the
// earlier action would stay visible but could no longer be looked up.
QAction *MainMenu::createAction(const QString &name, QMenu *menu, const QIcon &icon,
    const QString &text, const QString &shortcut)
{
    QAction *action = menu->addAction(icon, text);
    // An empty string makes an empty key sequence, so entries such as Partners simply have no key.
    action->setShortcut(QKeySequence(shortcut));
    // Limits the key to the widgets the action was added to and their children, so a tab space
    // answers it only while the focus is inside that tab space.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_actions.insert(name, action);
    return action;
}

// Works like createAction(), but takes a ready key sequence instead of text, so that a standard
// key such as QKeySequence::Paste can be passed, and sets no icon.
QAction *MainMenu::createEditAction(
    const QString &name, QMenu *menu, const QString &text, const QKeySequence &shortcut)
{
    QAction *action = menu->addAction(text);
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    m_actions.insert(name, action);
    return action;
}

void MainMenu::addActionsToTabWidget()
{
    if (!m_tabWidget)
        return;

    // A key the tab space binds itself stays with the tab space, so that it
    // is not bound twice there.
    QList<QKeySequence> ownKeys;
    // Only direct children count as the tab space's own keys; a shortcut deeper down belongs to
    // some widget inside it.
    const auto shortcuts
        = m_tabWidget->findChildren<QShortcut *>(QString(), Qt::FindDirectChildrenOnly);
    for (const QShortcut *shortcut : shortcuts)
        ownKeys.append(shortcut->key());

    for (QAction *action : qAsConst(m_actions)) {
        // For example, if the tab space has a shortcut of its own on Ctrl+T, NewTab is left out
        // here and can still be chosen from the menu. An action without a key, such as
        // ShowPartners, is not compared and is added.
        if (!action->shortcut().isEmpty() && ownKeys.contains(action->shortcut()))
            continue;
        // QWidget::addAction() takes no ownership: the action still belongs to its menu and leaves
        // the tab space when that menu is deleted.
        m_tabWidget->addAction(action);
    }
}

// The menus are built on the first call and kept in m_menuBarMenus. Every later bar gets the same
// QMenu objects, so all bars share the same actions and their state.
void MainMenu::initMenuBar(QMenuBar *bar)
{
    if (m_menuBarMenus.isEmpty()) {
        // File, Edit and Help have no parent, and QMenuBar::addMenu() takes no ownership. Were
        // they children of one bar, they would be deleted with its window while other bars still
        // showed them.
        auto *file = new QMenu(tr("&File"));
        file->addAction(m_actions.value(QStringLiteral("NewTab")));
        file->addAction(m_actions.value(QStringLiteral("NewWindow")));
        file->addAction(m_actions.value(QStringLiteral("NewPrivateWindow")));
        file->addAction(m_actions.value(QStringLiteral("OpenFile")));
        file->addSeparator();
        file->addAction(m_actions.value(QStringLiteral("ShowSettings")));

        auto *edit = new QMenu(tr("&Edit"));
        // The edit actions are connected here one by one, because the constructor's handler table
        // has already been processed by the time they exist.
        connect(createEditAction(QStringLiteral("Undo"), edit, tr("&Undo"),
                    QKeySequence(QStringLiteral("Ctrl+Z"))),
            &QAction::triggered, this, &MainMenu::undo);
        connect(createEditAction(QStringLiteral("Redo"), edit, tr("&Redo"),
                    QKeySequence(QStringLiteral("Ctrl+Shift+Z"))),
            &QAction::triggered, this, &MainMenu::redo);
        connect(createEditAction(QStringLiteral("Cut"), edit, tr("&Cut"),
                    QKeySequence(QStringLiteral("Ctrl+X"))),
            &QAction::triggered, this, &MainMenu::cut);
        connect(createEditAction(QStringLiteral("Copy"), edit, tr("C&opy"),
                    QKeySequence(QStringLiteral("Ctrl+C"))),
            &QAction::triggered, this, &MainMenu::copy);
        // The platform's paste key; Ctrl+P is the print key.
        connect(createEditAction(QStringLiteral("Past"), edit, tr("&Past"), QKeySequence::Paste),
            &QAction::triggered, this, &MainMenu::paste);
        // The same action objects as in the main menu are reused, so their handlers are already
        // connected.
        edit->addAction(m_actions.value(QStringLiteral("SelectAll")));
        edit->addAction(m_actions.value(QStringLiteral("Find")));

        auto *help = new QMenu(tr("&Help"));
        help->addAction(m_actions.value(QStringLiteral("ShowAboutKelvra")));
        help->addAction(m_actions.value(QStringLiteral("ShowHelpUs")));
        help->addAction(m_actions.value(QStringLiteral("OpenDiscord")));

        // The order of this list is the order in the bar. Filling it also marks the menus as
        // built, since the check above looks for an empty list.
        m_menuBarMenus = { file, edit, m_viewMenu, m_historyMenu, m_bookmarksMenu, m_toolsMenu,
            help };
    }

    for (QMenu *menu : qAsConst(m_menuBarMenus))
        bar->addMenu(menu);
}

MainMenu *MainMenu::applicationMenu()
{
    return s_applicationMenu;
}

// Can be called repeatedly for the same window: one that already has a menu widget is left as it
// is, as is everything when the shared menu does not exist yet.
void MainMenu::installMenuBar(BrowserWindow *window)
{
    // menuWidget() only reports what is there. QMainWindow::menuBar() would create an empty bar
    // when there is none, and the check would then find one each time.
    if (!window || !s_applicationMenu || window->menuWidget())
        return;
    auto *bar = new MenuBar(window);
    bar->setObjectName(QStringLiteral("main-menu-bar"));
    s_applicationMenu->initMenuBar(bar);
    // The window takes ownership of the bar, so the bar goes with the window while the menus in it
    // remain.
    window->setMenuBar(bar);
}

// Has to be called for a new tab space with a valid pointer, as it is dereferenced without a
// check. The first call creates the shared menu; later calls point that menu at the new tab space.
// Both end by giving the tab space's window a menu bar if it has none.
void MainMenu::tabsSpaceCreated(TabWidget *tabWidget)
{
    if (!s_applicationMenu) {
        // Never deleted: it lives as long as the process.
        s_applicationMenu = new MainMenu(tabWidget, nullptr);
        MainMenu *menu = s_applicationMenu;
        // The first window is followed from here on, without waiting for an activeWindowChanged()
        // signal.
        if (BrowserWindow *window = tabWidget->browserWindow()) {
            menu->m_followedWindow
                = connect(window, &BrowserWindow::tabWidgetChanged, menu, &MainMenu::setTabWidget);
        }
        // Bound to the menu rather than to the first tab space, so that the
        // menu bar keeps following the active window after that space closed.
        if (Application *app = Application::instance()) {
            // A null window is ignored, so the menu stays with the tab space it had.
            connect(app, &Application::activeWindowChanged, menu, [menu](BrowserWindow *window) {
                if (!window)
                    return;
                // Only one window is followed at a time. Without this, a tab space change in a
                // window left earlier would still pull the menu bar's actions over to that window.
                disconnect(menu->m_followedWindow);
                menu->m_followedWindow = connect(
                    window, &BrowserWindow::tabWidgetChanged, menu, &MainMenu::setTabWidget);
                installMenuBar(window);
                // tabWidgetChanged() reports only later changes, so the window's present tab space
                // has to be set by hand.
                menu->setTabWidget(window->tabWidget());
            });
        }
    } else {
        // Only the tab space changes here; the window being followed stays the same until the next
        // activeWindowChanged().
        s_applicationMenu->setTabWidget(tabWidget);
    }
    // Comes last because installMenuBar() does nothing until s_applicationMenu is set.
    installMenuBar(tabWidget->browserWindow());
}

void MainMenu::setTabWidget(TabWidget *tabWidget)
{
    // The handlers read m_tabWidget at the moment they are triggered, so this assignment redirects
    // them without new connections. The submenus are told separately below. Keys that the
    // constructor added to the former tab space are not moved.
    m_tabWidget = tabWidget;
    m_maquetteGridMenu->setTabWidget(tabWidget);
    // The menu bar's History menu follows the active tab space with the rest
    // of the application-wide menu; bound to the first tab space alone, it
    // would go dead once that space closed.
    if (!parent())
        m_historyMenu->setTabWidget(tabWidget);
    bindBookmarksMenu();
}

void MainMenu::bindBookmarksMenu()
{
    // The Bookmarks menu acts on the window of the tab space the menu serves
    // (for the menu bar, the one the user works in), and on nothing once
    // that tab space is gone.
    disconnect(m_bookmarksMenuBinding);
    // With the former binding cut first, the end of an earlier tab space can no longer clear the
    // window set here.
    m_bookmarksMenu->setMainWindow(m_tabWidget ? m_tabWidget->browserWindow() : nullptr);
    if (m_tabWidget) {
        // The submenu is also the context object of the connection, so if it is deleted first the
        // connection goes with it and the captured pointer is not used afterwards.
        m_bookmarksMenuBinding = connect(m_tabWidget, &QObject::destroyed, m_bookmarksMenu,
            [menu = m_bookmarksMenu] { menu->setMainWindow(nullptr); });
    }
}

// Expects the state the bar is in, not what the next click will do: true checks the action and
// labels it "Hide Bookmarks Bar". It stores the value too, so a call made just to refresh the text
// also changes the setting that later menus start from.
void MainMenu::updateShowBookmarksBarText(bool visible)
{
    Settings settings;
    settings.setValue(QStringLiteral("ShowBookmarksToolBar"), visible);
    // Does not emit triggered(), so toggleBookmarksToolBar() is not entered again. It also settles
    // the check mark, which Qt has already flipped by itself when the user clicked the entry.
    m_bookmarksBarAction->setChecked(visible);
    m_bookmarksBarAction->setText(visible ? tr("Hide Bookmarks Bar") : tr("Show Bookmarks Bar"));
}

void MainMenu::toggleBookmarksToolBar()
{
    if (!m_tabWidget)
        return;
    TitleBar *titleBar
        = m_tabWidget->browserWindow() ? m_tabWidget->browserWindow()->titleBar() : nullptr;
    // The title bar's real state counts, not the action's check mark; the setting stands in when
    // there is no title bar. With the bar visible, shown is true, so false is stored, the text
    // becomes "Show Bookmarks Bar" and the title bar is told to hide it.
    const bool shown = titleBar
        ? titleBar->showBookmarks()
        : Settings().value(QStringLiteral("ShowBookmarksToolBar"), true).toBool();
    updateShowBookmarksBarText(!shown);
    if (titleBar)
        titleBar->setShowBookmark(!shown);
    if (Application *app = Application::instance())
        app->saveSession(false);
}

void MainMenu::newTab()
{
    // Made current, a blank new tab gets the keys in its address bar from
    // the window.
    if (m_tabWidget) {
        // The title is looked up in the translation context of Kv::TabWidget; tr() would search
        // this class's context instead.
        m_tabWidget->addView(LoadRequest(m_tabWidget->newTabUrl()),
            QCoreApplication::translate("Kv::TabWidget", "New Tab"), Application::SelectTab, true,
            -1, false);
    }
}

// Goes through the application, so it works even when the menu serves no tab space.
void MainMenu::newWindow()
{
    if (Application *app = Application::instance())
        app->createWindow(Application::NewWindow, QUrl());
}

void MainMenu::newPrivateWindow()
{
    if (Application *app = Application::instance())
        app->startPrivateBrowsing(QUrl());
}

void MainMenu::openFile()
{
    if (!m_tabWidget)
        return;

    // Two semicolons separate the dialog's filters. The four names are filled in by one arg()
    // call, so a percent sign followed by a digit in a translated name is not taken for another
    // placeholder.
    const QString filter
        = QStringLiteral(
            "%1(*.html *.htm *.shtml *.shtm *.xhtml);;%2(*.png *.jpg *.jpeg *.bmp *.gif *.svg "
            "*.tiff);;%3(*.txt);;%4(*.*)")
              .arg(tr("HTML files"), tr("Image files"), tr("Text files"), tr("All files"));
    // A local guarded copy, because m_tabWidget can be pointed at another tab space while the
    // dialog runs its own event loop. The file opens in the tab space the dialog was started from.
    QPointer<TabWidget> tabWidget = m_tabWidget;
    const QString name = QFileDialog::getOpenFileName(
        tabWidget->browserWindow(), tr("Open file"), QString(), filter);
    // The tab space may have closed while the dialog was open.
    if (name.isEmpty() || !tabWidget)
        return;
    tabWidget->addView(QUrl::fromLocalFile(name));
}

// Callers must pass a QWebEnginePage::WebAction value, as the cast checks nothing. Without a tab
// space or a current web tab the request is dropped.
void MainMenu::triggerPageAction(int action)
{
    if (!m_tabWidget)
        return;
    if (WebTab *tab = m_tabWidget->webTab())
        tab->webView()->triggerPageAction(QWebEnginePage::WebAction(action));
}

// Undo, redo, cut, copy and paste go to the page of the current tab; selectAll() alone looks at
// the focused text field first.
void MainMenu::undo()
{
    triggerPageAction(QWebEnginePage::Undo);
}

void MainMenu::redo()
{
    triggerPageAction(QWebEnginePage::Redo);
}

void MainMenu::cut()
{
    triggerPageAction(QWebEnginePage::Cut);
}

void MainMenu::copy()
{
    triggerPageAction(QWebEnginePage::Copy);
}

void MainMenu::paste()
{
    triggerPageAction(QWebEnginePage::Paste);
}

void MainMenu::selectAll()
{
    // The tab space holds the one Ctrl+A: a text field with the keyboard
    // selects its own text, anything else selects the page.
    auto *edit = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    // A focused field outside this tab space, in another window for instance, does not count, and
    // the page is selected instead.
    if (edit && m_tabWidget && m_tabWidget->isAncestorOf(edit)) {
        edit->selectAll();
        return;
    }
    triggerPageAction(QWebEnginePage::SelectAll);
}

void MainMenu::find()
{
    if (!m_tabWidget)
        return;
    if (WebTab *tab = m_tabWidget->webTab())
        tab->showSearchToolBar();
}

void MainMenu::stop()
{
    if (!m_tabWidget)
        return;
    if (WebTab *tab = m_tabWidget->webTab())
        tab->webView()->stop();
}

void MainMenu::reload()
{
    if (!m_tabWidget)
        return;
    if (WebTab *tab = m_tabWidget->webTab())
        tab->webView()->reload();
}

void MainMenu::zoomIn()
{
    if (!m_tabWidget)
        return;
    if (WebTab *tab = m_tabWidget->webTab())
        tab->webView()->zoomIn();
}

void MainMenu::zoomOut()
{
    if (!m_tabWidget)
        return;
    if (WebTab *tab = m_tabWidget->webTab())
        tab->webView()->zoomOut();
}

void MainMenu::zoomReset()
{
    if (!m_tabWidget)
        return;
    if (WebTab *tab = m_tabWidget->webTab())
        tab->webView()->zoomReset();
}

void MainMenu::showPageSource()
{
    if (!m_tabWidget)
        return;
    if (WebTab *tab = m_tabWidget->webTab())
        tab->webView()->showSource();
}

void MainMenu::showFullScreen()
{
    if (m_tabWidget && m_tabWidget->browserWindow())
        m_tabWidget->browserWindow()->toggleFullScreen();
}

void MainMenu::webBack()
{
    if (!m_tabWidget)
        return;
    if (WebTab *tab = m_tabWidget->webTab())
        tab->webView()->back();
}

void MainMenu::webForward()
{
    if (!m_tabWidget)
        return;
    if (WebTab *tab = m_tabWidget->webTab())
        tab->webView()->forward();
}

void MainMenu::webHome()
{
    if (!m_tabWidget)
        return;
    if (WebTab *tab = m_tabWidget->webTab())
        tab->sGoHome();
}

// Opens the address in a new view; without a tab space the address is dropped.
void MainMenu::openUrl(const QUrl &url)
{
    if (m_tabWidget)
        m_tabWidget->addView(url);
}

void MainMenu::showDownloadManager()
{
    Application *app = Application::instance();
    if (!app)
        return;
    DownloadManager *manager = app->downloadManager();
    manager->show();
    // show() does not bring a window that is already visible to the front, so it is raised as
    // well.
    manager->raise();
}

void MainMenu::showCookiesManager()
{
    CookieManager::showManager();
}

void MainMenu::showSiteInfo()
{
    if (!m_tabWidget)
        return;
    WebTab *tab = m_tabWidget->webTab();
    // Pages that SiteInfo cannot describe are passed over silently.
    if (!tab || !SiteInfo::canShowSiteInfo(tab->url()))
        return;
    auto *info = new SiteInfo(tab->webView());
    info->show();
}

void MainMenu::showSettings()
{
    if (!m_tabWidget)
        return;
    // One dialog per tab space: the application menu follows the active
    // window, so the dialog is looked up in the tab space, not kept here.
    PreferencesDialog *dialog = m_tabWidget->findChild<PreferencesDialog *>();
    // The search covers all descendants of the tab space, so the dialog must stay below it to be
    // found again. The first call creates and adds the dialog; a second one finds it and only
    // switches to it.
    if (!dialog) {
        dialog = new PreferencesDialog(m_tabWidget, m_tabWidget);
        m_tabWidget->addApplication(dialog);
    }
    m_tabWidget->goToApplication(dialog);
}

// Unlike the preferences, this makes a new page on every call, as do showPartners() and
// showHelpUs().
void MainMenu::showAboutKelvra()
{
    if (m_tabWidget)
        m_tabWidget->addApplication(new AboutDialog(m_tabWidget));
}

void MainMenu::showPartners()
{
    if (m_tabWidget)
        m_tabWidget->addApplication(new PartnerDialog(m_tabWidget));
}

void MainMenu::showHelpUs()
{
    if (m_tabWidget)
        m_tabWidget->addApplication(new HelpUsDialog(m_tabWidget));
}

void MainMenu::openDiscord()
{
    if (m_tabWidget)
        m_tabWidget->addView(QUrl(QLatin1String(chatInviteUrl)));
}

void MainMenu::quit()
{
    if (Application *app = Application::instance())
        app->quitApplication();
}

void MainMenu::aboutToShowToolsMenu()
{
    if (!m_tabWidget)
        return;
    // The list is rebuilt at each opening for the tab space served at that moment. Without
    // clearing, two entries would have become four at the second opening.
    m_extensionsMenu->clear();
    if (Application *app = Application::instance(); app && app->plugins())
        app->plugins()->populateExtensionsMenu(m_extensionsMenu, m_tabWidget);
    // With no plugins object or no entries, the submenu is hidden rather than shown empty.
    m_extensionsMenu->menuAction()->setVisible(!m_extensionsMenu->actions().isEmpty());
}

// Finds the menu to fill through sender(), so it works only as a slot of a QMenu signal; called
// directly, it has no sender and does nothing.
void MainMenu::aboutToShowSideBarMenu()
{
    auto *menu = qobject_cast<QMenu *>(sender());
    if (menu && m_tabWidget)
        m_tabWidget->createSideBarsMenu(menu);
}

} // namespace Kv
