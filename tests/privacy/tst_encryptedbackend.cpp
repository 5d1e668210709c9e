/*
 * Checks the encrypted login store by looking at it from two sides: through the backend's own
 * calls, and through raw SQL on the table behind it. A store is written by one backend object that
 * is then dropped, so the password it knew is gone and a later object has to verify or ask again.
 * Questions to the user are answered by a ModalDriver, whose log shows how often the dialog was
 * served. The table is shared by all tests and emptied before each, and that removes the master
 * password too, because the password exists only as rows in it.
 */
#include "logintestdata.h"
#include "modaldriver.h"
#include "testprofile.h"

#include "app/datapaths.h"
#include "app/profilemanager.h"
#include "app/settings.h"
#include "app/sqldatabase.h"
#include "privacy/aesinterface.h"
#include "privacy/databaseencryptedpasswordbackend.h"
#include "privacy/passwordmanager.h"

#include <QLabel>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

using Kv::DatabaseEncryptedPasswordBackend;
using Kv::PasswordEntry;
using Kv::PasswordManager;

namespace {

// Class name of the dialog, used both to queue an answer and to compare with the driver's log.
const char s_ask[] = "Kv::AskMasterPasswordDialog";

// Every row of the encrypted table as stored, in id order.
QStringList rawTable()
{
    QStringList rows;
    // The row text takes in the id, the records and the time of last use, so two equal results
    // mean that nothing at all was written in between. NULL fields come out as empty strings.
    QSqlQuery query = runQuery(QStringLiteral(
        "SELECT id, server, CAST(username_encrypted AS TEXT), CAST(password_encrypted AS TEXT), "
        "CAST(data_encrypted AS TEXT), last_used FROM autofill_encrypted ORDER BY id"));
    while (query.next()) {
        QStringList fields;
        for (int i = 0; i < 6; ++i)
            fields << query.value(i).toString();
        rows << fields.join(QLatin1Char('|'));
    }
    return rows;
}

QByteArray hashOf(const QString &password)
{
    // The backend is handed this hash and not the typed password, and the same hash is the key of
    // the records.
    return PasswordManager::passwordToHash(password);
}

QByteArray decrypted(const QByteArray &record, const QString &password, bool *ok = nullptr)
{
    Kv::AesInterface aes;
    // Uses its own AES object and only the password's hash, so it proves that a record can be read
    // without help from the backend.
    const QByteArray value = aes.decrypt(record, hashOf(password));
    if (ok)
        *ok = aes.isOk();
    return value;
}

QStringList logins(const QVector<PasswordEntry> &entries)
{
    QStringList list;
    // Gives "host user:password data", so an entry without form data ends in a space, as in
    // "h.example http2:new ". Ids and times are left out and the list is sorted, which allows
    // comparing logins across a re-encryption.
    for (const PasswordEntry &e : entries)
        list << e.host + QLatin1Char(' ') + e.username + QLatin1Char(':') + e.password
                + QLatin1Char(' ') + QString::fromUtf8(e.data);
    list.sort();
    return list;
}

} // namespace

// The encrypted login store over the database of a fresh profile: the
// master-password check, asking once per activation, re-encryption and the
// records in the table. Each test sets up its store through one backend
// object and then works with a fresh one, as a new run of the browser would.
class EncryptedBackendTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void storedRecords();
    void asksOncePerActivation();
    void refusalIsNotRepeatedForPageLookups();
    void wrongPasswordIsNeverTaken();
    void wrongPasswordIsNeverTakenWithoutCheckRow();
    void changeReencryptsEveryLogin();
    void changeStopsAtAnUnreadableLogin();
    void noPlainValuesInTheEncryptedTable();
    void removeAllLeavesAFreshCheckRow();
    void removeEntryKeepsTheCheck();
    void httpLogins();
    void updateLastUsedNeverAsks();
    void getAllEntriesAsksWithoutLogins();
    void nothingIsStoredWithoutMasterPassword();

private:
    // A store with the master password and the logins, made by another
    // backend object, like in an earlier run.
    void setUpStore(const QString &password, const QVector<PasswordEntry> &entries);
    // A backend of a new run, active, that has not been given the password.
    std::unique_ptr<DatabaseEncryptedPasswordBackend> activeBackend();

    Kv::ProfileManager m_profiles;
};

void EncryptedBackendTest::initTestCase()
{
    Kv::ProfileManager::initConfigDir();
    // The profile comes first: the settings path below is taken from the current profile.
    m_profiles.initCurrentProfile(QString());
    Kv::Settings::createSettings(
        Kv::DataPaths::currentProfilePath() + QStringLiteral("/settings.ini"));
}

