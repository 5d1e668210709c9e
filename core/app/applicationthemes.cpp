// Themes: installing the built-in themes from the resources into the profile,
// keeping them current, and applying a theme's icons and style sheet.
#include "app/application.h"

#include "app/datapaths.h"
#include "app/settings.h"
#include "plugins/pluginproxy.h"
#include "preferences/appearancepage.h"
#include "themes/stylesheetdialect.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QLoggingCategory>
#include <QThreadPool>

Q_LOGGING_CATEGORY(lcThemeInstall, "kelvra.themes.install")

namespace Kv {

namespace {

// Version of the built-in themes; a profile that stored less gets them anew.
const int builtInThemesVersion = 59;

const char *const builtInThemes[] = { "dornix-like-light", "dornix-like-dark", "kelvra-flat",
    "tumbra-theme", "Tintara", "kelvra-default" };

// What versions up to 10 installed: the default theme and ten one-colour
// flat themes, all removed when such a profile is upgraded.
const char *const oldThemes[] = { "kelvra-default", "kelvra-flat-black", "kelvra-flat-blue",
    "kelvra-flat-brown", "kelvra-flat-green", "kelvra-flat-grey", "kelvra-flat-orange",
    "kelvra-flat-pink", "kelvra-flat-purple", "kelvra-flat-red", "kelvra-flat-white" };

QString themesFolder()
{
    return DataPaths::currentProfilePath() + QStringLiteral("/themes");
}

// Copies a built-in theme from the resources into the themes folder. The new
// copy is made beside the installed theme (under a hidden name, which no
// theme list shows) and takes its place only once it is whole, so a failed
// copy leaves the old theme in use. Touches only files: safe on any thread.
void installTheme(const QString &folder, const QString &name)
{
    const QString target = folder + QLatin1Char('/') + name;
    const QString source = QLatin1Char(':') + name + QStringLiteral("/data/themes/") + name;
    const QString staging = folder + QStringLiteral("/.") + name + QStringLiteral(".new");
    QDir(staging).removeRecursively();
    DataPaths::makeOwnerFolder(staging + QStringLiteral("/images"));
    if (!Application::copyPath(source, staging, true)) {
        qCWarning(lcThemeInstall) << "Cannot install the theme" << name << "into the profile";
        QDir(staging).removeRecursively();
        return;
    }
    QDir(target).removeRecursively();
    if (!QDir().rename(staging, target))
        qCWarning(lcThemeInstall) << "Cannot put the new copy of the theme" << name << "in place";
}

bool isInstalled(const QString &name)
{
    return QFile::exists(themesFolder() + QLatin1Char('/') + name + QStringLiteral("/main.kss"));
}

} // namespace

void Application::loadThemesSettings()
{
    Settings settings;
    const QString current
        = settings.value(QStringLiteral("Themes/currentTheme"), QStringLiteral("kelvra-default"))
              .toString();

    QStringList later;
    if (!isInstalled(current)) {
        // A first start, or the current theme is gone: install everything and
        // show the default theme, leaving the user's choice as it was.
        for (const char *theme : builtInThemes) {
            if (qstrcmp(theme, "kelvra-default") != 0)
                later.append(QString::fromLatin1(theme));
        }
        loadThemeFromResources(QStringLiteral("kelvra-default"), true);
        settings.setValue(QStringLiteral("Themes/defaultThemeVersion"), builtInThemesVersion);
        installThemesLater(later);
        return;
    }

    const int version = settings.value(QStringLiteral("Themes/defaultThemeVersion"), 1).toInt();
    if (version < builtInThemesVersion) {
        if (version <= 10) {
            for (const char *theme : oldThemes)
                QDir(themesFolder() + QLatin1Char('/') + QString::fromLatin1(theme))
                    .removeRecursively();
            loadThemeFromResources(QStringLiteral("kelvra-default"), false);
            settings.setValue(
                QStringLiteral("Themes/currentTheme"), QStringLiteral("kelvra-default"));
        }
        // The theme about to be shown now, the others later. A profile that
        // never chose one shows the default theme.
        const QString shown
            = settings
                  .value(QStringLiteral("Themes/currentTheme"), QStringLiteral("kelvra-default"))
                  .toString();
        for (const char *theme : builtInThemes) {
            const QString name = QString::fromLatin1(theme);
            if (name == shown)
                loadThemeFromResources(name, false);
            else
                later.append(name);
        }
        settings.setValue(QStringLiteral("Themes/defaultThemeVersion"), builtInThemesVersion);
    } else {
        for (const char *theme : builtInThemes) {
            if (!isInstalled(QString::fromLatin1(theme)))
                later.append(QString::fromLatin1(theme));
        }
    }

    loadTheme(
        settings.value(QStringLiteral("Themes/currentTheme"), QStringLiteral("kelvra-default"))
            .toString(),
        settings.value(QStringLiteral("Themes/lightness"), QStringLiteral("dark")).toString());
    installThemesLater(later);
}

// The window needs only the theme it shows before the first page; the other
// built-in themes are copied on a worker thread meanwhile. A start cut short
// before they are all in leaves some missing, which the next start finds and
// copies again. Lists of the installed themes (the Appearance page) are told
// when the copies are in.
void Application::installThemesLater(const QStringList &names)
{
    if (names.isEmpty())
        return;
    ++m_themeCopiesRunning;
    QThreadPool::globalInstance()->start([this, folder = themesFolder(), names]() {
        for (const QString &name : names)
            installTheme(folder, name);
        // The application waits for the pool before it goes away.
        QMetaObject::invokeMethod(this, [this] {
            if (--m_themeCopiesRunning == 0)
                emit builtInThemesInstalled();
        }, Qt::QueuedConnection);
    });
}

void Application::loadThemeFromResources(const QString &name, bool apply)
{
    installTheme(themesFolder(), name);
    if (apply)
        loadTheme(name, QStringLiteral("dark"));
}

void Application::loadTheme(const QString &name, const QString &lightness)
{
    const QString themePath = themesFolder() + QLatin1Char('/') + name;
    QString sheet = readFile(themePath + QStringLiteral("/main.kss"));

    if (QFileInfo(themePath + QStringLiteral("/dark")).isDir()
        && QFileInfo(themePath + QStringLiteral("/light")).isDir()) {
        QIcon::setThemeSearchPaths({ themePath });
        QIcon::setThemeName(lightness);
    } else {
        QIcon::setThemeSearchPaths({ themesFolder() });
        QIcon::setThemeName(name);
    }

    if (m_fullyLoadThemes) {
        sheet += readFile(themePath + QStringLiteral("/mac.kss"));
        const QString relativePath = QDir(QDir::currentPath()).relativeFilePath(themePath);
        setStyleSheet(parseKSS(sheet, relativePath, lightness));
    } else {
        setStyleSheet(QString());
    }

    if (m_plugins)
        m_plugins->emitThemeChanged(lightness == QLatin1String("dark"));
    emit themeApplied();
}

bool Application::copyPath(const QString &source, const QString &target, bool overwrite)
{
    const QDir targetDir(target);
    // Its files are the owner's alone (below), and so are its folders. The
    // folder that holds the target must be there.
    if (!targetDir.exists()
        && (!QFileInfo(QFileInfo(targetDir.absolutePath()).path()).isDir()
            || !DataPaths::makeOwnerFolder(targetDir.absolutePath())))
        return false;

    const QFileInfoList entries = QDir(source).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &entry : entries) {
        const QString destination = target + QLatin1Char('/') + entry.fileName();
        if (entry.isDir()) {
            if (!copyPath(entry.filePath(), destination, overwrite))
                return false;
            continue;
        }
        if (QFileInfo::exists(destination) || QFileInfo(destination).isSymLink()) {
            if (!overwrite)
                return false;
            QFile::remove(destination);
        }
        // Read and written directly: QFile::copy() goes through a temporary
        // file and a rename for each file, which made copying a theme of a
        // few hundred small files several times slower.
        QFile in(entry.filePath());
        QFile out(destination);
        if (!in.open(QIODevice::ReadOnly))
            return false;
        const QByteArray data = in.readAll();
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || !out.setPermissions(QFile::ReadOwner | QFile::WriteOwner)
            || out.write(data) != data.size()) {
            return false;
        }
        out.close();
        if (out.error() != QFileDevice::NoError)
            return false;
    }
    return true;
}

