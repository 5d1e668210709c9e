/*
 * Compares the completion lookups that can use the full-text index with plain queries over the
 * same history, and checks that the index matches a freshly built one after inserts, updates and
 * deletes. One database is filled and indexed once, then shared by nearly all tests; only the
 * template test works on a file of its own. Changes made by one test stay for the next, so the
 * order of the slots matters, and the test that clears the history comes last. The usual check is
 * to read the index as it was kept up to date, rebuild it from the history and compare the two
 * lists.
 */
#include "addressbar/historycompletionquery.h"
#include "history/historytextindex.h"

#include "freshdatabase.h"
#include "testprofile.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using Query = Kv::HistoryCompletionQuery;
using Index = Kv::HistoryTextIndex;

// The indexed completion lookups give exactly what the plain queries give,
// and the text index stays in step with every write to the history.
class HistoryCompletionQueryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    // QtTest runs the slots in the order they are declared. The comparison over the full sample
    // comes first, before the writing tests change rows it relies on.
    void sameAsPlainQueries_data();
    void sameAsPlainQueries();
    void indexFollowsWrites();
    void indexBuiltInSlicesWhileWritten();
    void templateCarriesTheIndex();
    void clearingTheHistoryEmptiesTheIndex();

private:
    void fillHistory();
    // Every (term, row, column, offset) of the index, in order.
    static QStringList indexContents();
    // The index made again from the history as it is now.
    static QStringList rebuiltIndexContents();
    static void compareWithPlain(const QString &text);
    // Gives -1 when the count cannot be read, so that a failed query is not taken for an empty
    // history.
    static int rowCount()
    {
        QSqlQuery query(QStringLiteral("SELECT count(*) FROM history"));
        return query.next() ? query.value(0).toInt() : -1;
    }

    QTemporaryDir m_dir;
};

void HistoryCompletionQueryTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(openFreshDatabase(m_dir.filePath(QStringLiteral("browsedata.db"))));
    fillHistory();
    QVERIFY(Index::build(QSqlDatabase::database()));
    QVERIFY(Index::isComplete(QSqlDatabase::database()));
}

void HistoryCompletionQueryTest::cleanupTestCase()
{
    QSqlDatabase::database().close();
}

// More rows than the lookups read by date, so that rare texts go through the
// index: common words among the newest rows, rare ones only in old rows, and
// runs of rows that share a visit time.
void HistoryCompletionQueryTest::fillHistory()
{
    QSqlDatabase db = QSqlDatabase::database();
    // One transaction around all the inserts; otherwise SQLite would commit each of these
    // thousands of rows separately.
    QVERIFY(db.transaction());
    QSqlQuery insert;
    QVERIFY(insert.prepare(
        QStringLiteral("INSERT INTO history (title, count, date, url) VALUES (?, ?, ?, ?)")));
    const QStringList hosts = { QStringLiteral("www.kalo.test"), QStringLiteral("kamine.test"),
        QStringLiteral("wiki.test"), QStringLiteral("www.news.test"), QStringLiteral("wewe.test") };
    const int rows = Query::recentRows + 3000;
    for (int i = 0; i < rows; ++i) {
        // Only the first 2000 rows can hold rare texts. Even the last of them, row 1999, has
        // recentRows + 1000 rows after it, so reading the newest rows by date does not reach it.
        const bool old = i < 2000;
        QString url = (i % 3 ? QStringLiteral("https://") : QStringLiteral("http://"))
            + hosts.at(i % hosts.size()) + QStringLiteral("/page") + QString::number(i);
        QVariant title = QStringLiteral("Page %1 about ka and ne").arg(i % 97);
        // Hits rows 0, 50, 100 up to 1950, forty in all. That is more than the 20 rows the
        // comparisons ask for, so the lookup must also pick the right twenty. The branches are
        // tried in order, so row 0 is a rare row although 77 and 91 divide it too.
        if (old && i % 50 == 0) {
            url = QStringLiteral("http://zq-rare.test/Q_Z/%1").arg(i);
            title = QStringLiteral("Rare \"quoted\" 50%% Ärger 東京 title %1").arg(i);
        } else if (old && i % 77 == 0) {
            url = QStringLiteral("https://wwwx.test/back\\slash/%1").arg(i);
            // A null variant is stored as SQL NULL, not as an empty title.
            title = QVariant(QVariant::String); // a page without a title
        } else if (old && i % 91 == 0) {
            url = QStringLiteral("http://www.xylo.test/%1").arg(i);
        }
        insert.addBindValue(title);
        insert.addBindValue(1 + i % 13);
        // Each visit time is shared by three rows.
        insert.addBindValue(qint64(1700000000000) + i / 3 * 1000);
        insert.addBindValue(url);
        QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
    }
    QVERIFY(db.commit());
}

