#include "app/application.h"

#include "adblock/manager.h"
#include "app/commandlineoption.h"
#include "app/datapaths.h"
#include "app/keptrequests.h"
#include "app/profilemanager.h"
#include "app/profilesfile.h"
#include "app/restoredata.h"
#include "app/restoremanager.h"
#include "app/savefailure.h"
#include "app/saveleftovers.h"
#include "app/settings.h"
#include "app/settingsfilecheck.h"
#include "app/startupbox.h"
#include "bookmarks/bookmarks.h"
#include "history/history.h"
#include "network/networkmanager.h"
#include "network/storedproxy.h"
#include "plugins/pluginproxy.h"
#include "privacy/autofill.h"
#include "privacy/cookiejar.h"
#include "utils/piwiktracker.h"
#include "utils/plaintext.h"
#include "utils/updater.h"
#include "web/downloadmanager.h"
#include "web/html5permissionsmanager.h"
#include "web/webview.h"
#include "window/browserwindow.h"
#include "window/tabsspacesplitter.h"
#include "window/tabwidget.h"

#include <QDataStream>

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLockFile>
#include <QTemporaryDir>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QThreadPool>
#include <QTimer>
#include <QWebEngineDownloadItem>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

Q_LOGGING_CATEGORY(lcApp, "kelvra.app")

namespace {

// The settings file of this start was missing, empty or damaged: the
// user's start-up choice may be gone with it.
bool s_startChoiceMayBeLost = false;

const QString s_keptSessionName = QStringLiteral("session-not-restored");

int tabCount(const Kv::RestoreData &data)
{
    int tabs = 0;
    for (const Kv::BrowserWindow::SavedWindow &window : data.windows) {
        for (const Kv::TabsSpaceSplitter::SavedTabsSpace &space : window.tabsSpaces)
            tabs += space.tabs.size();
    }
    return tabs;
}

} // namespace
// The time each start-up step takes (QT_LOGGING_RULES="kelvra.startup.debug=true").
Q_LOGGING_CATEGORY(lcStartup, "kelvra.startup", QtWarningMsg)

namespace Kv {

const QString Application::currentVersion = QStringLiteral("1.17.14");

namespace {

// How long a start waits for the running instance to take each request: it
// answers once the request's tab or window exists, which a burst of starts
// on a busy machine can hold up for a while.
constexpr int HandOverTimeout = 30000;
// How long a request the running browser took stays kept after it was
// opened (see KeptRequests). A termination request sent to the browser goes
// to whichever of its threads takes it first, and may reach the event loop a
// moment after a request that came with it was opened and answered: a quit
// on such a request within this time leaves the request to the next start.
// A quit of the person's comes in order, after what was opened.
constexpr int TakenKeptFor = 3000;
// How often a start whose requests were not taken waits for the instance on
// its way out to end, and for the start that came first to serve instead:
// a few, never an endless round of instances that each quit.
constexpr int MaxSuccessions = 3;

// Runs in the main world of every page and frame before any page script: it
// opens the web channel and publishes the browser's page object as
// window.external. Sub-frames share the top frame's object.
const char webChannelBootstrap[] = R"JS((function() {
%1
function registerExternal(e) {
    window.external = e;
    if (window.external) {
        var event = document.createEvent('Event');
        event.initEvent('_kelvra_external_created', true, true);
        document.dispatchEvent(event);
    }
}
if (self !== top) {
    if (top.external)
        registerExternal(top.external);
    else
        top.document.addEventListener('_kelvra_external_created', function() { registerExternal(top.external); });
    return;
}
var attempts = 0;
function registerWebChannel() {
    try {
        new QWebChannel(qt.webChannelTransport, function(channel) {
            registerExternal(channel.objects.kelvra_object);
        });
    } catch (e) {
        // The transport comes a little later on some pages; give up after five seconds.
        if (++attempts < 50)
            setTimeout(registerWebChannel, 100);
    }
}
registerWebChannel();
})())JS";

// Libraries write to the environment while the browser runs: with software
// OpenGL forced, the window system's GL layer sets LIBGL_ALWAYS_SOFTWARE
// around every context it makes and removes it again, and the web engine
// sets force_s3tc_enable as it starts. Adding or removing a variable moves
// the C library's array of variables, and a thread reading the environment
// at that moment (the engine's GPU thread, the GL driver's threads) reads
// freed memory: the process ended on a segmentation fault. Set here, before
// any thread exists, the variables stay where they are: the GL layer leaves
// a set variable alone, and the engine only replaces its value. Both get the
// values the libraries would give them. Returns argc, for the base class.
int &prepareEnvironment(int &argc)
{
    // The file-mode mask is left as the person set it: every program the
    // browser starts and every document it saves for the person follow it.
    // The browser's own folders are made owner-only one by one (DataPaths).
    if (qEnvironmentVariableIsSet("QT_XCB_FORCE_SOFTWARE_OPENGL")
        && !qEnvironmentVariableIsSet("LIBGL_ALWAYS_SOFTWARE"))
        qputenv("LIBGL_ALWAYS_SOFTWARE", "1");
    if (!qEnvironmentVariableIsSet("force_s3tc_enable"))
        qputenv("force_s3tc_enable", "true");
    // Before the instance files are made in it.
    SingleApplication::prepareTempFolder();
    return argc;
}

// A private window neither serves nor reaches the running browser: a later
// plain start must find the normal browser, or become it, and never hand its
// address to a private process. A start that only prints the help or the
// authors serves nobody either, and makes nothing in the data folder.
SingleApplication::Options instanceOptions(const QStringList &arguments)
{
    return arguments.size() >= 2
            && (CommandLineOption::isPrivateStart(arguments)
                || CommandLineOption::isPrintingStart(arguments))
        ? SingleApplication::PerUserInstance | SingleApplication::SecondaryOnly
        : SingleApplication::Options(SingleApplication::PerUserInstance);
}

} // namespace

Application::Application(int &argc, char **argv)
    : Application(argc, argv, CommandLineOption::arguments(argc, argv))
{
}

