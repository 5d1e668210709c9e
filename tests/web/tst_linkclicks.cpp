#include "addressbar/addressbar.h"
#include "app/restoredata.h"
#include "app/restoremanager.h"
#include "web/tabbedwebview.h"
#include "web/webpage.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/tabsspacesplitter.h"
#include "window/tabwidget.h"

#include "httpserver.h"
#include "webtestapp.h"

#include <QtTest/qtestspontaneevent.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QShortcutEvent>
#include <QSignalSpy>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <functional>

namespace {

// The page of many links: link i lies at the left, 18 px below link i - 1,
// and opens /l/i. Right of the links lies nothing but the page.
constexpr int linkCount = 40;
constexpr int linkSpacing = 18;
constexpr int linkWidth = 200;

// The roads by which a person closes the tab of a page, and its space or
// window with it where it is their only tab.
enum CloseRoad {
    // The close button of the tab in the strip, clicked.
    CloseButton,
    // A middle click on the tab in the strip.
    TabMiddleClick,
    // "Close Tab" chosen in the tab's menu.
    TabMenuClose,
    // The window closed as a window manager closes it (its title bar's
    // button, Alt+F4).
    WindowManagerClose,
};

QString closeRoadName(int road)
{
    switch (road) {
    case CloseButton:
        return QStringLiteral("the tab's close button clicked");
    case TabMiddleClick:
        return QStringLiteral("a middle click on the tab");
    case TabMenuClose:
        return QStringLiteral("Close Tab chosen in the tab's menu");
    case WindowManagerClose:
        return QStringLiteral("the window closed as a window manager does");
    }
    return QString();
}

// One gesture of the pointer over that page, as the window system delivers
// it. A link of -1 is the empty page right of the link row.
struct Gesture
{
    enum Kind {
        Click,
        // Press, release, double click, release: two clicks, as the window
        // system gives them.
        DoubleClick,
        // Pressed on a link, released at `other` after a move: opens nothing.
        ReleaseElsewhere,
        Move,
        // `other` wheel steps down, over link `link`.
        Wheel,
        // The key A typed, where the keys are.
        Key,
        // A key of the window's or the application's: `other` with
        // `modifiers`, typed where the keys are.
        WindowKey,
        // Ctrl+Tab, the key A and Ctrl+Shift+Tab: to the next tab, if there
        // is one, a key to its page and back.
        TabTrip,
        // The page's tab, space or window closed by the road `other`.
        Close,
    };
    Kind kind = Click;
    Qt::MouseButton button = Qt::NoButton;
    Qt::KeyboardModifiers modifiers;
    int link = 0;
    int other = -1;

    // Whether the gesture asks for the link in a new tab.
    bool opensLink() const
    {
        return link >= 0
            && (button == Qt::MiddleButton
                || (button == Qt::LeftButton && (modifiers & Qt::ControlModifier)));
    }
    QString describe() const
    {
        const auto where = [](int link) {
            return link < 0 ? QStringLiteral("beside the links")
                            : QStringLiteral("on link %1").arg(link);
        };
        const QString who = button == Qt::MiddleButton ? QStringLiteral("middle")
            : (modifiers & Qt::ControlModifier)        ? QStringLiteral("ctrl+left")
                                                       : QStringLiteral("left");
        switch (kind) {
        case Click:
            return QStringLiteral("%1 click %2").arg(who, where(link));
        case DoubleClick:
            return QStringLiteral("%1 double click %2").arg(who, where(link));
        case ReleaseElsewhere:
            return QStringLiteral("%1 press %2, release %3").arg(who, where(link), where(other));
        case Move:
            return QStringLiteral("move %1, %2 px right").arg(where(link)).arg(other);
        case Wheel:
            return QStringLiteral("%1 wheel steps down %2").arg(other).arg(where(link));
        case Key:
            return QStringLiteral("key A");
        case WindowKey:
            return QKeySequence(other | int(modifiers)).toString(QKeySequence::PortableText);
        case TabTrip:
            return QStringLiteral("Ctrl+Tab, key A, Ctrl+Shift+Tab");
        case Close:
            return closeRoadName(other);
        }
        return QString();
    }
};

// Where the page of a row lies.
enum class Place {
    // The first tab of the test's window.
    Tab,
    // The same, with a tab left of it whose page notes the keys it gets.
    BesideATab,
    // The only tab of a window of its own.
    OnlyTabOfWindow,
    // The only tab of a space of its own, right of the window's first.
    OnlyTabOfSpace,
};

// What keeps the page busy while the input comes.
enum class Busy {
    // Nothing: the input comes at once, before the page answers.
    No,
    // A script that runs 300 ms at a time, again and again.
    InBursts,
    // A script that does not end until the test lets it.
    Endless,
};

// What a burst of input with keys of the window's leaves, as it would on an
// idle page: tabs by the path of their page, "new" for a new empty tab.
struct Outcome
{
    // The tabs of the page's space, left to right; none when the space went.
    QStringList tabs;
    QString current;
    // The page that gets the typed key A; the page of the row never gets it
    // when it is another.
    QString keysIn;
    // What the window and the application did, in order: a tab that
    // opened, a shortcut that acted, a tab shown.
    QStringList order;
    // A link the page opens itself once its script has ended.
    QString lateLink;
};

// Notes, in order, the shortcuts that act and the tabs that open and show
// in a space. Shortcut keys it is given are noted but do nothing.
class OrderLog : public QObject
{
public:
    OrderLog(Kv::TabWidget *space, const QList<QKeySequence> &inert)
        : m_space(space)
        , m_inert(inert)
    {
        qApp->installEventFilter(this);
        // A new tab's page is named once it is asked for.
        connect(space, &Kv::TabWidget::tabInserted, this, [this](int index) {
            m_entries.append({ QStringLiteral("tab "), m_space->webTab(index), QString() });
        });
        connect(space, &Kv::TabWidget::currentChanged, this, [this](int index) {
            m_entries.append({ QStringLiteral("show "), m_space->webTab(index), QString() });
        });
    }
    ~OrderLog() override { qApp->removeEventFilter(this); }

    // The path of a tab's page, "new" for an empty tab.
    static QString name(Kv::WebTab *tab)
    {
        const QString path = tab ? tab->url().path() : QString();
        return path.startsWith(QLatin1Char('/')) ? path : QStringLiteral("new");
    }

    QStringList entries() const
    {
        noteNames();
        QStringList entries;
        for (const Entry &entry : m_entries) {
            if (!entry.words.startsWith(QLatin1String("key ")))
                entries << entry.words
                        + (entry.lastName.isEmpty() ? QStringLiteral("(gone)") : entry.lastName);
            else
                entries << entry.words;
        }
        return entries;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A window that closes takes its tabs along.
        if (event->type() == QEvent::Close)
            noteNames();
        if (event->type() != QEvent::Shortcut
            || !(qobject_cast<QAction *>(watched) || qobject_cast<QShortcut *>(watched))) {
            return false;
        }
        const QKeySequence key = static_cast<QShortcutEvent *>(event)->key();
        m_entries.append({ QStringLiteral("key ") + key.toString(QKeySequence::PortableText),
            QPointer<Kv::WebTab>(), QString() });
        return m_inert.contains(key);
    }

private:
    // An entry's words and the tab it names, if any, by the name the tab
    // last had: a tab entry whose tab went before it was named says so.
    struct Entry
    {
        QString words;
        QPointer<Kv::WebTab> tab;
        QString lastName;
    };
    void noteNames() const
    {
        for (Entry &entry : m_entries) {
            if (entry.tab)
                entry.lastName = name(entry.tab);
        }
    }
    mutable QVector<Entry> m_entries;
    QPointer<Kv::TabWidget> m_space;
    QList<QKeySequence> m_inert;
};

// The view's own input, each on a page of a tab in a browser window.
enum class Input {
    BackButton,
    ForwardButton,
    CtrlM,
    CtrlDown,
    CtrlUp,
    Wheel,
    EscapeInFullScreen,
    DeleteInAField,
    ViewSource,
};

// Counts the pointer moves at given points that the view hands to the page's
// widget itself: the window system's own come marked as its own.
class PassedMoves : public QObject
{
public:
    PassedMoves(QWidget *widget, const QVector<QPoint> &points)
        : m_points(points)
    {
        widget->installEventFilter(this);
    }

    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseMove && !event->spontaneous()
            && m_points.contains(static_cast<QMouseEvent *>(event)->pos())) {
            ++count;
        }
        return false;
    }

private:
    QVector<QPoint> m_points;
};

// Closes a window as the window system does when a window manager closes it
// (its title bar's button, Alt+F4): the close comes to the window's native
// window, and from there to the widget. Posted, it comes after the input
// posted before it, as the window system's would.
void postWindowManagerClose(QWidget *window)
{
    QCoreApplication::postEvent(window->windowHandle(), new QCloseEvent);
}

// Loads a page that notes the pointer's last move (as "lastMove") in a view
// and waits until the page takes pointer input, the test's alone.
bool loadForInput(Kv::WebView *view, const QUrl &url)
{
    if (!loadAndWait(view, url))
        return false;
    const auto input = [view] { return view->inputWidget(); };
    if (!waitFor([&] { return input() != view; }))
        return false;
    // The window system's pointer goes off the page, and the test's moves
    // are its own: the window system sends a move from where its pointer is
    // whenever it gets to it, also after the moves posted here, and the last
    // move the page saw would then be that one.
    QWidget *window = view->window();
    const QRect screen = window->screen()->geometry().adjusted(2, 2, -2, -2);
    QPoint away = window->mapToGlobal(QPoint(2, 2));
    for (const QPoint &corner :
        { screen.bottomRight(), screen.bottomLeft(), screen.topRight(), screen.topLeft() }) {
        if (!window->frameGeometry().contains(corner)) {
            away = corner;
            break;
        }
    }
    if (view->rect().contains(view->mapFromGlobal(away)))
        return false;
    QCursor::setPos(away);
    if (!waitFor([&] { return !input()->underMouse(); }))
        return false;
    // The page drops input until it is ready for it; the move it last had
    // tells when, and that nothing of the test's is still on its way.
    int x = linkWidth + 60;
    return waitFor([&] {
        x ^= 1;
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 3),
            QPointF(input()->mapToGlobal(QPoint(x, 3))), Qt::NoButton, Qt::NoButton,
            Qt::NoModifier);
        QCoreApplication::sendEvent(input(), &move);
        return evaluate(view, QStringLiteral("lastMove")).toString()
            == QStringLiteral("%1,3").arg(x);
    });
}

