/*
 * Runs the browser inside the test process with a small plugin installed in a test profile, and
 * checks the two sides of the plugin hub: what the plugin was told, read back from its call log,
 * and what the browser did with its answers. main() writes the profile before the application
 * object exists; after that the tests steer the plugin through its config.ini, which it reads
 * again for each answer. The test slots run in the order they are declared and share one
 * application, log and config, so some lean on what earlier ones leave behind. The same executable
 * also plays the process started for a private window.
 */
#include "addressbar/addressbar.h"
#include "app/application.h"
#include "app/datapaths.h"
#include "app/settings.h"
#include "plugins/pluginproxy.h"
#include "web/tabbedwebview.h"
#include "web/webpage.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/maintabbar.h"
#include "window/navigationtoolbar.h"
#include "window/sidebar.h"
#include "window/tabbar.h"
#include "window/tabsspacesplitter.h"
#include "window/tabwidget.h"

#include "childwatch.h"
#include "httpserver.h"
#include "signalwaiter.h"
#include "testpluginfiles.h"
#include "testapplication.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPluginLoader>
#include <QSettings>
#include <QTimer>
#include <QWebEngineSettings>
#include <QFontInfo>
#include <QSet>
#include <QStackedWidget>
#include <QtTest>

namespace {

// The name the library gets in the profile. main() uses it both for the copy and for the list of
// allowed plugins, and the two paths must agree.
const QString pluginFile = QStringLiteral("testplugin.so");

// The local QSettings writes the file when it goes out of scope, so the plugin, which opens
// config.ini anew for each answer, sees the value at its next call. Keys read in its init(), such
// as "handlers" and "sideBar", take effect only when it is initialised again.
void setConfig(const QString &key, const QVariant &value)
{
    QSettings settings(pluginData() + QStringLiteral("/config.ini"), QSettings::IniFormat);
    settings.setValue(key, value);
}

Kv::Application *app()
{
    return Kv::Application::instance();
}

} // namespace

// The browser with the test plugin allowed at start: the plugin hears of
// tabs and pages, sees input first, vetoes navigations, takes address-bar
// commands before the application's own, and goes away cleanly.
class PluginHubTest : public QObject
{
    Q_OBJECT

public:
    explicit PluginHubTest(HttpServer *server)
        : m_server(server)
    {
    }

private Q_SLOTS:
    void loadedAtStart();
    void vetoStopsNavigation();
    void inputGoesToThePluginFirst();
    void commandsAfterPlugins_data();
    void commandsAfterPlugins();
    void pluginTakesACommand();
    void witcherArguments_data();
    void witcherArguments();
    void witcherSwitchesTheFont();
    void privateWindowArguments_data();
    void privateWindowArguments();
    void pluginSideBar();
    void spaceGoesBeforeItsButtons_data();
    void spaceGoesBeforeItsButtons();
    void toolBarSwitchKeepsTheButton_data();
    void toolBarSwitchKeepsTheButton();
    void unloadedCleanly();
    void quitTellsRunningPlugins();

private:
    // Looked up anew at each call, so a test that must follow one space through a change keeps a
    // pointer of its own.
    Kv::TabWidget *tabs() const { return app()->getWindow()->tabWidget(); }
    Kv::TabbedWebView *currentView() const { return tabs()->webTab(-1)->webView(); }
    // Runs code that may show a message box; returns the box's text.
    QString boxText(const std::function<void()> &code);
    // Types a line into the current tab's address bar and presses Return.
    void typeInBar(const QString &text)
    {
        // With the whole text selected, the first key replaces the address already in the bar;
        // otherwise the line would be typed into it.
        Kv::AddressBar *bar = tabs()->webTab(-1)->addressBar();
        bar->setFocus();
        bar->selectAll();
        QTest::keyClicks(bar, text);
        QTest::keyClick(bar, Qt::Key_Return);
    }

    // Not owned: it is a local of main(), declared before the test object and so destroyed after
    // it.
    HttpServer *m_server;
};

