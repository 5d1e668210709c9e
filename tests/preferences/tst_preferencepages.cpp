/*
 * Runs the preference pages against real settings, the running application and its web profile. A
 * test stores values, builds a page, works its controls, calls save() and reads the settings back;
 * where the effect outside the settings matters, it also has the application or the window load
 * them again. Controls are found by their shown text or by their position among the page's
 * children, so a changed label or a new field can break a test without any change in behaviour.
 * The settings are shared by all tests, so those that change them mostly remove their keys or put
 * the old values back at the end, some through a scope guard that also runs when a check fails.
 */
#include "app/application.h"
#include "app/datapaths.h"
#include "app/profilemanager.h"
#include "app/settings.h"
#include "preferences/appearancepage.h"
#include "preferences/currenttabsspacepage.h"
#include "preferences/downloadpage.h"
#include "preferences/generalpage.h"
#include "preferences/localstoragepage.h"
#include "preferences/proxyconfigpage.h"
#include "preferences/webconfigpage.h"
#include "web/webview.h"
#include "window/browserwindow.h"
#include "window/tabwidget.h"

#include "../privacy/modaldriver.h"
#include "../web/webtestapp.h"
#include "preferencestestutils.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

using Kv::Settings;

// Each preference page on its own: what it shows for stored values, what
// save() writes back, and the cases where the stored value is out of range
// or missing.
class PreferencePagesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void proxyTypes_data();
    void proxyTypes();
    void proxyKeepsManualValues();
    void proxyTheEngineCannotUse_data();
    void proxyTheEngineCannotUse();
    void localStorageRangesAndSwitches();
    void webConfigDefaults();
    void appearanceClampsAndSwitches();
    void appearanceThemesGroupOnlyOnChange();
    void appearanceLightness_data();
    void appearanceLightness();
    void appearanceListsThemesCopiedWhileOpen();
    void appearanceWithoutListedTheme();
    void appearanceFullyLoadWarnsOnce();
    void appearanceInstallsPackage();
    void generalHomeAndNewTab_data();
    void generalHomeAndNewTab();
    void generalStartupChoice_data();
    void generalStartupChoice();
    void generalLanguagesAndProfiles();
    void generalPreselectsTheLanguageOfTheNextStart_data();
    void generalPreselectsTheLanguageOfTheNextStart();
    void generalCreatesAndDeletesProfiles();
    void generalSavedSessionIsWrittenAtOnce();
    void javaScriptOptionsApply_data();
    void javaScriptOptionsApply();
    void repeatedBackgroundTiles();
    void currentTabsSpaceAddress_data();
    void currentTabsSpaceAddress();
    void currentTabsSpaceUntouchedKeepsHome();
    void downloadsChoice();

private:
    // Gives an invalid variant for a missing key, which is how the tests tell "nothing written"
    // from an empty or zero value.
    static QVariant stored(const QString &key) { return Settings().value(key); }
    // An invalid value removes the key, so a table row holding QVariant() stands for "not stored",
    // and a value read with stored() can be put back even if it was absent.
    static void store(const QString &key, const QVariant &value)
    {
        Settings settings;
        if (value.isValid())
            settings.setValue(key, value);
        else
            settings.remove(key);
    }
    // Leaves the selection as it was when no row has this folder, so a caller that depends on the
    // choice has to check the result afterwards.
    static void selectTheme(Kv::AppearancePage *page, const QString &folder)
    {
        auto *list = page->findChild<QListWidget *>();
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->data(Qt::UserRole).toString() == folder)
                list->setCurrentRow(i);
        }
    }
};

void PreferencePagesTest::proxyTypes_data()
{
    QTest::addColumn<QVariant>("type");
    // Decides both which of the two choices is checked and whether the type box and the text
    // fields are enabled.
    QTest::addColumn<bool>("manual");
    QTest::addColumn<QString>("shown");
    // What save() writes with nothing touched: 1 is SOCKS5, 2 the system proxy and 3 HTTP.
    QTest::addColumn<int>("saved");
    // What the page says of a stored type that does not read (empty: it
    // reads, and the page says nothing).
    QTest::addColumn<QString>("refusal");

    // A missing type is the system proxy. The disabled box still shows HTTP, its first entry.
    QTest::newRow("absent") << QVariant() << false << "HTTP" << 2 << "";
    QTest::newRow("system") << QVariant(2) << false << "HTTP" << 2 << "";
    QTest::newRow("socks5") << QVariant(1) << true << "SOCKS5" << 1 << "";
    QTest::newRow("http") << QVariant(3) << true << "HTTP" << 3 << "";
    // A number outside the known ones turns into a manual HTTP proxy: 7 is shown with the refusal,
    // and saving replaces it with 3.
    QTest::newRow("other number") << QVariant(7) << true << "HTTP" << 3
                                  << "The proxy type \"7\" is not one Kelvra knows.";
    QTest::newRow("a word") << QVariant(QStringLiteral("HTTP")) << true << "HTTP" << 3
                            << "The proxy type \"HTTP\" is not one Kelvra knows.";
    // An empty text is a stored value, unlike the absent one above, so it is refused like any
    // other word.
    QTest::newRow("empty") << QVariant(QString()) << true << "HTTP" << 3
                           << "The proxy type \"\" is not one Kelvra knows.";
    // Numbers the preferences never write: shown as the manual HTTP proxy
    // that saving stores, while the engine would send all or part of the
    // traffic direct with them; the browser refuses them, and the page says
    // why.
    QTest::newRow("toolkit's default type") << QVariant(0) << true << "HTTP" << 3
                                            << "The proxy type \"0\" is not one Kelvra knows.";
    QTest::newRow("caching proxy") << QVariant(4) << true << "HTTP" << 3
                                   << "The proxy type \"4\" is not one Kelvra knows.";
    QTest::newRow("file transfer caching proxy")
        << QVariant(5) << true << "HTTP" << 3 << "The proxy type \"5\" is not one Kelvra knows.";
}

