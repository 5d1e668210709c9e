#include "app/settings.h"
#include "history/history.h"
#include "history/historyfiltermodel.h"
#include "history/historyitem.h"
#include "history/historymodel.h"

#include "freshdatabase.h"
#include "testprofile.h"

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using Kv::History;
using Kv::HistoryModel;

using Buckets = QList<QPair<QString, QList<int>>>;
Q_DECLARE_METATYPE(Buckets)

// The history tree: its time buckets for a given "now", their lazy reading,
// and how it follows the store's changes.
class HistoryModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void buckets_data();
    void buckets();
    void deletingInWeekThatBeganLastMonth();
    void emptyTableThenFirstVisit();
    void dateTooLargeForAnInteger_data();
    void dateTooLargeForAnInteger();
    void revisitMovesRowToToday();
    void removedBucketLeavesAtOnce();
    void liveRowsAreNotReadTwice();
    void batchesReadEveryRowOnce();
    void boundaryDateBelongsToBucket();
    void unreadBucketStaysWhileItHasRows();
    void filter();
    void searchReadsMatchingRowsOnly_data();
    void searchReadsMatchingRowsOnly();
    void searchFollowsChanges();

private:
    static qint64 ms(const QString &isoLocal);
    // Every bucket's title and row ids, after reading all of its rows.
    static Buckets readAll(HistoryModel &model);

    QTemporaryDir m_dir;
    int m_round = 0;
};

qint64 HistoryModelTest::ms(const QString &isoLocal)
{
    QDateTime time = QDateTime::fromString(isoLocal, Qt::ISODateWithMs);
    time.setTimeSpec(Qt::LocalTime);
    return time.toMSecsSinceEpoch();
}

Buckets HistoryModelTest::readAll(HistoryModel &model)
{
    Buckets buckets;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex bucket = model.index(row, 0);
        while (model.canFetchMore(bucket))
            model.fetchMore(bucket);
        QList<int> ids;
        for (int i = 0; i < model.rowCount(bucket); ++i)
            ids.append(model.index(i, 0, bucket).data(HistoryModel::IdRole).toInt());
        buckets.append({ bucket.data().toString(), ids });
    }
    return buckets;
}

void HistoryModelTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    Kv::Settings::createSettings(m_dir.filePath(QStringLiteral("settings.ini")));
}

void HistoryModelTest::init()
{
    QVERIFY(openFreshDatabase(m_dir.filePath(QStringLiteral("browsedata-%1.db").arg(++m_round))));
}

void HistoryModelTest::cleanup()
{
    QSqlDatabase::database().close();
}

void HistoryModelTest::buckets_data()
{
    QTest::addColumn<QString>("now");
    QTest::addColumn<QStringList>("visits");
    // Bucket titles, each followed by the indexes into `visits` it shows.
    QTest::addColumn<QStringList>("expected");

    // A Wednesday in the middle of a month; September has no visits.
    QTest::newRow("all kinds") << "2026-12-16T12:00:00.000"
                               << QStringList { "2026-12-16T10:00:00.000",
                                      "2026-12-14T09:00:00.000", "2026-12-03T10:00:00.000",
                                      "2026-10-05T10:00:00.000", "2026-08-20T10:00:00.000" }
                               << QStringList { "Today:0", "This Week:1", "This Month:2",
                                      "October 2026:3", "August 2026:4" };
    // On a Monday the week starts today.
    QTest::newRow("monday") << "2026-12-14T12:00:00.000"
                            << QStringList { "2026-12-14T08:00:00.000", "2026-12-10T10:00:00.000",
                                   "2026-11-20T10:00:00.000" }
                            << QStringList { "Today:0", "This Month:1", "November 2026:2" };
    // This week began last month: the days of this week that belong to the
    // earlier month are shown under "This Week" only.
    QTest::newRow("week began last month")
        << "2026-12-01T12:00:00.000"
        << QStringList { "2026-12-01T08:00:00.000", "2026-11-30T10:00:00.000",
               "2026-11-10T10:00:00.000", "2026-11-30T00:00:00.000", "2026-11-29T23:59:59.999" }
        << QStringList { "Today:0", "This Week:1,3", "November 2026:4,2" };
    QTest::newRow("week began last month, Thursday")
        << "2026-10-01T12:00:00.000"
        << QStringList { "2026-09-28T10:00:00.000", "2026-09-27T10:00:00.000" }
        << QStringList { "This Week:0", "September 2026:1" };
    // The last millisecond of a month is still that month.
    QTest::newRow("end of a month")
        << "2026-12-16T12:00:00.000"
        << QStringList { "2026-10-31T23:59:59.999", "2026-11-01T00:00:00.000" }
        << QStringList { "November 2026:1", "October 2026:0" };
    // A damaged row dated at the epoch does not hide the others.
    QTest::newRow("damaged date") << "2026-12-16T12:00:00.000"
                                  << QStringList { "1970-01-01T00:00:00.000",
                                         "2026-12-16T10:00:00.000" }
                                  << QStringList { "Today:1" };
}

