#include "browserprocesses.h"
#include "httpserver.h"
#include "ownaddress.h"
#include "profileplugin.h"
#include "signalwaiter.h"
#include "testprofile.h"
#include "windowclose.h"

#include "app/startupbox.h"

#include <QDir>
#include <QFile>
#include <QNetworkProxy>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QUrl>
#include <QtTest>

#include <algorithm>

namespace {

// Servers on this machine's own address that only what goes past the proxy
// reaches: the engine sends a connection to this machine's own address
// through the proxy, as to any other host. An address server records the
// datagrams of real-time connections, a plain server what the page's web
// socket sends.
struct PastTheProxy
{
    QUdpSocket addressServer;
    QTcpServer direct;
    QByteArray datagrams;
    QByteArray wentDirect;

    bool listen(const QHostAddress &ownAddress)
    {
        QObject::connect(&addressServer, &QUdpSocket::readyRead, &addressServer, [this] {
            while (addressServer.hasPendingDatagrams()) {
                QByteArray datagram(int(addressServer.pendingDatagramSize()), '\0');
                addressServer.readDatagram(datagram.data(), datagram.size());
                datagrams += datagram;
            }
        });
        QObject::connect(&direct, &QTcpServer::newConnection, &direct, [this] {
            while (QTcpSocket *socket = direct.nextPendingConnection()) {
                wentDirect += "connection\n";
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                    [this, socket] { wentDirect += socket->readAll(); });
            }
        });
        direct.setProxy(QNetworkProxy::NoProxy);
        return addressServer.bind(ownAddress, 0) && direct.listen(ownAddress, 0);
    }
};

// A local page: while the proxy is refused no web address loads. It lists
// its real-time connection's candidates once it has gathered them all, with
// an address server on `stunPort` of this machine's own address, and says
// when its web socket to `socketPort` there is closed. Its address; empty
// when it cannot be written.
QString writeRealTimePage(
    const QString &path, const QHostAddress &ownAddress, quint16 stunPort, quint16 socketPort)
{
    QFile page(path);
    if (!page.open(QIODevice::WriteOnly))
        return QString();
    QUrl socketAddress;
    socketAddress.setScheme(QStringLiteral("ws"));
    socketAddress.setHost(ownAddress.toString());
    socketAddress.setPort(socketPort);
    socketAddress.setPath(QStringLiteral("/probe"));
    page.write(QStringLiteral(
        "<html><body><script>"
        "var found = [];"
        "var connection = new RTCPeerConnection({iceServers: [{urls: 'stun:%1:%2'}]});"
        "var remote = new RTCPeerConnection();"
        "connection.onicecandidate = function(event) {"
        "  if (event.candidate) found.push(event.candidate.candidate);"
        "  else console.warn('gathered: ' + JSON.stringify(found));"
        "};"
        "connection.createDataChannel('data');"
        "connection.createOffer().then(function(offer) {"
        "  return connection.setLocalDescription(offer).then(function() {"
        "    return remote.setRemoteDescription(offer); });"
        "}).then(function() { return remote.createAnswer(); }).then(function(answer) {"
        "  return remote.setLocalDescription(answer).then(function() {"
        "    return connection.setRemoteDescription(answer); });"
        "}).then(function() {"
        "  return connection.addIceCandidate({sdpMid: '0', sdpMLineIndex: 0,"
        "    candidate: 'candidate:1 1 udp 2122260223 label.local 9 typ host'});"
        "}).then(function() { console.warn('remote host given'); },"
        "  function(error) { console.warn('remote host given: ' + error); });"
        "var socket = new WebSocket('%3');"
        "socket.onclose = function() { console.warn('socket closed'); };"
        "</script></body></html>")
                   .arg(ownAddress.toString())
                   .arg(stunPort)
                   .arg(socketAddress.toString())
                   .toUtf8());
    page.close();
    return page.error() == QFile::NoError ? QUrl::fromLocalFile(path).toString() : QString();
}

} // namespace

