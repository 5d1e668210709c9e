/*
 * Drives one tab space of a browser window the way a user or a restored session would, and checks
 * the indexes, pin states, closed-tab records and tab strip that result. A test gets its window
 * and first space from space(), acts on the TabWidget, then compares; m_window is the state the
 * helpers and tests share, with init() clearing the tab settings before a test and cleanup()
 * deleting the window after it. Pages load asynchronously, so tests wait for a title or address
 * before relying on it. Settings are written before the space is built, or followed by
 * loadSettings().
 */
#include "addressbar/addressbar.h"
#include "web/tabbedwebview.h"
#include "web/webpage.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/closedtabsmanager.h"
#include "window/mainmenu.h"
#include "window/maintabbar.h"
#include "window/menutabs.h"
#include "window/tabbar.h"
#include "window/tabicon.h"
#include "window/tabsspacesplitter.h"
#include "window/tabwidget.h"
#include "window/toolbutton.h"

#include "signalwaiter.h"
#include "windowtestmain.h"

#include <QDataStream>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QWebEngineHistory>
#include <QWebEngineSettings>
#include <QWebEngineView>

using Kv::Application;
using Kv::BrowserWindow;
using Kv::LoadRequest;
using Kv::TabWidget;
using Kv::WebTab;

// One tab space: where new tabs go, closing and restoring, pinning and moving.
class TabWidgetTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void placement_data();
    void placement();
    void backgroundTabsChain();
    void closingLastTabClosesWindow();
    void keepLastTab();
    void closingLastTabOfSpaceRemovesIt();
    void closeAndRestoreAtOldIndex();
    void moveAcrossPinnedBoundary_data();
    void moveAcrossPinnedBoundary();
    void closeOthersSparesPinned();
    void closedTabsMenu();
    void restoredTabKeepsHistoryAndZoom();
    void stateBlobRoundTrip();
    void restoreSelectsOnlyTheCurrentTab();
    void restoredStripMatchesTabsRestoredOneByOne();
    void blankTabLeavesNoRecord();
    void escapeLeavesPageFullScreen();
    void tabsListMenu();
    void closeShortcutActsOnFocusedSpace();
    void overflowSwapsButtons();
    void mainMenuButton();
    void blankTabTakesTheKeyboard_data();
    void blankTabTakesTheKeyboard();
    void newWindowTakesTheKeyboard();

private:
    // Activation is up to the window system and may be late or refused, so it is requested up to
    // five times with a wait of up to two seconds each. Tests about keyboard focus depend on the
    // result, because hasFocus() is not true in a window that is inactive.
    bool activate()
    {
        m_window->show();
        bool active = false;
        for (int i = 0; i < 5 && !active; ++i) {
            m_window->activateWindow();
            active = QTest::qWaitForWindowActive(m_window, 2000);
        }
        return active;
    }

    // The tests use m_window right after this call and nothing else here assigns it, so this has
    // to come before any use of the window.
    TabWidget *space(int tabs) { return openTabSpace(m_window, tabs); }

    // Lists the tabs in strip order. The pointers identify tabs across a move, when their indexes
    // no longer do.
    static QList<WebTab *> tabs(TabWidget *tabWidget)
    {
        QList<WebTab *> result;
        for (int i = 0; i < tabWidget->count(); ++i)
            result.append(tabWidget->weTab(i));
        return result;
    }

    // Writes to the stored settings, not to an open space. Call it before space(), so that the
    // window is built with the value.
    static void setTabsSetting(const QString &key, const QVariant &value)
    {
        Kv::Settings settings;
        settings.setValue(QStringLiteral("Tabs-Settings/") + key, value);
    }

    // Gives a page whose title the test chooses, so that the title turning up shows the load has
    // happened. The text goes into the address as it is, so a character with a meaning in URLs has
    // to be percent-encoded by the caller.
    static QUrl titled(const QString &title)
    {
        return QUrl(QStringLiteral("data:text/html,<title>%1</title>").arg(title));
    }

    // Becomes null when the window is deleted by itself or by a test, which keeps cleanup() from
    // deleting it twice.
    QPointer<BrowserWindow> m_window;
};

// QtTest runs this before every test function and every data row, so a setting written for one row
// does not reach the next.
void TabWidgetTest::init()
{
    Kv::Settings settings;
    settings.remove(QStringLiteral("Tabs-Settings"));
}

// Runs after a failed test as well. Where the test has already brought the window down, the
// pointer is null and the delete does nothing.
void TabWidgetTest::cleanup()
{
    delete m_window;
}

// Flags are raw bit values, turned into NewTabTypeFlags by placement(). The values 25 and 9 differ
// in the bit 16: with it, the setting moves the tab from the end (4) to just after the current one
// (2); without it, the tab is appended at 4 whatever the setting says.
void TabWidgetTest::placement_data()
{
    QTest::addColumn<int>("pinned");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("emptyAfterActive");
    QTest::addColumn<int>("expected");

    QTest::newRow("after active") << 0 << 1 << 1 << false << 2;
    // Tabs 0 and 1 are pinned and 0 is current. The place right after the current tab would be 1,
    // among the pinned ones, so the new tab goes to 2, the first normal position.
    QTest::newRow("pinned current") << 2 << 0 << 1 << false << 2;
    QTest::newRow("empty tab at end") << 0 << 1 << 25 << false << 4;
    QTest::newRow("empty tab after active") << 0 << 1 << 25 << true << 2;
    QTest::newRow("append at end") << 0 << 1 << 9 << false << 4;
    QTest::newRow("append at end with empty setting") << 0 << 1 << 9 << true << 4;
}