// Keeps a page busy 300 ms at a time, again and again, from the moment it
// gets the script: input that comes after the script waits for the page.
const QString busyInBursts
    = QStringLiteral("(function() { var burst = function() { var end = Date.now() + 300;"
                     " while (Date.now() < end) {} }; setInterval(burst, 10); burst(); })();");

// The roads by which a person quits the browser.
enum QuitRoad {
    // Its last window closed as a window manager closes it.
    LastWindowClosed,
    // Quit chosen in the menu while the keys are in the address bar.
    MenuQuit,
};

// In the browser of quitAfterAClick(): a middle click on link 4 of a busy
// page, and at once the road out. False, with a warning, where the browser
// did not get so far.
bool clickThenQuit(Kv::Application *app, QuitRoad road, const QUrl &page)
{
    Kv::BrowserWindow *window = app->getWindow();
    if (!window
        || !waitFor(
            [window] { return window->windowHandle() && window->windowHandle()->isExposed(); },
            60000)) {
        qWarning("The browser's window did not show");
        return false;
    }
    Kv::WebTab *tab = window->tabWidget()->webTab(0);
    Kv::TabbedWebView *view = tab ? tab->webView() : nullptr;
    if (!view || !loadForInput(view, page)) {
        qWarning("The page of links did not take input");
        return false;
    }
    // Waits for the busy page as long as it takes.
    if (auto *keyWait = view->findChild<QTimer *>(QStringLiteral("webview-heldkeytimer")))
        keyWait->setInterval(600000);
    view->page()->runJavaScript(busyInBursts);
    if (road == MenuQuit) {
        // The keys are in the address bar, where the page's holding of its
        // input never sees a key. Set there, not taken from the test's own
        // window: the window of a process that took the keys keeps them
        // from the windows of processes before it, which ask with older
        // times, even once it has gone.
        QWidget *keys = tab->addressBar();
        keys->setFocus();
        if (window->focusWidget() != keys) {
            qWarning("The address bar did not take the keys");
            return false;
        }
    }
    QWidget *input = view->inputWidget();
    const QPoint at(linkWidth / 2, 4 * linkSpacing + 8);
    for (QEvent::Type type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease }) {
        QCoreApplication::postEvent(input,
            new QMouseEvent(type, at, input->mapTo(window, at), input->mapToGlobal(at),
                Qt::MiddleButton,
                type == QEvent::MouseButtonPress ? Qt::MiddleButton : Qt::NoButton,
                Qt::NoModifier));
    }
    // The road out is posted after the click: it comes while the click
    // waits for the page, which answers after its script.
    switch (road) {
    case LastWindowClosed:
        postWindowManagerClose(window);
        break;
    case MenuQuit: {
        QAction *quit = window->tabWidget()->action(QStringLiteral("Quit"));
        if (!quit) {
            qWarning("The menu has no Quit");
            return false;
        }
        QMetaObject::invokeMethod(quit, &QAction::trigger, Qt::QueuedConnection);
        break;
    }
    }
    return true;
}

// The browser as a child of the test, in the profile its environment names:
// it quits by the road right after a click on a link of a busy page.
int quitAfterAClick(QuitRoad road, const QUrl &page)
{
    TestApplication browser({}, TestApplication::MapHostsToLoopback);
    if (browser.isClosing())
        return 2;
    Kv::Application *app = browser.app();
    QTimer::singleShot(0, app, [app, road, page] {
        if (!clickThenQuit(app, road, page))
            QCoreApplication::exit(3);
    });
    return app->exec();
}

} // namespace

Q_DECLARE_METATYPE(Input)
Q_DECLARE_METATYPE(Gesture)
Q_DECLARE_METATYPE(Place)
Q_DECLARE_METATYPE(Busy)
Q_DECLARE_METATYPE(Outcome)

// Input on a page in a browser window. Links clicked with the middle button
// or with Ctrl open in a new tab, once: the view opens them, and the page
// never sees the click to open them again. The mouse's back and forward
// buttons, the view's keys, the wheel, full screen, the view's Delete and
// the page's source do what the user asked of them.
class LinkClicksTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void click_data();
    void click();
    void releaseOnAnotherLinkOpensNothing();
    void releaseDuringThePressHitTest();
    void viewInput_data();
    void viewInput();
    void fastClicks_data();
    void fastClicks();
    void generatedRoads_data();
    void generatedRoads();
    void laterInputWaits_data();
    void laterInputWaits();
    void slowAnswer_data();
    void slowAnswer();
    void pageGoesWhileAClickWaits_data();
    void pageGoesWhileAClickWaits();
    void quitAfterAClick_data();
    void quitAfterAClick();

private:
    // The space of the test's window, whichever window or space is current.
    Kv::TabWidget *tabs() const
    {
        return m_space ? m_space.data() : Kv::Application::instance()->getWindow()->tabWidget();
    }
    Kv::TabbedWebView *view() const { return m_tab->webView(); }
    QWidget *input() const { return m_tab->webView()->inputWidget(); }
    QVariant pageValue(const QString &script) const { return evaluate(view(), script); }
    // A wheel step down at the middle of the page, as the window system
    // delivers it.
    void wheelStep();

    static QPoint linkPoint(int link, int row)
    {
        return QPoint(link >= 0 ? linkWidth / 2 : linkWidth + 50, row * linkSpacing + 8);
    }
    // Loads the page of many links in the first tab and waits until the
    // page takes pointer input.
    bool loadManyLinks();
    // Keeps the page of many links busy until the server answers "/busy".
    bool makeBusy();
    // A key of the window's waits behind a click as long as its page may
    // still answer: only one whose page never answers stops waiting. The
    // page answers slower than that while many tabs open on a busy machine;
    // the view's own timer and its interval are given back to be restored.
    void keysWaitForAnswers(QPointer<QTimer> &timer, int &interval);
    // Posts a gesture's events to the view's input widget at once, as the
    // window system hands over input that came in quick succession.
    void post(const Gesture &gesture);
    void postMouse(QEvent::Type type, const QPoint &pos, Qt::MouseButton button,
        Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
    // Posts a key's press and release to the window of the page, which
    // gives them to its widget with the keys when it gets to them, and
    // tries the key's shortcut first, as with the window system's keys.
    void postKey(int key, Qt::KeyboardModifiers modifiers, const QString &text = QString());
    // Closes the page's tab, space or window by a road of a person's, right
    // after the input posted before.
    void postClose(CloseRoad road);
    // Runs the gestures in one burst and checks what came of them: one
    // background tab per click on a link, in the order of the clicks, and
    // each other press at the page. `posted` runs once all events are
    // posted, before anything is checked.
    void checkBurst(const QVector<Gesture> &gestures, const QString &road,
        const std::function<void()> &posted = {});
    // Runs the gestures in one burst and checks that they leave what they
    // would on an idle page.
    void checkOutcome(
        const QVector<Gesture> &gestures, const Outcome &outcome, const QString &road, Busy busy);
    // The keys a page noted, in order.
    static QStringList keysOf(Kv::WebTab *tab);

    HttpServer m_server;
    QPointer<Kv::TabWidget> m_space;
    Kv::WebTab *m_tab = nullptr;
    int m_wheelLines = 0;
};

void LinkClicksTest::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.setRoute("/links",
        "<html><head><title>Links</title><style>body { margin: 0 } a { position: absolute;"
        " display: block; left: 0; width: 300px; height: 100px }</style></head><body>"
        "<a href='/next' style='top: 0'>next</a><a href='/other' style='top: 150px'>other</a>"
        "</body></html>");
    // The page notes the presses and keys it gets, in order, and the
    // pointer's moves.
    QByteArray many = "<html><head><title>Many</title><style>body { margin: 0; height: 5000px }"
                      " a { position: absolute; display: block; left: 0; width: "
        + QByteArray::number(linkWidth)
        + "px; height: 16px }</style><script>"
          "window.presses = []; window.lastMove = ''; window.moves = [];"
          "addEventListener('mousedown', function(e) {"
          " presses.push(e.button + '@' + e.clientX + ',' + e.clientY); });"
          "addEventListener('keydown', function(e) { presses.push('key ' + e.key); });"
          "addEventListener('mousemove', function(e) {"
          " lastMove = e.clientX + ',' + e.clientY; moves.push(lastMove); });"
          "</script></head><body>";
    for (int link = 0; link < linkCount; ++link) {
        many += "<a href='/l/" + QByteArray::number(link)
            + "' style='top: " + QByteArray::number(link * linkSpacing) + "px'>link "
            + QByteArray::number(link) + "</a>";
    }
    m_server.setRoute("/many", many + "</body></html>");
    m_server.setRoute("/input",
        "<html><head><title>Input</title><style>body { margin: 0; height: 5000px }"
        " #field { position: fixed; left: 10px; top: 10px }"
        " #full { position: fixed; left: 10px; top: 60px; width: 300px; height: 100px }</style>"
        "<script>window.wheelDeltas = []; window.moved = false;"
        "addEventListener('wheel', function(e) { wheelDeltas.push(e.deltaY); });"
        "addEventListener('mousemove', function() { moved = true; });</script>"
        "</head><body><input id='field' value='abc'>"
        "<button id='full' onclick='document.documentElement.requestFullscreen()'>full</button>"
        "</body></html>");
    m_server.setRoute("/beside",
        "<html><head><title>Beside</title><script>window.presses = []; window.lastMove = '';"
        "addEventListener('keydown', function(e) { presses.push('key ' + e.key); });"
        "addEventListener('mousemove', function(e) { lastMove = e.clientX + ',' + e.clientY; });"
        "</script></head><body>beside</body></html>");
    m_wheelLines = QApplication::wheelScrollLines();
    QVERIFY(waitFor(
        [this] { return Kv::Application::instance()->getWindow() && tabs()->count() == 1; }));
    m_space = tabs();
    m_tab = tabs()->webTab(0);
    QWidget *window = m_tab->window();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

