/*
 * Checks the bookmark item model over a store that is loaded from a small JSON file in a temporary
 * directory. QtTest calls init before and cleanup after a test function, and again for every data
 * row, so no test sees the nodes another one made. The tests build a folder through the store,
 * take indexes and drag payloads from the store's model, and compare the order of the children
 * afterwards as a string of their titles. A model tester watches the same model meanwhile, so a
 * broken index or signal can fail a test that was not looking for it.
 */
#include "app/settings.h"
#include "bookmarks/bookmarkitem.h"
#include "bookmarks/bookmarks.h"
#include "bookmarks/bookmarksfiltermodel.h"
#include "bookmarks/bookmarksmodel.h"
#include "utils/plaintext.h"

#include "testprofile.h"

#include <QAbstractItemModelTester>
#include <QDataStream>
#include <QFile>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using Kv::BookmarkItem;
using Kv::Bookmarks;
using Kv::BookmarksModel;

// The item model over the store's tree: indexes, roles, drag and drop, and
// the delayed filter.
class BookmarksModelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void indexesAndRoles();
    void editReportsTheWholeRow_data();
    void editReportsTheWholeRow();
    void flags();
    void dropReorders_data();
    void dropReorders();
    void dragOfFolderAndChildWritesFolderOnly();
    void refusedDrops_data();
    void refusedDrops();
    void modelWithoutStoreIsReadOnly();
    void filter_data();
    void filter();
    void filterWaitsForTyping();

private:
    // A folder "F" holding the url nodes A to E, in the unsorted folder.
    BookmarkItem *makeFolder(const QString &titles);
    static QString titles(const BookmarkItem *folder);
    QMimeData *drag(const QList<BookmarkItem *> &nodes);
    // The columns of index's row that the dataChanged signals in spy
    // reported, as "0,1".
    static QString reportedColumns(const QSignalSpy &spy, const QModelIndex &index);

    // Members are destroyed from the bottom up: the tester, then the store whose model it watches,
    // then the directory holding the store's file.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Bookmarks> m_store;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