void TabWidgetTest::placement()
{
    QFETCH(int, pinned);
    QFETCH(int, current);
    QFETCH(int, flags);
    QFETCH(bool, emptyAfterActive);
    QFETCH(int, expected);

    setTabsSetting(QStringLiteral("newEmptyTabsAfterActive"), emptyAfterActive);
    TabWidget *tabWidget = space(4);
    // Pinning takes a tab out of the last place and into the pinned block at the front, so index 3
    // holds another unpinned tab on the next pass. With tabs A B C D, the first pass pins D and
    // the second pins C.
    for (int i = 0; i < pinned; ++i)
        tabWidget->weTab(3)->togglePinned();
    QCOMPARE(tabWidget->pinnedTabsCount(), pinned);
    tabWidget->setCurrentIndex(current);

    // Created after the four opening tabs are in, so that the count covers just the tab added
    // below.
    QSignalSpy inserted(tabWidget, &TabWidget::tabInserted);
    const int index = tabWidget->addView(LoadRequest(QUrl(QStringLiteral("about:blank"))),
        Application::NewTabTypeFlags(QFlag(flags)), false, false);
    QCOMPARE(index, expected);
    QCOMPARE(inserted.count(), 1);
    QVERIFY(!tabWidget->weTab(index)->isPinned());
    QCOMPARE(tabWidget->currentIndex(), index);
}

// Tabs opened in the background line up behind one another instead of each going right after the
// current tab, which would reverse their order. With tab 2 current they land at 3 and then 4, and
// the current tab stays the same.
void TabWidgetTest::backgroundTabsChain()
{
    TabWidget *tabWidget = space(4);
    tabWidget->setCurrentIndex(2);
    const auto flags = Application::BackgroundTab;
    QCOMPARE(tabWidget->addView(LoadRequest(QUrl(QStringLiteral("about:blank"))), flags), 3);
    QCOMPARE(tabWidget->addView(LoadRequest(QUrl(QStringLiteral("about:blank"))), flags), 4);
    QCOMPARE(tabWidget->currentIndex(), 2);

    // A new current tab ends the chain.
    tabWidget->setCurrentIndex(0);
    // With the chain ended, the count starts again from the current tab: 0 is current, so the tab
    // goes to 1 and not behind the earlier background tabs.
    QCOMPARE(tabWidget->addView(LoadRequest(QUrl(QStringLiteral("about:blank"))), flags), 1);
}

void TabWidgetTest::closingLastTabClosesWindow()
{
    TabWidget *tabWidget = space(1);
    // Attached before the close request, since m_window clears itself once the window is gone. The
    // window is deleted without help from the test, possibly after requestCloseTab() has returned,
    // hence the wait.
    QSignalSpy destroyed(m_window.data(), &QObject::destroyed);
    tabWidget->requestCloseTab();
    QVERIFY(waitForSignalCount(destroyed, 1));
}

// With the setting on, closing the only tab sends it to the new-tab page and leaves the window
// open.
void TabWidgetTest::keepLastTab()
{
    setTabsSetting(QStringLiteral("dontCloseWidthOneTab"), true);
    TabWidget *tabWidget = space(2);
    // The tab gets a real page first, so that closing it leaves a record whose survival can be
    // checked further down.
    tabWidget->weTab(1)->webView()->load(titled(QStringLiteral("closed")));
    QVERIFY(
        waitFor([tabWidget] { return tabWidget->weTab(1)->title() == QLatin1String("closed"); }));
    tabWidget->closeTab(1);
    QCOMPARE(tabWidget->closedTabsManager()->count(), 1);

    WebTab *last = tabWidget->weTab(0);
    last->webView()->load(titled(QStringLiteral("last")));
    QVERIFY(waitFor([last] { return last->title() == QLatin1String("last"); }));

    // Twice: the tab stays on the new-tab page, and the unrelated closed
    // tab is not thrown away.
    for (int i = 0; i < 2; ++i) {
        tabWidget->requestCloseTab();
        QVERIFY(waitFor(
            [last, tabWidget] { return last->webView()->url() == tabWidget->newTabUrl(); }));
        QCOMPARE(tabWidget->count(), 1);
        // Still the one record from before: the kept tab adds none of its own, and the existing
        // one is not dropped.
        QCOMPARE(tabWidget->closedTabsManager()->count(), 1);
    }
    QVERIFY(m_window);
}

// While another space is open, closing the last tab of a space removes that space and not the
// window, and the remaining space becomes the window's tab widget.
void TabWidgetTest::closingLastTabOfSpaceRemovesIt()
{
    TabWidget *first = space(1);
    Kv::TabsSpaceSplitter *grid = m_window->tabsSpaceSplitter();
    // A new space starts without tabs, so it needs one before there is a last tab to close.
    TabWidget *second = grid->createNewTabsSpace();
    second->addView(QUrl(QStringLiteral("about:blank")));

    // The space leaves the grid at once but may be deleted later, so its end is watched through a
    // guarded pointer.
    QPointer<TabWidget> gone = second;
    second->closeTab();
    QCOMPARE(grid->count(), 1);
    QCOMPARE(m_window->tabWidget(), first);
    QVERIFY(waitFor([gone] { return gone.isNull(); }));
    // The tab closed in the second space does not turn up among the closed tabs of the first.
    QVERIFY(!first->canRestoreTab());
}