void PluginHubTest::loadedAtStart()
{
    const QList<Kv::PluginInterface *> loaded = app()->plugins()->loadedPlugins();
    QCOMPARE(loaded.size(), 1);
    QVERIFY(waitFor([] {
        Kv::BrowserWindow *window = app()->getWindow();
        return window && window->tabWidget() && window->tabWidget()->count() > 0;
    }));
    const QStringList log = calls();
    // The first four lines of the log fix the order of a load: init, testPlugin, getTranslator,
    // pluginProp. The 0 is the state passed to init for a load at start; quitTellsRunningPlugins()
    // sees a 1 for a later one.
    QCOMPARE(
        log.first(), QStringLiteral("init 0 ") + profileFolder() + QStringLiteral("/plugins/"));
    QCOMPARE(log.at(1), QStringLiteral("testPlugin"));
    QVERIFY(log.at(2).startsWith(QStringLiteral("getTranslator ")));
    QCOMPARE(log.at(3), QStringLiteral("pluginProp"));
    // The side bar is registered under the plugin's name with its space, while the data folder has
    // a dash there: "Test plugin" against "Test-plugin".
    QVERIFY(app()->sidebars().contains(QStringLiteral("Test plugin")));
    // Created after the plugins were loaded, the first tab and its page were
    // announced.
    QVERIFY(waitFor([] { return calls().contains(QStringLiteral("webPageCreated")); }));
    QVERIFY(calls().contains(QStringLiteral("webTabCreated")));
    QVERIFY(calls().contains(QStringLiteral("tabsSpaceCreated")));
    QVERIFY(waitFor([] { return calls().contains(QStringLiteral("mainWindowCreated")); }));
}

void PluginHubTest::vetoStopsNavigation()
{
    // The plugin refuses an address that contains this text. The value is left in place on purpose
    // of order: unloadedCleanly() loads the same path again and expects it to get through once the
    // plugin is gone.
    setConfig(QStringLiteral("veto"), QStringLiteral("/vetoed"));
    Kv::TabbedWebView *view = currentView();

    view->load(m_server->url(QStringLiteral("/vetoed")));
    // Gives a request that was wrongly let through time to reach the server, before the next load
    // could cancel it.
    QTest::qWait(500);
    view->load(m_server->url(QStringLiteral("/allowed")));
    // The arrival of the second page shows that view and server work, so the absence of the first
    // one means a refusal and not a dead connection.
    QVERIFY(m_server->waitForRequest("/allowed"));
    QVERIFY(!m_server->hasRequest("/vetoed"));
    // The line holds the address, the navigation type as a number and, as the final 1, that the
    // main frame was asked for.
    QVERIFY(calls().contains(QStringLiteral("navigation %1 %2 1")
                                 .arg(m_server->url(QStringLiteral("/vetoed")).toString())
                                 .arg(int(QWebEnginePage::NavigationTypeTyped))));
}

void PluginHubTest::inputGoesToThePluginFirst()
{
    // Registered for mouse presses (1) and key presses (4) from its config.
    Kv::TabbedWebView *view = currentView();
    // Until the web engine has made its own child widget, inputWidget() gives the view itself;
    // mouse events sent then would miss the widget that takes them later.
    QVERIFY(waitFor([view] { return view->inputWidget() != view; }));
    QWidget *input = view->inputWidget();
    QTest::mousePress(input, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(input, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(waitFor([] { return calls().contains(QStringLiteral("mousePress 0")); }));
    // Not registered for releases.
    QVERIFY(!calls().contains(QStringLiteral("mouseRelease 0")));

    // A consumed Ctrl+Plus zooms nothing.
    setConfig(QStringLiteral("consume"), true);
    // sendEvent() delivers before it returns, so the log line and the unchanged zoom can be
    // checked without waiting.
    const int zoom = view->zoomLevel();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Plus, Qt::ControlModifier);
    QCoreApplication::sendEvent(view->parentWidget(), &key);
    QVERIFY(calls().contains(QStringLiteral("keyPress 0 %1").arg(int(Qt::Key_Plus))));
    QCOMPARE(view->zoomLevel(), zoom);
    // Put back at once, because the later tests type keys that must reach the browser.
    setConfig(QStringLiteral("consume"), false);
}

void PluginHubTest::commandsAfterPlugins_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("host");
    QTest::newRow("site") << "site"
                          << "kelvra.org";
    QTest::newRow("github") << "github"
                            << "code.kelvra.org";
    // An empty host means that the host is not compared; the new tab must still have an https
    // address.
    QTest::newRow("easteregg") << "easteregg"
                               << "";
}

