#pragma once

#include "app/commandlineoption.h"
#include "app/singleapplication.h"
#include "kelvracore_export.h"

#include <QByteArrayList>
#include <QDeadlineTimer>
#include <QFlags>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <memory>

class QImage;
class QLockFile;
class QTemporaryDir;
class QRect;
class QWebEngineDownloadItem;
class QWebEngineProfile;
class PiwikTracker;

class QMessageBox;

namespace Kv {

class AutoFill;
class BrowserWindow;
class KeptRequests;
class Bookmarks;
class CookieJar;
class DownloadManager;
class History;
class HTML5PermissionsManager;
class MaquetteGrid;
class MaquetteGridItem;
class NetworkManager;
class PluginProxy;
class RestoreManager;
class SideBarInterface;
struct RestoreData;

// The one application object of the browser process. Its constructor runs the
// whole start-up in a fixed order; afterwards it owns the process-wide services
// and the list of browser windows, and exposes read-only flags.
class KELVRA_CORE_EXPORT Application : public SingleApplication
{
    Q_OBJECT

public:
    enum WindowType { FirstWindow = 0, NewWindow = 1, RestoredWindow = 2 };

    enum NewTabType {
        SelectTab = 1,
        BackgroundTab = 2,
        KeepEmptyUrl = 4,
        AppendAtEnd = 8,
        EmptyTab = 16,
    };
    Q_DECLARE_FLAGS(NewTabTypeFlags, NewTabType)

    enum ObjectName { WebViewObject = 0, TabBarObject = 1, TabWidgetObject = 2, BrowserWindowObject = 3 };

    enum TabsSpaceType { NormalTabsSpace = 0 };

    enum PostLaunchAction { AddNewTab = 0 };

    enum CommandLineAction {
        OpenUrl = 1,
        OpenUrlInCurrentTab = 2,
        OpenUrlInNewWindow = 3,
        StartWithProfile = 4,
        NewTab = 5,
        NewWindowAction = 6,
        StartPrivateBrowsing = 7,
        StartNewInstance = 8,
        ShowAuthors = 9,
    };

    enum AfterLaunch { OpenBlankPage = 0, OpenHomePage = 1, RestoreLastSession = 2, OpenSavedSession = 3 };

    static const QString currentVersion;

    Application(int &argc, char **argv);
    ~Application() override;

    static Application *instance();

    bool privateBrowsing() const { return m_privateBrowsing; }
    bool isClosing() const { return m_isClosing; }
    bool isRestoring() const { return m_isRestoring; }
    bool isStartingAfterCrash() const { return m_startingAfterCrash; }
    int afterCrashLaunch() const { return m_afterCrashLaunch; }
    bool fullyLoadThemes() const { return m_fullyLoadThemes; }
    // True while built-in themes are still being copied into the profile
    // after the start; builtInThemesInstalled() follows when they are in.
    bool builtInThemesPending() const { return m_themeCopiesRunning > 0; }
    bool useTopToolBar() const { return m_useTopToolBar; }
    bool hideBookmarksHistoryByDefault() const { return m_hideBookmarksHistoryByDefault; }
    bool floatingButtonFollowMouse() const { return m_floatingButtonFollowMouse; }

    PluginProxy *plugins() const { return m_plugins; }
    PiwikTracker *piwikTracker() const { return m_piwikTracker; }
    AutoFill *autoFill() const { return m_autoFill; }
    NetworkManager *networkManager() const { return m_networkManager; }
    QList<BrowserWindow *> windows() const { return m_windows; }
    QHash<QString, SideBarInterface *> sidebars() const { return m_sidebars; }
    QWebEngineProfile *webProfile() const;

    // Stores made on first use.
    CookieJar *cookieJar();
    DownloadManager *downloadManager();
    HTML5PermissionsManager *permissionsManager();

    // The installed translation's name without ".qm", or "en_US" for none.
    QString currentLanguage() const;
    // The same for the translation the next start installs: it differs from
    // currentLanguage() while a change of language waits for a restart.
    QString nextStartLanguage() const;

    BrowserWindow *createWindow(WindowType type, const QUrl &startUrl = QUrl());
    // Opens a window template's session record in a new window, which stays
    // a restored window even when no other window exists. A record without
    // a window record opens a new window as it is.
    BrowserWindow *createWindow(const RestoreData &templateRecord);
    // Opens a window template as it stands now (as the editor last saved
    // it), not as it was read at start-up.
    BrowserWindow *createWindow(MaquetteGridItem *item);
    int windowCount() const { return m_windows.count(); }
    BrowserWindow *getWindow() const;
    // Called by a window whose close was accepted, before it hides.
    void windowClosing(BrowserWindow *window);

