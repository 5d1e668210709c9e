#include "app/settings.h"
#include "downloadtestutils.h"
#include "utils/plaintext.h"
#include "web/downloadmanager.h"
#include "web/downloadmodel.h"
#include "web/downloadwidget.h"

#include "diskfull.h"
#include "httpserver.h"
#include "signalwaiter.h"
#include "testprofile.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QStandardPaths>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QTimer>
#include <QWebEngineDownloadItem>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QtTest>

#include <functional>
#include <memory>

using Kv::DownloadManager;
using Kv::DownloadWidget;
using Kv::Settings;

namespace {

QString label(const QWidget *row, int index)
{
    const QList<QLabel *> labels = row->findChildren<QLabel *>();
    return labels.value(index) ? labels.value(index)->text() : QString();
}

QPushButton *button(const QWidget *row, const QString &text)
{
    for (QPushButton *b : row->findChildren<QPushButton *>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

} // namespace

// The downloads window, its model and its rows: the saved list, removal, and
// real downloads from a loopback server through a web engine profile.
class DownloadManagerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void dataString_data();
    void dataString();
    void largeSizesAndNoElapsedTime();

    void load_data();
    void load();
    void savePolicyAndCutList();
    void exitPolicyKeepsOldRows();
    void itemCountAndCleanup();
    void itemCountFollowsRemovedRows_data();
    void itemCountFollowsRemovedRows();

    void downloadToFolder();
    void sameNameGetsUniqueName();
    void stoppedDownloadIsNotCompleted();
    void cleanupAroundARunningDownload();
    void declinedDialog_data();
    void declinedDialog();
    void serverNameStaysInFolder_data();
    void serverNameStaysInFolder();
    void typedNameIsHeldToTheRule_data();
    void typedNameIsHeldToTheRule();
    void failedDownloadEnds_data();
    void failedDownloadEnds();
    void rowRemovesOnlyItsOwnFile_data();
    void rowRemovesOnlyItsOwnFile();
    void quotedNameKeepsItsSentence_data();
    void quotedNameKeepsItsSentence();

private:
    // The row of a new download; `statusSpy`, when given, receives a spy on
    // the row's status made before the download could make any progress.
    DownloadWidget *startDownload(DownloadManager &manager, const QUrl &url,
        std::unique_ptr<QSignalSpy> *statusSpy = nullptr);
    void writeSettings(const QVariantHash &values);
    QVariant stored(const QString &key);
    // The files in every folder a server's name could steer a download to.
    // All of them are the test's own: its temporary folder and the one above
    // it, the profile's home and the one above it, and the current folder,
    // which the test makes for itself.
    QSet<QString> filesAround() const;
    // Removes the files the last download wrote, which lie in those folders.
    void removeWritten();
    // Answers the modal boxes of a download as a person pressing Enter; the
    // hook can act on a Save dialog first.
    struct Answers
    {
        int dialogs = 0;
        QString dialogFolder;
        QStringList offered;
        QStringList boxes;
    };
    void answerBoxes(QTimer &timer, Answers &answers,
        const std::function<void(QFileDialog *, int)> &onDialog = nullptr);

    QTemporaryDir m_dir;
    QString m_previousCurrentFolder;
    QString m_downloads;
    // The platform's download folder, used while none was chosen.
    QString m_platformDownloads;
    // An existing folder outside both download folders.
    QString m_elsewhere;
    // A download folder chosen once that is no longer there.
    QString m_gone;
    // The files of those folders before a download, while m_watching.
    QSet<QString> m_filesBefore;
    bool m_watching = false;
    // The engine's download of the last row startDownload() made.
    QPointer<QWebEngineDownloadItem> m_lastDownload;
    HttpServer m_server;
    QWebEngineProfile *m_profile = nullptr;
};

void DownloadManagerTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The settings file lies apart from the folders watched for stray files.
    const QString profile = m_dir.filePath(QStringLiteral("profile"));
    QVERIFY(QDir().mkpath(profile));
    Settings::createSettings(profile + QStringLiteral("/settings.ini"));
    // A relative path would resolve in the current folder: one of the test's own.
    const QString current = m_dir.filePath(QStringLiteral("current"));
    QVERIFY(QDir().mkpath(current));
    m_previousCurrentFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(current));
    m_downloads = m_dir.filePath(QStringLiteral("downloads"));
    QVERIFY(QDir().mkpath(m_downloads));

    QVERIFY(m_server.listen());
    HttpServer::Response file = attachment(
        "report.txt", "application/octet-stream", QByteArray("report body\n").repeated(1000));
    m_server.setRoute("/report", file);
    HttpServer::Response sneaky = file;
    sneaky.headers = { { "Content-Disposition", "attachment; filename=\"../../outside.txt\"" } };
    m_server.setRoute("/sneaky", sneaky);

    m_platformDownloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    QVERIFY(!m_platformDownloads.isEmpty());
    QVERIFY(QDir().mkpath(m_platformDownloads));
    m_elsewhere = m_dir.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(m_elsewhere));
    m_gone = m_dir.filePath(QStringLiteral("gone"));

    m_profile = new QWebEngineProfile(this);
}

void DownloadManagerTest::cleanupTestCase()
{
    QDir::setCurrent(m_previousCurrentFolder);
}

void DownloadManagerTest::init()
{
    Settings settings;
    settings.remove(QStringLiteral("Download-Settings"));
    settings.setValue(QStringLiteral("Download-Settings/downloadDirectory"), m_downloads);
    // Downloads go into the folder without a question, unless a test asks.
    settings.setValue(QStringLiteral("Download-Settings/alwaysAsk"), false);
}

void DownloadManagerTest::cleanup()
{
    QDir(m_downloads).removeRecursively();
    QDir().mkpath(m_downloads);
    removeWritten();
    QDir(m_gone).removeRecursively();
}

void DownloadManagerTest::removeWritten()
{
    if (!m_watching)
        return;
    m_watching = false;
    // Every watched folder lies in the test's profile (its home, its
    // temporary and current folders); nothing else is ever removed.
    const QString own = QFileInfo(QDir::homePath()).absolutePath() + QLatin1Char('/');
    for (const QString &file : filesAround() - m_filesBefore) {
        if (file.startsWith(own))
            QFile::remove(file);
        else
            qWarning() << "Left alone, outside the test's folders:" << file;
    }
    m_filesBefore.clear();
}

