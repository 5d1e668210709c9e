#include "addressbar/addressbar.h"
#include "addressbar/addressbarcompleter.h"
#include "addressbar/addressbarcompletermodel.h"
#include "addressbar/addressbarcompleterview.h"
#include "app/settings.h"
#include "bookmarks/bookmarkitem.h"
#include "bookmarks/bookmarks.h"
#include "web/tabbedwebview.h"
#include "web/webpage.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/floatingbutton.h"
#include "window/maintabbar.h"
#include "window/navigationtoolbar.h"
#include "window/rootfloatingbutton.h"
#include "window/tabsspacesplitter.h"
#include "window/tabwidget.h"

#include "../web/webtestapp.h"
#include "httpserver.h"
#include "spacegestures.h"

#include <QMenu>
#include <QRandomGenerator>
#include <QSplitter>
#include <QStackedWidget>
#include <QWebEngineHistory>

#include <functional>
#include <optional>

using Kv::Application;
using Kv::BrowserWindow;
using Kv::TabsSpaceSplitter;
using Kv::TabWidget;
using Kv::WebTab;

// Where the current space and the keys go, held as one rule over generated
// roads: a walk of random gestures of a person (keys, clicks, drags, menus,
// Preferences) and of the program's own doings (a page in a background
// space opening or closing a tab), in two windows of several spaces, in both
// layouts. After every step, once it has settled:
// (a) the current space is one the person can see: it has a real size and
//     sits in the active window;
// (b) the keys are in that space's front tab: its page, or its address bar
//     when the tab shows nothing, or what the person opened there;
// (c) a current space that goes away hands the current state and the keys
//     to the space that takes its room;
// (d) a gesture that reaches another space makes it current; what the
//     program does on its own leaves the space and the keys where they are;
// (e) a press on a control of a space, one that takes no keyboard focus as
//     well (every button of its tool bar, every floating action button
//     over it, lined up or fanned out, following the current space or
//     not), makes that space current before the control acts: what the
//     control does lands in the current space (a bookmark added holds its
//     page, Back and Home move its tab, a manager opens in it). The address
//     bar's own Reload, Stop and Go, which lie in a field that takes the
//     keys, hand them to the front tab as the other controls do;
// (f) where the person's Home, Back, Forward or typed address lands decides
//     where the keys are: a tab turned to an empty page has them in its
//     address bar, one that leaves an empty page for a page has them in that
//     page.
//
// A failure names the seed and the steps so far. KELVRA_SPACE_WALK="<seed>
// [<steps>]" walks that seed alone (in both layouts), for as many steps;
// KELVRA_SPACE_WALK_LOG=1 prints each step as it is taken.
class SpaceWalkTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void walk_data();
    void walk();

private:
    enum Gesture {
        NewTabKey,
        CloseTabKey,
        BlankTargetLink,
        ViewSourceKey,
        FloatingNewTab,
        StripDrop,
        PageDrop,
        SwitchToTab,
        CloseSpaceFromMenu,
        SplitterToEdge,
        ClickPage,
        ClickTab,
        PreferencesOk,
        BackgroundPageOpensTab,
        BackgroundPageClosesTab,
        RestoreClosedTab,
        ToolBarPress,
        FloatingPress,
        AddressBarPress,
        HistoryPress,
        GestureCount
    };

    // Where the keys are to be once a step settled.
    enum class Keys {
        // In the front tab: its page, the address bar of a tab that shows
        // nothing, the application shown in it.
        FrontTab,
        // In the front tab's page, whatever it shows: a click put them there.
        Page,
        // In the address bar of the front tab.
        AddressBar,
        // Where they were before the step.
        Unchanged,
    };

    struct Expected
    {
        QPointer<BrowserWindow> window;
        QPointer<TabWidget> space;
        // The space to be current is one that took the room of a space that
        // went away: one that lies in that room now.
        bool roomTaker = false;
        QRect room;
        QPointer<WebTab> tab;
        bool tabGiven = false;
        Keys keys = Keys::FrontTab;
        QPointer<QWidget> focus;
        // What the step did, in the current space; an empty string when it
        // holds.
        std::function<QString()> effect;
    };

    // The person's place: the active window and its current space.
    BrowserWindow *activeWindow() const;
    TabWidget *currentSpace() const { return activeWindow()->tabWidget(); }
    QList<TabWidget *> spaces(BrowserWindow *window) const;
    QList<TabWidget *> allSpaces() const;
    int windowNumber(BrowserWindow *window) const;
    QString spaceName(TabWidget *space) const;
    QString tabName(WebTab *tab) const;
    QString focusDescription() const;
    static bool isEmptyTab(WebTab *tab);
    static bool isApplicationTab(WebTab *tab);
    static bool showsPage(WebTab *tab);
    // Whether the page of the walk's a tab stands for is there, loaded.
    static bool pageCame(WebTab *tab);
    // A tab of the walk's windows whose page is still loading or not yet
    // there, or null.
    WebTab *pageOnItsWay() const;
    // The tabs of the walk's windows whose page at that address came.
    int tabsShowing(const QUrl &url) const;
    // The address of the link at that point of a view's page, or none.
    static QUrl linkAt(Kv::TabbedWebView *view, const QPoint &at);
    // A page may close itself only while it has no history to go back to.
    static bool canCloseItself(WebTab *tab) { return tab->webView()->history()->count() <= 1; }
    static int tabCount(BrowserWindow *window);

    QUrl newPage();
    void loadPage(WebTab *tab);
    bool activate(BrowserWindow *window);
    bool available(Gesture gesture) const;
    int pick(int count) { return int(m_random.bounded(quint32(count))); }
    template<typename T> T pickFrom(const QList<T> &list) { return list.at(pick(list.count())); }

    // The gestures: each says what it does and what the rule expects.
    void step(Gesture gesture, Expected &expected);
    void newTabKey(Expected &expected);
    void closeTabKey(Expected &expected);
    void blankTargetLink(Expected &expected);
    void viewSourceKey(Expected &expected);
    void floatingNewTab(Expected &expected);
    void stripDrop(Expected &expected);
    void pageDrop(Expected &expected);
    void switchToTab(Expected &expected);
    void closeSpaceFromMenu(Expected &expected);
    void splitterToEdge(Expected &expected);
    void clickPage(Expected &expected);
    void clickTab(Expected &expected);
    void preferencesOk(Expected &expected);
    void backgroundPage(bool opens, Expected &expected);
    void restoreClosedTab(Expected &expected);
    void toolBarPress(Expected &expected);
    void floatingPress(Expected &expected);
    void addressBarPress(Expected &expected);
    void historyPress(Expected &expected);
    // Presses a control of a space that acts on that space, and says what
    // it is to do there.
    void pressControl(QAbstractButton *button, TabWidget *space, Expected &expected);
    // Of the controls, the one pressed least often in this walk, taken in
    // an order that turns with the seed.
    int leastPressed(const QStringList &controls);
    // Presses a tab of a space, as a person's click or the start of a drag.
    void pressTab(TabWidget *space, int index);
    Expected roomOf(TabWidget *space);
    Expected unchanged();

    // The first part of the rule that does not hold, or an empty string.
    QString brokenRule(const Expected &expected) const;
    void note(const QString &text);
    QString walked() const;

    HttpServer m_server;
    QList<QPointer<BrowserWindow>> m_windows;
    QRandomGenerator m_random;
    QStringList m_steps;
    QMap<QString, int> m_pressed;
    int m_homePresses = 0;
    int m_goPresses = 0;
    // Whether the next Home goes to an empty home page, when a gesture
    // chose it; otherwise every other Home does.
    std::optional<bool> m_emptyHome;
    int m_seed = 0;
    int m_pages = 0;
    bool m_toolBar = false;
};

namespace {

// How often a gesture is taken, where it can be, in the order of Gesture.
const int gestureWeights[] = { 5, 6, 4, 2, 4, 5, 3, 4, 3, 3, 4, 4, 4, 5, 4, 3, 18, 18, 9, 9 };

constexpr int maxSpaces = 4;
constexpr int maxTabs = 5;

} // namespace

void SpaceWalkTest::initTestCase()
{
    QVERIFY(waitFor([] { return Application::instance()->getWindow() != nullptr; }));
    QVERIFY(m_server.listen());
    QVERIFY(addSecondLanguage());
}

