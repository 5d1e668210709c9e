/*
 * Runs a whole browser that starts as if the last run had crashed, and checks how sessions are
 * restored, saved and reopened and what is written at quit. Before the application object is made,
 * main fills a profile with settings, a session file and leftovers, and a second thread answers
 * the question about restoring. All tests then work on that one application and its profile
 * folder. They depend on their declared order: the first expects the windows just restored, later
 * ones use session files that earlier ones saved, and the last two need all windows closed.
 */
#include "app/application.h"
#include "app/datapaths.h"
#include "app/restoredata.h"
#include "app/restoremanager.h"
#include "app/savefailure.h"
#include "app/settings.h"
#include "history/history.h"
#include "web/downloadmanager.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/tabsspacesplitter.h"
#include "window/tabwidget.h"

#include "diskfull.h"
#include "signalwaiter.h"
#include "testapplication.h"

#include <QAbstractButton>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QSqlQuery>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

// Session saving, opening and the quit-time settings, in a browser started
// after a crash whose user chose to restore the session.
class SessionsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void crashRestoreOpensEveryWindow();
    void leftoversOfKilledSavesAreGone();
    void savedSessionHoldsEveryWindow();
    void homeSessionIsSeparate();
    void failedWriteIsReported();
    void emptyOrRefusedRecordsOpenNothing();
    void restoreSessionOpensNewWindows();
    void quitClearsHistoryWhenAsked_data();
    void quitClearsHistoryWhenAsked();
    void quitWritesCleanedUpDownloads();
    void noWindowNoSave();
    void windowTemplateOpensAsRestoredWindow();

private:
    static Kv::Application *app() { return Kv::Application::instance(); }
    static QString profile() { return Kv::DataPaths::currentProfilePath(); }
    static QStringList tabUrls(Kv::BrowserWindow *window);
};

namespace {

// The session of the last run, written field by field as the file format
// says: three windows, the first with two tab spaces.
void writeTab(QDataStream &stream, const QString &url)
{
    // QDataStream writes by type, so each number is cast to the width the reader expects; one
    // wrong type would shift all that follows. The address goes in twice, as text and as a QUrl,
    // which have different bytes in the stream.
    stream << qint32(2) << url << QUrl(url) << QByteArray() << false << qint32(8) << qint32(-1)
           << QVector<int>() << QHash<QString, QVariant>();
}

void writeTabsSpace(QDataStream &stream, int x, const QStringList &urls, int current)
{
    // The number of tabs has to come before the tabs and the current index after them, because the
    // reader learns from the count how many tabs to take.
    stream << qint32(1) << qint32(x) << qint32(0) << QStringLiteral("http://home.test/")
           << qint32(urls.size());
    for (const QString &url : urls)
        writeTab(stream, url);
    stream << qint32(current);
}

// Building the bytes by hand instead of through RestoreData keeps the test tied to the file
// format: if writer and reader changed together, this data would no longer read as expected.
QByteArray lastSession()
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_12);
    // File version, record version and the number of windows, which has to match the three window
    // blocks below.
    stream << qint32(1) << qint32(1) << qint32(3);
    // Each window starts with its version, an empty state, an empty geometry and the number of tab
    // spaces that follow.
    stream << qint32(1) << QByteArray() << QByteArray() << qint32(2);
    writeTabsSpace(
        stream, 0, { QStringLiteral("http://a1.test/"), QStringLiteral("http://a2.test/") }, 1);
    writeTabsSpace(stream, 1, { QStringLiteral("http://b1.test/") }, 0);
    stream << qint32(1) << QByteArray() << QByteArray() << qint32(1);
    writeTabsSpace(stream, 0, { QStringLiteral("http://c1.test/") }, 0);
    stream << qint32(1) << QByteArray() << QByteArray() << qint32(1);
    writeTabsSpace(
        stream, 0, { QStringLiteral("http://d1.test/"), QStringLiteral("http://d2.test/") }, 0);
    // The record ends with the crashed session, which is unset here.
    stream << QByteArray();
    return bytes;
}

// The result of the read is ignored, so a missing file gives a record without windows. Callers
// that take the first or last window need the file to be there.
Kv::RestoreData readSession(const QString &path)
{
    Kv::RestoreData data;
    Kv::RestoreManager::createFromFile(path, data);
    return data;
}

} // namespace

