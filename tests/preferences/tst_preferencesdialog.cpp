#include "app/application.h"
#include "app/datapaths.h"
#include "app/restoremanager.h"
#include "app/settings.h"
#include "plugins/pluginsmanager.h"
#include "preferences/aboutdialog.h"
#include "preferences/adblockpage.h"
#include "preferences/appearancepage.h"
#include "preferences/currenttabsspacepage.h"
#include "preferences/downloadpage.h"
#include "preferences/generalpage.h"
#include "preferences/helpusdialog.h"
#include "preferences/partnerdialog.h"
#include "preferences/passwordpage.h"
#include "preferences/preferencesdialog.h"
#include "preferences/privacypage.h"
#include "preferences/proxyconfigpage.h"
#include "preferences/webconfigpage.h"
#include "web/downloadwidget.h"
#include "web/tabbedwebview.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/mainmenu.h"
#include "window/tabicon.h"
#include "window/tabsspacesplitter.h"
#include "window/tabwidget.h"
#include "window/toolbutton.h"

#include "../web/downloadtestutils.h"
#include "../web/webtestapp.h"
#include "germaninterface.h"
#include "preferencestestutils.h"

#include <QCheckBox>
#include <QTimer>
#include <QSpinBox>
#include <QSlider>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QDir>
#include <QComboBox>
#include <QColorDialog>
#include <QColor>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QWheelEvent>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

using Kv::Application;
using Kv::PreferencesDialog;
using Kv::TabWidget;

// The preferences dialog as the main menu opens it, in a running browser:
// one dialog per tab space shown as a tab, OK and Apply write and apply
// every page, Cancel writes nothing; the about, partners and help tabs.
class PreferencesDialogTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void menuOpensOneDialogPerTabSpace();
    void rowsShowTheirPages();
    void cancelWritesNothing();
    void okWritesStoredValuesBack();
    void themeChangesAtOnce();
    void openTabsFollowTheTheme();
    void restoreLastSessionBringsTheGridBack();
    void nextDownloadUsesTheNewFolder();
    void proxyPasswordStaysInTheOwnerOnlyFile();
    void okKeepsTheDialogOpenOnARefusedProxy();
    void aboutAndPartnersOpen();
    void pagingThroughPartners();
    void helpOpensLinksInNewTabs();
    void wheelScrollsThePagePastItsControls_data();
    void wheelScrollsThePagePastItsControls();
    void narrowDialogGivesThePageTheRoom_data();
    void narrowDialogGivesThePageTheRoom();
    void chosenPageOpensAtItsTop();
    void languageChosenWaitsForTheRestart();
    void answeredBoxGivesTheWindowBack_data();
    void answeredBoxGivesTheWindowBack();
    // Last: it leaves every page changed.
    void everyChangedValueSurvivesTheNextStart();

private:
    static TabWidget *tabWidget() { return Application::instance()->getWindow()->tabWidget(); }
    static Kv::MainMenu *menu(TabWidget *tabWidget)
    {
        auto *button = tabWidget->tabBar()->findChild<Kv::ToolButton *>(
            QStringLiteral("tabwidget-button-mainmenu"));
        return button ? qobject_cast<Kv::MainMenu *>(button->menu()) : nullptr;
    }
    static PreferencesDialog *openPreferences(TabWidget *tabWidget)
    {
        Kv::MainMenu *m = menu(tabWidget);
        if (!m)
            return nullptr;
        m->action(QStringLiteral("ShowSettings"))->trigger();
        return qobject_cast<PreferencesDialog *>(tabWidget->application(tabWidget->webTab()));
    }
    static void press(PreferencesDialog *dialog, QDialogButtonBox::StandardButton which)
    {
        dialog->findChild<QDialogButtonBox *>()->button(which)->click();
    }
    static QVariant stored(const QString &key) { return Kv::Settings().value(key); }
    // The General page's list of translations.
    static QComboBox *languages(PreferencesDialog *dialog)
    {
        const QList<QComboBox *> boxes
            = dialog->findChild<Kv::GeneralPage *>()->findChildren<QComboBox *>();
        for (QComboBox *box : boxes) {
            if (box->findData(QStringLiteral("en_US")) >= 0)
                return box;
        }
        return nullptr;
    }
};

void PreferencesDialogTest::initTestCase()
{
    QVERIFY(waitFor([] {
        Kv::BrowserWindow *window = Application::instance()->getWindow();
        return window && window->tabWidget()->count() >= 1 && menu(window->tabWidget());
    }));
}

void PreferencesDialogTest::cleanup()
{
    // Every tab but one goes, so each test starts from one plain tab.
    TabWidget *tabs = tabWidget();
    while (tabs->count() > 1) {
        const int before = tabs->count();
        tabs->closeTab(tabs->count() - 1);
        QVERIFY(waitFor([&] { return tabs->count() < before; }));
    }
}

void PreferencesDialogTest::menuOpensOneDialogPerTabSpace()
{
    TabWidget *tabs = tabWidget();
    const int before = tabs->count();
    QPointer<PreferencesDialog> dialog = openPreferences(tabs);
    QVERIFY(dialog);
    QCOMPARE(tabs->count(), before + 1);
    QCOMPARE(dialog->objectName(), QStringLiteral("preferences-dialog"));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Preferences - General"));
    QCOMPARE(dialog->tabWidget(), tabs);

    // A second request goes back to the same dialog.
    tabs->setCurrentIndex(0);
    menu(tabs)->action(QStringLiteral("ShowSettings"))->trigger();
    QCOMPARE(tabs->count(), before + 1);
    QCOMPARE(tabs->application(tabs->webTab()), dialog.data());

    // Another tab space gets a dialog of its own.
    Kv::TabsSpaceSplitter *grid = Application::instance()->getWindow()->tabsSpaceSplitter();
    TabWidget *other = grid->createNewTabsSpace();
    other->addView(QUrl(QStringLiteral("about:blank")));
    QVERIFY(menu(other));
    QPointer<PreferencesDialog> second = openPreferences(other);
    QVERIFY(second && second != dialog);
    QCOMPARE(second->tabWidget(), other);

    // Cancel closes the dialog and its tab; the next request makes a new one.
    press(dialog, QDialogButtonBox::Cancel);
    QVERIFY(waitFor([&] { return !dialog && tabs->count() == before; }));
    QPointer<PreferencesDialog> again = openPreferences(tabs);
    QVERIFY(again);
    press(again, QDialogButtonBox::Cancel);
    grid->removeTabsSpace(other);
    QVERIFY(waitFor([&] { return !second; }));
    QVERIFY(waitFor([&] { return !again; }));
}

