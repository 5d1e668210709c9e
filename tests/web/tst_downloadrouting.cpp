#include "app/application.h"
#include "app/settings.h"
#include "downloadtestutils.h"
#include "web/downloadmanager.h"
#include "web/downloadwidget.h"

#include "httpserver.h"
#include "webtestapp.h"

#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QStandardPaths>
#include <QWebEnginePage>
#include <QWebEngineProfile>

using Kv::DownloadManager;
using Kv::DownloadWidget;

// Downloads of the browser's own web engine profile: the application hands
// them to its downloads window, which saves them into the download folder
// and shows them again after a restart.
class DownloadRoutingTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void downloadsToTheDownloadFolder();

private:
    HttpServer m_server;
};

void DownloadRoutingTest::initTestCase()
{
    QVERIFY(m_server.listen());
    HttpServer::Response file = attachment(
        "paper.pdf", "application/pdf", QByteArray("%PDF-1.4 not really\n").repeated(5000));
    m_server.setRoute("/paper", file);
    // Downloads go into the download folder without a question.
    Kv::Settings().setValue(QStringLiteral("Download-Settings/alwaysAsk"), false);
}

void DownloadRoutingTest::downloadsToTheDownloadFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    QVERIFY(!folder.isEmpty());
    DownloadManager *manager = Kv::Application::instance()->downloadManager();

    DownloadWidget *first = downloadThroughApplication(m_server.url(QStringLiteral("/paper")));
    QVERIFY(first);
    QVERIFY(manager->isVisible());
    auto *bar = first->findChild<QProgressBar *>();
    QVERIFY(waitFor([first] { return first->downloadedSuccessfully(); }, 20000));
    QCOMPARE(bar->value(), bar->maximum());
    QCOMPARE(first->fileInfo().absoluteFilePath(),
        QDir(folder).absoluteFilePath(QStringLiteral("paper.pdf")));

    DownloadWidget *second = downloadThroughApplication(m_server.url(QStringLiteral("/paper")));
    QVERIFY(second);
    QVERIFY(waitFor([second] { return second->downloadedSuccessfully(); }, 20000));
    // A new name beside the first file (the engine may have numbered it already).
    const QString secondName = second->fileInfo().fileName();
    QCOMPARE(second->fileInfo().absolutePath(), QDir(folder).absolutePath());
    QVERIFY2(secondName != QLatin1String("paper.pdf")
            && secondName.startsWith(QLatin1String("paper"))
            && secondName.endsWith(QLatin1String(".pdf")),
        qPrintable(secondName));
    for (const QString &name : { QStringLiteral("paper.pdf"), secondName }) {
        QFile file(QDir(folder).absoluteFilePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.size(), qint64(20 * 5000));
    }

    // What the window writes when the program ends is what the next start
    // reads: both downloads come back as completed.
    QVERIFY(QMetaObject::invokeMethod(manager, "save"));
    DownloadManager restarted;
    QCOMPARE(restarted.rows().count(), 2);
    for (const DownloadWidget *row : restarted.rows()) {
        QVERIFY(row->downloadedSuccessfully());
        QCOMPARE(row->findChild<QProgressBar *>()->format(), QStringLiteral("Download completed"));
    }
    QCOMPARE(restarted.rows().at(1)->fileInfo().fileName(), secondName);
    restarted.hide();
}

KV_WEB_TEST_MAIN(DownloadRoutingTest)
#include "tst_downloadrouting.moc"