void LinkClicksTest::init()
{
    tabs()->setCurrentIndex(0);
    QVERIFY(loadAndWait(m_tab->webView(), m_server.url(QStringLiteral("/links"))));
    QVERIFY(waitFor([this] { return input() != m_tab->webView(); }));
}

void LinkClicksTest::cleanup()
{
    QApplication::setWheelScrollLines(m_wheelLines);
    QWebEnginePage *page = view()->page();
    page->setAudioMuted(false);
    if (view()->QWebEngineView::page() != page) {
        page->triggerAction(QWebEnginePage::ExitFullScreen);
        QVERIFY(waitFor([&] { return view()->QWebEngineView::page() == page; }));
    }
    QWidget *window = m_tab->window();
    if (!window->isActiveWindow()) {
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
    }
    // A tab a page opened itself may lie left of the page's.
    for (int i = tabs()->count() - 1; i >= 0; --i) {
        if (tabs()->webTab(i) != m_tab)
            tabs()->closeTab(i);
    }
    QTest::qWait(50);
}

void LinkClicksTest::click_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("newTab");
    QTest::addColumn<bool>("selected");

    QTest::newRow("middle") << int(Qt::MiddleButton) << int(Qt::NoModifier) << true << false;
    QTest::newRow("shift middle") << int(Qt::MiddleButton) << int(Qt::ShiftModifier) << true
                                  << true;
    QTest::newRow("ctrl") << int(Qt::LeftButton) << int(Qt::ControlModifier) << true << false;
    QTest::newRow("ctrl shift") << int(Qt::LeftButton)
                                << int(Qt::ControlModifier | Qt::ShiftModifier) << true << true;
    QTest::newRow("plain") << int(Qt::LeftButton) << int(Qt::NoModifier) << false << false;
}

void LinkClicksTest::click()
{
    QFETCH(int, button);
    QFETCH(int, modifiers);
    QFETCH(bool, newTab);
    QFETCH(bool, selected);

    const QUrl page = m_server.url(QStringLiteral("/links"));
    const QUrl next = m_server.url(QStringLiteral("/next"));
    const QPoint pos(100, 50);
    QTest::mouseMove(input(), pos);
    QTest::mouseClick(input(), Qt::MouseButton(button), Qt::KeyboardModifiers(modifiers), pos);

    if (newTab) {
        QVERIFY(waitFor([this] { return tabs()->count() > 1; }));
        QVERIFY(waitFor([&] { return tabs()->webTab(1)->url() == next; }));
        QCOMPARE(tabs()->currentIndex(), selected ? 1 : 0);
    } else {
        QVERIFY(waitFor([&] { return m_tab->webView()->url() == next; }));
    }
    // Time for a second tab or a navigation of the page, if either came.
    QTest::qWait(1500);
    QCOMPARE(tabs()->count(), newTab ? 2 : 1);
    QCOMPARE(m_tab->webView()->url(), newTab ? page : next);
}

void LinkClicksTest::releaseOnAnotherLinkOpensNothing()
{
    QTest::mouseMove(input(), QPoint(100, 50));
    QTest::mousePress(input(), Qt::MiddleButton, Qt::KeyboardModifiers(), QPoint(100, 50));
    QTest::mouseMove(input(), QPoint(100, 200));
    QTest::mouseRelease(input(), Qt::MiddleButton, Qt::KeyboardModifiers(), QPoint(100, 200));
    QTest::qWait(1500);
    QCOMPARE(tabs()->count(), 1);
    QCOMPARE(m_tab->webView()->url(), m_server.url(QStringLiteral("/links")));
}

void LinkClicksTest::releaseDuringThePressHitTest()
{
    // A quick click: the release is already queued when the press waits for
    // the page, and is handled during that wait.
    const QPointF pos(100, 50);
    const QPointF global = input()->mapToGlobal(pos.toPoint());
    QTest::mouseMove(input(), pos.toPoint());
    QCoreApplication::postEvent(input(),
        new QMouseEvent(QEvent::MouseButtonRelease, pos, pos, global, Qt::MiddleButton,
            Qt::NoButton, Qt::NoModifier));
    QMouseEvent press(QEvent::MouseButtonPress, pos, pos, global, Qt::MiddleButton,
        Qt::MiddleButton, Qt::NoModifier);
    QCoreApplication::sendEvent(input(), &press);

    QVERIFY(waitFor([this] { return tabs()->count() > 1; }));
    QVERIFY(waitFor([this] { return tabs()->webTab(1)->url().path() == QLatin1String("/next"); }));
    QTest::qWait(1500);
    QCOMPARE(tabs()->count(), 2);
    QCOMPARE(m_tab->webView()->url(), m_server.url(QStringLiteral("/links")));
}

