#include "adblock/customlist.h"
#include "adblock/manager.h"
#include "adblock/matcher.h"
#include "adblock/rule.h"
#include "app/application.h"
#include "web/webpage.h"

#include "adblockprofile.h"
#include "httpserver.h"
#include "signalwaiter.h"
#include "testapplication.h"

#include <QDateTime>
#include <QDir>
#include <QSettings>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QtTest>

// The browser end to end: the real application starts with the ad blocker
// enabled and a custom rule "||ads.example^", and a page on a test host
// (every host name maps to the loopback server) loads its other images but
// never asks for the one from ads.example; element-hiding rules hide their
// elements. The page is the first of the run.
class PageBlockingTest : public QObject
{
    Q_OBJECT

public:
    explicit PageBlockingTest(HttpServer *server)
        : m_server(server)
    {
    }

private Q_SLOTS:
    void firstPageIsFiltered();
    void elementHidingHidesElements();
    void blockedPageLoadFails();

private:
    QUrl hostUrl(const QString &host, const QString &path) const
    {
        return QUrl(QStringLiteral("http://%1:%2%3").arg(host).arg(m_server->port()).arg(path));
    }

    bool load(QWebEnginePage *page, const QUrl &url, bool *ok = nullptr);
    QVariant run(QWebEnginePage *page, const QString &script, quint32 world = QWebEngineScript::MainWorld);

    HttpServer *m_server;
};

bool PageBlockingTest::load(QWebEnginePage *page, const QUrl &url, bool *ok)
{
    QSignalSpy finished(page, &QWebEnginePage::loadFinished);
    page->load(url);
    if (!waitForSignalCount(finished, 1, 30000))
        return false;
    if (ok)
        *ok = finished.first().first().toBool();
    return true;
}

QVariant PageBlockingTest::run(QWebEnginePage *page, const QString &script, quint32 world)
{
    QVariant result;
    bool done = false;
    page->runJavaScript(script, world, [&](const QVariant &value) {
        result = value;
        done = true;
    });
    waitFor([&] { return done; }, 10000);
    return result;
}

void PageBlockingTest::firstPageIsFiltered()
{
    const QByteArray html = QStringLiteral(
        "<html><head><title>t</title></head><body>"
        "<img src='http://img.test.example:%1/pic.png'>"
        "<img src='http://ads.example:%1/ad.png'>"
        "<img src='http://cdn.ads.example:%1/ad2.png'>"
        "<div id='listed' class='hidden-by-list'>x</div>"
        "<div id='custom' class='custom-hidden'>x</div>"
        "<div id='shown'>x</div>"
        "</body></html>").arg(m_server->port()).toUtf8();
    m_server->setRoute("/page.html", html);
    HttpServer::Response png;
    png.contentType = "image/png";
    png.body = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");
    m_server->setRoute("/pic.png", png);
    m_server->setRoute("/ad.png", png);
    m_server->setRoute("/ad2.png", png);

    QWebEnginePage page(Kv::Application::instance()->webProfile());
    bool ok = false;
    QVERIFY(load(&page, hostUrl(QStringLiteral("www.test.example"), QStringLiteral("/page.html")), &ok));
    QVERIFY(ok);
    QVERIFY(m_server->waitForRequest("/pic.png"));
    QTest::qWait(300);
    QVERIFY(!m_server->hasRequest("/ad.png"));
    QVERIFY(!m_server->hasRequest("/ad2.png"));

    // The Do-Not-Track setting of the profile adds its header.
    for (const HttpServer::Request &request : m_server->requests()) {
        if (request.path == "/page.html")
            QCOMPARE(request.headers.value("dnt"), QByteArray("1"));
    }
}

void PageBlockingTest::elementHidingHidesElements()
{
    Kv::ADB::Manager *manager = Kv::ADB::Manager::instance();
    QVERIFY(manager && manager->isEnabled());
    QSignalSpy updated(manager->matcher(), &Kv::ADB::Matcher::indexUpdated);
    manager->customList()->addRule(new Kv::ADB::Rule(QStringLiteral("##.custom-hidden"), manager->customList()));
    QVERIFY(waitForSignalCount(updated, 1));

    // The browser's own page puts the sheets in after every finished load.
    Kv::WebPage page;
    const QUrl url = hostUrl(QStringLiteral("www.test.example"), QStringLiteral("/page.html"));
    QVERIFY(load(&page, url));

    const QString display = QStringLiteral("getComputedStyle(document.getElementById('%1')).display");
    QVERIFY(waitFor(
        [&] { return run(&page, display.arg("listed")).toString() == QLatin1String("none"); }));
    QVERIFY(waitFor(
        [&] { return run(&page, display.arg("custom")).toString() == QLatin1String("none"); }));
    QCOMPARE(run(&page, display.arg("shown")).toString(), QStringLiteral("block"));
}

void PageBlockingTest::blockedPageLoadFails()
{
    m_server->setRoute("/blocked.html", QByteArray("<html><body>no</body></html>"));
    QWebEnginePage page(Kv::Application::instance()->webProfile());
    bool ok = true;
    QVERIFY(load(&page, hostUrl(QStringLiteral("ads.example"), QStringLiteral("/blocked.html")), &ok));
    QVERIFY(!ok);
    QVERIFY(!m_server->hasRequest("/blocked.html"));
}

int main(int argc, char **argv)
{
    TestProfile profile;
    profile.apply();

    // The profile as a user left it: ad blocker on, lists recently updated
    // (no download is due), one list and the custom list on disk.
    if (!writeAdBlockProfile(true,
            { { QStringLiteral("testlist.txt"),
                  "Title: Test List\nUrl: http://127.0.0.1:9/list.txt\n[Adblock Plus 2.0]\n"
                  "##.hidden-by-list\n" },
                { QStringLiteral("customlist.txt"),
                    "Title: Custom Rules\nUrl: \n[Adblock Plus 2.0]\n||ads.example^\n" } })) {
        return 1;
    }
    QSettings(TestProfile::settingsFile(TestProfile::configDir()), QSettings::IniFormat)
        .setValue(QStringLiteral("Web-Settings/DoNotTrack"), true);

    TestApplication app({}, TestApplication::MapHostsToLoopback);

    HttpServer server;
    if (!server.listen())
        return 1;
    PageBlockingTest test(&server);
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pageblocking.moc"
