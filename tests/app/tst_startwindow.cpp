#include "app/application.h"
#include "web/tabbedwebview.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/floatingbutton.h"
#include "window/tabwidget.h"

#include "httpserver.h"
#include "signalwaiter.h"
#include "testapplication.h"

#include <QPointer>
#include <QtTest>

#include <algorithm>

// A window nobody has shown yet (the first one of a start) asks for its page
// and shows itself right away, its floating buttons already in their
// places, and comes up all the same when the page fails.
class StartWindowTest : public QObject
{
    Q_OBJECT

public:
    explicit StartWindowTest(HttpServer *server)
        : m_server(server)
    {
    }

private Q_SLOTS:
    void initTestCase();
    void windowShowsOnceItsPageIsAskedFor();
    void windowShowsWhenItsPageFails();

private:
    HttpServer *m_server;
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

void StartWindowTest::windowShowsOnceItsPageIsAskedFor()
{
    m_server->setRoute("/start", QByteArrayLiteral("<title>start</title><p>start</p>"));
    QPointer<Kv::BrowserWindow> window
        = new Kv::BrowserWindow(Kv::Application::NewWindow, m_server->url(QStringLiteral("/start")));
    window->postLaunch();

    // Shown at once with its tab and its controls: the first paint need not
    // wait for the network.
    QVERIFY(window->isVisible());
    QCOMPARE(window->tabWidget()->count(), 1);
    // The buttons stand where they dock, with no slide to repaint the
    // window while the page comes.
    const Kv::RootFloatingButton *root = window->floatingButton();
    QVERIFY(root);
    QVERIFY(root->isExpanded());
    const QList<Kv::FloatingButton *> buttons = root->buttons();
    QVERIFY(!buttons.isEmpty());
    for (const Kv::FloatingButton *button : buttons) {
        QVERIFY2(!button->isMoving(), qPrintable(button->objectName()));
        QVERIFY2(!button->isHidden(), qPrintable(button->objectName()));
    }

    QVERIFY(m_server->waitForRequest("/start", 30000));
    QVERIFY(QTest::qWaitForWindowExposed(window));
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
    QVERIFY(window->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->tabWidget()->count(), 1);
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
    StartWindowTest test(&server);
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startwindow.moc"