void EncryptedBackendTest::init()
{
    // Takes the check row along with the logins, so a test starts without a master password.
    runQuery(QStringLiteral("DELETE FROM autofill_encrypted"));
}

void EncryptedBackendTest::setUpStore(
    const QString &password, const QVector<PasswordEntry> &entries)
{
    // Local on purpose: the password it learns ends with it, and the test's own backend starts
    // without it. Setting the first password needs no earlier one and also lets addEntry() encrypt
    // without a question. A failing check in here leaves only this helper, not the calling test.
    DatabaseEncryptedPasswordBackend setup;
    QVERIFY(!setup.isMasterPasswordSetted());
    QVERIFY(setup.tryToChangeMasterPassword(hashOf(password)));
    QVERIFY(setup.isMasterPasswordSetted());
    for (const PasswordEntry &e : entries)
        setup.addEntry(e);
}

std::unique_ptr<DatabaseEncryptedPasswordBackend> EncryptedBackendTest::activeBackend()
{
    auto backend = std::make_unique<DatabaseEncryptedPasswordBackend>();
    // Activation by itself asks nothing; the question comes with the first call that needs the
    // password.
    backend->setActive(true);
    return backend;
}

void EncryptedBackendTest::storedRecords()
{
    setUpStore("one",
        { loginEntry("a.example", "alice", "pw", "u=alice&p=pw"),
            loginEntry("b.example:8080", "bob", "pw2", QByteArray()) });

    QSqlQuery query = runQuery(QStringLiteral(
        "SELECT server, username_encrypted, password_encrypted, data_encrypted, last_used "
        "FROM autofill_encrypted ORDER BY id"));
    // Setting the password writes the check row before any login is added, so it has the lowest
    // id.
    QVERIFY(query.next());
    // The check row: 16 random bytes, nothing else.
    QCOMPARE(query.value(0).toString(), DatabaseEncryptedPasswordBackend::s_masterPasswordServer);
    QCOMPARE(decrypted(query.value(2).toByteArray(), "one").size(), 16);
    QVERIFY(query.value(1).isNull() && query.value(3).isNull() && query.value(4).isNull());

    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), QStringLiteral("a.example"));
    QCOMPARE(decrypted(query.value(1).toByteArray(), "one"), QByteArray("alice"));
    QCOMPARE(decrypted(query.value(2).toByteArray(), "one"), QByteArray("pw"));
    QCOMPARE(decrypted(query.value(3).toByteArray(), "one"), QByteArray("u=alice&p=pw"));
    // A new login gets its time of last use when it is stored, unlike the check row, where the
    // field stays NULL.
    QVERIFY(query.value(4).toLongLong() > 1600000000);

    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), QStringLiteral("b.example:8080"));
    // An empty form data is still a record of one block.
    QCOMPARE(query.value(3).toByteArray().split('$').at(2).size(), 24);
    QVERIFY(!query.next());
}

void EncryptedBackendTest::asksOncePerActivation()
{
    setUpStore("one", { loginEntry("a.example", "alice", "pw", "u=alice&p=pw") });

    ModalDriver user;
    auto backend = activeBackend();
    // Whether a host has logins is found without decrypting, so a page with nothing stored never
    // brings up the dialog.
    QVERIFY(backend->getEntries(QUrl("http://nothing.example/")).isEmpty());
    QVERIFY(user.log.isEmpty());

    // The dialog stays open after the wrong password, so the next queued answer is served by the
    // same dialog. One lookup therefore leaves two entries in the log.
    user.expect(s_ask, [](QWidget *dialog) {
        ModalDriver::type({ "wrong" })(dialog);
        // The dialog stays, says so and clears the field.
        QLabel *wrong = nullptr;
        for (QLabel *label : dialog->findChildren<QLabel *>()) {
            if (label->text() == QLatin1String("Entered password is wrong"))
                wrong = label;
        }
        QVERIFY(wrong && wrong->isVisible());
        QVERIFY(dialog->findChild<QLineEdit *>()->text().isEmpty());
    });
    user.expect(s_ask, ModalDriver::type({ "one" }));
    // Logins are kept by host without a scheme, so the https address finds the same entry as http
    // would.
    QCOMPARE(logins(backend->getEntries(QUrl("https://a.example/"))),
        QStringList { "a.example alice:pw u=alice&p=pw" });
    QCOMPARE(user.log, (QStringList { s_ask, s_ask }));

    // The password is remembered while the backend is active: the log stays at 2 entries here and
    // grows to 3 only after the backend was switched off and on.
    QCOMPARE(backend->getEntries(QUrl("https://a.example/")).size(), 1);
    QCOMPARE(user.log.size(), 2);

    // Deactivation forgets the password.
    backend->setActive(false);
    backend->setActive(true);
    user.expect(s_ask, ModalDriver::type({ "one" }));
    QCOMPARE(backend->getEntries(QUrl("https://a.example/")).size(), 1);
    QCOMPARE(user.log.size(), 3);
}

