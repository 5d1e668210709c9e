/*
 * Checks how a profile folder is made, opened, reset and repaired: the cases lay out files, call
 * ProfileManager, then compare the bytes, modes and table rows left on disk. One profile folder
 * and one manager serve the whole run. firstStart fills in the paths and opens the profile, so the
 * cases that touch files must come after it, and later ones build on what earlier ones left. Modal
 * boxes are closed by a timer while the code under test waits in them; non-modal ones are looked
 * up among the top-level widgets. Database files are read through short-lived named connections
 * beside the application's own.
 */
#include "diskfull.h"
#include "filebytes.h"
#include "signalwaiter.h"
#include "storedproxyrule.h"
#include "testprofile.h"

#include "app/databaserescue.h"
#include "app/datapaths.h"
#include "app/profilemanager.h"
#include "app/savefailure.h"
#include "app/settingsfilecheck.h"
#include "app/sqldatabase.h"
#include "network/storedproxy.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMessageBox>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextCodec>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtTest>

#include <algorithm>

#include <sys/stat.h>

using Kv::DataPaths;
using Kv::ProfileManager;

namespace {

// Closes every modal box that the code under test opens, keeping its texts.
class BoxWatcher : public QObject
{
public:
    BoxWatcher()
    {
        // The timer fires inside the event loop that a modal box runs, so a call blocked in such a
        // box is released from within. The watcher has to exist before the call under test.
        connect(&m_timer, &QTimer::timeout, this, &BoxWatcher::check);
        m_timer.start(20);
    }

    // Both lists grow together in check(), so the same index in each belongs to the same box.
    QStringList titles;
    QStringList texts;

private:
    void check()
    {
        // Null when nothing modal is open, and also when the modal widget is not a message box;
        // such a widget is left alone.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        // The texts are taken before the click, which ends the box and may let its owner destroy
        // it.
        titles << box->windowTitle();
        texts << box->text();
        // A click on OK gives the waiting code the answer a person would give; close() is for
        // boxes without that button.
        if (QAbstractButton *ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->close();
    }

    QTimer m_timer;
};

// Permission bits of a file or folder, or -1 if it cannot be examined, so a missing file fails a
// comparison with 0600 as well. The mask drops the file type: a regular file's 0100600 becomes
// 0600.
int modeOf(const QString &path)
{
    struct stat info;
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

// Every file below a folder with its contents.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    // Keyed by full path. Folders do not appear, so a newly made empty folder goes unnoticed by a
    // comparison of two snapshots.
    QMap<QString, QByteArray> files;
    QDirIterator it(
        folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path, readBytes(path));
    }
    return files;
}

// Runs a query on a database file through a connection of the test's own.
QVariant queryValue(const QString &databaseFile, const QString &sql)
{
    // Stays invalid if the file does not open, the query fails or there is no row. An INSERT runs
    // in exec() but has no row to fetch, so it gives an invalid value even when it worked.
    QVariant result;
    {
        // The inner block destroys the query and the connection handle before removeDatabase()
        // below; Qt warns about a connection that is removed while still in use.
        QSqlDatabase db
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(databaseFile);
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(sql) && query.next())
                result = query.value(0);
        }
    }
    // The name is freed for the next call. It is a fixed name, so two of these calls must not
    // overlap.
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return result;
}

// Tells an empty table (0) from a file whose history cannot be counted (-1).
int historyRows(const QString &databaseFile)
{
    const QVariant count = queryValue(databaseFile, QStringLiteral("SELECT COUNT(*) FROM history"));
    return count.isValid() ? count.toInt() : -1;
}

void addHistoryRow(const QString &databaseFile)
{
    // The present row count ends the address: the first row gets /0, the next /1. Addresses stay
    // distinct as long as no row is deleted in between. A failed insert is not reported here;
    // callers see it in the row count.
    queryValue(databaseFile,
        QStringLiteral("INSERT INTO history (title, count, date, url) "
                       "VALUES ('Example', 1, 0, 'http://example.com/%1')")
            .arg(historyRows(databaseFile)));
}

// Title and text are compared in full, with %1 replaced by the path of the database's backup, so a
// change of wording in the application has to be made here too.
const QString s_resetTitle = QStringLiteral("Kelvra: Incompatible profile version");
const QString s_resetText = QStringLiteral(
    "Incompatible profile version has been detected. To avoid losing your profile data, they "
    "were backed up in following file:<br/><br/><b>%1<br/></b>");

} // namespace

// The profile manager on the profile "default" of a fresh configuration
// folder. A process chooses its profile once, so the tests run in order on
// that one profile; the choice among profiles is tested in its own program.
class ProfileManagerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs the slots in the order declared here, and moving one changes what the later
    // ones find. For example, olderDatabaseGetsHistoryIndexes empties the history, and
    // perThreadConnections expects 0 rows.
    void isValidProfileName_data();
    void isValidProfileName();
    void firstStart();
    void secondStart();
    void versionFileOnFullDisk();
    void lostProfilesFileKeepsData();
    void versionCheck_data();
    void versionCheck();
    void lostVersionFileKeepsData();
    void repeatedResetNumbersBackups();
    void resetWithoutDatabase();
    void resetKeepsTheProxy_data();
    void resetKeepsTheProxy();
    void resetKeepsTheProxyOnEveryByteEdit();
    void resetOnFullDiskKeepsTheSettings();
    void damagedDatabase_data();
    void damagedDatabase();
    void damagedDatabaseKeepsWhatReads_data();
    void damagedDatabaseKeepsWhatReads();
    void missingDatabase();
    void olderDatabaseGetsHistoryIndexes();
    void createAndListProfiles();
    void invalidProfileNames_data();
    void invalidProfileNames();
    void startingProfile();
    void perThreadConnections();

private:
    void prepareProfileData();
    QString profileFile(const QString &name) const { return m_profile + QLatin1Char('/') + name; }

    // Shared by all cases; initCurrentProfile() is called on it once, in firstStart.
    ProfileManager m_manager;
    // The three paths are empty until firstStart sets them, and profileFile() builds on the last.
    QString m_config;
    QString m_profiles;
    QString m_profile;
};

void ProfileManagerTest::isValidProfileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "default" << true;
    // A dot is refused only at the front; inside a name it is allowed.
    QTest::newRow("with space and dot") << "My work.1" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("leading dot") << ".hidden" << false;
    QTest::newRow("parent path") << "../x" << false;
    QTest::newRow("sub-folder") << "a/b" << false;
    // A backslash is an ordinary character to a Unix file system, yet it is refused like a slash.
    QTest::newRow("backslash") << "a\\b" << false;
    QTest::newRow("absolute") << "/tmp" << false;
    // The system ends a name at a NUL: "a" would be made for "a\0b".
    QTest::newRow("NUL inside") << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b"))
                                << false;
    // The hex escape ends at "r", which is no hex digit, so this is the single character 0x01
    // between "wo" and "rk".
    QTest::newRow("control character") << "wo\x01rk" << false;
    QTest::newRow("line break") << "a\nb" << false;
    QTest::newRow("tab") << "a\tb" << false;
    // 0x7f lies above the printable ASCII characters, so a test for values below 0x20 alone would
    // let it through. The same goes for 0x85 in the next row.
    QTest::newRow("delete") << "a\x7f" << false;
    QTest::newRow("C1 control") << QString(QStringLiteral("a") + QChar(0x85)) << false;
    // The limit is 255 bytes: this name just fits and the next one is a byte over.
    QTest::newRow("longest folder name") << QString(255, QLatin1Char('n')) << true;
    QTest::newRow("a byte longer") << QString(256, QLatin1Char('n')) << false;
    // Counted in the bytes of the file system's encoding, two for each "é".
    QTest::newRow("too long in the encoding") << QString(128, QChar(0xe9)) << false;
    // 127 × 2 + 1 = 255 bytes, exactly the limit, while the 128 × 2 = 256 bytes of the row before
    // are one too many.
    QTest::newRow("fits in the encoding") << QString(127, QChar(0xe9)) + QLatin1Char('n') << true;
    QTest::newRow("beyond ASCII") << QStringLiteral("Büro") << true;
    // Not kept by the encoding: another folder would be made.
    QTest::newRow("lone surrogate") << QString(QChar(0xd800)) + QStringLiteral("x") << false;
}