void HistoryModelTest::buckets()
{
    QFETCH(QString, now);
    QFETCH(QStringList, visits);
    QFETCH(QStringList, expected);

    QList<int> ids;
    for (int i = 0; i < visits.size(); ++i) {
        const qint64 date = visits.at(i).startsWith(QLatin1String("1970")) ? 0 : ms(visits.at(i));
        ids.append(insertHistoryEntry(QStringLiteral("https://example.com/%1").arg(i), date));
    }

    History history;
    const qint64 nowMs = ms(now);
    HistoryModel model(&history, [nowMs] { return nowMs; });

    Buckets want;
    for (const QString &bucket : qAsConst(expected)) {
        const QStringList parts = bucket.split(QLatin1Char(':'));
        QList<int> rows;
        for (const QString &index : parts.at(1).split(QLatin1Char(',')))
            rows.append(ids.at(index.toInt()));
        want.append({ parts.at(0), rows });
    }
    QCOMPARE(readAll(model), want);
}

void HistoryModelTest::deletingInWeekThatBeganLastMonth()
{
    // Monday of this week lies in the previous month: its row is shown once,
    // and deleting it leaves no stale copy behind.
    const int monday = insertHistoryEntry(QStringLiteral("https://example.com/monday"),
        ms(QStringLiteral("2026-11-30T10:00:00.000")));
    const int earlier = insertHistoryEntry(QStringLiteral("https://example.com/earlier"),
        ms(QStringLiteral("2026-11-10T10:00:00.000")));
    History history;
    const qint64 now = ms(QStringLiteral("2026-12-01T12:00:00.000"));
    HistoryModel model(&history, [now] { return now; });
    readAll(model);

    QVERIFY(history.deleteHistoryEntry(monday));
    const Buckets expected { { QStringLiteral("November 2026"), { earlier } } };
    QCOMPARE(readAll(model), expected);
}

void HistoryModelTest::emptyTableThenFirstVisit()
{
    History history;
    HistoryModel model(&history);
    QCOMPARE(model.rowCount(), 0);

    QVERIFY(history.addHistoryEntry(QUrl(QStringLiteral("https://example.com/")), QString()));
    QCOMPARE(model.rowCount(), 1);
    const QModelIndex today = model.index(0, 0);
    QCOMPARE(today.data().toString(), QStringLiteral("Today"));
    QCOMPARE(model.rowCount(today), 1);
    QCOMPARE(model.index(0, 0, today).data().toString(), QStringLiteral("Empty page"));
    QCOMPARE(model.index(0, 1, today).data().toString(), QStringLiteral("https://example.com/"));
    QCOMPARE(model.index(0, 3, today).data().toLongLong(), 1);
}

void HistoryModelTest::dateTooLargeForAnInteger_data()
{
    QTest::addColumn<double>("date");
    QTest::newRow("2^63") << 9223372036854775808.0;
    QTest::newRow("1e300") << 1e300;
    QTest::newRow("infinity") << qInf();
}

