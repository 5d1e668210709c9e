/*
 * Tests the update check from its pure parts up to the message box. The first three tests feed
 * tables to the static functions that read the version file, compare releases and build the file's
 * address. The last two serve a file from a local HTTP server and let runCheck drive an Updater
 * through the download, catching the box if one appears. The profile and settings set up in
 * initTestCase must exist before the tests run, and all of them share that one settings store and
 * server.
 */
#include "app/application.h"
#include "app/datapaths.h"
#include "app/settings.h"
#include "utils/updater.h"
#include "window/browserwindow.h"

#include "httpserver.h"
#include "signalwaiter.h"
#include "testprofile.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QNetworkReply>
#include <QTimer>
#include <QtTest>

// The update check: reading the update-information file, deciding whether to
// tell the user, and the box it shows, against a loopback server.
class UpdaterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void readUpdateInfo_data();
    void readUpdateInfo();
    void isNewerRelease_data();
    void isNewerRelease();
    void updateInfoUrl_data();
    void updateInfoUrl();
    void newerVersionIsShownAsPlainText();
    void failedDownloadShowsNothing_data();
    void failedDownloadShowsNothing();

private:
    // Runs the check against the server's file; returns the box's text and
    // parent, or an empty text when no box came.
    QString runCheck(Kv::Updater &updater, QWidget **parent = nullptr);

    // Stays up for all tests; each download test sets the route for the version file anew before
    // it runs a check.
    HttpServer m_server;
};

// The order matters: the settings file lies in the profile directory, so the path is set and the
// directory made first, and values can be stored only after createSettings().
void UpdaterTest::initTestCase()
{
    Kv::DataPaths::setCurrentProfilePath(TestProfile::configDir() + QStringLiteral("/profile"));
    QDir().mkpath(Kv::DataPaths::currentProfilePath());
    Kv::Settings::createSettings(
        Kv::DataPaths::currentProfilePath() + QStringLiteral("/settings.ini"));
    // A returning user: the first-start question was answered.
    Kv::Settings().setValue(QStringLiteral("installed"), true);
    QVERIFY(m_server.listen());
}

// The running version is 1.17.14 in all rows. The newest version is the first one that is not
// empty, and flags are gathered from the top down to the line of the running version, which ends
// the reading.
void UpdaterTest::readUpdateInfo_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("newest");
    QTest::addColumn<bool>("fullUpdate");
    QTest::addColumn<bool>("themeUpdate");

    QTest::newRow("newer first") << QByteArray("1.18.0,fullUpdate\n1.17.14\n") << "1.18.0" << true
                                 << false;
    QTest::newRow("running first")
        << QByteArray("1.17.14\n1.18.0,fullUpdate,themeUpdate\n") << "1.17.14" << false << false;
    QTest::newRow("running line's flags unread")
        << QByteArray("1.17.14,themeUpdate\n") << "1.17.14" << false << false;
    QTest::newRow("empty first line") << QByteArray("\n1.18.0\n") << "1.18.0" << false << false;
    // A line without a version still counts for its flags: the version comes from the second line,
    // the theme flag from the first.
    QTest::newRow("empty version field")
        << QByteArray(",themeUpdate\n1.18.0\n") << "1.18.0" << false << true;
    // The theme flag of 1.18.0 counts although 1.19.0 is the newest, since a user on 1.17.14 skips
    // both. The full update of 1.17.0 lies below the running version and is not counted.
    QTest::newRow("flags until running")
        << QByteArray("1.19.0\n1.18.0,themeUpdate\n1.17.14\n1.17.0,fullUpdate\n") << "1.19.0"
        << false << true;
    // Flags must match exactly: one fails here for its capital letter, the other for the space in
    // front of it.
    QTest::newRow("case-sensitive flags")
        << QByteArray("1.18.0,FullUpdate, themeUpdate\n") << "1.18.0" << false << false;
    QTest::newRow("windows line ends")
        << QByteArray("1.18.0,fullUpdate\r\n1.17.14\r\n") << "1.18.0" << true << false;
    QTest::newRow("empty file") << QByteArray() << "" << false << false;
}

void UpdaterTest::readUpdateInfo()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, newest);
    QFETCH(bool, fullUpdate);
    QFETCH(bool, themeUpdate);

    const Kv::Updater::UpdateInfo info
        = Kv::Updater::readUpdateInfo(file, QStringLiteral("1.17.14"));
    QCOMPARE(info.newestVersion, newest);
    QCOMPARE(info.fullUpdate, fullUpdate);
    QCOMPARE(info.themeUpdate, themeUpdate);
}

