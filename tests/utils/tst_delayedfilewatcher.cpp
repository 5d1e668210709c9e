/*
 * Checks that the watcher repeats file and directory changes as delayed signals. The tests make
 * real changes on disk, note when the plain QFileSystemWatcher signal arrives and compare that
 * with the delayed one. Two file changes in quick succession must give two reports, each after the
 * full delay, and deleting the watcher must drop reports still waiting.
 */
#include "utils/delayedfilewatcher.h"

#include "signalwaiter.h"
#include "testprofile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Milliseconds expected between a change and its report. With Slack taken off, a report 490 ms
// after its change still passes.
constexpr int Delay = 500;
constexpr int Slack = 10;

// One write() call, so that the watcher sees exactly one change.
bool appendByte(const QString &path)
{
    QFile file(path);
    // Append creates a missing file, so the tests also use this helper to set up the files they
    // watch.
    if (!file.open(QIODevice::Append | QIODevice::Unbuffered))
        return false;
    return file.write("x", 1) == 1;
}

// Times at which the watcher saw changes and reported them.
struct Timeline
{
    explicit Timeline(Kv::DelayedFileWatcher *watcher)
    {
        // Both lists are measured on this one clock, so their entries can be subtracted. The
        // lambdas keep the this pointer, so a Timeline must stay in place while the watcher can
        // still emit.
        clock.start();
        QObject::connect(watcher, &QFileSystemWatcher::fileChanged, watcher,
            [this](const QString &) { seen.append(clock.elapsed()); });
        QObject::connect(watcher, &Kv::DelayedFileWatcher::delayedFileChanged, watcher,
            [this](const QString &path) {
                reported.append(clock.elapsed());
                reportedPaths.append(path);
            });
    }

    QElapsedTimer clock;
    QList<qint64> seen;
    QList<qint64> reported;
    QStringList reportedPaths;
};

} // namespace

class DelayedFileWatcherTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyFileChangeReportedAfterDelay();
    void directoryChangeReported();
    void pendingReportsDieWithWatcher();

private:
    QTemporaryDir m_dir;
};

void DelayedFileWatcherTest::everyFileChangeReportedAfterDelay()
{
    const QString path = m_dir.filePath(QStringLiteral("page.html"));
    // The file has to exist first, because QFileSystemWatcher cannot watch a missing path.
    QVERIFY(appendByte(path));
    Kv::DelayedFileWatcher watcher({ path }, nullptr);
    QCOMPARE(watcher.files(), QStringList({ path }));
    Timeline timeline(&watcher);

    QVERIFY(appendByte(path));
    QTRY_COMPARE(timeline.seen.size(), 1);
    // The gap is much shorter than Delay, so the second change comes while the first report is
    // still pending.
    QTest::qWait(100);
    QVERIFY(appendByte(path));
    QTRY_COMPARE(timeline.seen.size(), 2);

    QTRY_COMPARE(timeline.reported.size(), 2);
    // Waits past another full delay, so that a surplus third report would be caught.
    QTest::qWait(Delay + 100);
    QCOMPARE(timeline.reported.size(), 2);
    QCOMPARE(timeline.reportedPaths, QStringList({ path, path }));
    // A change seen at 20 ms and reported at 515 ms gives 495, which passes the limit of 490.
    for (int i = 0; i < 2; ++i)
        QVERIFY2(timeline.reported.at(i) - timeline.seen.at(i) >= Delay - Slack,
            qPrintable(QStringLiteral("report %1 came %2 ms after its change")
                           .arg(i)
                           .arg(timeline.reported.at(i) - timeline.seen.at(i))));
    // Not merged into the first report.
    QVERIFY(timeline.reported.at(1) > timeline.reported.at(0));
}

void DelayedFileWatcherTest::directoryChangeReported()
{
    const QString dir = m_dir.filePath(QStringLiteral("folder"));
    QVERIFY(QDir().mkpath(dir));
    Kv::DelayedFileWatcher watcher(nullptr);
    QVERIFY(watcher.addPath(dir));
    QSignalSpy seen(&watcher, &QFileSystemWatcher::directoryChanged);
    QSignalSpy reported(&watcher, &Kv::DelayedFileWatcher::delayedDirectoryChanged);

    QVERIFY(appendByte(dir + QStringLiteral("/new.txt")));
    QVERIFY(waitForSignalCount(seen, 1));
    QVERIFY(reported.isEmpty());
    // Creating and filling a file can notify more than once, so the expected number of reports
    // follows what was seen.
    QVERIFY(waitForSignalCount(reported, seen.count()));
    QCOMPARE(reported.first().first().toString(), dir);
}

void DelayedFileWatcherTest::pendingReportsDieWithWatcher()
{
    const QString path = m_dir.filePath(QStringLiteral("closing.txt"));
    QVERIFY(appendByte(path));
    // The parent frees the watcher if a check returns early; after the explicit delete the
    // QPointer is null.
    QPointer<Kv::DelayedFileWatcher> watcher = new Kv::DelayedFileWatcher({ path }, this);
    QSignalSpy seen(watcher.data(), &QFileSystemWatcher::fileChanged);
    QSignalSpy reported(watcher.data(), &Kv::DelayedFileWatcher::delayedFileChanged);

    QVERIFY(appendByte(path));
    QVERIFY(waitForSignalCount(seen, 1));
    delete watcher.data();
    // Waits 700 ms, longer than the pending report would have needed.
    QTest::qWait(Delay + 200);
    QVERIFY(reported.isEmpty());
}

KV_TEST_CORE_MAIN(DelayedFileWatcherTest)
#include "tst_delayedfilewatcher.moc"