void BookmarksModelTest::init()
{
    // Test mode points QStandardPaths at separate locations, away from the real profile of whoever
    // runs the test.
    QStandardPaths::setTestModeEnabled(true);
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    Kv::Settings::createSettings(m_dir->filePath(QStringLiteral("settings.ini")));
    QFile file(m_dir->filePath(QStringLiteral("bookmarks.json")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The three roots exist but are empty, so the model starts with three top-level rows and no
    // others; indexesAndRoles counts on that number.
    file.write(R"({"roots": {"bookmarks_bar": {"children": []}, "bookmarks_menu": {"children": []},
                             "other": {"children": []}}})");
    // Closing flushes the buffered text to disk, which has to happen before the store is given the
    // file name.
    file.close();
    m_store = std::make_unique<Bookmarks>(file.fileName(), Bookmarks::Mode::Normal);
    // In QtTest mode a broken model rule is recorded as a failure of the running test instead of
    // only being logged.
    m_tester = std::make_unique<QAbstractItemModelTester>(
        m_store->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
}

void BookmarksModelTest::cleanup()
{
    // The tester goes first because it is attached to the model that it got from the store. The
    // directory stays until the next init replaces it.
    m_tester.reset();
    m_store.reset();
}

BookmarkItem *BookmarksModelTest::makeFolder(const QString &titles)
{
    auto *folder = new BookmarkItem(BookmarkItem::Folder);
    folder->setTitle(QStringLiteral("F"));
    m_store->addBookmark(m_store->unsortedFolder(), folder);
    for (const QChar c : titles) {
        auto *item = new BookmarkItem(c == QLatin1Char('/') ? BookmarkItem::Folder : BookmarkItem::Url);
        item->setTitle(c);
        item->setUrl(QUrl(QStringLiteral("http://%1.test/").arg(c.toLower())));
        m_store->addBookmark(folder, item);
    }
    return folder;
}

// Joins the child titles without a separator. With the one-letter titles of makeFolder the result
// spells the order, such as "ACDBE".
QString BookmarksModelTest::titles(const BookmarkItem *folder)
{
    QString text;
    for (const BookmarkItem *child : folder->children())
        text += child->title();
    return text;
}

// Builds the payload from column 0 indexes, in the order of nodes. The caller owns the result,
// which is why the tests put it in a unique_ptr.
QMimeData *BookmarksModelTest::drag(const QList<BookmarkItem *> &nodes)
{
    QModelIndexList indexes;
    for (BookmarkItem *node : nodes)
        indexes << m_store->model()->index(node, 0);
    return m_store->model()->mimeData(indexes);
}

// Looks, column by column, for a signal whose range covers the row and that column under the same
// parent. One signal from column 0 to 1 gives "0,1", and so do two signals of one column each; a
// signal for the title alone gives "0".
QString BookmarksModelTest::reportedColumns(const QSignalSpy &spy, const QModelIndex &index)
{
    QStringList columns;
    for (int column = 0; column < index.model()->columnCount(index.parent()); ++column) {
        for (const QList<QVariant> &emitted : spy) {
            const QModelIndex from = emitted.at(0).toModelIndex();
            const QModelIndex to = emitted.at(1).toModelIndex();
            if (from.parent() == index.parent() && from.row() <= index.row()
                && index.row() <= to.row() && from.column() <= column && column <= to.column()) {
                columns << QString::number(column);
                // One covering signal is enough: without the break a column reported twice would
                // be listed twice.
                break;
            }
        }
    }
    return columns.join(QLatin1Char(','));
}

void BookmarksModelTest::indexesAndRoles()
{
    BookmarkItem *folder = makeFolder(QStringLiteral("A"));
    BookmarksModel *model = m_store->model();
    BookmarkItem *a = folder->children().first();
    a->setDescription(QStringLiteral("desc"));
    a->setKeyword(QStringLiteral("kw"));

    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->columnCount(), 2);
    const QModelIndex index = model->index(a, 0);
    QCOMPARE(model->item(index), a);
    QCOMPARE(model->parent(index), model->index(folder, 0));
    // The second column has no children of its own, so a view expands rows through column 0 only.
    QCOMPARE(model->rowCount(model->index(a, 1)), 0);

    // Tool tips show titles as text: made into rich text that reads the same.
    QCOMPARE(index.data(Qt::ToolTipRole).toString(),
        Kv::PlainText::toolTip(QStringLiteral("A\nhttp://a.test/")));
    QCOMPARE(model->index(folder, 0).data(Qt::ToolTipRole).toString(),
        Kv::PlainText::toolTip(QStringLiteral("F")));
    QCOMPARE(model->index(a, 1).data().toByteArray(), QByteArray("http://a.test/"));
    // The roles are asked for by number, counted up from Qt::UserRole, which is 256. Renumbering
    // them in the model would fail here even if the code that uses their names still compiled.
    QCOMPARE(index.data(257).toInt(), int(BookmarkItem::Url));
    QCOMPARE(index.data(258).toUrl(), QUrl(QStringLiteral("http://a.test/")));
    QCOMPARE(index.data(259).toString(), QStringLiteral("http://a.test/"));
    QCOMPARE(index.data(260).toString(), QStringLiteral("A"));
    // A link has no value at all for this role, which is different from an empty or zero value.
    QVERIFY(!index.data(261).isValid());
    QCOMPARE(index.data(262).toString(), QStringLiteral("desc"));
    QCOMPARE(index.data(263).toString(), QStringLiteral("kw"));
    QCOMPARE(index.data(264).toInt(), -1);
    QCOMPARE(model->index(a, 1).data(265).toBool(), false);
    QCOMPARE(model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Address"));

    // The spy starts after the earlier edits, so the one signal counted is for the new title and
    // the changeBookmark call together.
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    a->setTitle(QStringLiteral("B"));
    m_store->changeBookmark(a);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toModelIndex(), index);
}