void ProfileManagerTest::isValidProfileName()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    // True for the empty name as well, so that row runs under whatever encoding is in force.
    const bool ascii
        = std::all_of(name.cbegin(), name.cend(), [](QChar ch) { return ch.unicode() < 0x80; });
    // The byte counts and the lone surrogate are worked out for UTF-8, where "é" is the two bytes
    // c3 a9. Under another encoding the expected results would not hold, so only the ASCII rows
    // run.
    if (!ascii && QFile::encodeName(QStringLiteral("é")) != QByteArray("\xc3\xa9"))
        QSKIP("The rows beyond ASCII are for a file system encoded in UTF-8");
    QCOMPARE(ProfileManager::isValidProfileName(name), valid);
}

void ProfileManagerTest::firstStart()
{
    m_config = DataPaths::path(DataPaths::UserData);
    m_profiles = m_config + QStringLiteral("/profiles");
    m_profile = m_profiles + QStringLiteral("/default");
    // A machine that never ran the browser: not even the settings of a
    // returning user that the test profile starts with.
    QVERIFY(QDir(m_profiles).removeRecursively());
    QVERIFY(!QFileInfo::exists(m_profiles));
    // The usual mask, which leaves new folders readable by every user.
    ::umask(022);

    // This step lays out the files and folders without choosing a profile; the choice and the
    // database connection come with initCurrentProfile() below.
    ProfileManager::initConfigDir();

    const QString profilesFile = m_profiles + QStringLiteral("/profiles.ini");
    QCOMPARE(readBytes(profilesFile), QByteArray("[Profiles]\nstartProfile=\"default\"\n"));
    // Under the mask 022 a file created in the usual way ends up as 0644 and a folder as 0755. The
    // modes 0600 and 0700 therefore show that the code narrows them itself.
    QCOMPARE(modeOf(profilesFile), 0600);
    QCOMPARE(readBytes(profileFile("browsedata.db")), readBytes(":/data/browsedata.db"));
    QCOMPARE(modeOf(profileFile("browsedata.db")), 0600);
    QCOMPARE(readBytes(profileFile("bookmarks.json")), readBytes(":/data/bookmarks.json"));
    QCOMPARE(modeOf(profileFile("bookmarks.json")), 0600);
    QCOMPARE(readBytes(profileFile("version")), QByteArray("1.17.14"));
    QCOMPARE(modeOf(profileFile("version")), 0600);
    QCOMPARE(modeOf(m_profiles), 0700);

    // Set up before the call so that an unexpected box would be closed and recorded, not hang the
    // test.
    BoxWatcher boxes;
    // An empty name stands for a start without a profile on the command line, which leaves the
    // choice to profiles.ini.
    m_manager.initCurrentProfile(QString());
    QCOMPARE(DataPaths::currentProfilePath(), m_profile);
    QCOMPARE(ProfileManager::currentProfile(), QStringLiteral("default"));
    QVERIFY(QFileInfo(profileFile("sessions")).isDir());
    QVERIFY(boxes.titles.isEmpty());

    QSqlDatabase db = Kv::SqlDatabase::instance()->database();
    QVERIFY(db.isOpen());
    QCOMPARE(db.databaseName(), profileFile("browsedata.db"));
    // No option such as a read-only mode is set, so the connection can write.
    QVERIFY(db.connectOptions().isEmpty());
    QCOMPARE(modeOf(m_profile), 0700);
}

void ProfileManagerTest::secondStart()
{
    // The version is the running one, so this start has nothing to convert or reset. The snapshot
    // has to come after this write.
    QVERIFY(writeBytes(profileFile("version"), "1.17.14"));
    const QMap<QString, QByteArray> before = snapshot(m_config);
    {
        // The file is rewritten with the same bytes, which the snapshot cannot show, so its time
        // is set far back to make the write visible. Append mode opens it for writing without
        // emptying it, and the block closes it before the call.
        QFile version(profileFile("version"));
        QVERIFY(version.open(QIODevice::Append));
        QVERIFY(version.setFileTime(
            QDateTime(QDate(2020, 1, 1), QTime(0, 0)), QFileDevice::FileModificationTime));
    }

    ProfileManager::initConfigDir();
    BoxWatcher boxes;
    m_manager.updateCurrentProfile();

    // Compares contents only, so the new time of the version file does not count as a difference.
    QCOMPARE(snapshot(m_config), before);
    // The version file is written again.
    QVERIFY(QFileInfo(profileFile("version")).lastModified().date().year() > 2020);
    QVERIFY(boxes.titles.isEmpty());
}

// A version file that cannot be written keeps the last one: an empty file
// would read as a profile of unknown version at the next start.
void ProfileManagerTest::versionFileOnFullDisk()
{
    QVERIFY(writeBytes(profileFile("version"), "1.17.14"));
    // The spy must be connected before the failing write, since it records only signals sent after
    // it was made.
    QSignalSpy reported(Kv::SaveFailure::instance(), &Kv::SaveFailure::reported);
    {
        // The object is held just around the call, so the checks below and later cases run without
        // it.
        DiskFull full;
        m_manager.updateCurrentProfile();
    }
    QCOMPARE(readBytes(profileFile("version")), QByteArray("1.17.14"));
    QCOMPARE(reported.count(), 1);
    // The signal's first argument is the path of the file that could not be saved.
    QCOMPARE(reported.at(0).at(0).toString(), profileFile("version"));
    // Nothing half-written is left beside it.
    QCOMPARE(QDir(m_profile).entryList({ QStringLiteral("version*") }, QDir::Files),
        QStringList { QStringLiteral("version") });
    // Closed so that it does not stay on screen into later cases, some of which go through the
    // top-level widgets and count visible boxes.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("saveFailureMessage"))
            widget->close();
    }
}

void ProfileManagerTest::lostProfilesFileKeepsData()
{
    // The database still had the template's empty history, so this makes exactly the one row
    // counted below.
    addHistoryRow(profileFile("browsedata.db"));
    QVERIFY(writeBytes(profileFile("bookmarks.json"), "{\"mine\": true}"));
    // Only the list of profiles is lost, not the profile. If this were taken for a first start,
    // the templates would be copied over the person's database and bookmarks.
    QVERIFY(QFile::remove(m_profiles + QStringLiteral("/profiles.ini")));

    ProfileManager::initConfigDir();

    QCOMPARE(
        readBytes(m_profiles + QStringLiteral("/profiles.ini")), readBytes(":/data/profiles.ini"));
    QCOMPARE(historyRows(profileFile("browsedata.db")), 1);
    QCOMPARE(readBytes(profileFile("bookmarks.json")), QByteArray("{\"mine\": true}"));
}

