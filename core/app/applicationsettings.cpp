// Applying the profile's configuration to the running browser, with the
// one-time upgrades of older installations and profiles, and the translations.
#include "app/application.h"

#include "app/datapaths.h"
#include "app/settings.h"
#include "history/history.h"
#include "network/networkmanager.h"
#include "privacy/autofill.h"
#include "utils/regexp.h"
#include "window/browserwindow.h"
#include "window/tabsspacesplitter.h"
#include "window/tabwidget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QSettings>
#include <QStandardPaths>
#include <QTranslator>
#include <QTemporaryDir>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcUpgrade, "kelvra.upgrade")

namespace Kv {

namespace {

// Written by the upgrade of installations older than profiles as home and
// new-tab page.
const char searchHomePage[] = "https://search.kelvra.org/";

// Resource version keys: an upgrade runs while the stored key is behind.
const int installationVersion = 15;
const int profileVersion = 16;
const int pluginsVersion = 6;
const int translationsVersion = 21;
const int themesVersionOfProfileUpgrade = 44;

QString pluginsResourceFolder()
{
#if defined(Q_OS_MACOS)
    return QStringLiteral(":/plugins/data/plugins/") + QStringLiteral("/macos");
#elif defined(Q_OS_WIN)
    return QStringLiteral(":/plugins/data/plugins/") + QStringLiteral("/windows");
#else
    return QStringLiteral(":/plugins/data/plugins/") + QStringLiteral("/linux");
#endif
}

QString localeFolder()
{
    return DataPaths::currentProfilePath() + QStringLiteral("/locale");
}

// The translation file of the locale folder that a start loads for the stored
// language: "de_DE" finds de_DE.qm, "fr" the first fr*.qm by name. Empty for
// none, and the interface stays in English.
QString translationFile(const QString &folder)
{
    QString file;
    {
        Settings settings;
        file = settings.value(QStringLiteral("Language/language"), QLocale::system().name())
                   .toString();
    }
    if (file.size() < 2)
        return QString();
    if (!file.endsWith(QLatin1String(".qm")))
        file.append(QLatin1String(".qm"));
    if (!QFile::exists(folder + QLatin1Char('/') + file)) {
        const QStringList candidates
            = QDir(folder).entryList({ file.left(2) + QStringLiteral("*.qm") },
                QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
        file = candidates.isEmpty() ? QString() : candidates.first();
    }
    return file;
}

// The code of a translation file, "en_US" for none.
QString languageOf(const QString &file)
{
    if (file.isEmpty())
        return QStringLiteral("en_US");
    return file.left(file.size() - 3);
}

} // namespace

void Application::loadSettings()
{
    {
        Settings settings;
        settings.beginGroup(QStringLiteral("Settings"));
        m_fullyLoadThemes = settings.value(QStringLiteral("fullyLoadThemes"), true).toBool();
        m_useTopToolBar = settings.value(QStringLiteral("useTopToolBar"), false).toBool();
        m_hideBookmarksHistoryByDefault
            = settings.value(QStringLiteral("hideBookmarksHistoryByDefault"), false).toBool();
        m_floatingButtonFollowMouse
            = settings.value(QStringLiteral("floatingButtonFoloweMouse"), true).toBool();

        if (m_networkManager)
            m_networkManager->loadSettings();

        // Switching the font off again takes effect at the next start.
        if (settings.value(QStringLiteral("useRedoviroFont"), false).toBool()) {
            QApplication::setFont(resourceFont());
            QWebEngineSettings *web = QWebEngineSettings::defaultSettings();
            const QString family = QStringLiteral("Z003");
            for (QWebEngineSettings::FontFamily which :
                { QWebEngineSettings::StandardFont, QWebEngineSettings::CursiveFont,
                    QWebEngineSettings::FantasyFont, QWebEngineSettings::FixedFont,
                    QWebEngineSettings::SansSerifFont, QWebEngineSettings::SerifFont }) {
                web->setFontFamily(which, family);
            }
        }
    }

    const QList<BrowserWindow *> windows = m_windows;
    for (BrowserWindow *window : windows)
        window->loadSettings();

    if (m_autoFill)
        m_autoFill->loadSettings();

    loadWebSettings();
    loadApplicationSettings();
    loadThemesSettings();
    loadPluginsSettings();
    loadTranslationSettings();
}

void Application::loadWebSettings()
{
    QWebEngineProfile *profile = m_webProfile ? m_webProfile : QWebEngineProfile::defaultProfile();
    QWebEngineSettings *web = profile->settings();

    Settings settings;
    settings.beginGroup(QStringLiteral("Web-Settings"));

    web->setAttribute(QWebEngineSettings::PluginsEnabled,
        settings.value(QStringLiteral("allowPlugins"), true).toBool());
    web->setAttribute(QWebEngineSettings::JavascriptEnabled,
        settings.value(QStringLiteral("allowJavaScript"), true).toBool());
    web->setAttribute(QWebEngineSettings::LinksIncludedInFocusChain,
        settings.value(QStringLiteral("includeLinkInFocusChain"), false).toBool());
    web->setAttribute(QWebEngineSettings::XSSAuditingEnabled,
        settings.value(QStringLiteral("XSSAuditing"), false).toBool());
    web->setAttribute(QWebEngineSettings::ScrollAnimatorEnabled,
        settings.value(QStringLiteral("animateScrolling"), true).toBool());
    web->setAttribute(QWebEngineSettings::SpatialNavigationEnabled,
        settings.value(QStringLiteral("spatialNavigation"), false).toBool());
    // Popups without a click and clipboard access are the user's to allow
    // (the JavaScript options); the engine has no switch for resizing.
    web->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows,
        settings.value(QStringLiteral("allowJavaScriptOpenWindow"), false).toBool());
    web->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard,
        settings.value(QStringLiteral("allowJavaScriptAccessClipboard"), false).toBool());
    web->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
    web->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
    // Local pages (saved pages, downloads) must not send what they can read
    // to any server: they keep the engine's default.
    web->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);

    QApplication::setWheelScrollLines(
        settings.value(QStringLiteral("wheelScrollLines"), QApplication::wheelScrollLines())
            .toInt());

    // Cache and storage always belong to the default profile, also in
    // private browsing. The user agent is the browser's in every profile:
    // a private window's pages are requested through its own profile.
    QWebEngineProfile *defaultProfile = QWebEngineProfile::defaultProfile();
    QString userAgent = defaultProfile->httpUserAgent();
    userAgent.replace(RegExp(QStringLiteral("QtWebEngine/[^\\s]+"), Qt::CaseSensitive),
        QStringLiteral("Kelvra/%1").arg(currentVersion));
    defaultProfile->setHttpUserAgent(userAgent);
    if (profile != defaultProfile)
        profile->setHttpUserAgent(userAgent);

    if (m_privateBrowsing) {
        // A private process runs beside the normal one on the same profile:
        // the engine's default profile must never open, lock or write the
        // web storage, cookies or cache in the profile folder. Nothing of
        // it is meant to be used here; should anything reach it all the
        // same, it keeps what it writes in a folder of its own that goes
        // with the process.
        if (!m_privateStorage)
            m_privateStorage = std::make_unique<QTemporaryDir>();
        const QString path = m_privateStorage->isValid() ? m_privateStorage->path() : QString();
        defaultProfile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        defaultProfile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        if (!path.isEmpty()) {
            defaultProfile->setCachePath(path + QStringLiteral("/cache"));
            defaultProfile->setPersistentStoragePath(path + QStringLiteral("/storage"));
        }
        settings.endGroup();
        web->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
        history()->setSaving(false);
        return;
    }

    defaultProfile->setHttpCacheType(
        settings.value(QStringLiteral("allowLocalCache"), true).toBool()
            ? QWebEngineProfile::DiskHttpCache
            : QWebEngineProfile::MemoryHttpCache);
    const QString cachePath
        = settings.value(QStringLiteral("cachePath"), defaultProfile->cachePath()).toString();
    // The engine's cache lies in the browser's own cache folder unless the
    // person chose another place; that folder is the owner's alone before
    // the engine or the toolkit writes into it.
    const QString cacheFolder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (!cacheFolder.isEmpty()
        && QDir::cleanPath(cachePath).startsWith(QDir::cleanPath(cacheFolder) + QLatin1Char('/')))
        DataPaths::makeTopFolder(cacheFolder);
    defaultProfile->setCachePath(cachePath);
    // In megabytes, as the local storage page offers it (20 to 200). Only
    // at start, before the first window: the engine rebuilds its cache when
    // the size changes, and doing that under open pages crashes it, so a new
    // size takes effect at the next start.
    if (m_windows.isEmpty()) {
        const int cacheMegabytes
            = qBound(20, settings.value(QStringLiteral("localCacheSize"), 100).toInt(), 200);
        defaultProfile->setHttpCacheMaximumSize(cacheMegabytes * 1024 * 1024);
    }
    defaultProfile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    // The engine makes its table of visited links with the permissions of
    // the file-mode mask, readable by every user, and keeps those of a file
    // that is there: an empty one (which it fills) is made first, for the
    // owner alone.
    const QString visitedLinks = DataPaths::currentProfilePath() + QStringLiteral("/Visited Links");
    const int made = ::open(QFile::encodeName(visitedLinks).constData(),
        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (made >= 0)
        ::close(made);
    defaultProfile->setPersistentStoragePath(DataPaths::currentProfilePath());
    settings.endGroup();
}