void TabWidgetTest::closeAndRestoreAtOldIndex()
{
    TabWidget *tabWidget = space(4);
    WebTab *closing = tabWidget->weTab(1);
    closing->webView()->load(titled(QStringLiteral("second")));
    QVERIFY(waitFor([closing] { return closing->title() == QLatin1String("second"); }));

    QSignalSpy removed(tabWidget, &TabWidget::tabRemoved);
    tabWidget->closeTab(1);
    QCOMPARE(tabWidget->count(), 3);
    QCOMPARE(removed.count(), 1);
    QVERIFY(tabWidget->canRestoreTab());

    // Moves the current tab to the end, index 2 of the three left. A restored tab placed after the
    // current one would then land at 3, so finding it at 1 shows that the index came from its
    // record.
    tabWidget->setCurrentIndex(3 - 1);
    tabWidget->restoreClosedTab();
    QCOMPARE(tabWidget->count(), 4);
    QCOMPARE(tabWidget->currentIndex(), 1);
    WebTab *restored = tabWidget->weTab(1);
    QVERIFY(waitFor([restored] { return restored->title() == QLatin1String("second"); }));
    // Restoring uses up the record, so the one closed tab cannot be brought back twice.
    QVERIFY(!tabWidget->canRestoreTab());

    // Nothing left to restore: nothing happens.
    tabWidget->restoreClosedTab();
    QCOMPARE(tabWidget->count(), 4);
}

// The tabs are A B C D with A and B pinned, and C is moved from index 2. A target of 0 or 1 lies
// in the pinned block and gives, for example, A C B D; a target of 3 stays among the normal tabs
// and gives A B D C.
void TabWidgetTest::moveAcrossPinnedBoundary_data()
{
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("order");
    QTest::newRow("into pinned middle") << 1 << QStringLiteral("ACBD");
    QTest::newRow("to front") << 0 << QStringLiteral("CABD");
    QTest::newRow("stays normal") << 3 << QStringLiteral("ABDC");
}

void TabWidgetTest::moveAcrossPinnedBoundary()
{
    QFETCH(int, to);
    QFETCH(QString, order);

    TabWidget *tabWidget = space(4);
    QHash<WebTab *, QChar> names;
    const QList<WebTab *> all = tabs(tabWidget);
    for (int i = 0; i < all.count(); ++i)
        names.insert(all.at(i), QChar('A' + i));
    // Pin B, then A: A and B pinned, in that order.
    all.at(1)->togglePinned();
    // A newly pinned tab goes to the very front: pinning B gives B A C D, and pinning A then gives
    // A B C D. Pinning in the other order would leave B first and break the expected strings.
    all.at(0)->togglePinned();
    QCOMPARE(tabWidget->pinnedTabsCount(), 2);

    // Attached after the two pins above, so that it counts just the change made by the move.
    QSignalSpy pinChanged(tabWidget, &TabWidget::pinStateChanged);
    tabWidget->moveTab(2, to);

    QString result;
    for (WebTab *tab : tabs(tabWidget))
        result.append(names.value(tab));
    QCOMPARE(result, order);
    // A target below 2 is inside the pinned block, so the moved tab becomes pinned, making three,
    // and this is signalled once. Otherwise two stay pinned and there is no signal.
    QCOMPARE(tabWidget->pinnedTabsCount(), to < 2 ? 3 : 2);
    QCOMPARE(pinChanged.count(), to < 2 ? 1 : 0);
    // The rule a move must keep: pinned tabs form one unbroken block at the front, so a tab is
    // pinned exactly when its index is below the pinned count.
    for (int i = 0; i < tabWidget->count(); ++i)
        QCOMPARE(tabWidget->weTab(i)->isPinned(), i < tabWidget->pinnedTabsCount());
}

void TabWidgetTest::closeOthersSparesPinned()
{
    TabWidget *tabWidget = space(5);
    // Pinning the last of A B C D E gives E A B C D. Index 2 is then B, and closing the others
    // must leave E and B in that order.
    tabWidget->weTab(4)->togglePinned();
    WebTab *pinned = tabWidget->weTab(0);
    WebTab *keep = tabWidget->weTab(2);

    tabWidget->closeAllButCurrent(2);
    QVERIFY(waitFor([tabWidget] { return tabWidget->count() == 2; }));
    QCOMPARE(tabWidget->weTab(0), pinned);
    QCOMPARE(tabWidget->weTab(1), keep);
}