// Puts data into the profile that a reset has to save, and clears earlier backups.
void ProfileManagerTest::prepareProfileData()
{
    // Old backups have to go, or the next reset would find "browsedata-backup.db" taken and use a
    // numbered name, which the exact paths in the cases would not match.
    for (const QString &name :
        QDir(m_profile).entryList({ QStringLiteral("*-backup*") }, QDir::Files))
        QFile::remove(profileFile(name));
    // Session backups are named "backup-1.18.0.dat" and lie in this folder, out of reach of the
    // pattern above, so the folder is emptied by making it again.
    QDir(profileFile("sessions")).removeRecursively();
    QDir(m_profile).mkdir(QStringLiteral("sessions"));

    if (!QFileInfo::exists(profileFile("browsedata.db")))
        QFile::copy(QStringLiteral(":/data/browsedata.db"), profileFile("browsedata.db"));
    // A file copied out of the Qt resources is read-only, and the row added next needs write
    // access.
    QFile::setPermissions(profileFile("browsedata.db"), QFile::ReadOwner | QFile::WriteOwner);
    // A row is added only to an empty history, so a history of 0 or 1 rows ends with exactly 1,
    // the number the cases compare with.
    if (historyRows(profileFile("browsedata.db")) == 0)
        addHistoryRow(profileFile("browsedata.db"));
    // Written anew each time, because a reset in an earlier case has moved these files away.
    QVERIFY(writeBytes(profileFile("settings.ini"), "[Web-Settings]\nDoNotTrack=true\n"));
    QVERIFY(writeBytes(profileFile("session.dat"), "session bytes"));
}

void ProfileManagerTest::versionCheck_data()
{
    QTest::addColumn<QByteArray>("version"); // a null array: no version file
    QTest::addColumn<QString>("sessionBackup"); // empty: no reset
    QTest::addColumn<bool>("unparsable");

    QTest::newRow("same version") << QByteArray("1.17.14") << "" << false;
    QTest::newRow("same version with line break") << QByteArray("1.17.14\n") << "" << false;
    // An older profile is taken over with its data; only its version file changes.
    QTest::newRow("older") << QByteArray("1.16.0") << "" << false;
    // Only a version above the running one causes a reset, and the session's backup carries the
    // version read from the file.
    QTest::newRow("newer") << QByteArray("1.18.0") << "backup-1.18.0.dat" << false;
    QTest::newRow("newer major") << QByteArray("2.0.0") << "backup-2.0.0.dat" << false;
    // The suffix does not count in the comparison: "1.17.14-rc2" is treated as 1.17.14.
    QTest::newRow("suffix of this version") << QByteArray("1.17.14-rc2") << "" << false;
    // The text of the file never becomes a path; only the version read from it.
    QTest::newRow("newer with a path after it")
        << QByteArray("9.0.0/../../../evil") << "backup-9.0.0.dat" << false;
    // An empty array is not a null one, so the case writes a file of zero bytes and does not
    // remove it.
    QTest::newRow("empty") << QByteArray("") << "" << true;
    QTest::newRow("unparsable") << QByteArray("garbage") << "" << true;
    // The bytes include NULs, at which a plain C string would end, so the length is passed. sizeof
    // also counts the closing NUL, hence 11 - 1 = 10 bytes.
    const char junk[] = "\x00\xff\x13\x37\xfe\x00junk";
    QTest::newRow("binary junk") << QByteArray(junk, sizeof junk - 1) << "" << true;
    QTest::newRow("huge") << QByteArray(4 * 1024 * 1024, 'x') << "" << true;
}

void ProfileManagerTest::versionCheck()
{
    QFETCH(QByteArray, version);
    QFETCH(QString, sessionBackup);
    QFETCH(bool, unparsable);
    const bool reset = !sessionBackup.isEmpty();

    prepareProfileData();
    if (version.isNull())
        QFile::remove(profileFile("version"));
    else
        QVERIFY(writeBytes(profileFile("version"), version));
    // An expected message must be announced before the call; if it does not come, Qt Test fails
    // the case.
    if (unparsable)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("names no version"));

    BoxWatcher boxes;
    m_manager.updateCurrentProfile();

    // Whatever the file said before, it names the running version afterwards.
    QCOMPARE(readBytes(profileFile("version")), QByteArray("1.17.14"));
    // Files without a readable version take this way too: they cause a warning, but no data is
    // moved.
    if (!reset) {
        QVERIFY(boxes.titles.isEmpty());
        QCOMPARE(historyRows(profileFile("browsedata.db")), 1);
        QVERIFY(QFileInfo::exists(profileFile("settings.ini")));
        QVERIFY(QFileInfo::exists(profileFile("session.dat")));
        QVERIFY(!QFileInfo::exists(profileFile("browsedata-backup.db")));
        return;
    }

    const QString databaseBackup = profileFile("browsedata-backup.db");
    QCOMPARE(boxes.titles, QStringList { s_resetTitle });
    QCOMPARE(boxes.texts, QStringList { s_resetText.arg(databaseBackup) });
    // The single row went into the backup, and the database in use is a fresh one with 0 rows. The
    // two counts together show that the data was moved and not merely copied.
    QCOMPARE(historyRows(databaseBackup), 1);
    QCOMPARE(historyRows(profileFile("browsedata.db")), 0);
    QCOMPARE(modeOf(profileFile("browsedata.db")), 0600);
    QVERIFY(!QFileInfo::exists(profileFile("settings.ini")));
    QCOMPARE(readBytes(profileFile("settings-backup.ini")),
        QByteArray("[Web-Settings]\nDoNotTrack=true\n"));
    QVERIFY(!QFileInfo::exists(profileFile("session.dat")));
    // The whole list is compared, so a second backup or one under another name would fail too.
    QCOMPARE(QDir(profileFile("sessions")).entryList(QDir::Files), QStringList { sessionBackup });
    QCOMPARE(readBytes(profileFile("sessions/") + sessionBackup), QByteArray("session bytes"));
}

// A lost version file says nothing about the profile's age, so it must not be treated like a newer
// version: the data stays, and only the version file is written again.
void ProfileManagerTest::lostVersionFileKeepsData()
{
    prepareProfileData();
    QVERIFY(QFile::remove(profileFile("version")));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("version file is lost; keeping its data"));
    BoxWatcher boxes;
    m_manager.updateCurrentProfile();

    QCOMPARE(readBytes(profileFile("version")), QByteArray("1.17.14"));
    QVERIFY(boxes.titles.isEmpty());
    QCOMPARE(historyRows(profileFile("browsedata.db")), 1);
    QCOMPARE(readBytes(profileFile("settings.ini")), QByteArray("[Web-Settings]\nDoNotTrack=true\n"));
    QCOMPARE(readBytes(profileFile("session.dat")), QByteArray("session bytes"));
    QVERIFY(!QFileInfo::exists(profileFile("browsedata-backup.db")));
    QVERIFY(QDir(profileFile("sessions")).isEmpty());
}

