#include "app/application.h"
#include "network/networkmanager.h"
#include "network/proxyaddress.h"
#include "preferences/proxyconfigpage.h"
#include "web/pagescripts.h"
#include "web/webpage.h"
#include "web/webtab.h"
#include "web/tabbedwebview.h"
#include "window/browserwindow.h"
#include "window/tabwidget.h"

#include "utils/piwiktracker.h"

#include "germaninterface.h"
#include "httpserver.h"
#include "ownaddress.h"
#include "signalwaiter.h"
#include "testapplication.h"
#include "testprofile.h"

#include <QHostInfo>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRadioButton>
#include <QSet>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <dlfcn.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>

namespace {

// The engine never sends the loopback interface through a proxy: what would
// leave the machine is seen on this machine's own network address, by a
// listener on every address. It is opened before the browser starts, so
// that it also sees the analytics report of the start; the connections wait
// in the system's queue until the test takes the socket over.
QHostAddress s_ownAddress;
int s_listenerSocket = -1;
quint16 s_listenerPort = 0;

void openListener()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    socklen_t length = sizeof(address);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(fd, 64) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(fd);
        return;
    }
    s_listenerSocket = fd;
    s_listenerPort = ntohs(address.sin_port);
}

// Whether this machine's own name is found without asking the network,
// decided before the browser starts.
bool s_ownNameFound = false;

// The names the pages below make up all end in this. None of them ever
// reaches a real resolver, whatever the browser does with it: every name
// lookup of this process passes the function below first.
const QByteArray s_madeUp = QByteArrayLiteral(".lookup.test");

struct Lookups
{
    std::mutex mutex;
    // Made-up names asked of the process's resolver function...
    QSet<QByteArray> asked;
    // ... and those that got past the browser to the C library's.
    QSet<QByteArray> reached;
};

Lookups &lookups()
{
    static Lookups all;
    return all;
}

QUrl ownUrl(const QString &scheme, const QString &path)
{
    QUrl url;
    url.setScheme(scheme);
    url.setHost(s_ownAddress.toString());
    url.setPort(s_listenerPort);
    url.setPath(path);
    return url;
}

} // namespace

// Stands in front of everything else of the process that answers this
// function, the browser's libraries included. A made-up name goes on as the
// browser would let it, with a flag no resolver takes: the C library's own
// function turns that down before it asks anyone, with an answer nothing in
// front of it gives, so what reaches it is told apart from what the browser
// answered itself.
extern "C" int getaddrinfo(
    const char *node, const char *service, const addrinfo *hints, addrinfo **result)
{
    using Lookup = int (*)(const char *, const char *, const addrinfo *, addrinfo **);
    static const Lookup next = reinterpret_cast<Lookup>(dlsym(RTLD_NEXT, "getaddrinfo"));
    QByteArray name(node ? node : "");
    if (name.endsWith('.'))
        name.chop(1);
    if (!name.endsWith(s_madeUp))
        return next(node, service, hints, result);
    constexpr int noResolverTakesThis = 0x40000000;
    addrinfo question {};
    if (hints)
        question = *hints;
    question.ai_flags |= noResolverTakesThis;
    addrinfo *answered = nullptr;
    const int answer = next(node, service, &question, &answered);
    if (answer == 0)
        freeaddrinfo(answered);
    {
        std::lock_guard<std::mutex> locked(lookups().mutex);
        lookups().asked.insert(name);
        if (answer == EAI_BADFLAGS)
            lookups().reached.insert(name);
    }
    return EAI_NONAME;
}

// The browser started with a stored manual proxy that the web engine cannot
// use (written by hand or by an older version): the person is told above
// the window, nothing goes out without the proxy, the Proxy page says what
// is wrong, and once a usable choice is saved pages load again.
class RefusedProxyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void whatGoesThroughTheProxy_data();
    void whatGoesThroughTheProxy();
    void noNameIsLookedUp_data();
    void noNameIsLookedUp();
    void nothingGoesOutAndThePersonIsTold();