void DownloadManagerTest::answerBoxes(
    QTimer &timer, Answers &answers, const std::function<void(QFileDialog *, int)> &onDialog)
{
    connect(&timer, &QTimer::timeout, this, [&answers, onDialog] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            if (box->property("answered").toBool())
                return;
            box->setProperty("answered", true);
            answers.boxes << box->text();
            // Pressed once this slot returned: a box or dialog opened by the
            // key must not keep the timer from answering it.
            QTimer::singleShot(0, box, [box] { QTest::keyClick(box, Qt::Key_Return); });
            return;
        }
        auto *fileDialog = qobject_cast<QFileDialog *>(modal);
        if (!fileDialog || fileDialog->property("answered").toBool())
            return;
        fileDialog->setProperty("answered", true);
        // Should the dialog come back more often than a test expects, it is
        // declined.
        if (++answers.dialogs > 3) {
            fileDialog->reject();
            return;
        }
        answers.dialogFolder = fileDialog->directory().absolutePath();
        answers.offered << fileDialog->selectedFiles().value(0);
        if (onDialog)
            onDialog(fileDialog, answers.dialogs);
        QTimer::singleShot(0, fileDialog, [fileDialog] {
            fileDialog->setProperty("answered", false);
            QTest::keyClick(fileDialog, Qt::Key_Return);
        });
    });
    timer.start(50);
}

QSet<QString> DownloadManagerTest::filesAround() const
{
    const QDir home = QDir::home();
    const QStringList folders = { m_downloads, m_platformDownloads, m_elsewhere, m_dir.path(),
        QDir(m_dir.path()).absoluteFilePath(QStringLiteral("..")), home.absolutePath(),
        home.absoluteFilePath(QStringLiteral("..")), QDir::currentPath() };
    QSet<QString> files;
    for (const QString &folder : folders) {
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System);
        while (it.hasNext())
            files.insert(QFileInfo(it.next()).absoluteFilePath());
    }
    return files;
}

void DownloadManagerTest::writeSettings(const QVariantHash &values)
{
    Settings settings;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        settings.setValue(QStringLiteral("Download-Settings/") + it.key(), it.value());
}

QVariant DownloadManagerTest::stored(const QString &key)
{
    Settings settings;
    return settings.value(QStringLiteral("Download-Settings/") + key);
}

DownloadWidget *DownloadManagerTest::startDownload(
    DownloadManager &manager, const QUrl &url, std::unique_ptr<QSignalSpy> *statusSpy)
{
    const int before = manager.rows().count();
    // The same road as the application's: the window makes the row, then the
    // download is accepted. A small file may be complete by the time the
    // wait below returns, so the spy is attached before the accept.
    QMetaObject::Connection connection = connect(m_profile, &QWebEngineProfile::downloadRequested,
        &manager, [this, &manager, statusSpy](QWebEngineDownloadItem *item) {
            m_lastDownload = item;
            manager.downlaod(item);
            if (statusSpy)
                statusSpy->reset(
                    new QSignalSpy(manager.rows().constLast(), &DownloadWidget::statusChanged));
            item->accept();
        });
    QWebEnginePage page(m_profile);
    page.download(url);
    const bool arrived = waitFor([&] { return manager.rows().count() > before; }, 20000);
    disconnect(connection);
    return arrived ? manager.rows().constLast() : nullptr;
}

void DownloadManagerTest::dataString_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << qint64(0) << "0 bytes";
    QTest::newRow("1023") << qint64(1023) << "1023 bytes";
    QTest::newRow("1024") << qint64(1024) << "1 kB";
    QTest::newRow("1048575") << qint64(1048575) << "1023 kB";
    QTest::newRow("1048576") << qint64(1048576) << "1 MB";
    QTest::newRow("3 GiB") << qint64(3) * 1024 * 1024 * 1024 << "3072 MB";
}

void DownloadManagerTest::dataString()
{
    QFETCH(qint64, size);
    QFETCH(QString, text);
    QCOMPARE(DownloadWidget::dataString(size), text);
}

void DownloadManagerTest::largeSizesAndNoElapsedTime()
{
    DownloadWidget row(nullptr);
    const qint64 total = qint64(3) * 1024 * 1024 * 1024;
    // Right after the row was made no whole millisecond may have passed.
    QVERIFY(QMetaObject::invokeMethod(
        &row, "downloadProgress", Q_ARG(qint64, total / 2), Q_ARG(qint64, total)));
    auto *bar = row.findChild<QProgressBar *>();
    QVERIFY(bar);
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value() * 2, bar->maximum());
    const QString info = row.infoText();
    QVERIFY2(info.startsWith(QLatin1String("1536 MB of 3072 MB (")), qPrintable(info));
    QVERIFY2(!info.contains(QLatin1String("inf")) && !info.contains(QLatin1String("nan")),
        qPrintable(info));
    QVERIFY(!info.contains(QLatin1Char('-') + QLatin1Char('1')));

    // Nothing known about the size: the bar is busy and the text says what came.
    QVERIFY(QMetaObject::invokeMethod(
        &row, "downloadProgress", Q_ARG(qint64, 2048), Q_ARG(qint64, -1)));
    QCOMPARE(bar->maximum(), 0);
    QVERIFY2(row.infoText().startsWith(QLatin1String("2 kB (")), qPrintable(row.infoText()));

    // Nothing received yet: no time left can be told, and nothing divides by zero.
    QVERIFY(
        QMetaObject::invokeMethod(&row, "downloadProgress", Q_ARG(qint64, 0), Q_ARG(qint64, 100)));
    QVERIFY2(!row.infoText().contains(QLatin1String("inf")), qPrintable(row.infoText()));
}

void DownloadManagerTest::load_data()
{
    QTest::addColumn<QVariantHash>("values");
    QTest::addColumn<QStringList>("locations");
    QTest::addColumn<int>("policy");

    const QUrl url(QStringLiteral("http://example.test/a"));
    QTest::newRow("nothing saved")
        << QVariantHash() << QStringList() << int(DownloadManager::Never);
    QTest::newRow("no index 0 ends the list")
        << QVariantHash { { "download_1_url", url }, { "download_1_location", "/tmp/b" } }
        << QStringList() << int(DownloadManager::Never);
    QTest::newRow("unfinished row skipped")
        << QVariantHash { { "download_0_url", url }, { "download_0_location", "/tmp/a" },
               { "download_0_done", false }, { "download_1_url", url },
               { "download_1_location", "/tmp/b" }, { "download_2_url", QUrl() },
               { "download_2_location", "/tmp/c" }, { "download_3_url", url },
               { "download_3_location", "/tmp/d" }, { "download_3_done", true } }
        << QStringList { "/tmp/b", "/tmp/d" } << int(DownloadManager::Never);
    QTest::newRow("missing location skipped") << QVariantHash {
        { "download_0_url", url }, { "download_1_url", url }, { "download_1_location", "/tmp/e" }
    } << QStringList { "/tmp/e" } << int(DownloadManager::Never);
    QTest::newRow("policy kept") << QVariantHash {
        { "removeDownloadsPolicy", "SuccessFullDownlad" }
    } << QStringList() << int(DownloadManager::SuccessFullDownlad);
    QTest::newRow("unknown policy") << QVariantHash { { "removeDownloadsPolicy", "Sometimes" } }
                                    << QStringList() << int(DownloadManager::Never);
}

