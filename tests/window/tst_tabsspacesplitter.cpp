#include "addressbar/addressbar.h"
#include "preferences/aboutdialog.h"
#include "web/tabbedwebview.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/maintabbar.h"
#include "window/maquettegriditem.h"
#include "window/tabbar.h"
#include "window/tabsspacesplitter.h"
#include "window/tabwidget.h"
#include "window/toolbutton.h"

#include "germaninterface.h"
#include "signalwaiter.h"
#include "warninglog.h"
#include "windowtestmain.h"

#include <QAction>
#include <QCursor>
#include <QDataStream>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QSplitter>

#include <memory>

using Kv::BrowserWindow;
using Kv::TabsSpaceSplitter;
using Kv::TabWidget;
using SavedTabsSpace = TabsSpaceSplitter::SavedTabsSpace;

// The grid of tab spaces: placement by record and beside another space,
// removal, the current space's border and the records of live spaces.
class TabsSpaceSplitterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void restorePlacesByRecord();
    void restoredGridMatchesSaved_data();
    void restoredGridMatchesSaved();
    void restoredGridKeepsEverySpace_data();
    void restoredGridKeepsEverySpace();
    void placeBeside_data();
    void placeBeside();
    void removeChoosesNewCurrent_data();
    void removeChoosesNewCurrent();
    void removeLastRowDropsColumn();
    void removalMovesBorderAndShortcut();
    void borderFollowsFocus_data();
    void borderFollowsFocus();
    void paddingAndPointLookup();
    void liveRecordOfSpace();
    void dialogTabIsSavedAsHomePage();
    void movedDialogTabIsSavedAsHomePage();
    void ownTitlesShowInTheInterfaceLanguage_data();
    void ownTitlesShowInTheInterfaceLanguage();
    void fullViewAndEqualSizes();
    void controlF11BringsTheGridBack();
    void fullViewGivesTheGridBack_data();
    void fullViewGivesTheGridBack();
    void newSpaceGetsAFairShare_data();
    void newSpaceGetsAFairShare();
    void clickedSpaceBecomesCurrent_data();
    void clickedSpaceBecomesCurrent();
    void droppedSpaceTakesTheBorderWhenClicked();
    void onlyFocusMovesCurrentSpace();
    void titleNamesCurrentSpace();
    void titleLeavesAClosedSpace();
    void widenedStripDropsItsOverflow();
    void fittingTabsLeaveScrollMode_data();
    void fittingTabsLeaveScrollMode();

private:
    bool activate(BrowserWindow *w)
    {
        w->show();
        bool active = false;
        for (int i = 0; i < 5 && !active; ++i) {
            w->activateWindow();
            active = QTest::qWaitForWindowActive(w, 2000);
        }
        return active;
    }

    // A shown window with its first space (one tab).
    BrowserWindow *window()
    {
        auto *w = new BrowserWindow(Kv::Application::NewWindow);
        m_window = w;
        w->postLaunch();
        return w;
    }

    static SavedTabsSpace record(int x, int y, const QString &url)
    {
        SavedTabsSpace saved;
        saved.x = x;
        saved.y = y;
        Kv::WebTab::SavedTab tab;
        tab.url = QUrl(url);
        tab.title = url;
        saved.tabs.append(tab);
        saved.currentTab = 0;
        return saved;
    }

    // Every space's (column, row), in list order.
    static QList<QPoint> places(TabsSpaceSplitter *grid)
    {
        QList<QPoint> result;
        for (int i = 0; i < grid->count(); ++i) {
            const TabsSpaceSplitter::TabsSpaceInfo info = grid->tabsSpaceInfo(grid->tabWidget(i));
            result.append(QPoint(info.x, info.y));
        }
        return result;
    }

    static int bordered(TabsSpaceSplitter *grid)
    {
        int cells = 0;
        for (int i = 0; i < grid->count(); ++i) {
            if (!grid->tabWidget(i)->parentWidget()->styleSheet().isEmpty())
                ++cells;
        }
        return cells;
    }

    // Drops the current tab of source on the given side of reference's
    // page, the way a tab dragged over a web view does: a new space opens
    // there and its strip takes the tab in.
    static TabWidget *dropTab(
        TabsSpaceSplitter *grid, TabsSpaceSplitter::TabsSpacePosition side, TabWidget *reference,
        TabWidget *source)
    {
        TabWidget *created = grid->createNewTabsSpace(side, reference);
        QMimeData mime;
        mime.setData(Kv::MainTabBar::tabMimeType, QByteArray());
        created->tabBar()->dropMimeData(&mime, QPoint(), source->tabBar());
        return created;
    }

    // The grid as a person sees it: columns left to right, each its rows top
    // to bottom, each space its tabs (current one starred), the current
    // space marked with ">".
    static QString shape(TabsSpaceSplitter *grid)
    {
        auto *columns = grid->findChild<QSplitter *>(QString(), Qt::FindDirectChildrenOnly);
        QStringList result;
        for (int x = 0; x < columns->count(); ++x) {
            auto *rows = columns->widget(x)->findChild<QSplitter *>();
            QStringList cells;
            for (int y = 0; y < rows->count(); ++y) {
                auto *space = rows->widget(y)->findChild<TabWidget *>(
                    QString(), Qt::FindDirectChildrenOnly);
                QStringList tabs;
                for (int i = 0; i < space->count(); ++i) {
                    const QString name = space->weTab(i)->url().fragment();
                    tabs.append(i == space->currentIndex() ? QLatin1Char('*') + name : name);
                }
                const QString mark = space == grid->tabWidget(-1) ? QStringLiteral(">") : QString();
                cells.append(mark + tabs.join(QLatin1Char(',')));
            }
            result.append(QLatin1Char('[') + cells.join(QLatin1Char('|')) + QLatin1Char(']'));
        }
        return result.join(QString());
    }

    // Column widths, then each column's row heights.
    static QList<QList<int>> sizes(TabsSpaceSplitter *grid)
    {
        auto *columns = grid->findChild<QSplitter *>(QString(), Qt::FindDirectChildrenOnly);
        QList<QList<int>> result { columns->sizes() };
        for (int x = 0; x < columns->count(); ++x)
            result.append(columns->widget(x)->findChild<QSplitter *>()->sizes());
        return result;
    }

    // The spaces of the grid smaller than their cell's least size, named by
    // their place; empty when none is.
    static QString squeezedSpaces(TabsSpaceSplitter *grid)
    {
        QStringList squeezed;
        for (int i = 0; i < grid->count(); ++i) {
            TabWidget *space = grid->tabWidget(i);
            QWidget *cell = space->parentWidget();
            const QSize least = cell->minimumSizeHint();
            const TabsSpaceSplitter::TabsSpaceInfo place = grid->tabsSpaceInfo(space);
            const QSize size = cell->isVisible() ? cell->size() : QSize(0, 0);
            if (size.width() < least.width() || size.height() < least.height())
                squeezed.append(QStringLiteral("the space at %1,%2 is %3x%4, its least size %5x%6")
                                    .arg(place.x)
                                    .arg(place.y)
                                    .arg(size.width())
                                    .arg(size.height())
                                    .arg(least.width())
                                    .arg(least.height()));
        }
        return squeezed.join(QStringLiteral("; "));
    }

    QPointer<BrowserWindow> m_window;
};

