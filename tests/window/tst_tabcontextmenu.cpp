/*
 * Builds tab context menus directly on a tab space, reads their entries as text, triggers them and
 * checks what happens to the space. Each test opens its own space with a chosen number of tabs,
 * kept in a window that is deleted after the test. Entries are looked up by exact text, mnemonic
 * ampersands included, so the wording of the menu is part of what is tested. The last test leaves
 * the context menu aside and sends a middle click to the list of tabs.
 */
#include "web/tabbedwebview.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/maintabbar.h"
#include "window/menutabs.h"
#include "window/tabcontextmenu.h"
#include "window/tabwidget.h"

#include "signalwaiter.h"
#include "windowtestmain.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTimer>

using Kv::Application;
using Kv::BrowserWindow;
using Kv::LoadRequest;
using Kv::TabContextMenu;
using Kv::TabWidget;

// The tab strip's context menu and the tabs-list menu.
class TabContextMenuTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void emptyArea();
    void tabEntries();
    void entriesFollowTabState();
    void entriesDoNothingOnceSpaceIsGone();
    void pinFromMenu();
    void closeOthersAsksFirst_data();
    void closeOthersAsksFirst();
    void middleClickInTabsList();

private:
    TabWidget *space(int tabs) { return openTabSpace(m_window, tabs); }

    // Separators become "-", so one list comparison checks the order and grouping of a menu as
    // well as its wording.
    static QStringList texts(const QMenu &menu)
    {
        QStringList result;
        for (QAction *action : menu.actions())
            result << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return result;
    }

    // Gives null when no entry has exactly this text. The tests trigger the result directly, so
    // the text must belong to an entry the menu has in its present state.
    static QAction *find(const QMenu &menu, const QString &text)
    {
        for (QAction *action : menu.actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }

    // Turns null when the window is destroyed, so a test may delete the window itself and
    // cleanup() then deletes null, which does nothing.
    QPointer<BrowserWindow> m_window;
};

// Qt Test calls this after each test function and after each data row, so no tabs carry over from
// "no" to "yes" in closeOthersAsksFirst().
void TabContextMenuTest::cleanup()
{
    delete m_window;
}

void TabContextMenuTest::emptyArea()
{
    TabWidget *tabWidget = space(1);
    // Index -1 stands for a click beside the tabs, so the entries concern the whole strip.
    TabContextMenu menu(-1, tabWidget, TabContextMenu::Options(QFlag(5)));
    QCOMPARE(texts(menu),
        (QStringList { "&New Tab", "-", "Reloa&d All Tabs", "Bookmark &All Tabs", "-" }));

    find(menu, QStringLiteral("&New Tab"))->trigger();
    QCOMPARE(tabWidget->count(), 2);
    QCOMPARE(tabWidget->currentIndex(), 1);
}

void TabContextMenuTest::tabEntries()
{
    TabWidget *tabWidget = space(2);
    TabContextMenu menu(1, tabWidget, TabContextMenu::Options(QFlag(5 | 8)));
    const QStringList entries = texts(menu);
    QVERIFY(entries.contains(QStringLiteral("&Duplicate Tab")));
    QVERIFY(entries.contains(QStringLiteral("D&etach Tab")));
    QVERIFY(entries.contains(QStringLiteral("&Pin Tab")));
    QVERIFY(entries.contains(QStringLiteral("&Mute Tab")));
    QVERIFY(entries.contains(QStringLiteral("Close Ot&her Tabs")));
    QCOMPARE(entries.last(), QStringLiteral("&Close Tab"));

    // The strip passes 5: no detach entry.
    TabContextMenu stripMenu(1, tabWidget, TabContextMenu::Options(QFlag(5)));
    QVERIFY(!texts(stripMenu).contains(QStringLiteral("D&etach Tab")));

    // Duplicating opens a copy in the background.
    find(menu, QStringLiteral("&Duplicate Tab"))->trigger();
    // The copy raises the count from 2 to 3, while index 0 stays current.
    QCOMPARE(tabWidget->count(), 3);
    QCOMPARE(tabWidget->currentIndex(), 0);
}

void TabContextMenuTest::entriesFollowTabState()
{
    TabWidget *tabWidget = space(2);

    // A tab waiting for its page offers to load it.
    Kv::WebTab::SavedTab saved;
    saved.title = QStringLiteral("Later");
    saved.url = QUrl(QStringLiteral("https://later.example/"));
    tabWidget->weTab(1)->restoreTab(saved);
    QVERIFY(!tabWidget->weTab(1)->isRestored());
    {
        TabContextMenu menu(1, tabWidget, TabContextMenu::Options(QFlag(5)));
        QVERIFY(texts(menu).contains(QStringLiteral("Load Tab")));
        QVERIFY(!texts(menu).contains(QStringLiteral("Unload Tab")));
    }

    // A server that never answers keeps the page loading.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    Kv::WebTab *tab = tabWidget->weTab(0);
    tab->webView()->load(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort())));
    // The menu below must be built while the page is loading, or its first entry would not be
    // "&Stop Tab".
    QVERIFY(waitFor([tab] { return tab->webView()->isLoading(); }));
    tab->setMuted(true);
    tab->togglePinned();
    QVERIFY(tab->isPinned());

    // Pinning can move a tab, so its index is looked up again instead of reusing 0.
    const int index = tabWidget->indexOf(tab);
    TabContextMenu menu(index, tabWidget, TabContextMenu::Options(QFlag(5)));
    const QStringList entries = texts(menu);
    QCOMPARE(entries.first(), QStringLiteral("&Stop Tab"));
    QVERIFY(entries.contains(QStringLiteral("Un&pin Tab")));
    QVERIFY(entries.contains(QStringLiteral("Un&mute Tab")));
    QVERIFY(entries.contains(QStringLiteral("Unload Tab")));
    tab->webView()->stop();
}