void SpaceWalkTest::cleanup()
{
    closeWindowsAndForget(m_windows,
        { "Settings/useTopToolBar", "Settings/floatingButtonFoloweMouse",
            "Web-Settings/allowJavaScriptOpenWindow", "Web-Settings/homePage",
            "Language/language" });
}

void SpaceWalkTest::walk_data()
{
    QTest::addColumn<int>("seed");
    QTest::addColumn<int>("steps");
    QTest::addColumn<bool>("toolBar");
    const QList<QByteArray> replay = qgetenv("KELVRA_SPACE_WALK").simplified().split(' ');
    if (!replay.first().isEmpty()) {
        const int seed = replay.first().toInt();
        const int steps = replay.count() > 1 ? replay.at(1).toInt() : 30;
        QTest::addRow("seed %d, floating button", seed) << seed << steps << false;
        QTest::addRow("seed %d, tool bar", seed) << seed << steps << true;
        return;
    }
    // Each layout with each grid the walk starts from (see walk()), and
    // more walks in each layout for the controls pressed.
    for (int seed : { 1, 2, 3, 4, 5, 6 }) {
        const bool toolBar = seed % 2 == 0;
        QTest::addRow("seed %d, %s", seed, toolBar ? "tool bar" : "floating button")
            << seed << 36 << toolBar;
    }
}

void SpaceWalkTest::walk()
{
    QFETCH(int, seed);
    QFETCH(int, steps);
    QFETCH(bool, toolBar);
    m_seed = seed;
    m_random.seed(quint32(seed));
    m_steps.clear();
    m_pressed.clear();
    m_homePresses = 0;
    m_goPresses = 0;
    m_emptyHome.reset();
    m_toolBar = toolBar;
    setToolBarMode(toolBar);
    {
        // The person lets pages open pop-ups.
        Kv::Settings settings;
        settings.setValue(QStringLiteral("Web-Settings/allowJavaScriptOpenWindow"), true);
        // Home is a page of the walk's, with a link as every page has, to
        // a page that has one as well.
        const QByteArray child = newPage().path().toLatin1();
        m_server.setRoute("/home",
            "<html><head><title>home</title><style>body { margin: 0 } a { position: absolute;"
            " display: block; left: 0; top: 0; width: 300px; height: 100px }</style></head>"
            "<body><a href='"
                + child + "' target='_blank'>" + child.mid(1) + "</a></body></html>");
        settings.setValue(
            QStringLiteral("Web-Settings/homePage"), m_server.url(QStringLiteral("/home")));
    }
    Application::instance()->loadSettings();

    // Two windows: the first a grid of a left column beside a right column
    // split in two (seeds 2 and 3 and every fourth on: each column split in
    // two), the second of one space. Every space shows a page, gone to from
    // an empty page; some have an empty tab as well.
    for (const QRect &place : { QRect(0, 0, 1100, 760), QRect(250, 300, 800, 560) }) {
        BrowserWindow *window = Application::instance()->createWindow(Application::NewWindow);
        m_windows.append(window);
        window->postLaunch();
        window->setGeometry(place);
        TabWidget *first = window->tabWidget();
        if (m_windows.count() == 1) {
            TabWidget *right
                = window->tabsSpaceSplitter()->createNewTabsSpace(TabsSpaceSplitter::Right, first);
            window->tabsSpaceSplitter()->createNewTabsSpace(TabsSpaceSplitter::Bottom, right);
            if (seed / 2 % 2 == 1)
                window->tabsSpaceSplitter()->createNewTabsSpace(TabsSpaceSplitter::Bottom, first);
        }
        const QList<TabWidget *> grid = spaces(window);
        for (int i = 0; i < grid.count(); ++i) {
            TabWidget *space = grid.at(i);
            if (space->count() == 0)
                space->addView(QUrl());
            // Back from the page goes to an empty page.
            QVERIFY(loadAndWait(space->weTab(0)->webView(), QUrl(QStringLiteral("about:blank"))));
            loadPage(space->weTab(0));
            if (i % 2 == 1)
                space->addView(QUrl(QStringLiteral("about:blank")));
        }
        window->show();
    }
    QVERIFY(activate(m_windows.first()));
    {
        // The person starts in the page of the first space.
        TabWidget *start = spaces(m_windows.first()).first();
        start->setCurrentIndex(0);
        Kv::TabbedWebView *view = start->weTab()->webView();
        QTest::mouseClick(view->inputWidget(), Qt::LeftButton, Qt::NoModifier,
            QPoint(view->width() / 2, view->height() - 40));
        Expected begin;
        begin.window = m_windows.first();
        begin.space = start;
        begin.keys = Keys::Page;
        QVERIFY2(
            waitFor([&] { return brokenRule(begin).isEmpty(); }), qPrintable(brokenRule(begin)));
    }

    for (int i = 0; i < steps; ++i) {
        QList<Gesture> choices;
        QList<int> weights;
        int total = 0;
        for (int g = 0; g < GestureCount; ++g) {
            if (!available(Gesture(g)))
                continue;
            choices.append(Gesture(g));
            total += gestureWeights[g];
            weights.append(total);
        }
        QVERIFY(!choices.isEmpty());
        const int roll = pick(total);
        Gesture gesture = choices.first();
        for (int c = 0; c < choices.count(); ++c) {
            if (roll < weights.at(c)) {
                gesture = choices.at(c);
                break;
            }
        }
    
        Expected expected;
        step(gesture, expected);
        if (QTest::currentTestFailed()) {
            qWarning().noquote() << walked();
            return;
        }
        // Settled: the rule holds, and still holds a moment later, once the
        // pages on their way have come: the next gesture is chosen from
        // what the person sees then, and acts on it, on a slow build as on
        // a fast one.
        QString broken;
        const bool holds = waitFor([&] { return (broken = brokenRule(expected)).isEmpty(); }, 8000);
        if (holds) {
            WebTab *coming = nullptr;
            if (!waitFor([&] { return !(coming = pageOnItsWay()); })) {
                QFAIL(qPrintable(
                    QStringLiteral("the page of %1 of %2 does not come\n%3")
                        .arg(tabName(coming), spaceName(coming->tabWidget()), walked())));
            }
            QTest::qWait(120);
            broken = brokenRule(expected);
        }
        if (!broken.isEmpty())
            QFAIL(qPrintable(QStringLiteral("%1\n%2").arg(broken, walked())));
    }
}

// The gestures.

void SpaceWalkTest::step(Gesture gesture, Expected &expected)
{
    switch (gesture) {
    case NewTabKey:
        return newTabKey(expected);
    case CloseTabKey:
        return closeTabKey(expected);
    case BlankTargetLink:
        return blankTargetLink(expected);
    case ViewSourceKey:
        return viewSourceKey(expected);
    case FloatingNewTab:
        return floatingNewTab(expected);
    case StripDrop:
        return stripDrop(expected);
    case PageDrop:
        return pageDrop(expected);
    case SwitchToTab:
        return switchToTab(expected);
    case CloseSpaceFromMenu:
        return closeSpaceFromMenu(expected);
    case SplitterToEdge:
        return splitterToEdge(expected);
    case ClickPage:
        return clickPage(expected);
    case ClickTab:
        return clickTab(expected);
    case PreferencesOk:
        return preferencesOk(expected);
    case BackgroundPageOpensTab:
        return backgroundPage(true, expected);
    case BackgroundPageClosesTab:
        return backgroundPage(false, expected);
    case RestoreClosedTab:
        return restoreClosedTab(expected);
    case ToolBarPress:
        return toolBarPress(expected);
    case FloatingPress:
        return floatingPress(expected);
    case AddressBarPress:
        return addressBarPress(expected);
    case HistoryPress:
        return historyPress(expected);
    case GestureCount:
        break;
    }
}

