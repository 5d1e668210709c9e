#include "app/savefailure.h"
#include "app/settings.h"
#include "app/sqldatabase.h"
#include "history/history.h"

#include "diskfull.h"
#include "freshdatabase.h"
#include "testprofile.h"

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// The history store over a fresh copy of the database template.
class HistoryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void visitsAddThenUpdate();
    void skippedAddresses_data();
    void skippedAddresses();
    void emptyTitle();
    void passwordIsNeverStored();
    void switchingOffTakesEffectAtOnce();
    void deleteList();
    void failedStatementsAreFailures();
    void failedWriteIsReported();
    void timeRange();
    void mostVisited();
    void clearRemovesIcons();
    void monthNames();

private:
    static int rowCount(const QString &table);
    static void run(const QString &statement);

    QTemporaryDir m_dir;
    int m_round = 0;
};

int HistoryTest::rowCount(const QString &table)
{
    QSqlQuery query(QStringLiteral("SELECT COUNT(*) FROM ") + table);
    return query.next() ? query.value(0).toInt() : -1;
}

void HistoryTest::run(const QString &statement)
{
    QSqlQuery query;
    QVERIFY2(query.exec(statement), qPrintable(statement));
}

void HistoryTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    Kv::Settings::createSettings(m_dir.filePath(QStringLiteral("settings.ini")));
}

void HistoryTest::init()
{
    // A new database file for every test.
    QVERIFY(openFreshDatabase(
        m_dir.filePath(QStringLiteral("browsedata-%1.db").arg(++m_round))));
    Kv::Settings().remove(QStringLiteral("Web-Settings/allowHistory"));
}

void HistoryTest::cleanup()
{
    QSqlDatabase::database().close();
}

void HistoryTest::visitsAddThenUpdate()
{
    Kv::History history;
    QSignalSpy added(&history, &Kv::History::historyEntryAdded);
    QSignalSpy edited(&history, &Kv::History::historyEntryEdited);
    const QUrl url(QStringLiteral("http://example.test/a b?q=1"));

    QVERIFY(history.addHistoryEntry(url, QStringLiteral("First")));
    QCOMPARE(added.count(), 1);
    const auto entry = added.at(0).at(0).value<Kv::History::HistoryEntry>();
    QCOMPARE(entry.count, 1);
    QCOMPARE(entry.url, url);
    QCOMPARE(entry.urlString, QStringLiteral("http://example.test/a%20b?q=1"));
    QCOMPARE(entry.title, QStringLiteral("First"));
    QVERIFY(history.urlIsStored(url.toString()));

    QTest::qWait(5);
    QVERIFY(history.addHistoryEntry(url, QStringLiteral("Second")));
    QCOMPARE(added.count(), 1);
    QCOMPARE(edited.count(), 1);
    const auto before = edited.at(0).at(0).value<Kv::History::HistoryEntry>();
    const auto after = edited.at(0).at(1).value<Kv::History::HistoryEntry>();
    QCOMPARE(before.id, entry.id);
    QCOMPARE(before.count, 1);
    QCOMPARE(before.title, QStringLiteral("First"));
    QCOMPARE(after.count, 2);
    QCOMPARE(after.title, QStringLiteral("Second"));
    QVERIFY(after.date > before.date);

    QSqlQuery query(QStringLiteral("SELECT count, title, url, date FROM history"));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), 2);
    QCOMPARE(query.value(1).toString(), QStringLiteral("Second"));
    QCOMPARE(query.value(2).toString(), url.toString());
    QCOMPARE(query.value(3).toLongLong(), after.date.toMSecsSinceEpoch());
    QVERIFY(!query.next());
}

void HistoryTest::skippedAddresses_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::newRow("empty") << QUrl();
    QTest::newRow("file") << QUrl(QStringLiteral("file:///etc/hosts"));
    QTest::newRow("data") << QUrl(QStringLiteral("data:text/html,hi"));
    QTest::newRow("view-source") << QUrl(QStringLiteral("view-source:http://example.test/"));
    QTest::newRow("internal") << QUrl(QStringLiteral("kelvra:start"));
}

void HistoryTest::skippedAddresses()
{
    QFETCH(QUrl, url);
    Kv::History history;
    QSignalSpy added(&history, &Kv::History::historyEntryAdded);
    QVERIFY(history.addHistoryEntry(url, QStringLiteral("t")));
    QCOMPARE(added.count(), 0);
    QCOMPARE(rowCount(QStringLiteral("history")), 0);
}

void HistoryTest::emptyTitle()
{
    Kv::History history;
    QVERIFY(history.addHistoryEntry(QUrl(QStringLiteral("http://example.test/")), QString()));
    QSqlQuery query(QStringLiteral("SELECT title FROM history"));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), QStringLiteral("Empty page"));
}

