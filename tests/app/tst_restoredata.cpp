/*
 * Checks how session records become bytes and come back, both through the static readers of
 * RestoreManager and through a manager that finds its file in the profile by itself. A typical
 * test builds a record from twoSpaceWindow, turns it into bytes with fileBytes, damages either the
 * record or the bytes, stores the result with writeFile and compares what is read with what was
 * put in. Reading and validity are tested apart, because a file can read without error and still
 * hold nothing worth restoring. The tests share one profile folder, so its path has to be set
 * before a manager is made and old session files have to go before each test.
 */
#include "app/datapaths.h"
#include "app/restoredata.h"
#include "app/restoremanager.h"
#include "app/settings.h"

#include "testprofile.h"

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSize>
#include <QtTest>

using Kv::BrowserWindow;
using Kv::RestoreData;
using Kv::RestoreManager;
using Kv::TabsSpaceSplitter;
using Kv::WebTab;

// The session record and the session file: framing, counts, validity and
// damaged input.
class RestoreDataTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void roundTrip();
    void emptyRecordBytes();
    void laterFileVersionIsRefused();
    void recordVersionZeroStops();
    void readingAppends();
    void invalidWindowInvalidatesRecord();
    void missingHomeSession();
    void damagedInput_data();
    void damagedInput();
    void everyTruncationIsDetected();
    void damagedFileIsKeptAside();
    void sessionDataOfAFileChosenType_data();
    void sessionDataOfAFileChosenType();
    void sessionDataKeepsPlainValues();
    void invalidRecordsAreLeftOut();

private:
    static WebTab::SavedTab tab(const QString &url, const QString &title);
    static BrowserWindow::SavedWindow twoSpaceWindow();
    static QByteArray fileBytes(const RestoreData &data, qint32 fileVersion = 1);
    QString writeFile(const QString &name, const QByteArray &bytes);

    // Set once in initTestCase; the paths of written and expected files are built from it.
    QString m_profile;
};

// The address alone makes such a tab valid; no history or session data is set, so a test that
// clears the address gets an invalid tab.
WebTab::SavedTab RestoreDataTest::tab(const QString &url, const QString &title)
{
    WebTab::SavedTab saved;
    saved.url = QUrl(url);
    saved.title = title;
    return saved;
}

// Gives a valid window of two tab spaces: the one at x 0 holds A and B with B current, the one at
// x 1 holds only C. Tests refer to these positions by index, so changing the order or the number
// of tabs changes what they expect.
BrowserWindow::SavedWindow RestoreDataTest::twoSpaceWindow()
{
    BrowserWindow::SavedWindow window;
    window.windowState = QByteArray("state");
    window.windowGeometry = QByteArray("geometry");

    TabsSpaceSplitter::SavedTabsSpace left;
    left.x = 0;
    left.y = 0;
    left.homeUrl = QStringLiteral("http://home.test/");
    left.tabs = { tab(QStringLiteral("http://a.test/"), QStringLiteral("A")),
        tab(QStringLiteral("http://b.test/"), QStringLiteral("B")) };
    left.currentTab = 1;

    // Copying keeps y and the home address the same. The current tab has to be set again below,
    // because the copied index 1 would lie past the end of a list with one tab.
    TabsSpaceSplitter::SavedTabsSpace right = left;
    right.x = 1;
    right.tabs = { tab(QStringLiteral("http://c.test/"), QStringLiteral("C")) };
    right.currentTab = 0;

    window.tabsSpaces = { left, right };
    return window;
}

// The file version goes in front of the record, which writes a version of its own, so a file
// starts with two separate version numbers. The default of 1 is the version that reads; another
// value makes a file to be refused.
QByteArray RestoreDataTest::fileBytes(const RestoreData &data, qint32 fileVersion)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // The stream version is fixed so that the byte-for-byte comparisons do not depend on the
    // default of the Qt in use.
    stream.setVersion(QDataStream::Qt_5_12);
    stream << fileVersion << data;
    return bytes;
}

