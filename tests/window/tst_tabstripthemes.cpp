#include "app/application.h"
#include "app/settings.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/maintabbar.h"
#include "window/tabbar.h"
#include "window/tabbarscrollwidget.h"
#include "window/tabscrollbar.h"
#include "window/tabsspacesplitter.h"
#include "window/tabwidget.h"
#include "window/toolbutton.h"

#include "signalwaiter.h"
#include "testapplication.h"

#include <QPointer>
#include <QAbstractButton>
#include <QScrollArea>

#include <algorithm>

using Kv::Application;
using Kv::BrowserWindow;
using Kv::TabBarScrollWidget;
using Kv::TabWidget;

// The tab strips of a window split into narrow spaces, in every built-in
// theme: the themes give the arrows and tabs their sizes, and so decide how
// little of a tab a strip shows.
class TabStripThemesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void cleanupTestCase();
    void firstTabBesideLeftArrow_data();
    void firstTabBesideLeftArrow();
    void currentTabInViewAfterResize_data();
    void currentTabInViewAfterResize();
    void onlyPinnedTabsKeepStripHeight_data();
    void onlyPinnedTabsKeepStripHeight();

private:
    static TabBarScrollWidget *normalScrollWidget(TabWidget *space)
    {
        const auto widgets = space->tabBar()->findChildren<TabBarScrollWidget *>();
        for (TabBarScrollWidget *widget : widgets) {
            if (widget->tabBar() == space->tabBar()->mainTabBar())
                return widget;
        }
        return nullptr;
    }

    // Empty when the first normal tab and its icon lie wholly right of the
    // strip's left arrow, else what covers what.
    static QString firstTabCovered(TabWidget *space)
    {
        Kv::MainTabBar *strip = space->tabBar();
        TabBarScrollWidget *scroll = normalScrollWidget(space);
        auto *arrow
            = scroll->findChild<Kv::ToolButton *>(QStringLiteral("tabwidget-button-leftscroll"));
        if (!arrow || !arrow->isVisible())
            return QStringLiteral("no left arrow");
        const int first = strip->pinnedTabsCount();
        QWidget *icon = strip->tabButton(first, strip->iconButtonPosition());
        if (!icon)
            return QStringLiteral("no icon");
        Kv::TabBar *bar = strip->mainTabBar();
        const int arrowEnd = arrow->mapToGlobal(QPoint(arrow->width(), 0)).x();
        const int tabStart = bar->mapToGlobal(bar->tabRect(0).topLeft()).x();
        const int iconStart = icon->mapToGlobal(QPoint(0, 0)).x();
        const int iconShown = icon->visibleRegion().boundingRect().width();
        if (tabStart >= arrowEnd && iconStart >= arrowEnd && iconShown == icon->width())
            return QString();
        return QStringLiteral("arrow ends at %1, tab starts at %2, icon at %3 (%4 of %5 px shown)")
            .arg(arrowEnd)
            .arg(tabStart)
            .arg(iconStart)
            .arg(iconShown)
            .arg(icon->width());
    }

    // Empty when every button of the strip shown (the arrows, the new-tab,
    // tabs-list and menu buttons) has the width its theme gives it, else
    // which are narrower: a squeezed button shrinks its icon.
    static QString squeezedButtons(TabWidget *space)
    {
        QStringList squeezed;
        const auto buttons = space->tabBar()->findChildren<Kv::ToolButton *>();
        for (Kv::ToolButton *button : buttons) {
            if (button->isVisible() && button->width() < button->sizeHint().width()) {
                squeezed << QStringLiteral("%1 %2 of %3 px")
                                .arg(button->objectName())
                                .arg(button->width())
                                .arg(button->sizeHint().width());
            }
        }
        return squeezed.join(QStringLiteral(", "));
    }

    // Empty when the current tab lies wholly in the visible part of its
    // strip, else where it lies.
    static QString currentTabCut(TabWidget *space)
    {
        Kv::MainTabBar *strip = space->tabBar();
        const int current = strip->currentIndex() - strip->pinnedTabsCount();
        if (current < 0)
            return QStringLiteral("no current normal tab");
        TabBarScrollWidget *scroll = normalScrollWidget(space);
        QWidget *viewport = scroll->scrollArea()->viewport();
        Kv::TabBar *bar = strip->mainTabBar();
        const QRect tab(bar->mapTo(viewport, bar->tabRect(current).topLeft()),
            bar->tabRect(current).size());
        if (viewport->rect().contains(tab))
            return QString();
        return QStringLiteral("tab %1 at %2..%3 of a view %4 px wide (scrolled to %5 of %6)")
            .arg(current)
            .arg(tab.left())
            .arg(tab.right())
            .arg(viewport->width())
            .arg(scroll->scrollBar()->value())
            .arg(scroll->scrollBar()->maximum());
    }

    static void addWaitingTab(TabWidget *space, const QString &title)
    {
        Kv::WebTab::SavedTab record;
        record.url = QUrl(QStringLiteral("about:blank#t%1").arg(space->count()));
        record.title = title;
        const int index = space->addView(Kv::LoadRequest(QUrl()), QString(),
            Application::BackgroundTab | Application::KeepEmptyUrl | Application::AppendAtEnd,
            false, -1, false);
        space->weTab(index)->restoreTab(record);
    }

    QPointer<BrowserWindow> m_window;
};

