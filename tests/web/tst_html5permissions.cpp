/*
 * Sends notification requests from real pages through the permission store, and tests its question
 * bar and its dialog. A request whose origin text is in a stored list is answered at once;
 * otherwise a bar opens in the tab, and a click on it gives the answer, which the page writes into
 * its title for the tests to read. Store, bar and dialog meet in the "HTML5-Permissions" settings,
 * so init() empties that group and makes the application's store read it again before each test. A
 * test that writes lists for that store has to call loadSettings() afterwards.
 */
#include "app/application.h"
#include "app/settings.h"
#include "web/html5permissionsdialog.h"
#include "web/html5permissionsmanager.h"
#include "web/html5permissionsnotification.h"
#include "web/tabbedwebview.h"
#include "web/webpage.h"
#include "web/webtab.h"

#include "httpserver.h"
#include "webtestapp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QWebEngineProfile>
#include <QtTest>

using Kv::HTML5PermissionsDialog;
using Kv::HTML5PermissionsManager;
using Kv::HTML5PermissionsNotification;
using Kv::Settings;

namespace {

// Asks for the notification permission once loaded and shows the answer as
// the page title.
const QByteArray askingPage
    = "<html><head><title>asking</title></head><body><script>"
      "Notification.requestPermission().then(function (r) { document.title = r; });"
      "</script></body></html>";

// Compares the whole label, through all levels of children, so the tests depend on the exact
// button texts. The result is null when no label matches.
QPushButton *button(QWidget *parent, const QString &text)
{
    for (QPushButton *b : parent->findChildren<QPushButton *>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// The bars a tab shows and has not answered yet.
QList<HTML5PermissionsNotification *> openBars(Kv::WebTab *tab)
{
    QList<HTML5PermissionsNotification *> result;
    for (HTML5PermissionsNotification *bar : tab->findChildren<HTML5PermissionsNotification *>()) {
        // An answered bar is hidden at once but deleted later, so it can still be among the tab's
        // children. isHidden() looks at the bar's own state, whereas isVisible() would also depend
        // on its parents.
        if (!bar->isHidden())
            result << bar;
    }
    return result;
}

// The store that answers pages in tabs. Two tests below declare a local manager named store, which
// hides this function inside them.
HTML5PermissionsManager *store()
{
    return Kv::Application::instance()->permissionsManager();
}

QStringList rows(QTreeWidget *tree)
{
    QStringList result;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        result << tree->topLevelItem(i)->text(0) + QLatin1Char(' ')
                + tree->topLevelItem(i)->text(1);
    result.sort();
    return result;
}

} // namespace

// The site-permission store, its question bar and its dialog, with requests
// from real pages in tabs.
class HTML5PermissionsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void storeAnswersFromLists_data();
    void storeAnswersFromLists();
    void unknownOriginAsksInBar_data();
    void unknownOriginAsksInBar();
    void rememberedChoiceAnswersNextRequest_data();
    void rememberedChoiceAnswersNextRequest();
    void removedChoiceAsksAgain();
    void desktopCaptureIsDenied();
    void rememberAndSave();
    void barTexts_data();
    void barTexts();
    void repeatedRequestsShareOneBar();
    void leavingTheSiteRemovesItsQuestion();

    void dialogShowsAndRemoves();
    void dialogCancelKeepsSettings();
    void dialogKeepsChoicesMadeWhileOpen();

private:
    Kv::WebTab *openAskingTab();
    void setLists(const QString &grantedKey, const QStringList &granted, const QString &deniedKey,
        const QStringList &denied);
    QStringList stored(const QString &key);

    HttpServer m_server;
    // For the page that barTexts() makes without a tab. It is a child of the test object and so
    // outlives that page, as a profile must.
    QWebEngineProfile *m_profile = nullptr;
    // The tabs opened by the current test, owned here until cleanup() deletes them.
    QList<Kv::WebTab *> m_tabs;
};

void HTML5PermissionsTest::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.setRoute("/ask", askingPage);
    // The title counts the answers, so it reads "granted 40" once the last of the forty requests
    // is granted. The counter is a global of the script, where a test can read it before any
    // answer is given.
    m_server.setRoute("/ask-often",
        "<html><head><title>asking</title></head><body><script>var answers = 0;"
        "for (var i = 0; i < 40; ++i)"
        "  Notification.requestPermission().then(function (r) { document.title = r + ' ' + (++answers); });"
        "</script></body></html>");
    m_profile = new QWebEngineProfile(this);
}

