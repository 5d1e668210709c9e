/*
 * Runs the whole browser inside the test process and drives its first window against a loopback
 * HTTP server. main prepares the profile and the start page, builds the application with that page
 * as its argument and then runs the tests. initTestCase has to succeed first, because it starts
 * the server and waits for the window that the tests share. Most tests then open a tab of their
 * own and poll for results, since loading and rendering finish asynchronously.
 */
#include "app/settings.h"
#include "web/tabbedwebview.h"
#include "web/webpage.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/tabwidget.h"

#include "adblockprofile.h"
#include "httpserver.h"
#include "testpaths.h"
#include "webtestapp.h"

#include <QDateTime>
#include <QDir>
#include <QHostInfo>
#include <QProcess>
#include <QSettings>
#include <QUrlQuery>
#include <QWebEngineHistory>

namespace {

// The page given on the command line of this process.
QString startPagePath()
{
    return TestProfile::configDir() + QStringLiteral("/start-page.html");
}

// The request the address bar makes of typed text.
Kv::LoadRequest typedRequest(const QString &input)
{
    const QString text = input.trimmed();
    QUrl url;
    if (!text.contains(QLatin1Char(' ')) && !text.contains(QLatin1Char('.'))) {
        url = QUrl(text, QUrl::TolerantMode);
    } else {
        url = QUrl::fromUserInput(text);
        // fromUserInput gives an empty URL for text such as "kelvra zoom table"; the fallback
        // keeps the words, so the view still has something to search for.
        if (url.isEmpty())
            url = QUrl::fromEncoded(text.toUtf8());
    }
    return Kv::LoadRequest(url);
}

} // namespace

// The browser as a user meets it: a page given on the command line or typed
// loads in a tab, typed text takes its road, zoom steps through the table,
// a saved tab comes back, element hiding applies after a load, and local
// pages cannot reach the network. Every page comes from the loopback server
// or the test's own folder.
class AcceptanceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void commandLinePageLoadsInATab();
    void commandLineOfAnotherStart();
    void typedText_data();
    void typedText();
    void zoomByKeys();
    void savedTabComesBack();
    void elementHidingAfterLoad();
    void localPagesCannotReachTheNetwork();

private:
    Kv::BrowserWindow *window() const { return Kv::Application::instance()->getWindow(); }
    Kv::WebTab *currentTab() const { return window()->tabWidget()->webTab(-1); }
    // The request is empty, so the caller decides what the tab loads. With select false the tab
    // opens in the background, which savedTabComesBack uses to restore it before it is current.
    Kv::WebTab *newTab(bool select = true)
    {
        Kv::TabWidget *tabs = window()->tabWidget();
        const auto flags = (select ? Kv::Application::SelectTab : Kv::Application::BackgroundTab)
            | Kv::Application::KeepEmptyUrl | Kv::Application::AppendAtEnd;
        return tabs->webTab(tabs->addView(Kv::LoadRequest(), flags));
    }

    HttpServer m_server;
};

void AcceptanceTest::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.setRoute("/titled", "<html><head><title>Titled</title></head><body>t</body></html>");
    // Points the search service at the loopback server, where the search rows of typedText look
    // for /direct-search.php.
    Kv::Settings().setValue(
        QStringLiteral("Web-Settings/searchServiceUrl"), m_server.url(QString()).toString());
    // The first window shows itself once its start-up tasks ran.
    QVERIFY(waitFor([this] { return window()->isVisible(); }));
    window()->resize(1000, 800);
    // setFocus in zoomByKeys gives real keyboard focus only inside an active window.
    window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window()));
}

void AcceptanceTest::commandLinePageLoadsInATab()
{
    // This process was started with the page's path as its argument.
    Kv::WebTab *tab = window()->tabWidget()->webTab(0);
    QVERIFY(tab);
    // The tab's title, the text on the tab bar and the window title are each waited for, so the
    // test does not depend on their changing at the same moment.
    QVERIFY(waitFor([tab] { return tab->title() == QLatin1String("Start Page"); }, 20000));
    QCOMPARE(tab->url(), QUrl::fromLocalFile(startPagePath()));
    QVERIFY(waitFor(
        [this] { return window()->tabWidget()->tabText(0) == QLatin1String("Start Page"); }));
    QVERIFY(waitFor(
        [this] { return window()->windowTitle() == QLatin1String("Start Page - Kelvra"); }));
}

void AcceptanceTest::commandLineOfAnotherStart()
{
    // The real program, started with an address of the loopback server.
    TestProfile profile;
    // The child gets the environment of its own TestProfile, not the one main applied to this
    // process.
    QProcess browser;
    QProcessEnvironment env = profile.environment();
    env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu"));
    browser.setProcessEnvironment(env);
    browser.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    browser.start(QStringLiteral(KELVRA_BIN_DIR "/kelvra"),
        { m_server.url(QStringLiteral("/from-command-line")).toString() });
    QVERIFY(browser.waitForStarted());
    // The request reaching the server proves that the argument was used. The limit is long because
    // a complete browser has to start first.
    QVERIFY(m_server.waitForRequest("/from-command-line", 60000));
    // terminate only asks the process to end, so its state is polled; a QProcess destroyed while
    // still running would kill it.
    browser.terminate();
    QVERIFY(waitFor([&] { return browser.state() == QProcess::NotRunning; }, 30000));
}

