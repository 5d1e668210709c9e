/*
 * Copies the readable rows of a damaged SQLite file into a fresh database, table by table, and
 * words the result for the user. carryOver() opens the damaged file on a connection of its own,
 * takes the table list from the fresh database and hands each ordinary table to a TableCopy. There
 * scan() copies rows in rowid order until the end or a read error, and resumeAfter() looks for a
 * rowid beyond the error where scan() can start again. The inserts share one transaction on the
 * fresh database, and a failed commit empties the counts that describe() would turn into text.
 */
#include "app/databaserescue.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <limits>

Q_LOGGING_CATEGORY(lcRescue, "kelvra.database.rescue")

namespace Kv {

namespace {

const QString s_connectionName = QStringLiteral("kelvra-database-rescue");

// Makes an SQL identifier of a name. A quote inside it is doubled so that it cannot end the
// identifier early: a"b becomes "a""b".
QString quoted(QString name)
{
    name.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// Value 1 of each table_info row is the column's name. The list is empty when the query fails or
// the table does not exist, and carryOver() then skips the table.
QStringList columnsOf(const QSqlDatabase &database, const QString &table)
{
    QStringList columns;
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table))))
        return columns;
    while (query.next())
        columns << query.value(1).toString();
    return columns;
}

// Stops at the largest qint64 instead of overflowing: max - 2 plus 5 gives max. The step must not
// be negative, or the subtraction in the test could itself overflow.
qint64 saturatedAdd(qint64 value, qint64 step)
{
    return value > std::numeric_limits<qint64>::max() - step ? std::numeric_limits<qint64>::max()
                                                              : value + step;
}

// Reads one table of the damaged file into the same table of the fresh one.
class TableCopy
{
public:
    TableCopy(const QSqlDatabase &damaged, const QSqlDatabase &fresh, const QString &table,
        const QStringList &columns)
        : m_damaged(damaged)
    {
        QStringList names;
        for (const QString &column : columns)
            names << quoted(column);
        const QString list = names.join(QLatin1String(", "));
        m_select = QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid >= ? ORDER BY rowid")
                       .arg(list, quoted(table));
        m_probe = QStringLiteral("SELECT rowid FROM %1 WHERE rowid >= ? ORDER BY rowid LIMIT 1")
                      .arg(quoted(table));
        m_insert = QSqlQuery(fresh);
        // The rowid takes the first placeholder, so two columns give "VALUES (?, ?, ?)". REPLACE
        // lets a carried row displace one already in the fresh table under the same key.
        m_insert.prepare(QStringLiteral("INSERT OR REPLACE INTO %1 (rowid, %2) VALUES (?%3)")
                             .arg(quoted(table), list, QStringLiteral(", ?").repeated(columns.size())));
        m_columnCount = columns.size();
    }

    int run()
    {
        // Rowids may be negative, so the walk starts at the lowest possible one.
        qint64 from = std::numeric_limits<qint64>::min();
        for (;;) {
            qint64 last = 0;
            bool any = false;
            if (scan(from, &last, &any))
                break;
            // A stretch that cannot be read: go on after it.
            const qint64 bad = any ? saturatedAdd(last, 1) : from;
            // If 40 was the last rowid read, bad is 41; if no row was read, from itself counts as
            // bad. The new start lies beyond bad, so no row is copied twice.
            if (!resumeAfter(bad, &from))
                break;
        }
        return m_copied;
    }

private:
    enum Probe { Rows, End, Fails };

    // Copies rows from the given rowid on; true when the end was reached.
    bool scan(qint64 from, qint64 *last, bool *any)
    {
        QSqlQuery query(m_damaged);
        query.setForwardOnly(true);
        if (!query.prepare(m_select))
            return true; // nothing of this table can be read at all
        query.addBindValue(from);
        if (!query.exec())
            return false;
        while (query.next()) {
            *last = query.value(0).toLongLong();
            *any = true;
            // Value 0 is the rowid, hence the loop up to and including m_columnCount.
            for (int i = 0; i <= m_columnCount; ++i)
                m_insert.bindValue(i, query.value(i));
            if (m_insert.exec())
                ++m_copied;
            else
                qCWarning(lcRescue) << "Cannot carry a row over:" << m_insert.lastError().text();
        }
        // next() returns false both at the end and on a read error; the query's error tells the
        // two apart.
        return !query.lastError().isValid();
    }

    // Tests a starting point cheaply: it seeks the first row at or after the rowid and reads
    // nothing but that row's rowid.
    Probe probe(qint64 from)
    {
        QSqlQuery query(m_damaged);
        query.setForwardOnly(true);
        query.prepare(m_probe);
        query.addBindValue(from);
        if (!query.exec())
            return Fails;
        if (query.next())
            return Rows;
        return query.lastError().isValid() ? Fails : End;
    }

