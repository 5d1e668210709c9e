#include "addressbar/addressbar.h"
#include "app/settings.h"
#include "web/tabbedwebview.h"
#include "web/webpage.h"
#include "web/pagescripts.h"
#include "web/webtab.h"

#include "httpserver.h"
#include "warninglog.h"
#include "webtestapp.h"

#include <QHostInfo>
#include <QLabel>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>
#include <QWebEngineHistory>
#include <QWebEnginePage>

namespace {

// A page that records the addresses the view asks it to check before a
// typed load: the road the view took.
class RecordingPage : public Kv::WebPage
{
public:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (type == NavigationTypeTyped)
            typed.append(url);
        return Kv::WebPage::acceptNavigationRequest(url, type, isMainFrame);
    }
    QList<QUrl> typed;
};

QString searchText(const QUrl &url)
{
    if (url.path() != QLatin1String("/direct-search.php"))
        return QString();
    return QUrlQuery(url).queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded);
}

} // namespace

// The web view: typed text, requests, zoom, page changes and input.
class WebViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void typedText_data();
    void typedText();
    void typedScripts_data();
    void typedScripts();
    void addressScriptsStayInTheirSite_data();
    void addressScriptsStayInTheirSite();
    void laterLoadWinsOverAHostLookup();
    void postThroughAGeneratedForm();
    void postWithAValidAddressIsAPlainLoad();
    void searchUrl_data();
    void searchUrl();
    void urlValidity_data();
    void urlValidity();

    void zoomStepsThroughTheTable();
    void zoomIndexIsKeptInTheTable();
    void newPageGetsTheDefaultZoom();

    void emptyPageTitle();
    void cutOffLoadIsNotASuccess();
    void backAndForward();
    void backgroundActivity();
    void damagedHistoryIsNotRestored_data();
    void damagedHistoryIsNotRestored();

    void handledInputDoesNotReachThePage();
    void zoomKeysFromThePage();
    void inputComesBackAfterAListsPopUp_data();
    void inputComesBackAfterAListsPopUp();

private:
    Kv::TabbedWebView *view() const { return m_tab->webView(); }
    // Text typed in the tab's own address bar and entered there.
    void enterInBar(const QString &text);
    RecordingPage *recorder() const { return m_page; }

    HttpServer m_server;
    Kv::WebTab *m_tab = nullptr;
    RecordingPage *m_page = nullptr;
};

void WebViewTest::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.setRoute("/titled", "<html><head><title>Titled</title></head><body>t</body></html>");
    // Counts the wheel steps that reach it: Ctrl steps, sideways steps and
    // the others apart.
    m_server.setRoute("/tall",
        "<html><head><title>Tall</title><script>"
        "window.wheels = 0; window.ctrlWheels = 0; window.sideWheels = 0;"
        "addEventListener('wheel', function(e) {"
        "  if (e.ctrlKey) window.ctrlWheels++;"
        "  else if (e.deltaX != 0) window.sideWheels++;"
        "  else window.wheels++; });</script></head>"
        "<body style='height: 5000px'>tall</body></html>");
    // Nothing may leave the machine: the search service is the loopback server.
    Kv::Settings().setValue(
        QStringLiteral("Web-Settings/searchServiceUrl"), m_server.url(QString()).toString());
}

void WebViewTest::init()
{
    m_tab = new Kv::WebTab;
    m_page = new RecordingPage;
    m_tab->webView()->setWebPage(m_page);
    m_tab->resize(800, 600);
    m_tab->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_tab));
}

void WebViewTest::cleanup()
{
    delete m_tab;
    m_tab = nullptr;
    Kv::Settings().remove(QStringLiteral("Web-Settings/defaultZoomLevel"));
}

void WebViewTest::enterInBar(const QString &text)
{
    Kv::AddressBar *bar = m_tab->addressBar();
    // Past the bar's own filter of the search service's pages, which are
    // this loopback server's here.
    bar->Kv::LineEdit::setText(text);
    QTest::keyClick(bar, Qt::Key_Return);
}