void HTML5PermissionsTest::init()
{
    // Clearing the settings is not enough: without the reload after it, the store would go on
    // answering from the lists of the previous test.
    Settings().remove(QStringLiteral("HTML5-Permissions"));
    store()->loadSettings();
}

void HTML5PermissionsTest::cleanup()
{
    // Runs after a failed test as well, so a test may return early without leaving its tab, page
    // and open bars to the next one.
    qDeleteAll(m_tabs);
    m_tabs.clear();
}

// Returns before the page has loaded, so callers have to wait for a bar or a title. The tab is
// entered in m_tabs first, and callers must not delete it.
Kv::WebTab *HTML5PermissionsTest::openAskingTab()
{
    auto *tab = new Kv::WebTab;
    m_tabs << tab;
    tab->resize(800, 600);
    tab->show();
    tab->webView()->load(m_server.url(QStringLiteral("/ask")));
    return tab;
}

// Writes the settings and nothing else: a store that has already read its lists doesn't notice
// until loadSettings(). The keys are given without their group, so "MouseLockDenied" is written to
// "HTML5-Permissions/MouseLockDenied".
void HTML5PermissionsTest::setLists(const QString &grantedKey, const QStringList &granted,
    const QString &deniedKey, const QStringList &denied)
{
    Settings settings;
    settings.setValue(QStringLiteral("HTML5-Permissions/") + grantedKey, granted);
    settings.setValue(QStringLiteral("HTML5-Permissions/") + deniedKey, denied);
}

// A missing key and an empty list both come back as an empty list. To tell whether a key was
// written at all, use contains(), as rememberAndSave() does.
QStringList HTML5PermissionsTest::stored(const QString &key)
{
    Settings settings;
    return settings.value(QStringLiteral("HTML5-Permissions/") + key).toStringList();
}

void HTML5PermissionsTest::storeAnswersFromLists_data()
{
    QTest::addColumn<QString>("grantedEntry");
    QTest::addColumn<QString>("deniedEntry");
    QTest::addColumn<QString>("answer");

    // A marker that storeAnswersFromLists() replaces with the origin of the test server.
    const QString origin = QStringLiteral("ORIGIN");
    QTest::newRow("allowed") << origin << QString() << "granted";
    QTest::newRow("denied") << QString() << origin << "denied";
    QTest::newRow("in both lists: allowed wins") << origin << origin << "granted";
}

void HTML5PermissionsTest::storeAnswersFromLists()
{
    QFETCH(QString, grantedEntry);
    QFETCH(QString, deniedEntry);
    QFETCH(QString, answer);

    // The origin text as the engine gives it: scheme, host, port and "/".
    const QString origin = m_server.url(QStringLiteral("/")).toString();
    const auto fill = [&origin](const QString &entry) {
        return entry.isEmpty() ? QStringList()
                               : QStringList { entry == QLatin1String("ORIGIN") ? origin : entry };
    };
    setLists(QStringLiteral("NotificationsGranted"), fill(grantedEntry),
        QStringLiteral("NotificationsDenied"), fill(deniedEntry));

    store()->loadSettings();

    Kv::WebTab *tab = openAskingTab();
    QWebEnginePage *page = tab->webView()->page();
    QVERIFY(waitFor([page, &answer] { return page->title() == answer; }, 20000));
    // Checked after the title has changed: by then the request has been answered, so a missing bar
    // can't just mean that the question is still on its way.
    QVERIFY(openBars(tab).isEmpty());
}

void HTML5PermissionsTest::unknownOriginAsksInBar_data()
{
    QTest::addColumn<QString>("storedEntry");
    QTest::addColumn<QString>("buttonText");
    QTest::addColumn<QString>("answer");

    // Entries match as whole texts only.
    QTest::newRow("nothing stored, allow") << QString() << "Allow"
                                           << "granted";
    QTest::newRow("nothing stored, deny") << QString() << "Deny"
                                          << "denied";
    QTest::newRow("other port") << "http://127.0.0.1:1/"
                                << "Deny"
                                << "denied";
    const QString origin = m_server.url(QStringLiteral("/")).toString();
    QTest::newRow("no slash") << origin.chopped(1) << "Deny"
                              << "denied";
    QTest::newRow("other case") << origin.toUpper() << "Allow"
                                << "granted";
}