void LinkClicksTest::wheelStep()
{
    const QPointF centre(input()->width() / 2, input()->height() / 2);
    QWheelEvent event(centre, QPointF(input()->mapToGlobal(centre.toPoint())), QPoint(),
        QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // As the toolkit's test functions send input: sendEvent() would take the
    // event for one the program made itself.
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(input(), &event);
}

void LinkClicksTest::viewInput_data()
{
    QTest::addColumn<Input>("action");
    // The lines a wheel step scrolls, as set in the system or the browser.
    QTest::addColumn<int>("lines");
    QTest::newRow("mouse back button") << Input::BackButton << 0;
    QTest::newRow("mouse forward button") << Input::ForwardButton << 0;
    QTest::newRow("Ctrl+M") << Input::CtrlM << 0;
    QTest::newRow("Ctrl+Down") << Input::CtrlDown << 0;
    QTest::newRow("Ctrl+Up") << Input::CtrlUp << 0;
    QTest::newRow("wheel with one line a step") << Input::Wheel << 1;
    QTest::newRow("wheel with two lines a step") << Input::Wheel << 2;
    QTest::newRow("wheel with four lines a step") << Input::Wheel << 4;
    QTest::newRow("wheel with six lines a step") << Input::Wheel << 6;
    QTest::newRow("Escape in full screen") << Input::EscapeInFullScreen << 0;
    QTest::newRow("Delete in a field") << Input::DeleteInAField << 0;
    QTest::newRow("view source") << Input::ViewSource << 0;
}

void LinkClicksTest::viewInput()
{
    QFETCH(Input, action);
    QFETCH(int, lines);

    const QUrl page = m_server.url(QStringLiteral("/input"));
    QVERIFY(loadAndWait(view(), page));
    QVERIFY(waitFor([this] { return input() != view(); }));
    input()->setFocus();
    QTest::mouseMove(input(), QPoint(400, 300));
    auto path = [this] { return view()->url().path(); };
    auto scrollY = [this] { return pageValue(QStringLiteral("window.scrollY")).toInt(); };
    auto key = [this](Qt::Key key) { QTest::keyClick(input(), key, Qt::ControlModifier); };

    switch (action) {
    case Input::BackButton:
    case Input::ForwardButton:
        QVERIFY(loadAndWait(view(), m_server.url(QStringLiteral("/next"))));
        if (action == Input::ForwardButton) {
            view()->back();
            QVERIFY(waitFor([&] { return path() == QLatin1String("/input"); }));
            QVERIFY(waitFor([this] { return input() != view(); }));
        }
        QTest::mouseClick(input(), action == Input::BackButton ? Qt::BackButton : Qt::ForwardButton,
            Qt::NoModifier, QPoint(400, 300));
        QVERIFY(waitFor([&] {
            return path() == QLatin1String(action == Input::BackButton ? "/input" : "/next");
        }));
        break;
    case Input::CtrlM:
        // The page leaves the key alone; the view toggles the page's sound.
        QVERIFY(!view()->page()->isAudioMuted());
        key(Qt::Key_M);
        QVERIFY(waitFor([this] { return view()->page()->isAudioMuted(); }));
        key(Qt::Key_M);
        QVERIFY(waitFor([this] { return !view()->page()->isAudioMuted(); }));
        break;
    case Input::CtrlDown:
        key(Qt::Key_Down);
        QVERIFY(waitFor([&] { return scrollY() == view()->height(); }));
        break;
    case Input::CtrlUp:
        pageValue(QStringLiteral("window.scrollTo(0, 2000)"));
        QCOMPARE(scrollY(), 2000);
        key(Qt::Key_Up);
        QVERIFY(waitFor([&] { return scrollY() == 2000 - view()->height(); }));
        break;
    case Input::Wheel: {
        // The engine scrolls three lines a step; another count asked of the
        // system scales each step by its share of three, a part of a step
        // included.
        // The page drops input until it is ready for it; a pointer move
        // tells when, and the steps after it come one by one.
        int x = 400;
        QVERIFY(waitFor([&] {
            QTest::mouseMove(input(), QPoint(x ^= 1, 300));
            return pageValue(QStringLiteral("moved")).toBool();
        }));
        const auto deltas = [this] { return pageValue(QStringLiteral("wheelDeltas")).toList(); };
        QApplication::setWheelScrollLines(3);
        wheelStep();
        QVERIFY(waitFor([&] { return deltas().size() == 1; }));
        const double threeLines = deltas().at(0).toDouble();
        QVERIFY(threeLines > 0);
        QApplication::setWheelScrollLines(lines);
        wheelStep();
        QVERIFY(waitFor([&] { return deltas().size() == 2; }));
        // Within a pixel: the page gets whole pixels.
        const double expected = threeLines * lines / 3;
        QVERIFY2(qAbs(deltas().at(1).toDouble() - expected) <= 1,
            qPrintable(QStringLiteral("%1 for %2").arg(deltas().at(1).toDouble()).arg(expected)));
        break;
    }
    case Input::EscapeInFullScreen: {
        // Only a real click lets a page ask for full screen; the page then
        // shows in a view of its own over the whole screen.
        Kv::WebPage *shown = view()->page();
        const auto inFullScreen = [shown] {
            return shown
                ->executeJavaScript(QStringLiteral("document.fullscreenElement !== null"),
                    QWebEngineScript::MainWorld, 5000)
                .toBool();
        };
        const auto fullScreenView = [shown]() -> QWebEngineView * {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *other = qobject_cast<QWebEngineView *>(widget);
                if (other && other->isVisible() && other->page() == shown)
                    return other;
            }
            return nullptr;
        };
        QTest::mouseClick(input(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
        QVERIFY(waitFor([&] { return fullScreenView(); }));
        QPointer<QWebEngineView> fullScreen = fullScreenView();
        QVERIFY(waitFor([&] { return inFullScreen(); }));
        fullScreen->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(fullScreen));
        QVERIFY(waitFor([&] { return fullScreen->focusProxy(); }));

        // Escape as the user presses it there.
        QTest::keyClick(fullScreen->focusProxy(), Qt::Key_Escape);
        QVERIFY(waitFor([&] { return fullScreen.isNull(); }));
        QCOMPARE(view()->QWebEngineView::page(), shown);
        QVERIFY(waitFor([&] { return !inFullScreen(); }));
        break;
    }
    case Input::DeleteInAField:
        pageValue(QStringLiteral("var f = document.getElementById('field');"
                                 "f.focus(); f.setSelectionRange(1, 1);"));
        QVERIFY(QMetaObject::invokeMethod(view(), "editDelet"));
        QVERIFY(waitFor([this] {
            return pageValue(QStringLiteral("document.getElementById('field').value"))
                == QLatin1String("ac");
        }));
        break;
    case Input::ViewSource:
        key(Qt::Key_U);
        QVERIFY(waitFor([this] { return tabs()->count() == 2; }));
        QVERIFY(waitFor([&] {
            return tabs()->webTab(1)->url()
                == QUrl(QStringLiteral("view-source:") + page.toString());
        }));
        QCOMPARE(tabs()->currentIndex(), 1);
        QCOMPARE(m_tab->webView()->url(), page);
        break;
    }
}

bool LinkClicksTest::loadManyLinks()
{
    return loadForInput(view(), m_server.url(QStringLiteral("/many")));
}

void LinkClicksTest::postMouse(QEvent::Type type, const QPoint &pos, Qt::MouseButton button,
    Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    QWidget *widget = input();
    QCoreApplication::postEvent(widget,
        new QMouseEvent(type, pos, widget->mapTo(widget->window(), pos), widget->mapToGlobal(pos),
            button, buttons, modifiers));
}

void LinkClicksTest::post(const Gesture &gesture)
{
    const QPoint at = linkPoint(gesture.link, qAbs(gesture.link));
    const Qt::MouseButton button = gesture.button;
    const Qt::KeyboardModifiers modifiers = gesture.modifiers;
    switch (gesture.kind) {
    case Gesture::Click:
        postMouse(QEvent::MouseButtonPress, at, button, button, modifiers);
        postMouse(QEvent::MouseButtonRelease, at, button, Qt::NoButton, modifiers);
        break;
    case Gesture::DoubleClick:
        postMouse(QEvent::MouseButtonPress, at, button, button, modifiers);
        postMouse(QEvent::MouseButtonRelease, at, button, Qt::NoButton, modifiers);
        postMouse(QEvent::MouseButtonDblClick, at, button, button, modifiers);
        postMouse(QEvent::MouseButtonRelease, at, button, Qt::NoButton, modifiers);
        break;
    case Gesture::ReleaseElsewhere: {
        const QPoint to = linkPoint(gesture.other, qAbs(gesture.other));
        postMouse(QEvent::MouseButtonPress, at, button, button, modifiers);
        postMouse(QEvent::MouseMove, to, Qt::NoButton, button, modifiers);
        postMouse(QEvent::MouseButtonRelease, to, button, Qt::NoButton, modifiers);
        break;
    }
    case Gesture::Move:
        postMouse(QEvent::MouseMove, at + QPoint(gesture.other, 0), Qt::NoButton, Qt::NoButton,
            modifiers);
        break;
    case Gesture::Wheel:
        for (int step = 0; step < gesture.other; ++step) {
            QWidget *widget = input();
            QCoreApplication::postEvent(widget,
                new QWheelEvent(QPointF(at), QPointF(widget->mapToGlobal(at)), QPoint(),
                    QPoint(0, -120), Qt::NoButton, modifiers, Qt::NoScrollPhase, false));
        }
        break;
    case Gesture::Key:
        postKey(Qt::Key_A, modifiers, QStringLiteral("a"));
        break;
    case Gesture::WindowKey:
        postKey(gesture.other, modifiers);
        break;
    case Gesture::TabTrip:
        postKey(Qt::Key_Tab, Qt::ControlModifier);
        postKey(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        postKey(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        break;
    case Gesture::Close:
        postClose(CloseRoad(gesture.other));
        break;
    }
}

void LinkClicksTest::postClose(CloseRoad road)
{
    Kv::TabWidget *space = m_tab->tabWidget();
    Kv::MainTabBar *strip = space->tabBar();
    const int index = space->indexOf(m_tab);
    const auto postTo = [](QWidget *widget, QEvent::Type type, const QPoint &pos,
                            Qt::MouseButton button, Qt::MouseButtons buttons) {
        QCoreApplication::postEvent(widget,
            new QMouseEvent(type, pos, widget->mapTo(widget->window(), pos),
                widget->mapToGlobal(pos), button, buttons, Qt::NoModifier));
    };
    // A click the window gives to whatever lies at the point when it gets
    // to it, as with the window system's.
    const auto clickAt = [](QWidget *widget, const QPoint &pos, Qt::MouseButton button) {
        QWidget *window = widget->window();
        const QPoint at = widget->mapTo(window, pos);
        for (QEvent::Type type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease }) {
            QCoreApplication::postEvent(window->windowHandle(),
                new QMouseEvent(type, at, at, window->mapToGlobal(at), button,
                    type == QEvent::MouseButtonPress ? button : Qt::NoButton, Qt::NoModifier));
        }
    };
    switch (road) {
    case CloseButton: {
        QWidget *button = strip->tabButton(index, strip->closeButtonPosition());
        QVERIFY2(button && button->isVisible(), "the page's tab shows no close button");
        clickAt(button, button->rect().center(), Qt::LeftButton);
        break;
    }
    case TabMiddleClick:
        clickAt(strip, strip->tabRect(index).center(), Qt::MiddleButton);
        break;
    case TabMenuClose: {
        const QPoint tab = strip->tabRect(index).center();
        QWidget *under = strip->childAt(tab);
        QVERIFY(under);
        const QPoint at = under->mapFrom(strip, tab);
        postTo(under, QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
        postTo(under, QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
        QCoreApplication::postEvent(under,
            new QContextMenuEvent(
                QContextMenuEvent::Mouse, at, under->mapToGlobal(at), Qt::NoModifier));
        // The menu runs a loop of its own: the entry is chosen from there.
        auto *choose = new QTimer(this);
        connect(choose, &QTimer::timeout, choose, [choose] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            choose->deleteLater();
            for (QAction *action : menu->actions()) {
                if (action->text() == QStringLiteral("&Close Tab")) {
                    menu->setActiveAction(action);
                    QTest::keyClick(menu, Qt::Key_Return);
                    return;
                }
            }
            qWarning("The tab's menu has no \"Close Tab\"");
            menu->close();
        });
        choose->start(5);
        break;
    }
    case WindowManagerClose:
        postWindowManagerClose(m_tab->window());
        break;
    }
}

void LinkClicksTest::postKey(int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    QWindow *window = input()->window()->windowHandle();
    QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, key, modifiers, text));
    QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyRelease, key, modifiers, text));
}