void WebViewTest::typedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("loaded"); // an address, or "search:" and the text searched

    const QString host = QHostInfo::localHostName();
    QTest::newRow("localhost") << "localhost"
                               << "http://localhost/";
    QTest::newRow("localhost with another scheme") << "ftp://localhost/x"
                                                   << "http://localhost/x";
    QTest::newRow("valid address") << "%server%/typed"
                                   << "http://%server%/typed";
    QTest::newRow("blank page") << "about:blank"
                                << "about:blank";
    // A host and a port, after a name and a password or as an IPv6 address.
    QTest::newRow("localhost and port") << "localhost:%port%/p"
                                        << "http://localhost:%port%/p";
    QTest::newRow("name, password, localhost and port")
        << "user:pass@localhost:%port%/p"
        << "http://user:pass@localhost:%port%/p";
    QTest::newRow("name, localhost and port") << "user@localhost:%port%/p"
                                              << "http://user@localhost:%port%/p";
    QTest::newRow("IPv6 and port") << "[::1]:%port%"
                                   << "http://[::1]:%port%";
    QTest::newRow("IPv6, port and path") << "[::1]:%port%/p"
                                         << "http://[::1]:%port%/p";
    if (!host.contains(QLatin1Char('.')))
        QTest::newRow("word that resolves") << host << "https://" + host;
    QTest::newRow("word that does not resolve") << "kvnosuchhostword"
                                                << "search:kvnosuchhostword";
    QTest::newRow("phrase") << "two words"
                            << "search:two words";
    QTest::newRow("phrase with a dot") << "what is a.b"
                                       << "search:what is a.b";
}

void WebViewTest::typedText()
{
    QFETCH(QString, text);
    QFETCH(QString, loaded);
    const QString server = m_server.url(QString()).authority();
    const QString port = QString::number(m_server.port());
    for (QString *row : { &text, &loaded }) {
        row->replace(QLatin1String("%server%"), server);
        row->replace(QLatin1String("%port%"), port);
    }

    enterInBar(text);
    QVERIFY(waitFor([this] { return !recorder()->typed.isEmpty(); }));

    // The first check is the view's own, made before it hands the address
    // to the engine; the engine checks the same address again when its
    // navigation starts, which may come in the same turn of the event loop.
    const QUrl url = recorder()->typed.first();
    if (loaded.startsWith(QLatin1String("search:"))) {
        QCOMPARE(url.authority(), server);
        QCOMPARE(searchText(url), loaded.mid(7));
    } else {
        QCOMPARE(url, QUrl(loaded));
    }
    // The engine writes an empty path as "/".
    QUrl expected = url;
    if (expected.path().isEmpty() && !expected.host().isEmpty())
        expected.setPath(QStringLiteral("/"));
    QCOMPARE(view()->page()->requestedUrl(), expected);
    // No second road: any later check is the engine's for the same address.
    for (int i = 1; i < recorder()->typed.size(); ++i)
        QCOMPARE(recorder()->typed.at(i), expected);
}

void WebViewTest::typedScripts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");

    QTest::newRow("plain") << "javascript:document.title='ran'"
                           << "ran";
    QTest::newRow("percent-encoded") << "javascript:document.title=%22pct%22%2B%281%2B1%29"
                                     << "pct2";
}

void WebViewTest::typedScripts()
{
    QFETCH(QString, text);
    QFETCH(QString, title);

    QVERIFY(loadAndWait(view(), m_server.url(QStringLiteral("/titled"))));
    recorder()->typed.clear();
    auto pageRequests = [this] {
        int count = 0;
        const auto requests = m_server.requests();
        for (const HttpServer::Request &request : requests)
            count += request.path != "/favicon.ico";
        return count;
    };
    const int requests = pageRequests();

    // The script runs in the page's own world and nothing is loaded.
    enterInBar(text);
    QVERIFY(waitFor([&] { return view()->title() == title; }));
    QVERIFY(recorder()->typed.isEmpty());
    QCOMPARE(pageRequests(), requests);
}