void PreferencesDialogTest::rowsShowTheirPages()
{
    QPointer<PreferencesDialog> dialog = openPreferences(tabWidget());
    QVERIFY(dialog);
    auto *list = dialog->findChild<QListWidget *>(QStringLiteral("preferences-list"));
    auto *title = dialog->findChild<QLabel *>(QStringLiteral("preferences-title"));
    auto *stack = dialog->findChild<QStackedWidget *>(QStringLiteral("preferences-pages"));
    QVERIFY(list && title && stack);

    QStringList rows;
    for (int i = 0; i < list->count(); ++i) {
        rows << list->item(i)->text();
        QVERIFY2(!list->item(i)->icon().isNull(), qPrintable(rows.last()));
    }
    QCOMPARE(rows,
        (QStringList { "General", "Appearance", "Web Configuration", "Local Storage", "Proxy",
            "Password Manager", "Privacy", "Plugins", "Downloads", "AdBlock",
            "Current Tabs Space" }));
    QCOMPARE(stack->count(), list->count());
    QCOMPARE(list->currentRow(), 0);
    QVERIFY(qobject_cast<Kv::GeneralPage *>(stack->currentWidget()));
    // The first page opens with its caption, and the tab names it.
    QCOMPARE(title->text(), QStringLiteral("<b>General</b>"));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Preferences - General"));
    QCOMPARE(tabWidget()->webTab()->title(), QStringLiteral("Preferences - General"));

    list->setCurrentRow(1);
    QVERIFY(qobject_cast<Kv::AppearancePage *>(stack->currentWidget()));
    QCOMPARE(title->text(), QStringLiteral("<b>Appearance</b>"));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Preferences - Appearance"));
    // The tab follows the dialog's title.
    QCOMPARE(tabWidget()->webTab()->title(), QStringLiteral("Preferences - Appearance"));

    // Each row shows its own page.
    list->setCurrentRow(5);
    QVERIFY(qobject_cast<Kv::PasswordPage *>(stack->currentWidget()));
    list->setCurrentRow(6);
    QVERIFY(qobject_cast<Kv::PrivacyPage *>(stack->currentWidget()));

    // The plugin list is filled when its row is first shown.
    auto *plugins = dialog->findChild<Kv::PluginsManager *>();
    QVERIFY(plugins);
    list->setCurrentRow(7);
    QCOMPARE(stack->currentWidget(), plugins);

    dialog->reloadTheme();
    QVERIFY(!list->item(4)->icon().isNull());
    press(dialog, QDialogButtonBox::Cancel);
    QVERIFY(waitFor([&] { return !dialog; }));
}

void PreferencesDialogTest::cancelWritesNothing()
{
    Kv::Settings().remove(QStringLiteral("Proxy-Settings"));
    Kv::Settings().remove(QStringLiteral("Web-Settings/allowJavaScript"));
    QPointer<PreferencesDialog> dialog = openPreferences(tabWidget());
    QVERIFY(dialog);
    auto *web = dialog->findChild<Kv::WebConfigPage *>();
    withText<QCheckBox>(web, QStringLiteral("Allow JavaScript"))->setChecked(false);
    auto *proxy = dialog->findChild<Kv::ProxyConfigPage *>();
    withText<QRadioButton>(proxy, QStringLiteral("Manual configuration"))->setChecked(true);

    press(dialog, QDialogButtonBox::Cancel);
    QVERIFY(waitFor([&] { return !dialog; }));
    QVERIFY(!stored(QStringLiteral("Web-Settings/allowJavaScript")).isValid());
    QVERIFY(!stored(QStringLiteral("Proxy-Settings/proxyType")).isValid());
    QVERIFY(Application::instance()->webProfile()->settings()->testAttribute(
        QWebEngineSettings::JavascriptEnabled));

    // The next dialog shows what is stored, not what was edited.
    dialog = openPreferences(tabWidget());
    web = dialog->findChild<Kv::WebConfigPage *>();
    QVERIFY(withText<QCheckBox>(web, QStringLiteral("Allow JavaScript"))->isChecked());
    press(dialog, QDialogButtonBox::Cancel);
    QVERIFY(waitFor([&] { return !dialog; }));
}

void PreferencesDialogTest::okWritesStoredValuesBack()
{
    {
        Kv::Settings settings;
        settings.setValue(QStringLiteral("Web-Settings/allowJavaScript"), false);
        settings.setValue(QStringLiteral("Web-Settings/localCacheSize"), 150);
        settings.setValue(QStringLiteral("Proxy-Settings/proxyType"), 1);
        settings.setValue(QStringLiteral("Proxy-Settings/hostName"), QStringLiteral("proxy.test"));
        settings.setValue(QStringLiteral("Settings/afterLaunch"), 0);
        settings.setValue(QStringLiteral("Plugin-Settings/AllowedPlugins"),
            QStringList { QStringLiteral("kept.so") });
    }
    QPointer<PreferencesDialog> dialog = openPreferences(tabWidget());
    QVERIFY(dialog);
    auto *web = dialog->findChild<Kv::WebConfigPage *>();
    QVERIFY(!withText<QCheckBox>(web, QStringLiteral("Allow JavaScript"))->isChecked());
    auto *proxy = dialog->findChild<Kv::ProxyConfigPage *>();
    QVERIFY(withText<QRadioButton>(proxy, QStringLiteral("Manual configuration"))->isChecked());
    QCOMPARE(proxy->findChildren<QLineEdit *>().first()->text(), QStringLiteral("proxy.test"));
    auto *general = dialog->findChild<Kv::GeneralPage *>();
    QVERIFY(withText<QRadioButton>(general, QStringLiteral("Open blank page")));

    // OK writes what is shown (defaults become stored values) and applies it.
    Kv::Settings().remove(QStringLiteral("Web-Settings/animateScrolling"));
    press(dialog, QDialogButtonBox::Ok);
    QVERIFY(waitFor([&] { return !dialog; }));
    QCOMPARE(stored(QStringLiteral("Web-Settings/allowJavaScript")).toBool(), false);
    QCOMPARE(stored(QStringLiteral("Web-Settings/animateScrolling")).toBool(), true);
    QCOMPARE(stored(QStringLiteral("Proxy-Settings/proxyType")).toInt(), 1);
    QCOMPARE(
        stored(QStringLiteral("Proxy-Settings/hostName")).toString(), QStringLiteral("proxy.test"));
    QCOMPARE(stored(QStringLiteral("Settings/afterLaunch")).toInt(), 0);
    QCOMPARE(stored(QStringLiteral("Web-Settings/localCacheSize")).toInt(), 150);
    // The plugins row was never shown: the list of allowed plugins stays.
    QCOMPARE(stored(QStringLiteral("Plugin-Settings/AllowedPlugins")).toStringList(),
        QStringList { QStringLiteral("kept.so") });

    // The cache size was applied at start (the default of 100 MB); a new
    // size waits for the next start, as the engine cannot change it under
    // open pages.
    QCOMPARE(QWebEngineProfile::defaultProfile()->httpCacheMaximumSize(), 100 * 1024 * 1024);
    QVERIFY(!Application::instance()->webProfile()->settings()->testAttribute(
        QWebEngineSettings::JavascriptEnabled));

    Kv::Settings().setValue(QStringLiteral("Web-Settings/allowJavaScript"), true);
    Kv::Settings().remove(QStringLiteral("Proxy-Settings"));
    Application::instance()->loadSettings();
}

