/*
 * Checks that saved windows and tab spaces survive being written to a QDataStream and read back,
 * and that damaged bytes neither crash the reader nor stall it. Records are built in memory by
 * tab() and space(), turned into bytes by write(), and read with the stream operators, either
 * whole, hand-made or cut short. A window record holds its tab spaces, so a fault in a space is
 * also looked for through the window. The tests share no records; the one thing set up for all of
 * them is the settings file.
 */
#include "app/settings.h"
#include "window/browserwindow.h"
#include "window/tabsspacesplitter.h"

#include "testprofile.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QtTest>

using Kv::BrowserWindow;
using Kv::TabsSpaceSplitter;
using SavedTab = Kv::WebTab::SavedTab;
using SavedTabsSpace = TabsSpaceSplitter::SavedTabsSpace;
using SavedWindow = BrowserWindow::SavedWindow;

// The window record and the tab-space record inside the session record:
// their stream form and how they stand up to damaged data.
class SavedRecordsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void roundTrip();
    void tabsSpaceBytes();
    // Qt Test calls the slot ending in _data first, then runs its namesake once for each row it
    // added.
    void versionZeroLeavesRecord_data();
    void versionZeroLeavesRecord();
    void damagedCountIsBounded_data();
    void damagedCountIsBounded();
    void truncatedWindowKeepsWholeSpaces();
    void validity();

private:
    static SavedTab tab(const QString &url, bool pinned = false)
    {
        SavedTab saved;
        saved.title = url.section(QLatin1Char('/'), 2, 2);
        saved.url = QUrl(url);
        saved.isPinned = pinned;
        return saved;
    }

    // The current tab is stored unchecked, so a test can ask for an index that fits no tab, such
    // as -1. The home URL is fixed, and validity() relies on it when it looks at what clear()
    // keeps.
    static SavedTabsSpace space(int x, int y, const QStringList &urls, int current)
    {
        SavedTabsSpace saved;
        saved.x = x;
        saved.y = y;
        saved.homeUrl = QStringLiteral("https://home.example/");
        for (const QString &url : urls)
            saved.tabs.append(tab(url));
        saved.currentTab = current;
        return saved;
    }

    // Works for either record, as overload resolution picks the matching stream operator. The
    // stream keeps its default version, which leaves the choice of format to the operator.
    template<typename Record> static QByteArray write(const Record &record)
    {
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream << record;
        return bytes;
    }
};

void SavedRecordsTest::initTestCase()
{
    // Named before a Settings object is made, so that the value stored below lands in a file under
    // the temporary directory.
    Kv::Settings::createSettings(QDir(QDir::tempPath()).filePath(QStringLiteral("settings.ini")));
    // A returning user: the first-start question was answered.
    Kv::Settings().setValue(QStringLiteral("installed"), true);
}