// Returns a null string if the file cannot be opened or the write is short. An existing file of
// that name is overwritten, and the file is closed on return, so a reader sees all the bytes.
QString RestoreDataTest::writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = m_profile + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

void RestoreDataTest::initTestCase()
{
    // The folder has to exist before settings.ini or a session file can be written in it, and the
    // profile path has to be set before a RestoreManager is made, since its constructor takes no
    // path.
    m_profile = TestProfile::configDir() + QStringLiteral("/profiles/default");
    QVERIFY(QDir().mkpath(m_profile));
    Kv::DataPaths::setCurrentProfilePath(m_profile);
    Kv::Settings::createSettings(m_profile + QStringLiteral("/settings.ini"));
    // A returning user: the first-start question was answered.
    Kv::Settings().setValue(QStringLiteral("installed"), true);
}

// Qt Test calls this before each test function and each data row. The pattern also matches the
// session-damaged copies, and a copy left from an earlier test would change the name the next one
// gets.
void RestoreDataTest::init()
{
    QDir profile(m_profile);
    for (const QString &name : profile.entryList({ QStringLiteral("*.dat") }, QDir::Files))
        profile.remove(name);
}

void RestoreDataTest::roundTrip()
{
    RestoreData data;
    data.windows = { twoSpaceWindow() };
    QVERIFY(data.isValid());
    const QString path = writeFile(QStringLiteral("session.dat"), fileBytes(data));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // QDataStream writes big-endian, so these are three 32-bit numbers: file version 1, record
    // version 1 and a count of one window.
    QCOMPARE(file.read(12),
        QByteArray::fromHex("00000001"
                            "00000001"
                            "00000001"));
    // A null QByteArray is written as the length ffffffff with no data, so these last four bytes
    // are the unset crashedSession.
    QVERIFY(file.readAll().endsWith(QByteArray::fromHex("ffffffff")));

    RestoreData read;
    QVERIFY(RestoreManager::createFromFile(path, read));
    QVERIFY(read.isValid());
    QVERIFY(read.crashedSession.isNull());
    QCOMPARE(read.windows.size(), 1);
    const BrowserWindow::SavedWindow &window = read.windows.first();
    QCOMPARE(window.windowState, QByteArray("state"));
    QCOMPARE(window.windowGeometry, QByteArray("geometry"));
    QCOMPARE(window.tabsSpaces.size(), 2);
    QCOMPARE(window.tabsSpaces.at(0).tabs.size(), 2);
    QCOMPARE(window.tabsSpaces.at(0).tabs.at(1).url, QUrl(QStringLiteral("http://b.test/")));
    QCOMPARE(window.tabsSpaces.at(0).currentTab, 1);
    QCOMPARE(window.tabsSpaces.at(1).x, 1);
    QCOMPARE(window.tabsSpaces.at(1).tabs.at(0).title, QStringLiteral("C"));
    QVERIFY(RestoreManager::validateFile(path));
}

// Without windows a file is 16 bytes: two versions, a count of 0 and the null crashedSession. It
// reads without error, yet neither the record nor the file counts as valid, so a successful
// createFromFile does not mean there is something to restore.
void RestoreDataTest::emptyRecordBytes()
{
    const QByteArray bytes = fileBytes(RestoreData());
    QCOMPARE(bytes,
        QByteArray::fromHex("00000001"
                            "00000001"
                            "00000000"
                            "ffffffff"));
    const QString path = writeFile(QStringLiteral("session.dat"), bytes);
    RestoreData read;
    QVERIFY(RestoreManager::createFromFile(path, read));
    QVERIFY(!read.isValid());
    QVERIFY(!RestoreManager::validateFile(path));
}

void RestoreDataTest::laterFileVersionIsRefused()
{
    RestoreData data;
    data.windows = { twoSpaceWindow() };
    const QString path = writeFile(QStringLiteral("template.dat"), fileBytes(data, 2));

    RestoreData read;
    // The window put in beforehand shows that a refused file leaves the caller's record alone: the
    // count stays 1 and the window stays empty.
    read.windows = { BrowserWindow::SavedWindow() };
    // The expected message has to be announced before the call that logs it; Qt Test also fails
    // the test if the message never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("unknown version 2")));
    QVERIFY(!RestoreManager::createFromFile(path, read));
    QCOMPARE(read.windows.size(), 1);
    QVERIFY(read.windows.first().tabsSpaces.isEmpty());
    QVERIFY(!RestoreManager::validateFile(path));
}