void PreferencesDialogTest::themeChangesAtOnce()
{
    MessageBoxAnswerer boxes;
    QPointer<PreferencesDialog> dialog = openPreferences(tabWidget());
    QVERIFY(dialog);
    auto *appearance = dialog->findChild<Kv::AppearancePage *>();
    auto *themes = appearance->findChild<QListWidget *>();
    QVERIFY(themes->currentItem());
    const QString before = themes->currentItem()->data(Qt::UserRole).toString();
    const QString sheetBefore = qApp->styleSheet();

    const QString next = before == QLatin1String("Tintara") ? QStringLiteral("kelvra-flat")
                                                            : QStringLiteral("Tintara");
    QListWidgetItem *item = nullptr;
    for (int i = 0; i < themes->count(); ++i) {
        if (themes->item(i)->data(Qt::UserRole).toString() == next)
            item = themes->item(i);
    }
    QVERIFY(item);
    themes->setCurrentItem(item);
    press(dialog, QDialogButtonBox::Apply);

    QCOMPARE(stored(QStringLiteral("Themes/currentTheme")).toString(), next);
    QCOMPARE(stored(QStringLiteral("Themes/lightness")).toString(), QStringLiteral("dark"));
    QVERIFY(qApp->styleSheet() != sheetBefore);
    QVERIFY(!qApp->styleSheet().isEmpty());
    QVERIFY(boxes.titles.isEmpty());

    // Apply leaves the dialog open with what the user chose.
    QVERIFY(dialog);
    QCOMPARE(themes->currentItem()->data(Qt::UserRole).toString(), next);

    // And back.
    for (int i = 0; i < themes->count(); ++i) {
        if (themes->item(i)->data(Qt::UserRole).toString() == before)
            themes->setCurrentRow(i);
    }
    press(dialog, QDialogButtonBox::Ok);
    QVERIFY(waitFor([&] { return !dialog; }));
    QCOMPARE(stored(QStringLiteral("Themes/currentTheme")).toString(), before);
    // The same theme, now in the colours the page stored (its own defaults
    // while none were stored).
    QCOMPARE(qApp->styleSheet().section('\n', 0, 0), sheetBefore.section('\n', 0, 0));
    QCOMPARE(stored(QStringLiteral("Themes/mainColor")).value<QColor>(), QColor(60, 60, 60));
    QCOMPARE(stored(QStringLiteral("Themes/secondColor")).value<QColor>(), QColor(30, 30, 30));

    // All of it is still there at the next start.
    const QString lightness = stored(QStringLiteral("Themes/lightness")).toString();
    readSettingsAsAtNextStart();
    QCOMPARE(stored(QStringLiteral("Themes/currentTheme")).toString(), before);
    QCOMPARE(stored(QStringLiteral("Themes/lightness")).toString(), lightness);
    QCOMPARE(stored(QStringLiteral("Themes/mainColor")).value<QColor>(), QColor(60, 60, 60));
    QCOMPARE(stored(QStringLiteral("Themes/secondColor")).value<QColor>(), QColor(30, 30, 30));
    QCOMPARE(stored(QStringLiteral("Themes/accentColor")).value<QColor>(), QColor(29, 94, 173));
    QCOMPARE(stored(QStringLiteral("Themes/textColor")).value<QColor>(), QColor(240, 240, 240));
}

// The page icon of every open tab, loaded or still waiting for its page, is
// the one of the theme applied last, as the address bar's is.
void PreferencesDialogTest::openTabsFollowTheTheme()
{
    TabWidget *tabs = tabWidget();
    tabs->addView(QUrl(QStringLiteral("about:blank")));
    Kv::WebTab *loaded = tabs->webTab(0);
    Kv::WebTab *waiting = tabs->webTab(1);
    Kv::WebTab::SavedTab saved;
    saved.title = QStringLiteral("Later");
    saved.url = QUrl(QStringLiteral("http://later.example/"));
    waiting->restoreTab(saved);
    QVERIFY(!waiting->isRestored());

    QPointer<PreferencesDialog> dialog = openPreferences(tabs);
    QVERIFY(dialog);
    auto *themes = dialog->findChild<Kv::AppearancePage *>()->findChild<QListWidget *>();
    const QString before = themes->currentItem()->data(Qt::UserRole).toString();
    const auto choose = [themes](const QString &theme) {
        for (int i = 0; i < themes->count(); ++i) {
            if (themes->item(i)->data(Qt::UserRole).toString() == theme)
                themes->setCurrentRow(i);
        }
        return themes->currentItem()->data(Qt::UserRole).toString() == theme;
    };
    const auto shown = [](Kv::WebTab *tab) {
        Kv::TabIcon *icon = tab->tabIcon();
        QImage whole(icon->size().expandedTo(QSize(16, 16)), QImage::Format_ARGB32_Premultiplied);
        whole.fill(Qt::transparent);
        icon->render(&whole, QPoint(), QRegion(), QWidget::RenderFlags());
        return whole.copy((whole.width() - 16) / 2, (whole.height() - 16) / 2, 16, 16);
    };
    const auto picture = [](const QIcon &icon) {
        QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.drawPixmap(0, 0, icon.pixmap(16, 16));
        return image;
    };
    const auto pageIcon = [&picture] {
        return picture(Application::getAppIcon(QStringLiteral("webpage"), QStringLiteral("other")));
    };
    // The dialog's own tab shows the dialog's icon.
    Kv::WebTab *own = tabs->webTab(tabs->currentIndex());
    QCOMPARE(tabs->application(own), dialog.data());
    QCOMPARE(shown(own), picture(dialog->windowIcon()));

    const QImage darkIcon = pageIcon();
    // The first tab may still be loading its page, its icon turning.
    QVERIFY(waitFor([&] { return shown(loaded) == darkIcon; }));
    QCOMPARE(shown(waiting), darkIcon);

    // Built-in themes other than the shown one are copied in after the start.
    QVERIFY(waitFor([&] { return choose(QStringLiteral("dornix-like-light")); }));
    press(dialog, QDialogButtonBox::Apply);
    const QImage lightIcon = pageIcon();
    QVERIFY(lightIcon != darkIcon);
    QCOMPARE(shown(loaded), lightIcon);
    QCOMPARE(shown(waiting), lightIcon);
    QCOMPARE(shown(own), picture(dialog->windowIcon()));

    QVERIFY(choose(before));
    press(dialog, QDialogButtonBox::Ok);
    QVERIFY(waitFor([&] { return !dialog; }));
    QCOMPARE(shown(loaded), darkIcon);
}

void PreferencesDialogTest::restoreLastSessionBringsTheGridBack()
{
    Application *app = Application::instance();
    Kv::BrowserWindow *window = app->getWindow();
    TabWidget *first = window->tabWidget();
    Kv::WebTab *tabA = first->webTab(first->addView(
        Kv::LoadRequest(QUrl(QStringLiteral("about:blank#a"))), Application::SelectTab));
    QVERIFY(waitFor([&] { return tabA->url() == QUrl("about:blank#a"); }));
    TabWidget *second = window->tabsSpaceSplitter()->createNewTabsSpace();
    second->addView(QUrl(QStringLiteral("about:blank#b")));
    QVERIFY(waitFor([&] { return second->webTab(0)->url() == QUrl("about:blank#b"); }));

    QPointer<PreferencesDialog> dialog = openPreferences(first);
    QVERIFY(dialog);
    auto *general = dialog->findChild<Kv::GeneralPage *>();
    withText<QRadioButton>(general, QStringLiteral("Restore session"))->setChecked(true);
    press(dialog, QDialogButtonBox::Ok);
    QVERIFY(waitFor([&] { return !dialog; }));
    QCOMPARE(app->afterLaunch(), int(Application::RestoreLastSession));

    // What the next start does for that choice: the last session file
    // opened into a window.
    QVERIFY(app->saveSession(false));
    Kv::RestoreManager manager(false);
    QVERIFY(manager.isValid());
    const int windows = app->windowCount();
    QVERIFY(app->restoreSession(nullptr, manager.restoreData()));
    QCOMPARE(app->windowCount(), windows + 1);
    Kv::BrowserWindow *restored = app->windows().first();
    QVERIFY(restored != window);
    Kv::TabsSpaceSplitter *grid = restored->tabsSpaceSplitter();
    QCOMPARE(grid->count(), 2);
    QStringList urls;
    for (int i = 0; i < grid->count(); ++i) {
        for (int j = 0; j < grid->tabWidget(i)->count(); ++j)
            urls << grid->tabWidget(i)->webTab(j)->url().toString();
    }
    QVERIFY2(urls.contains("about:blank#a") && urls.contains("about:blank#b"),
        qPrintable(urls.join(' ')));

    restored->close();
    window->tabsSpaceSplitter()->removeTabsSpace(second);
    QVERIFY(waitFor([&] { return app->windowCount() == windows; }));
    Kv::Settings().remove(QStringLiteral("Settings/afterLaunch"));
}

