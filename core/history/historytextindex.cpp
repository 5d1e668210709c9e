#include "history/historytextindex.h"

#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVector>

#include <limits>

Q_LOGGING_CATEGORY(lcHistoryIndex, "kelvra.history.index")

namespace Kv {

const QString HistoryTextIndex::table = QStringLiteral("history_text");
const QString HistoryTextIndex::terms = QStringLiteral("history_text_terms");

namespace {

// The indexed form of a column: the text and two end marks, so that every
// place a one- or two-character text appears begins a trigram, which lets a
// short text be looked up by the terms it begins.
QString indexed(const QString &column)
{
    return QStringLiteral("coalesce(%1, '') || char(1, 1)").arg(column);
}

// Rows up to this id are in the index; NULL means none yet.
const QString s_upTo = QStringLiteral("(SELECT indexed_up_to FROM history_text_state)");

QString insertRow(const QString &row)
{
    return QStringLiteral("INSERT INTO history_text (rowid, title, url) SELECT %1.id, %2, %3 "
                          "WHERE %1.id <= %4;")
        .arg(row, indexed(row + QStringLiteral(".title")), indexed(row + QStringLiteral(".url")),
            s_upTo);
}

// An index that stores no text is told what to remove: exactly what was
// indexed for the row.
QString deleteRow(const QString &row)
{
    return QStringLiteral("INSERT INTO history_text (history_text, rowid, title, url) "
                          "SELECT 'delete', %1.id, %2, %3 WHERE %1.id <= %4;")
        .arg(row, indexed(row + QStringLiteral(".title")), indexed(row + QStringLiteral(".url")),
            s_upTo);
}

// A write transaction from its start: one that reads first and writes later
// cannot wait for another writer (the database gives up at once rather than
// deadlock), so a history write made meanwhile would end the build.
bool beginWrite(QSqlDatabase &db)
{
    QSqlQuery begin(db);
    if (begin.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return true;
    qCWarning(lcHistoryIndex) << "Cannot begin a history index transaction:"
                              << begin.lastError().text();
    return false;
}

bool exec(QSqlQuery &query, const QString &statement)
{
    if (query.exec(statement))
        return true;
    qCWarning(lcHistoryIndex) << "History index statement failed:" << query.lastError().text();
    return false;
}

constexpr qint64 s_complete = std::numeric_limits<qint64>::max();

QStringList triggerStatements()
{
    return {
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS history_text_insert AFTER INSERT ON history "
                       "BEGIN %1 END")
            .arg(insertRow(QStringLiteral("new"))),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS history_text_delete AFTER DELETE ON history "
                       "BEGIN %1 END")
            .arg(deleteRow(QStringLiteral("old"))),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS history_text_update AFTER UPDATE OF id, "
                       "title, url ON history BEGIN %1 %2 END")
            .arg(deleteRow(QStringLiteral("old")), insertRow(QStringLiteral("new"))),
    };
}

} // namespace

bool HistoryTextIndex::create(const QSqlDatabase &database)
{
    QSqlDatabase db = database;
    QSqlQuery query(db);
    if (query.exec(QStringLiteral("SELECT indexed_up_to FROM history_text_state"))
        && query.next())
        return true;

    const QStringList statements = QStringList {
        QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS history_text USING fts5(title, url, "
                       "content='history', content_rowid='id', tokenize='trigram')"),
        QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS history_text_terms USING "
                       "fts5vocab(history_text, instance)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS history_text_state (indexed_up_to INTEGER)"),
        QStringLiteral("INSERT INTO history_text_state SELECT NULL "
                       "WHERE NOT EXISTS (SELECT 1 FROM history_text_state)"),
    } + triggerStatements();
    if (!beginWrite(db))
        return false;
    for (const QString &statement : statements) {
        if (!exec(query, statement)) {
            db.rollback();
            return false;
        }
    }
    return db.commit();
}