void EncryptedBackendTest::refusalIsNotRepeatedForPageLookups()
{
    setUpStore("one", { loginEntry("a.example", "alice", "pw", "u=alice&p=pw") });

    ModalDriver user;
    auto backend = activeBackend();
    user.expect(s_ask, ModalDriver::reject());
    QVERIFY(backend->getEntries(QUrl("https://a.example/")).isEmpty());
    // After the refusal the second lookup gives up quietly with an empty result. No answer is
    // queued for it, and the log must still hold a single entry.
    QVERIFY(backend->getEntries(QUrl("https://a.example/")).isEmpty());
    QCOMPARE(user.log, QStringList { s_ask });

    // Storing a login is the user's own act: it asks again.
    user.expect(s_ask, ModalDriver::type({ "one" }));
    backend->addEntry(loginEntry("a.example", "bob", "pw2", "u=bob&p=pw2"));
    QCOMPARE(user.log, (QStringList { s_ask, s_ask }));
    // The password given for storing also ends the earlier refusal: both logins are read now
    // without another question.
    QCOMPARE(backend->getEntries(QUrl("https://a.example/")).size(), 2);
}

void EncryptedBackendTest::wrongPasswordIsNeverTaken()
{
    setUpStore("right", { loginEntry("a.example", "alice", "pw", "u=alice&p=pw") });

    // A check by padding alone would take about one in 256 of these.
    for (int i = 0; i < 1000; ++i) {
        // A new object for each try, so that the guess is tested against the stored row and not
        // against a hash remembered from before. By padding alone, about 1000 / 256, or 4, of
        // these guesses would pass.
        DatabaseEncryptedPasswordBackend backend;
        QVERIFY2(!backend.isPasswordVerified(hashOf(QStringLiteral("wrong %1").arg(i))),
            qPrintable(QString::number(i)));
    }
    DatabaseEncryptedPasswordBackend backend;
    QVERIFY(!backend.isPasswordVerified(QByteArray()));
    // From here on this object knows the right hash, which changes how the next call is decided.
    QVERIFY(backend.isPasswordVerified(hashOf("right")));
    // Once known, only that hash is right.
    QVERIFY(!backend.isPasswordVerified(hashOf("other")));
}

void EncryptedBackendTest::wrongPasswordIsNeverTakenWithoutCheckRow()
{
    setUpStore("right", { loginEntry("a.example", "alice", "pw", "u=alice&p=pw") });
    // Without the check row, only the logins themselves are left to test a password against.
    runQuery(QStringLiteral("DELETE FROM autofill_encrypted WHERE server=?"),
        { DatabaseEncryptedPasswordBackend::s_masterPasswordServer });

    for (int i = 0; i < 300; ++i) {
        DatabaseEncryptedPasswordBackend backend;
        QVERIFY(!backend.isPasswordVerified(hashOf(QStringLiteral("wrong %1").arg(i))));
    }
    DatabaseEncryptedPasswordBackend backend;
    // A remaining encrypted login is enough for the master password to count as set. Otherwise a
    // new password could be put over logins that still need the old one.
    QVERIFY(backend.isMasterPasswordSetted());
    QVERIFY(backend.isPasswordVerified(hashOf("right")));
}

