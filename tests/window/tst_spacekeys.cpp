#include "addressbar/addressbar.h"
#include "addressbar/addressbarcompleter.h"
#include "addressbar/addressbarcompletermodel.h"
#include "addressbar/addressbarcompleterview.h"
#include "app/restoredata.h"
#include "app/settings.h"
#include "bookmarks/bookmarks.h"
#include "history/history.h"
#include "privacy/autofillnotification.h"
#include "web/focusselectlineedit.h"
#include "web/html5permissionsnotification.h"
#include "web/searchtoolbar.h"
#include "web/tabbedwebview.h"
#include "web/webpage.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/floatingbutton.h"
#include "window/maintabbar.h"
#include "window/rootfloatingbutton.h"
#include "window/tabsspacesplitter.h"
#include "window/tabwidget.h"

#include "../web/webtestapp.h"
#include "httpserver.h"
#include "spacegestures.h"

#include <QAccessible>
#include <QLayout>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QSplitterHandle>
#include <QWebEngineHistory>
#include <QWindow>

using Kv::Application;
using Kv::BrowserWindow;
using Kv::TabsSpaceSplitter;
using Kv::TabWidget;

// The keys of a tab space stay with it when something inside or above it
// lets the keyboard go: a question bar of its page that closes, a menu of
// the menu bar that closes.
class SpaceKeysTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void closedBarLeavesKeysWithItsPage_data();
    void closedBarLeavesKeysWithItsPage();
    void closedFindBarLeavesKeysWithItsPage_data();
    void closedFindBarLeavesKeysWithItsPage();
    void closedMenuLeavesKeysWithTheSpace_data();
    void closedMenuLeavesKeysWithTheSpace();
    void walkedMenuBarKeepsItsOwnKeys();
    void newCurrentTabTakesKeys_data();
    void newCurrentTabTakesKeys();
    void droppedTabTakesKeys_data();
    void droppedTabTakesKeys();
    void draggedDividerKeepsTheSpace_data();
    void draggedDividerKeepsTheSpace();
    void pressedControlActsInItsSpace_data();
    void pressedControlActsInItsSpace();
    void pressedNavigationLeavesKeysWithTheTab_data();
    void pressedNavigationLeavesKeysWithTheTab();
    void typedAddressKeepsTheKeys_data();
    void typedAddressKeepsTheKeys();
    void homeFromEmptyPageOutlivesItsLoad_data();
    void homeFromEmptyPageOutlivesItsLoad();
    void pageGoingByItselfLeavesTheKeys_data();
    void pageGoingByItselfLeavesTheKeys();
    void activatedAddBookmarkStoresItsSpacesPage_data();
    void activatedAddBookmarkStoresItsSpacesPage();
    void goOpensTypedAddress_data();
    void goOpensTypedAddress();
    void emptyPageOfThePersonHasKeysInItsBar_data();
    void emptyPageOfThePersonHasKeysInItsBar();
    void keysOutsideTheTabStayAsHomeComes();
    void barClickedAfterHomeCameKeepsTheKeys();
    void barClickedWhileEnteredAddressComesKeepsTheKeys_data();
    void barClickedWhileEnteredAddressComesKeepsTheKeys();
    void typedAddressComesBackWithItsTab_data();
    void typedAddressComesBackWithItsTab();

private:
    enum Bar { RememberPassword, PasswordNotNow, DenyPermission };
    enum FindBarClose { EscapeInLine, CloseButton };
    enum MenuClose { EscapeFromMenu, EscapeFromSubmenu, AltAlone };
    enum SpaceKey { CloseTabKey, HomeKey };
    // A control of a space that takes no keyboard focus.
    enum Control { BackControl, HomeControl, AddBookmarkControl, BookmarksControl, HistoryControl };
    // Where it lies: the space's tool bar, or the floating button over the
    // space, fanned out where it was dragged or lined up on the space after
    // it stopped following the current one.
    enum Controls { ToolBarControls, FannedButton, DockedButton };
    // A press that moves the page of a tab: the address bar's own Reload,
    // or Home, Back and Forward, where the tab's page turns empty or not.
    enum Navigation { ReloadInBar, HomeToEmpty, BackToEmpty, ForwardFromEmpty };
    // The person's own ways to an empty page other than Home and Back: an
    // empty page's address typed in the address bar, then Enter or Go; Stop
    // while a new tab's first page is on its way.
    enum EmptyRoad { BlankEntered, BlankGo, StopFirstLoad };
    // Grids of spaces, named column by column, each column top to bottom.
    enum Shape { TwoColumns, TwoRows, RightColumnOfRows, LeftColumnOfRows };
    enum Road {
        BlankTargetLink,
        ViewSourceKey,
        SelectingClick,
        BackgroundClick,
        WaitingTab,
        DockedNewTabButton,
        FannedNewTabButton,
        StripDrop,
        StripDropFromWindow,
        NewTabClosed,
        PreferencesOk,
        RestartMessage,
        LayoutSwitch,
        DockedNewTabElsewhere,
        FannedNewTabElsewhere,
        RestoredSession,
        BackgroundPageClose,
        LastTabStripDrop,
        LayoutSwitchWithMessage,
        EmptyTabNewTabClosed,
        EmptyTabPreferencesOk,
        EmptyTabClicked,
        LowerRightCloseKey,
        LowerRightCloseButton,
        SwitchToTabOfSpace,
        SwitchToTabOfWindow,
    };

    // Opens the menu bar's menu of that title with a click, as a person
    // does; null when it did not open.
    static QMenu *openBarMenu(QMenuBar *bar, const QString &title)
    {
        for (QAction *action : bar->actions()) {
            if (action->text() != title)
                continue;
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(action).center());
            QMenu *menu = action->menu();
            return waitFor([menu] { return QApplication::activePopupWidget() == menu; }) ? menu
                                                                                         : nullptr;
        }
        return nullptr;
    }

    // A shown, active window of two spaces: `first` with one tab and, at
    // `position` beside it, `second` with two, whose page has the keyboard.
    bool twoSpaces(TabsSpaceSplitter::TabsSpacePosition position, BrowserWindow *&window,
        TabWidget *&first, TabWidget *&second)
    {
        window = Application::instance()->createWindow(Application::NewWindow);
        m_windows.append(window);
        window->postLaunch();
        window->resize(1200, 720);
        first = window->tabWidget();
        second = window->tabsSpaceSplitter()->createNewTabsSpace(position, first);
        if (!second || first->count() != 1)
            return false;
        for (int i = 0; i < 2; ++i)
            second->addView(QUrl(QStringLiteral("about:blank")));
        window->show();
        window->raise();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            return false;
        second->webTab()->webView()->setFocus();
        return waitFor([=] { return window->tabWidget() == second && hasKeys(second); });
    }

    // The spaces of the grid smaller than the least size their layout
    // needs, or with hardly any page to show, named by their place; empty
    // when none is.
    static QString squeezedSpaces(TabsSpaceSplitter *grid)
    {
        QStringList squeezed;
        for (int i = 0; i < grid->count(); ++i) {
            TabWidget *space = grid->tabWidget(i);
            QWidget *cell = space->parentWidget();
            const QSize least = cell->minimumSizeHint();
            const TabsSpaceSplitter::TabsSpaceInfo place = grid->tabsSpaceInfo(space);
            if (!cell->isVisible() || cell->width() < least.width()
                || cell->height() < least.height() || space->weTab()->webView()->height() < 40)
                squeezed.append(
                    QStringLiteral("the space at %1,%2 is %3x%4 with a page %5 px high, its least "
                                   "size %6x%7")
                        .arg(place.x)
                        .arg(place.y)
                        .arg(cell->isVisible() ? cell->width() : 0)
                        .arg(cell->isVisible() ? cell->height() : 0)
                        .arg(space->weTab()->webView()->height())
                        .arg(least.width())
                        .arg(least.height()));
        }
        return squeezed.join(QStringLiteral("; "));
    }

    QList<QPointer<BrowserWindow>> m_windows;
    HttpServer m_server;
    int m_pressRow = 0;
};

void SpaceKeysTest::initTestCase()
{
    QVERIFY(waitFor([] { return Application::instance()->getWindow() != nullptr; }));
    QVERIFY(m_server.listen());
    QVERIFY(addSecondLanguage());
    // One link over the top of the page; a page that notes the keys it gets.
    m_server.setRoute("/links",
        "<html><head><title>Links</title><style>body { margin: 0 } a { position: absolute;"
        " display: block; left: 0; top: 0; width: 300px; height: 100px }</style></head><body>"
        "<a href='/keys' target='_blank'>keys</a></body></html>");
    m_server.setRoute("/keys",
        "<html><head><title>Keys</title><script>window.keys = '';"
        "addEventListener('keydown', function(e) { keys += e.key; });</script></head>"
        "<body>keys</body></html>");
    // The same, under a name of its own, for the address bar to find.
    m_server.setRoute("/elsewhere",
        "<html><head><title>Elsewhere</title><script>window.keys = '';"
        "addEventListener('keydown', function(e) { keys += e.key; });</script></head>"
        "<body>elsewhere</body></html>");
    // Pages of two spaces and a home page, each noting the keys it gets.
    for (const char *path : { "/left1", "/left2", "/right", "/home" }) {
        m_server.setRoute(path,
            QByteArray("<html><head><title>") + (path + 1)
                + "</title><script>window.keys = '';"
                  "addEventListener('keydown', function(e) { keys += e.key; });</script></head>"
                  "<body>page</body></html>");
    }
    QVERIFY(Application::instance()->history()->addHistoryEntry(
        m_server.url(QStringLiteral("/elsewhere")), QStringLiteral("Elsewhere")));
}

void SpaceKeysTest::cleanup()
{
    closeWindowsAndForget(m_windows,
        { "Settings/useTopToolBar", "Settings/floatingButtonFoloweMouse", "Web-Settings/urlOnNewTab",
            "Language/language" });
}

void SpaceKeysTest::closedBarLeavesKeysWithItsPage_data()
{
    QTest::addColumn<int>("bar");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("toolBar");
    const int right = TabsSpaceSplitter::Right;
    const int bottom = TabsSpaceSplitter::Bottom;
    QTest::newRow("remember password, right space, floating button")
        << int(RememberPassword) << right << false;
    QTest::newRow("remember password, right space, tool bar")
        << int(RememberPassword) << right << true;
    QTest::newRow("password not now, lower space, floating button")
        << int(PasswordNotNow) << bottom << false;
    QTest::newRow("password not now, right space, tool bar")
        << int(PasswordNotNow) << right << true;
    QTest::newRow("deny permission, right space, floating button")
        << int(DenyPermission) << right << false;
    QTest::newRow("deny permission, lower space, tool bar")
        << int(DenyPermission) << bottom << true;
}

