/*
 * Drives a real web tab against a loopback HTTP server and checks what ends up in the login
 * tables, in the page's fields and in the offer bar. A fresh tab and empty plain tables are set up
 * before each test, while the server and its routes serve the whole run. A typical test loads a
 * page, waits until the page can report forms, submits one, waits for a bar and presses one of its
 * buttons. Page state is read back through script and stored state through SQL, so both ends of
 * the round trip are compared.
 */
#include "logintestdata.h"
#include "../web/webtestapp.h"
#include "httpserver.h"
#include "modaldriver.h"

#include "addressbar/addressbar.h"
#include "app/settings.h"
#include "app/sqldatabase.h"
#include "network/networkmanager.h"
#include "privacy/autofill.h"
#include "privacy/autofillicon.h"
#include "privacy/autofillnotification.h"
#include "privacy/autofillwidget.h"
#include "privacy/databaseencryptedpasswordbackend.h"
#include "privacy/passwordmanager.h"
#include "web/tabbedwebview.h"
#include "web/webtab.h"

#include <QAuthenticator>
#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>

using Kv::PasswordEntry;

namespace {

// submit() and fieldValue() find the fields by the names user and pass, and stored data such as
// user=alice&pass=s3cret repeats them in this order. The form posts to /welcome, so a submit
// causes the page load that submit() waits for.
const char s_loginPage[] = "<html><head><title>Login</title></head><body>"
                           "<form method='post' action='/welcome'>"
                           "<input type='text' name='user'>"
                           "<input type='password' name='pass'>"
                           "<input type='submit' id='go'></form></body></html>";

// Turns each result row into one string, its columns joined by '|', so a whole query can be
// compared with a QStringList. A query without rows gives an empty list, so callers that take
// first() need a row to be there.
QStringList rows(const QString &sql)
{
    QStringList list;
    QSqlQuery query = runQuery(sql);
    while (query.next()) {
        QStringList fields;
        for (int i = 0; i < query.record().count(); ++i)
            fields << query.value(i).toString();
        list << fields.join(QLatin1Char('|'));
    }
    return list;
}

} // namespace

// Logins in the running browser, as a new user meets them: a login form on
// a page served from loopback is submitted, remembered and filled again, the
// bar offers an update for a new password, and the encrypted store with its
// master password keeps every login. Around it, what a page must not be able
// to do: speak for another site, or run script through stored form data.
class AutoFillPageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void rememberAndFill();
    void updateOfferForANewPassword();
    void neverForThisSite();
    void captureRules();
    void onlyThePagesOwnSiteIsTaken();
    void storedDataNeverBecomesScript();
    void notFilledIntoPagesOthersCanRead();
    void keyIconFillsTheChosenLogin();
    void masterPasswordKeepsEveryLogin();
    void siteLoginDialogUsesStoredLogins();
    void barFitsNarrowTab_data();
    void barFitsNarrowTab();

private:
    // The port is that of the listening server, so the address is right only after initTestCase().
    // Another host, such as login.test, makes it another site while port and path still lead to
    // the same route.
    QUrl url(const QString &path, const QString &host = QStringLiteral("127.0.0.1")) const
    {
        return QUrl(QStringLiteral("http://%1:%2%3").arg(host).arg(m_server.port()).arg(path));
    }
    // The server value of a login saved from these pages: host and port. The exceptions table
    // holds the bare host instead, as neverForThisSite() shows.
    QString hostKey() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.port()); }
    Kv::TabbedWebView *view() const { return m_tab->webView(); }
    Kv::AutoFill *autoFill() const { return Kv::Application::instance()->autoFill(); }

    // Types into the login form and submits it with its button.
    void submit(const QString &user, const QString &password);
    // Reads the current value of the first field with this name, not its HTML attribute. The name
    // goes unquoted into the selector, so it has to be a plain identifier.
    QString fieldValue(const QString &name)
    {
        return evaluate(
            view(), QStringLiteral("document.querySelector('[name=%1]').value").arg(name))
            .toString();
    }
    // Polls until the page has external.autoFill. Tests wait for this before they submit or call
    // it, since a finished load alone is not taken as proof that the page can already report a
    // form.
    bool waitForExternal()
    {
        return waitFor([this] {
            return evaluate(view(), QStringLiteral("typeof external.autoFill")).toString()
                == QLatin1String("object");
        });
    }
    QList<Kv::AutoFillNotification *> visibleBars() const;
    static QString textOf(Kv::AutoFillNotification *bar);
    static QPushButton *button(QWidget *bar, const QString &text);

    // Lives as long as the test object, so the port, and with it the stored site key, stays the
    // same from test to test.
    HttpServer m_server;
    // Owned by hand: made in init(), deleted in cleanup() and null in between. Pointers to its
    // view or bars must not be carried from one test into the next.
    Kv::WebTab *m_tab = nullptr;
};