// The real browser started with a stored proxy, on each road a browser
// starts by: under a manual proxy, usable or not, a page's real-time
// connection, given a remote host by a ".local" name, sends nothing past it
// to its address server on this machine's own network address, and tells
// nothing of the machine's addresses, neither as such nor by names it would
// announce to the local network;
// the page's own connections go through a usable proxy and reach nobody
// while the engine cannot use the proxy.
class RefusedProxyStartTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void realTimeConnectionsStayIn_data();
    void realTimeConnectionsStayIn();
    void profileResetKeepsTheProxy_data();
    void profileResetKeepsTheProxy();

private:
    // The candidates the page listed hold neither an address of this
    // machine nor a name standing for one, announced to the local network.
    void verifyNothingOfTheMachine(const QByteArray &output);

    QHostAddress m_ownAddress;
    BrowserProcesses m_processes;
};

void RefusedProxyStartTest::initTestCase()
{
    m_ownAddress = ownAddress();
    QVERIFY2(!m_ownAddress.isNull(), "this machine has no network address but the loopback");
    // The private windows a browser opens are stopped with it.
    QVERIFY(BrowserProcesses::takeInDetached());
}

void RefusedProxyStartTest::verifyNothingOfTheMachine(const QByteArray &output)
{
    const int start = output.indexOf("gathered: ");
    QVERIFY(start >= 0);
    const QByteArray candidates = output.mid(start, output.indexOf('\n', start) - start);
    QVERIFY2(!candidates.contains(m_ownAddress.toString().toLatin1()), candidates.constData());
    QVERIFY2(!candidates.contains(".local"), candidates.constData());
}