void TabWidgetTest::closedTabsMenu()
{
    TabWidget *tabWidget = space(3);
    auto *button = tabWidget->tabBar()->findChild<Kv::ToolButton *>(
        QStringLiteral("tabwidget-button-closedtabs"));
    QVERIFY(button);
    QVERIFY(button->isHidden());
    QMenu *menu = button->menu();

    // The slot is called by name, so renaming it fails here at run time and not when compiling. It
    // fills the menu anew, and with nothing closed it leaves a single disabled entry.
    QVERIFY(QMetaObject::invokeMethod(tabWidget, "aboutToShowClosedTabsMenu"));
    QCOMPARE(menu->actions().count(), 1);
    QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("Empty"));
    QVERIFY(!menu->actions().at(0)->isEnabled());

    // Menu titles are cut beyond 40 characters. One title of exactly 40 and one of 41 test both
    // sides of that limit.
    const QString forty(40, QLatin1Char('x'));
    WebTab *longer = tabWidget->weTab(1);
    WebTab *exact = tabWidget->weTab(2);
    longer->webView()->load(titled(forty + QLatin1Char('y')));
    exact->webView()->load(titled(forty));
    QVERIFY(waitFor(
        [longer, exact] { return longer->title().size() == 41 && exact->title().size() == 40; }));
    // The same index twice: once the longer title's tab is closed, the tab with exactly 40
    // characters slides from 2 to 1. It is therefore closed last and comes first in the menu.
    tabWidget->closeTab(1);
    tabWidget->closeTab(1);

    QVERIFY(QMetaObject::invokeMethod(tabWidget, "aboutToShowClosedTabsMenu"));
    const auto actions = menu->actions();
    // Two closed tabs, a separator and two commands.
    QCOMPARE(actions.count(), 5);
    QCOMPARE(actions.at(0)->text(), forty);
    QCOMPARE(actions.at(1)->text(), forty + QLatin1String("..."));
    // The entry carries the position of its record among the closed tabs, counted from the most
    // recent at 0.
    QCOMPARE(actions.at(1)->data().toInt(), 1);
    QVERIFY(actions.at(2)->isSeparator());
    QCOMPARE(actions.at(3)->text(), QStringLiteral("Restore All Closed Tabs"));
    QCOMPARE(actions.at(4)->text(), QStringLiteral("Clear List"));

    // The second entry restores the older of the two.
    actions.at(1)->trigger();
    QCOMPARE(tabWidget->closedTabsManager()->count(), 1);
    QVERIFY(waitFor([tabWidget] { return tabWidget->weTab()->title().size() == 41; }));
}

void TabWidgetTest::restoredTabKeepsHistoryAndZoom()
{
    TabWidget *tabWidget = space(2);
    WebTab *tab = tabWidget->weTab(1);
    tab->webView()->load(titled(QStringLiteral("first")));
    QVERIFY(waitFor([tab] { return tab->title() == QLatin1String("first"); }));
    const QUrl second = titled(QStringLiteral("second"));
    tab->webView()->load(second);
    QVERIFY(waitFor([tab] { return tab->title() == QLatin1String("second"); }));
    tab->setZoomLevel(3);
    const int zoom = tab->zoomLevel();
    // Guards the comparison at the end: if the zoom were the default of a fresh record, a restore
    // that lost it would still pass.
    QVERIFY(zoom != Kv::WebTab::SavedTab().zoomLevel);

    tabWidget->closeTab(1);
    tabWidget->restoreClosedTab();
    WebTab *restored = tabWidget->weTab(1);
    QVERIFY(restored && restored != tab);
    // Restoring loads the page again, so the address and title arrive later than the tab itself.
    QVERIFY(waitFor([restored, second] {
        return restored->isRestored() && restored->url() == second
            && restored->title() == QLatin1String("second");
    }));
    // Waited for separately from the page. Two entries with one to go back to show that the
    // history came back, not just the last address.
    QVERIFY(waitFor([restored] { return restored->history()->count() == 2; }));
    QVERIFY(restored->history()->canGoBack());
    QCOMPARE(restored->zoomLevel(), zoom);
}

// Restores a space from records, saves it, and decodes the blob with a reader written out here, so
// that a change of format shows up even if saving and restoring still agree with each other. The
// decoded state then opens another space, whose own blob must match.
void TabWidgetTest::stateBlobRoundTrip()
{
    // Tabs wait for their pages as a restored session's do.
    Kv::Settings().setValue(QStringLiteral("Web-Settings/LoadTabsOnActivation"), true);
    QVector<WebTab::SavedTab> records;
    for (const char *name : { "pinned", "first", "second", "third" }) {
        WebTab::SavedTab record;
        record.url = QUrl(QStringLiteral("about:blank#") + QLatin1String(name));
        record.title = QLatin1String(name);
        // True for the first record only, as the list is still empty then. Pinned tabs have to
        // lead the list.
        record.isPinned = records.isEmpty();
        records.append(record);
    }
    const QUrl home(QStringLiteral("https://home.example/"));

    space(1);
    Kv::TabsSpaceSplitter *grid = m_window->tabsSpaceSplitter();
    TabWidget *restored = grid->createNewTabsSpace();
    restored->restoreState(records, 2, home);
    QCOMPARE(restored->count(), records.count());
    QCOMPARE(restored->currentIndex(), 2);
    QCOMPARE(restored->homeUrl(), home);
    QVERIFY(restored->weTab(0)->isPinned());
    QCOMPARE(restored->pinnedTabsCount(), 1);
    // A pinned tab loads its page a moment later, whether shown or not.
    QVERIFY(waitFor([&] { return restored->weTab(0)->url() == records.at(0).url; }));
    for (int i = 0; i < records.count(); ++i) {
        QCOMPARE(restored->weTab(i)->url(), records.at(i).url);
        QCOMPARE(restored->tabIcon(i), restored->weTab(i)->tabIcon());
    }
    // A tab that is not shown loads nothing yet.
    QVERIFY(!restored->weTab(3)->isRestored());
    // One past the last tab and a negative index both give null rather than some other tab's icon.
    QCOMPARE(restored->tabIcon(records.count()), nullptr);
    QCOMPARE(restored->tabIcon(-5), nullptr);

    // The blob: home URL, tab count, the tabs' records, current index.
    struct State
    {
        QString home;
        QVector<WebTab::SavedTab> tabs;
        qint32 current = -1;
    };
    // Reads the fields in the order they were written; swapping two of them misreads all that
    // follow. The stream version is fixed because Qt's encoding of its types depends on it.
    const auto read = [](const QByteArray &blob) {
        State state;
        QDataStream stream(blob);
        stream.setVersion(QDataStream::Qt_5_12);
        qint32 count = 0;
        stream >> state.home >> count;
        // Keeps a garbled count from asking for a huge list. If 500 were read, 100 records would
        // be tried, and the check at the end would reject the leftover bytes.
        state.tabs.resize(qBound(0, int(count), 100));
        for (WebTab::SavedTab &record : state.tabs)
            stream >> record;
        stream >> state.current;
        // A blob that is too short fails the status and one with extra bytes fails atEnd(). Either
        // gives a default State with no tabs and current -1, which the comparisons below cannot
        // match.
        return stream.status() == QDataStream::Ok && stream.atEnd() ? state : State();
    };
    const State saved = read(restored->saveState());
    QCOMPARE(saved.home, home.toString());
    QCOMPARE(saved.tabs.count(), records.count());
    QCOMPARE(saved.current, qint32(2));
    for (int i = 0; i < records.count(); ++i) {
        QCOMPARE(saved.tabs.at(i).url, records.at(i).url);
        // The pinned and the current tab have loaded their pages; the others
        // keep the titles they came with.
        if (i != 0 && i != 2)
            QCOMPARE(saved.tabs.at(i).title, records.at(i).title);
        QCOMPARE(saved.tabs.at(i).isPinned, records.at(i).isPinned);
    }

    // What the blob holds opens the same space again.
    TabWidget *again = grid->createNewTabsSpace();
    again->restoreState(saved.tabs, saved.current, QUrl(saved.home));
    QVERIFY(waitFor([&] { return again->weTab(0)->url() == records.at(0).url; }));
    const State twice = read(again->saveState());
    QCOMPARE(twice.home, saved.home);
    QCOMPARE(twice.current, saved.current);
    QCOMPARE(twice.tabs.count(), saved.tabs.count());
    // Titles are left out here, since a page that has loaded in between may have replaced the
    // title from its record.
    for (int i = 0; i < saved.tabs.count(); ++i) {
        QCOMPARE(twice.tabs.at(i).url, saved.tabs.at(i).url);
        QCOMPARE(twice.tabs.at(i).isPinned, saved.tabs.at(i).isPinned);
    }
}

