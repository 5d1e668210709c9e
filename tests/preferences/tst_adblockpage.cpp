/*
 * Drives the ad-block preferences page and checks the outcome on two sides: in the manager's state
 * and in the requests that reach a loopback server. Changed rules take effect only when the
 * matcher has rebuilt its index, so a test sets a spy on indexUpdated before the change and waits
 * for it before it loads a page. Dialogs opened by the page block their caller, so their answer is
 * arranged beforehand. The page, the manager and the server live through the whole run, and the
 * test functions depend on their declared order.
 */
#include "adblock/customlist.h"
#include "adblock/manager.h"
#include "adblock/matcher.h"
#include "adblock/request.h"
#include "adblock/rule.h"
#include "adblock/ruleindex.h"
#include "adblock/rulesmodel.h"
#include "adblock/subscription.h"
#include "adblock/subscriptiondialog.h"
#include "adblock/treewidget.h"
#include "app/application.h"
#include "app/settings.h"
#include "preferences/adblockpage.h"

#include "adblockprofile.h"
#include "httpserver.h"
#include "signalwaiter.h"
#include "testapplication.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QtTest>

#include <functional>

using namespace Kv::ADB;

// The ad-block page end to end in the real browser: every host name maps to
// the loopback server, and a page of it asks for an image from a host a rule
// names. The page starts with the ad blocker off; each step builds on the
// one before (switched on, a custom rule, a rule switched off, a list added).
class AdBlockPageTest : public QObject
{
    Q_OBJECT

public:
    // The server is borrowed and must outlive the test object; main declares it first for that.
    explicit AdBlockPageTest(HttpServer *server)
        : m_server(server)
    {
    }

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void enablingBlocksAtOnce();
    void customRuleBlocksAndSurvivesRestart();
    void disabledRuleLetsRequestThrough();
    void subscriptionThroughDialog();
    void optionsMenuFollowsTab();
    void searchFiltersRules();
    void limitedEasyListKeptAtOnce();
    void subscriptionDialogPresets();

private:
    // Loads a page asking for an image of the host; true when the image's
    // request reached the server.
    bool imageRequested(const QString &host);
    QAction *action(const QString &text) const;
    TreeWidget *treeOf(Subscription *subscription) const;
    // Runs the action on the next modal dialog of the type once it shows.
    template<typename Dialog>
    void onNextDialog(std::function<void(Dialog *)> act);

    HttpServer *m_server;
    // One page for all tests, made in initTestCase and deleted in cleanupTestCase, so its tabs and
    // check boxes carry over from test to test.
    Kv::AdBlockPage *m_page = nullptr;
    // Numbers the page loads; it only grows, so no path is used twice.
    int m_loads = 0;
};

void AdBlockPageTest::initTestCase()
{
    m_page = new Kv::AdBlockPage;
    m_page->resize(700, 500);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page));
}

void AdBlockPageTest::cleanupTestCase()
{
    delete m_page;
}

// Call this before the step that opens the dialog, because that step returns only when the dialog
// is closed. The timer keeps firing in the dialog's event loop and looks at the active modal
// widget every 10 ms; a widget of another type is passed over and the polling goes on.
template<typename Dialog>
void AdBlockPageTest::onNextDialog(std::function<void(Dialog *)> act)
{
    auto *timer = new QTimer(this);
    timer->setInterval(10);
    connect(timer, &QTimer::timeout, this, [timer, act] {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped before the action runs, so the action happens once even if it lets events
        // through. The timer is deleted later because this code runs inside its own timeout.
        timer->stop();
        timer->deleteLater();
        act(dialog);
    });
    timer->start();
}

