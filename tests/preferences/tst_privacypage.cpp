/*
 * Drives the preference widgets as a user would, finding buttons and check boxes by their visible
 * text, then looks for the effect in the stored settings, the web profile or the headers a local
 * HTTP server received. The stored web settings are cleared and reloaded before each test, so no
 * test depends on what another saved. The server is started once and shared by the whole run.
 * Windows expected to delete themselves on closing are held in a QPointer, which turns null when
 * they do.
 */
#include "../web/webtestapp.h"
#include "httpserver.h"

#include "app/settings.h"
#include "preferences/jsoptions.h"
#include "preferences/passwordpage.h"
#include "preferences/preferencesdialog.h"
#include "preferences/privacypage.h"
#include "privacy/cookiemanager.h"
#include "web/html5permissionsdialog.h"
#include "web/tabbedwebview.h"
#include "web/webtab.h"
#include "window/browserwindow.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace {

// Searches children at every depth and compares the whole text, case included. The first match
// wins and no match gives nullptr, so the literals in the tests have to change together with the
// labels.
QPushButton *button(QWidget *parent, const QString &text)
{
    for (QPushButton *b : parent->findChildren<QPushButton *>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

QCheckBox *checkBox(QWidget *parent, const QString &text)
{
    for (QCheckBox *box : parent->findChildren<QCheckBox *>()) {
        if (box->text() == text)
            return box;
    }
    return nullptr;
}

} // namespace

// The privacy and password rows of the preferences, and what the privacy
// page opens: Do-Not-Track reaches the servers once saved, the JavaScript
// options reach the engine once confirmed, and each button opens its window.
class PrivacyPageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void doNotTrack();
    void javaScriptOptions_data();
    void javaScriptOptions();
    void windowsOpenedFromThePage();

private:
    HttpServer m_server;
};

void PrivacyPageTest::initTestCase()
{
    // Qt Test runs this once, before the first test; if it fails, no test function is run.
    QVERIFY(m_server.listen());
}

void PrivacyPageTest::init()
{
    // Called before each test function and before each data row, so the Cancel row does not see
    // what the OK row stored.
    Kv::Settings settings;
    settings.remove(QStringLiteral("Web-Settings"));
    // Clearing the store is not enough: the running application must also drop the values it had
    // applied, or the web profile would enter the Cancel row with the attributes set by the OK
    // row.
    Kv::Application::instance()->loadSettings();
}

// Unsaved, the switch writes nothing; applied from the dialog, every request
// carries the header.
void PrivacyPageTest::doNotTrack()
{
    Kv::BrowserWindow *window = Kv::Application::instance()->getWindow();
    QPointer<Kv::PreferencesDialog> dialog = new Kv::PreferencesDialog(window->tabWidget());
    auto *page = dialog->findChild<Kv::PrivacyPage *>();
    QCheckBox *dnt = checkBox(page, QStringLiteral("Send Do Not Track header to servers"));
    QVERIFY(!dnt->isChecked());
    dnt->setChecked(true);
    // Tests isValid() and not toBool(), because a missing key and a stored false would both read
    // as false.
    QVERIFY(!Kv::Settings().value(QStringLiteral("Web-Settings/DoNotTrack")).isValid());

    // The same tab makes both requests, so the second one shows that saving reaches a tab that was
    // already open. The two paths keep the recorded requests apart.
    Kv::WebTab tab;
    tab.show();
    QVERIFY(loadAndWait(tab.webView(), m_server.url(QStringLiteral("/before"))));
    QVERIFY(!m_server.lastRequest("/before").headers.contains("dnt"));

    // Saving goes through the dialog's own button box, so this also covers the dialog passing
    // Apply on to the page.
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Apply)->click();
    QCOMPARE(Kv::Settings().value(QStringLiteral("Web-Settings/DoNotTrack")).toBool(), true);
    QVERIFY(loadAndWait(tab.webView(), m_server.url(QStringLiteral("/after"))));
    QCOMPARE(m_server.lastRequest("/after").headers.value("dnt"), QByteArray("1"));
    delete dialog;

    // The old dialog is gone by now, so a ticked box on this new page can only come from the
    // stored settings.
    Kv::PrivacyPage reread;
    QVERIFY(checkBox(&reread, QStringLiteral("Send Do Not Track header to servers"))->isChecked());
}

void PrivacyPageTest::javaScriptOptions_data()
{
    // Both rows tick the same boxes and differ only in the closing button, so the flag doubles as
    // the value expected of the engine.
    QTest::addColumn<bool>("confirm");
    QTest::newRow("OK") << true;
    QTest::newRow("Cancel") << false;
}

