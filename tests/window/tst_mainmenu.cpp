/*
 * Runs Qt Test cases against live browser windows: menu actions are triggered by name or key
 * events are sent, and the windows are then checked for the effect. A test gets its windows from
 * newWindow() and stores them in m_windows, so that cleanup() closes them even after a failed
 * check. Tests about scope open a second tab space and verify that it changes while the first
 * stays as it was. Key tests call activate() first, as shortcuts and focus need an active window.
 * Effects that pass through the event loop or the web engine are polled instead of compared at
 * once.
 */
#include "addressbar/addressbar.h"
#include "app/datapaths.h"
#include "app/settings.h"
#include "web/focusselectlineedit.h"
#include "web/searchtoolbar.h"
#include "web/tabbedwebview.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/mainmenu.h"
#include "window/tabsspacesplitter.h"
#include "window/tabwidget.h"
#include "window/toolbutton.h"

#include "../web/webtestapp.h"

#include <QMenuBar>
#include <QPointer>
#include <QSignalSpy>

using Kv::Application;
using Kv::BrowserWindow;
using Kv::MainMenu;
using Kv::TabWidget;

// The main menu of a tab space and the application-wide menu behind the
// windows' menu bars: the named actions, what they act on, and that a menu
// whose tab space is gone does nothing.
class MainMenuTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void actionTable_data();
    void actionTable();
    void menuBar();
    void actionsActOnTheirTabSpace();
    void keysStayInTheirTabSpace();
    void backForwardKeys_data();
    void backForwardKeys();
    void escapeClosesFindBarFirst();
    void menuBarFollowsActiveWindow();
    void goneTabSpaceMakesMenuInert();
    void bookmarksBarToggle();
    void extensionsHiddenWhenEmpty();
    void selectAllKeyDoesOneJob();

private:
    // Being static, this cannot register the window itself: the caller appends the result to
    // m_windows, or cleanup() will not close it. postLaunch() is called here directly, so a test
    // gets the window with that step done.
    static BrowserWindow *newWindow()
    {
        BrowserWindow *window = Application::instance()->createWindow(Application::NewWindow);
        window->postLaunch();
        return window;
    }

    // Reaches the menu through its button in the tab strip, looked up by object name. The result
    // is null if the button is missing or its menu is not a MainMenu.
    static MainMenu *spaceMenu(TabWidget *tabWidget)
    {
        auto *button = tabWidget->tabBar()->findChild<Kv::ToolButton *>(
            QStringLiteral("tabwidget-button-mainmenu"));
        return button ? qobject_cast<MainMenu *>(button->menu()) : nullptr;
    }

    // A second tab space right of `first`, holding a blank page.
    static TabWidget *spaceBeside(TabWidget *first)
    {
        TabWidget *second = first->browserWindow()->tabsSpaceSplitter()->createNewTabsSpace(
            Kv::TabsSpaceSplitter::Right, first);
        if (second)
            second->addView(QUrl(QStringLiteral("about:blank")));
        return second;
    }

    static bool activate(QWidget *window)
    {
        window->show();
        window->raise();
        window->activateWindow();
        return QTest::qWaitForWindowActive(window);
    }

    QList<QPointer<BrowserWindow>> m_windows;
};

void MainMenuTest::initTestCase()
{
    // The application menu may come up only after the event loop has run for a while. If it does
    // not appear, Qt Test skips the test functions, which rely on it.
    QVERIFY(waitFor([] { return MainMenu::applicationMenu() != nullptr; }));
}

void MainMenuTest::cleanup()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && !qobject_cast<BrowserWindow *>(w) && !qobject_cast<QMenu *>(w))
            w->close();
    }
    for (const QPointer<BrowserWindow> &window : qAsConst(m_windows)) {
        if (window)
            window->close();
    }
    m_windows.clear();
    // Gives posted close work and deferred deletes a chance to finish before the next test counts
    // or activates windows.
    QTest::qWait(50);
}