void BookmarksModelTest::editReportsTheWholeRow_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("title") << "title";
    QTest::newRow("address") << "address";
    QTest::newRow("description") << "description";
}

// Whatever field of a node is edited, its whole row is reported changed, so
// that a view repaints the address beside the title; the organiser's tree
// sees it through the filter model.
void BookmarksModelTest::editReportsTheWholeRow()
{
    QFETCH(QString, field);
    // B sits in row 1, so a signal that wrongly named the folder's first row would not pass.
    BookmarkItem *b = makeFolder(QStringLiteral("AB"))->children().at(1);
    BookmarksModel *model = m_store->model();
    auto *filter = new Kv::BookmarksFilterModel(model);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy filtered(filter, &QAbstractItemModel::dataChanged);

    if (field == QLatin1String("title"))
        b->setTitle(QStringLiteral("Bee"));
    else if (field == QLatin1String("address"))
        b->setUrl(QUrl(QStringLiteral("http://bee.test/")));
    else
        b->setDescription(QStringLiteral("words"));
    m_store->changeBookmark(b);

    // The check is on covered columns and not on the number of signals, so the model is free to
    // send one wide signal or several narrow ones.
    QCOMPARE(reportedColumns(changed, model->index(b, 0)), QStringLiteral("0,1"));
    // The filter has no pattern, so B is visible in it and its source index maps to a valid one.
    QCOMPARE(reportedColumns(filtered, filter->mapFromSource(model->index(b, 0))),
        QStringLiteral("0,1"));
    if (field == QLatin1String("address"))
        QCOMPARE(model->index(b, 1).data().toByteArray(), QByteArray("http://bee.test/"));
}

void BookmarksModelTest::flags()
{
    BookmarkItem *folder = makeFolder(QStringLiteral("A"));
    BookmarksModel *model = m_store->model();
    // The invalid index stands for the invisible root: without flags it takes no drop, so nothing
    // can be put beside the fixed folders.
    QCOMPARE(model->flags(QModelIndex()), Qt::NoItemFlags);
    const Qt::ItemFlags fixed = model->flags(model->index(m_store->toolbarFolder(), 0));
    QVERIFY(fixed & Qt::ItemIsDropEnabled);
    QVERIFY(!(fixed & Qt::ItemIsDragEnabled));
    QVERIFY(model->flags(model->index(folder, 0)) & Qt::ItemIsDragEnabled);
    // A link can be dragged but takes no drops, and its text is not edited in place.
    const Qt::ItemFlags url = model->flags(model->index(folder->children().first(), 0));
    QVERIFY(url & Qt::ItemIsDragEnabled);
    QVERIFY(!(url & Qt::ItemIsDropEnabled));
    QVERIFY(!(url & Qt::ItemIsEditable));
}

void BookmarksModelTest::dropReorders_data()
{
    QTest::addColumn<QString>("dragged");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("expected");
    // The row is counted in the list as it was before the drag. Row 1 of ABCDE lies before B, so C
    // and D land between A and B.
    QTest::newRow("from below") << "CD" << 1 << int(Qt::MoveAction) << "ACDBE";
    // Row 4 lies before E. Taking A and B out moves E up to row 2, so the target has to shrink by
    // the two dragged nodes that stood above it; otherwise they would land behind E.
    QTest::newRow("from above") << "AB" << 4 << int(Qt::MoveAction) << "CDABE";
    // Row -1 is a drop on the folder itself: the nodes go to its front, in the order they were
    // dragged and not in the order they had in the folder.
    QTest::newRow("onto the folder") << "DB" << -1 << int(Qt::MoveAction) << "DBACE";
    // A copy action still moves the node: E is at the front afterwards and no second E is left at
    // the end.
    QTest::newRow("copy moves") << "E" << 0 << int(Qt::CopyAction) << "EABCD";
    // A row beyond the end is brought back to the end of the list.
    QTest::newRow("past the end") << "A" << 99 << int(Qt::MoveAction) << "BCDEA";
}

