/*
 * Exercises template items and the store that lists them against real files in a test profile. A
 * test usually puts files in the templates' folder, with the static helpers or through an item's
 * own save, then builds a store or an item over them and compares what it lists, holds or leaves
 * on disk. The tests share that folder, and init() empties it before each one, so a test has to
 * write what it needs before it creates the object that reads it. The profile path must be set
 * before anything else, since the folder depends on it.
 */
#include "app/datapaths.h"
#include "app/restoredata.h"
#include "app/savefailure.h"
#include "window/maquettegrid.h"
#include "window/maquettegriditem.h"

#include "diskfull.h"
#include "windowtestmain.h"

#include <QDataStream>
#include <QFile>
#include <QSignalSpy>

using Kv::MaquetteGrid;
using Kv::MaquetteGridItem;
using Kv::RestoreData;
using SavedTabsSpace = Kv::TabsSpaceSplitter::SavedTabsSpace;

// The window-template store and its templates over the profile's
// "maquette-grid" folder: loading, damaged files, writing, renaming,
// removing, and what a window opens a template from.
class MaquetteGridTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs initTestCase() once, and init() before each test function and again before each
    // data row, so no row sees the files another row left.
    void initTestCase();
    void init();
    void loadNames_data();
    void loadNames();
    void roundTripKeepsSpacesAndTabs();
    void saveOnFullDiskKeepsLastTemplate();
    void damagedFileIsListedAndKept_data();
    void damagedFileIsListedAndKept();
    void truncatedBytesNeverRead();
    void rename_data();
    void rename();
    void removeDeletesFileOnly();
    void windowRecordFollowsEdits();
    void builtInDefaultTemplate();

private:
    // File names are appended to this directly, so the path has to end in a separator.
    static QString folder() { return MaquetteGridItem::folder(); }

    static SavedTabsSpace space(int x, int y, const QString &home, const QStringList &urls)
    {
        SavedTabsSpace saved;
        saved.x = x;
        saved.y = y;
        saved.homeUrl = home;
        for (const QString &url : urls) {
            Kv::WebTab::SavedTab tab;
            tab.title = url.section(QLatin1Char('/'), 2, 2);
            tab.url = QUrl(url);
            saved.tabs.append(tab);
        }
        // The last tab is current, index 1 for two addresses, so a round trip that always gave 0
        // would be noticed. Without tabs it is -1.
        saved.currentTab = urls.isEmpty() ? -1 : urls.count() - 1;
        return saved;
    }

    // QVERIFY and QCOMPARE return from the function they stand in, so they fit only in a helper
    // that returns void. A failure here marks the test as failed but ends just this helper, and
    // the caller goes on.
    static void writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(folder() + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
    }

    // Puts all the spaces into one window and gives the record as bytes, so that a test can cut or
    // patch it before it reaches a file.
    static QByteArray templateBytes(const QList<SavedTabsSpace> &spaces)
    {
        RestoreData data;
        data.windows.append(Kv::BrowserWindow::SavedWindow());
        for (const SavedTabsSpace &saved : spaces)
            data.windows.first().tabsSpaces.append(saved);
        return MaquetteGridItem::writeRecord(data);
    }

    // A file that cannot be opened reads as empty bytes, so a caller that compares two reads
    // should first check that one of them is not empty.
    static QByteArray readAll(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Keeps the store's own order, so a comparison checks the sorting as well as the names.
    static QStringList names(const MaquetteGrid &store)
    {
        QStringList result;
        for (MaquetteGridItem *item : store.maquetteGrids())
            result.append(item->name());
        return result;
    }
};

void MaquetteGridTest::initTestCase()
{
    // Without the application object no profile is chosen, and the
    // templates' folder would lie at the root of the file system, shared
    // with every other run of this test.
    const QString profile = TestProfile::configDir() + QStringLiteral("/profiles/default");
    QVERIFY(QDir().mkpath(profile));
    Kv::DataPaths::setCurrentProfilePath(profile);
    // init() deletes this folder with all it holds, so the run has to stop here if it lies outside
    // the test profile. When initTestCase() fails, Qt Test runs none of the test functions.
    QVERIFY(MaquetteGridItem::folder().startsWith(profile));
}

