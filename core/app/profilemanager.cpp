#include "app/profilemanager.h"

#include "app/application.h"
#include "app/databaserescue.h"
#include "app/datapaths.h"
#include "app/profilesfile.h"
#include "app/savefailure.h"
#include "app/settingsfilecheck.h"
#include "app/sqldatabase.h"
#include "app/startprofile.h"
#include "app/startupbox.h"
#include "history/historytextindex.h"
#include "utils/plaintext.h"
#include "utils/updater.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QMutex>
#include <QScopeGuard>
#include <QThreadPool>
#include <QWaitCondition>

Q_LOGGING_CATEGORY(lcProfiles, "kelvra.profiles")

namespace Kv {

namespace {

const QString s_databaseTemplate = QStringLiteral(":/data/browsedata.db");
const QString s_profilesTemplate = QStringLiteral(":/data/profiles.ini");
const QString s_bookmarksTemplate = QStringLiteral(":/data/bookmarks.json");

// The version file is a few bytes of text; anything longer is not ours.
constexpr qint64 s_maxVersionFileSize = 64;

// Copies a template from the resources. The copy of a resource is read-only,
// and profile data is for the owner alone.
bool copyTemplate(const QString &resource, const QString &target)
{
    if (!QFile::copy(resource, target)) {
        qCWarning(lcProfiles) << "Cannot copy" << resource << "to" << target;
        return false;
    }
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

// A profile holds the user's history, logins and settings: its folder is
// for the owner alone from the moment it exists, whatever the file-mode mask.
bool makeProfileFolder(const QString &profileDir)
{
    if (DataPaths::makeOwnerFolder(profileDir))
        return true;
    qCWarning(lcProfiles) << "Cannot create the profile folder" << profileDir;
    return false;
}

void writeVersionFile(const QString &profileDir)
{
    // Owner-only as every new file of the profile (see SaveFailure).
    SaveFailure::save(profileDir + QStringLiteral("/version"), Application::currentVersion.toUtf8());
}

// The trimmed text of the profile's version file; empty when it is missing
// or unreadable.
QString readVersionFile(const QString &profileDir)
{
    QFile file(profileDir + QStringLiteral("/version"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.read(s_maxVersionFileSize)).trimmed();
}

// Opens the database and reads its schema; SQLite opens any file, and a
// damaged or empty one only shows at the first query. Empty when it reads.
QString databaseFailure(QSqlDatabase &database)
{
    if (!database.isOpen() && !database.open())
        return database.lastError().text();
    QSqlQuery probe(database);
    if (!probe.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master")) || !probe.next())
        return probe.lastError().text();
    // A file of no bytes reads as a database without tables.
    if (probe.value(0).toInt() == 0)
        return QStringLiteral("no tables");
    return QString();
}

// Moves a file of the profile aside under a name that is not taken yet.
QString backUp(const QString &source, const QString &backupName)
{
    const QString target = Application::ensureUniqueFilename(backupName);
    if (!QFile::rename(source, target)) {
        qCWarning(lcProfiles) << "Cannot back up" << source << "to" << target;
        return QString();
    }
    return target;
}

// Moves the settings file aside, all but the proxy's settings: the launcher
// chose the engine's switches by the proxy of this file, and a proxy that
// went with the rest would leave this start and every later one going out
// direct. What stays is the proxy as the start-up check of the file decided
// it, so that a refused proxy stays refused with its unread lines, and one
// in doubt is never taken for a proxy or for none. Should it not be written,
// the file stays where it is, whole.
void setSettingsAside(const QString &profileDir)
{
    const QString settingsFile = profileDir + QStringLiteral("/settings.ini");
    if (!QFile::exists(settingsFile))
        return;
    const QByteArray proxy = SettingsFileCheck::checkFile(settingsFile).proxySection();
    const QString backup
        = backUp(settingsFile, profileDir + QStringLiteral("/settings-backup.ini"));
    if (backup.isEmpty() || proxy.isEmpty())
        return;
    if (!SaveFailure::save(settingsFile, proxy)) {
        qCWarning(lcProfiles) << "The proxy's settings cannot be kept apart; the settings file"
                              << settingsFile << "stays in use as it was";
        QFile::rename(backup, settingsFile);
    }
}

// The address-bar completion reads the history by date, by visit count and
// by address prefix on every keystroke. Profiles made before these indexes
// existed get them here; the table itself is unchanged.
void addHistoryIndexes(const QSqlDatabase &database)
{
    const QStringList statements = {
        QStringLiteral("CREATE INDEX IF NOT EXISTS historyRecent ON history "
                       "(date DESC, title, url, count)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS historyCount ON history (count DESC)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS historyUrlNoCase ON history "
                       "(url COLLATE NOCASE)"),
    };
    QSqlQuery query(database);
    for (const QString &statement : statements) {
        if (!query.exec(statement))
            qCWarning(lcProfiles) << "Cannot add a history index:" << query.lastError().text();
    }
}

} // namespace

void ProfileManager::initConfigDir()
{
    const QDir configDir(DataPaths::path(DataPaths::UserData));
    if (configDir.exists()
        && QFile::exists(configDir.filePath(QStringLiteral("profiles/profiles.ini"))))
        return;

    DataPaths::makeOwnerFolder(configDir.filePath(QStringLiteral("profiles")));
    const QDir profilesDir(configDir.filePath(QStringLiteral("profiles")));
    const QString profilesFile = profilesDir.filePath(QStringLiteral("profiles.ini"));
    QFile::remove(profilesFile);
    copyTemplate(s_profilesTemplate, profilesFile);

    // The profiles file may have been lost while "default" still holds the
    // user's data: fill in only what is missing.
    const QString profileDir = profilesDir.filePath(QStringLiteral("default"));
    if (!QFileInfo::exists(profileDir))
        makeProfileFolder(profileDir);
    const QString databaseFile = profileDir + QStringLiteral("/browsedata.db");
    if (!QFile::exists(databaseFile) && copyTemplate(s_databaseTemplate, databaseFile))
        writeVersionFile(profileDir);
    const QString bookmarksFile = profileDir + QStringLiteral("/bookmarks.json");
    if (!QFile::exists(bookmarksFile))
        copyTemplate(s_bookmarksTemplate, bookmarksFile);
}

QString ProfileManager::chooseProfile(const QString &profileName)
{
    const QString profiles = DataPaths::path(DataPaths::Profiles);
    // The launcher's decision, when it made one: the engine's switches were
    // chosen for that profile. A folder "default" that cannot be made ends
    // the start (see Application).
    const StartProfile start = StartProfile::choose(profiles, profileName);
    if (start.isNamed())
        return start.name();
    if (start.isNamedIgnored()) {
        qCWarning(lcProfiles) << "Ignoring the profile name" << profileName
                              << "(not a plain folder name); using the start profile";
    }

    const QString path = profiles + QStringLiteral("/profiles.ini");
    const ProfilesFile &file = start.file();
    const QString name = file.startProfile();
    const bool folderMade = !start.isFolderRefused();
    const QString folderProblem = start.folderProblem();
    const QString opened = start.name();
    // Made now that the start goes on to open it (StartProfile makes no
    // folder). Should it fail after all, the start ends as for any profile
    // whose folder cannot be made: the engine's switches are this profile's.
    const bool madeAnew
        = start.isFolderMissing() && makeProfileFolder(profiles + QLatin1Char('/') + opened);

    if (!file.isSound())
        keepDamagedProfilesFile(path, file, opened);

    if (!folderMade) {
        const QString shown = ProfilesFile::shownName(name);
        qCWarning(lcProfiles).noquote()
            << "The folder of the start profile" << shown << "cannot be made:" << folderProblem
            << "- starting with the profile" << opened;
        Application::showDamagedFileMessage(startupBoxTitle(StartupBox::ProfileFallback),
            QObject::tr("The start profile \"%1\" named in the profiles file cannot be opened: "
                        "its folder cannot be made (%2).\n%3\nKelvra started with the profile "
                        "\"%4\".")
                .arg(shown, PlainText::bounded(folderProblem),
                    QDir::toNativeSeparators(profiles + QLatin1Char('/') + shown), opened));
    } else if (madeAnew) {
        // A start profile that is gone is made anew, empty: said, so that
        // the person does not take the data of the other profiles for lost.
        QStringList others = availableProfiles();
        others.removeAll(name);
        qCWarning(lcProfiles) << "The start profile" << name
                              << "does not exist; it is made anew. The profiles are:" << others;
        Application::showDamagedFileMessage(startupBoxTitle(StartupBox::StartProfileNotFound),
            QObject::tr("The start profile \"%1\" named in the profiles file did not exist; a "
                        "new, empty profile of that name was made.\nThe other profiles: %2")
                .arg(ProfilesFile::shownName(name),
                    others.isEmpty() ? QObject::tr("none") : others.join(QStringLiteral(", "))));
    }
    return opened;
}

void ProfileManager::keepDamagedProfilesFile(
    const QString &path, const ProfilesFile &file, const QString &opened)
{
    for (const QString &problem : file.problems())
        qCWarning(lcProfiles).noquote() << "The profiles file" << path << "is damaged:" << problem;
    const QString name = file.startProfile();

    // As with the settings file: the damaged file is kept aside as it is,
    // and the lines that read, naming the profile this start opens, take
    // its place, so that the next start neither says it again nor differs.
    // A file that cannot be mended stays as it is, to be read the same way
    // again; a private window only reads the profiles.
    QString backup;
    const Application *app = Application::instance();
    if (file.isMendable() && !(app && app->privateBrowsing())) {
        backup = Application::ensureUniqueFilename(
            QFileInfo(path).path() + QStringLiteral("/profiles-corrupt.ini"));
        if (!QFile::copy(path, backup)) {
            qCWarning(lcProfiles) << "Cannot keep the damaged profiles file as" << backup;
            backup.clear();
        } else if (!SaveFailure::save(path, file.readableLines())) {
            QFile::remove(backup);
            backup.clear();
        } else {
            QFile::setPermissions(backup, QFile::ReadOwner | QFile::WriteOwner);
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
            if (!file.namesStartProfile()) {
                QSettings mended(path, QSettings::IniFormat);
                mended.setValue(QStringLiteral("Profiles/startProfile"), name);
            }
        }
    }

    // Without a start profile of its own, the person learns where else
    // their data may be.
    const QString found = file.namesStartProfile()
        ? QObject::tr("Some lines of the profiles file could not be read; the start profile was "
                      "read from the others.")
        : QObject::tr("The profiles file could not be read or names no usable start profile "
                      "(the profiles: %1).")
              .arg(availableProfiles().join(QStringLiteral(", ")));
    const QString kept = backup.isEmpty()
        ? QString()
        : QObject::tr("\nThe damaged file was kept as:\n%1").arg(QDir::toNativeSeparators(backup));
    Application::showDamagedFileMessage(startupBoxTitle(StartupBox::DamagedProfilesFile),
        found
            + QObject::tr("\nKelvra started with the profile \"%1\".")
                  .arg(ProfilesFile::shownName(opened))
            + kept);
}

void ProfileManager::initCurrentProfile(const QString &profileName)
{
    const QString name = chooseProfile(profileName);

    // Made here, before the data paths make folders inside it.
    const QString profileDir = DataPaths::path(DataPaths::Profiles) + QLatin1Char('/') + name;
    if (!QFileInfo::exists(profileDir))
        makeProfileFolder(profileDir);
    DataPaths::setCurrentProfilePath(profileDir);

    updateCurrentProfile();
    connectDatabase();
}

void ProfileManager::updateCurrentProfile() const
{
    const QString profileDir = DataPaths::currentProfilePath();
    if (profileDir.isEmpty()) {
        qCWarning(lcProfiles) << "No profile has been chosen";
        return;
    }

    if (!QFileInfo::exists(profileDir))
        makeProfileFolder(profileDir);

    if (!QFileInfo::exists(profileDir + QStringLiteral("/version"))) {
        // A lost version file says nothing about the data next to it: a
        // profile that holds data keeps it, only a new one gets the template.
        if (QFileInfo::exists(profileDir + QStringLiteral("/browsedata.db")))
            qCWarning(lcProfiles) << "The profile's version file is lost; keeping its data";
        else
            copyDataToProfile();
    } else
        updateProfile(Application::currentVersion, readVersionFile(profileDir));

    writeVersionFile(profileDir);
}

void ProfileManager::updateProfile(const QString &current, const QString &profile) const
{
    if (current == profile)
        return;

    const Updater::Version profileVersion(profile);
    if (!profileVersion.isValid) {
        qCWarning(lcProfiles) << "The profile's version file names no version; keeping its data";
        return;
    }
    // Data written by a newer program may not be understood by this one.
    if (profileVersion > Updater::Version(Application::currentVersion))
        copyDataToProfile();
}

void ProfileManager::copyDataToProfile() const
{
    const QString profileDir = DataPaths::currentProfilePath();
    const QString databaseFile = profileDir + QStringLiteral("/browsedata.db");
    // The file is about to be moved aside.
    stopHistoryIndexBuild();

    if (QFile::exists(databaseFile)) {
        const QString databaseBackup
            = backUp(databaseFile, profileDir + QStringLiteral("/browsedata-backup.db"));
        if (databaseBackup.isEmpty()) {
            // Without a backup the old data stays in use rather than being lost.
            qCWarning(lcProfiles) << "Keeping the database of" << profileDir << "unchanged";
            return;
        }

        setSettingsAside(profileDir);

        const QString sessionFile = profileDir + QStringLiteral("/session.dat");
        if (QFile::exists(sessionFile)) {
            // The version file's text becomes part of a file name: only a
            // well-formed version may go there.
            const Updater::Version version(readVersionFile(profileDir));
            const QString versionName
                = version.isValid ? version.versionString() : QStringLiteral("unknown-version");
            DataPaths::makeOwnerFolder(profileDir + QStringLiteral("/sessions"));
            backUp(sessionFile,
                profileDir + QStringLiteral("/sessions/backup-%1.dat").arg(versionName));
        }

        if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
            QMessageBox::warning(nullptr, startupBoxTitle(StartupBox::ProfileVersion),
                QObject::tr(
                    "Incompatible profile version has been detected. To avoid losing your "
                    "profile data, they were backed up in following file:<br/><br/><b>%1<br/></b>")
                    .arg(databaseBackup.toHtmlEscaped()));
        } else {
            qCWarning(lcProfiles) << "Incompatible profile version; the data was backed up in"
                                  << databaseBackup;
        }
    }

    copyTemplate(s_databaseTemplate, databaseFile);
}

namespace {

// The one background build of the history text index. It holds its own
// connection to the database file, so nothing may move or replace that file
// while it runs.
struct HistoryIndexBuild
{
    QMutex mutex;
    QWaitCondition finished;
    bool running = false;
    QAtomicInt stop;
};

HistoryIndexBuild &historyIndexBuild()
{
    static HistoryIndexBuild build;
    return build;
}

} // namespace

void ProfileManager::stopHistoryIndexBuild()
{
    HistoryIndexBuild &build = historyIndexBuild();
    QMutexLocker locker(&build.mutex);
    build.stop.storeRelaxed(1);
    while (build.running)
        build.finished.wait(&build.mutex);
    build.stop.storeRelaxed(0);
}

void ProfileManager::connectDatabase()
{
    const QString databaseFile = DataPaths::currentProfilePath() + QStringLiteral("/browsedata.db");

    // A build for an earlier connection would go on writing to the file (or
    // to the one kept aside) while this one checks and replaces it.
    stopHistoryIndexBuild();

    if (m_databaseConnected)
        QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));

    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    database.setDatabaseName(databaseFile);

