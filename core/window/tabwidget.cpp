#include "window/tabwidget.h"

#include "addressbar/addressbar.h"
#include "app/autosaver.h"
#include "bookmarks/bookmarksmanager.h"
#include "app/settings.h"
#include "history/historymanager.h"
#include "plugins/pluginproxy.h"
#include "utils/keyboardkeeper.h"
#include "utils/plaintext.h"
#include "utils/recordstream.h"
#include "web/tabbedwebview.h"
#include "web/webpage.h"
#include "web/webtab.h"
#include "window/addtabbutton.h"
#include "window/browserwindow.h"
#include "window/closedtabsmanager.h"
#include "window/mainmenu.h"
#include "window/maintabbar.h"
#include "window/menutabs.h"
#include "window/navigationtoolbar.h"
#include "window/sidebar.h"
#include "window/sidebarmanager.h"
#include "window/statusbarmessage.h"
#include "window/tabsspacesplitter.h"
#include "window/toolbutton.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDataStream>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace Kv {

namespace {

// Menu entries show a title of at most 40 characters.
QString shortTitle(const QString &title)
{
    return title.size() > 40 ? title.left(40) + QLatin1String("...") : title;
}

} // namespace

TabWidget::TabWidget(BrowserWindow *window, Application::TabsSpaceType type, QWidget *parent)
    : TabStackedWidget(parent)
    , m_saver(new AutoSaver(this))
    , m_window(window)
    , m_type(type)
{
    setObjectName(QStringLiteral("tabwidget"));
    m_statusBarMessage = new StatusBarMessage(this);

    m_closedTabsManager = new ClosedTabsManager;
    m_tabBar = new MainTabBar(this);
    m_menuTabs = new MenuTabs(this);
    m_menuClosedTabs = new QMenu(this);

    setupButtons();

    connect(this, &TabStackedWidget::pinStateChanged, this, &TabWidget::changed);
    connect(m_tabBar, &ComboTabBar::tabCloseRequested, this, &TabWidget::requestCloseTab);
    connect(m_tabBar, &ComboTabBar::tabMoved, this, &TabWidget::tabMoved);
    connect(m_tabBar, &MainTabBar::moveAddTabButton, this, &TabWidget::moveAddTabButton);
    connect(m_tabBar, &ComboTabBar::overFlowChanged, this, &TabWidget::tabBarOverFlowChanged);
    connect(m_menuTabs, &MenuTabs::closeTab, this, &TabWidget::requestCloseTab);
    connect(m_buttonAddTab, &QAbstractButton::clicked, this, &TabWidget::addTab);
    connect(m_buttonAddTab2, &QAbstractButton::clicked, this, &TabWidget::addTab);
    connect(this, &TabWidget::changed, m_saver, &AutoSaver::changeOccurred);
    // The navigation row shows the address bar of the page in front, also
    // while the space is filled before the grid holds it (a restored
    // space), when the strip tells the space nothing.
    connect(this, &TabStackedWidget::currentChanged, this, [this] { showAddressBar(weTab()); });

    setupShortcuts();
    setupMainMenu();

    setTabBar(m_tabBar);
    loadSettings();

    if (Application *app = Application::instance(); app && app->plugins())
        app->plugins()->emitTabsSpaceCreated(this);
}

TabWidget::~TabWidget()
{
    // Nothing is built on the way out. The tabs hear no more of which one is
    // current while the pages go, and make no address bar part of the space
    // (see WebTab::addressBar()).
    m_beingDeleted = true;
    disconnect(this, &TabStackedWidget::currentChanged, nullptr, nullptr);
    // Plugins hear of it while everything they gave the space is still
    // there: a plugin may delete the button it gave the navigation row.
    if (Application *app = Application::instance(); app && app->plugins())
        app->plugins()->emitTabsSpaceDeleted(this);
    // Then the navigation row goes, with the address bars it holds: handed
    // back to their tabs they would each need the tab's column, which a tab
    // waiting for its page has not made, and a column built in a tree being
    // torn down takes the process down. The tabs follow the bars going
    // (they keep them in guarded pointers).
    delete m_addressBarStack;
    m_addressBarStack = nullptr;
    delete m_navigationToolBar;
    m_navigationToolBar = nullptr;
    delete m_keptPluginArea;
    m_saver->saveIfNeccessary();
    delete m_fullScreenView;
    delete m_closedTabsManager;
    delete m_statusBarMessage;
}

