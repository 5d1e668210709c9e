/*
 * Drives the one running application object through its configuration code and checks what ends up
 * on disk, in the settings, in the style sheet and in Qt's icon lookup. The tests share that
 * object and one profile, and Qt Test runs them in the order they are declared. The first two look
 * at what starting up has left behind, so they must come before those that change it. Later tests
 * mostly prepare files and settings, call loadSettings() or loadTheme(), wait for the worker
 * thread where other themes matter, and then clear their choice again.
 */
#include "app/application.h"
#include "app/datapaths.h"
#include "app/settings.h"
#include "plugins/pluginproxy.h"
#include "window/browserwindow.h"
#include "window/tabsspacesplitter.h"
#include "window/tabwidget.h"

#include "testapplication.h"

#include <QThreadPool>
#include <QWebEngineProfile>
#include <QtTest>

// Themes and the rest of the configuration as the application object applies
// them: the first start of a fresh profile, later starts, upgrades of the
// built-in themes, switching themes through the settings, and translations.
class ThemeInstallationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firstStart();
    void firstStartUpgrades();
    void laterStartInstallsNothing();
    void olderThemesAreReplaced_data();
    void olderThemesAreReplaced();
    void upgradeShowsNewSheetAtOnce();
    void missingCurrentThemeReinstalls();
    void missingBuiltInThemeComesBack();
    void switchThemeThroughSettings();
    void iconThemeFollowsFolderShape();
    void fullyLoadingOff();
    void failedInstallKeepsOldTheme();
    void unknownBuiltInTheme();
    void blurredBackground();
    void copyPath();
    void translation_data();
    void translation();
    void oldInstallationSetsHomeOfEveryTabsSpace();
    void pluginsHearOfTheLightness_data();
    void pluginsHearOfTheLightness();

private:
    static Kv::Application *app() { return Kv::Application::instance(); }
    // Ends in a slash, so theme names can be appended directly.
    static QString themes() { return Kv::DataPaths::currentProfilePath() + "/themes/"; }
    // Only the shown theme is installed before the window; the others follow
    // on a worker thread.
    static void waitForThemes() { QThreadPool::globalInstance()->waitForDone(); }
    // Opens a new settings object on each call. A missing key gives an invalid QVariant, which
    // toInt() turns into 0, so absence is tested with contains().
    static QVariant setting(const QString &key) { return Kv::Settings().value(key); }
    static void setSetting(const QString &key, const QVariant &value)
    {
        Kv::Settings().setValue(key, value);
    }
    // Forgets the chosen theme and lightness, keeping the installed version.
    static void clearChoice()
    {
        Kv::Settings settings;
        settings.remove("Themes/currentTheme");
        settings.remove("Themes/lightness");
    }
    // A file that cannot be opened reads as empty; use QFile::exists() to tell a missing file from
    // an empty one.
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Creates the folders on the way and replaces what the file held. A failing QVERIFY in here
    // returns from this helper only: the test is marked as failed but goes on.
    static void write(const QString &path, const QByteArray &content)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
};

// The built-in themes by folder name. firstStart() also expects exactly this number of folders, so
// a new theme means changing both.
static const QStringList s_builtIn = { "dornix-like-light", "dornix-like-dark", "kelvra-flat",
    "tumbra-theme", "Tintara", "kelvra-default" };

