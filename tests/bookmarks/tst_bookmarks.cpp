#include "app/settings.h"
#include "bookmarks/bookmarkitem.h"
#include "bookmarks/bookmarks.h"
#include "bookmarks/bookmarksjson.h"

#include "testprofile.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using Kv::BookmarkItem;
using Kv::Bookmarks;

// The bookmark store over a bookmarks.json in a temporary folder.
class BookmarksTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void missingFileLoadsDefaultsAndWritesThem();
    void damagedFileIsKeptAside_data();
    void damagedFileIsKeptAside();
    void readOnlyStoreNeverWrites_data();
    void readOnlyStoreNeverWrites();
    void readingSkipsUnknownKinds();
    void roundTripKeepsTheTree();
    void rootEntriesAlwaysHaveChildren();
    void fixedFoldersCannotBeRemoved();
    void lastUsedFolderFollowsRemovals();
    void insertIntoRemovedFolderGoesToUnsorted();
    void searches();
    void displayFlagsAlwaysEmit();
    void twoWritersLoseNothing();

private:
    QString filePath() const { return m_dir->filePath(QStringLiteral("bookmarks.json")); }
    void writeFile(const QByteArray &data) const;
    QByteArray readFile(const QString &path) const;

    std::unique_ptr<QTemporaryDir> m_dir;
};

void BookmarksTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void BookmarksTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    Kv::Settings::createSettings(m_dir->filePath(QStringLiteral("settings.ini")));
}

void BookmarksTest::writeFile(const QByteArray &data) const
{
    QFile file(filePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

QByteArray BookmarksTest::readFile(const QString &path) const
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void BookmarksTest::missingFileLoadsDefaultsAndWritesThem()
{
    {
        Bookmarks store(filePath(), true);
        QCOMPARE(store.toolbarFolder()->children().count(), 5);
        QVERIFY(store.toolbarFolder()->children().at(2)->isSeparator());
        QCOMPARE(store.menuFolder()->children().count(), 4);
        QVERIFY(store.menuFolder()->children().at(0)->isFolder());
        QVERIFY(!store.menuFolder()->children().at(0)->isExpanded());
        QVERIFY(store.unsortedFolder()->children().isEmpty());
        QVERIFY(store.toolbarFolder()->isExpanded());
        QVERIFY(store.damagedFileBackup().isEmpty());
    }
    // The pending save ran when the store went.
    QVERIFY(QFile::exists(filePath()));
    QVERIFY(!QFile::exists(filePath() + QStringLiteral(".old")));
    Bookmarks again(filePath(), true);
    QCOMPARE(again.toolbarFolder()->children().count(), 5);
}

void BookmarksTest::damagedFileIsKeptAside_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty array") << QByteArray("[]");
    QTest::newRow("truncated") << QByteArray("{\"roots\": {\"bookmarks_bar\": {\"children\": [");
    QTest::newRow("not json") << QByteArray("\x00\xff garbage", 10);
    QTest::newRow("empty file") << QByteArray();
}

void BookmarksTest::damagedFileIsKeptAside()
{
    QFETCH(QByteArray, content);
    // Copies kept from earlier damage stay as they are; each new one gets
    // the next free name.
    const QString old = filePath() + QStringLiteral(".old");
    const QStringList backups { old, old + QStringLiteral(".1"), old + QStringLiteral(".2") };
    for (int round = 0; round < backups.size(); ++round) {
        const QByteArray damaged = content + QByteArray(round, ' ');
        writeFile(damaged);
        {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Error parsing bookmarks"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("have been backed up in"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("bookmarks file could not be read"));
            Bookmarks store(filePath(), true);
            QCOMPARE(store.damagedFileBackup(), backups.at(round));
            QCOMPARE(store.toolbarFolder()->children().count(), 5);

            // The user is told where the file went, as for the other files
            // of the profile, without being stopped.
            QMessageBox *box = nullptr;
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *candidate = qobject_cast<QMessageBox *>(widget);
                    candidate && candidate->isVisible()
                    && candidate->windowTitle() == QLatin1String("Kelvra: Damaged bookmarks"))
                    box = candidate;
            }
            QVERIFY(box);
            QVERIFY(!box->isModal());
            QVERIFY(box->text().contains(QDir::toNativeSeparators(backups.at(round))));
            box->close();
        }
        for (int kept = 0; kept <= round; ++kept)
            QCOMPARE(readFile(backups.at(kept)), content + QByteArray(kept, ' '));
        QVERIFY(QJsonDocument::fromJson(readFile(filePath())).isObject());
    }
}