bool SpaceWalkTest::available(Gesture gesture) const
{
    BrowserWindow *window = activeWindow();
    if (!window)
        return false;
    TabWidget *space = window->tabWidget();
    WebTab *front = space ? space->weTab() : nullptr;
    if (!front)
        return false;
    const QList<TabWidget *> all = allSpaces();
    const auto backgroundPages = [&](bool closes) {
        for (TabWidget *other : spaces(window)) {
            if (other != space && showsPage(other->weTab())
                && (!closes || canCloseItself(other->weTab())))
                return true;
        }
        return false;
    };
    switch (gesture) {
    case NewTabKey:
        return space->count() < maxTabs;
    case CloseTabKey:
        // Never the window's last tab: the walk goes on in its windows.
        return tabCount(window) > 1;
    case BlankTargetLink:
    case ViewSourceKey:
        return showsPage(front) && space->count() < maxTabs;
    case FloatingNewTab:
        return !m_toolBar && window->floatingButton();
    case StripDrop:
    case PageDrop: {
        // A tab to take and a place to put it, never a window's last tab.
        int spacesWithRoom = 0;
        int movable = 0;
        for (TabWidget *other : all) {
            spacesWithRoom += other->count() < maxTabs;
            movable += tabCount(other->browserWindow()) > 1;
        }
        if (gesture == PageDrop)
            return movable > 0 && spaces(window).count() < maxSpaces;
        return movable > 0 && spacesWithRoom > 0 && all.count() > 1;
    }
    case SwitchToTab:
        return true;
    case CloseSpaceFromMenu:
        for (TabWidget *other : spaces(window)) {
            if (other->count() == 1 && spaces(window).count() > 1)
                return true;
        }
        return false;
    case SplitterToEdge:
        return spaces(window).count() > 1;
    case ClickPage:
        return all.count() > 1;
    case ClickTab:
        return true;
    case PreferencesOk:
        return !isApplicationTab(front) && space->count() < maxTabs;
    case BackgroundPageOpensTab:
    case BackgroundPageClosesTab:
        return backgroundPages(gesture == BackgroundPageClosesTab);
    case RestoreClosedTab:
        return space->canRestoreTab() && space->count() < maxTabs;
    case ToolBarPress:
        return m_toolBar && space->navigationToolBar();
    case FloatingPress:
        return !m_toolBar && window->floatingButton();
    case AddressBarPress:
    case HistoryPress:
        for (TabWidget *other : spaces(window)) {
            if (!isApplicationTab(other->weTab()))
                return true;
        }
        return false;
    case GestureCount:
        break;
    }
    return false;
}

void SpaceWalkTest::newTabKey(Expected &expected)
{
    TabWidget *space = currentSpace();
    note(QStringLiteral("Ctrl+T in %1").arg(spaceName(space)));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::ControlModifier);
    expected.window = activeWindow();
    expected.space = space;
    expected.keys = Keys::AddressBar;
}

void SpaceWalkTest::closeTabKey(Expected &expected)
{
    TabWidget *space = currentSpace();
    note(QStringLiteral("Ctrl+W on %1 of %2").arg(tabName(space->weTab()), spaceName(space)));
    expected = space->count() == 1 ? roomOf(space) : Expected();
    if (space->count() > 1) {
        expected.window = activeWindow();
        expected.space = space;
    }
    QPointer<WebTab> closing = space->weTab();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
    // The page may run its handlers first.
    QVERIFY2(waitFor([&] { return !closing || closing->tabWidget() != space; }), "the tab stays");
}

void SpaceWalkTest::blankTargetLink(Expected &expected)
{
    TabWidget *space = currentSpace();
    note(QStringLiteral("link with a blank target in %1 of %2")
             .arg(tabName(space->weTab()), spaceName(space)));
    const int tabs = space->count();
    Kv::TabbedWebView *view = space->weTab()->webView();
    QWidget *input = view->inputWidget();
    const QPoint onLink(100, 50);
    const QUrl link = linkAt(view, onLink);
    const int showing = tabsShowing(link);
    QTest::mouseMove(input, onLink);
    QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, onLink);
    expected.window = activeWindow();
    expected.space = space;
    expected.keys = Keys::Page;
    if (!waitFor([&] { return space->count() == tabs + 1; })) {
        const int clicks = evaluate(view, QStringLiteral("clicks")).toInt();
        QFAIL(qPrintable(QStringLiteral("no tab opened (the page heard %1 clicks)").arg(clicks)));
    }
    QVERIFY2(waitFor([&] { return tabsShowing(link) == showing + 1; }),
        qPrintable(QStringLiteral("%1 did not come").arg(link.toString())));
}

void SpaceWalkTest::viewSourceKey(Expected &expected)
{
    TabWidget *space = currentSpace();
    note(QStringLiteral("Ctrl+U on %1 of %2").arg(tabName(space->weTab()), spaceName(space)));
    const int tabs = space->count();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_U, Qt::ControlModifier);
    expected.window = activeWindow();
    expected.space = space;
    expected.keys = Keys::Page;
    QVERIFY2(waitFor([&] { return space->count() == tabs + 1; }), "no tab opened");
}

void SpaceWalkTest::floatingNewTab(Expected &expected)
{
    BrowserWindow *window = activeWindow();
    TabWidget *target = pickFrom(spaces(window));
    note(QStringLiteral("floating New Tab over %1").arg(spaceName(target)));
    Kv::RootFloatingButton *root = window->floatingButton();
    root->closeButton(false);
    root->setPattern(Kv::RootFloatingButton::Floating);
    root->move(target->mapTo(window, QPoint(target->width() / 2, target->height() / 2)));
    QTest::mouseClick(root, Qt::LeftButton);
    QVERIFY(root->isExpanded());
    QVERIFY(window->floatingButtonTarget() == target);
    Kv::FloatingButton *button = root->button(QStringLiteral("fbutton-new-tab"));
    QVERIFY(button);
    QVERIFY(waitFor([&] { return button->isVisible(); }));
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    expected.window = window;
    expected.space = target;
    expected.keys = Keys::AddressBar;
}

void SpaceWalkTest::pressTab(TabWidget *space, int index)
{
    // A press on a window the person is not in brings it to the front
    // first, as the window manager does.
    QVERIFY(activate(space->browserWindow()));
    Kv::MainTabBar *strip = space->tabBar();
    strip->ensureVisible(index, -1, false);
    QVERIFY(waitFor([&] { return strip->tabRect(index).isValid() && strip->isVisible(); }));
    clickAt(strip, strip->tabRect(index).center());
}

void SpaceWalkTest::stripDrop(Expected &expected)
{
    // A tab to take: any tab but a window's last one.
    QList<TabWidget *> sources;
    for (TabWidget *space : allSpaces()) {
        if (tabCount(space->browserWindow()) > 1)
            sources.append(space);
    }
    TabWidget *source = pickFrom(sources);
    QList<TabWidget *> targets;
    for (TabWidget *space : allSpaces()) {
        if (space != source && space->count() < maxTabs)
            targets.append(space);
    }
    if (targets.isEmpty()) {
        note(QStringLiteral("(no strip to drop on)"));
        expected = unchanged();
        return;
    }
    TabWidget *target = pickFrom(targets);
    const int index = pick(source->count());
    note(QStringLiteral("%1 of %2 dropped on the strip of %3%4")
             .arg(tabName(source->weTab(index)), spaceName(source), spaceName(target),
                 source->count() == 1 ? QStringLiteral(" (its last tab)") : QString()));
    pressTab(source, index);
    QPointer<WebTab> dragged = source->weTab(index);
    Kv::MainTabBar *strip = target->tabBar();
    // Beside its last tab, or onto the right half of one of its tabs.
    QPoint at;
    if (pick(2) == 0) {
        at = QPoint(strip->tabRect(strip->count() - 1).right() + 20, strip->height() / 2);
        if (strip->tabAt(at) != -1 || !strip->rect().contains(at))
            at = QPoint();
    }
    if (at.isNull()) {
        const QRect tab = strip->tabRect(pick(strip->count()));
        at = QPoint(tab.right() - 5, tab.center().y());
    }
    dragTab(source->tabBar(), strip, at);
    expected.window = target->browserWindow();
    expected.space = target;
    expected.tab = dragged;
    expected.tabGiven = true;
}

void SpaceWalkTest::pageDrop(Expected &expected)
{
    BrowserWindow *window = activeWindow();
    QList<TabWidget *> sources;
    for (TabWidget *space : allSpaces()) {
        if (tabCount(space->browserWindow()) > 1)
            sources.append(space);
    }
    TabWidget *source = pickFrom(sources);
    QList<TabWidget *> targets;
    for (TabWidget *space : spaces(window)) {
        if (space != source || space->count() > 1)
            targets.append(space);
    }
    if (targets.isEmpty()) {
        note(QStringLiteral("(no page to drop on)"));
        expected = unchanged();
        return;
    }
    TabWidget *target = pickFrom(targets);
    const int index = pick(source->count());
    Kv::TabbedWebView *page = target->weTab()->webView();
    const QPoint edges[]
        = { QPoint(10, page->height() / 2), QPoint(page->width() - 10, page->height() / 2),
              QPoint(page->width() / 2, 10), QPoint(page->width() / 2, page->height() - 10) };
    const char *const sides[] = { "left", "right", "top", "bottom" };
    const int side = pick(4);
    note(QStringLiteral("%1 of %2 dropped on the %3 edge of the page of %4")
             .arg(tabName(source->weTab(index)), spaceName(source), QLatin1String(sides[side]),
                 spaceName(target)));
    pressTab(source, index);
    QPointer<WebTab> dragged = source->weTab(index);
    // The press made it current: the page to drop on is the target's front
    // one, which a press in the same space may have changed.
    page = target->weTab()->webView();
    const QList<TabWidget *> before = spaces(window);
    dragTab(source->tabBar(), page, edges[side]);
    for (TabWidget *space : spaces(window)) {
        if (!before.contains(space))
            expected.space = space;
    }
    QVERIFY2(expected.space, "no space opened");
    expected.window = window;
    expected.tab = dragged;
    expected.tabGiven = true;
}