void PreferencePagesTest::proxyTypes()
{
    QFETCH(QVariant, type);
    QFETCH(bool, manual);
    QFETCH(QString, shown);
    QFETCH(int, saved);
    QFETCH(QString, refusal);

    // Clears the whole group first, so that no port or name from another test shows up in the
    // fields.
    Settings().remove(QStringLiteral("Proxy-Settings"));
    store(QStringLiteral("Proxy-Settings/proxyType"), type);
    // A manual proxy is saved only with a host the web engine can use.
    store(QStringLiteral("Proxy-Settings/hostName"), QStringLiteral("proxy.test"));
    Kv::ProxyConfigPage page;
    QCOMPARE(withText<QRadioButton>(&page, "Manual configuration")->isChecked(), manual);
    QCOMPARE(withText<QRadioButton>(&page, "System proxy configuration")->isChecked(), !manual);
    QCOMPARE(page.findChild<QComboBox *>()->currentText(), shown);
    // The box and the text fields follow the manual choice together.
    QCOMPARE(page.findChild<QComboBox *>()->isEnabled(), manual);
    for (QLineEdit *field : page.findChildren<QLineEdit *>())
        QCOMPARE(field->isEnabled(), manual);
    // The fields come in the order host, port, user name, password. No port is stored here, so
    // this is the page's default.
    QCOMPARE(page.findChildren<QLineEdit *>().at(1)->text(), QStringLiteral("8080"));
    // The browser refuses such a proxy, as one with a host or port it
    // cannot use, and the page says why in the same place.
    auto *shownRefusal = page.findChild<QLabel *>(QStringLiteral("proxy-refusal"));
    QVERIFY(shownRefusal);
    // The page itself is never shown, so isVisible() would be false in every row; isVisibleTo()
    // tells whether the label would show together with the page.
    QCOMPARE(shownRefusal->isVisibleTo(&page), !refusal.isEmpty());
    if (!refusal.isEmpty())
        QVERIFY2(shownRefusal->text().contains(refusal), qPrintable(shownRefusal->text()));

    QVERIFY(page.save());
    QCOMPARE(stored(QStringLiteral("Proxy-Settings/proxyType")).toInt(), saved);
    // Saving has replaced the unknown type with a known one, so the message has to go without the
    // page being opened again.
    QVERIFY(!shownRefusal->isVisibleTo(&page));
    Settings().remove(QStringLiteral("Proxy-Settings"));
}

void PreferencePagesTest::proxyKeepsManualValues()
{
    Settings().remove(QStringLiteral("Proxy-Settings"));
    {
        Kv::ProxyConfigPage page;
        withText<QRadioButton>(&page, "Manual configuration")->setChecked(true);
        QVERIFY(page.findChild<QComboBox *>()->isEnabled());
        const QList<QLineEdit *> fields = page.findChildren<QLineEdit *>();
        fields.at(0)->setText(QStringLiteral("proxy.test"));
        // Not a number, yet it is not refused here: the system choice is the one being saved. It
        // ends up stored as 0.
        fields.at(1)->setText(QStringLiteral("eighty"));
        fields.at(2)->setText(QStringLiteral("me"));
        fields.at(3)->setText(QStringLiteral("pw"));
        // Back to the system choice: the manual values are kept all the same.
        withText<QRadioButton>(&page, "System proxy configuration")->setChecked(true);
        page.save();
    }
    QCOMPARE(stored(QStringLiteral("Proxy-Settings/proxyType")).toInt(), 2);
    QCOMPARE(
        stored(QStringLiteral("Proxy-Settings/hostName")).toString(), QStringLiteral("proxy.test"));
    QCOMPARE(stored(QStringLiteral("Proxy-Settings/port")).toInt(), 0);
    QCOMPARE(stored(QStringLiteral("Proxy-Settings/username")).toString(), QStringLiteral("me"));

    // A second page reads the stored values. The port shows "0" and not the default 8080, because
    // a stored 0 is not a missing port.
    Kv::ProxyConfigPage again;
    QCOMPARE(again.findChildren<QLineEdit *>().at(1)->text(), QStringLiteral("0"));
    QCOMPARE(again.findChildren<QLineEdit *>().at(3)->text(), QStringLiteral("pw"));
    Settings().remove(QStringLiteral("Proxy-Settings"));
}

// The web engine stops the program on a proxy host or port it cannot use:
// the page refuses one with a message and writes nothing, and whatever it
// takes, the engine uses without harm.
void PreferencePagesTest::proxyTheEngineCannotUse_data()
{
    QTest::addColumn<int>("typeRow"); // 0 HTTP, 1 SOCKS5
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("refusal"); // part of the message; empty: saved

    // For the rows that are saved, the host must come back exactly as typed, brackets, accents and
    // final dot included.
    QTest::newRow("host name") << 0 << "proxy.test"
                               << "9"
                               << "";
    QTest::newRow("IPv4 address") << 1 << "127.0.0.1"
                                  << "9"
                                  << "";
    QTest::newRow("IPv6 address") << 0 << "::1"
                                  << "9"
                                  << "";
    QTest::newRow("IPv6 address in brackets") << 1 << "[::1]"
                                              << "9"
                                              << "";
    QTest::newRow("international name") << 0 << "b\u00fccher.test"
                                        << "9"
                                        << "";
    // 65535 is the highest port there is, so this row also holds the upper end of the allowed
    // range.
    QTest::newRow("underscore and final dot") << 1 << "my_proxy.test."
                                              << "65535"
                                              << "";
    // The message quotes the whole entry with its blanks, so the user sees what was refused.
    QTest::newRow("address with blanks, scheme and path") << 0 << "http://changed.test/a b;c "
                                                          << "8080"
                                                          << "http://changed.test/a b;c ";
    // A blank at the end is refused, not cut off: the page does not alter the host on its own.
    QTest::newRow("blank at the end") << 1 << "proxy.test "
                                      << "1080"
                                      << "proxy.test ";
    QTest::newRow("no host") << 0 << ""
                             << "8080"
                             << "The proxy host \"\"";
    // The port has its own field. The colons of a plain IPv6 address are accepted above, so a
    // colon alone is not the reason for refusing.
    QTest::newRow("host with its port") << 0 << "proxy.test:3128"
                                        << "8080"
                                        << "proxy.test:3128";
    QTest::newRow("user before the host") << 1 << "me@proxy.test"
                                          << "1080"
                                          << "me@proxy.test";
    QTest::newRow("IPv6 address with a zone") << 1 << "fe80::1%eth0"
                                              << "1080"
                                              << "fe80::1%eth0";
    // The message has to hold the tags as they were typed.
    QTest::newRow("markup") << 0 << "<b>x</b>"
                            << "8080"
                            << "<b>x</b>";
    // Port 0 lies just below the range, and the message names the range.
    QTest::newRow("port 0") << 0 << "proxy.test"
                            << "0"
                            << "1 to 65535";
    QTest::newRow("port beyond 16 bits") << 1 << "proxy.test"
                                         << "70000"
                                         << "1 to 65535";
    // For a port that is no number the message quotes the text instead of a number it was turned
    // into.
    QTest::newRow("port in letters") << 0 << "proxy.test"
                                     << "eighty"
                                     << "\"eighty\"";
}