void ProfileManagerTest::repeatedResetNumbersBackups()
{
    prepareProfileData();
    BoxWatcher boxes;
    for (int round = 0; round < 3; ++round) {
        // Each reset moves the database, settings and session away, so the later rounds need new
        // ones. Round 0 uses those of prepareProfileData().
        if (round > 0) {
            addHistoryRow(profileFile("browsedata.db"));
            QVERIFY(writeBytes(profileFile("settings.ini"), "round"));
            QVERIFY(writeBytes(profileFile("session.dat"), "round"));
        }
        // Has to be written in each round, because updateCurrentProfile() leaves the running
        // version in the file and would find nothing to reset the next time.
        QVERIFY(writeBytes(profileFile("version"), "1.18.0"));
        m_manager.updateCurrentProfile();
    }

    QCOMPARE(boxes.texts,
        (QStringList { s_resetText.arg(profileFile("browsedata-backup.db")),
            s_resetText.arg(profileFile("browsedata-backup(1).db")),
            s_resetText.arg(profileFile("browsedata-backup(2).db")) }));
    // The first backups are kept.
    QCOMPARE(readBytes(profileFile("settings-backup.ini")),
        QByteArray("[Web-Settings]\nDoNotTrack=true\n"));
    QCOMPARE(readBytes(profileFile("settings-backup(1).ini")), QByteArray("round"));
    QVERIFY(QFileInfo::exists(profileFile("settings-backup(2).ini")));
    // Sorted by name, "(" comes before ".", which puts the unnumbered first backup last.
    QCOMPARE(QDir(profileFile("sessions")).entryList(QDir::Files, QDir::Name),
        (QStringList { "backup-1.18.0(1).dat", "backup-1.18.0(2).dat", "backup-1.18.0.dat" }));
    // The database was fresh after round 0 and got one row in round 1, so the second backup holds
    // one row.
    QCOMPARE(historyRows(profileFile("browsedata-backup(1).db")), 1);
}

void ProfileManagerTest::resetWithoutDatabase()
{
    prepareProfileData();
    QVERIFY(QFile::remove(profileFile("browsedata.db")));

    BoxWatcher boxes;
    // Called directly, without the version check. With no database to save, the settings and the
    // session are left where they are and no box appears; only the database is filled in from the
    // template.
    m_manager.copyDataToProfile();

    QVERIFY(boxes.titles.isEmpty());
    QCOMPARE(historyRows(profileFile("browsedata.db")), 0);
    QCOMPARE(modeOf(profileFile("browsedata.db")), 0600);
    QVERIFY(QFileInfo::exists(profileFile("settings.ini")));
    QVERIFY(QFileInfo::exists(profileFile("session.dat")));
    QVERIFY(QDir(profileFile("sessions")).isEmpty());
}

void ProfileManagerTest::resetKeepsTheProxy_data()
{
    // The proxy's lines of the settings file, after other settings.
    QTest::addColumn<QByteArray>("proxyLines");
    // What goes out after the reset: "refused", "system" or the proxy.
    QTest::addColumn<QString>("answer");
    // Whether it is refused for lines that did not read.
    QTest::addColumn<bool>("unread");

    // In the file the password stands in quotes, because a bare comma would make a list of it, and
    // its inner quote is escaped. The answer shows it as read: p@ss, w"ord.
    QTest::newRow("manual HTTP proxy")
        << QByteArray("[Proxy-Settings]\nproxyType=3\nhostName=proxy.test\nport=3128\n"
                      "username=me\npassword=\"p@ss, w\\\"ord\"\n")
        << "HTTP \"proxy.test\" port 3128 user \"me\" password \"p@ss, w\"ord\"" << false;
    QTest::newRow("manual SOCKS5 proxy")
        << QByteArray("[Proxy-Settings]\nproxyType=1\nhostName=127.0.0.1\nport=1080\n")
        << "SOCKS5 \"127.0.0.1\" port 1080 user \"\" password \"\"" << false;
    // Gives the same answer as a file without a proxy section, but here the section is there and
    // has to be kept.
    QTest::newRow("system configuration")
        << QByteArray("[Proxy-Settings]\nproxyType=2\n") << "system" << false;
    QTest::newRow("no proxy") << QByteArray() << "system" << false;
    // Every line reads, so no line counts as unread; the space in the host name alone makes the
    // proxy unusable.
    QTest::newRow("refused: a host the engine cannot use")
        << QByteArray("[Proxy-Settings]\nproxyType=3\nhostName=my proxy\nport=3128\n") << "refused"
        << false;
    // The quote is never closed. The host and port still read, but without a type it is not known
    // how to use them.
    QTest::newRow("refused: its type line does not read")
        << QByteArray("[Proxy-Settings]\nproxyType=\"3\nhostName=proxy.test\nport=3128\n")
        << "refused" << true;
    // The remaining lines make a complete HTTP proxy. The recorded unread lines alone cause the
    // refusal, which must outlast the start that found them.
    QTest::newRow("refused: lines an earlier start kept")
        << QByteArray("[Proxy-Settings]\nproxyType=3\nhostName=proxy.test\nport=3128\n"
                      "unreadLines=8: [Proxy-Setings], 9: proxyType=2\n")
        << "refused" << true;
    // Read from the file, not copied from its section: the section that
    // reads is here a usable proxy, or none at all.
    QTest::newRow("refused: a section near the proxy's") << QByteArray(
        "[Proxy-Settings]\nproxyType=3\nhostName=proxy.test\nport=3128\n"
        "[Proxy-Setings]\nproxyType=2\n") << "refused" << true;
    // In an INI file a backslash inside a key separates groups, and keys under [General] get no
    // prefix. These lines therefore yield the same keys as a [Proxy-Settings] section, although no
    // such section is there.
    QTest::newRow("refused: its keys in the general section") << QByteArray(
        "[General]\nProxy-Settings\\proxyType=3\nProxy-Settings\\hostName=proxy.test\n"
        "Proxy-Settings\\port=3128\n") << "refused" << true;
    QTest::newRow("refused: its section without a type")
        << QByteArray("[Proxy-Settings]\nhostName=proxy.test\nport=3128\n") << "refused" << true;
}

// A reset moves the settings aside, but the proxy as the launcher read it
// from them stays in force: the launcher of the start that resets and the
// browser of that start and of the later ones go by the same proxy.
void ProfileManagerTest::resetKeepsTheProxy()
{
    QFETCH(QByteArray, proxyLines);
    QFETCH(QString, answer);
    QFETCH(bool, unread);

    prepareProfileData();
    // The proxy's lines come last, so a damaged one cannot affect the web settings before it.
    // Without proxy lines the file holds the web settings alone.
    const QByteArray settings = "[Web-Settings]\nDoNotTrack=true\n\n" + proxyLines;
    QVERIFY(writeBytes(profileFile("settings.ini"), settings));
    // What the launcher read before the browser started.
    const Kv::StoredProxy launcher
        = Kv::StoredProxy::fromValues(Kv::SettingsFileCheck::readableValues(
            profileFile("settings.ini"), Kv::StoredProxy::keys()));
    // The row's expectation is first checked on the untouched file, so that a mismatch after the
    // reset can be blamed on the reset.
    QCOMPARE(StoredProxyRule::answer(launcher), answer);
    QCOMPARE(!launcher.unreadLines().isEmpty(), unread);
    // Far above the running version, so the next check resets the profile.
    QVERIFY(writeBytes(profileFile("version"), "99.0.0"));

    BoxWatcher boxes;
    m_manager.updateCurrentProfile();

    // The rest of the reset as it was.
    QCOMPARE(boxes.titles, QStringList { s_resetTitle });
    QCOMPARE(boxes.texts, QStringList { s_resetText.arg(profileFile("browsedata-backup.db")) });
    // The backup is the old file byte for byte, damaged proxy lines included.
    QCOMPARE(readBytes(profileFile("settings-backup.ini")), settings);
    QCOMPARE(historyRows(profileFile("browsedata-backup.db")), 1);
    QCOMPARE(historyRows(profileFile("browsedata.db")), 0);

    const QString settingsFile = profileFile("settings.ini");
    // Without a proxy there is nothing to carry over, and no new settings file may appear.
    if (proxyLines.isEmpty()) {
        QVERIFY(!QFileInfo::exists(settingsFile));
        return;
    }
    // Two starts in a row, since the first could itself change the settings file; the second goes
    // by what the first left.
    for (int start = 1; start <= 2; ++start) {
        const StoredProxyRule::Start next = StoredProxyRule::start(settingsFile, false, nullptr);
        QVERIFY2(next.broken.isEmpty(), qPrintable(next.broken));
        QCOMPARE(next.launcher, answer);
        QCOMPARE(next.browser, answer);
        const Kv::StoredProxy browser = Kv::StoredProxy::fromSettings();
        // Two refused proxies give the same answer, "refused", whatever the cause, so the reason,
        // the unread lines, the type and the host are compared as well.
        QCOMPARE(browser.unreadLines(), launcher.unreadLines());
        QCOMPARE(browser.refusal(), launcher.refusal());
        QCOMPARE(browser.typeText(), launcher.typeText());
        QCOMPARE(browser.host(), launcher.host());
    }
    // The kept file has to read without problems even where the original did not: the unread lines
    // survive as a record of them, not as damage in the new file.
    const Kv::SettingsFileCheck check = Kv::SettingsFileCheck::checkFile(settingsFile);
    QVERIFY2(check.isReadable(), qPrintable(check.problems.join(QLatin1Char('\n'))));
    // Nothing else of the settings stays.
    for (const QString &key : check.keys())
        QVERIFY2(key.startsWith(QLatin1String("Proxy-Settings/")), qPrintable(key));
    // It may hold a password.
    if (answer != QLatin1String("system"))
        QCOMPARE(modeOf(settingsFile), 0600);
}