// The first call serves /page1.html with an image at /image1.png on the given host, the second
// uses number 2, and so on. With fresh paths neither a cached image nor an earlier entry in the
// server's log can be taken for this request. A load that does not finish within 30 seconds also
// gives false.
bool AdBlockPageTest::imageRequested(const QString &host)
{
    const int n = ++m_loads;
    const QByteArray image = "/image" + QByteArray::number(n) + ".png";
    const QByteArray path = "/page" + QByteArray::number(n) + ".html";
    m_server->setRoute(path, QStringLiteral("<html><body><img src='http://%1:%2%3'></body></html>")
                                 .arg(host)
                                 .arg(m_server->port())
                                 .arg(QString::fromLatin1(image))
                                 .toUtf8());
    // The page uses the browser's own web profile, so its requests meet the same blocking as those
    // of the browser.
    QWebEnginePage page(Kv::Application::instance()->webProfile());
    QSignalSpy finished(&page, &QWebEnginePage::loadFinished);
    page.load(QUrl(QStringLiteral("http://www.test.example:%1%2").arg(m_server->port()).arg(QString::fromLatin1(path))));
    // The load ends only after the image was answered or blocked, so its
    // request is in the server's log by then.
    if (!waitForSignalCount(finished, 1, 30000))
        return false;
    return m_server->hasRequest(image);
}

// Finds an entry of the options menu by its exact text, or returns null. The callers use the
// result directly, so a renamed entry has to be renamed in the tests too.
QAction *AdBlockPageTest::action(const QString &text) const
{
    auto *menu = m_page->findChild<QMenu *>(QStringLiteral("adblock-options-menu"));
    for (QAction *entry : menu->actions()) {
        if (entry->text() == text)
            return entry;
    }
    return nullptr;
}

// Null when the subscription has no tab.
TreeWidget *AdBlockPageTest::treeOf(Subscription *subscription) const
{
    for (TreeWidget *tree : m_page->trees()) {
        if (tree->subscription() == subscription)
            return tree;
    }
    return nullptr;
}

void AdBlockPageTest::enablingBlocksAtOnce()
{
    Manager *manager = Manager::instance();
    auto *enable = m_page->findChild<QCheckBox *>(QStringLiteral("adblock-enabled"));
    QVERIFY(!enable->isChecked());
    QVERIFY(!manager->isEnabled());
    QVERIFY(m_page->trees().isEmpty());
    // Shows that the image loads while nothing blocks it; without this, a missing request later
    // would prove little.
    QVERIFY(imageRequested(QStringLiteral("ads.example")));

    enable->click();
    QVERIFY(manager->isEnabled());
    QCOMPARE(Kv::Settings().value(QStringLiteral("AdBlock-Settings/enabled")).toBool(), true);
    // No wait for the index here: switching on has to work for the very next page load.
    QVERIFY(!imageRequested(QStringLiteral("ads.example")));
    // No rule names this host, so images as such still get through.
    QVERIFY(imageRequested(QStringLiteral("img.example")));

    // A tab per list, the custom list last, filled right after.
    const QList<TreeWidget *> trees = m_page->trees();
    QCOMPARE(trees.size(), 2);
    QCOMPARE(trees.first()->subscription()->title(), QStringLiteral("Test List"));
    QCOMPARE(trees.last()->subscription(), manager->customList());
    // The rows are filled from the event loop after the tabs exist, so this has to wait.
    QVERIFY(waitFor([&] { return trees.first()->rulesModel()->isFilled(); }));
    QCOMPARE(m_page->currentTree(), trees.first());

    // Off and on again: the tabs stay and are not built twice.
    enable->click();
    QVERIFY(!manager->isEnabled());
    QVERIFY(imageRequested(QStringLiteral("ads.example")));
    // Compares pointers: the tabs must be the same widgets in the same order, not rebuilt equals.
    QCOMPARE(m_page->trees(), trees);
    enable->click();
    QCOMPARE(m_page->trees(), trees);
    QVERIFY(!imageRequested(QStringLiteral("ads.example")));
}

