/*
 * Drives the cookie manager window against the browser's live cookie jar and checks what the tree,
 * the details, the lists and the server's view of requests say. Cookies come in by two ways: pages
 * loaded from a local HTTP server, and direct calls to the cookie store. Both arrive
 * asynchronously, so the tests wait for tree rows, jar sizes or signal counts before they go on.
 * The server lives for the whole run, while the jar is reset and the tab made anew for each test.
 * Answers to modal dialogs are queued in a ModalDriver before the action that opens the dialog.
 */
#include "../web/webtestapp.h"
#include "cookietestdata.h"
#include "httpserver.h"
#include "modaldriver.h"

#include "addressbar/ellipselabel.h"
#include "app/settings.h"
#include "privacy/cookiemanager.h"
#include "utils/plaintext.h"
#include "web/tabbedwebview.h"
#include "web/webtab.h"
#include "window/mainmenu.h"
#include "window/tabwidget.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// "domain: name, name" per domain row, in tree order.
QStringList treeRows(QTreeWidget *tree)
{
    // Names and finished rows are both sorted, so a comparison does not depend on the order in
    // which cookies arrived. A server with cookies "visit" and "theme" gives "site.test: theme,
    // visit".
    QStringList rows;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *domain = tree->topLevelItem(i);
        QStringList names;
        for (int j = 0; j < domain->childCount(); ++j)
            names << domain->child(j)->text(1);
        names.sort();
        rows << domain->text(0) + QStringLiteral(": ") + names.join(QStringLiteral(", "));
    }
    rows.sort();
    return rows;
}

QTreeWidgetItem *domainRow(QTreeWidget *tree, const QString &domain)
{
    // Without the recursive flag only top-level rows are searched. Cookie rows carry a domain in
    // column 0 too and must not be taken for the domain row. The result is null when no row
    // matches exactly.
    const auto found = tree->findItems(domain, Qt::MatchExactly, 0);
    return found.isEmpty() ? nullptr : found.first();
}

QPushButton *button(QWidget *parent, const QString &text)
{
    // The text must match exactly, which lets the tests tell "Remove cookies" from "Remove cookie"
    // and so check which kind of row the window thinks is selected. With several buttons of the
    // same text the first one found wins.
    for (QPushButton *b : parent->findChildren<QPushButton *>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

QString detail(QWidget *manager, int row)
{
    // The value column of the details grid, in order: name, value, server,
    // path, secure, expiration.
    auto *details = manager->findChild<QFrame *>(QStringLiteral("cookie-details"));
    // Rows count from 0, so 0 is the name and 5 the expiration. Nothing is checked for null here:
    // the frame, its grid and the asked row have to exist.
    auto *grid = qobject_cast<QGridLayout *>(details->layout());
    QWidget *value = grid->itemAtPosition(row, 1)->widget();
    // An eliding label is asked for its original text, so the comparison does not hang on how much
    // of a long value fits the window.
    if (auto *elided = qobject_cast<Kv::EllipseLabel *>(value))
        return elided->originalText();
    return qobject_cast<QLabel *>(value)->text();
}

} // namespace

// The cookie manager over the running browser's jar: what pages store shows
// up grouped by server and goes away for good when removed; the lists and
// switches take effect when the window closes.
class CookieManagerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void pageCookiesShownAndRemoved();
    void blackListedSiteIsRefused();
    void rowsAndDetails();
    void removeAllAsksFirst();
    void filter();
    void listConflicts();
    void oneWindowAtATime();
    void serverColumnReadsWhole();

private:
    QUrl url(const QString &host, const QString &path) const
    {
        return QUrl(QStringLiteral("http://%1:%2%3").arg(host).arg(m_server.port()).arg(path));
    }
    QByteArray cookieHeaderOf(const QByteArray &path) const
    {
        // Searched from the newest request back, so a path loaded twice yields its latest headers.
        // A request without cookies gives an empty value, while a path that was never asked for
        // gives a marker text; a test expecting "no cookies" therefore fails if the page was not
        // requested at all.
        const auto requests = m_server.requests();
        for (auto it = requests.crbegin(); it != requests.crend(); ++it) {
            if (it->path == path)
                return it->headers.value("cookie");
        }
        return "<no request>";
    }

    HttpServer m_server;
    // Made by init() and deleted by cleanup(), so no test shares a tab with another.
    Kv::WebTab *m_tab = nullptr;
    // Turns null by itself when the window is destroyed. The tests wait for that to know that
    // closing is complete, and cleanup() may run after a test has already closed the window.
    QPointer<Kv::CookieManager> m_manager;
};

