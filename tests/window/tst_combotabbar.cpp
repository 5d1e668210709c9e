#include "window/combotabbar.h"
#include "window/tabbar.h"
#include "window/tabbarscrollwidget.h"
#include "window/tabclosebutton.h"
#include "window/tabscrollbar.h"

#include "signalwaiter.h"
#include "testprofile.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using Kv::ComboTabBar;

// The tab strip made of a pinned and a normal bar under one run of indexes.
class ComboTabBarTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void insertMapsIndexes();
    void moveStaysOnItsSide();
    void removeNeverEmitsCurrentChanged();
    void currentFollowsActiveBar();
    void closeButtonReportsGlobalIndex();
    void nextEnabledIndexSkipsDisabled();
    void overflowAnnouncedOncePerTurn();
    void tabAtFindsTabsOnly();
    void stripPositionSpansBothBars();
    void heightNeverBelowFive();
    void scrollDuration_data();
    void scrollDuration();
    void ensureVisibleScrollsByMargin();

private:
    // A shown strip with the given numbers of pinned and normal tabs.
    static std::unique_ptr<ComboTabBar> strip(int pinned, int normal, int width = 600)
    {
        auto bar = std::make_unique<ComboTabBar>();
        for (int i = 0; i < pinned; ++i)
            bar->insertTab(i, QIcon(), QStringLiteral("P%1").arg(i), true);
        for (int i = 0; i < normal; ++i)
            bar->addTab(QStringLiteral("N%1").arg(i));
        bar->resize(width, 30);
        bar->show();
        if (!QTest::qWaitForWindowExposed(bar.get()))
            qWarning("The strip was not shown");
        return bar;
    }
};

void ComboTabBarTest::insertMapsIndexes()
{
    auto bar = strip(2, 3);
    QCOMPARE(bar->count(), 5);
    QCOMPARE(bar->pinnedTabsCount(), 2);
    QCOMPARE(bar->normalTabsCount(), 3);

    QCOMPARE(bar->insertTab(-1, QIcon(), QStringLiteral("end")), 5);
    QCOMPARE(bar->tabText(5), QStringLiteral("end"));

    // A pinned tab at the front shifts every normal index by one.
    QCOMPARE(bar->insertTab(0, QIcon(), QStringLiteral("first"), true), 0);
    QCOMPARE(bar->tabText(3), QStringLiteral("N0"));
    QVERIFY(bar->isPinned(2));
    QVERIFY(!bar->isPinned(3));

    // A normal tab asked for inside the pinned area gets local index -1:
    // the end of the normal bar.
    const int late = bar->insertTab(1, QIcon(), QStringLiteral("late"));
    QCOMPARE(late, bar->count() - 1);
    QCOMPARE(bar->tabText(bar->count() - 1), QStringLiteral("late"));
}

void ComboTabBarTest::moveStaysOnItsSide()
{
    auto bar = strip(2, 3);
    QSignalSpy moved(bar.get(), &ComboTabBar::tabMoved);

    bar->moveTab(1, 4);
    QCOMPARE(bar->tabText(1), QStringLiteral("P1"));
    QCOMPARE(moved.count(), 0);

    bar->moveTab(2, 4);
    QCOMPARE(bar->tabText(4), QStringLiteral("N0"));
    QCOMPARE(bar->tabText(2), QStringLiteral("N1"));
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.at(0).at(0).toInt(), 2);
    QCOMPARE(moved.at(0).at(1).toInt(), 4);
}

void ComboTabBarTest::removeNeverEmitsCurrentChanged()
{
    auto bar = strip(1, 3);
    bar->setCurrentIndex(2);
    QSignalSpy changed(bar.get(), &ComboTabBar::currentChanged);

    bar->removeTab(2);
    bar->removeTab(0);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(bar->pinnedTabsCount(), 0);
    QCOMPARE(bar->pinTabBarWidth(), 0);

    // Out of range: nothing.
    bar->removeTab(7);
    QCOMPARE(bar->count(), 2);
}