void BookmarksTest::readOnlyStoreNeverWrites_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("damaged");
    QTest::newRow("missing") << QByteArray() << false << false;
    QTest::newRow("damaged") << QByteArray("{") << true << true;
    QTest::newRow("valid") << QByteArray("{\"roots\": {}}") << true << false;
}

void BookmarksTest::readOnlyStoreNeverWrites()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    QFETCH(bool, damaged);
    if (exists)
        writeFile(content);
    {
        if (damaged) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Error parsing bookmarks"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("left as it is"));
        }
        // A private-browsing process: edits stay in memory.
        Bookmarks store(filePath(), false);
        store.addBookmark(store.unsortedFolder(), new BookmarkItem(BookmarkItem::Url));
        store.setShowOnlyIconsInToolbar(true);
        store.save();
    }
    QCOMPARE(QFile::exists(filePath()), exists);
    if (exists)
        QCOMPARE(readFile(filePath()), content);
    QVERIFY(!QFile::exists(filePath() + QStringLiteral(".old")));
    QVERIFY(!Kv::Settings().contains(QStringLiteral("Bookmarks/showOnlyIconsInToolbar")));
}

void BookmarksTest::readingSkipsUnknownKinds()
{
    const QByteArray data = R"({"roots": {"bookmarks_bar": {"children": [
        {"type": "Folder", "name": "skipped", "children": [{"type": "url", "url": "http://a/"}]},
        {"type": "link", "url": "http://b/"},
        "not an object",
        {"type": "url", "url": "http://c/a%20b", "name": "C", "visit_count": "7",
         "children": [{"type": "separator"}]},
        {"type": "folder", "name": "F", "expanded": true, "expanded_sidebar": true}
    ], "name": "From the file"}}})";
    BookmarkItem bar(BookmarkItem::Folder), menu(BookmarkItem::Folder), other(BookmarkItem::Folder);
    QVERIFY(Kv::BookmarksJson::read(data, &bar, &menu, &other));
    QCOMPARE(bar.children().count(), 2);
    BookmarkItem *url = bar.children().at(0);
    QVERIFY(url->isUrl());
    QCOMPARE(url->urlString(), QStringLiteral("http://c/a%20b"));
    QCOMPARE(url->title(), QStringLiteral("C"));
    QCOMPARE(url->visitCount(), 0); // a string is no number
    QCOMPARE(url->children().count(), 1);
    QVERIFY(bar.children().at(1)->isFolder() && bar.children().at(1)->isExpanded());
    QVERIFY(!bar.isExpanded());
    QVERIFY(bar.title().isEmpty()); // root names are never read
}

void BookmarksTest::roundTripKeepsTheTree()
{
    {
        Bookmarks store(filePath(), true);
        auto *folder = new BookmarkItem(BookmarkItem::Folder);
        folder->setTitle(QStringLiteral("Folder"));
        folder->setExpanded(true);
        store.addBookmark(store.unsortedFolder(), folder);
        auto *url = new BookmarkItem(BookmarkItem::Url);
        url->setUrl(QUrl(QStringLiteral("https://example.org/ä?q=a b")));
        url->setTitle(QStringLiteral("Ex \"ample\""));
        url->setDescription(QStringLiteral("d"));
        url->setKeyword(QStringLiteral("ex"));
        url->setVisitCount(42);
        store.addBookmark(folder, url);
        store.addBookmark(url, new BookmarkItem(BookmarkItem::Separator));
        store.addBookmark(folder, new BookmarkItem(BookmarkItem::Folder));
    }
    const QJsonObject saved = QJsonDocument::fromJson(readFile(filePath())).object();
    QCOMPARE(saved.value(QStringLiteral("version")).toInt(), 1);
    const QJsonObject folderObject = saved[QStringLiteral("roots")][QStringLiteral("other")]
                                         [QStringLiteral("children")][0].toObject();
    const QJsonObject emptyFolder = folderObject[QStringLiteral("children")][1].toObject();
    QVERIFY(!emptyFolder.contains(QStringLiteral("children")));

    Bookmarks store(filePath(), true);
    BookmarkItem *folder = store.unsortedFolder()->children().value(0);
    QVERIFY(folder && folder->isFolder() && folder->isExpanded());
    QCOMPARE(folder->children().count(), 2);
    BookmarkItem *url = folder->children().at(0);
    QCOMPARE(url->url(), QUrl(QStringLiteral("https://example.org/ä?q=a b")));
    QCOMPARE(url->title(), QStringLiteral("Ex \"ample\""));
    QCOMPARE(url->description(), QStringLiteral("d"));
    QCOMPARE(url->keyword(), QStringLiteral("ex"));
    QCOMPARE(url->visitCount(), 42);
    QCOMPARE(url->children().count(), 1);
    QVERIFY(url->children().at(0)->isSeparator());
}