private:
    // Loads `body` as a local page, which loads while the proxy is refused,
    // in a new tab; true once the browser's process has asked for `name`
    // (a made-up name), and `resolved` tells whether the question got past
    // the browser to the system's resolver.
    bool askedFor(const QString &body, const QByteArray &name, bool *resolved);
    // Whether the listener got `what` (anything at all when empty).
    bool reached(const QByteArray &what = QByteArray()) const;
    // Runs the page's own scripts' WebSocket to the listener from a local
    // page; true once the socket gave up or the listener saw it.
    bool openWebSocket(Kv::WebView *view);
    // The text of the page shown in the view, as a person reads it.
    QString pageText(Kv::WebView *view);

    QTcpServer m_listener;
    QList<QPointer<QTcpSocket>> m_connections;
    QByteArray m_received;
    QTemporaryDir m_pages;
};

void RefusedProxyTest::initTestCase()
{
    QVERIFY2(!s_ownAddress.isNull(), "this machine has no network address but the loopback");
    QVERIFY(s_listenerSocket >= 0);
    m_listener.setProxy(QNetworkProxy::NoProxy);
    connect(&m_listener, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_listener.nextPendingConnection()) {
            m_connections.append(socket);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                const QByteArray data = socket->readAll();
                m_received += data;
                // The page of the corrected proxy's first load.
                if (data.startsWith("GET /after ")) {
                    const QByteArray page("<html><head><title>After</title></head></html>");
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: "
                        + QByteArray::number(page.size()) + "\r\nConnection: close\r\n\r\n" + page);
                    socket->disconnectFromHost();
                }
            });
        }
    });
    QVERIFY(m_listener.setSocketDescriptor(s_listenerSocket));
    QVERIFY(m_pages.isValid());
}

bool RefusedProxyTest::reached(const QByteArray &what) const
{
    return what.isEmpty() ? !m_connections.isEmpty() : m_received.contains(what);
}