void DownloadManagerTest::load()
{
    QFETCH(QVariantHash, values);
    QFETCH(QStringList, locations);
    QFETCH(int, policy);
    writeSettings(values);

    DownloadManager manager;
    QStringList restored;
    for (const DownloadWidget *row : manager.rows()) {
        const QModelIndex index = manager.model()->index(restored.size(), 0);
        restored << row->fileInfo().filePath();
        QVERIFY(row->downloadedSuccessfully());
        QVERIFY(row->downloading());
        QVERIFY(!row->isStopEnabled());
        QCOMPARE(row->findChild<QProgressBar *>()->format(), QStringLiteral("Download completed"));
        // A completed row has no tool tip in the list.
        QVERIFY(index.isValid());
        QVERIFY(!manager.model()->data(index, Qt::ToolTipRole).isValid());
    }
    QCOMPARE(restored, locations);
    QCOMPARE(int(manager.removePolicy()), policy);
    QCOMPARE(manager.cleanupButton()->isEnabled(), !locations.isEmpty());
    manager.hide();
}

void DownloadManagerTest::savePolicyAndCutList()
{
    const QUrl url(QStringLiteral("http://example.test/a"));
    writeSettings({ { "download_0_url", url }, { "download_0_location", "/tmp/a" },
        { "download_1_url", url }, { "download_1_location", "/tmp/b" }, { "download_2_url", url },
        { "download_2_location", "/tmp/c" }, { "removeDownloadsPolicy", "SuccessFullDownlad" },
        { "size", QSize(400, 300) } });
    {
        DownloadManager manager;
        QCOMPARE(manager.rows().count(), 3);
        QCOMPARE(manager.size(), QSize(400, 300));
        // Delete on the table removes the current (finished) row.
        manager.tableView()->setCurrentIndex(manager.model()->index(0, 0));
        QTest::keyClick(manager.tableView(), Qt::Key_Delete);
        QCOMPARE(manager.rows().count(), 2);
        QVERIFY(manager.model()->removeRows(1, 1));
        QCOMPARE(manager.rows().count(), 1);
        QVERIFY(!manager.model()->removeRows(0, 1, manager.model()->index(0, 0)));
    }
    QCOMPARE(stored("removeDownloadsPolicy").toString(), QStringLiteral("SuccessFullDownlad"));
    QCOMPARE(stored("download_0_location").toString(), QStringLiteral("/tmp/b"));
    QCOMPARE(stored("download_0_done").toBool(), true);
    QVERIFY(!stored("download_1_url").isValid());
    QVERIFY(!stored("download_1_location").isValid());
    QVERIFY(!stored("download_2_url").isValid());
}

void DownloadManagerTest::exitPolicyKeepsOldRows()
{
    const QUrl url(QStringLiteral("http://example.test/a"));
    writeSettings({ { "download_0_url", url }, { "download_0_location", "/tmp/a" },
        { "removeDownloadsPolicy", "Exit" } });
    {
        DownloadManager manager;
        QCOMPARE(manager.removePolicy(), DownloadManager::Exit);
        manager.cleanup();
        QVERIFY(manager.rows().isEmpty());
    }
    QCOMPARE(stored("download_0_location").toString(), QStringLiteral("/tmp/a"));

    {
        DownloadManager manager;
        QCOMPARE(manager.rows().count(), 1);
        manager.setProperty("removePolicy", QVariant::fromValue(DownloadManager::Never));
        QCOMPARE(manager.removePolicy(), DownloadManager::Never);
        manager.cleanup();
    }
    QCOMPARE(stored("removeDownloadsPolicy").toString(), QStringLiteral("Never"));
    QVERIFY(!stored("download_0_url").isValid());
}

void DownloadManagerTest::itemCountAndCleanup()
{
    const QUrl url(QStringLiteral("http://example.test/a"));
    writeSettings({ { "download_0_url", url }, { "download_0_location", "/tmp/a" } });
    {
        DownloadManager manager;
        QCOMPARE(manager.itemCountLabel()->text(), QStringLiteral("1 Download"));
        QVERIFY(manager.isVisible());
        manager.cleanup();
        QCOMPARE(manager.itemCountLabel()->text(), QStringLiteral("0 Downloads"));
        manager.hide();
    }

    DownloadManager empty;
    QCOMPARE(empty.itemCountLabel()->text(), QStringLiteral("0 Items"));
    QVERIFY(!empty.isVisible());
}

// However a row leaves the list, the count under it says what is left.
void DownloadManagerTest::itemCountFollowsRemovedRows_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("left");

    QTest::newRow("clean-up") << "clean-up"
                              << "0 Downloads";
    QTest::newRow("delete key") << "delete key"
                                << "1 Download";
    QTest::newRow("remove when finished") << "remove when finished"
                                          << "2 Downloads";
}

void DownloadManagerTest::itemCountFollowsRemovedRows()
{
    QFETCH(QString, how);
    QFETCH(QString, left);

    writeSettings({ { "download_0_url", QUrl("http://example.test/a") },
        { "download_0_location", "/tmp/a" }, { "download_1_url", QUrl("http://example.test/b") },
        { "download_1_location", "/tmp/b" } });
    DownloadManager manager;
    QCOMPARE(manager.itemCountLabel()->text(), QStringLiteral("2 Downloads"));

    if (how == QLatin1String("clean-up")) {
        manager.cleanup();
    } else if (how == QLatin1String("delete key")) {
        manager.tableView()->setCurrentIndex(manager.model()->index(0, 0));
        QTest::keyClick(manager.tableView(), Qt::Key_Delete);
        QCOMPARE(manager.rows().count(), 1);
    } else {
        // A finished download goes at once (it may be gone before its row
        // could be seen); the two rows of the last run stay.
        manager.setRemovePolicy(DownloadManager::SuccessFullDownlad);
        QSignalSpy removed(manager.model(), &QAbstractItemModel::rowsRemoved);
        const QMetaObject::Connection connection
            = connect(m_profile, &QWebEngineProfile::downloadRequested, &manager,
                [&manager](QWebEngineDownloadItem *item) {
                    manager.downlaod(item);
                    item->accept();
                });
        QWebEnginePage page(m_profile);
        page.download(m_server.url(QStringLiteral("/report")));
        const bool gone = waitForSignalCount(removed, 1, 20000);
        disconnect(connection);
        QVERIFY(gone);
        QCOMPARE(manager.rows().count(), 2);
    }
    QCOMPARE(manager.itemCountLabel()->text(), left);
    manager.hide();
}