Application::Application(int &argc, char **argv, const QStringList &arguments)
    : SingleApplication(prepareEnvironment(argc), argv, true, instanceOptions(arguments), 100)
{
    setApplicationName(QStringLiteral("Kelvra"));
    setApplicationVersion(currentVersion);
    setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    QElapsedTimer startTimer;
    startTimer.start();
    const auto step = [&startTimer](const char *name) {
        qCDebug(lcStartup, "%s: %lld ms", name, startTimer.restart());
    };

    // The resource font is read when first used (see resourceFont()).
    m_normalFont = QApplication::font();

    // Command line.
    QString profileName;
    // What the start opens, or hands to the running instance.
    QVector<CommandLineOption::ActionPair> requests;
    bool noRemote = false;
    if (arguments.size() >= 2) {
        // Read from the bytes as the launcher read them, not from the
        // toolkit's list, which replaces bytes that are no text.
        const CommandLineOption options(arguments);
        for (const CommandLineOption::ActionPair &pair : options.actions()) {
            switch (pair.action) {
            case OpenUrl:
            case OpenUrlInCurrentTab:
            case OpenUrlInNewWindow:
            case NewTab:
            case NewWindowAction:
                requests.append(pair);
                break;
            case StartWithProfile:
                profileName = pair.text;
                break;
            case StartPrivateBrowsing:
                m_privateBrowsing = true;
                break;
            case StartNewInstance:
                noRemote = true;
                break;
            case ShowAuthors:
                // The author line is printed; nothing else of the start-up runs,
                // so no profile, session or window is touched.
                m_isClosing = true;
                return;
            default:
                break;
            }
        }
    }

    // Hand the requests to the running instance and end, unless it ends
    // without taking them: this start then opens them itself.
    if (isSecondary() && !noRemote && !m_privateBrowsing && handOver(requests))
        return;
    const QUrl startUrl = takeRequests(requests);

    connect(this, &SingleApplication::terminationRequested, this, &Application::terminate);

    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "addNewTab");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "addNewTab");
    QDesktopServices::setUrlHandler(QStringLiteral("ftp"), this, "addNewTab");

    // A name that is no folder name of its own would open another folder
    // than the one asked for, or the start profile: the start ends and says
    // why, as for a name too long for a folder.
    if (!profileName.isEmpty() && !ProfilesFile::isPlainNameOfAnyLength(profileName)) {
        refuseProfile(profileName,
            tr("the name is no plain folder name (it may not start with a dot, nor hold a "
               "slash, a backslash, a control character or a character the file system "
               "cannot keep)"));
        m_isClosing = true;
        m_exitCode = 1;
        return;
    }

    // Profile: one running process per profile, except private windows,
    // which only read it.
    ProfileManager::initConfigDir();
    step("configuration folder");
    // Chosen once: what is wrong with the profiles file is said once.
    const QString profile = ProfileManager::chooseProfile(profileName);
    if (!makeProfileFolder(profile) || (!m_privateBrowsing && !lockProfile(profile))) {
        m_isClosing = true;
        m_exitCode = 1;
        return;
    }
    // From here on the start goes through to its windows, whatever it asks
    // the person on the way (the profile's version, the question after a
    // crash): requests that later starts hand over are answered as they come
    // and held until the windows exist (see postLaunch()), kept in the
    // profile meanwhile, with those an earlier start left there.
    if (!m_privateBrowsing) {
        m_keptRequests = std::make_unique<KeptRequests>(DataPaths::path(DataPaths::Profiles)
            + QLatin1Char('/') + profile + QLatin1Char('/') + KeptRequests::FileName);
        m_keptRequests->load();
        m_keptNotOpened = m_keptRequests->requests();
        m_earlierCount = m_keptNotOpened.size();
        m_openedKeptTimer.setSingleShot(true);
        connect(&m_openedKeptTimer, &QTimer::timeout, this, [this] { releaseOpenedRequests(); });
    }
    holdMessages();
    connect(this, &SingleApplication::receivedMessage, this, &Application::messageReceived);
    ProfileManager profileManager;
    profileManager.initCurrentProfile(profile);
    // Saves a killed run cut short leave their temporary files behind; this
    // process alone writes the profile now.
    if (!m_privateBrowsing)
        SaveLeftovers::removeFromProfile(DataPaths::currentProfilePath());
    step("profile");

    openSettings();
    step("settings");

    // Analytics: only to a configured server, and never in private browsing.
    {
        QUrl trackerUrl;
        if (!m_privateBrowsing) {
            Settings settings;
            trackerUrl = QUrl(settings.value(QStringLiteral("Services/analyticsUrl"), QString()).toString().trimmed());
        }
        m_piwikTracker = new PiwikTracker(this, trackerUrl, 1);
    }

    // The web engine profile: an off-the-record one in private browsing.
    m_webProfile = m_privateBrowsing ? new QWebEngineProfile(this) : QWebEngineProfile::defaultProfile();
    connect(m_webProfile, &QWebEngineProfile::downloadRequested, this, &Application::downloadRequested);

    m_networkManager = new NetworkManager(this);
    // The cookie policy holds from the first request on.
    cookieJar();
    // The form-filling service puts its capture script into the web engine
    // profile, so it comes after it; it lives until the process ends.
    m_autoFill = new AutoFill(nullptr);
    step("web profile, network, cookies, form filling");

    loadSettings();
    step("settings and themes");
    // The access manager picks a request's proxy when the request is made:
    // the launch report waits for the proxy of the settings.
    m_piwikTracker->sendVisit(QStringLiteral("launch"), QString());
    translateApplication();
    step("translations");
    if (m_networkManager->isProxyRefused())
        showRefusedProxyMessage();

    // The ad blocker loads its lists before the first window, so that the
    // first page of a run is filtered too.
    ADB::Manager::instance();
    setupWebChannelBootstrap();
    step("ad blocker, web channel");

    m_plugins = new PluginProxy;
    m_plugins->loadPlugins();
    step("plugins");

    // A crash flag left from the last run means it did not end in order.
    if (!m_privateBrowsing) {
        Settings settings;
        m_startingAfterCrash = settings.value(QStringLiteral("isRunning"), false).toBool();
        settings.setValue(QStringLiteral("isRunning"), true);
        Settings::syncSettings();
        if (m_startingAfterCrash)
            startAfterCrash();
    }

    step("crash flag");
    // Not shown here: the window shows itself once it has asked for its
    // first page (see BrowserWindow::postLaunch).
    BrowserWindow *firstWindow = addWindow(FirstWindow, startUrl);
    step("first window");
    connect(this, &QApplication::focusChanged, this, &Application::onFocusChanged);
    connect(this, &QGuiApplication::lastWindowClosed, this, &Application::quitAfterLastWindow);

    restoreStartSession(firstWindow);
    step("session");

    new Updater(firstWindow, this);

    // A quit asked for during the start-up (a signal while the question
    // waited) ends the run before its event loop: what was handed over
    // meanwhile stays kept for the next start, which opens it.
    QTimer::singleShot(0, this, &Application::postLaunch);
}