void SpaceWalkTest::switchToTab(Expected &expected)
{
    // A tab with a page anywhere but in front of the current space, one
    // no other tab shows (home is shown by many).
    QList<WebTab *> tabs;
    QMap<QUrl, int> shown;
    for (TabWidget *space : allSpaces()) {
        for (int i = 0; i < space->count(); ++i)
            ++shown[space->weTab(i)->url()];
    }
    for (TabWidget *space : allSpaces()) {
        for (int i = 0; i < space->count(); ++i) {
            WebTab *tab = space->weTab(i);
            if (tab && showsPage(tab) && tab != currentSpace()->weTab()
                && tab->url().scheme() == QLatin1String("http") && shown.value(tab->url()) == 1)
                tabs.append(tab);
        }
    }
    if (tabs.isEmpty()) {
        note(QStringLiteral("(no tab to switch to)"));
        expected = unchanged();
        return;
    }
    WebTab *target = pickFrom(tabs);
    TabWidget *space = currentSpace();
    note(QStringLiteral("\"Switch to tab\" from %1 to %2 of %3")
             .arg(spaceName(space), tabName(target), spaceName(target->tabWidget())));
    Kv::AddressBar *bar = space->weTab()->addressBar();
    QVERIFY(waitFor([&] { return bar->isVisible(); }));
    QTest::mouseClick(
        bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->width() / 2, bar->height() / 2));
    QVERIFY(waitFor([&] { return bar->hasFocus(); }));
    bar->selectAll();
    QTest::keyClicks(bar, target->url().path().mid(1));
    Kv::AddressBarCompleterView *list = Kv::AddressBarCompleter::view();
    Kv::AddressBarCompleterModel *rows = Kv::AddressBarCompleter::model();
    int row = -1;
    QVERIFY2(waitFor([&] {
        if (!list || !list->isVisible())
            return false;
        for (int r = 0; r < rows->rowCount(); ++r) {
            const QModelIndex index = rows->index(r, 0);
            if (index.data(Kv::AddressBarCompleterModel::OpenTabWidgetRole).value<void *>()
                    == target->tabWidget()
                && index.data(Kv::AddressBarCompleterModel::OpenTabIndexRole).toInt()
                    == target->tabIndex())
                row = r;
        }
        return row >= 0;
    }),
        "no \"Switch to tab\" row");
    for (int tries = 0; tries <= rows->rowCount() && list->currentIndex().row() != row; ++tries)
        QTest::keyClick(bar, Qt::Key_Down);
    QCOMPARE(list->currentIndex().row(), row);
    QTest::keyClick(bar, Qt::Key_Return);
    expected.window = target->tabWidget()->browserWindow();
    expected.space = target->tabWidget();
    expected.tab = target;
    expected.tabGiven = true;
    expected.keys = Keys::Page;
}

void SpaceWalkTest::closeSpaceFromMenu(Expected &expected)
{
    QList<TabWidget *> candidates;
    for (TabWidget *space : spaces(activeWindow())) {
        if (space->count() == 1)
            candidates.append(space);
    }
    TabWidget *space = pickFrom(candidates);
    note(QStringLiteral("%1 closed from the menu of its tab").arg(spaceName(space)));
    // The press of the right button reaches the space; its menu closes its
    // only tab, and the space with it.
    expected = roomOf(space);
    Kv::MainTabBar *strip = space->tabBar();
    const QPoint at = strip->tabRect(0).center();
    QWidget *under = strip->childAt(at);
    QVERIFY(under);
    const QPoint local = under->mapFrom(strip, at);
    QTest::mousePress(under, Qt::RightButton, Qt::NoModifier, local);
    QTest::mouseRelease(under, Qt::RightButton, Qt::NoModifier, local);
    bool chosen = false;
    QTimer::singleShot(0, this, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction *action : menu->actions()) {
            if (action->text() == QStringLiteral("&Close Tab")) {
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                chosen = true;
                return;
            }
        }
        menu->close();
    });
    QContextMenuEvent menuEvent(
        QContextMenuEvent::Mouse, local, under->mapToGlobal(local), Qt::NoModifier);
    QApplication::sendEvent(under, &menuEvent);
    QVERIFY2(chosen, "no \"Close Tab\" in the menu");
}

void SpaceWalkTest::splitterToEdge(Expected &expected)
{
    BrowserWindow *window = activeWindow();
    QList<QSplitterHandle *> handles;
    for (QSplitter *splitter : window->tabsSpaceSplitter()->findChildren<QSplitter *>()) {
        if (splitter->objectName() == QLatin1String("sidebar-splitter")
            || splitter->objectName() == QLatin1String("webtab-container"))
            continue;
        for (int i = 1; i < splitter->count(); ++i) {
            if (splitter->handle(i)->isVisible())
                handles.append(splitter->handle(i));
        }
    }
    if (handles.isEmpty()) {
        note(QStringLiteral("(no splitter to drag)"));
        expected = unchanged();
        return;
    }
    QSplitterHandle *handle = pickFrom(handles);
    const bool down = pick(2) == 0;
    const bool vertical = handle->orientation() == Qt::Vertical;
    note(QStringLiteral("a splitter of window %1 dragged to its %2 edge")
             .arg(windowNumber(window))
             .arg(QLatin1String(vertical ? (down ? "bottom" : "top") : (down ? "right" : "left"))));
    expected = unchanged();
    const QPoint grip = handle->mapTo(window, handle->rect().center());
    dragDivider(handle,
        vertical ? QPoint(grip.x(), down ? window->height() - 1 : 0)
                 : QPoint(down ? window->width() - 1 : 0, grip.y()));
}

void SpaceWalkTest::clickPage(Expected &expected)
{
    QList<TabWidget *> others;
    for (TabWidget *space : allSpaces()) {
        if (space != currentSpace())
            others.append(space);
    }
    TabWidget *space = pickFrom(others);
    Kv::TabbedWebView *view = space->weTab()->webView();
    // Below the link, clear of a floating button. A page shorter than that
    // is clicked on its link, which opens a tab in its space: the step is
    // over once it has.
    const QPoint at(view->width() / 3, view->height() - 30);
    const QUrl link = linkAt(view, at);
    note(QStringLiteral("click on the page of %1%2")
             .arg(spaceName(space), QLatin1String(link.isEmpty() ? "" : ", on its link")));
    QVERIFY(activate(space->browserWindow()));
    const int showing = tabsShowing(link);
    QTest::mouseClick(view->inputWidget(), Qt::LeftButton, Qt::NoModifier, at);
    expected.window = space->browserWindow();
    expected.space = space;
    expected.keys = Keys::Page;
    if (!link.isEmpty()) {
        QVERIFY2(
            waitFor([&] { return tabsShowing(link) == showing + 1; }), "its link opened no tab");
    }
}

void SpaceWalkTest::clickTab(Expected &expected)
{
    TabWidget *space = pickFrom(spaces(activeWindow()));
    const int index = pick(space->count());
    note(QStringLiteral("click on %1 in the strip of %2")
             .arg(tabName(space->weTab(index)), spaceName(space)));
    expected.window = space->browserWindow();
    expected.space = space;
    expected.tab = space->weTab(index);
    expected.tabGiven = true;
    pressTab(space, index);
}

