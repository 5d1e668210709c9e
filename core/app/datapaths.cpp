#include "app/datapaths.h"

#include "app/application.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcDataPaths, "kelvra.datapaths")

namespace Kv {

// The temporary folder has a predictable name in the shared temporary folder,
// so someone else may have made it first or planted a link there. Use it only
// when it is a real folder of ours, and then only for us; otherwise take a
// fresh private folder.
static QString privateTempFolder(const QString &wanted)
{
    // The process's temporary folder, decided once as an absolute path: the
    // toolkit's comes back empty while the folder is gone.
    const QString tempFolder = SingleApplication::tempFolder();
    QDir().mkpath(tempFolder);
    const QByteArray native = QFile::encodeName(wanted);
    if (::mkdir(native.constData(), S_IRWXU) != 0 && errno != EEXIST)
        qCWarning(lcDataPaths) << "Cannot create the temporary folder" << wanted << ":"
                               << strerror(errno);

    struct stat info;
    if (::lstat(native.constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::geteuid()) {
        if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
            ::chmod(native.constData(), S_IRWXU);
        return wanted;
    }

    qCWarning(lcDataPaths) << "The temporary folder" << wanted
                           << "is not a folder owned by this user; using a private folder instead";
    QTemporaryDir fallback(tempFolder + QStringLiteral("/kelvra-XXXXXX"));
    if (!fallback.isValid()) {
        qCWarning(lcDataPaths) << "Cannot create a private temporary folder:"
                               << fallback.errorString();
        return QString();
    }
    fallback.setAutoRemove(false);
    return fallback.path();
}

DataPaths::DataPaths()
{
    m_paths[Resources].append(
        QCoreApplication::applicationDirPath() + QStringLiteral("/../share/kelvra"));

    m_paths[Locale].append(m_paths[Resources].at(0) + QStringLiteral("/locale"));
    m_paths[Themes].append(m_paths[Resources].at(0) + QStringLiteral("/themes"));
    m_paths[Plugins].append(m_paths[Resources].at(0) + QStringLiteral("/plugins"));

    m_paths[UserData].append(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Kelvra"));
    m_paths[Profiles].append(m_paths[UserData].at(0) + QStringLiteral("/profiles"));

    const QString temp
        = QStringLiteral("%1/kelvra-%2")
              .arg(SingleApplication::tempFolder(), QString::fromUtf8(qgetenv("USER")));

    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!cache.isEmpty())
        m_paths[Cache].append(cache + QStringLiteral("/kelvra"));

    // It lists the names of the profiles.
    makeTopFolder(m_paths[UserData].at(0));
    const QString privateTemp = privateTempFolder(temp);
    if (!privateTemp.isEmpty())
        m_paths[Temp].append(privateTemp);

    m_paths[Locale].append(m_paths[UserData].at(0) + QStringLiteral("/locale"));
    m_paths[Themes].append(m_paths[UserData].at(0) + QStringLiteral("/themes"));
    m_paths[Plugins].append(m_paths[UserData].at(0) + QStringLiteral("/plugins"));
}

DataPaths *DataPaths::instance()
{
    // Built on first use, from whichever thread comes first.
    static DataPaths paths;
    return &paths;
}

QString DataPaths::path(Path type)
{
    return allPaths(type).value(0);
}

QStringList DataPaths::allPaths(Path type)
{
    // Plugins may pass any number.
    if (type < 0 || type >= PathCount)
        return QStringList();
    return instance()->m_paths[type];
}

QString DataPaths::currentProfilePath()
{
    return path(CurrentProfile);
}

void DataPaths::setCurrentProfilePath(const QString &profilePath)
{
    instance()->initCurrentProfile(profilePath);
}

void DataPaths::setPortableVersion()
{
    instance()->makePortable();
}

void DataPaths::clearTempData()
{
    const QString temp = path(Temp);
    if (!temp.isEmpty())
        Application::removeDirectory(temp);
}

namespace {

// Makes the folder and what is missing above it, each for the owner alone;
// on failure `failed` is the folder that could not be made, `error` why.
bool makeOwnerFolders(const QString &folder, QString *failed, int *error)
{
    if (QFileInfo(folder).isDir())
        return true;
    const QString parent = QFileInfo(folder).path();
    if (parent != folder && !QFileInfo::exists(parent) && !makeOwnerFolders(parent, failed, error))
        return false;
    if (::mkdir(QFile::encodeName(folder).constData(), S_IRWXU) == 0)
        return true;
    *error = errno;
    if (QFileInfo(folder).isDir())
        return true; // made meanwhile by someone else
    *failed = folder;
    qCWarning(lcDataPaths) << "Cannot create the folder" << folder << ":" << strerror(*error);
    return false;
}

} // namespace

bool DataPaths::makeOwnerFolder(const QString &path)
{
    return makeOwnerFolder(path, nullptr);
}

bool DataPaths::makeOwnerFolder(const QString &path, QString *reason)
{
    if (path.isEmpty())
        return false;
    const QString folder = QDir::cleanPath(QDir().absoluteFilePath(path));
    QString failed;
    int error = 0;
    if (makeOwnerFolders(folder, &failed, &error))
        return true;
    if (reason) {
        // "File exists" would not say that it is no folder.
        *reason = error == EEXIST ? QCoreApplication::translate(
                      "Kv::DataPaths", "a file that is no folder is in its place")
                                  : qt_error_string(error);
        // A folder above the one asked for is named.
        if (failed != folder)
            *reason = QDir::toNativeSeparators(failed) + QStringLiteral(": ") + *reason;
    }
    return false;
}

bool DataPaths::makeTopFolder(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString folder = QDir::cleanPath(QDir().absoluteFilePath(path));
    const QString parent = QFileInfo(folder).path();
    if (parent != folder && !QFileInfo(parent).isDir() && !QDir().mkpath(parent)) {
        qCWarning(lcDataPaths) << "Cannot create the folder" << parent;
        return false;
    }
    return makeOwnerFolder(folder);
}

bool DataPaths::isInProfiles(const QString &path)
{
    const QString profiles = DataPaths::path(Profiles);
    if (profiles.isEmpty())
        return false;
    return QDir::cleanPath(QDir().absoluteFilePath(path))
        .startsWith(QDir::cleanPath(QDir().absoluteFilePath(profiles)) + QLatin1Char('/'));
}

void DataPaths::initCurrentProfile(const QString &profilePath)
{
    m_paths[CurrentProfile].append(profilePath);

    if (m_paths[Cache].isEmpty())
        m_paths[Cache].append(profilePath + QStringLiteral("/cache"));
    if (m_paths[Sessions].isEmpty())
        m_paths[Sessions].append(profilePath + QStringLiteral("/sessions"));

    makeTopFolder(m_paths[Cache].at(0));
    makeOwnerFolder(m_paths[Sessions].at(0));
}

void DataPaths::makePortable()
{
    m_paths[UserData] = m_paths[Resources];
    m_paths[Profiles] = m_paths[UserData];
    m_paths[Profiles].first().append(QStringLiteral("/profiles"));
    m_paths[Temp] = m_paths[UserData];
    m_paths[Temp].first().append(QStringLiteral("/tmp"));

    makeOwnerFolder(m_paths[UserData].at(0));
    makeOwnerFolder(m_paths[Temp].at(0));
}

} // namespace Kv