void PreferencesDialogTest::nextDownloadUsesTheNewFolder()
{
    HttpServer server;
    QVERIFY(server.listen());
    server.setRoute("/notes", attachment("notes.txt", "text/plain", "notes\n"));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());

    QPointer<PreferencesDialog> dialog = openPreferences(tabWidget());
    QVERIFY(dialog);
    auto *downloads = dialog->findChild<Kv::DownloadPage *>();
    QVERIFY(withText<QRadioButton>(downloads, QStringLiteral("Use custom download location"))
                ->isChecked());
    downloads->findChild<QLineEdit *>()->setText(folder.path());
    press(dialog, QDialogButtonBox::Ok);
    QVERIFY(waitFor([&] { return !dialog; }));

    Kv::DownloadWidget *row = downloadThroughApplication(server.url(QStringLiteral("/notes")));
    QVERIFY(row);
    QVERIFY(waitFor([row] { return row->downloadedSuccessfully(); }, 20000));
    QCOMPARE(row->fileInfo().absoluteFilePath(), QDir(folder.path()).filePath("notes.txt"));
    Application::instance()->downloadManager()->hide();
}

void PreferencesDialogTest::proxyPasswordStaysInTheOwnerOnlyFile()
{
    QPointer<PreferencesDialog> dialog = openPreferences(tabWidget());
    QVERIFY(dialog);
    auto *proxy = dialog->findChild<Kv::ProxyConfigPage *>();
    const QList<QLineEdit *> fields = proxy->findChildren<QLineEdit *>();
    QCOMPARE(fields.size(), 4);
    QCOMPARE(fields.at(3)->echoMode(), QLineEdit::Password);
    fields.at(3)->setText(QStringLiteral("s3cret"));
    press(dialog, QDialogButtonBox::Ok);
    QVERIFY(waitFor([&] { return !dialog; }));

    Kv::Settings().sync();
    const QString file = Kv::DataPaths::currentProfilePath() + QStringLiteral("/settings.ini");
    QCOMPARE(QFile::permissions(file)
            & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
        QFile::Permissions());
    QCOMPARE(
        stored(QStringLiteral("Proxy-Settings/password")).toString(), QStringLiteral("s3cret"));
    Kv::Settings().remove(QStringLiteral("Proxy-Settings"));
}

// A refused proxy leaves the dialog open with what was typed, so it can be
// corrected; the other pages' values are written as usual.
void PreferencesDialogTest::okKeepsTheDialogOpenOnARefusedProxy()
{
    Kv::Settings().remove(QStringLiteral("Proxy-Settings"));
    Kv::Settings().setValue(QStringLiteral("Web-Settings/allowJavaScript"), true);
    Kv::Settings().setValue(QStringLiteral("Web-Settings/DoNotTrack"), false);
    Application::instance()->loadSettings();
    const auto restore = qScopeGuard([] {
        Kv::Settings().remove(QStringLiteral("Proxy-Settings"));
        Kv::Settings().setValue(QStringLiteral("Web-Settings/allowJavaScript"), true);
        Kv::Settings().setValue(QStringLiteral("Web-Settings/DoNotTrack"), false);
        Application::instance()->loadSettings();
    });
    MessageBoxAnswerer boxes;
    QPointer<PreferencesDialog> dialog = openPreferences(tabWidget());
    QVERIFY(dialog);
    // One page before the proxy's and one after it.
    auto *web = dialog->findChild<Kv::WebConfigPage *>();
    withText<QCheckBox>(web, QStringLiteral("Allow JavaScript"))->setChecked(false);
    auto *privacy = dialog->findChild<Kv::PrivacyPage *>();
    withText<QCheckBox>(privacy, QStringLiteral("Send Do Not Track header to servers"))
        ->setChecked(true);
    auto *proxy = dialog->findChild<Kv::ProxyConfigPage *>();
    withText<QRadioButton>(proxy, QStringLiteral("Manual configuration"))->setChecked(true);
    QLineEdit *host = proxy->findChildren<QLineEdit *>().first();
    host->setText(QStringLiteral("my proxy"));

    press(dialog, QDialogButtonBox::Ok);
    QCOMPARE(boxes.titles, QStringList { QStringLiteral("Proxy not saved") });
    // A closed dialog deletes itself through a deferred delete.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(dialog);
    QVERIFY(tabWidget()->application(tabWidget()->webTab()) == dialog.data());
    QCOMPARE(host->text(), QStringLiteral("my proxy"));
    QVERIFY(!stored(QStringLiteral("Proxy-Settings/proxyType")).isValid());
    // Every other page saved, and what they saved is in use.
    QCOMPARE(stored(QStringLiteral("Web-Settings/allowJavaScript")).toBool(), false);
    QCOMPARE(stored(QStringLiteral("Web-Settings/DoNotTrack")).toBool(), true);
    QVERIFY(!Application::instance()->webProfile()->settings()->testAttribute(
        QWebEngineSettings::JavascriptEnabled));

    // Corrected, OK closes it.
    host->setText(QStringLiteral("proxy.test"));
    press(dialog, QDialogButtonBox::Ok);
    QVERIFY(waitFor([&] { return !dialog; }));
    QCOMPARE(stored(QStringLiteral("Proxy-Settings/hostName")).toString(),
        QStringLiteral("proxy.test"));
    QCOMPARE(boxes.titles.size(), 1);
}

void PreferencesDialogTest::aboutAndPartnersOpen()
{
    TabWidget *tabs = tabWidget();
    menu(tabs)->action(QStringLiteral("ShowAboutKelvra"))->trigger();
    QPointer<Kv::AboutDialog> about
        = qobject_cast<Kv::AboutDialog *>(tabs->application(tabs->webTab()));
    QVERIFY(about);
    QCOMPARE(about->objectName(), QStringLiteral("about-dialog"));
    QCOMPARE(about->windowTitle(), QStringLiteral("About Kelvra"));
    auto *text = about->findChild<QLabel *>(QStringLiteral("partners-description"));
    QVERIFY(text->text().contains(Application::currentVersion));
    QVERIFY(text->text().contains(QString::fromLatin1(qVersion())));
    QVERIFY(!about->findChild<QLabel *>(QStringLiteral("partners-image"))
                 ->pixmap(Qt::ReturnByValue)
                 .isNull());
    // The product page comes first; Next leads to the partners, if any.
    QCOMPARE(about->pageCount(), 1 + Kv::PartnerDialog::partnerTexts().size());
    QCOMPARE(about->currentPage(), 0);
    QVERIFY(!withText<QPushButton>(about, QStringLiteral("Previous"))->isEnabled());
    QCOMPARE(withText<QPushButton>(about, QStringLiteral("Our partners"))->isEnabled(),
        about->pageCount() > 1);

    menu(tabs)->action(QStringLiteral("ShowPartners"))->trigger();
    QPointer<Kv::PartnerDialog> partners
        = qobject_cast<Kv::PartnerDialog *>(tabs->application(tabs->webTab()));
    QVERIFY(partners);
    QCOMPARE(partners->windowTitle(), QStringLiteral("Partners"));
    QCOMPARE(partners->pageCount(), Kv::PartnerDialog::partnerTexts().size());
    // Never an empty page: a partner's text, or a word about having none.
    QVERIFY(
        !partners->findChild<QLabel *>(QStringLiteral("partners-description"))->text().isEmpty());
    QVERIFY(!withText<QPushButton>(partners, QStringLiteral("Previous"))->isEnabled());
    QCOMPARE(withText<QPushButton>(partners, QStringLiteral("Next"))->isEnabled(),
        partners->pageCount() > 1);
    QMetaObject::invokeMethod(partners, "previous");
    QCOMPARE(partners->currentPage(), 0);
    if (partners->pageCount() < 2) {
        QMetaObject::invokeMethod(partners, "next");
        QCOMPARE(partners->currentPage(), 0);
    }

    about->close();
    partners->close();
    QVERIFY(waitFor([&] { return !about && !partners && tabs->count() == 1; }));
}

