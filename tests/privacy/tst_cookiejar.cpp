/*
 * Checks the cookie jar's decisions and its list against the web engine's own cookie store. Tests
 * of the policy write the settings first and then have the jar load them, since the jar judges by
 * what it has loaded. The store reports later than it is called, so tests wait on signals and then
 * on a marker cookie whose report closes the queue. That marker is an ordinary cookie: the policy
 * in force has to accept it, and it shows up in the expected lists.
 */
#include "../web/webtestapp.h"
#include "cookietestdata.h"
#include "httpserver.h"

#include "app/settings.h"
#include "privacy/cookiepolicy.h"
#include "web/tabbedwebview.h"
#include "web/webtab.h"

namespace {

// Keeps order and repeats, which duplicateReports() needs to see which of two equal entries was
// removed.
QByteArrayList cookieNames(const QVector<QNetworkCookie> &cookies)
{
    QByteArrayList names;
    for (const QNetworkCookie &cookie : cookies)
        names << cookie.name();
    return names;
}

// Writes all five values each time, so nothing of an earlier policy remains in them. This only
// stores them: the jar follows once loadSettings() is called.
void writePolicy(bool allow, const QStringList &white, const QStringList &black, bool thirdParty, bool tracking)
{
    Kv::Settings settings;
    settings.beginGroup(QStringLiteral("Cookie-Settings"));
    settings.setValue(QStringLiteral("allowCookies"), allow);
    settings.setValue(QStringLiteral("whiteList"), white);
    settings.setValue(QStringLiteral("blackList"), black);
    settings.setValue(QStringLiteral("filterThirdPartyCookies"), thirdParty);
    settings.setValue(QStringLiteral("filterTrackingCookies"), tracking);
    settings.endGroup();
}

} // namespace

// The cookie policy of the running browser over the web engine's cookie
// store: which cookies pass, which the store is made to drop again, the list
// of accepted cookies the cookie manager shows, and the deletion at quit.
class CookieJarTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void policy_data();
    void policy();
    void rejectedCookiesLeaveTheStore();
    void rejectedCookieLeavesItsNamesakes();
    void listFollowsTheStore();
    void duplicateReports();
    void thirdPartyCookiesOfAPage_data();
    void thirdPartyCookiesOfAPage();
    void deleteCookiesOnClose_data();
    void deleteCookiesOnClose();

private:
    // Store operations run in order; once this cookie is reported, every
    // report of earlier operations has arrived.
    bool settle(const QByteArray &name = "settle");
};

bool CookieJarTest::settle(const QByteArray &name)
{
    QSignalSpy added(cookieJar(), &Kv::CookieJar::cookieAdded);
    // The jar announces accepted cookies only, so the policy in force has to let .settle.test
    // pass. A test that disallows cookies must therefore white-list settle.test, or this wait
    // fails.
    cookieStore()->setCookie(makeCookie(name, QStringLiteral(".settle.test")));
    return waitFor([&] {
        // Reports of earlier cookies can reach the spy first, so it is searched for the name
        // instead of being counted.
        for (const QList<QVariant> &args : added) {
            if (args.at(0).value<QNetworkCookie>().name() == name)
                return true;
        }
        return false;
    });
}

void CookieJarTest::initTestCase()
{
    // The signal spies keep cookies in QVariants, which needs the type to be registered.
    qRegisterMetaType<QNetworkCookie>();
}

void CookieJarTest::init()
{
    QVERIFY(resetCookieJar());
}

