/*
 * Checks the reports an analytics client sends by reading them back from a loopback HTTP server. A
 * test builds a tracker on the server's address, sends a visit, event or ping, and takes the query
 * of the next request through nextReport(). The server and the count of reports already read are
 * shared by the tests, so a test has to read what it sends. The client id lives in the settings
 * and is removed before each test. A small TLS server with its own certificate serves the last
 * test, where no request may get through.
 */
#include "app/datapaths.h"
#include "app/settings.h"
#include "utils/piwiktracker.h"

#include "httpserver.h"
#include "signalwaiter.h"
#include "testprofile.h"

#include <QApplication>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QUrlQuery>
#include <QtTest>

namespace {

// A TLS server with a self-signed certificate that notes whether any
// request got through the handshake.
class SelfSignedServer : public QTcpServer
{
public:
    QSslCertificate certificate;
    QSslKey key;
    int requests = 0;

protected:
    // Replaces the default handling, which would make a plain QTcpSocket and queue it for
    // nextPendingConnection().
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this);
        // On success the socket takes over the descriptor and, as a child, lives no longer than
        // the server.
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setLocalCertificate(certificate);
        socket->setPrivateKey(key);
        // readyRead announces decrypted data, so it fires only after the handshake. A client that
        // rejects the certificate never gets this far and is not counted.
        connect(socket, &QSslSocket::readyRead, this, [this, socket] {
            // Only data that begins with the method counts, so a request arriving in several
            // pieces is counted once.
            if (socket->readAll().startsWith("GET "))
                ++requests;
            socket->write("HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
        });
        // The certificate and key must be set by now, as the handshake uses them.
        socket->startServerEncryption();
    }
};

} // namespace

// The analytics client against a loopback server: the query layout of each
// report, the stored client id, and what it never does.
class PiwikTrackerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void launchVisit();
    void events_data();
    void events();
    void givenClientId();
    void withoutAddressNothingIsSent();
    void visitVariablesAndDimensions();
    void certificateErrorsAreNotIgnored();

private:
    // Waits for the next report and returns its query.
    QUrlQuery nextReport();

    HttpServer m_server;
    // Index of the first request not yet read by nextReport(). It runs on from test to test,
    // because m_server does too; an unread report would be handed to the next test.
    int m_seen = 0;
};

void PiwikTrackerTest::initTestCase()
{
    // The settings file lies inside the profile folder, so the path is set and the folder made
    // before the settings are created.
    Kv::DataPaths::setCurrentProfilePath(TestProfile::configDir() + QStringLiteral("/profile"));
    QDir().mkpath(Kv::DataPaths::currentProfilePath());
    Kv::Settings::createSettings(
        Kv::DataPaths::currentProfilePath() + QStringLiteral("/settings.ini"));
    QVERIFY(m_server.listen());
}

void PiwikTrackerTest::init()
{
    // Lets a test tell whether a tracker stored an id of its own, and keeps ids from passing
    // between tests.
    Kv::Settings().remove(QStringLiteral("PiwikClientId"));
}

QUrlQuery PiwikTrackerTest::nextReport()
{
    // With two reports read, this waits for a third request and takes the one at index 2. A
    // timeout or an unexpected path gives an empty query, so the caller's comparisons fail.
    if (!waitFor([this] { return m_server.requests().size() > m_seen; }))
        return QUrlQuery();
    const QByteArray path = m_server.requests().at(m_seen++).path;
    // The tracker was given "/analytics" as its address, and "/piwik.php" is expected to follow
    // it.
    if (!path.startsWith("/analytics/piwik.php?"))
        return QUrlQuery();
    return QUrlQuery(QUrl::fromEncoded(path).query());
}