// Flattens a window into one list, with a bar after each tab space, so that a single comparison
// covers the addresses, their order and the split into spaces. A window with two tabs and then one
// gives a1, a2, bar, b1, bar. An index without a web tab adds a null string, so it still shows up
// as a difference.
QStringList SessionsTest::tabUrls(Kv::BrowserWindow *window)
{
    QStringList urls;
    Kv::TabsSpaceSplitter *grid = window->tabsSpaceSplitter();
    for (int i = 0; i < grid->count(); ++i) {
        Kv::TabWidget *tabs = grid->tabWidget(i);
        for (int j = 0; j < tabs->count(); ++j)
            urls.append(tabs->webTab(j) ? tabs->webTab(j)->url().toString() : QString());
        urls.append(QStringLiteral("|"));
    }
    return urls;
}

// Has to run first, while the windows are still those the start itself opened.
void SessionsTest::crashRestoreOpensEveryWindow()
{
    QVERIFY(app()->isStartingAfterCrash());
    QCOMPARE(app()->afterCrashLaunch(), 2);
    QVERIFY(!app()->isRestoring());

    // The first record went into the first window, the others into new
    // windows; the list runs newest first.
    QCOMPARE(app()->windowCount(), 3);
    const QList<Kv::BrowserWindow *> windows = app()->windows();
    QCOMPARE(windows.last()->windowType(), Kv::Application::FirstWindow);
    QCOMPARE(windows.first()->windowType(), Kv::Application::RestoredWindow);
    QCOMPARE(tabUrls(windows.last()),
        (QStringList { "http://a1.test/", "http://a2.test/", "|", "http://b1.test/", "|" }));
    QCOMPARE(tabUrls(windows.at(1)), (QStringList { "http://c1.test/", "|" }));
    QCOMPARE(tabUrls(windows.first()), (QStringList { "http://d1.test/", "http://d2.test/", "|" }));
    // The second tab was saved as the current one, so restoring must select it and not just the
    // first or last tab opened.
    QCOMPARE(windows.last()->tabsSpaceSplitter()->tabWidget(0)->currentIndex(), 1);
}

void SessionsTest::savedSessionHoldsEveryWindow()
{
    QVERIFY(app()->saveSession(false));
    const QString path = profile() + QStringLiteral("/session.dat");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // File version 1, record version 1 and three windows, as big-endian 32-bit numbers.
    QCOMPARE(file.read(12),
        QByteArray::fromHex("00000001"
                            "00000001"
                            "00000003"));
    // In Qt's permission flags 0x0070 stands for the group and 0x0007 for others, so this requires
    // that only the owner has access to the session.
    QCOMPARE(file.permissions() & 0x0077, QFile::Permissions());

    const Kv::RestoreData data = readSession(path);
    QVERIFY(data.isValid());
    QCOMPARE(data.windows.size(), 3);
    QVERIFY(data.crashedSession.isNull());
    // Newest window first: the window of the last record.
    QCOMPARE(data.windows.first().tabsSpaces.first().tabs.first().url,
        QUrl(QStringLiteral("http://d1.test/")));
    // The oldest window comes last: the one restored from the first record, with its two spaces
    // and the second tab current. The order of the windows is thus reversed from the file the
    // browser started with.
    QCOMPARE(data.windows.last().tabsSpaces.size(), 2);
    QCOMPARE(data.windows.last().tabsSpaces.first().currentTab, 1);
    // No temporary file is left beside it.
    QCOMPARE(QDir(profile()).entryList({ QStringLiteral("session.dat*") }, QDir::Files),
        QStringList { "session.dat" });
}