void TabsSpaceSplitterTest::init()
{
    qRegisterMetaType<Kv::TabWidget *>();
    Kv::Settings settings;
    settings.remove(QStringLiteral("Settings"));
}

void TabsSpaceSplitterTest::cleanup()
{
    delete m_window;
}

void TabsSpaceSplitterTest::restorePlacesByRecord()
{
    auto *w = new BrowserWindow(Kv::Application::RestoredWindow);
    m_window = w;
    BrowserWindow::SavedWindow saved;
    saved.tabsSpaces = { record(0, 0, "https://a.example/"), record(1, 0, "https://b.example/"),
        record(0, 1, "https://c.example/"), record(9, 9, "https://d.example/") };
    w->restoreWindowState(saved);

    TabsSpaceSplitter *grid = w->tabsSpaceSplitter();
    QCOMPARE(grid->count(), 4);
    QCOMPARE(grid->horizontalCount(), 3);
    // A gap in x collapses: the record at column 9 opens the third column.
    QCOMPARE(places(grid), (QList<QPoint> { { 0, 0 }, { 0, 1 }, { 1, 0 }, { 2, 0 } }));
    // The space of the last record is current.
    QCOMPARE(w->tabWidget(), grid->tabWidget(3));

    // A record without tabs creates nothing; post-launch adds no tab.
    QVERIFY(!grid->restoreTabsSpace(SavedTabsSpace()));
    w->postLaunch();
    QCOMPARE(grid->count(), 4);
}

void TabsSpaceSplitterTest::restoredGridMatchesSaved_data()
{
    // Each step drops a tab on a page: side, the space dropped on and the
    // space the tab comes from, as indexes into the spaces made so far
    // (0 is the window's first space, which starts with every tab). Then
    // which space is current, and which tab is current in each space.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("current");

    QTest::newRow("one space") << QStringList() << 0;
    QTest::newRow("[A][B over C][D], A dropped left of the left-most space")
        << QStringList { "R0", "B0", "L0" } << 2;
    QTest::newRow("columns added at the left, one after another")
        << QStringList { "L0", "L1", "L2" } << 1;
    QTest::newRow("row above the first space") << QStringList { "T0" } << 0;
    QTest::newRow("rows inserted in a middle column")
        << QStringList { "R0", "R1", "T1", "B3", "T1" } << 3;
    QTest::newRow("left of a lower row") << QStringList { "B0", "L1", "T2", "R0" } << 4;
    QTest::newRow("source space emptied by its only tab")
        << QStringList { "R0", "B1/1", "L2", "T0" } << 0;
}

void TabsSpaceSplitterTest::restoredGridMatchesSaved()
{
    QFETCH(QStringList, steps);
    QFETCH(int, current);

    BrowserWindow *w = window();
    w->resize(1200, 720);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    TabsSpaceSplitter *grid = w->tabsSpaceSplitter();
    QList<QPointer<TabWidget>> spaces { grid->tabWidget(0) };
    // Tabs named by their fragment. Only the current one loads its page; the
    // others wait for theirs as a restored session's do, and each loads once
    // it becomes current in its space.
    spaces.first()->weTab(0)->webView()->load(QUrl(QStringLiteral("about:blank#t0")));
    for (int i = 1; i < 12; ++i) {
        Kv::WebTab::SavedTab record;
        record.url = QUrl(QStringLiteral("about:blank#t%1").arg(i));
        record.title = record.url.fragment();
        const int index = spaces.first()->addView(Kv::LoadRequest(QUrl()), QString(),
            Kv::Application::BackgroundTab | Kv::Application::KeepEmptyUrl
                | Kv::Application::AppendAtEnd,
            false, -1, false);
        spaces.first()->weTab(index)->restoreTab(record);
    }
    QVERIFY(waitFor([&] {
        for (int i = 0; i < spaces.first()->count(); ++i) {
            if (spaces.first()->weTab(i)->url().fragment().isEmpty())
                return false;
        }
        return true;
    }));

    for (const QString &step : qAsConst(steps)) {
        static const QString sides = QStringLiteral("LRTB");
        const int reference = step.mid(1).section(QLatin1Char('/'), 0, 0).toInt();
        const int source = step.contains(QLatin1Char('/')) ? step.section(QLatin1Char('/'), 1).toInt() : 0;
        QVERIFY(spaces.value(reference) && spaces.value(source));
        spaces.append(dropTab(grid,
            TabsSpaceSplitter::TabsSpacePosition(sides.indexOf(step.at(0))), spaces.at(reference),
            spaces.at(source)));
    }
    // A space that gave away its only tab has left the grid.
    QList<TabWidget *> live;
    for (const QPointer<TabWidget> &space : qAsConst(spaces)) {
        if (space && grid->tabsSpaceInfo(space).column)
            live.append(space);
    }
    QCOMPARE(live.count(), grid->count());

    // Every space a different current tab: its last, then its first and so
    // on; then the user clicks into one space's page.
    QVERIFY(activate(w));
    for (int i = 0; i < live.count(); ++i)
        live.at(i)->setCurrentIndex(i % 2 ? 0 : live.at(i)->count() - 1);
    QVERIFY(spaces.value(current));
    spaces.at(current)->weTab()->webView()->setFocus(Qt::MouseFocusReason);
    w->tabWidgetIndexChanged(spaces.at(current));
    QCOMPARE(w->tabWidget(), spaces.at(current).data());
    QVERIFY(waitFor([grid] { return grid->tabWidget(0)->parentWidget()->width() > 0; }));
    const QString expected = shape(grid);
    const QList<QList<int>> expectedSizes = sizes(grid);

    // The window's record as the session file holds it.
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << BrowserWindow::SavedWindow(w);
    }
    BrowserWindow::SavedWindow saved;
    QDataStream in(bytes);
    in >> saved;
    QCOMPARE(in.status(), QDataStream::Ok);
    delete m_window;

    // A page the pointer enters makes its space current: the pointer stays
    // out of the way while the window appears.
    QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomRight());
    auto *restored = new BrowserWindow(Kv::Application::RestoredWindow);
    m_window = restored;
    restored->restoreWindowState(saved);
    restored->postLaunch();
    // The focus the window hands out when it is shown and activated must
    // not move the current space.
    QVERIFY(activate(restored));
    TabsSpaceSplitter *again = restored->tabsSpaceSplitter();
    // Current tabs load their pages again; their addresses come with them.
    waitFor([&] { return shape(again) == expected; });
    QCOMPARE(shape(again), expected);

    const QList<QList<int>> restoredSizes = sizes(again);
    QCOMPARE(restoredSizes.count(), expectedSizes.count());
    for (int i = 0; i < restoredSizes.count(); ++i) {
        QCOMPARE(restoredSizes.at(i).count(), expectedSizes.at(i).count());
        for (int j = 0; j < restoredSizes.at(i).count(); ++j) {
            QVERIFY2(qAbs(restoredSizes.at(i).at(j) - expectedSizes.at(i).at(j)) <= 4,
                qPrintable(QStringLiteral("splitter %1 part %2: %3, saved %4")
                               .arg(i)
                               .arg(j)
                               .arg(restoredSizes.at(i).at(j))
                               .arg(expectedSizes.at(i).at(j))));
        }
    }
}