void PreferencePagesTest::proxyTheEngineCannotUse()
{
    QFETCH(int, typeRow);
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QString, refusal);

    Settings().remove(QStringLiteral("Proxy-Settings"));
    // Runs on a failed check too, and loads the settings again so that the application drops the
    // proxy as well. Being declared before the web page and the signal spy, it runs after both are
    // gone.
    const auto restore = qScopeGuard([] {
        Settings().remove(QStringLiteral("Proxy-Settings"));
        Kv::Application::instance()->loadSettings();
    });
    // Collects the titles and texts of the message boxes; it has to exist before save(), which
    // shows one for a refused proxy.
    MessageBoxAnswerer boxes;
    {
        Kv::ProxyConfigPage page;
        withText<QRadioButton>(&page, "Manual configuration")->setChecked(true);
        // Chosen by row, so the order of the entries matters: row 0 must be HTTP and row 1 SOCKS5.
        page.findChild<QComboBox *>()->setCurrentIndex(typeRow);
        const QList<QLineEdit *> fields = page.findChildren<QLineEdit *>();
        fields.at(0)->setText(host);
        fields.at(1)->setText(port);
        page.save();
    }

    if (refusal.isEmpty()) {
        QVERIFY2(boxes.texts.isEmpty(), qPrintable(boxes.texts.join(QLatin1Char('\n'))));
        // The row in the box is not the stored number: row 0 is saved as 3 and row 1 as 1.
        QCOMPARE(stored(QStringLiteral("Proxy-Settings/proxyType")).toInt(), typeRow == 0 ? 3 : 1);
        QCOMPARE(stored(QStringLiteral("Proxy-Settings/hostName")).toString(), host);
        QCOMPARE(stored(QStringLiteral("Proxy-Settings/port")).toString(), port);
    } else {
        QCOMPARE(boxes.titles, QStringList { QStringLiteral("Proxy not saved") });
        QVERIFY2(boxes.texts.first().contains(refusal), qPrintable(boxes.texts.first()));
        // The group was emptied at the start, so an invalid variant here proves that save() wrote
        // none of the three keys, not even a valid host next to a refused port.
        QVERIFY(!stored(QStringLiteral("Proxy-Settings/proxyType")).isValid());
        QVERIFY(!stored(QStringLiteral("Proxy-Settings/hostName")).isValid());
        QVERIFY(!stored(QStringLiteral("Proxy-Settings/port")).isValid());
    }

    // What was stored is applied, and the engine reads it for a load (which
    // finds no proxy there): a proxy it cannot use would stop the test here
    // or when it ends.
    Kv::Application::instance()->loadSettings();
    QWebEnginePage page(Kv::Application::instance()->webProfile());
    QSignalSpy finished(&page, &QWebEnginePage::loadFinished);
    page.load(QUrl(QStringLiteral("http://site.test/")));
    // loadFinished is also sent for a load that failed, so this waits for the end of the attempt
    // and does not ask for success.
    QVERIFY(waitForSignalCount(finished, 1, 30000));
}

void PreferencePagesTest::localStorageRangesAndSwitches()
{
    // Beyond the slider's end of 200, so the page has to show, and later save, the nearest value
    // it allows.
    store(QStringLiteral("Web-Settings/localCacheSize"), 500);
    store(QStringLiteral("Web-Settings/deleteHistoryOnClose"), true);
    Kv::LocalStoragePage page;
    auto *slider = page.findChild<QSlider *>();
    QCOMPARE(slider->value(), 200);
    QVERIFY(withText<QLabel>(&page, "200 MB"));
    // No cache path is stored here, so the field shows the one of the default web profile.
    QCOMPARE(
        page.findChild<QLineEdit *>()->text(), QWebEngineProfile::defaultProfile()->cachePath());

    // The six cache controls follow the cache switch.
    withText<QCheckBox>(&page, "Allow storing network cache on disk")->setChecked(false);
    QVERIFY(!slider->isEnabled());
    QVERIFY(!page.findChild<QLineEdit *>()->isEnabled());
    QVERIFY(!withText<QPushButton>(&page, "...")->isEnabled());
    QVERIFY(!withText<QLabel>(&page, "Store cache in:")->isEnabled());
    QVERIFY(!withText<QLabel>(&page, "200 MB")->isEnabled());

    // History off disables, but keeps, the deletion switch.
    auto *deletion = withText<QCheckBox>(&page, "Delete history on close");
    withText<QCheckBox>(&page, "Allow saving history")->setChecked(false);
    QVERIFY(!deletion->isEnabled());
    QVERIFY(deletion->isChecked());
    QVERIFY(!withText<QPushButton>(&page, "Delete now")->isEnabled());

    // Saved with both switches off. The values behind the disabled controls must be written all
    // the same, or switching back on would lose them.
    page.save();
    // The stored 500 is replaced by the 200 that was shown.
    QCOMPARE(stored(QStringLiteral("Web-Settings/localCacheSize")).toInt(), 200);
    QCOMPARE(stored(QStringLiteral("Web-Settings/allowLocalCache")).toBool(), false);
    QCOMPARE(stored(QStringLiteral("Web-Settings/allowHistory")).toBool(), false);
    QCOMPARE(stored(QStringLiteral("Web-Settings/deleteHistoryOnClose")).toBool(), true);
    // The path was not stored before; saving writes the shown default as an explicit value.
    QCOMPARE(stored(QStringLiteral("Web-Settings/cachePath")).toString(),
        QWebEngineProfile::defaultProfile()->cachePath());
    Settings().remove(QStringLiteral("Web-Settings"));
}

void PreferencePagesTest::webConfigDefaults()
{
    // With the group gone, every control below shows its own default.
    Settings().remove(QStringLiteral("Web-Settings"));
    {
        Kv::WebConfigPage page;
        QVERIFY(withText<QCheckBox>(&page, "Allow Pepper Plugins (Flash plugin)")->isChecked());
        QVERIFY(withText<QCheckBox>(&page, "Allow JavaScript")->isChecked());
        QVERIFY(withText<QCheckBox>(&page, "Animated scrolling")->isChecked());
        QVERIFY(!withText<QCheckBox>(&page, "Include links in focus chain")->isChecked());
        QVERIFY(!withText<QCheckBox>(&page, "Enable XSS Auditing")->isChecked());
        QVERIFY(!withText<QCheckBox>(&page, "Enable spatial navigation")->isChecked());
        auto *zoom = page.findChild<QComboBox *>();
        // One entry for each zoom level, so a row in the box is also an index into zoomLevels().
        QCOMPARE(zoom->count(), Kv::WebView::zoomLevels().size());
        QCOMPARE(zoom->currentText(), QStringLiteral("100%"));
        page.save();
    }
    // Saving unchanged writes every key with what was shown.
    QCOMPARE(stored(QStringLiteral("Web-Settings/defaultZoomLevel")).toInt(),
        Kv::WebView::zoomLevels().indexOf(100));
    QCOMPARE(stored(QStringLiteral("Web-Settings/wheelScrollLines")).toInt(),
        QApplication::wheelScrollLines());
    QCOMPARE(stored(QStringLiteral("Web-Settings/XSSAuditing")).toBool(), false);

    // 0 is a real index, the first level. Taking it for a missing value would show 100% instead.
    store(QStringLiteral("Web-Settings/defaultZoomLevel"), 0);
    Kv::WebConfigPage first;
    QCOMPARE(first.findChild<QComboBox *>()->currentIndex(), 0);
    Settings().remove(QStringLiteral("Web-Settings"));
}