void AutoFillPageTest::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.setRoute("/login", s_loginPage);
    m_server.setRoute("/welcome", "<html><body>welcome</body></html>");
    // Two fixed forms and a function that adds a third: addForm(false) puts it directly under the
    // html element, addForm(true) inside the body. The submit listener cancels every submit, so
    // the page stays and one load serves several steps.
    m_server.setRoute("/forms",
        "<html><body><form id='nopass'><input type='text' name='user'>"
        "<input type='password' name='pass'><input type='submit' id='gonopass'></form>"
        "<form id='change'><input type='text' name='user'><input type='password' name='old'>"
        "<input type='password' name='new'><input type='submit' id='gochange'></form>"
        "<script>function addForm(deep) {"
        "  var f = document.createElement('form'); f.id = 'late';"
        "  f.innerHTML = \"<input type='email' name='mail'><input type='password' name='pw'>"
        "<input type='submit' id='golate'>\";"
        "  (deep ? document.body : document.documentElement).appendChild(f); }"
        "document.addEventListener('submit', function(e) { e.preventDefault(); });</script>"
        "</body></html>");
}

void AutoFillPageTest::init()
{
    // Row counts and first() in the tests count on seeing their own rows alone. The encrypted
    // table is not emptied here; the test that fills it ends with it empty.
    runQuery(QStringLiteral("DELETE FROM autofill"));
    runQuery(QStringLiteral("DELETE FROM autofill_exceptions"));
    m_tab = new Kv::WebTab;
    m_tab->resize(900, 600);
    // The tab has to be shown, because a child of a hidden window answers false to isVisible() and
    // the checks on bars and buttons would fail.
    m_tab->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_tab));
}

void AutoFillPageTest::cleanup()
{
    // Bars are children of the tab, so those a test leaves open go with it.
    delete m_tab;
    m_tab = nullptr;
}

// Needs the login page loaded and waitForExternal() passed, and returns once the next page has
// loaded. The values are pasted between single quotes, so they must hold no quote, backslash or
// line break. A failed QVERIFY leaves only this helper; the calling test runs on, though it is
// marked as failed.
void AutoFillPageTest::submit(const QString &user, const QString &password)
{
    // The spy has to exist before the click, or a quick load could finish unseen.
    QSignalSpy finished(view(), &QWebEngineView::loadFinished);
    // The button is clicked because that fires the form's submit event; calling submit() on the
    // form from script would not.
    evaluate(view(),
        QStringLiteral("document.querySelector('[name=user]').value = %1;"
                       "document.querySelector('[name=pass]').value = %2;"
                       "document.getElementById('go').click();")
            .arg(QStringLiteral("'%1'").arg(user), QStringLiteral("'%1'").arg(password)));
    QVERIFY(waitForSignalCount(finished, 1));
}

// A dismissed bar may still exist as a hidden child, so only the visible ones are returned. The
// search is done anew at each call, which lets waitFor() poll it.
QList<Kv::AutoFillNotification *> AutoFillPageTest::visibleBars() const
{
    QList<Kv::AutoFillNotification *> bars;
    for (Kv::AutoFillNotification *bar : m_tab->findChildren<Kv::AutoFillNotification *>()) {
        if (bar->isVisible())
            bars << bar;
    }
    return bars;
}

// Finds the question by the words both kinds of offer begin with. The text comes back as rich
// text, so the tests see the <b> tags and escaped characters as written. A bar without a question
// gives an empty string.
QString AutoFillPageTest::textOf(Kv::AutoFillNotification *bar)
{
    for (QLabel *label : bar->findChildren<QLabel *>()) {
        if (label->text().startsWith(QLatin1String("Do you want")))
            return label->text();
    }
    return QString();
}