    int afterLaunch() const;
    void startAfterCrash();
    // Tells the user, without stopping the start, that a damaged profile
    // file was kept aside; logged as well, and only logged without a GUI.
    // Shown above the first window: one shown before it opens waits for it.
    static void showDamagedFileMessage(const QString &title, const QString &text);
    // Shows a message box that is not modal above the first window, once
    // that window is on screen.
    static void showAboveFirstWindow(QMessageBox *box);
    // Opens the settings file (Settings::openFile()): one that does not read
    // whole is kept aside (as settings-corrupt.ini in the current profile)
    // and its mended lines take its place, or when they cannot, the run goes
    // by them from memory; the user is told either way.
    static void openSettingsFile(const QString &path);

    // The last stage of an address-bar command ("!word arguments"): plugins
    // see it first, then the application's own words.
    void processCommand(const QString &command, const QStringList &arguments);

    // The history store, created on first use.
    History *history();
    // The window-template store, created on first use.
    MaquetteGrid *maquetteGrid();
    // The bookmark store, created (and bookmarks.json loaded) on first use.
    Bookmarks *bookmarks();

    // Opens a session record into windows: the first window record into the
    // given window (a new one when null), every further record into a new
    // window. The record is consumed; a record without windows opens nothing.
    void openSession(BrowserWindow *window, RestoreData &restoreData);
    // Opens a valid record, except in private browsing; true when it did.
    bool restoreSession(BrowserWindow *window, RestoreData restoreData);
    void destroyRestoreManager();

    // Applies the whole configuration of the profile; safe to run again
    // whenever the preferences were saved.
    void loadSettings();
    // Installs the chosen translation; once, after the first loadSettings().
    void translateApplication();

    // Themes: installing the built-in ones and applying one.
    void loadThemesSettings();
    void loadThemeFromResources(const QString &name, bool apply);
    void installThemesLater(const QStringList &names);
    void loadTheme(const QString &name, const QString &lightness);
    // Copies the folder tree source into target, every file readable and
    // writable by its owner only; false at the first entry that fails.
    static bool copyPath(const QString &source, const QString &target, bool overwrite);

    // The theme style-sheet dialect (see Kv::StyleSheetDialect).
    QString parseKSS(QString &sheet, const QString &themePath, const QString &lightness);
    QString parseKSSBackground(QString &sheet);
    QString parseKSSColor(QString &sheet, const QString &lightness);
    QString getBlurredBackgroundPath(const QString &defaultPath);
    static QImage blurImage(const QImage &image, const QRect &rect, int radius, bool alphaOnly);

    // The exit code the event loop ends with: 0 for a normal quit, 128 + the
    // signal number after SIGTERM, SIGINT or SIGHUP.
    int exitCode() const { return m_exitCode; }

    // File helpers shared across the core and with plugins.
    static QByteArray readAllFileByteContents(const QString &fileName);
    QString readFile(const QString &fileName) const;
    static QString getFileNameFromUrl(const QUrl &url);
    static QString ensureUniqueFilename(const QString &name, const QString &appendFormat = QStringLiteral("(%1)"));
    static void removeDirectory(const QString &directory);

    // Services for the rest of the browser and for plugins
    // (applicationservices.cpp).
    // The themed icon of that name, else the compiled-in icon
    // ":icons/<group>/<name><format>".
    static QIcon getAppIcon(const QString &name, const QString &group,
                            const QString &format = QStringLiteral(".png"));
    // Replaces the style sheet injected into every page with the file's text;
    // an empty path or an empty or unreadable file removes it.
    void setUserStyleSheet(const QString &filePath);
    // Side-bar providers of plugins, by id; the registry does not own them.
    void addSidebar(const QString &id, SideBarInterface *sideBar);
    void removeSidebar(SideBarInterface *sideBar);

Q_SIGNALS:
    void activeWindowChanged(Kv::BrowserWindow *window);
    void builtInThemesInstalled();
    // A theme (its icons, and its style sheet when fully loaded) has just
    // been applied: widgets that keep a picture of a theme icon take it anew.
    void themeApplied();

public Q_SLOTS:
    // Opens the address (an empty tab for an empty one) at the end of the
    // current tab space of the last active window, or in a new window when
    // no browser window is open.
    void addNewTab(const QUrl &url = QUrl());
    // Opens a private window in a new, independent process of this program.
    void startPrivateBrowsing(const QUrl &startUrl = QUrl());
    void reloadUserStyleSheet();
    // Writes the session file (the home session file when asked) from the
    // open windows; false when it should have been written and was not.
    bool saveSession(bool saveForHome = false);
    void saveSettings();
    void quitApplication();

protected:
    // A request that would run script in a page is refused.
    bool acceptsMessage(const QByteArray &messageBytes) const override;
    // In the profile (KeptRequests).
    bool keepHeldMessage(const QByteArray &messageBytes) override;

private Q_SLOTS:
    void postLaunch();
    void messageReceived(quint32 instanceId, const QByteArray &messageBytes);
    void windowDestroyed(QObject *window);
    void quitAfterLastWindow();
    void onFocusChanged();
    void downloadRequested(QWebEngineDownloadItem *download);
    void terminate(int signalNumber);
    // Lets go of the opened requests whose time is up, or of all.
    void releaseOpenedRequests(bool all = false);

private:
    // Ends the event loop, and with it the browser, at once.
    void quitNow();
    // The start-up, with the browser's arguments as read from the process's
    // own before the toolkit takes its options out of them, as the launcher
    // read them: the instance's role and the start both go by this reading.
    Application(int &argc, char **argv, const QStringList &arguments);

