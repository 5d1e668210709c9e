/*
 * Drives the password page as a user would: a test selects a row, clicks a button, lets
 * ModalDriver answer the dialogs, and then compares the listed rows with what SQL reads from the
 * tables. The steps are queued before the click that opens the dialogs, and finish() waits until
 * they have been played. Each test gets a new page and freshly filled tables, but the password
 * manager belongs to the application and is shared, so a test that switches its backend has to
 * switch it back.
 */
#include "logintestdata.h"
#include "../web/webtestapp.h"
#include "modaldriver.h"

#include "app/settings.h"
#include "privacy/autofill.h"
#include "privacy/autofillmanager.h"
#include "privacy/databaseencryptedpasswordbackend.h"
#include "privacy/passwordbackend.h"
#include "privacy/passwordmanager.h"
#include "preferences/passwordpage.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

using Kv::PasswordEntry;

namespace {

// ModalDriver matches these against the meta object's class name, which includes the namespace.
const char s_master[] = "Kv::MasterPasswordDialog";
const char s_ask[] = "Kv::AskMasterPasswordDialog";

// The logins' and the exceptions' "Remove" differ by name.
QPushButton *button(QWidget *parent, const QString &text, const QString &name = QString())
{
    // Without a name given, only a button whose object name is empty fits, so the plain "Remove"
    // never finds the one for the exceptions.
    for (QPushButton *b : parent->findChildren<QPushButton *>()) {
        if (b->text() == text && b->objectName() == name)
            return b;
    }
    return nullptr;
}

// "server user column2" per row, in tree order.
QStringList rows(QTreeWidget *tree)
{
    QStringList list;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = tree->topLevelItem(i);
        // Exceptions fill only the first column; trimming takes off the separators left by the
        // empty ones, so such a row reads "never.example".
        list << QStringList { item->text(0), item->text(1), item->text(2) }.join(QLatin1Char(' ')).trimmed();
    }
    return list;
}

// Picks the entry of an item dialog by its visible text and accepts, in the form of a ModalDriver
// step.
ModalDriver::Action chooseItem(const QString &text)
{
    return [text](QWidget *widget) {
        auto *dialog = qobject_cast<QInputDialog *>(widget);
        dialog->findChild<QComboBox *>()->setCurrentText(text);
        dialog->accept();
    };
}

} // namespace

// The password manager widget as the preferences page shows it: the stored
// logins listed with their passwords masked, shown only after the user
// confirms it (and types the master password when one is set), edited and
// removed; the never-save exceptions; the backend switch that sets a master
// password and encrypts the store.
class AutoFillManagerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and before each row of replacePassword.
    void init();
    void cleanup();

    void pageShowsTheManager();
    void listEditRemove();
    void showPasswordsAsksFirst();
    void removeAllAsksFirst();
    void exceptions();
    void refusedRemovalsKeepRows();
    void replacePassword_data();
    void replacePassword();
    void masterPasswordFromThePage();

private:
    Kv::PasswordManager *manager() const { return Kv::Application::instance()->autoFill()->passwordManager(); }
    QTreeWidget *tree() const { return m_page->manager()->loginTree(); }
    // On a timeout the log of the dialogs seen so far becomes the failure message. The check
    // returns from finish() only, so the calling test goes on to its own comparisons.
    void finish(ModalDriver &driver) { QVERIFY2(waitFor([&] { return driver.done(); }), qPrintable(driver.log.join('\n'))); }

    // Owned by the test: made in init() and deleted in cleanup().
    Kv::PasswordPage *m_page = nullptr;
};

void AutoFillManagerTest::init()
{
    // pageShowsTheManager saves this setting as false; without the key the box is checked again.
    Kv::Settings().remove(QStringLiteral("Settings/savePasswordsOnSites"));
    runQuery(QStringLiteral("DELETE FROM autofill"));
    runQuery(QStringLiteral("DELETE FROM autofill_exceptions"));
    // The pin "a%20bc" begins with the encoded password "a%20b", so an edit that replaced text
    // instead of whole values would damage it.
    manager()->addEntry(loginEntry("a.example", "alice", "a b", "user=alice&pass=a%20b&pin=a%20bc"));
    manager()->addEntry(loginEntry("h.example", "http", "hp"));
    runQuery(QStringLiteral("INSERT INTO autofill_exceptions (server) VALUES ('never.example'), ('no.example')"));

    m_page = new Kv::PasswordPage;
    m_page->resize(700, 500);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page));
    // The rows arrive through the event loop after the page is shown, so the tests must not start
    // on an empty list.
    QVERIFY(waitFor([this] { return tree()->topLevelItemCount() == 2; }));
}

