#include "app/application.h"
#include "app/settings.h"
#include "downloadtestutils.h"
#include "web/downloadmanager.h"
#include "web/downloadwidget.h"

#include "httpserver.h"
#include "webtestapp.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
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
    void serverFolderOnANewProfile_data();
    void serverFolderOnANewProfile();

private:
    HttpServer m_server;
    QTemporaryDir m_elsewhere;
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

// On a profile where nobody chose yet, a download asks for its file. The
// dialog offers the download folder, whatever folder the server's name
// points to, and a harmless name, whatever the server's name holds; Enter
// saves there, and the download ends.
void DownloadRoutingTest::serverFolderOnANewProfile_data()
{
    QTest::addColumn<QByteArray>("disposition");
    QTest::addColumn<QString>("pointedTo"); // where the server's name leads
    QTest::addColumn<QString>("name"); // the name the file gets

    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    const auto encoded = [](const QString &name) -> QByteArray {
        return "attachment; filename*=UTF-8''" + name.toUtf8().toPercentEncoding();
    };
    QTest::newRow("parent folders")
        << QByteArray("attachment; filename=\"../../x.txt\"")
        << QDir::cleanPath(folder + QStringLiteral("/../../x.txt")) << "x.txt";
    QTest::newRow("absolute path")
        << "attachment; filename=\"" + m_elsewhere.filePath(QStringLiteral("x.txt")).toUtf8() + '"'
        << m_elsewhere.filePath(QStringLiteral("x.txt")) << "x.txt";
    QTest::newRow("three dots") << encoded("...") << folder + QStringLiteral("/...") << "download";
    const QString override = QString::fromUtf8("invoice\u202efdp.exe");
    QTest::newRow("right-to-left override")
        << encoded(override) << folder + QLatin1Char('/') + override << "invoice_fdp.exe";
    QTest::newRow("300 letters") << encoded(QString(300, 'a'))
                                 << folder + QLatin1Char('/') + QString(300, 'a')
                                 << QString(246, 'a');
}

void DownloadRoutingTest::serverFolderOnANewProfile()
{
    QFETCH(QByteArray, disposition);
    QFETCH(QString, pointedTo);
    QFETCH(QString, name);
    QVERIFY(m_elsewhere.isValid());

    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    QVERIFY(QDir().mkpath(folder));
    const QString expected = QDir(folder).absoluteFilePath(name);
    QFile::remove(expected);
    HttpServer::Response file;
    file.contentType = "application/octet-stream";
    file.body = "a page's file\n";
    file.headers = { { "Content-Disposition", disposition } };
    m_server.setRoute("/named", file);
    Kv::Settings settings;
    settings.remove(QStringLiteral("Download-Settings/alwaysAsk"));
    settings.remove(QStringLiteral("Download-Settings/downloadDirectory"));

    // Enter on what the dialog offers; a second dialog is declined.
    int asked = 0;
    QString dialogFolder;
    QString offered;
    QTimer answer;
    connect(&answer, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (++asked > 1) {
            dialog->reject();
            return;
        }
        dialogFolder = dialog->directory().absolutePath();
        offered = dialog->selectedFiles().value(0);
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    answer.start(50);
    DownloadWidget *row = downloadThroughApplication(m_server.url(QStringLiteral("/named")));
    answer.stop();
    settings.setValue(QStringLiteral("Download-Settings/alwaysAsk"), false);

    QVERIFY(row);
    QCOMPARE(asked, 1);
    QCOMPARE(dialogFolder, QDir(folder).absolutePath());
    QCOMPARE(offered, expected);
    const bool ended = waitFor(
        [row] {
            return row->downloadedSuccessfully()
                || row->infoText().startsWith(QLatin1String("Download "));
        },
        20000);
    QVERIFY2(ended,
        qPrintable(
            QStringLiteral("the download never ended: the row reads \"%1\"").arg(row->infoText())));
    const bool outside = pointedTo != expected && QFile::remove(pointedTo);
    QVERIFY2(row->downloadedSuccessfully(), qPrintable(row->infoText()));
    QCOMPARE(row->fileInfo().absoluteFilePath(), expected);
    QVERIFY(QFile::exists(expected));
    QVERIFY2(!outside, qPrintable(pointedTo));
}

KV_WEB_TEST_MAIN(DownloadRoutingTest)
#include "tst_downloadrouting.moc"