void AdBlockPageTest::customRuleBlocksAndSurvivesRestart()
{
    Manager *manager = Manager::instance();
    TreeWidget *tree = treeOf(manager->customList());
    QVERIFY(tree);
    QVERIFY(imageRequested(QStringLiteral("custom.example")));

    QSignalSpy indexed(manager->matcher(), &Matcher::indexUpdated);
    onNextDialog<QInputDialog>([](QInputDialog *dialog) {
        dialog->setTextValue(QStringLiteral("||custom.example^"));
        dialog->accept();
    });
    // Asks for the rule in a modal input dialog, which the handler above fills in. The list has
    // the rule as soon as this returns, while blocking starts only after the index update awaited
    // below.
    tree->addRule();
    QVERIFY(manager->customList()->containsFilter(QStringLiteral("||custom.example^")));
    QVERIFY(waitForSignalCount(indexed, 1));
    QVERIFY(!imageRequested(QStringLiteral("custom.example")));

    // A new manager over the same profile (the next run) has the rule and
    // blocks with it.
    Manager next;
    QVERIFY(next.customList());
    QVERIFY(next.customList()->containsFilter(QStringLiteral("||custom.example^")));
    // The same kind of request as imageRequested makes: an image of the blocked host wanted by a
    // page of another site. It goes straight to the new manager's matcher, without a page load.
    const Request request(QUrl(QStringLiteral("http://custom.example/a.png")),
                          QUrl(QStringLiteral("http://www.test.example/")),
                          QWebEngineUrlRequestInfo::ResourceTypeImage);
    const Rule *rule = next.matcher()->index()->matchRequest(request);
    QVERIFY(rule);
    QCOMPARE(rule->filter(), QStringLiteral("||custom.example^"));
}

void AdBlockPageTest::disabledRuleLetsRequestThrough()
{
    Manager *manager = Manager::instance();
    Subscription *list = manager->subscriptionByName(QStringLiteral("Test List"));
    TreeWidget *tree = treeOf(list);
    RulesModel *model = tree->rulesModel();
    QModelIndex ads;
    // Looks the rule up by its text and turns its position in the list into a model index, so the
    // test does not depend on where the row is shown.
    for (int position = 0; position < list->ruleCount(); ++position) {
        if (list->rule(position)->filter() == QLatin1String("||ads.example^"))
            ads = model->indexOfPosition(position);
    }
    QVERIFY(ads.isValid());

    QSignalSpy indexed(manager->matcher(), &Matcher::indexUpdated);
    // Sets the check state through the model, as a click on the row's check box would.
    QVERIFY(model->setData(ads, Qt::Unchecked, Qt::CheckStateRole));
    QVERIFY(waitForSignalCount(indexed, 1));
    QVERIFY(imageRequested(QStringLiteral("ads.example")));
    // A switched-off rule is remembered by its filter text.
    QVERIFY(manager->disabledRules().contains(QStringLiteral("||ads.example^")));

    QVERIFY(model->setData(ads, Qt::Checked, Qt::CheckStateRole));
    // The spy has counted since before the first change, so the second rebuild is signal number
    // two; waiting for one would return at once.
    QVERIFY(waitForSignalCount(indexed, 2));
    QVERIFY(!imageRequested(QStringLiteral("ads.example")));
}

void AdBlockPageTest::subscriptionThroughDialog()
{
    Manager *manager = Manager::instance();
    // A header line and a single rule, hence the rule count of 1 awaited below.
    m_server->setRoute("/loopback-list.txt", QByteArray("[Adblock Plus 2.0]\n||tracker.example^\n"));
    QVERIFY(imageRequested(QStringLiteral("tracker.example")));
    QSignalSpy indexed(manager->matcher(), &Matcher::indexUpdated);

    const QString address = m_server->url(QStringLiteral("/loopback-list.txt")).toString();
    onNextDialog<SubscriptionDialog>([address](SubscriptionDialog *dialog) {
        auto *presets = dialog->findChild<QComboBox *>();
        // The last preset leaves both fields empty for typing. It has to be chosen before the
        // texts are set, because choosing a preset overwrites them.
        presets->setCurrentIndex(presets->count() - 1);
        dialog->findChild<QLineEdit *>(QStringLiteral("adblock-subscription-title"))->setText(QStringLiteral("Loopback List"));
        dialog->findChild<QLineEdit *>(QStringLiteral("adblock-subscription-address"))->setText(address);
        dialog->accept();
    });
    action(QStringLiteral("Add Subscription"))->trigger();

    // The subscription exists as soon as the dialog is accepted; its rules come later, with the
    // download.
    Subscription *added = manager->subscriptionByName(QStringLiteral("Loopback List"));
    QVERIFY(added);
    // Its tab sits before the custom list's and is current.
    const QList<TreeWidget *> trees = m_page->trees();
    QCOMPARE(trees.size(), 3);
    QCOMPARE(trees.at(1)->subscription(), added);
    QCOMPARE(m_page->currentTree(), trees.at(1));

    // Waits for the download first and then for the index, since the rule blocks only once the
    // matcher has taken it in.
    QVERIFY(waitFor([&] { return added->ruleCount() == 1; }, 20000));
    QVERIFY(waitForSignalCount(indexed, 1));
    QVERIFY(!imageRequested(QStringLiteral("tracker.example")));
    QVERIFY(waitFor([&] {
        return trees.at(1)->rulesModel()->titleIndex().data().toString()
            == QStringLiteral("Loopback List (recently updated");
    }));
}