namespace {

// The two dialogs as a release with two partners shows them.
class AboutWithPartners : public Kv::AboutDialog
{
public:
    AboutWithPartners()
    {
        const QString image = QStringLiteral(":icons/other/aboutkelvra.png");
        setPages({ image, image, image },
            { descriptionLabel()->text(), QStringLiteral("<b>First</b>"),
                QStringLiteral("<b>Second</b>") });
    }
    using Kv::AboutDialog::nextButton;
    using Kv::AboutDialog::previousButton;
};

class TwoPartners : public Kv::PartnerDialog
{
public:
    TwoPartners()
    {
        const QString image = QStringLiteral(":icons/other/aboutkelvra.png");
        setPages(
            { image, image }, { QStringLiteral("<b>First</b>"), QStringLiteral("<b>Second</b>") });
    }
    using Kv::PartnerDialog::nextButton;
    using Kv::PartnerDialog::previousButton;
};

// One step through a paged dialog and what it shows afterwards.
struct PageStep
{
    const char *press; // "next", "previous" or nothing (the dialog as opened)
    int page;
    const char *text; // the start of the page's text
    const char *previous;
    bool previousEnabled;
    const char *next;
    bool nextEnabled;
};

template<typename Dialog> void checkPaging(Dialog *dialog, const QVector<PageStep> &steps)
{
    auto *description
        = dialog->template findChild<QLabel *>(QStringLiteral("partners-description"));
    for (const PageStep &step : steps) {
        const QByteArray where = QByteArray(step.press ? step.press : "open") + " to page "
            + QByteArray::number(step.page);
        if (step.press) {
            QPushButton *button = qstrcmp(step.press, "next") == 0 ? dialog->nextButton()
                                                                   : dialog->previousButton();
            // A disabled button is not pressed; its slot still must not go past an end.
            if (button->isEnabled())
                button->click();
            else
                QMetaObject::invokeMethod(dialog, step.press);
        }
        QVERIFY2(dialog->currentPage() == step.page, where);
        QVERIFY2(description->text().startsWith(QLatin1String(step.text)), where);
        QVERIFY2(dialog->previousButton()->text() == QLatin1String(step.previous), where);
        QVERIFY2(dialog->previousButton()->isEnabled() == step.previousEnabled, where);
        QVERIFY2(dialog->nextButton()->text() == QLatin1String(step.next), where);
        QVERIFY2(dialog->nextButton()->isEnabled() == step.nextEnabled, where);
    }
}

} // namespace

void PreferencesDialogTest::pagingThroughPartners()
{
    AboutWithPartners about;
    checkPaging(&about,
        { { nullptr, 0, "<p><b>Kelvra ", "Previous", false, "Our partners", true },
            { "next", 1, "<b>First", "What's Kelvra", true, "Next", true },
            { "next", 2, "<b>Second", "Previous", true, "Next", false },
            { "next", 2, "<b>Second", "Previous", true, "Next", false },
            { "previous", 1, "<b>First", "What's Kelvra", true, "Next", true },
            { "previous", 0, "<p><b>Kelvra ", "Previous", false, "Our partners", true },
            { "previous", 0, "<p><b>Kelvra ", "Previous", false, "Our partners", true } });

    // The partners alone never rename their buttons.
    TwoPartners partners;
    checkPaging(&partners,
        { { nullptr, 0, "<b>First", "Previous", false, "Next", true },
            { "next", 1, "<b>Second", "Previous", true, "Next", false },
            { "previous", 0, "<b>First", "Previous", false, "Next", true } });
}

void PreferencesDialogTest::helpOpensLinksInNewTabs()
{
    TabWidget *tabs = tabWidget();
    menu(tabs)->action(QStringLiteral("ShowHelpUs"))->trigger();
    QPointer<Kv::HelpUsDialog> help
        = qobject_cast<Kv::HelpUsDialog *>(tabs->application(tabs->webTab()));
    menu(tabs)->action(QStringLiteral("ShowHelpUs"))->trigger();
    QPointer<Kv::HelpUsDialog> second
        = qobject_cast<Kv::HelpUsDialog *>(tabs->application(tabs->webTab()));
    QVERIFY(help && second && help != second);
    QCOMPARE(help->windowTitle(), QStringLiteral("Help Us"));

    auto *browser = help->findChild<QTextBrowser *>();
    const QString html = browser->toHtml();
    QVERIFY(html.contains(Kv::HelpUsDialog::donationUrl().toString()));
    QVERIFY(html.contains(Kv::HelpUsDialog::chatInviteUrl().toString()));

    const int before = tabs->count();
    emit browser->anchorClicked(Kv::HelpUsDialog::donationUrl());
    QVERIFY(waitFor([&] { return tabs->count() == before + 1; }));
    QVERIFY(waitFor(
        [&] { return tabs->webTab()->url().host() == Kv::HelpUsDialog::donationUrl().host(); }));
    QVERIFY(help);
    QVERIFY(browser->toHtml().contains(Kv::HelpUsDialog::chatInviteUrl().toString()));

    help->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Close)->click();
    QVERIFY(waitFor([&] { return !help; }));
    second->close();
    QVERIFY(waitFor([&] { return !second; }));
}

namespace {

// Picks a colour in the colour dialog the page opens, as a user would.
class ColorDialogAnswerer : public QObject
{
public:
    explicit ColorDialogAnswerer(const QColor &color)
        : m_color(color)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            dialog->setCurrentColor(m_color);
            dialog->accept();
            ++answered;
        });
        m_timer.start(20);
    }

    int answered = 0;

private:
    QColor m_color;
    QTimer m_timer;
};

// Every key of the settings file with the value it reads back as.
QVariantMap storedValues(const QString &path)
{
    QSettings file(path, QSettings::IniFormat);
    QVariantMap values;
    const QStringList keys = file.allKeys();
    for (const QString &key : keys)
        values.insert(key, file.value(key));
    return values;
}

QStringList damagedSettingsBoxes()
{
    QStringList titles;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box && box->isVisible() && box->windowTitle().contains(QLatin1String("Damaged")))
            titles << box->windowTitle();
    }
    return titles;
}

} // namespace