void HTML5PermissionsTest::unknownOriginAsksInBar()
{
    QFETCH(QString, storedEntry);
    QFETCH(QString, buttonText);
    QFETCH(QString, answer);
    // The near miss goes into the granted list in each row that has one. If the store took it for
    // a match, the page would be answered without a bar and the wait below would run out.
    if (!storedEntry.isEmpty())
        setLists(QStringLiteral("NotificationsGranted"), { storedEntry },
            QStringLiteral("NotificationsDenied"), {});

    store()->loadSettings();

    Kv::WebTab *tab = openAskingTab();
    QVERIFY(waitFor([tab] { return openBars(tab).count() == 1; }, 20000));
    HTML5PermissionsNotification *bar = openBars(tab).constFirst();
    QWebEnginePage *page = tab->webView()->page();
    // The page's script asks from its body; the title it set in its head can
    // reach this process after the question does.
    QVERIFY(waitFor([page] { return page->title() == QStringLiteral("asking"); }));
    QCOMPARE(bar->questionText(),
        QStringLiteral("Allow <b>127.0.0.1</b> to show desktop notifications?"));

    QPushButton *choice = button(bar, buttonText);
    QVERIFY(choice);
    choice->click();
    // Hidden within the click itself, before any events are processed. The bar object still exists
    // here, as its deletion comes later.
    QVERIFY(bar->isHidden());
    QVERIFY(waitFor([page, &answer] { return page->title() == answer; }, 20000));
    // Without "Remember" nothing is written.
    QCOMPARE(stored(QStringLiteral("NotificationsGranted")),
        storedEntry.isEmpty() ? QStringList() : QStringList { storedEntry });
    // The "Deny" rows matter here: the page was refused, yet the refusal must not be stored
    // either.
    QVERIFY(stored(QStringLiteral("NotificationsDenied")).isEmpty());
}

void HTML5PermissionsTest::rememberedChoiceAnswersNextRequest_data()
{
    QTest::addColumn<QString>("buttonText");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("key");
    QTest::newRow("allow") << "Allow"
                           << "granted"
                           << "NotificationsGranted";
    QTest::newRow("deny") << "Deny"
                          << "denied"
                          << "NotificationsDenied";
}

void HTML5PermissionsTest::rememberedChoiceAnswersNextRequest()
{
    QFETCH(QString, buttonText);
    QFETCH(QString, answer);
    QFETCH(QString, key);

    Kv::WebTab *first = openAskingTab();
    QVERIFY(waitFor([first] { return openBars(first).count() == 1; }, 20000));
    HTML5PermissionsNotification *bar = openBars(first).constFirst();
    // Has to be ticked before the click, because the click gives the answer and closes the
    // question.
    bar->findChild<QCheckBox *>()->setChecked(true);
    button(bar, buttonText)->click();
    QVERIFY(
        waitFor([first, &answer] { return first->webView()->page()->title() == answer; }, 20000));
    // The choice is stored under the text that later requests are compared with, including port
    // and final slash. Any other spelling would make the second tab ask again.
    QCOMPARE(stored(key), QStringList { m_server.url(QStringLiteral("/")).toString() });

    // The next request of the site is answered without a bar.
    Kv::WebTab *second = openAskingTab();
    QVERIFY(
        waitFor([second, &answer] { return second->webView()->page()->title() == answer; }, 20000));
    QVERIFY(openBars(second).isEmpty());
}