// A record version of 0 ends the record at once without setting an error on the stream, so the
// result is an empty record and not damage.
void RestoreDataTest::recordVersionZeroStops()
{
    QByteArray bytes = QByteArray::fromHex("00000001"
                                           "00000000");
    bytes += fileBytes(RestoreData()); // more data that must not be read
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QDataStream stream(&buffer);
    qint32 fileVersion = 0;
    RestoreData read;
    stream >> fileVersion >> read;
    QCOMPARE(stream.status(), QDataStream::Ok);
    // Four bytes of file version and four of record version were taken; a reader that went on to a
    // window count would stand at 12 or later.
    QCOMPARE(buffer.pos(), qint64(8));
    QVERIFY(!read.isValid());
}

// Windows from the file are added after those already in the record, so a caller who wants only
// the file's content has to pass an empty one. Here one existing window and two read ones make
// three, in that order.
void RestoreDataTest::readingAppends()
{
    RestoreData data;
    data.windows = { twoSpaceWindow(), BrowserWindow::SavedWindow() };
    const QString path = writeFile(QStringLiteral("session.dat"), fileBytes(data));

    RestoreData read;
    BrowserWindow::SavedWindow first;
    first.windowState = QByteArray("existing");
    read.windows = { first };
    QVERIFY(RestoreManager::createFromFile(path, read));
    QCOMPARE(read.windows.size(), 3);
    QCOMPARE(read.windows.at(0).windowState, QByteArray("existing"));
    QCOMPARE(read.windows.at(1).tabsSpaces.size(), 2);
    QVERIFY(read.windows.at(2).tabsSpaces.isEmpty());
    QVERIFY(read.isValid()); // a window without tab spaces is valid
}

// One bad tab is enough to make the whole record invalid: here the only tab in the second space of
// the second window, while the first window is sound.
void RestoreDataTest::invalidWindowInvalidatesRecord()
{
    RestoreData data;
    BrowserWindow::SavedWindow broken = twoSpaceWindow();
    broken.tabsSpaces[1].tabs[0].url = QUrl(); // no address and no history
    data.windows = { twoSpaceWindow(), broken };
    QVERIFY(!data.isValid());
    QVERIFY(
        !RestoreManager::validateFile(writeFile(QStringLiteral("session.dat"), fileBytes(data))));
}

void RestoreDataTest::missingHomeSession()
{
    // The argument true selects the home session, and init has removed any such file.
    RestoreManager manager(true);
    QVERIFY(!manager.isValid());
    QVERIFY(manager.restoreData().windows.isEmpty());
    RestoreData read;
    // A file that does not exist counts as read, with nothing added. Callers therefore cannot tell
    // a missing file from an empty one by the return value.
    QVERIFY(RestoreManager::createFromFile(m_profile + QStringLiteral("/none.dat"), read));
    QVERIFY(read.windows.isEmpty());
}

// Each row breaks off or lies at a different depth: inside the file version, after it, at the
// window count and at the tab-space count inside a window. The counts are signed 32-bit numbers.
void RestoreDataTest::damagedInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The count claims 2147483647 windows while only four bytes follow, so a reader that reserved
    // room by the count would ask for far too much memory.
    QTest::newRow("huge window count") << QByteArray::fromHex("00000001"
                                                              "00000001"
                                                              "7fffffff"
                                                              "00000001");
    // Read as a signed number, ffffffff is -1, which a check against an upper limit alone would
    // let through.
    QTest::newRow("negative window count") << QByteArray::fromHex("00000001"
                                                                  "00000001"
                                                                  "ffffffff"
                                                                  "ffffffff");
    // One window whose tab-space count is huge.
    QTest::newRow("huge tab-space count") << QByteArray::fromHex("00000001"
                                                                 "00000001"
                                                                 "00000001"
                                                                 "00000001"
                                                                 "ffffffff"
                                                                 "ffffffff"
                                                                 "7ffffff0");
    // The stream ends exactly where the record version should start.
    QTest::newRow("only a file version") << QByteArray::fromHex("00000001");
    QTest::newRow("two bytes") << QByteArray::fromHex("0000");
}

