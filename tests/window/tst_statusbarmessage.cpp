/*
 * Checks where a hovered link's address appears: as the status bar's message when that bar is
 * shown, otherwise in a floating label over the page. Qt Test runs init() and cleanup() around
 * every test function and data row, so each starts with its own exposed browser window. The tests
 * drive the message object directly through showMessage() and clearMessage(), with no real
 * hovering.
 */
#include "web/tabbedwebview.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/statusbarmessage.h"
#include "window/tabwidget.h"
#include "window/tiplabel.h"

#include "signalwaiter.h"
#include "windowtestmain.h"

#include <QPointer>
#include <QStatusBar>

using Kv::BrowserWindow;

// The address of the hovered link, in the status bar or over the page.
class StatusBarMessageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void statusBar_data();
    void statusBar();
    void tipLabel();

private:
    // Becomes null by itself if the window is destroyed early, so the delete in cleanup() then
    // does nothing.
    QPointer<BrowserWindow> m_window;
};

void StatusBarMessageTest::init()
{
    m_window = new BrowserWindow(Kv::Application::NewWindow);
    m_window->postLaunch();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void StatusBarMessageTest::cleanup()
{
    delete m_window;
}

void StatusBarMessageTest::statusBar_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("shown");
    // U+202A starts a left-to-right embedding: the Latin address is expected to gain it, the
    // Hebrew text to stay unchanged.
    QTest::newRow("latin") << QStringLiteral("https://a.example/")
                           << QStringLiteral("\u202Ahttps://a.example/");
    QTest::newRow("hebrew") << QStringLiteral("\u05D0\u05D1") << QStringLiteral("\u05D0\u05D1");
}

void StatusBarMessageTest::statusBar()
{
    QFETCH(QString, link);
    QFETCH(QString, shown);

    // Must precede showMessage(), as the visible bar is what keeps the label hidden.
    m_window->statusBar()->show();
    Kv::StatusBarMessage *message = m_window->tabWidget()->statusBarMessage();
    message->showMessage(link);
    QCOMPARE(m_window->statusBar()->currentMessage(), shown);
    QVERIFY(!message->tipLabel()->isVisible());
    message->clearMessage();
    QCOMPARE(m_window->statusBar()->currentMessage(), QString());
}

void StatusBarMessageTest::tipLabel()
{
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QCursor::setPos(0, 0);

    Kv::StatusBarMessage *message = m_window->tabWidget()->statusBarMessage();
    Kv::TabbedWebView *view = m_window->tabWidget()->weTab()->webView();
    // At 418 characters the link outgrows the page, yet text() must still return it whole.
    const QString link = QStringLiteral("https://b.example/") + QString(400, QLatin1Char('x'));
    message->showMessage(link);

    Kv::TipLabel *label = message->tipLabel();
    QVERIFY(label->isVisible());
    QCOMPARE(label->text(), link);
    // Cut to the page's width, at the page's bottom-left corner.
    QVERIFY(label->width() <= view->width());
    // QRect's bottom is its last row, hence the minus one: a 600 pixel high view ends at row 599.
    QCOMPARE(label->geometry().bottomLeft(), view->mapToGlobal(QPoint(0, view->height() - 1)));

    // Hidden half a second after the link is left, unless a new one comes.
    message->clearMessage();
    QTest::qWait(200);
    message->showMessage(QStringLiteral("https://c.example/"));
    // Ends about 650 ms after the first clearMessage(), past the half second, so a hide left
    // pending by it would show up here.
    QTest::qWait(450);
    QVERIFY(label->isVisible());
    message->clearMessage();
    QVERIFY(waitFor([label] { return !label->isVisible(); }, 2000));
}

KV_WINDOW_TEST_MAIN(StatusBarMessageTest)
#include "tst_statusbarmessage.moc"
