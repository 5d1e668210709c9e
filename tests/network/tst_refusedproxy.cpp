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
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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
    void nothingGoesOutAndThePersonIsTold();

private:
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
    if (!word.contains(QLatin1Char('.')) && QHostInfo::fromName(word).error() == QHostInfo::NoError) {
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
}

int main(int argc, char **argv)
{
    TestProfile profile;
    profile.apply();
    s_ownAddress = ownAddress();
    openListener();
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