// Matches the whole text and finds hidden buttons too, which lets tests check that a button exists
// but is not shown. It returns null when nothing matches, and most callers use the result
// unchecked.
QPushButton *AutoFillPageTest::button(QWidget *bar, const QString &text)
{
    for (QPushButton *b : bar->findChildren<QPushButton *>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

void AutoFillPageTest::rememberAndFill()
{
    QVERIFY(loadAndWait(view(), url("/login")));
    QVERIFY(waitForExternal());
    submit("alice", "s3cret");

    // The offer may come some time after the next page has loaded, so it is polled for.
    QVERIFY(waitFor([this] { return visibleBars().size() == 1; }));
    Kv::AutoFillNotification *bar = visibleBars().first();
    QCOMPARE(textOf(bar),
        QStringLiteral(
            "Do you want Kelvra to remember the password for <b>alice</b> on 127.0.0.1?"));
    // One bar holds the buttons of both offers and shows those that fit. For a new login Update
    // exists but stays hidden.
    QVERIFY(!button(bar, "Update")->isVisible());
    QVERIFY(button(bar, "Never For This Site")->isVisible());
    QVERIFY(button(bar, "Not Now")->isVisible());
    // The click does its work before it returns: the bar is hidden and the row is stored, so both
    // are checked without waiting.
    button(bar, "Remember")->click();
    QVERIFY(!bar->isVisible());

    // The data is cast to text to make it comparable. It holds the form's fields in page order,
    // next to the separate user name and password columns.
    QCOMPARE(rows("SELECT server, username, password, CAST(data AS TEXT) FROM autofill"),
        QStringList { hostKey() + "|alice|s3cret|user=alice&pass=s3cret" });

    // Back on the form: it is filled.
    QVERIFY(loadAndWait(view(), url("/login")));
    // Filling may come after the load has finished, so the password is polled for. By the time it
    // shows, the user name has to be there as well.
    QVERIFY(waitFor([this] { return fieldValue("pass") == QLatin1String("s3cret"); }));
    QCOMPARE(fieldValue("user"), QStringLiteral("alice"));

    // The same login again: nothing to ask, only its use is noted.
    runQuery(QStringLiteral("UPDATE autofill SET last_used = 1"));
    QVERIFY(waitForExternal());
    submit("alice", "s3cret");
    // last_used was set to 1, so a current time is larger. Waiting for it first also proves that
    // the submit has been handled; the empty bar list below then means that nothing was offered,
    // not that the offer is late.
    QVERIFY(waitFor([&] { return rows("SELECT last_used FROM autofill").first().toLongLong() > 1; }));
    QVERIFY(visibleBars().isEmpty());
}

void AutoFillPageTest::updateOfferForANewPassword()
{
    // The braces give user name, password and encoded form data, in that order. Two logins on one
    // site let the test see that an update touches the right one.
    autoFill()->addEntry(url("/login"), Kv::PageFormData { "bob", "old", "user=bob&pass=old" });
    autoFill()->addEntry(url("/login"), Kv::PageFormData { "carol", "c", "user=carol&pass=c" });
    // The id is kept to show that the update changes bob's row in place; deleting and inserting
    // would give the row another id.
    const QString bobId = rows("SELECT id FROM autofill WHERE username='bob'").first();

    QVERIFY(loadAndWait(view(), url("/login")));
    QVERIFY(waitForExternal());
    // The space shows the two forms of the value: the password column gets "new pass" as typed,
    // the data gets pass=new%20pass.
    submit("bob", "new pass");

    QVERIFY(waitFor([this] { return visibleBars().size() == 1; }));
    Kv::AutoFillNotification *bar = visibleBars().first();
    QCOMPARE(
        textOf(bar), QStringLiteral("Do you want Kelvra to update saved password for <b>bob</b>?"));
    QVERIFY(!button(bar, "Remember")->isVisible());
    QVERIFY(!button(bar, "Never For This Site")->isVisible());
    button(bar, "Update")->click();

    QCOMPARE(rows("SELECT id, password, CAST(data AS TEXT) FROM autofill WHERE username='bob'"),
        QStringList { bobId + "|new pass|user=bob&pass=new%20pass" });
    QCOMPARE(rows("SELECT password FROM autofill WHERE username='carol'"), QStringList { "c" });

    // A user name the site does not have yet is a new login, not an update.
    QVERIFY(loadAndWait(view(), url("/login")));
    QVERIFY(waitForExternal());
    submit("dave", "d");
    QVERIFY(waitFor([this] { return visibleBars().size() == 1; }));
    QVERIFY(textOf(visibleBars().first()).contains("remember the password for <b>dave</b>"));
    // Not Now stores nothing, so the table keeps its two rows, bob and carol.
    button(visibleBars().first(), "Not Now")->click();
    QCOMPARE(rowCount("autofill"), 2);
}

void AutoFillPageTest::neverForThisSite()
{
    QVERIFY(loadAndWait(view(), url("/login")));
    QVERIFY(waitForExternal());
    submit("erin", "e");
    QVERIFY(waitFor([this] { return visibleBars().size() == 1; }));
    button(visibleBars().first(), "Never For This Site")->click();
    QCOMPARE(rows("SELECT server FROM autofill_exceptions"), QStringList { "127.0.0.1" });

    // Every port of the host is excepted: nothing is offered or filled.
    autoFill()->addEntry(url("/login"), Kv::PageFormData { "erin", "e", "user=erin&pass=e" });
    // An exception hides logins without deleting them: isStored() says no, yet getFormData() still
    // returns the one entry added directly.
    QVERIFY(!autoFill()->isStored(url("/login")));
    QCOMPARE(autoFill()->getFormData(url("/login")).size(), 1);
    QVERIFY(loadAndWait(view(), url("/login")));
    QVERIFY(waitForExternal());
    QVERIFY(fieldValue("pass").isEmpty());
    submit("frank", "f");
    // There is no signal for an offer that does not come, so a late bar gets a fixed time to show
    // up.
    QTest::qWait(300);
    QVERIFY(visibleBars().isEmpty());
}

void AutoFillPageTest::captureRules()
{
    QVERIFY(loadAndWait(view(), url("/forms")));
    QVERIFY(waitForExternal());

    // No password typed: nothing is reported.
    evaluate(view(),
        "document.querySelector('#nopass [name=user]').value = 'x';"
        "document.getElementById('gonopass').click();");
    // Old and new password: the first one given is the password, both are data.
    evaluate(view(),
        "document.querySelector('#change [name=user]').value = 'gina';"
        "document.querySelector('#change [name=new]').value = 'n&w=1';"
        "document.getElementById('gochange').click();");
    // Two forms were submitted but one bar is expected, as the form without a password does not
    // count.
    QVERIFY(waitFor([this] { return visibleBars().size() == 1; }));
    button(visibleBars().first(), "Remember")->click();
    // The empty old field is passed over when the password is picked, but stays in the data as
    // old=. There the & and = inside n&w=1 become %26 and %3D, so they cannot be taken for
    // separators; the password column keeps them as typed.
    QCOMPARE(rows("SELECT username, password, CAST(data AS TEXT) FROM autofill"),
        QStringList { "gina|n&w=1|user=gina&old=&new=n%26w%3D1" });

    // A form added under the document element later is watched too, and an
    // e-mail field names the user when there is no text field.
    // The page's observer hears of the form once the adding script is done.
    evaluate(view(), "addForm(false);");
    evaluate(view(),
        "document.querySelector('#late [name=mail]').value = 'h@x';"
        "document.querySelector('#late [name=pw]').value = 'hp';"
        "document.getElementById('golate').click();");
    QVERIFY(waitFor([this] { return visibleBars().size() == 1; }));
    QVERIFY(textOf(visibleBars().first()).contains("for <b>h@x</b>"));
    // Closing this bar leaves none open, which the check for an empty list at the end of the test
    // needs.
    button(visibleBars().first(), "Not Now")->click();

    // One added deeper in the document is not.
    evaluate(view(), "document.getElementById('late').remove(); addForm(true);");
    // The first added form had to be removed before this one came: with two elements of the id
    // late, these lookups would find the earlier one, which is watched.
    evaluate(view(),
        "document.querySelector('#late [name=pw]').value = 'ip';"
        "document.getElementById('golate').click();");
    QTest::qWait(500);
    QVERIFY(visibleBars().isEmpty());
}

void AutoFillPageTest::onlyThePagesOwnSiteIsTaken()
{
    QVERIFY(loadAndWait(view(), url("/login")));
    QVERIFY(waitForExternal());

    // Page script speaking for another site, or another port, is not heard.
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression("was ignored: it is not the page's site"));
    // One expectation is used up by one message, so two refused calls need two. An expected
    // warning that does not come fails the test.
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression("was ignored: it is not the page's site"));
    // The second address differs from the page's in its port alone, the server's port plus one, so
    // the port counts as part of the site.
    evaluate(view(),
        QStringLiteral("external.autoFill.formSubmitted('https://bank.example/', 'mallory', 'x', "
                       "'user=mallory');"
                       "external.autoFill.formSubmitted('http://127.0.0.1:%1/', 'mallory', 'x', "
                       "'user=mallory');")
            .arg(m_server.port() + 1));
    // Its own site is.
    evaluate(view(),
        QStringLiteral(
            "external.autoFill.formSubmitted(location.href, 'own', 'o', 'user=own&pass=o');"));
    // The accepted call was made last, so a single bar, naming own, shows that the two earlier
    // calls led to no offer.
    QVERIFY(waitFor([this] { return visibleBars().size() == 1; }));
    QVERIFY(textOf(visibleBars().first()).contains("<b>own</b>"));

    // The user name of a page is shown as text, never as markup.
    evaluate(view(),
        QStringLiteral(
            "external.autoFill.formSubmitted(location.href, '<i>x</i>', 'o', 'user=x');"));
    // The first bar was left open, so the new one makes two and is the last in the list.
    QVERIFY(waitFor([this] { return visibleBars().size() == 2; }));
    // The name <i>x</i> arrives as &lt;i&gt;x&lt;/i&gt;, while the <b> around it is the bar's own
    // markup and stays.
    QVERIFY(textOf(visibleBars().last()).contains("for <b>&lt;i&gt;x&lt;/i&gt;</b>"));
    // Offers alone write nothing; a row comes only from pressing a button.
    QCOMPARE(rowCount("autofill"), 0);
}