void DownloadManagerTest::downloadToFolder()
{
    {
        DownloadManager manager;
        std::unique_ptr<QSignalSpy> status;
        DownloadWidget *row
            = startDownload(manager, m_server.url(QStringLiteral("/report")), &status);
        QVERIFY(row);
        QVERIFY(status);
        QVERIFY(waitFor([row] { return row->downloadedSuccessfully(); }, 20000));
        QCOMPARE(status->count(), 1);
        QCOMPARE(row->fileInfo().absoluteFilePath(), m_downloads + QStringLiteral("/report.txt"));
        QFile file(m_downloads + QStringLiteral("/report.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("report body\n").repeated(1000));
        QVERIFY(row->downloading());
        QVERIFY(!row->isStopEnabled());
        QCOMPARE(row->infoText(), QString());
        QCOMPARE(manager.activeDownloads(), 0);
        QVERIFY(manager.cleanupButton()->isEnabled());

        // A server's name with folder parts stays inside the folder.
        DownloadWidget *sneaky = startDownload(manager, m_server.url(QStringLiteral("/sneaky")));
        QVERIFY(sneaky);
        QVERIFY(waitFor([sneaky] { return sneaky->downloadedSuccessfully(); }, 20000));
        QCOMPARE(sneaky->fileInfo().absolutePath(), m_downloads);
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("outside.txt"))));
        QVERIFY(
            !QFile::exists(QDir(m_dir.path()).absoluteFilePath(QStringLiteral("../outside.txt"))));
        manager.hide();
    }

    // The next start shows it as completed.
    DownloadManager restarted;
    QCOMPARE(restarted.rows().count(), 2);
    const DownloadWidget *row = restarted.rows().constFirst();
    QCOMPARE(row->fileInfo().filePath(), m_downloads + QStringLiteral("/report.txt"));
    QCOMPARE(row->url(), m_server.url(QStringLiteral("/report")));
    QVERIFY(row->downloading());
    QCOMPARE(row->findChild<QProgressBar *>()->format(), QStringLiteral("Download completed"));
    restarted.hide();
}

void DownloadManagerTest::sameNameGetsUniqueName()
{
    QFile existing(m_downloads + QStringLiteral("/report.txt"));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("keep me");
    existing.close();

    DownloadManager manager;
    DownloadWidget *first = startDownload(manager, m_server.url(QStringLiteral("/report")));
    DownloadWidget *second = startDownload(manager, m_server.url(QStringLiteral("/report")));
    QVERIFY(first && second);
    QVERIFY(
        waitFor([&] { return first->downloadedSuccessfully() && second->downloadedSuccessfully(); },
            20000));

    QCOMPARE(first->fileInfo().fileName(), QStringLiteral("report(1).txt"));
    QCOMPARE(second->fileInfo().fileName(), QStringLiteral("report(2).txt"));
    QVERIFY(existing.open(QIODevice::ReadOnly));
    QCOMPARE(existing.readAll(), QByteArray("keep me"));
    QVERIFY(QFile::exists(m_downloads + QStringLiteral("/report(2).txt")));
    manager.hide();
}

void DownloadManagerTest::stoppedDownloadIsNotCompleted()
{
    StallingServer slow("slow.bin");
    QVERIFY(slow.listen());
    {
        DownloadManager manager;
        DownloadWidget *row = startDownload(manager, slow.url());
        QVERIFY(row);
        auto *bar = row->findChild<QProgressBar *>();
        QVERIFY(waitFor([bar] { return bar->maximum() > 0 && bar->value() > 0; }, 20000));
        QVERIFY(!row->isFinished());
        QCOMPARE(manager.activeDownloads(), 1);
        QVERIFY(manager.model()
                    ->data(manager.model()->index(0, 0), Qt::ToolTipRole)
                    .toString()
                    .contains(QLatin1String(" of ")));

        // Delete and clean-up leave a running row alone.
        manager.tableView()->setCurrentIndex(manager.model()->index(0, 0));
        QTest::keyClick(manager.tableView(), Qt::Key_Delete);
        manager.cleanup();
        QCOMPARE(manager.rows().count(), 1);

        QSignalSpy status(row, &DownloadWidget::statusChanged);
        QPushButton *stop = button(row, QStringLiteral("Stop"));
        QVERIFY(stop);
        stop->click();
        QCOMPARE(status.count(), 1);
        QVERIFY(waitFor(
            [row] { return row->infoText() == QLatin1String("Download cancelled"); }, 20000));
        QVERIFY(!row->downloadedSuccessfully());
        QVERIFY(!row->downloading());
        QVERIFY(row->isFinished());
        QVERIFY(bar->format() != QLatin1String("Download completed"));
        QCOMPARE(manager.activeDownloads(), 0);
        // The file made for it goes with it.
        QVERIFY(!QFileInfo::exists(row->fileInfo().absoluteFilePath()));
        manager.hide();
    }
    // Saved as not done, so it never comes back as completed.
    QCOMPARE(stored("download_0_done").toBool(), false);
    DownloadManager restarted;
    QVERIFY(restarted.rows().isEmpty());
}