// The rule above on generated files: every byte of a proxy's settings file
// taken out, and each of a few bytes that make or break lines put in or in
// its place. What stays of a file a reset sets aside goes by the proxy the
// file went by, to the lines the person is shown.
void ProfileManagerTest::resetKeepsTheProxyOnEveryByteEdit()
{
    const QByteArray original = "[General]\ninstalled=true\n\n[Proxy-Settings]\nproxyType=3\n"
                                "hostName=proxy.test\nport=3128\nusername=me\npassword=\"a,b\"\n";
    // 13 bytes. The original has 112, and each position gets 1 removal, 13 insertions and 13
    // replacements, so with the 13 insertions at the end that makes 112 × 27 + 13 = 3037 edited
    // files.
    const QByteArray bytes = "[]=\"\\;,\n x@\x01\xe9";
    const QStringList keys = Kv::StoredProxy::keys();
    const auto proxyOf = [&keys](const Kv::SettingsFileCheck &check) {
        return Kv::StoredProxy::fromValues(check.values(keys));
    };
    // Returns an empty string if the proxy survives, otherwise the first difference found.
    // Failures are collected, not asserted one by one, so that a single run shows how far a fault
    // reaches.
    const auto verify = [&](const QByteArray &file, const QString &edit) -> QString {
        const Kv::SettingsFileCheck old = Kv::SettingsFileCheck::check(file);
        // What a reset would keep is read back as a settings file of its own, all in memory, which
        // keeps thousands of edits fast.
        const Kv::SettingsFileCheck kept = Kv::SettingsFileCheck::check(old.proxySection());
        const Kv::StoredProxy before = proxyOf(old);
        const Kv::StoredProxy after = proxyOf(kept);
        const QString what = edit + QStringLiteral(": ");
        // Asked first, because comparing answers drawn from a text that does not read would only
        // hide the cause.
        if (!kept.isReadable())
            return what + QStringLiteral("what stays does not read: ") + kept.problems.join(", ");
        if (StoredProxyRule::answer(before) != StoredProxyRule::answer(after))
            return what + StoredProxyRule::answer(before) + QStringLiteral(" becomes ")
                + StoredProxyRule::answer(after);
        // The same answer can still be shown differently, so what the person sees of the proxy is
        // compared in its own right.
        if (StoredProxyRule::shown(StoredProxyRule::pageViewOf(before))
            != StoredProxyRule::shown(StoredProxyRule::pageViewOf(after)))
            return what
                + QStringLiteral("the Proxy page shows %1, then %2")
                      .arg(StoredProxyRule::shown(StoredProxyRule::pageViewOf(before)),
                          StoredProxyRule::shown(StoredProxyRule::pageViewOf(after)));
        if (before.shownUnreadLines() != after.shownUnreadLines())
            return what
                + QStringLiteral("the unread lines %1 become %2")
                      .arg(before.shownUnreadLines().join(QLatin1String(" | ")),
                          after.shownUnreadLines().join(QLatin1String(" | ")));
        return QString();
    };
    // char may be signed, which would make 0xe9 a negative number; through uchar it becomes 233
    // and prints as 0xe9. The width of 2 gives 0x0a for a line break.
    const auto name = [](char byte) {
        return QStringLiteral("0x%1").arg(int(uchar(byte)), 2, 16, QLatin1Char('0'));
    };
    // Read as another text encoding, or not at all.
    QStringList failures { verify("\xef\xbb\xbf" + original, QStringLiteral("a byte-order mark")),
        verify(QTextCodec::codecForName("UTF-16")->fromUnicode(QString::fromLatin1(original)),
            QStringLiteral("in UTF-16")) };
    int refused = 0;
    // Runs one past the last byte so that insertions at the very end are tried; removal and
    // replacement need an existing byte and are guarded for that.
    for (int at = 0; at <= original.size(); ++at) {
        if (at < original.size()) {
            failures << verify(
                QByteArray(original).remove(at, 1), QStringLiteral("byte %1 taken out").arg(at));
        }
        for (const char byte : bytes) {
            failures << verify(QByteArray(original).insert(at, byte),
                QStringLiteral("%1 put in at byte %2").arg(name(byte)).arg(at));
            if (at < original.size()) {
                QByteArray replaced = original;
                replaced[at] = byte;
                failures << verify(
                    replaced, QStringLiteral("byte %1 made %2").arg(at).arg(name(byte)));
                // Counts the edits that leave the proxy in doubt, for the check at the end.
                refused += Kv::SettingsFileCheck::check(replaced).isProxyInDoubt();
            }
        }
    }
    // Passing edits gave empty strings; what is left are the failures, of which the first 20 are
    // shown.
    failures.removeAll(QString());
    QVERIFY2(failures.isEmpty(), qPrintable(failures.mid(0, 20).join(QLatin1Char('\n'))));
    // The edits reach the proxy's doubt, not only the values that read.
    QVERIFY(refused > 0);
}

// A disk too full for the proxy's settings: the settings stay as they were,
// the proxy with them, and the person is told.
void ProfileManagerTest::resetOnFullDiskKeepsTheSettings()
{
    prepareProfileData();
    const QByteArray settings = "[Web-Settings]\nDoNotTrack=true\n\n[Proxy-Settings]\nproxyType=3\n"
                                "hostName=proxy.test\nport=3128\n";
    QVERIFY(writeBytes(profileFile("settings.ini"), settings));
    QVERIFY(writeBytes(profileFile("version"), "99.0.0"));
    QSignalSpy reported(Kv::SaveFailure::instance(), &Kv::SaveFailure::reported);

    BoxWatcher boxes;
    // Something in the reset tries to copy a file and warns that it cannot; without this warning
    // the case fails.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot copy"));
    {
        DiskFull full;
        m_manager.updateCurrentProfile();
    }

    // The settings are neither moved nor cut short, and no backup of them exists. Moving them
    // first and then failing to write the proxy would leave the next start without its proxy.
    QCOMPARE(readBytes(profileFile("settings.ini")), settings);
    QVERIFY(!QFileInfo::exists(profileFile("settings-backup.ini")));
    // More than one file may fail on a full disk, so the number is left open; the first report
    // must name the settings.
    QVERIFY(!reported.isEmpty());
    QCOMPARE(reported.at(0).at(0).toString(), profileFile("settings.ini"));
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("saveFailureMessage"))
            widget->close();
    }
}