void HTML5PermissionsTest::removedChoiceAsksAgain()
{
    setLists(QStringLiteral("NotificationsGranted"),
        { m_server.url(QStringLiteral("/")).toString() }, QStringLiteral("NotificationsDenied"),
        {});
    store()->loadSettings();

    // Made on the heap because the dialog deletes itself once closed, so the test must not delete
    // it.
    auto *dialog = new HTML5PermissionsDialog;
    QTreeWidget *tree = dialog->treeWidget();
    QCOMPARE(tree->topLevelItemCount(), 1);
    // "Remove" acts on the current row, so one has to be chosen first.
    tree->setCurrentItem(tree->topLevelItem(0));
    button(dialog, QStringLiteral("Remove"))->click();
    // "OK" doesn't close the dialog, hence the separate close() after it. The test makes no
    // loadSettings() call of its own from here on, so the bar below depends on the dialog having
    // told the store.
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    dialog->close();

    // "OK" made the store read the lists again: the site is asked once more.
    Kv::WebTab *tab = openAskingTab();
    QVERIFY(waitFor([tab] { return openBars(tab).count() == 1; }, 20000));
}

void HTML5PermissionsTest::desktopCaptureIsDenied()
{
    Kv::WebTab *tab = openAskingTab();
    // The page's own question stays unanswered and gives the count of one that both requests below
    // must leave unchanged.
    QVERIFY(waitFor([tab] { return openBars(tab).count() == 1; }, 20000));
    auto *page = qobject_cast<Kv::WebPage *>(tab->webView()->page());
    QVERIFY(page);
    // Must come before the request. A message announced this way but not printed fails the test,
    // so this also proves that the store took its path for unknown features.
    QTest::ignoreMessage(
        QtWarningMsg, "HTML5PermissionsManager: Unknown feature DesktopVideoCapture");
    store()->requestPermissions(
        page, QUrl(QStringLiteral("http://example.test")), QWebEnginePage::DesktopVideoCapture);
    QCOMPARE(openBars(tab).count(), 1);

    // A null page is ignored.
    store()->requestPermissions(
        nullptr, QUrl(QStringLiteral("http://example.test")), QWebEnginePage::Geolocation);
    QCOMPARE(openBars(tab).count(), 1);
}

void HTML5PermissionsTest::rememberAndSave()
{
    HTML5PermissionsManager store;
    const QUrl origin(QStringLiteral("https://maps.example.test"));
    // An empty origin has to be dropped before the store saves. As a save writes all keys, even
    // empty ones, the missing key shows that no save took place.
    store.rememberPermissions(
        QUrl(), QWebEnginePage::Geolocation, QWebEnginePage::PermissionGrantedByUser);
    {
        Settings settings;
        QVERIFY(!settings.contains(QStringLiteral("HTML5-Permissions/GeoLocationGranted")));
    }

    store.rememberPermissions(
        origin, QWebEnginePage::Geolocation, QWebEnginePage::PermissionGrantedByUser);
    // The repeat is deliberate: the store appends without looking for an equal entry, so two calls
    // leave the origin in the list twice. The dialog has to cope with such lists.
    store.rememberPermissions(
        origin, QWebEnginePage::Geolocation, QWebEnginePage::PermissionGrantedByUser);
    // Feature and answer together choose the key: MouseLock with a denial goes to
    // "MouseLockDenied".
    store.rememberPermissions(
        origin, QWebEnginePage::MouseLock, QWebEnginePage::PermissionDeniedByUser);
    QCOMPARE(stored(QStringLiteral("GeoLocationGranted")),
        (QStringList { QStringLiteral("https://maps.example.test"),
            QStringLiteral("https://maps.example.test") }));
    QCOMPARE(stored(QStringLiteral("MouseLockDenied")),
        QStringList { QStringLiteral("https://maps.example.test") });

    // All twelve keys are written every time.
    Settings settings;
    for (const char *key : { "NotificationsGranted", "NotificationsDenied", "GeoLocationGranted",
             "GeoLocationDenied", "MediaAudioCaptureGranted", "MediaAudioCaptureDenied",
             "MediaVideoCaptureGranted", "MediaVideoCaptureDenied", "MediaAudioVideoCaptureGranted",
             "MediaAudioVideoCaptureDenied", "MouseLockGranted", "MouseLockDenied" })
        QVERIFY2(settings.contains(QStringLiteral("HTML5-Permissions/") + QLatin1String(key)), key);
}

