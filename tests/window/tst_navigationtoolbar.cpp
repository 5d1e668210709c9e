/*
 * Checks the navigation row of tool-bar mode in live windows: its buttons, its height, and the
 * stack that holds the address bars of a space's tabs. setToolBarMode() writes the settings and
 * has the application reload them, which switches windows that are already open. Most tests share
 * one window and its first space, set up in initTestCase(), and expect tool-bar mode to be on when
 * they start, so a test that leaves the mode has to enter it again. The height, restore and
 * teardown tests open windows of their own.
 */
#include "addressbar/addressbar.h"
#include "app/settings.h"
#include "web/tabbedwebview.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/navigationtoolbar.h"
#include "window/tabsspacesplitter.h"
#include "window/tabwidget.h"
#include "window/toolbutton.h"

#include "../web/webtestapp.h"
#include "childwatch.h"
#include "httpserver.h"

#include <QLayout>
#include <QPointer>
#include <QSet>
#include <QStackedWidget>

using Kv::Application;
using Kv::BrowserWindow;
using Kv::NavigationToolBar;
using Kv::TabWidget;
using Kv::ToolButton;

// The navigation row of tool-bar mode against pages of a loopback server:
// back and forward follow the current tab's page history.
class NavigationToolBarTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void backForwardFollowHistory();
    void middleClickBackOpensNewTab();
    void bookmarksHistoryGroup();
    void leavingToolBarMode();
    void addressBarsFollowTheCurrentTab();
    void rowKeepsItsHeight();
    void restoredSpaceShowsItsCurrentTabsBar();
    void teardownBuildsNothing_data();
    void teardownBuildsNothing();

private:
    // Both settings are written on each call, so leaving out hideGroup also shows the bookmarks
    // and history group again.
    static void setToolBarMode(bool on, bool hideGroup = false)
    {
        Kv::Settings settings;
        settings.setValue(QStringLiteral("Settings/useTopToolBar"), on);
        settings.setValue(QStringLiteral("Settings/hideBookmarksHistoryByDefault"), hideGroup);
        Application::instance()->loadSettings();
    }

    // Searches the row that exists now. The row is destroyed on leaving tool-bar mode, so a button
    // fetched earlier must not be used after that, and this must not be called while the mode is
    // off.
    ToolButton *button(const char *name) const
    {
        return m_tabWidget->navigationToolBar()->findChild<ToolButton *>(QLatin1String(name));
    }

    // The row is as tall as its tallest control, in every space of the
    // window: the address bar is never stretched into a band.
    static QString tooTallRow(BrowserWindow *window)
    {
        // Stops at the first space that breaks the rule and returns a description of it. An empty
        // string means every row fits, so a failed comparison prints the measurements.
        for (int i = 0; i < window->tabsSpaceSplitter()->count(); ++i) {
            TabWidget *space = window->tabWidget(i);
            NavigationToolBar *bar = space->navigationToolBar();
            if (!bar || !bar->isVisible())
                return QStringLiteral("space %1 has no row").arg(i);
            QWidget *addressBar = space->addressBarStack()->currentWidget();
            const QMargins margins = bar->layout()->contentsMargins();
            // Starts from the address bar's preferred height, or 0 when the stack is empty, and
            // then raises it to the tallest button.
            int tallest = addressBar ? addressBar->sizeHint().height() : 0;
            for (ToolButton *button : bar->findChildren<ToolButton *>())
                tallest = qMax(tallest, button->sizeHint().height());
            // With an address bar of 28, a tallest button of 32 and margins of 2 above and below,
            // the row may be 36 pixels high at most.
            tallest += margins.top() + margins.bottom();
            if (bar->height() > tallest || (addressBar && addressBar->height() > tallest)) {
                return QStringLiteral("space %1: row %2 px, address bar %3 px, tallest %4 px")
                    .arg(i)
                    .arg(bar->height())
                    .arg(addressBar ? addressBar->height() : 0)
                    .arg(tallest);
            }
        }
        return QString();
    }

    // Looked up on each call, because the current tab changes within a test. A view kept from
    // before a tab switch would be the wrong one.
    Kv::TabbedWebView *view() const { return m_tabWidget->webTab()->webView(); }

    bool loadPage(const QString &path) { return loadAndWait(view(), m_server.url(path)); }

    // A restored space at column x with the tabs /a, /b and /c.
    Kv::TabsSpaceSplitter::SavedTabsSpace savedSpace(int x, int currentTab) const
    {
        // Only the column is set, and the row keeps its default. currentTab counts from 0, so 1
        // makes /b the current tab.
        Kv::TabsSpaceSplitter::SavedTabsSpace space;
        space.x = x;
        for (const char *path : { "/a", "/b", "/c" }) {
            Kv::WebTab::SavedTab tab;
            tab.url = m_server.url(QLatin1String(path));
            tab.title = QLatin1String(path);
            space.tabs.append(tab);
        }
        space.currentTab = currentTab;
        return space;
    }

    HttpServer m_server;
    // Guarded pointers, because the window is owned elsewhere and can be gone by the time
    // cleanupTestCase() runs.
    QPointer<BrowserWindow> m_window;
    QPointer<TabWidget> m_tabWidget;
};