void RestoreDataTest::damagedInput()
{
    QFETCH(QByteArray, bytes);
    const QString path = writeFile(QStringLiteral("damaged.dat"), bytes);

    RestoreData read;
    // A window is put in first so that the checks below can tell an untouched record from one that
    // was cleared or added to.
    read.windows = { twoSpaceWindow() };
    QVERIFY(!RestoreManager::createFromFile(path, read));
    QCOMPARE(read.windows.size(), 1); // left as it was
    QCOMPARE(read.windows.first().tabsSpaces.size(), 2);
    QVERIFY(!RestoreManager::validateFile(path));
}

// Cuts the file at every length from one byte to one short of the whole. A cut has to be reported
// even where only the end of the final crashedSession length is lost and both windows are
// complete.
void RestoreDataTest::everyTruncationIsDetected()
{
    RestoreData data;
    data.windows = { twoSpaceWindow(), twoSpaceWindow() };
    const QByteArray bytes = fileBytes(data);
    // Every cut warns; hundreds of warnings say nothing more than one.
    QLoggingCategory::setFilterRules(QStringLiteral("kelvra.*.warning=false"));
    // Holds the first, and so smallest, cut length at which a second window appears beside a
    // complete first one; 0 means none was found.
    int firstWindowWhole = 0;
    for (int size = 1; size < bytes.size(); ++size) {
        const QString path = writeFile(QStringLiteral("cut.dat"), bytes.left(size));
        RestoreData read;
        // A false result does not mean that the record is empty: windows read before the cut may
        // be in it, and the checks below look at those.
        QVERIFY2(!RestoreManager::createFromFile(path, read), qPrintable(QString::number(size)));
        // What is kept read whole and can be restored: never more tabs than
        // the file held, and every window valid.
        QVERIFY(read.windows.size() <= 2);
        for (const BrowserWindow::SavedWindow &window : qAsConst(read.windows)) {
            QVERIFY(window.isValid());
            QVERIFY(!window.tabsSpaces.isEmpty());
        }
        if (read.windows.size() == 2 && read.windows.first().tabsSpaces.size() == 2
            && read.windows.first().tabsSpaces.first().tabs.size() == 2 && !firstWindowWhole)
            firstWindowWhole = size;
    }
    QLoggingCategory::setFilterRules(QString());
    // Cut inside the second window, the first one comes back whole.
    QVERIFY(firstWindowWhole > 0);
}

// In those 17 bytes come four for the type, one for the null flag, four for the length and eight
// for the content. The rows change the type, the length or both, for instance to a text length of
// 7ffffffe, which is 2147483646 bytes.
void RestoreDataTest::sessionDataOfAFileChosenType_data()
{
    QTest::addColumn<QByteArray>("value");
    // Each replaces the 17 bytes of the QString value "AAAA" (type 10).
    QTest::newRow("text list of 1.6 billion entries")
        << QByteArray::fromHex("0000000b" "00" "60000000" "0000000000000000");
    QTest::newRow("pen") << QByteArray::fromHex("0000004d" "00" "ffffffff" "ffffffff00000000");
    QTest::newRow("user type") << QByteArray::fromHex("00000400" "00" "00000004" "414243440000ffff");
    QTest::newRow("text longer than the file")
        << QByteArray::fromHex("0000000a" "00" "7ffffffe" "0041004100410041");
}