void ProfileManagerTest::damagedDatabase_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("junk") << QByteArray(4096, 'j');
    // SQLite itself accepts a file of zero bytes as a valid empty database, so a plain open
    // succeeds. It has no tables, though, and has to be treated as damaged.
    QTest::newRow("empty") << QByteArray("");
}

void ProfileManagerTest::damagedDatabase()
{
    QFETCH(QByteArray, bytes);
    // Nothing changes the file under the index build of the last connection.
    ProfileManager::stopHistoryIndexBuild();
    QVERIFY(writeBytes(profileFile("browsedata.db"), bytes));
    // Removed so that the file compared below can only come from this run.
    QFile::remove(profileFile("browsedata-damaged.db"));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("browsedata.db.* cannot be read"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be read. It was kept as"));
    m_manager.connectDatabase();

    // The file is kept aside for the user to rescue, and a fresh database
    // from the template is in use.
    QCOMPARE(readBytes(profileFile("browsedata-damaged.db")), bytes);
    QCOMPARE(modeOf(profileFile("browsedata.db")), 0600);
    // Asks through the application's own connection, which shows that the fresh database is in use
    // and not merely on disk.
    QSqlQuery query(Kv::SqlDatabase::instance()->database());
    QVERIFY(query.exec(QStringLiteral("SELECT COUNT(*) FROM history")) && query.next());
    QCOMPARE(query.value(0).toInt(), 0);

    // Said once, without stopping the start.
    int boxes = 0;
    // The box does not block, so it is still open after the call and is found here. Closing it
    // keeps the next row's count at 1.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible()) {
            ++boxes;
            QVERIFY(box->text().contains(profileFile("browsedata-damaged.db")));
            QVERIFY(!box->isModal());
            box->close();
        }
    }
    QCOMPARE(boxes, 1);
}

void ProfileManagerTest::damagedDatabaseKeepsWhatReads_data()
{
    QTest::addColumn<bool>("cutShort");
    QTest::addColumn<bool>("rootLost");
    QTest::newRow("cut short") << true << false;
    QTest::newRow("one page overwritten") << false << false;
    QTest::newRow("the table's root overwritten") << false << true;
}

// Ids of the rows of a table that read one by one from a damaged file.
static QSet<qint64> readableIds(const QString &databaseFile, const QString &table, qint64 upTo)
{
    // Each id is looked up on its own, which reads only the pages on the way to that row. A scan
    // of the whole table would stop at the first lost page and miss the readable rows after it.
    QSet<qint64> ids;
    {
        QSqlDatabase db
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("oracle"));
        db.setDatabaseName(databaseFile);
        // Read-only, so that looking at the damaged file cannot change it before the rescue is
        // tried.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            // With this on, SQLite goes on past some damage for which it would otherwise refuse
            // the whole file, such as a file shorter than its header says.
            QSqlQuery(db).exec(QStringLiteral("PRAGMA writable_schema = ON"));
            QSqlQuery query(db);
            // A table name cannot be bound as a value and goes into the text; the id is bound, so
            // one prepared statement serves all lookups.
            query.prepare(QStringLiteral("SELECT rowid FROM %1 WHERE rowid = ?").arg(table));
            for (qint64 id = 1; id <= upTo; ++id) {
                query.addBindValue(id);
                // A failed lookup just leaves the id out, and the loop goes on to the next one.
                if (query.exec() && query.next())
                    ids.insert(id);
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("oracle"));
    return ids;
}