void WebViewTest::addressScriptsStayInTheirSite_data()
{
    QTest::addColumn<QString>("meantFor");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("runs");

    const QString port = QString::number(m_server.port());
    const QString set = QStringLiteral("document.title = 'ran'");
    QTest::newRow("the page") << "http://site.test:" + port + "/titled" << set << true;
    QTest::newRow("same site, other page") << "http://SITE.test:" + port + "/x?y#z" << set << true;
    QTest::newRow("other site") << "http://other.test:" + port + "/titled" << set << false;
    QTest::newRow("other port") << QStringLiteral("http://site.test:1/titled") << set << false;
    QTest::newRow("other scheme") << "https://site.test:" + port + "/titled" << set << false;
    QTest::newRow("blank page") << QStringLiteral("about:blank") << set << false;
    QTest::newRow("code that closes the check")
        << "http://other.test:" + port + "/titled" << "} " + set + "; {" << false;
    QTest::newRow("code that continues the check")
        << "http://other.test:" + port + "/titled" << "|| true) " + set + "; if (0" << false;
}

// The code of a "javascript" address runs only in a document of the site
// it was meant for: a page of another site that took its place in between
// runs none of it.
void WebViewTest::addressScriptsStayInTheirSite()
{
    QFETCH(QString, meantFor);
    QFETCH(QString, code);
    QFETCH(bool, runs);

    QUrl url = m_server.url(QStringLiteral("/titled"));
    url.setHost(QStringLiteral("site.test"));
    QVERIFY(loadAndWait(view(), url));
    Kv::WebPage *page = view()->page();
    page->executeJavaScript(Kv::PageScripts::addressScript(QUrl(meantFor), code), 0, 5000);
    QCOMPARE(page->executeJavaScript(QStringLiteral("document.title"), 0, 5000).toString(),
        runs ? QStringLiteral("ran") : QStringLiteral("Titled"));

    // Typed into the view, the code is meant for the page shown.
    view()->load(Kv::LoadRequest(QUrl(QStringLiteral("javascript:document.title='typed'"))));
    QVERIFY(waitFor([this] { return view()->title() == QStringLiteral("typed"); }));
}

void WebViewTest::laterLoadWinsOverAHostLookup()
{
    const QString word = QStringLiteral("kvnosuchhostword");
    const QUrl blank(QStringLiteral("about:blank"));
    QSignalSpy finished(view(), &QWebEngineView::loadFinished);
    enterInBar(word);
    view()->load(blank);
    // The same name looked up after the view's: answers come in the order
    // they were asked for, so the view has had its answer before this one.
    bool answered = false;
    QHostInfo::lookupHost(word, this, [&answered](const QHostInfo &) { answered = true; });
    QVERIFY(waitFor([&] { return answered; }, 60000));
    QVERIFY(waitFor([&] { return !finished.isEmpty(); }, 20000));
    // Nothing was loaded after the blank page.
    QCOMPARE(view()->url(), blank);
    QCOMPARE(recorder()->typed, QList<QUrl> { blank });
}