void PiwikTrackerTest::launchVisit()
{
    PiwikTracker tracker(qApp, m_server.url(QStringLiteral("/analytics")), 1);
    // Read before anything is sent: building the tracker is enough to make and store the id.
    const QString id = Kv::Settings().value(QStringLiteral("PiwikClientId")).toString();
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{16}$")).match(id).hasMatch());
    QCOMPARE(tracker.clientId(), id);

    tracker.sendVisit(QStringLiteral("launch"), QString());
    const QUrlQuery query = nextReport();
    QStringList keys;
    for (const auto &item : query.queryItems())
        keys.append(item.first);
    // Compares the order as well as the names. The title passed above is empty, so no action_name
    // appears.
    QCOMPARE(
        keys, QStringList({ "idsite", "_id", "cid", "url", "rec", "apiv", "res", "ua", "lang" }));
    QCOMPARE(query.queryItemValue("idsite"), QStringLiteral("1"));
    QCOMPARE(query.queryItemValue("_id"), id);
    QCOMPARE(query.queryItemValue("cid"), id);
    QCOMPARE(query.queryItemValue("url"), QStringLiteral("http://Kelvra/launch"));
    QCOMPARE(query.queryItemValue("rec"), QStringLiteral("1"));
    QCOMPARE(query.queryItemValue("apiv"), QStringLiteral("1"));
    QVERIFY(QRegularExpression(QStringLiteral("^\\d+x\\d+$"))
                .match(query.queryItemValue("res"))
                .hasMatch());
    // The system locale of this test is pt_BR.
    QCOMPARE(query.queryItemValue("lang"), QStringLiteral("pt-br"));
    // The agent text holds spaces and brackets, so it is fully decoded before it is matched.
    const QString ua = query.queryItemValue("ua", QUrl::FullyDecoded);
    QVERIFY2(
        QRegularExpression(
            QStringLiteral("^Mozilla/5\\.0 \\(.+; pt-br\\) PiwikTracker/0\\.1 \\(Qt/5\\.12\\.0 \\)$"))
            .match(ua)
            .hasMatch(),
        qPrintable(ua));

    // The next start sends the same id.
    PiwikTracker again(qApp, m_server.url(QStringLiteral("/analytics")), 1);
    QCOMPARE(again.clientId(), id);

    // Replies are released once they are finished.
    QVERIFY(waitFor([&tracker] { return tracker.findChildren<QNetworkReply *>().isEmpty(); }));
}

void PiwikTrackerTest::events_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("name");

    // The first column serves both as the path of the reported address and as the event category.
    QTest::newRow("exit") << "exit"
                          << "exit"
                          << "exit application";
    QTest::newRow("installation") << "installation"
                                  << "installation"
                                  << "new installation";
    QTest::newRow("page load") << "navigation"
                               << "page-loaded"
                               << "page loaded";
}

void PiwikTrackerTest::events()
{
    QFETCH(QString, path);
    QFETCH(QString, action);
    QFETCH(QString, name);

    PiwikTracker tracker(qApp, m_server.url(QStringLiteral("/analytics")), 1);
    tracker.sendEvent(path, path, action, name, 0);
    const QUrlQuery query = nextReport();
    QCOMPARE(query.queryItemValue("url"), QStringLiteral("http://Kelvra/") + path);
    QCOMPARE(query.queryItemValue("e_c", QUrl::FullyDecoded), path);
    QCOMPARE(query.queryItemValue("e_a", QUrl::FullyDecoded), action);
    QCOMPARE(query.queryItemValue("e_n", QUrl::FullyDecoded), name);
    // A value of 0 is still sent; it is not treated as missing.
    QCOMPARE(query.queryItemValue("e_v"), QStringLiteral("0"));
    // This tracker has no visit variables, so the parameter is left out and not sent empty.
    QVERIFY(!query.hasQueryItem("_cvar"));
    QCOMPARE(query.queryItems().last().first, QStringLiteral("e_v"));
}

void PiwikTrackerTest::givenClientId()
{
    PiwikTracker tracker(
        qApp, m_server.url(QStringLiteral("/analytics")), 1, QStringLiteral("0123456789abcdef"));
    // An id given by the caller is used as it is and not stored. init() removed the key, so
    // finding it here would mean this tracker wrote it.
    QVERIFY(!Kv::Settings().contains(QStringLiteral("PiwikClientId")));
    tracker.sendPing();
    const QUrlQuery query = nextReport();
    QCOMPARE(query.queryItemValue("cid"), QStringLiteral("0123456789abcdef"));
    // A ping has no path of its own, so only the root address is reported.
    QCOMPARE(query.queryItemValue("url"), QStringLiteral("http://Kelvra/"));
    QCOMPARE(query.queryItemValue("ping"), QStringLiteral("1"));
}

void PiwikTrackerTest::withoutAddressNothingIsSent()
{
    PiwikTracker disabled(qApp, QUrl(), 1);
    QVERIFY(!disabled.isEnabled());
    // A disabled tracker does not even create a client id.
    QVERIFY(!Kv::Settings().contains(QStringLiteral("PiwikClientId")));
    disabled.sendVisit(QStringLiteral("launch"));
    disabled.sendEvent(QStringLiteral("exit"), QStringLiteral("exit"), QStringLiteral("exit"),
        QStringLiteral("x"));

    // A report sent after them is the next one the server sees.
    PiwikTracker enabled(qApp, m_server.url(QStringLiteral("/analytics")), 1);
    enabled.sendVisit(QStringLiteral("after"));
    QCOMPARE(nextReport().queryItemValue("url"), QStringLiteral("http://Kelvra/after"));
    // Requests and reports read are equal in number, so none of the disabled tracker's reports had
    // come in as well.
    QCOMPARE(m_server.requests().size(), m_seen);
}

