/*
 * Checks what the address bar offers for a typed text, both from the bare SQL queries and from the
 * refresh job that runs on the global thread pool. A test writes history rows through the default
 * connection, makes a job, waits for its finished signal and then reads the suggestion rows and
 * the domain completion. Row order carries meaning, because later rows get later visit dates and
 * the expected results are mostly newest first. Tests share the date counter and the thread pool
 * but not their rows: each run starts on a new database file, and the pool is drained between
 * runs.
 */
#include "addressbar/addressbarcompletermodel.h"
#include "addressbar/addressbarcompleterrefreshjob.h"
#include "app/sqldatabase.h"

#include "freshdatabase.h"
#include "signalwaiter.h"
#include "testimages.h"
#include "testprofile.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardItem>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

using Model = Kv::AddressBarCompleterModel;
using Job = Kv::AddressBarCompleterRefreshJob;

// The completion queries and the refresh job over a small history.
class CompletionJobTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void matchingRows_data();
    void matchingRows();
    void newestTwentyRows();
    void visitRowComesFirst();
    void mostVisited();
    void rowsCarryTheirSiteIcons();
    void domainCompletion_data();
    void domainCompletion();
    void domainSearchOfRecentRows();
    void cancelledJobKeepsNothing();
    void jobsMadeAtOnceStayOrdered();
    void workerConnectionsCloseWithTheirThreads();

private:
    // Adds a row; a later call is a later visit.
    void addRow(const QString &url, const QString &title, int count = 1);
    static QStringList urlsOf(const QList<QStandardItem *> &items);
    static std::unique_ptr<Job> runJob(const QString &text);

    QTemporaryDir m_dir;
    // Raised before use in init(), so the files are browsedata-1.db, browsedata-2.db and so on.
    // QtTest calls init() for each data row too, so a data-driven test gets a new file per row.
    int m_round = 0;
    // Date of the newest row so far. addRow() raises it before binding, so no two rows share a
    // date and "newest first" has one right answer.
    qint64 m_date = 1700000000000;
};

void CompletionJobTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void CompletionJobTest::init()
{
    // The new file is opened before the pool is drained, so a worker thread started afterwards
    // finds the default connection already on this round's file.
    QVERIFY(openFreshDatabase(
        m_dir.filePath(QStringLiteral("browsedata-%1.db").arg(++m_round))));
    // Workers open their connections again for the new file.
    QThreadPool::globalInstance()->waitForDone();
}

void CompletionJobTest::cleanup()
{
    // Drained before the close, so that no job is still reading the history while the default
    // connection goes away.
    QThreadPool::globalInstance()->waitForDone();
    QSqlDatabase::database().close();
}

// Inserts on the default connection with the next date. The bound values must follow the column
// list: title, count, date, url. A failed QVERIFY here marks the test as failed but returns only
// from this helper, not from the test that called it.
void CompletionJobTest::addRow(const QString &url, const QString &title, int count)
{
    QSqlQuery query;
    query.prepare(
        QStringLiteral("INSERT INTO history (title, count, date, url) VALUES (?, ?, ?, ?)"));
    query.addBindValue(title);
    query.addBindValue(count);
    query.addBindValue(++m_date);
    query.addBindValue(url);
    QVERIFY(query.exec());
}

QStringList CompletionJobTest::urlsOf(const QList<QStandardItem *> &items)
{
    QStringList urls;
    for (const QStandardItem *item : items)
        urls << item->data(Model::UrlRole).toString();
    return urls;
}

// Makes a job and blocks until it has finished. Nothing here starts it: constructing a Job is
// enough to put it to work. The result is null when the signal does not come in time, so callers
// check the pointer before they read from it.
std::unique_ptr<Job> CompletionJobTest::runJob(const QString &text)
{
    auto job = std::make_unique<Job>(text);
    // Declared after the job, so the spy is destroyed before the object it watches when the wait
    // fails.
    QSignalSpy finished(job.get(), &Job::finished);
    if (!waitForSignalCount(finished, 1))
        return nullptr;
    return job;
}