void TabWidget::setupButtons()
{
    m_buttonAddTab = new AddTabButton(this, m_tabBar);
    m_buttonAddTab->setProperty("outside-tabbar", false);
    m_buttonAddTab->setIcon(
        Application::getAppIcon(QStringLiteral("tabbar-addtab"), QStringLiteral("tabs")));
    if (m_buttonAddTab->icon().availableSizes().isEmpty())
        m_buttonAddTab->setText(QStringLiteral("+"));

    m_buttonAddTab2 = new AddTabButton(this, m_tabBar);
    m_buttonAddTab2->setProperty("outside-tabbar", true);
    m_buttonAddTab2->setIcon(m_buttonAddTab->icon());
    m_buttonAddTab2->setText(m_buttonAddTab->text());
    m_buttonAddTab2->hide();

    m_buttonClosedTabs = new ToolButton(m_tabBar);
    m_buttonClosedTabs->setObjectName(QStringLiteral("tabwidget-button-closedtabs"));
    m_buttonClosedTabs->setMenu(m_menuClosedTabs);
    m_buttonClosedTabs->setPopupMode(QToolButton::InstantPopup);
    m_buttonClosedTabs->setToolTip(tr("Closed tabs"));
    m_buttonClosedTabs->setAutoRaise(true);
    m_buttonClosedTabs->setFocusPolicy(Qt::NoFocus);
    m_buttonClosedTabs->setShowMenuInside(true);
    connect(m_buttonClosedTabs, &ToolButton::aboutToShowMenu, this,
        &TabWidget::aboutToShowClosedTabsMenu);

    m_buttonListTabs = new ToolButton(m_tabBar);
    m_buttonListTabs->setObjectName(QStringLiteral("tabwidget-button-listtabs"));
    m_buttonListTabs->setMenu(m_menuTabs);
    m_buttonListTabs->setPopupMode(QToolButton::InstantPopup);
    m_buttonListTabs->setToolTip(tr("List of Tabs"));
    m_buttonListTabs->setAutoRaise(true);
    m_buttonListTabs->setFocusPolicy(Qt::NoFocus);
    m_buttonListTabs->setShowMenuInside(true);
    m_buttonListTabs->setIcon(
        Application::getAppIcon(QStringLiteral("tabbar-tabslist"), QStringLiteral("tabs")));
    m_buttonListTabs->hide();
    connect(m_buttonListTabs, &ToolButton::aboutToShowMenu, this, &TabWidget::aboutToShowTabsMenu);

    m_buttonMainMenu = new ToolButton(m_tabBar);
    m_buttonMainMenu->setObjectName(QStringLiteral("tabwidget-button-mainmenu"));
    m_buttonMainMenu->setPopupMode(QToolButton::InstantPopup);
    m_buttonMainMenu->setToolTip(tr("Preferences"));
    m_buttonMainMenu->setAutoRaise(true);
    m_buttonMainMenu->setFocusPolicy(Qt::NoFocus);
    m_buttonMainMenu->setShowMenuInside(true);
    m_buttonMainMenu->setIcon(
        Application::getAppIcon(QStringLiteral("preferences"), QStringLiteral("preferences")));

    // The add-tab button in the corner stands in for the one after the last
    // tab (which the strip keeps room for) while the tabs scroll.
    m_tabBar->addOverflowCornerWidget(m_buttonAddTab2, Qt::TopRightCorner);
    m_tabBar->addCornerWidget(m_buttonClosedTabs, Qt::TopRightCorner);
    m_tabBar->addOverflowCornerWidget(m_buttonListTabs, Qt::TopRightCorner);
    m_tabBar->addCornerWidget(m_buttonMainMenu, Qt::TopRightCorner);
}

QMenu *TabWidget::mainMenu() const
{
    return m_buttonMainMenu->menu();
}

void TabWidget::setMainMenu(QMenu *menu)
{
    if (menu && !menu->parent())
        menu->setParent(this, menu->windowFlags());
    m_buttonMainMenu->setMenu(menu);
}

void TabWidget::setupShortcuts()
{
    auto shortcut = [this](const char *keys, auto slot) {
        auto *s = new QShortcut(QKeySequence(QLatin1String(keys)), this);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, slot);
    };
    shortcut("Ctrl+F5", [this] { reloadBypassCache(); });
    shortcut("Ctrl+Shift+R", [this] { reloadBypassCache(); });
    shortcut("F5", [this] { reload(); });
    shortcut("Ctrl+R", [this] { reload(); });
    shortcut("Ctrl+F4", [this] { requestCloseTab(); });
    shortcut("Ctrl+W", [this] { requestCloseTab(); });
    shortcut("F11", [this] {
        if (m_window)
            m_window->toggleFullScreen();
    });
    shortcut("Ctrl+F11", [this] { toggleFullScreen(); });
    shortcut("F10", [this] {
        if (m_window)
            m_window->tabsSpaceSplitter()->autoResize();
    });
    shortcut("F12", [this] { showInspector(); });
    shortcut("Ctrl+U", [this] { showSource(); });
}

void TabWidget::setupMainMenu()
{
    // After the tab space's own shortcuts: the menu leaves their keys to them.
    m_mainMenu = new MainMenu(this, this);
    setMainMenu(m_mainMenu);

    MainMenu::tabsSpaceCreated(this);
}