// The first party is the page being visited and the source is the address that sets the cookie.
// The lines carry no domain of their own, so the host of the source is what the lists are matched
// against.
void CookieJarTest::policy_data()
{
    QTest::addColumn<bool>("allow");
    QTest::addColumn<QStringList>("white");
    QTest::addColumn<QStringList>("black");
    QTest::addColumn<bool>("thirdParty");
    QTest::addColumn<bool>("tracking");
    QTest::addColumn<QString>("firstParty");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("accepted");

    const QStringList none;
    const QStringList example{ QStringLiteral("example.com") };
    const QString site = QStringLiteral("http://shop.example.com/");
    const QByteArray plain = "id=1";

    QTest::newRow("all allowed") << true << none << none << false << false << site << plain
                                 << "http://other.org/" << true;
    // While cookies are disallowed the white list is the only way in, so an empty one rejects
    // everything.
    QTest::newRow("disallowed, empty white list") << false << none << none << false << false << site << plain
                                                  << "http://example.com/" << false;
    QTest::newRow("white-listed sub-domain") << false << example << none << false << false << site << plain
                                             << "http://shop.example.com/" << true;
    QTest::newRow("not white-listed") << false << example << none << false << false << site << plain
                                      << "http://other.org/" << false;
    // example.com is on both lists and is accepted: while cookies are disallowed the white list
    // alone decides between the two.
    QTest::newRow("black list unused while disallowed") << false << example << example << false << false << site
                                                        << plain << "http://example.com/" << true;
    QTest::newRow("black-listed") << true << none << example << false << false << site << plain
                                  << "http://example.com/" << false;
    QTest::newRow("black-listed sub-domain") << true << none << example << false << false << site << plain
                                             << "http://shop.example.com/" << false;
    // badexample.com ends in example.com too, but without a dot before it, so the entry does not
    // cover it. shop.example.com in the row above has the dot.
    QTest::newRow("only after a dot") << true << none << example << false << false << site << plain
                                      << "http://badexample.com/" << true;
    // The entry occurs twice in this host. Looking only at its first occurrence would miss that
    // the host also ends with it.
    QTest::newRow("repeated ending") << true << none << example << false << false << site << plain
                                     << "http://example.com.example.com/" << false;
    // The settings may hold an entry in any case, while hosts in a URL are lower case, so the two
    // must be compared without regard to case.
    QTest::newRow("entry typed in capitals") << true << none << QStringList{ QStringLiteral("Example.COM") }
                                             << false << false << site << plain << "http://example.com/" << false;
    // The tracking filter looks at how the name begins and minds the case: __utma is dropped,
    // while __UTMA and x__utm in the next rows pass.
    QTest::newRow("tracking name") << true << none << none << false << true << site << QByteArray("__utma=1")
                                   << "http://example.com/" << false;
    QTest::newRow("tracking name, other case") << true << none << none << false << true << site
                                               << QByteArray("__UTMA=1") << "http://example.com/" << true;
    QTest::newRow("tracking text inside") << true << none << none << false << true << site
                                          << QByteArray("x__utm=1") << "http://example.com/" << true;
    QTest::newRow("tracking filter off") << true << none << none << false << false << site
                                         << QByteArray("__utma=1") << "http://example.com/" << true;
    // The white list gives no exemption from the tracking filter; a cookie has to pass both.
    QTest::newRow("white-listed tracking cookie") << false << example << none << false << true << site
                                                  << QByteArray("__utmz=1") << "http://example.com/" << false;
    // The third-party test works in one direction. For a page on shop.example.com, a source on the
    // same host or on the parent example.com passes, while cdn.shop.example.com, one level deeper,
    // is rejected.
    QTest::newRow("third party: parent domain") << true << none << none << true << false << site << plain
                                                << "http://example.com/" << true;
    QTest::newRow("third party: same host") << true << none << none << true << false << site << plain
                                            << "http://shop.example.com/" << true;
    QTest::newRow("third party: other site") << true << none << none << true << false << site << plain
                                             << "http://ads.other.org/" << false;
    QTest::newRow("third party: deeper host") << true << none << none << true << false << site << plain
                                              << "http://cdn.shop.example.com/" << false;
    // Without a first party there is nothing to compare with, so the filter lets the cookie pass.
    // Cookies that come from the store depend on this, as no site is known for them.
    QTest::newRow("third party: no site") << true << none << none << true << false << QString() << plain
                                          << "http://ads.other.org/" << true;
    // An empty line yields no cookie and is rejected even though this policy allows everything.
    QTest::newRow("line without a cookie") << true << none << none << false << false << site << QByteArray()
                                           << "http://example.com/" << false;
}