// The config has no "commands" yet, so the plugin logs each command but answers false, and the
// application's own handling opens a tab. The tabs stay open from row to row, which is why counts
// are compared with the one taken at the start.
void PluginHubTest::commandsAfterPlugins()
{
    QFETCH(QString, command);
    QFETCH(QString, host);

    const int count = tabs()->count();
    typeInBar(QLatin1Char('!') + command + QStringLiteral(" ignored"));
    QCOMPARE(tabs()->count(), count + 1);
    // The new tab goes to the end and becomes current: with 1 tab before, it has index 1 and the
    // count is 2.
    QCOMPARE(tabs()->currentIndex(), count);
    Kv::WebTab *tab = tabs()->webTab(count);
    QVERIFY(tab);
    QVERIFY(waitFor([tab] { return !tab->url().isEmpty(); }));
    QCOMPARE(tab->url().scheme(), QStringLiteral("https"));
    if (!host.isEmpty())
        QCOMPARE(tab->url().host(), host);
    // The plugin saw the command first, then the page's navigation check.
    const int offered = calls().lastIndexOf(QStringLiteral("command %1 ignored").arg(command));
    // The last such line is taken because the log is never emptied during the run. The check also
    // keeps the search below honest: a missing navigation gives -1, which is never greater than an
    // index of 0 or more.
    QVERIFY(offered >= 0);
    // The address is escaped since its dots would otherwise match any character; the open end
    // covers the navigation type and the frame flag.
    const QRegularExpression navigation(QStringLiteral("^navigation ")
        + QRegularExpression::escape(tab->url().toString()) + QStringLiteral(" .*"));
    QVERIFY(waitFor([&] { return calls().indexOf(navigation, offered) > offered; }));

    // Unknown words do nothing.
    tabs()->setCurrentIndex(0);
    // Command words are matched by case, so the capital S makes this an unknown one.
    typeInBar(QStringLiteral("!Site"));
    QCOMPARE(tabs()->count(), count + 1);
}

void PluginHubTest::pluginTakesACommand()
{
    // The plugin now answers true for "site", which must keep the application from opening its own
    // tab for it.
    setConfig(QStringLiteral("commands"), QStringList { QStringLiteral("site") });
    const int count = tabs()->count();
    // Whole lines are counted, so the "command site ignored" line of the earlier test does not add
    // to this number.
    const int offered = calls().count(QStringLiteral("command site"));
    typeInBar(QStringLiteral("!site"));
    QCOMPARE(calls().count(QStringLiteral("command site")), offered + 1);
    // Leaves time for a tab that would open from the event loop after the key press.
    QTest::qWait(100);
    QCOMPARE(tabs()->count(), count);
    setConfig(QStringLiteral("commands"), QStringList());
}

// A modal box holds up code() in an event loop of its own, so the timer must be running before the
// call; its ticks find the box inside that loop, note it and close it. Title and text are joined
// as "title|text". If no box shows, the result is an empty string, which witcherSwitchesTheFont()
// uses to check that there was none.
QString PluginHubTest::boxText(const std::function<void()> &code)
{
    QString text;
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&text] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            text = box->windowTitle() + QLatin1Char('|') + box->text();
            box->close();
        }
    });
    closer.start(20);
    code();
    return text;
}

void PluginHubTest::witcherArguments_data()
{
    // The texts are compared letter by letter in the form boxText() returns, so they must follow
    // the program's wording exactly.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << QStringList() << "Failed|This command need one argument!";
    QTest::newRow("two") << QStringList({ "enable", "now" })
                         << "Failed|This command need one argument!";
    // The argument is matched by case as well: "enable" is accepted, "Enable" is not.
    QTest::newRow("capital") << QStringList({ "Enable" }) << "Failed|The argument is unknow";
}

void PluginHubTest::witcherArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, text);
    // Cleared first, so that finding the key absent at the end proves the refused command wrote
    // nothing.
    Kv::Settings().remove(QStringLiteral("Settings/useRedoviroFont"));
    QCOMPARE(boxText([&] {
        typeInBar((QStringList(QStringLiteral("!witcher")) + arguments).join(QLatin1Char(' ')));
    }),
        text);
    QVERIFY(!Kv::Settings().contains(QStringLiteral("Settings/useRedoviroFont")));
}