void ComboTabBarTest::currentFollowsActiveBar()
{
    auto bar = strip(2, 3);
    QSignalSpy changed(bar.get(), &ComboTabBar::currentChanged);

    bar->setCurrentIndex(0);
    QCOMPARE(bar->currentIndex(), 0);
    QCOMPARE(changed.last().at(0).toInt(), 0);

    bar->setCurrentIndex(3);
    QCOMPARE(bar->currentIndex(), 3);
    QCOMPARE(changed.last().at(0).toInt(), 3);
    // The pinned bar parked its own current tab at the boundary: its last.
    Kv::TabBar *pinnedBar = nullptr;
    for (Kv::TabBar *tabBar : bar->findChildren<Kv::TabBar *>()) {
        if (tabBar != bar->mainTabBar())
            pinnedBar = tabBar;
    }
    QVERIFY(pinnedBar);
    QCOMPARE(pinnedBar->currentIndex(), 1);

    // The normal bar's first tab is current inside the inactive bar after a
    // switch to the pinned bar; asking for it again still switches bars.
    bar->setCurrentIndex(0);
    QCOMPARE(bar->currentIndex(), 0);
    QCOMPARE(bar->mainTabBarCurentIndex(), 2);
    changed.clear();
    bar->setCurrentIndex(2);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), 2);
    QCOMPARE(bar->currentIndex(), 2);
}

void ComboTabBarTest::closeButtonReportsGlobalIndex()
{
    auto bar = strip(2, 3);
    bar->setTabsClosable(true);
    QSignalSpy close(bar.get(), &ComboTabBar::tabCloseRequested);

    auto *button = qobject_cast<QPushButton *>(bar->tabButton(3, bar->closeButtonPosition()));
    QVERIFY(button);
    QCOMPARE(button->objectName(), QStringLiteral("tabs-closebutton"));
    QVERIFY(!bar->tabButton(0, bar->closeButtonPosition()));
    button->click();
    QCOMPARE(close.count(), 1);
    QCOMPARE(close.at(0).at(0).toInt(), 3);

    // A tab added while closable gets its button at once.
    const int index = bar->addTab(QStringLiteral("new"));
    QVERIFY(qobject_cast<Kv::TabCloseButton *>(bar->tabButton(index, bar->closeButtonPosition())));
}