void LinkClicksTest::checkBurst(
    const QVector<Gesture> &gestures, const QString &road, const std::function<void()> &posted)
{
    Kv::TabWidget *space = m_tab->tabWidget();
    const int tabsBefore = space->count();
    QStringList expectedTabs;
    QStringList expectedPresses;
    // What the window does, in order: each tab that opens, each shortcut
    // that acts, each step away from the page and back.
    QStringList expectedOrder;
    bool tripped = false;
    for (const Gesture &gesture : gestures) {
        const QPoint at = linkPoint(gesture.link, qAbs(gesture.link));
        const QString press = QStringLiteral("%1@%2,%3")
                                  .arg(gesture.button == Qt::MiddleButton ? 1 : 0)
                                  .arg(at.x())
                                  .arg(at.y());
        const QString path = QStringLiteral("/l/%1").arg(gesture.link);
        switch (gesture.kind) {
        case Gesture::Click:
            if (gesture.opensLink()) {
                expectedTabs << path;
                expectedOrder << QStringLiteral("tab ") + path;
            } else {
                expectedPresses << press;
            }
            break;
        case Gesture::DoubleClick:
            expectedTabs << path << path;
            expectedOrder << QStringLiteral("tab ") + path << QStringLiteral("tab ") + path;
            break;
        case Gesture::Key:
            expectedPresses << QStringLiteral("key a");
            break;
        case Gesture::WindowKey:
            expectedOrder << QStringLiteral("key ") + gesture.describe();
            break;
        case Gesture::TabTrip:
            // With no other tab to go to, the key is the page's.
            tripped = true;
            if (tabsBefore + expectedTabs.size() > 1)
                expectedOrder << QStringLiteral("show elsewhere") << QStringLiteral("show here");
            else
                expectedPresses << QStringLiteral("key a");
            break;
        case Gesture::ReleaseElsewhere:
        case Gesture::Move:
        case Gesture::Wheel:
        case Gesture::Close:
            break;
        }
    }

    OrderLog log(space, {});
    const QString here = OrderLog::name(m_tab);
    const auto order = [&] {
        QStringList entries;
        for (QString entry : log.entries()) {
            if (entry.startsWith(QLatin1String("show ")))
                entry = entry == QLatin1String("show ") + here ? QStringLiteral("show here")
                                                               : QStringLiteral("show elsewhere");
            entries << entry;
        }
        return entries;
    };
    const auto opened = [space] {
        QStringList paths;
        for (int i = 0; i < space->count(); ++i) {
            const QString path = space->webTab(i)->url().path();
            if (path.startsWith(QLatin1String("/l/")))
                paths << path;
        }
        return paths;
    };

    for (const Gesture &gesture : gestures)
        post(gesture);
    // A last move after everything: once the page has it, every click
    // before it has been decided, and the page has had all input it gets.
    const QPoint last(linkWidth + 77, 5);
    postMouse(QEvent::MouseMove, last, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    const QString lastMove = QStringLiteral("%1,%2").arg(last.x()).arg(last.y());
    if (posted)
        posted();
    const auto report = [&] {
        return QStringLiteral("%1\nopened %2 tabs: %3\nexpected %4: %5\nthe window did: %6\n"
                              "expected: %7")
            .arg(road)
            .arg(space->count() - tabsBefore)
            .arg(opened().join(QLatin1Char(' ')))
            .arg(expectedTabs.size())
            .arg(expectedTabs.join(QLatin1Char(' ')), order().join(QStringLiteral(", ")),
                expectedOrder.join(QStringLiteral(", ")));
    };
    // Each click waits for the page, which answers slower while the tabs
    // opened before it load.
    const int settle = 120000;
    QVERIFY2(waitFor([&] { return pageValue(QStringLiteral("lastMove")) == lastMove; }, settle),
        qPrintable(report()
            + QStringLiteral("\nthe page's last pointer move: %1 (its last moves: %2; the pointer"
                             " at %3,%4)")
                  .arg(pageValue(QStringLiteral("lastMove")).toString(),
                      pageValue(QStringLiteral("moves.slice(-8).join(' ')")).toString())
                  .arg(input()->mapFromGlobal(QCursor::pos()).x())
                  .arg(input()->mapFromGlobal(QCursor::pos()).y())));

    // The tabs are all there by now; their pages may still be on their way.
    QVERIFY2(space->count() == tabsBefore + expectedTabs.size(), qPrintable(report()));
    QVERIFY2(order() == expectedOrder, qPrintable(report()));
    // Background tabs open after the last one, unless another tab was shown
    // meanwhile: then the order in which they opened tells.
    if (!tripped)
        QVERIFY2(waitFor([&] { return opened() == expectedTabs; }, settle), qPrintable(report()));
    QCOMPARE(m_tab->webView()->url(), m_server.url(QStringLiteral("/many")));
    QCOMPARE(space->currentIndex(), space->indexOf(m_tab));
    const QStringList presses = pageValue(QStringLiteral("presses")).toStringList();
    QVERIFY2(presses == expectedPresses,
        qPrintable(QStringLiteral("%1\nthe page had the presses %2\nexpected %3")
                       .arg(road, presses.join(QLatin1Char(' ')),
                           expectedPresses.join(QLatin1Char(' ')))));
}

void LinkClicksTest::fastClicks_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("modifiers");
    // Tab spaces side by side in the window, and tabs open before.
    QTest::addColumn<int>("spaces");
    QTest::addColumn<int>("tabsOpen");

    const int middle = Qt::MiddleButton;
    const int left = Qt::LeftButton;
    const int ctrl = Qt::ControlModifier;
    QTest::newRow("middle clicks") << middle << 0 << 1 << 0;
    QTest::newRow("ctrl clicks") << left << ctrl << 1 << 0;
    QTest::newRow("ctrl clicks beside 20 tabs") << left << ctrl << 1 << 20;
    QTest::newRow("middle clicks in one of two spaces") << middle << 0 << 2 << 0;
    QTest::newRow("ctrl clicks in one of two spaces") << left << ctrl << 2 << 0;
}

void LinkClicksTest::fastClicks()
{
    QFETCH(int, button);
    QFETCH(int, modifiers);
    QFETCH(int, spaces);
    QFETCH(int, tabsOpen);

    Kv::BrowserWindow *window = Kv::Application::instance()->getWindow();
    Kv::TabWidget *space = m_tab->tabWidget();
    QPointer<Kv::TabWidget> second;
    if (spaces == 2) {
        second
            = window->tabsSpaceSplitter()->createNewTabsSpace(Kv::TabsSpaceSplitter::Right, space);
        QVERIFY(second);
    }
    for (int i = 0; i < tabsOpen; ++i) {
        space->addView(
            Kv::LoadRequest(QUrl(QStringLiteral("about:blank"))), Kv::Application::AppendAtEnd);
    }
    QVERIFY(loadManyLinks());

    // Twenty links in a row, one click each.
    const int links = 20;
    QVERIFY(linkPoint(links, links).y() < input()->height());
    QVector<Gesture> gestures;
    for (int link = 0; link < links; ++link) {
        gestures.append(
            { Gesture::Click, Qt::MouseButton(button), Qt::KeyboardModifiers(modifiers), link });
    }
    checkBurst(gestures, QString::fromLatin1(QTest::currentDataTag()));

    if (second)
        window->tabsSpaceSplitter()->removeTabsSpace(second);
    QVERIFY(waitFor([&] { return second.isNull(); }));
}

void LinkClicksTest::generatedRoads_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : { 1u, 2u, 3u, 4u })
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
}

void LinkClicksTest::generatedRoads()
{
    QFETCH(quint32, seed);
    QVERIFY(loadManyLinks());
    QPointer<QTimer> wait;
    int interval = 0;
    const auto restore = qScopeGuard([&] {
        if (wait)
            wait->setInterval(interval);
    });
    keysWaitForAnswers(wait, interval);
    input()->setFocus();
    QVERIFY(waitFor([this] { return input()->hasFocus(); }));

    // Clicks with the middle button, with Ctrl and plain ones, on links and
    // beside them, double clicks, releases away from the press, moves, keys
    // for the page, a shortcut of the window's and steps to the next tab and
    // back with a key typed there, all in one burst.
    QRandomGenerator random(seed);
    const int links = qMin(linkCount, (input()->height() - linkSpacing) / linkSpacing);
    const auto place = [&] { return random.bounded(6) == 0 ? -1 : random.bounded(links); };
    QVector<Gesture> gestures;
    QStringList steps;
    for (int step = 0; step < 24; ++step) {
        Gesture gesture;
        const int kind = random.bounded(13);
        gesture.kind = kind < 6 ? Gesture::Click
            : kind < 7          ? Gesture::DoubleClick
            : kind < 8          ? Gesture::ReleaseElsewhere
            : kind < 10         ? Gesture::Move
            : kind < 11         ? Gesture::Key
            : kind < 12         ? Gesture::WindowKey
                                : Gesture::TabTrip;
        const int how = random.bounded(5);
        gesture.button = how < 2 ? Qt::MiddleButton : Qt::LeftButton;
        gesture.modifiers = how < 4 && how >= 1 ? Qt::ControlModifier : Qt::NoModifier;
        gesture.link = place();
        switch (gesture.kind) {
        case Gesture::Click:
            // A plain click on a link would leave the page.
            if (gesture.link >= 0 && gesture.button == Qt::LeftButton)
                gesture.modifiers = Qt::ControlModifier;
            break;
        case Gesture::DoubleClick:
            gesture.button = Qt::MiddleButton;
            gesture.link = random.bounded(links);
            break;
        case Gesture::ReleaseElsewhere:
            if (gesture.button == Qt::LeftButton)
                gesture.modifiers = Qt::ControlModifier;
            gesture.link = random.bounded(links);
            do {
                gesture.other = place();
            } while (gesture.other == gesture.link);
            break;
        case Gesture::Move:
            gesture.button = Qt::NoButton;
            gesture.modifiers = Qt::NoModifier;
            gesture.other = random.bounded(30);
            break;
        case Gesture::Key:
        case Gesture::TabTrip:
            gesture.button = Qt::NoButton;
            gesture.modifiers = Qt::NoModifier;
            break;
        case Gesture::WindowKey:
            // Fits the spaces to the window: nothing that the page's input
            // would tell.
            gesture.button = Qt::NoButton;
            gesture.modifiers = Qt::NoModifier;
            gesture.other = Qt::Key_F10;
            break;
        case Gesture::Wheel:
        case Gesture::Close:
            break;
        }
        gestures.append(gesture);
        steps << gesture.describe();
    }
    checkBurst(gestures,
        QStringLiteral("seed %1, steps:\n  %2").arg(seed).arg(steps.join(QStringLiteral("\n  "))));
}

