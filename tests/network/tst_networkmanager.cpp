#include "app/settings.h"
#include "network/baseurlinterceptor.h"
#include "network/networkmanager.h"
#include "network/proxyaddress.h"

#include "diskfull.h"
#include "dialogreach.h"
#include "httpserver.h"
#include "ownaddress.h"
#include "signalwaiter.h"
#include "socks5server.h"
#include "testprofile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QAuthenticator>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QHostAddress>
#include <QHostInfo>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QPushButton>
#include <QScreen>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInfo>
#include <QtTest>

#include <netdb.h>

#include <algorithm>
#include <memory>

namespace {

// Whether a name lookup of the process reaches the system's resolver. The
// question is asked with a flag no resolver takes, so that the C library's
// function turns down what reaches it before it asks anyone, with an answer
// of its own.
bool reachesResolver(const QByteArray &node, int flags = 0)
{
    addrinfo hints {};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = flags | 0x40000000;
    addrinfo *result = nullptr;
    const int answer
        = ::getaddrinfo(node.isNull() ? nullptr : node.constData(), "80", &hints, &result);
    if (answer == 0)
        freeaddrinfo(result);
    return answer == EAI_BADFLAGS;
}

class CountingInterceptor : public Kv::BaseUrlInterceptor
{
public:
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (info.requestUrl().path() == QLatin1String("/count.html"))
            ++count;
    }
    int count = 0;
};

} // namespace

// The network manager: the request-interceptor chain with the Do-Not-Track
// header, the proxy settings and the two login dialogs.
class NetworkManagerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    // First: it needs an engine that has never had a manual proxy.
    void realTimeConnectionsAfterAManualProxyIsChosen();
    void chainAndDoNotTrack();
    void proxySettings_data();
    void proxySettings();
    void storedProxyHosts_data();
    void storedProxyHosts();
    void proxyNotKnownForSure_data();
    void proxyNotKnownForSure();
    void lookupsWhileRefused_data();
    void lookupsWhileRefused();
    void lookupsUnderAManualProxy_data();
    void lookupsUnderAManualProxy();
    void lookupHostPastTheProxy_data();
    void lookupHostPastTheProxy();
    void newProxyFromTheFirstRequest_data();
    void newProxyFromTheFirstRequest();
    void dotlessHostsGoToTheProxy_data();
    void dotlessHostsGoToTheProxy();
    void addressesForTheManualProxy_data();
    void addressesForTheManualProxy();
    void proxyLoginFromSettings();
    void siteLoginDialog_data();
    void siteLoginDialog();
    void loginDialogFitsTheScreen_data();
    void loginDialogFitsTheScreen();

private:
    bool loadPage(const QByteArray &path);
    // Loads the settings, and waits until the engine goes by the proxy they
    // hold: it takes a new one a while after it is set, holding pages back
    // meanwhile.
    bool loadSettings();
    // Runs f on the login dialog once it shows.
    template<typename F>
    void onDialog(F f)
    {
        QTimer::singleShot(0, this, [this, f] { whenShown(f, 0); });
    }
    template<typename F>
    void whenShown(F f, int tries)
    {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            f(dialog);
            return;
        }
        if (tries < 200)
            QTimer::singleShot(20, this, [this, f, tries] { whenShown(f, tries + 1); });
    }

    HttpServer m_server;
    Kv::NetworkManager *m_manager = nullptr;
};

void NetworkManagerTest::initTestCase()
{
    const QString folder = QDir::homePath() + QStringLiteral("/profile");
    QDir().mkpath(folder);
    Kv::Settings::createSettings(folder + QStringLiteral("/settings.ini"));
    QVERIFY(m_server.listen());
    m_manager = new Kv::NetworkManager(this);
}

void NetworkManagerTest::cleanupTestCase()
{
    QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(nullptr);
    delete m_manager;
}

bool NetworkManagerTest::loadSettings()
{
    m_manager->loadSettings();
    return waitFor([this] { return m_manager->findChildren<QWebEnginePage *>().isEmpty(); }, 60000);
}

bool NetworkManagerTest::loadPage(const QByteArray &path)
{
    m_server.setRoute(path, QByteArray("<html><body>x</body></html>"));
    QWebEnginePage page;
    QSignalSpy finished(&page, &QWebEnginePage::loadFinished);
    page.load(m_server.url(QString::fromLatin1(path)));
    return waitForSignalCount(finished, 1, 30000) && m_server.hasRequest(path);
}

