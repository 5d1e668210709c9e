/*
 * Exercises the tab strips of a window with two tab spaces, calling the drop functions directly
 * with chosen points and mime data, so no real drag takes place. The tests build their window with
 * twoSpaces(), which ends in settle(), because a point computed from a tab rectangle is good only
 * while the layout stands still. Tests that rearrange tabs may have to settle again before taking
 * new points. The window and its two spaces are shared through weak pointers, and cleanup()
 * deletes the window after each test.
 */
#include "web/tabbedwebview.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/maintabbar.h"
#include "window/tabbar.h"
#include "window/tabsspacesplitter.h"
#include "window/tabwidget.h"

#include "signalwaiter.h"
#include "windowtestmain.h"

#include <QMimeData>
#include <QStyleOptionTab>

#include <QPointer>
#include <algorithm>

using Kv::Application;
using Kv::BrowserWindow;
using Kv::LoadRequest;
using Kv::MainTabBar;
using Kv::TabWidget;
using Kv::WebTab;

// The tab strip's policy: drop places, tab texts, mouse commands and what a
// drop of links or of a dragged tab does.
class MainTabBarTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void dropAction_data();
    void dropAction();
    void tabText();
    void longTitlesEndInAnEllipsis();
    void linksDroppedBesideTabs();
    void linkDroppedOnTab();
    void tabDroppedOnOtherStrip_data();
    void tabDroppedOnOtherStrip();
    void onlyTabDroppedOnOwnStripIsKept();
    void pinnedTabDroppedOnOwnStrip();
    void middleClick();

private:
    // A shown window with two spaces side by side, each with n tabs.
    void twoSpaces(int first, int second)
    {
        m_window = new BrowserWindow(Application::NewWindow);
        m_window->postLaunch();
        m_first = m_window->tabWidget();
        m_second = m_window->tabsSpaceSplitter()->createNewTabsSpace();
        for (TabWidget *space : { m_first, m_second }) {
            const int wanted = space == m_first ? first : second;
            // Tops up from whatever the space already holds: if it opens with one tab and three
            // are wanted, two are added. Surplus tabs would not be removed.
            while (space->count() < wanted)
                space->addView(
                    LoadRequest(QUrl(QStringLiteral("about:blank"))), Application::AppendAtEnd);
        }
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        settle();
    }

    // Waits until the strips' tab places stop changing, so that points taken
    // from them hit what they mean to.
    void settle()
    {
        auto rects = [this] {
            QList<QRect> result;
            for (TabWidget *space : { m_first.data(), m_second.data() }) {
                for (int i = 0; space && i < space->count(); ++i)
                    result.append(space->tabBar()->tabRect(i));
            }
            return result;
        };
        // Hit tests look at what is on screen: keep this window on top of
        // windows of other tests sharing the display.
        m_window->raise();
        QList<QRect> last;
        int stable = 0;
        // Three readings in a row must equal the one before, with each tab wider than 10 pixels;
        // any change sets the count back to 0. The first reading has nothing to match, so the
        // shortest run is four rounds, about 120 ms. After 100 rounds, about 3 s, the wait ends
        // regardless.
        for (int i = 0; i < 100 && stable < 3; ++i) {
            QTest::qWait(30);
            const QList<QRect> now = rects();
            const bool valid = std::all_of(
                now.begin(), now.end(), [](const QRect &r) { return r.width() > 10; });
            stable = valid && now == last ? stable + 1 : 0;
            last = now;
        }
    }

    // The data just marks the drag as a tab drag. Which tab is meant has to come from the source
    // strip passed to dropMimeData(), so tests make that tab current first. The caller owns the
    // result.
    static QMimeData *tabDrag()
    {
        auto *mime = new QMimeData;
        mime->setData(MainTabBar::tabMimeType, QByteArray());
        return mime;
    }

    // A point 40 pixels right of the last tab, at its mid-height. The strip needs at least one
    // tab, since the point is derived from the rectangle at count() - 1.
    static QPoint besideTabs(MainTabBar *bar)
    {
        const QRect last = bar->tabRect(bar->count() - 1);
        return QPoint(last.right() + 40, last.center().y());
    }

    // Checks two rules that moving a tab could break: a tab names the space that holds it, and
    // pinned tabs come first. With a pinned count of 2 and four tabs, 0 and 1 must be pinned, 2
    // and 3 not.
    static bool inStep(TabWidget *space)
    {
        for (int i = 0; i < space->count(); ++i) {
            WebTab *tab = space->weTab(i);
            if (!tab || tab->tabWidget() != space
                || tab->isPinned() != (i < space->pinnedTabsCount()))
                return false;
        }
        return true;
    }

    QPointer<BrowserWindow> m_window;
    QPointer<TabWidget> m_first;
    QPointer<TabWidget> m_second;
};

