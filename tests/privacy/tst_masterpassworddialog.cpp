/*
 * Drives the master-password dialogs of a running application with a scripted user, then checks
 * the dialogs that appeared, the rows in the database and the backend left active. A test queues
 * its answers on a ModalDriver, makes the call that opens the dialogs, lets finish() wait for the
 * script to run out and compares the driver's log. Logins and master password live on from test to
 * test: the password becomes "one", then "two", is cleared, and ends as "three".
 */
#include "logintestdata.h"
#include "modaldriver.h"
#include "signalwaiter.h"
#include "testapplication.h"

#include "app/application.h"
#include "app/settings.h"
#include "app/sqldatabase.h"
#include "privacy/autofill.h"
#include "privacy/databaseencryptedpasswordbackend.h"
#include "privacy/passwordmanager.h"

#include <QCommandLinkButton>
#include <QLabel>
#include <QSqlQuery>
#include <QtTest>

using Kv::DatabaseEncryptedPasswordBackend;
using Kv::PasswordEntry;
using Kv::PasswordManager;

namespace {

// The names that expectations wait for. The two dialog names also appear unchanged in the log, but
// a message box is logged as "box:", its title, ":" and its text, so s_box serves expect() only
// and the log is compared with full texts such as s_needsPassword.
const char s_master[] = "Kv::MasterPasswordDialog";
const char s_ask[] = "Kv::AskMasterPasswordDialog";
const char s_box[] = "QMessageBox";

const QString s_needsPassword = QStringLiteral(
    "box:Warning!:This backend needs a master password to be set! Kelvra just switches to its "
    "default backend (plain text)");
const QString s_sureToClear = QStringLiteral(
    "box:Warning!:Are you sure you want to clear master password ? All data will be decrypt!");
const QString s_notCleared = QStringLiteral(
    "box:Error:Some data has not been decrypted. The master password was not cleared");

// Turns entries into text such as "a.example alice:pw" and sorts it, so a comparison does not
// depend on the order in which a backend returns them. Id, form data and time are left out, so a
// difference there goes unnoticed.
QStringList logins(const QVector<PasswordEntry> &entries)
{
    QStringList list;
    for (const PasswordEntry &e : entries)
        list << e.host + QLatin1Char(' ') + e.username + QLatin1Char(':') + e.password;
    list.sort();
    return list;
}

// The button is looked up by its exact label when the dialog is up. The return after the click is
// needed, or the loop would run on into QFAIL. QFAIL leaves only the lambda: the failure is
// recorded, but the test function itself continues.
ModalDriver::Action click(const QString &text)
{
    return [text](QWidget *dialog) {
        for (QCommandLinkButton *button : dialog->findChildren<QCommandLinkButton *>()) {
            if (button->text() == text) {
                button->click();
                return;
            }
        }
        QFAIL("no such button");
    };
}

} // namespace

// The master-password dialogs as a user meets them in the running browser:
// switching to the encrypted store, setting, changing and clearing the
// master password. The steps build on each other, in order.
class MasterPasswordDialogTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs these slots in the order they are declared, so moving one changes the password
    // and rows that the later ones start from.
    void initTestCase();

    void cancellingTheFirstPasswordSwitchesBack();
    void settingTheFirstPasswordMovesTheLogins();
    void changeNeedsTheCurrentPassword();
    void changeReencrypts();
    void clearingAsksForThePassword();
    void clearingMovesEveryLoginBack();
    void clearingKeepsLoginsThatCannotMove();

private:
    // Waits until the script is used up and prints the log so far if that does not happen. The
    // further 50 ms keep events running, so an unexpected extra dialog can still reach the log
    // before the caller compares it. A failed QVERIFY2 returns from this helper only, not from the
    // calling test.
    void finish(ModalDriver &user)
    {
        QVERIFY2(waitFor([&user] { return user.done(); }), qPrintable(user.log.join('\n')));
        QTest::qWait(50);
    }
    void useEncryptedStore(const QString &password, const QVector<PasswordEntry> &entries);

    PasswordManager *m_manager = nullptr;
    DatabaseEncryptedPasswordBackend *m_encrypted = nullptr;
};

void MasterPasswordDialogTest::initTestCase()
{
    m_manager = Kv::Application::instance()->autoFill()->passwordManager();
    // value() yields null for an unknown id and the cast keeps it null, which the check below
    // catches. The cast does not verify the type, so the id has to belong to this class.
    m_encrypted = static_cast<DatabaseEncryptedPasswordBackend *>(
        m_manager->availableBackends().value(QStringLiteral("database-encrypted")));
    QVERIFY(m_encrypted);
    QVERIFY(m_manager->activeBackend() != m_encrypted);
}