void PluginHubTest::witcherSwitchesTheFont()
{
    // A second tab space: every space's address bars and strip take the font.
    Kv::BrowserWindow *window = app()->getWindow();
    // Removed again at the end, so that the later tests start without the extra space.
    Kv::TabWidget *second = window->tabsSpaceSplitter()->createNewTabsSpace();
    second->addView(QUrl(QStringLiteral("about:blank")));
    QCOMPARE(window->tabsSpaceSplitter()->count(), 2);

    // Bars and strips start from a font of their own, so only the command
    // can give them the application's font.
    QFont marker(QStringLiteral("DejaVu Sans Mono"), 31);
    for (int space = 0; space < 2; ++space) {
        Kv::TabWidget *tabWidget = window->tabsSpaceSplitter()->tabWidget(space);
        tabWidget->tabBar()->mainTabBar()->setFont(marker);
        for (int i = 0; i < tabWidget->count(); ++i)
            tabWidget->webTab(i)->addressBar()->setFont(marker);
    }

    QWebEngineSettings *web = QWebEngineSettings::defaultSettings();
    // Kept to check that "disable" brings back the family in use before the command.
    const QFont normal = QApplication::font();
    QCOMPARE(boxText([this] { typeInBar(QStringLiteral("!witcher enable")); }), QString());
    // The interface takes the decorative font shipped in the resources: a
    // family of its own, which the font system really draws with.
    QVERIFY(QFile::exists(QStringLiteral(":/data/fonts/redoviro.ttf")));
    QVERIFY(QFile::exists(QStringLiteral(":/data/fonts/redoviro.license")));
    QVERIFY2(QApplication::font().family() != normal.family(), qPrintable(normal.family()));
    // QFont tells the family asked for, QFontInfo the one actually matched. They would differ if
    // the font had not been loaded and another had taken its place.
    QCOMPARE(QFontInfo(QApplication::font()).family(), QApplication::font().family());
    QCOMPARE(Kv::Settings().value(QStringLiteral("Settings/useRedoviroFont")).toBool(), true);
    QCOMPARE(web->fontFamily(QWebEngineSettings::SerifFont), QStringLiteral("Z003"));
    QCOMPARE(web->fontFamily(QWebEngineSettings::FixedFont), QStringLiteral("Z003"));
    for (int space = 0; space < 2; ++space) {
        Kv::TabWidget *tabWidget = window->tabsSpaceSplitter()->tabWidget(space);
        QCOMPARE(
            tabWidget->tabBar()->mainTabBar()->font().toString(), QApplication::font().toString());
        for (int i = 0; i < tabWidget->count(); ++i)
            QCOMPARE(tabWidget->webTab(i)->addressBar()->font().toString(),
                QApplication::font().toString());
    }
    // Without this the loop above would also pass if the application's font were the marker itself
    // and the command had touched no bar or strip.
    QVERIFY(QApplication::font() != marker);

    // The marker goes back on the bar so that "disable" too has to set the font itself.
    tabs()->webTab(-1)->addressBar()->setFont(marker);
    typeInBar(QStringLiteral("!witcher disable"));
    QCOMPARE(QApplication::font().family(), normal.family());
    QCOMPARE(tabs()->webTab(-1)->addressBar()->font().toString(), QApplication::font().toString());
    QCOMPARE(Kv::Settings().value(QStringLiteral("Settings/useRedoviroFont")).toBool(), false);
    QCOMPARE(web->fontFamily(QWebEngineSettings::SerifFont), QStringLiteral("DejaVu Serif"));
    QCOMPARE(web->fontFamily(QWebEngineSettings::FixedFont), QStringLiteral("DejaVu Sans Mono"));
    QCOMPARE(web->fontFamily(QWebEngineSettings::CursiveFont), QStringLiteral("DejaVu Sans"));
    window->tabsSpaceSplitter()->removeTabsSpace(second);
}