bool RefusedProxyTest::openWebSocket(Kv::WebView *view)
{
    QFile page(m_pages.filePath(QStringLiteral("socket.html")));
    if (!page.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    page.write(QStringLiteral("<html><head><title>opening</title></head><body><script>"
                              "var socket = new WebSocket('%1');"
                              "socket.onopen = function() { document.title = 'open'; };"
                              "socket.onclose = function() { document.title = 'closed'; };"
                              "</script></body></html>")
                   .arg(ownUrl(QStringLiteral("ws"), QStringLiteral("/socket")).toString())
                   .toUtf8());
    page.close();
    view->load(QUrl::fromLocalFile(page.fileName()));
    return waitFor(
        [this, view] {
            return view->title() == QLatin1String("closed") || reached("Upgrade: websocket");
        },
        30000);
}

bool RefusedProxyTest::askedFor(const QString &body, const QByteArray &name, bool *resolved)
{
    QFile page(m_pages.filePath(QString::fromLatin1(name) + QStringLiteral(".html")));
    if (!page.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    page.write(body.toUtf8());
    page.close();
    Kv::TabWidget *tabs = Kv::Application::instance()->getWindow()->tabWidget();
    Kv::WebTab *tab = tabs->webTab(tabs->addView(
        Kv::LoadRequest(QUrl::fromLocalFile(page.fileName())), Kv::Application::SelectTab));
    if (!tab)
        return false;
    const auto asked = [&name] {
        std::lock_guard<std::mutex> locked(lookups().mutex);
        return lookups().asked.contains(name);
    };
    const bool wasAsked = waitFor(asked, 30000);
    {
        std::lock_guard<std::mutex> locked(lookups().mutex);
        *resolved = lookups().reached.contains(name);
    }
    tabs->closeTab(tabs->indexOf(tab));
    return wasAsked;
}

QString RefusedProxyTest::pageText(Kv::WebView *view)
{
    QString text;
    bool done = false;
    view->page()->toPlainText([&](const QString &result) {
        text = result;
        done = true;
    });
    waitFor([&] { return done; });
    return text;
}

// Every scheme whose requests leave the machine counts, web sockets
// included: the engine's request interceptor never sees them, and only the
// process-wide proxy keeps them in.
void RefusedProxyTest::whatGoesThroughTheProxy_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<bool>("throughProxy");
    QTest::newRow("web") << QUrl(QStringLiteral("http://example.test/")) << true;
    QTest::newRow("secure web") << QUrl(QStringLiteral("https://example.test/")) << true;
    QTest::newRow("web socket") << QUrl(QStringLiteral("ws://example.test/")) << true;
    QTest::newRow("secure web socket") << QUrl(QStringLiteral("wss://example.test/")) << true;
    QTest::newRow("file transfer") << QUrl(QStringLiteral("ftp://example.test/")) << true;
    QTest::newRow("local file") << QUrl(QStringLiteral("file:///tmp/page.html")) << false;
    QTest::newRow("data") << QUrl(QStringLiteral("data:text/html,x")) << false;
}

void RefusedProxyTest::whatGoesThroughTheProxy()
{
    QFETCH(QUrl, url);
    QFETCH(bool, throughProxy);
    QCOMPARE(Kv::ProxyAddress::goesThroughProxy(url), throughProxy);
}

// A local page loads, and what it asks to have looked up would leave the
// machine as a name query past the proxy, carrying any text the page puts
// into a name: no name is looked up, on any road the engine has.
void RefusedProxyTest::noNameIsLookedUp_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QByteArray>("name");

    const QString prefetch = QStringLiteral(
        "<html><head><meta http-equiv=\"x-dns-prefetch-control\" content=\"on\"></head>");
    QTest::newRow("links of a page that asks for them looked up")
        << prefetch
            + QStringLiteral("<body><a href=\"http://in-page.lookup.test/\">a</a></body></html>")
        << QByteArray("in-page.lookup.test");
    QTest::newRow("links its script makes") << prefetch
            + QStringLiteral("<body><script>var link = document.createElement('a');"
                             "link.href = 'https://' + 'any-text-' + 'it-wants.lookup.test/';"
                             "</script></body></html>")
                                            << QByteArray("any-text-it-wants.lookup.test");
    QTest::newRow("links of a frame its script writes") << QStringLiteral(
        "<html><body><iframe></iframe><script>"
        "var inner = document.querySelector('iframe').contentDocument;"
        "inner.open();"
        "inner.write('<meta http-equiv=\"x-dns-prefetch-control\" content=\"on\">"
        "<a href=\"http://in-frame.lookup.test/\">a</a>');"
        "inner.close();"
        "</script></body></html>") << QByteArray("in-frame.lookup.test");
    // A relay reached over TCP is no datagram: its name is looked up even
    // where real-time connections keep their datagrams behind the proxy.
    QTest::newRow("relay server of a real-time connection") << QStringLiteral(
        "<html><body><script>"
        "var connection = new RTCPeerConnection({iceServers: [{"
        "urls: 'turn:relay.lookup.test:3478?transport=tcp',"
        "username: 'u', credential: 'c'}]});"
        "connection.createDataChannel('data');"
        "connection.createOffer().then(function(offer) {"
        "  return connection.setLocalDescription(offer); });"
        "</script></body></html>") << QByteArray("relay.lookup.test");
}

void RefusedProxyTest::noNameIsLookedUp()
{
    QFETCH(QString, body);
    QFETCH(QByteArray, name);

    bool resolved = false;
    QVERIFY2(askedFor(body, name, &resolved), "the page never asked for the name");
    QVERIFY2(!resolved, "the name reached the system's resolver");
}