void TabWidgetTest::restoreSelectsOnlyTheCurrentTab()
{
    Kv::Settings().setValue(QStringLiteral("Web-Settings/LoadTabsOnActivation"), true);
    QVector<WebTab::SavedTab> records;
    for (int i = 0; i < 8; ++i) {
        WebTab::SavedTab record;
        record.url = QUrl(QStringLiteral("about:blank#%1").arg(i));
        record.title = QStringLiteral("tab %1").arg(i);
        records.append(record);
    }

    space(1);
    TabWidget *restored = m_window->tabsSpaceSplitter()->createNewTabsSpace();
    QList<int> madeCurrent;
    // Connected before restoreState(), so that a tab made current for a moment on the way is
    // caught too.
    connect(restored, &Kv::TabStackedWidget::currentChanged, this,
        [&madeCurrent](int index) { madeCurrent.append(index); });
    restored->restoreState(records, 5, QUrl());

    // In record order, the current one selected, and no other tab was made
    // current (and so shown and focused) on the way, but the first, which
    // an empty space takes as it comes.
    QCOMPARE(restored->count(), records.count());
    for (int i = 0; i < records.count(); ++i) {
        QCOMPARE(restored->weTab(i)->url(), records.at(i).url);
        QCOMPARE(restored->weTab(i)->title(), records.at(i).title);
    }
    QCOMPARE(restored->currentIndex(), 5);
    QCOMPARE(madeCurrent.last(), 5);
    for (int index : qAsConst(madeCurrent))
        QVERIFY2(index == 0 || index == 5, qPrintable(QString::number(index)));

    // The next background tab opens after the current one, not after the
    // last restored tab.
    Kv::Settings().setValue(QStringLiteral("Tabs-Settings/newTabAfterActive"), true);
    // The space was built before the setting was written, so it has to read its settings again.
    restored->loadSettings();
    const int index = restored->addView(LoadRequest(QUrl(QStringLiteral("about:blank#next"))),
        Application::BackgroundTab);
    // Right after the current tab 5. Following the last of the eight restored tabs would have
    // given 8.
    QCOMPARE(index, 6);
}

