#include "app/application.h"
#include "web/tabbedwebview.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/maintabbar.h"
#include "window/tabcontextmenu.h"
#include "window/tabsspacesplitter.h"
#include "window/tabwidget.h"

#include "signalwaiter.h"
#include "testapplication.h"

#include <QMimeData>
#include <QPointer>
#include <QtTest>

using Kv::Application;
using Kv::BrowserWindow;
using Kv::LoadRequest;
using Kv::MainTabBar;
using Kv::TabsSpaceSplitter;
using Kv::TabWidget;
using Kv::WebTab;

// A user's session with the real application object: tabs opened, spaces
// split into columns and rows, tabs dragged between spaces and windows and
// out into a new window, pinned, unpinned and closed. After every step the
// grids, strips and page stacks must agree.
class TabsAcrossWindowsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void lastTabCannotLeave();
    void session();

private:
    static Application *app() { return Application::instance(); }

    static QMimeData *tabDrag()
    {
        auto *mime = new QMimeData;
        mime->setData(MainTabBar::tabMimeType, QByteArray());
        return mime;
    }

    // What a drop of the source strip's current tab on a page of target does.
    static TabWidget *dropOnPage(
        MainTabBar *source, TabWidget *target, TabsSpaceSplitter::TabsSpacePosition side)
    {
        TabsSpaceSplitter *grid = target->browserWindow()->tabsSpaceSplitter();
        TabWidget *created = grid->createNewTabsSpace(side, target);
        QScopedPointer<QMimeData> mime(tabDrag());
        created->tabBar()->dropMimeData(mime.data(), QPoint(), source);
        return created;
    }

    static void dropOnStrip(MainTabBar *source, TabWidget *target)
    {
        QScopedPointer<QMimeData> mime(tabDrag());
        MainTabBar *strip = target->tabBar();
        const QRect last = strip->tabRect(strip->count() - 1);
        strip->dropMimeData(mime.data(), QPoint(last.right() + 60, last.center().y()), source);
    }

    // Every window, space, strip and page stack tells the same story.
    static bool consistent(QString *why)
    {
        QSet<WebTab *> seen;
        for (BrowserWindow *window : app()->windows()) {
            TabsSpaceSplitter *grid = window->tabsSpaceSplitter();
            if (grid->count() == 0)
                return *why = QStringLiteral("window without tab space"), false;
            if (!window->tabWidget() || grid->tabsSpaceInfo(window->tabWidget()).column == nullptr)
                return *why = QStringLiteral("current space not in grid"), false;
            int bordered = 0;
            for (int i = 0; i < grid->count(); ++i) {
                TabWidget *space = grid->tabWidget(i);
                if (!grid->tabsSpaceInfo(space).column)
                    return *why = QStringLiteral("space %1 not placed").arg(i), false;
                if (!space->parentWidget()->styleSheet().isEmpty())
                    ++bordered;
                if (space->count() == 0)
                    return *why = QStringLiteral("empty space"), false;
                if (space->tabBar()->count() != space->count())
                    return *why = QStringLiteral("strip and stack differ"), false;
                for (int t = 0; t < space->count(); ++t) {
                    WebTab *tab = space->weTab(t);
                    if (!tab || tab->tabWidget() != space || tab->tabIndex() != t)
                        return *why = QStringLiteral("tab %1 of space %2 astray").arg(t).arg(i),
                               false;
                    if (tab->isPinned() != space->tabBar()->isPinned(t))
                        return *why = QStringLiteral("pinned state of tab %1 differs").arg(t),
                               false;
                    if (seen.contains(tab))
                        return *why = QStringLiteral("tab in two places"), false;
                    seen.insert(tab);
                }
                if (space->currentIndex() < 0
                    || space->currentWidget() != space->weTab(space->currentIndex()))
                    return *why = QStringLiteral("current page of space %1 differs").arg(i), false;
            }
            if (bordered > 1)
                return *why = QStringLiteral("%1 bordered spaces").arg(bordered), false;
        }
        return true;
    }
};

#define CHECK_CONSISTENT()                                                                         \
    do {                                                                                           \
        QString why;                                                                               \
        QVERIFY2(consistent(&why), qPrintable(why));                                               \
    } while (false)

void TabsAcrossWindowsTest::initTestCase()
{
    QCOMPARE(app()->windowCount(), 1);
    BrowserWindow *window = app()->getWindow();
    QVERIFY(waitFor([window] { return window->tabWidget() && window->tabWidget()->count() == 1; }));
}

void TabsAcrossWindowsTest::lastTabCannotLeave()
{
    TabWidget *space = app()->getWindow()->tabWidget();
    WebTab *only = space->weTab(0);
    space->detachTab(0);
    space->detachTab(only);
    QCOMPARE(app()->windowCount(), 1);
    QCOMPARE(space->weTab(0), only);

    // The context menu offers no detach either.
    Kv::TabContextMenu menu(0, space, Kv::TabContextMenu::Options(QFlag(5 | 8)));
    for (QAction *action : menu.actions())
        QVERIFY(!action->text().contains(QLatin1String("etach")));
    CHECK_CONSISTENT();
}