void BookmarksTest::rootEntriesAlwaysHaveChildren()
{
    writeFile(R"({"roots": {"bookmarks_bar": {"name": "Old name", "description": "Old"}}})");
    Bookmarks store(filePath(), true);
    QCOMPARE(store.toolbarFolder()->title(), QStringLiteral("Bookmarks Toolbar"));
    QCOMPARE(store.toolbarFolder()->description(),
             QStringLiteral("Bookmarks located in Bookmarks Toolbar"));
    store.save();
    const QJsonObject roots
        = QJsonDocument::fromJson(readFile(filePath())).object()[QStringLiteral("roots")].toObject();
    for (const QString &key : QStringList { "bookmarks_bar", "bookmarks_menu", "other" }) {
        QVERIFY(roots[key][QStringLiteral("children")].isArray());
        QCOMPARE(roots[key][QStringLiteral("type")].toString(), QStringLiteral("folder"));
    }
    QCOMPARE(roots[QStringLiteral("bookmarks_bar")][QStringLiteral("name")].toString(),
             QStringLiteral("Bookmarks Toolbar"));
}

void BookmarksTest::fixedFoldersCannotBeRemoved()
{
    Bookmarks store(filePath(), true);
    QSignalSpy removed(&store, &Bookmarks::bookmarkRemoved);
    for (BookmarkItem *item : { store.rootItem(), store.toolbarFolder(), store.menuFolder(),
                                store.unsortedFolder() }) {
        QVERIFY(!store.canBeModified(item));
        QVERIFY(!store.removeBookmark(item));
    }
    QCOMPARE(store.rootItem()->children().count(), 3);
    QCOMPARE(removed.count(), 0);

    BookmarkItem *first = store.toolbarFolder()->children().first();
    QVERIFY(store.removeBookmark(first));
    // A node out of the tree cannot be removed a second time.
    QVERIFY(!store.removeBookmark(first));
    QCOMPARE(removed.count(), 1);
}

void BookmarksTest::lastUsedFolderFollowsRemovals()
{
    Bookmarks store(filePath(), true);
    QCOMPARE(store.lastUsedFolder(), store.unsortedFolder());
    auto *outer = new BookmarkItem(BookmarkItem::Folder);
    store.addBookmark(store.menuFolder(), outer);
    auto *inner = new BookmarkItem(BookmarkItem::Folder);
    store.addBookmark(outer, inner);
    store.addBookmark(inner, new BookmarkItem(BookmarkItem::Url));
    QCOMPARE(store.lastUsedFolder(), inner);

    // Removing a folder above the last-used one makes it unusable as well.
    QVERIFY(store.removeBookmark(outer));
    QCOMPARE(store.lastUsedFolder(), store.unsortedFolder());
}