void TabWidget::loadSettings()
{
    Settings settings;
    settings.beginGroup(QStringLiteral("Tabs-Settings"));
    m_dontCloseWithOneTab = settings.value(QStringLiteral("dontCloseWidthOneTab"), false).toBool();
    m_showClosedTabsButton = settings.value(QStringLiteral("showClosedTabsButton"), false).toBool();
    m_newTabAfterActive = settings.value(QStringLiteral("newTabAfterActive"), true).toBool();
    m_newEmptyTabAfterActive
        = settings.value(QStringLiteral("newEmptyTabsAfterActive"), false).toBool();
    settings.endGroup();

    // One side bar setting for every tab space of the profile.
    const QString activeSideBar
        = settings.value(QStringLiteral("SideBars/Active"), QString()).toString();
    if (activeSideBar.isEmpty()) {
        if (SideBar *open = sideBar())
            open->close();
    } else {
        sideBarManager()->showSideBar(activeSideBar, false);
    }

    if (m_type == Application::NormalTabsSpace) {
        m_urlOnNewTab
            = settings
                  .value(QStringLiteral("Web-Settings/urlOnNewTab"), BrowserWindow::startPageUrl())
                  .toUrl();
        if (m_homeUrl.isEmpty() && m_window)
            m_homeUrl = m_window->homePageUrl();
    }

    // The strip's own settings (selection on close, hiding, close buttons)
    // are read with the space's.
    m_tabBar->loadSettings();

    updateClosedTabsButton();

    // The address bars move into the tool bar or back into their tabs, and
    // a widget that moves loses the keyboard: the bar that had it keeps it
    // (the first window's empty tab waits for an address while the first
    // start asks which of the two the user wants).
    const KeyboardKeeper keeper(this);
    if (Application *app = Application::instance(); app && app->useTopToolBar()) {
        setupNavigationBar();
    } else if (m_navigationToolBar) {
        // The plugins' widgets stay, out of sight, for the next row: a
        // plugin that deletes its own when it hears of the space going
        // would otherwise delete them a second time.
        m_keptPluginArea = m_navigationToolBar->takePluginArea();
        const QList<WebTab *> tabs = allTabs();
        for (WebTab *tab : tabs)
            tab->takeAddressBar();
        // The row holds the stack: the stack goes first.
        delete m_addressBarStack;
        m_addressBarStack = nullptr;
        delete m_navigationToolBar;
        m_navigationToolBar = nullptr;
    }
}

void TabWidget::setupNavigationBar()
{
    const bool hideGroup
        = Application::instance() && Application::instance()->hideBookmarksHistoryByDefault();
    if (!m_navigationToolBar) {
        // The row places the stack between its home button and the plugins.
        m_addressBarStack = new QStackedWidget(this);
        const QList<WebTab *> tabs = allTabs();
        for (WebTab *tab : tabs)
            m_addressBarStack->addWidget(tab->addressBar());
        if (WebTab *current = weTab())
            m_addressBarStack->setCurrentWidget(current->addressBar());
        m_navigationToolBar = new NavigationToolBar(this, m_keptPluginArea);
        m_keptPluginArea = nullptr;
        setNavigationToolBar(m_navigationToolBar);
        m_navigationToolBar->refreshBackForwardButtons();
    }
    if (hideGroup)
        m_navigationToolBar->hideBookmarksHistory();
    else
        m_navigationToolBar->showBookmarksHistory();
}

void TabWidget::setHomeUrl(const QString &url)
{
    m_homeUrl = QUrl(url);
}

void TabWidget::updateClosedTabsButton()
{
    m_buttonClosedTabs->setVisible(m_showClosedTabsButton);
    m_buttonClosedTabs->setEnabled(canRestoreTab());
}

bool TabWidget::canRestoreTab() const
{
    return m_closedTabsManager->count() > 0;
}

bool TabWidget::gridHasTabsSpace() const
{
    return m_window && m_window->tabsSpaceSplitter()->count() > 0;
}

bool TabWidget::validIndex(int index) const
{
    return index >= 0 && index < count() && gridHasTabsSpace();
}

WebTab *TabWidget::webTab(int index) const
{
    return index < 0 ? weTab() : weTab(index);
}

WebTab *TabWidget::weTab() const
{
    return weTab(currentIndex());
}

WebTab *TabWidget::weTab(int index) const
{
    return qobject_cast<WebTab *>(widget(index));
}

QList<WebTab *> TabWidget::allTabs(bool withPinned) const
{
    QList<WebTab *> tabs;
    for (int i = 0; i < count(); ++i) {
        WebTab *tab = weTab(i);
        if (tab && (withPinned || !tab->isPinned()))
            tabs.append(tab);
    }
    return tabs;
}

int TabWidget::normalTabsCount() const
{
    return m_tabBar->normalTabsCount();
}