// The engine started with the system's configuration, as the launcher then
// starts it: with no rule against a page's real-time connections, which
// send their datagrams past any proxy. Once a usable manual proxy is chosen
// during the run, no page made from then on gets such a connection, by a
// name of its own or in a frame of its own address, and nothing reaches an
// address server on this machine's own address (a proxy would be asked for
// anything else).
void NetworkManagerTest::realTimeConnectionsAfterAManualProxyIsChosen()
{
    const QHostAddress own = ownAddress();
    QVERIFY2(!own.isNull(), "this machine has no network address but the loopback");
    // One before the change, one after: a late datagram of the page before
    // tells nothing of the pages after.
    struct AddressServer
    {
        QUdpSocket socket;
        QByteArray datagrams;
    };
    AddressServer before;
    AddressServer after;
    for (AddressServer *server : { &before, &after }) {
        QVERIFY(server->socket.bind(own, 0));
        connect(&server->socket, &QUdpSocket::readyRead, &server->socket, [server] {
            while (server->socket.hasPendingDatagrams()) {
                QByteArray datagram(int(server->socket.pendingDatagramSize()), '\0');
                server->socket.readDatagram(datagram.data(), datagram.size());
                server->datagrams += datagram;
            }
        });
    }
    // A page that tries a connection to `server` with the constructor
    // `name` of the window `scope` names, after `body`, and says in the top
    // page's title how far it got.
    const auto page = [&own](const AddressServer &server, const QString &body,
                          const QString &scope = QStringLiteral("window"),
                          const QString &name = QStringLiteral("RTCPeerConnection")) {
        return QStringLiteral(
            "<html><head><title>loading</title></head><body>%1<script>"
            "try {"
            "  var connection = new %2.%3({iceServers: [{urls: 'stun:%4:%5'}]});"
            "  connection.onicecandidate = function(event) {"
            "    if (!event.candidate) top.document.title = 'gathered';"
            "  };"
            "  connection.createDataChannel('data');"
            "  connection.createOffer().then(function(offer) {"
            "    return connection.setLocalDescription(offer); });"
            "  top.document.title = 'made';"
            "} catch (error) { top.document.title = 'none: ' + error.name; }"
            "</script></body></html>")
            .arg(body, scope, name, own.toString())
            .arg(server.socket.localPort())
            .toUtf8();
    };
    // Loads `path` in a new page; its title once the attempt has ended, or
    // once a datagram came.
    const auto attemptOn = [this](const QByteArray &path, const AddressServer &server) {
        QWebEnginePage view;
        view.load(m_server.url(QString::fromLatin1(path)));
        waitFor(
            [&] {
                return view.title().startsWith(QLatin1String("none"))
                    || view.title() == QLatin1String("gathered") || !server.datagrams.isEmpty();
            },
            30000);
        return view.title();
    };

    // The control: with the system's configuration the page reaches the
    // address server.
    m_server.setRoute("/rtc-before.html", page(before, QString()));
    QVERIFY(loadSettings());
    attemptOn("/rtc-before.html", before);
    QVERIFY2(waitFor([&] { return !before.datagrams.isEmpty(); }, 30000),
        "the page did not reach the address server");

    // As the Proxy page saves a manual proxy, and the settings are applied.
    HttpServer proxy;
    QVERIFY(proxy.listen());
    Kv::Settings settings;
    settings.remove(QStringLiteral("Proxy-Settings"));
    settings.setValue(QStringLiteral("Proxy-Settings/proxyType"), 3);
    settings.setValue(QStringLiteral("Proxy-Settings/hostName"), QStringLiteral("127.0.0.1"));
    settings.setValue(QStringLiteral("Proxy-Settings/port"), proxy.port());
    QVERIFY(loadSettings());

    // The roads by which a page reaches the constructors.
    m_server.setRoute("/rtc-page.html", page(after, QString()));
    m_server.setRoute("/rtc-prefixed.html",
        page(after, QString(), QStringLiteral("window"),
            QStringLiteral("webkitRTCPeerConnection")));
    m_server.setRoute("/rtc-frame.html", page(after, QString()));
    m_server.setRoute("/rtc-frame-of-its-site.html",
        QByteArray("<html><head><title>loading</title></head><body>"
                   "<iframe src=\"/rtc-frame.html\"></iframe></body></html>"));
    for (const char *road :
        { "/rtc-page.html", "/rtc-prefixed.html", "/rtc-frame-of-its-site.html" }) {
        const QByteArray path(road);
        const QString title = attemptOn(path, after);
        QVERIFY2(after.datagrams.isEmpty(),
            QByteArray(path + ": a datagram reached the address server").constData());
        QVERIFY2(title.startsWith(QLatin1String("none")),
            qPrintable(QString::fromLatin1(path) + QStringLiteral(": ") + title));
    }
    // Not closed: the first, empty document of a frame gets no script
    // before the page that made the frame reaches into it.
    m_server.setRoute("/rtc-frame-it-makes.html",
        page(after,
            QStringLiteral("<script>var frame = document.createElement('iframe');"
                           "document.body.appendChild(frame);</script>"),
            QStringLiteral("frame.contentWindow")));
    QEXPECT_FAIL("", "a new frame's empty document keeps its constructors", Continue);
    QVERIFY(attemptOn("/rtc-frame-it-makes.html", after).startsWith(QLatin1String("none")));

    settings.remove(QStringLiteral("Proxy-Settings"));
    QVERIFY(loadSettings());
}

void NetworkManagerTest::chainAndDoNotTrack()
{
    const auto dntOf = [this](const QByteArray &path) {
        for (const HttpServer::Request &request : m_server.requests()) {
            if (request.path == path)
                return request.headers.value("dnt");
        }
        return QByteArray("missing");
    };

    QVERIFY(loadSettings());
    QVERIFY(loadPage("/off.html"));
    QCOMPARE(dntOf("/off.html"), QByteArray());

    // Toggling takes effect for the next request.
    Kv::Settings().setValue(QStringLiteral("Web-Settings/DoNotTrack"), true);
    QVERIFY(loadSettings());
    QVERIFY(loadPage("/on.html"));
    QCOMPARE(dntOf("/on.html"), QByteArray("1"));

    // Installed twice, asked once; removed, no longer asked.
    CountingInterceptor counting;
    m_manager->installUrlInterceptor(&counting);
    m_manager->installUrlInterceptor(&counting);
    QVERIFY(loadPage("/count.html"));
    QCOMPARE(counting.count, 1);
    m_manager->removeUrlInterceptor(&counting);
    m_manager->removeUrlInterceptor(&counting);
    m_server.setRoute("/count.html", QByteArray("<html>again</html>"));
    QWebEnginePage page;
    QSignalSpy finished(&page, &QWebEnginePage::loadFinished);
    page.load(m_server.url(QStringLiteral("/count.html?again")));
    QVERIFY(waitForSignalCount(finished, 1, 30000));
    QCOMPARE(counting.count, 1);
    Kv::Settings().setValue(QStringLiteral("Web-Settings/DoNotTrack"), false);
}