void RefusedProxyStartTest::realTimeConnectionsStayIn_data()
{
    // The stored proxy: "refused" (a host the engine cannot use), "usable"
    // (a server on the loopback interface) or "system" (the system's
    // configuration, which here goes direct).
    QTest::addColumn<QString>("proxy");
    // How the browser with the page comes up: "start" (the page as the
    // address of a plain start), "private start" (the command line of a
    // private window: its address after "--"), "start of work" (the page
    // as the address of a start with "-p work") or "private window of work"
    // (a browser started with "-p work" opens the page in a private window).
    // On the roads of work the proxy is work's; the start profile has the
    // system's configuration. "start profile cannot be made": the profiles
    // file names "work" as the start profile, whose folder is missing and
    // cannot be made in the read-only profiles folder, so that the start
    // falls back to "default", which holds the proxy. "toolkit's platform
    // option": a plain start whose command line names the toolkit's
    // platform first ("-platform xcb", no "-p latform").
    QTest::addColumn<QString>("road");
    // Whether the engine's switches come from the variable that holds them
    // (then the program's arguments are not read) or from the arguments.
    QTest::addColumn<bool>("flagsInVariable");
    // How the settings file gives the proxy: "" as the browser writes it,
    // "damaged line" with a line that does not read in a section of its
    // own, "general" with the proxy's keys written out in the general
    // section ("Proxy-Settings\\proxyType=3"), as an editor may leave them,
    // "damaged type" with the proxy's type line and "damaged header" with
    // the header of its section not reading, "damaged header byte" with one
    // byte of the header's name wrong and "damaged type key" with one byte
    // lost from the type's key, so that both lines read, but not as the
    // proxy's; "second type line" with the system's type given again after
    // the manual one, in the same section, and "second section" in a section
    // of the proxy's name of its own: the proxy is then not known for sure,
    // and refused, whatever it was.
    QTest::addColumn<QString>("file");
    // What comes before the start that gets the page: "" nothing, "later
    // start" a start that ends (the one that finds a damaged file).
    QTest::addColumn<QString>("before");

    const auto row = [](const char *name, const char *proxy, const char *road, bool flagsInVariable,
                         const char *file, const char *before = "") {
        QTest::newRow(name) << QString::fromLatin1(proxy) << QString::fromLatin1(road)
                            << flagsInVariable << QString::fromLatin1(file)
                            << QString::fromLatin1(before);
    };
    row("refused, switches in the variable", "refused", "start", true, "");
    row("refused, switches in the arguments", "refused", "start", false, "");
    // As a person's environment has it: the variable is not set.
    row("private start with -- address, variable unset", "refused", "private start", false, "");
    row("damaged settings line", "refused", "start", true, "damaged line");
    row("usable proxy, its type line damaged", "usable", "start", true, "damaged type");
    row("usable proxy, its type line damaged, the next start", "usable", "start", true,
        "damaged type", "later start");
    row("usable proxy, its section header damaged", "usable", "start", false, "damaged header");
    row("usable proxy, its section header damaged, the next start", "usable", "start", true,
        "damaged header", "later start");
    row("usable proxy, a byte of its header wrong", "usable", "start", true, "damaged header byte");
    row("usable proxy, a byte of its header wrong, the next start", "usable", "start", true,
        "damaged header byte", "later start");
    row("usable proxy, a byte lost from its type key, the next start", "usable", "start", false,
        "damaged type key", "later start");
    row("usable proxy, a second type line", "usable", "start", true, "second type line");
    row("usable proxy, a second section with a type", "usable", "start", false, "second section");
    row("proxy keys in the general section", "refused", "start", true, "general");
    row("start with -p work", "refused", "start of work", true, "");
    row("private window of -p work, refused proxy", "refused", "private window of work", true, "");
    row("private window of -p work, usable proxy", "usable", "private window of work", true, "");
    row("usable proxy", "usable", "start", true, "");
    row("usable proxy, switches in the arguments", "usable", "start", false, "");
    row("start profile cannot be made", "refused", "start profile cannot be made", true, "");
    row("usable proxy, toolkit's platform option", "usable", "toolkit's platform option", true, "");
    row("refused, toolkit's platform option, switches in the arguments", "refused",
        "toolkit's platform option", false, "");
    // The control: with the system's configuration the address server on
    // this machine is reached, so the page does try.
    row("system configuration", "system", "start", true, "");
}