void PreferencePagesTest::appearanceClampsAndSwitches()
{
    // Both numbers are above what the page allows: 100 becomes 60 and 1500 becomes 999, in the
    // label at once and in the settings after save().
    store(QStringLiteral("Settings/tabsSpacesPadding"), 100);
    store(QStringLiteral("Settings/backdropBlur"), 1500);
    store(QStringLiteral("Settings/useTopToolBar"), true);
    store(QStringLiteral("Settings/floatingButtonFoloweMouse"), true);
    {
        Kv::AppearancePage page;
        QVERIFY(withText<QLabel>(&page, "Tabs spaces padding (60px)"));
        QVERIFY(withText<QLabel>(&page, "Background blur filter radius (999px)"));
        auto *follow = withText<QCheckBox>(
            &page, "Floating button automatically move to focused tabs space");
        auto *hide = withText<QCheckBox>(
            &page, "Hide bookmarks and history action in the navigation tool bar by default");
        // With the real tool bar on, the follow switch is disabled but still shows the stored
        // choice, and the hide switch is usable.
        QVERIFY(!follow->isEnabled() && follow->isChecked());
        QVERIFY(hide->isEnabled());
        // Switching the tool bar off turns the two around at once, without a save; it is switched
        // on again below so that save() sees the first state.
        withText<QCheckBox>(&page, "Use real toolbar instead of floating button")
            ->setChecked(false);
        QVERIFY(follow->isEnabled() && !hide->isEnabled());
        withText<QCheckBox>(&page, "Use real toolbar instead of floating button")->setChecked(true);
        page.save();
    }
    QCOMPARE(stored(QStringLiteral("Settings/tabsSpacesPadding")).toInt(), 60);
    QCOMPARE(stored(QStringLiteral("Settings/backdropBlur")).toInt(), 999);
    // With the real tool bar the floating button never follows.
    QCOMPARE(stored(QStringLiteral("Settings/floatingButtonFoloweMouse")).toBool(), false);
    // Removes just the four keys used here, not the whole Settings group.
    for (const char *key :
        { "tabsSpacesPadding", "backdropBlur", "useTopToolBar", "floatingButtonFoloweMouse" }) {
        Settings().remove(QStringLiteral("Settings/") + QLatin1String(key));
    }
}

void PreferencePagesTest::appearanceThemesGroupOnlyOnChange()
{
    Settings().remove(QStringLiteral("Themes/mainColor"));
    // Kept to show that a save with nothing changed does not build the application's style sheet
    // anew.
    const QString sheet = qApp->styleSheet();
    Kv::AppearancePage page;
    // Nothing was picked, so the missing colour must stay missing: writing the shown default would
    // turn it into a choice of the user.
    page.save();
    QVERIFY(!stored(QStringLiteral("Themes/mainColor")).isValid());
    QCOMPARE(qApp->styleSheet(), sheet);
    // The buttons show the page's own defaults, black-on-white or
    // white-on-dark as their colour reads.
    auto *mainButton = withText<QPushButton>(&page, "Main Color");
    QCOMPARE(mainButton->property("color").value<QColor>(), QColor(60, 60, 60));
    // Here 3c is 60, the grey checked above, and a dark colour gets white text and border.
    QCOMPARE(mainButton->styleSheet(),
        QStringLiteral("border: 1px solid #ffffff; background: #3c3c3c; color: #ffffff;"));
    // The light grey f0, 240, gets black instead. The text is compared exactly, down to the two
    // blanks before the last colour.
    QCOMPARE(withText<QPushButton>(&page, "Text Color")->styleSheet(),
        QStringLiteral("border: 1px solid #000000; background: #f0f0f0; color:  #000000;"));
}

void PreferencePagesTest::appearanceLightness_data()
{
    QTest::addColumn<int>("grey");
    QTest::addColumn<QString>("lightness");
    // The lightness follows from the main colour. These two greys lie on either side of the limit,
    // which is somewhere between 150 and 200.
    QTest::newRow("200") << 200 << "light";
    QTest::newRow("150") << 150 << "dark";
}

void PreferencePagesTest::appearanceLightness()
{
    QFETCH(int, grey);
    QFETCH(QString, lightness);
    // The built-in themes other than the one in use are copied on a worker
    // after the start; the page lists only those already there.
    QThreadPool::globalInstance()->waitForDone();
    // Read before the page writes another theme, so that it can be put back at the end.
    const QString theme = stored(QStringLiteral("Themes/currentTheme")).toString();
    // Stored before the page is built, as the page takes its colours from the settings when it is
    // made.
    store(QStringLiteral("Themes/mainColor"), QColor(grey, grey, grey));
    {
        Kv::AppearancePage page;
        // The theme must change too: as the test above shows, a save with nothing changed does not
        // write the colours.
        selectTheme(&page, QStringLiteral("kelvra-flat"));
        page.save();
    }
    // Checked as the next start reads them.
    readSettingsAsAtNextStart();
    QCOMPARE(
        stored(QStringLiteral("Themes/currentTheme")).toString(), QStringLiteral("kelvra-flat"));
    QCOMPARE(stored(QStringLiteral("Themes/lightness")).toString(), lightness);
    QCOMPARE(stored(QStringLiteral("Themes/mainColor")).value<QColor>(), QColor(grey, grey, grey));

    Settings().remove(QStringLiteral("Themes/mainColor"));
    // If no theme was stored, the default one is written by name, and the application loads it
    // again below so that later tests meet the usual look.
    store(QStringLiteral("Themes/currentTheme"),
        theme.isEmpty() ? QStringLiteral("kelvra-default") : theme);
    Kv::Application::instance()->loadSettings();
}