void MasterPasswordDialogTest::cancellingTheFirstPasswordSwitchesBack()
{
    ModalDriver user;
    // The checks run while the dialog is open. If one of them fails, it leaves the lambda before
    // reject() and the dialog is not closed by this step.
    user.expect(s_master, [](QWidget *dialog) {
        // Nothing is set yet, so there is no current password to give.
        QCOMPARE(dialog->findChildren<QLineEdit *>().size(), 3);
        int visible = 0;
        for (QLineEdit *edit : dialog->findChildren<QLineEdit *>())
            visible += edit->isVisible() ? 1 : 0;
        // All three fields exist, but only the new password and its confirmation are shown.
        QCOMPARE(visible, 2);
        ModalDriver::reject()(dialog);
    });
    user.expect(s_box, ModalDriver::press(QMessageBox::Ok));
    m_manager->switchBackend(QStringLiteral("database-encrypted"));
    finish(user);

    QCOMPARE(user.log, (QStringList { s_master, s_needsPassword }));
    QCOMPARE(m_manager->activeBackend(), m_manager->availableBackends().value("database"));
    QCOMPARE(Kv::Settings().value(QStringLiteral("PasswordManager/backend")).toString(),
        QStringLiteral("database"));
}

void MasterPasswordDialogTest::settingTheFirstPasswordMovesTheLogins()
{
    // The first login carries form data; the second has none, which marks it as an HTTP login.
    // Both go into the plain store, which is still active here.
    m_manager->addEntry(loginEntry("a.example", "alice", "pw", "u=alice&p=pw"));
    m_manager->addEntry(loginEntry("h.example", "http", "hp", QByteArray()));

    ModalDriver user;
    // "one" and "uno" differ, so the error box comes up and the password dialog is met a second
    // time.
    user.expect(s_master, ModalDriver::type({ "one", "uno" }));
    user.expect(s_box, ModalDriver::press(QMessageBox::Ok));
    user.expect(s_master, ModalDriver::type({ "one", "one" }));
    m_manager->switchBackend(QStringLiteral("database-encrypted"));
    finish(user);

    QCOMPARE(user.log,
        (QStringList {
            s_master, "box:Error:New/Confirm password fields do not match!", s_master }));
    QCOMPARE(m_manager->activeBackend(), m_encrypted);
    QVERIFY(m_encrypted->isMasterPasswordSetted());
    QCOMPARE(rowCount("autofill"), 0);
    // Two logins give three rows: the table holds one row that getAllEntries() does not return as
    // a login.
    QCOMPARE(rowCount("autofill_encrypted"), 3);

    // The password was just given: no further ask.
    QCOMPARE(logins(m_manager->getAllEntries()),
        (QStringList { "a.example alice:pw", "h.example http:hp" }));
    QCOMPARE(user.log.size(), 3);
}

void MasterPasswordDialogTest::changeNeedsTheCurrentPassword()
{
    // Joins the stored user names of all rows into one value. Finding the same value afterwards
    // shows that the refused change rewrote none of them.
    QSqlQuery before = runQuery(QStringLiteral("SELECT group_concat(CAST(username_encrypted AS TEXT)) "
                                          "FROM autofill_encrypted"));
    QVERIFY(before.next());

    ModalDriver user;
    user.expect(s_master, click(QStringLiteral("Set/Change Master Password...")));
    // With a password set the dialog takes three values: current, new and confirmation. The first
    // s_master expectation only presses the button that leads here.
    user.expect(s_master, ModalDriver::type({ "wrong", "two", "two" }));
    user.expect(s_box, ModalDriver::press(QMessageBox::Ok));
    user.expect(s_master, ModalDriver::reject());
    m_encrypted->showSettings(nullptr);
    finish(user);

    QCOMPARE(user.log,
        (QStringList { s_master, s_master, "box:Error:You entered a wrong password!", s_master }));
    QSqlQuery after = runQuery(QStringLiteral("SELECT group_concat(CAST(username_encrypted AS TEXT)) "
                                         "FROM autofill_encrypted"));
    QVERIFY(after.next());
    QCOMPARE(after.value(0), before.value(0));
    QCOMPARE(m_manager->activeBackend(), m_encrypted);
}

void MasterPasswordDialogTest::changeReencrypts()
{
    ModalDriver user;
    user.expect(s_master, click(QStringLiteral("Set/Change Master Password...")));
    user.expect(s_master, ModalDriver::type({ "one", "two", "two" }));
    m_encrypted->showSettings(nullptr);
    finish(user);
    QCOMPARE(user.log, (QStringList { s_master, s_master }));

    // After switching away and back, only the new password opens the store.
    m_manager->switchBackend(QStringLiteral("database"));
    m_manager->switchBackend(QStringLiteral("database-encrypted"));
    user.clear();
    // Both answers are queued before the read. There is no finish() here, because the logins are
    // compared straight from the call, so the dialogs must be answered inside it.
    user.expect(s_ask, ModalDriver::type({ "one" }));
    user.expect(s_ask, ModalDriver::type({ "two" }));
    QCOMPARE(logins(m_manager->getAllEntries()),
        (QStringList { "a.example alice:pw", "h.example http:hp" }));
    QCOMPARE(user.log, (QStringList { s_ask, s_ask }));
}

