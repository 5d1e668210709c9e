// kelvra-history-bench: measures the history manager over a long history.
//
//   kelvra-history-bench [--rows N] [--runs R] [--filled FILE] [TEXT...]
//
// Fills the history of a temporary copy of the browsing-data database with N
// synthetic rows (default 100000) spread over the last three years, a tenth
// of them today, a tenth earlier this week and a tenth earlier this month.
// With --filled, the filled database is kept in FILE, and a later run on the
// same day starts from a copy of it instead of filling again (minutes for a
// million rows).
// Then it times, R times each (default 20):
//  - open: from creating the history model and the manager to the end of the
//    first paint of the tree's rows;
//  - expand: expanding the largest bucket and painting its first rows;
//  - search: one search refresh per typed TEXT (default: the letters of a
//    word typed one by one, then texts that match few or no rows), from
//    applying the pattern to the end of the next paint. The filter's 300 ms
//    pause after the last keystroke is left out: it is deliberate. Rows that
//    still have to be read afterwards come in slices of their own; the
//    longest such slice is reported as well;
//  - clear search: clearing the search after the last TEXT, to the end of
//    the next paint;
//  - delete: deleting the "Today" bucket with all its rows read (last run):
//    the longest turn of the event loop while its rows go, and the time
//    until the last of them has left the table.
// Prints the median, the 99th percentile and the maximum of each, and the
// goals the deletion is held to.
//
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include "app/settings.h"
#include "history/history.h"
#include "history/historyfiltermodel.h"
#include "history/historymanager.h"
#include "history/historymodel.h"
#include "history/historytreeview.h"

#include "benchhistory.h"
#include "benchstats.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

bool fillHistory(int rows)
{
    QRandomGenerator random(20261214);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const QDate today = QDate::currentDate();
    const qint64 todayStart = today.startOfDay().toMSecsSinceEpoch();
    const qint64 weekStart = today.addDays(1 - today.dayOfWeek()).startOfDay().toMSecsSinceEpoch();
    const qint64 monthStart
        = QDate(today.year(), today.month(), 1).startOfDay().toMSecsSinceEpoch();
    const qint64 threeYears = qint64(3 * 365) * 86400000;

    QSqlDatabase db = QSqlDatabase::database();
    db.transaction();
    QSqlQuery insert(db);
    insert.prepare(
        QStringLiteral("INSERT INTO history (title, count, date, url) VALUES (?, ?, ?, ?)"));
    for (int i = 0; i < rows; ++i) {
        qint64 date;
        const int share = i % 10;
        auto between = [&random](qint64 from, qint64 to) {
            return to > from ? from + qint64(random.bounded(double(to - from))) : to;
        };
        // On a Monday the week began today: that tenth goes earlier in the
        // month, so that "Today" always holds a tenth of the rows.
        if (share == 0)
            date = between(todayStart, now);
        else if (share == 1 && weekStart < todayStart)
            date = between(weekStart, todayStart - 1);
        else if (share <= 2)
            date = between(monthStart, weekStart - 1);
        else
            date = between(now - threeYears, monthStart);

        insert.addBindValue(syllableTitle(random));
        insert.addBindValue(1 + random.bounded(60));
        insert.addBindValue(date);
        insert.addBindValue(
            QStringLiteral("https://%1.%2/%3/%4")
                .arg(syllableWord(random, 2), QStringLiteral("com"), syllableWord(random, 2))
                .arg(i));
        if (!insert.exec()) {
            std::fprintf(stderr, "insert failed: %s\n", qPrintable(insert.lastError().text()));
            return false;
        }
    }
    return db.commit();
}

void report(const char *name, const std::vector<qint64> &times)
{
    const TimesSummary summary(times);
    std::printf("%-22s %10.2f %10.2f %10.2f\n", name, summary.median, summary.p99, summary.max);
}