// Clean-up takes the finished rows above and below a running download out
// of the list; the running one is then the list's only row, shown with its
// progress.
void DownloadManagerTest::cleanupAroundARunningDownload()
{
    StallingServer slow("between.bin");
    QVERIFY(slow.listen());
    writeSettings({ { "download_0_url", QUrl("http://example.test/a") },
        { "download_0_location", "/tmp/a" }, { "download_1_url", QUrl("http://example.test/b") },
        { "download_1_location", "/tmp/b" } });
    DownloadManager manager;
    QPointer<DownloadWidget> running = startDownload(manager, slow.url());
    QVERIFY(running);
    auto *bar = running->findChild<QProgressBar *>();
    QVERIFY(waitFor([bar] { return bar->value() > 0; }, 20000));
    DownloadWidget *finished = startDownload(manager, m_server.url(QStringLiteral("/report")));
    QVERIFY(finished);
    QVERIFY(waitFor([finished] { return finished->downloadedSuccessfully(); }, 20000));
    QCOMPARE(manager.rows().count(), 4);
    QVERIFY(!running->isFinished());

    manager.cleanup();
    QCOMPARE(manager.rows(), QList<DownloadWidget *> { running.data() });
    QCOMPARE(manager.model()->rowCount(), 1);
    // The list shows the running download in that row; the rows taken out
    // were the finished ones, in the list as on screen.
    QCOMPARE(manager.tableView()->indexWidget(manager.model()->index(0, 0)), running.data());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(running);
    QVERIFY(running->isVisible());
    QCOMPARE(manager.itemCountLabel()->text(), QStringLiteral("1 Download"));

    QPushButton *stop = button(running, QStringLiteral("Stop"));
    QVERIFY(stop);
    stop->click();
    QVERIFY(waitFor([&] { return running->isFinished(); }, 20000));
    manager.hide();
}

// A download asks for its file when the person chose so, and on a profile
// where nobody chose yet; declining the question leaves the file unwritten.
void DownloadManagerTest::declinedDialog_data()
{
    QTest::addColumn<QVariant>("alwaysAsk"); // invalid: never written

    QTest::newRow("asked for by the setting") << QVariant(true);
    QTest::newRow("setting never written") << QVariant();
}

void DownloadManagerTest::declinedDialog()
{
    QFETCH(QVariant, alwaysAsk);
    if (alwaysAsk.isValid())
        writeSettings({ { "alwaysAsk", alwaysAsk } });
    else
        Settings().remove(QStringLiteral("Download-Settings/alwaysAsk"));
    DownloadManager manager;
    // The save dialog is modal: answer it with Cancel.
    QString asked;
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&asked] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            asked = dialog->windowTitle();
            dialog->reject();
        }
    });
    closer.start(100);
    DownloadWidget *row = startDownload(manager, m_server.url(QStringLiteral("/report")));
    closer.stop();
    QVERIFY(row);
    QVERIFY2(asked == QLatin1String("Save File"),
        qPrintable(
            QStringLiteral("no question for the file; the row reads \"%1\"").arg(label(row, 1))));
    QCOMPARE(label(row, 1),
        QStringLiteral("Download canceled: ") + Kv::PlainText::isolated("report.txt"));
    QVERIFY(!QFile::exists(m_downloads + QStringLiteral("/report.txt")));
    // Declining ended the download: the row runs no longer and goes with
    // "Clean up".
    QVERIFY2(!row->isStopEnabled() && button(row, QStringLiteral("Stop"))->isHidden(),
        "the declined row still offers Stop");
    QVERIFY(row->isFinished());
    QCOMPARE(manager.activeDownloads(), 0);
    QVERIFY(manager.cleanupButton()->isEnabled());
    manager.cleanup();
    QVERIFY2(manager.rows().isEmpty(), "\"Clean up\" left the declined row");
    manager.hide();
}

namespace {

// A Content-Disposition of the UTF-8 name `name`.
QByteArray dispositionOf(const QString &name)
{
    return "attachment; filename*=UTF-8''" + name.toUtf8().toPercentEncoding();
}

// What a row says until its download ends, for a failure message.
QString rowState(const DownloadWidget *row)
{
    return QStringLiteral("the row reads \"%1\"; the file is %2")
        .arg(row->infoText(), row->fileInfo().absoluteFilePath());
}

// True when the characters of `text` from `from` up to `to` stand on screen
// in their order from left to right, as a sentence of this program reads.
bool readsLeftToRight(const QString &text, int from, int to, QString *where)
{
    QTextLayout layout(text, QApplication::font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e6);
    layout.endLayout();
    for (int i = from; i < to; ++i) {
        if (line.cursorToX(i) >= line.cursorToX(i + 1)) {
            *where = QStringLiteral("\"%1\" stands right to left").arg(text.mid(from, to - from));
            return false;
        }
    }
    return true;
}

// True once the row's download ended: completed, or with a word on why not.
bool hasEnded(const DownloadWidget *row)
{
    return row->downloadedSuccessfully()
        || row->infoText().startsWith(QLatin1String("Download cancelled"))
        || row->infoText().startsWith(QLatin1String("Download failed: "))
        || row->infoText().startsWith(QLatin1String("Download interrupted: "));
}

} // namespace

// Whatever folder part or absolute path the server's name carries, whatever
// it holds between its letters and however long it is, a download ends, and
// it ends saved under a plain, harmless name in the download folder: the one
// chosen in the settings, else the platform's. The Save dialog opens there
// offering that name, and accepting it as offered (Enter) writes there;
// without the dialog the file goes there directly.
void DownloadManagerTest::serverNameStaysInFolder_data()
{
    QTest::addColumn<bool>("dialog");
    QTest::addColumn<QString>("folderSetting"); // "absent", "written", "empty" or "missing"
    QTest::addColumn<QByteArray>("disposition");
    QTest::addColumn<QString>("name"); // the name the file gets

    struct ServerName
    {
        const char *tag;
        QByteArray disposition;
        QString name;
    };
    // The room for a name here: 255 bytes, less the engine's ".download".
    const int room = 246;
    const QString e = QStringLiteral("é");
    const QList<ServerName> names = {
        { "parent folders", "attachment; filename=\"../../x.txt\"", "x.txt" },
        { "absolute path", "attachment; filename=\"" + m_elsewhere.toUtf8() + "/x.txt\"", "x.txt" },
        { "backslashes", "attachment; filename*=UTF-8''..%5C..%5Cx.txt", "x.txt" },
        { "dot dot", "attachment; filename=\"..\"", "download" },
        { "line breaks", "attachment; filename*=UTF-8''a%0Ab%0D.txt", "a_b_.txt" },
        { "other controls", "attachment; filename*=UTF-8''c%09d%7Fe%E2%80%A8f%E2%80%A9.txt",
            "c_d_e_f_.txt" },
        { "three dots", dispositionOf("..."), "download" },
        { "blanks around two dots", dispositionOf(" .. "), "download" },
        { "dot at the end", dispositionOf("x.txt."), "x.txt" },
        { "300 letters", dispositionOf(QString(300, 'a')), QString(room, 'a') },
        { "200 two-byte letters and x.txt", dispositionOf(e.repeated(200) + "x.txt"),
            e.repeated((room - 4) / 2) + ".txt" },
        { "extension itself over-long", dispositionOf("a." + QString(300, 'b')),
            "a." + QString(room - 2, 'b') },
        { "right-to-left override", dispositionOf(QString::fromUtf8("invoice\u202efdp.exe")),
            "invoice_fdp.exe" },
        { "direction marks, isolates and joiners",
            dispositionOf(
                QString::fromUtf8("a\u200eb\u200fc\u202ad\u2066e\u2069f\u200dg\ufeffh\u00adi.txt")),
            "a_b_c_d_e_f_g_h_i.txt" },
        { "plain name", "attachment; filename=\"x.txt\"", "x.txt" },
    };
    const struct
    {
        bool dialog;
        const char *folderSetting;
    } roads[]
        = { { true, "absent" }, { true, "written" }, { false, "absent" }, { false, "written" } };
    for (const auto &road : roads) {
        for (const ServerName &name : names) {
            QTest::addRow("%s, folder %s: %s", road.dialog ? "dialog" : "no dialog",
                road.folderSetting, name.tag)
                << road.dialog << QString::fromLatin1(road.folderSetting) << name.disposition
                << name.name;
        }
    }
    // A download folder that is no folder gives way to the platform's, not
    // to the program's current folder.
    for (const char *folderSetting : { "empty", "missing" }) {
        for (const ServerName &name : { names.at(0), names.constLast() }) {
            QTest::addRow("no dialog, folder %s: %s", folderSetting, name.tag)
                << false << QString::fromLatin1(folderSetting) << name.disposition << name.name;
        }
    }
}