    // Finds the first rowid after a bad stretch from which the rows read
    // again: steps of growing size find a place past it, then halving finds
    // its end. False when nothing after it reads.
    bool resumeAfter(qint64 bad, qint64 *resume)
    {
        const qint64 max = std::numeric_limits<qint64>::max();
        qint64 failed = bad;
        qint64 step = 1;
        qint64 at = saturatedAdd(bad, step);
        Probe result = Fails;
        while (failed < max) {
            result = probe(at);
            if (result != Fails)
                break;
            failed = at;
            step = step > max / 2 ? max : step * 2;
            at = saturatedAdd(bad, step);
        }
        if (result != Rows)
            return false;
        qint64 good = at;
        // Here good is a start that reads and failed one that does not; halving keeps this true
        // until they are neighbours. With bad = 41 and rows that read from 51 on, the probes at
        // 42, 43, 45 and 49 fail and 57 reads; then 53 and 51 read, 50 fails, and good ends as 51.
        while (good - failed > 1) {
            const qint64 middle = failed + (good - failed) / 2;
            if (probe(middle) == Rows)
                good = middle;
            else
                failed = middle;
        }
        *resume = good;
        return true;
    }

    QSqlDatabase m_damaged;
    QSqlQuery m_insert;
    QString m_select;
    QString m_probe;
    int m_columnCount = 0;
    int m_copied = 0;
};

} // namespace

DatabaseRescue::Counts DatabaseRescue::carryOver(const QString &damagedFile, QSqlDatabase &fresh)
{
    Counts counts;
    {
        QSqlDatabase damaged = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), s_connectionName);
        damaged.setDatabaseName(damagedFile);
        // Has to be set before open(), which is when the options take effect.
        damaged.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!damaged.open()) {
            qCWarning(lcRescue) << "Cannot open the damaged database" << damagedFile << ":"
                                << damaged.lastError().text();
        } else {
            // Lets the library read a file shorter than its header says, as
            // a file cut off by a crash or a full disk is.
            QSqlQuery(damaged).exec(QStringLiteral("PRAGMA writable_schema = ON"));

            // The fresh database's own tables, less the text index: the
            // index fills itself as the history rows go in.
            QStringList tables;
            QStringList virtualTables;
            QSqlQuery master(fresh);
            master.exec(QStringLiteral(
                "SELECT name, sql FROM sqlite_master WHERE type = 'table' ORDER BY rowid"));
            while (master.next()) {
                const QString name = master.value(0).toString();
                if (master.value(1).toString().startsWith(QLatin1String("CREATE VIRTUAL TABLE")))
                    virtualTables << name;
                else if (!name.startsWith(QLatin1String("sqlite_")))
                    tables << name;
            }
            fresh.transaction();
            for (const QString &table : qAsConst(tables)) {
                bool shadow = false;
                // A virtual table keeps its data in ordinary tables named after it: for one called
                // "idx", "idx_data" is skipped. An ordinary table whose name starts that way is
                // skipped as well.
                for (const QString &virtualTable : qAsConst(virtualTables))
                    shadow = shadow || table.startsWith(virtualTable + QLatin1Char('_'));
                if (shadow)
                    continue;
                const QStringList theirs = columnsOf(damaged, table);
                QStringList columns;
                for (const QString &column : columnsOf(fresh, table)) {
                    if (theirs.contains(column))
                        columns << column;
                }
                // Nothing in common, or the damaged file lacks the table; the column list in the
                // SQL would be empty.
                if (columns.isEmpty())
                    continue;
                const int copied = TableCopy(damaged, fresh, table, columns).run();
                if (copied > 0)
                    counts.append({ table, copied });
            }
            if (!fresh.commit()) {
                qCWarning(lcRescue) << "Cannot keep the rows carried over:"
                                    << fresh.lastError().text();
                fresh.rollback();
                counts.clear();
            }
        }
        damaged.close();
    }
    // Qt wants no connection object or query left when a connection is removed, so this stands
    // after the block in which they live.
    QSqlDatabase::removeDatabase(s_connectionName);
    return counts;
}

// Logins come from two tables but are told as one sum, placed first: 12 history, 1 autofill and 2
// autofill_encrypted rows give "3 saved logins, 12 history entries" when untranslated. Empty
// counts give an empty text.
QString DatabaseRescue::describe(const Counts &counts)
{
    const auto tr = [](const char *text, int n) {
        return QCoreApplication::translate("Kv::DatabaseRescue", text, nullptr, n);
    };
    int logins = 0;
    QStringList parts;
    for (const auto &count : counts) {
        const QString &table = count.first;
        const int n = count.second;
        if (table == QLatin1String("autofill") || table == QLatin1String("autofill_encrypted"))
            logins += n;
        else if (table == QLatin1String("history"))
            parts << tr("%n history entries", n);
        else if (table == QLatin1String("icons"))
            parts << tr("%n site icons", n);
        else if (table == QLatin1String("autofill_exceptions"))
            parts << tr("%n sites whose logins are never saved", n);
        else if (table == QLatin1String("search_engines"))
            parts << tr("%n search engines", n);
        else
            parts << tr("%n rows of %1", n).arg(table);
    }
    if (logins > 0)
        parts.prepend(tr("%n saved logins", logins));
    return parts.join(QLatin1String(", "));
}

} // namespace Kv