void ProfileManagerTest::damagedDatabaseKeepsWhatReads()
{
    QFETCH(bool, cutShort);
    QFETCH(bool, rootLost);
    const QString file = profileFile("browsedata.db");
    // The text index of the database in use is built on a worker, whose
    // connection would make the file again once it is gone.
    QThreadPool::globalInstance()->waitForDone();
    QFile::remove(file);
    QFile::remove(profileFile("browsedata-damaged.db"));
    QVERIFY(QFile::copy(QStringLiteral(":/data/browsedata.db"), file));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);

    // Three logins, then enough history for many pages; one of the history
    // pages in the middle is lost.
    const int historyCount = 300;
    qint64 lostPage = 0;
    qint64 pageSize = 0;
    {
        QSqlDatabase db
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
        db.setDatabaseName(file);
        QVERIFY(db.open());
        QSqlQuery query(db);
        for (int i = 1; i <= 3; ++i) {
            QVERIFY(query.exec(QStringLiteral("INSERT INTO autofill (server, username, password, "
                                              "data, last_used) VALUES ('site%1.test', 'user%1', "
                                              "'secret%1', '', 0)")
                                   .arg(i)));
        }
        // One transaction for all rows; otherwise each of the 300 inserts would be committed to
        // disk by itself.
        db.transaction();
        // The ids are given explicitly as 1 to 300, the range that readableIds() tries later.
        query.prepare(QStringLiteral(
            "INSERT INTO history (id, title, count, date, url) VALUES (?, ?, 1, ?, ?)"));
        for (int i = 1; i <= historyCount; ++i) {
            query.addBindValue(i);
            // The padding makes the table large: 300 × 150 is 45,000 characters of titles alone,
            // enough to spread it over the more than 10 leaf pages required below.
            query.addBindValue(QString(QStringLiteral("Page %1 ").arg(i) + QString(150, QLatin1Char('t'))));
            query.addBindValue(i);
            query.addBindValue(QStringLiteral("http://site.test/%1").arg(i));
            QVERIFY(query.exec());
        }
        QVERIFY(db.commit());
        // dbstat lists the pages of each table; the leaf pages of a table hold its rows. This
        // needs an SQLite built with dbstat, and the case fails here without it.
        QVERIFY(query.exec(QStringLiteral("SELECT pageno FROM dbstat WHERE name = 'history' "
                                          "AND pagetype = 'leaf' ORDER BY pageno")));
        QList<qint64> leaves;
        while (query.next())
            leaves << query.value(0).toLongLong();
        QVERIFY(leaves.size() > 10);
        // With 15 leaves, for example, this is the one at index 7, so there are readable rows on
        // both sides of it.
        lostPage = leaves.at(leaves.size() / 2);
        // Every lookup starts at the root page, so losing it puts all rows out of reach although
        // the leaves are whole.
        if (rootLost) {
            QVERIFY(query.exec(
                QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'history'")));
            QVERIFY(query.next());
            lostPage = query.value(0).toLongLong();
        }
        QVERIFY(query.exec(QStringLiteral("PRAGMA page_size")) && query.next());
        pageSize = query.value(0).toLongLong();
        // The statement is ended before closing, so that nothing holds the file when its bytes are
        // changed directly.
        query.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));

    QFile damaged(file);
    QVERIFY(damaged.open(QIODevice::ReadWrite));
    // Pages are numbered from 1, so page p starts at (p - 1) × pageSize: page 5 of 4096-byte pages
    // starts at 16384. Cutting there loses that page and all after it, while overwriting loses the
    // one page and keeps the length.
    if (cutShort) {
        QVERIFY(damaged.resize((lostPage - 1) * pageSize));
    } else {
        QVERIFY(damaged.seek((lostPage - 1) * pageSize));
        damaged.write(QByteArray(int(pageSize), '\xee'));
    }
    damaged.close();

    // The test's own reading of the damaged file sets the expectation, since which rows a page
    // holds depends on the layout SQLite chose.
    const QSet<qint64> readable = readableIds(file, QStringLiteral("history"), historyCount);
    // A check of the set-up: no history may read with the root lost, and some of it must
    // otherwise.
    QCOMPARE(readable.isEmpty(), rootLost);
    QVERIFY(readable.size() < historyCount);
    // The damage has to miss the logins, or the 3 rescued ones expected below could not be there.
    QCOMPARE(readableIds(file, QStringLiteral("autofill"), 3).size(), 3);

    if (!cutShort) {
        // A page lost inside the file shows only when it is read, not at
        // start: the rescue on its own.
        const QString fresh = profileFile("fresh.db");
        QFile::remove(fresh);
        QVERIFY(QFile::copy(QStringLiteral(":/data/browsedata.db"), fresh));
        QFile::setPermissions(fresh, QFile::ReadOwner | QFile::WriteOwner);
        {
            QSqlDatabase db
                = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fresh"));
            db.setDatabaseName(fresh);
            QVERIFY(db.open());
            // Copies into an open database what still reads in the damaged file, and reports each
            // table with its number of rows, logins first.
            const Kv::DatabaseRescue::Counts counts = Kv::DatabaseRescue::carryOver(file, db);
            QCOMPARE(counts.value(0), qMakePair(QStringLiteral("autofill"), 3));
            if (!rootLost)
                QCOMPARE(counts.value(1), qMakePair(QStringLiteral("history"), readable.size()));
            // A table of which nothing could be carried over is left out of the counts, so with
            // the root lost only the logins are listed.
            QCOMPARE(counts.size(), rootLost ? 1 : 2);
            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral("SELECT id FROM history")));
            QSet<qint64> carried;
            while (query.next())
                carried.insert(query.value(0).toLongLong());
            // Compares the ids themselves, because the right number of rows could still be the
            // wrong rows.
            QCOMPARE(carried, readable);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fresh"));
        return;
    }

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("browsedata.db.* cannot be read"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be read. It was kept as"));
    // Reached only by the file cut short, whose damage already shows when it is opened.
    m_manager.connectDatabase();

    // Every row that still read is in the database in use, and nothing else.
    QSqlQuery query(Kv::SqlDatabase::instance()->database());
    QVERIFY(query.exec(QStringLiteral("SELECT id FROM history")));
    QSet<qint64> carried;
    while (query.next())
        carried.insert(query.value(0).toLongLong());
    QCOMPARE(carried, readable);
    QVERIFY(query.exec(QStringLiteral("SELECT username, password FROM autofill ORDER BY id")));
    for (int i = 1; i <= 3; ++i) {
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), QStringLiteral("user%1").arg(i));
        QCOMPARE(query.value(1).toString(), QStringLiteral("secret%1").arg(i));
    }
    // The carried history is found by the address-bar's text index too.
    QVERIFY(query.exec(QStringLiteral(
        "SELECT COUNT(*) FROM history_text WHERE history_text MATCH '\"site.test\"'")));
    QVERIFY(query.next());
    // Each address written above contains "site.test", so the index has to find as many rows as
    // were carried over.
    QCOMPARE(query.value(0).toInt(), readable.size());

    // The message says what was carried over.
    int boxes = 0;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible()) {
            ++boxes;
            // The message gives the real counts, so the expected text is built from the number of
            // rows the test could read itself.
            QVERIFY2(box->text().contains(QStringLiteral("3 saved logins, %1 history entries")
                                              .arg(readable.size())),
                qPrintable(box->text()));
            box->close();
        }
    }
    QCOMPARE(boxes, 1);
}

void ProfileManagerTest::missingDatabase()
{
    // An index build still at work would be using a database whose file is about to be removed.
    ProfileManager::stopHistoryIndexBuild();
    QVERIFY(QFile::remove(profileFile("browsedata.db")));

    // Given as a plain string, the message has to match in full, unlike the regular expressions
    // used elsewhere.
    QTest::ignoreMessage(
        QtWarningMsg, "Cannot find SQLite database file! Copying and using the defaults!");
    m_manager.connectDatabase();

    QCOMPARE(modeOf(profileFile("browsedata.db")), 0600);
    QSqlDatabase db = Kv::SqlDatabase::instance()->database();
    QVERIFY(db.isOpen());
    // The new database takes the place of the default connection, so code that asks Qt for a
    // database without naming one still reaches it.
    QCOMPARE(db.connectionName(), QString::fromLatin1(QSqlDatabase::defaultConnection));
    QSqlQuery query(db);
    QVERIFY(query.exec(QStringLiteral("SELECT COUNT(*) FROM history")) && query.next());
    QCOMPARE(query.value(0).toInt(), 0);
}

void ProfileManagerTest::olderDatabaseGetsHistoryIndexes()
{
    const QStringList added = { QStringLiteral("historyRecent"), QStringLiteral("historyCount"),
        QStringLiteral("historyUrlNoCase") };
    // Also lists indexes that SQLite makes for itself, so callers look for the names they need and
    // do not compare the whole list.
    const auto indexesOf = [](QSqlDatabase db) {
        QStringList names;
        QSqlQuery query(db);
        query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"));
        while (query.next())
            names << query.value(0).toString();
        return names;
    };

    // A database as profiles made before these indexes have it.
    ProfileManager::stopHistoryIndexBuild();
    addHistoryRow(profileFile("browsedata.db"));
    // Counted here and compared after connecting, because earlier cases decide how many rows there
    // are.
    const int rows = historyRows(profileFile("browsedata.db"));
    // The application's connection is closed first, so that no lock of its own stands in the way
    // of dropping the indexes through another one.
    QSqlDatabase::database().close();
    {
        QSqlDatabase old = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
        old.setDatabaseName(profileFile("browsedata.db"));
        QVERIFY(old.open());
        QSqlQuery query(old);
        for (const QString &name : added)
            QVERIFY2(query.exec(QStringLiteral("DROP INDEX IF EXISTS ") + name),
                qPrintable(query.lastError().text()));
        // Makes sure the indexes are really gone; otherwise the case would pass without
        // connectDatabase() adding anything.
        for (const QString &name : added)
            QVERIFY(!indexesOf(old).contains(name));
        old.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("old"));

    m_manager.connectDatabase();

    QSqlDatabase db = Kv::SqlDatabase::instance()->database();
    QVERIFY(db.isOpen());
    const QStringList indexes = indexesOf(db);
    for (const QString &name : added)
        QVERIFY2(indexes.contains(name), qPrintable(name));
    QCOMPARE(historyRows(profileFile("browsedata.db")), rows);

    // Empties the history for perThreadConnections, which expects to count 0 rows.
    QSqlQuery clear(db);
    QVERIFY2(clear.exec(QStringLiteral("DELETE FROM history")), qPrintable(clear.lastError().text()));
}