// The synchronous paint of the tree's visible rows.
void paint(Kv::HistoryTreeView *tree)
{
    tree->viewport()->repaint();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Times the history manager."));
    parser.addHelpOption();
    parser.addOption({ QStringLiteral("rows"), QStringLiteral("History rows."), QStringLiteral("N"),
        QStringLiteral("100000") });
    parser.addOption({ QStringLiteral("runs"), QStringLiteral("Runs of each measure."),
        QStringLiteral("R"), QStringLiteral("20") });
    parser.addOption({ QStringLiteral("filled"),
        QStringLiteral("Keeps the filled database in FILE, or starts from it."),
        QStringLiteral("FILE") });
    parser.addPositionalArgument(QStringLiteral("text"), QStringLiteral("Typed texts."));
    parser.process(app);

    const int rows = parser.value(QStringLiteral("rows")).toInt();
    const int runs = qMax(1, parser.value(QStringLiteral("runs")).toInt());
    QStringList texts = parser.positionalArguments();
    if (texts.isEmpty()) {
        texts = QStringList { QStringLiteral("m"), QStringLiteral("ma"), QStringLiteral("mar"),
            QStringLiteral("mark"), QStringLiteral("marke"), QStringLiteral("market"),
            QStringLiteral("ka"), QStringLiteral("https"), QStringLiteral("99999"),
            QStringLiteral("zzz") };
    }

    QTemporaryDir dir;
    Kv::Settings::createSettings(dir.filePath(QStringLiteral("settings.ini")));
    if (!openTemporaryDatabase(dir))
        return 1;

    const QString filled = parser.value(QStringLiteral("filled"));
    QElapsedTimer fillTimer;
    fillTimer.start();
    if (!filled.isEmpty() && QFile::exists(filled)) {
        QSqlDatabase db = QSqlDatabase::database();
        const QString path = db.databaseName();
        db.close();
        if (!QFile::remove(path) || !QFile::copy(filled, path) || !db.open()) {
            std::fprintf(stderr, "cannot start from %s\n", qPrintable(filled));
            return 1;
        }
        Kv::SqlDatabase::instance()->setDatabase(db);
        std::printf(
            "history: copied from %s in %lld ms\n", qPrintable(filled), fillTimer.elapsed());
    } else {
        if (!fillHistory(rows))
            return 1;
        std::printf("history: %d rows in %lld ms\n", rows, fillTimer.elapsed());
        if (!filled.isEmpty() && !QFile::copy(QSqlDatabase::database().databaseName(), filled)) {
            std::fprintf(stderr, "cannot keep the filled database in %s\n", qPrintable(filled));
        }
    }
    std::printf("%-22s %10s %10s %10s\n", "measure", "median ms", "p99 ms", "max ms");

    std::vector<qint64> open, expand;
    std::vector<std::vector<qint64>> search(texts.size());
    std::vector<qint64> slices;
    std::vector<qint64> clearSearch;
    std::vector<qint64> removalTurns;
    qint64 removalTotal = 0;
    int removedRows = 0;
    int buckets = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        // A new store per run, so that the model is built afresh each time.
        Kv::History history;
        auto manager = std::make_unique<Kv::HistoryManager>(nullptr, nullptr, &history);
        manager->show();
        QCoreApplication::processEvents();
        Kv::HistoryTreeView *tree = manager->treeView();
        paint(tree);
        open.push_back(timer.nsecsElapsed());
        buckets = tree->model()->rowCount();

        // "Today", a tenth of all rows, is the bucket a user opens first.
        timer.restart();
        tree->expand(tree->model()->index(0, 0));
        QCoreApplication::processEvents();
        paint(tree);
        expand.push_back(timer.nsecsElapsed());
        tree->collapseAll();

        for (int i = 0; i < texts.size(); ++i) {
            manager->searchField()->setText(texts.at(i));
            timer.restart();
            tree->filterModel()->startFiltering();
            QCoreApplication::processEvents();
            paint(tree);
            search[size_t(i)].push_back(timer.nsecsElapsed());
            // The rest comes in slices of its own while the user looks.
            while (tree->isFetching()) {
                timer.restart();
                QCoreApplication::processEvents();
                paint(tree);
                slices.push_back(timer.nsecsElapsed());
            }
        }
        manager->searchField()->clear();
        timer.restart();
        tree->filterModel()->startFiltering();
        QCoreApplication::processEvents();
        paint(tree);
        clearSearch.push_back(timer.nsecsElapsed());

        // Deleting "Today", a tenth of the rows, all of them read into the
        // tree's model first, as scrolling to its end would.
        if (run == runs - 1) {
            Kv::HistoryModel *model = history.model();
            const QModelIndex today = model->index(0, 0);
            while (model->canFetchMore(today))
                model->fetchMore(today);
            tree->expand(tree->model()->index(0, 0));
            tree->setCurrentIndex(tree->model()->index(0, 0));
            QObject counter;
            QObject::connect(&history, &Kv::History::historyEntryDeleted, &counter,
                [&removedRows] { ++removedRows; });
            QElapsedTimer total;
            total.start();
            timer.restart();
            tree->removeSelectedItems();
            QCoreApplication::processEvents();
            paint(tree);
            removalTurns.push_back(timer.nsecsElapsed());
            // The rest goes in turns of the event loop of its own.
            while (history.isDeletingRanges()) {
                timer.restart();
                QCoreApplication::processEvents();
                paint(tree);
                removalTurns.push_back(timer.nsecsElapsed());
            }
            removalTotal = total.nsecsElapsed();
        }
    }

    std::printf("(%d buckets)\n", buckets);
    report("open and first paint", open);
    report("expand Today", expand);
    std::vector<qint64> all;
    for (int i = 0; i < texts.size(); ++i) {
        report(qPrintable(QStringLiteral("search \"%1\"").arg(texts.at(i))), search[size_t(i)]);
        all.insert(all.end(), search[size_t(i)].begin(), search[size_t(i)].end());
    }
    report("search, all texts", all);
    report("later fetch slices", slices);
    report("clear search", clearSearch);
    report("delete Today, turns", removalTurns);
    const TimesSummary turns(removalTurns);
    std::printf("%-22s %10.2f ms   goal <= 100 ms\n", "delete, longest turn", turns.max);
    std::printf("%-22s %10.2f ms   goal <= 200 ms for 10000 rows (%d rows deleted)\n",
        "delete Today, all", double(removalTotal) / 1e6, removedRows);
    return 0;
}