// The expected lists refer to the six rows that matchingRows() adds, so the two functions must
// change together. For "recipe", bread matches by its title and cake by its address; cake was
// added later and so comes first.
void CompletionJobTest::matchingRows_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("urls");

    const QString bread = QStringLiteral("http://bread.test/");
    const QString cake = QStringLiteral("http://cake.test/recipe");
    const QString percent = QStringLiteral("http://shop.test/50%off");
    const QString under = QStringLiteral("http://shop.test/a_b");
    const QString slash = QStringLiteral("http://shop.test/c\\d");

    // Newest first.
    QTest::newRow("title or address") << "recipe" << QStringList { cake, bread };
    // Cake has "recipe" but not "bread" and drops out. The words may stand in any order: the bread
    // row's title reads "Bread recipe".
    QTest::newRow("every word must match") << "recipe bread" << QStringList { bread };
    QTest::newRow("blanks around words") << "  recipe   cake " << QStringList { cake };
    QTest::newRow("ASCII case ignored") << "CAKE" << QStringList { cake };
    QTest::newRow("no match") << "pie" << QStringList {};
    // Typed wildcards match only themselves.
    QTest::newRow("percent") << "50%o" << QStringList { percent };
    // Taken as a LIKE pattern, a lone percent sign would match all six rows instead of one.
    QTest::newRow("percent alone") << "%" << QStringList { percent };
    QTest::newRow("underscore") << "a_b" << QStringList { under };
    QTest::newRow("underscore alone") << "_" << QStringList { under };
    // The C++ literal holds one backslash, so the typed text is c\d.
    QTest::newRow("backslash") << "c\\d" << QStringList { slash };
}

void CompletionJobTest::matchingRows()
{
    QFETCH(QString, text);
    QFETCH(QStringList, urls);

    addRow(QStringLiteral("http://bread.test/"), QStringLiteral("Bread recipe"));
    addRow(QStringLiteral("http://cake.test/recipe"), QStringLiteral("Cakes"));
    addRow(QStringLiteral("http://shop.test/50%off"), QStringLiteral("Sale"));
    addRow(QStringLiteral("http://shop.test/a_b"), QStringLiteral("Letters"));
    addRow(QStringLiteral("http://shop.test/c\\d"), QStringLiteral("Path"));
    // In no expected list: this row is there to be missed. An underscore taken as "any one
    // character" would let a_b match aXb as well.
    addRow(QStringLiteral("http://shop.test/aXb"), QStringLiteral("Other"));

    QSqlQuery query = Model::createHistoryQuery(text, 20, false);
    QVERIFY(query.exec());
    QStringList found;
    // Column 1 of the history query is the address. The addresses are collected in result order,
    // and comparing the lists checks that order too.
    while (query.next())
        found << query.value(1).toString();
    QCOMPARE(found, urls);
}

// Of the rows 0 to 24 the twenty newest are 24 down to 5, since 24 - 19 = 5. With the visit row in
// front that makes 21 items, history starts at index 1, and rows 4 to 0 are left out.
void CompletionJobTest::newestTwentyRows()
{
    for (int i = 0; i < 25; ++i)
        addRow(QStringLiteral("http://site.test/%1").arg(i), QStringLiteral("Page"));

    const auto job = runJob(QStringLiteral("site"));
    QVERIFY(job);
    const QList<QStandardItem *> items = job->completions();
    // The visit row and twenty history rows, newest first.
    QCOMPARE(items.size(), 21);
    QCOMPARE(
        items.at(1)->data(Model::UrlRole).toUrl(), QUrl(QStringLiteral("http://site.test/24")));
    QCOMPARE(
        items.last()->data(Model::UrlRole).toUrl(), QUrl(QStringLiteral("http://site.test/5")));
}

// Covers the roles of both kinds of item. The blanks around the typed text are gone in the visit
// row and in the search string that the history row carries.
void CompletionJobTest::visitRowComesFirst()
{
    addRow(QStringLiteral("http://example.test/a b"), QStringLiteral("Example"), 3);

    const auto job = runJob(QStringLiteral("  exam "));
    QVERIFY(job);
    const QList<QStandardItem *> items = job->completions();
    QCOMPARE(items.size(), 2);

    const QStandardItem *visit = items.at(0);
    QCOMPARE(visit->text(), QStringLiteral("exam"));
    QCOMPARE(visit->data(Model::UrlRole), QVariant(QStringLiteral("exam")));
    QCOMPARE(visit->data(Model::SearchStringRole).toString(), QStringLiteral("exam"));
    QVERIFY(visit->data(Model::VisitSearchItemRole).toBool());

    const QStandardItem *row = items.at(1);
    // The shown text is the encoded address, with the blank as %20, although the history holds it
    // with a plain blank.
    QCOMPARE(row->text(), QStringLiteral("http://example.test/a%20b"));
    QCOMPARE(row->data(Model::TitleRole).toString(), QStringLiteral("Example"));
    QCOMPARE(row->data(Model::UrlRole).toUrl(), QUrl(QStringLiteral("http://example.test/a b")));
    QCOMPARE(row->data(Model::VisitCountRole).toInt(), 3);
    // Compared as a QVariant because toBool() would also give false for a role that was never set.
    QCOMPARE(row->data(Model::IsBookmarkRole), QVariant(false));
    QCOMPARE(row->data(Model::SearchStringRole).toString(), QStringLiteral("exam"));
    QVERIFY(row->data(Model::HistoryIdRole).toInt() > 0);
    QVERIFY(!row->data(Model::VisitSearchItemRole).toBool());
}