void CookieJarTest::policy()
{
    QFETCH(bool, allow);
    QFETCH(QStringList, white);
    QFETCH(QStringList, black);
    QFETCH(bool, thirdParty);
    QFETCH(bool, tracking);
    QFETCH(QString, firstParty);
    QFETCH(QByteArray, line);
    QFETCH(QString, source);
    QFETCH(bool, accepted);

    writePolicy(allow, white, black, thirdParty, tracking);
    // Without this the jar would judge by the policy of the row before.
    cookieJar()->loadSettings();
    QCOMPARE(cookieJar()->acceptCookie(QUrl(firstParty), line, QUrl(source)), accepted);

    // The same decision from the policy alone, as read from the settings,
    // with no web engine profile behind it.
    Kv::Settings settings;
    const Kv::CookiePolicy policy = Kv::CookiePolicy::fromSettings(settings);
    QCOMPARE(policy.acceptsCookieLine(QUrl(firstParty), line, QUrl(source)), accepted);
}

// Cookies the engine took although the policy rejects them are dropped from
// the store again, and never shown; the test of a cookie's own domain keeps
// its leading dot. The store names no site for its cookies, so third party
// filtering must not drop them on this path.
void CookieJarTest::rejectedCookiesLeaveTheStore()
{
    // Cookies are disallowed except for two white-listed domains, with both filters on.
    // settle.test is listed for the sake of settle().
    writePolicy(false, { QStringLiteral("example.com"), QStringLiteral("settle.test") }, {}, true, true);
    cookieJar()->loadSettings();

    // Two signals of the same name: the store's tells that a cookie was dropped, the jar's that
    // one left the list. Rejected cookies were never listed, so the jar must stay silent.
    QSignalSpy storeRemoved(cookieStore(), &QWebEngineCookieStore::cookieRemoved);
    QSignalSpy jarRemoved(cookieJar(), &Kv::CookieJar::cookieRemoved);
    cookieStore()->setCookie(makeCookie("kept", QStringLiteral(".example.com")));
    cookieStore()->setCookie(makeCookie("foreign", QStringLiteral(".other.org")));
    cookieStore()->setCookie(makeCookie("__utma", QStringLiteral(".example.com")));
    // foreign goes because its domain is not white-listed, and __utma because of its name,
    // although its domain is.
    QVERIFY(waitForSignalCount(storeRemoved, 2));
    QVERIFY(settle());

    QCOMPARE(cookieNames(cookieJar()->cookies()), (QByteArrayList { "kept", "settle" }));
    QByteArrayList dropped;
    for (const QList<QVariant> &args : storeRemoved)
        dropped << args.at(0).value<QNetworkCookie>().name();
    // Sorted, as the order of the removals does not matter here.
    std::sort(dropped.begin(), dropped.end());
    QCOMPARE(dropped, (QByteArrayList{ "__utma", "foreign" }));
    QCOMPARE(jarRemoved.count(), 0);
}

// Dropping a rejected cookie drops that cookie alone: an accepted cookie of
// the same name that its host would also get stays.
void CookieJarTest::rejectedCookieLeavesItsNamesakes()
{
    // The entry covers sub.site.test and hosts below it, but not the parent .site.test, so one of
    // the two sid cookies passes.
    writePolicy(true, {}, { QStringLiteral("sub.site.test") }, false, false);
    cookieJar()->loadSettings();

    QSignalSpy added(cookieJar(), &Kv::CookieJar::cookieAdded);
    cookieStore()->setCookie(makeCookie("sid", QStringLiteral(".site.test"), "domain"));
    // The accepted cookie has to be in the store before the rejected one arrives; otherwise there
    // would be no namesake to lose.
    QVERIFY(waitForSignalCount(added, 1));

    QSignalSpy storeRemoved(cookieStore(), &QWebEngineCookieStore::cookieRemoved);
    // With no domain of its own the cookie belongs to the host of the given address alone. The
    // values domain and host tell the two apart in the removal report.
    cookieStore()->setCookie(
        makeCookie("sid", QString(), "host"), QUrl(QStringLiteral("http://sub.site.test/")));
    QVERIFY(waitForSignalCount(storeRemoved, 1));
    // Gives a second, unwanted removal time to arrive before the count is compared with 1.
    QVERIFY(settle());

    QCOMPARE(storeRemoved.count(), 1);
    QCOMPARE(storeRemoved.first().at(0).value<QNetworkCookie>().value(), QByteArray("host"));
    QCOMPARE(cookieNames(cookieJar()->cookies()), (QByteArrayList { "sid", "settle" }));
    QCOMPARE(cookieJar()->cookies().constFirst().domain(), QStringLiteral(".site.test"));
}