void HistoryTest::passwordIsNeverStored()
{
    Kv::History history;
    QSignalSpy added(&history, &Kv::History::historyEntryAdded);
    QVERIFY(history.addHistoryEntry(
        QUrl(QStringLiteral("ftp://user:s3cret@host.test/file")), QStringLiteral("t")));
    QVERIFY(history.addHistoryEntry(
        QUrl(QStringLiteral("ftp://user:other@host.test/file")), QStringLiteral("t")));

    QCOMPARE(added.count(), 1);
    QVERIFY(!added.at(0).at(0).value<Kv::History::HistoryEntry>().urlString.contains(
        QLatin1String("s3cret")));
    QSqlQuery query(QStringLiteral("SELECT url, count FROM history"));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), QStringLiteral("ftp://user@host.test/file"));
    QCOMPARE(query.value(1).toInt(), 2);
    QVERIFY(!query.next());
}

void HistoryTest::switchingOffTakesEffectAtOnce()
{
    Kv::History history;
    QVERIFY(history.isSaving());

    Kv::Settings().setValue(QStringLiteral("Web-Settings/allowHistory"), false);
    QVERIFY(history.addHistoryEntry(QUrl(QStringLiteral("http://off.test/")), QStringLiteral("t")));
    QCOMPARE(rowCount(QStringLiteral("history")), 0);

    Kv::Settings().setValue(QStringLiteral("Web-Settings/allowHistory"), true);
    history.setSaving(false);
    QVERIFY(history.addHistoryEntry(QUrl(QStringLiteral("http://off.test/")), QStringLiteral("t")));
    QCOMPARE(rowCount(QStringLiteral("history")), 0);

    history.setSaving(true);
    QVERIFY(history.addHistoryEntry(QUrl(QStringLiteral("http://on.test/")), QStringLiteral("t")));
    QCOMPARE(rowCount(QStringLiteral("history")), 1);
}

void HistoryTest::deleteList()
{
    Kv::History history;
    QVERIFY(history.addHistoryEntry(
        QUrl(QStringLiteral("http://a.test/page#part")), QStringLiteral("a")));
    QVERIFY(history.addHistoryEntry(QUrl(QStringLiteral("http://b.test/")), QStringLiteral("b")));
    QVERIFY(history.addHistoryEntry(QUrl(QStringLiteral("http://c.test/")), QStringLiteral("c")));
    // The site-icon store keys its rows without fragment and trailing slash
    // (a root path keeps its slash).
    run(QStringLiteral("INSERT INTO icons (icon, url) VALUES ('x', 'http://a.test/page'), ('x', "
                       "'http://b.test/'), "
                       "('x', 'http://c.test/')"));

    QList<int> ids;
    QSqlQuery query(
        QStringLiteral("SELECT id FROM history WHERE url != 'http://c.test/' ORDER BY id"));
    while (query.next())
        ids.append(query.value(0).toInt());
    QCOMPARE(ids.size(), 2);
    ids.insert(1, 4711);

    QSignalSpy deleted(&history, &Kv::History::historyEntryDeleted);
    QVERIFY(history.deleteHistoryEntry(ids));
    QCOMPARE(deleted.count(), 2);
    QCOMPARE(deleted.at(0).at(0).value<Kv::History::HistoryEntry>().title, QStringLiteral("a"));
    QCOMPARE(deleted.at(1).at(0).value<Kv::History::HistoryEntry>().url,
        QUrl(QStringLiteral("http://b.test/")));
    QCOMPARE(rowCount(QStringLiteral("history")), 1);
    QSqlQuery icons(QStringLiteral("SELECT url FROM icons"));
    QVERIFY(icons.next());
    QCOMPARE(icons.value(0).toString(), QStringLiteral("http://c.test/"));
    QVERIFY(!icons.next());

    // By address and title: only an exact pair goes.
    QVERIFY(history.deleteHistoryEntry(QStringLiteral("http://c.test/"), QStringLiteral("other")));
    QCOMPARE(rowCount(QStringLiteral("history")), 1);
    QVERIFY(history.deleteHistoryEntry(QStringLiteral("http://c.test/"), QStringLiteral("c")));
    QCOMPARE(rowCount(QStringLiteral("history")), 0);
}