void NetworkManagerTest::proxySettings_data()
{
    QTest::addColumn<QVariant>("type");
    QTest::addColumn<bool>("system");
    QTest::addColumn<int>("proxyType");
    QTest::addColumn<int>("port");

    QTest::newRow("absent: the system's configuration") << QVariant() << true << 0 << 0;
    QTest::newRow("2: the system's configuration") << QVariant(2) << true << 0 << 0;
    QTest::newRow("HTTP, default port") << QVariant(3) << false << int(QNetworkProxy::HttpProxy) << 8080;
    QTest::newRow("SOCKS 5") << QVariant(1) << false << int(QNetworkProxy::Socks5Proxy) << 8080;
}

void NetworkManagerTest::proxySettings()
{
    QFETCH(QVariant, type);
    QFETCH(bool, system);
    QFETCH(int, proxyType);
    QFETCH(int, port);

    Kv::Settings settings;
    settings.remove(QStringLiteral("Proxy-Settings"));
    if (type.isValid())
        settings.setValue(QStringLiteral("Proxy-Settings/proxyType"), type);
    settings.setValue(QStringLiteral("Proxy-Settings/hostName"), QStringLiteral("proxy.example"));
    QVERIFY(loadSettings());

    QCOMPARE(QNetworkProxyFactory::usesSystemConfiguration(), system);
    if (!system) {
        QCOMPARE(int(QNetworkProxy::applicationProxy().type()), proxyType);
        QCOMPARE(QNetworkProxy::applicationProxy().hostName(), QStringLiteral("proxy.example"));
        QCOMPARE(int(QNetworkProxy::applicationProxy().port()), port);
    }
    settings.remove(QStringLiteral("Proxy-Settings"));
    QVERIFY(loadSettings());
}

// A host or port the web engine cannot use stops the program once the
// engine reads its proxy: one found in the settings never reaches the
// engine, and nothing goes out without the proxy the person chose: neither a
// page's request nor one of the manager's own reaches the server, through a
// proxy or direct. A usable host reaches the engine in the form it takes.
void NetworkManagerTest::storedProxyHosts_data()
{
    QTest::addColumn<QVariant>("type");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("used"); // empty: ignored

    QTest::newRow("address with blanks, scheme and path")
        << QVariant(3) << "http://changed.test/a b;c " << 8080 << "";
    QTest::newRow("blank inside") << QVariant(3) << "proxy example" << 8080 << "";
    QTest::newRow("no host") << QVariant(1) << "" << 1080 << "";
    QTest::newRow("host with its port") << QVariant(3) << "proxy.example:3128" << 8080 << "";
    QTest::newRow("user before the host") << QVariant(1) << "me@proxy.example" << 1080 << "";
    QTest::newRow("IPv6 address with a zone") << QVariant(1) << "fe80::1%eth0" << 1080 << "";
    QTest::newRow("caching proxy without host") << QVariant(4) << "" << 8080 << "";
    // Types the preferences never write, which the Proxy page shows as a
    // manual HTTP proxy while the engine would send all (0, 5) or the
    // secure part (4) of the traffic direct: refused, named by their type.
    QTest::newRow("the toolkit's default type with a usable host")
        << QVariant(0) << "proxy.example" << 3128 << "";
    QTest::newRow("caching proxy with a usable host")
        << QVariant(4) << "proxy.example" << 3128 << "";
    QTest::newRow("file transfer caching proxy with a usable host")
        << QVariant(5) << "proxy.example" << 3128 << "";
    QTest::newRow("port 0") << QVariant(3) << "proxy.example" << 0 << "";
    QTest::newRow("port beyond 16 bits") << QVariant(3) << "proxy.example" << 70000 << "";
    // A type that does not read is no choice of the person's, whose host
    // and port may well be usable: not the system's configuration either.
    QTest::newRow("type a word") << QVariant(QStringLiteral("HTTP")) << "proxy.example" << 3128
                                 << "";
    QTest::newRow("type empty") << QVariant(QString()) << "proxy.example" << 3128 << "";
    QTest::newRow("type beyond the types") << QVariant(42) << "proxy.example" << 3128 << "";
    QTest::newRow("type below the types") << QVariant(-1) << "proxy.example" << 3128 << "";
    QTest::newRow("IPv6 address in brackets") << QVariant(3) << "[::1]" << 8080 << "::1";
    QTest::newRow("capitals") << QVariant(1) << "Proxy.Example" << 1080 << "proxy.example";
    QTest::newRow("international name")
        << QVariant(3) << "b\u00fccher.example" << 8080 << "xn--bcher-kva.example";
}