// A click on a button of a question bar puts the keyboard on the button;
// the bar then closes. The keyboard goes back to the bar's own page: the
// current space stays, and its keys (Ctrl+W) act there.
void SpaceKeysTest::closedBarLeavesKeysWithItsPage()
{
    QFETCH(int, bar);
    QFETCH(int, position);
    QFETCH(bool, toolBar);
    setToolBarMode(toolBar);

    BrowserWindow *window = nullptr;
    TabWidget *first = nullptr;
    TabWidget *second = nullptr;
    QVERIFY2(twoSpaces(TabsSpaceSplitter::TabsSpacePosition(position), window, first, second),
        focusName());
    Kv::TabbedWebView *view = second->webTab()->webView();
    const QString title = window->windowTitle();

    QPointer<QWidget> shown;
    QString buttonText;
    switch (bar) {
    case RememberPassword:
    case PasswordNotNow:
        shown = new Kv::AutoFillNotification(QUrl(QStringLiteral("http://login.example.test/")),
            Kv::PageFormData { QStringLiteral("ann"), QStringLiteral("secret"),
                QByteArrayLiteral("user=ann&pass=secret") },
            Kv::PasswordEntry());
        buttonText
            = bar == RememberPassword ? QStringLiteral("Remember") : QStringLiteral("Not Now");
        break;
    case DenyPermission:
        shown
            = new Kv::HTML5PermissionsNotification(QUrl(QStringLiteral("http://ask.example.test/")),
                view->page(), QWebEnginePage::Notifications);
        buttonText = QStringLiteral("Deny");
        break;
    }
    view->addNotification(shown);
    QVERIFY(waitFor([&] { return shown && shown->isVisible(); }));

    QPushButton *button = nullptr;
    for (QPushButton *candidate : shown->findChildren<QPushButton *>()) {
        if (candidate->text() == buttonText)
            button = candidate;
    }
    QVERIFY(button);
    QVERIFY(waitFor([&] { return button->isVisible(); }));
    // The press puts the keyboard on the button, as a person's click does.
    QTest::mousePress(button, Qt::LeftButton);
    QVERIFY2(button->hasFocus(), focusName());
    QTest::mouseRelease(button, Qt::LeftButton);
    QVERIFY(waitFor([&] { return !shown || !shown->isVisible(); }));

    QVERIFY2(view->isAncestorOf(QApplication::focusWidget()) || view->hasFocus(), focusName());
    QCOMPARE(window->tabWidget(), second);
    QCOMPARE(window->windowTitle(), title);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
    QVERIFY(waitFor([&] { return second->count() == 1; }));
    QCOMPARE(first->count(), 1);
    QCOMPARE(window->tabsSpaceSplitter()->count(), 2);
}

void SpaceKeysTest::closedFindBarLeavesKeysWithItsPage_data()
{
    QTest::addColumn<int>("close");
    QTest::addColumn<int>("position");
    const int right = TabsSpaceSplitter::Right;
    const int bottom = TabsSpaceSplitter::Bottom;
    QTest::newRow("escape, right space") << int(EscapeInLine) << right;
    QTest::newRow("escape, lower space") << int(EscapeInLine) << bottom;
    QTest::newRow("close button, right space") << int(CloseButton) << right;
    QTest::newRow("close button, lower space") << int(CloseButton) << bottom;
}

// The find bar closing while it holds the keyboard hands it straight to its
// own page: not for a moment to a widget of the other space, which would
// become current (title, border) and then be left again.
void SpaceKeysTest::closedFindBarLeavesKeysWithItsPage()
{
    QFETCH(int, close);
    QFETCH(int, position);

    BrowserWindow *window = nullptr;
    TabWidget *first = nullptr;
    TabWidget *second = nullptr;
    QVERIFY2(twoSpaces(TabsSpaceSplitter::TabsSpacePosition(position), window, first, second),
        focusName());
    Kv::WebTab *tab = second->webTab();
    Kv::TabbedWebView *view = tab->webView();
    const QString title = window->windowTitle();

    tab->showSearchToolBar();
    QPointer<Kv::SearchToolBar> bar = tab->findChild<Kv::SearchToolBar *>();
    QVERIFY(bar);
    QVERIFY(waitFor([&] { return bar->isVisible() && bar->searchLine()->hasFocus(); }));

    // Every place the keyboard goes and every space made current while the
    // bar closes.
    QStringList strayFocus;
    QList<TabWidget *> madeCurrent;
    QObject watcher;
    connect(qApp, &QApplication::focusChanged, &watcher, [&](QWidget *, QWidget *now) {
        if (now && !second->isAncestorOf(now))
            strayFocus.append(QString::fromLatin1(now->metaObject()->className()));
    });
    connect(window, &BrowserWindow::tabWidgetChanged, &watcher,
        [&](TabWidget *space) { madeCurrent.append(space); });

    if (close == EscapeInLine) {
        QTest::keyClick(bar->searchLine(), Qt::Key_Escape);
    } else {
        auto *button = qobject_cast<QPushButton *>(bar->layout()->itemAt(0)->widget());
        QVERIFY(button);
        QTest::mousePress(button, Qt::LeftButton);
        QVERIFY2(button->hasFocus(), focusName());
        QTest::mouseRelease(button, Qt::LeftButton);
    }
    QVERIFY(waitFor([&] { return !bar; }));

    QVERIFY2(strayFocus.isEmpty(), qPrintable(strayFocus.join(QLatin1String(", "))));
    QCOMPARE(madeCurrent.count(), 0);
    QVERIFY2(view->isAncestorOf(QApplication::focusWidget()) || view->hasFocus(), focusName());
    QCOMPARE(window->tabWidget(), second);
    QCOMPARE(window->windowTitle(), title);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
    QVERIFY(waitFor([&] { return second->count() == 1; }));
    QCOMPARE(first->count(), 1);
}

void SpaceKeysTest::closedMenuLeavesKeysWithTheSpace_data()
{
    QTest::addColumn<int>("close");
    QTest::addColumn<int>("key");
    QTest::newRow("Escape from the menu, Ctrl+W") << int(EscapeFromMenu) << int(CloseTabKey);
    QTest::newRow("Escape from a submenu and its menu, Ctrl+W")
        << int(EscapeFromSubmenu) << int(CloseTabKey);
    QTest::newRow("Escape from a submenu and its menu, Ctrl+Shift+H")
        << int(EscapeFromSubmenu) << int(HomeKey);
    QTest::newRow("Alt alone, Ctrl+W") << int(AltAlone) << int(CloseTabKey);
}

// A menu of the menu bar closed with Escape (one press for each open level)
// leaves the bar walked with the keyboard, its entry highlighted, as Alt
// does. A key of the current space, one the bar's menus do not hold
// (Ctrl+W of the space, its Ctrl+Shift+H), still acts in that space, and
// the bar lets go.
void SpaceKeysTest::closedMenuLeavesKeysWithTheSpace()
{
    QFETCH(int, close);
    QFETCH(int, key);

    BrowserWindow *window = nullptr;
    TabWidget *first = nullptr;
    TabWidget *second = nullptr;
    QVERIFY2(twoSpaces(TabsSpaceSplitter::Right, window, first, second), focusName());
    auto *bar = qobject_cast<QMenuBar *>(window->menuWidget());
    QVERIFY(bar);
    const QUrl home(QStringLiteral("data:text/html,<title>home</title>home"));
    second->setHomeUrl(home.toString());

    if (close == AltAlone) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Alt);
    } else {
        QMenu *menu = openBarMenu(bar, QStringLiteral("&Bookmarks"));
        QVERIFY(menu);
        if (close == EscapeFromSubmenu) {
            // The folder of the bookmarks tool bar, opened from the keyboard.
            QAction *folder = nullptr;
            for (QAction *action : menu->actions()) {
                if (action->menu() && !folder)
                    folder = action;
            }
            QVERIFY(folder);
            menu->setActiveAction(folder);
            QTest::keyClick(menu, Qt::Key_Right);
            QVERIFY(waitFor([&] { return QApplication::activePopupWidget() == folder->menu(); }));
            QTest::keyClick(folder->menu(), Qt::Key_Escape);
            QVERIFY(waitFor([&] { return QApplication::activePopupWidget() == menu; }));
        }
        QTest::keyClick(menu, Qt::Key_Escape);
        QVERIFY(waitFor([] { return !QApplication::activePopupWidget(); }));
    }
    // The bar is walked with the keyboard now.
    QVERIFY(waitFor([&] { return bar->hasFocus() && bar->activeAction(); }));
    QCOMPARE(window->tabWidget(), second);

    const int tabs = second->count();
    if (key == CloseTabKey) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
        QVERIFY(waitFor([&] { return second->count() == tabs - 1; }));
    } else {
        QTest::keyClick(
            QApplication::focusWidget(), Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE_WITH_TIMEOUT(second->webTab()->webView()->url(), home, 20000);
        QCOMPARE(second->count(), tabs);
    }
    QCOMPARE(first->count(), 1);
    QCOMPARE(window->tabWidget(), second);
    QVERIFY2(hasKeys(second), focusName());
    QVERIFY(!bar->activeAction());
}

// While walked, the bar keeps the keys it walks with.
void SpaceKeysTest::walkedMenuBarKeepsItsOwnKeys()
{
    BrowserWindow *window = nullptr;
    TabWidget *first = nullptr;
    TabWidget *second = nullptr;
    QVERIFY2(twoSpaces(TabsSpaceSplitter::Right, window, first, second), focusName());
    auto *bar = qobject_cast<QMenuBar *>(window->menuWidget());
    QVERIFY(bar);
    QMenu *menu = openBarMenu(bar, QStringLiteral("Hi&story"));
    QVERIFY(menu);
    QTest::keyClick(menu, Qt::Key_Escape);
    QVERIFY(waitFor([&] { return bar->hasFocus() && bar->activeAction() == menu->menuAction(); }));

    // Right walks to the next entry, Down opens its menu, Escape closes it.
    QTest::keyClick(bar, Qt::Key_Right);
    QAction *next = bar->activeAction();
    QVERIFY(next && next != menu->menuAction() && next->menu());
    QTest::keyClick(bar, Qt::Key_Down);
    QVERIFY(waitFor([&] { return QApplication::activePopupWidget() == next->menu(); }));
    QTest::keyClick(next->menu(), Qt::Key_Escape);
    QVERIFY(waitFor([&] { return !QApplication::activePopupWidget() && bar->hasFocus(); }));

    // A second Escape lets the bar go, and the page has the keyboard again.
    QTest::keyClick(bar, Qt::Key_Escape);
    QVERIFY2(waitFor([&] { return hasKeys(second); }), focusName());
    QVERIFY(!bar->activeAction());
    QCOMPARE(window->tabWidget(), second);
}

void SpaceKeysTest::newCurrentTabTakesKeys_data()
{
    QTest::addColumn<int>("road");
    QTest::addColumn<bool>("toolBar");
    enum Layouts { FloatingButton = 1, ToolBar = 2, Both = 3 };
    const struct
    {
        const char *name;
        Road road;
        int layouts;
    } roads[] = {
        { "link with a blank target", BlankTargetLink, Both },
        { "Ctrl+U", ViewSourceKey, Both },
        { "Shift+middle click on a link", SelectingClick, Both },
        { "middle click on a link, in the background", BackgroundClick, Both },
        { "Ctrl+Tab to a tab waiting for its page", WaitingTab, Both },
        { "docked New Tab button", DockedNewTabButton, FloatingButton },
        { "fanned-out New Tab button", FannedNewTabButton, FloatingButton },
        { "tab dropped on another space's strip", StripDrop, Both },
        { "tab dropped on a strip from another window", StripDropFromWindow, Both },
        { "Ctrl+T, then Ctrl+W", NewTabClosed, ToolBar },
        { "OK in Preferences opened in a tab", PreferencesOk, ToolBar },
        { "restart message, lower right space", RestartMessage, Both },
        // From the floating button to the tool bars.
        { "layout switched in Preferences, lower right space", LayoutSwitch, FloatingButton },
        { "docked New Tab button over a space not current, page", DockedNewTabElsewhere,
            FloatingButton },
        { "fanned-out New Tab button over a space not current, page", FannedNewTabElsewhere,
            FloatingButton },
        { "restored session of several spaces", RestoredSession, Both },
        { "page of a background space closes itself", BackgroundPageClose, Both },
        { "last tab of a space dropped on another space's strip", LastTabStripDrop, Both },
        // A 2x2 grid, the layout switched either way.
        { "layout switched while the restart message shows, lower right space",
            LayoutSwitchWithMessage, Both },
        { "Ctrl+T, then Ctrl+W back onto an empty tab", EmptyTabNewTabClosed, Both },
        { "OK in Preferences opened from an empty tab", EmptyTabPreferencesOk, Both },
        { "click on an empty tab in the strip", EmptyTabClicked, Both },
        // A left column beside a right one split in two: the space above
        // takes the room.
        { "Ctrl+W on the last tab of the lower right space", LowerRightCloseKey, Both },
        { "close button of the last tab of the lower right space", LowerRightCloseButton, Both },
        { "Switch to tab, a tab of another space", SwitchToTabOfSpace, Both },
        { "Switch to tab, the current tab of another window", SwitchToTabOfWindow, Both },
    };
    for (const auto &road : roads) {
        if (road.layouts & FloatingButton)
            QTest::addRow("%s, floating button", road.name) << int(road.road) << false;
        if (road.layouts & ToolBar)
            QTest::addRow("%s, tool bar", road.name) << int(road.road) << true;
    }
}