void PluginHubTest::privateWindowArguments_data()
{
    // A QVariant, because the rows hold either an address or whatever data an action carries, here
    // also a plain empty string.
    QTest::addColumn<QVariant>("url");
    QTest::addColumn<bool>("fromAction");
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("address") << QVariant(QUrl(QStringLiteral("http://example.test/a b?q=\u00e9")))
                             << false
                             << QStringList({ "--private-browsing", "--profile=default", "--",
                                    "http://example.test/a%20b?q=%C3%A9" });
    // The "--" ends the options, so an address that looks like one is still passed as an address
    // and cannot choose another profile.
    QTest::newRow("option-like address")
        << QVariant(QUrl(QStringLiteral("--profile=../x"))) << false
        << QStringList({ "--private-browsing", "--profile=default", "--", "--profile=../x" });
    // With no address the "--" is left out too.
    QTest::newRow("none") << QVariant(QUrl()) << false
                          << QStringList({ "--private-browsing", "--profile=default" });
    QTest::newRow("action data") << QVariant(QUrl(QStringLiteral("http://example.test/action")))
                                 << true
                                 << QStringList({ "--private-browsing", "--profile=default", "--",
                                        "http://example.test/action" });
    QTest::newRow("action without address") << QVariant(
        QStringLiteral("")) << true << QStringList({ "--private-browsing", "--profile=default" });
}

void PluginHubTest::privateWindowArguments()
{
    QFETCH(QVariant, url);
    QFETCH(bool, fromAction);
    QFETCH(QStringList, arguments);

    // The program restarts itself: this test executable, which notes its
    // arguments and ends (see main()).
    const QString record = QDir::tempPath() + QStringLiteral("/private-arguments.txt");
    // A record left by the previous row would end the wait below before the new process had
    // written anything.
    QFile::remove(record);
    // The started process inherits the environment and finds the file's name there.
    qputenv("KV_PRIVATE_ARGUMENTS", QFile::encodeName(record));
    if (fromAction) {
        QAction action;
        action.setData(url);
        // triggered() hands the slot no address, so the one expected in the arguments can only
        // have come from the action's data.
        connect(&action, SIGNAL(triggered()), app(), SLOT(startPrivateBrowsing()));
        action.trigger();
    } else {
        app()->startPrivateBrowsing(url.toUrl());
    }
    // The file exists, still empty, as soon as the other process opens it, hence the check of its
    // size. The short wait after it leaves time for the rest of the lines.
    QVERIFY(waitFor([&record] { return QFileInfo(record).size() > 0; }));
    QTest::qWait(100);
    QFile file(record);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(
        QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts), arguments);
}

void PluginHubTest::pluginSideBar()
{
    // Chosen from the tab space's side-bars menu, the plugin's panel opens
    // and is remembered; a tab space made later (as after a restart) opens
    // with it.
    QMenu menu;
    tabs()->createSideBarsMenu(&menu);
    // The plugin's side bar is the one entry expected here, so the first action is its own.
    QCOMPARE(menu.actions().size(), 1);
    menu.actions().first()->trigger();
    QVERIFY(tabs()->sideBar());
    QCOMPARE(tabs()->sideBar()->title(), QStringLiteral("Test plugin"));
    QCOMPARE(Kv::Settings().value(QStringLiteral("SideBars/Active")).toString(),
        QStringLiteral("Test plugin"));

    Kv::BrowserWindow *window = app()->createWindow(Kv::Application::NewWindow);
    window->postLaunch();
    QVERIFY(window->tabWidget()->sideBar());
    QCOMPARE(window->tabWidget()->sideBar()->title(), QStringLiteral("Test plugin"));
    // This window goes, but the panel opened in the first one stays: unloadedCleanly() needs it
    // open.
    delete window;
}

namespace {

// The value is stored before the running application is told to load its settings, since that call
// has to find the new one.
void setToolBarMode(bool on)
{
    Kv::Settings().setValue(QStringLiteral("Settings/useTopToolBar"), on);
    app()->loadSettings();
}

} // namespace

void PluginHubTest::spaceGoesBeforeItsButtons_data()
{
    QTest::addColumn<bool>("toolBar");
    QTest::addColumn<bool>("wholeWindow");
    QTest::newRow("tool bar, space closed") << true << false;
    QTest::newRow("tool bar, window closed") << true << true;
    // Without a navigation row the plugin is never asked for a button, so this row expects spaces
    // to be announced but no button deleted.
    QTest::newRow("floating button, window closed") << false << true;
}