void RestoreDataTest::sessionDataOfAFileChosenType()
{
    QFETCH(QByteArray, value);
    RestoreData data;
    data.windows = { twoSpaceWindow() };
    // The value goes into tab B, the second tab of the first space, so there is one tab before the
    // damage and one whole space after it.
    data.windows[0].tabsSpaces[0].tabs[1].sessionData.insert(
        QStringLiteral("k"), QStringLiteral("AAAA"));
    QByteArray bytes = fileBytes(data);
    const QByteArray plain = QByteArray::fromHex("0000000a" "00" "00000008" "0041004100410041");
    // The pattern has to occur exactly once, or the replacement below would change other parts of
    // the file too.
    QCOMPARE(bytes.count(plain), 1);
    // With equal lengths everything after the value keeps its offset, so the value itself is the
    // only damage in the file.
    QCOMPARE(value.size(), plain.size());
    bytes.replace(plain, value);

    // The tab with the damaged value is left out; the tab before it in its
    // space comes back. Nothing is built of a type or size the file chose.
    RestoreData read;
    // Partial tells the caller that something was lost although the record that remains is valid.
    QCOMPARE(RestoreManager::readBytes(bytes, read), RestoreManager::ReadResult::Partial);
    QVERIFY(read.isValid());
    QCOMPARE(read.windows.size(), 1);
    // The second space comes after the damaged value in the file and is lost with it, though its
    // own bytes are intact.
    QCOMPARE(read.windows.first().tabsSpaces.size(), 1);
    const TabsSpaceSplitter::SavedTabsSpace &space = read.windows.first().tabsSpaces.first();
    QCOMPARE(space.tabs.size(), 1);
    QCOMPARE(space.tabs.first().url, QUrl(QStringLiteral("http://a.test/")));
    // The saved index was 1, the tab that was left out, so the current tab falls back to the one
    // that remains.
    QCOMPARE(space.currentTab, 0);
}

void RestoreDataTest::sessionDataKeepsPlainValues()
{
    RestoreData data;
    data.windows = { twoSpaceWindow() };
    // This is a reference into the record, so the inserts below change what fileBytes writes.
    QHash<QString, QVariant> &values = data.windows[0].tabsSpaces[0].tabs[0].sessionData;
    values.insert(QStringLiteral("number"), 5);
    values.insert(QStringLiteral("big"), Q_INT64_C(1) << 40);
    values.insert(QStringLiteral("text"), QStringLiteral("x"));
    values.insert(QStringLiteral("list"), QStringList { "a", "b" });
    values.insert(QStringLiteral("address"), QUrl(QStringLiteral("http://a.test/")));
    values.insert(QStringLiteral("size"), QSize(1, 2));
    // Values inside maps and lists have to survive as well, here a list with a number in it, two
    // levels down.
    values.insert(QStringLiteral("map"), QVariantMap { { "n", 1 }, { "l", QVariantList { 2.5 } } });
    // A value of another type stays in memory only; the file stays readable.
    values.insert(QStringLiteral("pattern"), QRegularExpression(QStringLiteral("a+")));

    RestoreData read;
    // Leaving out a value of an unsupported type happens on writing, so the reader finds a
    // complete file and reports no loss.
    QCOMPARE(RestoreManager::readBytes(fileBytes(data), read), RestoreManager::ReadResult::Whole);
    QHash<QString, QVariant> expected = values;
    expected.remove(QStringLiteral("pattern"));
    QCOMPARE(read.windows.first().tabsSpaces.first().tabs.first().sessionData, expected);
}