void MaquetteGridTest::init()
{
    QDir(folder()).removeRecursively();
    QVERIFY(QDir().mkpath(folder()));
}

void MaquetteGridTest::loadNames_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("expected");

    // With no file at all the store still lists one template, named "default".
    QTest::newRow("empty folder") << QStringList() << QStringList { "default" };
    // A name ending in ".dat.old" is the backup of a damaged file, see
    // damagedFileIsListedAndKept(), and must not come up as a template.
    QTest::newRow("sorted ignoring case, .dat only")
        << QStringList { "b.dat", "A.dat", "c.txt", "A.dat.old" } << QStringList { "A", "b" };
    // The whole name before ".dat", or the next save would make a second
    // template "work" beside the file.
    QTest::newRow("dots kept") << QStringList { "work.day.dat", "v1.2.dat" }
                               << QStringList { "v1.2", "work.day" };
    QTest::newRow("hidden file skipped") << QStringList { ".x.dat", "y.dat" } << QStringList { "y" };
}

void MaquetteGridTest::loadNames()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, expected);

    // Each file gets the same valid content, even "c.txt", so that only its name decides whether
    // it is listed.
    const QByteArray bytes = templateBytes({ space(0, 0, "about:blank", { "https://a.test/" }) });
    for (const QString &file : files)
        writeFile(file, bytes);

    MaquetteGrid store;
    QCOMPARE(names(store), expected);
    // In the row with the empty folder this checks that a default template without a file does not
    // count as damaged.
    for (MaquetteGridItem *item : store.maquetteGrids())
        QVERIFY(!item->isDamaged());
}

void MaquetteGridTest::roundTripKeepsSpacesAndTabs()
{
    SavedTabsSpace first = space(0, 0, "http://home.one/", { "https://a.test/", "https://b.test/" });
    // These are the fields space() leaves alone. Each is set on one of the two tabs only, so the
    // comparison below sees it both set and unset.
    first.tabs[0].history = QByteArray("history bytes");
    first.tabs[0].isPinned = true;
    first.tabs[0].zoomLevel = 3;
    first.tabs[1].sessionData.insert(QStringLiteral("key"), 7);
    const SavedTabsSpace second = space(1, 0, "http://home.two/", { "https://c.test/" });
    SavedTabsSpace invalid = space(1, 1, "http://home.three/", { "https://d.test/" });
    // The only tab of this space loses its address, and the whole space is expected to vanish:
    // four go in and three come out, with the valid space at 1,1 directly after the second.
    invalid.tabs[0].url = QUrl();
    const SavedTabsSpace third = space(1, 1, "http://home.four/", { "https://e.test/" });

    MaquetteGridItem item(QStringLiteral("work"), true);
    // A new item can start with the default template's content, as builtInDefaultTemplate() shows,
    // so it is emptied before the spaces are added.
    item.clear();
    for (const SavedTabsSpace &saved : { first, second, invalid, third })
        item.addTabsSpace(saved);
    QVERIFY(item.saveMaquetteGrid());

    // The store is built after the save and reads the file itself, so nothing compared below comes
    // from the memory of the item that wrote it.
    MaquetteGrid store;
    QCOMPARE(names(store), QStringList { "work" });
    const QList<SavedTabsSpace> read = store.maquetteGrids().first()->tabsSpaces();
    QCOMPARE(read.count(), 3);
    const QList<SavedTabsSpace> expected { first, second, third };
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(read[i].x, expected[i].x);
        QCOMPARE(read[i].y, expected[i].y);
        QCOMPARE(read[i].homeUrl, expected[i].homeUrl);
        QCOMPARE(read[i].currentTab, expected[i].currentTab);
        // QCOMPARE leaves the function on a mismatch, so the inner loop cannot index past the end
        // of the expected tabs.
        QCOMPARE(read[i].tabs.count(), expected[i].tabs.count());
        for (int t = 0; t < read[i].tabs.count(); ++t) {
            QCOMPARE(read[i].tabs[t].url, expected[i].tabs[t].url);
            QCOMPARE(read[i].tabs[t].title, expected[i].tabs[t].title);
            QCOMPARE(read[i].tabs[t].history, expected[i].tabs[t].history);
            QCOMPARE(read[i].tabs[t].isPinned, expected[i].tabs[t].isPinned);
            QCOMPARE(read[i].tabs[t].zoomLevel, expected[i].tabs[t].zoomLevel);
            QCOMPARE(read[i].tabs[t].sessionData, expected[i].tabs[t].sessionData);
        }
    }
}

