// The encrypted password store as it reads its table back: the row that
// checks the master password, then every login decrypted with it, from any
// row of the table (a damaged or hand-edited database, values of any type).
//
// Input: the rows in QDataStream form (Qt 5.12), a qint32 count and for each
// row its server, user name, password, form data and last use as QVariants
// (read with the stored-value reader), as in the table. The master password
// is the one the seeds were written with.
#include "app/sqldatabase.h"
#include "fuzzgui.h"
#include "privacy/databaseencryptedpasswordbackend.h"
#include "privacy/passwordentry.h"
#include "utils/recordstream.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUrl>

namespace {

QSqlDatabase s_database;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    KvFuzz::setUpGui(argc, argv);
    s_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    s_database.setDatabaseName(QStringLiteral(":memory:"));
    s_database.open();
    QSqlQuery(s_database).exec(
        QStringLiteral("CREATE TABLE autofill_encrypted (data_encrypted TEXT, id INTEGER PRIMARY "
                       "KEY, password_encrypted TEXT, server TEXT, username_encrypted TEXT, "
                       "last_used NUMERIC)"));
    Kv::SqlDatabase::instance()->setDatabase(s_database);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_5_12);
    qint32 count = 0;
    stream >> count;
    QSqlQuery(s_database).exec(QStringLiteral("DELETE FROM autofill_encrypted"));
    QSqlQuery insert(s_database);
    insert.prepare(QStringLiteral("INSERT INTO autofill_encrypted (server, username_encrypted, "
                                  "password_encrypted, data_encrypted, last_used) "
                                  "VALUES (?, ?, ?, ?, ?)"));
    for (qint32 row = 0; row < count && row < 32 && stream.status() == QDataStream::Ok; ++row) {
        QVariant server, username, password, formData, lastUsed;
        for (QVariant *value : { &server, &username, &password, &formData, &lastUsed })
            Kv::readStoredValue(stream, *value);
        if (stream.status() != QDataStream::Ok)
            break;
        for (const QVariant &value : { server, username, password, formData, lastUsed })
            insert.addBindValue(value);
        insert.exec();
    }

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
