// The plain password store as it reads its table back: any row of the
// autofill table (a damaged or hand-edited database, values of any SQLite
// type) into login entries, for all sites and for each row's own site.
//
// Input: the rows in QDataStream form (Qt 5.12), a qint32 count and for each
// row its server, user name, password, form data and last use as QVariants,
// stored with whatever type they carry, as SQLite keeps them.
#include "fuzzgui.h"
#include "fuzztable.h"
#include "privacy/databasepasswordbackend.h"
#include "privacy/passwordentry.h"

#include <QUrl>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    KvFuzz::setUpGui(argc, argv);
    KvFuzz::setUpTable(
        QStringLiteral("CREATE TABLE autofill (data TEXT, id INTEGER PRIMARY KEY, password TEXT, "
                       "server TEXT, username TEXT, last_used NUMERIC)"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    KvFuzz::fillTable(data, size, QStringLiteral("autofill"),
        { QStringLiteral("server"), QStringLiteral("username"), QStringLiteral("password"),
            QStringLiteral("data"), QStringLiteral("last_used") },
        32);

    Kv::DatabasePasswordBackend store;
    const QVector<Kv::PasswordEntry> entries = store.getAllEntries();
    for (const Kv::PasswordEntry &entry : entries) {
        store.getEntries(QUrl(QStringLiteral("https://") + entry.host + QLatin1Char('/')));
        store.getEntries(QUrl(entry.host));
    }
    return 0;
}