void NetworkManagerTest::storedProxyHosts()
{
    QFETCH(QVariant, type);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, used);

    Kv::Settings settings;
    settings.remove(QStringLiteral("Proxy-Settings"));
    settings.setValue(QStringLiteral("Proxy-Settings/proxyType"), type);
    settings.setValue(QStringLiteral("Proxy-Settings/hostName"), host);
    settings.setValue(QStringLiteral("Proxy-Settings/port"), port);
    if (used.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be used")));
    QVERIFY(loadSettings());

    if (used.isEmpty()) {
        QVERIFY(m_manager->isProxyRefused());
        QCOMPARE(m_manager->refusedProxy().host(), host);
        QCOMPARE(m_manager->refusedProxy().port(), port);
        // The process-wide proxy is one on this machine that lets nothing
        // through, so no access manager can go out direct.
        const QNetworkProxy closed = QNetworkProxy::applicationProxy();
        QCOMPARE(closed.type(), QNetworkProxy::HttpProxy);
        QVERIFY2(QHostAddress(closed.hostName()).isLoopback(), qPrintable(closed.hostName()));
        QVERIFY(!QNetworkProxyFactory::usesSystemConfiguration());
        QTcpSocket client;
        client.setProxy(QNetworkProxy::NoProxy);
        QSignalSpy disconnected(&client, &QTcpSocket::disconnected);
        client.connectToHost(closed.hostName(), closed.port());
        client.write("CONNECT example.test:443 HTTP/1.1\r\nHost: example.test:443\r\n\r\n");
        QVERIFY(waitForSignalCount(disconnected, 1, 30000));
        QCOMPARE(client.readAll(), QByteArray());
        // The engine reads the proxy for this load; with the stored value it
        // would stop here or when the test ends.
        static int loads = 0;
        const QByteArray path = "/refused-proxy-" + QByteArray::number(++loads) + ".html";
        m_server.setRoute(path, QByteArray("<html><body>x</body></html>"));
        QWebEnginePage page;
        QSignalSpy finished(&page, &QWebEnginePage::loadFinished);
        page.load(m_server.url(QString::fromLatin1(path)));
        QVERIFY(waitForSignalCount(finished, 1, 30000));
        QCOMPARE(finished.first().value(0).toBool(), false);

        QNetworkReply *reply = m_manager->get(QNetworkRequest(m_server.url(QString::fromLatin1(path))));
        QSignalSpy replyFinished(reply, &QNetworkReply::finished);
        QVERIFY(waitForSignalCount(replyFinished, 1));
        QCOMPARE(reply->error(), QNetworkReply::ProxyConnectionRefusedError);
        reply->deleteLater();
        QVERIFY(!m_server.hasRequest(path));
    } else {
        QVERIFY(!m_manager->isProxyRefused());
        QVERIFY(!QNetworkProxyFactory::usesSystemConfiguration());
        QCOMPARE(int(QNetworkProxy::applicationProxy().type()), type.toInt());
        QCOMPARE(QNetworkProxy::applicationProxy().hostName(), used);
    }
    settings.remove(QStringLiteral("Proxy-Settings"));
    QVERIFY(loadSettings());
    // Corrected, requests go out again.
    QVERIFY(!m_manager->isProxyRefused());
    static int corrected = 0;
    QVERIFY(loadPage("/corrected-proxy-" + QByteArray::number(++corrected) + ".html"));
}

// A settings file whose proxy cannot be known for sure, opened as a start
// opens it: the proxy is refused on this start and the next one, however
// the file was read, until a choice is saved.
void NetworkManagerTest::proxyNotKnownForSure_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("diskFull");
    QTest::addColumn<int>("refusal");

    QTest::newRow("type line that does not read, usable proxy")
        << QByteArray("[General]\ninstalled=true\n[Proxy-Settings]\nproxyType=\"3\n"
                      "hostName=127.0.0.1\nport=3128\n")
        << false << int(Kv::StoredProxy::UnreadLines);
    QTest::newRow("header that does not read, usable proxy")
        << QByteArray("[General]\ninstalled=true\n[Proxy-Settings\nproxyType=3\n"
                      "hostName=127.0.0.1\nport=3128\n")
        << false << int(Kv::StoredProxy::UnreadLines);
    QTest::newRow("header without its opening bracket, usable proxy")
        << QByteArray("[General]\ninstalled=true\nProxy-Settings]\nproxyType=3\n"
                      "hostName=127.0.0.1\nport=3128\n")
        << false << int(Kv::StoredProxy::UnreadLines);
    // The readable lines, which refuse the proxy, cannot be written back.
    QTest::newRow("refused proxy, damaged line elsewhere, disk full")
        << QByteArray("[General]\ninstalled=true\n[Edited]\nno value here\n[Proxy-Settings]\n"
                      "proxyType=3\nhostName=my proxy\nport=3128\n")
        << true << int(Kv::StoredProxy::UnusableServer);
    QTest::newRow("type line that does not read, disk full")
        << QByteArray("[Proxy-Settings]\nproxyType=\"3\nhostName=127.0.0.1\nport=3128\n") << true
        << int(Kv::StoredProxy::UnreadLines);
    QTest::newRow("usable proxy written out in the general section, its type damaged")
        << QByteArray("[General]\nProxy-Settings\\proxyType=@Variant(\\0\\0\\0\\x2\\0\\0\n"
                      "Proxy-Settings\\hostName=127.0.0.1\nProxy-Settings\\port=3128\n")
        << false << int(Kv::StoredProxy::UnreadLines);
}

