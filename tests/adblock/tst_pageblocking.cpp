#include "adblock/customlist.h"
#include "adblock/manager.h"
#include "adblock/matcher.h"
#include "adblock/rule.h"
#include "adblock/subscription.h"
#include "app/application.h"
#include "network/baseurlinterceptor.h"
#include "network/networkmanager.h"
#include "web/webpage.h"

#include "adblockprofile.h"
#include "httpserver.h"
#include "signalwaiter.h"
#include "testapplication.h"

#include <QDateTime>
#include <QDir>
#include <QMutex>
#include <QScopeGuard>
#include <QSettings>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineUrlRequestInfo>
#include <QtTest>

namespace {

// A member of the request chain after the ad blocker: where each top-level
// request goes once the ad blocker has decided. It runs on the engine's IO
// thread.
class TargetRecorder : public Kv::BaseUrlInterceptor
{
public:
    void interceptRequest(QWebEngineUrlRequestInfo &request) override
    {
        if (request.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
            return;
        QMutexLocker locker(&m_mutex);
        m_targets.append(request.requestUrl());
    }
    QList<QUrl> targets() const
    {
        QMutexLocker locker(&m_mutex);
        return m_targets;
    }

private:
    mutable QMutex m_mutex;
    QList<QUrl> m_targets;
};

} // namespace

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
    void blockedPageAddressNamesTheRule_data();
    void blockedPageAddressNamesTheRule();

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

void PageBlockingTest::blockedPageAddressNamesTheRule_data()
{
    QTest::addColumn<QString>("rule"); // also the blocked page's path
    QTest::addColumn<QString>("title");
    // Pieces of the address as sent: the delimiters and "%" of the texts
    // are escaped.
    QTest::addColumn<QStringList>("encoded");

    QTest::newRow("delimiters of a query")
        << "blocked-page.html?a=1&b=2"
        << "Ads & Co=1" << QStringList { "a%3D1%26b%3D2", "Ads%20%26%20Co%3D1" };
    // A "%" of the rule or title is a character, not the start of an escape:
    // "%2541" reads "%2541", not "%41", and "%41" reads "%41", not "A". (The
    // rule holds an escaped "%" as addresses do: an escaped letter never
    // reaches a rule, the toolkit's addresses have it as the letter.)
    QTest::newRow("percent signs")
        << "blocked-page.html?q=%2541"
        << "100% %41 Ads" << QStringList { "q%3D%252541", "100%25%20%2541%20Ads" };
}

// The address a blocked page is sent to names the rule and its list, each
// whole, whatever delimiters of a query or percent signs they hold.
void PageBlockingTest::blockedPageAddressNamesTheRule()
{
    QFETCH(QString, rule);
    QFETCH(QString, title);
    QFETCH(QStringList, encoded);

    Kv::ADB::Manager *manager = Kv::ADB::Manager::instance();
    const QByteArray listPath
        = "/list-" + QByteArray(QTest::currentDataTag()).replace(' ', '-') + ".txt";
    m_server->setRoute(listPath, "[Adblock Plus 2.0]\n" + rule.toUtf8() + "\n");
    QSignalSpy updated(manager->matcher(), &Kv::ADB::Matcher::indexUpdated);
    Kv::ADB::Subscription *list
        = manager->addSubscription(title, m_server->url(QString::fromLatin1(listPath)).toString());
    QVERIFY(list);
    // Gone at the end, with the index that no longer holds it in use, so
    // the next row's index update is its own.
    auto remove = qScopeGuard([&] { manager->removeSubscription(list); });
    QVERIFY(waitForSignalCount(updated, 1));
    QCOMPARE(list->ruleCount(), 1);
    QCOMPARE(list->rule(0)->filter(), rule);

    TargetRecorder recorder;
    Kv::NetworkManager *network = Kv::Application::instance()->networkManager();
    network->installUrlInterceptor(&recorder);
    const auto uninstall = qScopeGuard([&] { network->removeUrlInterceptor(&recorder); });

    QWebEnginePage page(Kv::Application::instance()->webProfile());
    bool ok = true;
    const QString path = QLatin1Char('/') + rule;
    QVERIFY(load(&page, hostUrl(QStringLiteral("www.test.example"), path), &ok));
    QVERIFY(!ok);
    QVERIFY(!m_server->hasRequest(path.toUtf8()));

    const QList<QUrl> targets = recorder.targets();
    QCOMPARE(targets.size(), 1);
    const QUrl target = targets.first();
    QCOMPARE(target.scheme(), QStringLiteral("kelvra"));
    QCOMPARE(target.path(), QStringLiteral("adblock"));
    using Items = QList<QPair<QString, QString>>;
    QCOMPARE(QUrlQuery(target).queryItems(QUrl::FullyDecoded),
        (Items { { "rule", rule }, { "subscription", title } }));
    const QString text = target.toString(QUrl::FullyEncoded);
    for (const QString &piece : qAsConst(encoded))
        QVERIFY2(text.contains(piece), qPrintable(text + QLatin1String(" lacks ") + piece));

    remove.dismiss();
    updated.clear();
    QVERIFY(manager->removeSubscription(list));
    QVERIFY(waitForSignalCount(updated, 1));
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