void AutoFillPageTest::storedDataNeverBecomesScript()
{
    // Form data as a page could plant it: quotes, a backslash and a line
    // break that would end a string spliced into the fill script.
    const QByteArray data = "user=it's&pass=a\\'+(window.hacked++)+'\n'+(window.hacked++)+'";
    // The data goes in without percent encoding, so its quotes and line break reach the filling
    // code as they are. The plus signs come back as plus signs below, so they are not read as
    // spaces.
    autoFill()->addEntry(url("/login"), Kv::PageFormData { "it's", "p", data });

    QVERIFY(loadAndWait(view(), url("/login")));
    QVERIFY(waitFor([this] { return fieldValue("user") == QLatin1String("it's"); }));
    // A password field drops line breaks from its value.
    QCOMPARE(fieldValue("pass"), QStringLiteral("a\\'+(window.hacked++)+''+(window.hacked++)+'"));
    // Script worlds have separate globals, so the counter is looked for in the application world.
    // Had an increment run there, it would have left NaN, whose type is number, not undefined.
    QCOMPARE(
        evaluate(view(), "typeof window.hacked", QWebEngineScript::ApplicationWorld).toString(),
        QStringLiteral("undefined"));
}

void AutoFillPageTest::notFilledIntoPagesOthersCanRead()
{
    // Plain http to a host that is not loopback: the case in which a stored login is not filled by
    // itself.
    const QUrl plainHttp = url("/login", QStringLiteral("login.test"));
    autoFill()->addEntry(plainHttp, Kv::PageFormData { "ivan", "i", "user=ivan&pass=i" });

    QVERIFY(loadAndWait(view(), plainHttp));
    QVERIFY(waitForExternal());
    QVERIFY(fieldValue("pass").isEmpty());
    // The logins are still there for the key icon to offer.
    QCOMPARE(autoFill()->completePage(view()->page(), plainHttp).size(), 1);

    // The address bar's key icon offers them; choosing one fills it in.
    Kv::AddressBar *addressBar = m_tab->addressBar();
    QVERIFY(addressBar);
    auto *icon = addressBar->findChild<Kv::AutoFillIcon *>();
    QVERIFY(icon);
    QVERIFY(waitFor([icon] { return icon->isVisible(); }));
    QTest::mouseClick(icon, Qt::LeftButton);
    // The popup becomes a child of the icon when it opens, so it can be looked up only after the
    // click.
    auto *popup = icon->findChild<Kv::AutoFillWidget *>();
    QVERIFY(popup);
    QPushButton *ivan = button(popup, QStringLiteral("ivan"));
    QVERIFY(ivan);
    ivan->click();
    // The same page that was not filled on loading is filled now, because the user picked the
    // login.
    QVERIFY(waitFor([this] { return fieldValue("pass") == QLatin1String("i"); }));

    // A site without logins shows no key.
    QVERIFY(loadAndWait(view(), url("/login", QStringLiteral("other.test"))));
    // The icon belongs to the address bar and outlives the page, so the same pointer is watched as
    // it hides for the new site.
    QVERIFY(waitFor([icon] { return !icon->isVisible(); }));

    QVERIFY(Kv::AutoFill::isFilledAutomatically(QUrl("https://login.test/")));
    QVERIFY(Kv::AutoFill::isFilledAutomatically(QUrl("http://localhost:8080/")));
    QVERIFY(Kv::AutoFill::isFilledAutomatically(QUrl("http://[::1]/")));
    QVERIFY(!Kv::AutoFill::isFilledAutomatically(QUrl("http://127.0.0.1.evil.test/")));
}

