#pragma once

#include "kelvracore_export.h"
#include "privacy/passwordentry.h"

#include <QHash>
#include <QObject>
#include <QVector>

class QUrl;

namespace Kv {

class DatabaseEncryptedPasswordBackend;
class DatabasePasswordBackend;
class PasswordBackend;

// Owns the two built-in login backends, makes the one named in the settings
// active at the first use of the store and forwards every entry operation to
// it. Activating the encrypted backend may open a master-password dialog, so
// any first use of the store can show one.
class KELVRA_CORE_EXPORT PasswordManager : public QObject
{
    Q_OBJECT

public:
    explicit PasswordManager(QObject *parent = nullptr);
    ~PasswordManager() override;

    void loadSettings();
    void ensureLoaded();

    QVector<PasswordEntry> getEntries(const QUrl &url);
    QVector<PasswordEntry> getAllEntries();

    void addEntry(const PasswordEntry &entry);
    bool updateEntry(const PasswordEntry &entry);
    void updateLastUsed(PasswordEntry &entry);
    void removeEntry(const PasswordEntry &entry);
    void removeAllEntries();

    QHash<QString, PasswordBackend *> availableBackends();
    PasswordBackend *activeBackend();
    // Makes the backend of that id active and remembers the choice; an
    // unknown id changes nothing.
    void switchBackend(const QString &backendId);

    // The manager does not own backends registered here.
    bool registerBackend(const QString &id, PasswordBackend *backend);
    void unregisterBackend(PasswordBackend *backend);

    // The key under which logins of a site are stored: the decoded host (or
    // the whole URL when it has none) and ":port" when a port is given.
    static QString createHost(const QUrl &url);
    // The password as it is written in URL-encoded form data.
    static QByteArray urlEncodePassword(const QString &password);
    // The passphrase of the encrypted store for a master password; null for
    // an empty password. Kept in memory only.
    static QByteArray passwordToHash(const QString &masterPassword);

Q_SIGNALS:
    void passwordBackendChanged();

private:
    bool m_loaded = false;
    PasswordBackend *m_backend = nullptr;
    DatabasePasswordBackend *m_databaseBackend = nullptr;
    DatabaseEncryptedPasswordBackend *m_databaseEncryptedBackend = nullptr;
    QHash<QString, PasswordBackend *> m_backends;
};

} // namespace Kv