void DownloadManagerTest::serverNameStaysInFolder()
{
    QFETCH(bool, dialog);
    QFETCH(QString, folderSetting);
    QFETCH(QByteArray, disposition);
    QFETCH(QString, name);

    const QByteArray body("the server's file\n");
    HttpServer::Response file;
    file.contentType = "application/octet-stream";
    file.body = body;
    file.headers = { { "Content-Disposition", disposition } };
    m_server.setRoute("/named", file);

    // As on a new profile: nothing chosen but what the row says.
    Settings settings;
    settings.remove(QStringLiteral("Download-Settings"));
    if (!dialog)
        settings.setValue(QStringLiteral("Download-Settings/alwaysAsk"), false);
    QString folder = m_platformDownloads;
    if (folderSetting == QLatin1String("written")) {
        settings.setValue(QStringLiteral("Download-Settings/downloadDirectory"), m_downloads);
        folder = m_downloads;
    } else if (folderSetting == QLatin1String("empty")) {
        settings.setValue(QStringLiteral("Download-Settings/downloadDirectory"), QString());
    } else if (folderSetting == QLatin1String("missing")) {
        settings.setValue(QStringLiteral("Download-Settings/downloadDirectory"), m_gone);
    }
    const QString expected = QDir(folder).absoluteFilePath(name);
    m_filesBefore = filesAround();
    m_watching = true;

    // The dialog is answered as a person who presses Enter on what it offers.
    QTimer timer;
    Answers answers;
    answerBoxes(timer, answers);
    DownloadManager manager;
    DownloadWidget *row = startDownload(manager, m_server.url(QStringLiteral("/named")));
    QVERIFY(row);
    // The download ends before anything is judged, so that none outlives
    // its row.
    const bool ended = waitFor([row] { return hasEnded(row); }, 20000);
    timer.stop();
    QVERIFY2(ended, qPrintable(QStringLiteral("the download never ended: ") + rowState(row)));
    QCOMPARE(answers.dialogs, dialog ? 1 : 0);
    QCOMPARE(answers.boxes, QStringList());
    if (dialog) {
        QCOMPARE(answers.dialogFolder, QDir(folder).absolutePath());
        QCOMPARE(answers.offered.value(0), expected);
    }
    QVERIFY2(row->downloadedSuccessfully(), qPrintable(rowState(row)));
    QCOMPARE(row->fileInfo().absoluteFilePath(), expected);

    QFile saved(expected);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), body);
    // Nothing was written anywhere else.
    const QSet<QString> added = filesAround() - m_filesBefore;
    QStringList written = added.values();
    written.sort();
    QVERIFY2(added == QSet<QString> { expected },
        qPrintable(QStringLiteral("written: ") + written.join(QStringLiteral(", "))));
    QVERIFY2(!QFileInfo::exists(m_gone), "the folder that was gone was made");
    manager.hide();
}

// A name typed into the Save dialog that breaks the rule a server's name is
// held to is not written as typed: a box says why, and the dialog comes again
// offering the rule's form, which Enter then saves.
void DownloadManagerTest::typedNameIsHeldToTheRule_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("why"); // a part of the box's text
    QTest::addColumn<QString>("name");

    const QString e = QStringLiteral("é");
    // Fewer letters than the dialog's own limit of characters, more bytes
    // than a name may have.
    QTest::newRow("200 two-byte letters and x.txt")
        << e.repeated(200) + "x.txt"
        << "longer than the 246 bytes" << e.repeated(121) + ".txt";
    QTest::newRow("right-to-left override")
        << QString::fromUtf8("invoice\u202efdp.exe") << "invisible characters"
        << "invoice_fdp.exe";
    QTest::newRow("end of isolation, then an override")
        << QString::fromUtf8("a\u2069\u202efdp.exe") << "invisible characters"
        << "a__fdp.exe";
    QTest::newRow("blank at the end") << "y.pdf "
                                      << "ends with blanks"
                                      << "y.pdf";
}