void MainMenuTest::actionTable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QKeySequence>("shortcut");
    // False means the action must be missing from the tab space's menu, not merely that it goes
    // unchecked. The application menu must have the action in both cases.
    QTest::addColumn<bool>("inSpaceMenu");

    const auto row
        = [](const char *name, const char *text, const QKeySequence &keys, bool space = true) {
              QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(text) << keys
                                  << space;
          };
    row("NewTab", "New Tab", QKeySequence(QStringLiteral("Ctrl+T")));
    row("NewWindow", "&New Window", QKeySequence(QStringLiteral("Ctrl+N")));
    row("NewPrivateWindow", "New &Private Window", QKeySequence(QStringLiteral("Ctrl+Shift+P")));
    row("OpenFile", "Open &File", QKeySequence(QStringLiteral("Ctrl+O")));
    row("SelectAll", "Select &All", QKeySequence(QStringLiteral("Ctrl+A")));
    row("Find", "&Find", QKeySequence(QStringLiteral("Ctrl+F")));
    row("Stop", "&Stop", QKeySequence(QStringLiteral("Esc")));
    row("Reload", "&Reload", QKeySequence(QStringLiteral("F5")));
    row("ZoomIn", "Zoom &In", QKeySequence(QStringLiteral("Ctrl++")));
    row("ZoomOut", "Zoom &Out", QKeySequence(QStringLiteral("Ctrl+-")));
    row("ZoomReset", "Reset", QKeySequence(QStringLiteral("Ctrl+0")));
    row("PageSource", "&Page Source", QKeySequence(QStringLiteral("Ctrl+U")));
    row("FullScreen", "&FullScreen", QKeySequence(QStringLiteral("F11")));
    row("ShowSiteInfo", "Show Site Info", QKeySequence());
    row("ShowDownloadManager", "Download Manager", QKeySequence(QStringLiteral("Ctrl+Y")));
    row("ShowCookiesManager", "&Cookies Manager", QKeySequence());
    row("ShowSettings", "Pr&eferences", QKeySequence(QStringLiteral("Ctrl+,")));
    row("ShowAboutKelvra", "&About Kelvra", QKeySequence());
    row("ShowPartners", "Partners", QKeySequence());
    row("ShowHelpUs", "&Help Us", QKeySequence());
    row("OpenDiscord", "&Discord Server", QKeySequence());
    row("Quit", "Quit", QKeySequence(QStringLiteral("Ctrl+Q")));
    row("Undo", "&Undo", QKeySequence(QStringLiteral("Ctrl+Z")), false);
    row("Redo", "&Redo", QKeySequence(QStringLiteral("Ctrl+Shift+Z")), false);
    row("Cut", "&Cut", QKeySequence(QStringLiteral("Ctrl+X")), false);
    row("Copy", "C&opy", QKeySequence(QStringLiteral("Ctrl+C")), false);
    // Pasting uses the paste key, never the print key.
    row("Past", "&Past", QKeySequence(QKeySequence::Paste), false);
}

void MainMenuTest::actionTable()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QKeySequence, shortcut);
    QFETCH(bool, inSpaceMenu);

    BrowserWindow *window = newWindow();
    m_windows.append(window);
    TabWidget *tabWidget = window->tabWidget();

    QAction *spaceAction = tabWidget->action(name);
    // Checks presence in both directions: a row with inSpaceMenu false fails if the tab space
    // offers the action after all. Such rows have no pointer for the checks below.
    QCOMPARE(spaceAction != nullptr, inSpaceMenu);
    if (spaceAction) {
        QCOMPARE(spaceAction->text(), text);
        QCOMPARE(spaceAction->shortcut(), shortcut);
        // With this context the key works just while the focus is inside the widget that holds the
        // action. Two tab spaces of a window can then share Ctrl+T; with a window-wide context Qt
        // would find the shortcut ambiguous and trigger neither action.
        QCOMPARE(spaceAction->shortcutContext(), Qt::WidgetWithChildrenShortcut);
    }

    QAction *appAction = MainMenu::applicationMenu()->action(name);
    QVERIFY(appAction);
    QCOMPARE(appAction->text(), text);
    QCOMPARE(appAction->shortcut(), shortcut);
    QVERIFY(appAction->shortcut() != QKeySequence(QStringLiteral("Ctrl+P")));
}