int TabWidget::pinnedTabsCount() const
{
    return m_tabBar->pinnedTabsCount();
}

int TabWidget::extraReservedWidth() const
{
    return m_buttonAddTab->width();
}

void TabWidget::setTabText(int index, const QString &text)
{
    m_tabBar->setTabText(index, text);
}

void TabWidget::overrideTabTextColor(int index, const QColor &color)
{
    m_tabBar->overrideTabTextColor(index, color);
}

void TabWidget::restoreTabTextColor(int index)
{
    m_tabBar->restoreTabTextColor(index);
}

QWidget *TabWidget::application(WebTab *tab) const
{
    // Asked of the tab, which keeps its widget wherever it is moved and drops
    // it when its page comes back, not of the space that made it.
    return tab ? tab->application() : nullptr;
}

QAction *TabWidget::action(const QString &name) const
{
    return m_mainMenu ? m_mainMenu->action(name) : nullptr;
}

void TabWidget::connectView(WebTab *tab, bool watchFresh)
{
    TabbedWebView *view = tab->webView();
    connect(view, &TabbedWebView::wantsCloseTab, this, &TabWidget::closeTab);
    connect(view, &QWebEngineView::urlChanged, this, &TabWidget::changed);
    if (watchFresh) {
        connect(view, &QWebEngineView::urlChanged, this, [this](const QUrl &url) {
            if (url != m_urlOnNewTab)
                m_currentTabFresh = false;
        });
    }
}

void TabWidget::disconnectView(WebTab *tab)
{
    // Cuts the view's connections to this space, the fresh-flag one included.
    tab->webView()->disconnect(this);
}

int TabWidget::addView(const QUrl &url)
{
    return addView(LoadRequest(url), tr("New Tab"), Application::SelectTab, false, -1, false);
}

int TabWidget::addView(const LoadRequest &request, const Application::NewTabTypeFlags &openFlags,
    bool selectLine, bool pinned)
{
    return addView(request, QString(), openFlags, selectLine, -1, pinned);
}

int TabWidget::addView(const LoadRequest &request, const QString &title,
    const Application::NewTabTypeFlags &openFlags, bool selectLine, int position, bool pinned)
{
    QUrl url = request.url();
    m_currentTabFresh = false;

    if (url.isEmpty() && !openFlags.testFlag(Application::KeepEmptyUrl))
        url = m_urlOnNewTab;

    bool openAfterActive = m_newTabAfterActive && !openFlags.testFlag(Application::AppendAtEnd);
    if (openFlags == Application::NewTabTypeFlags(25))
        openAfterActive = openAfterActive || m_newEmptyTabAfterActive;

    if (position == -1 && openAfterActive) {
        if (openFlags.testFlag(Application::BackgroundTab) && m_lastBackgroundTab)
            position = m_lastBackgroundTab->tabIndex() + 1;
        else
            position = qMax(currentIndex() + 1, pinnedTabsCount());
    }

    auto *tab = new WebTab(this);
    tab->setPinned(pinned);
    // A tab without an address waits for its bar until it is shown or loads.
    if (!url.isEmpty())
        tab->addressBar()->showUrl(url);

    if (position == -1)
        position = count();

    const int index = insertTab(position, tab, QString(), pinned);
    tab->attach(this, m_restoringState ? WebTab::LabelLater : WebTab::LabelNow);
    if (!title.isEmpty())
        m_tabBar->setTabText(index, title);

    if (openFlags.testFlag(Application::SelectTab))
        setCurrentIndex(index);
    else
        m_lastBackgroundTab = tab;

    connectView(tab, true);

    if (url.isValid() && url != request.url()) {
        LoadRequest replaced = request;
        replaced.setUrl(url);
        tab->webView()->load(replaced);
    } else if (request.url().isValid()) {
        tab->webView()->load(request);
    }

    // A blank tab is opened to type an address: made current, the window
    // gives its bar the keys whether or not the caller asks for it.
    Q_UNUSED(selectLine)

    // A strip not on screen yet is put in place when it shows.
    if (!openFlags.testFlag(Application::SelectTab) && m_tabBar->isVisible())
        m_tabBar->ensureVisible(index);

    emit changed();
    emit tabInserted(index);
    return index;
}

int TabWidget::addView(WebTab *tab, const Application::NewTabTypeFlags &openFlags)
{
    return insertView(count() + 1, tab, openFlags);
}

int TabWidget::insertView(int index, WebTab *tab, const Application::NewTabTypeFlags &openFlags)
{
    const int newIndex = insertTab(index, tab, QString(), tab->isPinned());
    tab->attach(this);

    if (openFlags.testFlag(Application::SelectTab))
        setCurrentIndex(newIndex);
    else
        m_lastBackgroundTab = tab;

    connectView(tab, false);

    if (!openFlags.testFlag(Application::SelectTab))
        m_tabBar->ensureVisible(-1);

    emit changed();
    emit tabInserted(newIndex);
    return newIndex;
}