void AutoFillPageTest::keyIconFillsTheChosenLogin()
{
    QVERIFY(loadAndWait(view(), url("/login", QStringLiteral("login.test"))));
    QVERIFY(waitForExternal());

    // A window of its own, apart from the tab's address bar. The host owns the bar and the icon,
    // so everything goes when it leaves scope.
    QWidget host;
    auto *bar = new QWidget(&host);
    auto *icon = new Kv::AutoFillIcon(bar);
    host.show();

    // Without a view the icon opens nothing.
    QTest::mouseClick(icon, Qt::LeftButton);
    QVERIFY(!icon->findChild<Kv::AutoFillWidget *>());

    // Three kinds of entry: one with a host and user name but no form data, one with data but no
    // user name, and a complete one.
    PasswordEntry http;
    http.host = QStringLiteral("login.test");
    PasswordEntry unnamed;
    unnamed.data = "user=&pass=z";
    PasswordEntry jack;
    jack.username = QStringLiteral("jack");
    jack.data = "user=jack&pass=j%27k";
    http.username = QStringLiteral("http");
    icon->setWebView(view());
    icon->setFormData({ http, unnamed, jack });

    // Control and a left click is a middle click: no popup.
    QSignalSpy middle(icon, &Kv::AutoFillIcon::middleClicked);
    QTest::mouseClick(icon, Qt::LeftButton, Qt::ControlModifier);
    QCOMPARE(middle.count(), 1);
    QVERIFY(!icon->findChild<Kv::AutoFillWidget *>());

    QTest::mouseClick(icon, Qt::LeftButton);
    auto *popup = icon->findChild<Kv::AutoFillWidget *>();
    QVERIFY(popup);
    QVERIFY(popup->findChildren<QLabel *>().constFirst()->text() == QLatin1String("Login as:"));
    QStringList names;
    QPushButton *jackButton = nullptr;
    for (QPushButton *b : popup->findChildren<QPushButton *>()) {
        names << b->text() + '@' + b->property("data-index").toString();
        if (b->text() == QLatin1String("jack"))
            jackButton = b;
    }
    // The entry without a user name gets no button but still counts: jack is the second button and
    // keeps index 2, his place in the list given to setFormData(). A click can thus find the right
    // entry.
    QCOMPARE(names, (QStringList { "http@0", "jack@2" }));

    // The pointer turns null when the popup is destroyed. That shows the popup goes away after a
    // choice, so the plain pointer must not be used past the click.
    QPointer<Kv::AutoFillWidget> guard(popup);
    jackButton->click();
    // The stored j%27k is decoded on filling, so the field holds j'k.
    QVERIFY(waitFor([this] { return fieldValue("pass") == QLatin1String("j'k"); }));
    QCOMPARE(fieldValue("user"), QStringLiteral("jack"));
    QVERIFY(waitFor([&guard] { return guard.isNull(); }));
}