void TabContextMenuTest::entriesDoNothingOnceSpaceIsGone()
{
    TabWidget *tabWidget = space(3);
    // On the heap and without a parent, because both menus have to outlive the window; they are
    // deleted by hand at the end.
    auto *menu = new TabContextMenu(1, tabWidget, TabContextMenu::Options(QFlag(5)));
    auto *emptyArea = new TabContextMenu(-1, tabWidget, TabContextMenu::Options(QFlag(5)));
    // While the space lives, the very same entries act on it.
    find(*menu, QStringLiteral("&Duplicate Tab"))->trigger();
    QCOMPARE(tabWidget->count(), 4);
    find(*emptyArea, QStringLiteral("&New Tab"))->trigger();
    QCOMPARE(tabWidget->count(), 5);
    find(*menu, QStringLiteral("&Mute Tab"))->trigger();
    QVERIFY(tabWidget->weTab(1)->isMuted());
    delete m_window;

    // Created after the window is gone, so it counts only requests made without a space.
    QSignalSpy closed(menu, &TabContextMenu::tabCloseRequested);
    for (QMenu *each : { static_cast<QMenu *>(menu), static_cast<QMenu *>(emptyArea) }) {
        for (QAction *action : each->actions()) {
            // The ampersand is removed first, so "&Close Tab" is matched as well as "Close Ot&her
            // Tabs". Triggering it here too would make the count below 2 instead of 1.
            if (action->text().remove(QLatin1Char('&')).startsWith(QLatin1String("Close")))
                continue; // these ask first; the close itself is tried below
            action->trigger();
        }
    }
    find(*menu, QStringLiteral("&Close Tab"))->trigger();
    QCOMPARE(closed.count(), 1);
    delete menu;
    delete emptyArea;
}

void TabContextMenuTest::pinFromMenu()
{
    TabWidget *tabWidget = space(3);
    // Held by pointer because pinning moves the tab from index 2 to index 0.
    Kv::WebTab *tab = tabWidget->weTab(2);
    {
        TabContextMenu menu(2, tabWidget, TabContextMenu::Options(QFlag(5)));
        find(menu, QStringLiteral("&Pin Tab"))->trigger();
    }
    QVERIFY(tab->isPinned());
    QCOMPARE(tabWidget->weTab(0), tab);
    QCOMPARE(tabWidget->tabBar()->tabText(0), QString());

    TabContextMenu menu(0, tabWidget, TabContextMenu::Options(QFlag(5)));
    find(menu, QStringLiteral("Un&pin Tab"))->trigger();
    QVERIFY(!tab->isPinned());
    QCOMPARE(tabWidget->pinnedTabsCount(), 0);
}

void TabContextMenuTest::closeOthersAsksFirst_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("left");
    QTest::newRow("no") << int(QMessageBox::No) << 3;
    QTest::newRow("yes") << int(QMessageBox::Yes) << 1;
}

void TabContextMenuTest::closeOthersAsksFirst()
{
    QFETCH(int, answer);
    QFETCH(int, left);

    TabWidget *tabWidget = space(3);
    TabContextMenu menu(1, tabWidget, TabContextMenu::Options(QFlag(5)));
    QString question;
    // Armed before the trigger, because the question box runs its own event loop and trigger()
    // does not return until it is answered. If no box is up after 100 ms, question stays empty and
    // the comparison below fails.
    QTimer::singleShot(100, this, [&question, answer] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            question = box->text();
            box->button(QMessageBox::StandardButton(answer))->click();
        }
    });
    find(menu, QStringLiteral("Close Ot&her Tabs"))->trigger();
    QCOMPARE(question, QStringLiteral("Do you rally want to close other tabs?"));
    QVERIFY(waitFor([tabWidget, left] { return tabWidget->count() == left; }));
    // With "no" the count is 3 from the start, so the wait above ends at once; this pause gives a
    // late, unwanted close time to show.
    QTest::qWait(100);
    QCOMPARE(tabWidget->count(), left);
}

void TabContextMenuTest::middleClickInTabsList()
{
    TabWidget *tabWidget = space(3);
    auto *list = tabWidget->findChild<Kv::MenuTabs *>();
    QVERIFY(list);
    // Called by name through the meta-object system, which returns false if no such method can be
    // invoked. Afterwards the list has one action for each of the 3 tabs.
    QVERIFY(QMetaObject::invokeMethod(tabWidget, "aboutToShowTabsMenu"));
    QCOMPARE(list->actions().count(), 3);

    list->popup(QPoint(10, 10));
    QVERIFY(QTest::qWaitForWindowExposed(list));
    QAction *second = list->actions().at(1);
    QMouseEvent release(QEvent::MouseButtonRelease, list->actionGeometry(second).center(),
        Qt::MiddleButton, Qt::NoButton, Qt::NoModifier);
    // Delivered synchronously, so the entry's state can be checked right away: it is disabled and
    // the list stays open, while the count may take a while to drop from 3 to 2.
    QApplication::sendEvent(list, &release);
    QVERIFY(!second->isEnabled());
    QVERIFY(list->isVisible());
    QVERIFY(waitFor([tabWidget] { return tabWidget->count() == 2; }));
    list->close();
}

KV_WINDOW_TEST_MAIN(TabContextMenuTest)
#include "tst_tabcontextmenu.moc"