void RefusedProxyTest::nothingGoesOutAndThePersonIsTold()
{
    Kv::Application *app = Kv::Application::instance();
    Kv::BrowserWindow *window = app->getWindow();
    QVERIFY(window);

    // Told once the window is on screen, in a message that does not stop
    // the browser.
    QVERIFY(waitFor([window] { return window->isVisible(); }));
    QMessageBox *message = nullptr;
    QVERIFY(waitFor([&] {
        message = window->findChild<QMessageBox *>(QStringLiteral("refusedProxyMessage"));
        return message && message->isVisible();
    }));
    QCOMPARE(message->windowTitle(), QStringLiteral("Kelvra: Proxy cannot be used"));
    QVERIFY2(message->text().contains(QStringLiteral("(host \"my proxy\", port 3128)")),
        qPrintable(message->text()));
    QVERIFY(!message->isModal());
    message->close();
    Kv::TabWidget *tabs = window->tabWidget();

    {
        GermanInterface german;
        QVERIFY(german.isInstalled());

        // A page on this machine's network address: the engine sends it to
        // the proxy, which lets nothing out, and the page says why in the
        // interface's language.
        Kv::WebTab *tab = tabs->webTab(tabs->addView(
            Kv::LoadRequest(ownUrl(QStringLiteral("http"), QStringLiteral("/page"))),
            Kv::Application::SelectTab));
        QVERIFY(tab);
        Kv::WebView *view = tab->webView();
        QSignalSpy finished(view, &QWebEngineView::loadFinished);
        QVERIFY(waitForSignalCount(finished, 1, 30000));
        QCOMPARE(finished.last().value(0).toBool(), false);
        QString text;
        QVERIFY2(waitFor([&] {
            text = pageText(view);
            return text.contains(QStringLiteral("auf der Seite \u201eProxy\u201c der Einstellungen"));
        }, 30000), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("extension")), qPrintable(text));

        // A local page's web socket reaches nothing either.
        QVERIFY(openWebSocket(view));
        QVERIFY2(!reached("Upgrade: websocket"), m_received.constData());
        QCOMPARE(view->title(), QStringLiteral("closed"));

        // The explanation takes the place of the engine's error page only,
        // never of a page that loaded.
        bool ran = false;
        view->page()->runJavaScript(
            Kv::PageScripts::errorPageText(QStringLiteral("Heading"), QStringLiteral("Text")),
            QWebEngineScript::ApplicationWorld, [&](const QVariant &) { ran = true; });
        QVERIFY(waitFor([&] { return ran; }));
        QVERIFY2(!pageText(view).contains(QStringLiteral("Heading")), qPrintable(pageText(view)));
    }

    // Nor do the analytics reports, the one of the start and the one of the
    // end, once they are over.
    PiwikTracker *tracker = app->piwikTracker();
    QVERIFY(tracker);
    app->saveSettings();
    QVERIFY(waitFor([&] {
        return tracker->findChildren<QNetworkReply *>().isEmpty() || reached("/analytics/");
    }, 30000));
    QVERIFY2(!reached("/analytics/"), m_received.constData());
    // Nothing else reached it either.
    QVERIFY2(!reached(), m_received.constData());

    // A page's request goes neither through the proxy nor direct: the
    // server on this machine never sees it.
    HttpServer server;
    QVERIFY(server.listen());
    server.setRoute("/page", QByteArray("<html><head><title>Reached</title></head></html>"));
    // The load starts here and ends in the event loop, once the spy listens.
    Kv::WebTab *tab = tabs->webTab(tabs->addView(
        Kv::LoadRequest(server.url(QStringLiteral("/page"))), Kv::Application::SelectTab));
    QVERIFY(tab);
    Kv::TabbedWebView *view = tab->webView();
    QSignalSpy finished(view, &QWebEngineView::loadFinished);
    QSignalSpy addressShown(view, &Kv::TabbedWebView::ipChanged);
    QVERIFY(waitForSignalCount(finished, 1, 30000));
    QCOMPARE(finished.last().value(0).toBool(), false);
    QVERIFY(!server.hasRequest("/page"));

    // The blocked page's host is not looked up either: the name (or, for an
    // address, the question for its name) would leave as a query. Lookups of
    // one name are answered in turn, so one of the browser's would be
    // answered before this one.
    bool lookedUp = false;
    QHostInfo::lookupHost(server.url().host(), this, [&](const QHostInfo &) { lookedUp = true; });
    QVERIFY(waitFor([&] { return lookedUp; }));
    QCoreApplication::processEvents();
    QVERIFY2(addressShown.isEmpty(), qPrintable(view->currentIp()));

    // Nor is a typed single word tried as a host name: it is searched for,
    // as a word that is not found would be. This machine's name is one that
    // is found without asking the network.
    const QString word = QHostInfo::localHostName();
    if (s_ownNameFound) {
        finished.clear();
        view->load(Kv::LoadRequest(QUrl(word, QUrl::TolerantMode)));
        QVERIFY(waitForSignalCount(finished, 1, 30000));
        QVERIFY2(view->url().hasQuery() && view->url().host() != word,
            qPrintable(view->url().toString()));
    } else {
        qWarning("This machine's name is not found without the network: typed words are not tried");
    }

    // The port of the proxy that stands for the refused one.
    const QNetworkProxy closedProxy = QNetworkProxy::applicationProxy();
    QCOMPARE(closedProxy.type(), QNetworkProxy::HttpProxy);
    QCOMPARE(closedProxy.hostName(), QStringLiteral("127.0.0.1"));

    // The Proxy page says why, until a usable choice is saved.
    {
        Kv::ProxyConfigPage page;
        auto *refusal = page.findChild<QLabel *>(QStringLiteral("proxy-refusal"));
        QVERIFY(refusal);
        QVERIFY(refusal->isVisibleTo(&page));
        QVERIFY2(refusal->text().contains(QStringLiteral("The proxy host \"my proxy\" cannot be used")),
            qPrintable(refusal->text()));
        for (QRadioButton *choice : page.findChildren<QRadioButton *>()) {
            if (choice->text() == QLatin1String("System proxy configuration"))
                choice->setChecked(true);
        }
        QVERIFY(page.save());
        QVERIFY(!refusal->isVisibleTo(&page));
    }
    app->loadSettings();
    QVERIFY(!app->networkManager()->isProxyRefused());
    QVERIFY2(addressShown.isEmpty(), qPrintable(view->currentIp()));

    // The engine takes the new proxy a while after it is set, and sends to
    // the closed one until then: its port stays held, so no other program
    // on this machine can take it and get what the engine sends there...
    QTcpServer stranger;
    stranger.setProxy(QNetworkProxy::NoProxy);
    QVERIFY2(!stranger.listen(QHostAddress::LocalHost, closedProxy.port()),
        "the closed proxy's port was given up");
    // ... and the first page after the correction loads all the same, on the
    // road the settings now say, once the network manager has had the engine
    // ask for the new proxy (a person is never faster than that). A page of
    // no tab: a tab would look its address up, and the question for this
    // machine's name would leave it.
    QVERIFY(waitFor([app] {
        return app->networkManager()->findChildren<QWebEnginePage *>().isEmpty();
    }));
    {
        QWebEnginePage page(app->webProfile());
        QSignalSpy pageFinished(&page, &QWebEnginePage::loadFinished);
        page.load(ownUrl(QStringLiteral("http"), QStringLiteral("/after")));
        QVERIFY(waitForSignalCount(pageFinished, 1, 30000));
        QVERIFY2(pageFinished.last().value(0).toBool(), m_received.constData());
        QCOMPARE(page.title(), QStringLiteral("After"));
    }

    finished.clear();
    view->load(server.url(QStringLiteral("/page")));
    QVERIFY(waitForSignalCount(finished, 1, 30000));
    QVERIFY(server.hasRequest("/page"));
    // The address of a page is shown again.
    QVERIFY(waitFor([&] { return !addressShown.isEmpty(); }));
    // The engine goes out again as the settings say, web sockets included.
    QVERIFY(openWebSocket(view));
    QVERIFY(waitFor([this] { return reached("Upgrade: websocket"); }, 30000));

    // And names are looked up again (the made-up name goes no further than
    // the C library, which turns it down).
    bool nameReached = false;
    QVERIFY(
        askedFor(QStringLiteral("<html><head><meta http-equiv=\"x-dns-prefetch-control\" "
                                "content=\"on\"></head><body>"
                                "<a href=\"http://corrected.lookup.test/\">a</a></body></html>"),
            QByteArrayLiteral("corrected.lookup.test"), &nameReached));
    QVERIFY(nameReached);
}

int main(int argc, char **argv)
{
    TestProfile profile;
    profile.apply();
    s_ownAddress = ownAddress();
    openListener();
    const QString ownName = QHostInfo::localHostName();
    s_ownNameFound = !ownName.contains(QLatin1Char('.'))
        && QHostInfo::fromName(ownName).error() == QHostInfo::NoError;
    {
        QSettings settings(TestProfile::settingsFile(TestProfile::configDir()), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Proxy-Settings/proxyType"), 3);
        settings.setValue(QStringLiteral("Proxy-Settings/hostName"), QStringLiteral("my proxy"));
        settings.setValue(QStringLiteral("Proxy-Settings/port"), 3128);
        settings.setValue(QStringLiteral("Services/analyticsUrl"),
            ownUrl(QStringLiteral("http"), QStringLiteral("/analytics")).toString());
    }
    QTEST_SET_MAIN_SOURCE_PATH
    return execInBrowser<RefusedProxyTest>(argc, argv);
}

#include "tst_refusedproxy.moc"