void ThemeInstallationTest::firstStart()
{
    // The shown theme is in place at once.
    QVERIFY(QFile::exists(themes() + "kelvra-default/main.kss"));
    waitForThemes();
    for (const QString &name : s_builtIn) {
        QVERIFY2(QFile::exists(themes() + name + "/main.kss"), qPrintable(name));
        // Present in each installed theme, also in those whose icons lie in dark and light
        // folders.
        QVERIFY(QFileInfo(themes() + name + "/images").isDir());
        // Files in Qt resources are read-only, so the copies need write permission added for the
        // owner, and group and others must not be able to read them. Only these four bits are
        // compared.
        QCOMPARE(QFile::permissions(themes() + name + "/theme.info")
                & (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup),
            QFile::ReadOwner | QFile::WriteOwner);
    }
    // The two folder shapes: variants in folders of their own, or one icon theme whose index.theme
    // lies at the theme's root.
    QVERIFY(QFileInfo(themes() + "kelvra-default/dark/other").isDir());
    QVERIFY(QFileInfo(themes() + "dornix-like-dark/index.theme").isFile());
    // No staging folder is left behind.
    QCOMPARE(QDir(themes()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).size(), 6);

    QCOMPARE(setting("Themes/defaultThemeVersion").toInt(), 59);
    // The default theme is used without being stored as a choice, so a profile that never chose
    // stays distinguishable from one that did.
    QVERIFY(!Kv::Settings().contains("Themes/currentTheme"));
    QVERIFY(!Kv::Settings().contains("Themes/lightness"));

    // The default theme is applied in its dark variant with the default colours.
    const QString sheet = app()->styleSheet();
    QVERIFY(sheet.contains("#maintabbar"));
    QVERIFY(sheet.contains("rgba(30, 30, 30, 255)"));
    QVERIFY(!sheet.contains("kcolor") && !sheet.contains("kproperty"));
    // The default theme has both variant folders, so the variant is the icon theme and the theme's
    // folder the search path.
    QCOMPARE(QIcon::themeName(), QStringLiteral("dark"));
    QCOMPARE(QIcon::themeSearchPaths(), QStringList({ themes() + "kelvra-default" }));
    QVERIFY(QIcon::hasThemeIcon("home"));
}

void ThemeInstallationTest::firstStartUpgrades()
{
    // This store is shared by all profiles and keeps a version number apart from the profile's
    // own: 15 here, 16 there.
    QSettings global(QStringLiteral("Trennick"), QStringLiteral("Kelvra"));
    QCOMPARE(global.value("versionNumber").toInt(), 15);
    QCOMPARE(setting("versionNumber").toInt(), 16);
    QVERIFY(QFileInfo(Kv::DataPaths::currentProfilePath() + "/maquette-grid").isDir());
    QCOMPARE(setting("Plugin-Settings/pluginsVersion").toInt(), 6);
    QCOMPARE(setting("Language/version").toInt(), 21);
    QVERIFY(QFile::exists(Kv::DataPaths::currentProfilePath() + "/locale/fr_FR.qm"));
    // Without the old profile-less data, the profile keeps its own bookmarks.
    QVERIFY(QFile::exists(Kv::DataPaths::currentProfilePath() + "/bookmarks.json"));

    const QString agent = QWebEngineProfile::defaultProfile()->httpUserAgent();
    QVERIFY2(agent.contains("Kelvra/" + Kv::Application::currentVersion), qPrintable(agent));
    // The token Qt WebEngine puts into its default user agent must be gone, with the program's own
    // name and version present.
    QVERIFY(!agent.contains("QtWebEngine/"));
    QCOMPARE(QWebEngineProfile::defaultProfile()->persistentStoragePath(),
        Kv::DataPaths::currentProfilePath());
}

void ThemeInstallationTest::laterStartInstallsNothing()
{
    // The edited sheet serves as a marker: an installation would overwrite it. The version on
    // record is current and the theme is there, so loadSettings() must leave the file alone.
    write(themes() + "kelvra-default/main.kss", "#marker { color: kcolor(accent); }");
    app()->loadSettings();
    QCOMPARE(read(themes() + "kelvra-default/main.kss"),
        QByteArray("#marker { color: kcolor(accent); }"));
    // The file is not reinstalled but it is read again, so the edit shows at once. The role alone
    // means the normal shade with alpha 255.
    QCOMPARE(app()->styleSheet(), QStringLiteral("#marker { color: rgba(29, 94, 173, 255); }"));
}