// Whichever road a person takes to make a tab current, the keyboard goes
// with it, in its own space, made current: a page takes the keys, an empty
// tab's address bar takes the typed address, and the space's keys (Ctrl+W)
// act on the tab and on nothing of another space. A tab closing hands the
// keys to the tab made current in its place, whatever held them in it. What
// the program does on its own leaves the keys where the person is: a tab
// opened in the background, a restored session (whose current space takes
// them), a page of another space closing itself. An empty tab made current
// again takes them in its address bar, as a new one does. A space that goes
// while the person is in it hands the keys to the space that takes its room.
void SpaceKeysTest::newCurrentTabTakesKeys()
{
    QFETCH(int, road);
    QFETCH(bool, toolBar);
    setToolBarMode(toolBar);

    BrowserWindow *window = nullptr;
    TabWidget *first = nullptr;
    TabWidget *second = nullptr;
    QVERIFY2(twoSpaces(TabsSpaceSplitter::Right, window, first, second), focusName());
    const QUrl links = m_server.url(QStringLiteral("/links"));
    const QUrl keys = m_server.url(QStringLiteral("/keys"));
    const bool linkRoad = road == BlankTargetLink || road == ViewSourceKey || road == SelectingClick
        || road == BackgroundClick;
    const bool newTabButton = road == DockedNewTabButton || road == FannedNewTabButton
        || road == DockedNewTabElsewhere || road == FannedNewTabElsewhere;
    const bool inPreferences = road == PreferencesOk || road == RestartMessage
        || road == LayoutSwitch || road == LayoutSwitchWithMessage || road == EmptyTabPreferencesOk;
    const bool emptyRoad
        = road == EmptyTabNewTabClosed || road == EmptyTabPreferencesOk || road == EmptyTabClicked;
    const bool lowerRight = road == LowerRightCloseKey || road == LowerRightCloseButton;
    const bool switchRoad = road == SwitchToTabOfSpace || road == SwitchToTabOfWindow;
    const QUrl elsewhere = m_server.url(QStringLiteral("/elsewhere"));
    // The tab the address bar's "Switch to tab" goes to.
    Kv::WebTab *target = nullptr;

    // The space the keys are to end in, and the tab the person works in
    // before the road is taken.
    TabWidget *space = second;
    Kv::WebTab *opener = second->webTab();
    if (road == RestartMessage || road == LayoutSwitch || road == LayoutSwitchWithMessage) {
        if (road == LayoutSwitchWithMessage)
            window->tabsSpaceSplitter()->createNewTabsSpace(TabsSpaceSplitter::Bottom, first);
        space = window->tabsSpaceSplitter()->createNewTabsSpace(TabsSpaceSplitter::Bottom, second);
        for (int i = 0; i < 2; ++i)
            space->addView(QUrl(QStringLiteral("about:blank")));
        opener = space->webTab();
    } else if (lowerRight) {
        // The person works in the lower space of the right column, of one
        // tab; the upper one takes its room when it goes.
        TabWidget *lower
            = window->tabsSpaceSplitter()->createNewTabsSpace(TabsSpaceSplitter::Bottom, second);
        lower->addView(QUrl(QStringLiteral("about:blank")));
        opener = lower->webTab();
    } else if (road == LastTabStripDrop) {
        // The person works in the space of one tab.
        opener = first->webTab();
    } else if (road == StripDropFromWindow) {
        BrowserWindow *from = Application::instance()->createWindow(Application::NewWindow);
        m_windows.append(from);
        from->postLaunch();
        from->tabWidget()->addView(QUrl(QStringLiteral("about:blank")));
        opener = from->tabWidget()->webTab();
        from->raise();
        from->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(from));
    } else if (road == RestoredSession) {
        // The person works in the space placed first, of two tabs.
        first->addView(QUrl(QStringLiteral("about:blank")));
        space = first;
        opener = first->webTab();
    } else if (road == SwitchToTabOfSpace) {
        // The other space's tab, behind a second tab of that space.
        space = first;
        target = first->webTab();
        QVERIFY(loadAndWait(target->webView(), elsewhere));
        first->addView(QUrl(QStringLiteral("about:blank")));
        QVERIFY(first->webTab() != target);
    } else if (road == SwitchToTabOfWindow) {
        // The current tab of a window behind this one.
        BrowserWindow *other = Application::instance()->createWindow(Application::NewWindow);
        m_windows.append(other);
        other->postLaunch();
        space = other->tabWidget();
        space->addView(QUrl(QStringLiteral("about:blank")));
        target = space->webTab();
        QVERIFY(loadAndWait(target->webView(), elsewhere));
        QVERIFY(QTest::qWaitForWindowExposed(other));
        window->raise();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
    } else if (road == BackgroundPageClose) {
        // The page of the other space, in front of a second tab.
        first->addView(QUrl(QStringLiteral("about:blank")));
        QVERIFY(loadAndWait(first->webTab()->webView(), keys));
    }
    Kv::TabbedWebView *view = opener->webView();
    if (emptyRoad) {
        // An empty tab and one with a page; the person is in the empty one,
        // typing an address, or in the page.
        Kv::WebTab *page = second->weTab(1);
        QVERIFY(loadAndWait(page->webView(), keys));
        opener = second->weTab(0);
        if (road == EmptyTabClicked) {
            second->setCurrentIndex(1);
            page->webView()->setFocus();
        } else {
            second->setCurrentIndex(0);
            opener->addressBar()->setFocus();
        }
        QVERIFY2(waitFor([&] { return hasKeys(second); }), focusName());
    } else if (!newTabButton) {
        QVERIFY(loadAndWait(view, linkRoad ? links : keys));
        QVERIFY(waitFor([&] { return view->inputWidget() != view; }));
        view->setFocus();
        QVERIFY2(waitFor([&] { return hasKeys(opener->tabWidget()); }), focusName());
    }
    // The space above the lower right one shows a page.
    Kv::WebTab *upper = second->webTab();
    if (lowerRight)
        QVERIFY(loadAndWait(upper->webView(), keys));
    const int tabs = space->count();
    const QPoint onLink(100, 50);

    switch (road) {
    case BlankTargetLink:
        QTest::mouseMove(view->inputWidget(), onLink);
        QTest::mouseClick(view->inputWidget(), Qt::LeftButton, Qt::NoModifier, onLink);
        break;
    case ViewSourceKey:
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_U, Qt::ControlModifier);
        break;
    case SelectingClick:
    case BackgroundClick:
        QTest::mouseMove(view->inputWidget(), onLink);
        QTest::mouseClick(view->inputWidget(), Qt::MiddleButton,
            road == SelectingClick ? Qt::ShiftModifier : Qt::NoModifier, onLink);
        break;
    case WaitingTab: {
        // The page goes into waiting, as a restored tab does, and another
        // tab of the space is shown.
        second->unloadTab(opener->tabIndex());
        QVERIFY(!opener->isRestored());
        const int other = opener->tabIndex() == 0 ? 1 : 0;
        second->setCurrentIndex(other);
        second->webTab()->webView()->setFocus();
        QVERIFY2(waitFor([&] { return hasKeys(second); }), focusName());
        const int steps = (opener->tabIndex() - other + second->count()) % second->count();
        for (int i = 0; i < steps; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        break;
    }
    case DockedNewTabButton:
    case FannedNewTabButton:
    case DockedNewTabElsewhere:
    case FannedNewTabElsewhere: {
        const bool elsewhere = road == DockedNewTabElsewhere || road == FannedNewTabElsewhere;
        const bool fanned = road == FannedNewTabButton || road == FannedNewTabElsewhere;
        if (elsewhere) {
            // The new tab opens a page; the person works in the other space,
            // and a docked button does not follow there.
            {
                Kv::Settings settings;
                settings.setValue(QStringLiteral("Web-Settings/urlOnNewTab"), keys);
                settings.setValue(QStringLiteral("Settings/floatingButtonFoloweMouse"), false);
            }
            Application::instance()->loadSettings();
            first->webTab()->webView()->setFocus();
            QVERIFY2(waitFor([&] { return window->tabWidget() == first && hasKeys(first); }),
                focusName());
        }
        Kv::RootFloatingButton *root = window->floatingButton();
        QVERIFY(root);
        if (fanned) {
            root->closeButton(false);
            root->setPattern(Kv::RootFloatingButton::Floating);
            root->move(second->mapTo(window, QPoint(second->width() / 2, second->height() / 2)));
            QTest::mouseClick(root, Qt::LeftButton);
            QVERIFY(root->isExpanded());
        }
        QCOMPARE(window->floatingButtonTarget(), second);
        Kv::FloatingButton *button = root->button(QStringLiteral("fbutton-new-tab"));
        QVERIFY(button);
        QVERIFY(waitFor([&] { return button->isVisible(); }));
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        break;
    }
    case StripDrop: {
        // Beside the other space's only tab.
        Kv::MainTabBar *strip = first->tabBar();
        const QPoint beside(strip->tabRect(strip->count() - 1).right() + 20, strip->height() / 2);
        QCOMPARE(strip->tabAt(beside), -1);
        dragTab(opener->tabWidget()->tabBar(), strip, beside);
        space = first;
        break;
    }
    case StripDropFromWindow: {
        // On the right half of the other window's space's tab.
        Kv::MainTabBar *strip = first->tabBar();
        const QRect tab = strip->tabRect(0);
        dragTab(opener->tabWidget()->tabBar(), strip, QPoint(tab.right() - 5, tab.center().y()));
        space = first;
        break;
    }
    case LastTabStripDrop: {
        // Beside the last tab of the other space.
        Kv::MainTabBar *strip = second->tabBar();
        const QPoint beside(strip->tabRect(strip->count() - 1).right() + 20, strip->height() / 2);
        QCOMPARE(strip->tabAt(beside), -1);
        dragTab(first->tabBar(), strip, beside);
        space = second;
        break;
    }
    case EmptyTabClicked:
        clickAt(second->tabBar(), second->tabBar()->tabRect(0).center());
        break;
    case LowerRightCloseKey:
    case LowerRightCloseButton: {
        TabWidget *lower = opener->tabWidget();
        if (road == LowerRightCloseKey) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
        } else {
            Kv::MainTabBar *strip = lower->tabBar();
            QWidget *close = strip->tabButton(0, strip->closeButtonPosition());
            QVERIFY(close && close->isVisible());
            QTest::mouseClick(close, Qt::LeftButton);
        }
        QVERIFY(waitFor([&] { return window->tabsSpaceSplitter()->count() == 2; }));
        space = second;
        opener = upper;
        break;
    }
    case NewTabClosed:
    case EmptyTabNewTabClosed: {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::ControlModifier);
        QVERIFY(waitFor([&] { return space->count() == tabs + 1; }));
        Kv::AddressBar *typed = space->webTab()->addressBar();
        QVERIFY2(waitFor([&] { return typed->hasFocus(); }), focusName());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
        break;
    }
    case PreferencesOk:
    case RestartMessage:
    case LayoutSwitch:
    case LayoutSwitchWithMessage:
    case EmptyTabPreferencesOk: {
        const int changes
            = (road == RestartMessage || road == LayoutSwitchWithMessage ? ChangeLanguage : 0)
            | (road == LayoutSwitch || road == LayoutSwitchWithMessage ? SwitchLayout : 0);
        bool messageShown = false;
        okInPreferences(space, changes, &messageShown);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(messageShown, bool(changes & ChangeLanguage));
        break;
    }
    case RestoredSession: {
        Kv::RestoreData session;
        session.windows.append(BrowserWindow::SavedWindow(window));
        Application::instance()->openSession(nullptr, session);
        window = Application::instance()->windows().first();
        m_windows.append(window);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        TabsSpaceSplitter *grid = window->tabsSpaceSplitter();
        QCOMPARE(grid->count(), 2);
        space = grid->tabWidget(0);
        if (grid->tabsSpaceInfo(space).x != 0)
            space = grid->tabWidget(1);
        opener = space->webTab();
        break;
    }
    case BackgroundPageClose:
        evaluate(first->webTab()->webView(), QStringLiteral("window.close()"));
        QVERIFY(waitFor([&] { return first->count() == 1; }));
        break;
    case SwitchToTabOfSpace:
    case SwitchToTabOfWindow: {
        // A click in the address bar, the page's name typed, and its row,
        // which says "Switch to tab", chosen with the arrow keys.
        Kv::AddressBar *typed = opener->addressBar();
        QTest::mouseClick(typed, Qt::LeftButton);
        QVERIFY2(waitFor([&] { return typed->hasFocus(); }), focusName());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("elsewhere"));
        Kv::AddressBarCompleterModel *rows = Kv::AddressBarCompleter::model();
        Kv::AddressBarCompleterView *list = Kv::AddressBarCompleter::view();
        int row = -1;
        QVERIFY(waitFor([&] {
            row = -1;
            for (int i = 0; list && list->isVisible() && i < rows->rowCount(); ++i) {
                const QModelIndex index = rows->index(i, 0);
                if (index.data(Kv::AddressBarCompleterModel::OpenTabWidgetRole).value<void *>()
                        == space
                    && index.data(Kv::AddressBarCompleterModel::OpenTabIndexRole).toInt()
                        == target->tabIndex())
                    row = i;
            }
            return row > 0;
        }));
        for (int i = 0; i < row; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(list->currentIndex().row(), row);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        if (road == SwitchToTabOfWindow)
            window = space->browserWindow();
        opener = target;
        break;
    }
    }
    // The page hands back the keys it does not use, Ctrl+Tab among them.
    if (road == WaitingTab || road == StripDrop || road == StripDropFromWindow || inPreferences
        || road == NewTabClosed || road == RestoredSession || road == BackgroundPageClose
        || road == LastTabStripDrop || emptyRoad || lowerRight || switchRoad)
        QVERIFY(waitFor([&] { return space->webTab() == opener; }));
    else
        QVERIFY(waitFor([&] { return space->count() == tabs + 1; }));

    QPointer<Kv::WebTab> current = space->webTab();
    const bool newTab = linkRoad || newTabButton;
    if (road == BackgroundClick || !newTab)
        QCOMPARE(current, opener);
    else
        QVERIFY(current != opener);
    const bool empty = road == DockedNewTabButton || road == FannedNewTabButton || emptyRoad;
    Kv::AddressBar *bar = current->addressBar();
    QWidget *keysTo = empty ? static_cast<QWidget *>(bar) : current->webView();
    const auto keysThere = [&] {
        QWidget *focus = QApplication::focusWidget();
        return focus && (focus == keysTo || keysTo->isAncestorOf(focus));
    };
    QVERIFY2(waitFor(keysThere), focusName());
    QCOMPARE(window->tabWidget(), space);
    QVERIFY(window->isActiveWindow());

    if (empty) {
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("typed"));
        QCOMPARE(bar->text(), QStringLiteral("typed"));
    } else if (road != ViewSourceKey) {
        // The page itself gets the keys typed.
        const QUrl shown = road == BackgroundClick ? links : switchRoad ? elsewhere : keys;
        QVERIFY(waitFor([&] { return current->webView()->url() == shown; }));
        QVERIFY(waitFor([&] { return !current->webView()->isLoading(); }));
        QVERIFY2(waitFor(keysThere), focusName());
        if (road != BackgroundClick) {
            // Only what comes now: the page heard the Ctrl of earlier keys.
            evaluate(current->webView(), QStringLiteral("keys = ''"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q);
            QTRY_COMPARE_WITH_TIMEOUT(
                evaluate(current->webView(), QStringLiteral("keys")).toString(),
                QStringLiteral("q"), 10000);
        }
    }

    // The space's keys act on the tab that has the keyboard, and on nothing
    // of another space.
    const QMap<TabWidget *, int> before = tabCounts(m_windows);
    QVERIFY2(keysThere(), focusName());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
    QVERIFY(waitFor([&] { return space->count() == before.value(space) - 1; }));
    QVERIFY(!current || space->indexOf(current) < 0);
    QMap<TabWidget *, int> after = tabCounts(m_windows);
    after.insert(space, before.value(space));
    QCOMPARE(after, before);
}