void HistoryModelTest::dateTooLargeForAnInteger()
{
    // A damaged database holds floats in the date column, larger than any
    // date. The model must still open, with nothing to show for them.
    QFETCH(double, date);
    QSqlQuery query;
    query.prepare(
        QStringLiteral("INSERT INTO history (count, date, url, title) VALUES (1, ?, ?, 't')"));
    query.addBindValue(date);
    query.addBindValue(QStringLiteral("https://example.com/float"));
    QVERIFY(query.exec());

    History history;
    HistoryModel model(&history);
    QCOMPARE(model.rowCount(), 0);

    QVERIFY(history.addHistoryEntry(QUrl(QStringLiteral("https://example.com/")), QString()));
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("Today"));
}

void HistoryModelTest::revisitMovesRowToToday()
{
    // Forty days back is always an earlier month than today's.
    const QUrl url(QStringLiteral("https://example.com/old"));
    insertHistoryEntry(url.toString(), QDateTime::currentMSecsSinceEpoch() - qint64(40) * 86400000);
    History history;
    HistoryModel model(&history);
    QCOMPARE(model.rowCount(), 1);
    QVERIFY(model.index(0, 0).data(HistoryModel::IsTopLevelRole).toBool());
    readAll(model);
    QCOMPARE(model.rowCount(model.index(0, 0)), 1);

    QVERIFY(history.addHistoryEntry(url, QStringLiteral("again")));
    // The month bucket lost its last row and went; the row heads "Today".
    QCOMPARE(model.rowCount(), 1);
    const QModelIndex today = model.index(0, 0);
    QCOMPARE(today.data().toString(), QStringLiteral("Today"));
    QCOMPARE(model.rowCount(today), 1);
    QCOMPARE(model.index(0, 0, today).data().toString(), QStringLiteral("again"));
    QCOMPARE(model.index(0, 3, today).data().toLongLong(), 2);
}

void HistoryModelTest::removedBucketLeavesAtOnce()
{
    // A bucket of more rows than are freed in one turn, visited again while
    // its rows are still being freed.
    const qint64 old = QDateTime::currentMSecsSinceEpoch() - qint64(40) * 86400000;
    QSqlDatabase::database().transaction();
    for (int i = 0; i < 3000; ++i)
        insertHistoryEntry(QStringLiteral("https://example.com/%1").arg(i), old - i);
    QVERIFY(QSqlDatabase::database().commit());
    History history;
    HistoryModel model(&history);
    readAll(model);
    QCOMPARE(model.rowCount(model.index(0, 0)), 3000);

    model.removeTopLevelIndexes({ QPersistentModelIndex(model.index(0, 0)) });
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(history.addHistoryEntry(QUrl(QStringLiteral("https://example.com/7")), QString()));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(model.rowCount(), 1);
    const QModelIndex today = model.index(0, 0);
    QCOMPARE(model.rowCount(today), 1);
    QCOMPARE(model.index(0, 1, today).data().toString(), QStringLiteral("https://example.com/7"));
    QCOMPARE(model.index(0, 3, today).data().toLongLong(), 2);
}

void HistoryModelTest::liveRowsAreNotReadTwice()
{
    const int stored = insertHistoryEntry(QStringLiteral("https://example.com/a"), earlierToday());
    History history;
    HistoryModel model(&history);
    QVERIFY(model.canFetchMore(model.index(0, 0)));

    QVERIFY(history.addHistoryEntry(QUrl(QStringLiteral("https://example.com/b")), QString()));
    const Buckets buckets = readAll(model);
    QCOMPARE(buckets.size(), 1);
    QCOMPARE(buckets.first().second.size(), 2);
    QCOMPARE(buckets.first().second.last(), stored);
}

void HistoryModelTest::batchesReadEveryRowOnce()
{
    // More rows than one read takes, many of them sharing one date, so that
    // a read ends in the middle of equal dates.
    const qint64 base = QDateTime::currentMSecsSinceEpoch() - qint64(40) * 86400000;
    QSqlDatabase::database().transaction();
    QSet<int> ids;
    const int rows = 3 * HistoryModel::batchSize + 17;
    for (int i = 0; i < rows; ++i)
        ids.insert(insertHistoryEntry(
            QStringLiteral("https://example.com/%1").arg(i), base - (i % 3 ? 0 : i)));
    QVERIFY(QSqlDatabase::database().commit());

    History history;
    HistoryModel model(&history);
    QCOMPARE(model.rowCount(), 1);
    const QModelIndex bucket = model.index(0, 0);
    model.fetchMore(bucket);
    QCOMPARE(model.rowCount(bucket), HistoryModel::batchSize);
    QVERIFY(model.canFetchMore(bucket));

    const QList<int> read = readAll(model).first().second;
    QCOMPARE(read.size(), rows);
    QCOMPARE(QSet<int>(read.begin(), read.end()), ids);
    QVERIFY(!model.canFetchMore(bucket));
}