void NavigationToolBarTest::initTestCase()
{
    QVERIFY(m_server.listen());
    for (const char *page : { "/a", "/b", "/c" }) {
        // Each page's title is its own path.
        m_server.setRoute(page,
            QByteArray("<html><head><title>") + page + "</title></head><body>page</body></html>");
    }
    m_window = Application::instance()->createWindow(Application::NewWindow);
    m_window->postLaunch();
    m_tabWidget = m_window->tabWidget();
    QVERIFY(m_tabWidget);
    // The window is launched first and switched afterwards, so this also checks that an open
    // window gets its row without being reopened.
    setToolBarMode(true);
    QVERIFY(m_tabWidget->navigationToolBar());
}

void NavigationToolBarTest::cleanupTestCase()
{
    setToolBarMode(false);
    if (m_window)
        m_window->close();
}

void NavigationToolBarTest::backForwardFollowHistory()
{
    // A new tab kept on an empty address has no history, so both buttons must start disabled
    // whatever earlier tests loaded in this space.
    m_tabWidget->addView(
        Kv::LoadRequest(QUrl()), Application::SelectTab | Application::KeepEmptyUrl);
    ToolButton *back = button("navigation-button-back");
    ToolButton *forward = button("navigation-button-forward");
    QVERIFY(back && forward);
    QVERIFY(!back->isEnabled());
    QVERIFY(!forward->isEnabled());

    QVERIFY(loadPage(QStringLiteral("/a")));
    QVERIFY(loadPage(QStringLiteral("/b")));
    // The button's state may follow the page load with a delay, hence the wait. Forward can be
    // checked directly, as nothing has gone back yet.
    QVERIFY(waitFor([&] { return back->isEnabled(); }));
    QVERIFY(!forward->isEnabled());

    back->click();
    QVERIFY(waitFor([&] { return view()->url().path() == QLatin1String("/a"); }));
    QVERIFY(waitFor([&] { return forward->isEnabled(); }));

    forward->click();
    QVERIFY(waitFor([&] { return view()->url().path() == QLatin1String("/b"); }));
    QVERIFY(waitFor([&] { return !forward->isEnabled(); }));
    // The history is now /a, /b with /b current: there is a page behind it and none ahead.
    QVERIFY(back->isEnabled());

    // Switching to a tab without history follows that tab.
    const int withHistory = m_tabWidget->currentIndex();
    // The same two buttons now have to show the state of an empty tab, and of the earlier tab
    // again once that is selected.
    m_tabWidget->addView(
        Kv::LoadRequest(QUrl()), Application::SelectTab | Application::KeepEmptyUrl);
    QVERIFY(waitFor([&] { return !back->isEnabled(); }));
    m_tabWidget->setCurrentIndex(withHistory);
    QVERIFY(waitFor([&] { return back->isEnabled(); }));
}

void NavigationToolBarTest::middleClickBackOpensNewTab()
{
    m_tabWidget->addView(
        Kv::LoadRequest(QUrl()), Application::SelectTab | Application::KeepEmptyUrl);
    QVERIFY(loadPage(QStringLiteral("/a")));
    QVERIFY(loadPage(QStringLiteral("/c")));
    ToolButton *back = button("navigation-button-back");
    QVERIFY(waitFor([&] { return back->isEnabled(); }));

    Kv::WebTab *before = m_tabWidget->webTab();
    const int count = m_tabWidget->count();
    // The click is sent as a real mouse event to a position in the button, so the window has to be
    // on screen first.
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QTest::mouseClick(back, Qt::MiddleButton, {}, back->rect().center());

    QCOMPARE(m_tabWidget->count(), count + 1);
    QVERIFY(m_tabWidget->webTab() != before);
    QVERIFY(waitFor(
        [&] { return m_tabWidget->webTab()->webView()->url().path() == QLatin1String("/a"); }));
    // The new tab goes to /a, the page behind /c, while the tab that was clicked from stays where
    // it was.
    QCOMPARE(before->webView()->url().path(), QStringLiteral("/c"));
}