void WebViewTest::postThroughAGeneratedForm()
{
    QVERIFY(loadAndWait(view(), m_server.url(QStringLiteral("/titled"))));

    // Names, values and the address are data, never script.
    const QString hostile = QStringLiteral("');document.title='pwned';('\"\\");
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("a"), QStringLiteral("1"));
    query.addQueryItem(QStringLiteral("b"), QStringLiteral("it's"));
    query.addQueryItem(QStringLiteral("n\"'"), hostile);
    const QByteArray data = query.toString(QUrl::FullyEncoded).toUtf8();
    const QUrl action = m_server.url(QStringLiteral("/post?x='+(document.title='pwned')+'"));

    QSignalSpy finished(view(), &QWebEngineView::loadFinished);
    view()->loadRequest(Kv::LoadRequest(action, Kv::LoadRequest::Post, data));
    QVERIFY(waitForSignalCount(finished, 1, 20000));

    const HttpServer::Request post = m_server.lastRequest("/post");
    QCOMPARE(post.method, QByteArray("POST"));
    QUrlQuery posted(QString::fromUtf8(QByteArray(post.body).replace('+', ' ')));
    const auto items = posted.queryItems(QUrl::FullyDecoded);
    QCOMPARE(items.size(), 3);
    QCOMPARE(items.at(0), qMakePair(QStringLiteral("a"), QStringLiteral("1")));
    QCOMPARE(items.at(1), qMakePair(QStringLiteral("b"), QStringLiteral("it's")));
    QCOMPARE(items.at(2), qMakePair(QStringLiteral("n\"'"), hostile));
    QVERIFY(view()->title() != QLatin1String("pwned"));
}

void WebViewTest::postWithAValidAddressIsAPlainLoad()
{
    view()->load(
        Kv::LoadRequest(m_server.url(QStringLiteral("/asget")), Kv::LoadRequest::Post, "a=1"));
    QVERIFY(m_server.waitForRequest("/asget"));
    const auto requests = m_server.requests();
    for (const HttpServer::Request &request : requests) {
        if (request.path == "/asget")
            QCOMPARE(request.method, QByteArray("GET"));
    }
}

void WebViewTest::searchUrl_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("blank") << "two words";
    QTest::newRow("delimiters") << "a&b=c#d";
    QTest::newRow("plus") << "x+y";
    QTest::newRow("percent") << "100%";
    QTest::newRow("escape-like") << "a%20b";
    QTest::newRow("non-ascii") << "été";
}

void WebViewTest::searchUrl()
{
    QFETCH(QString, text);
    const QUrl url = Kv::WebView::searchUrl(text);
    QCOMPARE(url.path(), QStringLiteral("/direct-search.php"));
    QCOMPARE(QUrlQuery(url).queryItems().size(), 1);
    QCOMPARE(searchText(QUrl(url.toString(QUrl::FullyEncoded))), text);
}

void WebViewTest::urlValidity_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("valid");
    QTest::newRow("web address") << "http://example.test" << true;
    QTest::newRow("blank page") << "about:blank" << true;
    QTest::newRow("mail") << "mailto:someone@example.test" << true;
    QTest::newRow("query only") << "x:?q" << true;
    QTest::newRow("no scheme") << "intranet" << false;
    QTest::newRow("scheme only") << "x:" << false;
    QTest::newRow("empty") << "" << false;
}

void WebViewTest::urlValidity()
{
    QFETCH(QString, url);
    QFETCH(bool, valid);
    QCOMPARE(Kv::WebView::isUrlValide(QUrl(url)), valid);
}

void WebViewTest::zoomStepsThroughTheTable()
{
    auto *label = view()->findChild<QLabel *>();
    QVERIFY(label);
    QSignalSpy changed(view(), &Kv::WebView::zoomLevelChanged);
    QCOMPARE(view()->zoomLevel(), 8);

    const QList<int> upwards = { 110, 120, 130, 140, 150, 160, 170, 180, 190, 200, 200 };
    for (int percent : upwards) {
        view()->zoomIn();
        QCOMPARE(Kv::WebView::zoomLevels().at(view()->zoomLevel()), percent);
        QCOMPARE(view()->zoomFactor(), percent / 100.0);
        QCOMPARE(label->text(), QString::number(percent) + QLatin1Char('%'));
        QVERIFY(label->isVisible());
    }
    // The last step changed nothing and applied nothing.
    QCOMPARE(changed.size(), 10);

    view()->setZoomLevel(6);
    QCOMPARE(view()->zoomFactor(), 0.8);
    view()->zoomOut();
    QCOMPARE(view()->zoomFactor(), 0.6);
    view()->zoomOut();
    QCOMPARE(view()->zoomFactor(), 0.5);

    view()->zoomReset();
    QCOMPARE(view()->zoomLevel(), 8);
    QCOMPARE(view()->zoomFactor(), 1.0);
}