void SpaceWalkTest::preferencesOk(Expected &expected)
{
    TabWidget *space = currentSpace();
    const int changes = pick(4);
    QStringList what;
    if (changes & ChangeLanguage)
        what.append(QStringLiteral("another language"));
    if (changes & SwitchLayout)
        what.append(
            m_toolBar ? QStringLiteral("the floating button") : QStringLiteral("the tool bars"));
    note(QStringLiteral("OK in Preferences opened from %1 of %2%3")
             .arg(tabName(space->weTab()), spaceName(space),
                 what.isEmpty() ? QString()
                                : QStringLiteral(", ") + what.join(QLatin1String(" and "))));
    expected.window = activeWindow();
    expected.space = space;
    expected.tab = space->weTab();
    expected.tabGiven = true;
    bool messageShown = false;
    okInPreferences(space, changes, &messageShown);
    if (changes & SwitchLayout)
        m_toolBar = !m_toolBar;
}

void SpaceWalkTest::backgroundPage(bool opens, Expected &expected)
{
    QList<TabWidget *> others;
    for (TabWidget *space : spaces(activeWindow())) {
        if (space != currentSpace() && showsPage(space->weTab())
            && (opens || canCloseItself(space->weTab())))
            others.append(space);
    }
    TabWidget *space = pickFrom(others);
    WebTab *tab = space->weTab();
    note(QStringLiteral("the page of %1 of %2 %3")
             .arg(tabName(tab), spaceName(space),
                 QLatin1String(opens ? "opens a tab" : "closes its tab")));
    // Whatever the page does, the person stays where they are.
    expected = unchanged();
    if (opens) {
        const QUrl url = newPage();
        const QMap<TabWidget *, int> before = tabCounts(m_windows);
        evaluate(tab->webView(), QStringLiteral("window.open('%1')").arg(url.toString()));
        QVERIFY2(waitFor([&] { return tabCounts(m_windows) != before; }), "no tab opened");
        // It shows no address until its page is there.
        QVERIFY2(waitFor([&] { return tabsShowing(url) == 1; }),
            qPrintable(QStringLiteral("%1 did not come").arg(url.toString())));
    } else {
        const QPointer<WebTab> closing = tab;
        evaluate(tab->webView(), QStringLiteral("window.close()"));
        QVERIFY2(
            waitFor([&] { return !closing || closing->tabWidget() != space; }), "the tab stays");
    }
}

void SpaceWalkTest::restoreClosedTab(Expected &expected)
{
    TabWidget *space = currentSpace();
    note(QStringLiteral("Ctrl+Shift+T in %1").arg(spaceName(space)));
    const int tabs = space->count();
    QTest::keyClick(
        QApplication::focusWidget(), Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    expected.window = activeWindow();
    expected.space = space;
    QVERIFY2(waitFor([&] { return space->count() == tabs + 1; }), "no tab restored");
}

int SpaceWalkTest::leastPressed(const QStringList &controls)
{
    const int count = controls.count();
    const int turn = m_seed / 2 * count / 3;
    int least = -1;
    for (int k = 0; k < count; ++k) {
        const int i = (k + turn) % count;
        if (least < 0 || m_pressed.value(controls.at(i)) < m_pressed.value(controls.at(least)))
            least = i;
    }
    ++m_pressed[controls.at(least)];
    return least;
}

void SpaceWalkTest::toolBarPress(Expected &expected)
{
    TabWidget *space = pickFrom(spaces(activeWindow()));
    Kv::NavigationToolBar *bar = space->navigationToolBar();
    QVERIFY(bar);
    // Every button the bar shows, those of the address bar it holds aside.
    QList<QAbstractButton *> buttons;
    QStringList names;
    for (QAbstractButton *button : bar->findChildren<QAbstractButton *>()) {
        if (!button->isVisible() || space->addressBarStack()->isAncestorOf(button))
            continue;
        buttons.append(button);
        names.append(button->objectName());
    }
    QVERIFY(!buttons.isEmpty());
    QAbstractButton *button = buttons.at(leastPressed(names));
    note(QStringLiteral("%1 on the tool bar of %2%3")
             .arg(button->toolTip(), spaceName(space),
                 QLatin1String(button->isEnabled() ? "" : " (disabled)")));
    pressControl(button, space, expected);
}

void SpaceWalkTest::floatingPress(Expected &expected)
{
    BrowserWindow *window = activeWindow();
    Kv::RootFloatingButton *root = window->floatingButton();
    // Each action button lined up on a space and fanned out over one, the
    // button following the current space or not: the four forms taken in
    // turn from one button to the next.
    const QList<Kv::FloatingButton *> buttons = root->buttons();
    QStringList forms;
    QVector<QPair<int, int>> formOf;
    for (int round = 0; round < 4; ++round) {
        for (int b = 0; b < buttons.count(); ++b) {
            const int variant = (round + b) % 4;
            formOf.append(qMakePair(b, variant));
            forms.append(QStringLiteral("%1 %2").arg(buttons.at(b)->objectName()).arg(variant));
        }
    }
    const QPair<int, int> form = formOf.at(leastPressed(forms));
    Kv::FloatingButton *button = buttons.at(form.first);
    const bool fanned = form.second & 1;
    const bool follow = !(form.second & 2);
    if (Application::instance()->floatingButtonFollowMouse() != follow) {
        Kv::Settings().setValue(QStringLiteral("Settings/floatingButtonFoloweMouse"), follow);
        Application::instance()->loadSettings();
    }

    TabWidget *target = nullptr;
    QString how;
    if (fanned) {
        // Dragged over a space, current or not, and opened there.
        target = pickFrom(spaces(window));
        root->closeButton(false);
        root->setPattern(Kv::RootFloatingButton::Floating);
        root->move(target->mapTo(window, QPoint(target->width() / 2, target->height() / 2)));
        pressAndRelease(root);
        QVERIFY(root->isExpanded());
        how = QStringLiteral("fanned out");
    } else {
        // Lined up on the current space; left on another one, when not
        // following, as that one stopped being current.
        target = follow ? currentSpace() : pickFrom(spaces(window));
        const Kv::RootFloatingButton::Pattern patterns[]
            = { Kv::RootFloatingButton::TopToolbar, Kv::RootFloatingButton::BottomToolbar,
                  Kv::RootFloatingButton::RightToolbar, Kv::RootFloatingButton::LeftToolbar };
        const char *const names[] = { "top", "bottom", "right", "left" };
        // A side where the button can be reached: a column or a row of
        // them reaches past a small space, out of the window.
        const int first = pick(4);
        for (int i = 0; i < 4; ++i) {
            const int side = (first + i) % 4;
            root->setPattern(patterns[side]);
            root->tabWidgetChanged(target, false);
            how = QStringLiteral("lined up at the ") + QLatin1String(names[side]);
            if (widgetUnderMiddle(button) == button)
                break;
        }
    }
    note(QStringLiteral("%1 on the floating button %2 over %3, %4")
             .arg(button->toolTip(), how, spaceName(target),
                 QLatin1String(follow ? "following" : "not following")));
    QVERIFY(waitFor([&] {
        return button->isVisible() && !button->testAttribute(Qt::WA_TransparentForMouseEvents);
    }));
    QVERIFY(window->floatingButtonTarget() == target);
    if (widgetUnderMiddle(button) != button) {
        note(QStringLiteral("(the button lies out of reach)"));
        expected = unchanged();
        return;
    }
    pressControl(button, target, expected);
}

void SpaceWalkTest::historyPress(Expected &expected)
{
    BrowserWindow *window = activeWindow();
    QList<TabWidget *> candidates;
    for (TabWidget *space : spaces(window)) {
        if (!isApplicationTab(space->weTab()))
            candidates.append(space);
    }
    TabWidget *space = pickFrom(candidates);
    WebTab *front = space->weTab();
    QVERIFY(waitFor([&] { return !front->webView()->isLoading(); }));
    // Back, Forward or Home, those that take the tab to an empty page or
    // away from one first, each in turn.
    QWebEngineHistory *history = front->webView()->history();
    const QUrl blank(QStringLiteral("about:blank"));
    const bool empty = isEmptyTab(front);
    const auto crosses = [&](const QUrl &url) { return (url == blank) != empty; };
    QStringList actions { QStringLiteral("home") };
    if (history->canGoBack() && crosses(history->backItem().url()))
        actions.prepend(QStringLiteral("back"));
    if (history->canGoForward() && crosses(history->forwardItem().url()))
        actions.prepend(QStringLiteral("forward"));
    QStringList keys;
    for (const QString &action : qAsConst(actions))
        keys.append(QStringLiteral("history ") + action);
    const QString action = actions.at(leastPressed(keys));
    if (action == QLatin1String("home"))
        m_emptyHome = !empty;

    QAbstractButton *button = nullptr;
    if (m_toolBar) {
        Kv::NavigationToolBar *bar = space->navigationToolBar();
        QVERIFY(bar);
        button = bar->findChild<QAbstractButton *>(QStringLiteral("navigation-button-") + action);
        QVERIFY(button);
        note(QStringLiteral("%1 on the tool bar of %2").arg(button->toolTip(), spaceName(space)));
    } else {
        // Dragged over the space, current or not, and opened there.
        Kv::RootFloatingButton *root = window->floatingButton();
        QVERIFY(root);
        root->closeButton(false);
        root->setPattern(Kv::RootFloatingButton::Floating);
        root->move(space->mapTo(window, QPoint(space->width() / 2, space->height() / 2)));
        pressAndRelease(root);
        QVERIFY(root->isExpanded());
        button = root->button(QStringLiteral("fbutton-")
            + (action == QLatin1String("forward") ? QStringLiteral("next") : action));
        QVERIFY(button);
        note(QStringLiteral("%1 on the floating button fanned out over %2")
                 .arg(button->toolTip(), spaceName(space)));
        QVERIFY(waitFor([&] {
            return button->isVisible() && !button->testAttribute(Qt::WA_TransparentForMouseEvents);
        }));
        QVERIFY(window->floatingButtonTarget() == space);
    }
    if (widgetUnderMiddle(button) != button) {
        m_emptyHome.reset();
        note(QStringLiteral("(the button lies out of reach)"));
        expected = unchanged();
        return;
    }
    pressControl(button, space, expected);
}

void SpaceWalkTest::addressBarPress(Expected &expected)
{
    BrowserWindow *window = activeWindow();
    QList<TabWidget *> candidates;
    for (TabWidget *space : spaces(window)) {
        if (!isApplicationTab(space->weTab()))
            candidates.append(space);
    }
    TabWidget *space = pickFrom(candidates);
    const QPointer<WebTab> front = space->weTab();
    Kv::AddressBar *bar = front->addressBar();
    Kv::TabbedWebView *view = front->webView();
    QVERIFY(waitFor([&] { return !view->isLoading() && bar->isVisible(); }));
    // Reload, Stop and Go taken in turn. Stop needs a page on its way,
    // which leaves an address behind: a tab that never had one reloads.
    int form = leastPressed({ QStringLiteral("reload"), QStringLiteral("stop"),
        QStringLiteral("go") });
    if (form == 1 && front->url().isEmpty())
        form = 0;
    const QUrl before = front->url();
    const bool empty = isEmptyTab(front);
    const QString tab = tabName(front);
    expected.window = window;
    expected.space = space;
    expected.tab = front;
    expected.tabGiven = true;
    expected.keys = Keys::FrontTab;
    // Reload and Stop are one button, named after what it shows.
    QAbstractButton *reload
        = bar->findChild<QAbstractButton *>(QStringLiteral("addressbar-button-reload"));
    if (!reload)
        reload = bar->findChild<QAbstractButton *>(QStringLiteral("addressbar-button-stop"));
    QVERIFY(reload);
    if (widgetUnderMiddle(reload) != reload) {
        note(QStringLiteral("(the address bar of %1 lies out of reach)").arg(spaceName(space)));
        expected = unchanged();
        return;
    }

    if (form == 0) {
        note(QStringLiteral("Reload in the address bar of %1 of %2").arg(tab, spaceName(space)));
        QSignalSpy loads(view, &QWebEngineView::loadFinished);
        pressAndRelease(reload);
        // An empty page has nothing to load again: the engine may not even
        // start.
        QVERIFY2(empty || waitForSignalCount(loads, 1), "no page reloaded");
        expected.effect = [front, before, tab] {
            if (front && front->url() != before)
                return QStringLiteral("%1 shows %2, not %3")
                    .arg(tab, front->url().toString(), before.toString());
            return QString();
        };
    } else if (form == 1) {
        // The tab's page goes by itself to one that does not come.
        const QUrl slow = newPage();
        note(QStringLiteral("Stop in the address bar of %1 of %2, on its way to %3")
                 .arg(tab, spaceName(space), slow.path()));
        m_server.hold(slow.path().toLatin1());
        view->load(slow);
        QAbstractButton *stop = nullptr;
        QVERIFY2(waitFor([&] {
            stop = bar->findChild<QAbstractButton *>(QStringLiteral("addressbar-button-stop"));
            return stop && view->isLoading() && m_server.hasRequest(slow.path().toLatin1());
        }),
            "the page did not start on its way");
        pressAndRelease(stop);
        const bool stopped = waitFor([&] { return !view->isLoading(); });
        m_server.release(slow.path().toLatin1());
        QVERIFY2(stopped, "the load goes on");
        expected.effect = [front, before, tab] {
            if (front && front->url() != before)
                return QStringLiteral("%1 shows %2, not %3")
                    .arg(tab, front->url().toString(), before.toString());
            return QString();
        };
    } else {
        // An address typed into the bar, then Go: every other one an empty
        // page's, which keeps the keys in the bar.
        const bool typesBlank = m_goPresses++ % 2 == 1;
        const QUrl typed = typesBlank ? QUrl(QStringLiteral("about:blank")) : newPage();
        note(QStringLiteral("%1 typed in the address bar of %2 of %3, then Go")
                 .arg(typesBlank ? typed.toString() : typed.path(), tab, spaceName(space)));
        QVERIFY(activate(window));
        QTest::mouseClick(
            bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->width() / 3, bar->height() / 2));
        QVERIFY2(waitFor([&] { return bar->hasFocus(); }), "the address bar has no keys");
        bar->selectAll();
        QTest::keyClicks(bar, typed.toString());
        QAbstractButton *go
            = bar->findChild<QAbstractButton *>(QStringLiteral("addressbar-button-go"));
        QVERIFY(go);
        QVERIFY2(waitFor([&] { return go->isVisible(); }), "no Go in the address bar");
        if (widgetUnderMiddle(go) != go) {
            note(QStringLiteral("(Go lies out of reach in a bar of %1 px)").arg(bar->width()));
            expected.keys = Keys::AddressBar;
            return;
        }
        pressAndRelease(go);
        expected.keys = typesBlank ? Keys::AddressBar : Keys::Page;
        expected.effect = [front, typed, tab] {
            if (front && front->url() != typed)
                return QStringLiteral("%1 shows %2, not %3")
                    .arg(tab, front->url().toString(), typed.toString());
            return QString();
        };
    }
}