void AdBlockPageTest::optionsMenuFollowsTab()
{
    auto *tabs = m_page->findChild<QTabWidget *>(QStringLiteral("adblock-tabs"));
    auto *menu = m_page->findChild<QMenu *>(QStringLiteral("adblock-options-menu"));

    // The last tab is the custom list, whose rules can be edited but which cannot be removed.
    tabs->setCurrentIndex(tabs->count() - 1);
    // The entries are brought up to date when the menu is about to show. Sending the signal by
    // hand does that without opening the menu.
    emit menu->aboutToShow();
    QVERIFY(action(QStringLiteral("Add Rule"))->isEnabled());
    QVERIFY(action(QStringLiteral("Remove Rule"))->isEnabled());
    QVERIFY(!action(QStringLiteral("Remove Subscription"))->isEnabled());
    QVERIFY(action(QStringLiteral("Update Subscription"))->isEnabled());

    // Tab 1 is the loopback list, between the test list and the custom list. Its rules cannot be
    // edited by hand, but it can be removed.
    tabs->setCurrentIndex(1);
    emit menu->aboutToShow();
    QVERIFY(!action(QStringLiteral("Add Rule"))->isEnabled());
    QVERIFY(!action(QStringLiteral("Remove Rule"))->isEnabled());
    QVERIFY(action(QStringLiteral("Remove Subscription"))->isEnabled());

    // Removing the loopback list takes its tab and its blocking.
    Manager *manager = Manager::instance();
    QSignalSpy indexed(manager->matcher(), &Matcher::indexUpdated);
    action(QStringLiteral("Remove Subscription"))->trigger();
    QVERIFY(!manager->subscriptionByName(QStringLiteral("Loopback List")));
    QCOMPARE(m_page->trees().size(), 2);
    QVERIFY(waitForSignalCount(indexed, 1));
    // Also leaves the host unblocked and the tabs at two, as they were before the list was added.
    QVERIFY(imageRequested(QStringLiteral("tracker.example")));

    // A list the manager refuses (no title, no address) adds no tab.
    onNextDialog<SubscriptionDialog>([](SubscriptionDialog *dialog) {
        auto *presets = dialog->findChild<QComboBox *>();
        presets->setCurrentIndex(presets->count() - 1);
        dialog->accept();
    });
    action(QStringLiteral("Add Subscription"))->trigger();
    QCOMPARE(m_page->trees().size(), 2);
    // Still the test list and the custom list only.
    QCOMPARE(manager->subscriptions().size(), 2);
}