void MainMenuTest::menuBar()
{
    BrowserWindow *window = newWindow();
    m_windows.append(window);

    auto *bar = qobject_cast<QMenuBar *>(window->menuWidget());
    QVERIFY(bar);
    QStringList titles;
    for (QAction *action : bar->actions())
        titles.append(action->text());
    // Compares order as well as wording; the lookup of the Edit menu at position 1 further down
    // depends on it.
    QCOMPARE(titles,
        QStringList({ QStringLiteral("&File"), QStringLiteral("&Edit"), QStringLiteral("View"),
            QStringLiteral("Hi&story"), QStringLiteral("&Bookmarks"), QStringLiteral("&Tools"),
            QStringLiteral("&Help") }));

    // Every window shows the same menus, not copies.
    BrowserWindow *other = newWindow();
    m_windows.append(other);
    auto *otherBar = qobject_cast<QMenuBar *>(other->menuWidget());
    QVERIFY(otherBar);
    // The lists hold QAction pointers, so separate actions with the same titles would not compare
    // equal.
    QCOMPARE(otherBar->actions(), bar->actions());

    QMenu *edit = bar->actions().at(1)->menu();
    QVERIFY(edit->actions().contains(MainMenu::applicationMenu()->action(QStringLiteral("Past"))));
}

void MainMenuTest::actionsActOnTheirTabSpace()
{
    BrowserWindow *window = newWindow();
    m_windows.append(window);
    TabWidget *first = window->tabWidget();
    TabWidget *second = spaceBeside(first);
    QVERIFY(second);

    const int firstCount = first->count();
    const int secondCount = second->count();
    second->action(QStringLiteral("NewTab"))->trigger();
    QCOMPARE(second->count(), secondCount + 1);
    QCOMPARE(first->count(), firstCount);

    second->action(QStringLiteral("OpenDiscord"))->trigger();
    QCOMPARE(second->count(), secondCount + 2);

    Kv::TabbedWebView *view = second->webTab()->webView();
    // Zooming in must add exactly 1 to this level. Comparing the reset with it works as long as a
    // new view starts at the level that reset returns to.
    const int zoom = view->zoomLevel();
    second->action(QStringLiteral("ZoomIn"))->trigger();
    QCOMPARE(view->zoomLevel(), zoom + 1);
    second->action(QStringLiteral("ZoomReset"))->trigger();
    QCOMPARE(view->zoomLevel(), zoom);
    QCOMPARE(first->webTab()->webView()->zoomLevel(), zoom);

    // The find bar ends up below the tab it was opened for, so searching both tabs tells which one
    // got it. There is no wait, so the action has to create the bar synchronously.
    second->action(QStringLiteral("Find"))->trigger();
    QVERIFY(second->webTab()->findChild<Kv::SearchToolBar *>());
    QVERIFY(!first->webTab()->findChild<Kv::SearchToolBar *>());

    window->show();
    // The checks compare with this state, so it does not matter whether the window opens in full
    // screen. The window system carries out the change later, hence the waits; the second trigger
    // must not come before the first change has arrived.
    const bool wasFullScreen = window->isFullScreen();
    second->action(QStringLiteral("FullScreen"))->trigger();
    QVERIFY(waitFor([&] { return window->isFullScreen() != wasFullScreen; }));
    second->action(QStringLiteral("FullScreen"))->trigger();
    QVERIFY(waitFor([&] { return window->isFullScreen() == wasFullScreen; }));
}

