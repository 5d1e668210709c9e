#include "window/browserwindow.h"
#include "window/floatingbutton.h"
#include "window/rootfloatingbutton.h"
#include "window/tabwidget.h"

#include "signalwaiter.h"
#include "patternmenu.h"
#include "windowtestmain.h"

#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

using Kv::BrowserWindow;
using Kv::RootFloatingButton;

namespace {

// How a window gets maximized: by the browser's own request, or by the
// window manager on the user's word (a title-bar button, a key, a pager),
// which the browser only hears of afterwards.
enum class Maximized {
    No,
    ByTheBrowser,
    ByTheManager,
};

// Whether a window manager runs on the display: one that follows the
// extended hints names its check window on the root window.
bool windowManagerRuns()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
        { QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK") });
    return xprop.waitForFinished(10000) && xprop.readAll().contains("window id");
}

// A connection of the test's own to the display, to do what a user's tools
// and window manager do there.
class Display
{
public:
    Display()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
    }
    ~Display() { xcb_disconnect(m_connection); }
    Display(const Display &) = delete;
    Display &operator=(const Display &) = delete;

    // Asks the window manager to maximize the window or to give it its
    // normal size back, as a pager or a desktop tool does: a _NET_WM_STATE
    // message to the root window.
    bool askManager(QWidget *window, bool maximized)
    {
        if (xcb_connection_has_error(m_connection))
            return false;
        xcb_client_message_event_t message;
        memset(&message, 0, sizeof(message));
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = xcb_window_t(window->winId());
        message.type = atom("_NET_WM_STATE");
        message.data.data32[0] = maximized ? 1 : 0; // add, remove
        message.data.data32[1] = atom("_NET_WM_STATE_MAXIMIZED_VERT");
        message.data.data32[2] = atom("_NET_WM_STATE_MAXIMIZED_HORZ");
        message.data.data32[3] = 2; // from a pager: the user's own word
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        return check(xcb_send_event_checked(m_connection, 0, root,
            XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
            reinterpret_cast<const char *>(&message)));
    }

    // Writes the window's state as a window manager reports it to the
    // window (full screen or none): the window takes each report in turn.
    bool reportState(QWidget *window, bool fullScreen)
    {
        if (xcb_connection_has_error(m_connection))
            return false;
        const xcb_atom_t state = atom("_NET_WM_STATE_FULLSCREEN");
        return check(xcb_change_property_checked(m_connection, XCB_PROP_MODE_REPLACE,
            xcb_window_t(window->winId()), atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
            fullScreen ? 1 : 0, &state));
    }

private:
    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return value;
    }
    bool check(xcb_void_cookie_t cookie)
    {
        xcb_generic_error_t *error = xcb_request_check(m_connection, cookie);
        free(error);
        return !error;
    }

    xcb_connection_t *m_connection;
};

} // namespace

Q_DECLARE_METATYPE(Maximized)

// Full screen of a browser window under a real window manager, which this
// test runs on its display (see common/own-display): on its way into and
// out of full screen the manager takes the window through states and sizes
// of its own, which no test without one sees.
class FullScreenTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void leavingRestoresState_data();
    void leavingRestoresState();
    void floatingButtonKeepsCorner_data();
    void floatingButtonKeepsCorner();

private:
    // A window of one tab, shown at 900x600 and maximized as asked.
    BrowserWindow *shownWindow(Maximized maximized);
    // Has the manager maximize the window or give it its normal size back,
    // and waits for the window to take that state and size.
    static bool setMaximizedByManager(BrowserWindow *window, bool maximized);

    QList<QPointer<BrowserWindow>> m_windows;
};

void FullScreenTest::initTestCase()
{
    QVERIFY2(windowManagerRuns(), "no window manager runs on the test's display");
}

void FullScreenTest::init()
{
    Kv::Settings settings;
    settings.setValue(QStringLiteral("Settings/useTopToolBar"), false);
}

void FullScreenTest::cleanup()
{
    for (const QPointer<BrowserWindow> &window : qAsConst(m_windows))
        delete window.data();
    m_windows.clear();
}

BrowserWindow *FullScreenTest::shownWindow(Maximized maximized)
{
    QPointer<BrowserWindow> window;
    openTabSpace(window, 1);
    m_windows.append(window);
    window->resize(900, 600);
    if (!QTest::qWaitForWindowExposed(window))
        return nullptr;
    if (!waitFor([window] { return window->size() == QSize(900, 600); }))
        return nullptr;
    if (maximized == Maximized::ByTheBrowser) {
        window->showMaximized();
        // Maximized once the manager has given it the room.
        if (!waitFor(
                [window] { return window->isMaximized() && window->size() != QSize(900, 600); }))
            return nullptr;
    } else if (maximized == Maximized::ByTheManager && !setMaximizedByManager(window, true)) {
        return nullptr;
    }
    return window;
}