void ThemeInstallationTest::olderThemesAreReplaced_data()
{
    QTest::addColumn<QVariant>("version");
    QTest::addColumn<QString>("expectedCurrent");

    // An upgrade from these versions keeps the chosen theme, while version 10 or no version at all
    // resets the choice to the default.
    QTest::newRow("between 11 and 52") << QVariant(30) << "tumbra-theme";
    QTest::newRow("the version before") << QVariant(58) << "tumbra-theme";
    QTest::newRow("10 or less") << QVariant(10) << "kelvra-default";
    QTest::newRow("absent") << QVariant() << "kelvra-default";
}

void ThemeInstallationTest::olderThemesAreReplaced()
{
    QFETCH(QVariant, version);
    QFETCH(QString, expectedCurrent);

    // A built-in theme with a local edit, which an upgrade replaces, next to a theme that is not
    // built in and whose fate depends on the old version.
    write(themes() + "tumbra-theme/main.kss", "#local { }");
    write(themes() + "kelvra-flat-red/main.kss", "#old { }");
    setSetting("Themes/currentTheme", "tumbra-theme");
    setSetting("Themes/lightness", "light");
    // An invalid QVariant stands for a profile without the key, so the key is removed rather than
    // set to an empty value.
    if (version.isValid())
        setSetting("Themes/defaultThemeVersion", version);
    else
        Kv::Settings().remove("Themes/defaultThemeVersion");

    app()->loadSettings();
    waitForThemes();

    QVERIFY(!read(themes() + "tumbra-theme/main.kss").contains("#local"));
    QCOMPARE(setting("Themes/defaultThemeVersion").toInt(), 59);
    QCOMPARE(setting("Themes/currentTheme").toString(), expectedCurrent);
    // Covers both outcomes in one comparison: the folder survives when the choice is kept and is
    // deleted when the choice is reset.
    QCOMPARE(QFile::exists(themes() + "kelvra-flat-red"), expectedCurrent == "tumbra-theme");
    // The lightness survives in all rows, even where the theme itself is reset.
    QCOMPARE(QIcon::themeName(), QStringLiteral("light"));
    QCOMPARE(QIcon::themeSearchPaths(), QStringList({ themes() + expectedCurrent }));

    // Brings the shared profile back to its default state for the next row; where the folder is
    // already gone, this does nothing.
    QDir(themes() + "kelvra-flat-red").removeRecursively();
    clearChoice();
    app()->loadSettings();
}

// A profile that never chose a theme shows the default one: an upgrade puts
// its new sheet in place before showing it, not after.
void ThemeInstallationTest::upgradeShowsNewSheetAtOnce()
{
    clearChoice();
    write(themes() + "kelvra-default/main.kss", "#local { }");
    setSetting("Themes/defaultThemeVersion", 55);

    // The checks follow without waitForThemes() in between. Waiting first would hide a new sheet
    // that arrives only after the old one was shown.
    app()->loadSettings();
    QVERIFY(!qApp->styleSheet().contains("#local"));
    QVERIFY(!read(themes() + "kelvra-default/main.kss").contains("#local"));
    // Lets the worker finish, so that it does not write into folders the next test is preparing.
    waitForThemes();
}

void ThemeInstallationTest::missingCurrentThemeReinstalls()
{
    // No such folder exists. That alone makes loadSettings() install the built-in themes again,
    // although the recorded version is current; the edit in another theme serves as proof.
    setSetting("Themes/currentTheme", "gone");
    setSetting("Themes/lightness", "light");
    write(themes() + "Tintara/main.kss", "#local { }");

    app()->loadSettings();
    waitForThemes();

    QVERIFY(!read(themes() + "Tintara/main.kss").contains("#local"));
    // The stored choice stays as it was. Only what is shown falls back, to the default theme in
    // its dark variant, so the stored "light" is passed over too.
    QCOMPARE(setting("Themes/currentTheme").toString(), QStringLiteral("gone"));
    QCOMPARE(QIcon::themeName(), QStringLiteral("dark"));
    QCOMPARE(QIcon::themeSearchPaths(), QStringList({ themes() + "kelvra-default" }));
    clearChoice();
}