void TabsSpaceSplitterTest::restoredGridKeepsEverySpace_data()
{
    QTest::addColumn<QSize>("saved");
    QTest::addColumn<int>("columns");
    // A window saved far smaller than its grid needs (a record written on
    // another screen, or by hand), one saved at an ordinary size, and one
    // of more columns than the screen holds at their least width.
    QTest::newRow("tiny window") << QSize(160, 120) << 3;
    QTest::newRow("ordinary window") << QSize(1000, 700) << 3;
    QTest::newRow("more columns than the screen holds") << QSize(1000, 700) << 16;
}

// A restored window gives every space of its grid at least its least size,
// whatever size the record held: no space of it is out of sight, the
// current one least of all. Where the screen is too small for that, the
// window keeps to the screen and its columns share the room.
void TabsSpaceSplitterTest::restoredGridKeepsEverySpace()
{
    QFETCH(QSize, saved);
    QFETCH(int, columns);

    BrowserWindow::SavedWindow stored;
    {
        BrowserWindow sized(Kv::Application::RestoredWindow);
        sized.resize(saved);
        stored.windowGeometry = sized.saveGeometry();
    }
    // The first column of three rows, the second of two, the others of one.
    for (int x = 0; x < columns; ++x) {
        for (int y = 0; y < qMax(1, 3 - x); ++y)
            stored.tabsSpaces.append(
                record(x, y, QStringLiteral("https://s%1-%2.example/").arg(x).arg(y)));
    }

    auto *w = new BrowserWindow(Kv::Application::RestoredWindow);
    m_window = w;
    w->restoreWindowState(stored);
    w->postLaunch();
    QVERIFY(activate(w));
    TabsSpaceSplitter *grid = w->tabsSpaceSplitter();
    QCOMPARE(grid->count(), stored.tabsSpaces.count());
    QCOMPARE(grid->horizontalCount(), columns);
    QVERIFY(w->tabWidget()->weTab()->webView()->isVisible());

    const QRect screen = w->screen()->availableGeometry();
    auto *splitter = grid->findChild<QSplitter *>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(splitter);
    int leastWidth = 0;
    for (int x = 0; x < columns; ++x)
        leastWidth += splitter->widget(x)->minimumSizeHint().width() + splitter->handleWidth();
    if (leastWidth <= screen.width() - 50) {
        QVERIFY2(waitFor([grid] { return squeezedSpaces(grid).isEmpty(); }),
            qPrintable(squeezedSpaces(grid)));
        return;
    }
    QVERIFY2(w->frameGeometry().width() <= screen.width(),
        qPrintable(QStringLiteral("a window %1 px wide on a screen of %2")
                       .arg(w->frameGeometry().width())
                       .arg(screen.width())));
    const int share = grid->width() / columns;
    for (int i = 0; i < grid->count(); ++i) {
        QWidget *cell = grid->tabWidget(i)->parentWidget();
        QVERIFY(cell->isVisible());
        QVERIFY2(qAbs(cell->width() - share) <= splitter->handleWidth() + 2,
            qPrintable(
                QStringLiteral("a space %1 px wide, the share %2").arg(cell->width()).arg(share)));
    }
}

void TabsSpaceSplitterTest::placeBeside_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QList<QPoint>>("expected");
    // Two columns first: the reference is the space in column 1.
    QTest::newRow("left") << int(TabsSpaceSplitter::Left)
                          << QList<QPoint> { { 0, 0 }, { 2, 0 }, { 1, 0 } };
    QTest::newRow("right") << int(TabsSpaceSplitter::Right)
                           << QList<QPoint> { { 0, 0 }, { 1, 0 }, { 2, 0 } };
    QTest::newRow("top") << int(TabsSpaceSplitter::Top)
                         << QList<QPoint> { { 0, 0 }, { 1, 1 }, { 1, 0 } };
    QTest::newRow("bottom") << int(TabsSpaceSplitter::Bottom)
                            << QList<QPoint> { { 0, 0 }, { 1, 0 }, { 1, 1 } };
}

void TabsSpaceSplitterTest::placeBeside()
{
    QFETCH(int, position);
    QFETCH(QList<QPoint>, expected);

    BrowserWindow *w = window();
    TabsSpaceSplitter *grid = w->tabsSpaceSplitter();
    TabWidget *reference = grid->createNewTabsSpace();
    reference->addView(QUrl(QStringLiteral("about:blank")));

    TabWidget *created
        = grid->createNewTabsSpace(TabsSpaceSplitter::TabsSpacePosition(position), reference);
    QCOMPARE(grid->tabWidget(2), created);
    QCOMPARE(w->tabWidget(), created);
    QCOMPARE(places(grid), expected);
}

void TabsSpaceSplitterTest::removeChoosesNewCurrent_data()
{
    // Three columns, the last split in two rows: spaces 0, 1, 2 (above)
    // and 3 (below).
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("after");
    QTest::newRow("current first column, its right neighbour") << 0 << 0 << 1;
    QTest::newRow("current middle column, its left neighbour") << 1 << 1 << 0;
    QTest::newRow("current upper row, the row below") << 2 << 2 << 3;
    QTest::newRow("current lower row, the row above") << 3 << 3 << 2;
    QTest::newRow("another space, the current one stays") << 1 << 3 << 3;
    QTest::newRow("another column, the current one stays") << 0 << 2 << 2;
}