void NetworkManagerTest::proxyNotKnownForSure()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, diskFull);
    QFETCH(int, refusal);

    static int files = 0;
    const QString path
        = QDir::homePath() + QStringLiteral("/profile/unsure-%1.ini").arg(++files);
    {
        QFile settingsFile(path);
        QVERIFY(settingsFile.open(QIODevice::WriteOnly));
        settingsFile.write(file);
    }
    for (int start = 1; start <= 2; ++start) {
        {
            std::unique_ptr<DiskFull> full;
            if (diskFull && start == 1)
                full = std::make_unique<DiskFull>();
            Kv::Settings::openFile(path, path + QStringLiteral(".corrupt"));
        }
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("did not read|cannot be used")));
        QVERIFY(loadSettings());
        QVERIFY2(m_manager->isProxyRefused(), qPrintable(QStringLiteral("start %1").arg(start)));
        QCOMPARE(int(m_manager->proxyRefusal()), refusal);
        const QNetworkProxy closed = QNetworkProxy::applicationProxy();
        QVERIFY2(QHostAddress(closed.hostName()).isLoopback() && closed.port() != 3128,
            qPrintable(closed.hostName() + QLatin1Char(':') + QString::number(closed.port())));
    }
    Kv::Settings::createSettings(QDir::homePath() + QStringLiteral("/profile/settings.ini"));
    QVERIFY(loadSettings());
    QVERIFY(!m_manager->isProxyRefused());
}

// While the stored proxy is refused, a name lookup of the process reaches
// the system's resolver only when nobody is asked: a question for a name
// would leave the machine past the proxy. The questions are asked with a
// flag no resolver takes, so that the C library's function turns down what
// reaches it before it asks anyone, with an answer of its own.
void NetworkManagerTest::lookupsWhileRefused_data()
{
    QTest::addColumn<QByteArray>("node"); // null: none
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("reaches");

    QTest::newRow("name") << QByteArray("example.test") << 0 << false;
    QTest::newRow("name with a final dot") << QByteArray("example.test.") << 0 << false;
    QTest::newRow("localhost with a final dot") << QByteArray("localhost.") << 0 << false;
    QTest::newRow("address followed by a name")
        << QByteArray("192.0.2.1 secret.example.test") << 0 << false;
    QTest::newRow("empty name") << QByteArray("") << 0 << false;
    // Answered on this machine alone.
    QTest::newRow("localhost") << QByteArray("LocalHost") << 0 << true;
    QTest::newRow("IPv4 address") << QByteArray("192.0.2.1") << 0 << true;
    QTest::newRow("IPv6 address with a zone") << QByteArray("fe80::1%lo") << 0 << true;
    QTest::newRow("name, numbers demanded")
        << QByteArray("example.test") << int(AI_NUMERICHOST) << true;
    QTest::newRow("no name") << QByteArray() << int(AI_PASSIVE) << true;
}

void NetworkManagerTest::lookupsWhileRefused()
{
    QFETCH(QByteArray, node);
    QFETCH(int, flags);
    QFETCH(bool, reaches);

    const auto reachesResolver = [&] { return ::reachesResolver(node, flags); };

    Kv::Settings settings;
    settings.setValue(QStringLiteral("Proxy-Settings/proxyType"), 3);
    settings.setValue(QStringLiteral("Proxy-Settings/hostName"), QStringLiteral("my proxy"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be used")));
    QVERIFY(loadSettings());
    QVERIFY(m_manager->isProxyRefused());
    QCOMPARE(reachesResolver(), reaches);

    settings.remove(QStringLiteral("Proxy-Settings"));
    QVERIFY(loadSettings());
    QVERIFY(reachesResolver());
}

// While a manual proxy is in force the proxy looks every name up: the web
// engine hands it the name of each host, a SOCKS5 proxy as much as a web
// proxy. A name lookup of the process reaches the system's resolver only for
// the proxy's own host (in the form the engine is given) and when nobody is
// asked.
void NetworkManagerTest::lookupsUnderAManualProxy_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("proxyHost");
    QTest::addColumn<QByteArray>("node");
    QTest::addColumn<bool>("reaches");

    const struct
    {
        const char *name;
        int type;
    } types[] = { { "HTTP", int(QNetworkProxy::HttpProxy) },
        { "SOCKS5", int(QNetworkProxy::Socks5Proxy) } };
    for (const auto &type : types) {
        const auto row = [&type](const char *name, const char *proxyHost, const char *node,
                             bool reaches) {
            QTest::addRow("%s, %s", type.name, name)
                << type.type << QString::fromUtf8(proxyHost) << QByteArray(node) << reaches;
        };
        row("a site's name", "Proxy.Example", "example.test", false);
        row("a name under the proxy's", "Proxy.Example", "www.proxy.example", false);
        row("the proxy's name and more", "Proxy.Example", "proxy.example.test", false);
        row("the proxy's name beside an address", "Proxy.Example", "192.0.2.1 proxy.example",
            false);
        row("the proxy's name", "Proxy.Example", "proxy.example", true);
        row("the proxy's name in capitals", "Proxy.Example", "PROXY.example", true);
        row("the proxy's international name", "b\u00fccher.example", "xn--bcher-kva.example",
            true);
        row("localhost", "Proxy.Example", "localhost", true);
        row("an address", "192.0.2.7", "192.0.2.1", true);
    }
}

void NetworkManagerTest::lookupsUnderAManualProxy()
{
    QFETCH(int, type);
    QFETCH(QString, proxyHost);
    QFETCH(QByteArray, node);
    QFETCH(bool, reaches);

    Kv::Settings settings;
    settings.remove(QStringLiteral("Proxy-Settings"));
    settings.setValue(QStringLiteral("Proxy-Settings/proxyType"), type);
    settings.setValue(QStringLiteral("Proxy-Settings/hostName"), proxyHost);
    settings.setValue(QStringLiteral("Proxy-Settings/port"), 3128);
    QVERIFY(loadSettings());
    QVERIFY(!m_manager->isProxyRefused());
    QCOMPARE(reachesResolver(node), reaches);

    // With no proxy every name is looked up here again.
    settings.remove(QStringLiteral("Proxy-Settings"));
    QVERIFY(loadSettings());
    QVERIFY(reachesResolver(node));
    QVERIFY(reachesResolver("example.test"));
    // Each change of proxy has the engine load a page of no tab; dozens of
    // them at once slow the engine down for the tests after this one.
    QVERIFY(waitFor(
        [this] { return m_manager->findChildren<QWebEnginePage *>().isEmpty(); }, 30000));
}

// The browser's own lookups (the address of a page in the site information,
// a typed word tried as a host name) ask nobody while a manual proxy is in
// force or the stored one is refused: a name, and for an address the
// question for its name, would leave past the proxy. The answer is that the
// host was not found, even for names found on this machine alone.
void NetworkManagerTest::lookupHostPastTheProxy_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("proxyHost");

    QTest::newRow("refused") << int(QNetworkProxy::HttpProxy) << "my proxy";
    QTest::newRow("HTTP") << int(QNetworkProxy::HttpProxy) << "localhost";
    QTest::newRow("SOCKS5") << int(QNetworkProxy::Socks5Proxy) << "localhost";
}

