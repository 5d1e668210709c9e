// kelvra-completion-bench: measures the address-bar completion refresh.
//
//   kelvra-completion-bench [--rows N[,N...]] [--runs R] [--cpu C] [--without-indexes]
//                           [--without-text-index] [TEXT...]
//
// For each row count N (default 10000, then 1000000) fills the history of a
// temporary copy of the browsing-data database with N synthetic rows, builds
// the history text index, then runs R refreshes (default 50) for
// each typed TEXT (default: a list of two- and three-letter texts, some that
// match many rows and some that match none). A refresh is timed from the
// creation of the job to its finished() signal on the main thread, the way
// an address bar sees it. The process is pinned to one CPU (C, default the
// first one it may use). Prints per text and overall the median and the
// 99th-percentile time, checks each text's rows and domain against the plain
// queries, and prints the p99 of every later count over the first one's.
// --without-indexes drops the history indexes the
// completion relies on, to compare.

#include "addressbar/addressbarcompleterrefreshjob.h"
#include "addressbar/historycompletionquery.h"
#include "app/sqldatabase.h"
#include "history/historytextindex.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardItem>
#include <QTemporaryDir>
#include <QVariant>

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const char *const s_syllables[] = { "ka", "lo", "mi", "ne", "ra", "to", "su", "vi", "de", "an",
    "or", "el", "ex", "ba", "co", "pe", "ti", "gu", "fa", "ho", "ju", "we", "za", "qu", "ly", "sto",
    "mar", "ket", "new", "son", "line", "web", "mob", "ile", "shop", "news", "blog", "wiki" };
const char *const s_domains[] = { ".com", ".org", ".net", ".de", ".io", ".co.uk" };

QString word(QRandomGenerator &random, int syllables)
{
    const int count = int(sizeof(s_syllables) / sizeof(s_syllables[0]));
    QString text;
    for (int i = 0; i < syllables; ++i)
        text += QLatin1String(s_syllables[random.bounded(count)]);
    return text;
}

bool fillHistory(int rows)
{
    QRandomGenerator random(20261214);
    QStringList hosts;
    for (int i = 0; i < qMax(1, rows / 30); ++i) {
        QString host = word(random, 2 + random.bounded(2))
            + QLatin1String(
                s_domains[random.bounded(int(sizeof(s_domains) / sizeof(s_domains[0])))]);
        if (random.bounded(10) < 4)
            host.prepend(QLatin1String("www."));
        hosts.append(host);
    }

    QSqlDatabase db = QSqlDatabase::database();
    db.transaction();
    QSqlQuery insert(db);
    insert.prepare(
        QStringLiteral("INSERT INTO history (title, count, date, url) VALUES (?, ?, ?, ?)"));
    const qint64 now = 1797000000000;
    for (int i = 0; i < rows; ++i) {
        const QString url
            = (random.bounded(3) == 0 ? QLatin1String("http://") : QLatin1String("https://"))
            + hosts.at(random.bounded(hosts.size())) + QLatin1Char('/') + word(random, 2)
            + QLatin1Char('/') + word(random, 1) + QString::number(i);
        QStringList titleWords;
        for (int w = 0, n = 2 + random.bounded(5); w < n; ++w) {
            QString part = word(random, 1 + random.bounded(3));
            part[0] = part.at(0).toUpper();
            titleWords.append(part);
        }
        insert.addBindValue(titleWords.join(QLatin1Char(' ')));
        insert.addBindValue(1 + random.bounded(60));
        insert.addBindValue(
            now - qint64(random.bounded(3 * 365)) * 86400000 - random.bounded(86400000));
        insert.addBindValue(url);
        if (!insert.exec()) {
            std::fprintf(stderr, "insert failed: %s\n", qPrintable(insert.lastError().text()));
            return false;
        }
    }
    return db.commit();
}

qint64 databaseBytes()
{
    QSqlQuery query;
    if (!query.exec(QStringLiteral("SELECT page_count * page_size FROM pragma_page_count(), "
                                   "pragma_page_size()"))
        || !query.next())
        return 0;
    return query.value(0).toLongLong();
}

