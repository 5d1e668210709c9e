/*
 * Keeps logins in the autofill_encrypted table, with user name, password and form data encrypted
 * under the master-password hash and the host left readable. The hash is held in m_masterPassword
 * once it was verified or newly set, until the backend is deactivated or the password removed.
 * Calls that read or change logins pass hasPermission(), which may show a dialog, and then encrypt
 * or decrypt entry by entry. A check row under a reserved server name holds encrypted random
 * bytes, so that a hash can be tested without any login; code that lists, counts or deletes single
 * logins has to leave that row out.
 */
#include "privacy/databaseencryptedpasswordbackend.h"

#include "app/application.h"
#include "app/sqldatabase.h"
#include "privacy/aesinterface.h"
#include "privacy/askmasterpassworddialog.h"
#include "privacy/masterpassworddialog.h"
#include "privacy/passwordmanager.h"
#include "privacy/sqltransaction.h"
#include "window/browserwindow.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUrl>
#include <QWidget>

Q_LOGGING_CATEGORY(lcEncryptedPasswords, "kelvra.passwords.encrypted")

namespace Kv {

// ".invalid" is reserved: no site can have this host.
const QString DatabaseEncryptedPasswordBackend::s_masterPasswordServer
    = QStringLiteral("master-password.kelvra.invalid");

namespace {

// Shared by the writers of the check row and by verifyWithTable(). With another length, check rows
// already stored would decrypt to 16 bytes and still be turned down.
const int s_checkValueLength = 16;

QSqlQuery newQuery()
{
    return QSqlQuery(SqlDatabase::instance()->database());
}

QWidget *dialogParent()
{
    // Without an application object the dialog is created with no parent.
    Application *app = Application::instance();
    return app ? app->getWindow() : nullptr;
}

// One stored row as read, before any decryption.
struct StoredRow
{
    // Rows are built from brace lists in this field order. The last three fields have the same
    // type, so a swapped pair would still compile.
    QVariant id;
    QString server;
    QByteArray username;
    QByteArray password;
    QByteArray data;
};

} // namespace

DatabaseEncryptedPasswordBackend::DatabaseEncryptedPasswordBackend()
{
    QSqlDatabase db = SqlDatabase::instance()->database();
    // Server, id and time of last use stay readable, so rows can be found, sorted and stamped in
    // SQL while the store is locked. An existing table is left as it is: a change to the columns
    // below would not reach it.
    if (!db.tables().contains(QLatin1String("autofill_encrypted"))) {
        QSqlQuery query(db);
        query.exec(QStringLiteral(
            "CREATE TABLE autofill_encrypted (data_encrypted TEXT, id INTEGER PRIMARY KEY,"
            "password_encrypted TEXT, server TEXT, username_encrypted TEXT, last_used NUMERIC)"));
        query.exec(QStringLiteral(
            "CREATE INDEX autofillEncryptedServer ON autofill_encrypted(server ASC)"));
    }
}

DatabaseEncryptedPasswordBackend::~DatabaseEncryptedPasswordBackend() = default;

QString DatabaseEncryptedPasswordBackend::name() const
{
    return QCoreApplication::translate("Kv::AutoFill", "Database (encrypted)");
}

// The encrypted rows are read first, so a host without logins never brings up the password dialog.
// The result keeps the order of the query, latest use first, and an entry that is not decrypted is
// left out without failing the call.
QVector<PasswordEntry> DatabaseEncryptedPasswordBackend::getEntries(const QUrl &url)
{
    const QString host = PasswordManager::createHost(url);
    if (host == s_masterPasswordServer)
        return {};

    QVector<StoredRow> rows;
    {
        // The inner block ends the query before hasPermission() can open a dialog, whose event
        // loop may let other code use the database.
        QSqlQuery query = newQuery();
        query.prepare(QStringLiteral("SELECT id, username_encrypted, password_encrypted, "
                                     "data_encrypted FROM autofill_encrypted WHERE server=? "
                                     "ORDER BY last_used DESC"));
        query.addBindValue(host);
        query.exec();
        while (query.next()) {
            rows.append({ query.value(0), host, query.value(1).toByteArray(),
                query.value(2).toByteArray(), query.value(3).toByteArray() });
        }
    }
    if (rows.isEmpty())
        return {};

    // Pages look for logins after every load: once the user has refused to
    // unlock the store, they get nothing instead of a new dialog each time.
    if (m_askMasterPassword && m_askRefused)
        return {};
    if (!hasPermission())
        return {};

    QVector<PasswordEntry> list;
    AesInterface aes;
    for (const StoredRow &row : qAsConst(rows)) {
        PasswordEntry entry;
        entry.id = row.id;
        entry.host = row.server;
        entry.username = QString::fromUtf8(row.username);
        entry.password = QString::fromUtf8(row.password);
        entry.data = row.data;
        if (decryptPasswordEntry(entry, &aes))
            list.append(entry);
    }
    return list;
}

// Unlike getEntries(), this does not look at an earlier refusal, so each call on a locked,
// non-empty store asks again.
QVector<PasswordEntry> DatabaseEncryptedPasswordBackend::getAllEntries()
{
    QVector<StoredRow> rows;
    {
        QSqlQuery query = newQuery();
        query.exec(QStringLiteral("SELECT id, server, username_encrypted, password_encrypted, "
                                  "data_encrypted FROM autofill_encrypted"));
        while (query.next()) {
            rows.append({ query.value(0), query.value(1).toString(), query.value(2).toByteArray(),
                query.value(3).toByteArray(), query.value(4).toByteArray() });
        }
    }
    // The check row counts: with a master password set, this asks for it
    // even when no login is stored.
    if (rows.isEmpty() || !hasPermission())
        return {};

    QVector<PasswordEntry> list;
    AesInterface aes;
    for (const StoredRow &row : qAsConst(rows)) {
        // The check row holds random bytes, not a login.
        if (row.server == s_masterPasswordServer)
            continue;
        PasswordEntry entry;
        entry.id = row.id;
        entry.host = row.server;
        entry.username = QString::fromUtf8(row.username);
        entry.password = QString::fromUtf8(row.password);
        entry.data = row.data;
        if (decryptPasswordEntry(entry, &aes))
            list.append(entry);
    }
    return list;
}

void DatabaseEncryptedPasswordBackend::addEntry(const PasswordEntry &entry)
{
    // Nothing to store: decided before any dialog is shown.
    if (entry.host == s_masterPasswordServer || hasHttpLoginConflict(entry))
        return;
    if (!hasPermission())
        return;
    storeEntry(entry);
}

// Empty form data marks an HTTP login. For such an entry any row of the host is a conflict, so
// nothing has to be decrypted: one stored form login is enough to turn it away. A form login is
// never held back by this test.
bool DatabaseEncryptedPasswordBackend::hasHttpLoginConflict(const PasswordEntry &entry) const
{
    // A host keeps at most one HTTP login, and none beside form logins.
    if (!entry.data.isEmpty())
        return false;
    QSqlQuery query = newQuery();
    query.prepare(
        QStringLiteral("SELECT username_encrypted FROM autofill_encrypted WHERE server=?"));
    query.addBindValue(entry.host);
    query.exec();
    return query.next();
}

// Does not ask for the password: without a held hash encryptPasswordEntry() fails and nothing is
// written. The result is the id of the new row, or a null QVariant when the entry was refused or
// the write failed.
QVariant DatabaseEncryptedPasswordBackend::storeEntry(const PasswordEntry &entry)
{
    if (entry.host == s_masterPasswordServer || hasHttpLoginConflict(entry))
        return QVariant();

    // Encryption works in place, so it is done on a copy and the caller keeps the readable values.
    PasswordEntry encrypted = entry;
    AesInterface aes;
    if (!encryptPasswordEntry(encrypted, &aes))
        return QVariant();

    QSqlQuery query = newQuery();
    query.prepare(QStringLiteral(
        "INSERT INTO autofill_encrypted (server, data_encrypted, username_encrypted, "
        "password_encrypted, last_used) VALUES (?,?,?,?,strftime('%s', 'now'))"));
    query.addBindValue(encrypted.host);
    query.addBindValue(encrypted.data);
    query.addBindValue(encrypted.username);
    query.addBindValue(encrypted.password);
    if (!query.exec()) {
        qCWarning(lcEncryptedPasswords) << "Cannot store a login:" << query.lastError().text();
        SqlDatabase::reportWriteError(query.lastError());
        return QVariant();
    }
    return query.lastInsertId();
}

// An entry with an id or form data is updated by id in one statement; one with neither is an HTTP
// login that is looked up through its host. True means that the statements ran, not that a row
// matched.
bool DatabaseEncryptedPasswordBackend::updateEntry(const PasswordEntry &entry)
{
    if (!hasPermission())
        return false;

    PasswordEntry encrypted = entry;
    AesInterface aes;
    if (!encryptPasswordEntry(encrypted, &aes))
        return false;

    if (!entry.data.isEmpty() || !entry.id.isNull()) {
        QSqlQuery query = newQuery();
        // Without form data the data_encrypted column is not named at all, so an update by id
        // cannot wipe what the row holds there.
        if (!entry.data.isEmpty()) {
            query.prepare(QStringLiteral("UPDATE autofill_encrypted SET data_encrypted=?, "
                                         "username_encrypted=?, password_encrypted=? WHERE id=?"));
            query.addBindValue(encrypted.data);
        } else {
            query.prepare(QStringLiteral("UPDATE autofill_encrypted SET username_encrypted=?, "
                                         "password_encrypted=? WHERE id=?"));
        }
        // Values are bound by position: the optional form data above has to come before these
        // three.
        query.addBindValue(encrypted.username);
        query.addBindValue(encrypted.password);
        query.addBindValue(entry.id);
        return query.exec();
    }

    // An HTTP login given by host key: its form data is encrypted like any
    // other value, so the host's rows are told apart by decrypting it. The
    // host's form logins keep their own user names and passwords.
    QVector<QVariant> ids;
    {
        QSqlQuery query = newQuery();
        query.prepare(
            QStringLiteral("SELECT id, data_encrypted FROM autofill_encrypted WHERE server=?"));
        query.addBindValue(entry.host);
        if (!query.exec())
            return false;
        AesInterface reader;
        while (query.next()) {
            const QByteArray data = reader.decrypt(query.value(1).toByteArray(), m_masterPassword);
            // isOk() is needed beside the empty test: a record that could not be read says nothing
            // about its form data, and its row must not be overwritten.
            if (reader.isOk() && data.isEmpty())
                ids.append(query.value(0));
        }
    }

    // The ids were collected first, so no SELECT is open on the table while it is written.
    // commit() is reached only when each of the rows took the new values.
    SqlTransaction transaction;
    for (const QVariant &id : qAsConst(ids)) {
        QSqlQuery query = newQuery();
        query.prepare(QStringLiteral("UPDATE autofill_encrypted SET username_encrypted=?, "
                                     "password_encrypted=? WHERE id=?"));
        query.addBindValue(encrypted.username);
        query.addBindValue(encrypted.password);
        query.addBindValue(id);
        if (!query.exec())
            return false;
    }
    return transaction.commit();
}

// Needs no password, as the time is stored unencrypted. strftime('%s') gives seconds since 1970 as
// text, which the NUMERIC column turns into a number, so the sorting in getEntries() is numeric.
// The entry passed in is not changed.
void DatabaseEncryptedPasswordBackend::updateLastUsed(PasswordEntry &entry)
{
    QSqlQuery query = newQuery();
    query.prepare(
        QStringLiteral("UPDATE autofill_encrypted SET last_used=strftime('%s', 'now') WHERE id=?"));
    query.addBindValue(entry.id);
    query.exec();
}

void DatabaseEncryptedPasswordBackend::removeEntry(const PasswordEntry &entry)
{
    if (!hasPermission())
        return;
    deleteEntry(entry);
}

bool DatabaseEncryptedPasswordBackend::deleteEntry(const PasswordEntry &entry)
{
    // Never the check row, whatever id a caller hands in.
    QSqlQuery query = newQuery();
    // In SQL, NULL != 'x' is not true, so a row without a server needs its own condition or it
    // could not be deleted.
    query.prepare(QStringLiteral(
        "DELETE FROM autofill_encrypted WHERE id=? AND (server IS NULL OR server != ?)"));
    query.addBindValue(entry.id);
    query.addBindValue(s_masterPasswordServer);
    const bool removed = query.exec();
    afterRowRemoved();
    return removed;
}

void DatabaseEncryptedPasswordBackend::afterRowRemoved()
{
    // The state is reset first because someDataFromDatabase() would otherwise answer from its
    // cache and an emptied table would still look filled. Only when no value is left, not even a
    // check row, is a new check row written for the held hash.
    m_stateOfMasterPassword = UnknownState;
    if (someDataFromDatabase().isEmpty())
        updateSampleData(m_masterPassword);
}

void DatabaseEncryptedPasswordBackend::removeAll()
{
    if (!hasPermission())
        return;

    // This takes the check row along with the logins, which is why updateSampleData() has to
    // follow: the held hash would otherwise have nothing in the table to be tested against.
    QSqlQuery query = newQuery();
    query.exec(QStringLiteral("DELETE FROM autofill_encrypted"));

    // A fresh check row keeps the master password; without a held hash the
    // state is found again from the now empty table.
    m_stateOfMasterPassword = UnknownState;
    m_someDataStoredOnDatabase.clear();
    updateSampleData(m_masterPassword);
}

void DatabaseEncryptedPasswordBackend::setActive(bool active)
{
    if (active == isActive())
        return;
    PasswordBackend::setActive(active);
    // A switch in either direction forgets an earlier refusal, so getEntries() may ask again.
    m_askRefused = false;

    if (active) {
        m_askMasterPassword = isMasterPasswordSetted();
        // With a master password it is asked at the first use; without one,
        // the user sets it first. The dialog runs from the event loop, so
        // activation returns before it.
        if (!m_askMasterPassword)
            showMasterPasswordDialog();
        return;
    }

    // Dropping the hash locks the store. If a master password exists, the ask flag is raised
    // again, so the next use has to supply it.
    m_masterPassword.clear();
    m_askMasterPassword = isMasterPasswordSetted();
}

bool DatabaseEncryptedPasswordBackend::hasSettings() const
{
    return true;
}

void DatabaseEncryptedPasswordBackend::showSettings(QWidget *parent)
{
    auto *dialog = new MasterPasswordDialog(this, parent);
    dialog->showSettingsPage();
}

// Any stored value counts as proof of a master password, since plain values are not written to
// this table. The table is read only in the unknown state, so code that may remove the last value
// must reset or set m_stateOfMasterPassword.
bool DatabaseEncryptedPasswordBackend::isMasterPasswordSetted()
{
    if (m_stateOfMasterPassword == UnknownState) {
        m_stateOfMasterPassword
            = someDataFromDatabase().isEmpty() ? PasswordIsNotSetted : PasswordIsSetted;
    }
    return m_stateOfMasterPassword == PasswordIsSetted;
}

// A hash that passes the table check is also stored, which makes encryption and decryption
// possible. From then on the table is not consulted and only the same hash passes. An empty hash
// is refused because it stands for having no master password.
bool DatabaseEncryptedPasswordBackend::isPasswordVerified(const QByteArray &hash)
{
    if (hash.isEmpty())
        return false;
    if (!m_masterPassword.isEmpty())
        return hash == m_masterPassword;
    if (!verifyWithTable(hash))
        return false;
    m_masterPassword = hash;
    return true;
}

bool DatabaseEncryptedPasswordBackend::verifyWithTable(const QByteArray &hash)
{
    AesInterface aes;

    // A wrong key leaves valid padding now and then, but practically never
    // turns the 16 random bytes of the check row into 16 bytes again.
    {
        QSqlQuery query = newQuery();
        query.prepare(
            QStringLiteral("SELECT password_encrypted FROM autofill_encrypted WHERE server=?"));
        query.addBindValue(s_masterPasswordServer);
        query.exec();
        // The first check row with a value decides alone; logins are tried only when there is
        // none.
        while (query.next()) {
            const QByteArray record = query.value(0).toByteArray();
            if (record.isEmpty())
                continue;
            const QByteArray value = aes.decrypt(record, hash);
            return aes.isOk() && value.size() == s_checkValueLength;
        }
    }

    // No check row: every record of the first login must read.
    QSqlQuery query = newQuery();
    query.exec(QStringLiteral("SELECT server, username_encrypted, password_encrypted, "
                              "data_encrypted FROM autofill_encrypted"));
    while (query.next()) {
        if (query.value(0).toString() == s_masterPasswordServer)
            continue;
        bool anyRecord = false;
        // Column 0 is the server, so 1 to 3 are the encrypted values. Empty ones are passed over,
        // and a login with nothing but empty ones leaves the decision to the next row.
        for (int column = 1; column <= 3; ++column) {
            const QByteArray record = query.value(column).toByteArray();
            if (record.isEmpty())
                continue;
            anyRecord = true;
            aes.decrypt(record, hash);
            if (!aes.isOk())
                return false;
        }
        if (anyRecord)
            return true;
    }
    // Nothing is encrypted yet.
    return true;
}

// Answers at once when the ask flag is down; otherwise the dialog decides. Acceptance does not
// lower the flag in this method: that is done through setAskMasterPasswordState(false).
bool DatabaseEncryptedPasswordBackend::hasPermission()
{
    if (!m_askMasterPassword)
        return true;
    // exec() runs its own event loop, so another request can arrive here while the dialog is open.
    // It is refused instead of stacking a second dialog on the first.
    if (m_askPasswordDialogVisible)
        return false;

    m_askPasswordDialogVisible = true;
    auto *dialog = new AskMasterPasswordDialog(this, nullptr);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    m_askPasswordDialogVisible = false;
    // Only getEntries() turns calls away because of this flag; adding, changing or removing a
    // login still asks.
    if (!accepted)
        m_askRefused = true;
    return accepted;
}

// Asks even when the store is already unlocked, by raising the ask flag around hasPermission().
// With no master password there is nothing to confirm.
bool DatabaseEncryptedPasswordBackend::confirmMasterPassword()
{
    if (!isMasterPasswordSetted())
        return true;
    if (m_askPasswordDialogVisible)
        return false;

    // Both flags are saved because hasPermission() changes them on refusal. Take an unlocked store
    // with both false: after a cancelled dialog both are true, and without the restore below
    // getEntries() would return nothing although the hash is still held.
    const bool wasAsking = m_askMasterPassword;
    const bool wasRefused = m_askRefused;
    m_askMasterPassword = true;
    if (hasPermission())
        return true;
    m_askMasterPassword = wasAsking;
    m_askRefused = wasRefused;
    return false;
}

void DatabaseEncryptedPasswordBackend::setAskMasterPasswordState(bool ask)
{
    m_askMasterPassword = ask;
    // Lowering the ask flag also clears a refusal, while raising it leaves the refusal as it was.
    if (!ask)
        m_askRefused = false;
}

void DatabaseEncryptedPasswordBackend::showMasterPasswordDialog()
{
    auto *dialog = new MasterPasswordDialog(this, dialogParent());
    dialog->showSetMasterPage();
    dialog->delayedExec();
}

bool DatabaseEncryptedPasswordBackend::tryToChangeMasterPassword(const QByteArray &newHash)
{
    if (newHash == m_masterPassword)
        return true;
    if (newHash.isEmpty())
        return removeMasterPassword();

    // Without the current hash the stored records would be taken for plain
    // values and encrypted a second time.
    if (m_masterPassword.isEmpty() && isMasterPasswordSetted()) {
        qCWarning(lcEncryptedPasswords)
            << "The master password cannot be changed before the current one was given";
        return false;
    }

    // Setting the first password takes the same path as a change: the old hash is empty, so with
    // no logins stored only a check row is written. The held hash is replaced after success only;
    // a failed change must leave the one that still fits the records.
    if (!encryptDatabaseTableOnFly(m_masterPassword, newHash))
        return false;
    m_masterPassword = newHash;
    return true;
}

// Works only with the hash held, and encryptDatabaseTableOnFly() refuses it while logins remain.
// After success the table has no check row, so the state becomes "not set".
bool DatabaseEncryptedPasswordBackend::removeMasterPassword()
{
    if (m_masterPassword.isEmpty())
        return false;
    if (!encryptDatabaseTableOnFly(m_masterPassword, QByteArray()))
        return false;
    m_masterPassword.clear();
    return true;
}

// Finds one non-empty value, still encrypted, as a sign that the table is in use. All three
// columns are tried because a row can be partly empty: the check row fills only
// password_encrypted.
QByteArray DatabaseEncryptedPasswordBackend::someDataFromDatabase()
{
    // The cache serves only a known state and a non-empty value; an empty answer is read afresh on
    // each call.
    if (m_stateOfMasterPassword != UnknownState && !m_someDataStoredOnDatabase.isEmpty())
        return m_someDataStoredOnDatabase;

    QByteArray value;
    QSqlQuery query = newQuery();
    query.exec(QStringLiteral(
        "SELECT password_encrypted, data_encrypted, username_encrypted FROM autofill_encrypted"));
    while (value.isEmpty() && query.next()) {
        for (int column = 0; column < 3 && value.isEmpty(); ++column)
            value = query.value(column).toByteArray();
    }
    m_someDataStoredOnDatabase = value;
    return value;
}

// Brings the check row in line with the hash: a given hash writes or replaces the row, an empty
// one removes it. It must be the hash the logins are encrypted with, since verifyWithTable()
// decides by this row before it looks at any login.
bool DatabaseEncryptedPasswordBackend::updateSampleData(const QByteArray &hash)
{
    bool exists = false;
    {
        QSqlQuery query = newQuery();
        query.prepare(QStringLiteral("SELECT id FROM autofill_encrypted WHERE server = ?"));
        query.addBindValue(s_masterPasswordServer);
        query.exec();
        exists = query.next();
    }

    QSqlQuery query = newQuery();
    if (!hash.isEmpty()) {
        // The random value need not be remembered, as verification only tests its length after
        // decryption.
        const QByteArray random = AesInterface::createRandomData(s_checkValueLength);
        if (random.size() != s_checkValueLength)
            return false;
        AesInterface aes;
        const QByteArray record = aes.encrypt(random, hash);
        if (!aes.isOk())
            return false;

        // Both statements take the record first and the server second, so the bindings below serve
        // either.
        if (exists) {
            query.prepare(QStringLiteral(
                "UPDATE autofill_encrypted SET password_encrypted = ? WHERE server=?"));
        } else {
            query.prepare(QStringLiteral(
                "INSERT INTO autofill_encrypted (password_encrypted, server) VALUES (?,?)"));
        }
        query.addBindValue(QString::fromLatin1(record));
        query.addBindValue(s_masterPasswordServer);
        if (!query.exec()) {
            qCWarning(lcEncryptedPasswords)
                << "Cannot write the master-password check:" << query.lastError().text();
            return false;
        }
        m_someDataStoredOnDatabase = record;
        m_stateOfMasterPassword = PasswordIsSetted;
        return true;
    }

    // Having nothing to remove is a success, and the state stays as the caller left it. After
    // afterRowRemoved() that is the unknown state, so the next isMasterPasswordSetted() reads the
    // table.
    if (!exists)
        return true;
    query.prepare(QStringLiteral("DELETE FROM autofill_encrypted WHERE server = ?"));
    query.addBindValue(s_masterPasswordServer);
    if (!query.exec())
        return false;
    m_stateOfMasterPassword = PasswordIsNotSetted;
    m_someDataStoredOnDatabase.clear();
    return true;
}

// Moves the table from one hash to another in three stages: read the rows, convert them in memory,
// write them in one transaction. An empty hash skips its half of the conversion, so an empty old
// hash means encrypting only. m_masterPassword is not touched; the callers change it after
// success.
bool DatabaseEncryptedPasswordBackend::encryptDatabaseTableOnFly(
    const QByteArray &oldHash, const QByteArray &newHash)
{
    if (oldHash == newHash)
        return true;

    QVector<StoredRow> rows;
    {
        QSqlQuery query = newQuery();
        if (!query.exec(QStringLiteral("SELECT id, data_encrypted, password_encrypted, "
                                       "username_encrypted, server FROM autofill_encrypted")))
            return false;
        while (query.next()) {
            // The check row is not converted but replaced below by one made from new random bytes.
            if (query.value(4).toString() == s_masterPasswordServer)
                continue;
            // The query selects id, data, password, user name and server, while StoredRow wants
            // server and user name first, hence the descending column numbers.
            rows.append(
                { query.value(0), query.value(4).toString(), query.value(3).toString().toUtf8(),
                    query.value(2).toString().toUtf8(), query.value(1).toString().toUtf8() });
        }
    }

    // Plain values never go into this table: the logins are moved to the
    // plain store before the master password is dropped.
    if (newHash.isEmpty() && !rows.isEmpty()) {
        qCWarning(lcEncryptedPasswords)
            << "The master password is kept while logins are left in the encrypted store";
        return false;
    }

    // Every value is turned over in memory first: one that does not read
    // under the old hash stops the change before anything is written.
    AesInterface decryptor;
    AesInterface encryptor;
    for (StoredRow &row : rows) {
        // The pointers let the loop rewrite the fields in place, so afterwards rows holds exactly
        // what the UPDATE statements store.
        for (QByteArray *value : { &row.data, &row.password, &row.username }) {
            if (!oldHash.isEmpty()) {
                *value = decryptor.decrypt(*value, oldHash);
                if (!decryptor.isOk()) {
                    qCWarning(lcEncryptedPasswords)
                        << "A stored login does not read with the current master password; "
                           "nothing was re-encrypted";
                    return false;
                }
            }
            if (!newHash.isEmpty()) {
                *value = encryptor.encrypt(*value, newHash);
                if (!encryptor.isOk())
                    return false;
            }
        }
    }

    // Made before the transaction starts, so that a failure to get random bytes or to encrypt them
    // stops the change with nothing written.
    QByteArray checkRecord;
    if (!newHash.isEmpty()) {
        const QByteArray random = AesInterface::createRandomData(s_checkValueLength);
        if (random.size() != s_checkValueLength)
            return false;
        checkRecord = encryptor.encrypt(random, newHash);
        if (!encryptor.isOk())
            return false;
    }

    // Logins and check row have to change together: a mix of records under the old and the new
    // hash could not be read with either one. Each failure below returns before commit(), and the
    // cached state stays unchanged.
    SqlTransaction transaction;
    for (const StoredRow &row : qAsConst(rows)) {
        QSqlQuery query = newQuery();
        query.prepare(
            QStringLiteral("UPDATE autofill_encrypted SET data_encrypted = ?, "
                           "password_encrypted = ?, username_encrypted = ? WHERE id = ?"));
        query.addBindValue(row.data);
        query.addBindValue(row.password);
        query.addBindValue(row.username);
        query.addBindValue(row.id.toInt());
        if (!query.exec()) {
            qCWarning(lcEncryptedPasswords)
                << "Cannot re-encrypt a login:" << query.lastError().text();
            return false;
        }
    }

    {
        // Deleting before inserting leaves exactly one check row, or none when the new hash is
        // empty.
        QSqlQuery query = newQuery();
        query.prepare(QStringLiteral("DELETE FROM autofill_encrypted WHERE server = ?"));
        query.addBindValue(s_masterPasswordServer);
        if (!query.exec())
            return false;
    }
    if (!checkRecord.isEmpty()) {
        QSqlQuery query = newQuery();
        query.prepare(QStringLiteral(
            "INSERT INTO autofill_encrypted (password_encrypted, server) VALUES (?,?)"));
        query.addBindValue(QString::fromLatin1(checkRecord));
        query.addBindValue(s_masterPasswordServer);
        if (!query.exec())
            return false;
    }

    if (!transaction.commit())
        return false;

    // The cached value and state follow only after the commit, so they describe what the table
    // really holds.
    m_someDataStoredOnDatabase = checkRecord;
    m_stateOfMasterPassword = checkRecord.isEmpty() ? PasswordIsNotSetted : PasswordIsSetted;
    return true;
}

bool DatabaseEncryptedPasswordBackend::encryptPasswordEntry(
    PasswordEntry &entry, AesInterface *aesInterface)
{
    // A record under an empty passphrase would be readable by anyone.
    if (m_masterPassword.isEmpty())
        return false;

    // The results go into locals first, so a failure halfway leaves the entry readable instead of
    // half encrypted. Host and id are not encrypted because the SQL statements find rows by them.
    const QByteArray username = aesInterface->encrypt(entry.username.toUtf8(), m_masterPassword);
    if (!aesInterface->isOk())
        return false;
    const QByteArray password = aesInterface->encrypt(entry.password.toUtf8(), m_masterPassword);
    if (!aesInterface->isOk())
        return false;
    const QByteArray data = aesInterface->encrypt(entry.data, m_masterPassword);
    if (!aesInterface->isOk())
        return false;

    entry.username = QString::fromLatin1(username);
    entry.password = QString::fromLatin1(password);
    entry.data = data;
    return true;
}

bool DatabaseEncryptedPasswordBackend::decryptPasswordEntry(
    PasswordEntry &entry, AesInterface *aesInterface)
{
    if (m_masterPassword.isEmpty())
        return false;

    // The fields are overwritten as they are decrypted. After a false result the entry is not
    // usable, and both callers leave it out of their lists.
    entry.username
        = QString::fromUtf8(aesInterface->decrypt(entry.username.toUtf8(), m_masterPassword));
    entry.password
        = QString::fromUtf8(aesInterface->decrypt(entry.password.toUtf8(), m_masterPassword));
    entry.data = aesInterface->decrypt(entry.data, m_masterPassword);
    return aesInterface->isOk();
}

// Counts without decrypting, so no password is needed. -1 stands for a failed query and differs
// from 0, which means that no login is stored. Rows without a server are counted through the IS
// NULL test, as in deleteEntry().
int DatabaseEncryptedPasswordBackend::storedLoginCount() const
{
    QSqlQuery query = newQuery();
    query.prepare(QStringLiteral(
        "SELECT count(id) FROM autofill_encrypted WHERE server IS NULL OR server != ?"));
    query.addBindValue(s_masterPasswordServer);
    if (!query.exec() || !query.next())
        return -1;
    return query.value(0).toInt();
}

} // namespace Kv