// A plugin hears of a tab space going while the button it gave the space's
// navigation row is still there, and may delete it then; asking the tabs
// for their address bars then lays nothing out in the space.
void PluginHubTest::spaceGoesBeforeItsButtons()
{
    QFETCH(bool, toolBar);
    QFETCH(bool, wholeWindow);
    const bool wasToolBar = app()->useTopToolBar();
    setConfig(QStringLiteral("deleteButton"), true);
    setConfig(QStringLiteral("askAddressBars"), true);
    // Set before the window is made, so that its spaces are built in this mode from the start.
    setToolBarMode(toolBar);

    // Two spaces of three tabs; the tabs behind each current one wait for
    // their pages.
    Kv::BrowserWindow::SavedWindow saved;
    for (int x = 0; x < 2; ++x) {
        Kv::TabsSpaceSplitter::SavedTabsSpace record;
        record.x = x;
        for (const char *path : { "/a", "/b", "/c" }) {
            Kv::WebTab::SavedTab tab;
            tab.url = m_server->url(QLatin1String(path));
            tab.title = QLatin1String(path);
            record.tabs.append(tab);
        }
        record.currentTab = 0;
        saved.tabsSpaces.append(record);
    }
    QPointer<Kv::BrowserWindow> window = app()->createWindow(Kv::Application::RestoredWindow);
    window->restoreWindowState(saved);
    window->postLaunch();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->tabsSpaceSplitter()->count(), 2);
    QPointer<Kv::TabWidget> space = window->tabWidget(1);
    QVERIFY(space);
    QCOMPARE(bool(space->navigationToolBar()), toolBar);
    if (toolBar) {
        QVERIFY(space->navigationToolBar()->findChild<QWidget *>(
            QStringLiteral("testplugin-button")));
    }

    // The address-bar stacks and tabs of the spaces about to go. They are the objects in which
    // nothing may be built while the plugin asks for address bars.
    QSet<QObject *> parts;
    const QList<Kv::TabWidget *> going = wholeWindow
        ? QList<Kv::TabWidget *>({ window->tabWidget(0), window->tabWidget(1) })
        : QList<Kv::TabWidget *>({ space.data() });
    for (Kv::TabWidget *tabs : going) {
        if (tabs->addressBarStack())
            parts.insert(tabs->addressBarStack());
        for (Kv::WebTab *tab : tabs->allTabs())
            parts.insert(tab);
    }
    // The log keeps growing over the whole run; only the lines after this point belong to the
    // closing.
    const int before = calls().size();
    ChildWatch watch(parts);
    if (wholeWindow) {
        window->close();
        QVERIFY(waitFor([&] { return window.isNull(); }));
    } else {
        // The window and its first space stay, so a single tabsSpaceDeleted is expected here,
        // against two when the window closes.
        window->tabsSpaceSplitter()->removeTabsSpace(space);
        QVERIFY(waitFor([&] { return space.isNull(); }));
    }
    QCOMPARE(watch.built, QStringList());
    const QStringList heard = calls().mid(before);
    QCOMPARE(heard.count(QStringLiteral("tabsSpaceDeleted")), going.size());
    // Closing a window with tool bars gives 2 deleted buttons, closing one space gives 1, and the
    // floating mode 0. "button already gone" would mean the browser had destroyed a button before
    // announcing that its space was going.
    QCOMPARE(heard.count(QStringLiteral("button deleted")), toolBar ? going.size() : 0);
    QVERIFY(!heard.contains(QStringLiteral("button already gone")));

    // After the row that closed a single space the window is still open. It is closed while
    // "deleteButton" is still on, so the remaining button is handled in the same way.
    if (window) {
        window->close();
        QVERIFY(waitFor([&] { return window.isNull(); }));
    }
    setConfig(QStringLiteral("deleteButton"), false);
    setConfig(QStringLiteral("askAddressBars"), false);
    setToolBarMode(wasToolBar);
}

void PluginHubTest::toolBarSwitchKeepsTheButton_data()
{
    QTest::addColumn<bool>("backToToolBar");
    QTest::newRow("space closed with the floating button") << false;
    QTest::newRow("back to the tool bar, then closed") << true;
}