Application::~Application()
{
    if (!m_windows.isEmpty())
        saveSession(false);

    // Wait for the worker jobs, but never hang the exit on a stuck one.
    QThreadPool::globalInstance()->waitForDone(5000);

    // Pages go before the web engine profile they belong to. The session is
    // saved already: windows on their way out must not write it again.
    const QList<BrowserWindow *> windows = m_windows;
    m_windows.clear();
    qDeleteAll(windows);

    delete m_cookieJar;
    m_cookieJar = nullptr;

    // The downloads list was written at quit (saveSettings()).
    delete m_downloadManager;
    m_downloadManager = nullptr;

    delete m_restoreManager;

    // Plugins were told to stop at quit; their libraries stay loaded until
    // the process ends.
    delete m_plugins;

    // The engine's default profile outlives this object: a download it asks
    // for while the application's base classes go would reach a member of
    // an object that is no longer an Application.
    if (m_webProfile)
        disconnect(m_webProfile, nullptr, this, nullptr);
}

QFont Application::resourceFont()
{
    // Few starts use it, and reading it took a good share of the work done
    // before the first page was asked for.
    if (!m_resourceFontRead) {
        m_resourceFontRead = true;
        m_resourceFont = m_normalFont;
        const int fontId = QFontDatabase::addApplicationFont(QStringLiteral(":/data/fonts/redoviro.ttf"));
        const QStringList families = fontId >= 0 ? QFontDatabase::applicationFontFamilies(fontId) : QStringList();
        if (!families.isEmpty())
            m_resourceFont = QFont(families.first(), -1, -1, false);
    }
    return m_resourceFont;
}

Application *Application::instance()
{
    return qobject_cast<Application *>(QCoreApplication::instance());
}

QWebEngineProfile *Application::webProfile() const
{
    return m_webProfile;
}

bool Application::makeProfileFolder(const QString &name)
{
    // Made here for a new profile, for the owner alone, as on every other
    // road. Without it nothing of the run could be kept, nor could the lock
    // keep a second process off the profile.
    const QString folder = DataPaths::path(DataPaths::Profiles) + QLatin1Char('/') + name;
    QString reason;
    if (DataPaths::makeOwnerFolder(folder, &reason))
        return true;
    return refuseProfile(name, tr("its folder cannot be made (%1)").arg(reason));
}