void MaquetteGridTest::saveOnFullDiskKeepsLastTemplate()
{
    MaquetteGridItem item(QStringLiteral("full"), true);
    item.clear();
    item.addTabsSpace(space(0, 0, "http://home.one/", { "https://a.test/" }));
    QVERIFY(item.saveMaquetteGrid());
    const QString path = folder() + QStringLiteral("full.dat");
    const QByteArray good = readAll(path);
    // readAll() gives empty bytes for an unreadable file too; without this check the comparison
    // after the failed save could match nothing with nothing.
    QVERIFY(!good.isEmpty());

    // Gives the second save something new to write, so that a file replaced after all would differ
    // from the good bytes.
    item.addTabsSpace(space(1, 0, "http://home.two/", { "https://b.test/" }));
    QSignalSpy reported(Kv::SaveFailure::instance(), &Kv::SaveFailure::reported);
    // Starts as true, so the check below passes only if the save itself returned false.
    bool saved = true;
    {
        // Lives only for the inner block, so the checks below read the folder after it is gone.
        DiskFull full;
        saved = item.saveMaquetteGrid();
    }
    QVERIFY(!saved);
    QCOMPARE(reported.count(), 1);
    QCOMPARE(reported.at(0).at(0).toString(), path);
    QCOMPARE(readAll(path), good);
    // The old file has to be the only one: a partly written temporary file left behind would show
    // up here.
    QCOMPARE(QDir(folder()).entryList(QDir::Files), QStringList { QStringLiteral("full.dat") });
    // Closes the message windows of the failed save, so that they do not stay open into the tests
    // that follow.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("saveFailureMessage"))
            widget->close();
    }
}

void MaquetteGridTest::damagedFileIsListedAndKept_data()
{
    QTest::addColumn<QByteArray>("bytes");

    const QByteArray good = templateBytes({ space(0, 0, "about:blank", { "https://a.test/" }) });
    QTest::newRow("garbage") << QByteArray("this is not a window template at all");
    QTest::newRow("truncated") << good.left(good.size() - 6);
    // QByteArray shares its data until one side changes, so patching a copy leaves the good bytes
    // as they were for the next row.
    QByteArray later = good;
    later[3] = 2;
    QTest::newRow("later version") << later;
    // A window count far beyond what the file holds.
    QByteArray huge = good;
    huge[8] = char(0x7f);
    QTest::newRow("impossible count") << huge;
    // This record is written by the regular writer, but without a window it has no spaces to
    // offer, so it counts as damaged too.
    QTest::newRow("no window") << MaquetteGridItem::writeRecord(RestoreData());
}