void SavedRecordsTest::roundTrip()
{
    SavedWindow window;
    window.windowState = QByteArray("state");
    window.windowGeometry = QByteArray("geometry");
    window.tabsSpaces.append(space(0, 0, { "https://a.example/", "https://b.example/" }, 1));
    window.tabsSpaces.append(space(1, 2, { "https://c.example/" }, 0));
    // space() leaves tabs unpinned and without children, so these two fields get other values
    // here; a field lost on the way would otherwise compare equal by its default.
    window.tabsSpaces[0].tabs[0].isPinned = true;
    window.tabsSpaces[0].tabs[1].childTabs = { 0 };

    const QByteArray bytes = write(window);
    // Written in the 5.12 stream form whatever the stream says, and the
    // stream's own setting is left as it was.
    QDataStream check(bytes);
    QCOMPARE(check.version(), int(QDataStream::Qt_DefaultCompiledVersion));

    SavedWindow read;
    QDataStream stream(bytes);
    stream >> read;
    QCOMPARE(stream.status(), QDataStream::Ok);
    // Nothing may be left over: a field written but not read would pass the status check and show
    // up here.
    QVERIFY(stream.atEnd());
    QCOMPARE(stream.version(), int(QDataStream::Qt_DefaultCompiledVersion));

    QCOMPARE(read.windowState, window.windowState);
    QCOMPARE(read.windowGeometry, window.windowGeometry);
    QCOMPARE(read.tabsSpaces.count(), 2);
    for (int i = 0; i < 2; ++i) {
        const SavedTabsSpace &a = window.tabsSpaces.at(i);
        const SavedTabsSpace &b = read.tabsSpaces.at(i);
        QCOMPARE(b.x, a.x);
        QCOMPARE(b.y, a.y);
        QCOMPARE(b.homeUrl, a.homeUrl);
        QCOMPARE(b.currentTab, a.currentTab);
        // Checked ahead of the loop because at() must not be asked for a missing index; a failed
        // QCOMPARE leaves the function.
        QCOMPARE(b.tabs.count(), a.tabs.count());
        for (int t = 0; t < a.tabs.count(); ++t) {
            QCOMPARE(b.tabs.at(t).url, a.tabs.at(t).url);
            QCOMPARE(b.tabs.at(t).title, a.tabs.at(t).title);
            QCOMPARE(b.tabs.at(t).isPinned, a.tabs.at(t).isPinned);
            QCOMPARE(b.tabs.at(t).childTabs, a.tabs.at(t).childTabs);
        }
    }
}

void SavedRecordsTest::tabsSpaceBytes()
{
    SavedTabsSpace saved;
    saved.x = 1;
    saved.y = 2;
    saved.homeUrl = QStringLiteral("h");
    saved.currentTab = 0;

    // Version, x, y, home URL, tab count, then the current tab last.
    const QByteArray expected = QByteArray::fromHex("00000001"
                                                    "00000001"
                                                    "00000002"
                                                    "00000002"
                                                    "0068"
                                                    "00000000"
                                                    "00000000");
    // The home URL takes two fields of the hex: its length in bytes, 2, and then "h" as big-endian
    // UTF-16, 0068. With no tabs, the count 0 is followed directly by the current tab 0.
    QCOMPARE(write(saved), expected);

    SavedWindow window;
    window.tabsSpaces.append(saved);
    // Version 1, then the window state and geometry, both null and so written by Qt as the length
    // ffffffff with no data, then the count of one space and that space's own bytes, version
    // included.
    QCOMPARE(write(window), QByteArray::fromHex("00000001ffffffffffffffff00000001") + expected);
}

void SavedRecordsTest::versionZeroLeavesRecord_data()
{
    QTest::addColumn<qint32>("version");
    QTest::newRow("zero") << 0;
    QTest::newRow("negative") << -1;
}

void SavedRecordsTest::versionZeroLeavesRecord()
{
    QFETCH(qint32, version);

    QByteArray bytes;
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        // 7 and 8 stand where x and y would follow; a reader that went on past the version would
        // put them into the record.
        stream << version << qint32(7) << qint32(8);
    }

    SavedTabsSpace saved = space(3, 4, { "https://a.example/" }, 0);
    QDataStream stream(bytes);
    stream >> saved;
    QCOMPARE(saved.x, 3);
    QCOMPARE(saved.tabs.count(), 1);
    // Four bytes are the version alone, so the reader stopped right after it.
    QCOMPARE(stream.device()->pos(), qint64(4));

    SavedWindow window;
    window.windowState = "kept";
    QDataStream again(bytes);
    again >> window;
    QCOMPARE(window.windowState, QByteArray("kept"));
    QCOMPARE(again.device()->pos(), qint64(4));
}

void SavedRecordsTest::damagedCountIsBounded_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("window");

    // A sound start for a tab space: version 1, x 0, y 0 and a null home URL. The rows add the tab
    // count and what follows it.
    QByteArray tabsSpace = QByteArray::fromHex("00000001"
                                               "00000000"
                                               "00000000"
                                               "ffffffff");
    QTest::newRow("tabs count huge")
        << tabsSpace + QByteArray::fromHex("7fffffff") + QByteArray(64, '\0') << false;
    // 0x100 is 256 tabs with 64 bytes behind them, less than a byte for each. Unlike 0x7fffffff,
    // this count is small enough to look plausible by itself.
    QTest::newRow("tabs count too big")
        << tabsSpace + QByteArray::fromHex("00000100") + QByteArray(64, '\0') << false;
    QTest::newRow("window count huge")
        << QByteArray::fromHex("00000001ffffffffffffffff7fffffff") + QByteArray(64, 1) << true;
}