bool Application::refuseProfile(const QString &name, const QString &reason)
{
    const QString shownName = ProfilesFile::shownName(name);
    const QString text = tr("The profile \"%1\" cannot be opened: %2.\n%3\n"
                            "Start with another profile (--profile NAME).")
                             .arg(shownName, PlainText::bounded(reason),
                                 QDir::toNativeSeparators(DataPaths::path(DataPaths::Profiles)
                                     + QLatin1Char('/') + shownName));
    qCWarning(lcApp).noquote() << text;
    QMessageBox box(
        QMessageBox::Warning, startupBoxTitle(StartupBox::ProfileRefused), text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
    return false;
}

bool Application::lockProfile(const QString &name)
{
    const QString folder = DataPaths::path(DataPaths::Profiles) + QLatin1Char('/') + name;
    const QString lockPath = folder + QStringLiteral("/lock");
    m_profileLock = std::make_unique<QLockFile>(lockPath);
    m_profileLock->setStaleLockTime(0);
    if (m_profileLock->tryLock(0)) {
        QFile::setPermissions(lockPath, QFile::ReadOwner | QFile::WriteOwner);
        return true;
    }
    if (m_profileLock->error() != QLockFile::LockFailedError) {
        // Nobody holds it: the lock file itself cannot be made.
        m_profileLock.reset();
        return refuseProfile(name, tr("no lock file can be made in its folder"));
    }

    qint64 pid = 0;
    QString host;
    QString appName;
    m_profileLock->getLockInfo(&pid, &host, &appName);
    const QString text = tr("The profile \"%1\" is already in use by another Kelvra process (%2). "
                            "Close that process, or start with another profile (--profile NAME).")
                             .arg(name)
                             .arg(pid);
    qCWarning(lcApp).noquote() << text;
    QMessageBox box(
        QMessageBox::Warning, startupBoxTitle(StartupBox::ProfileInUse), text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
    m_profileLock.reset();
    return false;
}

void Application::openSettings()
{
    const QString path = DataPaths::currentProfilePath() + QStringLiteral("/settings.ini");

    // The file may hold secrets later on: only its owner may read it.
    if (!QFile::exists(path)) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.close();
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);

    // The browser writes its settings at every start: an empty file was lost.
    s_startChoiceMayBeLost = QFileInfo(path).size() == 0;
    openSettingsFile(path);
}

void Application::openSettingsFile(const QString &path)
{
    // Checked on its bytes, never by reading the values: the settings object
    // builds whatever a damaged value names and would stop the browser at
    // every start. A file that does not read whole is kept aside as it is,
    // and its lines that do read stay in use. The launcher went by the same
    // reading of the file before the engine started.
    SettingsFileCheck check;
    const Settings::Opening opening = Settings::openFile(path,
        ensureUniqueFilename(DataPaths::currentProfilePath() + QStringLiteral("/settings-corrupt.ini")),
        &check);
    if (check.isReadable())
        return;
    s_startChoiceMayBeLost = true;

    if (!check.fileRead)
        qCWarning(lcApp) << "The settings file" << path << "cannot be read:" << check.fileError;
    for (const QString &problem : check.problems)
        qCWarning(lcApp) << "The settings file" << path << "has a line that does not read, at"
                         << problem;
    if (!opening.writeError.isEmpty()) {
        qCWarning(lcApp) << "The readable lines of the settings file" << path
                         << "cannot take its place:" << opening.writeError
                         << "; this run goes by them, and the file stays as it was";
        showDamagedFileMessage(startupBoxTitle(StartupBox::DamagedSettings),
            check.fileRead
                ? tr("Some lines of the settings file could not be read, and the lines that "
                     "could were not written back (%1). This run goes by them; the file stays "
                     "as it was until they can be.")
                      .arg(opening.writeError)
                : tr("The settings file could not be read, nor replaced (%1); the defaults "
                     "are used for this run.")
                      .arg(opening.writeError));
        return;
    }
    showDamagedFileMessage(startupBoxTitle(StartupBox::DamagedSettings),
        check.fileRead
            ? tr("Some lines of the settings file could not be read; the other settings are "
                 "kept. The damaged file was kept as:\n%1")
                  .arg(QDir::toNativeSeparators(opening.keptAside))
            : tr("The settings file could not be read; the defaults are used. It was kept "
                 "as:\n%1")
                  .arg(QDir::toNativeSeparators(opening.keptAside)));
}

int Application::afterLaunch() const
{
    Settings settings;
    return settings.value(QStringLiteral("Settings/afterLaunch"), OpenHomePage).toInt();
}

void Application::startAfterCrash()
{
    QMessageBox box;
    box.setWindowTitle(startupBoxTitle(StartupBox::CrashQuestion));
    box.setText(QApplication::translate("QApplication", "You are starting Kelvra after a crash. What would you like to do?"));
    box.addButton(QApplication::translate("QApplication", "Start New Session"), QMessageBox::NoRole);
    QPushButton *restore = box.addButton(QApplication::translate("QApplication", "Restore Session"), QMessageBox::YesRole);
    box.exec();
    m_afterCrashLaunch = box.clickedButton() == restore ? 2 : 1;
}

void Application::restoreStartSession(BrowserWindow *firstWindow)
{
    if (m_privateBrowsing)
        return;

    bool sessionFileAsked = false;
    if (m_startingAfterCrash) {
        if (m_afterCrashLaunch == 2) {
            m_restoreManager = new RestoreManager(false);
            sessionFileAsked = true;
        }
    } else if (afterLaunch() == RestoreLastSession) {
        m_restoreManager = new RestoreManager(false);
        sessionFileAsked = true;
    } else if (afterLaunch() == OpenSavedSession) {
        m_restoreManager = new RestoreManager(true);
    }

    QString keptAside;
    bool sessionFileRestored = false;
    if (m_restoreManager) {
        if (m_restoreManager->isValid()) {
            RestoreData data = m_restoreManager->restoreData();
            // The tab strips size the restored tabs only in a shown window.
            firstWindow->show();
            m_isRestoring = true;
            openSession(firstWindow, data);
            m_restoreManager->clearRestoreData();
            m_isRestoring = false;
            sessionFileRestored = sessionFileAsked;
        }
        keptAside = m_restoreManager->keptAsidePath();
        destroyRestoreManager();
    }
    if (!sessionFileRestored)
        guardUnrestoredSession();
    offerKeptSessions();

    // Said once: the damaged file is no longer where the next start looks.
    if (!keptAside.isEmpty())
        showDamagedFileMessage(startupBoxTitle(StartupBox::DamagedSession),
            tr("The last session could not be read whole. What could be read was restored; "
               "the damaged file was kept as:\n%1")
                .arg(QDir::toNativeSeparators(keptAside)));
}

// The session file of the last run stays the last run's until this run has
// a session at least as large, or a copy of it was kept for the next start:
// with the start-up choice lost to a damaged settings file, the first
// automatic save would otherwise replace many tabs with one.
void Application::guardUnrestoredSession()
{
    if (!s_startChoiceMayBeLost)
        return;
    RestoreData data;
    const QString path = DataPaths::currentProfilePath() + QStringLiteral("/session.dat");
    if (!RestoreManager::createFromFile(path, data) || !data.isValid())
        return;
    m_unrestoredSessionTabs = tabCount(data);
    if (m_unrestoredSessionTabs > 0)
        qCInfo(lcApp) << "The last session (" << m_unrestoredSessionTabs
                      << "tabs ) was not restored; it is kept before a smaller one replaces it";
}

bool Application::keepUnrestoredSession(const RestoreData &replacement)
{
    if (m_unrestoredSessionTabs == 0)
        return true;
    if (tabCount(replacement) >= m_unrestoredSessionTabs) {
        m_unrestoredSessionTabs = 0;
        return true;
    }
    const QString profile = DataPaths::currentProfilePath();
    const QString copy
        = ensureUniqueFilename(profile + QLatin1Char('/') + s_keptSessionName + QStringLiteral(".dat"));
    if (!QFile::copy(profile + QStringLiteral("/session.dat"), copy)) {
        qCWarning(lcApp) << "Cannot keep the last session as" << copy
                         << "; the session file is not replaced";
        return false;
    }
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    qCInfo(lcApp) << "The last session, not restored at this start, was kept as" << copy;
    m_unrestoredSessionTabs = 0;
    return true;
}

// Sessions kept by an earlier run are offered once the first window shows:
// opened into windows of their own, or thrown away, as the user says.
void Application::offerKeptSessions()
{
    const QDir profile(DataPaths::currentProfilePath());
    const QStringList names = profile.entryList(
        { s_keptSessionName + QStringLiteral("*.dat") }, QDir::Files, QDir::Name);
    for (const QString &name : names) {
        const QString path = profile.filePath(name);
        RestoreData data;
        if (!RestoreManager::createFromFile(path, data) || !data.isValid()) {
            qCWarning(lcApp) << "The kept session" << path << "does not read; it stays for rescue";
            continue;
        }
        auto *box = new QMessageBox(QMessageBox::Question, startupBoxTitle(StartupBox::KeptSession),
            tr("A session of %n tab(s) was not restored at an earlier start and was kept as:\n%1\n"
               "Open it now?",
                nullptr, tabCount(data))
                .arg(QDir::toNativeSeparators(path)));
        box->setTextFormat(Qt::PlainText);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        QPushButton *open = box->addButton(tr("Open Session"), QMessageBox::AcceptRole);
        QPushButton *discard = box->addButton(tr("Discard"), QMessageBox::DestructiveRole);
        box->addButton(tr("Not Now"), QMessageBox::RejectRole);
        connect(box, &QMessageBox::buttonClicked, this, [this, path, open, discard](QAbstractButton *button) {
            if (button == open) {
                RestoreData kept;
                if (!RestoreManager::createFromFile(path, kept) || !kept.isValid())
                    return;
                m_isRestoring = true;
                openSession(nullptr, kept);
                m_isRestoring = false;
                saveSession(false);
            } else if (button != discard) {
                return;
            }
            if (!QFile::remove(path))
                qCWarning(lcApp) << "Cannot remove the kept session" << path;
        });
        showAboveFirstWindow(box);
    }
}

namespace {

// Messages shown before the first window opens wait for it: shown at once,
// they would open behind it.
QList<QPointer<QMessageBox>> &waitingMessages()
{
    static QList<QPointer<QMessageBox>> messages;
    return messages;
}

void showAbove(QMessageBox *box, QWidget *window)
{
    // A child window of the browser window: the window manager keeps it above.
    box->setParent(window, box->windowFlags() | Qt::Dialog);
    box->show();
    box->raise();
    box->activateWindow();
}

// Shows the waiting messages once the window it watches is on screen.
class WaitingMessagesShower : public QObject
{
public:
    static QString objectNameOfShower() { return QStringLiteral("kelvra-waiting-messages"); }

    explicit WaitingMessagesShower(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        setObjectName(objectNameOfShower());
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Show) {
            m_window->removeEventFilter(this);
            // After the window's own show has run to its end.
            QTimer::singleShot(0, m_window, [window = m_window] {
                const QList<QPointer<QMessageBox>> messages = waitingMessages();
                waitingMessages().clear();
                for (const QPointer<QMessageBox> &box : messages) {
                    if (box)
                        showAbove(box, window);
                }
            });
            deleteLater();
        }
        return false;
    }

private:
    QWidget *m_window;
};

void showWaitingMessagesWith(QWidget *window)
{
    if (!waitingMessages().isEmpty()
        && !window->findChild<QObject *>(
            WaitingMessagesShower::objectNameOfShower(), Qt::FindDirectChildrenOnly))
        new WaitingMessagesShower(window);
}

} // namespace