int TabWidget::addApplication(QWidget *application)
{
    auto *tab = new WebTab(this);
    tab->loadApplication(application);
    return insertView(count() + 1, tab, Application::SelectTab | Application::AppendAtEnd);
}

int TabWidget::insertApplication(int index, QWidget *application)
{
    Q_UNUSED(index)
    Q_UNUSED(application)
    return -1;
}

void TabWidget::goToApplication(QWidget *application)
{
    for (int i = 0; i < count(); ++i) {
        WebTab *tab = weTab(i);
        if (tab && TabWidget::application(tab) == application) {
            setCurrentIndex(i);
            return;
        }
    }
}

void TabWidget::openHistoryDialog()
{
    addApplication(new HistoryManager(m_window, m_window));
}

void TabWidget::addTab()
{
    addView(LoadRequest(QUrl()), QString(), Application::NewTabTypeFlags(25), true, -1, false);
    setCurrentTabFresh(true);
}

void TabWidget::addTabFromClipboard()
{
    const QString text = QApplication::clipboard()->text(QClipboard::Selection);
    const QUrl url = QUrl::fromUserInput(text);
    // Selected text comes from any page; a "javascript" address would run
    // in the new tab's page.
    if (url.isEmpty()
        || url.scheme().compare(QLatin1String("javascript"), Qt::CaseInsensitive) == 0)
        return;
    addView(LoadRequest(url), QString(), Application::NewTabTypeFlags(25), false, -1, false);
}

int TabWidget::duplicateTab(int index)
{
    if (!validIndex(index))
        return -1;
    WebTab *source = weTab(index);
    if (!source)
        return -1;

    const int id = addView(LoadRequest(QUrl()), source->shownTitle(),
        Application::BackgroundTab | Application::KeepEmptyUrl, false, -1, false);
    if (WebTab *tab = weTab(id))
        tab->p_restoreTab(source->url(), source->historyData(), source->zoomLevel());
    return id;
}

bool TabWidget::closeWaitsForClick(WebTab *tab, void (TabWidget::*close)(int))
{
    // Asked again while it waits, it is the same close.
    if (m_closesAfterClick.contains(tab))
        return true;
    QPointer<TabWidget> asked(this);
    const bool now = WebView::whenClicksDecided({ tab->webView() }, tab, [asked, tab, close] {
        if (asked)
            asked->m_closesAfterClick.removeAll(tab);
        // The tab may have gone to another space or window meanwhile: the
        // close goes with it.
        if (TabWidget *space = tab->tabWidget())
            (space->*close)(tab->tabIndex());
    });
    if (!now) {
        m_closesAfterClick.removeAll(nullptr);
        m_closesAfterClick.append(tab);
    }
    return !now;
}

void TabWidget::requestCloseTab(int index)
{
    if (index == -1)
        index = currentIndex();

    WebTab *tab = weTab(index);
    if (!tab || !validIndex(index))
        return;
    // A click on the page that waits for it to tell whether it opens a link
    // is decided first, as the page would have at once when idle: the link's
    // tab opens beside this one, and keeps the space or window this close
    // would otherwise end.
    if (closeWaitsForClick(tab, &TabWidget::requestCloseTab))
        return;

    TabbedWebView *view = tab->webView();
    if (count() > 1) {
        // The page may run its unload handlers; when it agrees, its view
        // asks for the close.
        view->page()->triggerAction(QWebEnginePage::RequestClose);
        return;
    }

    if (m_window && m_window->tabsSpaceSplitter()->count() > 1) {
        m_window->tabsSpaceSplitter()->removeTabsSpace(this);
        return;
    }

    if (!m_dontCloseWithOneTab) {
        if (m_window)
            m_window->close();
        return;
    }

    // The last tab stays and shows the new-tab page. The closed-tab list is
    // left alone: nothing was closed.
    view->load(m_urlOnNewTab);
}

void TabWidget::closeTab(int index)
{
    if (index == -1)
        index = currentIndex();

    WebTab *tab = weTab(index);
    if (!tab || !validIndex(index))
        return;
    if (closeWaitsForClick(tab, &TabWidget::closeTab))
        return;

    if (count() == 1) {
        requestCloseTab(index);
        return;
    }

    m_closedTabsManager->saveTab(tab, index);

    disconnectView(tab);
    if (m_lastBackgroundTab == tab)
        m_lastBackgroundTab.clear();

    // The tab made current in its place takes the keys the window gives
    // the front tab of its current space.
    tab->detach();
    tab->deleteLater();

    updateClosedTabsButton();
    emit changed();
    emit tabRemoved(index);
}