void WebViewTest::zoomIndexIsKeptInTheTable()
{
    view()->setZoomLevel(99);
    QCOMPARE(view()->zoomLevel(), 18);
    QCOMPARE(view()->zoomFactor(), 2.0);
    view()->setZoomLevel(-3);
    QCOMPARE(view()->zoomLevel(), 0);
    // The smallest size the engine shows.
    QCOMPARE(view()->zoomFactor(), 0.25);
    view()->zoomIn();
    view()->zoomIn();
    QCOMPARE(view()->zoomFactor(), 0.3);
}

void WebViewTest::newPageGetsTheDefaultZoom()
{
    Kv::Settings().setValue(QStringLiteral("Web-Settings/defaultZoomLevel"), 10);
    view()->setZoomLevel(3);
    view()->setPage(new Kv::WebPage);
    QCOMPARE(view()->zoomLevel(), 10);
    QCOMPARE(view()->zoomFactor(), 1.2);
    view()->zoomIn();
    QCOMPARE(view()->zoomFactor(), 1.3);
}

void WebViewTest::emptyPageTitle()
{
    QVERIFY(loadAndWait(view(), QUrl(QStringLiteral("about:blank"))));
    QCOMPARE(view()->title(), QStringLiteral("Empty page"));
}

void WebViewTest::cutOffLoadIsNotASuccess()
{
    // A server that takes the connection and never answers.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> held;
    connect(&silent, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket *socket = silent.nextPendingConnection())
            held.append(socket);
    });

    Kv::WebPage *old = view()->page();
    view()->load(QUrl(QStringLiteral("http://127.0.0.1:%1/never").arg(silent.serverPort())));
    QVERIFY(waitFor([old] { return old->hasLoadRunning(); }));

    QSignalSpy viewFinished(view(), &QWebEngineView::loadFinished);
    QSignalSpy pageFinished(old, &QWebEnginePage::loadFinished);
    view()->setPage(new Kv::WebPage);

    QCOMPARE(pageFinished.size(), 1);
    QCOMPARE(pageFinished.first().value(0).toBool(), false);
    for (const QList<QVariant> &arguments : qAsConst(viewFinished))
        QCOMPARE(arguments.value(0).toBool(), false);
    QVERIFY(!view()->isLoading());
}

void WebViewTest::backAndForward()
{
    QVERIFY(loadAndWait(view(), m_server.url(QStringLiteral("/one"))));
    QVERIFY(loadAndWait(view(), m_server.url(QStringLiteral("/two"))));

    QSignalSpy urlChanged(view(), &QWebEngineView::urlChanged);
    view()->forward();
    QCOMPARE(urlChanged.size(), 0);
    view()->back();
    QVERIFY(urlChanged.size() >= 1);
    QVERIFY(waitFor([this] { return view()->url().path() == QLatin1String("/one"); }));
    view()->forward();
    QVERIFY(waitFor([this] { return view()->url().path() == QLatin1String("/two"); }));
}

void WebViewTest::backgroundActivity()
{
    QVERIFY(loadAndWait(view(), m_server.url(QStringLiteral("/titled"))));
    QSignalSpy activity(view(), &Kv::WebView::backgroundActivityChanged);

    view()->hide();
    evaluate(view(), QStringLiteral("document.title = 'changed in the background'"));
    QVERIFY(waitForSignalCount(activity, 1));
    QCOMPARE(activity.last().value(0).toBool(), true);
    QVERIFY(view()->backgroundActivity());

    // Further changes while hidden say nothing new.
    evaluate(view(), QStringLiteral("document.title = 'again'"));
    QTest::qWait(300);
    QCOMPARE(activity.size(), 1);

    view()->show();
    QCOMPARE(activity.size(), 2);
    QCOMPARE(activity.last().value(0).toBool(), false);

    // A title change of a visible view is no background activity.
    evaluate(view(), QStringLiteral("document.title = 'in front'"));
    QTest::qWait(300);
    QCOMPARE(activity.size(), 2);
}