void NetworkManagerTest::lookupHostPastTheProxy()
{
    QFETCH(int, type);
    QFETCH(QString, proxyHost);

    const auto lookUp = [this](const QString &name) {
        QHostInfo answer;
        bool answered = false;
        Kv::NetworkManager::lookupHost(name, this, [&](const QHostInfo &info) {
            answer = info;
            answered = true;
        });
        if (!waitFor([&] { return answered; }, 30000))
            answer.setErrorString(QStringLiteral("no answer"));
        return answer;
    };

    Kv::Settings settings;
    settings.remove(QStringLiteral("Proxy-Settings"));
    settings.setValue(QStringLiteral("Proxy-Settings/proxyType"), type);
    settings.setValue(QStringLiteral("Proxy-Settings/hostName"), proxyHost);
    if (Kv::ProxyAddress::usableHost(proxyHost).isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be used")));
    QVERIFY(loadSettings());
    for (const QString &name : { QStringLiteral("localhost"), QStringLiteral("127.0.0.1") }) {
        const QHostInfo answer = lookUp(name);
        QVERIFY2(answer.addresses().isEmpty(), qPrintable(name));
        QVERIFY2(answer.error() == QHostInfo::HostNotFound, qPrintable(answer.errorString()));
    }

    settings.remove(QStringLiteral("Proxy-Settings"));
    QVERIFY(loadSettings());
    const QHostInfo found = lookUp(QStringLiteral("localhost"));
    QCOMPARE(found.error(), QHostInfo::NoError);
    QVERIFY(!found.addresses().isEmpty());
}

namespace {

// A web server on this machine's own network address: the engine sends a
// request for it through a proxy as for any other host, so that one that
// reaches this server went direct. Like most servers it keeps each
// connection open for the next request.
class DirectServer : public QObject
{
public:
    bool listen()
    {
        m_server.setProxy(QNetworkProxy::NoProxy);
        if (!m_server.listen(ownAddress(), 0))
            return false;
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    received += socket->readAll();
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        return true;
    }
    QString url(const QByteArray &path) const
    {
        return QStringLiteral("http://%1:%2%3")
            .arg(m_server.serverAddress().toString())
            .arg(m_server.serverPort())
            .arg(QString::fromLatin1(path));
    }

    QByteArray received;

private:
    QTcpServer m_server;
};

} // namespace

// After the proxy is changed, no request goes by the proxy before: not the
// first page, loaded at once in the page that showed the pages before, nor
// any after it, and the new proxy is soon in force. "system" is the
// system's configuration (here: direct), "A" and "B" manual proxies on the
// loopback interface.
void NetworkManagerTest::newProxyFromTheFirstRequest_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");

    QTest::newRow("system to manual") << "system" << "A";
    QTest::newRow("manual to system") << "A" << "system";
    QTest::newRow("manual to another manual") << "A" << "B";
}

void NetworkManagerTest::newProxyFromTheFirstRequest()
{
    QFETCH(QString, from);
    QFETCH(QString, to);

    DirectServer direct;
    QVERIFY2(direct.listen(), "this machine has no network address but the loopback");
    HttpServer proxyA;
    HttpServer proxyB;
    QVERIFY(proxyA.listen());
    QVERIFY(proxyB.listen());
    Kv::Settings settings;
    const auto choose = [&](const QString &choice) {
        settings.remove(QStringLiteral("Proxy-Settings"));
        if (choice == QLatin1String("system")) {
            settings.setValue(QStringLiteral("Proxy-Settings/proxyType"), 2);
        } else {
            settings.setValue(QStringLiteral("Proxy-Settings/proxyType"), 3);
            settings.setValue(
                QStringLiteral("Proxy-Settings/hostName"), QStringLiteral("127.0.0.1"));
            settings.setValue(QStringLiteral("Proxy-Settings/port"),
                (choice == QLatin1String("A") ? proxyA : proxyB).port());
        }
        m_manager->loadSettings();
    };
    // Where a page's request went: "system" (direct), "A", "B" or nowhere.
    const auto reached = [&](const QByteArray &path) {
        QStringList where;
        if (direct.received.contains(" " + path + " "))
            where << QStringLiteral("system");
        for (const HttpServer::Request &request : proxyA.requests()) {
            if (request.path.endsWith(path))
                where << QStringLiteral("A");
        }
        for (const HttpServer::Request &request : proxyB.requests()) {
            if (request.path.endsWith(path))
                where << QStringLiteral("B");
        }
        return where;
    };
    int loads = 0;
    QWebEnginePage page;
    const auto load = [&](const QString &prefix) {
        const QByteArray path = '/' + prefix.toLatin1() + QByteArray::number(++loads);
        QSignalSpy finished(&page, &QWebEnginePage::loadFinished);
        page.load(QUrl(direct.url(path)));
        if (!waitForSignalCount(finished, 1, 30000))
            return QStringList { QStringLiteral("no answer") };
        return reached(path);
    };
    // Pages load until one goes by `choice`; none goes elsewhere.
    const auto inForce = [&](const QString &choice, const char *when) {
        for (int tries = 0; tries < 20; ++tries) {
            const QStringList where = load(QStringLiteral("page"));
            if (where == QStringList { choice })
                return true;
            if (!where.isEmpty()) {
                qWarning() << when << "a page went by" << where << "instead of" << choice;
                return false;
            }
        }
        qWarning() << when << "no page went by" << choice;
        return false;
    };

    choose(from);
    QVERIFY(inForce(from, "before the change:"));
    choose(to);
    const QStringList first = load(QStringLiteral("first"));
    QVERIFY2(first.isEmpty() || first == QStringList { to },
        qPrintable(QStringLiteral("the first page went by ") + first.join(QLatin1Char(','))));
    QVERIFY(inForce(to, "after the change:"));

    settings.remove(QStringLiteral("Proxy-Settings"));
    QVERIFY(loadSettings());
}