void SavedRecordsTest::damagedCountIsBounded()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, window);

    QElapsedTimer timer;
    timer.start();
    QDataStream stream(bytes);
    // Has to be set before the read. The test also fails if no such warning comes, so the refusal
    // must be reported.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("impossible")));
    if (window) {
        SavedWindow saved;
        stream >> saved;
        QVERIFY(saved.tabsSpaces.isEmpty());
    } else {
        SavedTabsSpace saved;
        stream >> saved;
        QVERIFY(saved.tabs.isEmpty());
        QCOMPARE(saved.currentTab, -1);
    }
    // QDataStream keeps its first error, so this status shows that the count was refused; running
    // out of bytes would have given ReadPastEnd.
    QCOMPARE(stream.status(), QDataStream::ReadCorruptData);
    // Catches a reader that gives the right result but loops or allocates by the claimed count, up
    // to 2147483647, before giving up.
    QVERIFY(timer.elapsed() < 1000);
}

void SavedRecordsTest::truncatedWindowKeepsWholeSpaces()
{
    SavedWindow window;
    window.tabsSpaces.append(space(0, 0, { "https://a.example/" }, 0));
    window.tabsSpaces.append(space(1, 0, { "https://b.example/", "https://c.example/" }, 1));
    QByteArray bytes = write(window);
    // The last 4 bytes are the second space's current tab, so the other 16 come off the end of its
    // second tab. Its first tab stays complete.
    bytes.chop(20);

    SavedWindow read;
    QDataStream stream(bytes);
    // One call covers one message, so the read has to warn twice.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Truncated")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Truncated")));
    stream >> read;
    QVERIFY(stream.status() != QDataStream::Ok);
    // The space cut off halfway keeps the tab that read whole.
    QCOMPARE(read.tabsSpaces.count(), 2);
    QCOMPARE(read.tabsSpaces.at(0).tabs.at(0).url, QUrl(QStringLiteral("https://a.example/")));
    QCOMPARE(read.tabsSpaces.at(1).tabs.size(), 1);
    QCOMPARE(read.tabsSpaces.at(1).tabs.at(0).url, QUrl(QStringLiteral("https://b.example/")));
}

void SavedRecordsTest::validity()
{
    SavedWindow window;
    QVERIFY(window.isValid());

    window.tabsSpaces.append(space(0, 0, { "https://a.example/" }, 0));
    QVERIFY(window.isValid());

    SavedTabsSpace noCurrent = space(0, 0, { "https://a.example/" }, -1);
    QVERIFY(!noCurrent.isValid());
    // No tabs with current tab 0 counts as valid, although 0 is no index into an empty list; the
    // -1 above does not.
    SavedTabsSpace empty = space(0, 0, {}, 0);
    QVERIFY(empty.isValid());
    SavedTabsSpace badTab = space(0, 0, { "https://a.example/" }, 0);
    // A default-made tab is invalid, and one such tab spoils the space even though the current
    // tab, 0, is a good one.
    badTab.tabs.append(SavedTab());
    QVERIFY(!badTab.isValid());

    window.tabsSpaces.append(badTab);
    QVERIFY(!window.isValid());

    // Clearing drops the tabs and the current index but keeps the home URL.
    badTab.clear();
    QCOMPARE(badTab.currentTab, -1);
    QVERIFY(badTab.tabs.isEmpty());
    QCOMPARE(badTab.homeUrl, QStringLiteral("https://home.example/"));

    window.clear();
    QVERIFY(window.tabsSpaces.isEmpty());
    QVERIFY(window.windowState.isNull());
}

KV_TEST_MAIN(SavedRecordsTest)
#include "tst_savedrecords.moc"
