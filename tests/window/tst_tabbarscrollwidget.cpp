#include "window/combotabbar.h"
#include "window/tabbar.h"
#include "window/tabbarscrollwidget.h"
#include "window/tabscrollbar.h"
#include "window/toolbutton.h"

#include "signalwaiter.h"
#include "testprofile.h"

#include <QApplication>
#include <QScrollArea>
#include <QWheelEvent>
#include <QtTest>

using Kv::ComboTabBar;
using Kv::TabBarScrollWidget;
using Kv::TabScrollBar;

// Scrolling an overflowing bar of a tab strip: the wheel, the arrow buttons
// and the animated steps.
class TabBarScrollWidgetTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void wheel_data();
    void wheel();
    void wheelOnStrip();
    void stepsStopAtTheEnds();
    void arrowButtons();
    void noButtonsWhenNotUsed();
    void bringIntoView_data();
    void bringIntoView();
    void wideTabShowsItsStart_data();
    void wideTabShowsItsStart();
    void resizeKeepsCurrentTabWithoutSlide();

private:
    static bool settled(TabScrollBar *scroll)
    {
        return waitFor([scroll] { return !scroll->isScrolling(); });
    }

    void sendWheel(int delta, bool horizontal, Qt::KeyboardModifiers modifiers)
    {
        const QPoint angle = horizontal ? QPoint(delta, 0) : QPoint(0, delta);
        const QPointF pos(10, 10);
        QWheelEvent event(pos, m_scrollWidget->mapToGlobal(pos.toPoint()), QPoint(), angle,
            Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        m_scrollWidget->scrollByWheel(&event);
        QVERIFY(event.isAccepted());
    }

    ComboTabBar *m_strip = nullptr;
    TabBarScrollWidget *m_scrollWidget = nullptr;
    TabScrollBar *m_scroll = nullptr;
};

void TabBarScrollWidgetTest::init()
{
    // Sixty tabs in 400 pixels: the normal bar overflows by far.
    m_strip = new ComboTabBar;
    for (int i = 0; i < 60; ++i)
        m_strip->addTab(QStringLiteral("Tab %1").arg(i));
    m_strip->resize(400, 30);
    m_strip->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_strip));

    m_scrollWidget = m_strip->findChild<TabBarScrollWidget *>();
    // The first one found may be the pinned bar's: take the normal one.
    for (TabBarScrollWidget *widget : m_strip->findChildren<TabBarScrollWidget *>()) {
        if (widget->tabBar() == m_strip->mainTabBar())
            m_scrollWidget = widget;
    }
    QVERIFY(m_scrollWidget);
    // The strip found itself too narrow, and its bar scrolls.
    QVERIFY(waitFor(
        [this] { return m_strip->isMainBarOverflowed() && m_scrollWidget->isOverflowed(); }));
    m_scroll = m_scrollWidget->scrollBar();
    // Showing the strip scrolls its current tab into view.
    QVERIFY(settled(m_scroll));
    QVERIFY(m_scroll->maximum() > 4 * m_scroll->pageStep());
}

void TabBarScrollWidgetTest::cleanup()
{
    delete m_strip;
    m_strip = nullptr;
}

void TabBarScrollWidgetTest::wheel_data()
{
    QTest::addColumn<QList<int>>("deltas");
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<int>("modifiers");
    // The expected move in one of three units: "wheel" (a third of the
    // page, at least one single step), "page" or "single".
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("units");

    const int none = Qt::NoModifier;
    QTest::newRow("notch up") << QList<int> { 120 } << false << none << "wheel" << -1;
    QTest::newRow("notch down") << QList<int> { -120 } << false << none << "wheel" << 1;
    QTest::newRow("two half notches") << QList<int> { 60, 60 } << false << none << "wheel" << -1;
    QTest::newRow("half notch") << QList<int> { 60 } << false << none << "wheel" << 0;
    QTest::newRow("turned back") << QList<int> { 60, -60 } << false << none << "wheel" << 0;
    QTest::newRow("shift") << QList<int> { -120 } << false << int(Qt::ShiftModifier) << "page" << 1;
    QTest::newRow("control and shift")
        << QList<int> { 120 } << false << int(Qt::ControlModifier | Qt::ShiftModifier) << "page"
        << -1;
    QTest::newRow("control") << QList<int> { 120 } << false << int(Qt::ControlModifier) << "single"
                             << -10;
    QTest::newRow("horizontal") << QList<int> { -120 } << true << none << "single" << 5;
    QTest::newRow("horizontal half") << QList<int> { 30 } << true << none << "single" << -5;
}