void HTML5PermissionsTest::barTexts_data()
{
    QTest::addColumn<QUrl>("origin");
    QTest::addColumn<int>("feature");
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("hasIcon");

    // The port is there to show that the question leaves it out: the bar names
    // "maps.example.test", not "maps.example.test:8443".
    const QUrl site(QStringLiteral("https://maps.example.test:8443"));
    QTest::newRow("notifications")
        << site << int(QWebEnginePage::Notifications)
        << "Allow <b>maps.example.test</b> to show desktop notifications?" << true;
    QTest::newRow("geolocation") << site << int(QWebEnginePage::Geolocation)
                                 << "Allow <b>maps.example.test</b> to locate your position?"
                                 << true;
    QTest::newRow("microphone") << site << int(QWebEnginePage::MediaAudioCapture)
                                << "Allow <b>maps.example.test</b> to use your microphone?" << true;
    QTest::newRow("camera") << site << int(QWebEnginePage::MediaVideoCapture)
                            << "Allow <b>maps.example.test</b> to use your camera?" << true;
    // The one feature here without a picture: the bar still has its icon label, but the label's
    // pixmap is null.
    QTest::newRow("microphone and camera")
        << site << int(QWebEnginePage::MediaAudioVideoCapture)
        << "Allow <b>maps.example.test</b> to use your microphone and camera?" << false;
    QTest::newRow("pointer") << site << int(QWebEnginePage::MouseLock)
                             << "Allow <b>maps.example.test</b> to hide your pointer?" << true;
    // A data URL has no host, so the question falls back to "This site", without the bold tags
    // that surround a host.
    QTest::newRow("no host") << QUrl(QStringLiteral("data:text/html,x"))
                             << int(QWebEnginePage::Geolocation)
                             << "Allow This site to locate your position?" << true;
}

void HTML5PermissionsTest::barTexts()
{
    QFETCH(QUrl, origin);
    QFETCH(int, feature);
    QFETCH(QString, question);
    QFETCH(bool, hasIcon);

    // Declared before the bar, so it is destroyed after it and the bar's pointer to the page stays
    // valid for the bar's whole life.
    QWebEnginePage page(m_profile);
    HTML5PermissionsNotification bar(origin, &page, QWebEnginePage::Feature(feature));
    QCOMPARE(bar.objectName(), QStringLiteral("HTML5PermissionsNotification"));
    QCOMPARE(bar.questionText(), question);
    QCOMPARE(bar.maximumHeight(), 34);
    // The icon is taken to be the first label found in the bar, so a label added ahead of it would
    // break this check. value(0) gives null for an empty list, which the next line reports.
    auto *icon = bar.findChildren<QLabel *>().value(0);
    QVERIFY(icon);
    QCOMPARE(!icon->pixmap(Qt::ReturnByValue).isNull(), hasIcon);
    QVERIFY(bar.findChild<QCheckBox *>());
}

// Forty requests of one page make one bar; its one answer reaches them
// all, and the answered bar leaves the tab.
void HTML5PermissionsTest::repeatedRequestsShareOneBar()
{
    // Opened by hand because openAskingTab() loads the page that asks once.
    auto *tab = new Kv::WebTab;
    m_tabs << tab;
    tab->resize(800, 600);
    tab->show();
    QWebEnginePage *page = tab->webView()->page();
    tab->webView()->load(m_server.url(QStringLiteral("/ask-often")));
    QVERIFY(waitFor([tab] { return openBars(tab).count() == 1; }, 20000));
    QVERIFY(waitFor([page] { return page->title() == QStringLiteral("asking"); }));
    // The page's requests have all come in once it answers a script.
    QCOMPARE(tab->webView()->page()->executeJavaScript(QStringLiteral("answers"), 0, 5000), QVariant(0));
    // Counted again because the wait above can end with the first request, while later ones could
    // still have added bars.
    QCOMPARE(openBars(tab).count(), 1);

    // The bar is deleted some time after its answer. A QPointer turns null then, where a plain
    // pointer would be left dangling in the wait below.
    QPointer<HTML5PermissionsNotification> bar = openBars(tab).constFirst();
    button(bar, QStringLiteral("Allow"))->click();
    // One click has to resolve all forty promises. If it reached just the first, the title would
    // stop at "granted 1".
    QVERIFY(waitFor([page] { return page->title() == QStringLiteral("granted 40"); }, 20000));
    QVERIFY(waitFor([&bar] { return bar.isNull(); }));
    QVERIFY(tab->findChildren<HTML5PermissionsNotification *>().isEmpty());
    // The area of the bars goes with the last one, off the page.
    auto *area = tab->findChild<QWidget *>(QStringLiteral("webtab-notifications"));
    QVERIFY(area);
    // The area may be hidden a little later than the last bar is deleted, so this waits too.
    QVERIFY(waitFor([area] { return area->isHidden(); }));
}