void BookmarksModelTest::dropReorders()
{
    QFETCH(QString, dragged);
    QFETCH(int, row);
    QFETCH(int, action);
    QFETCH(QString, expected);

    BookmarkItem *folder = makeFolder(QStringLiteral("ABCDE"));
    QList<BookmarkItem *> nodes;
    // The letter gives the child's position: A is 0 and D is 3. This holds only while the folder
    // is still in its first order.
    for (const QChar c : dragged)
        nodes << folder->children().at(c.unicode() - 'A');
    QSignalSpy added(m_store.get(), &Bookmarks::bookmarkAdded);
    QSignalSpy removed(m_store.get(), &Bookmarks::bookmarkRemoved);

    std::unique_ptr<QMimeData> data(drag(nodes));
    QVERIFY(m_store->model()->dropMimeData(data.get(), Qt::DropAction(action), row, 0,
                                           m_store->model()->index(folder, 0)));
    QCOMPARE(titles(folder), expected);
    // A move shows up as one removal and one addition per node, so "CD" gives two of both.
    QCOMPARE(added.count(), dragged.size());
    QCOMPARE(removed.count(), dragged.size());
    QCOMPARE(m_store->lastUsedFolder(), folder);
}

void BookmarksModelTest::dragOfFolderAndChildWritesFolderOnly()
{
    BookmarkItem *folder = makeFolder(QStringLiteral("AB"));
    BookmarkItem *a = folder->children().first();
    std::unique_ptr<QMimeData> data(drag({ folder, a }));
    // The payload carries this one format, with no text or address list that another program could
    // take.
    QCOMPARE(data->formats(), QStringList { QStringLiteral("kelvra/bookmarks") });

    // Both nodes were dragged, but the child goes along inside its folder. Were it listed too, the
    // drop would also pull it out of that folder.
    QCOMPARE(BookmarksModel::decodeNodes(data->data(BookmarksModel::mimeType()), m_store->rootItem()),
             QList<BookmarkItem *> { folder });
    // Dropped into the tool-bar folder, the child moves inside its folder.
    QVERIFY(m_store->model()->dropMimeData(data.get(), Qt::MoveAction, -1, 0,
                                           m_store->model()->index(m_store->toolbarFolder(), 0)));
    QCOMPARE(folder->parent(), m_store->toolbarFolder());
    QCOMPARE(a->parent(), folder);
}

void BookmarksModelTest::refusedDrops_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("folder onto itself") << "self";
    QTest::newRow("folder into its own sub-folder") << "descendant";
    QTest::newRow("top level") << "top";
    QTest::newRow("fixed folder dragged") << "fixed";
    QTest::newRow("other process") << "token";
    QTest::newRow("node no longer in the tree") << "detached";
    QTest::newRow("unknown address") << "unknown";
    QTest::newRow("truncated payload") << "truncated";
    QTest::newRow("other format") << "format";
    QTest::newRow("onto a link") << "link";
}