void AutoFillPageTest::masterPasswordKeepsEveryLogin()
{
    // The driver matches dialogs by these class names and writes the same strings into its log,
    // which is compared further down.
    const char master[] = "Kv::MasterPasswordDialog";
    const char ask[] = "Kv::AskMasterPasswordDialog";
    // Makes a handler that presses the button with this text. The text is captured by value
    // because the handler runs later, when the dialog opens.
    const auto click = [](const QString &text) {
        return [text](QWidget *dialog) {
            for (QAbstractButton *b : dialog->findChildren<QAbstractButton *>()) {
                if (b->text() == text)
                    b->click();
            }
        };
    };
    // Sorted, so the comparison does not depend on the order of the store. With the encrypted
    // store newly activated, reading the logins is what brings up the password question.
    const auto usernames = [this] {
        QStringList names;
        for (const PasswordEntry &e : autoFill()->getAllFormData())
            names << e.username;
        names.sort();
        return names;
    };

    autoFill()->addEntry(url("/login"), Kv::PageFormData { "kim", "k1", "user=kim&pass=k1" });
    // A login given as user name and password instead of form data, to see that this kind survives
    // the moves between stores too.
    autoFill()->addEntry(QUrl("http://h.test/"), QStringLiteral("http"), QStringLiteral("hp"));
    Kv::PasswordManager *manager = autoFill()->passwordManager();
    auto *encrypted = manager->availableBackends().value(QStringLiteral("database-encrypted"));

    // Setting a master password takes the logins into the encrypted store.
    ModalDriver user;
    // The answer is queued before the call that brings up the dialog, so it is ready however soon
    // that opens. A first master password is typed twice.
    user.expect(master, ModalDriver::type({ "master", "master" }));
    manager->switchBackend(QStringLiteral("database-encrypted"));
    QVERIFY(waitFor([&user] { return user.done(); }));
    QCOMPARE(rowCount("autofill"), 0);
    // Two logins make three rows: the table holds one row besides the logins. With a third login
    // it therefore has four.
    QCOMPARE(rowCount("autofill_encrypted"), 3);
    QVERIFY(loadAndWait(view(), url("/login")));
    QVERIFY(waitFor([this] { return fieldValue("pass") == QLatin1String("k1"); }));

    // In a new activation the password is asked once, then the form fills.
    manager->switchBackend(QStringLiteral("database"));
    // Going to the plain store and back makes the encrypted one ask again. The switch itself opens
    // no dialog, so the answer can be queued after it; the page load that needs the logins asks.
    manager->switchBackend(QStringLiteral("database-encrypted"));
    user.expect(ask, ModalDriver::type({ "master" }));
    QVERIFY(loadAndWait(view(), url("/login")));
    QVERIFY(waitFor([this] { return fieldValue("pass") == QLatin1String("k1"); }));
    // No further answer is queued for this second load. The log below must hold a single question,
    // so the password given once is kept while the store stays active.
    QVERIFY(loadAndWait(view(), url("/login")));
    QVERIFY(waitFor([this] { return fieldValue("pass") == QLatin1String("k1"); }));
    QCOMPARE(user.log, (QStringList { master, ask }));

    // A new login goes into the encrypted store.
    QVERIFY(waitForExternal());
    submit("lee", "l1");
    QVERIFY(waitFor([this] { return visibleBars().size() == 1; }));
    button(visibleBars().first(), "Remember")->click();
    QCOMPARE(rowCount("autofill_encrypted"), 4);
    // The user name must not be readable in its column, so no row may contain lee as text.
    QVERIFY(rows("SELECT CAST(username_encrypted AS TEXT) FROM autofill_encrypted")
                .filter(QStringLiteral("lee"))
                .isEmpty());

    // Changing the master password keeps every login.
    user.clear();
    // Both steps match the same class name and are used in order: first the button is pressed,
    // then the current password and twice the new one are typed. The driver was cleared before, so
    // its log starts again here.
    user.expect(master, click(QStringLiteral("Set/Change Master Password...")));
    user.expect(master, ModalDriver::type({ "master", "other", "other" }));
    encrypted->showSettings(nullptr);
    QVERIFY(waitFor([&user] { return user.done(); }));
    // Activating the store anew makes it ask, and other has to open it. The question comes when
    // usernames() reads the logins.
    manager->switchBackend(QStringLiteral("database"));
    manager->switchBackend(QStringLiteral("database-encrypted"));
    user.expect(ask, ModalDriver::type({ "other" }));
    QCOMPARE(usernames(), (QStringList { "http", "kim", "lee" }));

    // Clearing it asks for it and brings every login back to the plain store.
    user.expect(master, click(QStringLiteral("Clear Master Password...")));
    // Answers are queued in the order the dialogs come: the settings button, the confirmation,
    // then the password.
    user.expect("QMessageBox", ModalDriver::press(QMessageBox::Yes));
    user.expect(ask, ModalDriver::type({ "other" }));
    encrypted->showSettings(nullptr);
    QVERIFY(waitFor([&user] { return user.done(); }));
    // The log since the last clear: two entries for the change, one question for reading the
    // logins, then button, confirmation and question for the clearing. A message box is logged
    // with its title and text, so a changed wording fails here.
    QCOMPARE(user.log,
        (QStringList { master, master, ask, master,
            "box:Warning!:Are you sure you "
            "want to clear master password ? All data will be decrypt!",
            ask }));
    QCOMPARE(rowCount("autofill_encrypted"), 0);
    // Clearing also makes the plain store the active one, with no call to switchBackend().
    QCOMPARE(manager->activeBackend(), manager->availableBackends().value("database"));
    QCOMPARE(usernames(), (QStringList { "http", "kim", "lee" }));
    QVERIFY(loadAndWait(view(), url("/login")));
    // kim and lee both belong to this site now, so any filled password is accepted.
    QVERIFY(waitFor([this] { return !fieldValue("pass").isEmpty(); }));
}