// A question stays while its page stays on the site, and goes with the page
// to another site, unanswered.
void HTML5PermissionsTest::leavingTheSiteRemovesItsQuestion()
{
    Kv::WebTab *tab = openAskingTab();
    QVERIFY(waitFor([tab] { return openBars(tab).count() == 1; }, 20000));
    QPointer<HTML5PermissionsNotification> bar = openBars(tab).constFirst();
    QWebEnginePage *page = tab->webView()->page();

    // Has to exist before the script runs, or the signal could be missed. The new hash turns
    // ".../ask" into ".../ask#further": the URL changes, but document and origin stay the same.
    QSignalSpy urlChanged(page, &QWebEnginePage::urlChanged);
    page->runJavaScript(QStringLiteral("location.hash = 'further';"));
    QVERIFY(waitForSignalCount(urlChanged, 1));
    // Carries out pending deleteLater() calls now. Without this, a bar already marked for deletion
    // would still be there for the next two checks, and they would pass wrongly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(bar);
    QVERIFY(!bar->isHidden());

    QUrl other = m_server.url(QStringLiteral("/other"));
    other.setHost(QStringLiteral("other.test"));
    QVERIFY(loadAndWait(tab->webView(), other));
    QVERIFY(waitFor([&bar] { return bar.isNull(); }));
    QVERIFY(tab->findChildren<HTML5PermissionsNotification *>().isEmpty());
}

void HTML5PermissionsTest::dialogShowsAndRemoves()
{
    // The lists hold the awkward cases: one origin twice in the same list and, for MouseLock, one
    // origin in both lists. Rows must therefore be removed by origin and answer together, one at a
    // time.
    setLists(QStringLiteral("NotificationsGranted"), { "https://a.test", "https://a.test" },
        QStringLiteral("NotificationsDenied"), { "https://b.test" });
    setLists(QStringLiteral("MouseLockGranted"), { "https://c.test" },
        QStringLiteral("MouseLockDenied"), { "https://c.test" });

    auto *dialog = new HTML5PermissionsDialog;
    // Follows the life of the dialog, which deletes itself: still set after "OK", null after
    // close().
    QPointer<HTML5PermissionsDialog> guard(dialog);
    QTreeWidget *tree = dialog->treeWidget();
    QCOMPARE(rows(tree),
        (QStringList { "https://a.test Allow", "https://a.test Allow", "https://b.test Deny" }));

    // Remove one of two equal entries: the other stays.
    tree->setCurrentItem(
        tree->findItems(QStringLiteral("https://a.test"), Qt::MatchExactly).value(0));
    button(dialog, QStringLiteral("Remove"))->click();
    QCOMPARE(rows(tree), (QStringList { "https://a.test Allow", "https://b.test Deny" }));

    // The same origin allowed and denied: removing "Allow" leaves it denied.
    dialog->featureSelector()->setCurrentIndex(5);
    QCOMPARE(dialog->currentFeature(), QWebEnginePage::MouseLock);
    QCOMPARE(rows(tree), (QStringList { "https://c.test Allow", "https://c.test Deny" }));
    // Both rows carry the same origin, so the one to remove is found by its answer in the second
    // column, whatever the order of the rows.
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->text(1) == QLatin1String("Allow"))
            tree->setCurrentItem(tree->topLevelItem(i));
    }
    button(dialog, QStringLiteral("Remove"))->click();
    tree->setCurrentItem(nullptr);
    button(dialog, QStringLiteral("Remove"))->click(); // no current row: nothing happens
    QCOMPARE(rows(tree), (QStringList { "https://c.test Deny" }));

    // Nothing is written before "OK"; "OK" writes and leaves the dialog open.
    QCOMPARE(stored(QStringLiteral("MouseLockGranted")), QStringList { "https://c.test" });
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    QVERIFY(guard);
    // This removal was made before the selector moved on to MouseLock. The dialog has to keep the
    // edits of a feature while another is shown, and "OK" writes both.
    QCOMPARE(stored(QStringLiteral("NotificationsGranted")), QStringList { "https://a.test" });
    QCOMPARE(stored(QStringLiteral("NotificationsDenied")), QStringList { "https://b.test" });
    QVERIFY(stored(QStringLiteral("MouseLockGranted")).isEmpty());
    QCOMPARE(stored(QStringLiteral("MouseLockDenied")), QStringList { "https://c.test" });

    // An empty feature shows no rows.
    dialog->featureSelector()->setCurrentIndex(1);
    // Index 1 is geolocation, for which init() left no entries. The rows of MouseLock must be
    // cleared, not kept, when the selector changes.
    QCOMPARE(tree->topLevelItemCount(), 0);
    dialog->close();
    // The deletion runs from the event loop after close() has returned, so the check is repeated
    // until it holds.
    QTRY_VERIFY(!guard);
}