// Switching to the floating button takes the navigation row away, not the
// widget the plugin gave it: it stays the plugin's, out of sight, and the
// next row shows it without asking the plugin again. A plugin that deletes
// its button when the space goes deletes a live one.
void PluginHubTest::toolBarSwitchKeepsTheButton()
{
    QFETCH(bool, backToToolBar);
    const bool wasToolBar = app()->useTopToolBar();
    setConfig(QStringLiteral("deleteButton"), true);
    setToolBarMode(true);

    QPointer<Kv::BrowserWindow> window = app()->createWindow(Kv::Application::NewWindow);
    window->postLaunch();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    Kv::TabWidget *space = window->tabWidget();
    QVERIFY(space->navigationToolBar());
    // A QPointer, since it becomes null if the widget is destroyed, and that is what the checks
    // after each switch look for.
    QPointer<QWidget> button
        = space->navigationToolBar()->findChild<QWidget *>(QStringLiteral("testplugin-button"));
    QVERIFY(button);
    QVERIFY(button->isVisible());
    // Taken once the row exists, so the question asked for it is already counted and a further one
    // would show.
    const int asked = calls().count(QStringLiteral("navigationBarButton"));

    setToolBarMode(false);
    QVERIFY(!space->navigationToolBar());
    QVERIFY2(button, "the plugin's button was deleted with the navigation row");
    QVERIFY(!button->isVisible());
    if (backToToolBar) {
        setToolBarMode(true);
        QVERIFY(space->navigationToolBar());
        QVERIFY(space->navigationToolBar()->isAncestorOf(button));
        QTRY_VERIFY(button->isVisible());
        // Exactly one button: the kept one has been put into the new row, with no second beside
        // it.
        QCOMPARE(space->navigationToolBar()
                     ->findChildren<QWidget *>(QStringLiteral("testplugin-button"))
                     .size(),
            1);
        QCOMPARE(calls().count(QStringLiteral("navigationBarButton")), asked);
    }

    const int before = calls().size();
    window->close();
    QVERIFY(waitFor([&] { return window.isNull(); }));
    const QStringList heard = calls().mid(before);
    // The plugin still holds the button for this space even when the window closes in the floating
    // mode, so one deletion is expected in both rows.
    QCOMPARE(heard.count(QStringLiteral("button deleted")), 1);
    QVERIFY(!heard.contains(QStringLiteral("button already gone")));

    setConfig(QStringLiteral("deleteButton"), false);
    setToolBarMode(wasToolBar);
}

void PluginHubTest::unloadedCleanly()
{
    // The panel that pluginSideBar() left open. It is drawn by the plugin's code, so it may not
    // outlive the library.
    QPointer<Kv::SideBar> sideBar = tabs()->sideBar();
    QVERIFY(sideBar);
    QList<Kv::Plugins::Plugin> available = app()->plugins()->getAvailablePlugins();
    QCOMPARE(available.size(), 1);
    Kv::Plugins::Plugin record = available.first();
    QVERIFY(record.instance);
    // Copied before the unload, which gets a pointer to the record and could change it.
    const QString path = record.fullPath;

    app()->plugins()->unloadPlugin(&record);
    QCOMPARE(calls().last(), QStringLiteral("unload"));
    QVERIFY(app()->plugins()->loadedPlugins().isEmpty());
    // A new loader for the same file reports the state of the library in this process, so it shows
    // whether the library is really out and not merely off the hub's list.
    QVERIFY(!QPluginLoader(path).isLoaded());
    // Its side bar went before its library, and with it the open panel.
    QVERIFY(app()->sidebars().isEmpty());
    // Waits, as the panel may be destroyed only when the event loop runs again.
    QTRY_VERIFY(!sideBar);

    // Nothing of it is asked any more: the veto is gone and input is not
    // offered to it.
    const int lines = calls().size();
    // The config still holds the veto, and vetoStopsNavigation() made sure that this path had not
    // reached the server before, so a request for it now shows that nobody refused it.
    currentView()->load(m_server->url(QStringLiteral("/vetoed")));
    QVERIFY(m_server->waitForRequest("/vetoed"));
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QVERIFY(
        !app()->plugins()->processKeyPress(Kv::Application::WebViewObject, currentView(), &key));
    QVERIFY(!app()->plugins()->processCommand(QStringLiteral("site"), {}));
    // An unchanged line count covers all the calls above at once: had the plugin been asked about
    // the load, the key or the command, it would have logged it.
    QCOMPARE(calls().size(), lines);
}