void AutoFillManagerTest::cleanup()
{
    // A failed check leaves refusedRemovalsKeepRows early with writes still refused, and the next
    // init() could then not empty the tables.
    runQuery(QStringLiteral("PRAGMA query_only=0"));
    delete m_page;
    m_page = nullptr;
}

void AutoFillManagerTest::pageShowsTheManager()
{
    // The logins are read when the list is first shown (under a master
    // password, reading asks for it), not when the preferences open.
    {
        Kv::PasswordPage hidden;
        // Gives a load that was put off to the event loop the chance to run, so that the zero
        // below means something.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(hidden.manager()->loginTree()->topLevelItemCount(), 0);
        hidden.show();
        QVERIFY(waitFor([&] { return hidden.manager()->loginTree()->topLevelItemCount() == 2; }));
    }

    auto *box = m_page->findChild<QCheckBox *>();
    QVERIFY(box->isChecked());
    QVERIFY(m_page->manager()->isVisible());
    box->setChecked(false);
    QVERIFY(!m_page->manager()->isVisible());
    // Written only by save().
    QVERIFY(!Kv::Settings().value(QStringLiteral("Settings/savePasswordsOnSites")).isValid());
    // Unchecking hid the manager at once, but the stored value changes only here.
    m_page->save();
    QCOMPARE(Kv::Settings().value(QStringLiteral("Settings/savePasswordsOnSites")).toBool(), false);

    QCOMPARE(m_page->manager()->backendLabel()->text(), QStringLiteral("<b>Database (plaintext)</b>"));
    // The manager is hidden by now, so isVisible() would be false for any button in it; isHidden()
    // tells the state of the button itself.
    QVERIFY(button(m_page, QStringLiteral("Backend options"))->isHidden());
}

void AutoFillManagerTest::listEditRemove()
{
    // The mask has eight stars for "a b" and for "hp" alike, so it does not give away the length.
    QCOMPARE(rows(tree()), (QStringList { "a.example alice ********", "h.example http ********" }));

    // While masked, the new password is typed unseen: the stored one is not
    // put into the dialog.
    tree()->setCurrentItem(tree()->topLevelItem(0));
    ModalDriver driver;
    // The dialog is checked before it is answered. A failed comparison leaves the step with the
    // dialog still open, and ModalDriver then logs it as unexpected and rejects it.
    driver.expect("QInputDialog", [](QWidget *widget) {
        auto *edit = widget->findChild<QLineEdit *>();
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        QCOMPARE(edit->text(), QString());
        ModalDriver::type({ QStringLiteral("new pass") })(widget);
    });
    // The click acts on the current item, which is why the row is selected first.
    button(m_page, QStringLiteral("Edit"))->click();
    finish(driver);
    QCOMPARE(rows(tree()).first(), QStringLiteral("a.example alice ********"));
    QCOMPARE(scalar(QStringLiteral("SELECT password FROM autofill WHERE username='alice'")).toString(),
             QStringLiteral("new pass"));
    // Only the field that held the old password changes, encoded as pages encode it.
    QCOMPARE(scalar(QStringLiteral("SELECT data FROM autofill WHERE username='alice'")).toByteArray(),
             QByteArray("user=alice&pass=new%20pass&pin=a%20bc"));

    // Cancelled, empty or unchanged: nothing is written.
    driver.clear();
    // The password stored by the edit before must still be there after the dialog is rejected.
    driver.expect("QInputDialog", ModalDriver::reject());
    button(m_page, QStringLiteral("Edit"))->click();
    finish(driver);
    QCOMPARE(scalar(QStringLiteral("SELECT password FROM autofill WHERE username='alice'")).toString(),
             QStringLiteral("new pass"));

    // An HTTP login has no form data to rewrite.
    tree()->setCurrentItem(tree()->topLevelItem(1));
    driver.clear();
    driver.expect("QInputDialog", ModalDriver::type({ QStringLiteral("hp2") }));
    button(m_page, QStringLiteral("Edit"))->click();
    finish(driver);
    QCOMPARE(scalar(QStringLiteral("SELECT password FROM autofill WHERE username='http'")).toString(),
             QStringLiteral("hp2"));

    // Removing asks nothing and takes the row from the store.
    button(m_page, QStringLiteral("Remove"))->click();
    // The HTTP login was still the current item after its edit, so the form login is the one that
    // stays.
    QCOMPARE(rows(tree()), QStringList { "a.example alice ********" });
    QCOMPARE(rowCount(QStringLiteral("autofill")), 1);
}