void MaquetteGridTest::damagedFileIsListedAndKept()
{
    QFETCH(QByteArray, bytes);

    // The default template is intact and has an address of its own, which tells its content from
    // anything taken out of the damaged file.
    writeFile(QStringLiteral("default.dat"),
        templateBytes({ space(0, 0, "about:blank", { "https://default.test/" }) }));
    writeFile(QStringLiteral("work.dat"), bytes);
    // A backup under this name exists already; it has to give way to the bytes that fail to read
    // now.
    writeFile(QStringLiteral("work.dat.old"), "an older backup");

    {
        // Expected messages have to be registered before the store reads the file. Qt Test also
        // fails the test if one of them does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Error parsing maquetteGrid"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("have been backed up in"));
        // The store is destroyed at the end of this block, before the file is checked again, so a
        // write from its destructor would be noticed as well as one from save().
        MaquetteGrid store;
        QCOMPARE(names(store), (QStringList { "default", "work" }));
        MaquetteGridItem *work = store.maquetteGrids().at(1);
        QVERIFY(work->isDamaged());
        QVERIFY(!store.maquetteGrids().at(0)->isDamaged());
        // The default content stands in, under the template's own name.
        QCOMPARE(work->tabsSpaces().count(), 1);
        QCOMPARE(work->tabsSpaces().first().tabs.first().url, QUrl("https://default.test/"));
        QCOMPARE(readAll(folder() + "work.dat.old"), bytes);
        // Nothing writes over it unasked.
        store.save();
    }
    QCOMPARE(readAll(folder() + "work.dat"), bytes);

    // An edit the user saves replaces it.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Error parsing maquetteGrid"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("have been backed up in"));
    // A fresh item reads the damaged file again, which brings both warnings a second time. Saving
    // it writes the default content it holds instead, so the file becomes readable.
    MaquetteGridItem work(QStringLiteral("work"), false);
    QVERIFY(work.saveMaquetteGrid());
    QVERIFY(!work.isDamaged());
    RestoreData data;
    QVERIFY(MaquetteGridItem::readRecord(readAll(folder() + "work.dat"), data));
}

void MaquetteGridTest::truncatedBytesNeverRead()
{
    const QByteArray bytes = templateBytes({ space(0, 0, "http://h/", { "https://a.test/" }),
        space(1, 0, "http://h/", { "https://b.test/", "https://c.test/" }) });
    // The whole record has to read first, or the refusals below would prove nothing.
    RestoreData whole;
    QVERIFY(MaquetteGridItem::readRecord(bytes, whole));
    QCOMPARE(whole.windows.first().tabsSpaces.count(), 2);

    // Tries each prefix, from no bytes up to one byte short of the record. A refused read must
    // also leave no windows behind, so that a caller never gets a half-read template. The failure
    // message is the length that was accepted.
    for (int size = 0; size < bytes.size(); ++size) {
        RestoreData data;
        QVERIFY2(!MaquetteGridItem::readRecord(bytes.left(size), data),
            qPrintable(QString::number(size)));
        QVERIFY(data.windows.isEmpty());
    }
}

void MaquetteGridTest::rename_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("expected");

    QTest::newRow("free name") << "work" << "play" << true << "play";
    // rename() puts a "home.dat" beside the file in each row, so this name is taken and gets a
    // number.
    QTest::newRow("taken name") << "work" << "home" << true << "home(1)";
    QTest::newRow("dots kept") << "work" << "v1.2" << true << "v1.2";
    // Only the name "home" is taken: the template "home.dat" lives in "home.dat.dat", so the two
    // do not collide and no number is added.
    QTest::newRow("taken name with dots") << "work" << "home.dat" << true << "home.dat";
    QTest::newRow("path refused") << "work" << "../escape" << false << "work";
    QTest::newRow("slash refused") << "work" << "a/b" << false << "work";
    QTest::newRow("hidden refused") << "work" << ".hidden" << false << "work";
    // Two blanks rather than no characters: a name made of blanks counts as empty.
    QTest::newRow("empty refused") << "work" << "  " << false << "work";
    // Here the refusal comes from the template being renamed, since "other" is a free and valid
    // name.
    QTest::newRow("default stays") << "default" << "other" << false << "default";
}

void MaquetteGridTest::rename()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, accepted);
    QFETCH(QString, expected);

    const QByteArray bytes = templateBytes({ space(0, 0, "about:blank", { "https://a.test/" }) });
    writeFile(from + ".dat", bytes);
    writeFile(QStringLiteral("home.dat"), bytes);

    MaquetteGridItem item(from, false);
    // A refused name is expected to give a warning. The default template's row registers none,
    // because an expected message that does not come fails the test.
    if (!accepted && from != QLatin1String("default"))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot be named"));
    QCOMPARE(item.setName(to, false), accepted);
    QCOMPARE(item.name(), expected);
    // For a refused name the expected name is the old one, so this checks that the old file is
    // still there and unchanged.
    QCOMPARE(readAll(MaquetteGridItem::filePath(expected)), bytes);
    if (accepted)
        QVERIFY(!QFile::exists(MaquetteGridItem::filePath(from)));
    // The template's file and "home.dat" make two: a rename that copied would leave three, and one
    // that wrote over "home.dat" would leave one.
    QCOMPARE(QDir(folder()).entryList(QDir::Files).count(), expected == "home" ? 1 : 2);

    // What was renamed is found again under its new name.
    MaquetteGrid store;
    QVERIFY(names(store).contains(expected));
}