void TabWidget::closeAllButCurrent(int index)
{
    if (!validIndex(index))
        return;
    WebTab *keep = weTab(index);
    const auto tabs = allTabs(false);
    for (WebTab *tab : tabs) {
        if (tab != keep)
            requestCloseTab(tab->tabIndex());
    }
}

void TabWidget::closeToRight(int index)
{
    if (!validIndex(index))
        return;
    const auto tabs = allTabs(false);
    for (WebTab *tab : tabs) {
        if (tab->tabIndex() > index)
            requestCloseTab(tab->tabIndex());
    }
}

void TabWidget::closeToLeft(int index)
{
    if (!validIndex(index))
        return;
    const auto tabs = allTabs(false);
    for (WebTab *tab : tabs) {
        if (tab->tabIndex() >= 0 && tab->tabIndex() < index)
            requestCloseTab(tab->tabIndex());
    }
}

void TabWidget::restoreClosedTab(QObject *obj)
{
    if (!obj)
        obj = sender();
    if (!canRestoreTab())
        return;

    ClosedTabsManager::Tab closed;
    auto *action = qobject_cast<QAction *>(obj);
    if (action && action->data().toInt() != 0)
        closed = m_closedTabsManager->takeTabAt(action->data().toInt());
    else
        closed = m_closedTabsManager->takeLastClosedTab();

    if (closed.position < 0)
        return;

    const int index = addView(LoadRequest(QUrl()), closed.title,
        Application::SelectTab | Application::KeepEmptyUrl, false, closed.position, false);
    if (WebTab *tab = weTab(index))
        tab->p_restoreTab(closed.url, closed.history, closed.zoomLevel);

    updateClosedTabsButton();
}

void TabWidget::restoreAllClosedTabs()
{
    if (!canRestoreTab())
        return;

    const auto closedTabs = m_closedTabsManager->allClosedTabs();
    for (const ClosedTabsManager::Tab &closed : closedTabs) {
        const int index = addView(LoadRequest(QUrl()), closed.title,
            Application::SelectTab | Application::KeepEmptyUrl, false, -1, false);
        if (WebTab *tab = weTab(index))
            tab->p_restoreTab(closed.url, closed.history, closed.zoomLevel);
    }
    clearClosedTabsList();
}

void TabWidget::clearClosedTabsList()
{
    m_closedTabsManager->clearList();
    updateClosedTabsButton();
}

void TabWidget::reloadTab(int index)
{
    if (validIndex(index) && weTab(index))
        weTab(index)->reload();
}

void TabWidget::stopTab(int index)
{
    if (validIndex(index) && weTab(index))
        weTab(index)->stop();
}

void TabWidget::loadTab(int index)
{
    if (validIndex(index) && weTab(index))
        weTab(index)->tabActivated();
}

void TabWidget::unloadTab(int index)
{
    if (validIndex(index) && weTab(index))
        weTab(index)->unload();
}

void TabWidget::reloadAllTabs()
{
    for (int i = 0; i < count(); ++i)
        reloadTab(i);
}

void TabWidget::reload()
{
    reloadTab(currentIndex());
}

void TabWidget::reloadBypassCache()
{
    if (WebTab *tab = weTab())
        tab->webView()->page()->triggerAction(QWebEnginePage::ReloadAndBypassCache);
}

void TabWidget::stop()
{
    stopTab(currentIndex());
}

void TabWidget::showSource()
{
    if (WebTab *tab = weTab())
        tab->webView()->showSource();
}

void TabWidget::showInspector(WebTab *tab)
{
    if (!tab)
        tab = weTab();
    if (tab)
        tab->toggleWebInspector();
}

void TabWidget::moveTab(int from, int to)
{
    WebTab *tab = weTab(from);
    if (!tab)
        return;

    const int pinned = pinnedTabsCount();
    // Crossing the pinned boundary changes the pin state first, which puts
    // the tab at the front of its new area.
    if ((tab->isPinned() && to >= pinned) || (!tab->isPinned() && to < pinned))
        tab->togglePinned();

    TabStackedWidget::moveTab(tab->tabIndex(), to);
}

int TabWidget::pinUnPinTab(int index, const QString &title)
{
    const int newIndex = TabStackedWidget::pinUnPinTab(index, title);
    if (newIndex < 0)
        return newIndex;
    // A pinned tab shows no text, only its tool tip.
    m_tabBar->setTabText(newIndex, title);
    if (newIndex != index)
        emit tabMoved(index, newIndex);
    return newIndex;
}

void TabWidget::detachTab(WebTab *tab)
{
    Application *app = Application::instance();
    const bool lastTabAnywhere = count() == 1 && m_window
        && m_window->tabsSpaceSplitter()->count() == 1 && (!app || app->windowCount() <= 1);
    if (!tab || lastTabAnywhere || tab->tabWidget() != this)
        return;

    disconnectView(tab);
    if (m_lastBackgroundTab == tab)
        m_lastBackgroundTab.clear();

    const int index = tab->tabIndex();
    tab->detach();
    tab->setPinned(false);

    emit tabRemoved(index);

    if (count() == 0 && m_window) {
        if (m_window->tabsSpaceSplitter()->count() < 2)
            m_window->close();
        else
            m_window->tabsSpaceSplitter()->removeTabsSpace(this);
    }
}

