/*
 * Answers history lookups in stages, each tried only when the one before it did not settle the
 * result. A bounded query over recent rows comes first, then a statement that takes candidate ids
 * from an index and checks them with LIKE patterns. The plain queries serve when the text index is
 * not complete or an indexed statement fails. Statements are assembled as text plus a list of
 * values, so both must grow in the same order.
 */
#include "addressbar/historycompletionquery.h"

#include "addressbar/addressbarcompletermodel.h"
#include "app/sqldatabase.h"
#include "history/historytextindex.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

namespace Kv {

namespace {

// Ties in date come in the order of the date index the plain queries walk:
// its other columns, then the row id.
const QString s_order = QStringLiteral(" ORDER BY date DESC, title, url, count, id LIMIT ?");

// A statement under construction: the values are bound by position, so their order must match the
// question marks in the text.
struct Statement
{
    QString text;
    QVariantList values;

    // Hands back the query even when it failed; callers tell a failure from an empty result by
    // isActive().
    QSqlQuery exec() const
    {
        QSqlQuery query(SqlDatabase::instance()->database());
        query.prepare(text);
        for (const QVariant &value : values)
            query.addBindValue(value);
        query.exec();
        return query;
    }
};

// Every word in the title or the address, as in the plain history query.
Statement wordConditions(const QStringList &words)
{
    // The words "foo bar" give two bracketed conditions joined by AND, with the values %foo%,
    // %foo%, %bar%, %bar%: one for the title and one for the address of each word.
    Statement conditions;
    for (const QString &word : words) {
        if (!conditions.text.isEmpty())
            conditions.text += QLatin1String(" AND ");
        conditions.text += QLatin1String("(title LIKE ? ESCAPE '\\' OR url LIKE ? ESCAPE '\\')");
        const QString pattern =
            QLatin1Char('%') + AddressBarCompleterModel::escapedForLike(word) + QLatin1Char('%');
        conditions.values << pattern << pattern;
    }
    return conditions;
}

// Reads by column position, so the statement must select id, url, title and count in this order.
QVector<HistoryCompletionQuery::Row> rows(QSqlQuery query)
{
    QVector<HistoryCompletionQuery::Row> result;
    while (query.next())
        result.append({ query.value(0), query.value(1).toString(), query.value(2), query.value(3) });
    return result;
}

// Counts characters and not UTF-16 units: an emoji outside the basic plane is two QChars but one
// character to the index.
int codePoints(const QString &text)
{
    return text.toUcs4().size();
}

// The date of the oldest of the newest rows; null when the history has no
// more rows than that.
QVariant recentBound()
{
    QSqlQuery query(SqlDatabase::instance()->database());
    query.prepare(QStringLiteral("SELECT date FROM history ORDER BY date DESC LIMIT 1 OFFSET ?"));
    // An offset of 9999 lands on the 10000th newest row, so a history with fewer rows gives a null
    // bound.
    query.addBindValue(HistoryCompletionQuery::recentRows - 1);
    if (!query.exec() || !query.next())
        return QVariant();
    return query.value(0);
}

// The smallest text after every text that begins with `prefix`, in the
// address index's order (ASCII letters folded): the prefix with its last
// character raised by one.
QString prefixEnd(const QString &prefix)
{
    QVector<uint> points = prefix.toUcs4();
    uint &last = points.last();
    last = last >= 0x10FFFF ? last : (last + 1 == 0xD800 ? 0xE000 : last + 1);
    return QString::fromUcs4(points.constData(), points.size());
}

// Folds A to Z alone, as SQLite's NOCASE does; QString::toLower() would also change letters that
// the index keeps distinct.
QString asciiLower(QString text)
{
    for (QChar &c : text) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return text;
}

} // namespace

QVector<HistoryCompletionQuery::Row> HistoryCompletionQuery::plainHistoryRows(
    const QString &searchString, int limit)
{
    QSqlQuery query = AddressBarCompleterModel::createHistoryQuery(searchString, limit, false);
    query.exec();
    return rows(query);
}

QString HistoryCompletionQuery::plainDomainMatch(const QString &text)
{
    QSqlQuery query = AddressBarCompleterModel::createDomainQuery(text, 0);
    if (query.lastQuery().isEmpty() || !query.exec() || !query.next())
        return QString();
    return query.value(0).toString();
}

QVector<HistoryCompletionQuery::Row> HistoryCompletionQuery::historyRows(
    const QString &searchString, int limit)
{
    const QStringList words = searchString.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QSqlDatabase db = SqlDatabase::instance()->database();
    // Without words the condition text would be empty and the statement malformed, and with a
    // limit of zero or less the size test below would hold at once.
    if (words.isEmpty() || limit <= 0 || !HistoryTextIndex::isComplete(db))
        return plainHistoryRows(searchString, limit);
    const QVariant bound = recentBound();
    if (bound.isNull())
        return plainHistoryRows(searchString, limit);

    const Statement conditions = wordConditions(words);
    Statement recent;
    // The bound is inclusive, so rows that share its date are all searched and any row left out is
    // strictly older than those found.
    recent.text = QStringLiteral("SELECT id, url, title, count FROM history WHERE ")
        + conditions.text + QStringLiteral(" AND date >= ? ORDER BY date DESC LIMIT ?");
    recent.values = conditions.values;
    recent.values << bound << limit;
    QVector<Row> result = rows(recent.exec());
    // A shorter result is dropped, not extended: with 12 rows found for a limit of 30, the
    // statement below searches the whole history again.
    if (result.size() >= limit)
        return result;

    // Few recent matches: a rare text, whose rows the index finds.
    QStringList longWords;
    // Only used when no word has three characters. For "a qt" it becomes "qt", the longer word,
    // which leaves fewer candidates; the other words are still checked by the conditions.
    QString shortWord;
    for (const QString &word : words) {
        if (codePoints(word) >= 3)
            longWords.append(word);
        else if (codePoints(word) > codePoints(shortWord))
            shortWord = word;
    }
    Statement indexed;
    if (!longWords.isEmpty()) {
        indexed.text = QStringLiteral("SELECT rowid FROM history_text WHERE history_text MATCH ?");
        indexed.values << HistoryTextIndex::matchExpression(longWords);
    } else {
        QString from;
        QString to;
        if (!HistoryTextIndex::termRange(shortWord, &from, &to))
            return plainHistoryRows(searchString, limit);
        // One row may come back for several terms, which does no harm inside IN.
        indexed.text = QStringLiteral(
            "SELECT doc FROM history_text_terms WHERE term >= ? AND term < ?");
        indexed.values << from << to;
    }
    Statement statement;
    statement.text = QStringLiteral("SELECT id, url, title, count FROM history WHERE id IN (")
        + indexed.text + QStringLiteral(") AND ") + conditions.text + s_order;
    // Follows the order of the question marks: the index lookup, the word conditions, then the
    // limit.
    statement.values = indexed.values + conditions.values;
    statement.values << limit;
    QSqlQuery query = statement.exec();
    if (!query.isActive())
        return plainHistoryRows(searchString, limit);
    return rows(query);
}

QString HistoryCompletionQuery::newestDomainMatch(const QString &text)
{
    // Short texts match many rows, mostly among the recent ones.
    {
        QSqlQuery query = AddressBarCompleterModel::createDomainQuery(text, 2000);
        // An empty statement means there is no lookup for this text. A query that fails or finds
        // no row goes on to the index instead.
        if (query.lastQuery().isEmpty())
            return QString();
        if (query.exec() && query.next())
            return query.value(0).toString();
    }
    if (!HistoryTextIndex::isComplete(SqlDatabase::instance()->database()))
        return plainDomainMatch(text);

    // A text that begins with "w" (but not "www.") completes only to hosts
    // written without "www.".
    const bool strip = text.startsWith(QLatin1Char('w')) && !text.startsWith(QLatin1String("www."));
    QStringList prefixes { QStringLiteral("http://") + text, QStringLiteral("https://") + text };
    if (!strip)
        prefixes << QStringLiteral("http://www.") + text << QStringLiteral("https://www.") + text;

    // Address ranges in the case-folded address index; with `strip`, a range
    // that holds the excluded "www." addresses is cut in two around them.
    QVector<QPair<QString, QString>> ranges;
    for (const QString &prefix : qAsConst(prefixes)) {
        // Folded before the end is computed: raising "Z" would give "[", which sorts before the
        // folded "z" and would make the range empty.
        const QString from = asciiLower(prefix);
        const QString to = prefixEnd(from);
        const QString excluded = from.startsWith(QLatin1String("https"))
            ? QStringLiteral("https://www.")
            : QStringLiteral("http://www.");
        if (strip && excluded.startsWith(from)) {
            ranges.append({ from, excluded });
            ranges.append({ prefixEnd(excluded), to });
        } else {
            ranges.append({ from, to });
        }
    }

    Statement statement;
    QStringList parts;
    for (const auto &range : qAsConst(ranges)) {
        // The collation is spelled out so that the comparison folds case as the address index
        // does; with another one the index could not serve the range.
        parts.append(QStringLiteral("SELECT id FROM history WHERE url COLLATE NOCASE >= ? AND "
                                    "url COLLATE NOCASE < ?"));
        statement.values << range.first << range.second;
    }
    const QString like = QStringLiteral("url LIKE ? ESCAPE '\\'");
    const QString notLike = QStringLiteral("url NOT LIKE ? ESCAPE '\\'");
    const QString escaped = AddressBarCompleterModel::escapedForLike(text) + QLatin1Char('%');
    statement.text = QStringLiteral("SELECT url FROM history WHERE id IN (")
        + parts.join(QLatin1String(" UNION ALL ")) + QStringLiteral(") AND ");
    // The ranges only narrow the candidates; these patterns decide. Both branches add their values
    // after those of the ranges, in the order of their question marks.
    if (strip) {
        statement.text += notLike + QLatin1String(" AND ") + notLike + QLatin1String(" AND (")
            + like + QLatin1String(" OR ") + like + QLatin1Char(')');
        statement.values << QStringLiteral("http://www.%") << QStringLiteral("https://www.%")
                         << QString(QLatin1String("http://") + escaped)
                         << QString(QLatin1String("https://") + escaped);
    } else {
        statement.text += QLatin1Char('(') + like + QLatin1String(" OR ") + like
            + QLatin1String(" OR ") + like + QLatin1String(" OR ") + like + QLatin1Char(')');
        statement.values << QString(QLatin1String("http://") + escaped)
                         << QString(QLatin1String("https://") + escaped)
                         << QString(QLatin1String("http://www.") + escaped)
                         << QString(QLatin1String("https://www.") + escaped);
    }
    statement.text += s_order;
    statement.values << 1;
    QSqlQuery query = statement.exec();
    if (!query.isActive())
        return plainDomainMatch(text);
    // A statement that ran without finding a row is a final answer; only a failed one leads to the
    // plain query.
    return query.next() ? query.value(0).toString() : QString();
}

} // namespace Kv