void Application::loadApplicationSettings()
{
    const QString profile = DataPaths::currentProfilePath();

    QSettings global(QStringLiteral("Trennick"), QStringLiteral("Kelvra"));
    const int globalVersion = global.value(QStringLiteral("versionNumber"), 14).toInt();
    if (globalVersion < installationVersion) {
        // The toolkit makes the configuration folder and file with the
        // person's file-mode mask: the folder is made first, for the owner
        // alone, and the file is closed as soon as it exists (a later save
        // keeps its permissions).
        DataPaths::makeTopFolder(QFileInfo(global.fileName()).path());
        if (globalVersion < 14)
            global.setValue(QStringLiteral("installed"), false);

        if (globalVersion < 11) {
            // No bookmarks.xbel ships any more, so this only drops the old file.
            const QString xbel = profile + QStringLiteral("/bookmarks.xbel");
            QFile::remove(xbel);
            if (QFile::copy(QStringLiteral(":data/bookmarks.xbel"), xbel))
                QFile::setPermissions(xbel, QFile::ReadOwner | QFile::WriteOwner);
        }

        if (globalVersion <= 11) {
            const QString home = QString::fromLatin1(searchHomePage);
            global.setValue(QStringLiteral("Web-Settings/homePage"), home);
            global.setValue(QStringLiteral("Web-Settings/urlOnNewTab"), home);
            const QList<BrowserWindow *> windows = m_windows;
            for (BrowserWindow *window : windows) {
                window->loadSettings();
                TabsSpaceSplitter *grid = window->tabsSpaceSplitter();
                for (int i = 0; grid && i < grid->count(); ++i)
                    grid->tabWidget(i)->setHomeUrl(home.left(home.size() - 1));
            }
        }

        global.setValue(QStringLiteral("versionNumber"), installationVersion);
        global.sync();
        QFile::setPermissions(global.fileName(), QFile::ReadOwner | QFile::WriteOwner);
        updateToProfiles();
    }

    Settings settings;
    if (settings.value(QStringLiteral("versionNumber"), 0).toInt() < profileVersion) {
        const QString folder = profile + QStringLiteral("/maquette-grid");
        DataPaths::makeOwnerFolder(folder);
        const QString target = folder + QStringLiteral("/default.dat");
        if (QFile::copy(QStringLiteral(":data/default-maquettegrid.dat"), target))
            QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        settings.setValue(QStringLiteral("versionNumber"), profileVersion);
    }
}