void UpdaterTest::isNewerRelease_data()
{
    QTest::addColumn<QString>("newest");
    QTest::addColumn<QString>("running");
    QTest::addColumn<bool>("newer");

    QTest::newRow("newer") << "1.18.0"
                           << "1.17.14" << true;
    QTest::newRow("same") << "1.17.14"
                          << "1.17.14" << false;
    // Parts are compared as numbers, 9 against 14. Compared as text, "1.17.9" would come out as
    // the newer one.
    QTest::newRow("older") << "1.17.9"
                           << "1.17.14" << false;
    QTest::newRow("major first") << "2.0.0"
                                 << "1.99.99" << true;
    // A version needs all three parts to count, so "1.18" is not reported although its second
    // number is higher.
    QTest::newRow("two parts") << "1.18"
                               << "1.17.14" << false;
    QTest::newRow("not a version") << "latest"
                                   << "1.17.14" << false;
    QTest::newRow("empty") << ""
                           << "1.17.14" << false;
    // The rule holds for the running side too: with a suffix after its numbers, no release counts
    // as newer.
    QTest::newRow("closed beta") << "1.18.0"
                                 << "1.17.14-closed-beta" << false;
}

void UpdaterTest::isNewerRelease()
{
    QFETCH(QString, newest);
    QFETCH(QString, running);
    QFETCH(bool, newer);
    QCOMPARE(Kv::Updater::isNewerRelease(newest, running), newer);
}

// The fixed path is joined to the server with a single slash, whether or not the setting ends in
// one. A server that is empty, has no host or uses a scheme other than http or https gives an
// empty URL.
void UpdaterTest::updateInfoUrl_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QUrl>("url");

    QTest::newRow("none") << "" << QUrl();
    QTest::newRow("https") << "https://updates.example.test"
                           << QUrl("https://updates.example.test/Kelvra/versions.txt");
    QTest::newRow("trailing slash")
        << "http://127.0.0.1:8080/" << QUrl("http://127.0.0.1:8080/Kelvra/versions.txt");
    QTest::newRow("other scheme") << "file:///etc" << QUrl();
    QTest::newRow("no host") << "updates" << QUrl();
}

void UpdaterTest::updateInfoUrl()
{
    QFETCH(QString, server);
    QFETCH(QUrl, url);
    // Each row overwrites the setting, which updateInfoUrl() reads anew at each call.
    Kv::Settings().setValue(QStringLiteral("Services/updateServerUrl"), server);
    QCOMPARE(Kv::Updater::updateInfoUrl(), url);
}

QString UpdaterTest::runCheck(Kv::Updater &updater, QWidget **parent)
{
    QString text;
    bool plain = false;
    // Closes the box as soon as it shows.
    QTimer closer;
    // Polls while the check is running, since an open modal box keeps control until it is closed.
    // The text, format and parent have to be copied before close(), as the box may be gone
    // afterwards.
    connect(&closer, &QTimer::timeout, this, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            text = box->windowTitle() + QLatin1Char('|') + box->text();
            plain = box->textFormat() == Qt::PlainText;
            // Written only when a box was found, so a caller can tell "no box" from "a box without
            // a parent".
            if (parent)
                *parent = box->parentWidget();
            box->close();
        }
    });
    closer.start(20);

    updater.startDownloadingUpdateInfo(m_server.url(QStringLiteral("/Kelvra/versions.txt")));
    // The reply is released once it was read, the box (if any) has run by then.
    waitFor([&] { return updater.findChildren<QNetworkReply *>().isEmpty(); });
    // A box in another text format is reported through the return value, which makes the caller's
    // comparison fail.
    if (!text.isEmpty() && !plain)
        return QStringLiteral("not plain text");
    return text;
}

void UpdaterTest::newerVersionIsShownAsPlainText()
{
    // The version travels as written, markup included, and is not rendered.
    m_server.setRoute("/Kelvra/versions.txt", QByteArray("<b>1.18.0</b>,fullUpdate\n1.17.14\n"));

    // The window it was made for is gone by the time the answer comes.
    auto *window = new Kv::BrowserWindow(Kv::Application::FirstWindow);
    Kv::Updater updater(window);
    delete window;

    QWidget sentinel;
    // Starts as a pointer that is not null, so the null seen at the end must have come from the
    // box itself. Without it, the check would also pass if the parent had never been looked at.
    QWidget *parent = &sentinel;
    QCOMPARE(runCheck(updater, &parent),
        QStringLiteral("Update|A new version of Kelvra is available (<b>1.18.0</b>)! We advise you "
                       "to download it."));
    QCOMPARE(parent, nullptr);
}

void UpdaterTest::failedDownloadShowsNothing_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    // The body names a version that would count as newer, so only the 404 status can keep the box
    // from showing. The other two rows succeed as downloads and are turned down for their content.
    QTest::newRow("not found") << 404 << QByteArray("2.0.0\n");
    QTest::newRow("same version") << 200 << QByteArray("1.17.14\n");
    QTest::newRow("garbage") << 200 << QByteArray("<html>down for maintenance</html>\n");
}

// An empty text from runCheck() means that no box appeared before the reply was released.
void UpdaterTest::failedDownloadShowsNothing()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    HttpServer::Response response;
    response.status = status;
    response.contentType = "text/plain";
    response.body = body;
    m_server.setRoute("/Kelvra/versions.txt", response);

    Kv::Updater updater(nullptr);
    QCOMPARE(runCheck(updater), QString());
}

KV_TEST_MAIN(UpdaterTest)
#include "tst_updater.moc"