void AutoFillPageTest::siteLoginDialogUsesStoredLogins()
{
    Kv::NetworkManager *network = Kv::Application::instance()->networkManager();
    const QUrl site = url("/protected");
    // Runs one login dialog from start to finish. It reports the user name shown at the start and
    // checks that the authenticator was given the typed one.
    auto ask = [&](const QStringList &typed, QString *shownUser) {
        ModalDriver user;
        user.expect("QDialog", [&](QWidget *dialog) {
            // The first field holds the user name. It is read before type() runs, which would
            // replace the text the dialog came up with.
            const auto edits = dialog->findChildren<QLineEdit *>();
            *shownUser = edits.isEmpty() ? QString() : edits.first()->text();
            ModalDriver::type(typed)(dialog);
        });
        QAuthenticator auth;
        // The call returns only after the dialog has been answered, so driver and authenticator
        // are checked straight away.
        network->authentication(site, &auth, nullptr);
        QVERIFY(user.done());
        QCOMPARE(auth.user(), typed.value(0));
    };

    // Nothing stored yet: the fields start empty; ticking the box stores the login.
    QString shown;
    {
        ModalDriver user;
        // The box has to be ticked first, because type() also ends the dialog.
        user.expect("QDialog", [](QWidget *dialog) {
            dialog->findChild<QCheckBox *>()->setChecked(true);
            ModalDriver::type({ "gina", "g1" })(dialog);
        });
        QAuthenticator auth;
        network->authentication(site, &auth, nullptr);
        QVERIFY(user.done());
    }
    QCOMPARE(autoFill()->getFormData(site).size(), 1);
    QCOMPARE(autoFill()->getFormData(site).first().username, QStringLiteral("gina"));

    // Stored: the dialog is pre-filled; accepting it unchanged writes nothing.
    ask({ "gina", "g1" }, &shown);
    QCOMPARE(shown, QStringLiteral("gina"));
    QCOMPARE(autoFill()->getFormData(site).first().password, QStringLiteral("g1"));

    // A changed password updates the stored login.
    ask({ "gina", "g2" }, &shown);
    // Still one entry: the changed password replaced the old one instead of adding a second login.
    QCOMPARE(autoFill()->getFormData(site).size(), 1);
    QCOMPARE(autoFill()->getFormData(site).first().password, QStringLiteral("g2"));
}