void TabStripThemesTest::cleanup()
{
    delete m_window;
    Kv::Settings().setValue(QStringLiteral("Settings/useTopToolBar"), false);
    Application::instance()->loadSettings();
}

void TabStripThemesTest::cleanupTestCase()
{
    Application::instance()->loadTheme(QStringLiteral("kelvra-default"), QStringLiteral("dark"));
}

void TabStripThemesTest::firstTabBesideLeftArrow_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<int>("pinned");
    for (const char *theme : { "kelvra-default", "kelvra-flat", "tumbra-theme", "Tintara",
             "dornix-like-light", "dornix-like-dark" }) {
        for (int pinned : { 0, 2 }) {
            QTest::newRow(qPrintable(QStringLiteral("%1, %2 pinned").arg(theme).arg(pinned)))
                << QString::fromLatin1(theme) << pinned;
        }
    }
}

// Three spaces side by side in a small window leave each strip less room
// than one tab. Going back to the first normal tab, or scrolling the strip
// to its left end, shows that tab from its start, its icon whole beside the
// left arrow. The strip's buttons keep their size: the pinned tabs give way.
void TabStripThemesTest::firstTabBesideLeftArrow()
{
    QFETCH(QString, theme);
    QFETCH(int, pinned);
    Application::instance()->loadTheme(theme, QStringLiteral("dark"));

    m_window = new BrowserWindow(Application::NewWindow);
    m_window->postLaunch();
    m_window->resize(640, 500);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QList<TabWidget *> spaces { m_window->tabWidget() };
    while (spaces.size() < 3)
        spaces << m_window->tabsSpaceSplitter()->createNewTabsSpace();
    for (TabWidget *space : spaces) {
        // Tabs that wait for their pages, as a restored session's do: the
        // strip lays them out the same without a page process each.
        while (space->count() < 5 + pinned) {
            Kv::WebTab::SavedTab record;
            record.url = QUrl(QStringLiteral("about:blank#t%1").arg(space->count()));
            record.title = record.url.fragment();
            const int index = space->addView(Kv::LoadRequest(QUrl()), QString(),
                Application::BackgroundTab | Application::KeepEmptyUrl | Application::AppendAtEnd,
                false, -1, false);
            space->weTab(index)->restoreTab(record);
        }
        for (int i = 0; i < pinned; ++i)
            space->webTab(space->count() - 1)->togglePinned();
        QVERIFY(waitFor([space] { return normalScrollWidget(space)->isOverflowed(); }));
    }
    // The spaces scroll side by side; each is checked once all are still.
    const auto allStill = [&spaces] {
        return std::none_of(spaces.cbegin(), spaces.cend(), [](TabWidget *space) {
            return normalScrollWidget(space)->scrollBar()->isScrolling();
        });
    };
    QVERIFY(waitFor(allStill));
    // Back to the first normal tab from the right end, as a click on it in
    // the tabs list does.
    for (TabWidget *space : spaces) {
        Kv::TabScrollBar *scroll = normalScrollWidget(space)->scrollBar();
        scroll->jumpToValue(scroll->maximum());
        space->tabBar()->ensureVisible(space->pinnedTabsCount());
    }
    QVERIFY(waitFor(allStill));
    for (TabWidget *space : spaces) {
        const QString covered = firstTabCovered(space);
        QVERIFY2(covered.isEmpty(), qPrintable(QStringLiteral("brought into view: ") + covered));
        const QString squeezed = squeezedButtons(space);
        QVERIFY2(squeezed.isEmpty(), qPrintable(squeezed));
    }
    for (TabWidget *space : spaces)
        normalScrollWidget(space)->scrollToRightEdge();
    QVERIFY(waitFor(allStill));
    for (TabWidget *space : spaces)
        normalScrollWidget(space)->scrollToLeftEdge();
    QVERIFY(waitFor(allStill));
    for (TabWidget *space : spaces) {
        const QString covered = firstTabCovered(space);
        QVERIFY2(covered.isEmpty(), qPrintable(QStringLiteral("left end: ") + covered));
    }
}

void TabStripThemesTest::currentTabInViewAfterResize_data()
{
    QTest::addColumn<QString>("theme");
    for (const char *theme : { "kelvra-default", "kelvra-flat", "tumbra-theme", "Tintara",
             "dornix-like-light", "dornix-like-dark" })
        QTest::newRow(theme) << QString::fromLatin1(theme);
}