void BookmarksTest::insertIntoRemovedFolderGoesToUnsorted()
{
    {
        Bookmarks store(filePath(), true);
        auto *folder = new BookmarkItem(BookmarkItem::Folder);
        store.addBookmark(store.menuFolder(), folder);
        QVERIFY(store.removeBookmark(folder));

        auto *url = new BookmarkItem(BookmarkItem::Url);
        url->setUrl(QUrl(QStringLiteral("http://kept.test/")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no longer there"));
        store.addBookmark(folder, url);
        QCOMPARE(url->parent(), store.unsortedFolder());
    }
    Bookmarks store(filePath(), true);
    QVERIFY(store.isBookmarked(QUrl(QStringLiteral("http://kept.test/"))));
}

void BookmarksTest::searches()
{
    writeFile(R"({"roots": {
        "bookmarks_bar": {"children": [{"type": "url", "url": "http://one.test/", "name": "ABC one"},
            {"type": "folder", "children": [{"type": "url", "url": "http://two.test/abc"}]}]},
        "other": {"children": [{"type": "url", "url": "http://three.test/", "description": "xAbCx"},
            {"type": "url", "url": "http://four.test/", "keyword": "abc"},
            {"type": "url", "url": "http://one.test/", "keyword": "abcd"}]}}})");
    Bookmarks store(filePath(), true);

    const QList<BookmarkItem *> two = store.searchBookmarks(QStringLiteral("abc"), 2, Qt::CaseInsensitive);
    QCOMPARE(two.count(), 2);
    QCOMPARE(two.at(0)->urlString(), QStringLiteral("http://one.test/"));
    QCOMPARE(two.at(1)->urlString(), QStringLiteral("http://two.test/abc"));
    QCOMPARE(store.searchBookmarks(QStringLiteral("abc"), -1, Qt::CaseInsensitive).count(), 4);
    QCOMPARE(store.searchBookmarks(QStringLiteral("abc"), -1, Qt::CaseSensitive).count(), 2);
    QCOMPARE(store.searchBookmarks(QUrl(QStringLiteral("http://one.test/"))).count(), 2);
    QVERIFY(!store.isBookmarked(QUrl(QStringLiteral("http://five.test/"))));
    QCOMPARE(store.searchKeyword(QStringLiteral("abc")).count(), 1);

    // The address lookup follows every change of the tree.
    const QUrl added(QStringLiteral("http://added.test/"));
    auto *item = new BookmarkItem(BookmarkItem::Url);
    item->setUrl(added);
    store.addBookmark(store.menuFolder(), item);
    QVERIFY(store.isBookmarked(added));
    item->setUrl(QUrl(QStringLiteral("http://edited.test/")));
    store.changeBookmark(item);
    QVERIFY(!store.isBookmarked(added));
    QVERIFY(store.isBookmarked(QUrl(QStringLiteral("http://edited.test/"))));
    QVERIFY(store.removeBookmark(item));
    QVERIFY(!store.isBookmarked(QUrl(QStringLiteral("http://edited.test/"))));
}

void BookmarksTest::displayFlagsAlwaysEmit()
{
    {
        Bookmarks store(filePath(), true);
        QSignalSpy icons(&store, &Bookmarks::showOnlyIconsInToolbarChanged);
        store.setShowOnlyIconsInToolbar(false);
        store.setShowOnlyTextInToolbar(true);
        QCOMPARE(icons.count(), 1);
        QCOMPARE(icons.first().first().toBool(), false);
    }
    Kv::Settings settings;
    QCOMPARE(settings.value(QStringLiteral("Bookmarks/showOnlyTextInToolbar")).toBool(), true);
    Bookmarks store(filePath(), true);
    QVERIFY(store.showOnlyTextInToolbar());
}

void BookmarksTest::twoWritersLoseNothing()
{
    auto link = [](const QString &address) {
        auto *item = new BookmarkItem(BookmarkItem::Url);
        item->setUrl(QUrl(address));
        item->setTitle(address);
        return item;
    };
    writeFile(R"({"roots": {"other": {"children": [{"type": "folder", "name": "Shared"}]}}})");
    {
        // Two browser processes of one profile, both started from this file.
        Bookmarks first(filePath(), true);
        Bookmarks second(filePath(), true);
        BookmarkItem *firstShared = first.unsortedFolder()->children().first();
        first.addBookmark(firstShared, link(QStringLiteral("http://first.test/")));
        first.addBookmark(first.toolbarFolder(), link(QStringLiteral("http://bar.test/")));
        second.addBookmark(second.unsortedFolder()->children().first(),
                           link(QStringLiteral("http://second.test/")));
        auto *folder = new BookmarkItem(BookmarkItem::Folder);
        folder->setTitle(QStringLiteral("New"));
        second.addBookmark(second.menuFolder(), folder);
        second.addBookmark(folder, link(QStringLiteral("http://inside.test/")));
        first.save();
        QSignalSpy added(&second, &Bookmarks::bookmarkAdded);
        second.save();
        // The second one's tree now also holds what the first one saved.
        QCOMPARE(added.count(), 2);
        QVERIFY(second.isBookmarked(QUrl(QStringLiteral("http://first.test/"))));
        // Saving again with nothing new from outside changes nothing.
        first.save();
    }
    Bookmarks store(filePath(), true);
    for (const QString &address : QStringList { "http://first.test/", "http://second.test/",
                                    "http://bar.test/", "http://inside.test/" })
        QVERIFY2(store.isBookmarked(QUrl(address)), qPrintable(address));
    QCOMPARE(store.unsortedFolder()->children().count(), 1);
    QCOMPARE(store.unsortedFolder()->children().first()->children().count(), 2);
    QCOMPARE(store.menuFolder()->children().count(), 1);
}

KV_TEST_MAIN(BookmarksTest)
#include "tst_bookmarks.moc"