void HistoryModelTest::boundaryDateBelongsToBucket()
{
    const qint64 now = ms(QStringLiteral("2026-12-16T12:00:00.000"));
    const int atStart = insertHistoryEntry(QStringLiteral("https://example.com/monday"),
        ms(QStringLiteral("2026-12-14T00:00:00.000")));
    const int other = insertHistoryEntry(QStringLiteral("https://example.com/tuesday"),
        ms(QStringLiteral("2026-12-15T10:00:00.000")));
    History history;
    HistoryModel model(&history, [now] { return now; });
    Buckets expected { { QStringLiteral("This Week"), { other, atStart } } };
    QCOMPARE(readAll(model), expected);

    QVERIFY(history.deleteHistoryEntry(atStart));
    expected = { { QStringLiteral("This Week"), { other } } };
    QCOMPARE(readAll(model), expected);
}

void HistoryModelTest::unreadBucketStaysWhileItHasRows()
{
    // Today holds a stored row not read yet and a live one; deleting the
    // live one must not hide the stored one.
    const int stored = insertHistoryEntry(QStringLiteral("https://example.com/a"), earlierToday());
    History history;
    HistoryModel model(&history);
    QSignalSpy added(&history, &History::historyEntryAdded);
    QVERIFY(history.addHistoryEntry(QUrl(QStringLiteral("https://example.com/b")), QString()));
    QCOMPARE(added.count(), 1);

    QVERIFY(
        history.deleteHistoryEntry(int(added.first().first().value<History::HistoryEntry>().id)));
    QCOMPARE(model.rowCount(), 1);
    const Buckets expected { { QStringLiteral("Today"), { stored } } };
    QCOMPARE(readAll(model), expected);
}

void HistoryModelTest::filter()
{
    const qint64 old = QDateTime::currentMSecsSinceEpoch() - qint64(40) * 86400000;
    insertHistoryEntry(QStringLiteral("https://kelvra.example/one"), old, QStringLiteral("First"));
    insertHistoryEntry(
        QStringLiteral("https://other.example/two"), old - 1, QStringLiteral("Second KELVRA"));
    insertHistoryEntry(
        QStringLiteral("https://other.example/three"), old - 2, QStringLiteral("Third"));
    History history;
    HistoryModel model(&history);
    readAll(model);

    Kv::HistoryFilterModel filter(&model);
    QSignalSpy expand(&filter, &Kv::HistoryFilterModel::expandAllItems);
    QSignalSpy collapse(&filter, &Kv::HistoryFilterModel::collapseAllItems);
    const QModelIndex bucket = filter.index(0, 0);
    QCOMPARE(filter.rowCount(bucket), 3);

    // Applied only once typing pauses.
    filter.setFilterFixedString(QStringLiteral("kelVRA"));
    QCOMPARE(filter.rowCount(bucket), 3);
    QVERIFY(expand.wait());
    QCOMPARE(filter.rowCount(filter.index(0, 0)), 2);

    // Buckets stay even when nothing in them matches.
    filter.setFilterFixedString(QStringLiteral("nothing at all"));
    filter.startFiltering();
    QCOMPARE(filter.rowCount(), 1);
    QCOMPARE(filter.rowCount(filter.index(0, 0)), 0);

    filter.setFilterFixedString(QString());
    QVERIFY(collapse.wait());
    QCOMPARE(filter.rowCount(filter.index(0, 0)), 3);
}

void HistoryModelTest::searchReadsMatchingRowsOnly_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QList<int>>("matching");

    // Rows by their place in the table, newest first; the matches lie before,
    // across and after the rows the shared model has read.
    QTest::newRow("title, other case")
        << QStringLiteral("NEEDLE") << QList<int> { 3, 511, 512, 700, 999 };
    // The address as shown, encoded: the stored text has the host in Unicode.
    QTest::newRow("encoded address") << QStringLiteral("xn--bcher") << QList<int> { 500 };
    QTest::newRow("nothing") << QStringLiteral("zzz") << QList<int> {};
}