void AutoFillManagerTest::showPasswordsAsksFirst()
{
    // Kept as a pointer, because the button's text changes to "Hide Passwords" and a search for
    // the old text would then find nothing.
    QPushButton *show = button(m_page, QStringLiteral("Show Passwords"));
    ModalDriver driver;
    driver.expect("QMessageBox", ModalDriver::press(QMessageBox::No));
    show->click();
    finish(driver);
    QCOMPARE(driver.log, QStringList { "box:Show Passwords:Are you sure that you want to show all passwords?" });
    QCOMPARE(rows(tree()), (QStringList { "a.example alice ********", "h.example http ********" }));

    driver.clear();
    driver.expect("QMessageBox", ModalDriver::press(QMessageBox::Yes));
    show->click();
    finish(driver);
    QCOMPARE(rows(tree()), (QStringList { "a.example alice a b", "h.example http hp" }));
    QCOMPARE(show->text(), QStringLiteral("Hide Passwords"));

    // Once shown, editing offers the stored password readable.
    tree()->setCurrentItem(tree()->topLevelItem(1));
    driver.clear();
    // The counterpart of the masked edit: here the field is readable and already holds "hp".
    driver.expect("QInputDialog", [](QWidget *widget) {
        auto *edit = widget->findChild<QLineEdit *>();
        QCOMPARE(edit->echoMode(), QLineEdit::Normal);
        QCOMPARE(edit->text(), QStringLiteral("hp"));
        ModalDriver::type({ QStringLiteral("hp3") })(widget);
    });
    button(m_page, QStringLiteral("Edit"))->click();
    finish(driver);
    // The list is in its shown state, so the edited row has the new password in clear.
    QCOMPARE(rows(tree()).last(), QStringLiteral("h.example http hp3"));

    // Hiding needs no answer, so no step is queued and the rows are compared right after the
    // click.
    show->click();
    QCOMPARE(rows(tree()), (QStringList { "a.example alice ********", "h.example http ********" }));
    QCOMPARE(show->text(), QStringLiteral("Show Passwords"));
}

void AutoFillManagerTest::removeAllAsksFirst()
{
    ModalDriver driver;
    driver.expect("QMessageBox", ModalDriver::press(QMessageBox::No));
    // Told apart from the button for the exceptions only by the small "a"; that one reads "Remove
    // All".
    button(m_page, QStringLiteral("Remove all"))->click();
    finish(driver);
    QCOMPARE(tree()->topLevelItemCount(), 2);
    // The table is counted as well as the rows, since an emptied list alone would not prove that
    // the logins are gone.
    QCOMPARE(rowCount(QStringLiteral("autofill")), 2);

    driver.clear();
    driver.expect("QMessageBox", ModalDriver::press(QMessageBox::Yes));
    button(m_page, QStringLiteral("Remove all"))->click();
    finish(driver);
    QCOMPARE(driver.log, QStringList { "box:Confirmation:Are you sure you want to delete all passwords on your computer?" });
    QCOMPARE(tree()->topLevelItemCount(), 0);
    QCOMPARE(rowCount(QStringLiteral("autofill")), 0);
}