    if (!QFile::exists(databaseFile)) {
        qCWarning(lcProfiles, "Cannot find SQLite database file! Copying and using the defaults!");
        copyTemplate(s_databaseTemplate, databaseFile);
        database.setDatabaseName(databaseFile);
    }

    const Application *app = Application::instance();
    if (app && app->privateBrowsing())
        database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));

    QString failure = databaseFailure(database);
    if (!failure.isEmpty() && !(app && app->privateBrowsing())) {
        // A damaged or empty file would leave history, icons and logins
        // gone for good: it is kept aside for rescue and a fresh database
        // made from the template.
        qCWarning(lcProfiles) << "The browsing-data database" << databaseFile
                              << "cannot be read:" << failure;
        database.close();
        const QString aside = backUp(databaseFile,
            DataPaths::currentProfilePath() + QStringLiteral("/browsedata-damaged.db"));
        if (!aside.isEmpty() && copyTemplate(s_databaseTemplate, databaseFile)) {
            failure = databaseFailure(database);
            // Whatever still reads goes into the new database before anything
            // else writes to it.
            const DatabaseRescue::Counts carried = failure.isEmpty()
                ? DatabaseRescue::carryOver(aside, database)
                : DatabaseRescue::Counts();
            const QString summary = DatabaseRescue::describe(carried);
            qCInfo(lcProfiles).noquote() << "Carried over from the damaged database:"
                                         << (summary.isEmpty() ? QStringLiteral("nothing") : summary);
            Application::showDamagedFileMessage(startupBoxTitle(StartupBox::DamagedBrowsingData),
                summary.isEmpty()
                    ? QObject::tr("The browsing-data database (history, site icons, logins) could "
                                  "not be read. It was kept as:\n%1\nNothing in it could be read; "
                                  "a new, empty one is used.")
                          .arg(QDir::toNativeSeparators(aside))
                    : QObject::tr("The browsing-data database (history, site icons, logins) could "
                                  "not be read. It was kept as:\n%1\nWhat could still be read was "
                                  "carried over to a new one: %2.")
                          .arg(QDir::toNativeSeparators(aside), summary));
        }
    }
    if (failure.isEmpty() && !(app && app->privateBrowsing()))
        addHistoryIndexes(database);
    else if (!failure.isEmpty())
        qCWarning(lcProfiles, "Cannot open SQLite database! Continuing without database....");

    SqlDatabase::instance()->setDatabase(database);
    m_databaseConnected = true;

    if (database.isOpen() && !(app && app->privateBrowsing()))
        buildHistoryTextIndex();
}