void TabWidget::detachTab(int index)
{
    WebTab *tab = weTab(index);
    Application *app = Application::instance();
    if (!tab || !app)
        return;
    if (count() == 1 && m_window && m_window->tabsSpaceSplitter()->count() == 1
        && app->windowCount() <= 1)
        return;

    detachTab(tab);
    BrowserWindow *window = app->createWindow(Application::NewWindow);
    window->setStartTab(tab);
}

TabIcon *TabWidget::tabIcon(int index) const
{
    WebTab *tab = weTab(index);
    return tab ? tab->tabIcon() : nullptr;
}

QByteArray TabWidget::saveState()
{
    QVector<WebTab::SavedTab> tabs;
    for (int i = 0; i < count(); ++i) {
        if (WebTab *tab = weTab(i))
            tabs.append(WebTab::SavedTab(tab));
    }

    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    RecordStreamVersion version(stream);
    stream << m_homeUrl.toString();
    stream << qint32(tabs.count());
    for (const WebTab::SavedTab &tab : qAsConst(tabs))
        stream << tab;
    stream << qint32(currentIndex());
    return data;
}

void TabWidget::restoreState(
    const QVector<WebTab::SavedTab> &tabs, int currentTab, const QUrl &homeUrl)
{
    // The tabs go in behind the first one, in record order, and only the
    // current one is selected: selecting each in turn showed, polished, laid
    // out and focused every tab of the space once.
    QVector<WebTab *> restored;
    restored.reserve(tabs.size());
    m_restoringState = true;
    for (const WebTab::SavedTab &record : tabs) {
        const int index = addView(LoadRequest(QUrl()), QString(),
            Application::BackgroundTab | Application::KeepEmptyUrl | Application::AppendAtEnd,
            false, -1, record.isPinned);
        if (WebTab *tab = weTab(index)) {
            tab->restoreTab(record, WebTab::LabelLater);
            restored.append(tab);
        }
    }
    m_restoringState = false;
    // The strip lays out every tab that has a button each time a tab gets
    // its icon (eliding each tab's text anew), and a colour given after any
    // change lays it out once more: with the titles and greys given per tab,
    // each restored tab cost two layouts of all the titled, coloured tabs
    // before it. Given here, the icons are placed on tabs with no text yet;
    // the greys follow, the first laying the strip out once and the others
    // finding it laid out; the titles last only mark it for the layout it
    // makes when it shows.
    for (WebTab *tab : qAsConst(restored))
        tab->greyWaitingTabText();
    for (WebTab *tab : qAsConst(restored))
        tab->showTitle();
    m_lastBackgroundTab.clear();
    setCurrentIndex(currentTab);
    setHomeUrl(homeUrl.toString());
}

void TabWidget::nextTab()
{
    if (count() > 0)
        setCurrentIndex((currentIndex() + 1) % count());
}

void TabWidget::previousTab()
{
    if (count() > 0)
        setCurrentIndex(currentIndex() == 0 ? count() - 1 : currentIndex() - 1);
}

void TabWidget::currentTabChanged(int index)
{
    if (!validIndex(index))
        return;

    WebTab *tab = weTab(index);
    if (!tab)
        return;

    tab->tabActivated();

    QWebEnginePage *page = tab->webView()->page();
    connect(page, &QWebEnginePage::fullScreenRequested, this, &TabWidget::fullScreenRequested,
        Qt::UniqueConnection);

    m_lastBackgroundTab.clear();
    m_currentTabFresh = false;

    if (m_window)
        m_window->currentTabChanged(tab);
    showAddressBar(tab);
    if (m_navigationToolBar)
        m_navigationToolBar->refreshBackForwardButtons();

    emit changed();
}

void TabWidget::showAddressBar(WebTab *tab)
{
    // A new tab becomes current before it joins the stack; it takes the top
    // of the stack when it joins.
    if (tab && m_addressBarStack && m_addressBarStack->indexOf(tab->addressBar()) >= 0)
        m_addressBarStack->setCurrentWidget(tab->addressBar());
}

void TabWidget::save()
{
    // The session is written by the application from every window's record.
    Application *app = Application::instance();
    if (app && app->metaObject()->indexOfSlot("saveSession(bool)") >= 0)
        QMetaObject::invokeMethod(app, "saveSession", Qt::DirectConnection, Q_ARG(bool, false));
}

void TabWidget::tabBarOverFlowChanged(bool overflowed)
{
    m_buttonAddTab->setVisible(!overflowed);
    m_buttonAddTab2->setVisible(overflowed);
    m_buttonListTabs->setVisible(overflowed);
    m_buttonClosedTabs->setVisible(m_showClosedTabsButton);
}