void AcceptanceTest::typedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // "server:" path, "url:" address, "title:" page title

    QTest::newRow("address") << "%server%/typed-page"
                             << "server:/typed-page";
    QTest::newRow("localhost") << "localhost"
                               << "url:http://localhost/";
    // A host name with a dot would take the other branch of typedRequest and is no single word, so
    // the row is left out on such machines.
    const QString host = QHostInfo::localHostName();
    if (!host.contains(QLatin1Char('.')))
        QTest::newRow("single word") << host << "url:https://" + host + "/";
    QTest::newRow("script") << "javascript:document.title='typed script'"
                            << "title:typed script";
    QTest::newRow("search phrase") << "kelvra zoom table"
                                   << "server:/direct-search.php?search=kelvra%20zoom%20table";
    // Has the same shape as the host name rows, with no dot or space, yet must end in a search.
    QTest::newRow("unknown word") << "kvnosuchhostword"
                                  << "server:/direct-search.php?search=kvnosuchhostword";
}

void AcceptanceTest::typedText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // authority() leaves out the scheme, so the text becomes host, port and path, as a user would
    // type it.
    text.replace(QLatin1String("%server%"), m_server.url(QString()).authority());

    Kv::WebTab *tab = newTab();
    // The script row needs a document to run in, and its check expects the tab to be still on
    // /titled afterwards.
    QVERIFY(loadAndWait(tab->webView(), m_server.url(QStringLiteral("/titled"))));

    // What the address bar hands to the tab's view.
    tab->webView()->userLoadAction(typedRequest(text));

    const QString value = expected.section(QLatin1Char(':'), 1);
    if (expected.startsWith(QLatin1String("server:"))) {
        QVERIFY(m_server.waitForRequest(value.toUtf8()));
        // The title is expected to be the path without the query, so a search row waits for
        // "/direct-search.php".
        const QString path = QUrl(value).path();
        QVERIFY(waitFor([&] { return tab->title() == path; }, 20000));
    } else if (expected.startsWith(QLatin1String("url:"))) {
        // Only the requested address is compared, because this test runs no server there and the
        // load itself may fail.
        QVERIFY(waitFor([&] { return tab->webView()->page()->requestedUrl() == QUrl(value); }));
    } else {
        QVERIFY(waitFor([&] { return tab->title() == value; }));
        QCOMPARE(tab->url().path(), QStringLiteral("/titled"));
    }
}

void AcceptanceTest::zoomByKeys()
{
    Kv::WebTab *tab = newTab();
    QVERIFY(loadAndWait(tab->webView(), m_server.url(QStringLiteral("/titled"))));
    QWidget *input = tab->webView()->inputWidget();
    input->setFocus();

    // Sends the key with Ctrl and gives false if the zoom level is not reached in time, so the
    // failing step is the one reported.
    auto press = [&](Qt::Key key, int level) {
        QTest::keyClick(input, key, Qt::ControlModifier);
        return waitFor([&] { return tab->zoomLevel() == level; });
    };
    // Starting from level 8, the one Ctrl+0 returns to, each plus moves one entry up the table:
    // level 9 is 1.1 and level 10 is 1.2. QCOMPARE allows doubles a small tolerance.
    QVERIFY(press(Qt::Key_Plus, 9));
    QCOMPARE(tab->webView()->zoomFactor(), 1.1);
    QVERIFY(press(Qt::Key_Plus, 10));
    QCOMPARE(tab->webView()->zoomFactor(), 1.2);
    QVERIFY(press(Qt::Key_0, 8));
    QVERIFY(press(Qt::Key_Minus, 7));
    QVERIFY(press(Qt::Key_Minus, 6));
    QCOMPARE(tab->webView()->zoomFactor(), 0.8);
    // There is no 70 per cent.
    QVERIFY(press(Qt::Key_Minus, 5));
    QCOMPARE(tab->webView()->zoomFactor(), 0.6);
}

