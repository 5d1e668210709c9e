#include "app/application.h"
#include "app/settings.h"
#include "network/networkmanager.h"
#include "network/proxyaddress.h"
#include "network/refusedproxyswitches.h"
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

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

// The names the pages below make up all end in this or in ".local" (a name
// the engine may look up by multicast queries of its own); a made-up word
// starts with the other. None of them ever reaches a real resolver,
// whatever the browser does with it: every name lookup of this process
// passes the function below first.
const QByteArray s_madeUp = QByteArrayLiteral(".lookup.test");
const QByteArray s_madeUpWord = QByteArrayLiteral("kelvramadeupword");

bool isMadeUp(const QByteArray &name)
{
    return name.endsWith(s_madeUp) || name.endsWith(".local") || name.startsWith(s_madeUpWord);
}

// The manual proxy of the tests that set one. Where the browser lets the
// question for its name through, it is found on the loopback interface.
const QByteArray s_proxyName = QByteArrayLiteral("proxy.lookup.test");

struct Lookups
{
    std::mutex mutex;
    // Made-up names asked of the process's resolver function...
    QSet<QByteArray> asked;
    // ... and those that got past the browser to the C library's.
    QSet<QByteArray> reached;
    // Multicast name queries the process tried to send.
    QByteArrayList multicast;
};

Lookups &lookups()
{
    static Lookups all;
    return all;
}

bool wasReached(const QByteArray &name)
{
    std::lock_guard<std::mutex> locked(lookups().mutex);
    return lookups().reached.contains(name);
}

// The multicast name queries tried so far, as printable text.
QByteArray multicastQueries()
{
    std::lock_guard<std::mutex> locked(lookups().mutex);
    QByteArrayList queries;
    for (const QByteArray &query : qAsConst(lookups().multicast))
        queries.append(query.toPercentEncoding());
    return queries.join(' ');
}

// Whether a datagram to `address` is a multicast name query.
bool isMulticastNameQuery(const sockaddr *address, socklen_t length)
{
    if (!address)
        return false;
    if (address->sa_family == AF_INET && length >= socklen_t(sizeof(sockaddr_in))) {
        const auto *ipv4 = reinterpret_cast<const sockaddr_in *>(address);
        return ntohs(ipv4->sin_port) == 5353 && ntohl(ipv4->sin_addr.s_addr) == 0xe00000fb;
    }
    if (address->sa_family == AF_INET6 && length >= socklen_t(sizeof(sockaddr_in6))) {
        const auto *ipv6 = reinterpret_cast<const sockaddr_in6 *>(address);
        in6_addr group;
        inet_pton(AF_INET6, "ff02::fb", &group);
        return ntohs(ipv6->sin6_port) == 5353
            && std::memcmp(&ipv6->sin6_addr, &group, sizeof(group)) == 0;
    }
    return false;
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
    if (!isMadeUp(name))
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
    if (answer == EAI_BADFLAGS && name == s_proxyName)
        return next("127.0.0.1", service, hints, result);
    return EAI_NONAME;
}

// Nothing sends a multicast name query from this process: each one the
// browser tries is kept, and fails as on a machine with no network.
extern "C" ssize_t sendto(int fd, const void *buffer, size_t length, int flags,
    const sockaddr *address, socklen_t addressLength)
{
    using Send = ssize_t (*)(int, const void *, size_t, int, const sockaddr *, socklen_t);
    static const Send next = reinterpret_cast<Send>(dlsym(RTLD_NEXT, "sendto"));
    if (isMulticastNameQuery(address, addressLength)) {
        {
            std::lock_guard<std::mutex> locked(lookups().mutex);
            lookups().multicast.append(QByteArray(static_cast<const char *>(buffer), int(length)));
        }
        errno = ENETUNREACH;
        return -1;
    }
    return next(fd, buffer, length, flags, address, addressLength);
}