QString Application::parseKSS(QString &sheet, const QString &themePath, const QString &lightness)
{
    sheet = StyleSheetDialect::rewritePaths(sheet, themePath);
    sheet.replace(QLatin1String("kproperty"), QLatin1String("qproperty"));
    sheet.replace(QLatin1String("klineargradient"), QLatin1String("qlineargradient"));
    parseKSSBackground(sheet);
    return parseKSSColor(sheet, lightness);
}

QString Application::parseKSSBackground(QString &sheet)
{
    sheet = StyleSheetDialect::rewriteBackground(
        sheet, getBlurredBackgroundPath(QStringLiteral("images/background.png")));
    return sheet;
}

QString Application::parseKSSColor(QString &sheet, const QString &lightness)
{
    StyleSheetDialect::Colors colors;
    for (const QString &name : StyleSheetDialect::colorNames())
        colors.insert(name, AppearancePage::colorString(name));
    sheet = StyleSheetDialect::rewriteColors(sheet, colors, lightness);
    return sheet;
}

QString Application::getBlurredBackgroundPath(const QString &defaultPath)
{
    const QString picture
        = Settings().value(QStringLiteral("Settings/backgroundPath"), defaultPath).toString();
    if (!QFileInfo(picture).isFile())
        return QString();
    const QString target = themesFolder() + QStringLiteral("/bluredBackground.png");
    StyleSheetDialect::writeBlurredBackground(picture, target);
    return target;
}

QImage Application::blurImage(const QImage &image, const QRect &rect, int radius, bool alphaOnly)
{
    return StyleSheetDialect::blurImage(image, rect, radius, alphaOnly);
}

} // namespace Kv