void AcceptanceTest::savedTabComesBack()
{
    Kv::WebTab *source = newTab();
    // Two loads give the history two entries, and the changed zoom level gives the record a value
    // that a fresh tab would not have.
    QVERIFY(loadAndWait(source->webView(), m_server.url(QStringLiteral("/saved-first"))));
    QVERIFY(loadAndWait(source->webView(), m_server.url(QStringLiteral("/titled"))));
    source->setZoomLevel(12);

    // Written and read back in the session files' stream form.
    QByteArray bytes;
    {
        // The stream version is fixed on both sides, as the byte layout of Qt types may differ
        // between versions. The writing stream is gone before the bytes are read.
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_5_12);
        out << Kv::WebTab::SavedTab(source);
    }
    Kv::WebTab::SavedTab record;
    {
        QDataStream in(bytes);
        in.setVersion(QDataStream::Qt_5_12);
        in >> record;
        // Any status but Ok would mean that the data ran out or was malformed.
        QCOMPARE(in.status(), QDataStream::Ok);
    }

    Kv::WebTab *tab = newTab(false);
    tab->restoreTab(record);
    // The title must be there straight from the record, before the tab is made current and its
    // page is waited for.
    QCOMPARE(tab->title(), QStringLiteral("Titled"));
    window()->tabWidget()->setCurrentWidget(tab);

    QVERIFY(waitFor(
        [tab] { return tab->isRestored() && tab->webView()->title() == QLatin1String("Titled"); },
        20000));
    QCOMPARE(tab->url(), m_server.url(QStringLiteral("/titled")));
    QCOMPARE(tab->zoomLevel(), 12);
    QCOMPARE(tab->webView()->zoomFactor(), 1.4);
    QCOMPARE(tab->history()->count(), 2);
    // Going back shows that the restored history can be used, not just counted.
    tab->webView()->back();
    QVERIFY(waitFor([tab] { return tab->url().path() == QLatin1String("/saved-first"); }));
}

void AcceptanceTest::elementHidingAfterLoad()
{
    m_server.setRoute("/hiding",
        "<html><head><title>h</title></head><body><div id='listed' "
        "class='hidden-by-list'>x</div><div id='shown'>y</div></body></html>");
    Kv::WebTab *tab = newTab();
    // The spy has to exist before the load starts, or an early signal would be missed.
    QSignalSpy rendering(tab->webView(), &Kv::WebView::pageRendering);
    // This host name reaches the test server through the MapHostsToLoopback option given in main.
    QVERIFY(loadAndWait(tab->webView(),
        QUrl(QStringLiteral("http://www.test.example:%1/hiding").arg(m_server.port()))));
    QVERIFY(waitForSignalCount(rendering, 1));

    const QString display
        = QStringLiteral("getComputedStyle(document.getElementById('%1')).display");
    // The rule from testlist.txt may take effect only after the load, so the style is polled. The
    // second div matches no rule and must keep the default display of a div, block.
    QVERIFY(waitFor([&] {
        return evaluate(tab->webView(), display.arg(QLatin1String("listed"))).toString()
            == QLatin1String("none");
    }));
    QCOMPARE(evaluate(tab->webView(), display.arg(QLatin1String("shown"))).toString(),
        QStringLiteral("block"));
}

void AcceptanceTest::localPagesCannotReachTheNetwork()
{
    // Both outcomes are written to the page title, the only channel the test watches; %1 is the
    // address to fetch.
    const QString script
        = QStringLiteral("fetch('%1').then(function() { document.title = 'reached'; }, "
                         "function() { document.title = 'refused'; });");

    // From a page of the server the request goes out...
    Kv::WebTab *tab = newTab();
    QVERIFY(loadAndWait(tab->webView(), m_server.url(QStringLiteral("/titled"))));
    evaluate(tab->webView(), script.arg(m_server.url(QStringLiteral("/from-web")).toString()));
    QVERIFY(m_server.waitForRequest("/from-web"));

    // ...from a local page it does not.
    const QString path = TestProfile::configDir() + QStringLiteral("/local.html");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<html><head><title>local</title></head><body></body></html>");
    file.close();
    QVERIFY(loadAndWait(tab->webView(), QUrl::fromLocalFile(path)));
    evaluate(tab->webView(), script.arg(m_server.url(QStringLiteral("/from-local")).toString()));
    QVERIFY(waitFor([tab] { return tab->title() == QLatin1String("refused"); }));
    // "refused" alone would not be enough, since a fetch also fails when the request was sent but
    // its answer was withheld. This check has to follow the wait, because before the fetch settles
    // a missing request proves nothing.
    QVERIFY(!m_server.hasRequest("/from-local"));
}

int main(int argc, char **argv)
{
    TestProfile profile;
    // The profile is applied and filled before the application is built, which receives the path
    // of the start page as its argument.
    profile.apply();

    // The profile as a user left it: the ad blocker on with one list that
    // hides an element, its lists recently updated (nothing to download).
    if (!writeAdBlockProfile(true,
            { { QStringLiteral("testlist.txt"),
                  "Title: Test List\nUrl: http://127.0.0.1:9/list.txt\n[Adblock Plus "
                  "2.0]\n##.hidden-by-list\n" },
                { QStringLiteral("customlist.txt"),
                    "Title: Custom Rules\nUrl: \n[Adblock Plus 2.0]\n" } })
        || !writeTestFile(startPagePath(),
            "<html><head><title>Start Page</title></head><body>start</body></html>")) {
        return 1;
    }

    // Started as "kelvra <path of a page>".
    TestApplication app({ startPagePath().toLocal8Bit() },
        TestApplication::MapHostsToLoopback | TestApplication::CloseWindowsAtEnd);
    if (app.isClosing())
        return 1;

    // Declared after the application, so the test and its server are destroyed first. The real
    // command line goes to Qt Test, while the browser saw only the page path.
    AcceptanceTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_acceptance.moc"