QStringList HistoryCompletionQueryTest::indexContents()
{
    // Close to a million rows, read once from first to last (a scrollable
    // query would keep a copy of every one), each made one text by the
    // database.
    QSqlQuery query;
    // Has to be set before exec() to take effect.
    query.setForwardOnly(true);
    // The sort makes two readings comparable entry by entry. If the query fails, its error text
    // becomes the only entry and so shows up in the failed comparison.
    if (!query.exec(QStringLiteral("SELECT term || ' ' || doc || ' ' || col || ' ' || offset "
                                   "FROM history_text_terms ORDER BY term, doc, col, offset")))
        return { query.lastError().text() };
    QStringList contents;
    while (query.next())
        contents << query.value(0).toString();
    return contents;
}

// Leaves the rebuilt index in the database. A caller that wants to compare the old contents must
// read them with indexContents() first.
QStringList HistoryCompletionQueryTest::rebuiltIndexContents()
{
    QSqlQuery query;
    // The 'delete-all' insert is an FTS5 command: it empties the index and leaves the history rows
    // alone. Setting indexed_up_to to NULL then marks the index as not built, so that build()
    // starts over instead of taking it as complete.
    if (!query.exec(QStringLiteral("INSERT INTO history_text (history_text) VALUES ('delete-all')"))
        || !query.exec(QStringLiteral("UPDATE history_text_state SET indexed_up_to = NULL"))
        || !Index::build(QSqlDatabase::database()))
        return { QStringLiteral("cannot rebuild the index") };
    return indexContents();
}

// Asks both ways for the same 20 rows. The sizes are compared first so that the loop stays in
// range, then the ids, which name the first row that differs, and then the whole rows. As rows
// share visit times in threes, equal ids also mean that ties are broken alike.
void HistoryCompletionQueryTest::compareWithPlain(const QString &text)
{
    const QVector<Query::Row> plain = Query::plainHistoryRows(text, 20);
    const QVector<Query::Row> indexed = Query::historyRows(text, 20);
    QCOMPARE(indexed.size(), plain.size());
    for (int i = 0; i < plain.size(); ++i)
        QCOMPARE(indexed.at(i).id, plain.at(i).id);
    QVERIFY(indexed == plain);
    QCOMPARE(Query::newestDomainMatch(text), Query::plainDomainMatch(text));
}

// No results are listed, because the plain query is the measure: whether "ärger" finds "Ärger" is
// its decision, and the index must agree. Some texts should find nothing for different reasons.
// With "zq ka" both words occur, but never in one row, while in "zq xx" the second word occurs
// nowhere.
void HistoryCompletionQueryTest::sameAsPlainQueries_data()
{
    QTest::addColumn<QString>("text");
    // Common texts are answered from the newest rows, rare ones from the
    // index; each kind with words of one, two and three or more characters.
    const char *const texts[] = { "ka", "k", "KA", "ne ka", "page1", "kalo", "www", "w", "ww",
        "www.", "www.ka", "wi", "we", "htt", "https://www.k",
        // rare: only among the old rows, or nowhere
        "zq", "Zq", "q", "rare", "RARE title", "q_z", "Q_Z", "50%", "%", "_", "\"quoted\"", "\"",
        "back\\slash", "\\", "Ärger", "ärger", "Är", "東京", "東", "zq ka", "zq xx", "xylo",
        "xy", "wwwx", "zzz", "qz" };
    // The array holds UTF-8 bytes, and some texts are not ASCII, so they are decoded explicitly.
    for (const char *text : texts)
        QTest::newRow(text) << QString::fromUtf8(text);
}