void CookieManagerTest::initTestCase()
{
    // QSignalSpy keeps signal arguments as QVariant, which needs the cookie type registered before
    // a spy records cookieAdded.
    qRegisterMetaType<QNetworkCookie>();
    QVERIFY(m_server.listen());
    HttpServer::Response setting;
    setting.body = "<html><title>set</title></html>";
    // Neither cookie has a Domain attribute, so both belong to the requesting host alone. One load
    // of "/set" stores two cookies, which is where the counts of 2 in the tests come from.
    setting.headers << qMakePair(QByteArray("Set-Cookie"), QByteArray("visit=1; Path=/"))
                    << qMakePair(QByteArray("Set-Cookie"), QByteArray("theme=dark; Path=/"));
    m_server.setRoute("/set", setting);
}

void CookieManagerTest::init()
{
    // The tests compare whole trees and exact jar sizes, so cookies left by an earlier test would
    // break them.
    QVERIFY(resetCookieJar());
    m_tab = new Kv::WebTab;
    m_tab->resize(800, 500);
    m_tab->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_tab));
}

void CookieManagerTest::cleanup()
{
    if (m_manager)
        m_manager->close();
    // Runs after a failed test too. The wait matters because showManager() hands back a window
    // that is still open, and the next test would then start with this one's state.
    QVERIFY(waitFor([this] { return m_manager.isNull(); }));
    delete m_tab;
    m_tab = nullptr;
}

void CookieManagerTest::pageCookiesShownAndRemoved()
{
    // Opened before the page is loaded, so the rows must come from the jar's reports while the
    // window is up and not from its first filling.
    m_manager = Kv::CookieManager::showManager();
    QTreeWidget *tree = m_manager->cookieTree();

    QVERIFY(loadAndWait(m_tab->webView(), url(QStringLiteral("site.test"), QStringLiteral("/set"))));
    QVERIFY(waitFor([&] { return treeRows(tree) == QStringList { "site.test: theme, visit" }; }));

    // The page sends them back...
    QVERIFY(loadAndWait(m_tab->webView(), url(QStringLiteral("site.test"), QStringLiteral("/echo1"))));
    // The order of the cookies in the header is not relied on, so each pair is looked for
    // separately.
    const QByteArray sent = cookieHeaderOf("/echo1");
    QVERIFY2(sent.contains("visit=1") && sent.contains("theme=dark"), sent.constData());

    // ...until the domain row is removed: no question, the rows go as the
    // store reports the removals, the domain row with its last cookie.
    tree->setCurrentItem(domainRow(tree, QStringLiteral("site.test")));
    // A domain row stands for several cookies, so the name field holds a placeholder and the
    // button reads in the plural.
    QCOMPARE(detail(m_manager, 0), QStringLiteral("<cookie not selected>"));
    QPushButton *remove = button(m_manager, QStringLiteral("Remove cookies"));
    QVERIFY(remove);
    remove->click();
    QVERIFY(waitFor([&] { return tree->topLevelItemCount() == 0; }));
    QVERIFY(cookieJar()->cookies().isEmpty());

    QVERIFY(loadAndWait(m_tab->webView(), url(QStringLiteral("site.test"), QStringLiteral("/echo2"))));
    // An empty header proves that the page was requested without cookies; the marker for a missing
    // request would not compare equal.
    QCOMPARE(cookieHeaderOf("/echo2"), QByteArray());
}