void PreferencePagesTest::appearanceListsThemesCopiedWhileOpen()
{
    // A built-in theme is missing from the profile, so the start copies it
    // on a worker; the copy is held back until the page is open.
    QThreadPool *pool = QThreadPool::globalInstance();
    // Work still running could put back the folder that is removed below.
    pool->waitForDone();
    const QString current = stored(QStringLiteral("Themes/currentTheme")).toString();
    // Must not be the theme in use, since that one is not copied on the worker. If kelvra-flat is
    // in use, Tintara is the one taken away.
    const QString missing = current == QLatin1String("kelvra-flat") ? QStringLiteral("Tintara")
                                                                    : QStringLiteral("kelvra-flat");
    // Must differ from the theme in use and from the missing one, so that keeping it proves
    // something. With tumbra-theme in use, kelvra-flat is missing and dornix-like-dark is picked.
    const QString picked = current == QLatin1String("tumbra-theme") ? QStringLiteral("dornix-like-dark")
                                                                    : QStringLiteral("tumbra-theme");
    QVERIFY(QDir(Kv::DataPaths::currentProfilePath() + QStringLiteral("/themes/") + missing)
                .removeRecursively());

    const int threads = pool->maxThreadCount();
    // With a single thread, the job below takes the only place and the copy has to queue behind it
    // until the semaphore is released.
    pool->setMaxThreadCount(1);
    QSemaphore held;
    pool->start([&held] { held.acquire(); });
    // Releases first: after a check that failed early the job would still be waiting, and
    // waitForDone() would not return. After a normal run the second release has no effect. The
    // semaphore is declared earlier, so it outlives the job that uses it.
    const auto cleanUp = qScopeGuard([&] {
        held.release();
        pool->waitForDone();
        pool->setMaxThreadCount(threads);
    });
    Kv::Application *app = Kv::Application::instance();
    // Finds the folder missing and queues the copy, which cannot start yet.
    app->loadThemesSettings();
    QVERIFY(app->builtInThemesPending());

    Kv::AppearancePage page;
    // Looks through the list anew on each call, since the entries change while the page is open.
    const auto listed = [&page](const QString &name) {
        auto *list = page.findChild<QListWidget *>();
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->data(Qt::UserRole).toString() == name)
                return true;
        }
        return false;
    };
    QVERIFY(!listed(missing));
    // Picked while the copy is still pending, so that the later refresh of the list has a choice
    // it could lose.
    selectTheme(&page, picked);

    held.release();
    // Waits with the event loop running, so that the news of the finished copy can reach the page;
    // a plain check would come too early.
    QTRY_VERIFY(listed(missing));
    QVERIFY(!app->builtInThemesPending());
    // What the user picked meanwhile stays picked.
    QCOMPARE(page.findChild<QListWidget *>()->currentItem()->data(Qt::UserRole).toString(), picked);
}

void PreferencePagesTest::appearanceWithoutListedTheme()
{
    // Kept as a variant, not as text: if nothing was stored, putting it back with store() removes
    // the key again.
    const QVariant theme = stored(QStringLiteral("Themes/currentTheme"));
    store(QStringLiteral("Themes/currentTheme"), QStringLiteral("not-installed"));
    {
        Kv::AppearancePage page;
        QVERIFY(!page.findChild<QListWidget *>()->currentItem());
        // A change that has nothing to do with the theme, to show that the rest is saved even with
        // no theme selected.
        withText<QCheckBox>(&page, "Repeate the background if the picture is too small")
            ->setChecked(true);
        page.save();
    }
    QCOMPARE(stored(QStringLiteral("Settings/repeatBackground")).toBool(), true);
    // With no row selected there is no folder to write, so the stored name must survive instead of
    // becoming empty.
    QCOMPARE(
        stored(QStringLiteral("Themes/currentTheme")).toString(), QStringLiteral("not-installed"));
    store(QStringLiteral("Themes/currentTheme"), theme);
    Settings().remove(QStringLiteral("Settings/repeatBackground"));
}

void PreferencePagesTest::appearanceFullyLoadWarnsOnce()
{
    MessageBoxAnswerer boxes;
    Kv::Application *app = Kv::Application::instance();
    // The test needs themes to be fully loaded at the start; otherwise unchecking the box would be
    // no change and bring no warning.
    QVERIFY(app->fullyLoadThemes());
    Kv::AppearancePage page;
    withText<QCheckBox>(&page, "Fully load theme (otherwise it will only load theme's icons)")
        ->setChecked(false);
    // The first save changes the stored value, and that change is what brings the warning.
    page.save();
    QCOMPARE(boxes.titles, QStringList { "Warning" });
    app->loadSettings();
    QVERIFY(!app->fullyLoadThemes());
    // Loaded without the full theme, the application has no style sheet at all.
    QVERIFY(qApp->styleSheet().isEmpty());
    // The same state saved again is no change, so the count stays at one.
    page.save();
    QCOMPARE(boxes.titles.size(), 1);

    // Without the key the full theme is the default again, and the style sheet must come back for
    // the tests that follow.
    Settings().remove(QStringLiteral("Settings/fullyLoadThemes"));
    app->loadSettings();
    QVERIFY(!qApp->styleSheet().isEmpty());
}

void PreferencePagesTest::appearanceInstallsPackage()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A stand-in for the theme compiler: "decompile <package> <folder> ...".
    const QString compiler = dir.filePath(QStringLiteral("compiler"));
    QFile script(compiler);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The folder is the third argument, after the command word and the package. The script fills
    // it with the two files a theme needs to be listed, a sheet and a theme.info with a name.
    script.write("#!/bin/sh\nmkdir -p \"$3\" && printf 'QWidget {}\\n' > \"$3/main.kss\" && "
                 "printf 'Name: Mine\\nAuthor: Me\\nShort Description: s\\nLong Description: "
                 "mine\\n' > \"$3/theme.info\"\n");
    // Closed before it is run: this writes out the buffered text, and Linux refuses to execute a
    // file that is still open for writing.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The folder of the installed theme is the file name up to its first dot: my.theme.kvthm
    // becomes "my".
    const QString package = dir.filePath(QStringLiteral("my.theme.kvthm"));
    QFile(package).open(QIODevice::WriteOnly);

    MessageBoxAnswerer boxes;
    Kv::AppearancePage page;
    QVERIFY(page.installTheme(package, compiler));
    const QString installed = Kv::DataPaths::currentProfilePath() + QStringLiteral("/themes/my");
    QVERIFY(QFile::exists(installed + QStringLiteral("/main.kss")));
    selectTheme(&page, QStringLiteral("my"));
    // selectTheme() does nothing for an unknown folder, so this check is what proves that the new
    // theme was added to the open page.
    QCOMPARE(page.findChild<QListWidget *>()->currentItem()->data(Qt::UserRole).toString(),
        QStringLiteral("my"));
    // The name comes from theme.info, not from the folder.
    QVERIFY(withText<QLabel>(&page, "Mine"));
    QVERIFY(boxes.titles.isEmpty());

    // Installed again: the user is told it replaces the installed one.
    QVERIFY(page.installTheme(package, compiler));
    QCOMPARE(boxes.titles, QStringList { "Theme exist" });

    // A compiler that fails leaves the installed theme as it was.
    QVERIFY(!page.installTheme(package, QStringLiteral("/bin/false")));
    QVERIFY(QFile::exists(installed + QStringLiteral("/main.kss")));
    QDir(installed).removeRecursively();
}

void PreferencePagesTest::generalHomeAndNewTab_data()
{
    QTest::addColumn<QUrl>("home");
    QTest::addColumn<QUrl>("newTab");
    QTest::addColumn<QString>("homeChoice");
    QTest::addColumn<QString>("newTabChoice");
    // The address field of the new tab box can be edited only with its custom choice; the home
    // field is compared with about:blank directly in the test.
    QTest::addColumn<bool>("newTabFieldEnabled");

    const QUrl blank(QStringLiteral("about:blank"));
    const QUrl home(QStringLiteral("http://home.test/"));
    QTest::newRow("both blank") << blank << blank << "Open blank page"
                                << "Open blank page" << false;
    // A new tab address equal to the home page is shown as "Open home page" and not as a custom
    // address, though the settings hold just two addresses.
    QTest::newRow("new tab opens home") << home << home << "Open custom url"
                                        << "Open home page" << false;
    QTest::newRow("own new tab page")
        << home << QUrl(QStringLiteral("http://other.test/")) << "Open custom url"
        << "Open custom url" << true;
}