void PrivacyPageTest::javaScriptOptions()
{
    QFETCH(bool, confirm);
    Kv::PrivacyPage page;
    page.show();
    button(&page, QStringLiteral("JavaScript options"))->click();
    // Looked up straight after click() returns, so the button must show the dialog without
    // blocking, and the dialog must be a descendant of the page.
    QPointer<Kv::JSOptions> options = page.findChild<Kv::JSOptions *>();
    QVERIFY(options);
    QVERIFY(options->isVisible());
    // Wide enough for a title bar to show "JavaScript Options" whole, beside
    // its buttons.
    QFont titleFont = QApplication::font();
    // Measured in bold because title bars often use it; a title 130 pixels wide would need a
    // dialog of at least 250.
    titleFont.setBold(true);
    QVERIFY(options->width()
        >= QFontMetrics(titleFont).horizontalAdvance(options->windowTitle()) + 120);

    QCheckBox *geometry = checkBox(options, QStringLiteral("Change window size"));
    QCheckBox *clipboard = checkBox(options, QStringLiteral("Access clipboard"));
    QCheckBox *popups = checkBox(options, QStringLiteral("Open popup windows"));
    QVERIFY(geometry->isChecked());
    QVERIFY(!clipboard->isChecked());
    QVERIFY(!popups->isChecked());

    clipboard->setChecked(true);
    popups->setChecked(true);
    auto *buttons = options->findChild<QDialogButtonBox *>();
    buttons->button(confirm ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
    // Deletion may come in a later turn of the event loop, so wait for the pointer to clear.
    QVERIFY(waitFor([&] { return options.isNull(); }));

    Kv::Settings settings;
    QWebEngineSettings *web = Kv::Application::instance()->webProfile()->settings();
    if (confirm) {
        QCOMPARE(settings.value(QStringLiteral("Web-Settings/allowJavaScriptOpenWindow")).toBool(), true);
        // This box was never touched: OK stores its default as well, not only the options that
        // changed.
        QCOMPARE(settings.value(QStringLiteral("Web-Settings/allowJavaScriptChangeGeometry")).toBool(), true);
        QCOMPARE(settings.value(QStringLiteral("Web-Settings/allowJavaScriptAccessClipboard")).toBool(), true);
    } else {
        QVERIFY(!settings.value(QStringLiteral("Web-Settings/allowJavaScriptOpenWindow")).isValid());
        QVERIFY(!settings.value(QStringLiteral("Web-Settings/allowJavaScriptAccessClipboard")).isValid());
    }
    // The running browser follows at once.
    QCOMPARE(web->testAttribute(QWebEngineSettings::JavascriptCanOpenWindows), confirm);
    QCOMPARE(web->testAttribute(QWebEngineSettings::JavascriptCanAccessClipboard), confirm);
}

void PrivacyPageTest::windowsOpenedFromThePage()
{
    Kv::PrivacyPage page;
    page.show();

    // The button alone opens the manager: it is looked for among the
    // windows, not asked for.
    const auto shownManagers = [] {
        QList<Kv::CookieManager *> shown;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            // topLevelWidgets() lists hidden windows too, hence the visibility check.
            if (auto *manager = qobject_cast<Kv::CookieManager *>(widget); manager && manager->isVisible())
                shown << manager;
        }
        return shown;
    };
    // Without this, a manager left open earlier would satisfy the wait below even if the button
    // did nothing.
    QVERIFY(shownManagers().isEmpty());
    button(&page, QStringLiteral("Cookies Manager"))->click();
    QVERIFY(waitFor([&] { return shownManagers().size() == 1; }));
    QPointer<Kv::CookieManager> manager = shownManagers().first();
    // One window: a second press brings the same one up.
    button(&page, QStringLiteral("Cookies Manager"))->click();
    // Comparing the list checks count and identity together: a second window would give two
    // entries, a replacement a different pointer.
    QCOMPARE(shownManagers(), QList<Kv::CookieManager *> { manager.data() });
    manager->close();
    QVERIFY(waitFor([&] { return manager.isNull(); }));

    button(&page, QStringLiteral("HTML5 Permissions"))->click();
    // Unlike the cookie manager, this dialog is found as a descendant of the page.
    QPointer<Kv::HTML5PermissionsDialog> permissions = page.findChild<Kv::HTML5PermissionsDialog *>();
    QVERIFY(permissions);
    QVERIFY(permissions->isVisible());
    permissions->close();
    QVERIFY(waitFor([&] { return permissions.isNull(); }));
}

KV_WEB_TEST_MAIN(PrivacyPageTest)
#include "tst_privacypage.moc"