void HTML5PermissionsTest::dialogCancelKeepsSettings()
{
    setLists(QStringLiteral("GeoLocationGranted"), { "https://a.test" },
        QStringLiteral("GeoLocationDenied"), {});
    auto *dialog = new HTML5PermissionsDialog;
    QPointer<HTML5PermissionsDialog> guard(dialog);
    // The dialog starts with notifications, so the selector has to be moved before the geolocation
    // entry shows up as a row.
    dialog->featureSelector()->setCurrentIndex(1);
    QTreeWidget *tree = dialog->treeWidget();
    QCOMPARE(tree->topLevelItemCount(), 1);
    tree->setCurrentItem(tree->topLevelItem(0));
    button(dialog, QStringLiteral("Remove"))->click();
    // The row is gone from the tree, but the removal is still pending in the dialog; the last
    // check shows that the stored list kept its entry.
    QCOMPARE(tree->topLevelItemCount(), 0);
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    // Unlike "OK", "Cancel" closes the dialog by itself, so there is no close() call here.
    QTRY_VERIFY(!guard);
    QCOMPARE(stored(QStringLiteral("GeoLocationGranted")), QStringList { "https://a.test" });
}

// "OK" has to apply the removals to the lists as they are stored at that moment, not write back
// the lists read on opening. The dialog opens with a.test and b.test allowed, a.test is removed,
// and new.test is denied meanwhile: b.test stays allowed and new.test stays denied. Writing back
// the old lists would lose new.test.
void HTML5PermissionsTest::dialogKeepsChoicesMadeWhileOpen()
{
    setLists(QStringLiteral("NotificationsGranted"), { "https://a.test", "https://b.test" },
        QStringLiteral("NotificationsDenied"), {});
    auto *dialog = new HTML5PermissionsDialog;
    QPointer<HTML5PermissionsDialog> guard(dialog);
    QTreeWidget *tree = dialog->treeWidget();
    tree->setCurrentItem(
        tree->findItems(QStringLiteral("https://a.test"), Qt::MatchExactly).value(0));
    button(dialog, QStringLiteral("Remove"))->click();

    // The bar remembers two choices while the dialog is open.
    HTML5PermissionsManager store;
    store.rememberPermissions(QUrl(QStringLiteral("https://new.test")),
        QWebEnginePage::Notifications, QWebEnginePage::PermissionDeniedByUser);
    // Geolocation is not shown in this dialog at any point, so its new entry checks that "OK"
    // leaves features without edits as they are stored.
    store.rememberPermissions(QUrl(QStringLiteral("https://new.test")), QWebEnginePage::Geolocation,
        QWebEnginePage::PermissionGrantedByUser);

    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(stored(QStringLiteral("NotificationsGranted")), QStringList { "https://b.test" });
    QCOMPARE(stored(QStringLiteral("NotificationsDenied")), QStringList { "https://new.test" });
    QCOMPARE(stored(QStringLiteral("GeoLocationGranted")), QStringList { "https://new.test" });
    // The dialog shows what is stored now.
    QCOMPARE(rows(tree), (QStringList { "https://b.test Allow", "https://new.test Deny" }));
    dialog->close();
    QTRY_VERIFY(!guard);
}

KV_WEB_TEST_MAIN(HTML5PermissionsTest)
#include "tst_html5permissions.moc"