// Blank input asks for the most visited pages instead of a search. The visit counts run from 0 to
// 19 and fifteen rows are kept, so the list goes from 19 down to 5. There is no visit row, so the
// first item is already a history row, and there is no domain to complete.
void CompletionJobTest::mostVisited()
{
    for (int i = 0; i < 20; ++i)
        addRow(QStringLiteral("http://site.test/%1").arg(i), QStringLiteral("Page %1").arg(i), i);

    const auto job = runJob(QStringLiteral("   "));
    QVERIFY(job);
    const QList<QStandardItem *> items = job->completions();
    QCOMPARE(items.size(), 15);
    QCOMPARE(urlsOf(items).first(), QStringLiteral("http://site.test/19"));
    QCOMPARE(urlsOf(items).last(), QStringLiteral("http://site.test/5"));
    QCOMPARE(items.first()->data(Model::TitleRole).toString(), QStringLiteral("Page 19"));
    for (const QStandardItem *item : items)
        QVERIFY(!item->data(Model::VisitSearchItemRole).toBool());
    QVERIFY(job->domainCompletion().isEmpty());
}

void CompletionJobTest::rowsCarryTheirSiteIcons()
{
    addRow(QStringLiteral("http://red.test/page"), QStringLiteral("Red"), 1);
    addRow(QStringLiteral("http://plain.test/page"), QStringLiteral("Plain"), 1);

    // Only the red page gets an icon, stored under its exact address. The plain page has none and
    // must fall back to the generic image.
    QSqlQuery query;
    query.prepare(QStringLiteral("INSERT INTO icons (icon, url) VALUES (?, ?)"));
    query.addBindValue(pngOf(Qt::red), QSql::In | QSql::Binary);
    query.addBindValue(QStringLiteral("http://red.test/page"));
    QVERIFY(query.exec());

    const auto job = runJob(QStringLiteral("page"));
    QVERIFY(job);
    bool sawRed = false;
    for (const QStandardItem *item : job->completions()) {
        // The visit row stands for the typed text, not for a page in the history, so the icon
        // rules do not apply to it.
        if (item->data(Model::VisitSearchItemRole).toBool())
            continue;
        // Every history row has an image: its own, or the generic page one.
        const QImage image = item->data(Model::FaviconImageRole).value<QImage>();
        QVERIFY(!image.isNull());
        const bool isRed = image.pixelColor(8, 8) == QColor(Qt::red);
        // Tests both directions: the red page must show its own icon, and the plain page must not
        // pick up that icon.
        QCOMPARE(isRed, item->data(Model::UrlRole).toString().contains(QLatin1String("red.test")));
        sawRed = sawRed || isRed;
    }
    // Without this the test would also pass if the red row were missing, since the loop would have
    // nothing red to compare.
    QVERIFY(sawRed);
}

// The expected hosts depend on the rows in domainCompletion() and on the order they are added in.
// An empty QString means that nothing is completed.
void CompletionJobTest::domainCompletion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("completion");

    QTest::newRow("host with www.") << "exa"
                                    << "example.test";
    QTest::newRow("typed www.") << "www.exa"
                                << "www.example.test";
    QTest::newRow("w never completes with www.") << "w"
                                                 << "wiki.test";
    QTest::newRow("ww never completes with www.") << "ww" << QString();
    QTest::newRow("www alone") << "www" << QString();
    QTest::newRow("www. alone") << "www." << QString();
    // Both sample.test and second.test fit; second.test was added later.
    QTest::newRow("newest of several") << "s"
                                       << "second.test";
    QTest::newRow("no such host") << "zz" << QString();
    // The LIKE wildcards are typed text, not patterns.
    QTest::newRow("underscore") << "_" << QString();
    QTest::newRow("percent") << "%" << QString();
}