void Application::showDamagedFileMessage(const QString &title, const QString &text)
{
    qCWarning(lcApp).noquote() << text;
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    // Not modal: the browser opens and stays usable behind it.
    auto *box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);

    showAboveFirstWindow(box);
}

void Application::showRefusedProxyMessage()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    // The host and type come from the settings file: shown as plain text.
    const StoredProxy &proxy = m_networkManager->refusedProxy();
    const QString host = PlainText::bounded(proxy.host());
    const QString port = QString::number(proxy.port());
    // Filled in one pass, so that what the settings hold is never taken for
    // a place marker. A type that does not read is named: the host and port
    // may well be usable then.
    QString text;
    switch (m_networkManager->proxyRefusal()) {
    case StoredProxy::UnreadLines:
        if (!proxy.unreadFileError().isEmpty()) {
            text = tr("The settings file could not be read (%1), so the proxy it names is not "
                      "known. So that nothing goes out without it, Kelvra loads no page until a "
                      "proxy or the system proxy configuration is saved on the Proxy page of the "
                      "preferences.")
                       .arg(PlainText::bounded(proxy.unreadFileError()));
        } else {
            // The lines themselves name the proxy when none of it read.
            QStringList lines { tr("Lines of the proxy settings could not be read, or not as "
                                   "the Proxy page writes them, so the proxy (host \"%1\", port "
                                   "%2, as far as they read) is not known for sure. So that "
                                   "nothing goes out without it, Kelvra loads no "
                                   "page until it is saved again: check it, or choose the system "
                                   "proxy configuration, on the Proxy page of the preferences.")
                                    .arg(host, port) };
            lines += proxy.shownUnreadLines().mid(0, 10);
            text = lines.join(QLatin1Char('\n'));
        }
        break;
    case StoredProxy::UnreadableType:
        text = tr("The manual proxy in the settings (type \"%1\", host \"%2\", port %3) cannot be "
                  "used. So that nothing goes out without it, Kelvra loads no page until it is "
                  "corrected: choose a usable proxy or the system proxy configuration on the "
                  "Proxy page of the preferences.")
                   .arg(PlainText::bounded(proxy.typeText()), host, port);
        break;
    default:
        text = tr("The manual proxy in the settings (host \"%1\", port %2) cannot be used. So "
                  "that nothing goes out without it, Kelvra loads no page until it is "
                  "corrected: choose a usable proxy or the system proxy configuration on the "
                  "Proxy page of the preferences.")
                   .arg(host, port);
        break;
    }
    auto *box = new QMessageBox(
        QMessageBox::Warning, startupBoxTitle(StartupBox::RefusedProxy), text, QMessageBox::Ok);
    box->setObjectName(QStringLiteral("refusedProxyMessage"));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    showAboveFirstWindow(box);
}

void Application::showAboveFirstWindow(QMessageBox *box)
{
    // Without the browser's application object (a tool, a test) there is no
    // window to wait for.
    Application *app = instance();
    if (!app) {
        box->show();
        return;
    }
    BrowserWindow *window = app->getWindow();
    if (window && window->isVisible()) {
        showAbove(box, window);
        return;
    }
    waitingMessages().append(box);
    if (window)
        showWaitingMessagesWith(window);
}

History *Application::history()
{
    if (!m_history)
        m_history = new History(this);
    return m_history;
}

Bookmarks *Application::bookmarks()
{
    if (!m_bookmarks)
        m_bookmarks = new Bookmarks(this);
    return m_bookmarks;
}