// Records that cannot be restored are dropped or mended one at a time, and indices that point at
// tabs are adjusted to the tabs that are left. The manager is valid afterwards even though the
// record that was saved was not.
void RestoreDataTest::invalidRecordsAreLeftOut()
{
    RestoreData data;
    data.windows = { twoSpaceWindow(), twoSpaceWindow() };
    // A space whose current tab is -1, as a damaged save leaves it.
    data.windows[0].tabsSpaces[1].currentTab = -1;
    // A tab with neither address nor history between a parent and its child.
    TabsSpaceSplitter::SavedTabsSpace &left = data.windows[1].tabsSpaces[0];
    // The insert moves B from index 1 to 2, which is why the child, parent and current indices set
    // below use 2 for B.
    left.tabs.insert(1, WebTab::SavedTab());
    left.tabs[0].childTabs = { 1, 2 };
    left.tabs[2].parentTab = 0;
    left.currentTab = 2;
    // A window whose only space has only such a tab.
    BrowserWindow::SavedWindow empty = twoSpaceWindow();
    empty.tabsSpaces = { empty.tabsSpaces.first() };
    empty.tabsSpaces.first().tabs = { WebTab::SavedTab() };
    data.windows.append(empty);
    QVERIFY(!data.isValid());
    const QByteArray bytes = fileBytes(data);
    writeFile(QStringLiteral("session.dat"), bytes);

    // The constructor reads session.dat and, on finding damage, moves it aside; no further call is
    // needed before the checks.
    RestoreManager manager(false);
    QVERIFY(manager.isValid());
    const RestoreData read = manager.restoreData();
    // The third window loses its only tab, then its only space, and so is dropped itself.
    QCOMPARE(read.windows.size(), 2);
    QCOMPARE(read.windows.at(0).tabsSpaces.size(), 2);
    // The space is kept because its tab is sound; only the index -1 is replaced by 0.
    QCOMPARE(read.windows.at(0).tabsSpaces.at(1).currentTab, 0);
    const TabsSpaceSplitter::SavedTabsSpace &mended = read.windows.at(1).tabsSpaces.at(0);
    QCOMPARE(mended.tabs.size(), 2);
    QCOMPARE(mended.tabs.at(1).url, QUrl(QStringLiteral("http://b.test/")));
    // Child 1 was the dropped tab and goes from the list, and child 2 becomes 1 because B moved up
    // by one place.
    QCOMPARE(mended.tabs.at(0).childTabs, QVector<int> { 1 });
    // The parent stands before the gap, so its index does not change.
    QCOMPARE(mended.tabs.at(1).parentTab, 0);
    // The current tab is still B, now at 1 instead of 2.
    QCOMPARE(mended.currentTab, 1);

    // The file as it was is kept for the user; the next save cannot touch it.
    QCOMPARE(manager.keptAsidePath(), m_profile + QStringLiteral("/session-damaged.dat"));
    QVERIFY(!QFile::exists(m_profile + QStringLiteral("/session.dat")));
    QFile aside(manager.keptAsidePath());
    QVERIFY(aside.open(QIODevice::ReadOnly));
    QCOMPARE(aside.readAll(), bytes);
}

void RestoreDataTest::damagedFileIsKeptAside()
{
    RestoreData data;
    data.windows = { twoSpaceWindow() };
    const QByteArray bytes = fileBytes(data);
    // The three bytes cut off belong to the four-byte length that ends the record, so all window
    // data is still in the file.
    writeFile(QStringLiteral("session.dat"), bytes.left(bytes.size() - 3));

    {
        RestoreManager manager(false);
        QVERIFY(!manager.isValid());
    }
    QVERIFY(!QFile::exists(m_profile + QStringLiteral("/session.dat")));
    QFile aside(m_profile + QStringLiteral("/session-damaged.dat"));
    QVERIFY(aside.open(QIODevice::ReadOnly));
    // The copy has to hold the damaged bytes exactly, not a mended form of them.
    QCOMPARE(aside.readAll(), bytes.left(bytes.size() - 3));

    // A second damaged file does not replace the first one kept.
    writeFile(QStringLiteral("session.dat"), QByteArray::fromHex("00000001"));
    // The name session-damaged.dat is taken by now, so this file gets a number in its name.
    RestoreManager again(false);
    QVERIFY(QFile::exists(m_profile + QStringLiteral("/session-damaged(1).dat")));

    // A sound file stays where it is.
    writeFile(QStringLiteral("home-session.dat"), bytes);
    RestoreManager home(true);
    QVERIFY(home.isValid());
    QVERIFY(QFile::exists(m_profile + QStringLiteral("/home-session.dat")));
}

KV_TEST_MAIN(RestoreDataTest)
#include "tst_restoredata.moc"