// Under a manual proxy, a web proxy or a SOCKS5 one, a host whose name holds
// no dot goes to the proxy like any other, pages and what they hold alike.
void NetworkManagerTest::dotlessHostsGoToTheProxy_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("HTTP") << int(QNetworkProxy::HttpProxy);
    QTest::newRow("SOCKS5") << int(QNetworkProxy::Socks5Proxy);
}

void NetworkManagerTest::dotlessHostsGoToTheProxy()
{
    QFETCH(int, type);
    const bool socks = type == QNetworkProxy::Socks5Proxy;
    // The web proxy answers pages itself; the SOCKS5 one carries them to the
    // same server, which then answers as the page's own.
    HttpServer server;
    QVERIFY(server.listen());
    Socks5Server socksProxy;
    QVERIFY(socksProxy.listen());
    Kv::Settings settings;
    settings.remove(QStringLiteral("Proxy-Settings"));
    settings.setValue(QStringLiteral("Proxy-Settings/proxyType"), type);
    settings.setValue(QStringLiteral("Proxy-Settings/hostName"), QStringLiteral("127.0.0.1"));
    settings.setValue(
        QStringLiteral("Proxy-Settings/port"), socks ? socksProxy.port() : server.port());
    QVERIFY(loadSettings());

    const QByteArray port = QByteArray::number(server.port());
    const QByteArray html = "<html><head><title>Intranet</title></head><body>"
                            "<img src=\"http://dotless:" + port + "/picture.png\"></body></html>";
    // As a proxy is asked for it: the address, in whichever form it names
    // the host; as the page's server.
    server.setRoute("http://intranet:" + port + "/", html);
    server.setRoute("http://intranet.:" + port + "/", html);
    server.setRoute("/", html);
    const auto asked = [&](const QByteArray &host) {
        if (socks) {
            const QList<QByteArray> hosts = socksProxy.hosts();
            return std::any_of(hosts.cbegin(), hosts.cend(),
                [&](const QByteArray &name) { return name.startsWith(host); });
        }
        for (const HttpServer::Request &request : server.requests()) {
            if (request.path.startsWith("http://" + host))
                return true;
        }
        return false;
    };

    QWebEnginePage page;
    QSignalSpy finished(&page, &QWebEnginePage::loadFinished);
    // The engine may still go by the proxy before for a moment, with pages
    // held back meanwhile: loaded again until the proxy is in force.
    for (int tries = 0; tries < 20 && !asked("intranet"); ++tries) {
        finished.clear();
        page.load(QUrl(QStringLiteral("http://intranet:%1/").arg(server.port())));
        QVERIFY(waitForSignalCount(finished, 1, 30000));
    }
    QVERIFY2(asked("intranet"), "the page never reached the proxy");
    QCOMPARE(finished.last().value(0).toBool(), true);
    QCOMPARE(page.title(), QStringLiteral("Intranet"));
    QVERIFY2(waitFor([&] { return asked("dotless"); }, 30000),
        "the page's picture never reached the proxy");

    settings.remove(QStringLiteral("Proxy-Settings"));
    QVERIFY(loadSettings());
}

// The address a request takes under a manual proxy: only a host name
// without a dot changes, to its absolute form; what the engine keeps on this
// machine stays as it is.
void NetworkManagerTest::addressesForTheManualProxy_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("taken");

    QTest::newRow("dotless host and port")
        << "http://intranet:8080/a?b#c" << "http://intranet.:8080/a?b#c";
    QTest::newRow("secure, capitals") << "https://Intranet/" << "https://intranet./";
    QTest::newRow("web socket") << "ws://dotless/socket" << "ws://dotless./socket";
    QTest::newRow("name with dots") << "http://example.test/" << "http://example.test/";
    QTest::newRow("absolute name") << "http://intranet./" << "http://intranet./";
    QTest::newRow("localhost") << "http://LocalHost:8080/" << "http://LocalHost:8080/";
    QTest::newRow("IPv4 address") << "http://127.0.0.1/" << "http://127.0.0.1/";
    QTest::newRow("IPv6 address") << "http://[::1]:8080/" << "http://[::1]:8080/";
    QTest::newRow("local file") << "file:///tmp/page.html" << "file:///tmp/page.html";
    QTest::newRow("no host") << "about:blank" << "about:blank";
}