void SpaceKeysTest::droppedTabTakesKeys_data()
{
    QTest::addColumn<bool>("toolBar");
    QTest::addColumn<bool>("fromWindow");
    QTest::newRow("floating button") << false << false;
    QTest::newRow("tool bar") << true << false;
    QTest::newRow("from another window, floating button") << false << true;
    QTest::newRow("from another window, tool bar") << true << true;
}

// A tab dragged from one space and dropped on the page of another opens a
// space of its own beside that page: the keys go with it, at once, also
// into a window they were not in.
void SpaceKeysTest::droppedTabTakesKeys()
{
    QFETCH(bool, toolBar);
    QFETCH(bool, fromWindow);
    setToolBarMode(toolBar);

    BrowserWindow *window = nullptr;
    TabWidget *first = nullptr;
    TabWidget *second = nullptr;
    QVERIFY2(twoSpaces(TabsSpaceSplitter::Right, window, first, second), focusName());
    TabWidget *source = second;
    if (fromWindow) {
        BrowserWindow *from = Application::instance()->createWindow(Application::NewWindow);
        m_windows.append(from);
        from->postLaunch();
        source = from->tabWidget();
        source->addView(QUrl(QStringLiteral("about:blank")));
        from->raise();
        from->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(from));
    }
    Kv::WebTab *dragged = source->webTab();
    QVERIFY(loadAndWait(dragged->webView(), m_server.url(QStringLiteral("/keys"))));
    dragged->webView()->setFocus();
    QVERIFY2(waitFor([&] { return hasKeys(source); }), focusName());
    const int spaces = window->tabsSpaceSplitter()->count();

    // Onto the right edge of the other space's page.
    Kv::TabbedWebView *page = first->weTab()->webView();
    const QPoint pos(page->width() - 10, page->height() / 2);
    QCOMPARE(Kv::TabbedWebView::dropZone(page->size(), pos), Kv::TabbedWebView::DropRight);
    dragTab(source->tabBar(), page, pos);

    QCOMPARE(window->tabsSpaceSplitter()->count(), spaces + 1);
    TabWidget *created = window->tabWidget();
    QVERIFY(created != first && created != second);
    QCOMPARE(created->webTab(), dragged);
    QVERIFY2(waitFor([&] { return hasKeys(created); }), focusName());
    QVERIFY(window->isActiveWindow());

    evaluate(dragged->webView(), QStringLiteral("keys = ''"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q);
    QTRY_COMPARE_WITH_TIMEOUT(
        evaluate(dragged->webView(), QStringLiteral("keys")).toString(), QStringLiteral("q"), 10000);
    // The space's keys act on it: its only tab closes, and the space with it.
    const QMap<TabWidget *, int> before = tabCounts(m_windows);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
    QVERIFY(waitFor([&] { return window->tabsSpaceSplitter()->count() == spaces; }));
    QMap<TabWidget *, int> after = tabCounts(m_windows);
    after.insert(created, before.value(created));
    QCOMPARE(after, before);
}

void SpaceKeysTest::draggedDividerKeepsTheSpace_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("rows");
    QTest::addColumn<bool>("toolBar");
    const struct
    {
        const char *name;
        Shape shape;
        const char *current;
        bool rows;
    } grids[] = {
        { "[A][B], B current, divider to the right edge", TwoColumns, "B", false },
        { "[A][B], A current, divider to the left edge", TwoColumns, "A", false },
        { "[A|B], A current, divider to the top edge", TwoRows, "A", true },
        { "[A|B], B current, divider to the bottom edge", TwoRows, "B", true },
        { "[A][B|C], C current, divider of the rows to the bottom edge", RightColumnOfRows, "C",
            true },
        { "[A][B|C], B current, divider of the columns to the right edge", RightColumnOfRows, "B",
            false },
        { "[A|B][C], B current, divider of the columns to the left edge", LeftColumnOfRows, "B",
            false },
    };
    for (const auto &grid : grids) {
        for (const bool toolBar : { false, true }) {
            QTest::addRow("%s, %s", grid.name, toolBar ? "tool bar" : "floating button")
                << int(grid.shape) << QString::fromLatin1(grid.current) << grid.rows << toolBar;
        }
    }
}