void MaquetteGridTest::removeDeletesFileOnly()
{
    const QByteArray bytes = templateBytes({ space(0, 0, "about:blank", { "https://a.test/" }) });
    writeFile(QStringLiteral("a.dat"), bytes);
    writeFile(QStringLiteral("b.dat"), bytes);

    MaquetteGrid store;
    QSignalSpy removed(&store, &MaquetteGrid::maquetteGridRemoved);
    // Items are sorted by name, so this is "a". The pointer is used after the removal below, which
    // therefore must not delete the item.
    MaquetteGridItem *a = store.maquetteGrids().first();
    store.removeMaquetteGrid(a);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.first().first().value<MaquetteGridItem *>(), a);
    QVERIFY(!QFile::exists(folder() + "a.dat"));
    QVERIFY(QFile::exists(folder() + "b.dat"));
    QCOMPARE(names(store), QStringList { "b" });
    QVERIFY(!store.contains(a));
    // Still usable by an editor that shows it.
    QCOMPARE(a->name(), QStringLiteral("a"));
    QCOMPARE(a->tabsSpaces().count(), 1);
}

void MaquetteGridTest::windowRecordFollowsEdits()
{
    // A file from another writer: a state, a geometry and a second window.
    RestoreData data;
    Kv::BrowserWindow::SavedWindow first;
    first.windowGeometry = QByteArray("geometry");
    first.tabsSpaces.append(space(0, 0, "about:blank", { "https://a.test/" }));
    Kv::BrowserWindow::SavedWindow second;
    second.tabsSpaces.append(space(0, 0, "about:blank", { "https://second.test/" }));
    data.windows = { first, second };
    writeFile(QStringLiteral("work.dat"), MaquetteGridItem::writeRecord(data));

    MaquetteGridItem item(QStringLiteral("work"), false);
    // Drops the item's spaces but not the rest of the record it read, which the checks on the
    // geometry and the second window rely on.
    item.clear();
    item.addTabsSpace(space(0, 0, "about:blank", { "https://edited.test/" }));
    item.addTabsSpace(space(1, 0, "about:blank", { "https://new.test/" }));

    // Opening takes the edited spaces at once, with the rest of the record.
    const RestoreData record = item.windowRecord();
    QCOMPARE(record.windows.count(), 2);
    QCOMPARE(record.windows[0].windowGeometry, QByteArray("geometry"));
    QCOMPARE(record.windows[0].tabsSpaces.count(), 2);
    QCOMPARE(record.windows[0].tabsSpaces[0].tabs[0].url, QUrl("https://edited.test/"));
    QCOMPARE(record.windows[1].tabsSpaces[0].tabs[0].url, QUrl("https://second.test/"));
    QVERIFY(record.isValid());
}

void MaquetteGridTest::builtInDefaultTemplate()
{
    QFile resource(QStringLiteral(":data/default-maquettegrid.dat"));
    QVERIFY(resource.open(QIODevice::ReadOnly));
    RestoreData data;
    // The resource goes through the same reader as a user's file, so a change of the format that
    // leaves it behind fails here.
    QVERIFY(MaquetteGridItem::readRecord(resource.readAll(), data));
    QCOMPARE(data.windows.count(), 1);
    QVERIFY(data.windows.first().tabsSpaces.count() >= 2);

    // A new template starts from it once it is installed.
    QVERIFY(QFile::copy(resource.fileName(), folder() + "default.dat"));
    // No file has this name, so the spaces can come only from the "default.dat" just copied.
    MaquetteGridItem item(QStringLiteral("maquette-grid"), true);
    QCOMPARE(item.tabsSpaces().count(), data.windows.first().tabsSpaces.count());
}

KV_WINDOW_TEST_MAIN(MaquetteGridTest)

#include "tst_maquettegrid.moc"