// A wide window made narrow: the middle one of three spaces, whose two tabs
// fitted side by side, has room for less than both. Its strip scrolls so
// that the current tab, the last one, is wholly in view.
void TabStripThemesTest::currentTabInViewAfterResize()
{
    QFETCH(QString, theme);
    Application::instance()->loadTheme(theme, QStringLiteral("dark"));

    m_window = new BrowserWindow(Application::NewWindow);
    m_window->postLaunch();
    m_window->resize(1600, 900);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QList<TabWidget *> spaces { m_window->tabWidget() };
    while (spaces.size() < 3)
        spaces << m_window->tabsSpaceSplitter()->createNewTabsSpace();
    TabWidget *middle = spaces.at(1);
    addWaitingTab(middle, QStringLiteral("Empty page"));
    addWaitingTab(middle, QStringLiteral("Preferences"));
    while (middle->count() > 2)
        middle->closeTab(0);
    middle->setCurrentIndex(1);
    const auto allStill = [&spaces] {
        return std::none_of(spaces.cbegin(), spaces.cend(), [](TabWidget *space) {
            return normalScrollWidget(space)->scrollBar()->isScrolling();
        });
    };
    QVERIFY(waitFor(allStill));
    QVERIFY(!normalScrollWidget(middle)->isOverflowed());

    m_window->resize(640, 500);
    QVERIFY(waitFor([middle] { return normalScrollWidget(middle)->isOverflowed(); }));
    QVERIFY(waitFor(allStill));
    QTRY_VERIFY2(currentTabCut(middle).isEmpty(), qPrintable(currentTabCut(middle)));
}

void TabStripThemesTest::onlyPinnedTabsKeepStripHeight_data()
{
    QTest::addColumn<QString>("theme");
    QTest::addColumn<bool>("toolBars");
    QTest::addColumn<QString>("how");
    for (const char *theme : { "kelvra-default", "kelvra-flat", "tumbra-theme", "Tintara",
             "dornix-like-light", "dornix-like-dark" }) {
        for (bool toolBars : { true, false }) {
            for (const char *how : { "restored", "pinned", "closed" }) {
                QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3")
                                             .arg(theme, toolBars ? "tool bars" : "floating", how)))
                    << QString::fromLatin1(theme) << toolBars << QString::fromLatin1(how);
            }
        }
    }
}

// A space whose tabs are all pinned (restored so, pinned one by one, or left
// so by closing its last normal tab) keeps a strip as tall as its neighbour's,
// which holds normal tabs: its pinned tabs and buttons whole, not a sliver.
void TabStripThemesTest::onlyPinnedTabsKeepStripHeight()
{
    QFETCH(QString, theme);
    QFETCH(bool, toolBars);
    QFETCH(QString, how);
    Application::instance()->loadTheme(theme, QStringLiteral("dark"));
    Kv::Settings().setValue(QStringLiteral("Settings/useTopToolBar"), toolBars);
    Application::instance()->loadSettings();

    BrowserWindow::SavedWindow saved;
    for (int x : { 0, 1 }) {
        Kv::TabsSpaceSplitter::SavedTabsSpace space;
        space.x = x;
        space.currentTab = 0;
        for (int i = 0; i < 2; ++i) {
            Kv::WebTab::SavedTab record;
            record.url = QUrl(QStringLiteral("about:blank#s%1t%2").arg(x).arg(i));
            record.title = record.url.fragment();
            record.isPinned = x == 0 && (how == QLatin1String("restored") || i == 0);
            space.tabs << record;
        }
        saved.tabsSpaces << space;
    }
    m_window = new BrowserWindow(Application::RestoredWindow);
    m_window->restoreWindowState(saved);
    m_window->postLaunch();
    m_window->resize(640, 500);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    TabWidget *pinned = m_window->tabWidget(0);
    TabWidget *normal = m_window->tabWidget(1);
    QVERIFY(pinned && normal && pinned != normal);
    if (how == QLatin1String("pinned"))
        pinned->webTab(1)->togglePinned();
    else if (how == QLatin1String("closed"))
        pinned->closeTab(1);
    QTRY_COMPARE(pinned->count(), 2 - int(how == QLatin1String("closed")));
    QCOMPARE(pinned->pinnedTabsCount(), pinned->count());

    Kv::MainTabBar *strip = pinned->tabBar();
    QTRY_COMPARE(strip->height(), normal->tabBar()->height());
    QVERIFY(strip->height() > 10);
    // The pinned tab shown over the strip's whole height.
    QVERIFY2(strip->tabRect(0).height() >= strip->height(),
        qPrintable(QString::number(strip->tabRect(0).height())));
    // Every button shown lies wholly in the strip, at its theme's size.
    int shown = 0;
    const auto buttons = strip->findChildren<Kv::ToolButton *>();
    for (Kv::ToolButton *button : buttons) {
        if (!button->isVisible())
            continue;
        ++shown;
        const QSize size = button->visibleRegion().boundingRect().size();
        QVERIFY2(size.width() >= button->sizeHint().width()
                && size.height() >= button->sizeHint().height(),
            qPrintable(QStringLiteral("%1 shows %2x%3 of %4x%5 px")
                           .arg(button->objectName())
                           .arg(size.width())
                           .arg(size.height())
                           .arg(button->sizeHint().width())
                           .arg(button->sizeHint().height())));
    }
    QVERIFY(shown > 0);
}

KV_APP_TEST_MAIN_WITH(TabStripThemesTest, TestApplication::CloseWindowsAtEnd)
#include "tst_tabstripthemes.moc"