void PreferencesDialogTest::everyChangedValueSurvivesTheNextStart()
{
    // The settings of the other tests come back at the end: what this test
    // sets (proxy, cache, languages) must not stay in force for the engine.
    const QString profile = Kv::DataPaths::currentProfilePath();
    const QString path = profile + QStringLiteral("/settings.ini");
    Kv::Settings::syncSettings();
    QFile original(path);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray originalBytes = original.readAll();
    original.close();
    const auto restore = qScopeGuard([&] {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(originalBytes);
        file.close();
        Kv::Settings::createSettings(path);
        Application::instance()->loadSettings();
    });

    MessageBoxAnswerer boxes;
    QPointer<PreferencesDialog> dialog = openPreferences(tabWidget());
    QVERIFY(dialog);
    auto *stack = dialog->findChild<QStackedWidget *>(QStringLiteral("preferences-pages"));
    auto *list = dialog->findChild<QListWidget *>(QStringLiteral("preferences-list"));
    QVERIFY(stack && list);

    // Every control of every page is set to a value it did not have, through
    // the widgets. Left out: the plugin list and the ad blocker, whose
    // switches load lists from outside.
    int changed = 0;
    for (int row = 0; row < stack->count(); ++row) {
        QWidget *page = stack->widget(row);
        if (qobject_cast<Kv::PluginsManager *>(page) || qobject_cast<Kv::AdBlockPage *>(page))
            continue;
        list->setCurrentRow(row);
        // Switches first: they enable the fields that depend on them.
        for (QCheckBox *box : page->findChildren<QCheckBox *>()) {
            box->click();
            ++changed;
        }
        QSet<QWidget *> groups;
        for (QRadioButton *radio : page->findChildren<QRadioButton *>()) {
            if (radio->isChecked() || groups.contains(radio->parentWidget()))
                continue;
            radio->click();
            groups.insert(radio->parentWidget());
            ++changed;
        }
        for (QSpinBox *box : page->findChildren<QSpinBox *>()) {
            box->setValue(box->value() == box->maximum() ? box->minimum() : box->maximum());
            ++changed;
        }
        for (QSlider *slider : page->findChildren<QSlider *>()) {
            slider->setValue(
                slider->value() == slider->maximum() ? slider->minimum() : slider->maximum());
            ++changed;
        }
        for (QComboBox *combo : page->findChildren<QComboBox *>()) {
            if (combo->count() > 1) {
                combo->setCurrentIndex((combo->currentIndex() + 1) % combo->count());
                ++changed;
            }
        }
        for (QLineEdit *edit : page->findChildren<QLineEdit *>()) {
            if (!edit->isEnabled() || edit->isReadOnly()
                || qobject_cast<QComboBox *>(edit->parentWidget())
                || qobject_cast<QAbstractSpinBox *>(edit->parentWidget()))
                continue;
            // The proxy takes a host name and a port number (the field that
            // shows a number); other fields take any text.
            const bool proxy = qobject_cast<Kv::ProxyConfigPage *>(page);
            const bool port = proxy && edit->text().toInt() > 0;
            edit->setText(edit->validator() || port ? QStringLiteral("8123")
                    : proxy                 ? QStringLiteral("proxy.test")
                                            : QStringLiteral("http://changed.test/a b;c "));
            ++changed;
        }
        if (auto *appearance = qobject_cast<Kv::AppearancePage *>(page)) {
            auto *themes = appearance->findChild<QListWidget *>();
            themes->setCurrentRow((themes->currentRow() + 1) % themes->count());
            const QList<QPushButton *> buttons = appearance->findChildren<QPushButton *>();
            for (QPushButton *button : buttons) {
                if (!button->property("color").isValid())
                    continue;
                ColorDialogAnswerer picker(QColor(17, 34, 51 + changed));
                QTest::mouseClick(button, Qt::LeftButton);
                QVERIFY(waitFor([&] { return picker.answered > 0; }));
                ++changed;
            }
        }
    }
    QVERIFY(changed > 20);

    press(dialog, QDialogButtonBox::Ok);
    QVERIFY(waitFor([&] { return !dialog; }));
    Kv::Settings::syncSettings();
    const QVariantMap written = storedValues(path);
    QCOMPARE(written.value(QStringLiteral("Themes/mainColor")).userType(), int(QMetaType::QColor));

    // The next start: the start-up check of the file, then a new settings
    // object on it. Every value is still there, and nothing is said.
    const QStringList boxesBefore = damagedSettingsBoxes();
    Application::openSettingsFile(path);
    QCoreApplication::processEvents();
    QCOMPARE(damagedSettingsBoxes(), boxesBefore);
    QVERIFY(QDir(profile).entryList({ QStringLiteral("settings-corrupt*") }).isEmpty());
    Kv::Settings::createSettings(path);
    const QVariantMap read = storedValues(path);
    QCOMPARE(read.keys(), written.keys());
    for (auto it = written.cbegin(); it != written.cend(); ++it) {
        QVERIFY2(Kv::Settings().value(it.key()) == it.value(), qPrintable(it.key()));
        QVERIFY2(read.value(it.key()) == it.value(), qPrintable(it.key()));
    }
}

namespace {

// What the control shows: its item, its text or its position.
QVariant shownValue(QWidget *control)
{
    if (auto *combo = qobject_cast<QComboBox *>(control))
        return combo->currentIndex();
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(control))
        return spin->text();
    return qobject_cast<QAbstractSlider *>(control)->value();
}

// One notch of the wheel over the middle of the control; up for a positive
// step.
void turnWheel(QWidget *control, int notches)
{
    const QPointF centre = QRectF(control->rect()).center();
    QWheelEvent event(centre, QPointF(control->mapToGlobal(centre.toPoint())), QPoint(),
        QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(control, &event);
}

// Shows the dialog page, and the tab of a tabbed page, that hold the control.
void showPageOf(QListWidget *list, QStackedWidget *pages, QWidget *control)
{
    for (QWidget *child = control; child->parentWidget(); child = child->parentWidget()) {
        auto *stack = qobject_cast<QStackedWidget *>(child->parentWidget());
        if (!stack)
            continue;
        if (stack == pages)
            list->setCurrentRow(pages->indexOf(child));
        else if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget()))
            tabs->setCurrentWidget(child);
        else
            stack->setCurrentWidget(child);
    }
}

} // namespace

void PreferencesDialogTest::wheelScrollsThePagePastItsControls_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::newRow("drop-down") << QByteArray("QComboBox");
    QTest::newRow("spin box") << QByteArray("QAbstractSpinBox");
    QTest::newRow("slider") << QByteArray("QAbstractSlider");
}

// A turn of the wheel meant for the page must not change a setting that
// passes under the pointer (and that OK would then save): every such control
// of every page lets the page scroll instead, unless the keyboard is on it.
void PreferencesDialogTest::wheelScrollsThePagePastItsControls()
{
    QFETCH(QByteArray, kind);

    // A second language, so that the language list has one to change to.
    const QString locale = Kv::DataPaths::currentProfilePath() + QStringLiteral("/locale");
    QVERIFY(QDir().mkpath(locale));
    QFile french(locale + QStringLiteral("/fr_FR.qm"));
    QVERIFY(french.open(QIODevice::WriteOnly));
    french.close();
    const auto removeFrench = qScopeGuard([&] { french.remove(); });

    // Short, so that the pages scroll.
    std::unique_ptr<PreferencesDialog> dialog(new PreferencesDialog(tabWidget()));
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->resize(860, 260);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QApplication::setActiveWindow(dialog.get());
    auto *area = dialog->findChild<QScrollArea *>(QStringLiteral("preferences-pages"));
    auto *pages = dialog->findChild<QStackedWidget *>(QStringLiteral("preferences-pages"));
    auto *list = dialog->findChild<QListWidget *>(QStringLiteral("preferences-list"));
    QVERIFY(area && pages && list);
    QScrollBar *bar = area->verticalScrollBar();

    int tried = 0;
    int scrolled = 0;
    for (QWidget *control : pages->findChildren<QWidget *>()) {
        // Scroll bars belong to the lists inside a page, which scroll by the
        // wheel themselves.
        if (!control->inherits(kind) || qobject_cast<QScrollBar *>(control)
            || !control->isEnabled())
            continue;
        if (auto *combo = qobject_cast<QComboBox *>(control); combo && combo->count() < 2)
            continue;
        showPageOf(list, pages, control);
        if (!control->isVisibleTo(dialog.get()))
            continue;
        QApplication::processEvents();
        const QString name = QStringLiteral("%1 \"%2\" on the page \"%3\"")
                                 .arg(control->metaObject()->className(), control->objectName(),
                                     list->currentItem()->text());
        area->setFocus();
        QVERIFY(!control->hasFocus());

        // A turn does not change it: the page scrolls, down and back up.
        const QVariant before = shownValue(control);
        bar->setValue(bar->minimum());
        turnWheel(control, -1);
        QVERIFY2(shownValue(control) == before, qPrintable(name + QStringLiteral(" changed")));
        if (bar->maximum() > bar->minimum()) {
            QVERIFY2(bar->value() > bar->minimum(),
                qPrintable(name + QStringLiteral(": the page did not scroll")));
            ++scrolled;
        }
        turnWheel(control, 1);
        QVERIFY2(shownValue(control) == before, qPrintable(name + QStringLiteral(" changed")));
        QCOMPARE(bar->value(), bar->minimum());
        // Nor does it put the keyboard on it.
        QVERIFY2((control->focusPolicy() & Qt::WheelFocus) != Qt::WheelFocus,
            qPrintable(name + QStringLiteral(" takes the keyboard")));

        // With the keyboard on it, the wheel is the control's.
        control->setFocus(Qt::TabFocusReason);
        QVERIFY2(control->hasFocus(), qPrintable(name));
        const int position = bar->value();
        turnWheel(control, 1);
        if (shownValue(control) == before)
            turnWheel(control, -1);
        QVERIFY2(shownValue(control) != before, qPrintable(name + QStringLiteral(" unchanged")));
        QCOMPARE(bar->value(), position);
        ++tried;
    }
    QVERIFY(tried > 0);
    QVERIFY(scrolled > 0);
}