void WebViewTest::damagedHistoryIsNotRestored_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("warns");

    auto header = [](qint32 version, qint32 count, qint32 current, int padding) {
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream << version << count << current;
        bytes.append(padding, 'x');
        return bytes;
    };
    // What a page that never had an entry writes (the page of a tab that
    // gave way to a dialog): whole, with nothing to restore.
    QWebEnginePage fresh;
    QByteArray noEntry;
    QDataStream written(&noEntry, QIODevice::WriteOnly);
    written.setVersion(QDataStream::Qt_5_12);
    written << *fresh.history();

    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("no entry") << noEntry << false;
    QTest::newRow("no entry, with more after it") << noEntry + QByteArray(16, 'x') << true;
    QTest::newRow("no entry, with a current one") << header(3, 0, 0, 0) << true;
    QTest::newRow("garbage") << QByteArray("garbage") << true;
    QTest::newRow("negative count") << header(4, -1, 0, 64) << true;
    QTest::newRow("count beyond the data") << header(4, 100000000, 0, 64) << true;
    QTest::newRow("current beyond the count") << header(4, 1, 5, 64) << true;
}

void WebViewTest::damagedHistoryIsNotRestored()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, warns);

    QVERIFY(loadAndWait(view(), m_server.url(QStringLiteral("/titled"))));
    QStringList warnings;
    {
        WarningLog log("kelvra.web.view");
        QVERIFY(!view()->restoreHistory(bytes));
        warnings = log.messages();
    }
    // Damage is told once, and only damage.
    QCOMPARE(warnings.size(), warns ? 1 : 0);
    if (warns)
        QVERIFY2(warnings.first().contains(QLatin1String("damaged")), qPrintable(warnings.first()));
    QCOMPARE(view()->url().path(), QStringLiteral("/titled"));
    QCOMPARE(view()->history()->count(), 1);
}

void WebViewTest::handledInputDoesNotReachThePage()
{
    QVERIFY(loadAndWait(view(), m_server.url(QStringLiteral("/tall"))));
    QWidget *input = view()->inputWidget();
    QVERIFY(input != view());
    m_tab->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_tab));
    QTest::mouseMove(input, QPoint(input->width() / 2, input->height() / 2));

    // Each step is a whole gesture, begun and ended: the engine decides how
    // a gesture goes on from its first step, and one that began before the
    // page's handler was known would never reach it, however long it went.
    const QPointF centre(input->width() / 2, input->height() / 2);
    auto send = [&](const QPoint &angle, Qt::KeyboardModifiers modifiers, Qt::ScrollPhase phase) {
        QWheelEvent event(centre, QPointF(input->mapToGlobal(centre.toPoint())), QPoint(), angle,
            Qt::NoButton, modifiers, phase, false);
        QCoreApplication::sendEvent(input, &event);
    };
    auto wheel = [&](const QPoint &angle, Qt::KeyboardModifiers modifiers) {
        send(QPoint(), modifiers, Qt::ScrollBegin);
        send(angle, modifiers, Qt::ScrollUpdate);
        send(QPoint(), modifiers, Qt::ScrollEnd);
    };
    auto counted = [this](const QString &name) {
        return evaluate(view(), QStringLiteral("window.") + name).toInt();
    };

    // Plain steps reach the page (once it takes input at all).
    QVERIFY(waitFor([&] {
        wheel(QPoint(0, -120), Qt::NoModifier);
        return counted(QStringLiteral("wheels")) > 0;
    }));

    // A Ctrl step zooms the view and goes no further. Steps sent before may
    // still be on their way to the page, so the page's count of them proves
    // nothing; a sideways step sent after it marks the end instead: the page
    // gets its input in order, so a Ctrl step that got through comes first.
    send(QPoint(0, -120), Qt::ControlModifier, Qt::NoScrollPhase);
    QCOMPARE(view()->zoomLevel(), 7);
    wheel(QPoint(-120, 0), Qt::NoModifier);
    QVERIFY(waitFor([&] { return counted(QStringLiteral("sideWheels")) > 0; }));
    QCOMPARE(counted(QStringLiteral("ctrlWheels")), 0);
}