void MainTabBarTest::cleanup()
{
    // Also fine if no window was created, as deleting null does nothing. The weak pointer clears
    // itself.
    delete m_window;
}

void MainTabBarTest::dropAction_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<bool>("allowSelect");
    QTest::addColumn<int>("action");

    // Tab (0, 0, 100 x 30); the centre box is (14, 4, 70 x 21).
    QTest::newRow("centre") << QPoint(50, 15) << true << int(MainTabBar::LoadIntoTab);
    // Without allowSelect the centre box is ignored and the tab is split in half. The rectangle's
    // centre is x = 49, so 50 inserts after and 48, in the next row, inserts before.
    QTest::newRow("centre of tab drag") << QPoint(50, 15) << false << int(MainTabBar::InsertAfter);
    QTest::newRow("left of centre") << QPoint(48, 15) << false << int(MainTabBar::InsertBefore);
    // The last pixel inside the box: it spans x from 14 to 83 and y from 4 to 24.
    QTest::newRow("box edge") << QPoint(83, 24) << true << int(MainTabBar::LoadIntoTab);
    QTest::newRow("right 15%") << QPoint(90, 15) << true << int(MainTabBar::InsertAfter);
    QTest::newRow("left 15%") << QPoint(10, 15) << true << int(MainTabBar::InsertBefore);
    QTest::newRow("top strip") << QPoint(30, 2) << true << int(MainTabBar::InsertBefore);
    QTest::newRow("outside") << QPoint(150, 15) << true << int(MainTabBar::NoDrop);
}

void MainTabBarTest::dropAction()
{
    QFETCH(QPoint, pos);
    QFETCH(bool, allowSelect);
    QFETCH(int, action);

    twoSpaces(1, 1);
    QCOMPARE(m_first->tabBar()->tabDropAction(pos, QRect(0, 0, 100, 30), allowSelect), action);
}

void MainTabBarTest::tabText()
{
    twoSpaces(2, 1);
    MainTabBar *bar = m_first->tabBar();
    // Tab bars read a single & as a mnemonic mark, so the strip has to double it in the label.
    // Tooltips have no mnemonics and keep the title as given.
    bar->setTabText(1, QStringLiteral("Fish & Chips"));
    QCOMPARE(bar->tabText(1), QStringLiteral("Fish && Chips"));
    QCOMPARE(bar->tabToolTip(1), QStringLiteral("Fish & Chips"));

    // Pinning moves the tab to the front, so the page that was at index 1 is addressed as 0 from
    // here on.
    m_first->weTab(1)->togglePinned();
    bar->setTabText(0, QStringLiteral("Pinned page"));
    QCOMPARE(bar->tabText(0), QString());
    QCOMPARE(bar->tabToolTip(0), QStringLiteral("Pinned page"));
}

namespace {
// Reaches the strip's own style option of a tab, as it paints it.
struct TabOption : Kv::TabBar
{
    // The function is protected in the base class. Naming it through TabOption satisfies the
    // access rule, while the resulting member pointer still belongs to the base, so it can be
    // called on an ordinary TabBar. No TabOption object is needed.
    static QStyleOptionTab of(const Kv::TabBar *bar, int index)
    {
        QStyleOptionTab option;
        (bar->*(&TabOption::initTabStyleOption))(&option, index);
        return option;
    }
};
} // namespace