// The browser started with a stored manual proxy that the web engine cannot
// use (written by hand or by an older version): the person is told above
// the window, nothing goes out without the proxy, the Proxy page says what
// is wrong, and once a usable choice is saved pages load again. The engine
// starts as the launcher starts it for a refused proxy. Then, with a manual
// proxy, names stay with the proxy as well.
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
    void namesStayWithTheManualProxy_data();
    void namesStayWithTheManualProxy();
    void ownLookupsStayWithTheManualProxy_data();
    void ownLookupsStayWithTheManualProxy();
    void theManualProxysOwnNameIsLookedUp();

private:
    // Rows of pages that ask for names to be looked up, on each road the
    // engine has; `prefix` starts each row's name and its made-up names, so
    // that every row asks for names of its own. A valid `proxyType` is the
    // rows' third column.
    static void addPageRoads(const char *prefix, const QVariant &proxyType = QVariant());
    // Makes `type` with the made-up proxy name the manual proxy, once the
    // engine follows it.
    bool setManualProxy(int type);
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
    // The manual proxy: a web server on the loopback interface, which
    // answers every page it is asked for.
    HttpServer m_proxy;
    // A port on the loopback interface where nothing listens.
    quint16 m_closedPort = 0;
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
    QVERIFY(m_proxy.listen());
    QTcpServer closed;
    closed.setProxy(QNetworkProxy::NoProxy);
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    m_closedPort = closed.serverPort();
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
        if (lookups().asked.contains(name))
            return true;
        // A query holds the name's labels, each after its length.
        const QByteArray label = name.left(name.indexOf('.'));
        for (const QByteArray &query : qAsConst(lookups().multicast)) {
            if (query.contains(char(label.size()) + label))
                return true;
        }
        return false;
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

void RefusedProxyTest::addPageRoads(const char *prefix, const QVariant &proxyType)
{
    const auto row = [prefix, proxyType](const char *road, const QString &body, const char *name) {
        const QByteArray madeUp = prefix + QByteArray(name);
        QTestData &data = QTest::addRow("%s%s", prefix, road);
        if (proxyType.isValid())
            data << proxyType.toInt();
        data << QString(body)
                   .replace(QLatin1String("%NAME%"), QString::fromLatin1(madeUp))
                   .replace(QLatin1String("%PREFIX%"), QString::fromLatin1(prefix))
            << madeUp;
    };
    const QString prefetch = QStringLiteral(
        "<html><head><meta http-equiv=\"x-dns-prefetch-control\" content=\"on\"></head>");
    row("links of a page that asks for them looked up",
        prefetch + QStringLiteral("<body><a href=\"http://%NAME%/\">a</a></body></html>"),
        "in-page.lookup.test");
    row("links its script makes",
        prefetch
            + QStringLiteral(
                "<body><script>var link = document.createElement('a');"
                "link.href = 'https://' + '%PREFIX%any-text-' + 'it-wants.lookup.test/';"
                "</script></body></html>"),
        "any-text-it-wants.lookup.test");
    row("links of a frame its script writes",
        QStringLiteral("<html><body><iframe></iframe><script>"
                       "var inner = document.querySelector('iframe').contentDocument;"
                       "inner.open();"
                       "inner.write('<meta http-equiv=\"x-dns-prefetch-control\" content=\"on\">"
                       "<a href=\"http://%NAME%/\">a</a>');"
                       "inner.close();"
                       "</script></body></html>"),
        "in-frame.lookup.test");
    // A relay reached over TCP is no datagram: its name is looked up even
    // where real-time connections keep their datagrams behind the proxy.
    row("relay server of a real-time connection",
        QStringLiteral("<html><body><script>"
                       "var connection = new RTCPeerConnection({iceServers: [{"
                       "urls: 'turn:%NAME%:3478?transport=tcp',"
                       "username: 'u', credential: 'c'}]});"
                       "connection.createDataChannel('data');"
                       "connection.createOffer().then(function(offer) {"
                       "  return connection.setLocalDescription(offer); });"
                       "</script></body></html>"),
        "relay.lookup.test");
}