// The current space's divider dragged with the mouse as far as it goes, past
// the window's edge: the space keeps the least size its strip, bar and page
// need, and so does every other space; it stays current and keeps the keys,
// which act on a page the person sees.
void SpaceKeysTest::draggedDividerKeepsTheSpace()
{
    QFETCH(int, shape);
    QFETCH(QString, current);
    QFETCH(bool, rows);
    QFETCH(bool, toolBar);
    setToolBarMode(toolBar);

    BrowserWindow *window = nullptr;
    TabWidget *first = nullptr;
    TabWidget *second = nullptr;
    const bool columns = shape != TwoRows;
    QVERIFY2(twoSpaces(columns ? TabsSpaceSplitter::Right : TabsSpaceSplitter::Bottom, window,
                 first, second),
        focusName());
    // The spaces by letter, column by column, each column top to bottom.
    QMap<QString, TabWidget *> spaces { { QStringLiteral("A"), first },
        { QStringLiteral("B"), second } };
    TabsSpaceSplitter *grid = window->tabsSpaceSplitter();
    if (shape == RightColumnOfRows) {
        spaces.insert(
            QStringLiteral("C"), grid->createNewTabsSpace(TabsSpaceSplitter::Bottom, second));
    } else if (shape == LeftColumnOfRows) {
        spaces.insert(
            QStringLiteral("B"), grid->createNewTabsSpace(TabsSpaceSplitter::Bottom, first));
        spaces.insert(QStringLiteral("C"), second);
    }
    for (TabWidget *space : qAsConst(spaces)) {
        if (space->count() == 0)
            space->addView(QUrl(QStringLiteral("about:blank")));
    }
    TabWidget *space = spaces.value(current);
    QVERIFY(space);
    Kv::TabbedWebView *page = space->webTab()->webView();
    QVERIFY(loadAndWait(page, m_server.url(QStringLiteral("/keys"))));
    QVERIFY(waitFor([&] { return page->isVisible() && page->inputWidget() != page; }));
    page->setFocus();
    QVERIFY2(waitFor([&] { return window->tabWidget() == space && hasKeys(space); }), focusName());
    QVERIFY2(squeezedSpaces(grid).isEmpty(), qPrintable(squeezedSpaces(grid)));

    // The divider between the space (its column for the columns' divider)
    // and the part beside it, dragged past the space's far edge.
    QWidget *part = space->parentWidget();
    auto *splitter = qobject_cast<QSplitter *>(part->parentWidget());
    QVERIFY(splitter);
    if (!rows) {
        part = splitter->parentWidget();
        splitter = qobject_cast<QSplitter *>(part->parentWidget());
        QVERIFY(splitter);
    }
    const int index = splitter->indexOf(part);
    const bool last = index == splitter->count() - 1;
    QSplitterHandle *handle = splitter->handle(last ? index : index + 1);
    QVERIFY(handle && handle->isVisible());
    const QPoint past
        = last ? QPoint(window->width() + 50, window->height() + 50) : QPoint(-50, -50);
    const QPoint grip = handle->mapTo(window, handle->rect().center());
    dragDivider(handle, rows ? QPoint(grip.x(), past.y()) : QPoint(past.x(), grip.y()));
    // The divider went as far as it could.
    QVERIFY(waitFor([&] { return handle->mapTo(window, handle->rect().center()) != grip; }));

    QVERIFY2(
        waitFor([&] { return squeezedSpaces(grid).isEmpty(); }), qPrintable(squeezedSpaces(grid)));
    QCOMPARE(window->tabWidget(), space);
    QVERIFY2(hasKeys(space), focusName());
    // The keys act on its page, which the person sees.
    evaluate(page, QStringLiteral("keys = ''"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q);
    QTRY_COMPARE_WITH_TIMEOUT(
        evaluate(page, QStringLiteral("keys")).toString(), QStringLiteral("q"), 10000);
}

void SpaceKeysTest::pressedControlActsInItsSpace_data()
{
    QTest::addColumn<int>("control");
    QTest::addColumn<int>("controls");
    const struct
    {
        const char *name;
        Control control;
        Controls controls;
    } rows[] = {
        { "Back on the tool bar", BackControl, ToolBarControls },
        { "Home on the tool bar", HomeControl, ToolBarControls },
        { "Add Bookmark on the tool bar", AddBookmarkControl, ToolBarControls },
        { "View Bookmarks on the tool bar", BookmarksControl, ToolBarControls },
        { "View History on the tool bar", HistoryControl, ToolBarControls },
        { "Back on the fanned-out floating button", BackControl, FannedButton },
        { "Add Bookmark on the fanned-out floating button", AddBookmarkControl, FannedButton },
        { "Show History on the fanned-out floating button", HistoryControl, FannedButton },
        { "Home on the floating button docked, not following", HomeControl, DockedButton },
        { "Add Bookmark on the floating button docked, not following", AddBookmarkControl,
            DockedButton },
        { "Show all Bookmarks on the floating button docked, not following", BookmarksControl,
            DockedButton },
    };
    for (const auto &row : rows)
        QTest::newRow(row.name) << int(row.control) << int(row.controls);
}

// A press on a control of a space that is not current, one that takes no
// keyboard focus (a tool-bar button, a floating action button over the
// space), makes that space current before the control acts: the control's
// action, the border and the keys all land in the space pressed in. Add
// Bookmark stores that space's page, not the page the keys were in.
void SpaceKeysTest::pressedControlActsInItsSpace()
{
    QFETCH(int, control);
    QFETCH(int, controls);
    setToolBarMode(controls == ToolBarControls);

    BrowserWindow *window = nullptr;
    TabWidget *left = nullptr;
    TabWidget *right = nullptr;
    QVERIFY2(twoSpaces(TabsSpaceSplitter::Right, window, left, right), focusName());
    // Each row a page of its own, so that its bookmark is told from an
    // earlier row's.
    const QUrl back = m_server.url(QStringLiteral("/left1"));
    QUrl front = m_server.url(QStringLiteral("/left2"));
    front.setFragment(QString::number(++m_pressRow));
    const QUrl other = m_server.url(QStringLiteral("/right"));
    const QUrl home = m_server.url(QStringLiteral("/home"));
    Kv::TabbedWebView *page = left->webTab()->webView();
    QVERIFY(loadAndWait(page, back));
    QVERIFY(loadAndWait(page, front));
    left->setHomeUrl(home.toString());
    Kv::TabbedWebView *otherPage = right->webTab()->webView();
    QVERIFY(loadAndWait(otherPage, other));

    Kv::RootFloatingButton *root = window->floatingButton();
    QPointer<QAbstractButton> button;
    if (controls == ToolBarControls) {
        const char *const names[] = { "navigation-button-back", "navigation-button-home",
            "navigation-button-add-bookmark", "navigation-button-view-bookmarks",
            "navigation-button-view-history" };
        button = left->findChild<QAbstractButton *>(QLatin1String(names[control]));
    } else {
        QVERIFY(root);
        const char *const names[] = { "fbutton-back", "fbutton-home", "fbutton-add-bookmark",
            "fbutton-view-bookmarks", "fbutton-view-history" };
        button = root->button(QLatin1String(names[control]));
    }
    QVERIFY(button);

    if (controls == DockedButton) {
        // Docked on the left space while it was current, then left there
        // when following was turned off and the right space's page clicked.
        QTest::mouseClick(page->inputWidget(), Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(waitFor([&] { return window->tabWidget() == left && hasKeys(left); }));
        QVERIFY(waitFor([&] { return root->dockedSpace() == left; }));
        Kv::Settings().setValue(QStringLiteral("Settings/floatingButtonFoloweMouse"), false);
        Application::instance()->loadSettings();
        QTest::mouseClick(otherPage->inputWidget(), Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(waitFor([&] { return window->tabWidget() == right && hasKeys(right); }));
        QCOMPARE(root->dockedSpace(), left);
    } else if (controls == FannedButton) {
        // Dragged over the left space and opened there.
        root->closeButton(false);
        root->setPattern(Kv::RootFloatingButton::Floating);
        root->move(left->mapTo(window, QPoint(left->width() / 2, left->height() / 2)));
        pressAndRelease(root);
        QVERIFY(root->isExpanded());
    }
    QVERIFY(waitFor([&] {
        return button->isVisible() && !button->testAttribute(Qt::WA_TransparentForMouseEvents);
    }));
    QCOMPARE(widgetUnderMiddle(button), static_cast<QWidget *>(button.data()));
    if (controls != ToolBarControls)
        QCOMPARE(window->floatingButtonTarget(), left);
    QCOMPARE(window->tabWidget(), right);
    QVERIFY(hasKeys(right));

    const int tabs = left->count();
    const QString bookmarksFile = Application::instance()->bookmarks()->filePath();
    DialogOk ok(QStringLiteral("bookmarks-add-dialog"));
    pressAndRelease(button);

    // The action, in the space pressed in.
    switch (Control(control)) {
    case BackControl:
        QTRY_COMPARE_WITH_TIMEOUT(page->url(), back, 10000);
        break;
    case HomeControl:
        QTRY_COMPARE_WITH_TIMEOUT(page->url(), home, 10000);
        break;
    case AddBookmarkControl: {
        QCOMPARE(ok.answered(), 1);
        // The file as stored, once its saver has written it.
        QStringList stored;
        QVERIFY2(waitFor([&] {
            stored = storedBookmarkUrls(bookmarksFile);
            return stored.contains(front.toString()) || stored.contains(other.toString());
        }),
            qPrintable(stored.join(QLatin1String(", "))));
        QVERIFY2(stored.contains(front.toString()) && !stored.contains(other.toString()),
            qPrintable(
                QStringLiteral("bookmarks.json holds %1").arg(stored.join(QLatin1String(", ")))));
        break;
    }
    case BookmarksControl:
    case HistoryControl:
        QVERIFY(waitFor([&] { return left->count() == tabs + 1; }));
        QVERIFY(left->application(left->webTab()));
        break;
    }
    QCOMPARE(right->count(), 2);
    QCOMPARE(otherPage->url(), other);

    // The space pressed in is current, with the border and the keys.
    QCOMPARE(window->tabWidget(), left);
    QVERIFY(!left->parentWidget()->styleSheet().isEmpty());
    QVERIFY(right->parentWidget()->styleSheet().isEmpty());
    if (control == BookmarksControl || control == HistoryControl) {
        QVERIFY2(waitFor([&] { return left->webTab()->isAncestorOf(QApplication::focusWidget()); }),
            focusName());
        return;
    }
    QVERIFY2(waitFor([&] { return page->isAncestorOf(QApplication::focusWidget()); }), focusName());
    QVERIFY(waitFor([&] { return !page->isLoading(); }));
    evaluate(page, QStringLiteral("keys = ''"));
    evaluate(otherPage, QStringLiteral("keys = ''"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q);
    QTRY_COMPARE_WITH_TIMEOUT(
        evaluate(page, QStringLiteral("keys")).toString(), QStringLiteral("q"), 10000);
    QCOMPARE(evaluate(otherPage, QStringLiteral("keys")).toString(), QString());
}

void SpaceKeysTest::pressedNavigationLeavesKeysWithTheTab_data()
{
    QTest::addColumn<int>("navigation");
    QTest::addColumn<bool>("toolBar");
    QTest::addColumn<bool>("otherCurrent");
    const struct
    {
        const char *name;
        Navigation navigation;
    } rows[] = {
        { "Reload of the address bar", ReloadInBar },
        { "Home to an empty home page", HomeToEmpty },
        { "Back to an empty page", BackToEmpty },
        { "Forward from an empty page", ForwardFromEmpty },
    };
    for (const auto &row : rows) {
        for (const bool toolBar : { true, false }) {
            for (const bool otherCurrent : { false, true }) {
                QTest::addRow("%s, %s%s", row.name, toolBar ? "tool bar" : "floating button",
                    otherCurrent ? ", the other space current" : "")
                    << int(row.navigation) << toolBar << otherCurrent;
            }
        }
    }
}

// A control that takes no keyboard focus hands the keys to the front tab
// of its space, made current: the address bar's own Reload as much as Back
// or Home, although it lies inside the bar, which takes the keys on a
// click. Where the person's Home, Back or Forward lands decides the place:
// a tab turned to an empty page has them in its address bar, which takes
// the address typed next; a tab that leaves an empty page for a page hands
// them from its address bar to that page.
void SpaceKeysTest::pressedNavigationLeavesKeysWithTheTab()
{
    QFETCH(int, navigation);
    QFETCH(bool, toolBar);
    QFETCH(bool, otherCurrent);
    setToolBarMode(toolBar);

    BrowserWindow *window = nullptr;
    TabWidget *left = nullptr;
    TabWidget *right = nullptr;
    QVERIFY2(twoSpaces(TabsSpaceSplitter::Right, window, left, right), focusName());
    const QUrl blank(QStringLiteral("about:blank"));
    const QUrl page = m_server.url(QStringLiteral("/left1"));
    Kv::WebTab *tab = left->webTab();
    Kv::TabbedWebView *view = tab->webView();
    Kv::TabbedWebView *otherPage = right->webTab()->webView();
    QVERIFY(loadAndWait(otherPage, m_server.url(QStringLiteral("/right"))));
    // The left tab went from an empty page to a page; for Forward it is
    // back on the empty page, gone there by the program.
    QVERIFY(loadAndWait(view, blank));
    QVERIFY(loadAndWait(view, page));
    left->setHomeUrl(blank.toString());
    const bool startsEmpty = navigation == ForwardFromEmpty;
    const bool endsEmpty = navigation == HomeToEmpty || navigation == BackToEmpty;
    if (startsEmpty) {
        view->history()->back();
        QVERIFY(waitFor([&] { return view->url() == blank && !view->isLoading(); }));
    }
    Kv::AddressBar *bar = tab->addressBar();
    QVERIFY(waitFor([&] { return bar->isVisible(); }));

    // The person works in the other space's page, or in the left tab: in
    // its page, clicked, or in the address bar of its empty page.
    if (otherCurrent) {
        QTest::mouseClick(otherPage->inputWidget(), Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY2(waitFor([&] { return window->tabWidget() == right && hasKeys(right); }),
            focusName());
    } else if (startsEmpty) {
        QTest::mouseClick(bar, Qt::LeftButton);
        QVERIFY2(waitFor([&] { return window->tabWidget() == left && bar->hasFocus(); }),
            focusName());
    } else {
        QTest::mouseClick(view->inputWidget(), Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY2(waitFor([&] {
            return window->tabWidget() == left && view->isAncestorOf(QApplication::focusWidget());
        }),
            focusName());
    }

    QPointer<QAbstractButton> button;
    if (navigation == ReloadInBar) {
        button = bar->findChild<QAbstractButton *>(QStringLiteral("addressbar-button-reload"));
    } else if (toolBar) {
        const char *const names[]
            = { "", "navigation-button-home", "navigation-button-back", "navigation-button-forward" };
        button = left->findChild<QAbstractButton *>(QLatin1String(names[navigation]));
    } else {
        // Dragged over the left space and opened there.
        Kv::RootFloatingButton *root = window->floatingButton();
        QVERIFY(root);
        root->closeButton(false);
        root->setPattern(Kv::RootFloatingButton::Floating);
        root->move(left->mapTo(window, QPoint(left->width() / 2, left->height() / 2)));
        pressAndRelease(root);
        QVERIFY(root->isExpanded());
        const char *const names[] = { "", "fbutton-home", "fbutton-back", "fbutton-next" };
        button = root->button(QLatin1String(names[navigation]));
    }
    QVERIFY(button);
    QVERIFY(waitFor([&] {
        return button->isVisible() && button->isEnabled()
            && !button->testAttribute(Qt::WA_TransparentForMouseEvents);
    }));
    QCOMPARE(widgetUnderMiddle(button), static_cast<QWidget *>(button.data()));

    QSignalSpy loads(view, &QWebEngineView::loadFinished);
    pressAndRelease(button);
    QVERIFY(waitForSignalCount(loads, 1));
    const QUrl lands = endsEmpty ? blank : page;
    QTRY_COMPARE_WITH_TIMEOUT(view->url(), lands, 10000);
    QVERIFY(waitFor([&] { return !view->isLoading(); }));

    QWidget *place = endsEmpty ? static_cast<QWidget *>(bar) : view;
    const auto keysThere = [&] {
        QWidget *focus = QApplication::focusWidget();
        return focus && (focus == place || place->isAncestorOf(focus));
    };
    QVERIFY2(waitFor(keysThere),
        qPrintable(QStringLiteral("the keys are to be in the %1 of the left space's tab, but are "
                                  "in %2")
                       .arg(QLatin1String(endsEmpty ? "address bar" : "page"),
                           QLatin1String(focusName()))));
    QCOMPARE(window->tabWidget(), left);

    if (endsEmpty) {
        // An address typed opens in the tab.
        const QUrl typed = m_server.url(QStringLiteral("/typed"));
        QTest::keyClicks(QApplication::focusWidget(), typed.toString());
        QCOMPARE(bar->text(), typed.toString());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(view->url(), typed, 10000);
    } else {
        // A key reaches the page; the address stays as it is.
        evaluate(view, QStringLiteral("keys = ''"));
        evaluate(otherPage, QStringLiteral("keys = ''"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q);
        QTRY_COMPARE_WITH_TIMEOUT(
            evaluate(view, QStringLiteral("keys")).toString(), QStringLiteral("q"), 10000);
        QCOMPARE(evaluate(otherPage, QStringLiteral("keys")).toString(), QString());
        QCOMPARE(bar->text(), Kv::AddressBar::urlToText(page));
    }
    QCOMPARE(right->count(), 2);
}

void SpaceKeysTest::typedAddressKeepsTheKeys_data()
{
    QTest::addColumn<bool>("toolBar");
    QTest::newRow("tool bar") << true;
    QTest::newRow("floating button") << false;
}

// Home from an empty page hands the keys from its address bar to the page
// it brings, but not once the person has typed in the bar while the page
// was on its way: what they type stays where they type it.
void SpaceKeysTest::typedAddressKeepsTheKeys()
{
    QFETCH(bool, toolBar);
    setToolBarMode(toolBar);

    BrowserWindow *window = nullptr;
    TabWidget *left = nullptr;
    TabWidget *right = nullptr;
    QVERIFY2(twoSpaces(TabsSpaceSplitter::Right, window, left, right), focusName());
    Kv::WebTab *tab = left->webTab();
    Kv::TabbedWebView *view = tab->webView();
    QVERIFY(loadAndWait(view, QUrl(QStringLiteral("about:blank"))));
    const QByteArray path = "/slowhome" + QByteArray::number(++m_pressRow);
    const QUrl home = m_server.url(QString::fromLatin1(path));
    left->setHomeUrl(home.toString());
    Kv::AddressBar *bar = tab->addressBar();
    QVERIFY(waitFor([&] { return bar->isVisible(); }));
    QTest::mouseClick(bar, Qt::LeftButton);
    QVERIFY2(waitFor([&] { return window->tabWidget() == left && bar->hasFocus(); }),
        focusName());

    QPointer<QAbstractButton> button;
    if (toolBar) {
        button = left->findChild<QAbstractButton *>(QStringLiteral("navigation-button-home"));
    } else {
        Kv::RootFloatingButton *root = window->floatingButton();
        QVERIFY(root);
        root->closeButton(false);
        root->setPattern(Kv::RootFloatingButton::Floating);
        root->move(left->mapTo(window, QPoint(left->width() / 2, left->height() / 2)));
        pressAndRelease(root);
        QVERIFY(root->isExpanded());
        button = root->button(QStringLiteral("fbutton-home"));
    }
    QVERIFY(button);
    QVERIFY(waitFor([&] {
        return button->isVisible() && !button->testAttribute(Qt::WA_TransparentForMouseEvents);
    }));
    QCOMPARE(widgetUnderMiddle(button), static_cast<QWidget *>(button.data()));

    // The home page stays on its way while the person types.
    m_server.hold(path);
    QSignalSpy loads(view, &QWebEngineView::loadFinished);
    pressAndRelease(button);
    QVERIFY(m_server.waitForRequest(path));
    QVERIFY2(bar->hasFocus(), focusName());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("typ"));
    m_server.release(path);
    QVERIFY(waitForSignalCount(loads, 1));
    QCOMPARE(view->url(), home);
    // The keys settle once the events of the load are through.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY2(bar->hasFocus(), focusName());
    QCOMPARE(window->tabWidget(), left);
}

void SpaceKeysTest::homeFromEmptyPageOutlivesItsLoad_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("the empty page's load ends after Home") << true;
    QTest::newRow("the empty page's load is given up after Home") << false;
}

// A load of the empty page a tab shows (a new tab's first one, a reload)
// may end only after the person's Home, on a busy machine: that end is not
// the home page come, and the keys go from the address bar to the home page
// when it does come.
void SpaceKeysTest::homeFromEmptyPageOutlivesItsLoad()
{
    QFETCH(bool, ok);
    setToolBarMode(true);

    BrowserWindow *window = nullptr;
    TabWidget *left = nullptr;
    TabWidget *right = nullptr;
    QVERIFY2(twoSpaces(TabsSpaceSplitter::Right, window, left, right), focusName());
    Kv::WebTab *tab = left->webTab();
    Kv::TabbedWebView *view = tab->webView();
    const QUrl blank(QStringLiteral("about:blank"));
    QVERIFY(loadAndWait(view, blank));
    const QByteArray path = "/slowhome" + QByteArray::number(++m_pressRow);
    m_server.setRoute(path,
        "<html><head><title>home</title><script>window.keys = '';"
        "addEventListener('keydown', function(e) { keys += e.key; });</script></head>"
        "<body>home</body></html>");
    const QUrl home = m_server.url(QString::fromLatin1(path));
    left->setHomeUrl(home.toString());
    Kv::AddressBar *bar = tab->addressBar();
    QVERIFY(waitFor([&] { return bar->isVisible(); }));
    QTest::mouseClick(bar, Qt::LeftButton);
    QVERIFY2(waitFor([&] { return window->tabWidget() == left && bar->hasFocus(); }),
        focusName());

    QPointer<QAbstractButton> button
        = left->findChild<QAbstractButton *>(QStringLiteral("navigation-button-home"));
    QVERIFY(button);
    QVERIFY(waitFor([&] { return button->isVisible(); }));
    QCOMPARE(widgetUnderMiddle(button), static_cast<QWidget *>(button.data()));
    m_server.hold(path);
    const auto releaseHome = qScopeGuard([&] { m_server.release(path); });
    pressAndRelease(button);
    QVERIFY(m_server.waitForRequest(path));
    // The engine reports the end of the empty page's load late, as the
    // home page is still on its way.
    QCOMPARE(view->url(), blank);
    emit view->loadFinished(ok);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY2(bar->hasFocus(), focusName());

    QSignalSpy loads(view, &QWebEngineView::loadFinished);
    m_server.release(path);
    QVERIFY(waitForSignalCount(loads, 1));
    QCOMPARE(view->url(), home);
    QVERIFY2(waitFor([&] { return view->isAncestorOf(QApplication::focusWidget()); }),
        qPrintable(QStringLiteral("the keys are to be in the home page of the left space's tab, "
                                  "but are in %1")
                       .arg(QLatin1String(focusName()))));
    QCOMPARE(window->tabWidget(), left);
    // A key reaches the page.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q);
    QTRY_COMPARE_WITH_TIMEOUT(
        evaluate(view, QStringLiteral("keys")).toString(), QStringLiteral("q"), 10000);
}

void SpaceKeysTest::pageGoingByItselfLeavesTheKeys_data()
{
    QTest::addColumn<bool>("toEmpty");
    QTest::addColumn<bool>("stopFirst");
    QTest::addColumn<bool>("toolBar");
    QTest::newRow("a page to an empty page") << true << false << true;
    QTest::newRow("an empty page to a page") << false << false << true;
    // Stop while nothing loads stops nothing: the keys do not follow the
    // page's next load.
    for (const bool toolBar : { true, false }) {
        QTest::addRow("a page to an empty page after Stop while nothing loads, %s",
            toolBar ? "tool bar" : "floating button")
            << true << true << toolBar;
    }
}

// Only the person's Home, Back and Forward take the keys along: a front tab
// whose page goes to an empty page or away from one by itself leaves them
// where the person put them.
void SpaceKeysTest::pageGoingByItselfLeavesTheKeys()
{
    QFETCH(bool, toEmpty);
    QFETCH(bool, stopFirst);
    QFETCH(bool, toolBar);
    setToolBarMode(toolBar);

    BrowserWindow *window = nullptr;
    TabWidget *left = nullptr;
    TabWidget *right = nullptr;
    QVERIFY2(twoSpaces(TabsSpaceSplitter::Right, window, left, right), focusName());
    Kv::WebTab *tab = left->webTab();
    Kv::TabbedWebView *view = tab->webView();
    const QUrl blank(QStringLiteral("about:blank"));
    const QUrl page = m_server.url(QStringLiteral("/left1"));
    QVERIFY(loadAndWait(view, toEmpty ? page : blank));
    Kv::AddressBar *bar = tab->addressBar();
    QVERIFY(waitFor([&] { return bar->isVisible(); }));
    QWidget *place = toEmpty ? static_cast<QWidget *>(view) : bar;
    if (toEmpty)
        QTest::mouseClick(view->inputWidget(), Qt::LeftButton, {}, QPoint(20, 20));
    else
        QTest::mouseClick(bar, Qt::LeftButton);
    const auto keysThere = [&] {
        QWidget *focus = QApplication::focusWidget();
        return focus && (focus == place || place->isAncestorOf(focus));
    };
    QVERIFY2(waitFor([&] { return window->tabWidget() == left && keysThere(); }), focusName());
    if (stopFirst) {
        QVERIFY(!view->isLoading());
        // The menu's Stop, by its key.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCoreApplication::processEvents();
        QVERIFY2(keysThere(), focusName());
    }

    QSignalSpy loads(view, &QWebEngineView::loadFinished);
    evaluate(view,
        QStringLiteral("location.href = %1")
            .arg(QString::fromUtf8(QJsonDocument(QJsonArray { (toEmpty ? blank : page).toString() })
                                       .toJson(QJsonDocument::Compact))
                     .mid(1)
                     .chopped(1)));
    QVERIFY(waitForSignalCount(loads, 1));
    QTRY_COMPARE_WITH_TIMEOUT(view->url(), toEmpty ? blank : page, 10000);
    // The keys settle once the events of the load are through.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY2(keysThere(),
        qPrintable(QStringLiteral("the keys are to stay in the %1 of the left space's tab, but "
                                  "are in %2")
                       .arg(QLatin1String(toEmpty ? "page" : "address bar"),
                           QLatin1String(focusName()))));
    QCOMPARE(window->tabWidget(), left);
}

void SpaceKeysTest::activatedAddBookmarkStoresItsSpacesPage_data()
{
    QTest::addColumn<bool>("accessible");
    QTest::newRow("click()") << false;
    QTest::newRow("press action of its accessible") << true;
}

// The tool bar's Add Bookmark activated without a pointer press, as an
// assistive tool or a program does, moves no current space: it still stores
// the page of the space whose tool bar it is, not the page of the space that
// is current.
void SpaceKeysTest::activatedAddBookmarkStoresItsSpacesPage()
{
    QFETCH(bool, accessible);
    setToolBarMode(true);

    BrowserWindow *window = nullptr;
    TabWidget *left = nullptr;
    TabWidget *right = nullptr;
    QVERIFY2(twoSpaces(TabsSpaceSplitter::Right, window, left, right), focusName());
    QUrl front = m_server.url(QStringLiteral("/left2"));
    front.setFragment(QStringLiteral("activated%1").arg(++m_pressRow));
    QUrl other = m_server.url(QStringLiteral("/right"));
    other.setFragment(front.fragment());
    QVERIFY(loadAndWait(left->webTab()->webView(), front));
    QVERIFY(loadAndWait(right->webTab()->webView(), other));
    QPointer<QAbstractButton> button
        = left->findChild<QAbstractButton *>(QStringLiteral("navigation-button-add-bookmark"));
    QVERIFY(button);
    QVERIFY(waitFor([&] { return button->isVisible(); }));
    QCOMPARE(window->tabWidget(), right);

    const QString bookmarksFile = Application::instance()->bookmarks()->filePath();
    DialogOk ok(QStringLiteral("bookmarks-add-dialog"));
    if (accessible) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(button);
        QVERIFY(face && face->actionInterface());
        QVERIFY(face->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()));
        face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    } else {
        button->click();
    }
    QVERIFY(waitFor([&] { return ok.answered() == 1; }));
    QStringList stored;
    QVERIFY2(waitFor([&] {
        stored = storedBookmarkUrls(bookmarksFile);
        return stored.contains(front.toString()) || stored.contains(other.toString());
    }),
        qPrintable(stored.join(QLatin1String(", "))));
    QVERIFY2(stored.contains(front.toString()) && !stored.contains(other.toString()),
        qPrintable(
            QStringLiteral("bookmarks.json holds %1").arg(stored.join(QLatin1String(", ")))));
}

void SpaceKeysTest::goOpensTypedAddress_data()
{
    QTest::addColumn<bool>("toolBar");
    QTest::addColumn<bool>("squeezed");
    QTest::newRow("tool bar, half the window") << true << false;
    QTest::newRow("floating button, half the window") << false << false;
    // Only the tool bar squeezes the bar: over a page it keeps its width.
    QTest::newRow("tool bar, the space dragged to its least width") << true << true;
}

// An address typed into a space's bar opens in its tab when the person
// presses the bar's Go with the mouse, also in a bar squeezed below the
// width its buttons want: Go stays under the pointer from press to release.
void SpaceKeysTest::goOpensTypedAddress()
{
    QFETCH(bool, toolBar);
    QFETCH(bool, squeezed);
    setToolBarMode(toolBar);

    BrowserWindow *window = nullptr;
    TabWidget *left = nullptr;
    TabWidget *right = nullptr;
    QVERIFY2(twoSpaces(TabsSpaceSplitter::Right, window, left, right), focusName());
    Kv::WebTab *tab = left->webTab();
    Kv::TabbedWebView *view = tab->webView();
    QVERIFY(loadAndWait(view, m_server.url(QStringLiteral("/left1"))));
    Kv::AddressBar *bar = tab->addressBar();
    QVERIFY(waitFor([&] { return bar->isVisible(); }));
    if (squeezed) {
        // The divider between the columns dragged past the window's left edge.
        auto *rows = qobject_cast<QSplitter *>(left->parentWidget()->parentWidget());
        QVERIFY(rows);
        QWidget *column = rows->parentWidget();
        auto *columns = qobject_cast<QSplitter *>(column->parentWidget());
        QVERIFY(columns);
        QSplitterHandle *handle = columns->handle(columns->indexOf(column) + 1);
        QVERIFY(handle && handle->isVisible());
        dragDivider(handle, QPoint(-50, handle->mapTo(window, handle->rect().center()).y()));
    }

    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 3, bar->height() / 2));
    QVERIFY2(waitFor([&] { return window->tabWidget() == left && bar->hasFocus(); }), focusName());
    const QUrl typed = m_server.url(QStringLiteral("/typedgo%1").arg(++m_pressRow));
    QTest::keyClicks(bar, typed.toString());
    QCOMPARE(bar->text(), typed.toString());
    auto *go = bar->findChild<QAbstractButton *>(QStringLiteral("addressbar-button-go"));
    QVERIFY(go);
    QVERIFY(waitFor([&] { return go->isVisible(); }));
    if (squeezed) {
        QVERIFY2(bar->width() < bar->minimumSizeHint().width(),
            qPrintable(QStringLiteral("the bar is %1 px wide, its least width %2")
                           .arg(bar->width())
                           .arg(bar->minimumSizeHint().width())));
    }
    QCOMPARE(widgetUnderMiddle(go), static_cast<QWidget *>(go));

    pressAndRelease(go);
    QTRY_COMPARE_WITH_TIMEOUT(view->url(), typed, 10000);
    QVERIFY(m_server.hasRequest(typed.path().toLatin1()));
    QCOMPARE(window->tabWidget(), left);
}