void AutoFillPageTest::barFitsNarrowTab_data()
{
    QTest::addColumn<bool>("update");
    QTest::addColumn<int>("width");

    // A tab space beside another in a window of ordinary size, and one of
    // three.
    QTest::newRow("remember, whole window") << false << 1100;
    QTest::newRow("remember, half") << false << 560;
    QTest::newRow("remember, third") << false << 400;
    QTest::newRow("update, third") << true << 400;
}

// Every button of the bar shows whole, and so does the question, in a tab
// half or a third as wide as a window; as wide as a window, the bar is one
// row of its usual height.
void AutoFillPageTest::barFitsNarrowTab()
{
    QFETCH(bool, update);
    QFETCH(int, width);

    // The width is set before the bar is added, so the bar is laid out for it from the start.
    m_tab->resize(width, 500);
    Kv::PageFormData form;
    // A long name makes the question long enough to run short of room in the narrow tabs.
    form.username = QStringLiteral("someone.with.a.long.name");
    form.password = QStringLiteral("secret");
    PasswordEntry entry;
    // An empty entry makes the bar offer a new login; one with the same user name and an older
    // password makes it offer an update.
    if (update) {
        entry.host = QStringLiteral("127.0.0.1");
        entry.username = form.username;
        entry.password = QStringLiteral("older");
    }
    auto *bar = new Kv::AutoFillNotification(url("/login"), form, entry);
    // This places the bar inside the tab. mapTo() below needs that, since it accepts only an
    // ancestor of the widget.
    view()->addNotification(bar);
    QVERIFY(QTest::qWaitForWindowExposed(bar));
    // Lets pending layout and resize events run, so that the geometry measured below is final.
    QCoreApplication::processEvents();

    // What shows lies inside the tab.
    const QRect shown = m_tab->rect();
    QStringList cut;
    for (QPushButton *b : bar->findChildren<QPushButton *>()) {
        if (!b->isVisible())
            continue;
        // A button counts as cut when it sticks out of the tab or is narrower than its own
        // minimum. Hidden buttons have been skipped, as they take no room.
        const QRect inTab(b->mapTo(m_tab, QPoint(0, 0)), b->size());
        if (!shown.contains(inTab) || b->width() < b->minimumSizeHint().width())
            cut << b->text();
    }
    QLabel *question = nullptr;
    for (QLabel *label : bar->findChildren<QLabel *>()) {
        if (label->text().startsWith(QLatin1String("Do you want")))
            question = label;
    }
    QVERIFY(question);
    const QRect inTab(question->mapTo(m_tab, QPoint(0, 0)), question->size());
    const QRect inBar(question->mapTo(bar, QPoint(0, 0)), question->size());
    // A wrapped question needs more height the narrower it gets, so its height is worked out for
    // its present width; an unwrapped one needs just its minimum.
    const int needed = question->wordWrap() ? question->heightForWidth(question->width())
                                            : question->minimumSizeHint().height();
    // The question can fail by leaving the tab, by spilling out of the bar, by being too low for
    // its lines or, if it does not wrap, by being too narrow. A wrapping label may be narrow, so
    // its width is not tested.
    if (!shown.contains(inTab) || !bar->rect().contains(inBar) || needed > question->height()
        || (!question->wordWrap() && question->width() < question->minimumSizeHint().width()))
        cut << QStringLiteral("the question");
    // Everything cut is collected first, so one failure names all of it.
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
    // Of the widths in the table only 1100 gets here; narrower bars may be taller.
    if (width > 1000)
        QCOMPARE(bar->height(), 64);
}

// The class is declared with Q_OBJECT in a source file, so its moc output has to be included after
// it.
KV_WEB_TEST_MAIN(AutoFillPageTest)
#include "tst_autofillpage.moc"