// A space that goes while it is current hands over to the space that takes
// its room: the other part of its splitter.
void TabsSpaceSplitterTest::removeChoosesNewCurrent()
{
    QFETCH(int, removed);
    QFETCH(int, current);
    QFETCH(int, after);

    BrowserWindow *w = window();
    TabsSpaceSplitter *grid = w->tabsSpaceSplitter();
    grid->createNewTabsSpace()->addView(QUrl(QStringLiteral("about:blank")));
    grid->createNewTabsSpace()->addView(QUrl(QStringLiteral("about:blank")));
    grid->createNewTabsSpace(TabsSpaceSplitter::Bottom, grid->tabWidget(2))
        ->addView(QUrl(QStringLiteral("about:blank")));
    QList<TabWidget *> spaces
        = { grid->tabWidget(0), grid->tabWidget(1), grid->tabWidget(2), grid->tabWidget(3) };
    w->tabWidgetIndexChanged(spaces.at(current));
    QCOMPARE(w->tabWidget(), spaces.at(current));

    QSignalSpy changed(w, &BrowserWindow::tabWidgetChanged);
    QPointer<TabWidget> gone = spaces.at(removed);
    grid->removeTabsSpace(gone);
    QCOMPARE(grid->count(), 3);
    QCOMPARE(w->tabWidget(), spaces.at(after));
    QCOMPARE(changed.count(), removed == current ? 1 : 0);
    QCOMPARE(bordered(grid), 1);
    QVERIFY(!spaces.at(after)->parentWidget()->styleSheet().isEmpty());
    QVERIFY(waitFor([gone] { return gone.isNull(); }));

    // A space that is not in the grid is left alone.
    grid->removeTabsSpace(new TabWidget(w));
    QCOMPARE(grid->count(), 3);
}

void TabsSpaceSplitterTest::removeLastRowDropsColumn()
{
    BrowserWindow *w = window();
    TabsSpaceSplitter *grid = w->tabsSpaceSplitter();
    TabWidget *first = grid->tabWidget(0);
    TabWidget *below = grid->createNewTabsSpace(TabsSpaceSplitter::Bottom, first);
    below->addView(QUrl(QStringLiteral("about:blank")));
    TabWidget *right = grid->createNewTabsSpace();
    right->addView(QUrl(QStringLiteral("about:blank")));
    QCOMPARE(grid->horizontalCount(), 2);

    // Both rows of the first column go one after the other, within the
    // 200 ms before the first cell is deleted: the column goes too.
    grid->removeTabsSpace(first);
    grid->removeTabsSpace(below);
    QCOMPARE(grid->count(), 1);
    QCOMPARE(grid->horizontalCount(), 1);
    QCOMPARE(places(grid), (QList<QPoint> { { 0, 0 } }));
}

void TabsSpaceSplitterTest::removalMovesBorderAndShortcut()
{
    BrowserWindow *w = window();
    w->show();
    TabsSpaceSplitter *grid = w->tabsSpaceSplitter();
    TabWidget *first = grid->tabWidget(0);
    TabWidget *second = grid->createNewTabsSpace();
    second->addView(QUrl(QStringLiteral("about:blank")));
    w->tabWidgetIndexChanged(first);
    w->tabWidgetIndexChanged(second);
    QCOMPARE(bordered(grid), 1);
    QVERIFY(!second->parentWidget()->styleSheet().isEmpty());

    // Closing a tab in the first space gives it a closed-tab record.
    first->addView(QUrl(QStringLiteral("about:blank")));
    QVERIFY(waitFor([first] { return !first->weTab(1)->url().isEmpty(); }));
    first->closeTab(1);
    QVERIFY(first->canRestoreTab());

    // Removing the current space moves border and shortcut to the one that
    // takes its room.
    grid->removeTabsSpace(second);
    QCOMPARE(w->tabWidget(), first);
    QCOMPARE(bordered(grid), 1);
    QVERIFY(!first->parentWidget()->styleSheet().isEmpty());

    QAction *restore = nullptr;
    for (QAction *action : w->actions()) {
        if (action->shortcut() == QKeySequence(QStringLiteral("Ctrl+Shift+T")))
            restore = action;
    }
    QVERIFY(restore);
    const int before = first->count();
    restore->trigger();
    QCOMPARE(first->count(), before + 1);
}

void TabsSpaceSplitterTest::borderFollowsFocus_data()
{
    QTest::addColumn<bool>("showActive");
    QTest::newRow("shown") << true;
    QTest::newRow("hidden") << false;
}

void TabsSpaceSplitterTest::borderFollowsFocus()
{
    QFETCH(bool, showActive);
    {
        Kv::Settings settings;
        settings.setValue(QStringLiteral("Settings/showActiveTabsSpace"), showActive);
    }

    BrowserWindow *w = window();
    TabsSpaceSplitter *grid = w->tabsSpaceSplitter();
    TabWidget *second = grid->createNewTabsSpace();
    second->addView(QUrl(QStringLiteral("about:blank")));
    TabWidget *third = grid->createNewTabsSpace(TabsSpaceSplitter::Top, second);
    third->addView(QUrl(QStringLiteral("about:blank")));

    // The first space got the border when the window settled; the spaces
    // made since became current without one.
    for (TabWidget *space : { second, grid->tabWidget(0), third, second }) {
        emit space->focusIn(space);
        QCOMPARE(w->tabWidget(), space);
        QCOMPARE(bordered(grid), showActive ? 1 : 0);
        if (showActive) {
            QCOMPARE(space->parentWidget()->styleSheet(), TabsSpaceSplitter::borderStyleSheet());
            QVERIFY(
                space->parentWidget()->styleSheet().contains(QLatin1String("rgb(29, 94, 173)")));
        }
    }
}

void TabsSpaceSplitterTest::paddingAndPointLookup()
{
    {
        Kv::Settings settings;
        settings.setValue(QStringLiteral("Settings/tabsSpacesPadding"), 0);
    }
    BrowserWindow *w = window();
    TabsSpaceSplitter *grid = w->tabsSpaceSplitter();
    QCOMPARE(grid->tabWidget(0)->parentWidget()->contentsMargins(), QMargins());

    {
        Kv::Settings settings;
        settings.setValue(QStringLiteral("Settings/tabsSpacesPadding"), 20);
    }
    w->loadSettings();
    TabWidget *second = grid->createNewTabsSpace();
    second->addView(QUrl(QStringLiteral("about:blank")));
    QCOMPARE(grid->tabWidget(0)->parentWidget()->contentsMargins(), QMargins(20, 20, 20, 20));
    QCOMPARE(second->parentWidget()->contentsMargins(), QMargins(20, 20, 20, 20));
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));

    TabWidget *first = grid->tabWidget(0);
    const QPoint inFirst = first->mapTo(grid, first->rect().center());
    QCOMPARE(grid->tabWidget(inFirst), first);
    // A point in the padding belongs to no space: the current one answers.
    const QPoint inPadding = first->parentWidget()->mapTo(grid, QPoint(5, 5));
    QCOMPARE(grid->tabWidget(inPadding), w->tabWidget());
    QCOMPARE(w->tabWidget(), second);
}