void TabWidgetTest::restoredStripMatchesTabsRestoredOneByOne()
{
    // A space restored at once gives its strip the titles and greys after
    // its last tab is in; the strip must end up as for tabs restored one by
    // one: texts, tips, greys, icons on their tabs, and laid out once shown.
    Kv::Settings().setValue(QStringLiteral("Web-Settings/LoadTabsOnActivation"), true);
    QVector<WebTab::SavedTab> records;
    // The title with a tag and an entity would show up a difference in how the two ways of
    // restoring treat markup in texts and tool tips.
    for (const char *name : { "pinned", "first", "no address", "second <b>&amp;", "third" }) {
        WebTab::SavedTab record;
        // A record with a history but no address waits without grey.
        if (qstrcmp(name, "no address") != 0)
            record.url = QUrl(QStringLiteral("about:blank#%1").arg(records.size()));
        else
            record.history = QByteArrayLiteral("history");
        record.title = QLatin1String(name);
        record.isPinned = records.isEmpty();
        records.append(record);
    }
    // Leaves each kind of tab in the strip: 0 pinned, 1 and 4 waiting with an address, 2 waiting
    // without one, and 3 current.
    const int current = 3;

    space(1);
    m_window->resize(1000, 600);
    Kv::TabsSpaceSplitter *grid = m_window->tabsSpaceSplitter();
    TabWidget *batch = grid->createNewTabsSpace();
    batch->restoreState(records, current, QUrl());
    TabWidget *single = grid->createNewTabsSpace();
    for (const WebTab::SavedTab &record : qAsConst(records)) {
        // The tab is added empty, at the end and in the background, and then given its record. Its
        // pinned state goes in with the insertion, so its index is right from the start.
        const int index = single->addView(LoadRequest(QUrl()), QString(),
            Application::BackgroundTab | Application::KeepEmptyUrl | Application::AppendAtEnd,
            false, -1, record.isPinned);
        single->weTab(index)->restoreTab(record);
    }
    single->setCurrentIndex(current);

    // Once the current tabs load, their texts follow their loads
    // ("Loading...", then the page's title), which run on their own: on a
    // busy machine one of the two is further along than the other.
    bool currentLoads = false;
    // Compares the two strips tab by tab. Before the window is shown all texts count; once
    // currentLoads is set, the text and tool tip of the current tab are skipped.
    const auto compareStrips = [&] {
        QCOMPARE(batch->count(), single->count());
        Kv::ComboTabBar *strip = batch->tabBar();
        for (int i = 0; i < records.count(); ++i) {
            const QByteArray row = QByteArray::number(i);
            if (!currentLoads || i != current) {
                QCOMPARE(strip->tabText(i), single->tabBar()->tabText(i));
                QCOMPARE(strip->tabToolTip(i), single->tabBar()->tabToolTip(i));
            }
            QVERIFY2(strip->tabTextColor(i) == single->tabBar()->tabTextColor(i), row);
            QCOMPARE(strip->tabButton(i, strip->iconButtonPosition()), batch->weTab(i)->tabIcon());
            // Asks whether the icon would show if its strip did, which gives a useful answer even
            // before the window is on screen.
            QCOMPARE(batch->weTab(i)->tabIcon()->isVisibleTo(strip),
                single->weTab(i)->tabIcon()->isVisibleTo(single->tabBar()));
        }
    };
    // Before any event: the waiting tabs with an address are grey.
    compareStrips();
    for (int i : { 1, 4 })
        QCOMPARE(batch->tabBar()->tabTextColor(i), QColor(Qt::gray));
    QVERIFY(batch->tabBar()->tabTextColor(2) != QColor(Qt::gray));
    QCOMPARE(batch->tabBar()->tabText(2), QStringLiteral("no address"));

    // On screen, with the current tabs loaded: the same again, and each
    // icon sits on its own tab as the strip lays it out, at the same place
    // in each strip.
    QVERIFY(activate());
    QVERIFY(waitFor([&] { return batch->weTab(current)->isRestored(); }));
    QVERIFY(waitFor([&] { return single->weTab(current)->isRestored(); }));
    // A tab's colour may change a little after its page is restored, so the test waits for the two
    // current tabs to agree, then briefly for the layout to settle.
    QVERIFY(waitFor([&] {
        return batch->tabBar()->tabTextColor(current) == single->tabBar()->tabTextColor(current);
    }));
    QTest::qWait(100);
    currentLoads = true;
    compareStrips();
    // The normal tabs, in their own bar (the strip clips what is scrolled
    // away).
    const int pinned = batch->pinnedTabsCount();
    QCOMPARE(pinned, 1);
    // Gives the icon's place relative to its tab's corner, so the two strips can be compared
    // wherever they sit. The main bar holds just the normal tabs: with one pinned, tab 3 of the
    // space is tab 2 of the bar. An icon not fully inside its tab gives (-1, -1), which no
    // contained icon can produce.
    const auto iconOffset = [pinned](TabWidget *tabWidget, int i) {
        QTabBar *bar = tabWidget->tabBar()->mainTabBar();
        QWidget *icon = tabWidget->weTab(i)->tabIcon();
        const QRect tab = bar->tabRect(i - pinned);
        const QRect iconRect(icon->mapTo(bar, QPoint(0, 0)), icon->size());
        return tab.contains(iconRect) ? iconRect.topLeft() - tab.topLeft() : QPoint(-1, -1);
    };
    for (int i = pinned; i < records.count(); ++i) {
        const QByteArray row = QByteArray::number(i);
        QVERIFY2(batch->weTab(i)->tabIcon()->isVisible(), row);
        QVERIFY2(iconOffset(batch, i) != QPoint(-1, -1), row);
        QCOMPARE(iconOffset(batch, i), iconOffset(single, i));
        QCOMPARE(batch->tabBar()->mainTabBar()->tabRect(i - pinned).size(),
            single->tabBar()->mainTabBar()->tabRect(i - pinned).size());
    }
}

void TabWidgetTest::blankTabLeavesNoRecord()
{
    // A tab that never showed anything is not worth a record.
    TabWidget *tabWidget = space(1);
    // KeepEmptyUrl leaves the tab without an address, the state in which closing it must not add
    // to the closed tabs.
    const int index = tabWidget->addView(LoadRequest(QUrl()), QString(),
        Application::SelectTab | Application::KeepEmptyUrl, false, -1, false);
    QVERIFY(tabWidget->weTab(index)->url().isEmpty());
    tabWidget->closeTab(index);
    QCOMPARE(tabWidget->count(), 1);
    QVERIFY(!tabWidget->canRestoreTab());
}