void TabWidget::moveAddTabButton(int posX)
{
    const int posY = (m_tabBar->height() - m_buttonAddTab->height()) / 2;
    if (QGuiApplication::layoutDirection() == Qt::RightToLeft)
        posX = qMax(0, posX - m_buttonAddTab->width());
    else
        posX = qMin(posX, m_tabBar->width() - m_buttonAddTab->width());
    m_buttonAddTab->move(posX, posY);
}

void TabWidget::aboutToShowClosedTabsMenu()
{
    m_menuClosedTabs->clear();

    int k = 0;
    const auto closedTabs = m_closedTabsManager->allClosedTabs();
    for (const ClosedTabsManager::Tab &closed : closedTabs) {
        QAction *act = m_menuClosedTabs->addAction(
            closed.icon, PlainText::menuText(shortTitle(closed.title)));
        act->setData(k++);
        connect(act, &QAction::triggered, this, [this, act] { restoreClosedTab(act); });
    }

    if (m_menuClosedTabs->isEmpty()) {
        m_menuClosedTabs->addAction(tr("Empty"))->setEnabled(false);
    } else {
        m_menuClosedTabs->addSeparator();
        m_menuClosedTabs->addAction(
            tr("Restore All Closed Tabs"), this, &TabWidget::restoreAllClosedTabs);
        m_menuClosedTabs->addAction(tr("Clear List"), this, &TabWidget::clearClosedTabsList);
    }
}

void TabWidget::aboutToShowTabsMenu()
{
    m_menuTabs->clear();

    for (int i = 0; i < count(); ++i) {
        WebTab *tab = weTab(i);
        if (!tab || tab->isPinned())
            continue;

        auto *act = new QAction(m_menuTabs);
        act->setIcon(tab->icon(false));
        if (i == currentIndex()) {
            QFont font = act->font();
            font.setBold(true);
            act->setFont(font);
        }
        act->setText(PlainText::menuText(shortTitle(tab->shownTitle())));
        act->setData(QVariant::fromValue<QWidget *>(tab));
        // The entry must not keep pointing at a tab that is gone.
        connect(tab, &QObject::destroyed, act, [act] {
            act->setData(QVariant());
            act->setEnabled(false);
        });
        connect(act, &QAction::triggered, this, &TabWidget::actionChangeIndex);
        m_menuTabs->addAction(act);
    }
}

void TabWidget::actionChangeIndex()
{
    auto *act = qobject_cast<QAction *>(sender());
    if (!act)
        return;
    // A tab closed or moved away since the menu was filled is no longer
    // in this space.
    const int index = indexOf(act->data().value<QWidget *>());
    if (index < 0)
        return;
    m_tabBar->ensureVisible(index);
    setCurrentIndex(index);
}

void TabWidget::fullScreenRequested(QWebEngineFullScreenRequest request)
{
    auto *page = qobject_cast<QWebEnginePage *>(sender());
    if (!page)
        return;

    if (request.toggleOn()) {
        if (!m_fullScreenView) {
            m_fullScreenView = new QWebEngineView;
            auto *exitAction = new QAction(m_fullScreenView);
            exitAction->setShortcut(Qt::Key_Escape);
            connect(exitAction, &QAction::triggered, page,
                [page] { page->triggerAction(QWebEnginePage::ExitFullScreen); });
            m_fullScreenView->addAction(exitAction);
        }
        page->setView(m_fullScreenView);
        request.accept();
        if (QScreen *screen = m_window ? m_window->screen() : nullptr)
            m_fullScreenView->setGeometry(screen->geometry());
        m_fullScreenView->showFullScreen();
        m_fullScreenView->raise();
    } else if (m_fullScreenView) {
        if (WebTab *tab = weTab())
            page->setView(tab->webView());
        request.accept();
        delete m_fullScreenView;
        m_fullScreenView = nullptr;
    }
}

void TabWidget::toggleFullScreen()
{
    if (m_window)
        m_window->tabsSpaceSplitter()->toggleFullView(this);
}

void TabWidget::keyPressEvent(QKeyEvent *event)
{
    if (Application *app = Application::instance();
        app && app->plugins() && app->plugins()->processKeyPress(Application::TabWidgetObject, this, event)) {
        event->accept();
        return;
    }
    TabStackedWidget::keyPressEvent(event);
}

void TabWidget::keyReleaseEvent(QKeyEvent *event)
{
    if (Application *app = Application::instance();
        app && app->plugins() && app->plugins()->processKeyRelease(Application::TabWidgetObject, this, event)) {
        event->accept();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void TabWidget::openBookmarksDialog()
{
    addApplication(new BookmarksManager(m_window, m_window));
}


} // namespace Kv