void TabBarScrollWidgetTest::wheel()
{
    QFETCH(QList<int>, deltas);
    QFETCH(bool, horizontal);
    QFETCH(int, modifiers);
    QFETCH(QString, unit);
    QFETCH(int, units);

    const int start = m_scroll->maximum() / 2;
    m_scroll->setValue(start);

    for (int delta : deltas)
        sendWheel(delta, horizontal, Qt::KeyboardModifiers(modifiers));
    if (units == 0) {
        QVERIFY(!m_scroll->isScrolling());
        QCOMPARE(m_scroll->value(), start);
        return;
    }
    QVERIFY(settled(m_scroll));

    int step = m_scroll->singleStep();
    if (unit == QLatin1String("page"))
        step = m_scroll->pageStep();
    else if (unit == QLatin1String("wheel"))
        step = qMax(m_scroll->pageStep() / 3, m_scroll->singleStep());
    QCOMPARE(m_scroll->value(), start + units * step);
}

void TabBarScrollWidgetTest::wheelOnStrip()
{
    // The strip hands the wheel over the bar to the bar's scroll widget
    // instead of changing the current tab.
    m_scroll->setValue(0);
    const QPoint pos = m_scrollWidget->mapTo(m_strip, m_scrollWidget->rect().center());
    // The pointer of a shared display is not ours to move; the strip only
    // asks whether it is over the bar.
    m_scrollWidget->setAttribute(Qt::WA_UnderMouse);
    QWheelEvent event(pos, m_strip->mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_strip, &event);
    QVERIFY(settled(m_scroll));
    QVERIFY(m_scroll->value() > 0);
    QCOMPARE(m_strip->currentIndex(), 0);
}

void TabBarScrollWidgetTest::stepsStopAtTheEnds()
{
    m_scroll->setValue(m_scroll->maximum() / 2);
    const int start = m_scroll->value();

    // Asking for no step still moves by one.
    m_scrollWidget->scrollToLeft(0);
    QVERIFY(settled(m_scroll));
    QCOMPARE(m_scroll->value(), start - m_scroll->singleStep());

    m_scrollWidget->scrollToRight(100000);
    QVERIFY(settled(m_scroll));
    QCOMPARE(m_scroll->value(), m_scroll->maximum());

    m_scrollWidget->scrollToLeftEdge();
    QVERIFY(settled(m_scroll));
    QCOMPARE(m_scroll->value(), 0);
}

void TabBarScrollWidgetTest::arrowButtons()
{
    m_strip->setUsesScrollButtons(true);
    auto *left = m_scrollWidget->findChild<Kv::ToolButton *>(
        QStringLiteral("tabwidget-button-leftscroll"));
    auto *right = m_scrollWidget->findChild<Kv::ToolButton *>(
        QStringLiteral("tabwidget-button-rightscroll"));
    QVERIFY(left && right);

    m_scrollWidget->overflowChanged(true);
    QVERIFY(waitFor([left, right] { return left->isVisible() && right->isVisible(); }));
    m_scroll->setValue(0);
    QVERIFY(!left->isEnabled());
    QVERIFY(right->isEnabled());
    QCOMPARE(m_scrollWidget->tabAt(left->geometry().center()), -1);
    QCOMPARE(m_scrollWidget->tabAt(right->geometry().center()), -1);

    // A click scrolls five single steps.
    QTest::mouseClick(right, Qt::LeftButton);
    QVERIFY(settled(m_scroll));
    QCOMPARE(m_scroll->value(), 5 * m_scroll->singleStep());
    QVERIFY(left->isEnabled());

    // A double click goes to the end.
    QTest::mouseDClick(right, Qt::LeftButton);
    QTest::mouseRelease(right, Qt::LeftButton);
    QVERIFY(waitFor([this] { return m_scroll->value() == m_scroll->maximum(); }));
    QVERIFY(settled(m_scroll));
    QVERIFY(!right->isEnabled());

    m_scrollWidget->overflowChanged(false);
    QVERIFY(!left->isVisible() && !right->isVisible());
}

void TabBarScrollWidgetTest::noButtonsWhenNotUsed()
{
    auto *left = m_scrollWidget->findChild<Kv::ToolButton *>(
        QStringLiteral("tabwidget-button-leftscroll"));
    auto *right = m_scrollWidget->findChild<Kv::ToolButton *>(
        QStringLiteral("tabwidget-button-rightscroll"));
    QVERIFY(left && right);

    // An overflowing strip that does not use the buttons keeps them hidden,
    // and hides them when it stops using them.
    m_strip->setUsesScrollButtons(false);
    m_scrollWidget->overflowChanged(true);
    QVERIFY(!left->isVisible() && !right->isVisible());

    m_strip->setUsesScrollButtons(true);
    m_scrollWidget->overflowChanged(true);
    QVERIFY(waitFor([left, right] { return left->isVisible() && right->isVisible(); }));
    m_strip->setUsesScrollButtons(false);
    m_scrollWidget->overflowChanged(true);
    QVERIFY(waitFor([left, right] { return !left->isVisible() && !right->isVisible(); }));
}