void TabsAcrossWindowsTest::session()
{
    BrowserWindow *window = app()->getWindow();
    TabsSpaceSplitter *grid = window->tabsSpaceSplitter();
    TabWidget *first = window->tabWidget();

    // Several tabs.
    for (int i = 1; i <= 4; ++i)
        first->addView(
            LoadRequest(QUrl(QStringLiteral("about:blank#t%1").arg(i))), Application::AppendAtEnd);
    QCOMPARE(first->count(), 5);
    CHECK_CONSISTENT();

    // Tab 2 dropped on the right part of a page: a new column.
    first->setCurrentIndex(2);
    WebTab *movedRight = first->weTab();
    TabWidget *right = dropOnPage(first->tabBar(), first, TabsSpaceSplitter::Right);
    QCOMPARE(grid->count(), 2);
    QCOMPARE(grid->horizontalCount(), 2);
    QCOMPARE(right->count(), 1);
    QCOMPARE(right->weTab(), movedRight);
    QCOMPARE(first->count(), 4);
    CHECK_CONSISTENT();

    // Another tab dropped on the lower part of the new space's page: a row.
    first->setCurrentIndex(0);
    WebTab *movedDown = first->weTab();
    TabWidget *below = dropOnPage(first->tabBar(), right, TabsSpaceSplitter::Bottom);
    const auto info = grid->tabsSpaceInfo(below);
    QCOMPARE(info.x, 1);
    QCOMPARE(info.y, 1);
    QCOMPARE(below->weTab(), movedDown);
    CHECK_CONSISTENT();

    // Pinning and unpinning keep the tab and its page together.
    WebTab *pinned = first->weTab(2);
    pinned->togglePinned();
    QCOMPARE(first->weTab(0), pinned);
    CHECK_CONSISTENT();

    // A tab dragged to another space's strip.
    first->setCurrentIndex(0);
    dropOnStrip(first->tabBar(), below);
    QCOMPARE(below->count(), 2);
    QCOMPARE(below->weTab(1), pinned);
    QVERIFY(!pinned->isPinned());
    CHECK_CONSISTENT();

    // A tab dragged out of every window opens as the only tab of a new one.
    first->setCurrentIndex(1);
    WebTab *detached = first->weTab();
    first->detachTab(first->currentIndex());
    QCOMPARE(app()->windowCount(), 2);
    BrowserWindow *second = app()->windows().first();
    QVERIFY(second != window);
    QVERIFY(waitFor([second] { return second->tabWidget() != nullptr; }));
    QCOMPARE(second->tabWidget()->count(), 1);
    QCOMPARE(second->tabWidget()->weTab(), detached);
    CHECK_CONSISTENT();

    // Its only tab dragged back: the emptied window closes, the tab lives on.
    QSignalSpy closed(second, &QObject::destroyed);
    dropOnStrip(second->tabWidget()->tabBar(), first);
    QCOMPARE(detached->tabWidget(), first);
    QVERIFY(waitForSignalCount(closed, 1));
    QCOMPARE(app()->windowCount(), 1);
    CHECK_CONSISTENT();

    // The space whose only tab leaves goes, and the window follows. A space
    // that is not current going leaves the current one where it is, not on
    // the window's first space.
    QPointer<TabWidget> rightGuard = right;
    TabWidget *current = window->tabWidget();
    QVERIFY(current != right && current != first);
    dropOnStrip(right->tabBar(), first);
    QCOMPARE(grid->count(), 2);
    QCOMPARE(window->tabWidget(), current);
    QVERIFY(waitFor([rightGuard] { return rightGuard.isNull(); }));
    CHECK_CONSISTENT();

    // Closing: tabs first, then the last tab of a space takes the space.
    WebTab *closing = first->weTab(first->count() - 1);
    QVERIFY(waitFor([closing] { return !closing->url().isEmpty(); }));
    first->closeTab(first->count() - 1);
    QVERIFY(first->canRestoreTab());
    QPointer<TabWidget> belowGuard = below;
    below->closeTab(1);
    below->closeTab(0);
    QVERIFY(waitFor([belowGuard] { return belowGuard.isNull(); }));
    QCOMPARE(grid->count(), 1);
    CHECK_CONSISTENT();

    // Ctrl+Shift+T restores into the current space.
    const int before = first->count();
    for (QAction *action : window->actions()) {
        if (action->shortcut() == QKeySequence(QStringLiteral("Ctrl+Shift+T")))
            action->trigger();
    }
    QCOMPARE(first->count(), before + 1);
    CHECK_CONSISTENT();
}

KV_APP_TEST_MAIN(TabsAcrossWindowsTest)

#include "tst_tabsacrosswindows.moc"