void ProfileManager::buildHistoryTextIndex()
{
    // A profile made before the completion's text index existed gets it here,
    // once, on a worker thread: slices of rows in their own transactions, so
    // the browser's history writes only ever wait for one slice. A build cut
    // short by quitting goes on from where it stopped at the next start.
    HistoryIndexBuild &build = historyIndexBuild();
    {
        // Running from before the job is queued, so that a stop that comes
        // before the job starts still waits for it.
        QMutexLocker locker(&build.mutex);
        build.running = true;
    }
    QThreadPool::globalInstance()->start([&build]() {
        const auto finish = qScopeGuard([&build] {
            QMutexLocker locker(&build.mutex);
            build.running = false;
            build.finished.wakeAll();
        });
        if (build.stop.loadRelaxed())
            return;
        const QSqlDatabase database = SqlDatabase::instance()->database();
        if (!database.isOpen() || !HistoryTextIndex::create(database))
            return;
        QElapsedTimer timer;
        timer.start();
        bool done = false;
        while (!done) {
            const Application *app = Application::instance();
            if (build.stop.loadRelaxed() || QCoreApplication::closingDown()
                || (app && app->isClosing()))
                return;
            if (!HistoryTextIndex::indexSlice(database, HistoryTextIndex::sliceRows, &done)) {
                qCWarning(lcProfiles) << "Cannot build the history text index; the completion "
                                         "reads the whole history instead";
                return;
            }
        }
        if (timer.elapsed() > 1000)
            qCInfo(lcProfiles) << "History text index built in" << timer.elapsed() << "ms";
    });
}

