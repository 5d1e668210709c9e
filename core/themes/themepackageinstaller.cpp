/*
 * Unpacks a theme package with an external compiler and puts the result in place by renaming
 * folders. The work happens in a temporary folder that goes away when install() returns, and the
 * installed theme is touched only after the new one has been checked.
 */
#include "themes/themepackageinstaller.h"

#include "app/datapaths.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>

Q_LOGGING_CATEGORY(lcThemePackage, "kelvra.themes.package")

namespace Kv {

QString ThemePackageInstaller::themeName(const QString &packageFile)
{
    // Cuts at the first dot: "dark.v2.kvthm" gives "dark", so packages that differ only after that
    // dot replace one another.
    const QString name = QFileInfo(packageFile).baseName();
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return QString();
    return name;
}

bool ThemePackageInstaller::install(const QString &compiler, const QString &packageFile,
    const QString &themesFolder, const QString &message)
{
    const QString name = themeName(packageFile);
    if (name.isEmpty()) {
        qCWarning(lcThemePackage) << "No theme name can be taken from" << packageFile;
        return false;
    }

    DataPaths::makeOwnerFolder(themesFolder);
    // Staging sits inside the themes folder so that the renames below stay on one file system.
    QTemporaryDir staging(themesFolder + QStringLiteral("/.install-XXXXXX"));
    if (!staging.isValid()) {
        qCWarning(lcThemePackage) << "Cannot make a folder to unpack" << packageFile << "into";
        return false;
    }

    // The extra "new" level keeps a theme that is itself called "old" clear of the folder the
    // replaced theme moves to.
    const QString unpacked = staging.filePath(QStringLiteral("new/") + name);
    QStringList arguments = { QStringLiteral("decompile"), packageFile, unpacked };
    if (!message.isEmpty())
        arguments << message;
    // Blocks until the compiler ends; a negative status means that it could not start or crashed.
    const int status = QProcess::execute(compiler, arguments);
    if (status != 0 || !QFileInfo(unpacked + QStringLiteral("/main.kss")).isFile()
        || !QFileInfo(unpacked + QStringLiteral("/theme.info")).isFile()) {
        qCWarning(lcThemePackage) << "The package" << packageFile << "holds no theme";
        return false;
    }

    // Swap: the installed folder moves aside, the new one takes its name,
    // and the old one goes with the staging folder.
    const QString target = themesFolder + QLatin1Char('/') + name;
    const QString previous = staging.filePath(QStringLiteral("old"));
    const bool hadTheme = QFileInfo::exists(target);
    if (hadTheme && !QDir().rename(target, previous)) {
        qCWarning(lcThemePackage) << "Cannot replace the installed theme" << target;
        return false;
    }
    if (!QDir().rename(unpacked, target)) {
        qCWarning(lcThemePackage) << "Cannot install the theme" << target;
        // Without this the old theme would be deleted with the staging folder.
        if (hadTheme)
            QDir().rename(previous, target);
        return false;
    }
    return true;
}

} // namespace Kv