void SessionsTest::homeSessionIsSeparate()
{
    // Holds the session as the test before saved it. If the file were missing this would be empty,
    // but then the open further down would fail, so two missing files cannot pass as equal.
    const QByteArray before = [] {
        QFile file(profile() + QStringLiteral("/session.dat"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    QVERIFY(app()->saveSession(true));
    QVERIFY(Kv::RestoreManager::validateFile(profile() + QStringLiteral("/home-session.dat")));
    QFile file(profile() + QStringLiteral("/session.dat"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

// The names are those main wrote before the start. The .backup file shows that the cleaning at
// start goes by the form of the ending and not by whatever follows a known name.
void SessionsTest::leftoversOfKilledSavesAreGone()
{
    // Left by the run that crashed, in the middle of two saves.
    QVERIFY(!QFile::exists(profile() + QStringLiteral("/session.dat.KqWeRt")));
    QVERIFY(!QFile::exists(profile() + QStringLiteral("/bookmarks.json.aBcDeF")));
    QVERIFY(QFile::exists(profile() + QStringLiteral("/bookmarks.json.backup")));
}

void SessionsTest::failedWriteIsReported()
{
    QSignalSpy reported(Kv::SaveFailure::instance(), &Kv::SaveFailure::reported);

    // A folder in the file's place: the write fails and says so.
    const QString home = profile() + QStringLiteral("/home-session.dat");
    // The file is there because homeSessionIsSeparate saved it; without that test before this one,
    // the removal fails.
    QVERIFY(QFile::remove(home));
    QVERIFY(QDir().mkdir(home));
    QVERIFY(!app()->saveSession(true));
    // The failed save must leave the folder in place, neither removed nor replaced by a file.
    QVERIFY(QFileInfo(home).isDir());
    QVERIFY(QDir().rmdir(home));
    QCOMPARE(reported.count(), 1);
    QCOMPARE(reported.at(0).at(0).toString(), home);

    // A full disk: the last complete session stays, and the user is told
    // once however often the saves fail.
    const QString session = profile() + QStringLiteral("/session.dat");
    QVERIFY(app()->saveSession(false));
    QFile file(session);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    // The file is closed here and opened again after the failed saves, so the comparison reads
    // whatever then bears the name and not the file opened earlier.
    file.close();
    {
        // The block limits how long the disk counts as full, so that the reads and checks after it
        // run under normal conditions.
        DiskFull full;
        QVERIFY(!app()->saveSession(false));
        QVERIFY(!app()->saveSession(false));
    }
    // One report came from the home session and one from here, though two saves failed in the
    // block.
    QCOMPARE(reported.count(), 2);
    QCOMPARE(reported.at(1).at(0).toString(), session);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), good);
    file.close();
    QCOMPARE(QDir(profile()).entryList({ QStringLiteral("session.dat*") }, QDir::Files),
        QStringList { QStringLiteral("session.dat") });
    int boxes = 0;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("saveFailureMessage") && widget->isVisible()) {
            ++boxes;
            widget->close();
        }
    }
    // One box for each of the two files. They are closed in the loop so that they do not stay open
    // during the later tests.
    QCOMPARE(boxes, 2);
}

// Two ways lead to no new window: restoreSession returns false for a record that is empty or
// invalid, and openSession logs a warning for one without windows. Neither may leave the
// application marked as restoring.
void SessionsTest::emptyOrRefusedRecordsOpenNothing()
{
    const int windows = app()->windowCount();
    QVERIFY(!app()->restoreSession(nullptr, Kv::RestoreData()));

    Kv::RestoreData invalid = readSession(profile() + QStringLiteral("/session.dat"));
    // Clearing the address of a single tab is enough to make the whole record invalid, and then
    // its sound windows are not opened either.
    invalid.windows.first().tabsSpaces.first().tabs.first().url = QUrl();
    QVERIFY(!app()->restoreSession(nullptr, invalid));

    Kv::RestoreData empty;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("without windows")));
    app()->openSession(nullptr, empty);
    QCOMPARE(app()->windowCount(), windows);
    QVERIFY(!app()->isRestoring());
}

void SessionsTest::restoreSessionOpensNewWindows()
{
    Kv::RestoreData data;
    // The last window in the file is the oldest one, which has two tab spaces, so the test also
    // covers the split.
    data.windows = { readSession(profile() + QStringLiteral("/session.dat")).windows.last() };
    const int windows = app()->windowCount();
    QVERIFY(app()->restoreSession(nullptr, data));
    // With no window passed in, the record gets a new window instead of being put into an open
    // one.
    QCOMPARE(app()->windowCount(), windows + 1);
    Kv::BrowserWindow *window = app()->windows().first();
    QCOMPARE(window->windowType(), Kv::Application::RestoredWindow);
    QCOMPARE(tabUrls(window),
        (QStringList { "http://a1.test/", "http://a2.test/", "|", "http://b1.test/", "|" }));
    QVERIFY(!app()->isRestoring());
}

// History is cleared when it is not allowed or when deletion on close is set; only a row with
// history allowed and no deletion keeps it.
void SessionsTest::quitClearsHistoryWhenAsked_data()
{
    QTest::addColumn<bool>("allowHistory");
    QTest::addColumn<bool>("deleteOnClose");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("keep") << true << false << false;
    QTest::newRow("history off") << false << false << true;
    QTest::newRow("delete on close") << true << true << true;
    QTest::newRow("both") << false << true << true;
}