void PiwikTrackerTest::visitVariablesAndDimensions()
{
    PiwikTracker tracker(qApp, m_server.url(QStringLiteral("/analytics")), 3);
    tracker.setCustomVisitVariables(QStringLiteral("theme"), QStringLiteral("dark"));
    tracker.setCustomDimension(2, QStringLiteral("linux"));
    // Setting the same dimension again replaces its value, so only "macos" is expected.
    tracker.setCustomDimension(2, QStringLiteral("macos"));
    tracker.sendVisit(QStringLiteral("launch"), QStringLiteral("Start"));

    const QUrlQuery query = nextReport();
    QCOMPARE(query.queryItemValue("idsite"), QStringLiteral("3"));
    QCOMPARE(query.queryItemValue("dimension2"), QStringLiteral("macos"));
    // The variables travel as JSON, with the position as key and a pair of name and value: the
    // first becomes "1":["theme","dark"].
    QCOMPARE(query.queryItemValue("_cvar", QUrl::FullyDecoded),
        QStringLiteral("{\"1\":[\"theme\",\"dark\"]}"));
    QCOMPARE(query.queryItemValue("action_name"), QStringLiteral("Start"));
    const auto items = query.queryItems();
    // Counted from the end, the dimension is third, so exactly two items follow it.
    QCOMPARE(items.at(items.size() - 3).first, QStringLiteral("dimension2"));
}

void PiwikTrackerTest::certificateErrorsAreNotIgnored()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("No TLS support in this Qt build");
    QTemporaryDir dir;
    QProcess openssl;
    // The -nodes option leaves the key without a passphrase, so QSslKey can read it below.
    openssl.start(QStringLiteral("openssl"),
        { "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
            "-keyout", dir.filePath("key.pem"), "-out", dir.filePath("cert.pem") });
    // waitForFinished() also fails if the program could not be started, so a machine without
    // openssl skips the test.
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
        QSKIP("openssl cannot make a test certificate here");

    SelfSignedServer server;
    QFile certificate(dir.filePath("cert.pem"));
    QFile key(dir.filePath("key.pem"));
    QVERIFY(certificate.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly));
    server.certificate = QSslCertificate(&certificate);
    server.key = QSslKey(&key, QSsl::Rsa);
    // No port is given, so the system picks a free one, and the address below asks for it.
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const QUrl base(QStringLiteral("https://127.0.0.1:%1/analytics").arg(server.serverPort()));

    PiwikTracker tracker(qApp, base, 1);
    tracker.sendVisit(QStringLiteral("launch"));
    // The reply must exist right after the call. Without this check, the wait below would end at
    // once for a tracker that sent nothing.
    QVERIFY(!tracker.findChildren<QNetworkReply *>().isEmpty());
    QVERIFY(
        waitFor([&tracker] { return tracker.findChildren<QNetworkReply *>().isEmpty(); }, 20000));
    // The reply is gone, yet the server never read a request: the connection ended in the
    // handshake.
    QCOMPARE(server.requests, 0);

    // The same server does take a request from a client that accepts its
    // certificate, so the check above is not vacuous.
    QNetworkAccessManager careless;
    QNetworkReply *reply = careless.get(QNetworkRequest(base));
    // Connected before the event loop runs again, so the handler is in place when the errors are
    // reported. The handshake goes on only if they are ignored inside that handler.
    connect(reply, &QNetworkReply::sslErrors, reply, qOverload<>(&QNetworkReply::ignoreSslErrors));
    QVERIFY(waitFor([reply] { return reply->isFinished(); }, 20000));
    QCOMPARE(server.requests, 1);
    delete reply;
}

int main(int argc, char **argv)
{
    TestProfile profile;
    profile.apply();
    // The language part of the reports comes from the system locale.
    qputenv("LC_ALL", "pt_BR.UTF-8");
    // Built after the environment is prepared, so the system locale is already pt_BR when the
    // application starts; the reports are expected to carry it as "pt-br".
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Kelvra"));
    PiwikTrackerTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_piwiktracker.moc"
