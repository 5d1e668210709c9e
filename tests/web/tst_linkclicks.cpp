#include "web/tabbedwebview.h"
#include "web/webpage.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/tabwidget.h"

#include "httpserver.h"
#include "webtestapp.h"

// Links clicked with the middle button or with Ctrl open in a new tab, once:
// the view opens them, and the page never sees the click to open them again.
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

private:
    Kv::TabWidget *tabs() const { return Kv::Application::instance()->getWindow()->tabWidget(); }
    QWidget *input() const { return m_tab->webView()->inputWidget(); }

    HttpServer m_server;
    Kv::WebTab *m_tab = nullptr;
};

void LinkClicksTest::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.setRoute("/links",
        "<html><head><title>Links</title><style>body { margin: 0 } a { position: absolute;"
        " display: block; left: 0; width: 300px; height: 100px }</style></head><body>"
        "<a href='/next' style='top: 0'>next</a><a href='/other' style='top: 150px'>other</a>"
        "</body></html>");
    QVERIFY(waitFor(
        [this] { return Kv::Application::instance()->getWindow() && tabs()->count() == 1; }));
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
    while (tabs()->count() > 1)
        tabs()->closeTab(tabs()->count() - 1);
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

KV_WEB_TEST_MAIN(LinkClicksTest)
#include "tst_linkclicks.moc"