void ProfileManagerTest::createAndListProfiles()
{
    // createProfile() gives 0 on success, -1 if the profile exists and -2 for a name it refuses.
    QCOMPARE(ProfileManager::createProfile(QStringLiteral("Work")), 0);
    const QString work = m_profiles + QStringLiteral("/Work");
    QCOMPARE(modeOf(work), 0700);
    QCOMPARE(readBytes(work + QStringLiteral("/browsedata.db")), readBytes(":/data/browsedata.db"));
    QCOMPARE(modeOf(work + QStringLiteral("/browsedata.db")), 0600);
    QCOMPARE(
        readBytes(work + QStringLiteral("/bookmarks.json")), readBytes(":/data/bookmarks.json"));
    QCOMPARE(modeOf(work + QStringLiteral("/bookmarks.json")), 0600);
    QCOMPARE(readBytes(work + QStringLiteral("/version")), QByteArray("1.17.14"));
    QCOMPARE(modeOf(work + QStringLiteral("/version")), 0600);
    QVERIFY(!QFileInfo::exists(work + QStringLiteral("/settings.ini")));

    // Marks the profile as used, so that the second creation is seen to leave its files alone.
    QVERIFY(writeBytes(work + QStringLiteral("/bookmarks.json"), "mine"));
    QCOMPARE(ProfileManager::createProfile(QStringLiteral("Work")), -1);
    QCOMPARE(readBytes(work + QStringLiteral("/bookmarks.json")), QByteArray("mine"));

    QCOMPARE(ProfileManager::createProfile(QStringLiteral("alpha")), 0);
    // Sorted without regard to case: by character codes "Work" would come first, since "W" is 0x57
    // and "a" is 0x61.
    QCOMPARE(ProfileManager::availableProfiles(), (QStringList { "alpha", "default", "Work" }));

    QVERIFY(ProfileManager::removeProfile(QStringLiteral("alpha")));
    QVERIFY(!QFileInfo::exists(m_profiles + QStringLiteral("/alpha")));
    // Removing a profile that is no longer there reports failure. "Work" is kept, and
    // startingProfile goes on to name it.
    QVERIFY(!ProfileManager::removeProfile(QStringLiteral("alpha")));
    QCOMPARE(ProfileManager::availableProfiles(), (QStringList { "default", "Work" }));
}

void ProfileManagerTest::invalidProfileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("parent") << "..";
    // Joined to the profiles folder, this would end up as "outside" directly in the configuration
    // folder, where the entry list compared below would show it.
    QTest::newRow("parent path") << "../outside";
    QTest::newRow("current") << ".";
    // An existing folder, so a removal that accepted the name would really delete it; the last
    // check of the case looks for that.
    QTest::newRow("sub-folder") << "default/sessions";
    // Joined to the profiles folder, an empty name gives that folder itself, and removing it would
    // take all profiles along.
    QTest::newRow("empty") << "";
}

void ProfileManagerTest::invalidProfileNames()
{
    QFETCH(QString, name);
    const QMap<QString, QByteArray> before = snapshot(m_config);
    // The snapshot sees only files, so a folder made by mistake has to show in this list.
    const QStringList configEntries = QDir(m_config).entryList();

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Refusing to create the profile"));
    QCOMPARE(ProfileManager::createProfile(name), -2);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Refusing to remove the profile"));
    QVERIFY(!ProfileManager::removeProfile(name));

    QCOMPARE(snapshot(m_config), before);
    QCOMPARE(QDir(m_config).entryList(), configEntries);
    QVERIFY(QFileInfo(m_profiles + QStringLiteral("/default/sessions")).isDir());
}

void ProfileManagerTest::startingProfile()
{
    const QString profilesFile = m_profiles + QStringLiteral("/profiles.ini");
    QCOMPARE(ProfileManager::startingProfile(), QStringLiteral("default"));

    ProfileManager::setStartingProfile(QStringLiteral("Work"));
    QCOMPARE(ProfileManager::startingProfile(), QStringLiteral("Work"));
    // Read from the file through a separate settings object, so that a value held only in memory
    // would not pass.
    QCOMPARE(QSettings(profilesFile, QSettings::IniFormat)
                 .value(QStringLiteral("Profiles/startProfile"))
                 .toString(),
        QStringLiteral("Work"));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Refusing to start with the profile"));
    ProfileManager::setStartingProfile(QStringLiteral("../Work"));
    // A refused name leaves the earlier choice in force.
    QCOMPARE(ProfileManager::startingProfile(), QStringLiteral("Work"));

    // Written straight into the file, past the check in setStartingProfile(), so the name has to
    // be checked on reading as well.
    QVERIFY(writeBytes(profilesFile, "[Profiles]\nstartProfile=\"../../elsewhere\"\n"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("is not a plain folder name"));
    QCOMPARE(ProfileManager::startingProfile(), QStringLiteral("default"));

    // A damaged value is never built: a text list claiming 1.6 billion entries.
    QVERIFY(writeBytes(profilesFile,
        QByteArray("[Profiles]\nstartProfile=@Variant(\0\0\0\x0b\x60\0\0\0)\n", 43)));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("line 2: a stored value"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("names no start profile"));
    QCOMPARE(ProfileManager::startingProfile(), QStringLiteral("default"));
}

void ProfileManagerTest::perThreadConnections()
{
    // Filled in by a worker thread and read by the test only after wait() has returned, so it
    // needs no lock. The initial values fail the checks below if the worker gets no database.
    struct Seen
    {
        QString first;
        QString second;
        bool open = false;
        int rows = -1;
    };
    auto work = [](Seen *seen) {
        // Qt allows a connection to be used only in the thread that made it, so each worker has to
        // ask for its own.
        QSqlDatabase db = Kv::SqlDatabase::instance()->database();
        seen->first = db.connectionName();
        seen->open = db.isOpen();
        QSqlQuery query(db);
        if (query.exec(QStringLiteral("SELECT COUNT(*) FROM history")) && query.next())
            seen->rows = query.value(0).toInt();
        // Asking again in the same thread must give the same connection, not open another one.
        seen->second = Kv::SqlDatabase::instance()->database().connectionName();
    };

    Seen a;
    Seen b;
    std::unique_ptr<QThread> threadA(QThread::create(work, &a));
    std::unique_ptr<QThread> threadB(QThread::create(work, &b));
    // Both are started before either is waited for, so their requests for a connection can
    // overlap.
    threadA->start();
    threadB->start();
    QVERIFY(threadA->wait(10000));
    QVERIFY(threadB->wait(10000));
    // The ended threads are deleted before the next is made, which frees their addresses for
    // reuse. A connection name taken from the address alone could then come up twice.
    threadA.reset();
    threadB.reset();

    // A later thread (often at the address of an ended one) gets a name of its own.
    Seen c;
    std::unique_ptr<QThread> threadC(QThread::create(work, &c));
    threadC->start();
    QVERIFY(threadC->wait(10000));

    // The main thread still has the default connection after the workers have come and gone.
    QCOMPARE(Kv::SqlDatabase::instance()->database().connectionName(),
        QString::fromLatin1(QSqlDatabase::defaultConnection));
    for (const Seen *seen : { &a, &b, &c }) {
        QVERIFY(!seen->first.isEmpty());
        QCOMPARE(seen->second, seen->first);
        QVERIFY(seen->first != QLatin1String(QSqlDatabase::defaultConnection));
        QVERIFY(seen->open);
        QCOMPARE(seen->rows, 0);
        // The connection went with its thread.
        QVERIFY(!QSqlDatabase::contains(seen->first));
    }
    // A set drops duplicates, so a size of 3 means that all three names differ.
    QCOMPARE(QSet<QString>({ a.first, b.first, c.first }).size(), 3);
}

KV_TEST_MAIN(ProfileManagerTest)
#include "tst_profilemanager.moc"