void NavigationToolBarTest::bookmarksHistoryGroup()
{
    NavigationToolBar *bar = m_tabWidget->navigationToolBar();
    QWidget *viewHistory = button("navigation-button-view-history");
    QVERIFY(viewHistory);

    setToolBarMode(true, true);
    // The same row object must survive a settings reload, so the group is hidden in place and the
    // pointers taken above stay valid.
    QCOMPARE(m_tabWidget->navigationToolBar(), bar);
    // Either the button or the group around it may be the hidden part. isVisibleTo() asks about
    // visibility within the row, whether or not the window is shown.
    QVERIFY(viewHistory->isHidden() || !viewHistory->parentWidget()->isVisibleTo(bar));

    setToolBarMode(true, false);
    QCOMPARE(m_tabWidget->navigationToolBar(), bar);
    QVERIFY(viewHistory->parentWidget()->isVisibleTo(bar));
}

void NavigationToolBarTest::leavingToolBarMode()
{
    QPointer<NavigationToolBar> bar = m_tabWidget->navigationToolBar();
    setToolBarMode(false);
    // Checked without a wait: the row must be gone by the time the settings have been reloaded.
    QVERIFY(bar.isNull());
    QVERIFY(!m_tabWidget->navigationToolBar());
    // Pages still load and change their URL without the row.
    QVERIFY(loadPage(QStringLiteral("/b")));

    // Brings the mode back for the tests that follow. It is a new row, as the old one was
    // destroyed.
    setToolBarMode(true);
    QVERIFY(m_tabWidget->navigationToolBar());
}

void NavigationToolBarTest::addressBarsFollowTheCurrentTab()
{
    QStackedWidget *stack = m_tabWidget->addressBarStack();
    QVERIFY(stack);
    QCOMPARE(stack->parentWidget(), m_tabWidget->navigationToolBar());

    Kv::WebTab *first = m_tabWidget->webTab();
    // A background tab puts its address bar into the stack at once, but the bar on show stays that
    // of the current tab.
    const int index = m_tabWidget->addView(
        Kv::LoadRequest(m_server.url(QStringLiteral("/c"))), Application::BackgroundTab);
    QPointer<Kv::WebTab> second = m_tabWidget->webTab(index);
    QVERIFY(second);
    QCOMPARE(second->addressBar()->parentWidget(), stack);
    QCOMPARE(stack->currentWidget(), first->addressBar());

    m_tabWidget->setCurrentIndex(index);
    QCOMPARE(stack->currentWidget(), second->addressBar());

    // A closed tab takes its bar along; the others stay in the row.
    QPointer<Kv::AddressBar> closedBar = second->addressBar();
    m_tabWidget->closeTab(index);
    // The tab and its bar may be deleted later than the closeTab() call, so the counts below are
    // valid only after this wait.
    QVERIFY(waitFor([&] { return second.isNull() && closedBar.isNull(); }));
    QVERIFY(stack->indexOf(first->addressBar()) >= 0);
    // The stack holds one bar per tab, with none left over from the closed one.
    QCOMPARE(stack->count(), m_tabWidget->count());

    // Leaving the mode gives every tab its bar back, on top and shown.
    setToolBarMode(false);
    QVERIFY(!m_tabWidget->addressBarStack());
    QCOMPARE(first->addressBar()->parentWidget(), first);
    // Index 0 is the top of the tab's layout, above the page.
    QCOMPARE(first->layout()->indexOf(first->addressBar()), 0);
    QVERIFY(first->addressBar()->isVisibleTo(first));

    setToolBarMode(true);
    QCOMPARE(first->addressBar()->parentWidget(), m_tabWidget->addressBarStack());
}

void NavigationToolBarTest::rowKeepsItsHeight()
{
    // Depends on the earlier tests leaving tool-bar mode on. The window below must start in that
    // mode and not be switched to it.
    QVERIFY(Application::instance()->useTopToolBar());
    // A window opened in tool-bar mode builds its rows with its spaces.
    QPointer<BrowserWindow> window = Application::instance()->createWindow(Application::NewWindow);
    window->postLaunch();
    window->resize(1200, 720);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The layout settles over several events, so the measurement is repeated until it fits or the
    // time runs out.
    QTRY_COMPARE(tooTallRow(window), QString());

    // A second space below the first leaves each less height, and neither row may take a share of
    // what is spare.
    TabWidget *second = window->tabsSpaceSplitter()->createNewTabsSpace(
        Kv::TabsSpaceSplitter::Bottom, window->tabWidget());
    second->addView(Kv::LoadRequest(QUrl()), Application::SelectTab | Application::KeepEmptyUrl);
    QTRY_VERIFY(second->isVisible());
    QTRY_COMPARE(tooTallRow(window), QString());

    // Entering and leaving full screen lays the window out anew each time, so the rows are
    // measured after both changes.
    window->toggleFullScreen();
    QTRY_VERIFY(window->isFullScreen());
    QTRY_COMPARE(tooTallRow(window), QString());
    window->toggleFullScreen();
    QTRY_VERIFY(!window->isFullScreen());
    QTRY_COMPARE(tooTallRow(window), QString());

    second->openHistoryDialog();
    QTRY_COMPARE(tooTallRow(window), QString());

    window->close();
    // Closing must also delete the window, which the guarded pointer shows.
    QTRY_VERIFY(!window);
}

