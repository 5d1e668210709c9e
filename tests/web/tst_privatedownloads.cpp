#include "app/application.h"
#include "app/settings.h"
#include "downloadtestutils.h"
#include "web/downloadmanager.h"
#include "web/downloadwidget.h"

#include "httpserver.h"
#include "signalwaiter.h"
#include "testapplication.h"

#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QtTest>

using Kv::DownloadManager;
using Kv::DownloadWidget;

namespace {

} // namespace

// In private browsing the downloads window keeps its list in memory only,
// and a download the user stops leaves the list at once.
class PrivateDownloadsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void listStaysInMemory();

private:
    HttpServer m_server;
    StallingServer m_slow { "secret.bin" };
};

void PrivateDownloadsTest::initTestCase()
{
    QVERIFY(Kv::Application::instance()->privateBrowsing());
    QVERIFY(m_server.listen());
    QVERIFY(m_slow.listen());
    HttpServer::Response file
        = attachment("private.bin", "application/octet-stream", QByteArray(3000, 'p'));
    m_server.setRoute("/private", file);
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
    QPointer<DownloadWidget> guard(stopped);
    for (QPushButton *button : stopped->findChildren<QPushButton *>()) {
        if (button->text() == QLatin1String("Stop"))
            button->click();
    }
    QCOMPARE(manager->rows().count(), 1);
    QCOMPARE(manager->rows().constFirst(), done);
    QCOMPARE(manager->itemCountLabel()->text(), QStringLiteral("1 Download"));
    QTRY_VERIFY(!guard);

    // Saving writes nothing of the list into the profile's settings.
    QVERIFY(QMetaObject::invokeMethod(manager, "save"));
    Kv::Settings::syncSettings();
    Kv::Settings settings;
    settings.beginGroup(QStringLiteral("Download-Settings"));
    QVERIFY(!settings.contains(QStringLiteral("download_0_url")));
    QVERIFY(!settings.contains(QStringLiteral("removeDownloadsPolicy")));
    settings.endGroup();
}

int main(int argc, char **argv)
{
    TestProfile profile;
    profile.apply();
    TestApplication app({ "-i" });
    if (app.isClosing())
        return 1;
    PrivateDownloadsTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_privatedownloads.moc"