void HistoryCompletionQueryTest::sameAsPlainQueries()
{
    QFETCH(QString, text);
    compareWithPlain(text);
}

// Makes one write of each kind and then compares. With ids counted from 1, row i of fillHistory()
// has id i + 1, so ids 51, 101, 151, 201, 251 and 301 are rare rows and 78 is an untitled one.
void HistoryCompletionQueryTest::indexFollowsWrites()
{
    QSqlQuery query;
    QVERIFY(query.exec(QStringLiteral(
        "UPDATE history SET title = 'Moved zqmoved', url = 'http://moved.test/' WHERE id = 51")));
    // Changes no indexed text, so the index entries must come out unchanged.
    QVERIFY(query.exec(QStringLiteral("UPDATE history SET count = count + 1 WHERE id = 101")));
    QVERIFY(query.exec(QStringLiteral("UPDATE history SET title = NULL WHERE id = 151")));
    // Index entries are stored by row id, so they have to move to the new id along with the row.
    QVERIFY(query.exec(QStringLiteral("UPDATE history SET id = 900001 WHERE id = 201")));
    QVERIFY(query.exec(QStringLiteral("DELETE FROM history WHERE id IN (251, 301, 78)")));
    // Dated before all the filled rows, so this row is found through the index and not among the
    // newest ones.
    QVERIFY(query.exec(QStringLiteral("INSERT INTO history (title, count, date, url) "
                                      "VALUES ('New zq row', 1, 1600000000000, 'http://new.test/')")));

    for (const char *text : { "zq", "zqmoved", "moved", "rare", "wwwx", "new zq", "q_z" })
        compareWithPlain(QString::fromUtf8(text));

    // Read before the rebuild, which replaces these contents.
    const QStringList incremental = indexContents();
    QVERIFY(!incremental.isEmpty());
    QCOMPARE(incremental, rebuiltIndexContents());
}

// Builds the index in steps of 1000 and writes to the history after the first step. A write to an
// indexed row must change the index at once, while a row not yet reached must be neither lost nor
// entered twice when its slice comes.
void HistoryCompletionQueryTest::indexBuiltInSlicesWhileWritten()
{
    QSqlDatabase db = QSqlDatabase::database();
    const QStringList whole = indexContents();
    QSqlQuery query;
    QVERIFY(query.exec(QStringLiteral("INSERT INTO history_text (history_text) VALUES ('delete-all')")));
    QVERIFY(query.exec(QStringLiteral("UPDATE history_text_state SET indexed_up_to = NULL")));
    QVERIFY(!Index::isComplete(db));

    // Until the index is complete the plain queries answer.
    compareWithPlain(QStringLiteral("zq"));

    bool done = false;
    QVERIFY(Index::indexSlice(db, 1000, &done));
    QVERIFY(!done);
    // Writes to rows on both sides of the indexed part.
    QVERIFY(query.exec(QStringLiteral("UPDATE history SET title = 'Sliced zqa' WHERE id = 10")));
    QVERIFY(query.exec(QStringLiteral("UPDATE history SET title = 'Sliced zqb' WHERE id = 5001")));
    QVERIFY(query.exec(QStringLiteral("DELETE FROM history WHERE id IN (20, 6001)")));
    // Moves an indexed row far beyond the part done so far. Its old entries must go, and it must
    // be indexed once under the new id.
    QVERIFY2(query.exec(QStringLiteral("UPDATE history SET id = 800002 WHERE id = 30")),
        qPrintable(query.lastError().text()));
    QVERIFY(query.exec(QStringLiteral("INSERT INTO history (title, count, date, url) "
                                      "VALUES ('Late zq', 1, 1600000000001, 'http://late.test/')")));
    QVERIFY(!Index::isComplete(db));
    // Each slice goes on from where the last one stopped, until done is set.
    while (!done)
        QVERIFY(Index::indexSlice(db, 1000, &done));
    QVERIFY(Index::isComplete(db));

    for (const char *text : { "sliced", "zq", "late", "rare" })
        compareWithPlain(QString::fromUtf8(text));
    const QStringList sliced = indexContents();
    // Makes sure that the writes really changed the index, so the next comparison covers more than
    // the old contents.
    QVERIFY(sliced != whole);
    QCOMPARE(sliced, rebuiltIndexContents());
}