void NavigationToolBarTest::restoredSpaceShowsItsCurrentTabsBar()
{
    // A window restored with one space whose second tab was current: the
    // row shows that tab's address, not the first tab's.
    BrowserWindow::SavedWindow saved;
    // One space in column 0 with /a, /b and /c, where index 1, /b, was current.
    saved.tabsSpaces.append(savedSpace(0, 1));

    QPointer<BrowserWindow> window = Application::instance()->createWindow(Application::RestoredWindow);
    window->restoreWindowState(saved);
    window->postLaunch();
    TabWidget *restored = window->tabWidget();
    QCOMPARE(restored->currentIndex(), 1);
    Kv::WebTab *current = restored->webTab();
    QCOMPARE(restored->addressBarStack()->currentWidget(), current->addressBar());
    // The address comes from the saved tab: it is checked before the test waits for the window or
    // for any request.
    QCOMPARE(current->addressBar()->text(), m_server.url(QStringLiteral("/b")).toString());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(m_server.waitForRequest("/b"));
    // Checked again once the server has seen the request for /b, since the start of loading must
    // not bring another tab's bar to the front.
    QCOMPARE(restored->addressBarStack()->currentWidget(), current->addressBar());
    window->close();
}

void NavigationToolBarTest::teardownBuildsNothing_data()
{
    // Each way of closing takes its own path through the destructors, and the test body chooses
    // the path by this word.
    QTest::addColumn<QString>("how");
    QTest::newRow("window deleted, as at quit") << QStringLiteral("delete");
    QTest::newRow("window closed") << QStringLiteral("close");
    QTest::newRow("space closed") << QStringLiteral("space");
}

void NavigationToolBarTest::teardownBuildsNothing()
{
    QFETCH(QString, how);

    // A window restored in floating-button layout with two spaces: the tabs
    // behind each current one wait for their pages and have no column.
    setToolBarMode(false);
    BrowserWindow::SavedWindow saved;
    // Columns 0 and 1 get three tabs each, with the first tab of each current, so four of the six
    // tabs are in the background.
    for (int x = 0; x < 2; ++x)
        saved.tabsSpaces.append(savedSpace(x, 0));
    QPointer<BrowserWindow> window
        = Application::instance()->createWindow(Application::RestoredWindow);
    window->restoreWindowState(saved);
    window->postLaunch();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->tabsSpaceSplitter()->count(), 2);

    // Switched to the real tool bar: every tab hands its bar to the row.
    setToolBarMode(true);
    QPointer<TabWidget> space = window->tabWidget(1);
    QVERIFY(space && space->addressBarStack());
    // All three tabs have their bars in the row, including the two whose pages were never shown.
    QCOMPARE(space->addressBarStack()->count(), 3);

    // A click into the page gives it the focus.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    Kv::TabbedWebView *page = space->webTab()->webView();
    // The web view passes its focus to an inner widget that may appear only after a while. Mouse
    // events have to be sent to that widget, so it must exist first.
    QVERIFY(waitFor([page] { return page->focusProxy(); }));
    QTest::mouseClick(page->focusProxy(), Qt::LeftButton, {}, QPoint(20, 20));
    // The focus may be reported by the view or by its inner widget, and either will do.
    QVERIFY(waitFor([page] { return page->hasFocus() || page->focusProxy()->hasFocus(); }));

    // Collects both spaces and all their tabs as the objects to watch during teardown.
    QSet<QObject *> parts;
    for (int i = 0; i < window->tabsSpaceSplitter()->count(); ++i) {
        TabWidget *tabs = window->tabWidget(i);
        parts.insert(tabs);
        for (Kv::WebTab *tab : tabs->allTabs())
            parts.insert(tab);
    }
    // Created only when the window is complete, so that what was built during setup is not counted
    // against the teardown.
    ChildWatch watch(parts);
    if (how == QLatin1String("delete")) {
        // Deletion by hand finishes before the next statement, so this path needs no wait, unlike
        // the two others.
        delete window.data();
    } else if (how == QLatin1String("close")) {
        window->close();
        QVERIFY(waitFor([&] { return window.isNull(); }));
    } else {
        window->tabsSpaceSplitter()->removeTabsSpace(space);
        QVERIFY(waitFor([&] { return space.isNull(); }));
        // Checked here for the closed space alone, and once more at the end after the rest of the
        // window has gone.
        QCOMPARE(watch.built, QStringList());
        window->close();
        QVERIFY(waitFor([&] { return window.isNull(); }));
    }
    QCOMPARE(watch.built, QStringList());
}

KV_WEB_TEST_MAIN(NavigationToolBarTest)
#include "tst_navigationtoolbar.moc"