void TabsSpaceSplitterTest::liveRecordOfSpace()
{
    BrowserWindow *w = window();
    TabsSpaceSplitter *grid = w->tabsSpaceSplitter();
    TabWidget *first = w->tabWidget();
    TabWidget *space = grid->createNewTabsSpace(TabsSpaceSplitter::Bottom, first);
    space->setHomeUrl(QStringLiteral("https://home.example/"));
    space->addView(QUrl(QStringLiteral("about:blank")));
    space->addView(QUrl(QStringLiteral("about:blank#two")));
    space->setCurrentIndex(1);

    SavedTabsSpace saved(grid, space);
    QCOMPARE(saved.x, 0);
    QCOMPARE(saved.y, 1);
    QCOMPARE(saved.homeUrl, QStringLiteral("https://home.example/"));
    QCOMPARE(saved.tabs.count(), 2);
    QCOMPARE(saved.currentTab, 1);
    QVERIFY(saved.isValid());
}

// A dialog shown as a tab is saved as the window's home page, titled in
// English whatever the interface language, while the strip keeps showing
// the dialog's own title. Restored, the tab waits for its page under the
// home page's name in the interface language; its record is saved again in
// English, and its page history (a dialog's page has none) is no damage.
void TabsSpaceSplitterTest::dialogTabIsSavedAsHomePage()
{
    GermanInterface german({ QStringLiteral("Home Page") });
    QVERIFY(german.isInstalled());
    BrowserWindow *w = window();
    TabWidget *space = w->tabWidget();
    const int index = space->addApplication(new Kv::AboutDialog);
    QCOMPARE(space->tabBar()->tabText(index), QStringLiteral("\u00dcber Kelvra"));

    const SavedTabsSpace saved(w->tabsSpaceSplitter(), space);
    QVERIFY(!saved.tabs.isEmpty());
    const Kv::WebTab::SavedTab home = saved.tabs.last();
    QCOMPARE(home.title, QStringLiteral("Home Page"));
    QCOMPARE(home.url, w->homePageUrl());
    QCOMPARE(space->tabBar()->tabText(index), QStringLiteral("\u00dcber Kelvra"));

    WarningLog warnings("kelvra.web.view");
    TabWidget *restored = w->tabsSpaceSplitter()->createNewTabsSpace();
    Kv::WebTab::SavedTab front;
    front.url = QUrl(QStringLiteral("about:blank"));
    restored->restoreState({ front, home }, 0, w->homePageUrl());
    QCOMPARE(restored->count(), 2);
    Kv::WebTab *tab = restored->weTab(1);
    QVERIFY(!tab->isRestored());
    QCOMPARE(restored->tabBar()->tabText(1), QStringLiteral("Startseite"));
    QCOMPARE(Kv::WebTab::SavedTab(tab).title, QStringLiteral("Home Page"));

    restored->setCurrentIndex(1);
    QVERIFY(waitFor([tab] { return tab->isRestored(); }));
    QVERIFY(waitFor([tab, w] { return tab->webView()->url() == w->homePageUrl(); }));
    QCOMPARE(warnings.messages(), QStringList());
}

// A dialog's tab dragged into a space of its own is still the dialog's: a
// template made of the window keeps it as the window's home page, in
// English, not under the dialog's title in the interface language.
void TabsSpaceSplitterTest::movedDialogTabIsSavedAsHomePage()
{
    GermanInterface german({ QStringLiteral("Home Page") });
    QVERIFY(german.isInstalled());
    BrowserWindow *w = window();
    TabWidget *first = w->tabWidget();
    const int index = first->addApplication(new Kv::AboutDialog);
    Kv::WebTab *tab = first->weTab(index);
    first->detachTab(tab);
    TabWidget *own = w->tabsSpaceSplitter()->createNewTabsSpace(tab);
    QCOMPARE(own->count(), 1);
    QCOMPARE(own->tabBar()->tabText(0), QStringLiteral("\u00dcber Kelvra"));

    std::unique_ptr<Kv::MaquetteGridItem> item(w->tabsSpaceSplitter()->maquetteGridItem());
    const QList<SavedTabsSpace> spaces = item->tabsSpaces();
    QCOMPARE(spaces.count(), 2);
    QCOMPARE(spaces.last().tabs.count(), 1);
    const Kv::WebTab::SavedTab &saved = spaces.last().tabs.first();
    QCOMPARE(saved.title, QStringLiteral("Home Page"));
    QCOMPARE(saved.url, w->homePageUrl());
}

void TabsSpaceSplitterTest::ownTitlesShowInTheInterfaceLanguage_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("home page") << "Home Page" << "Startseite";
    QTest::newRow("empty page") << "Empty page" << "Leere Seite";
}

// The titles the browser gives its own records are kept in English and read
// in the interface language wherever a person sees them: the strip, the list
// of tabs, the window title and the list of closed tabs. A blank page shown
// live is one of them.
void TabsSpaceSplitterTest::ownTitlesShowInTheInterfaceLanguage()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    GermanInterface german({ QStringLiteral("Home Page"), QStringLiteral("Empty page") });
    QVERIFY(german.isInstalled());

    auto *w = new BrowserWindow(Kv::Application::RestoredWindow);
    m_window = w;
    Kv::WebTab::SavedTab blank;
    blank.url = QUrl(QStringLiteral("about:blank"));
    blank.title = QStringLiteral("Empty page");
    Kv::WebTab::SavedTab own;
    own.url = stored == QLatin1String("Home Page") ? w->homePageUrl() : blank.url;
    own.title = stored;
    SavedTabsSpace space;
    space.tabs = { blank, own, own };
    space.currentTab = 0;
    BrowserWindow::SavedWindow saved;
    saved.tabsSpaces = { space };
    w->restoreWindowState(saved);
    w->postLaunch();
    TabWidget *tabs = w->tabWidget();
    QCOMPARE(tabs->count(), 3);

    // The blank page in front, loaded, and a tab waiting for its page.
    Kv::WebTab *front = tabs->weTab(0);
    QVERIFY(waitFor([front] {
        return front->isRestored() && front->webView()->url() == QUrl(QStringLiteral("about:blank"))
            && !front->isLoading();
    }));
    QCOMPARE(tabs->tabBar()->tabText(0), QStringLiteral("Leere Seite"));
    QCOMPARE(Kv::WebTab::SavedTab(front).title, QStringLiteral("Empty page"));
    Kv::WebTab *waiting = tabs->weTab(1);
    QVERIFY(!waiting->isRestored());
    QCOMPARE(tabs->tabBar()->tabText(1), shown);
    QCOMPARE(Kv::WebTab::SavedTab(waiting).title, stored);

    const auto entries = [tabs](const char *button) {
        auto *list = tabs->tabBar()->findChild<Kv::ToolButton *>(QLatin1String(button));
        if (!list)
            return QStringList { QStringLiteral("no button ") + QLatin1String(button) };
        emit list->aboutToShowMenu();
        QStringList texts;
        for (QAction *action : list->menu()->actions())
            texts.append(action->text());
        return texts;
    };
    QCOMPARE(entries("tabwidget-button-listtabs").mid(0, 3),
        QStringList({ QStringLiteral("Leere Seite"), shown, shown }));

    tabs->closeTab(2);
    QCOMPARE(entries("tabwidget-button-closedtabs").value(0), shown);

    tabs->setCurrentIndex(1);
    QCOMPARE(w->windowTitle(), QStringLiteral("%1 - Kelvra").arg(shown));
}