void AutoFillManagerTest::exceptions()
{
    QTreeWidget *list = m_page->manager()->exceptionTree();
    QCOMPARE(rows(list), (QStringList { "never.example", "no.example" }));
    list->setCurrentItem(list->topLevelItem(0));
    button(m_page, QStringLiteral("Remove"), QStringLiteral("autofill-remove-exception"))->click();
    QCOMPARE(rows(list), QStringList { "no.example" });
    // Joins the servers of all remaining rows with commas, so one comparison shows both which are
    // left and that there are no others.
    QCOMPARE(scalar(QStringLiteral("SELECT group_concat(server) FROM autofill_exceptions")).toString(),
             QStringLiteral("no.example"));
    // The site is offered for saving again.
    QVERIFY(Kv::Application::instance()->autoFill()->isStoringEnabled(QUrl("https://never.example/")));

    // Unlike the removal of all logins, this one asks nothing.
    button(m_page, QStringLiteral("Remove All"))->click();
    QCOMPARE(list->topLevelItemCount(), 0);
    QCOMPARE(rowCount(QStringLiteral("autofill_exceptions")), 0);
}

// A database that refuses writes (read-only, as in private browsing): the
// rows stay listed, since the logins and exceptions stay stored.
void AutoFillManagerTest::refusedRemovalsKeepRows()
{
    // SQLite then refuses changes on this connection but still answers reads, so the list stays
    // usable while each removal fails.
    runQuery(QStringLiteral("PRAGMA query_only=1"));
    // One announcement covers one message, so it is repeated before each refused removal.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be removed"));
    tree()->setCurrentItem(tree()->topLevelItem(0));
    button(m_page, QStringLiteral("Remove"))->click();
    QCOMPARE(tree()->topLevelItemCount(), 2);

    ModalDriver driver;
    // The question still comes first; the refusal shows only after the user has said yes.
    driver.expect("QMessageBox", ModalDriver::press(QMessageBox::Yes));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be removed"));
    button(m_page, QStringLiteral("Remove all"))->click();
    finish(driver);
    QCOMPARE(rows(tree()), (QStringList { "a.example alice ********", "h.example http ********" }));

    QTreeWidget *list = m_page->manager()->exceptionTree();
    list->setCurrentItem(list->topLevelItem(0));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be removed"));
    button(m_page, QStringLiteral("Remove"), QStringLiteral("autofill-remove-exception"))->click();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not be removed"));
    button(m_page, QStringLiteral("Remove All"))->click();
    QCOMPARE(rows(list), (QStringList { "never.example", "no.example" }));

    // Writing is allowed again for what follows, and the counts then show that the stored rows
    // outlived all the attempts.
    runQuery(QStringLiteral("PRAGMA query_only=0"));
    QCOMPARE(rowCount(QStringLiteral("autofill")), 2);
    QCOMPARE(rowCount(QStringLiteral("autofill_exceptions")), 2);
}

void AutoFillManagerTest::replacePassword_data()
{
    // The form data is percent-encoded as a page sends it, while the user name and both passwords
    // are plain text.
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("username");
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("one field") << QByteArray("u=me&p=old") << "me" << "old" << "new" << QByteArray("u=me&p=new");
    // Values are compared whole: "ab" matches p but not q, whose value "abc" only starts with it.
    QTest::newRow("prefix of another value") << QByteArray("p=ab&q=abc") << "" << "ab" << "x" << QByteArray("p=x&q=abc");
    // No field holds the user name "me", so both matches are taken for the password, as in a form
    // that asks for it twice.
    QTest::newRow("same value twice") << QByteArray("p=ab&c=ab") << "me" << "ab" << "x" << QByteArray("p=x&c=x");
    QTest::newRow("space as pages encode it") << QByteArray("p=a%20b") << "" << "a b" << "c d" << QByteArray("p=c%20d");
    QTest::newRow("characters left as they are") << QByteArray("p=~!*'()") << "" << "~!*'()" << "(x)~!"
                                                  << QByteArray("p=(x)~!");
    // A plus in the data is a literal plus and not a space, so "a+b" matches. In the new password
    // +, & and = are encoded, or the & would begin another field.
    QTest::newRow("plus stays a plus") << QByteArray("p=a+b") << "" << "a+b" << "a+b&c=d" << QByteArray("p=a%2Bb%26c%3Dd");
    // The user name is the password: the field it came from keeps it.
    QTest::newRow("user name equal to the password") << QByteArray("u=same&p=same") << "same" << "same" << "new"
                                                     << QByteArray("u=same&p=new");
    // Here the password field comes first, so keeping the first match would be wrong; the name
    // login_user decides.
    QTest::newRow("user field found by its name") << QByteArray("pw=same&login_user=same") << "same" << "same"
                                                  << "new" << QByteArray("pw=new&login_user=same");
    // Only the user field keeps the value; both other fields that hold it are changed.
    QTest::newRow("user field and a repeated password")
        << QByteArray("name=same&p=same&p2=same") << "same" << "same" << "new"
        << QByteArray("name=same&p=new&p2=new");
    // Data without the old password comes back as it was.
    QTest::newRow("no match") << QByteArray("u=me&p=other") << "me" << "old" << "new" << QByteArray("u=me&p=other");
    // A field without an equals sign stays in place and does not gain one.
    QTest::newRow("field without value") << QByteArray("flag&p=old") << "" << "old" << "n" << QByteArray("flag&p=n");
}