// A start cut short before the other themes were copied leaves some missing;
// the next start copies them again and leaves the others alone.
void ThemeInstallationTest::missingBuiltInThemeComesBack()
{
    QVERIFY(QDir(themes() + "Tintara").removeRecursively());
    // Marks a theme that is present, to prove that only the missing one is copied.
    write(themes() + "kelvra-flat/main.kss", "#local { }");
    app()->loadSettings();
    waitForThemes();
    QVERIFY(QFile::exists(themes() + "Tintara/main.kss"));
    QCOMPARE(read(themes() + "kelvra-flat/main.kss"), QByteArray("#local { }"));
    // Removing the edited theme makes the next start bring back its real sheet, which leaves the
    // profile clean for later tests.
    QDir(themes() + "kelvra-flat").removeRecursively();
    app()->loadSettings();
    waitForThemes();
    QVERIFY(!read(themes() + "kelvra-flat/main.kss").contains("#local"));
}

void ThemeInstallationTest::switchThemeThroughSettings()
{
    setSetting("Themes/currentTheme", "kelvra-flat");
    setSetting("Themes/lightness", "light");
    app()->loadSettings();
    // This theme has both variants, so $ulightness in its sheet has become "light" in the picture
    // paths.
    QVERIFY(app()->styleSheet().contains("/light/other/check.png)"));
    QCOMPARE(QIcon::themeName(), QStringLiteral("light"));

    // Fixed light colours keep their dark icons whatever the lightness.
    setSetting("Themes/currentTheme", "Tintara");
    // The opposite of the lightness set before, to show that a theme without variant folders
    // ignores it and uses its own name as icon theme.
    setSetting("Themes/lightness", "dark");
    app()->loadSettings();
    const QString sheet = app()->styleSheet();
    QVERIFY(sheet.contains("rgb(196, 98, 45)"));
    QVERIFY(sheet.contains("Tintara/images/other/check.png)"));
    QCOMPARE(QIcon::themeName(), QStringLiteral("Tintara"));
    QVERIFY(QIcon::hasThemeIcon("home"));

    setSetting("Themes/currentTheme", "dornix-like-dark");
    app()->loadSettings();
    QCOMPARE(QIcon::themeName(), QStringLiteral("dornix-like-dark"));
    // The icon theme is the theme's folder itself, so Qt has to search its parent, given without a
    // closing slash.
    QCOMPARE(QIcon::themeSearchPaths(),
        QStringList({ Kv::DataPaths::currentProfilePath() + "/themes" }));
    QVERIFY(QIcon::hasThemeIcon("home"));
    QVERIFY(app()->styleSheet().contains("rgb(36, 36, 36)"));
    clearChoice();
}

void ThemeInstallationTest::iconThemeFollowsFolderShape()
{
    // One variant folder is not enough to make a theme follow the lightness. With dark present,
    // light missing and "light" asked for, the theme's own name becomes the icon theme.
    write(themes() + "only-dark/main.kss", "");
    QVERIFY(QDir().mkpath(themes() + "only-dark/dark"));
    app()->loadTheme("only-dark", "light");
    QCOMPARE(QIcon::themeName(), QStringLiteral("only-dark"));
    QCOMPARE(QIcon::themeSearchPaths(),
        QStringList({ Kv::DataPaths::currentProfilePath() + "/themes" }));
    QDir(themes() + "only-dark").removeRecursively();
}

void ThemeInstallationTest::fullyLoadingOff()
{
    // Turns off the style sheet only: the icon theme still follows the stored lightness.
    setSetting("Settings/fullyLoadThemes", false);
    setSetting("Themes/lightness", "light");
    app()->loadSettings();
    QVERIFY(!app()->fullyLoadThemes());
    QVERIFY(app()->styleSheet().isEmpty());
    QCOMPARE(QIcon::themeName(), QStringLiteral("light"));

    // Without the key the full theme is loaded, so removing it brings the style sheet back.
    Kv::Settings().remove("Settings/fullyLoadThemes");
    clearChoice();
    app()->loadSettings();
    QVERIFY(!app()->styleSheet().isEmpty());
}