void PreferencePagesTest::generalHomeAndNewTab()
{
    QFETCH(QUrl, home);
    QFETCH(QUrl, newTab);
    QFETCH(QString, homeChoice);
    QFETCH(QString, newTabChoice);
    QFETCH(bool, newTabFieldEnabled);

    store(QStringLiteral("Web-Settings/homePage"), home);
    store(QStringLiteral("Web-Settings/urlOnNewTab"), newTab);
    {
        Kv::GeneralPage page;
        // Taken by position, because both boxes hold choices with the same text: the home page
        // comes first, then new tabs, then the start.
        const QList<QGroupBox *> boxes = page.findChildren<QGroupBox *>();
        QGroupBox *homeBox = boxes.at(0);
        QGroupBox *newTabBox = boxes.at(1);
        QVERIFY(withText<QRadioButton>(homeBox, homeChoice)->isChecked());
        QVERIFY(withText<QRadioButton>(newTabBox, newTabChoice)->isChecked());
        QCOMPARE(homeBox->findChild<QLineEdit *>()->isEnabled(), home != QUrl("about:blank"));
        QCOMPARE(newTabBox->findChild<QLineEdit *>()->isEnabled(), newTabFieldEnabled);
        page.save();
    }
    // Saved unchanged, the same addresses come back.
    QCOMPARE(stored(QStringLiteral("Web-Settings/homePage")).toUrl(), home);
    QCOMPARE(stored(QStringLiteral("Web-Settings/urlOnNewTab")).toUrl(), newTab);
    Settings().remove(QStringLiteral("Web-Settings"));
}

void PreferencePagesTest::generalStartupChoice_data()
{
    // Has the same name as the helper stored(), which matters in the test below.
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<int>("saved");
    // Both a missing number and an unknown one, such as 7, become 1, the home page.
    QTest::newRow("absent") << QVariant() << "Open home page" << 1;
    QTest::newRow("blank") << QVariant(0) << "Open blank page" << 0;
    QTest::newRow("restore") << QVariant(2) << "Restore session" << 2;
    QTest::newRow("saved session") << QVariant(3) << "Open saved session" << 3;
    QTest::newRow("unknown") << QVariant(7) << "Open home page" << 1;
}

void PreferencePagesTest::generalStartupChoice()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, choice);
    QFETCH(int, saved);

    // An invalid variant removes the key, which makes the "absent" row.
    store(QStringLiteral("Settings/afterLaunch"), stored);
    Kv::GeneralPage page;
    QGroupBox *startBox = page.findChildren<QGroupBox *>().at(2);
    QVERIFY(withText<QRadioButton>(startBox, choice)->isChecked());
    // The button belongs to the saved session alone, so it is usable just for choice 3.
    QCOMPARE(withText<QPushButton>(startBox, "Save current session")->isEnabled(), saved == 3);
    page.save();
    // The fetched variable hides the helper of the same name, hence this->.
    QCOMPARE(this->stored(QStringLiteral("Settings/afterLaunch")).toInt(), saved);
    Settings().remove(QStringLiteral("Settings/afterLaunch"));
}

void PreferencePagesTest::generalLanguagesAndProfiles()
{
    const QString locale = Kv::DataPaths::currentProfilePath() + QStringLiteral("/locale");
    QDir().mkpath(locale);
    // Empty files will do, since the list goes by file names. The qt_ file must not be offered as
    // a language, and a name that is no locale must still appear, under its plain name.
    for (const char *name : { "qt_fr.qm", "fr_FR.qm", "de_DE.qm", "xx_notalanguage.qm" })
        QFile(locale + QLatin1Char('/') + QLatin1String(name)).open(QIODevice::WriteOnly);

    MessageBoxAnswerer boxes;
    Kv::GeneralPage page;
    // The first box on the page holds the profiles, the second one the languages.
    auto *languages = page.findChildren<QComboBox *>().at(1);
    QStringList entries;
    for (int i = 0; i < languages->count(); ++i)
        entries << languages->itemText(i);
    // English is listed although no file for it was written.
    QCOMPARE(entries,
        (QStringList { "English (en_US)", "German, Germany (de_DE)", "French, France (fr_FR)",
            "xx_notalanguage" }));
    QCOMPARE(languages->currentData().toString(), QStringLiteral("en_US"));

    // The profile in use cannot be deleted.
    auto *profiles = page.findChildren<QComboBox *>().at(0);
    QCOMPARE(profiles->currentText(), Kv::ProfileManager::startingProfile());
    QVERIFY(withText<QLabel>(&page, "<b>" + Kv::ProfileManager::currentProfile() + "</b>"));
    // The start profile may be another one than the profile in use; the delete button is checked
    // only when the two are the same.
    if (profiles->currentText() == Kv::ProfileManager::currentProfile()) {
        QVERIFY(!withText<QPushButton>(&page, "Delete")->isEnabled());
        QVERIFY(withText<QLabel>(&page, "Note: You cannot delete active profile."));
    }

    // The running translation: no warning.
    page.save();
    QVERIFY(boxes.titles.isEmpty());
    QCOMPARE(stored(QStringLiteral("Language/language")).toString(), QStringLiteral("en_US"));
    // Another one takes a restart, which the user is told.
    languages->setCurrentIndex(1);
    page.save();
    QCOMPARE(boxes.titles, QStringList { "Warning" });
    QCOMPARE(stored(QStringLiteral("Language/language")).toString(), QStringLiteral("de_DE"));
    Settings().remove(QStringLiteral("Language"));
    QDir(locale).removeRecursively();
}

void PreferencePagesTest::generalPreselectsTheLanguageOfTheNextStart_data()
{
    QTest::addColumn<QVariant>("language");
    // What the box shows when the page opens; the next column is what a save without touching the
    // box leaves in the settings.
    QTest::addColumn<QString>("preselected");
    QTest::addColumn<QString>("saved");

    // Nothing waits for a restart: the running translation.
    QTest::newRow("nothing stored") << QVariant() << "en_US"
                                    << "en_US";
    QTest::newRow("the running one") << QVariant("en_US") << "en_US"
                                     << "en_US";
    // No file with this name is written, so the next start could not load it. The running one is
    // shown, and the save replaces the stored name.
    QTest::newRow("no such translation") << QVariant("pt_BR") << "en_US"
                                         << "en_US";
    // A change waits for a restart: the translation the next start loads.
    QTest::newRow("another one") << QVariant("de_DE") << "de_DE"
                                 << "de_DE";
    // A language without its country finds the file de_DE, and the save writes the full name.
    QTest::newRow("another one by its language") << QVariant("de") << "de_DE"
                                                 << "de_DE";
}