void CookieJarTest::listFollowsTheStore()
{
    QSignalSpy added(cookieJar(), &Kv::CookieJar::cookieAdded);
    QSignalSpy removed(cookieJar(), &Kv::CookieJar::cookieRemoved);
    const QNetworkCookie first = makeCookie("first", QStringLiteral(".example.com"));
    const QNetworkCookie second = makeCookie("second", QStringLiteral("shop.example.com"));
    cookieStore()->setCookie(first);
    cookieStore()->setCookie(second);
    // Both reports are awaited first, because the list holds the cookies in the order they were
    // reported.
    QVERIFY(waitForSignalCount(added, 2));
    QCOMPARE(cookieNames(cookieJar()->cookies()), (QByteArrayList { "first", "second" }));

    cookieJar()->deleteCookie(first);
    // Deletion is confirmed by the jar's signal, and the list is compared after that.
    QVERIFY(waitForSignalCount(removed, 1));
    QCOMPARE(removed.first().at(0).value<QNetworkCookie>().name(), QByteArray("first"));
    QCOMPARE(cookieNames(cookieJar()->cookies()), QByteArrayList { "second" });
}

// The store may report the same cookie more than once; each report is a
// list entry, and each removal takes away one of them.
void CookieJarTest::duplicateReports()
{
    const QNetworkCookie cookie = makeCookie("twice", QStringLiteral(".example.com"));
    const QNetworkCookie other = makeCookie("other", QStringLiteral(".example.com"));
    QSignalSpy removed(cookieJar(), &Kv::CookieJar::cookieRemoved);

    // The store's signals are sent by hand, so that repeats come in a known order. The jar handles
    // them at once, which is why the list is checked without waiting.
    emit cookieStore()->cookieAdded(cookie);
    emit cookieStore()->cookieAdded(other);
    emit cookieStore()->cookieAdded(cookie);
    QCOMPARE(cookieNames(cookieJar()->cookies()), (QByteArrayList { "twice", "other", "twice" }));

    emit cookieStore()->cookieRemoved(cookie);
    QCOMPARE(removed.count(), 1);
    // Of the two equal entries the first is taken: twice, other, twice becomes other, twice.
    QCOMPARE(cookieNames(cookieJar()->cookies()), (QByteArrayList { "other", "twice" }));

    // Same name and domain, another value: not a cookie the list holds.
    emit cookieStore()->cookieRemoved(makeCookie("twice", QStringLiteral(".example.com"), "2"));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(cookieJar()->cookies().size(), 2);

    emit cookieStore()->cookieRemoved(cookie);
    emit cookieStore()->cookieRemoved(other);
    // One earlier removal and these two make three; the one with the other value was not passed
    // on.
    QCOMPARE(removed.count(), 3);
    QVERIFY(cookieJar()->cookies().isEmpty());
}

void CookieJarTest::thirdPartyCookiesOfAPage_data()
{
    QTest::addColumn<bool>("filterThirdParty");
    QTest::newRow("filter off") << false;
    QTest::newRow("filter on") << true;
}