void SpaceWalkTest::pressControl(QAbstractButton *button, TabWidget *space, Expected &expected)
{
    BrowserWindow *window = space->browserWindow();
    QVERIFY2(widgetUnderMiddle(button) == button, "something lies over the control");
    const QPointer<WebTab> front = space->weTab();
    QVERIFY(front);
    const QString name = button->objectName();
    const auto is = [&name](const char *action) {
        return name.endsWith(QLatin1Char('-') + QLatin1String(action));
    };
    expected.window = window;
    expected.space = space;
    expected.tab = front;
    expected.tabGiven = true;
    // The keys go to the front tab, and follow it where Home, Back or
    // Forward takes it: into its address bar on an empty page, into the page
    // from there.
    expected.keys = Keys::FrontTab;

    // The person looks at the page before pressing: what the control is to
    // do is known once it has come (its title, its place in the history).
    Kv::TabbedWebView *view = front->webView();
    QVERIFY(waitFor([&] { return !view->isLoading(); }));
    QWebEngineHistory *history = view->history();
    QUrl goesTo;
    if (is("back") && button->isEnabled() && history->canGoBack())
        goesTo = history->backItem().url();
    else if ((is("forward") || is("next")) && button->isEnabled() && history->canGoForward())
        goesTo = history->forwardItem().url();
    else if (is("home")) {
        // Every other Home goes to an empty home page.
        const bool empty = m_emptyHome ? *m_emptyHome : m_homePresses % 2 == 0;
        ++m_homePresses;
        m_emptyHome.reset();
        space->setHomeUrl(empty ? QStringLiteral("about:blank")
                                : m_server.url(QStringLiteral("/home")).toString());
        goesTo = space->homeUrl();
    }
    // Said of a step that takes a tab to an empty page or away from one.
    const QUrl blank(QStringLiteral("about:blank"));
    QString across;
    if (goesTo == blank && !isEmptyTab(front))
        across = QStringLiteral("to an empty page");
    else if (goesTo.isValid() && goesTo != blank && isEmptyTab(front))
        across = QStringLiteral("from an empty page");
    if (!across.isEmpty()) {
        m_steps.last() += QStringLiteral(" (%1)").arg(across);
        if (qEnvironmentVariableIsSet("KELVRA_SPACE_WALK_LOG"))
            qInfo().noquote() << QStringLiteral("  (%1)").arg(across);
    }
    const QUrl page = view->url();
    const bool offered = !page.isEmpty() && !view->title().isEmpty();
    const int tabs = space->count();
    const QList<BrowserWindow *> windowsBefore = Application::instance()->windows();

    QStringList added;
    QObject spy;
    connect(Application::instance()->bookmarks(), &Kv::Bookmarks::bookmarkAdded, &spy,
        [&added](Kv::BookmarkItem *item) { added.append(item->url().toString()); });
    DialogOk ok(QStringLiteral("bookmarks-add-dialog"));

    pressAndRelease(button);

    if (goesTo.isValid()) {
        const QString tab = tabName(front);
        expected.effect = [front, goesTo, tab, this] {
            if (!front)
                return QStringLiteral("%1 went").arg(tab);
            if (front->url() != goesTo) {
                return QStringLiteral("%1 of %2 shows %3, not %4")
                    .arg(tab, spaceName(front->tabWidget()), front->url().toString(),
                        goesTo.toString());
            }
            return QString();
        };
    } else if (is("add-bookmark")) {
        // The box holds the page of the space pressed in; its OK stores it.
        const QStringList stored = added;
        const QStringList wanted = offered ? QStringList { page.toString() } : QStringList();
        const int boxes = ok.answered();
        expected.effect = [stored, wanted, boxes] {
            if (stored == wanted)
                return QString();
            return QStringLiteral("the bookmarks added are [%1], not [%2] (%3 boxes came)")
                .arg(stored.join(QLatin1String(", ")), wanted.join(QLatin1String(", ")))
                .arg(boxes);
        };
    } else if (is("view-bookmarks") || is("view-history")) {
        // The manager opens in the space pressed in and has the keys; it
        // is closed again with Ctrl+W.
        QVERIFY2(waitFor([&] { return space->count() == tabs + 1; }),
            qPrintable(
                QStringLiteral("no manager opened in %1\n%2").arg(spaceName(space), walked())));
        Expected opened;
        opened.window = window;
        opened.space = space;
        opened.tab = space->weTab();
        opened.tabGiven = true;
        QVERIFY(isApplicationTab(opened.tab));
        QString broken;
        if (!waitFor([&] { return (broken = brokenRule(opened)).isEmpty(); }, 8000))
            QFAIL(qPrintable(QStringLiteral("%1\n%2").arg(broken, walked())));
        const QPointer<WebTab> manager = opened.tab;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
        QVERIFY2(waitFor([&] { return !manager; }), "the manager stays");
        expected.keys = Keys::FrontTab;
        expected.tabGiven = false;
    } else if (is("new-tab")) {
        expected.keys = Keys::AddressBar;
        expected.tabGiven = false;
        expected.effect = [space = QPointer<TabWidget>(space), tabs] {
            return space && space->count() == tabs + 1 ? QString()
                                                       : QStringLiteral("no tab opened");
        };
    } else if (is("new-window")) {
        // The person looks at the new window, closes it and comes back.
        QPointer<BrowserWindow> opened;
        QVERIFY2(waitFor([&] {
            for (BrowserWindow *other : Application::instance()->windows()) {
                if (!windowsBefore.contains(other))
                    opened = other;
            }
            return opened && opened->isActiveWindow();
        }),
            "no new window came to the front");
        opened->close();
        QVERIFY(waitFor([&] { return !opened; }));
        QVERIFY(activate(window));
    }
}