void LinkClicksTest::laterInputWaits_data()
{
    QTest::addColumn<QVector<Gesture>>("gestures");
    QTest::addColumn<Place>("place");
    QTest::addColumn<Busy>("busy");
    // Rows with keys of the window's or a close say what they leave; the
    // others are checked click by click.
    QTest::addColumn<Outcome>("outcome");

    QVector<Gesture> middleClicks;
    QVector<Gesture> ctrlClicks;
    for (int link = 0; link < 10; ++link) {
        middleClicks.append({ Gesture::Click, Qt::MiddleButton, Qt::NoModifier, link });
        ctrlClicks.append({ Gesture::Click, Qt::LeftButton, Qt::ControlModifier, link });
    }
    const Gesture wheel { Gesture::Wheel, Qt::NoButton, Qt::NoModifier, 5, 5 };
    const Gesture key { Gesture::Key, Qt::NoButton, Qt::NoModifier, -1 };
    const auto pageRow = [](const char *name, const QVector<Gesture> &gestures) {
        QTest::newRow(name) << gestures << Place::Tab << Busy::No << Outcome();
    };
    pageRow("wheel after middle clicks", middleClicks + QVector<Gesture> { wheel });
    pageRow("wheel after ctrl clicks", ctrlClicks + QVector<Gesture> { wheel });
    pageRow("wheel after a middle double click",
        { { Gesture::Click, Qt::MiddleButton, Qt::NoModifier, 6 },
            { Gesture::DoubleClick, Qt::MiddleButton, Qt::NoModifier, 3 }, wheel });
    // The page gets the click beside the links once the view knows it lies
    // on none, the key after it.
    pageRow("key after a middle click beside the links",
        { { Gesture::Click, Qt::MiddleButton, Qt::NoModifier, -1 }, key,
            { Gesture::Click, Qt::LeftButton, Qt::ControlModifier, -1 }, key });
    pageRow("keys and the wheel between clicks",
        { { Gesture::Click, Qt::MiddleButton, Qt::NoModifier, 2 }, key,
            { Gesture::Click, Qt::MiddleButton, Qt::NoModifier, -1 }, key,
            { Gesture::Click, Qt::LeftButton, Qt::ControlModifier, 8 }, wheel });

    // The window's and the application's keys wait behind a click like any
    // other input, and the keys after a step through the tabs go to the tab
    // it shows, also while the page is busy or its script never ends.
    const Gesture click { Gesture::Click, Qt::MiddleButton, Qt::NoModifier, 4 };
    const auto windowKey = [](int key, Qt::KeyboardModifiers modifiers) {
        return Gesture { Gesture::WindowKey, Qt::NoButton, modifiers, -1, key };
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Gesture ctrlTab = windowKey(Qt::Key_Tab, ctrl);
    const Gesture ctrlShiftTab = windowKey(Qt::Key_Backtab, ctrl | Qt::ShiftModifier);
    const QString link = QStringLiteral("/l/4");
    const QString page = QStringLiteral("/many");
    const QString beside = QStringLiteral("/beside");
    const QString opened = QStringLiteral("tab /l/4");
    const auto keyRow = [](const char *name, const QVector<Gesture> &gestures, Place place,
                            Busy busy, const Outcome &outcome) {
        QTest::newRow(name) << gestures << place << busy << outcome;
    };
    for (int key : { int(Qt::Key_W), int(Qt::Key_F4) }) {
        const Gesture close = windowKey(key, ctrl);
        const Outcome closed { { link }, link, QString(),
            { opened, QStringLiteral("key ") + close.describe(), QStringLiteral("show ") + link },
            QString() };
        keyRow(qPrintable(close.describe()
                   + QStringLiteral(" after a middle click, the only tab of a window")),
            { click, close }, Place::OnlyTabOfWindow, Busy::InBursts, closed);
        keyRow(qPrintable(close.describe()
                   + QStringLiteral(" after a middle click, the only tab of a space in a grid")),
            { click, close }, Place::OnlyTabOfSpace, Busy::InBursts, closed);
    }
    keyRow("Ctrl+T after a middle click", { click, windowKey(Qt::Key_T, ctrl) }, Place::Tab,
        Busy::InBursts,
        { { page, QStringLiteral("new"), link }, QStringLiteral("new"), QString(),
            { opened, QStringLiteral("key Ctrl+T"), QStringLiteral("show new"),
                QStringLiteral("tab new") },
            QString() });
    keyRow("Ctrl+Q after a middle click", { click, windowKey(Qt::Key_Q, ctrl) }, Place::Tab,
        Busy::InBursts,
        { { page, link }, page, QString(), { opened, QStringLiteral("key Ctrl+Q") }, QString() });
    keyRow("F5 after a middle click", { click, windowKey(Qt::Key_F5, Qt::NoModifier) }, Place::Tab,
        Busy::InBursts,
        { { page, link }, page, QString(), { opened, QStringLiteral("key F5") }, QString() });
    keyRow("Ctrl+Tab and a key after a middle click", { click, ctrlTab, key }, Place::BesideATab,
        Busy::InBursts,
        { { beside, page, link }, link, QString(), { opened, QStringLiteral("show ") + link },
            QString() });
    keyRow("Ctrl+Shift+Tab and a key after a middle click", { click, ctrlShiftTab, key },
        Place::BesideATab, Busy::InBursts,
        { { beside, page, link }, beside, beside, { opened, QStringLiteral("show ") + beside },
            QString() });
    const Outcome toBeside { { beside, page }, beside, beside, { QStringLiteral("show ") + beside },
        QString() };
    keyRow("Ctrl+Tab and a key on a busy page", { ctrlTab, key }, Place::BesideATab, Busy::InBursts,
        toBeside);
    keyRow("Ctrl+Shift+Tab and a key on a busy page", { ctrlShiftTab, key }, Place::BesideATab,
        Busy::InBursts, toBeside);
    keyRow("Ctrl+Tab and a key on a page whose script never ends", { ctrlTab, key },
        Place::BesideATab, Busy::Endless, toBeside);
    keyRow("Ctrl+Shift+Tab and a key on a page whose script never ends", { ctrlShiftTab, key },
        Place::BesideATab, Busy::Endless, toBeside);
    // The page never tells where the click lies: it gets the click itself
    // before the tab is left, and opens the link once its script ends.
    Outcome late = toBeside;
    late.lateLink = link;
    keyRow("Ctrl+Tab and a key after a middle click on a page whose script never ends",
        { click, ctrlTab, key }, Place::BesideATab, Busy::Endless, late);

    // A tab, space or window closed by any other road while a click waits
    // waits for it as well: the link's tab opens first and keeps the window
    // or space, as on an idle page. A second close of the same tab meanwhile
    // is the same close. A page whose script never ends gets the click
    // itself once a key of the window's would stop waiting, and the close
    // goes on.
    const auto closeBy = [](CloseRoad road) {
        return Gesture { Gesture::Close, Qt::NoButton, Qt::NoModifier, -1, road };
    };
    const Outcome kept { { link }, link, QString(), { opened, QStringLiteral("show ") + link },
        QString() };
    const Outcome gone { {}, QString(), QString(), {}, QString() };
    for (CloseRoad road : { CloseButton, TabMiddleClick, TabMenuClose }) {
        const Gesture close = closeBy(road);
        keyRow(qPrintable(close.describe() + QStringLiteral(" after a middle click, the only tab")
                   + QStringLiteral(" of a window")),
            { click, close }, Place::OnlyTabOfWindow, Busy::InBursts, kept);
        keyRow(qPrintable(close.describe() + QStringLiteral(" after a middle click, the only tab")
                   + QStringLiteral(" of a space in a grid")),
            { click, close }, Place::OnlyTabOfSpace, Busy::InBursts, kept);
    }
    keyRow("the tab's close button clicked twice after a middle click, the only tab of a space"
           " in a grid",
        { click, closeBy(CloseButton), closeBy(CloseButton) }, Place::OnlyTabOfSpace,
        Busy::InBursts, kept);
    keyRow("the window closed as a window manager does after a middle click",
        { click, closeBy(WindowManagerClose) }, Place::OnlyTabOfWindow, Busy::InBursts,
        { {}, QString(), QString(), { opened }, QString() });
    keyRow("the tab's close button clicked after a middle click on a page whose script never"
           " ends, the only tab of a window",
        { click, closeBy(CloseButton) }, Place::OnlyTabOfWindow, Busy::Endless, gone);
    keyRow("the window closed as a window manager does after a middle click on a page whose"
           " script never ends",
        { click, closeBy(WindowManagerClose) }, Place::OnlyTabOfWindow, Busy::Endless, gone);
}

// Input that comes while a click waits for the page to tell whether it lies
// on a link waits behind it: each click is decided on the page as it was
// when it was made, and the page, the window and the application get the
// rest in the order it came.
void LinkClicksTest::laterInputWaits()
{
    QFETCH(QVector<Gesture>, gestures);
    QFETCH(Place, place);
    QFETCH(Busy, busy);
    QFETCH(Outcome, outcome);

    Kv::WebTab *const first = m_tab;
    Kv::TabWidget *const firstSpace = first->tabWidget();
    Kv::TabsSpaceSplitter *const grid
        = qobject_cast<Kv::BrowserWindow *>(first->window())->tabsSpaceSplitter();
    QPointer<Kv::BrowserWindow> ownWindow;
    QPointer<Kv::TabWidget> ownSpace;
    QPointer<Kv::WebTab> beside;
    const auto back = qScopeGuard([&] {
        m_server.release("/busy");
        m_tab = first;
        if (ownSpace)
            grid->removeTabsSpace(ownSpace);
        if (ownWindow)
            ownWindow->close();
        if (beside)
            firstSpace->closeTab(firstSpace->indexOf(beside));
        QVERIFY(waitFor([&] { return !ownWindow && !ownSpace && !beside; }));
    });
    switch (place) {
    case Place::Tab:
        break;
    case Place::BesideATab: {
        // Left of the page: the step right goes to the tab a click opens.
        const int index
            = firstSpace->addView(Kv::LoadRequest(m_server.url(QStringLiteral("/beside"))),
                Kv::Application::BackgroundTab);
        beside = firstSpace->webTab(index);
        firstSpace->moveTab(index, 0);
        QVERIFY(waitFor([&] { return firstSpace->indexOf(beside) == 0; }));
        QVERIFY(waitFor([&] { return beside->webView()->url().path() == "/beside"; }));
        QVERIFY(waitFor([&] { return !beside->webView()->isLoading(); }));
        // Shown once, as a tab the person has been to: its page takes input.
        firstSpace->setCurrentIndex(0);
        Kv::TabbedWebView *besideView = beside->webView();
        QVERIFY(waitFor([&] { return besideView->inputWidget() != besideView; }));
        int x = 40;
        QVERIFY(waitFor([&] {
            QWidget *widget = besideView->inputWidget();
            x ^= 1;
            QMouseEvent move(QEvent::MouseMove, QPointF(x, 3),
                QPointF(widget->mapToGlobal(QPoint(x, 3))), Qt::NoButton, Qt::NoButton,
                Qt::NoModifier);
            QCoreApplication::sendEvent(widget, &move);
            return evaluate(besideView, QStringLiteral("lastMove")).toString()
                == QStringLiteral("%1,3").arg(x);
        }));
        firstSpace->setCurrentIndex(firstSpace->indexOf(first));
        break;
    }
    case Place::OnlyTabOfWindow:
        ownWindow = Kv::Application::instance()->createWindow(Kv::Application::NewWindow);
        QVERIFY(ownWindow);
        QVERIFY(waitFor([&] { return ownWindow->tabWidget()->count() == 1; }));
        m_tab = ownWindow->tabWidget()->webTab(0);
        ownWindow->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(ownWindow));
        break;
    case Place::OnlyTabOfSpace:
        ownSpace = grid->createNewTabsSpace(Kv::TabsSpaceSplitter::Right, firstSpace);
        QVERIFY(ownSpace);
        ownSpace->addView(
            Kv::LoadRequest(QUrl(QStringLiteral("about:blank"))), Kv::Application::SelectTab);
        QVERIFY(waitFor([&] { return ownSpace->count() == 1; }));
        m_tab = ownSpace->webTab(0);
        break;
    }
    QVERIFY(m_tab);
    QVERIFY(loadManyLinks());
    input()->setFocus();
    QVERIFY(waitFor([this] { return input()->hasFocus(); }));

    // A key of the window's waits as long as the page still answers; only
    // one whose script never ends is not waited for.
    QPointer<QTimer> wait;
    int interval = 0;
    const auto restore = qScopeGuard([&] {
        if (wait)
            wait->setInterval(interval);
    });
    if (busy != Busy::Endless)
        keysWaitForAnswers(wait, interval);
    switch (busy) {
    case Busy::No:
        break;
    case Busy::InBursts:
        view()->page()->runJavaScript(busyInBursts);
        break;
    case Busy::Endless:
        QVERIFY(makeBusy());
        break;
    }

    QStringList steps;
    for (const Gesture &gesture : gestures)
        steps << gesture.describe();
    const bool closes = std::any_of(gestures.cbegin(), gestures.cend(),
        [](const Gesture &gesture) { return gesture.kind == Gesture::Close; });
    if (outcome.current.isEmpty() && !closes) {
        checkBurst(gestures, steps.join(QStringLiteral(", ")));
        // The wheel was not lost: it came after the clicks.
        if (std::any_of(gestures.cbegin(), gestures.cend(),
                [](const Gesture &gesture) { return gesture.kind == Gesture::Wheel; })) {
            QVERIFY(waitFor([this] { return pageValue(QStringLiteral("scrollY")).toInt() > 0; }));
        }
        return;
    }
    // A close waits for a page that does not answer as long as a key of the
    // window's would, and no longer.
    auto *keyWait = view()->findChild<QTimer *>(QStringLiteral("webview-heldkeytimer"));
    QVERIFY(keyWait);
    QSignalSpy waited(keyWait, &QTimer::timeout);
    checkOutcome(gestures, outcome, steps.join(QStringLiteral(", ")), busy);
    if (busy == Busy::Endless && closes) {
        QVERIFY2(waited.count() == 1,
            qPrintable(steps.join(QStringLiteral(", "))
                + QStringLiteral("\nthe close did not wait for the page to tell where the click"
                                 " lies (the wait for a key of the window's ended %1 times)")
                      .arg(waited.count())));
    }
}