void MainMenuTest::keysStayInTheirTabSpace()
{
    BrowserWindow *window = newWindow();
    m_windows.append(window);
    TabWidget *first = window->tabWidget();
    TabWidget *second = spaceBeside(first);
    QVERIFY(second);
    QVERIFY(activate(window));

    second->webTab()->webView()->setFocus();
    // The focus may land on an inner widget of the web view, so the test accepts any descendant of
    // the space. While nothing has the focus, isAncestorOf() gets null and returns false, and the
    // wait goes on.
    QVERIFY(waitFor([&] { return second->isAncestorOf(QApplication::focusWidget()); }));
    const int firstCount = first->count();
    const int secondCount = second->count();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::ControlModifier);
    QVERIFY(waitFor([&] { return second->count() == secondCount + 1; }));
    QCOMPARE(first->count(), firstCount);

    // F11 is bound by the tab space itself as well; the key must still work.
    const bool wasFullScreen = window->isFullScreen();
    second->webTab()->webView()->setFocus();
    QVERIFY(waitFor([&] { return second->isAncestorOf(QApplication::focusWidget()); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F11);
    QVERIFY(waitFor([&] { return window->isFullScreen() != wasFullScreen; }));
    window->showNormal();
}

void MainMenuTest::backForwardKeys_data()
{
    QTest::addColumn<bool>("fromAddressBar");
    QTest::newRow("page") << false;
    QTest::newRow("address bar") << true;
}

void MainMenuTest::backForwardKeys()
{
    QFETCH(bool, fromAddressBar);
    BrowserWindow *window = newWindow();
    m_windows.append(window);
    TabWidget *first = window->tabWidget();
    TabWidget *second = spaceBeside(first);
    QVERIFY(second);
    QVERIFY(activate(window));

    const QUrl one(QStringLiteral("data:text/html,one"));
    const QUrl two(QStringLiteral("data:text/html,two"));
    // Both spaces get the same history, one then two, so a key that reaches the wrong space has an
    // effect there: first would leave two, while second would stay put.
    for (TabWidget *space : { first, second }) {
        Kv::TabbedWebView *view = space->webTab()->webView();
        for (const QUrl &url : { one, two }) {
            // A fresh spy for each load, set up before load() so that the signal cannot be missed;
            // a count of 1 then stands for this URL.
            QSignalSpy loaded(view, &QWebEngineView::loadFinished);
            view->load(url);
            QVERIFY(waitForSignalCount(loaded, 1, 20000));
        }
    }

    auto focusSecond = [&] {
        if (fromAddressBar)
            second->webTab()->addressBar()->setFocus();
        else
            second->webTab()->webView()->setFocus();
        return waitFor([&] { return second->isAncestorOf(QApplication::focusWidget()); });
    };
    QVERIFY(focusSecond());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier);
    // Navigation finishes later, so the address is polled for up to 10 s. The forward key must
    // wait for this step, because until second is back on one there is no page ahead.
    QTRY_COMPARE_WITH_TIMEOUT(second->webTab()->webView()->url(), one, 10000);
    QVERIFY(focusSecond());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right, Qt::AltModifier);
    QTRY_COMPARE_WITH_TIMEOUT(second->webTab()->webView()->url(), two, 10000);
    QCOMPARE(first->webTab()->webView()->url(), two);
}

void MainMenuTest::escapeClosesFindBarFirst()
{
    // Escape is also the Stop key of the tab space; an open find bar keeps it.
    BrowserWindow *window = newWindow();
    m_windows.append(window);
    TabWidget *tabWidget = window->tabWidget();
    QVERIFY(activate(window));
    tabWidget->action(QStringLiteral("Find"))->trigger();
    // A weak pointer, since closing may delete the bar or merely hide it. The last check accepts
    // either and must not touch a deleted bar.
    QPointer<Kv::SearchToolBar> bar = tabWidget->webTab()->findChild<Kv::SearchToolBar *>();
    QVERIFY(bar);
    QVERIFY(waitFor([&] { return bar->searchLine()->hasFocus(); }));
    QTest::keyClick(bar->searchLine(), Qt::Key_Escape);
    QVERIFY(waitFor([&] { return bar.isNull() || !bar->isVisible(); }));
}