void TabBarScrollWidgetTest::bringIntoView_data()
{
    QTest::addColumn<bool>("animated");
    QTest::newRow("slides") << true;
    QTest::newRow("jumps") << false;
}

void TabBarScrollWidgetTest::bringIntoView()
{
    QFETCH(bool, animated);
    m_scroll->setValue(0);
    // A slide already running is cut short by a jump.
    m_scrollWidget->scrollToRightEdge();
    m_scrollWidget->ensureVisible(30, 0, animated);
    QCOMPARE(m_scroll->isScrolling(), animated);
    QVERIFY(settled(m_scroll));
    const QRect tab = m_scrollWidget->tabBar()->tabRect(30);
    const int viewport = m_scrollWidget->scrollArea()->viewport()->width();
    QVERIFY(tab.center().x() >= m_scroll->value());
    QVERIFY(tab.center().x() <= m_scroll->value() + viewport);
}

void TabBarScrollWidgetTest::wideTabShowsItsStart_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("wide");
    // Where the strip stands before: "left" (0), "right" (the end) or
    // "inside" (the tab's start just out of view, its middle in it).
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("animated");

    QTest::newRow("first tab from the end") << 0 << true << "right" << true;
    QTest::newRow("first tab from the end, jump") << 0 << true << "right" << false;
    QTest::newRow("wide tab from the left") << 30 << true << "left" << true;
    QTest::newRow("wide tab from the end") << 30 << true << "right" << true;
    QTest::newRow("wide tab, start cut, middle shown") << 30 << true << "inside" << true;
    QTest::newRow("ordinary tab from the left") << 30 << false << "left" << true;
    QTest::newRow("ordinary tab from the end") << 30 << false << "right" << true;
}

// A strip narrower than a tab: a tab brought into view shows from its start,
// where its icon is, never with that start under the left arrow; a tab that
// fits keeps its centre the margin inside the visible part.
void TabBarScrollWidgetTest::wideTabShowsItsStart()
{
    QFETCH(int, index);
    QFETCH(bool, wide);
    QFETCH(QString, from);
    QFETCH(bool, animated);

    Kv::TabBar *bar = m_strip->mainTabBar();
    const int viewport = m_scrollWidget->scrollArea()->viewport()->width();
    if (wide) {
        bar->setTabText(
            index, QStringLiteral("A title far longer than the strip is wide, ").repeated(2));
        QVERIFY(waitFor([bar, index, viewport] { return bar->tabRect(index).width() > viewport; }));
    }
    const QRect tab = bar->tabRect(index);
    if (from == QLatin1String("left"))
        m_scroll->setValue(0);
    else if (from == QLatin1String("right"))
        m_scroll->setValue(m_scroll->maximum());
    else
        m_scroll->setValue(tab.left() + 20);

    const int margin = 100;
    m_scrollWidget->ensureVisible(index, margin, animated);
    QVERIFY(settled(m_scroll));

    if (wide) {
        // Its start in view, not deeper in than the margin.
        QVERIFY2(m_scroll->value() <= tab.left() && tab.left() - m_scroll->value() <= margin,
            qPrintable(
                QStringLiteral("tab from %1, strip at %2").arg(tab.left()).arg(m_scroll->value())));
        return;
    }
    // Whole in view, its centre the margin or more inside either edge.
    const int left = tab.left() - m_scroll->value();
    const int right = tab.right() - m_scroll->value();
    const int centre = tab.center().x() - m_scroll->value();
    QVERIFY2(left >= 0 && right < viewport && centre >= margin && centre <= viewport - margin,
        qPrintable(
            QStringLiteral("tab shown from %1 to %2 of %3").arg(left).arg(right).arg(viewport)));
}

void TabBarScrollWidgetTest::resizeKeepsCurrentTabWithoutSlide()
{
    // A strip laid out again (a restored window, a window being resized)
    // shows its current tab at once.
    m_scroll->setValue(0);
    m_strip->setCurrentIndex(45);
    QVERIFY(settled(m_scroll));
    m_scroll->setValue(0);
    m_strip->resize(380, 30);
    QVERIFY(!m_scroll->isScrolling());
    QVERIFY(m_scroll->value() > 0);
    const QRect tab = m_scrollWidget->tabBar()->tabRect(45);
    QVERIFY(tab.center().x() >= m_scroll->value());
    QVERIFY(tab.center().x() <= m_scroll->value() + m_scrollWidget->scrollArea()->viewport()->width());
}

KV_TEST_MAIN(TabBarScrollWidgetTest)
#include "tst_tabbarscrollwidget.moc"