// Starts from one payload and one target, then changes what the row's kind needs. The checks at
// the end are the same for all kinds: the drop fails, no removal is signalled and both folders
// read as before.
void BookmarksModelTest::refusedDrops()
{
    QFETCH(QString, kind);
    BookmarkItem *folder = makeFolder(QStringLiteral("AB/"));
    BookmarkItem *a = folder->children().at(0);
    BookmarkItem *sub = folder->children().at(2);
    BookmarksModel *model = m_store->model();

    QModelIndex target = model->index(m_store->toolbarFolder(), 0);
    std::unique_ptr<QMimeData> data(drag({ a, folder }));
    // A node that was never added to the store, so its address is real but not in the tree.
    BookmarkItem stray(BookmarkItem::Url);

    if (kind == QLatin1String("self")) {
        target = model->index(folder, 0);
    } else if (kind == QLatin1String("descendant")) {
        target = model->index(sub, 0);
        data.reset(drag({ folder }));
    } else if (kind == QLatin1String("top")) {
        target = QModelIndex();
    } else if (kind == QLatin1String("fixed")) {
        // Written by encodeNodes directly, because flags gives a fixed folder no drag and the row
        // is about what the drop itself does with one.
        data->setData(BookmarksModel::mimeType(), BookmarksModel::encodeNodes({ m_store->menuFolder() }));
    } else if (kind == QLatin1String("token")) {
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        // The node address is that of a, which is in the tree, so the refusal cannot come from an
        // unknown node.
        stream << quint64(12345) << qint32(0) << qint64(reinterpret_cast<quintptr>(a));
        data->setData(BookmarksModel::mimeType(), bytes);
    } else if (kind == QLatin1String("detached")) {
        BookmarkItem *b = folder->children().at(1);
        QVERIFY(m_store->removeBookmark(b));
        // One good node comes before the removed one. The drop must refuse both, so all nodes have
        // to be checked before the first one moves; the row with the stray node works the same
        // way.
        data->setData(BookmarksModel::mimeType(), BookmarksModel::encodeNodes({ a, b }));
    } else if (kind == QLatin1String("unknown")) {
        data->setData(BookmarksModel::mimeType(), BookmarksModel::encodeNodes({ a, &stray }));
    } else if (kind == QLatin1String("truncated")) {
        // The last entry loses three bytes and can no longer be read whole.
        data->setData(BookmarksModel::mimeType(), data->data(BookmarksModel::mimeType()).chopped(3));
    } else if (kind == QLatin1String("format")) {
        auto *other = new QMimeData;
        // The same bytes under another format name. They are taken out before the reset, which
        // deletes the old payload.
        other->setData(QStringLiteral("application/x-other"), data->data(BookmarksModel::mimeType()));
        data.reset(other);
    } else if (kind == QLatin1String("link")) {
        target = model->index(folder->children().at(1), 0);
    }

    // Taken only now, since the row with the removed node has already changed the folder.
    const QString before = titles(folder) + titles(m_store->toolbarFolder());
    QSignalSpy removed(m_store.get(), &Bookmarks::bookmarkRemoved);
    QVERIFY(!model->dropMimeData(data.get(), Qt::MoveAction, 0, 0, target));
    QCOMPARE(removed.count(), 0);
    QCOMPARE(titles(folder) + titles(m_store->toolbarFolder()), before);
    QCOMPARE(folder->parent(), m_store->unsortedFolder());
    // An ignored drop reports success for the same payload and target, even where a move was
    // refused.
    QVERIFY(model->dropMimeData(data.get(), Qt::IgnoreAction, 0, 0, target));
}

void BookmarksModelTest::modelWithoutStoreIsReadOnly()
{
    // The root is declared before the model and the tester, so it is destroyed after both of them.
    BookmarkItem root(BookmarkItem::Folder);
    auto *folder = new BookmarkItem(BookmarkItem::Folder, &root);
    new BookmarkItem(BookmarkItem::Url, folder);
    BookmarksModel preview(&root, nullptr);
    QAbstractItemModelTester tester(&preview, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The inner index is the folder and the outer one the link inside it.
    const QModelIndex child = preview.index(0, 0, preview.index(0, 0));
    QVERIFY(child.isValid());
    QVERIFY(!(preview.flags(child) & Qt::ItemIsDragEnabled));
    std::unique_ptr<QMimeData> data(preview.mimeData({ child }));
    QVERIFY(!preview.dropMimeData(data.get(), Qt::MoveAction, 0, 0, preview.index(0, 0)));
}

void BookmarksModelTest::filter_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << "" << "Daily|Newsroom|sep|Other";
    // Daily matches through its keyword "news" whatever the case, and Newsroom through a part of
    // its title.
    QTest::newRow("keyword whole, any case") << "NEWS" << "Daily|Newsroom";
    // A part of a keyword does not count, so Daily drops out although "news" begins with "new".
    QTest::newRow("keyword part") << "new" << "Newsroom";
    QTest::newRow("address") << "other.test" << "Other";
    QTest::newRow("description") << "DESCR" << "Other";
    QTest::newRow("nothing") << "zzz" << "";
}

