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

using Kv::BrowserWindow;
using Kv::RootFloatingButton;

namespace {

// Whether a window manager runs on the display: one that follows the
// extended hints names its check window on the root window.
bool windowManagerRuns()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
        { QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK") });
    return xprop.waitForFinished(10000) && xprop.readAll().contains("window id");
}

} // namespace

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
    void floatingButtonKeepsCorner();

private:
    // A window of one tab, shown and, when asked, maximized by the manager.
    BrowserWindow *shownWindow(bool maximized);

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

BrowserWindow *FullScreenTest::shownWindow(bool maximized)
{
    QPointer<BrowserWindow> window;
    openTabSpace(window, 1);
    m_windows.append(window);
    window->resize(900, 600);
    if (!QTest::qWaitForWindowExposed(window))
        return nullptr;
    if (maximized) {
        window->showMaximized();
        // Maximized once the manager has given it the room.
        const QSize normal = window->size();
        if (!waitFor(
                [window, normal] { return window->isMaximized() && window->size() != normal; }))
            return nullptr;
    } else if (!waitFor([window] { return window->size() == QSize(900, 600); })) {
        return nullptr;
    }
    return window;
}

void FullScreenTest::leavingRestoresState_data()
{
    QTest::addColumn<bool>("maximized");
    QTest::newRow("maximized") << true;
    QTest::newRow("normal") << false;
}

// F11 twice gives the window back as it was, each time.
void FullScreenTest::leavingRestoresState()
{
    QFETCH(bool, maximized);
    BrowserWindow *window = shownWindow(maximized);
    QVERIFY(window);
    const QSize before = window->size();
    const QSize screen = window->screen()->geometry().size();

    for (int round = 0; round < 3; ++round) {
        window->toggleFullScreen();
        QVERIFY(waitFor([&] { return window->isFullScreen() && window->size() == screen; }));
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

// A floating root keeps its distance to the right and bottom edges through
// full screen and back.
void FullScreenTest::floatingButtonKeepsCorner()
{
    BrowserWindow *window = shownWindow(true);
    QVERIFY(window);
    RootFloatingButton *root = window->floatingButton();
    QVERIFY(root);
    choosePattern(root, QStringLiteral("Floating"));
    QCOMPARE(root->pattern(), RootFloatingButton::Floating);
    const QSize before = window->size();
    const QSize screen = window->screen()->geometry().size();
    const QPoint fromCorner(160, 120);
    root->move(QPoint(before.width(), before.height()) - fromCorner);

    auto distance
        = [window, root] { return QPoint(window->width(), window->height()) - root->pos(); };
    for (int round = 0; round < 3; ++round) {
        window->toggleFullScreen();
        QVERIFY(waitFor([&] { return window->isFullScreen() && window->size() == screen; }));
        QCOMPARE(distance(), fromCorner);
        window->toggleFullScreen();
        QVERIFY(waitFor([&] { return window->isMaximized() && window->size() == before; }));
        QCOMPARE(distance(), fromCorner);
    }
}

KV_WINDOW_TEST_MAIN(FullScreenTest)
#include "tst_fullscreen.moc"