// Starts from the state unloadedCleanly() leaves, with the plugin present in its folder but not
// loaded.
void PluginHubTest::quitTellsRunningPlugins()
{
    // A tab space with a tool bar, open while the plugin is off.
    tabs()->setupNavigationBar();
    QVERIFY(tabs()->navigationToolBar());
    QVERIFY(
        !tabs()->navigationToolBar()->findChild<QWidget *>(QStringLiteral("testplugin-button")));

    // Enabled again, as from the plugins page.
    QList<Kv::Plugins::Plugin> available = app()->plugins()->getAvailablePlugins();
    Kv::Plugins::Plugin record = available.first();
    QVERIFY(app()->plugins()->loadPlugin(&record));
    // The first line is still the one from the start of the program, as the log is only added to.
    // The new load is therefore looked for anywhere in it, with the state 1.
    QCOMPARE(
        calls().first(), QStringLiteral("init 0 ") + profileFolder() + QStringLiteral("/plugins/"));
    QVERIFY(calls().contains(
        QStringLiteral("init 1 ") + profileFolder() + QStringLiteral("/plugins/")));
    // The open space's tool bar got the plugin's button.
    QVERIFY(tabs()->navigationToolBar()->findChild<QWidget *>(QStringLiteral("testplugin-button")));

    // Quitting tells it to stop and changes nothing else. (Last test: the
    // event loops of this process end here.)
    app()->quitApplication();
    QVERIFY(app()->isClosing());
    QCOMPARE(calls().last(), QStringLiteral("unload"));
    // The plugin has been told to unload but stays on the list, unlike after unloadPlugin(), which
    // empties it.
    QCOMPARE(app()->plugins()->loadedPlugins().size(), 1);
}

// Handles two roles. The private window's process must be recognised before anything else, so that
// it leaves after writing its arguments without setting up a profile or running the tests again.
int main(int argc, char **argv)
{
    // Started again as the private window's process: note the arguments.
    if (argc > 1 && qstrcmp(argv[1], "--private-browsing") == 0) {
        QFile file(QFile::decodeName(qgetenv("KV_PRIVATE_ARGUMENTS")));
        if (file.open(QIODevice::WriteOnly)) {
            // Starts at 1 to leave out the program's own name, which the expected lists do not
            // hold.
            for (int i = 1; i < argc; ++i)
                file.write(QByteArray(argv[i]) + '\n');
        }
        return 0;
    }

    TestProfile profile;
    profile.apply();

    // The profile as a user left it: the test plugin in its plugins folder,
    // allowed to start, registered for mouse presses, key presses and
    // commands.
    const QString plugins = profileFolder() + QStringLiteral("/plugins");
    // Makes the plugins folder as well, being its parent; QFile::copy() creates no folders and
    // would fail without it.
    QDir().mkpath(pluginData());
    if (!QFile::copy(QStringLiteral(KELVRA_TEST_PLUGIN_DIR "/libkelvratestplugin.so"),
            plugins + QLatin1Char('/') + pluginFile))
        return 1;
    // The plugin turns these into numbers in its init(), so they must be on disk before the
    // application object loads it.
    setConfig(QStringLiteral("handlers"), QStringList({ "1", "4", "7" }));
    setConfig(QStringLiteral("sideBar"), true);
    {
        // The block ends the life of this QSettings, and so writes the file, before the
        // application starts and reads it.
        QSettings settings(profileFolder() + QStringLiteral("/settings.ini"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Plugin-Settings/AllowedPlugins"),
            QStringList(plugins + QLatin1Char('/') + pluginFile));
    }

    TestApplication app({}, TestApplication::MapHostsToLoopback);
    if (app.isClosing())
        return 1;

    HttpServer server;
    if (!server.listen())
        return 1;
    PluginHubTest test(&server);
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pluginhub.moc"