void ComboTabBarTest::nextEnabledIndexSkipsDisabled()
{
    auto bar = strip(0, 4);
    bar->setCurrentIndex(0);
    bar->setTabEnabled(1, false);

    // A downward wheel turn over a strip that fits selects the next enabled tab.
    QWheelEvent down(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(bar.get(), &down);
    QCOMPARE(bar->currentIndex(), 2);

    QApplication::sendEvent(bar.get(), &down);
    QCOMPARE(bar->currentIndex(), 3);
    QApplication::sendEvent(bar.get(), &down);
    QCOMPARE(bar->currentIndex(), 3);

    QWheelEvent up(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(bar.get(), &up);
    QApplication::sendEvent(bar.get(), &up);
    QCOMPARE(bar->currentIndex(), 0);
}

void ComboTabBarTest::overflowAnnouncedOncePerTurn()
{
    auto bar = strip(0, 1, 500);
    QSignalSpy overflow(bar.get(), &ComboTabBar::overFlowChanged);

    // In and out again within one turn of the event loop: nothing.
    for (int i = 0; i < 10; ++i)
        bar->addTab(QStringLiteral("more"));
    while (bar->count() > 1)
        bar->removeTab(bar->count() - 1);
    QTest::qWait(20);
    QCOMPARE(overflow.count(), 0);

    for (int i = 0; i < 10; ++i)
        bar->addTab(QStringLiteral("more"));
    QVERIFY(waitForSignalCount(overflow, 1));
    QTest::qWait(20);
    QCOMPARE(overflow.count(), 1);
    QCOMPARE(overflow.at(0).at(0).toBool(), true);
    QVERIFY(bar->isMainBarOverflowed());
}

void ComboTabBarTest::tabAtFindsTabsOnly()
{
    auto bar = strip(1, 2);
    auto *corner = new QPushButton(QStringLiteral("corner"));
    bar->addCornerWidget(corner, Qt::TopRightCorner);
    bar->setTabsClosable(true);
    bar->setExpanding(false);
    // Laid out once the corner shows in the room its container got.
    QVERIFY(waitFor([&] {
        return corner->isVisible() && corner->width() > 0
            && bar->cornerWidth(Qt::TopRightCorner) >= corner->width();
    }));

    const QRect normal = bar->tabRect(2);
    QVERIFY(normal.isValid());
    QCOMPARE(bar->tabAt(normal.center()), 2);
    QCOMPARE(bar->tabAt(bar->tabRect(0).center()), 0);

    QWidget *close = bar->tabButton(2, bar->closeButtonPosition());
    QVERIFY(close);
    QCOMPARE(bar->tabAt(close->mapTo(bar.get(), close->rect().center())), 2);

    const QPoint onCorner = corner->mapTo(bar.get(), corner->rect().center());
    QCOMPARE(bar->tabAt(onCorner), -1);
    QVERIFY(!bar->emptyArea(onCorner));
    QVERIFY(bar->cornerWidth(Qt::TopRightCorner) > 0);

    // Bare bar surface right of the last tab.
    const QPoint beside(normal.right() + 20, normal.center().y());
    QCOMPARE(bar->tabAt(beside), -1);
    QVERIFY(bar->emptyArea(beside));

    // Without pinned tabs the hidden pinned bar answers for nothing, even
    // where it used to be: the first normal tab takes its place.
    const QPoint pinnedPlace = bar->tabRect(0).center();
    bar->removeTab(0);
    QVERIFY(waitFor([&] { return bar->tabRect(0).contains(pinnedPlace); }));
    QCOMPARE(bar->tabAt(bar->tabRect(0).center()), 0);
    QCOMPARE(bar->tabAt(QPoint(bar->tabRect(0).left() + 2, bar->tabRect(0).center().y())), 0);
}

void ComboTabBarTest::stripPositionSpansBothBars()
{
    auto bar = strip(2, 3);
    const auto bars = bar->findChildren<Kv::TabBar *>();
    Kv::TabBar *pinned = nullptr;
    Kv::TabBar *normal = bar->mainTabBar();
    for (Kv::TabBar *b : bars) {
        if (b != normal)
            pinned = b;
    }
    QVERIFY(pinned);
    QCOMPARE(pinned->stripPosition(0), QStyleOptionTab::Beginning);
    QCOMPARE(pinned->stripPosition(1), QStyleOptionTab::Middle);
    QCOMPARE(normal->stripPosition(0), QStyleOptionTab::Middle);
    QCOMPARE(normal->stripPosition(2), QStyleOptionTab::End);

    auto single = strip(0, 1);
    QCOMPARE(single->mainTabBar()->stripPosition(0), QStyleOptionTab::OnlyOneTab);
}

void ComboTabBarTest::heightNeverBelowFive()
{
    ComboTabBar bar;
    bar.setUpLayout();
    QVERIFY(bar.height() >= 5);
}

void ComboTabBarTest::scrollDuration_data()
{
    QTest::addColumn<int>("distance");
    QTest::addColumn<int>("duration");
    QTest::newRow("none") << 0 << 200;
    QTest::newRow("short") << 101 << 250;
    QTest::newRow("back") << -400 << 400;
    QTest::newRow("limit") << 2600 << 1500;
    QTest::newRow("beyond") << 2602 << 1500;
}

void ComboTabBarTest::scrollDuration()
{
    QFETCH(int, distance);
    QFETCH(int, duration);
    QCOMPARE(Kv::TabScrollBar::animationDuration(distance), duration);
}

void ComboTabBarTest::ensureVisibleScrollsByMargin()
{
    auto bar = strip(0, 30, 400);
    auto *scrollWidget = qobject_cast<Kv::TabBarScrollWidget *>(
        bar->mainTabBar()->parentWidget()->parentWidget()->parentWidget());
    QVERIFY(scrollWidget);
    // The strip found itself too narrow, and its bar scrolls.
    QVERIFY(waitFor([&] { return bar->isMainBarOverflowed() && scrollWidget->isOverflowed(); }));

    Kv::TabScrollBar *scroll = scrollWidget->scrollBar();
    bar->setCurrentIndex(29);
    bar->ensureVisible();
    QVERIFY(waitFor([scroll] { return !scroll->isScrolling(); }));
    QCOMPARE(scroll->value(), scroll->maximum());

    // A tab whose centre is well inside the visible part needs no scroll.
    const int before = scroll->value();
    bar->ensureVisible(27, 10);
    QVERIFY(!scroll->isScrolling());
    QCOMPARE(scroll->value(), before);

    // A tab further left ends with its centre the margin from the left edge.
    bar->ensureVisible(1, 10);
    QVERIFY(waitFor([scroll] { return !scroll->isScrolling(); }));
    QCOMPARE(scroll->value(), bar->mainTabBar()->tabRect(1).center().x() - 10);
}

KV_TEST_MAIN(ComboTabBarTest)
#include "tst_combotabbar.moc"