void MainMenuTest::menuBarFollowsActiveWindow()
{
    BrowserWindow *a = newWindow();
    BrowserWindow *b = newWindow();
    m_windows << a << b;
    MainMenu *menu = MainMenu::applicationMenu();

    // Going to b and then to a forces at least one change, whichever window was active before. The
    // menu learns of an activation through events, so it is polled.
    QVERIFY(activate(b));
    QVERIFY(waitFor([&] { return menu->tabWidget() == b->tabWidget(); }));
    QVERIFY(activate(a));
    QVERIFY(waitFor([&] { return menu->tabWidget() == a->tabWidget(); }));

    const int aCount = a->tabWidget()->count();
    const int bCount = b->tabWidget()->count();
    menu->action(QStringLiteral("NewTab"))->trigger();
    QCOMPARE(a->tabWidget()->count(), aCount + 1);
    QCOMPARE(b->tabWidget()->count(), bCount);

    // A new current tab space of the followed window takes the menu along.
    TabWidget *right
        = a->tabsSpaceSplitter()->createNewTabsSpace(Kv::TabsSpaceSplitter::Right, a->tabWidget());
    a->tabWidgetIndexChanged(right);
    QVERIFY(waitFor([&] { return menu->tabWidget() == right; }));
}

void MainMenuTest::goneTabSpaceMakesMenuInert()
{
    BrowserWindow *window = newWindow();
    m_windows.append(window);
    TabWidget *first = window->tabWidget();
    // Weak, so that the wait below sees when the space is really deleted, which may be after
    // removeTabsSpace() has returned.
    QPointer<TabWidget> doomed
        = window->tabsSpaceSplitter()->createNewTabsSpace(Kv::TabsSpaceSplitter::Right, first);
    QVERIFY(doomed);
    // The same menu object, outliving the tab space it was made for.
    auto *orphan = new MainMenu(doomed, nullptr);
    // The menu has no parent, so the guard deletes it, also when a failed check returns early.
    QScopedPointer<MainMenu> guard(orphan);
    MainMenu *appMenu = MainMenu::applicationMenu();
    // Must come before the removal: the application menu has to point at the space while it goes,
    // or its null check below would prove nothing.
    appMenu->setTabWidget(doomed);

    window->tabsSpaceSplitter()->removeTabsSpace(doomed);
    QVERIFY(waitFor([&] { return doomed.isNull(); }));
    QVERIFY(!orphan->tabWidget());
    QVERIFY(!appMenu->tabWidget());

    // No file dialog or any other window may come up.
    int modalBoxes = 0;
    // A modal dialog opened by an action runs its own event loop, and trigger() would not return
    // until it is closed. The timer keeps firing inside that loop, so it closes the dialog and
    // records it. Counting one dialog twice does no harm, as the test asks for zero.
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            ++modalBoxes;
            box->close();
        }
    });
    closer.start(50);

    const int windows = Application::instance()->windowCount();
    const int tabs = first->count();
    // Process-wide actions (quit, new windows, downloads) do not act on a tab space.
    const QStringList processWide = { QStringLiteral("Quit"), QStringLiteral("NewWindow"),
        QStringLiteral("NewPrivateWindow"), QStringLiteral("ShowDownloadManager") };
    for (MainMenu *menu : { orphan, appMenu }) {
        const QList<QAction *> actions = menu->findChildren<QAction *>();
        for (QAction *action : actions) {
            if (action->menu())
                continue;
            bool processAction = false;
            for (const QString &name : processWide)
                processAction = processAction || menu->action(name) == action;
            if (!processAction)
                action->trigger();
        }
    }
    // Longer than the timer's 50 ms, so a modal dialog that came up without blocking is still
    // caught.
    QTest::qWait(100);
    QCOMPARE(modalBoxes, 0);
    QCOMPARE(Application::instance()->windowCount(), windows);
    // The sibling space is still alive in the same window; its unchanged count shows that the
    // menus did not fall back to it.
    QCOMPARE(first->count(), tabs);
}

