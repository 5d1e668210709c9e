/*
 * Reads and writes logins as readable rows of the table autofill, on the connection that
 * SqlDatabase hands out. Whether an entry carries form data decides how it is treated: a form
 * login is updated by its row id, while a login without form data, an HTTP login, is updated by
 * its host and refused when that host already has a row. The id that a read puts into an entry is
 * what later deletes and last-used updates match on. addEntry() and removeEntry() forward to
 * storeEntry() and deleteEntry() and drop their result.
 */
#include "privacy/databasepasswordbackend.h"

#include "app/sqldatabase.h"
#include "privacy/passwordmanager.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

Q_LOGGING_CATEGORY(lcPlainPasswords, "kelvra.passwords.plain")

namespace Kv {

namespace {

QSqlQuery newQuery()
{
    return QSqlQuery(SqlDatabase::instance()->database());
}

} // namespace

QString DatabasePasswordBackend::name() const
{
    return QCoreApplication::translate("Kv::AutoFill", "Database (plaintext)");
}

QVector<PasswordEntry> DatabasePasswordBackend::getEntries(const QUrl &url)
{
    // Rows match when their server text equals what createHost() makes of the URL, so two URLs
    // that give the same host share their logins.
    const QString host = PasswordManager::createHost(url);

    QSqlQuery query = newQuery();
    query.prepare(QStringLiteral("SELECT id, username, password, data FROM autofill WHERE server=? "
                                 "ORDER BY last_used DESC"));
    query.addBindValue(host);
    query.exec();

    QVector<PasswordEntry> list;
    // A query that failed has no rows to step through, so the caller gets an empty list, just as
    // for a host without logins.
    while (query.next()) {
        PasswordEntry entry;
        entry.id = query.value(0);
        entry.host = host;
        entry.username = query.value(1).toString();
        entry.password = query.value(2).toString();
        entry.data = query.value(3).toByteArray();
        list.append(entry);
    }
    return list;
}

QVector<PasswordEntry> DatabasePasswordBackend::getAllEntries()
{
    QSqlQuery query = newQuery();
    // Without an ORDER BY the order is up to the database, unlike in getEntries().
    query.exec(QStringLiteral("SELECT id, server, username, password, data FROM autofill"));

    QVector<PasswordEntry> list;
    while (query.next()) {
        PasswordEntry entry;
        entry.id = query.value(0);
        entry.host = query.value(1).toString();
        entry.username = query.value(2).toString();
        entry.password = query.value(3).toString();
        entry.data = query.value(4).toByteArray();
        list.append(entry);
    }
    return list;
}

void DatabasePasswordBackend::addEntry(const PasswordEntry &entry)
{
    storeEntry(entry);
}

QVariant DatabasePasswordBackend::storeEntry(const PasswordEntry &entry)
{
    // A host keeps at most one HTTP login, and none beside form logins.
    if (entry.data.isEmpty()) {
        // With one form login stored for a host, an HTTP login for that host finds a row here and
        // is refused. The reverse is not checked: a form login skips this block and is inserted
        // beside whatever the host has.
        QSqlQuery query = newQuery();
        query.prepare(QStringLiteral("SELECT username FROM autofill WHERE server=?"));
        query.addBindValue(entry.host);
        query.exec();
        if (query.next())
            return QVariant();
    }

    QSqlQuery query = newQuery();
    query.prepare(
        QStringLiteral("INSERT INTO autofill (server, data, username, password, last_used) "
                       "VALUES (?,?,?,?,strftime('%s', 'now'))"));
    query.addBindValue(entry.host);
    query.addBindValue(entry.data);
    query.addBindValue(entry.username);
    query.addBindValue(entry.password);
    if (!query.exec()) {
        qCWarning(lcPlainPasswords) << "Cannot store a login:" << query.lastError().text();
        SqlDatabase::reportWriteError(query.lastError());
        return QVariant();
    }
    return query.lastInsertId();
}

bool DatabasePasswordBackend::updateEntry(const PasswordEntry &entry)
{
    QSqlQuery query = newQuery();
    // Form logins are matched by id because a host may have several of them. Neither branch
    // touches last_used, so an edit does not change the order that getEntries() returns.
    if (!entry.data.isEmpty()) {
        query.prepare(
            QStringLiteral("UPDATE autofill SET data=?, username=?, password=? WHERE id=?"));
        query.addBindValue(entry.data);
        query.addBindValue(entry.username);
        query.addBindValue(entry.password);
        query.addBindValue(entry.id);
    } else {
        // The HTTP login of the host only: its form logins keep their own
        // user names and passwords.
        query.prepare(QStringLiteral("UPDATE autofill SET username=?, password=? WHERE server=? "
                                     "AND (data IS NULL OR length(data)=0)"));
        query.addBindValue(entry.username);
        query.addBindValue(entry.password);
        query.addBindValue(entry.host);
    }
    // True means that the statement ran, not that a row matched: an unknown id or host changes
    // nothing and still gives true.
    return query.exec();
}

void DatabasePasswordBackend::updateLastUsed(PasswordEntry &entry)
{
    QSqlQuery query = newQuery();
    // The time is kept in whole seconds since 1970. getEntries() sorts on it in descending order,
    // so the login used last comes first.
    query.prepare(QStringLiteral("UPDATE autofill SET last_used=strftime('%s', 'now') WHERE id=?"));
    query.addBindValue(entry.id);
    query.exec();
}

void DatabasePasswordBackend::removeEntry(const PasswordEntry &entry)
{
    deleteEntry(entry);
}

bool DatabasePasswordBackend::deleteEntry(const PasswordEntry &entry)
{
    QSqlQuery query = newQuery();
    query.prepare(QStringLiteral("DELETE FROM autofill WHERE id=?"));
    query.addBindValue(entry.id);
    // An id that is already gone also gives true, which suits a caller that needs to know the row
    // is no longer there.
    return query.exec();
}

void DatabasePasswordBackend::removeAll()
{
    QSqlQuery query = newQuery();
    query.exec(QStringLiteral("DELETE FROM autofill"));
}

} // namespace Kv