void TabsSpaceSplitterTest::fullViewAndEqualSizes()
{
    BrowserWindow *w = window();
    w->show();
    TabsSpaceSplitter *grid = w->tabsSpaceSplitter();
    TabWidget *first = grid->tabWidget(0);
    TabWidget *second = grid->createNewTabsSpace();
    second->addView(QUrl(QStringLiteral("about:blank")));
    QVERIFY(QTest::qWaitForWindowExposed(w));

    auto *columns = grid->findChild<QSplitter *>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(columns);
    grid->tabsSpaceInFullView(second);
    QCOMPARE(columns->sizes().at(0), 0);
    QVERIFY(columns->sizes().at(1) > 0);

    grid->autoResize();
    const QList<int> sizes = columns->sizes();
    QVERIFY(qAbs(sizes.at(0) - sizes.at(1)) <= 1 + columns->handleWidth());
    Q_UNUSED(first)
}

void TabsSpaceSplitterTest::controlF11BringsTheGridBack()
{
    BrowserWindow *w = window();
    w->resize(1000, 700);
    TabsSpaceSplitter *grid = w->tabsSpaceSplitter();
    TabWidget *first = grid->tabWidget(0);
    TabWidget *second = grid->createNewTabsSpace();
    second->addView(QUrl(QStringLiteral("about:blank")));
    QVERIFY(activate(w));
    auto *columns = grid->findChild<QSplitter *>(QString(), Qt::FindDirectChildrenOnly);
    columns->setSizes({ 300, 700 });
    const QList<int> before = columns->sizes();

    QWidget *focus = second->weTab()->addressBar();
    focus->setFocus();
    QVERIFY(waitFor([focus] { return focus->hasFocus(); }));
    QTest::keyClick(focus, Qt::Key_F11, Qt::ControlModifier);
    QVERIFY(grid->isInFullView(second));
    QCOMPARE(columns->sizes().at(0), 0);

    QTest::keyClick(focus, Qt::Key_F11, Qt::ControlModifier);
    QVERIFY(!grid->isInFullView(second));
    QCOMPARE(columns->sizes(), before);
    Q_UNUSED(first)
}

void TabsSpaceSplitterTest::fullViewGivesTheGridBack_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("a hidden space made current") << QStringLiteral("current");
    QTest::newRow("the space in full view closed") << QStringLiteral("closed");
    QTest::newRow("a space added beside it") << QStringLiteral("added");
}

// One space fills the grid while the others wait out of sight. The grid
// comes back whole as soon as another space is to be seen: one made current
// (by the address bar's "Switch to tab", say), the one in full view closed,
// or a new one opened; no space is left current out of sight, or lost.
void TabsSpaceSplitterTest::fullViewGivesTheGridBack()
{
    QFETCH(QString, how);
    BrowserWindow *w = window();
    w->resize(1000, 700);
    TabsSpaceSplitter *grid = w->tabsSpaceSplitter();
    TabWidget *first = grid->tabWidget(0);
    TabWidget *second = grid->createNewTabsSpace();
    second->addView(QUrl(QStringLiteral("about:blank")));
    TabWidget *third = grid->createNewTabsSpace(TabsSpaceSplitter::Bottom, second);
    third->addView(QUrl(QStringLiteral("about:blank")));
    QVERIFY(activate(w));
    w->tabWidgetIndexChanged(second);
    second->weTab()->webView()->setFocus();
    grid->toggleFullView(second);
    QVERIFY(grid->isInFullView(second));
    // The others take no room.
    for (TabWidget *other : { first, third })
        QVERIFY(!other->isVisible()
            || other->parentWidget()->width() * other->parentWidget()->height() == 0);

    if (how == QLatin1String("current")) {
        w->tabWidgetIndexChanged(first);
        QCOMPARE(w->tabWidget(), first);
    } else if (how == QLatin1String("closed")) {
        grid->removeTabsSpace(second);
        QVERIFY(w->tabWidget() != second);
    } else {
        TabWidget *added = grid->createNewTabsSpace(TabsSpaceSplitter::Right, second);
        added->addView(QUrl(QStringLiteral("about:blank")));
        w->tabWidgetIndexChanged(added);
    }
    QVERIFY2(waitFor([grid] { return squeezedSpaces(grid).isEmpty(); }),
        qPrintable(squeezedSpaces(grid)));
    QVERIFY(!grid->isInFullView(second));
}

void TabsSpaceSplitterTest::newSpaceGetsAFairShare_data()
{
    QTest::addColumn<int>("position");
    QTest::newRow("new column at the end") << -1;
    QTest::newRow("beside, to the right") << int(TabsSpaceSplitter::Right);
    QTest::newRow("below") << int(TabsSpaceSplitter::Bottom);
}

void TabsSpaceSplitterTest::newSpaceGetsAFairShare()
{
    QFETCH(int, position);
    BrowserWindow *w = window();
    w->resize(1000, 700);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    TabsSpaceSplitter *grid = w->tabsSpaceSplitter();
    TabWidget *first = grid->tabWidget(0);
    TabWidget *second = grid->createNewTabsSpace();
    second->addView(QUrl(QStringLiteral("about:blank")));
    // The user dragged the divider: the grid holds sizes of its own now.
    auto *columns = grid->findChild<QSplitter *>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(waitFor([columns] { return columns->sizes().at(1) > 0; }));
    columns->setSizes({ 800, 200 });

    TabWidget *added = position < 0
        ? grid->createNewTabsSpace()
        : grid->createNewTabsSpace(TabsSpaceSplitter::TabsSpacePosition(position), first);
    added->addView(QUrl(QStringLiteral("about:blank")));
    QVERIFY(waitFor([added] { return added->isVisible(); }));
    const bool below = position == TabsSpaceSplitter::Bottom;
    const int room = below ? grid->height() : grid->width();
    const int parts = below ? 2 : 3;
    const int size = below ? added->parentWidget()->height() : added->parentWidget()->width();
    QVERIFY2(size >= room / parts - 20,
        qPrintable(QStringLiteral("%1 of %2 pixels").arg(size).arg(room)));
}

void TabsSpaceSplitterTest::clickedSpaceBecomesCurrent_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("address bar") << QStringLiteral("addressbar");
    QTest::newRow("site icon") << QStringLiteral("addressbar-siteicon");
    QTest::newRow("tab strip") << QStringLiteral("maintabbar");
    QTest::newRow("page") << QStringLiteral("page");
}