void HistoryTest::failedStatementsAreFailures()
{
    Kv::History history;
    QVERIFY(history.addHistoryEntry(QUrl(QStringLiteral("http://a.test/")), QStringLiteral("a")));
    QSignalSpy deleted(&history, &Kv::History::historyEntryDeleted);
    QSignalSpy reset(&history, &Kv::History::resetHistory);

    // The icon statement fails inside the transaction: the history row stays.
    run(QStringLiteral("DROP TABLE icons"));
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression(QStringLiteral("history statement failed")));
    QVERIFY(!history.deleteHistoryEntry(
        history.indexesFromTimeRange(QDateTime::currentMSecsSinceEpoch(), 0)));
    QCOMPARE(deleted.count(), 0);
    QCOMPARE(rowCount(QStringLiteral("history")), 1);

    run(QStringLiteral("DROP TABLE history"));
    QSignalSpy added(&history, &Kv::History::historyEntryAdded);
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression(QStringLiteral("history statement failed")));
    QVERIFY(!history.addHistoryEntry(QUrl(QStringLiteral("http://b.test/")), QStringLiteral("b")));
    QCOMPARE(added.count(), 0);
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression(QStringLiteral("history statement failed")));
    QVERIFY(!history.clearHistory());
    QCOMPARE(reset.count(), 0);
}

void HistoryTest::failedWriteIsReported()
{
    Kv::History history;
    QVERIFY(history.addHistoryEntry(QUrl(QStringLiteral("http://a.test/")), QStringLiteral("a")));
    QSignalSpy reported(Kv::SaveFailure::instance(), &Kv::SaveFailure::reported);
    {
        DiskFull full;
        QVERIFY(!history.addHistoryEntry(QUrl(QStringLiteral("http://b.test/")), QStringLiteral("b")));
        QVERIFY(!history.addHistoryEntry(QUrl(QStringLiteral("http://c.test/")), QStringLiteral("c")));
    }
    QCOMPARE(reported.count(), 1);
    QCOMPARE(reported.at(0).at(0).toString(), QSqlDatabase::database().databaseName());
    QCOMPARE(rowCount(QStringLiteral("history")), 1);
}

void HistoryTest::timeRange()
{
    run(QStringLiteral(
        "INSERT INTO history (count, date, url, title) VALUES (1, 1000, 'http://a.test/', 'a'), "
        "(1, 2000, 'http://b.test/', 'b'), (1, 3000, 'http://c.test/', 'c')"));
    Kv::History history;
    QCOMPARE(history.indexesFromTimeRange(-1, 0), QList<int>());
    QCOMPARE(history.indexesFromTimeRange(0, -1), QList<int>());
    QList<int> ids = history.indexesFromTimeRange(3000, 2000); // later bound first, inclusive
    std::sort(ids.begin(), ids.end());
    QCOMPARE(ids, (QList<int> { 2, 3 }));
    QCOMPARE(history.indexesFromTimeRange(2000, 3000), QList<int>());
}

void HistoryTest::mostVisited()
{
    run(QStringLiteral(
        "INSERT INTO history (count, date, url, title) VALUES (2, 1000, 'http://a.test/', 'a'), "
        "(7, 2000, 'http://b.test/', 'b'), (4, 3000, 'http://c.test/', 'c')"));
    Kv::History history;
    const QVector<Kv::History::HistoryEntry> entries = history.mostVisited(10);
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries.at(0).title, QStringLiteral("b"));
    QCOMPARE(entries.at(0).count, 7);
    QCOMPARE(entries.at(0).date.toMSecsSinceEpoch(), 2000);
    QCOMPARE(entries.at(1).url, QUrl(QStringLiteral("http://c.test/")));
    QCOMPARE(entries.at(2).id, 1);
    QCOMPARE(history.mostVisited(1).size(), 1);
}

void HistoryTest::clearRemovesIcons()
{
    Kv::History history;
    QVERIFY(history.addHistoryEntry(QUrl(QStringLiteral("http://a.test/")), QStringLiteral("a")));
    run(QStringLiteral("INSERT INTO icons (icon, url) VALUES ('x', 'http://a.test')"));
    QSignalSpy reset(&history, &Kv::History::resetHistory);
    QVERIFY(history.clearHistory());
    QCOMPARE(reset.count(), 1);
    QCOMPARE(rowCount(QStringLiteral("history")), 0);
    QCOMPARE(rowCount(QStringLiteral("icons")), 0);
}

void HistoryTest::monthNames()
{
    QCOMPARE(Kv::History::titleCaseLocalizedMonth(1), QStringLiteral("January"));
    QCOMPARE(Kv::History::titleCaseLocalizedMonth(12), QStringLiteral("December"));
    for (int month : { 0, 13 }) {
        QTest::ignoreMessage(QtWarningMsg, "Month number out of range!");
        QCOMPARE(Kv::History::titleCaseLocalizedMonth(month), QString());
    }
}

KV_TEST_CORE_MAIN(HistoryTest)
#include "tst_history.moc"
