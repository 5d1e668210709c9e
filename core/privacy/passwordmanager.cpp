/*
 * Routes entry operations to one active backend, picked by id from a table. Calls that need the
 * active backend go through ensureLoaded(), which reads the stored id on first use and activates
 * its backend; switchBackend() replaces that choice, stores it and announces it. The static
 * helpers turn URLs and passwords into the forms the store works with.
 */
#include "privacy/passwordmanager.h"

#include "app/settings.h"
#include "privacy/databaseencryptedpasswordbackend.h"
#include "privacy/databasepasswordbackend.h"

#include <QCryptographicHash>
#include <QUrl>

namespace Kv {

namespace {
const QString s_backendKey = QStringLiteral("PasswordManager/backend");
const QString s_plainId = QStringLiteral("database");
const QString s_encryptedId = QStringLiteral("database-encrypted");
} // namespace

PasswordManager::PasswordManager(QObject *parent)
    : QObject(parent)
    , m_databaseBackend(new DatabasePasswordBackend)
    , m_databaseEncryptedBackend(new DatabaseEncryptedPasswordBackend)
{
    registerBackend(s_plainId, m_databaseBackend);
    registerBackend(s_encryptedId, m_databaseEncryptedBackend);
}

PasswordManager::~PasswordManager()
{
    delete m_databaseBackend;
    delete m_databaseEncryptedBackend;
}

void PasswordManager::loadSettings()
{
    Settings settings;
    QString id = settings.value(s_backendKey, s_plainId).toString();
    // An id not in the table, such as one whose backend is not registered yet, falls back to the
    // plain store; the stored setting is left alone.
    if (!m_backends.contains(id))
        id = s_plainId;
    m_backend = m_backends.value(id);
    if (m_backend)
        m_backend->setActive(true);
}

void PasswordManager::ensureLoaded()
{
    if (m_loaded)
        return;
    // Set first: activating a backend may run a dialog whose event loop
    // reaches the store again.
    m_loaded = true;
    loadSettings();
}

QVector<PasswordEntry> PasswordManager::getEntries(const QUrl &url)
{
    ensureLoaded();
    return m_backend->getEntries(url);
}

QVector<PasswordEntry> PasswordManager::getAllEntries()
{
    ensureLoaded();
    return m_backend->getAllEntries();
}

void PasswordManager::addEntry(const PasswordEntry &entry)
{
    ensureLoaded();
    m_backend->addEntry(entry);
}

bool PasswordManager::updateEntry(const PasswordEntry &entry)
{
    ensureLoaded();
    return m_backend->updateEntry(entry);
}

void PasswordManager::updateLastUsed(PasswordEntry &entry)
{
    ensureLoaded();
    m_backend->updateLastUsed(entry);
}

void PasswordManager::removeEntry(const PasswordEntry &entry)
{
    ensureLoaded();
    m_backend->removeEntry(entry);
}

void PasswordManager::removeAllEntries()
{
    ensureLoaded();
    m_backend->removeAll();
}

QHash<QString, PasswordBackend *> PasswordManager::availableBackends()
{
    ensureLoaded();
    return m_backends;
}

PasswordBackend *PasswordManager::activeBackend()
{
    ensureLoaded();
    return m_backend;
}

void PasswordManager::switchBackend(const QString &backendId)
{
    PasswordBackend *backend = m_backends.value(backendId);
    if (!backend)
        return;

    if (m_backend)
        m_backend->setActive(false);
    m_backend = backend;
    // Keeps ensureLoaded() from loading the settings and undoing this choice, also when the
    // activation below leads back into the store.
    m_loaded = true;
    m_backend->setActive(true);

    Settings settings;
    settings.setValue(s_backendKey, backendId);

    emit passwordBackendChanged();
}

bool PasswordManager::registerBackend(const QString &id, PasswordBackend *backend)
{
    if (m_backends.contains(id))
        return false;
    m_backends.insert(id, backend);
    return true;
}

void PasswordManager::unregisterBackend(PasswordBackend *backend)
{
    // key() answers a null string for a backend that is not registered; comparing the value as
    // well keeps that from removing another backend registered under an empty id.
    const QString key = m_backends.key(backend);
    if (!m_backends.contains(key) || m_backends.value(key) != backend)
        return;
    m_backends.remove(key);
    if (m_backend == backend)
        m_backend = m_databaseBackend;
}

QString PasswordManager::createHost(const QUrl &url)
{
    QString host = url.host(QUrl::FullyDecoded);
    if (host.isEmpty())
        host = url.toString();
    // port() is -1 unless the URL spells a port out, so a site opened with an explicit 443 gets a
    // key ending in ":443", separate from its key without a port.
    if (url.port() != -1)
        host += QLatin1Char(':') + QString::number(url.port());
    return host;
}

QByteArray PasswordManager::urlEncodePassword(const QString &password)
{
    // Unreserved characters stay; the blank is kept for the form encoding's "+".
    QByteArray encoded = QUrl::toPercentEncoding(password, QByteArrayLiteral(" "));
    // A plus in the password is already "%2B" here, so only blanks become "+": "a b+~" goes
    // through "a b%2B~" to "a+b%2B%7E".
    encoded.replace(' ', '+');
    encoded.replace('~', "%7E");
    return encoded;
}

QByteArray PasswordManager::passwordToHash(const QString &masterPassword)
{
    if (masterPassword.isEmpty())
        return QByteArray();

    const QByteArray bytes = masterPassword.toUtf8();
    const QByteArray first = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
    // Hashes the 20 raw bytes of the first digest followed by the password. Changing any step
    // gives another passphrase, which no longer matches a store encrypted with the old one.
    return QCryptographicHash::hash(first + bytes, QCryptographicHash::Sha1).toBase64();
}

} // namespace Kv