void CookieManagerTest::blackListedSiteIsRefused()
{
    // Stored before the site is listed.
    QVERIFY(loadAndWait(m_tab->webView(), url(QStringLiteral("www.black.test"), QStringLiteral("/set"))));
    // Both cookies must be in the jar before the site is listed. Otherwise the empty header for
    // "/echo3" would only show that there was nothing to send.
    QVERIFY(waitFor([this] { return cookieJar()->cookies().size() == 2; }));

    m_manager = Kv::CookieManager::showManager();
    m_manager->addBlackList(QStringLiteral("Black.test"));
    QCOMPARE(m_manager->blackList()->count(), 1);
    // Escape closes and writes the lists like the Close buttons.
    QTest::keyClick(m_manager, Qt::Key_Escape);
    QVERIFY(waitFor([this] { return m_manager.isNull(); }));

    Kv::Settings settings;
    QCOMPARE(settings.value(QStringLiteral("Cookie-Settings/blackList")).toStringList(),
             QStringList { "Black.test" });
    // Cookies are still allowed in general, so the refusals below come from the list and not from
    // the main switch.
    QCOMPARE(settings.value(QStringLiteral("Cookie-Settings/allowCookies")).toBool(), true);

    // From now on the site's cookies are neither sent nor taken; others are.
    QVERIFY(loadAndWait(m_tab->webView(), url(QStringLiteral("www.black.test"), QStringLiteral("/echo3"))));
    QCOMPARE(cookieHeaderOf("/echo3"), QByteArray());
    // Created only now, so that the two cookies stored before the listing are not counted.
    QSignalSpy added(cookieJar(), &Kv::CookieJar::cookieAdded);
    QVERIFY(loadAndWait(m_tab->webView(), url(QStringLiteral("www.black.test"), QStringLiteral("/set"))));
    QVERIFY(loadAndWait(m_tab->webView(), url(QStringLiteral("white.test"), QStringLiteral("/set"))));
    // The allowed site is loaded last and its two cookies mark the end of the wait. The loop then
    // looks at all recorded signals, so a cookie taken from the listed site would show up by its
    // domain.
    QVERIFY(waitForSignalCount(added, 2));
    for (const QList<QVariant> &args : added)
        QCOMPARE(args.at(0).value<QNetworkCookie>().domain(), QStringLiteral("white.test"));
}

// A host-only cookie and a domain cookie of the same server share one row;
// the details show each cookie's own domain, and texts from sites stay text.
void CookieManagerTest::rowsAndDetails()
{
    // The spy has to exist before the cookies are set, or their signals could be missed and the
    // wait below would run out.
    QSignalSpy added(cookieJar(), &Kv::CookieJar::cookieAdded);
    // A cookie without a domain attribute belongs to its host alone.
    cookieStore()->setCookie(
        makeCookie("host", QString(), "<b>bold</b>"), QUrl(QStringLiteral("http://example.com/")));
    cookieStore()->setCookie(makeCookie("dom", QStringLiteral(".example.com")));
    QVERIFY(waitForSignalCount(added, 2));

    m_manager = Kv::CookieManager::showManager();
    QTreeWidget *tree = m_manager->cookieTree();
    // The leading dot is dropped for grouping: ".example.com" and "example.com" both end up under
    // "example.com".
    QCOMPARE(treeRows(tree), QStringList { "example.com: dom, host" });
    QTreeWidgetItem *domain = domainRow(tree, QStringLiteral("example.com"));
    for (int i = 0; i < domain->childCount(); ++i)
        QCOMPARE(domain->child(i)->text(0), QStringLiteral(".example.com"));

    for (int i = 0; i < domain->childCount(); ++i) {
        QTreeWidgetItem *row = domain->child(i);
        tree->setCurrentItem(row);
        // The order of the two rows is not assumed. The expected texts are chosen by cookie name:
        // "host" shows "example.com" and the markup, "dom" shows ".example.com" and the value "1".
        const bool host = row->text(1) == QLatin1String("host");
        QCOMPARE(detail(m_manager, 2), host ? QStringLiteral("example.com") : QStringLiteral(".example.com"));
        QCOMPARE(detail(m_manager, 1), host ? QStringLiteral("<b>bold</b>") : QStringLiteral("1"));
        QCOMPARE(detail(m_manager, 4), QStringLiteral("All connections"));
        QCOMPARE(detail(m_manager, 5), QStringLiteral("Session cookie"));
        QVERIFY(button(m_manager, QStringLiteral("Remove cookie")));
    }
    // A QLabel left to detect the format itself would render "<b>bold</b>" as bold text, so labels
    // that hold the value must be fixed to plain text.
    for (QLabel *label : m_manager->findChildren<QLabel *>()) {
        if (label->text().contains(QLatin1String("bold")))
            QCOMPARE(label->textFormat(), Qt::PlainText);
    }

    // Removing one cookie keeps the domain row for the other.
    tree->setCurrentItem(domain->child(0));
    button(m_manager, QStringLiteral("Remove cookie"))->click();
    // The row goes once the removal is reported, hence the wait. The domain pointer stays usable
    // because the other cookie keeps its row alive.
    QVERIFY(waitFor([&] { return domain->childCount() == 1; }));
    QCOMPARE(tree->topLevelItemCount(), 1);
}