// A local page loads, and what it asks to have looked up would leave the
// machine as a name query past the proxy, carrying any text the page puts
// into a name: no name is looked up, on any road the engine has.
void RefusedProxyTest::noNameIsLookedUp_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QByteArray>("name");

    addPageRoads("");
    // The engine would look a remote candidate's ".local" host up itself,
    // by multicast queries to the local network, past the process's
    // resolver and past the rule that keeps real-time datagrams in.
    QTest::newRow("host of a remote real-time candidate, ending in .local") << QStringLiteral(
        "<html><body><script>"
        "var one = new RTCPeerConnection();"
        "var other = new RTCPeerConnection();"
        "one.createDataChannel('data');"
        "var candidate = {candidate: 'candidate:1 1 udp 2122260223 "
        "any-label-it-wants.local 54321 typ host', sdpMid: '0', sdpMLineIndex: 0};"
        "one.createOffer().then(function(offer) {"
        "  return one.setLocalDescription(offer).then(function() {"
        "    return other.setRemoteDescription(offer); });"
        "}).then(function() { return other.createAnswer(); }).then(function(answer) {"
        "  return other.setLocalDescription(answer).then(function() {"
        "    return one.setRemoteDescription(answer); });"
        "}).then(function() {"
        "  return Promise.all([one.addIceCandidate(candidate), other.addIceCandidate(candidate)]);"
        "});"
        "</script></body></html>") << QByteArray("any-label-it-wants.local");
}

void RefusedProxyTest::noNameIsLookedUp()
{
    QFETCH(QString, body);
    QFETCH(QByteArray, name);

    bool resolved = false;
    const bool asked = askedFor(body, name, &resolved);
    QVERIFY2(multicastQueries().isEmpty(),
        QByteArray("a multicast name query was sent: " + multicastQueries()).constData());
    QVERIFY2(asked, "the page never asked for the name");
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

bool RefusedProxyTest::setManualProxy(int type)
{
    Kv::Settings settings;
    settings.remove(QStringLiteral("Proxy-Settings"));
    settings.setValue(QStringLiteral("Proxy-Settings/proxyType"), type);
    settings.setValue(QStringLiteral("Proxy-Settings/hostName"), QString::fromLatin1(s_proxyName));
    // The web server speaks no SOCKS5: that proxy is one that refuses every
    // connection, so that a page through it fails at once.
    settings.setValue(QStringLiteral("Proxy-Settings/port"),
        type == QNetworkProxy::Socks5Proxy ? int(m_closedPort) : int(m_proxy.port()));
    Kv::Application *app = Kv::Application::instance();
    app->loadSettings();
    // The engine asks for the new proxy once the network manager's page of
    // no tab has.
    return !app->networkManager()->isProxyRefused() && waitFor([app] {
        return app->networkManager()->findChildren<QWebEnginePage *>().isEmpty();
    });
}

// With a manual proxy the person chose, the proxy looks names up, a SOCKS5
// proxy as much as a web proxy: no name a page asks for is looked up on
// this machine either.
void RefusedProxyTest::namesStayWithTheManualProxy_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QByteArray>("name");

    addPageRoads("http-", int(QNetworkProxy::HttpProxy));
    addPageRoads("socks-", int(QNetworkProxy::Socks5Proxy));
}

void RefusedProxyTest::namesStayWithTheManualProxy()
{
    QFETCH(int, type);
    QFETCH(QString, body);
    QFETCH(QByteArray, name);

    QVERIFY(setManualProxy(type));
    bool resolved = false;
    QVERIFY2(askedFor(body, name, &resolved), "the page never asked for the name");
    QVERIFY2(!resolved, "the name reached the system's resolver");
}

// Nor does the browser itself look up the host of a page that finished
// loading (for the address in the site information), or a typed word (to
// tell a host from a search): a word goes the way a word that is not found
// goes.
void RefusedProxyTest::ownLookupsStayWithTheManualProxy_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("prefix");

    QTest::newRow("HTTP") << int(QNetworkProxy::HttpProxy) << QByteArray("http");
    QTest::newRow("SOCKS5") << int(QNetworkProxy::Socks5Proxy) << QByteArray("socks");
}