void SpaceKeysTest::emptyPageOfThePersonHasKeysInItsBar_data()
{
    QTest::addColumn<int>("road");
    QTest::addColumn<bool>("toolBar");
    QTest::addColumn<bool>("otherCurrent");
    for (const bool toolBar : { true, false }) {
        const char *layout = toolBar ? "tool bar" : "floating button";
        QTest::addRow("about:blank typed, then Enter, %s", layout)
            << int(BlankEntered) << toolBar << false;
        QTest::addRow("about:blank typed, then Go, %s", layout) << int(BlankGo) << toolBar << false;
        for (const bool otherCurrent : { false, true }) {
            QTest::addRow("Stop during a new tab's first load, %s%s", layout,
                otherCurrent ? ", the other space current" : "")
                << int(StopFirstLoad) << toolBar << otherCurrent;
        }
    }
}

// An empty page the person reached by typing its address or by stopping a
// new tab's first page has the keys in its address bar, as Home and Back to
// an empty page do: the address typed next goes there and Enter opens it.
void SpaceKeysTest::emptyPageOfThePersonHasKeysInItsBar()
{
    QFETCH(int, road);
    QFETCH(bool, toolBar);
    QFETCH(bool, otherCurrent);
    setToolBarMode(toolBar);

    BrowserWindow *window = nullptr;
    TabWidget *left = nullptr;
    TabWidget *right = nullptr;
    QVERIFY2(twoSpaces(TabsSpaceSplitter::Right, window, left, right), focusName());
    const QUrl blank(QStringLiteral("about:blank"));
    Kv::TabbedWebView *otherPage = right->webTab()->webView();
    QVERIFY(loadAndWait(otherPage, m_server.url(QStringLiteral("/right"))));
    Kv::WebTab *tab = left->webTab();
    Kv::TabbedWebView *view = tab->webView();
    // A page whose link, over its top, opens a page that stays on its way
    // in a new tab.
    const QByteArray row = QByteArray::number(++m_pressRow);
    const QByteArray slow = "/slownew" + row;
    const QByteArray link = "<a href='" + slow + "' target='_blank'>slow</a>";
    m_server.setRoute("/opens" + row,
        "<html><head><title>Opens</title><style>body { margin: 0 } a { position: absolute;"
        " display: block; left: 0; top: 0; width: 300px; height: 100px }</style></head><body>"
            + link + "</body></html>");
    m_server.hold(slow);
    const auto releaseSlow = qScopeGuard([&] { m_server.release(slow); });
    QVERIFY(loadAndWait(view,
        road == StopFirstLoad ? m_server.url(QString::fromLatin1("/opens" + row))
                              : m_server.url(QStringLiteral("/left1"))));
    QVERIFY(waitFor([&] { return view->inputWidget() != view; }));
    QTest::mouseClick(view->inputWidget(), Qt::LeftButton, {}, QPoint(400, 200));
    QVERIFY2(waitFor([&] {
        return window->tabWidget() == left && view->isAncestorOf(QApplication::focusWidget());
    }),
        focusName());

    if (road == StopFirstLoad) {
        const QPoint onLink(100, 50);
        QTest::mouseMove(view->inputWidget(), onLink);
        QTest::mouseClick(view->inputWidget(), Qt::LeftButton, {}, onLink);
        QVERIFY(waitFor([&] { return left->count() == 2 && left->webTab() != tab; }));
        tab = left->webTab();
        view = tab->webView();
        QVERIFY(m_server.waitForRequest(slow));
        if (otherCurrent) {
            QTest::mouseClick(otherPage->inputWidget(), Qt::LeftButton, {}, QPoint(20, 20));
            QVERIFY2(waitFor([&] { return window->tabWidget() == right && hasKeys(right); }),
                focusName());
        }
    }
    Kv::AddressBar *bar = tab->addressBar();
    QVERIFY(waitFor([&] { return bar->isVisible(); }));

    QSignalSpy loads(view, &QWebEngineView::loadFinished);
    if (road == StopFirstLoad) {
        QPointer<QAbstractButton> stop;
        QVERIFY(waitFor([&] {
            stop = bar->findChild<QAbstractButton *>(QStringLiteral("addressbar-button-stop"));
            return stop && stop->isVisible() && view->isLoading();
        }));
        QCOMPARE(widgetUnderMiddle(stop), static_cast<QWidget *>(stop.data()));
        pressAndRelease(stop);
        QVERIFY(waitFor([&] { return !view->isLoading(); }));
        // Nothing came: the tab shows no page.
        QCOMPARE(view->history()->count(), 0);
    } else {
        QTest::mouseClick(bar, Qt::LeftButton);
        QVERIFY2(
            waitFor([&] { return window->tabWidget() == left && bar->hasFocus(); }), focusName());
        bar->selectAll();
        QTest::keyClicks(bar, blank.toString());
        if (road == BlankEntered) {
            QTest::keyClick(bar, Qt::Key_Return);
        } else {
            QPointer<QAbstractButton> go
                = bar->findChild<QAbstractButton *>(QStringLiteral("addressbar-button-go"));
            QVERIFY(go);
            QVERIFY(waitFor([&] { return go->isVisible(); }));
            QCOMPARE(widgetUnderMiddle(go), static_cast<QWidget *>(go.data()));
            pressAndRelease(go);
        }
        QVERIFY(waitForSignalCount(loads, 1));
        QTRY_COMPARE_WITH_TIMEOUT(view->url(), blank, 10000);
    }

    QVERIFY2(waitFor([&] { return bar->hasFocus(); }),
        qPrintable(QStringLiteral("the keys are to be in the address bar of the left space's "
                                  "empty tab, but are in %1")
                       .arg(QLatin1String(focusName()))));
    QCOMPARE(window->tabWidget(), left);
    // An address typed opens in the tab.
    const QUrl typed = m_server.url(QStringLiteral("/typed"));
    QTest::keyClicks(QApplication::focusWidget(), typed.toString());
    QCOMPARE(bar->text(), typed.toString());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(view->url(), typed, 10000);
    QCOMPARE(right->count(), 2);
}