// A page of shop.site.test shows an image from the deeper host
// cdn.shop.site.test; both answers set a cookie. With the filter on, the page
// keeps its own cookie and the image host gets none, so none is sent on the
// next visit either. (The engine itself treats both hosts as one site.)
void CookieJarTest::thirdPartyCookiesOfAPage()
{
    QFETCH(bool, filterThirdParty);
    writePolicy(true, {}, {}, filterThirdParty, false);
    cookieJar()->loadSettings();

    HttpServer server;
    QVERIFY(server.listen());
    // One server answers for both hosts on the same port, so the host name is all that sets page
    // and image apart.
    const QString tracker = QStringLiteral("http://cdn.shop.site.test:%1/pixel").arg(server.port());
    HttpServer::Response page;
    page.body = QStringLiteral("<html><body><img src='%1'></body></html>").arg(tracker).toUtf8();
    // Without a Domain attribute the cookie belongs to the answering host alone. The same holds
    // for the image's cookie, which is therefore sent to cdn.shop.site.test only.
    page.headers << qMakePair(QByteArray("Set-Cookie"), QByteArray("own=1; Path=/"));
    server.setRoute("/page", page);
    HttpServer::Response pixel;
    pixel.contentType = "image/gif";
    pixel.headers << qMakePair(QByteArray("Set-Cookie"), QByteArray("track=1; Path=/"));
    server.setRoute("/pixel", pixel);

    Kv::WebTab tab;
    tab.resize(400, 300);
    tab.show();
    const QUrl pageUrl(QStringLiteral("http://shop.site.test:%1/page").arg(server.port()));
    QVERIFY(loadAndWait(tab.webView(), pageUrl));
    // The image has to have been requested, and the page's own cookie listed, before the second
    // visit can show what was kept.
    QVERIFY(server.waitForRequest("/pixel"));
    QVERIFY(waitFor([this] { return cookieNames(cookieJar()->cookies()).contains("own"); }));

    // The second visit is the proof from outside: the request for the image carries whatever
    // cookie the engine stored for that host.
    QVERIFY(loadAndWait(tab.webView(), pageUrl));
    QList<HttpServer::Request> pixels;
    // The list is built anew at each poll from all requests so far, and is complete when it holds
    // one image request per visit.
    QVERIFY(waitFor([&] {
        pixels.clear();
        for (const HttpServer::Request &request : server.requests()) {
            if (request.path == "/pixel")
                pixels << request;
        }
        return pixels.size() == 2;
    }));
    // With the filter on, !filterThirdParty is false, so track must be missing from the list and
    // from the request; with it off, both must have it.
    QCOMPARE(cookieNames(cookieJar()->cookies()).contains("track"), !filterThirdParty);
    QCOMPARE(pixels.last().headers.value("cookie").contains("track=1"), !filterThirdParty);
    QVERIFY(cookieNames(cookieJar()->cookies()).contains("own"));
}

void CookieJarTest::deleteCookiesOnClose_data()
{
    QTest::addColumn<bool>("deleteOnClose");
    QTest::addColumn<QByteArrayList>("left");
    // settle is in both lists because it is set after the deletion and so outlives it.
    QTest::newRow("kept") << false << QByteArrayList{ "a", "b", "settle" };
    QTest::newRow("deleted") << true << QByteArrayList{ "settle" };
}

void CookieJarTest::deleteCookiesOnClose()
{
    QFETCH(bool, deleteOnClose);
    QFETCH(QByteArrayList, left);

    Kv::Settings().setValue(QStringLiteral("Cookie-Settings/deleteCookiesOnClose"), deleteOnClose);
    QSignalSpy added(cookieJar(), &Kv::CookieJar::cookieAdded);
    cookieStore()->setCookie(makeCookie("a", QStringLiteral(".example.com")));
    cookieStore()->setCookie(makeCookie("b", QStringLiteral(".other.org")));
    // Both cookies must have been reported first, so that the deletion has something to remove.
    QVERIFY(waitForSignalCount(added, 2));

    // This call acts on the setting, so the deletion can be tested while the application keeps
    // running.
    Kv::Application::instance()->saveSettings();
    // The marker goes in after the deletion was asked for, so once it is reported the removals of
    // a and b have been as well.
    QVERIFY(settle());
    QCOMPARE(cookieNames(cookieJar()->cookies()), left);
}

KV_WEB_TEST_MAIN(CookieJarTest)
#include "tst_cookiejar.moc"