void ThemeInstallationTest::failedInstallKeepsOldTheme()
{
    write(themes() + "Tintara/main.kss", "#kept { }");
    // A file where the new copy would be made: the copy cannot start.
    write(themes() + ".Tintara.new", "in the way");
    app()->loadThemeFromResources("Tintara", false);
    // The old theme may only be replaced once the new copy is complete, so a copy that cannot
    // start leaves it untouched.
    QCOMPARE(read(themes() + "Tintara/main.kss"), QByteArray("#kept { }"));
    QFile::remove(themes() + ".Tintara.new");

    // The same call succeeds once the obstacle is gone, which shows that the obstacle caused the
    // failure before.
    app()->loadThemeFromResources("Tintara", false);
    QVERIFY(!read(themes() + "Tintara/main.kss").contains("#kept"));
}

void ThemeInstallationTest::unknownBuiltInTheme()
{
    app()->loadThemeFromResources("no-such-theme", false);
    QVERIFY(QFileInfo(themes() + "no-such-theme/images").isDir());
    // A name without built-in data is no error: the folder is created with nothing but an empty
    // place for images in it.
    QCOMPARE(QDir(themes() + "no-such-theme").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList({ "images" }));
    QDir(themes() + "no-such-theme").removeRecursively();
}

void ThemeInstallationTest::blurredBackground()
{
    write(themes() + "with-background/main.kss", "#mainwindow { background: kbackground(); }");
    app()->loadTheme("with-background", "dark");
    // No background picture is set yet, so the token stays in the sheet.
    QCOMPARE(app()->styleSheet(), QStringLiteral("#mainwindow { background: kbackground(); }"));

    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    const QString path = QStandardPaths::writableLocation(QStandardPaths::TempLocation) + "/bg.png";
    QVERIFY(picture.save(path));
    setSetting("Settings/backgroundPath", path);

    app()->loadTheme("with-background", "dark");
    // The blurred picture lies beside the theme folders, not inside one, and keeps the size of the
    // original.
    const QString blurred = themes() + "bluredBackground.png";
    QCOMPARE(
        app()->styleSheet(), QStringLiteral("#mainwindow { background: url(%1); }").arg(blurred));
    QCOMPARE(QImage(blurred).size(), QSize(20, 10));

    Kv::Settings().remove("Settings/backgroundPath");
    QDir(themes() + "with-background").removeRecursively();
}

void ThemeInstallationTest::copyPath()
{
    const QString root = QStandardPaths::writableLocation(QStandardPaths::TempLocation) + "/copy";
    write(root + "/source/a.txt", "a");
    write(root + "/source/sub/b.txt", "b");
    write(root + "/source/.hidden", "h");
    write(root + "/target/a.txt", "old");

    // The last argument allows overwriting. With false, an existing target makes the call fail and
    // its files keep their content.
    QVERIFY(!Kv::Application::copyPath(root + "/source", root + "/target", false));
    QCOMPARE(read(root + "/target/a.txt"), QByteArray("old"));

    QVERIFY(Kv::Application::copyPath(root + "/source", root + "/target", true));
    QCOMPARE(read(root + "/target/a.txt"), QByteArray("a"));
    QCOMPARE(read(root + "/target/sub/b.txt"), QByteArray("b"));
    // Hidden files are not copied.
    QVERIFY(!QFile::exists(root + "/target/.hidden"));
    // On Unix, Qt reports the owner's rights a second time as those of the current user, hence the
    // doubled flags. No right for group or others may appear.
    QCOMPARE(QFile::permissions(root + "/target/sub/b.txt"),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

    // Only the last folder of the target path is created: "missing" does not exist, so "deeper"
    // cannot be made and the call fails.
    QVERIFY(!Kv::Application::copyPath(root + "/source", root + "/missing/deeper", true));
}

void ThemeInstallationTest::translation_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("expected");

    // Two letters are enough to find the full name.
    QTest::newRow("language only") << "fr"
                                   << "fr_FR";
    QTest::newRow("full name") << "de_DE"
                               << "de_DE";
    // The extension is cut off before the language is looked up.
    QTest::newRow("with extension") << "fr_FR.qm"
                                    << "fr_FR";
    // "f" also begins fr_FR, but one letter does not count as a language, so the result is the
    // fallback en_US, as for an unknown name.
    QTest::newRow("single letter") << "f"
                                   << "en_US";
    QTest::newRow("no such language") << "xx"
                                      << "en_US";
}