void Application::updateToProfiles()
{
    const QString profile = DataPaths::currentProfilePath();

    {
        QSettings global(QStringLiteral("Trennick"), QStringLiteral("Kelvra"));
        Settings settings;
        const QStringList keys = global.allKeys();
        for (const QString &key : keys)
            settings.setValue(key, global.value(key));
    }

    // The data of the layout before profiles: the application data folder
    // with the organisation in front of the program's name.
    QString oldData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString tail = QLatin1Char('/') + QCoreApplication::applicationName();
    if (oldData.endsWith(tail))
        oldData.insert(oldData.size() - tail.size(), QStringLiteral("/Trennick"));

    copyPath(oldData + QStringLiteral("/themes"), profile + QStringLiteral("/themes"), true);
    copyPath(oldData + QStringLiteral("/maquette-grid"), profile + QStringLiteral("/maquette-grid"),
        true);

    // The profile's own files give way only to old files that exist: a
    // missing old layout (a new installation, or a settings store that was
    // lost) must not cost the user the bookmarks of the profile.
    for (const QString &name :
        { QStringLiteral("/bookmarks.json"), QStringLiteral("/fbutton.dat") }) {
        const QString old = oldData + name;
        if (!QFile::exists(old))
            continue;
        QFile::remove(profile + name);
        if (QFile::copy(old, profile + name))
            QFile::setPermissions(profile + name, QFile::ReadOwner | QFile::WriteOwner);
        else
            qCWarning(lcUpgrade) << "Cannot copy" << old << "into the profile";
    }

    // The built-in themes are not copied here: this version is older than
    // theirs, so loadThemesSettings(), which always runs next, installs them
    // all once (copying them here as well cost a first start half a second).
    Settings().setValue(
        QStringLiteral("Themes/defaultThemeVersion"), themesVersionOfProfileUpgrade);
}