int ProfileManager::createProfile(const QString &profileName)
{
    if (!isValidProfileName(profileName)) {
        qCWarning(lcProfiles) << "Refusing to create the profile" << profileName
                              << "(not a plain folder name)";
        return -2;
    }

    const QDir profilesDir(DataPaths::path(DataPaths::Profiles));
    const QString profileDir = profilesDir.filePath(profileName);
    if (QDir(profileDir).exists())
        return -1;
    if (!makeProfileFolder(profileDir))
        return -2;

    copyTemplate(s_databaseTemplate, profileDir + QStringLiteral("/browsedata.db"));
    copyTemplate(s_bookmarksTemplate, profileDir + QStringLiteral("/bookmarks.json"));
    writeVersionFile(profileDir);
    return 0;
}

bool ProfileManager::removeProfile(const QString &profileName)
{
    if (!isValidProfileName(profileName)) {
        qCWarning(lcProfiles) << "Refusing to remove the profile" << profileName
                              << "(not a plain folder name)";
        return false;
    }

    const QString profileDir
        = DataPaths::path(DataPaths::Profiles) + QLatin1Char('/') + profileName;
    if (!QDir(profileDir).exists())
        return false;
    Application::removeDirectory(profileDir);
    return true;
}

QString ProfileManager::currentProfile()
{
    const QString path = DataPaths::currentProfilePath();
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString ProfileManager::startingProfile()
{
    const QString path = DataPaths::path(DataPaths::Profiles) + QStringLiteral("/profiles.ini");
    const ProfilesFile file = ProfilesFile::read(path);
    for (const QString &problem : file.problems())
        qCWarning(lcProfiles).noquote() << "The profiles file" << path << "is damaged:" << problem;
    return file.startProfile();
}

void ProfileManager::setStartingProfile(const QString &profileName)
{
    if (!isValidProfileName(profileName)) {
        qCWarning(lcProfiles) << "Refusing to start with the profile" << profileName
                              << "(not a plain folder name)";
        return;
    }
    QSettings settings(DataPaths::path(DataPaths::Profiles) + QStringLiteral("/profiles.ini"),
        QSettings::IniFormat);
    settings.setValue(QStringLiteral("Profiles/startProfile"), profileName);
}

QStringList ProfileManager::availableProfiles()
{
    return QDir(DataPaths::path(DataPaths::Profiles))
        .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

bool ProfileManager::isValidProfileName(const QString &profileName)
{
    return ProfilesFile::isPlainName(profileName);
}

} // namespace Kv