void MainMenuTest::bookmarksBarToggle()
{
    BrowserWindow *window = newWindow();
    m_windows.append(window);
    MainMenu *menu = spaceMenu(window->tabWidget());
    QVERIFY(menu);
    QAction *toggle = nullptr;
    // The toggle is recognised by being checkable. The loop keeps the last match, so no other
    // checkable action may follow it in the menu.
    for (QAction *action : menu->findChildren<QAction *>()) {
        if (action->isCheckable())
            toggle = action;
    }
    QVERIFY(toggle);

    // Fixes the starting state whatever the profile says: from shown, the first trigger must lead
    // to hidden and the second back to shown.
    menu->updateShowBookmarksBarText(true);
    QCOMPARE(toggle->text(), QStringLiteral("Hide Bookmarks Bar"));
    QVERIFY(toggle->isChecked());

    // The choice is kept with the session, which is written at once.
    const QString session = Kv::DataPaths::currentProfilePath() + QStringLiteral("/session.dat");
    // With the file gone beforehand, finding it after the trigger proves that it was written anew.
    // No wait comes in between, so the write has to be synchronous.
    QFile::remove(session);
    toggle->trigger();
    QCOMPARE(Kv::Settings().value(QStringLiteral("ShowBookmarksToolBar")).toBool(), false);
    QCOMPARE(toggle->text(), QStringLiteral("Show Bookmarks Bar"));
    QVERIFY(!toggle->isChecked());
    QVERIFY(QFile::exists(session));

    toggle->trigger();
    QCOMPARE(Kv::Settings().value(QStringLiteral("ShowBookmarksToolBar")).toBool(), true);
    QCOMPARE(toggle->text(), QStringLiteral("Hide Bookmarks Bar"));
}

void MainMenuTest::extensionsHiddenWhenEmpty()
{
    BrowserWindow *window = newWindow();
    m_windows.append(window);
    QMenu *tools = nullptr;
    for (QMenu *menu : spaceMenu(window->tabWidget())->findChildren<QMenu *>()) {
        if (menu->title() == QLatin1String("&Tools"))
            tools = menu;
    }
    QVERIFY(tools);
    QAction *extensions = nullptr;
    for (QAction *action : tools->actions()) {
        if (action->menu())
            extensions = action;
    }
    QVERIFY(extensions);
    QCOMPARE(extensions->text(), QStringLiteral("&Extensions"));
    // Emitted by hand in place of popping up the menu. The entry's visibility is checked straight
    // after, so it must be updated by a direct handler of this signal.
    emit tools->aboutToShow();
    QVERIFY(!extensions->isVisible());
}

void MainMenuTest::selectAllKeyDoesOneJob()
{
    // Ctrl+A is held by the tab space's menu, the page and the address bar's
    // edit actions; it must select whatever holds the keyboard.
    BrowserWindow *window = newWindow();
    m_windows.append(window);
    TabWidget *tabWidget = window->tabWidget();
    Kv::WebTab *tab = tabWidget->webTab();
    QVERIFY(loadAndWait(tab->webView(),
        QUrl(QStringLiteral("data:text/html,<p>first words</p><p>second words</p>"))));
    QVERIFY(activate(window));

    tab->webView()->setFocus();
    QVERIFY(waitFor([&] { return tab->webView()->isAncestorOf(QApplication::focusWidget()); }));
    // A click in the page, as a user does first: the page's own edit
    // actions come alive with it.
    QWidget *page = QApplication::focusWidget();
    QTest::mouseClick(page, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QVERIFY(waitFor(
        [&] { return tab->webView()->pageAction(QWebEnginePage::SelectAll)->isEnabled(); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    // The web engine makes the selection asynchronously, so it is read back with a script until
    // both paragraphs are in it. One word or block is not enough.
    QVERIFY(waitFor([&] {
        const QString selected
            = evaluate(tab->webView(), QStringLiteral("window.getSelection().toString()"))
                  .toString();
        return selected.contains(QLatin1String("first words"))
            && selected.contains(QLatin1String("second words"));
    }));

    Kv::AddressBar *bar = tab->addressBar();
    bar->setFocus();
    QVERIFY(waitFor([bar] { return bar->hasFocus(); }));
    bar->setText(QStringLiteral("http://example.test/some/address"));
    // Leaves the cursor inside the text with nothing selected, so a full selection afterwards has
    // to come from Ctrl+A.
    bar->setCursorPosition(3);
    QTest::keyClick(bar, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(bar->selectedText(), bar->text());
}

KV_WEB_TEST_MAIN(MainMenuTest)

#include "tst_mainmenu.moc"