// The person's Home hands the keys between the tab's page and its address
// bar only: keys they took elsewhere meanwhile (the find bar, opened while
// the page was on its way) stay there when the page comes.
void SpaceKeysTest::keysOutsideTheTabStayAsHomeComes()
{
    setToolBarMode(true);

    BrowserWindow *window = nullptr;
    TabWidget *left = nullptr;
    TabWidget *right = nullptr;
    QVERIFY2(twoSpaces(TabsSpaceSplitter::Right, window, left, right), focusName());
    Kv::WebTab *tab = left->webTab();
    Kv::TabbedWebView *view = tab->webView();
    QVERIFY(loadAndWait(view, m_server.url(QStringLiteral("/left1"))));
    const QByteArray path = "/slowhome" + QByteArray::number(++m_pressRow);
    const QUrl home = m_server.url(QString::fromLatin1(path));
    left->setHomeUrl(home.toString());
    QVERIFY(waitFor([&] { return view->inputWidget() != view; }));
    QTest::mouseClick(view->inputWidget(), Qt::LeftButton, {}, QPoint(20, 20));
    QVERIFY2(waitFor([&] {
        return window->tabWidget() == left && view->isAncestorOf(QApplication::focusWidget());
    }),
        focusName());

    QPointer<QAbstractButton> button
        = left->findChild<QAbstractButton *>(QStringLiteral("navigation-button-home"));
    QVERIFY(button);
    QVERIFY(waitFor([&] { return button->isVisible(); }));
    QCOMPARE(widgetUnderMiddle(button), static_cast<QWidget *>(button.data()));
    m_server.hold(path);
    const auto releaseHome = qScopeGuard([&] { m_server.release(path); });
    QSignalSpy loads(view, &QWebEngineView::loadFinished);
    pressAndRelease(button);
    QVERIFY(m_server.waitForRequest(path));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    QPointer<Kv::SearchToolBar> find;
    QVERIFY2(waitFor([&] {
        find = tab->findChild<Kv::SearchToolBar *>();
        return find && find->isVisible() && find->searchLine()->hasFocus();
    }),
        focusName());
    QTest::keyClicks(find->searchLine(), QStringLiteral("pa"));
    m_server.release(path);
    QVERIFY(waitForSignalCount(loads, 1));
    QCOMPARE(view->url(), home);
    // The keys settle once the events of the load are through.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY2(find && find->searchLine()->hasFocus(),
        qPrintable(QStringLiteral("the keys are to stay in the find bar, but are in %1")
                       .arg(QLatin1String(focusName()))));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ge"));
    QCOMPARE(find->searchLine()->text(), QStringLiteral("page"));
    QCOMPARE(window->tabWidget(), left);
}