void WebViewTest::zoomKeysFromThePage()
{
    QVERIFY(loadAndWait(view(), m_server.url(QStringLiteral("/titled"))));
    QWidget *input = view()->inputWidget();
    input->setFocus();
    QSignalSpy changed(view(), &Kv::WebView::zoomLevelChanged);

    // The page leaves these keys alone; the view takes them from its parent.
    QTest::keyClick(input, Qt::Key_Plus, Qt::ControlModifier);
    QVERIFY(waitForSignalCount(changed, 1));
    QCOMPARE(view()->zoomLevel(), 9);
    QTest::keyClick(input, Qt::Key_Minus, Qt::ControlModifier);
    QVERIFY(waitForSignalCount(changed, 2));
    QCOMPARE(view()->zoomLevel(), 8);
}

void WebViewTest::inputComesBackAfterAListsPopUp_data()
{
    QTest::addColumn<int>("closing");
    QTest::newRow("an option chosen with the mouse") << 0;
    QTest::newRow("an option chosen with the keys") << 1;
    QTest::newRow("closed with Escape") << 2;
}

// A <select>'s list is a pop-up whose render widget the engine makes in the
// view and destroys when it closes: the page's own input goes through the
// view again afterwards (a Ctrl wheel step zooms).
void WebViewTest::inputComesBackAfterAListsPopUp()
{
    QFETCH(int, closing);
    m_server.setRoute("/list",
        "<html><body style='margin: 0'><select style='position: absolute; left: 0; top: 0;"
        " width: 200px; height: 30px'><option>a</option><option>b</option>"
        "<option>c</option></select></body></html>");
    QVERIFY(loadAndWait(view(), m_server.url(QStringLiteral("/list"))));
    QVERIFY(waitFor([this] { return view()->inputWidget() != view(); }));
    QWidget *const input = view()->inputWidget();
    m_tab->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_tab));

    QWidget *popup = nullptr;
    // A click that comes before the page can take it is clicked again.
    QVERIFY(waitFor([&] {
        QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(100, 15));
        return waitFor(
            [&] {
                popup = QApplication::activePopupWidget();
                return popup && popup->isVisible();
            },
            1000);
    }));
    QCOMPARE(view()->inputWidget(), popup);
    const QPointer<QWidget> list(popup);
    if (closing == 0) {
        QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(10, popup->height() - 5));
    } else {
        QTest::keyClick(popup, closing == 1 ? Qt::Key_Down : Qt::Key_Escape);
        if (closing == 1)
            QTest::keyClick(popup, Qt::Key_Return);
    }
    QVERIFY(waitFor([&] { return !list; }));

    QVERIFY2(view()->inputWidget() == input,
        qPrintable(QStringLiteral("the view takes its input from %1, not from the page's widget")
                       .arg(QLatin1String(view()->inputWidget()->metaObject()->className()))));
    QSignalSpy zoomed(view(), &Kv::WebView::zoomLevelChanged);
    const QPointF centre(input->width() / 2, input->height() / 2);
    QWheelEvent step(centre, QPointF(input->mapToGlobal(centre.toPoint())), QPoint(),
        QPoint(0, 120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(input, &step);
    QCOMPARE(zoomed.count(), 1);
    QCOMPARE(view()->zoomLevel(), 9);
}

KV_WEB_TEST_MAIN(WebViewTest)
#include "tst_webview.moc"
