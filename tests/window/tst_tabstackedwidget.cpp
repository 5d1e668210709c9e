/*
 * Builds a small stacked widget with pinned tabs P0, P1… ahead of normal tabs N0, N1… and drives
 * it through insertion, removal, Ctrl+Tab, pinning and moving. A page's object name equals its
 * tab's text, so after an operation a test can tell by name which page sits where and whether page
 * order still matches tab order. The data functions supply indices and expected results as rows,
 * and every test function builds a fresh fixture, so no state passes from one row to the next.
 */
#include "window/combotabbar.h"
#include "window/tabstackedwidget.h"

#include "testprofile.h"

#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

using Kv::TabStackedWidget;

// The page stack kept in step with a tab strip that lives outside it.
class TabStackedWidgetTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void insertClampsAroundPinned_data();
    void insertClampsAroundPinned();
    void selectionOnRemove_data();
    void selectionOnRemove();
    void insertKeepsPreviousTab();
    void ctrlTabWraps();
    void pinKeepsCurrentTab_data();
    void pinKeepsCurrentTab();
    void moveKeepsPagesInStep();

private:
    struct Fixture
    {
        // The tab bar is set before any tab is added. Pinned tabs go in first, so they hold
        // indices 0 to pinned - 1 and the first normal tab sits at index pinned, which the indices
        // in the data rows rely on.
        Fixture(int pinned, int normal)
        {
            widget.setTabBar(new Kv::ComboTabBar);
            for (int i = 0; i < pinned; ++i)
                widget.addTab(
                    page(QStringLiteral("P%1").arg(i)), QStringLiteral("P%1").arg(i), true);
            for (int i = 0; i < normal; ++i)
                widget.addTab(page(QStringLiteral("N%1").arg(i)), QStringLiteral("N%1").arg(i));
            widget.resize(800, 400);
            widget.show();
        }

        // Page k belongs to tab k, and their names say which.
        bool inStep() const
        {
            // Order is compared over the whole stack, then the current index is checked against
            // the page shown. With no current tab (a negative index) only the order counts, so an
            // empty widget passes.
            for (int i = 0; i < widget.count(); ++i) {
                if (widget.widget(i)->objectName() != widget.tabText(i))
                    return false;
            }
            return widget.currentIndex() < 0
                || widget.currentWidget() == widget.widget(widget.currentIndex());
        }

        static QWidget *page(const QString &name)
        {
            auto *label = new QLabel(name);
            label->setObjectName(name);
            return label;
        }

        TabStackedWidget widget;
    };
};

void TabStackedWidgetTest::insertClampsAroundPinned_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("pinned");
    QTest::addColumn<int>("expected");
    // With two pinned and three normal tabs, a normal tab can land at 2 to 5: index 0 is raised to
    // 2, while -1 and 9 both append at 5. A pinned tab can land at 0 to 2, so -1 and 5 both give
    // 2, just after the last pinned one.
    QTest::newRow("normal at 0") << 0 << false << 2;
    QTest::newRow("normal at -1") << -1 << false << 5;
    QTest::newRow("normal past end") << 9 << false << 5;
    QTest::newRow("normal at 3") << 3 << false << 3;
    QTest::newRow("pinned at -1") << -1 << true << 2;
    QTest::newRow("pinned at 5") << 5 << true << 2;
    QTest::newRow("pinned at 1") << 1 << true << 1;
}

void TabStackedWidgetTest::insertClampsAroundPinned()
{
    QFETCH(int, index);
    QFETCH(bool, pinned);
    QFETCH(int, expected);

    Fixture f(2, 3);
    QCOMPARE(f.widget.insertTab(
                 index, Fixture::page(QStringLiteral("new")), QStringLiteral("new"), pinned),
        expected);
    QCOMPARE(f.widget.tabBar()->isPinned(expected), pinned);
    QVERIFY(f.inStep());
    // A null page is refused with -1 instead of getting a tab without a page.
    QCOMPARE(f.widget.insertTab(0, nullptr, QStringLiteral("none")), -1);
}

void TabStackedWidgetTest::selectionOnRemove_data()
{
    QTest::addColumn<int>("behavior");
    QTest::addColumn<int>("previous");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("expected");
    // The previous tab is never a neighbour that the left or right rule would pick, so a row
    // cannot pass by the wrong rule. In "previous far", N3 moves from index 3 to 2 when tab 1
    // goes, and must still be found. At either end, where no tab lies on the wanted side, the
    // other neighbour is chosen.
    QTest::newRow("previous") << int(QTabBar::SelectPreviousTab) << 0 << 2 << QStringLiteral("N0");
    QTest::newRow("previous far") << int(QTabBar::SelectPreviousTab) << 3 << 1
                                  << QStringLiteral("N3");
    QTest::newRow("left of first") << int(QTabBar::SelectLeftTab) << 2 << 0 << QStringLiteral("N1");
    QTest::newRow("left") << int(QTabBar::SelectLeftTab) << 0 << 2 << QStringLiteral("N1");
    QTest::newRow("right") << int(QTabBar::SelectRightTab) << 0 << 2 << QStringLiteral("N3");
    QTest::newRow("right of last")
        << int(QTabBar::SelectRightTab) << 0 << 3 << QStringLiteral("N2");
}

