#pragma once

#include "kelvracore_export.h"
#include "privacy/passwordbackend.h"

#include <QByteArray>

namespace Kv {

class AesInterface;

// Logins in the table "autofill_encrypted" with user name, password and form
// data each stored as an encrypted record (AesInterface) under the hash of a
// master password. Only the host key and the last-use time stay readable.
//
// The master password itself is never stored. One extra row, the check row,
// holds a record of 16 random bytes under the hash; a typed password is the
// right one when that record decrypts to 16 bytes with its hash. The hash is
// kept in memory from the moment it is verified or set until the backend is
// deactivated, so the password is asked once per activation.
class KELVRA_CORE_EXPORT DatabaseEncryptedPasswordBackend : public PasswordBackend
{
public:
    // The server value of the check row; never the host key of a real site.
    static const QString s_masterPasswordServer;

    DatabaseEncryptedPasswordBackend();
    ~DatabaseEncryptedPasswordBackend() override;

    QString name() const override;

    QVector<PasswordEntry> getEntries(const QUrl &url) override;
    QVector<PasswordEntry> getAllEntries() override;

    void addEntry(const PasswordEntry &entry) override;
    bool updateEntry(const PasswordEntry &entry) override;
    void updateLastUsed(PasswordEntry &entry) override;

    void removeEntry(const PasswordEntry &entry) override;
    void removeAll() override;

    void setActive(bool active) override;

    bool hasSettings() const override;
    void showSettings(QWidget *parent) override;

    bool isMasterPasswordSetted();
    // Whether the hash is the master password's; remembers it when it is.
    bool isPasswordVerified(const QByteArray &hash);
    // Asks for the master password when it still has to be asked; false when
    // the user refused or another ask is already running.
    bool hasPermission();
    void setAskMasterPasswordState(bool ask);
    // Asks for the master password even while it is held, before logins are
    // shown in the clear. True without asking when no master password is
    // set; a refusal leaves the store as usable as it was.
    bool confirmMasterPassword();
    void showMasterPasswordDialog();

    // Re-encrypts every login under the new hash, which becomes the master
    // password's. False, with nothing changed, when a login cannot be read
    // with the current hash or the database refuses the change.
    bool tryToChangeMasterPassword(const QByteArray &newHash);
    // Drops the master password once no login is left in this table; the
    // logins are moved to the plain store first (MasterPasswordDialog).
    bool removeMasterPassword();

    QByteArray someDataFromDatabase();
    // Writes a fresh check row under the hash, or deletes it for an empty hash.
    bool updateSampleData(const QByteArray &hash);
    bool encryptDatabaseTableOnFly(const QByteArray &oldHash, const QByteArray &newHash);

    bool encryptPasswordEntry(PasswordEntry &entry, AesInterface *aesInterface);
    bool decryptPasswordEntry(PasswordEntry &entry, AesInterface *aesInterface);

    // Stores a login like addEntry(), without asking, and answers the id of
    // the new row, or a null id when nothing was stored (no master password
    // held, an HTTP login whose host has rows already, a failed write).
    QVariant storeEntry(const PasswordEntry &entry);
    // Deletes one login row while a move holds the permission; false when
    // the row may still be there.
    bool deleteEntry(const PasswordEntry &entry);
    // The number of login rows, readable or not, the check row aside.
    int storedLoginCount() const;

private:
    enum MasterPasswordState { UnknownState = -1, PasswordIsSetted = 0, PasswordIsNotSetted = 1 };

    bool verifyWithTable(const QByteArray &hash);
    bool hasHttpLoginConflict(const PasswordEntry &entry) const;
    void afterRowRemoved();

    int m_stateOfMasterPassword = UnknownState;
    QByteArray m_someDataStoredOnDatabase;
    bool m_askPasswordDialogVisible = false;
    bool m_askMasterPassword = false;
    // A refused ask is not repeated for pages that only look for logins,
    // until the backend is activated again or the password is given.
    bool m_askRefused = false;
    QByteArray m_masterPassword;
};

} // namespace Kv
