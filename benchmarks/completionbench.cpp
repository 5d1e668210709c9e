// kelvra-completion-bench: measures the address-bar completion refresh.
//
//   kelvra-completion-bench [--rows N] [--runs R] [--cpu C] [--without-indexes] [TEXT...]
//
// Fills the history of a temporary copy of the browsing-data database with N
// synthetic rows (default 100000), then runs R refreshes (default 50) for
// each typed TEXT (default: a list of two- and three-letter texts, some that
// match many rows and some that match none). A refresh is timed from the
// creation of the job to its finished() signal on the main thread, the way
// an address bar sees it. The process is pinned to one CPU (C, default the
// first one it may use). Prints per text and overall the median and the
// 99th-percentile time. --without-indexes drops the history indexes the
// completion relies on, to compare.

#include "addressbar/addressbarcompleterrefreshjob.h"

#include "benchhistory.h"
#include "benchstats.h"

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

#include <cstdio>
#include <vector>

namespace {

const char *const s_domains[] = { ".com", ".org", ".net", ".de", ".io", ".co.uk" };

bool fillHistory(int rows)
{
    QRandomGenerator random(20261214);
    QStringList hosts;
    for (int i = 0; i < qMax(1, rows / 30); ++i) {
        QString host = syllableWord(random, 2 + random.bounded(2))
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
            + hosts.at(random.bounded(hosts.size())) + QLatin1Char('/') + syllableWord(random, 2)
            + QLatin1Char('/') + syllableWord(random, 1) + QString::number(i);
        insert.addBindValue(syllableTitle(random));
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
    parser.addOption({ QStringLiteral("rows"), QStringLiteral("History rows."), QStringLiteral("N"),
        QStringLiteral("100000") });
    parser.addOption({ QStringLiteral("runs"), QStringLiteral("Refreshes per text."),
        QStringLiteral("R"), QStringLiteral("50") });
    parser.addOption(
        { QStringLiteral("cpu"), QStringLiteral("CPU to run on."), QStringLiteral("C") });
    parser.addOption({ QStringLiteral("without-indexes"),
        QStringLiteral("Drop the history indexes of the completion first.") });
    parser.addPositionalArgument(QStringLiteral("text"), QStringLiteral("Typed texts."));
    parser.process(app);

    const int rows = parser.value(QStringLiteral("rows")).toInt();
    const int runs = qMax(1, parser.value(QStringLiteral("runs")).toInt());
    QStringList texts = parser.positionalArguments();
    if (texts.isEmpty()) {
        texts = QStringList { QStringLiteral("ka"), QStringLiteral("ne"), QStringLiteral("ex"),
            QStringLiteral("wi"), QStringLiteral("ht"), QStringLiteral("zq"), QStringLiteral("mar"),
            QStringLiteral("new"), QStringLiteral("www"), QStringLiteral("sho"),
            QStringLiteral("xyz"), QStringLiteral("q_z") };
    }

    QTemporaryDir dir;
    if (!openTemporaryDatabase(dir))
        return 1;

    QElapsedTimer fillTimer;
    fillTimer.start();
    if (!fillHistory(rows))
        return 1;
    if (parser.isSet(QStringLiteral("without-indexes"))) {
        QSqlQuery drop;
        for (const char *name : { "historyRecent", "historyCount", "historyUrlNoCase" })
            drop.exec(QStringLiteral("DROP INDEX IF EXISTS %1").arg(QLatin1String(name)));
    }
    std::printf("history: %d rows in %lld ms%s\n", rows, fillTimer.elapsed(),
        parser.isSet(QStringLiteral("without-indexes")) ? " (without the completion indexes)" : "");

    // One round first, so that every measured refresh finds the pool thread
    // and its connection in place, as they are while the user types.
    int found = 0;
    for (const QString &text : qAsConst(texts))
        refresh(text, &found);

    std::vector<qint64> all;
    std::printf("%-10s %6s %12s %12s %12s\n", "text", "rows", "median ms", "p99 ms", "max ms");
    for (const QString &text : qAsConst(texts)) {
        std::vector<qint64> times;
        for (int run = 0; run < runs; ++run) {
            times.push_back(refresh(text, &found));
            all.push_back(times.back());
        }
        const TimesSummary summary(times);
        std::printf("%-10s %6d %12.3f %12.3f %12.3f\n", qPrintable(text), found, summary.median,
            summary.p99, summary.max);
    }
    const TimesSummary summary(all);
    std::printf(
        "%-10s %6s %12.3f %12.3f %12.3f\n", "all", "", summary.median, summary.p99, summary.max);
    return 0;
}
