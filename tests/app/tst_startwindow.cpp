#include "app/application.h"
#include "network/baseurlinterceptor.h"
#include "network/networkmanager.h"
#include "web/tabbedwebview.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/floatingbutton.h"
#include "window/tabwidget.h"

#include "httpserver.h"
#include "signalwaiter.h"
#include "testapplication.h"

#include <QPointer>
#include <QWebEngineUrlRequestInfo>
#include <QtTest>

#include <algorithm>

// Notes, for each top-level request that passes the request chain, whether
// the watched window was shown at that moment.
class RequestOrder : public Kv::BaseUrlInterceptor
{
public:
    void interceptRequest(QWebEngineUrlRequestInfo &request) override
    {
        if (request.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
            shownAtRequest.insert(request.requestUrl().path(), window && window->isVisible());
    }

    QPointer<Kv::BrowserWindow> window;
    QHash<QString, bool> shownAtRequest;
};

// A window nobody has shown yet (the first one of a start) asks for its page
// before it shows itself: the page's request leaves before the window is
// painted, and the window comes up all the same when the page fails.
class StartWindowTest : public QObject
{
    Q_OBJECT

public:
    StartWindowTest(HttpServer *server, RequestOrder *order)
        : m_server(server)
        , m_order(order)
    {
    }

private Q_SLOTS:
    void initTestCase();
    void startPageIsAskedForBeforeTheWindowShows();
    void windowShowsWhenItsPageFails();

private:
    HttpServer *m_server;
    RequestOrder *m_order;
};

void StartWindowTest::initTestCase()
{
    // The application's own window (on a blank page) has come up and its
    // floating buttons stopped moving: its paints no longer hold up the
    // engine's requests.
    Kv::BrowserWindow *window = Kv::Application::instance()->getWindow();
    QVERIFY(window);
    QVERIFY(waitFor([window] { return window->isVisible(); }));
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(waitFor([window] {
        const Kv::RootFloatingButton *root = window->floatingButton();
        if (!root)
            return false;
        const QList<Kv::FloatingButton *> buttons = root->buttons();
        return std::none_of(buttons.cbegin(), buttons.cend(),
            [](const Kv::FloatingButton *button) { return button->isMoving(); });
    }));
}

void StartWindowTest::startPageIsAskedForBeforeTheWindowShows()
{
    m_server->setRoute("/start", QByteArrayLiteral("<title>start</title><p>start</p>"));
    QPointer<Kv::BrowserWindow> window
        = new Kv::BrowserWindow(Kv::Application::NewWindow, m_server->url(QStringLiteral("/start")));
    m_order->window = window;
    window->postLaunch();
    QCOMPARE(window->tabWidget()->count(), 1);
    QVERIFY(!window->isVisible());

    QVERIFY(m_server->waitForRequest("/start", 30000));
    QVERIFY(m_order->shownAtRequest.contains(QStringLiteral("/start")));
    QCOMPARE(m_order->shownAtRequest.value(QStringLiteral("/start")), false);

    // Then it comes up with its tab and its controls.
    QVERIFY(waitFor([window] { return window && window->isVisible(); }));
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->tabWidget()->count(), 1);
    QVERIFY(window->floatingButton());
    QVERIFY(waitFor([window] {
        return window->tabWidget()->weTab()->url().path() == QLatin1String("/start");
    }));
    delete window.data();
}

void StartWindowTest::windowShowsWhenItsPageFails()
{
    // A window nobody showed, opening an address the engine refuses to
    // connect to (a port reserved for other services).
    QPointer<Kv::BrowserWindow> window = new Kv::BrowserWindow(
        Kv::Application::NewWindow, QUrl(QStringLiteral("http://127.0.0.1:1/refused")));
    window->postLaunch();
    QVERIFY(!window->isVisible());
    QVERIFY(waitFor([window] { return window && window->isVisible(); }));
    delete window.data();
}

int main(int argc, char **argv)
{
    TestProfile profile;
    profile.apply();
    TestApplication app;
    if (app.isClosing())
        return 1;

    HttpServer server;
    if (!server.listen())
        return 1;
    RequestOrder order;
    app.app()->networkManager()->installUrlInterceptor(&order);

    StartWindowTest test(&server, &order);
    QTEST_SET_MAIN_SOURCE_PATH
    const int result = QTest::qExec(&test, argc, argv);
    app.app()->networkManager()->removeUrlInterceptor(&order);
    return result;
}

#include "tst_startwindow.moc"