void RefusedProxyStartTest::realTimeConnectionsStayIn()
{
    QFETCH(QString, proxy);
    QFETCH(QString, road);
    QFETCH(bool, flagsInVariable);
    QFETCH(QString, file);
    QFETCH(QString, before);
    const bool refused = proxy == QLatin1String("refused")
        || file.startsWith(QLatin1String("damaged ")) || file.startsWith(QLatin1String("second "));

    PastTheProxy past;
    QVERIFY(past.listen(m_ownAddress));
    HttpServer usableProxy;
    QVERIFY(usableProxy.listen());

    TestProfile profile;
    QVERIFY(profile.isValid());
    const bool privateWindow = road == QLatin1String("private window of work");
    const bool startProfileRefused = road == QLatin1String("start profile cannot be made");
    const bool inWork = privateWindow || road == QLatin1String("start of work");
    const QString folder = profile.processConfigDir()
        + (inWork ? QStringLiteral("/profiles/work") : QStringLiteral("/profiles/default"));
    QByteArray proxyKeys;
    if (proxy == QLatin1String("system"))
        proxyKeys = "proxyType=2\n";
    else if (proxy == QLatin1String("usable"))
        proxyKeys = "proxyType=3\nhostName=127.0.0.1\nport="
            + QByteArray::number(usableProxy.port()) + '\n';
    else
        proxyKeys = "proxyType=3\nhostName=my proxy\nport=3128\n";
    QByteArray settingsText = "[General]\ninstalled=true\n";
    if (file == QLatin1String("general")) {
        for (const QByteArray &line : proxyKeys.split('\n')) {
            if (!line.isEmpty())
                settingsText += "Proxy-Settings\\" + line + '\n';
        }
    } else {
        settingsText += "\n[Proxy-Settings]\n" + proxyKeys;
    }
    if (file == QLatin1String("damaged type"))
        settingsText.replace("proxyType=3", "proxyType=\"3");
    else if (file == QLatin1String("damaged header"))
        settingsText.replace("[Proxy-Settings]", "[Proxy-Settings");
    else if (file == QLatin1String("damaged header byte"))
        settingsText.replace("[Proxy-Settings]", "[Proxy-Settings}");
    else if (file == QLatin1String("damaged type key"))
        settingsText.replace("proxyType=3", "roxyType=3");
    else if (file == QLatin1String("second type line"))
        settingsText += "proxyType=2\n";
    else if (file == QLatin1String("second section"))
        settingsText += "\n[Web-Settings]\nhomePage=about:blank\n\n[Proxy-Settings]\nproxyType=2\n";
    if (file == QLatin1String("damaged line"))
        settingsText += "\n[Edited]\nthis line has no value\n";
    QVERIFY(QDir().mkpath(folder));
    {
        QFile settings(folder + QStringLiteral("/settings.ini"));
        QVERIFY(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(settings.write(settingsText), qint64(settingsText.size()));
    }
    const QString profiles = profile.processConfigDir() + QStringLiteral("/profiles");
    if (startProfileRefused) {
        QFile profilesFile(profiles + QStringLiteral("/profiles.ini"));
        QVERIFY(profilesFile.open(QIODevice::WriteOnly));
        profilesFile.write("[Profiles]\nstartProfile=work\n");
        profilesFile.close();
        QVERIFY(QFile::setPermissions(
            profiles, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup));
        m_processes.setBoundByModes(true);
    }
    const auto restoreProfiles = qScopeGuard([&] {
        m_processes.setBoundByModes(false);
        QFile::setPermissions(profiles, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    const QString pageAddress = writeRealTimePage(profile.root() + QStringLiteral("/stun.html"),
        m_ownAddress, past.addressServer.localPort(), past.direct.serverPort());
    QVERIFY(!pageAddress.isEmpty());

    QStringList arguments;
    QList<QPair<QString, QString>> environment;
    if (before == QLatin1String("later start")) {
        // The start that finds the damaged file mends it and ends.
        m_processes.start(profile, { QStringLiteral("about:blank") });
        QVERIFY(
            waitFor([&] { return QFile::exists(folder + QStringLiteral("/settings-corrupt.ini")); },
                60000));
        m_processes.stopAll();
    }
    if (!flagsInVariable) {
        arguments << QStringLiteral("--disable-gpu");
        environment.append({ QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QString() });
    }
    if (road == QLatin1String("private start")) {
        arguments << QStringLiteral("--private-browsing") << QStringLiteral("--") << pageAddress;
    } else if (privateWindow) {
        QVERIFY(installTestPlugin(folder, { { QStringLiteral("privateWindow"), pageAddress } }));
        arguments << QStringLiteral("-p") << QStringLiteral("work")
                  << QStringLiteral("about:blank");
    } else if (inWork) {
        arguments << QStringLiteral("-p") << QStringLiteral("work") << pageAddress;
    } else if (road == QLatin1String("toolkit's platform option")) {
        arguments << QStringLiteral("-platform") << QStringLiteral("xcb") << pageAddress;
    } else {
        arguments << pageAddress;
    }
    // A private window started by the browser writes where the browser does.
    QProcess *browser
        = m_processes.start(profile, arguments, QProcess::MergedChannels, environment);
    QByteArray output;
    const auto said = [&](const char *text) {
        output += browser->readAll();
        return output.contains(text);
    };
    const auto toldOutput = [&](const char *what) -> QByteArray {
        return what + QByteArray("; the browser said:\n") + output;
    };

    if (proxy == QLatin1String("system") && !refused) {
        QVERIFY2(
            waitFor([&] { return !past.datagrams.isEmpty() && past.wentDirect.contains("/probe"); },
                60000),
            toldOutput("the page did not reach this machine's address").constData());
    } else if (proxy == QLatin1String("usable") && !refused) {
        QVERIFY2(waitFor(
                     [&] {
                         return (said("gathered: ") && said("socket closed")
                                    && said("remote host given"))
                             || !past.datagrams.isEmpty() || !past.wentDirect.isEmpty();
                     },
                     60000),
            toldOutput("the page did not run").constData());
        QVERIFY2(past.wentDirect.isEmpty(), "the page's web socket went past the proxy");
        bool throughProxy = false;
        for (const HttpServer::Request &request : usableProxy.requests())
            throughProxy = throughProxy
                || request.path.endsWith(':' + QByteArray::number(past.direct.serverPort()));
        QVERIFY2(throughProxy, "the page's web socket did not go through the proxy");
        QVERIFY2(said("remote host given"), toldOutput("the page gave no remote host").constData());
        QVERIFY2(past.datagrams.isEmpty(), "a datagram reached the address server past the proxy");
        verifyNothingOfTheMachine(output);
    } else {
        QVERIFY2(waitFor(
                     [&] {
                         return (said("gathered: ") && said("socket closed"))
                             || !past.datagrams.isEmpty() || !past.wentDirect.isEmpty();
                     },
                     60000),
            toldOutput("the page did not run").constData());
        QVERIFY2(past.datagrams.isEmpty(), "a datagram reached the address server");
        QVERIFY2(past.wentDirect.isEmpty(), "the page's web socket went past the proxy");
        // Nor through a proxy that is not known for sure.
        QVERIFY2(usableProxy.requests().isEmpty(), "the page went through the proxy it refused");
        verifyNothingOfTheMachine(output);
    }
    if (startProfileRefused) {
        QVERIFY2(said("cannot be made"), toldOutput("the start profile was opened").constData());
        QVERIFY(!QFileInfo::exists(profiles + QStringLiteral("/work")));
    }
    // The launcher's copy of a damaged file's readable lines is gone.
    QCOMPARE(
        QDir(profile.tempDir()).entryList({ QStringLiteral("kelvra-settings-*") }), QStringList());
    m_processes.stopAll();
}

void RefusedProxyStartTest::profileResetKeepsTheProxy_data()
{
    // The stored proxy: "usable" (a server on the loopback interface) or
    // "refused" (the same, its type line not reading).
    QTest::addColumn<QString>("proxy");
    QTest::newRow("usable proxy") << QStringLiteral("usable");
    QTest::newRow("refused proxy, a line of it unread") << QStringLiteral("refused");
}

// A profile whose version file is newer than the program's, with a proxy
// chosen: the start shows its box and sets the settings aside, and this
// start and the next go by the proxy all the same, used or refused, the
// launcher's rules for the engine with them.
void RefusedProxyStartTest::profileResetKeepsTheProxy()
{
    QFETCH(QString, proxy);
    const bool refused = proxy == QLatin1String("refused");
    WindowCloser windows;
    if (!windows.isValid())
        QSKIP("Needs a display");
    PastTheProxy past;
    QVERIFY(past.listen(m_ownAddress));
    HttpServer usableProxy;
    QVERIFY(usableProxy.listen());

    TestProfile profile;
    QVERIFY(profile.isValid());
    const QString folder = profile.processConfigDir() + QStringLiteral("/profiles/default");
    QVERIFY(QDir().mkpath(folder));
    const QByteArray settings = "[General]\ninstalled=true\n\n[Proxy-Settings]\nproxyType="
        + QByteArray(refused ? "\"3" : "3")
        + "\nhostName=127.0.0.1\nport=" + QByteArray::number(usableProxy.port()) + '\n';
    {
        QFile file(folder + QStringLiteral("/settings.ini"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(settings), qint64(settings.size()));
        QFile version(folder + QStringLiteral("/version"));
        QVERIFY(version.open(QIODevice::WriteOnly));
        QVERIFY(version.write("99.0.0") == 6);
    }
    QVERIFY(QFile::copy(
        QStringLiteral(":/data/browsedata.db"), folder + QStringLiteral("/browsedata.db")));
    const QString pageAddress = writeRealTimePage(profile.root() + QStringLiteral("/stun.html"),
        m_ownAddress, past.addressServer.localPort(), past.direct.serverPort());
    QVERIFY(!pageAddress.isEmpty());
    const QByteArray resetTitle = Kv::startupBoxTitle(Kv::StartupBox::ProfileVersion).toUtf8();
    const QByteArray refusedTitle = Kv::startupBoxTitle(Kv::StartupBox::RefusedProxy).toUtf8();
    // Stopped before their profile goes, whatever the end of the test.
    const auto stop = qScopeGuard([this] { m_processes.stopAll(); });

    for (int start = 1; start <= 2; ++start) {
        const QByteArray which
            = start == 1 ? "the start that resets the profile: " : "the start after it: ";
        past.datagrams.clear();
        past.wentDirect.clear();
        const int proxyRequests = usableProxy.requests().size();
        QProcess *browser = m_processes.start(profile, { pageAddress }, QProcess::MergedChannels);
        QByteArray output;
        const auto said = [&](const char *text) {
            output += browser->readAll();
            return output.contains(text);
        };
        const auto told = [&](const char *what) -> QByteArray {
            return which + what + QByteArray("; the browser said:\n") + output;
        };
        bool resetAnswered = false;
        bool refusalAnswered = false;
        QVERIFY2(waitFor(
                     [&] {
                         // The boxes are answered as they show.
                         for (xcb_window_t window : windows.shownWindows(browser->processId())) {
                             const QByteArray title = windows.title(window);
                             resetAnswered = resetAnswered || title == resetTitle;
                             refusalAnswered = refusalAnswered || title == refusedTitle;
                             if (title == resetTitle || title == refusedTitle)
                                 windows.closeWindow(window);
                         }
                         return (said("gathered: ") && said("socket closed")
                                    && (refused ? refusalAnswered : said("remote host given")))
                             || !past.datagrams.isEmpty() || !past.wentDirect.isEmpty()
                             || browser->state() == QProcess::NotRunning;
                     },
                     60000),
            told("the page did not run").constData());
        QVERIFY2(
            resetAnswered == (start == 1), told("the box of the profile's version").constData());
        QVERIFY2(past.wentDirect.isEmpty(),
            told("the page's web socket went past the proxy").constData());
        const QList<HttpServer::Request> viaProxy = usableProxy.requests().mid(proxyRequests);
        if (refused) {
            QVERIFY2(
                viaProxy.isEmpty(), told("the page went through the proxy it refused").constData());
            QVERIFY2(refusalAnswered, told("no box said the proxy is refused").constData());
        } else {
            const QByteArray socketPort = ':' + QByteArray::number(past.direct.serverPort());
            QVERIFY2(std::any_of(viaProxy.cbegin(), viaProxy.cend(),
                         [&](const HttpServer::Request &request) {
                             return request.path.endsWith(socketPort);
                         }),
                told("the page's web socket did not go through the proxy").constData());
        }
        QVERIFY2(past.datagrams.isEmpty(),
            told("a datagram reached the address server past the proxy").constData());
        verifyNothingOfTheMachine(output);
        m_processes.stopAll();
    }
    // The settings were set aside as they were.
    QFile backup(folder + QStringLiteral("/settings-backup.ini"));
    QVERIFY(backup.open(QIODevice::ReadOnly));
    QCOMPARE(backup.readAll(), settings);
}

KV_TEST_CORE_MAIN(RefusedProxyStartTest)

#include "tst_refusedproxy.moc"