void PreferencesDialogTest::narrowDialogGivesThePageTheRoom_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("german");

    for (const bool german : { false, true }) {
        const QString language = german ? QStringLiteral("German") : QStringLiteral("English");
        QTest::newRow(qPrintable(QStringLiteral("wide, ") + language)) << 860 << german;
        QTest::newRow(qPrintable(QStringLiteral("half a window, ") + language)) << 480 << german;
        // Beside the floating button's column in half a window.
        QTest::newRow(qPrintable(QStringLiteral("narrow, ") + language)) << 320 << german;
    }
}

// The dialog inside a tab as narrow as the side of the floating button's
// column leaves: it can be that narrow, and the page keeps a width it can be
// read in, the list giving up its titles before the page gives up its room.
// A row's title is never cut: it is shown whole or, icons only, in the tool
// tip and above the page. Widened step by step from there to a whole window,
// the page keeps that room at every width: the titles come back only where
// the page beside them still has it.
void PreferencesDialogTest::narrowDialogGivesThePageTheRoom()
{
    QFETCH(int, width);
    QFETCH(bool, german);

    auto interface = german ? std::make_unique<GermanInterface>() : nullptr;
    QVERIFY(!interface || interface->isInstalled());
    QWidget tab;
    auto *layout = new QVBoxLayout(&tab);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *dialog = new PreferencesDialog(tabWidget());
    layout->addWidget(dialog);
    interface.reset();
    QVERIFY(!dialog->isWindow());
    const int least = dialog->minimumSizeHint().width();
    QVERIFY2(least <= width, qPrintable(QStringLiteral("the dialog needs %1 px").arg(least)));
    tab.resize(width, 500);
    tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    QCOMPARE(dialog->width(), width);

    auto *area = dialog->findChild<QScrollArea *>(QStringLiteral("preferences-pages"));
    auto *list = dialog->findChild<QListWidget *>(QStringLiteral("preferences-list"));
    QVERIFY(area && list);
    // The widths of the list and the page follow the dialog's through
    // posted layout requests.
    const auto settle = [] {
        for (int round = 0; round < 3; ++round)
            QCoreApplication::processEvents();
    };
    const auto pageHasTheRoom = [&] {
        settle();
        const int shown = area->viewport()->width();
        QVERIFY2(shown >= 200,
            qPrintable(
                QStringLiteral("at %1 px the page is shown %2 px wide beside a list of %3 px")
                    .arg(dialog->width())
                    .arg(shown)
                    .arg(list->width())));
    };
    pageHasTheRoom();
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(list->viewport()->width() >= list->sizeHintForColumn(0),
        qPrintable(QStringLiteral("the list's rows need %1 px, it shows %2 px")
                       .arg(list->sizeHintForColumn(0))
                       .arg(list->viewport()->width())));
    auto *title = dialog->findChild<QLabel *>(QStringLiteral("preferences-title"));
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem *item = list->item(row);
        const bool titled = list->sizeHintForIndex(list->model()->index(row, 0)).width()
            >= list->fontMetrics().horizontalAdvance(item->text());
        QVERIFY2(titled || item->toolTip() == item->text(), qPrintable(item->text()));
        list->setCurrentItem(item);
        QVERIFY2(title->text().contains(item->text()), qPrintable(title->text()));
    }
    // Widened in steps up to a whole window: the room at every width, and
    // the titles back at the end.
    for (int wider = width; wider < 860;) {
        wider = qMin(wider + 20, 860);
        tab.resize(wider, 500);
        QVERIFY(waitFor([&] { return dialog->width() == wider; }));
        pageHasTheRoom();
        if (QTest::currentTestFailed())
            return;
    }
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem *item = list->item(row);
        QVERIFY2(list->sizeHintForIndex(list->model()->index(row, 0)).width()
                >= list->fontMetrics().horizontalAdvance(item->text()),
            qPrintable(item->text()));
    }
}

namespace {

// German offered in the language list (an empty message file in the
// profile's locale folder); the chosen language and that file are gone again
// at the end.
class GermanOffered
{
public:
    GermanOffered()
        : m_file(Kv::DataPaths::currentProfilePath() + QStringLiteral("/locale/de_DE.qm"))
    {
        m_made = !m_file.exists() && QDir().mkpath(QFileInfo(m_file).path())
            && m_file.open(QIODevice::WriteOnly);
        m_file.close();
    }
    ~GermanOffered()
    {
        Kv::Settings().remove(QStringLiteral("Language/language"));
        if (m_made)
            m_file.remove();
    }
    bool isOffered() const { return m_file.exists(); }

private:
    QFile m_file;
    bool m_made = false;
};

} // namespace

// German chosen and OK: the person is told it takes a restart, and it is
// stored. Preferences opened again before that restart show German, with
// the running English still offered: an OK that leaves the list alone keeps
// German, and choosing English again takes the change back without a word.
void PreferencesDialogTest::languageChosenWaitsForTheRestart()
{
    QCOMPARE(Application::instance()->currentLanguage(), QStringLiteral("en_US"));
    const GermanOffered german;
    QVERIFY(german.isOffered());
    MessageBoxAnswerer boxes;
    const QString restart = QStringLiteral("Some changes need Kelvra restart to have effects");

    QPointer<PreferencesDialog> dialog = openPreferences(tabWidget());
    QVERIFY(dialog && languages(dialog));
    QCOMPARE(languages(dialog)->currentData().toString(), QStringLiteral("en_US"));
    languages(dialog)->setCurrentIndex(languages(dialog)->findData(QStringLiteral("de_DE")));
    press(dialog, QDialogButtonBox::Ok);
    QVERIFY(waitFor([&] { return !dialog; }));
    QCOMPARE(boxes.texts, QStringList { restart });
    QCOMPARE(stored(QStringLiteral("Language/language")).toString(), QStringLiteral("de_DE"));

    dialog = openPreferences(tabWidget());
    QVERIFY(dialog && languages(dialog));
    QCOMPARE(languages(dialog)->currentData().toString(), QStringLiteral("de_DE"));
    QVERIFY(languages(dialog)->findData(QStringLiteral("en_US")) >= 0);
    press(dialog, QDialogButtonBox::Ok);
    QVERIFY(waitFor([&] { return !dialog; }));
    QCOMPARE(stored(QStringLiteral("Language/language")).toString(), QStringLiteral("de_DE"));

    dialog = openPreferences(tabWidget());
    QVERIFY(dialog && languages(dialog));
    languages(dialog)->setCurrentIndex(languages(dialog)->findData(QStringLiteral("en_US")));
    const int warned = boxes.texts.size();
    press(dialog, QDialogButtonBox::Ok);
    QVERIFY(waitFor([&] { return !dialog; }));
    QCOMPARE(boxes.texts.size(), warned);
    QCOMPARE(stored(QStringLiteral("Language/language")).toString(), QStringLiteral("en_US"));

    dialog = openPreferences(tabWidget());
    QVERIFY(dialog && languages(dialog));
    QCOMPARE(languages(dialog)->currentData().toString(), QStringLiteral("en_US"));
    press(dialog, QDialogButtonBox::Cancel);
    QVERIFY(waitFor([&] { return !dialog; }));
}