// A language chosen and saved takes effect at the next start. Until then the
// list offers the running translation, but shows the one chosen, so that a
// save that leaves the list alone keeps it; choosing the running one again
// takes the change back, with no warning.
void PreferencePagesTest::generalPreselectsTheLanguageOfTheNextStart()
{
    QFETCH(QVariant, language);
    QFETCH(QString, preselected);
    QFETCH(QString, saved);

    // The rows expect English to be the running translation.
    QCOMPARE(Kv::Application::instance()->currentLanguage(), QStringLiteral("en_US"));
    const QString locale = Kv::DataPaths::currentProfilePath() + QStringLiteral("/locale");
    QDir().mkpath(locale);
    for (const char *name : { "qt_de.qm", "de_DE.qm", "fr_FR.qm" })
        QFile(locale + QLatin1Char('/') + QLatin1String(name)).open(QIODevice::WriteOnly);
    const auto cleanUp = qScopeGuard([&] {
        Settings().remove(QStringLiteral("Language"));
        QDir(locale).removeRecursively();
    });
    store(QStringLiteral("Language/language"), language);

    MessageBoxAnswerer boxes;
    {
        Kv::GeneralPage page;
        auto *languages = page.findChildren<QComboBox *>().at(1);
        QCOMPARE(languages->currentData().toString(), preselected);
        // The running translation has to be in the list even when another is preselected;
        // otherwise the user could not go back to it.
        QVERIFY(languages->findData(QStringLiteral("en_US")) >= 0);
        page.save();
    }
    QCOMPARE(stored(QStringLiteral("Language/language")).toString(), saved);

    // Opened anew after the save, to show that the pending choice was kept and is still the one
    // shown.
    Kv::GeneralPage page;
    auto *languages = page.findChildren<QComboBox *>().at(1);
    QCOMPARE(languages->currentData().toString(), preselected);
    languages->setCurrentIndex(languages->findData(QStringLiteral("en_US")));
    // Counted here, as the rows may differ in how many boxes the first save brought. Only the save
    // that takes the change back must add none.
    const int warned = boxes.titles.size();
    page.save();
    QCOMPARE(boxes.titles.size(), warned);
    QCOMPARE(stored(QStringLiteral("Language/language")).toString(), QStringLiteral("en_US"));
    Kv::GeneralPage after;
    QCOMPARE(
        after.findChildren<QComboBox *>().at(1)->currentData().toString(), QStringLiteral("en_US"));
}

// The profiles box acts at once, on disk, without the dialog's OK.
void PreferencePagesTest::generalCreatesAndDeletesProfiles()
{
    const QString profiles = Kv::DataPaths::path(Kv::DataPaths::Profiles);
    const QString starting = Kv::ProfileManager::startingProfile();
    // The last save below changes the start profile, so the old one is set again before the folder
    // of the new one is removed.
    const auto restore = qScopeGuard([&] {
        Kv::ProfileManager::setStartingProfile(starting);
        QDir(profiles + QStringLiteral("/a-bc")).removeRecursively();
    });
    const auto typeName = [](const QString &name) { return ModalDriver::type({ name }); };

    // The dialogs are modal and click() returns only after they are closed, so each answer has to
    // be queued with expect() before the click that opens its dialog.
    ModalDriver driver;
    Kv::GeneralPage page;
    auto *list = page.findChildren<QComboBox *>().at(0);
    QPushButton *create = withText<QPushButton>(&page, "Create New");
    QPushButton *remove = withText<QPushButton>(&page, "Delete");
    // The entries that were there before; later checks compare the length of the list with this.
    const QStringList before = [list] {
        QStringList names;
        for (int i = 0; i < list->count(); ++i)
            names << list->itemText(i);
        return names;
    }();

    // A name typed with separators becomes a plain folder name, chosen as
    // the start profile and free to be deleted.
    driver.expect("QInputDialog", typeName(QStringLiteral("a/b:c")));
    create->click();
    QVERIFY(driver.done());
    // The profile is there on disk straight after the click, before any save().
    QVERIFY(QFileInfo(profiles + QStringLiteral("/a-bc/browsedata.db")).isFile());
    QCOMPARE(list->count(), before.size() + 1);
    QCOMPARE(list->currentText(), QStringLiteral("a-bc"));
    QVERIFY(remove->isEnabled());
    QVERIFY(!withText<QLabel>(&page, "Note: You cannot delete active profile."));

    // The same name again is refused with a word; a cancelled one does nothing.
    driver.expect("QInputDialog", typeName(QStringLiteral("a-bc")));
    driver.expect("QMessageBox", ModalDriver::press(QMessageBox::Ok));
    create->click();
    // The cancelled dialog must bring no error box; the log compared below would show one.
    driver.expect("QInputDialog", ModalDriver::reject());
    create->click();
    QVERIFY(driver.done());
    QCOMPARE(list->count(), before.size() + 1);

    // Deleting asks first: No keeps the profile, Yes removes its folder.
    driver.expect("QMessageBox", ModalDriver::press(QMessageBox::No));
    remove->click();
    // Checked between the two clicks, because after the second the folder would be gone either
    // way.
    QVERIFY(QDir(profiles + QStringLiteral("/a-bc")).exists());
    driver.expect("QMessageBox", ModalDriver::press(QMessageBox::Yes));
    remove->click();
    QVERIFY(driver.done());
    QVERIFY(!QDir(profiles + QStringLiteral("/a-bc")).exists());
    QCOMPARE(list->count(), before.size());
    // The entry that was selected has been removed, so the box must have moved on to one that
    // still exists.
    QVERIFY(list->currentText() != QLatin1String("a-bc"));
    const QString question
        = QStringLiteral("box:Confirmation:Are you sure you want to permanently "
                         "delete \"a-bc\" profile? This action cannot be undone!");
    // The whole course in order: the name typed, the same name with its error, the cancelled
    // dialog, and the question twice, once for No and once for Yes.
    QCOMPARE(driver.log,
        (QStringList { "QInputDialog", "QInputDialog", "box:Error:This profile already exists!",
            "QInputDialog", question, question }));

    // The next save makes the entry then selected the start profile.
    driver.expect("QInputDialog", typeName(QStringLiteral("a-bc")));
    create->click();
    QVERIFY(driver.done());
    page.save();
    QCOMPARE(Kv::ProfileManager::startingProfile(), QStringLiteral("a-bc"));
}

void PreferencePagesTest::generalSavedSessionIsWrittenAtOnce()
{
    const QString file = Kv::DataPaths::currentProfilePath() + QStringLiteral("/home-session.dat");
    // The first choice below has to find no saved session, or nothing would be written and no
    // message shown.
    QFile::remove(file);
    MessageBoxAnswerer boxes;
    Kv::GeneralPage page;
    QGroupBox *startBox = page.findChildren<QGroupBox *>().at(2);
    auto *button = withText<QPushButton>(startBox, "Save current session");
    QVERIFY(!button->isEnabled());
    // There is no save() in this test: making the choice is enough to write the file and tell the
    // user.
    withText<QRadioButton>(startBox, "Open saved session")->setChecked(true);
    QVERIFY(button->isEnabled());
    QVERIFY(QFile::exists(file));
    QCOMPARE(boxes.titles, QStringList { "Saved" });

    // With the file there, choosing again only enables the button.
    withText<QRadioButton>(startBox, "Open home page")->setChecked(true);
    withText<QRadioButton>(startBox, "Open saved session")->setChecked(true);
    // Still the one message from before, so an existing session is not written over just by making
    // the choice again.
    QCOMPARE(boxes.titles.size(), 1);
    QFile::remove(file);
}