QStringList LinkClicksTest::keysOf(Kv::WebTab *tab)
{
    const QStringList presses
        = evaluate(tab->webView(), QStringLiteral("window.presses || []")).toStringList();
    QStringList keys;
    for (const QString &press : presses) {
        if (press.startsWith(QLatin1String("key ")))
            keys << press;
    }
    return keys;
}

void LinkClicksTest::checkOutcome(
    const QVector<Gesture> &gestures, const Outcome &outcome, const QString &road, Busy busy)
{
    QPointer<Kv::WebTab> tab = m_tab;
    QPointer<Kv::TabWidget> space = m_tab->tabWidget();
    QPointer<Kv::BrowserWindow> window = qobject_cast<Kv::BrowserWindow *>(m_tab->window());
    OrderLog log(space, { QKeySequence(QStringLiteral("Ctrl+Q")) });
    const bool typed = std::any_of(gestures.cbegin(), gestures.cend(),
        [](const Gesture &gesture) { return gesture.kind == Gesture::Key; });

    for (const Gesture &gesture : gestures)
        post(gesture);

    const auto tabs = [&] {
        QStringList tabs;
        for (int i = 0; space && i < space->count(); ++i)
            tabs << OrderLog::name(space->webTab(i));
        return tabs;
    };
    const auto current = [&] { return space ? OrderLog::name(space->webTab()) : QString(); };
    const auto tabOf = [&](const QString &path) -> Kv::WebTab * {
        for (int i = 0; space && i < space->count(); ++i) {
            if (OrderLog::name(space->webTab(i)) == path)
                return space->webTab(i);
        }
        return nullptr;
    };
    const auto report = [&] {
        return QStringLiteral("%1\nthe space has the tabs %2 (%3 shown)%4; expected %5 (%6 shown)\n"
                              "the window did: %7\nexpected: %8")
            .arg(road, space ? tabs().join(QLatin1Char(' ')) : QStringLiteral("(gone)"), current(),
                window ? QString() : QStringLiteral(", its window closed"),
                outcome.tabs.join(QLatin1Char(' ')), outcome.current,
                log.entries().join(QStringLiteral(", ")), outcome.order.join(QStringLiteral(", ")));
    };
    const int settle = 60000;
    QVERIFY2(waitFor(
                 [&] {
                     return tabs() == outcome.tabs && current() == outcome.current
                         && log.entries() == outcome.order;
                 },
                 settle),
        qPrintable(report()));
    if (!outcome.keysIn.isEmpty()) {
        Kv::WebTab *keysTab = tabOf(outcome.keysIn);
        QVERIFY(keysTab);
        QVERIFY2(waitFor([&] { return keysOf(keysTab) == QStringList { "key a" }; }),
            qPrintable(QStringLiteral("%1\nthe page %2 had the keys %3, the page of the clicks %4")
                           .arg(road, outcome.keysIn, keysOf(keysTab).join(QLatin1Char(' ')),
                               tab ? keysOf(tab).join(QLatin1Char(' ')) : QString())));
    }
    if (busy == Busy::Endless)
        m_server.release("/busy");
    if (!outcome.lateLink.isEmpty()) {
        QVERIFY2(waitFor([&] { return tabOf(outcome.lateLink); }, settle),
            qPrintable(QStringLiteral("%1\nonce its script ended, the page did not open %2: the"
                                      " space has the tabs %3")
                           .arg(road, outcome.lateLink, tabs().join(QLatin1Char(' ')))));
    }
    // The page of the clicks has had all input it gets once a move after it
    // reached it, or, left for another tab, once it answers a script: the
    // page runs its input first. It never had a key that acted as a
    // shortcut or a step through the tabs, nor one typed after it.
    if (tab) {
        if (space && space->webTab() == tab) {
            // Moved again until it shows: a page loaded again (F5) drops
            // input until it is ready for it.
            int x = linkWidth + 77;
            QVERIFY(waitFor(
                [&] {
                    x ^= 1;
                    postMouse(QEvent::MouseMove, QPoint(x, 5), Qt::NoButton, Qt::NoButton,
                        Qt::NoModifier);
                    return pageValue(QStringLiteral("lastMove")) == QStringLiteral("%1,5").arg(x);
                },
                settle));
        }
        const QStringList expected = typed && outcome.keysIn == OrderLog::name(tab.data())
            ? QStringList { QStringLiteral("key a") }
            : QStringList();
        QVERIFY2(keysOf(tab) == expected,
            qPrintable(QStringLiteral("%1\nthe page of the clicks had the keys %2")
                           .arg(road, keysOf(tab).join(QLatin1Char(' ')))));
    }
}

void LinkClicksTest::slowAnswer_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("modifiers");

    const int middle = Qt::MiddleButton;
    const int left = Qt::LeftButton;
    const int ctrl = Qt::ControlModifier;
    QTest::newRow("middle click") << int(Gesture::Click) << middle << 0;
    QTest::newRow("ctrl click") << int(Gesture::Click) << left << ctrl;
    QTest::newRow("middle double click") << int(Gesture::DoubleClick) << middle << 0;
    // The page would drag the link if it had the press.
    QTest::newRow("ctrl press, release on another link")
        << int(Gesture::ReleaseElsewhere) << left << ctrl;
}