void EncryptedBackendTest::changeReencryptsEveryLogin()
{
    setUpStore("one",
        { loginEntry("a.example", "alice", "pw", "u=alice&p=pw"),
            loginEntry("a.example", "bob", "pw2", "u=bob&p=pw2"),
            loginEntry("c.example", "carol", "pw3", QByteArray()) });
    const QStringList before = rawTable();

    ModalDriver user;
    auto backend = activeBackend();
    user.expect(s_ask, ModalDriver::type({ "one" }));
    // Reading the logins makes the backend ask for the current password, which it must know before
    // it can change it.
    const QStringList stored = logins(backend->getAllEntries());
    QCOMPARE(stored.size(), 3);

    QVERIFY(backend->tryToChangeMasterPassword(hashOf("two")));
    const QStringList after = rawTable();
    QCOMPARE(after.size(), before.size());
    // Covers all four rows, the check row as well as the three logins. A row that stayed the same
    // would still be under the old key.
    for (int i = 0; i < after.size(); ++i)
        QVERIFY(after.at(i) != before.at(i));
    // The same object goes on with the new password by itself; the log at the end still shows just
    // the one question from before the change.
    QCOMPARE(logins(backend->getAllEntries()), stored);

    // A new run takes only the new password.
    DatabaseEncryptedPasswordBackend next;
    QVERIFY(!next.isPasswordVerified(hashOf("one")));
    QVERIFY(next.isPasswordVerified(hashOf("two")));
    QCOMPARE(user.log, QStringList { s_ask });
}

void EncryptedBackendTest::changeStopsAtAnUnreadableLogin()
{
    setUpStore("one", { loginEntry("a.example", "alice", "pw", "u=alice&p=pw") });
    // A login under another key, as a damaged or foreign row would be.
    Kv::AesInterface aes;
    // Written past the backend, because addEntry() would encrypt with the store's own password.
    runQuery(QStringLiteral("INSERT INTO autofill_encrypted (server, username_encrypted, "
                       "password_encrypted, data_encrypted) VALUES ('d.example', ?, ?, ?)"),
        { aes.encrypt("dave", hashOf("other")), aes.encrypt("pw", hashOf("other")),
            aes.encrypt("u=dave", hashOf("other")) });
    const QStringList before = rawTable();

    DatabaseEncryptedPasswordBackend backend;
    // The current password has to be known first, or the change would be turned down for that
    // reason and never reach the unreadable row.
    QVERIFY(backend.isPasswordVerified(hashOf("one")));
    // Has to come before the call that warns. It also makes the test fail if the warning does not
    // appear, so the reason for the refusal is checked too.
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression("does not read with the current master password"));
    QVERIFY(!backend.tryToChangeMasterPassword(hashOf("two")));
    // All or nothing: "a.example" could have been re-encrypted, but it must stay under the old key
    // as well. A half-changed table would have no single password that opens it.
    QCOMPARE(rawTable(), before);

    DatabaseEncryptedPasswordBackend next;
    QVERIFY(next.isPasswordVerified(hashOf("one")));
}

void EncryptedBackendTest::noPlainValuesInTheEncryptedTable()
{
    setUpStore("one", { loginEntry("a.example", "alice", "pw", "u=alice&p=pw") });
    const QStringList before = rawTable();

    DatabaseEncryptedPasswordBackend backend;
    QVERIFY(backend.isPasswordVerified(hashOf("one")));
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression("logins are left in the encrypted store"));
    QVERIFY(!backend.removeMasterPassword());
    // An ignored message covers one occurrence only, so it is announced again. Changing to an
    // empty hash means removing the password and meets the same refusal.
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression("logins are left in the encrypted store"));
    QVERIFY(!backend.tryToChangeMasterPassword(QByteArray()));
    QCOMPARE(rawTable(), before);
    QVERIFY(backend.isMasterPasswordSetted());

    // Not before the current password was given, either.
    DatabaseEncryptedPasswordBackend other;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("before the current one was given"));
    // This object was never given "one" and cannot decrypt the logins, so it has nothing to
    // re-encrypt them from.
    QVERIFY(!other.tryToChangeMasterPassword(hashOf("two")));
    QCOMPARE(rawTable(), before);
}

void EncryptedBackendTest::removeAllLeavesAFreshCheckRow()
{
    setUpStore("one", { loginEntry("a.example", "alice", "pw", "u=alice&p=pw") });
    // Rows come in id order, so the first one is the check row.
    const QString oldCheck = rawTable().first();

    ModalDriver user;
    auto backend = activeBackend();
    user.expect(s_ask, ModalDriver::type({ "one" }));
    // Deleting needs the password because the new check row is encrypted with it. The row that
    // remains differs from the old one, yet the same password still opens the store.
    backend->removeAll();
    const QStringList after = rawTable();
    QCOMPARE(after.size(), 1);
    QVERIFY(after.first().contains(DatabaseEncryptedPasswordBackend::s_masterPasswordServer));
    QVERIFY(after.first() != oldCheck);
    QVERIFY(backend->isMasterPasswordSetted());

    DatabaseEncryptedPasswordBackend next;
    QVERIFY(next.isPasswordVerified(hashOf("one")));
}