void RefusedProxyTest::ownLookupsStayWithTheManualProxy()
{
    QFETCH(int, type);
    QFETCH(QByteArray, prefix);

    QVERIFY(setManualProxy(type));
    Kv::TabWidget *tabs = Kv::Application::instance()->getWindow()->tabWidget();
    const QByteArray host = prefix + "-site" + s_madeUp;
    Kv::WebTab *tab = tabs->webTab(tabs->addView(
        Kv::LoadRequest(QUrl(QStringLiteral("http://%1/page").arg(QString::fromLatin1(host)))),
        Kv::Application::SelectTab));
    QVERIFY(tab);
    Kv::TabbedWebView *view = tab->webView();
    QSignalSpy finished(view, &QWebEngineView::loadFinished);
    QSignalSpy addressShown(view, &Kv::TabbedWebView::ipChanged);
    QVERIFY(waitForSignalCount(finished, 1, 30000));
    // Lookups of one name are answered in turn, so one of the browser's
    // would be answered before this one.
    QObject context;
    bool lookedUp = false;
    QHostInfo::lookupHost(
        QString::fromLatin1(host), &context, [&](const QHostInfo &) { lookedUp = true; });
    QVERIFY(waitFor([&] { return lookedUp; }));
    QCoreApplication::processEvents();
    QVERIFY2(!wasReached(host), "the page's host reached the system's resolver");
    QVERIFY2(addressShown.isEmpty(), qPrintable(view->currentIp()));

    const QByteArray word = s_madeUpWord + prefix;
    finished.clear();
    view->load(Kv::LoadRequest(QUrl(QString::fromLatin1(word), QUrl::TolerantMode)));
    QVERIFY(waitForSignalCount(finished, 1, 30000));
    QVERIFY2(!wasReached(word), "the typed word reached the system's resolver");
    QVERIFY2(view->url().hasQuery() && view->url().host() != QLatin1String(word),
        qPrintable(view->url().toString()));
    tabs->closeTab(tabs->indexOf(tab));
}

// The control: the proxy's own name is looked up on this machine, as the
// engine must reach the proxy, and the page comes through it by its name.
// With no proxy, names are looked up here again.
void RefusedProxyTest::theManualProxysOwnNameIsLookedUp()
{
    QVERIFY(setManualProxy(int(QNetworkProxy::HttpProxy)));
    QWebEnginePage page(Kv::Application::instance()->webProfile());
    QSignalSpy finished(&page, &QWebEnginePage::loadFinished);
    page.load(QUrl(QStringLiteral("http://through-the-proxy%1/page")
                       .arg(QString::fromLatin1(s_madeUp))));
    QVERIFY(waitForSignalCount(finished, 1, 30000));
    QVERIFY(finished.last().value(0).toBool());
    QVERIFY(m_proxy.hasRequest("http://through-the-proxy" + s_madeUp + "/page"));
    QVERIFY(wasReached(s_proxyName));
    QVERIFY(!wasReached("through-the-proxy" + s_madeUp));

    // Names are looked up here again once the engine goes without the
    // proxy.
    Kv::Settings().remove(QStringLiteral("Proxy-Settings"));
    Kv::Application *app = Kv::Application::instance();
    app->loadSettings();
    QVERIFY(waitFor([app] {
        return app->networkManager()->findChildren<QWebEnginePage *>().isEmpty();
    }));
    bool nameReached = false;
    QVERIFY(
        askedFor(QStringLiteral("<html><head><meta http-equiv=\"x-dns-prefetch-control\" "
                                "content=\"on\"></head><body>"
                                "<a href=\"http://no-proxy.lookup.test/\">a</a></body></html>"),
            QByteArrayLiteral("no-proxy.lookup.test"), &nameReached));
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
    // The engine starts as the launcher starts it for a refused proxy.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
        Kv::RefusedProxySwitches::addedToVariable(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")));
    QTEST_SET_MAIN_SOURCE_PATH
    return execInBrowser<RefusedProxyTest>(argc, argv);
}

#include "tst_refusedproxy.moc"