void SessionsTest::quitClearsHistoryWhenAsked()
{
    QFETCH(bool, allowHistory);
    QFETCH(bool, deleteOnClose);
    QFETCH(bool, cleared);

    {
        Kv::Settings settings;
        // History has to be allowed while the entry is added, whatever the row says, or an empty
        // table at the end would prove nothing. The row's own values are set only afterwards.
        settings.setValue(QStringLiteral("Web-Settings/allowHistory"), true);
    }
    QVERIFY(app()->history()->addHistoryEntry(
        QUrl(QStringLiteral("http://kept.test/")), QStringLiteral("k")));
    {
        Kv::Settings settings;
        settings.setValue(QStringLiteral("Web-Settings/allowHistory"), allowHistory);
        settings.setValue(QStringLiteral("Web-Settings/deleteHistoryOnClose"), deleteOnClose);
        // Set to true so that the false found at the end must come from saveSettings and not from
        // an earlier row.
        settings.setValue(QStringLiteral("isRunning"), true);
    }

    app()->saveSettings();

    // Asks the database itself for the number of rows. In the row that keeps history, the entry
    // added above makes the count greater than 0.
    QSqlQuery query(QStringLiteral("SELECT COUNT(*) FROM history"));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt() == 0, cleared);
    QCOMPARE(QSettings(profile() + QStringLiteral("/settings.ini"), QSettings::IniFormat)
                 .value(QStringLiteral("isRunning"))
                 .toBool(),
        false);
}

void SessionsTest::quitWritesCleanedUpDownloads()
{
    const QString path = profile() + QStringLiteral("/settings.ini");
    // Reads the raw file on each call, so a value that is changed in memory but not yet written
    // does not count.
    const auto fileBytes = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // A completed download of an earlier run, on disk.
    {
        Kv::Settings settings;
        // The entry is stored before the download manager is asked for, and the row count of 1
        // below requires that the manager knows it.
        settings.setValue(QStringLiteral("Download-Settings/download_0_url"),
            QUrl(QStringLiteral("http://files.test/a.bin")));
        settings.setValue(QStringLiteral("Download-Settings/download_0_location"),
            QString(profile() + QStringLiteral("/a.bin")));
        settings.setValue(QStringLiteral("Download-Settings/download_0_done"), true);
    }
    Kv::Settings::syncSettings();
    // Shows that the key really reached the disk; otherwise its absence at the end would mean
    // nothing.
    QVERIFY(fileBytes().contains("download_0_url"));

    Kv::DownloadManager *downloads = app()->downloadManager();
    QCOMPARE(downloads->rows().size(), 1);
    // Cleaned up right before the quit, before the list's timed save: the
    // quit writes the list, and nothing writes the settings file after it.
    downloads->cleanup();
    app()->saveSettings();
    downloads->hide();

    QVERIFY(!fileBytes().contains("download_0"));
}