void PreferencesDialogTest::answeredBoxGivesTheWindowBack_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("answerByKey");
    QTest::newRow("OK, the box answered with a click") << int(QDialogButtonBox::Ok) << false;
    QTest::newRow("Apply, the box answered with Return") << int(QDialogButtonBox::Apply) << true;
}

// A page's box (here the restart message of a new language) takes the
// activation from the browser's window. Once the box is answered, the window
// is active again without a window manager's help (this display has none to
// hand it back), and the person goes on in the space they were in: after OK,
// which closes the Preferences tab, the space's page takes what is typed;
// after Apply the keys stay in that space.
void PreferencesDialogTest::answeredBoxGivesTheWindowBack()
{
    QFETCH(int, button);
    QFETCH(bool, answerByKey);

    const GermanOffered german;
    QVERIFY(german.isOffered());
    QPointer<Kv::BrowserWindow> window
        = Application::instance()->createWindow(Application::NewWindow);
    const auto cleanUp = qScopeGuard([&] {
        if (window)
            window->close();
    });
    // Two spaces side by side, the person in the right one's page.
    window->postLaunch();
    window->resize(1100, 700);
    TabWidget *left = window->tabWidget();
    TabWidget *right
        = window->tabsSpaceSplitter()->createNewTabsSpace(Kv::TabsSpaceSplitter::Right, left);
    QVERIFY(right);
    right->addView(QUrl(QStringLiteral("about:blank")));
    window->show();
    window->raise();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    Kv::TabbedWebView *view = right->webTab()->webView();
    QVERIFY(loadAndWait(view,
        QUrl(QStringLiteral("data:text/html,<script>window.keys = '';"
                            "addEventListener('keydown', function(e) { keys += e.key; });"
                            "</script>keys"))));
    QVERIFY(waitFor([&] { return view->inputWidget() != view; }));
    view->setFocus();
    const auto keysInRight = [&] {
        return window->tabWidget() == right && right->isAncestorOf(QApplication::focusWidget());
    };
    QVERIFY(waitFor(keysInRight));

    const int tabs = right->count();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Comma, Qt::ControlModifier);
    QVERIFY(waitFor([&] { return right->count() == tabs + 1; }));
    QPointer<PreferencesDialog> dialog = right->findChild<PreferencesDialog *>();
    QVERIFY(dialog && languages(dialog));
    QVERIFY(waitFor([&] { return dialog->isVisible(); }));
    languages(dialog)->setCurrentIndex(languages(dialog)->findData(QStringLiteral("de_DE")));

    // The person answers the box once it is in front of them; a box that
    // never gets there is answered all the same, for the test to go on.
    bool answered = false;
    bool answeredInactive = false;
    QElapsedTimer shownFor;
    QTimer answer;
    connect(&answer, &QTimer::timeout, &answer, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (answered || !box || !box->isVisible())
            return;
        if (!shownFor.isValid())
            shownFor.start();
        if (!box->isActiveWindow() && shownFor.elapsed() < 10000)
            return;
        answered = true;
        answeredInactive = !box->isActiveWindow();
        if (answerByKey)
            QTest::keyClick(box, Qt::Key_Return);
        else
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    answer.start(20);
    QTest::mouseClick(
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::StandardButton(button)),
        Qt::LeftButton);
    QVERIFY(answered);
    QVERIFY2(!answeredInactive, "the box never had the activation");
    const auto active = [&] {
        return QStringLiteral("the browser's window is %1; the active window is %2")
            .arg(window->isActiveWindow() ? QStringLiteral("active") : QStringLiteral("inactive"))
            .arg(QApplication::activeWindow()
                    ? QString::fromLatin1(QApplication::activeWindow()->metaObject()->className())
                    : QStringLiteral("none"));
    };
    QVERIFY2(waitFor([&] { return window->isActiveWindow(); }), qPrintable(active()));
    QVERIFY2(waitFor(keysInRight), qPrintable(active()));

    if (button == QDialogButtonBox::Apply) {
        QVERIFY(dialog);
        return;
    }
    QVERIFY(waitFor([&] { return !dialog && right->count() == tabs; }));
    const auto keysInPage = [&] { return view->isAncestorOf(QApplication::focusWidget()); };
    QVERIFY2(waitFor(keysInPage),
        QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                    : "no widget has the keys");
    evaluate(view, QStringLiteral("keys = ''"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q);
    QTRY_COMPARE_WITH_TIMEOUT(
        evaluate(view, QStringLiteral("keys")).toString(), QStringLiteral("q"), 10000);
}

// After scrolling the first page to its end, every other page chosen shows
// from its top, and a short page is not held to the height or width of a
// longer one: no empty area to scroll back from.
void PreferencesDialogTest::chosenPageOpensAtItsTop()
{
    std::unique_ptr<PreferencesDialog> dialog(new PreferencesDialog(tabWidget()));
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->resize(860, 300);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    auto *area = dialog->findChild<QScrollArea *>(QStringLiteral("preferences-pages"));
    auto *pages = dialog->findChild<QStackedWidget *>(QStringLiteral("preferences-pages"));
    auto *list = dialog->findChild<QListWidget *>(QStringLiteral("preferences-list"));
    QVERIFY(area && pages && list);
    QScrollBar *bar = area->verticalScrollBar();

    for (int row = 1; row < list->count(); ++row) {
        list->setCurrentRow(0);
        QVERIFY(waitFor([&] { return bar->maximum() > 0; }));
        bar->setValue(bar->maximum());
        list->setCurrentRow(row);
        QApplication::processEvents();
        const QString name = list->item(row)->text();
        QVERIFY2(bar->value() == 0, qPrintable(name));
        QWidget *page = pages->currentWidget();
        // A page with wrapped texts needs the height they take at its width.
        QSize least = page->minimumSizeHint().expandedTo(page->minimumSize());
        if (page->hasHeightForWidth())
            least.setHeight(qMax(least.height(), page->heightForWidth(pages->width())));
        QVERIFY2(waitFor([&] {
            return pages->height() <= qMax(least.height(), area->viewport()->height())
                && pages->width() <= qMax(least.width(), area->viewport()->width());
        }),
            qPrintable(QStringLiteral("%1 needs %2x%3 px and is shown in %4x%5 px of %6x%7 px")
                           .arg(name)
                           .arg(least.width())
                           .arg(least.height())
                           .arg(area->viewport()->width())
                           .arg(area->viewport()->height())
                           .arg(pages->width())
                           .arg(pages->height())));
    }
}

KV_WEB_TEST_MAIN(PreferencesDialogTest)
#include "tst_preferencesdialog.moc"