    // A new window in the window list, not shown yet.
    BrowserWindow *addWindow(WindowType type, const QUrl &startUrl);
    QFont resourceFont();
    // Each says why the start cannot go on, and returns false.
    bool makeProfileFolder(const QString &name);
    bool lockProfile(const QString &name);
    bool refuseProfile(const QString &name, const QString &reason);
    void openSettings();
    void setupWebChannelBootstrap();
    void restoreStartSession(BrowserWindow *firstWindow);
    // Acts on a request another start handed over.
    void openHandedOver(const QString &text);
    // Hands the command line's requests to the running instance. False when
    // that instance ended without taking them and this process serves in
    // its place: `requests` then holds those it did not take, which this
    // start opens itself.
    bool handOver(QVector<CommandLineOption::ActionPair> &requests);
    // What a start of its own does with the requests: the address its first
    // window opens, and the new tab it adds.
    QUrl takeRequests(const QVector<CommandLineOption::ActionPair> &requests);
    // The instance message that hands the request over.
    static QString instanceMessage(const CommandLineOption::ActionPair &request);
    // Opens the requests an earlier start kept (KeptRequests), unless its
    // session, restored, shows them already.
    void openEarlierRequests();
    // Whether a tab of the windows is at this address.
    bool showsAddress(const QUrl &url) const;
    void guardUnrestoredSession();
    bool keepUnrestoredSession(const RestoreData &replacement);
    void offerKeptSessions();
    // Tells the person, above the first window, that the stored proxy cannot
    // be used and that no page loads until it is corrected.
    void showRefusedProxyMessage();

    void loadWebSettings();
    void loadApplicationSettings();
    void updateToProfiles();
    void loadPluginsSettings();
    void loadTranslationSettings();

    QString m_language;
    bool m_privateBrowsing = false;
    bool m_startingAfterCrash = false;
    bool m_isRestoring = false;
    // Tabs of the session file this start did not restore while the user's
    // start-up choice may have been lost with the settings; 0 once it is safe.
    int m_unrestoredSessionTabs = 0;
    bool m_isClosing = false;
    // A quit waits for clicks on pages to be decided.
    bool m_quitWaits = false;
    bool m_fullyLoadThemes = true;
    int m_themeCopiesRunning = 0;
    bool m_useTopToolBar = false;
    bool m_hideBookmarksHistoryByDefault = false;
    bool m_floatingButtonFollowMouse = true;
    int m_afterCrashLaunch = 1;
    int m_exitCode = 0;

    PluginProxy *m_plugins = nullptr;
    AutoFill *m_autoFill = nullptr;
    CookieJar *m_cookieJar = nullptr;
    History *m_history = nullptr;
    Bookmarks *m_bookmarks = nullptr;
    MaquetteGrid *m_maquetteGrid = nullptr;
    DownloadManager *m_downloadManager = nullptr;
    HTML5PermissionsManager *m_permissionsManager = nullptr;
    NetworkManager *m_networkManager = nullptr;
    QWebEngineProfile *m_webProfile = nullptr;
    RestoreManager *m_restoreManager = nullptr;

    QList<BrowserWindow *> m_windows;
    QPointer<BrowserWindow> m_lastActiveWindow;
    QList<PostLaunchAction> m_postLaunchActions;
    QHash<QString, SideBarInterface *> m_sidebars;

    PiwikTracker *m_piwikTracker = nullptr;
    // The decorative font of the resources, read by resourceFont().
    QFont m_resourceFont;
    bool m_resourceFontRead = false;
    QFont m_normalFont;

    std::unique_ptr<QLockFile> m_profileLock;
    // Requests told taken, until surely opened; none in private browsing,
    // which serves nobody.
    std::unique_ptr<KeptRequests> m_keptRequests;
    // Those kept and not opened yet: first the ones an earlier start left
    // (m_earlierCount of them), opened once the windows are there, then
    // those answered while this start ran.
    QByteArrayList m_keptNotOpened;
    int m_earlierCount = 0;
    // Those opened, each kept until its time is up.
    QList<QPair<QDeadlineTimer, QByteArray>> m_openedKept;
    QTimer m_openedKeptTimer;
    // The quit was asked for by a termination signal.
    bool m_quitBySignal = false;
    // Where the engine's default profile keeps its files in a private
    // process: never the user's profile folder.
    std::unique_ptr<QTemporaryDir> m_privateStorage;
};

} // namespace Kv

Q_DECLARE_OPERATORS_FOR_FLAGS(Kv::Application::NewTabTypeFlags)