void SessionsTest::noWindowNoSave()
{
    // Works on a copy of the list, since closing windows changes the application's own.
    const QList<Kv::BrowserWindow *> windows = app()->windows();
    for (Kv::BrowserWindow *window : windows) {
        QSignalSpy destroyed(window, &QObject::destroyed);
        window->close();
        // A closed window is deleted later, from the event loop, so each one is waited for before
        // the count is checked.
        QVERIFY(waitForSignalCount(destroyed, 1));
    }
    QCOMPARE(app()->windowCount(), 0);

    QFile file(profile() + QStringLiteral("/session.dat"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    // Saving without windows reports success but leaves the file alone. Writing an empty record
    // here would replace the last session with nothing.
    QVERIFY(app()->saveSession(false));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

void SessionsTest::windowTemplateOpensAsRestoredWindow()
{
    // No other window is open (see the test before).
    QCOMPARE(app()->windowCount(), 0);
    Kv::RestoreData session;
    // The stream keeps its own shared copy of the bytes, so the temporary array may go.
    QDataStream stream(lastSession());
    // Has to be the version lastSession writes with, or the fields could be read in a different
    // form.
    stream.setVersion(QDataStream::Qt_5_12);
    qint32 fileVersion = 0;
    stream >> fileVersion >> session;
    QCOMPARE(stream.status(), QDataStream::Ok);
    Kv::RestoreData record;
    // Takes only the first window, the one with two tab spaces, as a template holds one window.
    record.windows = { session.windows.first() };

    Kv::BrowserWindow *window = app()->createWindow(record);
    QCOMPARE(app()->windowCount(), 1);
    QCOMPARE(app()->windows().first(), window);
    QCOMPARE(window->windowType(), Kv::Application::RestoredWindow);
    QCOMPARE(tabUrls(window),
        (QStringList { "http://a1.test/", "http://a2.test/", "|", "http://b1.test/", "|" }));
    QVERIFY(window->isVisible());

    // A template whose record holds no window still opens one.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("template without")));
    Kv::BrowserWindow *plain = app()->createWindow(Kv::RestoreData());
    QVERIFY(plain);
    QCOMPARE(app()->windowCount(), 2);
    // With nothing to restore, the window is an ordinary new one and not a restored one.
    QCOMPARE(plain->windowType(), Kv::Application::NewWindow);

    QSignalSpy destroyed(window, &QObject::destroyed);
    window->close();
    QVERIFY(waitForSignalCount(destroyed, 1));
    // Only the restored window was closed, so the plain one is still counted.
    QCOMPARE(app()->windowCount(), 1);
}

// Prepares the profile of a crashed run, starts the browser on it and then runs the tests. The
// files have to be complete before the application object is made, because its constructor already
// reads the settings and asks about the session. If one cannot be written, the program ends with 1
// before any test runs.
int main(int argc, char **argv)
{
    TestProfile testProfile;
    // Has to come first, since the profile folder used below is derived from the test's own
    // configuration path.
    testProfile.apply();

    // The last run ended without an orderly quit and left its session behind.
    const QString profileDir = TestProfile::configDir() + QStringLiteral("/profiles/default");
    QDir().mkpath(profileDir);
    {
        QSettings settings(profileDir + QStringLiteral("/settings.ini"), QSettings::IniFormat);
        // This mark is cleared by an orderly quit, so finding it true at the start is what tells
        // the browser that the last run crashed.
        settings.setValue(QStringLiteral("isRunning"), true);
        settings.setValue(
            QStringLiteral("Web-Settings/homePage"), QStringLiteral("http://home.test/"));
        settings.setValue(
            QStringLiteral("Web-Settings/urlOnNewTab"), QStringLiteral("http://home.test/"));
        settings.setValue(QStringLiteral("installed"), true);
    }
    {
        QFile session(profileDir + QStringLiteral("/session.dat"));
        if (!session.open(QIODevice::WriteOnly) || session.write(lastSession()) <= 0)
            return 1;
    }
    // Two leftovers of interrupted saves and one file that only looks similar, for the test of the
    // cleaning at start.
    for (const char *name : { "session.dat.KqWeRt", "bookmarks.json.aBcDeF", "bookmarks.json.backup" }) {
        QFile file(profileDir + QLatin1Char('/') + QLatin1String(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(1024, 'x')) <= 0)
            return 1;
    }

    // The crash question is a modal box shown while the application object is
    // being made; it is answered from another thread as soon as it shows.
    std::atomic<bool> answered(false);
    std::thread answerer([&answered] {
        using namespace std::chrono_literals;
        while (!answered) {
            // There is no application object at first, so the thread looks again every 100
            // milliseconds until one exists.
            if (QCoreApplication *instance = QCoreApplication::instance()) {
                // Widgets may be touched only on the main thread. The call is queued there and
                // runs from the event loop of the modal box, while the constructor below is still
                // waiting for the answer.
                QMetaObject::invokeMethod(
                    instance,
                    [&answered] {
                        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                        // Several calls may be queued before the box shows or after it was
                        // answered; those find no box or the flag set and do nothing.
                        if (!box || answered)
                            return;
                        for (QAbstractButton *button : box->buttons()) {
                            if (button->text() == QLatin1String("Restore Session")) {
                                // Set before the click, because the click ends the question and a
                                // later call must not press a button in another box.
                                answered = true;
                                button->click();
                            }
                        }
                    },
                    Qt::QueuedConnection);
            }
            std::this_thread::sleep_for(100ms);
        }
    });

    TestApplication app({}, TestApplication::MapHostsToLoopback);
    // Ends the thread's loop even if no question was shown. The join has to follow, because
    // destroying a std::thread that is still joinable terminates the program.
    answered = true;
    answerer.join();

    SessionsTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sessions.moc"