void Application::loadPluginsSettings()
{
    Settings settings;
    if (settings.value(QStringLiteral("Plugin-Settings/pluginsVersion"), 0).toInt()
        >= pluginsVersion) {
        return;
    }
    copyPath(QDir(pluginsResourceFolder()).absolutePath(),
        DataPaths::currentProfilePath() + QStringLiteral("/plugins"), true);
    settings.setValue(QStringLiteral("Plugin-Settings/pluginsVersion"), pluginsVersion);
}

void Application::loadTranslationSettings()
{
    Settings settings;
    settings.beginGroup(QStringLiteral("Language"));
    if (settings.value(QStringLiteral("version"), 0).toInt() >= translationsVersion)
        return;
    const QString locale = DataPaths::currentProfilePath() + QStringLiteral("/locale");
    QDir(locale).removeRecursively();
    copyPath(QDir(QStringLiteral(":data/locale")).absolutePath(), locale, true);
    settings.setValue(QStringLiteral("version"), translationsVersion);
}

void Application::translateApplication()
{
    const QString folder = localeFolder();
    const QString file = translationFile(folder);

    auto *translator = new QTranslator(this);
    auto *qtTranslator = new QTranslator(this);
    if (!file.isEmpty()) {
        translator->load(file, folder);
        qtTranslator->load(
            QStringLiteral("qt_") + file, QLibraryInfo::location(QLibraryInfo::TranslationsPath));
        if (qtTranslator->isEmpty())
            qtTranslator->load(QStringLiteral("qt_") + file, folder);
    }

    m_language = file;
    installTranslator(translator);
    installTranslator(qtTranslator);
}

QString Application::currentLanguage() const
{
    return languageOf(m_language);
}

QString Application::nextStartLanguage() const
{
    return languageOf(translationFile(localeFolder()));
}

} // namespace Kv
