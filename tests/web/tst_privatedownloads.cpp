/*
 * Runs the application in private mode against two local servers and checks what it keeps of its
 * downloads and what it still uses from the profile. The tests share the one application that
 * main() starts after applying the test profile. The first follows a finished and a stopped
 * download through the manager's rows, its count label, the disk and the settings. The second puts
 * a login into the profile's database and waits for a page's form to show it.
 */
#include "app/application.h"
#include "app/datapaths.h"
#include "app/settings.h"
#include "downloadtestutils.h"
#include "web/downloadmanager.h"
#include "web/downloadwidget.h"
#include "web/tabbedwebview.h"
#include "web/webtab.h"

#include "httpserver.h"
#include "signalwaiter.h"
#include "testapplication.h"
#include "webtestapp.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QtTest>

using Kv::DownloadManager;
using Kv::DownloadWidget;

// A private window's process: the downloads window keeps its list in memory
// only, and a download the user stops leaves the list at once; the logins
// stored in the profile are still filled into their pages.
class PrivateDownloadsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void listStaysInMemory();
    void storedLoginsAreFilled();

private:
    HttpServer m_server;
    StallingServer m_slow { "secret.bin" };
};

void PrivateDownloadsTest::initTestCase()
{
    // The -i given in main() must have taken effect, or the checks below would describe a normal
    // window.
    QVERIFY(Kv::Application::instance()->privateBrowsing());
    QVERIFY(m_server.listen());
    QVERIFY(m_slow.listen());
    HttpServer::Response file
        = attachment("private.bin", "application/octet-stream", QByteArray(3000, 'p'));
    m_server.setRoute("/private", file);
    // Downloads go into the download folder without a question.
    Kv::Settings().setValue(QStringLiteral("Download-Settings/alwaysAsk"), false);
}

void PrivateDownloadsTest::listStaysInMemory()
{
    DownloadManager *manager = Kv::Application::instance()->downloadManager();

    DownloadWidget *done = downloadThroughApplication(m_server.url(QStringLiteral("/private")));
    QVERIFY(done);
    QVERIFY(waitFor([done] { return done->downloadedSuccessfully(); }, 20000));
    QCOMPARE(manager->rows().count(), 1);

    DownloadWidget *stopped = downloadThroughApplication(m_slow.url());
    QVERIFY(stopped);
    QCOMPARE(manager->rows().count(), 2);
    QCOMPARE(manager->itemCountLabel()->text(), QStringLiteral("2 Downloads"));
    QVERIFY(waitFor([stopped] { return !stopped->infoText().isEmpty(); }, 20000));
    // The guard and the file path are taken before the click: afterwards the widget may be
    // deleted, and a QPointer turns null by itself when that happens.
    QPointer<DownloadWidget> guard(stopped);
    const QString stoppedFile = stopped->fileInfo().absoluteFilePath();
    // The button is known by its English text alone. Were it not found, nothing would be clicked
    // and the count below would stay at 2.
    for (QPushButton *button : stopped->findChildren<QPushButton *>()) {
        if (button->text() == QLatin1String("Stop"))
            button->click();
    }
    // No waiting here: the row must be off the list when click() returns. The widget may be
    // deleted later, so only the guard is polled.
    QCOMPARE(manager->rows().count(), 1);
    QCOMPARE(manager->rows().constFirst(), done);
    QCOMPARE(manager->itemCountLabel()->text(), QStringLiteral("1 Download"));
    QTRY_VERIFY(!guard);
    // The row went before its download had ended: the file made for it
    // went too.
    QVERIFY2(!QFileInfo::exists(stoppedFile), qPrintable(stoppedFile));

    // Saving writes nothing of the list into the profile's settings.
    QVERIFY(QMetaObject::invokeMethod(manager, "save"));
    Kv::Settings::syncSettings();
    Kv::Settings settings;
    settings.beginGroup(QStringLiteral("Download-Settings"));
    // The finished download is still listed at this point, so a missing entry can't be put down to
    // an empty list.
    QVERIFY(!settings.contains(QStringLiteral("download_0_url")));
    QVERIFY(!settings.contains(QStringLiteral("removeDownloadsPolicy")));
    settings.endGroup();
}

void PrivateDownloadsTest::storedLoginsAreFilled()
{
    m_server.setRoute("/login",
        "<html><head><title>Login</title></head><body><form method='post' action='/welcome'>"
        "<input type='text' name='user'><input type='password' name='pass'></form></body></html>");
    // The private process only reads the profile's database: the login
    // comes from the normal browser that saved it, through a connection of
    // its own.
    {
        // The handle and the query live in a block of their own, because Qt wants no copy of a
        // connection left when removeDatabase() drops it.
        QSqlDatabase database = QSqlDatabase::addDatabase(
            QStringLiteral("QSQLITE"), QStringLiteral("normal-browser"));
        database.setDatabaseName(
            Kv::DataPaths::currentProfilePath() + QStringLiteral("/browsedata.db"));
        QVERIFY(database.open());
        QSqlQuery insert(database);
        insert.prepare(QStringLiteral("INSERT INTO autofill (server, data, username, password, "
                                      "last_used) VALUES (?, ?, ?, ?, 1)"));
        insert.addBindValue(QStringLiteral("127.0.0.1:%1").arg(m_server.port()));
        insert.addBindValue(QByteArray("user=alice&pass=s3cret"));
        insert.addBindValue(QStringLiteral("alice"));
        insert.addBindValue(QStringLiteral("s3cret"));
        QVERIFY(insert.exec());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("normal-browser"));

    Kv::WebTab tab;
    tab.resize(800, 600);
    tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    QVERIFY(loadAndWait(tab.webView(), m_server.url(QStringLiteral("/login"))));
    const auto field = [&tab](const char *name) {
        return evaluate(tab.webView(),
            QStringLiteral("document.querySelector('[name=%1]').value").arg(QLatin1String(name)))
            .toString();
    };
    // Filling may come after the load has finished, so the password is polled; the user name is
    // then compared at once.
    QVERIFY(waitFor([&] { return field("pass") == QLatin1String("s3cret"); }));
    QCOMPARE(field("user"), QStringLiteral("alice"));
}

int main(int argc, char **argv)
{
    TestProfile profile;
    profile.apply();
    TestApplication app({ "-i" });
    // An application that is already closing can't be tested; exit code 1 keeps that from passing
    // for success.
    if (app.isClosing())
        return 1;
    PrivateDownloadsTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_privatedownloads.moc"