void TabsSpaceSplitterTest::clickedSpaceBecomesCurrent()
{
    QFETCH(QString, target);
    BrowserWindow *w = window();
    TabsSpaceSplitter *grid = w->tabsSpaceSplitter();
    TabWidget *first = grid->tabWidget(0);
    first->addView(QUrl(QStringLiteral("data:text/html,<title>First space</title>")));
    TabWidget *second = grid->createNewTabsSpace();
    second->addView(QUrl(QStringLiteral("data:text/html,<title>Second space</title>")));
    QVERIFY(activate(w));
    QVERIFY(waitFor([&] { return first->weTab()->title() == QLatin1String("First space"); }));
    QVERIFY(waitFor([&] { return second->weTab()->title() == QLatin1String("Second space"); }));

    auto clickTarget = [&target](TabWidget *space) -> QWidget * {
        if (target == QLatin1String("page"))
            return space->weTab()->webView()->focusProxy();
        if (target == QLatin1String("maintabbar"))
            return space->tabBar();
        if (target == QLatin1String("addressbar"))
            return space->weTab()->addressBar();
        return space->weTab()->addressBar()->findChild<QWidget *>(target);
    };
    for (TabWidget *space : { first, second, first }) {
        QWidget *widget = clickTarget(space);
        QVERIFY(widget);
        QVERIFY(waitFor([widget] { return widget->isVisible(); }));
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
        QVERIFY(waitFor([&] { return w->tabWidget() == space; }));
        // The border comes once the click's events are through.
        QVERIFY(waitFor([&] { return !space->parentWidget()->styleSheet().isEmpty(); }));
        QCOMPARE(bordered(grid), 1);
        QCOMPARE(w->windowTitle(), space->weTab()->title() + QStringLiteral(" - Kelvra"));
    }
}

void TabsSpaceSplitterTest::droppedSpaceTakesTheBorderWhenClicked()
{
    BrowserWindow *w = window();
    TabsSpaceSplitter *grid = w->tabsSpaceSplitter();
    TabWidget *first = grid->tabWidget(0);
    first->addView(QUrl(QStringLiteral("about:blank")));
    QVERIFY(activate(w));
    QWidget *bar = first->weTab()->addressBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->rect().center());
    QVERIFY(waitFor([&] { return w->tabWidget() == first; }));

    // A tab dropped on the bottom of the page opens a space below, which
    // takes the keyboard; clicking it shows the border there, and clicking
    // back moves it back.
    TabWidget *created = dropTab(grid, TabsSpaceSplitter::Bottom, first, first);
    QCOMPARE(created->count(), 1);
    for (TabWidget *space : { created, first, created }) {
        QWidget *target = space->weTab()->addressBar();
        QVERIFY(waitFor([target] { return target->isVisible(); }));
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
        QVERIFY(waitFor([&] { return w->tabWidget() == space; }));
        QVERIFY(waitFor([&] { return !space->parentWidget()->styleSheet().isEmpty(); }));
        QCOMPARE(bordered(grid), 1);
    }
}

void TabsSpaceSplitterTest::onlyFocusMovesCurrentSpace()
{
    BrowserWindow *w = window();
    TabsSpaceSplitter *grid = w->tabsSpaceSplitter();
    TabWidget *first = grid->tabWidget(0);
    TabWidget *second = grid->createNewTabsSpace();
    second->addView(QUrl(QStringLiteral("about:blank")));
    QVERIFY(activate(w));
    QWidget *bar = first->weTab()->addressBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->rect().center());
    QVERIFY(waitFor([&] { return w->tabWidget() == first; }));

    // The pointer passing over the other space's strip and page.
    for (QWidget *over : { static_cast<QWidget *>(second->tabBar()),
             static_cast<QWidget *>(second->weTab()->webView()) }) {
        QTest::mouseMove(w, over->mapTo(w, over->rect().center()));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(w->tabWidget(), first);
    }

    // A dialog over the window, closed with the pointer over the other space.
    QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Information, QStringLiteral("Box"),
        QStringLiteral("Text"), QMessageBox::Ok, w);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    QVERIFY(QTest::qWaitForWindowActive(box));
    QAbstractButton *ok = box->button(QMessageBox::Ok);
    QTest::mouseClick(ok, Qt::LeftButton, Qt::NoModifier, ok->rect().center());
    QVERIFY(waitFor([&] { return box.isNull(); }));
    // What the window manager does when the box goes.
    QVERIFY(activate(w));
    QTest::mouseMove(w, second->mapTo(w, second->rect().center()));
    QCoreApplication::processEvents();
    QCOMPARE(w->tabWidget(), first);
    QCOMPARE(bordered(grid), 1);
    QVERIFY(!first->parentWidget()->styleSheet().isEmpty());
    QVERIFY(bar->hasFocus());
}

void TabsSpaceSplitterTest::titleNamesCurrentSpace()
{
    BrowserWindow *w = window();
    TabsSpaceSplitter *grid = w->tabsSpaceSplitter();
    TabWidget *first = grid->tabWidget(0);
    first->addView(QUrl(QStringLiteral("data:text/html,<title>Current</title>")));
    TabWidget *second = grid->createNewTabsSpace();
    second->addView(QUrl(QStringLiteral("about:blank")));
    QVERIFY(waitFor([&] { return first->weTab()->title() == QLatin1String("Current"); }));
    w->tabWidgetIndexChanged(second);
    w->tabWidgetIndexChanged(first);
    QCOMPARE(w->windowTitle(), QStringLiteral("Current - Kelvra"));

    // A page of the other space loads and changes its current tab.
    second->weTab()->webView()->load(QUrl(QStringLiteral("data:text/html,<title>Other</title>")));
    QVERIFY(waitFor([&] { return second->weTab()->title() == QLatin1String("Other"); }));
    second->addView(QUrl(QStringLiteral("data:text/html,<title>Opened</title>")));
    QVERIFY(waitFor([&] { return second->weTab()->title() == QLatin1String("Opened"); }));
    QCOMPARE(w->tabWidget(), first);
    QCOMPARE(w->windowTitle(), QStringLiteral("Current - Kelvra"));
}

void TabsSpaceSplitterTest::titleLeavesAClosedSpace()
{
    BrowserWindow *w = window();
    TabsSpaceSplitter *grid = w->tabsSpaceSplitter();
    TabWidget *first = grid->tabWidget(0);
    first->addView(QUrl(QStringLiteral("data:text/html,<title>Staying</title>")));
    TabWidget *second = grid->createNewTabsSpace();
    second->addView(QUrl(QStringLiteral("data:text/html,<title>Closing</title>")));
    QVERIFY(waitFor([&] { return first->weTab()->title() == QLatin1String("Staying"); }));
    QVERIFY(waitFor([&] { return second->weTab()->title() == QLatin1String("Closing"); }));
    w->tabWidgetIndexChanged(first);
    w->tabWidgetIndexChanged(second);
    QCOMPARE(w->windowTitle(), QStringLiteral("Closing - Kelvra"));

    grid->removeTabsSpace(second);
    QCOMPARE(w->tabWidget(), first);
    QCOMPARE(w->windowTitle(), QStringLiteral("Staying - Kelvra"));
}