void CompletionJobTest::domainCompletion()
{
    QFETCH(QString, text);
    QFETCH(QString, completion);

    addRow(QStringLiteral("https://www.example.test/page"), QStringLiteral("Example"));
    addRow(QStringLiteral("http://wiki.test/"), QStringLiteral("Wiki"));
    addRow(QStringLiteral("http://www.wwwsite.test/"), QStringLiteral("W"));
    addRow(QStringLiteral("http://sample.test/"), QStringLiteral("Sample"));
    addRow(QStringLiteral("http://second.test/"), QStringLiteral("Second"));

    const auto job = runJob(text);
    QVERIFY(job);
    QCOMPARE(job->domainCompletion(), completion);
}

// The second argument of createDomainQuery() limits how many of the newest rows are searched. The
// match is the oldest of three rows, so a limit of 2 misses it and 3 reaches it, while 0 searches
// without a limit.
void CompletionJobTest::domainSearchOfRecentRows()
{
    addRow(QStringLiteral("http://example.test/"), QStringLiteral("Example"));
    addRow(QStringLiteral("http://other.test/"), QStringLiteral("Other"));
    addRow(QStringLiteral("http://third.test/"), QStringLiteral("Third"));

    const auto newest = [](int recentRows) {
        QSqlQuery query = Model::createDomainQuery(QStringLiteral("exa"), recentRows);
        // A query that fails and one that finds nothing both give an empty string here.
        return query.exec() && query.next() ? query.value(0).toString() : QString();
    };
    QCOMPARE(newest(2), QString());
    QCOMPARE(newest(3), QStringLiteral("http://example.test/"));
    QCOMPARE(newest(0), QStringLiteral("http://example.test/"));

    // The job looks further when the recent rows hold no match.
    for (int i = 0; i < 2100; ++i)
        addRow(QStringLiteral("http://filler.test/%1").arg(i), QStringLiteral("Filler"));
    // The matching row now lies behind 2102 newer ones: the fillers and the two rows added after
    // it.
    const auto job = runJob(QStringLiteral("exa"));
    QVERIFY(job);
    QCOMPARE(job->domainCompletion(), QStringLiteral("example.test"));
}

void CompletionJobTest::cancelledJobKeepsNothing()
{
    addRow(QStringLiteral("http://example.test/"), QStringLiteral("Example"));

    // Cancelled before the worker starts.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    // Starts with no permits, so the task below blocks in acquire() and occupies the pool's only
    // thread. The job made next has to wait in the queue, which makes sure that the cancel comes
    // before its work.
    QSemaphore hold;
    QThreadPool::globalInstance()->start([&hold] { hold.acquire(); });
    Job job(QStringLiteral("example"));
    QSignalSpy finished(&job, &Job::finished);
    job.jobCancelled();
    hold.release();
    // A cancelled job still reports that it has finished. Waiting for that also keeps the job, a
    // local object, alive until its worker is done with it.
    QVERIFY(waitForSignalCount(finished, 1));
    // The pool is shared by the whole program, so the limit of one thread must not stay in force
    // for later tests.
    QThreadPool::globalInstance()->setMaxThreadCount(QThread::idealThreadCount());

    QVERIFY(job.isCanceled());
    QVERIFY(job.completions().isEmpty());
    QVERIFY(job.domainCompletion().isEmpty());
}

void CompletionJobTest::jobsMadeAtOnceStayOrdered()
{
    // Quick edits make their jobs within the same millisecond; each must
    // still be newer than the one before.
    Job first(QStringLiteral("a"));
    Job second(QStringLiteral("ab"));
    Job third(QStringLiteral("abc"));
    QVERIFY(first.timestamp() < second.timestamp());
    QVERIFY(second.timestamp() < third.timestamp());
}

void CompletionJobTest::workerConnectionsCloseWithTheirThreads()
{
    addRow(QStringLiteral("http://example.test/"), QStringLiteral("Example"));
    // Names of the open connections apart from the default one, which belongs to the test itself.
    const auto workerConnections = [] {
        QStringList names = QSqlDatabase::connectionNames();
        names.removeAll(QLatin1String(QSqlDatabase::defaultConnection));
        return names;
    };

    for (int i = 0; i < 4; ++i)
        QVERIFY(runJob(QStringLiteral("exa")));
    // The jobs are done, yet connections remain: a worker's connection lives as long as its
    // thread, and idle pool threads stay for a while. This must be checked before the pool is
    // drained.
    QVERIFY(!workerConnections().isEmpty());

    // The pool ends its threads; their connections go with them.
    QThreadPool::globalInstance()->waitForDone();
    QCOMPARE(workerConnections(), QStringList());
}

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// here as well.
KV_TEST_MAIN(CompletionJobTest)
#include "tst_completionjob.moc"