qint64 percentile(std::vector<qint64> sorted, double p)
{
    if (sorted.empty())
        return 0;
    std::sort(sorted.begin(), sorted.end());
    const size_t index = std::min(sorted.size() - 1, size_t(p * double(sorted.size() - 1) + 0.5));
    return sorted[index];
}

// One refresh as the address bar sees it; returns nanoseconds and the row count.
qint64 refresh(const QString &text, int *rows)
{
    QElapsedTimer timer;
    timer.start();
    Kv::AddressBarCompleterRefreshJob job(text);
    QEventLoop loop;
    QObject::connect(&job, &Kv::AddressBarCompleterRefreshJob::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const qint64 elapsed = timer.nsecsElapsed();
    *rows = job.completions().size();
    return elapsed;
}

void pinToOneCpu(int cpu)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0)
        return;
    if (cpu < 0) {
        for (int i = 0; i < CPU_SETSIZE; ++i) {
            if (CPU_ISSET(i, &allowed)) {
                cpu = i;
                break;
            }
        }
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    if (sched_setaffinity(0, sizeof(one), &one) == 0)
        std::printf("pinned to CPU %d\n", cpu);
    else
        std::printf("could not pin to CPU %d; running unpinned\n", cpu);
}

} // namespace

int main(int argc, char **argv)
{
    // Before any thread exists, so that the pool's threads share the CPU.
    int cpu = -1;
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--cpu") == 0)
            cpu = QByteArray(argv[i + 1]).toInt();
    }
    pinToOneCpu(cpu);

    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Times address-bar completion refreshes."));
    parser.addHelpOption();
    parser.addOption({ QStringLiteral("rows"),
        QStringLiteral("History rows; several, comma-separated, are measured one after the other "
                       "and compared with the first."),
        QStringLiteral("N[,N...]"), QStringLiteral("10000,1000000") });
    parser.addOption({ QStringLiteral("runs"), QStringLiteral("Refreshes per text."),
        QStringLiteral("R"), QStringLiteral("50") });
    parser.addOption(
        { QStringLiteral("cpu"), QStringLiteral("CPU to run on."), QStringLiteral("C") });
    parser.addOption({ QStringLiteral("without-indexes"),
        QStringLiteral("Drop the history indexes of the completion first.") });
    parser.addOption({ QStringLiteral("without-text-index"),
        QStringLiteral("Leave out the history text index (the plain queries run).") });
    parser.addPositionalArgument(QStringLiteral("text"), QStringLiteral("Typed texts."));
    parser.process(app);

    const int runs = qMax(1, parser.value(QStringLiteral("runs")).toInt());
    QStringList texts = parser.positionalArguments();
    if (texts.isEmpty()) {
        texts = QStringList { QStringLiteral("ka"), QStringLiteral("ne"), QStringLiteral("ex"),
            QStringLiteral("wi"), QStringLiteral("ht"), QStringLiteral("zq"), QStringLiteral("mar"),
            QStringLiteral("new"), QStringLiteral("www"), QStringLiteral("sho"),
            QStringLiteral("xyz"), QStringLiteral("q_z") };
    }

    std::vector<int> rowCounts;
    for (const QString &count : parser.value(QStringLiteral("rows")).split(QLatin1Char(','))) {
        const int rows = count.trimmed().toInt();
        if (rows <= 0) {
            std::fprintf(stderr, "bad row count: %s\n", qPrintable(count));
            return 1;
        }
        rowCounts.push_back(rows);
    }

    std::vector<qint64> firstP99s;
    bool allMatch = true;
    for (size_t round = 0; round < rowCounts.size(); ++round) {
        const int rows = rowCounts[round];
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("browsedata.db"));
        if (!dir.isValid() || !QFile::copy(QStringLiteral(":/data/browsedata.db"), path)) {
            std::fprintf(stderr, "cannot make the temporary profile database\n");
            return 1;
        }
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        const QString connection = QLatin1String(QSqlDatabase::defaultConnection);
        if (QSqlDatabase::contains(connection))
            QSqlDatabase::removeDatabase(connection);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
            db.setDatabaseName(path);
            if (!db.open()) {
                std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
                return 1;
            }
            Kv::SqlDatabase::instance()->setDatabase(db);
        }

        // The history is filled with the text index switched off and the
        // index built afterwards, as an existing profile gets it: quicker,
        // and the growth of the database shows.
        {
            QSqlQuery reset;
            reset.exec(QStringLiteral("UPDATE history_text_state SET indexed_up_to = NULL"));
        }
        QElapsedTimer fillTimer;
        fillTimer.start();
        if (!fillHistory(rows))
            return 1;
        if (parser.isSet(QStringLiteral("without-indexes"))) {
            QSqlQuery drop;
            for (const char *name : { "historyRecent", "historyCount", "historyUrlNoCase" })
                drop.exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(QLatin1String(name)));
        }
        const qint64 before = databaseBytes();
        QElapsedTimer indexTimer;
        indexTimer.start();
        if (!parser.isSet(QStringLiteral("without-text-index"))
            && !Kv::HistoryTextIndex::build(QSqlDatabase::database())) {
            std::fprintf(stderr, "cannot build the history text index\n");
            return 1;
        }
        const qint64 after = databaseBytes();
        std::printf("\nhistory: %d rows in %lld ms%s; text index built in %lld ms, database "
                    "%.1f MB -> %.1f MB (+%.0f%%)\n",
            rows, fillTimer.elapsed() - indexTimer.elapsed(),
            parser.isSet(QStringLiteral("without-indexes")) ? " (without the completion indexes)"
                                                            : "",
            indexTimer.elapsed(), before / 1e6, after / 1e6,
            before > 0 ? 100.0 * double(after - before) / double(before) : 0.0);

        // One round first, so that every measured refresh finds the pool
        // thread and its connection in place, as they are while the user
        // types.
        int found = 0;
        for (const QString &text : qAsConst(texts))
            refresh(text, &found);

        std::vector<qint64> all;
        std::printf("%-10s %6s %12s %12s %12s %8s\n", "text", "rows", "median ms", "p99 ms",
            "max ms", "result");
        for (const QString &text : qAsConst(texts)) {
            std::vector<qint64> times;
            for (int run = 0; run < runs; ++run) {
                times.push_back(refresh(text, &found));
                all.push_back(times.back());
            }
            // The job's lookups against the plain queries: same rows, same
            // order, same domain.
            const bool same = Kv::HistoryCompletionQuery::historyRows(text, 20)
                    == Kv::HistoryCompletionQuery::plainHistoryRows(text, 20)
                && Kv::HistoryCompletionQuery::newestDomainMatch(text)
                    == Kv::HistoryCompletionQuery::plainDomainMatch(text);
            allMatch = allMatch && same;
            std::printf("%-10s %6d %12.3f %12.3f %12.3f %8s\n", qPrintable(text), found,
                percentile(times, 0.5) / 1e6, percentile(times, 0.99) / 1e6,
                percentile(times, 1.0) / 1e6, same ? "same" : "DIFFERS");
        }
        const qint64 p99 = percentile(all, 0.99);
        std::printf("%-10s %6s %12.3f %12.3f %12.3f\n", "all", "", percentile(all, 0.5) / 1e6,
            p99 / 1e6, percentile(all, 1.0) / 1e6);
        if (round == 0)
            firstP99s.push_back(p99);
        else
            std::printf("p99 at %d rows / p99 at %d rows: %.2f (goal: at most 3)\n", rows,
                rowCounts[0], double(p99) / double(qMax<qint64>(1, firstP99s[0])));
        QSqlDatabase::database().close();
    }
    std::printf("\nresults against the plain queries: %s\n",
        allMatch ? "all the same" : "SOME DIFFER");
    return allMatch ? 0 : 2;
}