// A page that answers only after the view looked whether the answer can
// still come: the click waits for it all the same, and the page gets
// neither the press nor the input after it before then.
void LinkClicksTest::slowAnswer()
{
    QFETCH(int, kind);
    QFETCH(int, button);
    QFETCH(int, modifiers);
    QVERIFY(loadManyLinks());

    auto *wait = view()->findChild<QTimer *>(QStringLiteral("webview-linkanswertimer"));
    QVERIFY(wait);
    const int interval = wait->interval();
    const auto restore = qScopeGuard([&] { wait->setInterval(interval); });
    wait->setInterval(1);
    QSignalSpy looks(wait, &QTimer::timeout);

    const auto release = qScopeGuard([this] { m_server.release("/busy"); });
    QVERIFY(makeBusy());

    Gesture gesture { Gesture::Kind(kind), Qt::MouseButton(button),
        Qt::KeyboardModifiers(modifiers), 4, 14 };
    checkBurst({ gesture }, gesture.describe(), [&] {
        QVERIFY(waitFor([&] { return !looks.isEmpty(); }));
        m_server.release("/busy");
    });
}

void LinkClicksTest::keysWaitForAnswers(QPointer<QTimer> &timer, int &interval)
{
    timer = view()->findChild<QTimer *>(QStringLiteral("webview-heldkeytimer"));
    if (!timer)
        return;
    interval = timer->interval();
    timer->setInterval(600000);
}

bool LinkClicksTest::makeBusy()
{
    // The page runs nothing else until the server answers its request.
    m_server.hold("/busy");
    view()->page()->runJavaScript(
        QStringLiteral("var busy = new XMLHttpRequest();"
                       " busy.open('GET', '/busy', false); busy.send();"));
    return waitFor([this] { return m_server.hasRequest("/busy"); });
}

void LinkClicksTest::pageGoesWhileAClickWaits_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("tab closed") << 0;
    QTest::newRow("tab unloaded, then loaded again") << 1;
    QTest::newRow("page left for another document") << 2;
    QTest::newRow("page left for another document of its site, still busy") << 3;
}

// A click waits for a busy page to tell whether it lies on a link, and the
// page goes: the browser goes on, the click reaches no other page, and the
// view's input is not held behind it.
void LinkClicksTest::pageGoesWhileAClickWaits()
{
    QFETCH(int, how);
    const bool closeTab = how == 0;
    Kv::WebTab *const first = m_tab;
    const auto back = qScopeGuard([&] { m_tab = first; });
    if (closeTab) {
        const int index = tabs()->addView(
            Kv::LoadRequest(QUrl(QStringLiteral("about:blank"))), Kv::Application::SelectTab);
        m_tab = tabs()->webTab(index);
        QVERIFY(m_tab);
    }
    QVERIFY(loadManyLinks());
    const auto release = qScopeGuard([this] { m_server.release("/busy"); });
    QVERIFY(makeBusy());
    // Goes with the tab that is closed.
    QPointer<QTimer> wait = view()->findChild<QTimer *>(QStringLiteral("webview-linkanswertimer"));
    QVERIFY(wait);
    const int interval = wait->interval();
    const auto restore = qScopeGuard([&] {
        if (wait)
            wait->setInterval(interval);
    });
    post({ Gesture::Click, Qt::MiddleButton, Qt::NoModifier, how >= 2 ? -1 : 4 });
    QVERIFY(waitFor([&] { return wait->isActive(); }));

    if (closeTab) {
        QPointer<Kv::TabbedWebView> gone = view();
        for (int i = 0; i < tabs()->count(); ++i) {
            if (tabs()->webTab(i) == m_tab)
                tabs()->closeTab(i);
        }
        m_tab = first;
        QVERIFY(waitFor([&] { return gone.isNull(); }));
        m_server.release("/busy");
        tabs()->setCurrentIndex(0);
    } else if (how == 1) {
        m_tab->unload();
        m_server.release("/busy");
    } else if (how == 3) {
        // A page that starts a load answers nothing more about the document
        // it leaves: the page gets the click and the view lets go of the
        // input held behind it, though the page, busy still, never answered,
        // and its next document, of the same site and so of the same
        // process, cannot come before it is free. The moves come as the
        // window system gives them, after the click.
        QVector<QPoint> points;
        for (int i = 0; i < 3; ++i)
            points << QPoint(linkWidth + 40 + i, 40);
        PassedMoves passed(input(), points);
        for (const QPoint &point : qAsConst(points)) {
            QMouseEvent move(QEvent::MouseMove, point, input()->mapTo(input()->window(), point),
                input()->mapToGlobal(point), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QSpontaneKeyEvent::setSpontaneous(&move);
            qApp->notify(input(), &move);
        }
        QCOMPARE(passed.count, 0);
        const qint64 process = view()->page()->renderProcessPid();
        QSignalSpy started(view()->page(), &QWebEnginePage::loadStarted);
        QSignalSpy loaded(view(), &QWebEngineView::loadFinished);
        // The same site: the same process, busy.
        view()->load(m_server.url(QStringLiteral("/links")));
        QVERIFY(waitFor([&] { return !started.isEmpty(); }));
        // The view looks often whether the answer can still come.
        wait->setInterval(1);
        QVERIFY2(waitFor([&] { return passed.count == points.size(); }),
            qPrintable(QStringLiteral("a load started while a click waited on a busy page; the"
                                      " view let %1 of the %2 moves after the click go to the"
                                      " page")
                           .arg(passed.count)
                           .arg(points.size())));
        QVERIFY(loaded.isEmpty());
        QCOMPARE(view()->page()->renderProcessPid(), process);
        m_server.release("/busy");
        QVERIFY(waitFor([&] { return !loaded.isEmpty(); }));
    } else {
        // The view looks often whether the answer can still come.
        wait->setInterval(1);
        QSignalSpy loaded(view(), &QWebEngineView::loadFinished);
        QUrl other = m_server.url(QStringLiteral("/links"));
        other.setHost(QStringLiteral("localhost"));
        view()->load(other);
        m_server.release("/busy");
        QVERIFY(waitFor([&] { return !loaded.isEmpty(); }));
    }
    // The page of the first tab, loaded anew, has all the input and only
    // the input that came after.
    QVERIFY2(loadManyLinks(), "the page of the first tab does not get the pointer's moves");
    checkBurst({ { Gesture::Click, Qt::MiddleButton, Qt::NoModifier, 2 },
                   { Gesture::Click, Qt::MiddleButton, Qt::NoModifier, -1 } },
        QStringLiteral("a middle click on link 2 and one beside the links, after the page of a"
                       " waiting click went"));
}

void LinkClicksTest::quitAfterAClick_data()
{
    QTest::addColumn<int>("road");
    QTest::newRow("the last window closed as a window manager does") << int(LastWindowClosed);
    QTest::newRow("Quit from the menu with the keys in the address bar") << int(MenuQuit);
}

// The browser quits right after a click on a link of a busy page: the click is
// decided first, and the session the quit writes holds the link's tab beside
// the page's, as after a quit from an idle page.
void LinkClicksTest::quitAfterAClick()
{
    QFETCH(int, road);
    TestProfile profile;
    const QString folder = profile.processConfigDir() + QStringLiteral("/profiles/default");
    {
        QSettings settings(
            TestProfile::settingsFile(profile.processConfigDir()), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Web-Settings/homePage"), QStringLiteral("about:blank"));
    }
    QProcess browser;
    browser.setProcessEnvironment(profile.environment());
    // What the browser says shows with the test's.
    browser.setProcessChannelMode(QProcess::ForwardedChannels);
    browser.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--quit-after-click"), QString::number(road),
            m_server.url(QStringLiteral("/many")).toString() });
    QVERIFY(browser.waitForStarted());
    const auto stop = qScopeGuard([&] {
        if (browser.state() != QProcess::NotRunning) {
            browser.kill();
            browser.waitForFinished();
        }
    });
    // A start takes long under the sanitizers.
    QVERIFY(waitFor([&] { return browser.state() == QProcess::NotRunning; }, 240000));
    QCOMPARE(browser.exitStatus(), QProcess::NormalExit);
    QCOMPARE(browser.exitCode(), 0);

    Kv::RestoreData data;
    QVERIFY(Kv::RestoreManager::createFromFile(folder + QStringLiteral("/session.dat"), data));
    QStringList saved;
    for (const auto &window : qAsConst(data.windows)) {
        for (const auto &space : window.tabsSpaces) {
            for (const auto &tab : space.tabs)
                saved << tab.url.path();
        }
        saved << QStringLiteral("|");
    }
    const QStringList expected { QStringLiteral("/many"), QStringLiteral("/l/4"),
        QStringLiteral("|") };
    QVERIFY2(saved == expected,
        qPrintable(QStringLiteral("the session the quit wrote holds the tabs %1 (windows end at"
                                  " \"|\"); expected %2")
                       .arg(saved.join(QLatin1Char(' ')), expected.join(QLatin1Char(' ')))));
}

int main(int argc, char **argv)
{
    if (argc > 3 && qstrcmp(argv[1], "--quit-after-click") == 0)
        return quitAfterAClick(QuitRoad(atoi(argv[2])), QUrl(QString::fromLocal8Bit(argv[3])));
    TestProfile profile;
    profile.apply();
    QTEST_SET_MAIN_SOURCE_PATH
    return execInBrowser<LinkClicksTest>(
        argc, argv, TestApplication::MapHostsToLoopback | TestApplication::CloseWindowsAtEnd);
}
#include "tst_linkclicks.moc"