void TabWidgetTest::escapeLeavesPageFullScreen()
{
    TabWidget *tabWidget = space(1);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    WebTab *tab = tabWidget->weTab();
    QWebEnginePage *page = tab->webView()->page();
    // Web engine pages refuse full-screen requests unless this attribute is on.
    page->settings()->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
    // Only a real click lets a page ask for full screen.
    tab->webView()->setHtml(QStringLiteral("<html><body style='height:100%;margin:0' "
                                           "onclick='document.documentElement.requestFullscreen()'>"
                                           "<title>full</title></body></html>"));
    QVERIFY(waitFor([tab] { return tab->title() == QLatin1String("full"); }));
    // The view passes its input on to an inner widget, its focus proxy. The click has to go to
    // that widget, so it must exist first; the short pause after it gives the page time to take
    // input.
    QVERIFY(waitFor([tab] { return tab->webView()->focusProxy(); }));
    QTest::qWait(200);

    QWidget *target = tab->webView()->focusProxy();
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
    // In full screen the page is shown by a different view, so a change of page->view() marks the
    // switch.
    QVERIFY(waitFor([page, tab] { return page->view() && page->view() != tab->webView(); }));
    QPointer<QWidget> fullScreen = page->view();
    QVERIFY(fullScreen->isVisible());

    // The action is found by its shortcut and triggered directly, so the test does not need an
    // active window to deliver the key.
    QAction *escape = nullptr;
    for (QAction *action : fullScreen->actions()) {
        if (action->shortcut() == QKeySequence(Qt::Key_Escape))
            escape = action;
    }
    QVERIFY(escape);
    escape->trigger();
    // Leaving full screen deletes the extra view and hands the page back to the tab's own view.
    QVERIFY(waitFor([fullScreen] { return fullScreen.isNull(); }));
    QCOMPARE(page->view(), tab->webView());
}

void TabWidgetTest::tabsListMenu()
{
    TabWidget *tabWidget = space(4);
    // Pinning the last tab moves it to index 0, so indexes 1 to 3 are the three normal tabs used
    // below.
    tabWidget->weTab(3)->togglePinned();
    WebTab *ampersand = tabWidget->weTab(1);
    WebTab *longer = tabWidget->weTab(2);
    WebTab *current = tabWidget->weTab(3);
    // The page decodes %26 to an ampersand. In the menu it must appear doubled, because a single
    // one in an action's text marks a keyboard mnemonic.
    ampersand->webView()->load(titled(QStringLiteral("Salt %26 Pepper")));
    longer->webView()->load(titled(QString(41, QLatin1Char('x'))));
    QVERIFY(waitFor([ampersand, longer] {
        return ampersand->title() == QLatin1String("Salt & Pepper") && longer->title().size() == 41;
    }));
    tabWidget->setCurrentIndex(3);

    auto *list = tabWidget->findChild<Kv::MenuTabs *>();
    QVERIFY(QMetaObject::invokeMethod(tabWidget, "aboutToShowTabsMenu"));
    // Pinned tabs are not listed.
    const auto actions = list->actions();
    QCOMPARE(actions.count(), 3);
    QCOMPARE(actions.at(0)->text(), QStringLiteral("Salt && Pepper"));
    QCOMPARE(actions.at(1)->text(), QString(40, QLatin1Char('x')) + QLatin1String("..."));
    QVERIFY(actions.at(2)->font().bold());
    QVERIFY(!actions.at(0)->font().bold());
    // Entries refer to the tab itself and not to its index, so they still find it after tabs have
    // moved.
    QCOMPARE(actions.at(2)->data().value<QWidget *>(), current);

    actions.at(0)->trigger();
    QCOMPARE(tabWidget->weTab(), ampersand);

    // The entry of a tab that is gone does nothing.
    tabWidget->closeTab(tabWidget->indexOf(longer));
    // Runs the pending deleteLater() calls now, so that the tab really is gone when its old entry
    // is triggered.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    actions.at(1)->trigger();
    QCOMPARE(tabWidget->weTab(), ampersand);
    QCOMPARE(tabWidget->count(), 3);
}

// With two spaces open, Ctrl+W closes a tab in the one holding the keyboard focus and leaves the
// other alone.
void TabWidgetTest::closeShortcutActsOnFocusedSpace()
{
    TabWidget *first = space(2);
    TabWidget *second = m_window->tabsSpaceSplitter()->createNewTabsSpace();
    second->addView(QUrl(QStringLiteral("about:blank")));
    second->addView(QUrl(QStringLiteral("about:blank")));
    QCOMPARE(second->count(), 2);

    m_window->show();
    bool active = false;
    for (int i = 0; i < 5 && !active; ++i) {
        m_window->activateWindow();
        active = QTest::qWaitForWindowActive(m_window, 2000);
    }
    QVERIFY(active);
    // Key presses go to the focused widget, so the focus is put inside the second space and
    // confirmed before the shortcut is sent.
    QWidget *focus = second->weTab()->addressBar();
    focus->setFocus();
    QVERIFY(waitFor([focus] { return focus->hasFocus(); }));

    QTest::keyClick(focus, Qt::Key_W, Qt::ControlModifier);
    QVERIFY(waitFor([second] { return second->count() == 1; }));
    QCOMPARE(first->count(), 2);
}

// Each row names a way of opening a blank tab, and blankTabTakesTheKeyboard() picks its branch by
// that name. A name it does not know ends up as the middle click.
void TabWidgetTest::blankTabTakesTheKeyboard_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Ctrl+T") << "key";
    QTest::newRow("add-tab button") << "button";
    QTest::newRow("double click on the strip") << "double";
    QTest::newRow("middle click on the strip") << "middle";
}