void NetworkManagerTest::addressesForTheManualProxy()
{
    QFETCH(QString, address);
    QFETCH(QString, taken);
    QCOMPARE(Kv::ProxyAddress::forManualProxy(QUrl(address)).toString(), QUrl(taken).toString());
}

void NetworkManagerTest::proxyLoginFromSettings()
{
    Kv::Settings settings;
    settings.setValue(QStringLiteral("Proxy-Settings/proxyType"), 3);
    settings.setValue(QStringLiteral("Proxy-Settings/hostName"), QStringLiteral("proxy.example"));
    settings.setValue(QStringLiteral("Proxy-Settings/username"), QStringLiteral("user"));
    settings.setValue(QStringLiteral("Proxy-Settings/password"), QStringLiteral("secret"));
    QVERIFY(loadSettings());

    // The configured proxy is answered without a dialog.
    QAuthenticator auth;
    m_manager->proxyAuthentication(QStringLiteral("proxy.example"), &auth);
    QCOMPARE(auth.user(), QStringLiteral("user"));
    QCOMPARE(auth.password(), QStringLiteral("secret"));

    // Another proxy never gets the stored login: it is asked for, and a
    // cancelled dialog leaves the authenticator empty.
    QAuthenticator other;
    other.setUser(QStringLiteral("stale"));
    QString message;
    onDialog([&](QDialog *dialog) {
        message = dialog->findChild<QLabel *>()->text();
        dialog->reject();
    });
    m_manager->proxyAuthentication(QStringLiteral("other.example"), &other);
    QCOMPARE(message, QStringLiteral("A username and password are being requested by proxy other.example. "));
    QVERIFY(other.user().isEmpty());
    QVERIFY(other.password().isEmpty());

    settings.remove(QStringLiteral("Proxy-Settings"));
    QVERIFY(loadSettings());
}

void NetworkManagerTest::siteLoginDialog_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("accepted") << true;
    QTest::newRow("cancelled") << false;
}

void NetworkManagerTest::siteLoginDialog()
{
    QFETCH(bool, accept);

    QAuthenticator auth;
    QString message;
    QString title;
    bool hasSaveBox = false;
    onDialog([&](QDialog *dialog) {
        title = dialog->windowTitle();
        auto *label = dialog->findChild<QLabel *>();
        QCOMPARE(label->textFormat(), Qt::PlainText);
        message = label->text();
        hasSaveBox = dialog->findChild<QCheckBox *>() != nullptr;
        const QList<QLineEdit *> edits = dialog->findChildren<QLineEdit *>();
        edits.at(0)->setText(QStringLiteral("me"));
        edits.at(1)->setText(QStringLiteral("pw"));
        QCOMPARE(edits.at(1)->echoMode(), QLineEdit::Password);
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
    m_manager->authentication(QUrl(QStringLiteral("https://site.example/x")), &auth);
    QCOMPARE(title, QStringLiteral("Authorisation required"));
    // The realm and the host come from outside and show as plain text.
    QCOMPARE(message, QStringLiteral("A username and password are being requested by site.example. "
                                     "The site says: \"\""));
    QVERIFY(hasSaveBox);
    QCOMPARE(auth.user(), accept ? QStringLiteral("me") : QString());
    QCOMPARE(auth.password(), accept ? QStringLiteral("pw") : QString());
}

void NetworkManagerTest::loginDialogFitsTheScreen_data()
{
    QTest::addColumn<QByteArray>("realm");
    QTest::newRow("many words") << QByteArray("word ").repeated(4000);
    QTest::newRow("one long word") << QByteArray(20000, 'x');
}

// The realm a site sends is shown cut to a length a dialog can lay out, and
// wraps within the screen: the dialog, its fields and buttons stay on it.
void NetworkManagerTest::loginDialogFitsTheScreen()
{
    QFETCH(QByteArray, realm);
    const QByteArray path = QByteArray("/realm-") + QByteArray(QTest::currentDataTag()).replace(' ', '-');
    HttpServer::Response response;
    response.status = 401;
    response.headers.append({ "WWW-Authenticate", "Basic realm=\"" + realm + "\"" });
    m_server.setRoute(path, response);

    QRect box;
    QRect screen;
    QStringList outOfReach;
    QString message;
    const auto whenShown = [&](QDialog *dialog) {
        box = dialog->frameGeometry();
        screen = dialog->screen()->availableGeometry();
        message = dialog->findChild<QLabel *>()->text();
        outOfReach = controlsOutOfReach(dialog);
        dialog->reject();
    };
    // A page's request asks the manager, as the browser's pages do. The
    // dialog is looked for once the page asks, however long its load took.
    QWebEnginePage page;
    connect(&page, &QWebEnginePage::authenticationRequired, this,
        [this, whenShown](const QUrl &url, QAuthenticator *auth) {
            onDialog(whenShown);
            m_manager->authentication(url, auth);
        });
    QSignalSpy finished(&page, &QWebEnginePage::loadFinished);
    page.load(m_server.url(QString::fromLatin1(path)));
    QVERIFY(waitForSignalCount(finished, 1, 30000));
    QVERIFY2(screen.contains(box),
        qPrintable(placeOnScreen(box, screen)));
    QVERIFY2(outOfReach.isEmpty(), qPrintable(outOfReach.join(QLatin1Char(' '))));
    QVERIFY(!message.isEmpty());
    QVERIFY2(message.size() < 1200, qPrintable(QString::number(message.size())));
}

int main(int argc, char **argv)
{
    TestProfile profile;
    profile.apply();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    NetworkManagerTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_networkmanager.moc"