void EncryptedBackendTest::removeEntryKeepsTheCheck()
{
    setUpStore("one", { loginEntry("a.example", "alice", "pw", "u=alice&p=pw") });

    ModalDriver user;
    auto backend = activeBackend();
    user.expect(s_ask, ModalDriver::type({ "one" }));
    const QVector<PasswordEntry> list = backend->getEntries(QUrl("http://a.example/"));
    QCOMPARE(list.size(), 1);
    backend->removeEntry(list.first());
    QVERIFY(backend->getEntries(QUrl("http://a.example/")).isEmpty());
    // The check row is not counted as a login, though it is still in the table.
    QCOMPARE(backend->storedLoginCount(), 0);

    // The check row cannot be removed as a login.
    PasswordEntry check;
    // With the login gone the check row is the only one left, so the query yields its id. Losing
    // that row would leave the store with no master password.
    check.id = scalar(QStringLiteral("SELECT id FROM autofill_encrypted"));
    backend->removeEntry(check);
    QCOMPARE(rawTable().size(), 1);
    QVERIFY(backend->isMasterPasswordSetted());
}

void EncryptedBackendTest::httpLogins()
{
    // An entry with empty form data is an HTTP login. The store gets one host with a form login
    // and one with an HTTP login to show that they are treated differently.
    setUpStore("one",
        { loginEntry("a.example", "form", "f", "u=form&p=f"),
            loginEntry("h.example", "http", "old", QByteArray()) });

    ModalDriver user;
    auto backend = activeBackend();
    // A host with a row gets no HTTP login, and nobody is asked for that.
    backend->addEntry(loginEntry("a.example", "http", "x", QByteArray()));
    QVERIFY(user.log.isEmpty());

    user.expect(s_ask, ModalDriver::type({ "one" }));
    // Both updates report success, but only the HTTP login changes: "a.example" keeps "form:f",
    // while "h.example" goes from "http:old" to "http2:new".
    QVERIFY(backend->updateEntry(loginEntry("a.example", "changed", "new", QByteArray())));
    QVERIFY(backend->updateEntry(loginEntry("h.example", "http2", "new", QByteArray())));
    QCOMPARE(logins(backend->getAllEntries()),
        (QStringList { "a.example form:f u=form&p=f", "h.example http2:new " }));
}

void EncryptedBackendTest::updateLastUsedNeverAsks()
{
    setUpStore("one", { loginEntry("a.example", "alice", "pw", "u=alice&p=pw") });
    // Set to a known low value, so that a fresh time is told apart from the one written when the
    // login was stored.
    runQuery(QStringLiteral("UPDATE autofill_encrypted SET last_used=1 WHERE server='a.example'"));

    ModalDriver user;
    auto backend = activeBackend();
    PasswordEntry login;
    // Only the id is filled in. The time is stored unencrypted, so updating it needs neither the
    // login's values nor the password.
    login.id = scalar(QStringLiteral("SELECT id FROM autofill_encrypted WHERE server='a.example'"));
    backend->updateLastUsed(login);
    QVERIFY(
        scalar(QStringLiteral("SELECT last_used FROM autofill_encrypted WHERE server='a.example'"))
            .toLongLong()
        > 1);
    QVERIFY(user.log.isEmpty());
}

void EncryptedBackendTest::getAllEntriesAsksWithoutLogins()
{
    setUpStore("one", {});

    ModalDriver user;
    auto backend = activeBackend();
    user.expect(s_ask, ModalDriver::type({ "one" }));
    // Unlike a lookup for one address, which stays silent when nothing matches, listing all logins
    // asks even if the table holds just the check row.
    QVERIFY(backend->getAllEntries().isEmpty());
    QCOMPARE(user.log, QStringList { s_ask });
}

void EncryptedBackendTest::nothingIsStoredWithoutMasterPassword()
{
    DatabaseEncryptedPasswordBackend backend;
    QVERIFY(!backend.isMasterPasswordSetted());
    backend.addEntry(loginEntry("a.example", "alice", "pw", "u=alice&p=pw"));
    QVERIFY(rawTable().isEmpty());
    // With no key to encrypt with, the entry is turned down and not stored in plain form; the null
    // id tells the caller that there is no row.
    QVERIFY(backend.storeEntry(loginEntry("a.example", "alice", "pw", "u=alice&p=pw")).isNull());
}

KV_TEST_MAIN(EncryptedBackendTest)
#include "tst_encryptedbackend.moc"