bool FullScreenTest::setMaximizedByManager(BrowserWindow *window, bool maximized)
{
    if (!Display().askManager(window, maximized))
        return false;
    return waitFor([window, maximized] {
        return window->isMaximized() == maximized
            && (window->size() == QSize(900, 600)) != maximized;
    });
}

void FullScreenTest::leavingRestoresState_data()
{
    QTest::addColumn<Maximized>("how");
    QTest::newRow("maximized by the browser") << Maximized::ByTheBrowser;
    QTest::newRow("maximized by the window manager") << Maximized::ByTheManager;
    QTest::newRow("normal") << Maximized::No;
}

// F11 twice gives the window back as it was, each time, also when the
// window manager reports a passage through the normal state on the way in.
void FullScreenTest::leavingRestoresState()
{
    QFETCH(Maximized, how);
    const bool maximized = how != Maximized::No;
    BrowserWindow *window = shownWindow(how);
    QVERIFY(window);
    const QSize before = window->size();
    const QSize screen = window->screen()->geometry().size();

    for (int round = 0; round < 3; ++round) {
        window->toggleFullScreen();
        QVERIFY(waitFor([&] { return window->isFullScreen() && window->size() == screen; }));
        // A manager takes a maximized window out of that state before it
        // makes it full screen. Here the reports of that passage often reach
        // the window together, and the last one alone is taken; on a user's
        // busy desktop they come apart, and the window goes through the
        // normal state: the reports are given here one at a time.
        Display display;
        QVERIFY(display.reportState(window, false));
        QVERIFY(waitFor([&] { return !window->isFullScreen(); }));
        QVERIFY(display.reportState(window, true));
        QVERIFY(waitFor([&] { return window->isFullScreen(); }));
        window->toggleFullScreen();
        const bool restored = waitFor([&] {
            return !window->isFullScreen() && window->isMaximized() == maximized
                && window->size() == before;
        });
        QVERIFY2(restored,
            qPrintable(QStringLiteral("round %1: %2x%3, maximized %4")
                           .arg(round)
                           .arg(window->width())
                           .arg(window->height())
                           .arg(window->isMaximized())));
    }
}

void FullScreenTest::floatingButtonKeepsCorner_data()
{
    // Where the root is put in the maximized window, from its bottom right
    // corner: near it, or near the top left, farther from the corner than
    // the normal window is wide and high.
    QTest::addColumn<QSize>("fromCorner");
    QTest::newRow("near the bottom right corner") << QSize(160, 120);
    QTest::newRow("near the top left corner") << QSize(-80, -80);
}

// A floating root keeps its distance to the right and bottom edges through
// full screen and back, and through the normal size and back: a size too
// small for that distance holds it in view without losing it.
void FullScreenTest::floatingButtonKeepsCorner()
{
    QFETCH(QSize, fromCorner);
    BrowserWindow *window = shownWindow(Maximized::ByTheManager);
    QVERIFY(window);
    RootFloatingButton *root = window->floatingButton();
    QVERIFY(root);
    choosePattern(root, QStringLiteral("Floating"));
    QCOMPARE(root->pattern(), RootFloatingButton::Floating);
    const QSize before = window->size();
    const QSize screen = window->screen()->geometry().size();
    // A negative distance counts from the top left corner.
    const QPoint distanceAsked(
        fromCorner.width() > 0 ? fromCorner.width() : before.width() + fromCorner.width(),
        fromCorner.height() > 0 ? fromCorner.height() : before.height() + fromCorner.height());
    root->move(QPoint(before.width(), before.height()) - distanceAsked);

    auto distance
        = [window, root] { return QPoint(window->width(), window->height()) - root->pos(); };
    for (int round = 0; round < 3; ++round) {
        window->toggleFullScreen();
        QVERIFY(waitFor([&] { return window->isFullScreen() && window->size() == screen; }));
        QCOMPARE(distance(), distanceAsked);
        window->toggleFullScreen();
        QVERIFY(waitFor([&] { return window->isMaximized() && window->size() == before; }));
        QCOMPARE(distance(), distanceAsked);

        QVERIFY(setMaximizedByManager(window, false));
        QVERIFY(window->rect().contains(root->geometry()));
        QVERIFY(setMaximizedByManager(window, true));
        QCOMPARE(window->size(), before);
        QCOMPARE(distance(), distanceAsked);
    }
}

KV_WINDOW_TEST_MAIN(FullScreenTest)
#include "tst_fullscreen.moc"