void TabsSpaceSplitterTest::widenedStripDropsItsOverflow()
{
    BrowserWindow *w = window();
    w->resize(1100, 600);
    TabsSpaceSplitter *grid = w->tabsSpaceSplitter();
    TabWidget *crowded = grid->tabWidget(0);
    while (crowded->count() < 5)
        crowded->addView(QUrl(QStringLiteral("about:blank")));
    TabWidget *other = grid->createNewTabsSpace();
    other->addView(QUrl(QStringLiteral("about:blank")));
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    auto *columns = grid->findChild<QSplitter *>(QString(), Qt::FindDirectChildrenOnly);

    Kv::MainTabBar *strip = crowded->tabBar();
    columns->setSizes({ 250, 850 });
    QVERIFY(waitFor([strip] { return strip->isMainBarOverflowed(); }));
    QVERIFY(waitFor([&] {
        for (QWidget *arrow :
            strip->findChildren<QWidget *>(QStringLiteral("tabwidget-button-rightscroll"))) {
            if (arrow->isVisible())
                return true;
        }
        return false;
    }));

    // The other column goes: this one takes the whole width.
    grid->removeTabsSpace(other);
    QVERIFY(waitFor([strip] { return !strip->isMainBarOverflowed(); }));
    // The tabs spread out again, no longer at their squeezed width.
    Kv::TabBar *tabs = strip->mainTabBar();
    QVERIFY(waitFor([tabs, strip] {
        return tabs->tabRect(1).width()
            > strip->comboTabBarPixelMetric(Kv::ComboTabBar::OverflowedWidth);
    }));
    // And the scroll arrows go.
    const auto arrowShown = [strip] {
        for (QWidget *arrow : strip->findChildren<QWidget *>()) {
            if ((arrow->objectName() == QLatin1String("tabwidget-button-leftscroll")
                    || arrow->objectName() == QLatin1String("tabwidget-button-rightscroll"))
                && arrow->isVisible())
                return true;
        }
        return false;
    };
    QVERIFY(waitFor([&] { return !arrowShown(); }));
    QVERIFY(!tabs->tabsClosable() || tabs->tabButton(0, QTabBar::RightSide));
}

void TabsSpaceSplitterTest::fittingTabsLeaveScrollMode_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("fifth tab closed") << QStringLiteral("close");
    QTest::newRow("strip widened by a tab") << QStringLiteral("widen");
}

// Two spaces side by side, the left strip a little wider than four tabs
// need: a fifth tab makes it scroll, and once the tabs fit again (the fifth
// closed, or the strip widened for it) it leaves scroll mode, as a strip
// that never scrolled would look.
void TabsSpaceSplitterTest::fittingTabsLeaveScrollMode()
{
    QFETCH(QString, how);
    BrowserWindow *w = window();
    w->resize(1200, 700);
    TabsSpaceSplitter *grid = w->tabsSpaceSplitter();
    TabWidget *left = grid->tabWidget(0);
    while (left->count() < 4)
        left->addView(QUrl(QStringLiteral("about:blank")));
    TabWidget *right = grid->createNewTabsSpace();
    right->addView(QUrl(QStringLiteral("about:blank")));
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));

    Kv::MainTabBar *strip = left->tabBar();
    Kv::TabBar *tabs = strip->mainTabBar();
    QVERIFY(waitFor([strip] { return strip->isVisible() && !strip->isMainBarOverflowed(); }));
    const int normalMin = strip->comboTabBarPixelMetric(Kv::ComboTabBar::NormalMinWidth);
    const int reserved = strip->comboTabBarPixelMetric(Kv::ComboTabBar::ExtraReservedWidth);
    const int fourTabs = 3 * normalMin
        + strip->comboTabBarPixelMetric(Kv::ComboTabBar::ActiveMinWidth) + reserved
        + strip->cornerWidth(Qt::TopLeftCorner) + strip->cornerWidth(Qt::TopRightCorner);
    auto *columns = grid->findChild<QSplitter *>(QString(), Qt::FindDirectChildrenOnly);
    const auto setStripWidth = [&](int width) {
        const QList<int> before = columns->sizes();
        const int change = width - strip->width();
        columns->setSizes({ before.at(0) + change, before.at(1) - change });
        return waitFor([&] { return strip->width() == width; });
    };
    QVERIFY(setStripWidth(fourTabs + 10));
    QVERIFY(!strip->isMainBarOverflowed());

    const auto shown = [strip](const char *name) {
        for (QWidget *widget : strip->findChildren<QWidget *>(QLatin1String(name))) {
            if (widget->isVisible())
                return true;
        }
        return false;
    };
    left->addView(Kv::LoadRequest(QUrl(QStringLiteral("about:blank"))),
        Kv::Application::SelectTab | Kv::Application::AppendAtEnd);
    QCOMPARE(left->count(), 5);
    QVERIFY(waitFor([&] {
        return strip->isMainBarOverflowed() && shown("tabwidget-button-rightscroll")
            && shown("tabwidget-button-listtabs");
    }));

    if (how == QLatin1String("close")) {
        left->closeTab(left->currentIndex());
        QVERIFY(waitFor([left] { return left->count() == 4; }));
    } else {
        QVERIFY(setStripWidth(fourTabs + normalMin + 10));
    }
    QVERIFY2(waitFor([strip] { return !strip->isMainBarOverflowed(); }),
        qPrintable(QStringLiteral("%1 tabs on a strip of %2 px still scroll")
                       .arg(tabs->count())
                       .arg(strip->width())));
    QVERIFY(waitFor([&] {
        return !shown("tabwidget-button-leftscroll") && !shown("tabwidget-button-rightscroll")
            && !shown("tabwidget-button-listtabs");
    }));
    // The tabs share the bar again, up to the room kept for the add-tab
    // button after the last one: no gap, no tab at its squeezed width.
    QVERIFY(waitFor([&] {
        const QRect last = tabs->tabRect(tabs->count() - 1);
        return last.right() + 1 + reserved == tabs->width();
    }));
    for (int i = 0; i < tabs->count(); ++i)
        QVERIFY(tabs->tabRect(i).width() >= normalMin);
    // The strip stays out of scroll mode.
    QCoreApplication::processEvents();
    QVERIFY(!strip->isMainBarOverflowed());
}

KV_WINDOW_TEST_MAIN(TabsSpaceSplitterTest)
#include "tst_tabsspacesplitter.moc"