void DownloadManagerTest::typedNameIsHeldToTheRule()
{
    QFETCH(QString, typed);
    QFETCH(QString, why);
    QFETCH(QString, name);

    Settings().setValue(QStringLiteral("Download-Settings/alwaysAsk"), true);
    const QString expected = QDir(m_downloads).absoluteFilePath(name);
    m_filesBefore = filesAround();
    m_watching = true;

    QTimer timer;
    Answers answers;
    answerBoxes(timer, answers, [&typed](QFileDialog *dialog, int count) {
        if (count != 1)
            return;
        // Typed over the offered name, as a person does: the dialog itself
        // leaves the field alone while it has the keys.
        QWidget *field = dialog->focusWidget();
        if (!field) {
            dialog->selectFile(typed);
            return;
        }
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QKeyEvent typing(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, typed);
        QApplication::sendEvent(field, &typing);
    });
    DownloadManager manager;
    DownloadWidget *row = startDownload(manager, m_server.url(QStringLiteral("/report")));
    QVERIFY(row);
    const bool ended = waitFor([row] { return hasEnded(row); }, 20000);
    timer.stop();
    QVERIFY2(ended, qPrintable(QStringLiteral("the download never ended: ") + rowState(row)));
    QCOMPARE(answers.boxes.size(), 1);
    const QString box = answers.boxes.constFirst();
    QVERIFY2(box.contains(why), qPrintable(box));
    // The typed name, quoted, turns none of the words after it around.
    const int tail = box.indexOf(QLatin1String("\" cannot be used as it is"));
    const int lineEnd = box.indexOf(QLatin1Char('\n'), tail);
    QVERIFY(tail > 0 && lineEnd > tail);
    QString where;
    QVERIFY2(readsLeftToRight(box.left(lineEnd), tail + 1, lineEnd, &where), qPrintable(where));
    QCOMPARE(answers.dialogs, 2);
    QCOMPARE(answers.offered.value(1), expected);
    QVERIFY2(row->downloadedSuccessfully(), qPrintable(rowState(row)));
    QCOMPARE(row->fileInfo().absoluteFilePath(), expected);
    const QSet<QString> added = filesAround() - m_filesBefore;
    QStringList written = added.values();
    written.sort();
    QVERIFY2(added == QSet<QString> { expected },
        qPrintable(QStringLiteral("written: ") + written.join(QStringLiteral(", "))));
    manager.hide();
}

// However a download ends without its file, the row ends with it: it says
// why, its bar no longer runs, Stop is gone, the window counts it as done
// and "Clean up" takes it out of the list; no file of the download is left
// behind. The ways: the file cannot be written (another program put a folder
// at its name, the folder takes no file, the file system is full, the folder
// was removed), the network breaks off, the engine cancels it.
void DownloadManagerTest::failedDownloadEnds_data()
{
    QTest::addColumn<bool>("dialog");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("info"); // how the row's text begins

    const QString failed = QStringLiteral("Download failed: ");
    for (const bool dialog : { false, true }) {
        QTest::addRow("%s: a folder takes the name meanwhile", dialog ? "dialog" : "no dialog")
            << dialog << "name taken" << failed;
        QTest::addRow("%s: a folder that takes no files", dialog ? "dialog" : "no dialog")
            << dialog << "folder" << failed;
    }
    QTest::newRow("full file system") << false << "full" << failed;
    QTest::newRow("folder removed meanwhile") << false << "folder removed" << failed;
    QTest::newRow("network breaks off") << false << "reset" << failed;
    QTest::newRow("cancelled by the engine") << false << "engine cancels"
                                             << "Download cancelled";
}

void DownloadManagerTest::failedDownloadEnds()
{
    QFETCH(bool, dialog);
    QFETCH(QString, how);
    QFETCH(QString, info);

    Settings settings;
    settings.setValue(QStringLiteral("Download-Settings/alwaysAsk"), dialog);
    QString folder = m_downloads;
    if (how == QLatin1String("folder")) {
        // The system's view of its processes: no file can be made there.
        folder = QStringLiteral("/proc");
        settings.setValue(QStringLiteral("Download-Settings/downloadDirectory"), folder);
    }
    Settings::syncSettings();
    m_filesBefore = filesAround();
    m_watching = true;

    // The body comes once the test is ready; the network's roads go through
    // a server that sends a part and then breaks off.
    const bool network = how == QLatin1String("reset");
    StallingServer breaking("report.txt");
    QVERIFY(breaking.listen());
    m_server.setRoute("/held", attachment("report.txt", "text/plain", "held back\n"));
    m_server.holdBodyAfter("/held", 0);

    QTimer timer;
    Answers answers;
    answerBoxes(timer, answers);
    DownloadManager manager;
    DownloadWidget *row
        = startDownload(manager, network ? breaking.url() : m_server.url(QStringLiteral("/held")));
    QVERIFY(row);
    const QString target = QDir(folder).absoluteFilePath(QStringLiteral("report.txt"));
    QCOMPARE(row->fileInfo().absoluteFilePath(), target);
    auto *bar = row->findChild<QProgressBar *>();
    QVERIFY(bar);
    const QString kept = target + QStringLiteral("/kept");
    std::unique_ptr<DiskFull> full;
    if (how == QLatin1String("name taken")) {
        // The engine writes the file into place only at the end; the empty
        // file kept for it, if any, gives way to the folder.
        QFile::remove(target);
        QVERIFY(QDir().mkpath(target));
        QVERIFY(QFile(kept).open(QIODevice::WriteOnly));
    } else if (how == QLatin1String("folder removed")) {
        // Once the engine writes: removed before, the folder is simply made
        // again by the engine and the download completes there.
        const QString working = target + QStringLiteral(".download");
        QVERIFY2(waitFor([&] { return QFileInfo::exists(working); }, 20000),
            "the engine never began to write");
        QVERIFY(QDir(m_downloads).removeRecursively());
    } else if (how == QLatin1String("full")) {
        full = std::make_unique<DiskFull>();
    } else if (network) {
        // Some of it came: the bar shows how much, then the road breaks.
        QVERIFY(waitFor([bar] { return bar->value() > 0; }, 20000));
        breaking.breakOff();
    } else if (how == QLatin1String("engine cancels")) {
        QVERIFY(m_lastDownload);
        m_lastDownload->cancel();
    }
    m_server.release("/held");
    const bool ended = waitFor([row] { return hasEnded(row); }, 30000);
    full.reset();
    timer.stop();
    QVERIFY2(ended, qPrintable(QStringLiteral("the download never ended: ") + rowState(row)));
    QCOMPARE(answers.dialogs, dialog ? 1 : 0);
    QVERIFY2(!row->downloadedSuccessfully(), qPrintable(rowState(row)));
    const QString text = row->infoText();
    QVERIFY2(text.startsWith(info) && text.size() >= info.size(), qPrintable(rowState(row)));
    // The list says it too.
    QVERIFY(manager.model()
                ->data(manager.model()->index(0, 0), Qt::ToolTipRole)
                .toString()
                .contains(info.trimmed()));

    // The row no longer looks as if it ran.
    QPushButton *stop = button(row, QStringLiteral("Stop"));
    QVERIFY(stop);
    QVERIFY2(stop->isHidden() && !stop->isEnabled(),
        qPrintable(QStringLiteral("the ended row still offers Stop; ") + rowState(row)));
    QVERIFY2(bar->maximum() > 0 && bar->isTextVisible()
            && bar->format().startsWith(QLatin1String("Download "))
            && bar->format() != QLatin1String("Download completed"),
        qPrintable(QStringLiteral("the bar reads \"%1\" at %2 of %3")
                       .arg(bar->format())
                       .arg(bar->value())
                       .arg(bar->maximum())));
    QVERIFY(row->isFinished());
    QCOMPARE(manager.activeDownloads(), 0);
    QVERIFY(manager.cleanupButton()->isEnabled());

    // No file of the download is left, and what took its name stays; the
    // engine's own working file goes a moment after the end.
    if (how == QLatin1String("name taken"))
        QVERIFY(QFileInfo(target).isDir() && QFileInfo::exists(kept));
    else if (how == QLatin1String("folder removed"))
        // The row's own file went with the folder. The engine makes the
        // folder again with an empty file at the name: not the row's to
        // remove.
        m_filesBefore.insert(target);
    else
        QVERIFY(!QFileInfo::exists(target));
    const bool clean = waitFor([&] { return filesAround() == m_filesBefore; }, 5000);
    QStringList left = (filesAround() - m_filesBefore).values();
    left.sort();
    QVERIFY2(clean, qPrintable(QStringLiteral("left: ") + left.join(QStringLiteral(", "))));

    manager.cleanupButton()->click();
    QVERIFY2(manager.rows().isEmpty(), "\"Clean up\" left the ended row");
    QCOMPARE(manager.itemCountLabel()->text(), QStringLiteral("0 Downloads"));
    manager.hide();
}