void HistoryModelTest::searchReadsMatchingRowsOnly()
{
    QFETCH(QString, pattern);
    QFETCH(QList<int>, matching);

    const qint64 base = QDateTime::currentMSecsSinceEpoch() - qint64(40) * 86400000;
    const int rows = 4 * HistoryModel::batchSize;
    QList<int> ids;
    QSqlDatabase::database().transaction();
    for (int i = 0; i < rows; ++i) {
        const bool needle = i == 3 || i == 511 || i == 512 || i == 700 || i == 999;
        const QString url = i == 500 ? QStringLiteral("https://b\u00fccher.example/")
                                     : QStringLiteral("https://example.com/%1").arg(i);
        // Two matching rows share a date where a read stops.
        ids.append(insertHistoryEntry(url, base - i + (i == 512 ? 1 : 0),
            needle ? QStringLiteral("A needle %1").arg(i) : QStringLiteral("Hay %1").arg(i)));
    }
    QVERIFY(QSqlDatabase::database().commit());

    History history;
    HistoryModel model(&history);
    const QModelIndex bucket = model.index(0, 0);
    model.fetchMore(bucket);
    QCOMPARE(model.rowCount(bucket), HistoryModel::batchSize);

    HistoryModel search(&model, pattern, nullptr);
    QCOMPARE(search.rowCount(), 1);
    QList<int> expected;
    for (int row : qAsConst(matching))
        expected.append(ids.at(row));
    QCOMPARE(readAll(search), (Buckets { { bucket.data().toString(), expected } }));
    // The rows that did not match stay out of the shared model.
    QCOMPARE(model.rowCount(bucket), HistoryModel::batchSize);
    QVERIFY(model.canFetchMore(bucket));
}

void HistoryModelTest::searchFollowsChanges()
{
    const qint64 old = QDateTime::currentMSecsSinceEpoch() - qint64(40) * 86400000;
    const int oldAlpha
        = insertHistoryEntry(QStringLiteral("https://alpha.example/old"), old, QStringLiteral("A"));
    insertHistoryEntry(QStringLiteral("https://beta.example/old"), old - 1, QStringLiteral("B"));
    History history;
    HistoryModel model(&history);
    HistoryModel search(&model, QStringLiteral("alpha"), nullptr);
    QSignalSpy added(&history, &History::historyEntryAdded);

    // A visit makes "Today" in both; only a matching one shows in the search.
    QVERIFY(history.addHistoryEntry(QUrl(QStringLiteral("https://beta.example/new")), QString()));
    QVERIFY(history.addHistoryEntry(QUrl(QStringLiteral("https://alpha.example/new")), QString()));
    QCOMPARE(added.count(), 2);
    const int newAlpha = int(added.last().first().value<History::HistoryEntry>().id);
    Buckets expected { { QStringLiteral("Today"), { newAlpha } }, { QString(), { oldAlpha } } };
    expected[1].first = model.index(1, 0).data().toString();
    QCOMPARE(readAll(search), expected);

    // A revisit moves the old row to "Today"; a deletion takes it out.
    QVERIFY(history.addHistoryEntry(QUrl(QStringLiteral("https://alpha.example/old")), QString()));
    expected[0].second.prepend(oldAlpha);
    expected[1].second.clear();
    QCOMPARE(readAll(search), expected);
    QVERIFY(history.deleteHistoryEntry(newAlpha));
    expected[0].second = { oldAlpha };
    QCOMPARE(readAll(search), expected);

    // A bucket that leaves the shared model leaves the search.
    model.removeTopLevelIndexes({ QPersistentModelIndex(model.index(1, 0)) });
    QCOMPARE(readAll(search), Buckets { expected.first() });
    // The store's rows are all still there: read again, the bucket is back.
    model.reload();
    QCOMPARE(readAll(search), expected);
}

KV_TEST_MAIN(HistoryModelTest)
#include "tst_historymodel.moc"