void AdBlockPageTest::searchFiltersRules()
{
    auto *search = m_page->findChild<QLineEdit *>(QStringLiteral("adblock-search"));
    TreeWidget *tree = m_page->trees().first();
    RulesModel *model = tree->rulesModel();
    // There must be several rows to begin with, or narrowing them to one would show nothing.
    QVERIFY(model->rowCount(model->titleIndex()) > 1);

    // Typed in capitals while the rule is in small letters: the search ignores case.
    QTest::keyClicks(search, QStringLiteral("ADS"));
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(model->rowCount(model->titleIndex()), 1);
    QCOMPARE(model->index(0, 0, model->titleIndex()).data().toString(), QStringLiteral("||ads.example^"));
    QVERIFY(tree->isExpanded(model->titleIndex()));
    // Emptying the field brings the hidden rows back.
    search->clear();
    QVERIFY(model->rowCount(model->titleIndex()) > 1);
}

void AdBlockPageTest::limitedEasyListKeptAtOnce()
{
    auto *limited = m_page->findChild<QCheckBox *>(QStringLiteral("adblock-limited-easylist"));
    QVERIFY(limited->isChecked());
    limited->click();
    // Both the manager and the stored setting change with the click; nothing saves the page in
    // between.
    QVERIFY(!Manager::instance()->useLimitedEasyList());
    QCOMPARE(Kv::Settings().value(QStringLiteral("AdBlock-Settings/useLimitedEasyList")).toBool(), false);
}

void AdBlockPageTest::subscriptionDialogPresets()
{
    SubscriptionDialog dialog;
    auto *presets = dialog.findChild<QComboBox *>();
    // Indexes 0 to 15 are ready-made lists; 16 is the empty entry for a list of one's own.
    QCOMPARE(presets->count(), 17);
    QCOMPARE(presets->currentText(), QStringLiteral("EasyList (English)"));
    QCOMPARE(dialog.title(), QStringLiteral("EasyList"));
    QCOMPARE(dialog.address(), Subscription::easyListUrl().toString());

    presets->setCurrentIndex(15);
    QCOMPARE(dialog.title(), QStringLiteral("Anti-Adblock Killer"));
    QVERIFY(QUrl(dialog.address()).isValid());
    presets->setCurrentIndex(16);
    QVERIFY(dialog.title().isEmpty() && dialog.address().isEmpty());
    dialog.findChild<QLineEdit *>(QStringLiteral("adblock-subscription-title"))->setText(QStringLiteral("typed"));
    // Going from the empty entry to a preset replaces the typed title.
    presets->setCurrentIndex(11);
    QCOMPARE(dialog.title(), QStringLiteral("EasyPrivacy"));

    // Every preset but the last has a web address and a title in one line.
    for (int i = 0; i < 16; ++i) {
        presets->setCurrentIndex(i);
        // The address is printed on failure, which tells which preset is at fault.
        QVERIFY2(QUrl(dialog.address()).scheme() == QLatin1String("https"), qPrintable(dialog.address()));
        QVERIFY(!dialog.title().isEmpty());
    }

    presets->setCurrentIndex(16);
    // exec() blocks until the dialog closes, so the click is queued first and runs as soon as the
    // dialog's event loop starts.
    QTimer::singleShot(0, &dialog, [&dialog] {
        dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    // The dialog accepts empty fields; turning such a list down is left to the manager, as
    // optionsMenuFollowsTab shows.
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(dialog.title().isEmpty());
    QTimer::singleShot(0, &dialog, [&dialog] {
        dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
}

// The profile and its ad-block files must be in place before the application is created, because
// the manager starts from them.
int main(int argc, char **argv)
{
    TestProfile profile;
    profile.apply();

    // A user who has one list and has never switched the ad blocker on; the
    // lists were updated lately, so no download is due.
    if (!writeAdBlockProfile(false,
            { { QStringLiteral("testlist.txt"),
                "Title: Test List\nUrl: http://127.0.0.1:9/list.txt\n[Adblock Plus 2.0]\n"
                "! Test rules\n||ads.example^\n##.hidden\n" } })) {
        return 1;
    }

    // Host names are mapped for the whole application from its start, so made-up names such as
    // ads.example lead to the server below.
    TestApplication app({}, TestApplication::MapHostsToLoopback);

    // Declared after the application and before the test, so it is destroyed before the one and
    // after the other.
    HttpServer server;
    if (!server.listen())
        return 1;
    AdBlockPageTest test(&server);
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_adblockpage.moc"