// A row removes the file it made, and only that: should another program or
// the person have put a file of their own at its name meanwhile, that file
// stays, however the download ends.
void DownloadManagerTest::rowRemovesOnlyItsOwnFile_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("replaced");

    for (const char *end : { "stop", "engine cancels", "full file system", "window closes" }) {
        QTest::addRow("%s, its own file", end) << QString::fromLatin1(end) << false;
        QTest::addRow("%s, another file at its name", end) << QString::fromLatin1(end) << true;
    }
}

void DownloadManagerTest::rowRemovesOnlyItsOwnFile()
{
    QFETCH(QString, end);
    QFETCH(bool, replaced);

    m_server.setRoute("/held", attachment("report.txt", "text/plain", "held back\n"));
    m_server.holdBodyAfter("/held", 0);
    auto manager = std::make_unique<DownloadManager>();
    QPointer<DownloadWidget> row = startDownload(*manager, m_server.url(QStringLiteral("/held")));
    QVERIFY(row);
    const QString target = m_downloads + QStringLiteral("/report.txt");
    QCOMPARE(row->fileInfo().absoluteFilePath(), target);
    QVERIFY(QFileInfo(target).isFile());

    const QByteArray theirs("a file of someone else's\n");
    if (replaced) {
        QVERIFY(QFile::remove(target));
        QFile other(target);
        QVERIFY(other.open(QIODevice::WriteOnly | QIODevice::NewOnly));
        QCOMPARE(other.write(theirs), qint64(theirs.size()));
        other.close();
    }

    QPointer<QWebEngineDownloadItem> item = m_lastDownload;
    QVERIFY(item);
    if (end == QLatin1String("stop")) {
        QPushButton *stop = button(row, QStringLiteral("Stop"));
        QVERIFY(stop);
        stop->click();
    } else if (end == QLatin1String("engine cancels")) {
        item->cancel();
    } else if (end == QLatin1String("full file system")) {
        DiskFull full;
        m_server.release("/held");
        QVERIFY2(waitFor([&row] { return hasEnded(row); }, 20000), qPrintable(rowState(row)));
    } else {
        manager.reset();
        QVERIFY(!row);
    }
    if (row)
        QVERIFY2(waitFor([&row] { return hasEnded(row); }, 20000), qPrintable(rowState(row)));
    m_server.release("/held");

    if (replaced) {
        QFile other(target);
        QVERIFY2(other.open(QIODevice::ReadOnly), "the file put at the row's name was removed");
        QCOMPARE(other.readAll(), theirs);
    } else {
        QVERIFY2(!QFileInfo::exists(target), "the row's own file was left");
    }
    if (manager)
        manager->hide();
}

// A name from outside quoted in a sentence (a box, a warning, a row's text)
// stays a unit of its own: whatever it holds, the words around it read as
// written.
void DownloadManagerTest::quotedNameKeepsItsSentence_data()
{
    QTest::addColumn<QString>("name");

    QTest::newRow("plain") << "report.txt";
    QTest::newRow("right-to-left override") << QString::fromUtf8("invoice\u202efdp.exe");
    QTest::newRow("right-to-left embedding") << QString::fromUtf8("a\u202bb.txt");
    QTest::newRow("right-to-left isolate left open") << QString::fromUtf8("a\u2067b.txt");
    QTest::newRow("end of isolation, then an override") << QString::fromUtf8("a\u2069\u202eb.txt");
    QTest::newRow("two ends of isolation, then an override")
        << QString::fromUtf8("a\u2069\u2069\u202eb.txt");
    QTest::newRow("line break, then an override") << QString::fromUtf8("a\n\u202eb.txt");
    QTest::newRow("paragraph separator, then an override")
        << QString::fromUtf8("a\u2029\u202eb.txt");
    QTest::newRow("right-to-left letters") << QString::fromUtf8("\u05e9\u05dc\u05d5\u05dd 1.txt");
    QTest::newRow("override at the end") << QString::fromUtf8("b.txt\u202e");
    QTest::newRow("long, override at the cut")
        << QString(Kv::PlainText::MaxShownLength - 2, QLatin1Char('a')) + QChar(0x202e)
            + QStringLiteral("bbbb");
}

void DownloadManagerTest::quotedNameKeepsItsSentence()
{
    QFETCH(QString, name);

    const QString head = QStringLiteral("The name \"");
    const QString tail = QStringLiteral("\" cannot be used as it is");
    const QString quoted = Kv::PlainText::isolated(name);
    const QString sentence = head + quoted + tail;
    QString where;
    QVERIFY2(readsLeftToRight(sentence, 0, head.size() - 1, &where), qPrintable(where));
    QVERIFY2(readsLeftToRight(sentence, sentence.size() - tail.size() + 1, sentence.size(), &where),
        qPrintable(where));
    // Every name is set apart alike, also one that turns nothing around.
    QVERIFY2(quoted.startsWith(QChar(0x2068)) && quoted.endsWith(QChar(0x2069)),
        "the name is not set apart");
}

KV_TEST_MAIN(DownloadManagerTest)
#include "tst_downloadmanager.moc"