void PreferencePagesTest::javaScriptOptionsApply_data()
{
    QTest::addColumn<QString>("key");
    // Carried as a number and turned back into the attribute in the test, so the enum needs no
    // type registration for the table.
    QTest::addColumn<int>("attribute");
    QTest::newRow("popups") << "allowJavaScriptOpenWindow"
                            << int(QWebEngineSettings::JavascriptCanOpenWindows);
    QTest::newRow("clipboard") << "allowJavaScriptAccessClipboard"
                               << int(QWebEngineSettings::JavascriptCanAccessClipboard);
}

void PreferencePagesTest::javaScriptOptionsApply()
{
    QFETCH(QString, key);
    QFETCH(int, attribute);
    Kv::Application *app = Kv::Application::instance();
    QWebEngineSettings *web = app->webProfile()->settings();
    const auto which = QWebEngineSettings::WebAttribute(attribute);

    // Off unless the user allowed it.
    Settings().remove(QStringLiteral("Web-Settings/") + key);
    // The web settings belong to the application's profile, so a stored key has no effect on them
    // until the application loads the settings.
    app->loadSettings();
    QVERIFY(!web->testAttribute(which));
    store(QStringLiteral("Web-Settings/") + key, true);
    app->loadSettings();
    QVERIFY(web->testAttribute(which));
    // Removed and loaded once more, so that the profile goes back to the default for the tests
    // that follow.
    Settings().remove(QStringLiteral("Web-Settings/") + key);
    app->loadSettings();
}

void PreferencePagesTest::repeatedBackgroundTiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString picture = dir.filePath(QStringLiteral("small.png"));
    // Small enough that it has to be repeated to fill a window.
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QVERIFY(image.save(picture));

    Kv::BrowserWindow *window = Kv::Application::instance()->getWindow();
    store(QStringLiteral("Settings/backgroundPath"), picture);
    store(QStringLiteral("Settings/repeatBackground"), true);
    // The window builds its style sheet from the settings on this call, so it is needed after
    // every change below.
    window->loadSettings();
    QVERIFY2(window->styleSheet().contains(QLatin1String("repeat-xy")),
        qPrintable(window->styleSheet()));
    QVERIFY(window->styleSheet().contains(QLatin1String("small.png")));

    // Not repeated, the picture is stretched over the window again.
    store(QStringLiteral("Settings/repeatBackground"), false);
    window->loadSettings();
    QVERIFY(window->styleSheet().contains(QLatin1String("stretch")));

    Settings().remove(QStringLiteral("Settings/backgroundPath"));
    Settings().remove(QStringLiteral("Settings/repeatBackground"));
    window->loadSettings();
    // Without a picture the window has no style sheet of its own.
    QVERIFY(window->styleSheet().isEmpty());
}

void PreferencePagesTest::currentTabsSpaceAddress_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("address");
    QTest::newRow("bare host") << "example.test"
                               << "http://example.test";
    QTest::newRow("https") << "https://example.test/a"
                           << "https://example.test/a";
    // The scheme is recognised in capitals too, and the address stays as typed instead of getting
    // a second scheme in front.
    QTest::newRow("capital scheme") << "HTTPS://example.test"
                                    << "HTTPS://example.test";
    // Has a scheme without slashes, so looking for "://" would not be enough to recognise it.
    QTest::newRow("about") << "about:blank"
                           << "about:blank";
    QTest::newRow("file") << "file:///tmp/a.html"
                          << "file:///tmp/a.html";
    QTest::newRow("host and port") << "localhost:8080"
                                   << "http://localhost:8080";
    QTest::newRow("empty") << ""
                           << "";
    // Blanks around the address are cut off before the scheme is added.
    QTest::newRow("spaces") << "  example.test "
                            << "http://example.test";
}

void PreferencePagesTest::currentTabsSpaceAddress()
{
    QFETCH(QString, typed);
    QFETCH(QString, address);
    QCOMPARE(Kv::CurrentTabsSpacePage::homeAddress(typed), address);
}

void PreferencePagesTest::currentTabsSpaceUntouchedKeepsHome()
{
    Kv::TabWidget *tabs = Kv::Application::instance()->getWindow()->tabWidget();
    // This is the window the whole program shares, so its home page is put back at the end.
    const QUrl home = tabs->homeUrl();
    tabs->setHomeUrl(QStringLiteral("about:blank"));
    {
        Kv::CurrentTabsSpacePage page(tabs);
        QCOMPARE(page.findChild<QLineEdit *>()->text(), QStringLiteral("about:blank"));
        page.save();
        QCOMPARE(tabs->homeUrl(), QUrl(QStringLiteral("about:blank")));

        // Typed without a scheme, so what the tab widget receives has to have passed through the
        // same completion as in the table above.
        page.findChild<QLineEdit *>()->setText(QStringLiteral("home.test/start"));
        page.save();
        QCOMPARE(tabs->homeUrl(), QUrl(QStringLiteral("http://home.test/start")));
    }
    tabs->setHomeUrl(home.toString());
}

void PreferencePagesTest::downloadsChoice()
{
    Settings().remove(QStringLiteral("Download-Settings"));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    {
        Kv::DownloadPage page;
        auto *field = page.findChild<QLineEdit *>();
        // With nothing stored, the page offers the system's download folder.
        QCOMPARE(field->text(), folder);
        QVERIFY(field->isEnabled());
        // The text has to match the label letter by letter, spelling included.
        withText<QRadioButton>(&page, "Always aks the download location")->setChecked(true);
        QVERIFY(!field->isEnabled());
        QVERIFY(!withText<QPushButton>(&page, "...")->isEnabled());
        page.save();
    }
    QCOMPARE(stored(QStringLiteral("Download-Settings/alwaysAsk")).toBool(), true);
    // The folder is saved although its field is disabled, so switching back from asking every time
    // finds it again.
    QCOMPARE(stored(QStringLiteral("Download-Settings/downloadDirectory")).toString(), folder);

    // A second page, made after the first is gone, shows that the choice is read back from the
    // settings.
    Kv::DownloadPage again;
    QVERIFY(withText<QRadioButton>(&again, "Always aks the download location")->isChecked());
    Settings().remove(QStringLiteral("Download-Settings"));
}

KV_WEB_TEST_MAIN(PreferencePagesTest)
#include "tst_preferencepages.moc"