// A new profile starts with a complete index, made as an older profile gets
// it: the same tables and triggers.
void HistoryCompletionQueryTest::templateCarriesTheIndex()
{
    const QString path = m_dir.filePath(QStringLiteral("template.db"));
    QVERIFY(QFile::copy(QStringLiteral(":/data/browsedata.db"), path));
    // A file copied out of the Qt resources is read-only, and the statements below need to write
    // to it.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    {
        // The handle and the queries on it live in this inner block, because removeDatabase() must
        // not be called while any of them still exists.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("t"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QVERIFY(Index::isComplete(db));
        const auto schema = [&db] {
            QSqlQuery query(db);
            // The underscore is escaped since LIKE would take it as any character. Sorting by name
            // lets the two readings line up.
            query.exec(QStringLiteral("SELECT type, name, sql FROM sqlite_master "
                                      "WHERE name LIKE 'history\\_text%' ESCAPE '\\' ORDER BY name"));
            QStringList rows;
            while (query.next()) {
                // The words "IF NOT EXISTS" are taken out so that a difference in this phrase
                // alone does not count.
                rows << query.value(0).toString() + QLatin1Char(' ') + query.value(1).toString()
                        + QLatin1Char(' ')
                        + query.value(2).toString().remove(QStringLiteral(" IF NOT EXISTS"));
            }
            return rows;
        };
        const QStringList made = schema();
        QVERIFY(made.size() >= 7); // and the full-text table's own tables

        QSqlQuery query(db);
        // Removes the three triggers and three tables by name; dropping history_text also removes
        // the tables that FTS5 keeps for it. After that build() has to create everything again,
        // and the schema must read as before.
        for (const char *statement : { "DROP TRIGGER history_text_insert",
                 "DROP TRIGGER history_text_delete", "DROP TRIGGER history_text_update",
                 "DROP TABLE history_text_terms", "DROP TABLE history_text",
                 "DROP TABLE history_text_state" })
            QVERIFY2(query.exec(QLatin1String(statement)), statement);
        QVERIFY(Index::build(db));
        QVERIFY(Index::isComplete(db));
        QCOMPARE(schema(), made);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("t"));
}

void HistoryCompletionQueryTest::clearingTheHistoryEmptiesTheIndex()
{
    QSqlDatabase db = QSqlDatabase::database();
    QSqlQuery triggers;
    const QString countTriggers = QStringLiteral(
        "SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'history_text%'");
    // Counted before and after the clearing, so that triggers lost on the way are noticed.
    QVERIFY(triggers.exec(countTriggers) && triggers.next());
    const int before = triggers.value(0).toInt();
    QVERIFY(Index::deleteAllHistory(db));
    QVERIFY(Index::isComplete(db));
    QCOMPARE(indexContents(), QStringList());
    QCOMPARE(rowCount(), 0);
    QVERIFY(triggers.exec(countTriggers) && triggers.next());
    QCOMPARE(triggers.value(0).toInt(), before);

    // Shows that the triggers still work and are not just present: a row written after the
    // clearing must reach the index by itself and be found.
    QSqlQuery query;
    QVERIFY(query.exec(QStringLiteral("INSERT INTO history (title, count, date, url) "
                                      "VALUES ('After zq', 1, 1, 'http://after.test/')")));
    QCOMPARE(indexContents(), rebuiltIndexContents());
    QCOMPARE(Query::historyRows(QStringLiteral("after"), 20).size(), 1);
}

KV_TEST_MAIN(HistoryCompletionQueryTest)
#include "tst_historycompletionquery.moc"