void ThemeInstallationTest::translation()
{
    QFETCH(QString, language);
    QFETCH(QString, expected);

    setSetting("Language/language", language);
    // What the Preferences show as waiting for the restart is what the
    // start then installs.
    QCOMPARE(app()->nextStartLanguage(), expected);
    // Called after the check above, so that nextStartLanguage() is seen to work from the setting
    // alone.
    app()->translateApplication();
    QCOMPARE(app()->currentLanguage(), expected);
}

// An installation from before version 12 gets the search service as home
// page, in the global store and in every tab space of every open window.
void ThemeInstallationTest::oldInstallationSetsHomeOfEveryTabsSpace()
{
    Kv::BrowserWindow *window = app()->createWindow(Kv::Application::NewWindow);
    QVERIFY(window);
    QVERIFY(window->tabWidget());
    Kv::TabsSpaceSplitter *grid = window->tabsSpaceSplitter();
    QCOMPARE(grid->count(), 1);
    // One tab space exists from the start. The second shows that the new home page reaches them
    // all, not just the first.
    grid->createNewTabsSpace();
    QCOMPARE(grid->count(), 2);

    {
        // The inner block destroys this object, which writes the value out, before the application
        // reads the store.
        QSettings global(QStringLiteral("Trennick"), QStringLiteral("Kelvra"));
        global.setValue("versionNumber", 11);
    }
    app()->loadSettings();

    for (int i = 0; i < grid->count(); ++i)
        QCOMPARE(grid->tabWidget(i)->homeUrl(), QUrl("https://search.kelvra.org"));
    // A fresh object reads what the upgrade has stored. The home page is kept as text here and
    // ends in a slash.
    QSettings global(QStringLiteral("Trennick"), QStringLiteral("Kelvra"));
    QCOMPARE(global.value("Web-Settings/homePage").toString(),
        QStringLiteral("https://search.kelvra.org/"));
    // The number is raised again, so that the next start does not repeat the upgrade.
    QCOMPARE(global.value("versionNumber").toInt(), 15);
    window->close();
}

void ThemeInstallationTest::pluginsHearOfTheLightness_data()
{
    QTest::addColumn<QString>("lightness");
    QTest::addColumn<bool>("dark");

    QTest::newRow("dark") << "dark" << true;
    QTest::newRow("light") << "light" << false;
    // The comparison is by case, so "Dark" is reported as not dark.
    QTest::newRow("other case") << "Dark" << false;
}

void ThemeInstallationTest::pluginsHearOfTheLightness()
{
    QFETCH(QString, lightness);
    QFETCH(bool, dark);

    QVERIFY(app()->plugins());
    QSignalSpy told(app()->plugins(), &Kv::PluginProxy::themeChanged);
    app()->loadTheme("kelvra-default", lightness);
    // Exactly one signal for each loaded theme. The count comes first, since first() needs a
    // recorded signal.
    QCOMPARE(told.count(), 1);
    QCOMPARE(told.first().value(0).toBool(), dark);
}

KV_APP_TEST_MAIN(ThemeInstallationTest)

#include "tst_themeinstallation.moc"