void MainTabBarTest::longTitlesEndInAnEllipsis()
{
    // Themes pad their tabs; the label is drawn inside the padding.
    qApp->setStyleSheet(QStringLiteral("#maintabbar::tab { margin: 3px 2px; padding: 4px 10px; }"));
    twoSpaces(6, 1);
    MainTabBar *strip = m_first->tabBar();
    Kv::TabBar *tabs = strip->mainTabBar();
    for (int i = 0; i < m_first->count(); ++i)
        strip->setTabText(
            i, QStringLiteral("A very long title of a page that cannot fit in a tab"));
    QVERIFY(waitFor([tabs] { return tabs->tabRect(0).width() > 0; }));

    for (int i = 0; i < tabs->count(); ++i) {
        const QStyleOptionTab option = TabOption::of(tabs, i);
        QVERIFY2(option.text.endsWith(QChar(0x2026)), qPrintable(option.text));
        // The shown text fits the tab's label area inside margin and padding.
        const QRect text = tabs->style()->subElementRect(QStyle::SE_TabBarTabText, &option, tabs);
        // Takes off the 2 px margin and 10 px padding on both sides, 24 px together: a text
        // rectangle 150 px wide leaves 126 for the label.
        QVERIFY2(option.fontMetrics.horizontalAdvance(option.text) <= text.width() - 2 * (2 + 10),
            qPrintable(QStringLiteral("%1 in %2").arg(option.text).arg(text.width())));
    }
    qApp->setStyleSheet(QString());
}

void MainTabBarTest::linksDroppedBesideTabs()
{
    twoSpaces(1, 1);
    MainTabBar *bar = m_first->tabBar();
    QMimeData mime;
    mime.setUrls({ QUrl(QStringLiteral("about:blank#one")),
        QUrl(QStringLiteral("javascript:alert(1)")), QUrl(QStringLiteral("about:blank#two")) });

    bar->dropMimeData(&mime, besideTabs(bar), nullptr);
    // A dropped script address is never loaded.
    QCOMPARE(m_first->count(), 3);
    QCOMPARE(m_first->currentIndex(), 2);
    QVERIFY(
        waitFor([this] { return m_first->weTab(2)->url().fragment() == QLatin1String("two"); }));
    QVERIFY(
        waitFor([this] { return m_first->weTab(1)->url().fragment() == QLatin1String("one"); }));

    // Plain text beside the tabs does nothing.
    QMimeData text;
    text.setText(QStringLiteral("about:blank"));
    bar->dropMimeData(&text, besideTabs(bar), nullptr);
    QCOMPARE(m_first->count(), 3);
}

void MainTabBarTest::linkDroppedOnTab()
{
    twoSpaces(2, 1);
    settle();
    MainTabBar *bar = m_first->tabBar();
    QMimeData mime;
    mime.setUrls({ QUrl(QStringLiteral("about:blank#into")) });

    bar->dropMimeData(&mime, bar->tabRect(0).center(), nullptr);
    QCOMPARE(m_first->count(), 2);
    QVERIFY(
        waitFor([this] { return m_first->weTab(0)->url().fragment() == QLatin1String("into"); }));

    const QRect second = bar->tabRect(1);
    mime.setUrls({ QUrl(QStringLiteral("about:blank#after")) });
    // Two pixels from the right edge lies outside the centre box, so the link opens in a new tab
    // after this one, at index 2, instead of loading into it.
    bar->dropMimeData(&mime, QPoint(second.right() - 2, second.center().y()), nullptr);
    QCOMPARE(m_first->count(), 3);
    QVERIFY(
        waitFor([this] { return m_first->weTab(2)->url().fragment() == QLatin1String("after"); }));
}

void MainTabBarTest::tabDroppedOnOtherStrip_data()
{
    QTest::addColumn<bool>("onLastPinned");
    QTest::newRow("beside the tabs") << false;
    QTest::newRow("after the last pinned tab") << true;
}