bool Application::saveSession(bool saveForHome)
{
    if (m_privateBrowsing || m_isRestoring || m_windows.isEmpty() || m_restoreManager)
        return true;

    RestoreData data;
    data.windows.reserve(m_windows.count());
    for (BrowserWindow *window : qAsConst(m_windows))
        data.windows.append(BrowserWindow::SavedWindow(window));

    const QByteArray bytes = data.sessionFileBytes();

    if (!saveForHome && !keepUnrestoredSession(data))
        return false;

    // The old file stays whole until the new one is complete.
    const QString path = DataPaths::currentProfilePath()
        + (saveForHome ? QStringLiteral("/home-session.dat") : QStringLiteral("/session.dat"));
    if (!SaveFailure::save(path, bytes))
        return false;
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

void Application::openSession(BrowserWindow *window, RestoreData &restoreData)
{
    if (restoreData.windows.isEmpty()) {
        qCWarning(lcApp) << "A session without windows opens nothing";
        return;
    }

    QApplication::setOverrideCursor(Qt::BusyCursor);
    if (!window)
        window = createWindow(RestoredWindow);
    window->restoreWindowState(restoreData.windows.takeFirst());
    for (const BrowserWindow::SavedWindow &record : qAsConst(restoreData.windows))
        createWindow(RestoredWindow)->restoreWindowState(record);
    QApplication::restoreOverrideCursor();
}

bool Application::restoreSession(BrowserWindow *window, RestoreData restoreData)
{
    if (m_privateBrowsing || !restoreData.isValid())
        return false;

    m_isRestoring = true;
    openSession(window, restoreData);
    if (m_restoreManager)
        m_restoreManager->clearRestoreData();
    destroyRestoreManager();
    m_isRestoring = false;
    return true;
}

void Application::destroyRestoreManager()
{
    delete m_restoreManager;
    m_restoreManager = nullptr;
}

void Application::setupWebChannelBootstrap()
{
    const QString library = readFile(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QWebEngineScript script;
    script.setName(QStringLiteral("_kelvra_webchannel"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    script.setSourceCode(QString::fromLatin1(webChannelBootstrap).arg(library));
    m_webProfile->scripts()->insert(script);
}

BrowserWindow *Application::createWindow(WindowType type, const QUrl &startUrl)
{
    BrowserWindow *window = addWindow(type, startUrl);
    window->show();
    return window;
}

BrowserWindow *Application::addWindow(WindowType type, const QUrl &startUrl)
{
    if (m_windows.isEmpty())
        type = FirstWindow;

    auto *window = new BrowserWindow(type, startUrl);
    connect(window, &QObject::destroyed, this, &Application::windowDestroyed);
    m_windows.prepend(window);
    showWaitingMessagesWith(window);
    return window;
}

BrowserWindow *Application::createWindow(const RestoreData &templateRecord)
{
    if (templateRecord.windows.isEmpty()) {
        qCWarning(lcApp) << "A window template without a window opens a new window";
        return createWindow(NewWindow);
    }

    // Not through createWindow(type): the record fills the window, so it must
    // not become a first window with a start page of its own.
    auto *window = new BrowserWindow(RestoredWindow);
    RestoreData record = templateRecord;
    openSession(window, record);
    connect(window, &QObject::destroyed, this, &Application::windowDestroyed);
    m_windows.prepend(window);
    window->show();
    return window;
}

BrowserWindow *Application::getWindow() const
{
    if (m_lastActiveWindow)
        return m_lastActiveWindow.data();
    return m_windows.isEmpty() ? nullptr : m_windows.first();
}

void Application::windowDestroyed(QObject *window)
{
    for (int i = 0; i < m_windows.size(); ++i) {
        if (static_cast<QObject *>(m_windows.at(i)) == window) {
            m_windows.removeAt(i);
            return;
        }
    }
}

void Application::windowClosing(BrowserWindow *window)
{
    // The last window's tabs are written while the window is still in the
    // list: once it has gone there is nothing to write them from. When the
    // browser goes on (another of its windows, the downloads one, stays
    // open), this is the session the next start brings back.
    if (m_isClosing || m_windows.size() != 1 || m_windows.first() != window)
        return;
    saveSession(false);
}

void Application::quitAfterLastWindow()
{
    // Only while the event loop runs: the toolkit ends it now. That is a
    // quit as by the quit action: the closed windows stay, hidden, until
    // this object goes, which writes the session from them last, with what
    // reached them on the way out (addresses handed over meanwhile, a tab
    // opened or closed a moment before).
    for (BrowserWindow *window : qAsConst(m_windows))
        window->setAttribute(Qt::WA_DeleteOnClose, false);
    quitApplication();
}

void Application::onFocusChanged()
{
    auto *window = qobject_cast<BrowserWindow *>(QApplication::activeWindow());
    if (!window)
        return;
    m_lastActiveWindow = window;
    emit activeWindowChanged(window);
}

bool Application::handOver(QVector<CommandLineOption::ActionPair> &requests)
{
    QStringList messages;
    for (const CommandLineOption::ActionPair &request : qAsConst(requests))
        messages.append(instanceMessage(request));
    if (messages.isEmpty())
        messages.append(QStringLiteral(" "));
    qCInfo(lcApp) << "Another instance is running: handing it" << messages.size() << "request(s)";
    m_isClosing = true;
    // A request counts as handed over once the running instance says it
    // has acted on it; the wait is bounded so that a start never hangs on
    // an instance that is gone or stuck. An instance on its way out takes
    // nothing: once it has ended, this start serves in its place and opens
    // what was not taken, or hands it to the start that came first.
    int next = 0;
    int successions = 0;
    while (next < messages.size()) {
        const QString &message = messages.at(next);
        if (sendMessage(message.toUtf8(), HandOverTimeout)) {
            ++next;
            continue;
        }
        if (messageRefused()) {
            // Answered: the instance is there and takes the requests
            // after this one.
            qCCritical(lcApp).noquote() << "The running instance refused the request:" << message;
            m_exitCode = 1;
            ++next;
            continue;
        }
        const TakeOver succession = messageNotTaken() && successions < MaxSuccessions
            ? takeOver(HandOverTimeout)
            : PrimaryStays;
        ++successions;
        if (succession == AnotherServes)
            continue;
        if (succession == TookOver) {
            qCInfo(lcApp) << "The running instance ended without taking" << messages.size() - next
                          << "request(s); this start opens them itself";
            // What the instance took before stays with it.
            requests.remove(0, qMin(next, requests.size()));
            m_isClosing = false;
            m_exitCode = 0;
            return false;
        }
        if (messageNotTaken()) {
            const QString text = QStringLiteral(
                "The running instance is quitting and did not take this request, but this start "
                "could not open it in its place within %1 seconds; this request and any after "
                "it were not opened. Start again once the running instance has ended: %2");
            qCCritical(lcApp).noquote() << text.arg(HandOverTimeout / 1000).arg(message);
        } else {
            qCCritical(lcApp).noquote()
                << "The running instance could not be reached or did not take the request"
                   " in time; this request and any after it may not have been opened:"
                << message;
        }
        m_exitCode = 1;
        return true;
    }
    return true;
}

QUrl Application::takeRequests(const QVector<CommandLineOption::ActionPair> &requests)
{
    QUrl startUrl;
    for (const CommandLineOption::ActionPair &request : requests) {
        switch (request.action) {
        case OpenUrl:
        case OpenUrlInCurrentTab:
        case OpenUrlInNewWindow:
            startUrl = QUrl::fromUserInput(request.text);
            break;
        case NewTab:
            m_postLaunchActions.append(AddNewTab);
            break;
        default:
            break;
        }
    }
    return startUrl;
}

QString Application::instanceMessage(const CommandLineOption::ActionPair &request)
{
    switch (request.action) {
    case OpenUrl:
        return QStringLiteral("URL:") + request.text;
    case OpenUrlInCurrentTab:
        return QStringLiteral("ACTION:OpenUrlInCurrentTab") + request.text;
    case OpenUrlInNewWindow:
        return QStringLiteral("ACTION:OpenUrlInNewWindow") + request.text;
    case NewTab:
        return QStringLiteral("ACTION:NewTab");
    case NewWindowAction:
        return QStringLiteral("ACTION:NewWindow");
    default:
        return QString();
    }
}

void Application::postLaunch()
{
    if (m_postLaunchActions.contains(AddNewTab)) {
        if (BrowserWindow *window = getWindow())
            window->tabWidget()->addView(LoadRequest(QUrl()), SelectTab | AppendAtEnd | EmptyTab);
    }

    // What an earlier start took and could not open, then what came while
    // this one started.
    openEarlierRequests();
    releaseMessages();
    connect(this, &QCoreApplication::aboutToQuit, this, &Application::saveSettings);

    // The web engine may have replaced the signal dispositions while starting.
    installSignalHandlers();
}

void Application::addNewTab(const QUrl &url)
{
    BrowserWindow *window = getWindow();
    if (!window) {
        // The browser goes on without a browser window (the downloads window
        // is still open): the tab asked for opens in a window of its own.
        if (!m_isClosing)
            createWindow(NewWindow, url);
        return;
    }
    const NewTabTypeFlags flags = url.isEmpty() ? (SelectTab | AppendAtEnd | EmptyTab) : (SelectTab | AppendAtEnd);
    window->tabWidget()->addView(LoadRequest(url), flags);
}

namespace {

// An address handed over by another process. One that would run script is
// refused: in an open tab it would run inside that tab's site, with its
// cookies, on the word of any program that can start the browser.
bool isScriptFromOtherProcess(const QUrl &url)
{
    if (url.scheme() != QLatin1String("javascript"))
        return false;
    qCWarning(lcApp) << "Refused a javascript: address handed over by another process";
    return true;
}

// The address a request of another process opens, if it names one.
QUrl handedOverAddress(const QString &text)
{
    const QLatin1String url("URL:");
    const QLatin1String currentTab("ACTION:OpenUrlInCurrentTab");
    const QLatin1String newWindow("ACTION:OpenUrlInNewWindow");
    for (const QLatin1String &prefix : { url, currentTab, newWindow }) {
        if (text.startsWith(prefix))
            return QUrl::fromUserInput(text.mid(prefix.size()));
    }
    return QUrl();
}

// The text of a request, up to a NUL as the sender's C string ends.
QString requestText(const QByteArray &messageBytes)
{
    const int nul = messageBytes.indexOf('\0');
    return QString::fromUtf8(nul < 0 ? messageBytes : messageBytes.left(nul));
}

} // namespace

bool Application::acceptsMessage(const QByteArray &messageBytes) const
{
    return !isScriptFromOtherProcess(handedOverAddress(requestText(messageBytes)));
}

bool Application::keepHeldMessage(const QByteArray &messageBytes)
{
    if (!m_keptRequests)
        return true;
    if (!m_keptRequests->add(messageBytes))
        return false;
    m_keptNotOpened.append(messageBytes);
    return true;
}

void Application::messageReceived(quint32 instanceId, const QByteArray &messageBytes)
{
    Q_UNUSED(instanceId)
    // Kept already: answered while the start ran, or left by an earlier one.
    const bool kept = m_keptNotOpened.removeOne(messageBytes);
    if (m_isClosing) {
        // On the way out only such requests still come here, and those of
        // senders of the older kind, which hear nothing: kept for the next
        // start, which opens them.
        if (kept)
            m_keptNotOpened.append(messageBytes);
        else if (m_keptRequests)
            m_keptRequests->add(messageBytes);
        return;
    }
    // The instance server refuses these before they come here; a request
    // that reached this slot another way is judged the same.
    if (!acceptsMessage(messageBytes)) {
        if (kept)
            m_keptRequests->remove({ messageBytes });
        return;
    }
    // Kept before its sender hears that it was taken, and a while after it
    // was opened (see TakenKeptFor); should it not be written, it is opened
    // all the same.
    if (m_keptRequests && (kept || m_keptRequests->add(messageBytes))) {
        m_openedKept.append({ QDeadlineTimer(TakenKeptFor), messageBytes });
        if (!m_openedKeptTimer.isActive())
            m_openedKeptTimer.start(TakenKeptFor);
    }
    openHandedOver(requestText(messageBytes));
}

void Application::openEarlierRequests()
{
    const QByteArrayList earlier = m_keptNotOpened.mid(0, m_earlierCount);
    m_earlierCount = 0;
    for (const QByteArray &request : earlier) {
        // Opened by the browser that took it, and brought back with its
        // session: not opened twice.
        const QUrl address = handedOverAddress(requestText(request));
        if (!address.isEmpty() && showsAddress(address)) {
            m_keptNotOpened.removeOne(request);
            m_keptRequests->remove({ request });
            continue;
        }
        messageReceived(0, request);
    }
}

bool Application::showsAddress(const QUrl &url) const
{
    const auto plain = [](const QUrl &address) {
        return address.adjusted(QUrl::StripTrailingSlash | QUrl::NormalizePathSegments);
    };
    for (BrowserWindow *window : m_windows) {
        const BrowserWindow::SavedWindow record(window);
        for (const auto &space : record.tabsSpaces) {
            for (const auto &tab : space.tabs) {
                if (plain(tab.url) == plain(url))
                    return true;
            }
        }
    }
    return false;
}

void Application::releaseOpenedRequests(bool all)
{
    QByteArrayList released;
    while (!m_openedKept.isEmpty() && (all || m_openedKept.first().first.hasExpired()))
        released.append(m_openedKept.takeFirst().second);
    if (m_keptRequests)
        m_keptRequests->remove(released);
    if (!m_openedKept.isEmpty())
        m_openedKeptTimer.start(int(qMax<qint64>(1, m_openedKept.first().first.remainingTime())));
}

void Application::openHandedOver(const QString &text)
{
    QWidget *targetWindow = getWindow();
    QUrl targetUrl;

    if (text.startsWith(QLatin1String("URL:"))) {
        addNewTab(handedOverAddress(text));
        targetWindow = getWindow();
    } else if (text.startsWith(QLatin1String("ACTION:"))) {
        const QString action = text.mid(7);
        if (action == QLatin1String("NewTab")) {
            addNewTab();
            targetWindow = getWindow();
        } else if (action == QLatin1String("NewWindow")) {
            targetWindow = createWindow(NewWindow);
        } else if (action.startsWith(QLatin1String("OpenUrlInCurrentTab"))) {
            targetUrl = handedOverAddress(text);
        } else if (action.startsWith(QLatin1String("OpenUrlInNewWindow"))) {
            createWindow(NewWindow, handedOverAddress(text));
            return;
        }
    } else {
        targetWindow = createWindow(NewWindow);
    }

    if (targetWindow) {
        targetWindow->setWindowState(targetWindow->windowState() & ~Qt::WindowMinimized);
        targetWindow->raise();
        targetWindow->activateWindow();
        if (auto *window = qobject_cast<BrowserWindow *>(targetWindow)) {
            window->focusCurrentTabsSpace();
            if (!targetUrl.isEmpty())
                window->loadUrl(targetUrl);
        }
    } else if (!m_isClosing) {
        createWindow(NewWindow, targetUrl);
    }
}

CookieJar *Application::cookieJar()
{
    // No parent: the destructor deletes it before the web engine profile.
    if (!m_cookieJar)
        m_cookieJar = new CookieJar(nullptr);
    return m_cookieJar;
}

DownloadManager *Application::downloadManager()
{
    // No parent: it is a window of its own; the destructor deletes it.
    if (!m_downloadManager)
        m_downloadManager = new DownloadManager(nullptr);
    return m_downloadManager;
}

HTML5PermissionsManager *Application::permissionsManager()
{
    if (!m_permissionsManager)
        m_permissionsManager = new HTML5PermissionsManager(this);
    return m_permissionsManager;
}

void Application::downloadRequested(QWebEngineDownloadItem *download)
{
    DownloadManager *manager = downloadManager();
    manager->downlaod(download);
    manager->show();
    manager->raise();
    manager->activateWindow();
    // A download declined in the file dialog is cancelled already; accepting
    // it then does nothing.
    download->accept();
}

void Application::saveSettings()
{
    if (m_privateBrowsing)
        return;
    if (ADB::Manager *adBlock = ADB::Manager::instance())
        adBlock->save();
    // Before the settings' last write: nothing writes them after this.
    if (m_downloadManager)
        m_downloadManager->save();

    Settings settings;
    settings.setValue(QStringLiteral("isRunning"), false);
    Settings::syncSettings();

    const bool deleteHistory = settings.value(QStringLiteral("Web-Settings/deleteHistoryOnClose"), false).toBool()
        || !settings.value(QStringLiteral("Web-Settings/allowHistory"), true).toBool();
    if (deleteHistory)
        history()->clearHistory();

    if (settings.value(QStringLiteral("Cookie-Settings/deleteCookiesOnClose"), false).toBool())
        cookieJar()->deleteAllCookies();

    if (m_piwikTracker)
        m_piwikTracker->sendEvent(QStringLiteral("exit"), QStringLiteral("exit"), QStringLiteral("exit"),
                                  QStringLiteral("exit application"), 0);
}

void Application::quitApplication()
{
    // A click on a page that waits for the page to tell whether it opens a
    // link is decided first, as the page would have at once when idle: the
    // session the quit writes holds the link's tab. Asked again meanwhile,
    // it is the same quit.
    if (m_quitWaits)
        return;
    if (!m_isClosing) {
        // The quit is decided: a request handed over meanwhile is not taken.
        stopTakingMessages();
        QList<WebView *> views;
        for (BrowserWindow *window : qAsConst(m_windows))
            views += window->findChildren<WebView *>();
        if (!WebView::whenClicksDecided(views, this, [this] {
                m_quitWaits = false;
                quitNow();
            })) {
            m_quitWaits = true;
            return;
        }
    }
    quitNow();
}

void Application::quitNow()
{
    // Every road out comes here (the quit action, the last window closed, a
    // termination signal): the plugins hear of the quit on the first one.
    const bool first = !m_isClosing;
    m_isClosing = true;
    // From here on a request another start hands over is not taken: it
    // would be opened into the windows that are about to close, and kept
    // at most in a session the next start may not open.
    stopTakingMessages();
    // The person quits after what was opened.
    if (!m_quitBySignal)
        releaseOpenedRequests(true);
    if (first && m_plugins)
        m_plugins->shutdown();
    QCoreApplication::exit(m_exitCode);
}

void Application::terminate(int signalNumber)
{
    qCWarning(lcApp) << "Ending on signal" << signalNumber;
    m_exitCode = 128 + signalNumber;
    m_quitBySignal = true;
    // The system asks the browser to end now: it waits for no page.
    quitNow();
}

} // namespace Kv