void BookmarksModelTest::filter()
{
    QFETCH(QString, pattern);
    QFETCH(QString, expected);

    auto add = [this](BookmarkItem::Type type, const QString &title, const QString &keyword,
                      const QString &description) {
        auto *item = new BookmarkItem(type);
        item->setTitle(title);
        item->setKeyword(keyword);
        item->setDescription(description);
        if (type == BookmarkItem::Url)
            item->setUrl(QUrl(QStringLiteral("http://%1.test/").arg(title.toLower())));
        m_store->addBookmark(m_store->toolbarFolder(), item);
    };
    add(BookmarkItem::Url, QStringLiteral("Daily"), QStringLiteral("news"), QString());
    add(BookmarkItem::Url, QStringLiteral("Newsroom"), QString(), QString());
    add(BookmarkItem::Separator, QStringLiteral("sep"), QString(), QString());
    add(BookmarkItem::Url, QStringLiteral("Other"), QString(), QStringLiteral("a description"));
    // A folder with no match inside hides, and so does the folder holding it.
    m_store->addBookmark(m_store->unsortedFolder(), new BookmarkItem(BookmarkItem::Folder));

    auto *filter = new Kv::BookmarksFilterModel(m_store->model());
    filter->setFilterFixedString(pattern);
    // Gives the titles visible in the bar, joined by "|". A hidden bar and a bar without rows both
    // give an empty string, so the check after the wait tells the two apart.
    auto shown = [this, filter] {
        const QModelIndex bar
            = filter->mapFromSource(m_store->model()->index(m_store->toolbarFolder()));
        QStringList titles;
        if (!bar.isValid())
            return QString();
        for (int row = 0; row < filter->rowCount(bar); ++row)
            titles << filter->index(row, 0, bar).data(BookmarksModel::TitleRole).toString();
        return titles.join(QLatin1Char('|'));
    };
    // A pattern takes effect only after a delay, so the result is polled until it matches or the
    // time runs out.
    QTRY_COMPARE(shown(), expected);
    QCOMPARE(filter->mapFromSource(m_store->model()->index(m_store->toolbarFolder())).isValid(),
        !expected.isEmpty());
    QCOMPARE(filter->mapFromSource(m_store->model()->index(m_store->unsortedFolder())).isValid(),
        pattern.isEmpty());
}

void BookmarksModelTest::filterWaitsForTyping()
{
    makeFolder(QStringLiteral("AB"));
    auto *filter = new Kv::BookmarksFilterModel(m_store->model());
    // Row 2 of the top level is the unsorted folder and its first child is F. The index is
    // persistent because filtering may move or remove rows while the test holds it.
    const QPersistentModelIndex folder = filter->index(0, 0, filter->index(2, 0));
    filter->setFilterFixedString(QStringLiteral("a"));
    filter->setFilterFixedString(QStringLiteral("a."));
    filter->setFilterFixedString(QStringLiteral("a.t"));
    // Nothing is filtered while typing goes on.
    QCOMPARE(filter->rowCount(folder), 2);
    QTRY_COMPARE(filter->rowCount(folder), 1);
    QCOMPARE(filter->index(0, 0, folder).data(BookmarksModel::TitleRole).toString(), QStringLiteral("A"));
}

KV_TEST_MAIN(BookmarksModelTest)
#include "tst_bookmarksmodel.moc"