void MainTabBarTest::tabDroppedOnOtherStrip()
{
    QFETCH(bool, onLastPinned);

    twoSpaces(3, 3);
    // The same index is used twice on purpose: the first call moves its tab in among the pinned
    // ones, which brings another unpinned tab to index 2 for the second call.
    m_second->weTab(2)->togglePinned();
    m_second->weTab(2)->togglePinned();
    QCOMPARE(m_second->pinnedTabsCount(), 2);

    // Once pinned, this tab sits at index 0, where the next line makes it current and thereby the
    // tab to be dragged.
    m_first->weTab(1)->togglePinned();
    m_first->setCurrentIndex(0);
    settle();
    WebTab *dragged = m_first->weTab(0);
    QVERIFY(dragged->isPinned());

    MainTabBar *target = m_second->tabBar();
    QScopedPointer<QMimeData> mime(tabDrag());
    if (onLastPinned) {
        // Index 1 is the last of the two pinned tabs. Dropping at its right edge inserts at index
        // 2 and keeps the tab pinned, whereas a drop beside the tabs puts it last and unpins it.
        const QRect last = target->tabRect(1);
        target->dropMimeData(
            mime.data(), QPoint(last.right() - 2, last.center().y()), m_first->tabBar());
        QCOMPARE(m_second->weTab(2), dragged);
        QVERIFY(dragged->isPinned());
        QCOMPARE(m_second->pinnedTabsCount(), 3);
    } else {
        target->dropMimeData(mime.data(), besideTabs(target), m_first->tabBar());
        QCOMPARE(m_second->weTab(m_second->count() - 1), dragged);
        QVERIFY(!dragged->isPinned());
    }
    QCOMPARE(m_second->count(), 4);
    QCOMPARE(m_second->weTab(), dragged);
    QCOMPARE(dragged->tabWidget(), m_second.data());
    QCOMPARE(m_first->count(), 2);
    QVERIFY(inStep(m_first));
    QVERIFY(inStep(m_second));
}

void MainTabBarTest::onlyTabDroppedOnOwnStripIsKept()
{
    twoSpaces(1, 1);
    WebTab *only = m_first->weTab(0);
    QScopedPointer<QMimeData> mime(tabDrag());
    m_first->tabBar()->dropMimeData(mime.data(), besideTabs(m_first->tabBar()), m_first->tabBar());

    // Nothing is supposed to happen, so there is no condition to poll for; the pause lets a
    // delayed removal of the tab or its space show up.
    QTest::qWait(300);
    QVERIFY(m_first);
    QCOMPARE(m_window->tabsSpaceSplitter()->count(), 2);
    QCOMPARE(m_first->count(), 1);
    QCOMPARE(m_first->weTab(0), only);
    QCOMPARE(only->tabWidget(), m_first.data());
}

void MainTabBarTest::pinnedTabDroppedOnOwnStrip()
{
    twoSpaces(3, 1);
    WebTab *dragged = m_first->weTab(2);
    dragged->togglePinned();
    m_first->setCurrentIndex(0);
    QCOMPARE(m_first->weTab(), dragged);

    // Beside the tabs: unpinned and moved to the end, still the same tab.
    QScopedPointer<QMimeData> mime(tabDrag());
    MainTabBar *bar = m_first->tabBar();
    bar->dropMimeData(mime.data(), besideTabs(bar), bar);
    QCOMPARE(m_first->count(), 3);
    QCOMPARE(m_first->weTab(2), dragged);
    QVERIFY(!dragged->isPinned());
    QCOMPARE(m_first->weTab(), dragged);
    settle();

    // Before the first tab: moved there.
    const QRect first = bar->tabRect(0);
    // Near the left edge, outside the centre box, so the drop means before this tab. The rectangle
    // was read after settle(), as the previous drop had moved the tabs.
    bar->dropMimeData(mime.data(), QPoint(first.left() + 2, first.center().y()), bar);
    QCOMPARE(m_first->weTab(0), dragged);
    QVERIFY(inStep(m_first));
}

void MainTabBarTest::middleClick()
{
    twoSpaces(2, 1);
    MainTabBar *bar = m_first->tabBar();
    QPointer<WebTab> closing = m_first->weTab(1);

    QTest::mouseClick(bar, Qt::MiddleButton, Qt::NoModifier, bar->tabRect(1).center());
    QVERIFY(waitFor([this] { return m_first->count() == 1; }, 30000));
    settle();
    QVERIFY(waitFor([closing] { return closing.isNull(); }));

    // The bare bar surface right of the tabs and the add-tab button.
    QWidget *normal = bar->mainTabBar();
    // Taken 10 pixels in from the right end of the inner bar, then mapped, because the click and
    // emptyArea() use the outer strip's coordinates. A middle click there opens a tab, while one
    // on a tab closes it.
    const QPoint empty = normal->mapTo(bar, QPoint(normal->width() - 10, normal->height() / 2));
    QVERIFY(bar->emptyArea(empty));
    QTest::mouseClick(bar, Qt::MiddleButton, Qt::NoModifier, empty);
    QCOMPARE(m_first->count(), 2);
    QCOMPARE(m_first->currentIndex(), 1);
}

KV_WINDOW_TEST_MAIN(MainTabBarTest)
#include "tst_maintabbar.moc"