void AutoFillManagerTest::replacePassword()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, username);
    QFETCH(QString, oldPassword);
    QFETCH(QString, newPassword);
    QFETCH(QByteArray, expected);
    QCOMPARE(Kv::AutoFillManager::replacePassword(data, oldPassword, newPassword, username), expected);
}

// Switching to the encrypted store from the page sets the master password,
// takes the logins into it and lists them; showing them asks for the master
// password; a later session asks for it once. Cancelling the switch changes
// nothing.
void AutoFillManagerTest::masterPasswordFromThePage()
{
    ModalDriver driver;
    // First round: the choice of the backend is cancelled, so no dialog for a master password may
    // follow.
    driver.expect("QInputDialog", ModalDriver::reject());
    button(m_page, QStringLiteral("Change backend"))->click();
    finish(driver);
    QCOMPARE(driver.log, QStringList { "QInputDialog" });
    QCOMPARE(manager()->activeBackend(), manager()->availableBackends().value("database"));

    driver.clear();
    // Steps are matched strictly in order: the backend is chosen first, then the new master
    // password is typed into both of its fields.
    driver.expect("QInputDialog", chooseItem(QStringLiteral("Database (encrypted)")));
    driver.expect(s_master, ModalDriver::type({ QStringLiteral("secret"), QStringLiteral("secret") }));
    button(m_page, QStringLiteral("Change backend"))->click();
    finish(driver);
    QCOMPARE(manager()->activeBackend(), manager()->availableBackends().value("database-encrypted"));
    QCOMPARE(m_page->manager()->backendLabel()->text(), QStringLiteral("<b>Database (encrypted)</b>"));
    // The options button was hidden for the plain store and belongs to the encrypted one.
    QVERIFY(!button(m_page, QStringLiteral("Backend options"))->isHidden());

    // The store is encrypted: no plain row left, no password readable.
    QVERIFY(waitFor([this] { return tree()->topLevelItemCount() == 2; }));
    QCOMPARE(rows(tree()), (QStringList { "a.example alice ********", "h.example http ********" }));
    QCOMPARE(rowCount(QStringLiteral("autofill")), 0);
    // Looks for the known plain texts in the encrypted columns; a single hit would mean that a
    // login was copied over unencrypted.
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM autofill_encrypted WHERE password_encrypted IN ('hp', 'a b') "
                                   "OR username_encrypted IN ('alice', 'http')")).toInt(), 0);
    // The row under s_masterPasswordServer is not a login, so it is left out and the two logins
    // remain.
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM autofill_encrypted WHERE server != ?"),
                    { Kv::DatabaseEncryptedPasswordBackend::s_masterPasswordServer }).toInt(), 2);

    // Showing the passwords asks for the master password though it is held.
    driver.clear();
    driver.expect("QMessageBox", ModalDriver::press(QMessageBox::Yes));
    // Saying yes is not enough: with the master password refused, the rows stay masked.
    driver.expect(s_ask, ModalDriver::reject());
    button(m_page, QStringLiteral("Show Passwords"))->click();
    finish(driver);
    QCOMPARE(rows(tree()).last(), QStringLiteral("h.example http ********"));
    driver.clear();
    driver.expect("QMessageBox", ModalDriver::press(QMessageBox::Yes));
    driver.expect(s_ask, ModalDriver::type({ QStringLiteral("secret") }));
    button(m_page, QStringLiteral("Show Passwords"))->click();
    finish(driver);
    QCOMPARE(rows(tree()), (QStringList { "a.example alice a b", "h.example http hp" }));

    // Hidden again, copying a password asks for the master password too, and
    // the clipboard lets go of it after a while.
    button(m_page, QStringLiteral("Hide Passwords"))->click();
    tree()->setCurrentItem(tree()->topLevelItem(1));
    // Set before the copy, so that the clipboard is emptied while the test waits for it.
    Kv::AutoFillManager::setClipboardTimeout(200);
    // A marker: it must survive the refused copy, which shows that nothing was put on the
    // clipboard.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    driver.clear();
    driver.expect(s_ask, ModalDriver::reject());
    // Called by name through the meta object, without looking for the menu or button that leads to
    // it.
    QMetaObject::invokeMethod(m_page->manager(), "copyPassword");
    finish(driver);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("before"));
    driver.clear();
    driver.expect(s_ask, ModalDriver::type({ QStringLiteral("secret") }));
    QMetaObject::invokeMethod(m_page->manager(), "copyPassword");
    finish(driver);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("hp"));
    QVERIFY(waitFor([] { return QApplication::clipboard()->text().isEmpty(); }));

    // The refusal before did not lock the store for pages.
    driver.clear();
    // No step is queued, so a question for the master password would land in the log as
    // unexpected.
    QCOMPARE(manager()->getEntries(QUrl("http://h.example/")).size(), 1);
    QVERIFY(driver.log.isEmpty());

    // The next session: the choice is kept, and the master password is asked
    // for once, at the first use.
    QCOMPARE(Kv::Settings().value(QStringLiteral("PasswordManager/backend")).toString(),
             QStringLiteral("database-encrypted"));
    // A second manager plays the next session: it reads the same settings and database but has not
    // been given the master password yet.
    Kv::PasswordManager next;
    driver.clear();
    // One step for three reads. Had a later read asked again, its dialog would be logged as
    // unexpected and the comparison of the log would fail.
    driver.expect(s_ask, ModalDriver::type({ QStringLiteral("secret") }));
    QCOMPARE(next.getAllEntries().size(), 2);
    QCOMPARE(next.getEntries(QUrl("http://a.example/")).size(), 1);
    QCOMPARE(next.getEntries(QUrl("http://h.example/")).first().password, QStringLiteral("hp"));
    finish(driver);
    QCOMPARE(driver.log, QStringList { s_ask });

    // Back to the plain store for the other tests.
    driver.clear();
    // The click opens the confirmation while this step is still running. ModalDriver goes on
    // checking inside that nested loop and plays the next two steps, and done() stays false until
    // this one has returned as well.
    driver.expect(s_master, [](QWidget *dialog) {
        for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
            if (b->text() == QLatin1String("Clear Master Password...")) {
                b->click();
                return;
            }
        }
    });
    driver.expect("QMessageBox", ModalDriver::press(QMessageBox::Yes));
    // Clearing the master password must be confirmed and then proved with the password itself.
    driver.expect(s_ask, ModalDriver::type({ QStringLiteral("secret") }));
    button(m_page, QStringLiteral("Backend options"))->click();
    finish(driver);
    // The application's manager outlives this test, and init() empties only the plain table, so
    // another test would start wrongly on the encrypted store.
    QCOMPARE(manager()->activeBackend(), manager()->availableBackends().value("database"));
    QVERIFY(waitFor([this] { return m_page->manager()->backendLabel()->text().contains("plaintext"); }));
    // The logins have come back with the switch and are listed again.
    QVERIFY(waitFor([this] { return tree()->topLevelItemCount() == 2; }));
}

KV_WEB_TEST_MAIN(AutoFillManagerTest)
#include "tst_autofillmanager.moc"