void CookieManagerTest::removeAllAsksFirst()
{
    QSignalSpy added(cookieJar(), &Kv::CookieJar::cookieAdded);
    cookieStore()->setCookie(makeCookie("a", QStringLiteral(".one.test")));
    cookieStore()->setCookie(makeCookie("b", QStringLiteral(".two.test")));
    QVERIFY(waitForSignalCount(added, 2));
    m_manager = Kv::CookieManager::showManager();
    QTreeWidget *tree = m_manager->cookieTree();

    ModalDriver driver;
    // Has to be queued before the click, since the click returns only after the message box has
    // been answered.
    driver.expect("QMessageBox", ModalDriver::press(QMessageBox::No));
    button(m_manager, QStringLiteral("Remove all cookies"))->click();
    QVERIFY(driver.done());
    QCOMPARE(driver.log, QStringList { "box:Confirmation:Are you sure you want to delete all cookies on your computer?" });
    QCOMPARE(tree->topLevelItemCount(), 2);
    QCOMPARE(cookieJar()->cookies().size(), 2);

    driver.clear();
    driver.expect("QMessageBox", ModalDriver::press(QMessageBox::Yes));
    button(m_manager, QStringLiteral("Remove all cookies"))->click();
    QVERIFY(driver.done());
    // The tree is emptied at once, while the jar follows when the store has removed the cookies.
    // The same check after the wait makes sure that those late reports bring no row back.
    QCOMPARE(tree->topLevelItemCount(), 0);
    QVERIFY(waitFor([this] { return cookieJar()->cookies().isEmpty(); }));
    QCOMPARE(tree->topLevelItemCount(), 0);
}

void CookieManagerTest::filter()
{
    QSignalSpy added(cookieJar(), &Kv::CookieJar::cookieAdded);
    cookieStore()->setCookie(makeCookie("a", QStringLiteral(".example.com")));
    cookieStore()->setCookie(makeCookie("b", QStringLiteral(".shop.example.org")));
    cookieStore()->setCookie(makeCookie("c", QStringLiteral(".other.test")));
    QVERIFY(waitForSignalCount(added, 3));
    m_manager = Kv::CookieManager::showManager();
    QTreeWidget *tree = m_manager->cookieTree();
    // Takes the first line edit found in the window, which has to be the search field.
    auto *search = m_manager->findChild<QLineEdit *>();

    // Filtering hides domain rows and does not take them out, so the item count stays at 3 and
    // only the visible ones tell the result.
    const auto shown = [tree] {
        QStringList list;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            if (!tree->topLevelItem(i)->isHidden())
                list << tree->topLevelItem(i)->text(0);
        }
        list.sort();
        return list;
    };
    // Hidden rows are checked as well: a search expands the whole tree, also the domains it
    // filters out, and clearing it folds all of them again.
    const auto allExpanded = [tree](bool expanded) {
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            if (tree->topLevelItem(i)->isExpanded() != expanded)
                return false;
        }
        return true;
    };

    search->setText(QStringLiteral("EXAMPLE"));
    QCOMPARE(shown(), (QStringList { "example.com", "shop.example.org" }));
    QVERIFY(allExpanded(true));
    // The domain row reads "example.com" without a dot, yet the dotted form has to find it.
    // "shop.example.org" matched the looser text before and drops out now.
    search->setText(QStringLiteral(".example.com"));
    QCOMPARE(shown(), QStringList { "example.com" });
    search->clear();
    QCOMPARE(shown().size(), 3);
    QVERIFY(allExpanded(false));
}