// Once the page Home brought has come, the keys are the person's again: the
// address bar clicked (nothing typed) keeps them when the page then goes
// elsewhere by itself.
void SpaceKeysTest::barClickedAfterHomeCameKeepsTheKeys()
{
    setToolBarMode(true);

    BrowserWindow *window = nullptr;
    TabWidget *left = nullptr;
    TabWidget *right = nullptr;
    QVERIFY2(twoSpaces(TabsSpaceSplitter::Right, window, left, right), focusName());
    Kv::WebTab *tab = left->webTab();
    Kv::TabbedWebView *view = tab->webView();
    QVERIFY(loadAndWait(view, m_server.url(QStringLiteral("/left1"))));
    const QUrl home = m_server.url(QStringLiteral("/home"));
    left->setHomeUrl(home.toString());
    QVERIFY(waitFor([&] { return view->inputWidget() != view; }));
    QTest::mouseClick(view->inputWidget(), Qt::LeftButton, {}, QPoint(20, 20));
    QVERIFY2(waitFor([&] {
        return window->tabWidget() == left && view->isAncestorOf(QApplication::focusWidget());
    }),
        focusName());

    QPointer<QAbstractButton> button
        = left->findChild<QAbstractButton *>(QStringLiteral("navigation-button-home"));
    QVERIFY(button);
    QVERIFY(waitFor([&] { return button->isVisible(); }));
    QSignalSpy loads(view, &QWebEngineView::loadFinished);
    pressAndRelease(button);
    QVERIFY(waitForSignalCount(loads, 1));
    QCOMPARE(view->url(), home);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY2(view->isAncestorOf(QApplication::focusWidget()), focusName());

    Kv::AddressBar *bar = tab->addressBar();
    QTest::mouseClick(bar, Qt::LeftButton);
    QVERIFY2(waitFor([&] { return bar->hasFocus(); }), focusName());
    const QUrl next = m_server.url(QStringLiteral("/left2"));
    evaluate(view,
        QStringLiteral("setTimeout(function() { location.href = '%1'; }, 0)").arg(next.toString()));
    QVERIFY(waitForSignalCount(loads, 2));
    QTRY_COMPARE_WITH_TIMEOUT(view->url(), next, 10000);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY2(bar->hasFocus(),
        qPrintable(QStringLiteral("the keys are to stay in the address bar, but are in %1")
                       .arg(QLatin1String(focusName()))));
    QCOMPARE(window->tabWidget(), left);
}

void SpaceKeysTest::barClickedWhileEnteredAddressComesKeepsTheKeys_data()
{
    QTest::addColumn<bool>("toolBar");
    QTest::newRow("tool bar") << true;
    QTest::newRow("floating button") << false;
}

// An address the person entered hands the keys to the page; the address
// bar they click while that page is on its way keeps them when it comes:
// only an empty page coming takes them to its bar.
void SpaceKeysTest::barClickedWhileEnteredAddressComesKeepsTheKeys()
{
    QFETCH(bool, toolBar);
    setToolBarMode(toolBar);

    BrowserWindow *window = nullptr;
    TabWidget *left = nullptr;
    TabWidget *right = nullptr;
    QVERIFY2(twoSpaces(TabsSpaceSplitter::Right, window, left, right), focusName());
    Kv::WebTab *tab = left->webTab();
    Kv::TabbedWebView *view = tab->webView();
    QVERIFY(loadAndWait(view, m_server.url(QStringLiteral("/left1"))));
    Kv::AddressBar *bar = tab->addressBar();
    QVERIFY(waitFor([&] { return bar->isVisible(); }));
    QTest::mouseClick(bar, Qt::LeftButton);
    QVERIFY2(waitFor([&] { return window->tabWidget() == left && bar->hasFocus(); }),
        focusName());

    const QByteArray path = "/slowentered" + QByteArray::number(++m_pressRow);
    const QUrl entered = m_server.url(QString::fromLatin1(path));
    m_server.hold(path);
    const auto releaseEntered = qScopeGuard([&] { m_server.release(path); });
    bar->selectAll();
    QTest::keyClicks(bar, entered.toString());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(m_server.waitForRequest(path));
    QVERIFY2(waitFor([&] { return view->isAncestorOf(QApplication::focusWidget()); }),
        focusName());

    QSignalSpy loads(view, &QWebEngineView::loadFinished);
    QTest::mouseClick(bar, Qt::LeftButton);
    QVERIFY2(waitFor([&] { return bar->hasFocus(); }), focusName());
    m_server.release(path);
    QVERIFY(waitForSignalCount(loads, 1));
    QTRY_COMPARE_WITH_TIMEOUT(view->url(), entered, 10000);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QVERIFY2(bar->hasFocus(),
        qPrintable(QStringLiteral("the keys are to stay in the address bar, but are in %1")
                       .arg(QLatin1String(focusName()))));
    QCOMPARE(window->tabWidget(), left);
}

void SpaceKeysTest::typedAddressComesBackWithItsTab_data()
{
    QTest::addColumn<bool>("toolBar");
    QTest::addColumn<bool>("pageClicked");
    QTest::newRow("tool bar") << true << false;
    QTest::newRow("floating button") << false << false;
    QTest::newRow("page clicked after typing, tool bar") << true << true;
    QTest::newRow("page clicked after typing, floating button") << false << true;
}

// An address typed and not entered is where the person left off: the tab
// stepped away from and back to with the keys has the keys in that bar
// again, with the caret where it was. Only the person's
// own click into the page since takes them there.
void SpaceKeysTest::typedAddressComesBackWithItsTab()
{
    QFETCH(bool, toolBar);
    QFETCH(bool, pageClicked);
    setToolBarMode(toolBar);

    BrowserWindow *window = nullptr;
    TabWidget *left = nullptr;
    TabWidget *right = nullptr;
    QVERIFY2(twoSpaces(TabsSpaceSplitter::Right, window, left, right), focusName());
    Kv::WebTab *tab = left->webTab();
    Kv::TabbedWebView *view = tab->webView();
    QVERIFY(loadAndWait(view, m_server.url(QStringLiteral("/left1"))));
    QVERIFY(waitFor([&] { return view->inputWidget() != view; }));
    // A page in a tab beside it, to step to and back.
    const int other = left->addView(Kv::LoadRequest(m_server.url(QStringLiteral("/left2"))),
        Kv::Application::BackgroundTab, false, false);
    QVERIFY(waitFor([&] { return left->webTab(other)->webView()->url().path() == "/left2"; }));
    Kv::AddressBar *bar = tab->addressBar();
    QVERIFY(waitFor([&] { return bar->isVisible(); }));
    QTest::mouseClick(bar, Qt::LeftButton);
    QVERIFY2(waitFor([&] { return window->tabWidget() == left && bar->hasFocus(); }),
        focusName());
    bar->selectAll();
    const QString typed = QStringLiteral("typed.example/half");
    QTest::keyClicks(bar, typed);
    QTest::keyClick(bar, Qt::Key_Left);
    const int caret = bar->cursorPosition();
    if (pageClicked) {
        QTest::mouseClick(view->inputWidget(), Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY2(waitFor([&] { return view->isAncestorOf(QApplication::focusWidget()); }),
            focusName());
    }

    // To the tab beside it, whose page takes the keys, and back.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    QVERIFY(waitFor([&] { return left->webTab() != tab; }));
    Kv::TabbedWebView *otherView = left->webTab()->webView();
    QVERIFY2(waitFor([&] { return otherView->isAncestorOf(QApplication::focusWidget()); }),
        focusName());
    QTest::keyClick(
        QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(waitFor([&] { return left->webTab() == tab; }));
    QWidget *expected = pageClicked ? static_cast<QWidget *>(view) : bar;
    QVERIFY2(waitFor([&] {
        QWidget *focus = QApplication::focusWidget();
        return focus && (focus == expected || expected->isAncestorOf(focus));
    }),
        qPrintable(QStringLiteral("the keys are to be in the %1 of the tab stepped back to, but "
                                  "are in %2")
                       .arg(pageClicked ? QStringLiteral("page") : QStringLiteral("address bar"),
                           QLatin1String(focusName()))));
    QCOMPARE(bar->text(), typed);
    if (!pageClicked) {
        QCOMPARE(bar->cursorPosition(), caret);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_X);
        QCOMPARE(bar->text(), QString(typed).insert(caret, QLatin1Char('x')));
    }
    QCOMPARE(window->tabWidget(), left);
}

KV_WEB_TEST_MAIN(SpaceKeysTest)
#include "tst_spacekeys.moc"