SpaceWalkTest::Expected SpaceWalkTest::roomOf(TabWidget *space)
{
    // The space goes while it is the person's (Ctrl+W acts on the current
    // space; a press on its tab makes it so): a space that takes its room
    // takes over.
    Expected expected;
    expected.window = space->browserWindow();
    expected.roomTaker = true;
    expected.room = QRect(space->mapToGlobal(QPoint()), space->size());
    return expected;
}

SpaceWalkTest::Expected SpaceWalkTest::unchanged()
{
    Expected expected;
    expected.window = activeWindow();
    expected.space = currentSpace();
    expected.keys = Keys::Unchanged;
    expected.focus = QApplication::focusWidget();
    return expected;
}

// The rule.

QString SpaceWalkTest::brokenRule(const Expected &expected) const
{
    BrowserWindow *window = expected.window;
    if (!window)
        return QStringLiteral("the window the person is in went away");
    BrowserWindow *active = qobject_cast<BrowserWindow *>(QApplication::activeWindow());
    if (active != window) {
        return QStringLiteral("window %1 is to be active, but %2 is")
            .arg(windowNumber(window))
            .arg(active ? QStringLiteral("window %1").arg(windowNumber(active))
                        : QStringLiteral("no browser window"));
    }
    TabWidget *space = expected.space;
    if (expected.roomTaker) {
        // Clear of the handles and paddings around the room.
        const QRect room = expected.room.adjusted(20, 20, -20, -20);
        QList<TabWidget *> takers;
        for (TabWidget *candidate : spaces(window)) {
            const QRect rect(candidate->mapToGlobal(QPoint()), candidate->size());
            if (candidate->isVisible() && rect.intersects(room))
                takers.append(candidate);
        }
        if (takers.isEmpty())
            return QStringLiteral("no space took the room of the space that went");
        space = takers.contains(window->tabWidget()) ? window->tabWidget() : takers.first();
    }
    if (!space)
        return QStringLiteral("the space to be current went away");
    TabWidget *current = window->tabWidget();
    if (current != space) {
        return QStringLiteral("%1 is to be current, but %2 is")
            .arg(spaceName(space), current ? spaceName(current) : QStringLiteral("none"));
    }
    // (a) One the person can see, as large as its strip and bars need with
    // some page below them, and marked as current.
    QWidget *cell = space->parentWidget();
    WebTab *shown = space->weTab();
    QWidget *page = shown ? static_cast<QWidget *>(shown->webView()) : nullptr;
    if (shown && space->application(shown))
        page = space->application(shown);
    if (!space->isVisible() || cell->width() < cell->minimumSizeHint().width()
        || cell->height() < cell->minimumSizeHint().height() || !page || page->width() < 40
        || page->height() < 40) {
        return QStringLiteral("the current %1 is %2x%3 px%4, its page %5x%6")
            .arg(spaceName(space))
            .arg(space->width())
            .arg(space->height())
            .arg(QLatin1String(space->isVisible() ? "" : ", hidden"))
            .arg(page ? page->width() : 0)
            .arg(page ? page->height() : 0);
    }
    for (TabWidget *other : spaces(window)) {
        const bool bordered = !other->parentWidget()->styleSheet().isEmpty();
        if (bordered != (other == space))
            return QStringLiteral("the border is %1 %2")
                .arg(QLatin1String(bordered ? "on" : "not on"), spaceName(other));
    }
    WebTab *front = space->weTab();
    if (!front)
        return QStringLiteral("%1 shows no tab").arg(spaceName(space));
    if (expected.tabGiven && front != expected.tab) {
        return QStringLiteral("%1 is in front of %2, not %3")
            .arg(tabName(front), spaceName(space), tabName(expected.tab));
    }

    // (b) The keys.
    QWidget *focus = QApplication::focusWidget();
    const auto inside = [focus](QWidget *widget) {
        return widget && focus && (focus == widget || widget->isAncestorOf(focus));
    };
    QWidget *view = front->webView();
    QWidget *bar = front->addressBar();
    bool right = false;
    QString where;
    switch (expected.keys) {
    case Keys::Unchanged:
        right = focus && focus == expected.focus;
        where = QStringLiteral("where they were");
        break;
    case Keys::Page:
        right = inside(view);
        where = QStringLiteral("the page of ") + tabName(front);
        break;
    case Keys::AddressBar:
        right = inside(bar);
        where = QStringLiteral("the address bar of ") + tabName(front);
        break;
    case Keys::FrontTab:
        if (isApplicationTab(front)) {
            right = inside(space->application(front));
            where = tabName(front);
        } else if (isEmptyTab(front)) {
            right = inside(bar);
            where = QStringLiteral("the address bar of ") + tabName(front);
        } else {
            right = inside(view);
            where = QStringLiteral("the page of ") + tabName(front);
        }
        break;
    }
    if (!right) {
        return QStringLiteral("the keys are to be in %1 of %2, but are in %3")
            .arg(where, spaceName(space), focusDescription());
    }
    // (e) What a pressed control did.
    return expected.effect ? expected.effect() : QString();
}