void MasterPasswordDialogTest::clearingAsksForThePassword()
{
    // The store is unlocked, yet clearing wants the password; refusing it
    // changes nothing.
    ModalDriver user;
    user.expect(s_master, click(QStringLiteral("Clear Master Password...")));
    user.expect(s_box, ModalDriver::press(QMessageBox::Yes));
    user.expect(s_ask, ModalDriver::reject());
    m_encrypted->showSettings(nullptr);
    finish(user);

    QCOMPARE(user.log, (QStringList { s_master, s_sureToClear, s_ask }));
    QCOMPARE(rowCount("autofill_encrypted"), 3);
    QCOMPARE(m_manager->activeBackend(), m_encrypted);
}

void MasterPasswordDialogTest::clearingMovesEveryLoginBack()
{
    ModalDriver user;
    user.expect(s_master, click(QStringLiteral("Clear Master Password...")));
    user.expect(s_box, ModalDriver::press(QMessageBox::Yes));
    // "two" is the password left by changeReencrypts().
    user.expect(s_ask, ModalDriver::type({ "two" }));
    m_encrypted->showSettings(nullptr);
    finish(user);

    QCOMPARE(user.log, (QStringList { s_master, s_sureToClear, s_ask }));
    // The row that was not a login is gone as well, so the count falls from 3 to 0.
    QCOMPARE(rowCount("autofill_encrypted"), 0);
    QCOMPARE(m_manager->activeBackend(), m_manager->availableBackends().value("database"));
    QCOMPARE(logins(m_manager->getAllEntries()),
        (QStringList { "a.example alice:pw", "h.example http:hp" }));
    QVERIFY(!m_encrypted->isMasterPasswordSetted());
}

void MasterPasswordDialogTest::clearingKeepsLoginsThatCannotMove()
{
    // Into the encrypted store again, with logins that cannot all go back:
    // one that the plain store holds already, and the HTTP login of a host
    // that gets a form login earlier in the same move.
    ModalDriver user;
    // Clearing removed the old password, so this is a first password again and two values are
    // enough.
    user.expect(s_master, ModalDriver::type({ "three", "three" }));
    m_manager->switchBackend(QStringLiteral("database-encrypted"));
    finish(user);
    QCOMPARE(rowCount("autofill"), 0);
    m_manager->addEntry(loginEntry("m.example", "mh", "mp", QByteArray()));
    m_manager->addEntry(loginEntry("m.example", "form", "fp", "u=form&p=fp"));
    // Negating the ids reverses their order. If the HTTP login had id 5 and the form login 6, they
    // become -5 and -6, and the form login now sorts first. Once it is in the plain store, its
    // host is no longer empty and the HTTP login is refused there.
    runQuery(QStringLiteral("UPDATE autofill_encrypted SET id = -id WHERE server = 'm.example'"));
    // Goes directly to the plain backend while the encrypted one is active, so both stores now
    // hold alice on a.example, with different passwords.
    m_manager->availableBackends()
        .value("database")
        ->addEntry(loginEntry("a.example", "alice", "other", "u=alice&p=other"));

    user.clear();
    user.expect(s_master, click(QStringLiteral("Clear Master Password...")));
    user.expect(s_box, ModalDriver::press(QMessageBox::Yes));
    user.expect(s_ask, ModalDriver::type({ "three" }));
    // The extra box reports the logins left behind. The switch to the plain backend still takes
    // place.
    user.expect(s_box, ModalDriver::press(QMessageBox::Ok));
    m_encrypted->showSettings(nullptr);
    finish(user);

    QCOMPARE(user.log.join("\n"),
        (QStringList { s_master, s_sureToClear, s_ask, s_notCleared }).join("\n"));
    QCOMPARE(m_manager->activeBackend(), m_manager->availableBackends().value("database"));
    // The plain store keeps its own password "other" for alice; the move does not overwrite it
    // with "pw".
    QCOMPARE(logins(m_manager->getAllEntries()),
        (QStringList { "a.example alice:other", "h.example http:hp", "m.example form:fp" }));

    // What could not move is still there, under the master password.
    user.clear();
    user.expect(s_ask, ModalDriver::type({ "three" }));
    m_manager->switchBackend(QStringLiteral("database-encrypted"));
    QCOMPARE(logins(m_manager->getAllEntries()),
        (QStringList { "a.example alice:pw", "m.example mh:mp" }));
    QVERIFY(m_encrypted->isMasterPasswordSetted());
    // One ask covers both the switch and the reading of the logins.
    QCOMPARE(user.log, QStringList { s_ask });
}

KV_APP_TEST_MAIN(MasterPasswordDialogTest)

#include "tst_masterpassworddialog.moc"