void TabWidgetTest::blankTabTakesTheKeyboard()
{
    QFETCH(QString, how);
    TabWidget *tabWidget = space(1);
    QVERIFY(activate());
    QWidget *view = tabWidget->weTab()->webView();
    // The focus is first moved to the page, because a new window starts with it in the address
    // bar. Finding it in the new tab's bar later then shows that opening the tab moved it.
    view->setFocus();
    QVERIFY(waitFor([view] { return view->hasFocus(); }));

    Kv::MainTabBar *strip = tabWidget->tabBar();
    QPoint empty;
    // Searches leftwards from the right edge, at half height, for a spot the strip counts as
    // empty. A null point means none was found, which fails the check below.
    for (int x = strip->width() - 1; x >= 0 && empty.isNull(); --x) {
        if (strip->emptyArea(QPoint(x, strip->height() / 2)))
            empty = QPoint(x, strip->height() / 2);
    }
    QVERIFY(!empty.isNull());
    if (how == QLatin1String("key")) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::ControlModifier);
    } else if (how == QLatin1String("button")) {
        QWidget *button = nullptr;
        // Two buttons share this name, one in the strip and one for an overflowing strip. The
        // visible one is what a user could click.
        for (QWidget *candidate :
            strip->findChildren<QWidget *>(QStringLiteral("tabwidget-button-addtab"))) {
            if (candidate->isVisible())
                button = candidate;
        }
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    } else if (how == QLatin1String("double")) {
        QTest::mouseDClick(strip, Qt::LeftButton, Qt::NoModifier, empty);
    } else {
        QTest::mouseClick(strip, Qt::MiddleButton, Qt::NoModifier, empty);
    }
    QVERIFY(waitFor([tabWidget] { return tabWidget->count() == 2; }));
    QCOMPARE(tabWidget->currentIndex(), 1);

    Kv::AddressBar *bar = tabWidget->weTab()->addressBar();
    QVERIFY(waitFor([bar] { return bar->hasFocus(); }));
    // The text must be exactly what was typed: anything left in the bar, or a first key lost to
    // another widget, would make it differ.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("typed"));
    QCOMPARE(bar->text(), QStringLiteral("typed"));
}

// Sets no focus itself: opening and activating the window must be enough to put the keyboard in
// the address bar.
void TabWidgetTest::newWindowTakesTheKeyboard()
{
    TabWidget *tabWidget = space(1);
    QVERIFY(activate());
    Kv::AddressBar *bar = tabWidget->weTab()->addressBar();
    QVERIFY(waitFor([bar] { return bar->hasFocus(); }));
}

void TabWidgetTest::overflowSwapsButtons()
{
    TabWidget *tabWidget = space(1);
    // The window has to be on screen, since isVisible() is false for every child of a hidden
    // window.
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    Kv::MainTabBar *strip = tabWidget->tabBar();
    QWidget *inStrip = nullptr;
    QWidget *corner = nullptr;
    for (QWidget *button :
        strip->findChildren<QWidget *>(QStringLiteral("tabwidget-button-addtab"))) {
        // Both add-tab buttons have the same object name, and this property tells the corner one
        // from the one in the strip.
        if (button->property("outside-tabbar").toBool())
            corner = button;
        else
            inStrip = button;
    }
    QVERIFY(inStrip && corner);
    QWidget *list = strip->findChild<QWidget *>(QStringLiteral("tabwidget-button-listtabs"));
    QWidget *closed = strip->findChild<QWidget *>(QStringLiteral("tabwidget-button-closedtabs"));

    // Reports the overflow directly instead of opening tabs until the strip is full. The add-tab
    // button moves to the corner and the tab list button appears; the closed-tabs button stays
    // hidden both ways, as this test closes no tab.
    tabWidget->tabBarOverFlowChanged(true);
    QVERIFY(!inStrip->isVisible());
    QVERIFY(corner->isVisible());
    QVERIFY(list->isVisible());
    QVERIFY(!closed->isVisible());

    tabWidget->tabBarOverFlowChanged(false);
    QVERIFY(inStrip->isVisible());
    QVERIFY(!corner->isVisible());
    QVERIFY(!list->isVisible());
    QVERIFY(!closed->isVisible());
}

// The button starts with the window's MainMenu; a menu set later takes its place on both the
// button and the space.
void TabWidgetTest::mainMenuButton()
{
    TabWidget *tabWidget = space(1);
    auto *button = tabWidget->tabBar()->findChild<Kv::ToolButton *>(
        QStringLiteral("tabwidget-button-mainmenu"));
    QVERIFY(button);
    QVERIFY(!button->isHidden());
    QCOMPARE(button->toolTip(), QStringLiteral("Preferences"));
    QVERIFY(qobject_cast<Kv::MainMenu *>(tabWidget->mainMenu()));
    QCOMPARE(button->menu(), tabWidget->mainMenu());

    // The menu handed over opens from the button and lives with the space.
    QPointer<QMenu> menu = new QMenu;
    tabWidget->setMainMenu(menu);
    QCOMPARE(button->menu(), menu.data());
    QCOMPARE(tabWidget->mainMenu(), menu.data());
    // The menu was created without a parent, so its deletion along with the window shows that
    // setMainMenu() hands over ownership. This also clears m_window, leaving cleanup() nothing to
    // delete.
    delete m_window;
    QVERIFY(waitFor([menu] { return menu.isNull(); }));
}

// The moc output has to be included after this because the Q_OBJECT class is defined in a source
// file and not in a header.
KV_WINDOW_TEST_MAIN(TabWidgetTest)
#include "tst_tabwidget.moc"