void SpaceWalkTest::note(const QString &text)
{
    m_steps.append(text);
    if (qEnvironmentVariableIsSet("KELVRA_SPACE_WALK_LOG"))
        qInfo().noquote() << QStringLiteral("step %1: %2").arg(m_steps.count()).arg(text);
}

QString SpaceWalkTest::walked() const
{
    QString text = QStringLiteral("seed %1, %2 steps so far:\n").arg(m_seed).arg(m_steps.count());
    for (int i = 0; i < m_steps.count(); ++i)
        text += QStringLiteral("  %1. %2\n").arg(i + 1).arg(m_steps.at(i));
    text += QStringLiteral("replay: KELVRA_SPACE_WALK=\"%1 %2\"").arg(m_seed).arg(m_steps.count());
    return text;
}

// Names and helpers.

BrowserWindow *SpaceWalkTest::activeWindow() const
{
    auto *active = qobject_cast<BrowserWindow *>(QApplication::activeWindow());
    for (const QPointer<BrowserWindow> &window : m_windows) {
        if (window && window == active)
            return window;
    }
    return nullptr;
}

QList<TabWidget *> SpaceWalkTest::spaces(BrowserWindow *window) const
{
    QList<TabWidget *> list;
    for (int i = 0; window && i < window->tabsSpaceSplitter()->count(); ++i)
        list.append(window->tabsSpaceSplitter()->tabWidget(i));
    return list;
}

QList<TabWidget *> SpaceWalkTest::allSpaces() const
{
    QList<TabWidget *> list;
    for (const QPointer<BrowserWindow> &window : m_windows)
        list += spaces(window);
    return list;
}

int SpaceWalkTest::windowNumber(BrowserWindow *window) const
{
    for (int i = 0; i < m_windows.count(); ++i) {
        if (m_windows.at(i) == window)
            return i + 1;
    }
    return 0;
}

QString SpaceWalkTest::spaceName(TabWidget *space) const
{
    BrowserWindow *window = space ? space->browserWindow() : nullptr;
    if (!window)
        return QStringLiteral("a space that went");
    const TabsSpaceSplitter::TabsSpaceInfo info = window->tabsSpaceSplitter()->tabsSpaceInfo(space);
    if (!info.column)
        return QStringLiteral("a space that left window %1").arg(windowNumber(window));
    return QStringLiteral("space %1,%2 of window %3")
        .arg(info.x + 1)
        .arg(info.y + 1)
        .arg(windowNumber(window));
}

QString SpaceWalkTest::tabName(WebTab *tab) const
{
    if (!tab)
        return QStringLiteral("a tab that went");
    QString what;
    if (isApplicationTab(tab))
        what = QString::fromLatin1(tab->tabWidget()->application(tab)->metaObject()->className());
    else if (isEmptyTab(tab))
        what = QStringLiteral("empty");
    else if (tab->url().scheme() == QLatin1String("view-source"))
        what = QStringLiteral("source of ") + tab->url().path();
    else
        what = tab->url().path();
    return QStringLiteral("tab %1 (%2)").arg(tab->tabIndex() + 1).arg(what);
}

QString SpaceWalkTest::focusDescription() const
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return QStringLiteral("no widget");
    QString text = QString::fromLatin1(focus->metaObject()->className());
    for (TabWidget *space : allSpaces()) {
        if (!space->isAncestorOf(focus) && !space->parentWidget()->isAncestorOf(focus))
            continue;
        for (int i = 0; i < space->count(); ++i) {
            WebTab *tab = space->weTab(i);
            if (tab->isAncestorOf(focus) || focus == tab->addressBar()
                || tab->addressBar()->isAncestorOf(focus))
                return text + QStringLiteral(" in ") + tabName(tab) + QStringLiteral(" of ")
                    + spaceName(space);
        }
        return text + QStringLiteral(" of ") + spaceName(space);
    }
    for (const QPointer<BrowserWindow> &window : m_windows) {
        if (window && window->isAncestorOf(focus))
            return text + QStringLiteral(" of window %1").arg(windowNumber(window));
    }
    return text + QStringLiteral(" outside the browser windows");
}

bool SpaceWalkTest::isApplicationTab(WebTab *tab)
{
    return tab && tab->tabWidget() && tab->tabWidget()->application(tab);
}

bool SpaceWalkTest::isEmptyTab(WebTab *tab)
{
    if (!tab || isApplicationTab(tab))
        return false;
    // A page on its way (one a page opened, say) names itself only once it
    // commits: until then its tab shows no address, but it is not empty.
    const QUrl url = tab->url();
    if (url == QUrl(QStringLiteral("about:blank")))
        return true;
    return url.isEmpty() && !tab->webView()->isLoading();
}

bool SpaceWalkTest::showsPage(WebTab *tab)
{
    return tab && !isApplicationTab(tab) && tab->url().scheme() == QLatin1String("http")
        && !tab->webView()->isLoading();
}

bool SpaceWalkTest::pageCame(WebTab *tab)
{
    // A page asked for, but not started yet, is loading nothing: the view
    // shows another page, or none, until the engine gets to it. Every page
    // of the walk's is titled after its path.
    Kv::TabbedWebView *view = tab->webView();
    const QUrl url = tab->url();
    return tab->isRestored() && !isApplicationTab(tab) && url.scheme() == QLatin1String("http")
        && !view->isLoading() && view->url() == url && view->title() == url.path().mid(1);
}

WebTab *SpaceWalkTest::pageOnItsWay() const
{
    for (TabWidget *space : allSpaces()) {
        for (int i = 0; i < space->count(); ++i) {
            WebTab *tab = space->weTab(i);
            if (!tab->isRestored() || isApplicationTab(tab))
                continue;
            // A page that a page opened shows no address while it loads.
            if (tab->webView()->isLoading()
                || (tab->url().scheme() == QLatin1String("http") && !pageCame(tab)))
                return tab;
        }
    }
    return nullptr;
}

int SpaceWalkTest::tabsShowing(const QUrl &url) const
{
    int count = 0;
    for (TabWidget *space : allSpaces()) {
        for (int i = 0; i < space->count(); ++i)
            count += space->weTab(i)->url() == url && pageCame(space->weTab(i));
    }
    return count;
}

QUrl SpaceWalkTest::linkAt(Kv::TabbedWebView *view, const QPoint &at)
{
    const QPointF inPage = QPointF(at) / view->zoomFactor();
    return QUrl(evaluate(view,
        QStringLiteral("(function(e) { e = e && e.closest('a'); return e ? e.href : ''; })"
                       "(document.elementFromPoint(%1, %2))")
            .arg(inPage.x())
            .arg(inPage.y()))
                    .toString());
}

int SpaceWalkTest::tabCount(BrowserWindow *window)
{
    int count = 0;
    for (int i = 0; window && i < window->tabsSpaceSplitter()->count(); ++i)
        count += window->tabsSpaceSplitter()->tabWidget(i)->count();
    return count;
}

QUrl SpaceWalkTest::newPage()
{
    // Each page its own address, so that "Switch to tab" finds one tab; its
    // link opens the next page in a new tab, and it notes the keys it gets.
    const QByteArray path = "/page" + QByteArray::number(++m_pages);
    const QByteArray child = "/page" + QByteArray::number(++m_pages);
    for (const QByteArray &route : { path, child }) {
        m_server.setRoute(route,
            "<html><head><title>" + route.mid(1)
                + "</title><style>body { margin: 0 } a { position: absolute;"
                  " display: block; left: 0; top: 0; width: 300px; height: 100px }</style>"
                  "<script>window.keys = ''; addEventListener('keydown', function(e) {"
                  " keys += e.key; }); window.clicks = 0; addEventListener('click',"
                  " function() { ++clicks; }, true);</script></head><body><a href='"
                + child + "' target='_blank'>" + child.mid(1) + "</a></body></html>");
    }
    return m_server.url(QString::fromLatin1(path));
}

void SpaceWalkTest::loadPage(WebTab *tab)
{
    QVERIFY(loadAndWait(tab->webView(), newPage()));
}

bool SpaceWalkTest::activate(BrowserWindow *window)
{
    if (window->isActiveWindow())
        return true;
    window->raise();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

KV_WEB_TEST_MAIN(SpaceWalkTest)
#include "tst_spacewalk.moc"