bool HistoryTextIndex::indexSlice(const QSqlDatabase &database, int rows, bool *done)
{
    QSqlDatabase db = database;
    *done = false;
    if (!beginWrite(db))
        return false;

    QSqlQuery query(db);
    if (!exec(query, QStringLiteral("SELECT indexed_up_to FROM history_text_state"))
        || !query.next()) {
        db.rollback();
        return false;
    }
    const QVariant upTo = query.value(0);
    if (!upTo.isNull() && upTo.toLongLong() == s_complete) {
        db.rollback();
        *done = true;
        return true;
    }

    const QString after = upTo.isNull() ? QString() : QStringLiteral("WHERE id > :upTo ");
    QSqlQuery last(db);
    last.prepare(
        QStringLiteral("SELECT max(id) FROM (SELECT id FROM history %1ORDER BY id LIMIT :rows)")
            .arg(after));
    if (!upTo.isNull())
        last.bindValue(QStringLiteral(":upTo"), upTo);
    last.bindValue(QStringLiteral(":rows"), rows);
    if (!last.exec() || !last.next()) {
        qCWarning(lcHistoryIndex) << "Cannot read the history to index:" << last.lastError().text();
        db.rollback();
        return false;
    }
    const QVariant sliceEnd = last.value(0);

    if (!sliceEnd.isNull()) {
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT INTO history_text (rowid, title, url) "
                                      "SELECT id, %1, %2 FROM history %3%4id <= :end")
                           .arg(indexed(QStringLiteral("title")), indexed(QStringLiteral("url")),
                               after, after.isEmpty() ? QStringLiteral("WHERE ") : QStringLiteral("AND ")));
        if (!upTo.isNull())
            insert.bindValue(QStringLiteral(":upTo"), upTo);
        insert.bindValue(QStringLiteral(":end"), sliceEnd);
        if (!insert.exec()) {
            qCWarning(lcHistoryIndex) << "Cannot index the history:" << insert.lastError().text();
            db.rollback();
            return false;
        }
    }

    // The last slice marks the index complete in the same transaction, so
    // that no row is written between the two.
    QSqlQuery more(db);
    more.prepare(QStringLiteral("SELECT 1 FROM history WHERE id > ? LIMIT 1"));
    more.addBindValue(sliceEnd.isNull() ? QVariant(std::numeric_limits<qint64>::min()) : sliceEnd);
    if (!more.exec()) {
        db.rollback();
        return false;
    }
    *done = sliceEnd.isNull() || !more.next();
    QSqlQuery mark(db);
    mark.prepare(QStringLiteral("UPDATE history_text_state SET indexed_up_to = ?"));
    mark.addBindValue(*done ? QVariant(s_complete) : sliceEnd);
    if (!mark.exec()) {
        db.rollback();
        *done = false;
        return false;
    }
    return db.commit();
}

bool HistoryTextIndex::build(const QSqlDatabase &database)
{
    if (!create(database))
        return false;
    bool done = false;
    while (!done) {
        // Small slices: the browser's own history writes wait for each one.
        if (!indexSlice(database, HistoryTextIndex::sliceRows, &done))
            return false;
    }
    return true;
}

bool HistoryTextIndex::isComplete(const QSqlDatabase &database)
{
    QSqlQuery query(database);
    return query.exec(QStringLiteral("SELECT indexed_up_to FROM history_text_state"))
        && query.next() && !query.isNull(0) && query.value(0).toLongLong() == s_complete;
}

bool HistoryTextIndex::deleteAllHistory(const QSqlDatabase &database)
{
    QSqlDatabase db = database;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT 1 FROM history_text_state LIMIT 1")))
        return exec(query, QStringLiteral("DELETE FROM history"));

    query.finish();
    if (!beginWrite(db))
        return false;
    // Without triggers SQLite empties the table at once instead of row by
    // row; they are back before the transaction ends. An empty history is
    // completely indexed, whatever was built before.
    QStringList statements = { QStringLiteral("DROP TRIGGER IF EXISTS history_text_insert"),
        QStringLiteral("DROP TRIGGER IF EXISTS history_text_delete"),
        QStringLiteral("DROP TRIGGER IF EXISTS history_text_update"),
        QStringLiteral("INSERT INTO history_text (history_text) VALUES ('delete-all')"),
        QStringLiteral("DELETE FROM history"),
        QStringLiteral("UPDATE history_text_state SET indexed_up_to = %1").arg(s_complete) };
    statements += triggerStatements();
    for (const QString &statement : qAsConst(statements)) {
        if (!exec(query, statement)) {
            db.rollback();
            return false;
        }
    }
    return db.commit();
}

QString HistoryTextIndex::matchExpression(const QStringList &words)
{
    QStringList phrases;
    for (QString word : words)
        phrases.append(QLatin1Char('"') + word.replace(QLatin1Char('"'), QLatin1String("\"\""))
            + QLatin1Char('"'));
    return phrases.join(QLatin1String(" AND "));
}

bool HistoryTextIndex::termRange(const QString &text, QString *from, QString *to)
{
    QVector<uint> points = text.toUcs4();
    if (points.isEmpty() || points.size() > 2)
        return false;
    for (uint &point : points) {
        if (point < 0x80) {
            if (point >= 'A' && point <= 'Z')
                point += 'a' - 'A';
            continue;
        }
        // The index folds the case of every letter, LIKE only of ASCII
        // ones: a text with other cased letters is left to the plain scan.
        const QString single = QString::fromUcs4(&point, 1);
        if (single.toLower() != single || single.toUpper() != single)
            return false;
    }
    *from = QString::fromUcs4(points.constData(), points.size());
    uint &last = points.last();
    if (last >= 0x10FFFF || last + 1 == 0xD800)
        return false;
    ++last;
    *to = QString::fromUcs4(points.constData(), points.size());
    return true;
}

} // namespace Kv