void TabStackedWidgetTest::selectionOnRemove()
{
    QFETCH(int, behavior);
    QFETCH(int, previous);
    QFETCH(int, current);
    QFETCH(QString, expected);

    Fixture f(0, 4);
    f.widget.tabBar()->setSelectionBehaviorOnRemove(QTabBar::SelectionBehavior(behavior));
    f.widget.setCurrentIndex(previous);
    f.widget.setCurrentIndex(current);
    // The spy starts after both selections, so it counts only what the removal emits: exactly one
    // change, with no stop at a tab in between.
    QSignalSpy changed(&f.widget, &TabStackedWidget::currentChanged);

    f.widget.removeTab(current);
    QCOMPARE(f.widget.currentWidget()->objectName(), expected);
    QCOMPARE(f.widget.count(), 3);
    QCOMPARE(changed.count(), 1);
    QVERIFY(f.inStep());
}

void TabStackedWidgetTest::insertKeepsPreviousTab()
{
    Fixture f(0, 3);
    f.widget.tabBar()->setSelectionBehaviorOnRemove(QTabBar::SelectPreviousTab);
    f.widget.setCurrentIndex(1);
    f.widget.setCurrentIndex(2);
    // The remembered previous tab, N1, moves from index 1 to 2 when X goes in at the front. If the
    // stored index were left at 1, the removal below would select N0.
    f.widget.insertTab(0, Fixture::page(QStringLiteral("X")), QStringLiteral("X"));

    f.widget.removeTab(f.widget.currentIndex());
    QCOMPARE(f.widget.currentWidget()->objectName(), QStringLiteral("N1"));
    QVERIFY(f.inStep());
}

void TabStackedWidgetTest::ctrlTabWraps()
{
    Fixture f(1, 3);
    f.widget.setCurrentIndex(3);
    QTest::keyClick(&f.widget, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(f.widget.currentIndex(), 0);
    QTest::keyClick(&f.widget, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(f.widget.currentIndex(), 3);

    // With tab 2 disabled, stepping back from 3 skips it and lands on 1. Shift is sent here with
    // Key_Tab and above with Key_Backtab; both must go backwards.
    f.widget.tabBar()->setTabEnabled(2, false);
    QTest::keyClick(&f.widget, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(f.widget.currentIndex(), 1);
    QVERIFY(f.inStep());
}

void TabStackedWidgetTest::pinKeepsCurrentTab_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("toggle");
    QTest::addColumn<int>("newIndex");
    QTest::addColumn<QStringList>("order");
    // Starting from P0, N0, N1, N2, a newly pinned tab goes to the very front, ahead of P0.
    // Unpinning P0 leaves it at 0, since no pinned tab remains before it.
    QTest::newRow("pin current") << 3 << 3 << 0 << QStringList { "N2", "P0", "N0", "N1" };
    QTest::newRow("pin background") << 1 << 2 << 0 << QStringList { "N1", "P0", "N0", "N2" };
    QTest::newRow("unpin current") << 0 << 0 << 0 << QStringList { "P0", "N0", "N1", "N2" };
    QTest::newRow("unpin background") << 2 << 0 << 0 << QStringList { "P0", "N0", "N1", "N2" };
}

void TabStackedWidgetTest::pinKeepsCurrentTab()
{
    QFETCH(int, current);
    QFETCH(int, toggle);
    QFETCH(int, newIndex);
    QFETCH(QStringList, order);

    Fixture f(1, 3);
    f.widget.setCurrentIndex(current);
    // The page is held by pointer because its index may shift: in "pin background", N0 goes from 1
    // to 2 while staying current.
    QWidget *currentPage = f.widget.currentWidget();
    QSignalSpy pinned(&f.widget, &TabStackedWidget::pinStateChanged);

    const QString name = f.widget.tabText(toggle);
    QCOMPARE(f.widget.pinUnPinTab(toggle, name), newIndex);
    QCOMPARE(pinned.count(), 1);
    // Only tab 0 starts pinned, so toggling index 1 or higher pins and the signal's second
    // argument must be true; toggling 0 unpins.
    QCOMPARE(pinned.at(0).at(1).toBool(), toggle >= 1);

    QStringList names;
    for (int i = 0; i < f.widget.count(); ++i)
        names << f.widget.widget(i)->objectName();
    QCOMPARE(names, order);
    QCOMPARE(f.widget.currentWidget(), currentPage);
    QCOMPARE(f.widget.widget(f.widget.currentIndex()), currentPage);
    QVERIFY(f.inStep());

    // An index past the last tab yields -1.
    QCOMPARE(f.widget.pinUnPinTab(17), -1);
}

void TabStackedWidgetTest::moveKeepsPagesInStep()
{
    Fixture f(0, 4);
    f.widget.setCurrentIndex(1);
    // The order becomes N0, N2, N3, N1, and the current page travels with its tab.
    f.widget.moveTab(1, 3);
    QCOMPARE(f.widget.widget(3)->objectName(), QStringLiteral("N1"));
    QCOMPARE(f.widget.currentWidget()->objectName(), QStringLiteral("N1"));
    QVERIFY(f.inStep());
}

KV_TEST_MAIN(TabStackedWidgetTest)
#include "tst_tabstackedwidget.moc"
