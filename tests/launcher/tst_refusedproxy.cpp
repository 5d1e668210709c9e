#include "browserprocesses.h"
#include "ownaddress.h"
#include "signalwaiter.h"
#include "testprofile.h"

#include <QFile>
#include <QNetworkInterface>
#include <QProcess>
#include <QSettings>
#include <QUdpSocket>
#include <QUrl>
#include <QtTest>

// The real browser started with a stored proxy that the web engine cannot
// use: a page's real-time connection sends nothing past the proxy, neither
// to its address server on this machine's own network address nor as
// name announcements, and tells nothing of the machine's addresses.
class RefusedProxyStartTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void realTimeConnectionsStayIn_data();
    void realTimeConnectionsStayIn();

private:
    QHostAddress m_ownAddress;
    BrowserProcesses m_processes;
};

void RefusedProxyStartTest::initTestCase()
{
    m_ownAddress = ownAddress();
    QVERIFY2(!m_ownAddress.isNull(), "this machine has no network address but the loopback");
}

void RefusedProxyStartTest::realTimeConnectionsStayIn_data()
{
    QTest::addColumn<int>("proxyType");
    // Whether the engine's switches come from the variable that holds them
    // (then the program's arguments are not read) or from the arguments.
    QTest::addColumn<bool>("flagsInVariable");
    QTest::addColumn<bool>("leaves");
    QTest::newRow("refused, switches in the variable") << 3 << true << false;
    QTest::newRow("refused, switches in the arguments") << 3 << false << false;
    // The control: with the system's configuration the address server on
    // this machine is reached, so the page does try.
    QTest::newRow("system configuration") << 2 << true << true;
}

void RefusedProxyStartTest::realTimeConnectionsStayIn()
{
    QFETCH(int, proxyType);
    QFETCH(bool, flagsInVariable);
    QFETCH(bool, leaves);

    QUdpSocket server;
    QVERIFY(server.bind(m_ownAddress, 0));
    QByteArray datagrams;
    connect(&server, &QUdpSocket::readyRead, &server, [&] {
        while (server.hasPendingDatagrams()) {
            QByteArray datagram(int(server.pendingDatagramSize()), '\0');
            server.readDatagram(datagram.data(), datagram.size());
            datagrams += datagram;
        }
    });

    TestProfile profile;
    QVERIFY(profile.isValid());
    {
        QSettings settings(TestProfile::settingsFile(profile.processConfigDir()), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Proxy-Settings/proxyType"), proxyType);
        settings.setValue(QStringLiteral("Proxy-Settings/hostName"), QStringLiteral("my proxy"));
        settings.setValue(QStringLiteral("Proxy-Settings/port"), 3128);
    }
    // A local page: while the proxy is refused no web address loads. It
    // lists its connection's candidates once it has gathered them all.
    QFile page(profile.root() + QStringLiteral("/stun.html"));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.write(QStringLiteral(
        "<html><body><script>"
        "var found = [];"
        "var connection = new RTCPeerConnection({iceServers: [{urls: 'stun:%1:%2'}]});"
        "connection.onicecandidate = function(event) {"
        "  if (event.candidate) found.push(event.candidate.candidate);"
        "  else console.warn('gathered: ' + JSON.stringify(found));"
        "};"
        "connection.createDataChannel('data');"
        "connection.createOffer().then(function(offer) {"
        "  return connection.setLocalDescription(offer); });"
        "</script></body></html>")
                   .arg(m_ownAddress.toString())
                   .arg(server.localPort())
                   .toUtf8());
    page.close();

    QStringList arguments;
    QList<QPair<QString, QString>> environment;
    if (!flagsInVariable) {
        arguments << QStringLiteral("--disable-gpu");
        environment.append({ QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QString() });
    }
    arguments << QUrl::fromLocalFile(page.fileName()).toString();
    QProcess *browser = m_processes.start(profile, arguments, QProcess::MergedChannels, environment);
    QByteArray output;
    const auto gathered = [&] {
        output += browser->readAll();
        return output.contains("gathered: ");
    };

    if (leaves) {
        QVERIFY2(waitFor([&] { return !datagrams.isEmpty(); }, 60000), output.constData());
    } else {
        QVERIFY2(waitFor([&] { return gathered() || !datagrams.isEmpty(); }, 60000),
            output.constData());
        QVERIFY2(datagrams.isEmpty(), "a datagram reached the address server");
        const int start = output.indexOf("gathered: ");
        const QByteArray candidates = output.mid(start, output.indexOf('\n', start) - start);
        // Neither an address of this machine nor a name standing for one,
        // announced to the local network.
        QVERIFY2(!candidates.contains(m_ownAddress.toString().toLatin1()), candidates.constData());
        QVERIFY2(!candidates.contains(".local"), candidates.constData());
    }
    m_processes.stopAll();
}

KV_TEST_CORE_MAIN(RefusedProxyStartTest)

#include "tst_refusedproxy.moc"