void CookieManagerTest::listConflicts()
{
    m_manager = Kv::CookieManager::showManager();
    // Put straight into the list widget, past the checks that adding through the window makes.
    m_manager->whiteList()->addItem(QStringLiteral("example.com"));

    ModalDriver driver;
    driver.expect("QMessageBox", ModalDriver::press(QMessageBox::Ok));
    m_manager->addBlackList(QStringLiteral("EXAMPLE.com"));
    QVERIFY(waitFor([&] { return driver.done(); }));
    // The server name is shown as text.
    QCOMPARE(driver.log, QStringList { "box:Already whitelisted!:" + Kv::PlainText::toRichText(
                                           "The server \"EXAMPLE.com\" is already in "
                                           "whitelist, please remove it first.") });
    QCOMPARE(m_manager->blackList()->count(), 0);

    // Already listed in another case: nothing added, nothing asked.
    driver.clear();
    driver.expect("QInputDialog", ModalDriver::type({ QStringLiteral("EXAMPLE.com") }));
    button(m_manager, QStringLiteral("Add"))->click();
    QVERIFY(driver.done());
    QCOMPARE(m_manager->whiteList()->count(), 1);

    // Delete removes the focused list's current entry.
    m_manager->whiteList()->setCurrentRow(0);
    m_manager->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_manager));
    // A widget gets keyboard focus only in an active window, so the window is activated and waited
    // for first.
    m_manager->whiteList()->setFocus();
    QVERIFY(waitFor([this] { return m_manager->whiteList()->hasFocus(); }));
    QTest::keyClick(m_manager->whiteList(), Qt::Key_Delete);
    QCOMPARE(m_manager->whiteList()->count(), 0);
}

// Two windows would each write their own copy of the lists on closing.
void CookieManagerTest::oneWindowAtATime()
{
    // The menu's entry opens it, and brings the same window up again.
    QVERIFY(waitFor([] { return Kv::MainMenu::applicationMenu() != nullptr; }));
    QAction *entry = Kv::MainMenu::applicationMenu()->action(QStringLiteral("ShowCookiesManager"));
    QVERIFY(entry);
    entry->trigger();
    // Triggering the action returns no window, so it is looked up among the application's
    // top-level widgets.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *manager = qobject_cast<Kv::CookieManager *>(widget))
            m_manager = manager;
    }
    QVERIFY(m_manager);
    QVERIFY(m_manager->isVisible());
    entry->trigger();
    QCOMPARE(Kv::CookieManager::showManager(), m_manager.data());
    m_manager->close();
    QVERIFY(waitFor([this] { return m_manager.isNull(); }));
    // With the first window destroyed, the next call must make a new one and not hand out a stale
    // pointer. cleanup() closes it.
    m_manager = Kv::CookieManager::showManager();
    QVERIFY(m_manager);
}

// The servers in the tree show whole, a cookie row under its open domain
// row included.
void CookieManagerTest::serverColumnReadsWhole()
{
    m_manager = Kv::CookieManager::showManager();
    QTreeWidget *tree = m_manager->cookieTree();
    QVERIFY(loadAndWait(
        m_tab->webView(), url(QStringLiteral("127.0.0.1"), QStringLiteral("/set"))));
    QVERIFY(waitFor([&] { return treeRows(tree) == QStringList { "127.0.0.1: theme, visit" }; }));
    QVERIFY(QTest::qWaitForWindowExposed(m_manager));
    // The size hint covers only rows that are laid out and in sight, so the cookie rows, which are
    // indented and need more room, have to be unfolded before measuring.
    tree->expandAll();
    // Public on the base class: the width the rows in sight need.
    QVERIFY(static_cast<QAbstractItemView *>(tree)->sizeHintForColumn(0) <= tree->columnWidth(0));
    // The column keeps its width of 220; the texts must fit into that and not get their room by
    // widening the column.
    QCOMPARE(tree->columnWidth(0), 220);
}

KV_WEB_TEST_MAIN(CookieManagerTest)
#include "tst_cookiemanager.moc"
