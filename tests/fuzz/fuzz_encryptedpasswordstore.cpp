// The encrypted password store as it reads its table back: the row that
// checks the master password, then every login decrypted with it, from any
// row of the table (a damaged or hand-edited database, values of any type).
//
// Input: the rows in QDataStream form (Qt 5.12), a qint32 count and for each
// row its server, user name, password, form data and last use as QVariants
// (read with the stored-value reader), as in the table. The master password
// is the one the seeds were written with.
#include "fuzzgui.h"
#include "fuzztable.h"
#include "privacy/databaseencryptedpasswordbackend.h"
#include "privacy/passwordentry.h"

#include <QCryptographicHash>
#include <QUrl>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    KvFuzz::setUpGui(argc, argv);
    KvFuzz::setUpTable(
        QStringLiteral("CREATE TABLE autofill_encrypted (data_encrypted TEXT, id INTEGER PRIMARY "
                       "KEY, password_encrypted TEXT, server TEXT, username_encrypted TEXT, "
                       "last_used NUMERIC)"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    KvFuzz::fillTable(data, size, QStringLiteral("autofill_encrypted"),
        { QStringLiteral("server"), QStringLiteral("username_encrypted"),
            QStringLiteral("password_encrypted"), QStringLiteral("data_encrypted"),
            QStringLiteral("last_used") },
        32);

    Kv::DatabaseEncryptedPasswordBackend store;
    store.isMasterPasswordSetted();
    const QByteArray hash = QCryptographicHash::hash("fuzz", QCryptographicHash::Sha256);
    if (!store.isPasswordVerified(hash))
        return 0;
    const QVector<Kv::PasswordEntry> entries = store.getAllEntries();
    for (const Kv::PasswordEntry &entry : entries)
        store.getEntries(QUrl(QStringLiteral("https://") + entry.host + QLatin1Char('/')));
    return 0;
}
