/*
 * Drives the bookmarks organiser through its widgets with simulated keys and clicks, then checks
 * the result in the bookmark store, the models and the signals. The running application supplies
 * one store and one browser window, which the tests share. Around a test, init() builds a fresh
 * organiser and cleanup() destroys it and takes the recorded nodes out of the store again. Test
 * bodies build their nodes mostly with add(), pick rows with select() and look rows up by mapping
 * a node through the source model and then the filter model. Work that finishes later, such as
 * searching, reading an import file or loading a page, is waited for with retrying checks.
 */
#include "app/application.h"
#include "bookmarks/bookmarkitem.h"
#include "bookmarks/bookmarks.h"
#include "bookmarks/bookmarksfiltermodel.h"
#include "bookmarks/bookmarksimportdialog.h"
#include "bookmarks/bookmarksmanager.h"
#include "bookmarks/bookmarksmodel.h"
#include "bookmarks/bookmarkstreeview.h"
#include "window/browserwindow.h"
#include "window/tabwidget.h"
#include "web/tabbedwebview.h"
#include "web/webpage.h"
#include "web/webtab.h"

#include "httpserver.h"
#include "signalwaiter.h"
#include "testapplication.h"
#include "testpaths.h"

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegion>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QtTest>

using Kv::BookmarkItem;
using Kv::Bookmarks;

// Adds up the regions a widget paints while it lives.
class PaintRecorder : public QObject
{
public:
    // The widget is only borrowed. Qt drops a destroyed filter object by itself, so a recorder can
    // live on a test's stack.
    explicit PaintRecorder(QWidget *widget) { widget->installEventFilter(this); }

    // The union of the paint regions since construction, in the widget's own coordinates. It is
    // never cleared, so paints still pending when the recorder is made would be counted too.
    QRegion painted;

protected:
    // Passing the event on to the base class, which returns false, lets the widget still receive
    // and paint it.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        return QObject::eventFilter(watched, event);
    }
};

// The bookmarks organiser in its tab: the edit box, new and deleted nodes,
// the tree's activations and expanded state, and the import wizard handing a
// file's bookmarks to the store.
class BookmarksManagerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs the private slots in the order they are declared. initTestCase() runs once,
    // while init() and cleanup() run around each test function, and around each data row of a
    // data-driven one.
    void initTestCase();
    void init();
    void cleanup();
    void opensInATab();
    void editBox();
    void editingRenamesAtOnce();
    void editedAddressIsShownAtOnce();
    void newNodes();
    void deleteSelection();
    void activations();
    void expandedStateLivesInTheNodes();
    void searchOpensFoldersOfMatches();
    void editUnderASearchIsNotCutShort();
    // The _data suffix ties this slot to the test of the same name; it supplies the rows and is
    // not run as a test itself.
    void newNodeUnderASearchIsShownAndNamed_data();
    void newNodeUnderASearchIsShownAndNamed();
    void importWizard();
    void importWizardRetriesAfterAFailure();
    void importWizardStaysResponsive();
    void bookmarkletStaysInItsWindow();

private:
    Bookmarks *store() const { return Kv::Application::instance()->bookmarks(); }
    Kv::BrowserWindow *window() const { return Kv::Application::instance()->getWindow(); }
    // Creates a node, puts it under the parent in the store and records it for cleanup().
    BookmarkItem *add(BookmarkItem *parent, BookmarkItem::Type type, const QString &title);
    // Makes the given nodes the tree's whole selection; an empty list leaves nothing selected.
    void select(const QList<BookmarkItem *> &items);
    // Answers the next message box with Ok and returns its text.
    void answerNextBox(QString *text);

    // A guarded pointer, because tests delete the organiser or swap it for another. It turns null
    // when the widget dies, and deleting null in cleanup() does nothing.
    QPointer<Kv::BookmarksManager> m_manager;
    // Nodes to take out of the store after the test. A node the organiser made itself has to be
    // appended by hand unless it sits inside a recorded folder.
    QList<BookmarkItem *> m_made;
};

void BookmarksManagerTest::initTestCase()
{
    // QSignalSpy stores signal arguments as QVariants, so the pointer type must be known to the
    // metatype system before the tests read it back with value<BookmarkItem *>().
    qRegisterMetaType<Kv::BookmarkItem *>();
    QVERIFY(window());
    // The window may still be opening its first tab, and later tests count tabs or use the current
    // one.
    QTRY_VERIFY(window()->tabWidget() && window()->tabWidget()->count() > 0);
}

void BookmarksManagerTest::init()
{
    m_manager = new Kv::BookmarksManager(window(), window());
    // Some tests click at, or wait for a repaint of, the place where a row is drawn, so the tree
    // needs real room and an exposed window.
    m_manager->resize(760, 500);
    m_manager->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_manager));
}

void BookmarksManagerTest::cleanup()
{
    // The organiser goes first, so its views are no longer watching when the nodes leave the
    // store.
    delete m_manager.data();
    for (BookmarkItem *item : qAsConst(m_made)) {
        // A node may have left already, by the test's own deletion or along with its folder.
        // Folders are recorded before their children, so removing "Folder" takes "link" with it
        // and the later entry is skipped.
        if (store()->isInTree(item))
            store()->removeBookmark(item);
    }
    m_made.clear();
}

BookmarkItem *BookmarksManagerTest::add(BookmarkItem *parent, BookmarkItem::Type type,
    const QString &title)
{
    auto *item = new BookmarkItem(type);
    item->setTitle(title);
    if (type == BookmarkItem::Url)
        item->setUrl(QUrl(QStringLiteral("https://example.org/") + title));
    store()->addBookmark(parent, item);
    m_made.append(item);
    return item;
}

void BookmarksManagerTest::select(const QList<BookmarkItem *> &items)
{
    Kv::BookmarksTreeView *view = m_manager->treeView();
    // The rows below are added with Select and no Clear, so the old selection has to be dropped
    // here.
    view->selectionModel()->clearSelection();
    for (BookmarkItem *item : items) {
        view->ensureBookmarkVisible(item);
        // The view works on the filter model, so the store model's index must be mapped before the
        // selection model can use it. Rows extends the selection over the title and address
        // columns alike.
        const QModelIndex index = view->filterModel()->mapFromSource(store()->model()->index(item));
        view->selectionModel()->select(index,
            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

// Call this before the step that opens the box. A modal box blocks its caller, but timers keep
// firing in the box's own event loop, so the poll can find and answer it from inside. The string
// must outlive that poll.
void BookmarksManagerTest::answerNextBox(QString *text)
{
    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [timer, text]() {
        // Until a message box is the active modal widget the tick does nothing and the timer tries
        // again 10 ms later.
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            *text = box->text();
            // The timer is finished with before the click, which may run more events, so no second
            // tick can answer another box. deleteLater() is used because this code is still
            // running inside the timer's own signal.
            timer->deleteLater();
            timer->stop();
            box->button(QMessageBox::Ok)->click();
        }
    });
    timer->start(10);
}

void BookmarksManagerTest::opensInATab()
{
    // This organiser is a second one, opened by the tab widget; the one from init() plays no part
    // here.
    Kv::TabWidget *tabs = window()->tabWidget();
    const int count = tabs->count();
    tabs->openBookmarksDialog();
    QCOMPARE(tabs->count(), count + 1);
    QTRY_COMPARE(tabs->tabText(tabs->currentIndex()), QStringLiteral("Bookmarks"));
    // The tab's page object is the key to the widget shown over it, and the cast proves that
    // widget is an organiser.
    auto *manager = qobject_cast<Kv::BookmarksManager *>(
        tabs->application(tabs->weTab(tabs->currentIndex())));
    QVERIFY(manager);
    // Closing the organiser closes its tab.
    manager->close();
    QTRY_COMPARE(tabs->count(), count);
}

// Goes through four kinds of selection: a link, an ordinary folder, a fixed folder and several
// nodes. They differ in which fields show and which can be edited.
void BookmarksManagerTest::editBox()
{
    BookmarkItem *folder = add(store()->unsortedFolder(), BookmarkItem::Folder, "Folder");
    BookmarkItem *link = add(folder, BookmarkItem::Url, "link");
    link->setKeyword(QStringLiteral("kw"));

    select({ link });
    QCOMPARE(m_manager->titleEdit()->text(), QStringLiteral("link"));
    QCOMPARE(m_manager->addressEdit()->text(), QStringLiteral("https://example.org/link"));
    QCOMPARE(m_manager->keywordEdit()->text(), QStringLiteral("kw"));
    QVERIFY(m_manager->addressEdit()->isVisible());
    QVERIFY(!m_manager->titleEdit()->isReadOnly());

    select({ folder });
    QCOMPARE(m_manager->titleEdit()->text(), QStringLiteral("Folder"));
    QVERIFY(!m_manager->addressEdit()->isVisible());
    QVERIFY(!m_manager->keywordEdit()->isVisible());
    QVERIFY(!m_manager->titleEdit()->isReadOnly());

    // A fixed folder shows its title but cannot be renamed or described.
    select({ store()->toolbarFolder() });
    QCOMPARE(m_manager->titleEdit()->text(), store()->toolbarFolder()->title());
    QVERIFY(m_manager->titleEdit()->isReadOnly());
    QVERIFY(m_manager->descriptionEdit()->isReadOnly());

    // With two nodes there is no single title to show, so the box is empty and locked rather than
    // holding either node's text.
    select({ folder, link });
    QVERIFY(m_manager->titleEdit()->text().isEmpty());
    QVERIFY(m_manager->titleEdit()->isReadOnly());
}

void BookmarksManagerTest::editingRenamesAtOnce()
{
    BookmarkItem *link = add(store()->unsortedFolder(), BookmarkItem::Url, "old");
    select({ link });
    // Set up after the selection, so that only the typing below is counted.
    QSignalSpy changed(store(), &Bookmarks::bookmarkChanged);
    m_manager->titleEdit()->selectAll();
    // The first key replaces the selected "old" and the rest extend it. The store may report a
    // change per key, hence the check for at least one signal rather than an exact number.
    QTest::keyClicks(m_manager->titleEdit(), QStringLiteral("New title"));
    QCOMPARE(link->title(), QStringLiteral("New title"));
    QVERIFY(changed.count() >= 1);
    const QModelIndex index = store()->model()->index(link);
    QCOMPARE(index.data(Qt::DisplayRole).toString(), QStringLiteral("New title"));

    m_manager->descriptionEdit()->setPlainText(QStringLiteral("words"));
    QCOMPARE(link->description(), QStringLiteral("words"));
    // Filling the box from another node does not write back into it.
    BookmarkItem *other = add(store()->unsortedFolder(), BookmarkItem::Url, "other");
    // Selecting another node refills the title and description fields. If that refill were taken
    // for typing, the old node's description would be overwritten with the new one's.
    select({ other });
    QCOMPARE(link->description(), QStringLiteral("words"));
    QCOMPARE(other->title(), QStringLiteral("other"));
}

// The tree shows an address typed into the edit box in its Address column
// as it is typed, not once the row is clicked: the cell is painted again.
void BookmarksManagerTest::editedAddressIsShownAtOnce()
{
    BookmarkItem *link = add(store()->unsortedFolder(), BookmarkItem::Url, "link");
    select({ link });
    Kv::BookmarksTreeView *view = m_manager->treeView();
    QWidget *viewport = view->viewport();
    // Column 1 is the address. The index is persistent so that it keeps pointing at the same cell
    // while typing changes the model.
    const QPersistentModelIndex cell
        = view->filterModel()->mapFromSource(store()->model()->index(link, 1));
    view->scrollTo(cell);
    const QRect shown = view->visualRect(cell);
    // The cell must lie wholly inside the viewport, since a cell out of sight gets no paint event
    // and the wait below would fail for the wrong reason.
    QVERIFY(viewport->rect().contains(shown));
    QLineEdit *address = m_manager->addressEdit();
    address->setFocus();
    address->selectAll();
    // Whatever the selection and the focus still had to paint is painted now.
    viewport->repaint();

    PaintRecorder recorder(viewport);
    QTest::keyClicks(address, QStringLiteral("https://example.org/moved"));
    // The edit is followed in three stages: the node, then the model's data, then the screen. The
    // first two are compared directly, while painting needs the event loop to run and is waited
    // for.
    QCOMPARE(link->url(), QUrl(QStringLiteral("https://example.org/moved")));
    QCOMPARE(cell.data().toByteArray(), QByteArray("https://example.org/moved"));
    // Paint regions and visualRect() are both in viewport coordinates, so they can be intersected
    // without conversion.
    QVERIFY2(waitFor([&] { return recorder.painted.intersects(shown); }),
        qPrintable(QStringLiteral("the address at %1,%2 %3x%4 was not painted again")
                       .arg(shown.x())
                       .arg(shown.y())
                       .arg(shown.width())
                       .arg(shown.height())));
}

void BookmarksManagerTest::newNodes()
{
    // Nothing selected: at the top of the unsorted folder.
    select({});
    m_manager->addBookmark();
    // The organiser puts a new node at the top of its folder, so the first child is the one just
    // made.
    BookmarkItem *made = store()->unsortedFolder()->children().constFirst();
    m_made.append(made);
    QVERIFY(made->isUrl());
    QCOMPARE(made->title(), QStringLiteral("New Bookmark"));
    QCOMPARE(m_manager->treeView()->selectedBookmark(), made);

    // A link selected in a sub-folder: at the top of that sub-folder, with its
    // title ready to be typed over.
    BookmarkItem *folder = add(store()->unsortedFolder(), BookmarkItem::Folder, "Sub");
    BookmarkItem *link = add(folder, BookmarkItem::Url, "inside");
    // Keyboard focus only takes effect in the active window, and the new folder's title is meant
    // to be ready for typing.
    m_manager->activateWindow();
    select({ link });
    m_manager->addFolder();
    // Not recorded for cleanup, because it leaves the store together with "Sub".
    BookmarkItem *newFolder = folder->children().constFirst();
    QVERIFY(newFolder->isFolder());
    QCOMPARE(newFolder->title(), QStringLiteral("New Folder"));
    QCOMPARE(m_manager->treeView()->selectedBookmark(), newFolder);
    QCOMPARE(m_manager->titleEdit()->selectedText(), QStringLiteral("New Folder"));

    // The new folder is still selected, so the separator goes inside it and not beside it.
    m_manager->addSeparator();
    QVERIFY(newFolder->children().constFirst()->isSeparator());
}

void BookmarksManagerTest::deleteSelection()
{
    BookmarkItem *folder = add(store()->unsortedFolder(), BookmarkItem::Folder, "Doomed");
    BookmarkItem *inner = add(folder, BookmarkItem::Url, "inner");
    BookmarkItem *innerFolder = add(folder, BookmarkItem::Folder, "innerFolder");
    BookmarkItem *deep = add(innerFolder, BookmarkItem::Url, "deep");
    BookmarkItem *kept = add(store()->unsortedFolder(), BookmarkItem::Url, "kept");

    // Only fixed folders: nothing to delete.
    select({ store()->toolbarFolder(), store()->menuFolder() });
    // The caller owns the returned menu. A new one is made after each selection, so that its
    // Delete entry reflects what is selected then.
    std::unique_ptr<QMenu> menu(m_manager->createContextMenu());
    QAction *remove = menu->actions().constLast();
    QCOMPARE(remove->text(), QStringLiteral("Delete"));
    QVERIFY(!remove->isEnabled());

    // A folder together with some of its children: each node leaves once.
    QSignalSpy removed(store(), &Bookmarks::bookmarkRemoved);
    // "deep" is two levels below the folder and "inner" one level below, so removing the folder
    // takes both along. The selected toolbar folder does not disable Delete but must survive it.
    select({ deep, folder, inner, store()->toolbarFolder() });
    menu.reset(m_manager->createContextMenu());
    QVERIFY(menu->actions().constLast()->isEnabled());
    QTest::keyClick(m_manager->treeView(), Qt::Key_Delete);
    // Four nodes were selected, yet one removal is reported: the children are not removed
    // separately and the fixed folder is passed over.
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.first().first().value<BookmarkItem *>(), folder);
    QVERIFY(!store()->isInTree(folder));
    QVERIFY(store()->isInTree(store()->toolbarFolder()));
    QVERIFY(store()->isInTree(kept));
}

void BookmarksManagerTest::activations()
{
    BookmarkItem *link = add(store()->unsortedFolder(), BookmarkItem::Url, "clicked");
    Kv::BookmarksTreeView *view = m_manager->treeView();
    select({ link });
    const QModelIndex index = view->filterModel()->mapFromSource(store()->model()->index(link));
    view->scrollTo(index);
    // The point is in viewport coordinates, so the clicks below go to the viewport rather than to
    // the view. The row stays put, so one point serves for them all.
    const QPoint point = view->visualRect(index).center();

    QSignalSpy plain(view, &Kv::BookmarksTreeView::bookmarkActivated);
    QSignalSpy ctrl(view, &Kv::BookmarksTreeView::bookmarkCtrlActivated);
    QSignalSpy shift(view, &Kv::BookmarksTreeView::bookmarkShiftActivated);
    // The tree's own activations are watched here; the organiser would open
    // pages for them.
    disconnect(view, nullptr, m_manager, nullptr);

    // Control on an unselected row selects it alone, then asks for a tab.
    select({});
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, point);
    QCOMPARE(ctrl.count(), 1);
    QCOMPARE(ctrl.first().first().value<BookmarkItem *>(), link);
    select({ link });
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier,
        point);
    // The count was already 1 from the Control click, so a sum of 1 means that Control with Shift
    // asked for nothing.
    QCOMPARE(ctrl.count() + shift.count(), 1);
    select({ link });
    // Shift must ask for its own activation here instead of extending the selection.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, point);
    QCOMPARE(shift.count(), 1);

    select({ link });
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(plain.count(), 1);
    QTest::keyClick(view, Qt::Key_Return, Qt::ControlModifier);
    // One from the mouse click above and one from this key.
    QCOMPARE(ctrl.count(), 2);
}

void BookmarksManagerTest::expandedStateLivesInTheNodes()
{
    BookmarkItem *folder = add(store()->unsortedFolder(), BookmarkItem::Folder, "Toggle");
    add(folder, BookmarkItem::Url, "child");
    Kv::BookmarksTreeView *view = m_manager->treeView();
    const QModelIndex index = view->filterModel()->mapFromSource(store()->model()->index(folder));
    // Expanding through the view must reach the node, because the node is what a later organiser
    // reads.
    view->expand(index);
    QVERIFY(folder->isExpanded());
    view->collapse(index);
    QVERIFY(!folder->isExpanded());

    // Return on a folder toggles it and opens nothing.
    QSignalSpy plain(view, &Kv::BookmarksTreeView::bookmarkActivated);
    select({ folder });
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Return);
    QVERIFY(folder->isExpanded());
    QCOMPARE(plain.count(), 0);

    // A new organiser shows the folder as the node says.
    Kv::BookmarksManager second(window());
    // The second organiser has its own filter model, so the folder is mapped again; an index
    // belongs to the model that made it.
    const QModelIndex again = second.treeView()->filterModel()->mapFromSource(
        store()->model()->index(folder));
    QVERIFY(second.treeView()->isExpanded(again));
}

void BookmarksManagerTest::searchOpensFoldersOfMatches()
{
    BookmarkItem *closed = add(store()->unsortedFolder(), BookmarkItem::Folder, "Closed");
    BookmarkItem *inner = add(closed, BookmarkItem::Folder, "Inner");
    BookmarkItem *match = add(inner, BookmarkItem::Url, "needle-page");
    add(closed, BookmarkItem::Url, "hay-page");
    BookmarkItem *other = add(store()->unsortedFolder(), BookmarkItem::Folder, "Other");
    add(other, BookmarkItem::Url, "more-hay");
    // Both folders are closed in the nodes before the organiser is rebuilt, so that the new view
    // starts with them closed.
    closed->setExpanded(false);
    inner->setExpanded(false);
    // The guarded pointer is null between these two calls, and init() fills it again. Anything
    // fetched from the old organiser would dangle, so the view is looked up afterwards.
    delete m_manager.data();
    init();

    Kv::BookmarksTreeView *view = m_manager->treeView();
    // Gives the node's index in the view, which is invalid while the filter hides the node.
    auto shown = [view, this](BookmarkItem *item) {
        return view->filterModel()->mapFromSource(store()->model()->index(item));
    };
    auto *search = m_manager->findChild<QLineEdit *>(QStringLiteral("bookmarks-manager-search"));
    QVERIFY(search);
    QVERIFY(!view->isExpanded(shown(closed)));

    // The match shows with the folders above it open; folders without a
    // match go.
    QTest::keyClicks(search, QStringLiteral("needle"));
    // The filter need not have been applied when the last key returns, so the test waits for an
    // unrelated row to vanish before it checks the rest.
    QTRY_VERIFY(!shown(other).isValid());
    QVERIFY(shown(match).isValid());
    QVERIFY(view->isExpanded(shown(closed)));
    QVERIFY(view->isExpanded(shown(inner)));
    // A row under a closed folder has an empty rectangle, so this proves that the match is really
    // on view and not merely let through by the filter.
    QVERIFY(!view->visualRect(shown(match)).isEmpty());
    // Of the two children, "Inner" stays because it holds the match and "hay-page" is filtered
    // out. After the search is cleared the same count is 2.
    QCOMPARE(view->filterModel()->rowCount(shown(closed)), 1);
    // Opened for the search only: the nodes keep what the user chose.
    QVERIFY(!closed->isExpanded());
    QVERIFY(!inner->isExpanded());

    // Cleared, the tree is back as it was.
    search->selectAll();
    // With the text selected, one Backspace empties the field.
    QTest::keyClick(search, Qt::Key_Backspace);
    QTRY_VERIFY(shown(other).isValid());
    QVERIFY(!view->isExpanded(shown(closed)));
    QCOMPARE(view->filterModel()->rowCount(shown(closed)), 2);
}

void BookmarksManagerTest::editUnderASearchIsNotCutShort()
{
    BookmarkItem *edited = add(store()->unsortedFolder(), BookmarkItem::Url, "Zed Page");
    // The address add() derives would contain the title, "Zed Page", and would go on matching
    // "zed" after the renaming. This one leaves the title as the only match.
    edited->setUrl(QUrl(QStringLiteral("https://example.org/first")));
    BookmarkItem *other = add(store()->unsortedFolder(), BookmarkItem::Url, "other");
    Kv::BookmarksTreeView *view = m_manager->treeView();
    auto shown = [view, this](BookmarkItem *item) {
        return view->filterModel()->mapFromSource(store()->model()->index(item));
    };
    auto *search = m_manager->findChild<QLineEdit *>(QStringLiteral("bookmarks-manager-search"));
    QVERIFY(search);
    QTest::keyClicks(search, QStringLiteral("zed"));
    QTRY_VERIFY(!shown(other).isValid());

    // The row no longer matches after the first letter typed; it stays, and
    // so does its editor, to the end of the edit.
    select({ edited });
    // The edit starts only after the filter has taken hold, so the row is on view because it
    // matched.
    m_manager->titleEdit()->setFocus();
    m_manager->titleEdit()->selectAll();
    QTest::keyClicks(m_manager->titleEdit(), QStringLiteral("Renamed"));
    QCOMPARE(edited->title(), QStringLiteral("Renamed"));
    QVERIFY(shown(edited).isValid());
    QCOMPARE(view->selectedBookmark(), edited);
    QCOMPARE(m_manager->titleEdit()->text(), QStringLiteral("Renamed"));

    // The next search judges it by what it is now.
    search->selectAll();
    // Typing over the same word starts a new search. Neither "Renamed" nor the address contains
    // "zed", so the row goes now, and with it the selection that filled the edit box.
    QTest::keyClicks(search, QStringLiteral("zed"));
    QTRY_VERIFY(!shown(edited).isValid());
    QVERIFY(m_manager->titleEdit()->text().isEmpty());
    search->selectAll();
    QTest::keyClicks(search, QStringLiteral("renamed"));
    QTRY_VERIFY(shown(edited).isValid());
}

void BookmarksManagerTest::newNodeUnderASearchIsShownAndNamed_data()
{
    // Two flags give four rows: "folder" picks which kind of node is made, "besideMatch" whether a
    // match is selected first and so which folder receives it.
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("besideMatch");

    // Nothing selected: into the unsorted folder, which the search hides.
    QTest::newRow("folder, nothing selected") << true << false;
    QTest::newRow("bookmark, nothing selected") << false << false;
    // A match selected: into its folder, which shows for the match.
    QTest::newRow("folder beside a match") << true << true;
    QTest::newRow("bookmark beside a match") << false << true;
}

// A node made while a search is on matches nothing yet: it shows anyway,
// selected, so that the title offered is its own and the name typed stays.
void BookmarksManagerTest::newNodeUnderASearchIsShownAndNamed()
{
    QFETCH(bool, folder);
    QFETCH(bool, besideMatch);

    BookmarkItem *trips = add(store()->unsortedFolder(), BookmarkItem::Folder, "Trips");
    BookmarkItem *match = add(trips, BookmarkItem::Url, "needle-page");
    // Never selected or changed; its disappearance shows that the search has been applied.
    BookmarkItem *hay = add(store()->unsortedFolder(), BookmarkItem::Url, "hay");
    Kv::BookmarksTreeView *view = m_manager->treeView();
    auto shown = [view, this](BookmarkItem *item) {
        return view->filterModel()->mapFromSource(store()->model()->index(item));
    };
    QTest::keyClicks(m_manager->searchEdit(), QStringLiteral("needle"));
    QTRY_VERIFY(!shown(hay).isValid());
    QVERIFY(shown(match).isValid());

    // hasFocus() below can only be true in the active window.
    QApplication::setActiveWindow(m_manager);
    if (besideMatch)
        select({ match });
    else
        select({});
    if (folder)
        m_manager->addFolder();
    else
        m_manager->addBookmark();
    // The expected parent follows the selection: "Trips" when the match inside it is selected,
    // otherwise the unsorted folder.
    BookmarkItem *made = (besideMatch ? trips : store()->unsortedFolder())->children().constFirst();
    m_made.append(made);
    QCOMPARE(made->isFolder(), folder);

    // Neither "New Folder" nor "New Bookmark" contains "needle", so the row shows only because it
    // was just made.
    QVERIFY(shown(made).isValid());
    QVERIFY(!view->visualRect(shown(made)).isEmpty());
    QCOMPARE(view->selectedBookmark(), made);
    QCOMPARE(m_manager->titleEdit()->text(), made->title());
    QVERIFY(!m_manager->titleEdit()->isReadOnly());
    QVERIFY(m_manager->titleEdit()->hasFocus());

    // No text is selected by the test here: the keys replace the offered title only if the
    // organiser has already selected it. Otherwise the result would be a mixture of both.
    QTest::keyClicks(m_manager->titleEdit(), QStringLiteral("Holidays"));
    QCOMPARE(made->title(), QStringLiteral("Holidays"));
    QVERIFY(shown(made).isValid());
    QCOMPARE(view->selectedBookmark(), made);
    // The search is still the person's.
    QCOMPARE(m_manager->searchEdit()->text(), QStringLiteral("needle"));
    QVERIFY(!shown(hay).isValid());
}

void BookmarksManagerTest::importWizard()
{
    auto *dialog = new Kv::BookmarksImportDialog(m_manager);
    // The dialog is made on the heap and destroys itself when it is done, so the guard turning
    // null is the sign that it has finished.
    QPointer<Kv::BookmarksImportDialog> guard(dialog);
    dialog->sourceList()->setCurrentRow(2);
    dialog->nextPage();
    QCOMPARE(dialog->currentPage(), 1);
    // Without a file name there is nothing to read, so the wizard cannot move on; naming a file
    // enables the button.
    QVERIFY(!dialog->nextButton()->isEnabled());

    dialog->setFileName(QStringLiteral(KELVRA_TEST_DATA_DIR "/bookmarks/netscape.html"));
    QVERIFY(dialog->nextButton()->isEnabled());
    dialog->nextPage();
    // Reading happens in the background, so the preview page arrives some time after the call.
    QTRY_COMPARE(dialog->currentPage(), 2);
    QCOMPARE(dialog->nextButton()->text(), QStringLiteral("Finish"));
    QVERIFY(dialog->previewTree()->model()->rowCount() > 0);

    // Going back drops the preview; the store is untouched until Finish.
    const int before = store()->unsortedFolder()->children().size();
    dialog->previousPage();
    QCOMPARE(dialog->currentPage(), 1);
    QCOMPARE(store()->unsortedFolder()->children().size(), before);
    // The preview was dropped, so the file is read again and page 2 has to be waited for once
    // more. The next call is then the Finish step.
    dialog->nextPage();
    QTRY_COMPARE(dialog->currentPage(), 2);
    dialog->nextPage();
    QTRY_VERIFY(guard.isNull());

    QCOMPARE(store()->unsortedFolder()->children().size(), before + 1);
    // Imports are added at the end of the unsorted folder, unlike new nodes, which go to the top.
    // The whole file arrives as one folder, so recording that folder is enough for cleanup.
    BookmarkItem *imported = store()->unsortedFolder()->children().constLast();
    m_made.append(imported);
    QCOMPARE(imported->title(), QStringLiteral("HTML Import"));
    QCOMPARE(imported->children().constFirst()->title(), QStringLiteral("Bookmarks bar"));
    QVERIFY(store()->isInTree(imported->children().constFirst()->children().constFirst()));
}

void BookmarksManagerTest::importWizardRetriesAfterAFailure()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bookmarks.xbel"));
    // Replaces the file's whole content. The file closes when the lambda returns, so the bytes are
    // written out before the wizard reads them.
    auto write = [&](const QByteArray &bytes) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };

    auto *dialog = new Kv::BookmarksImportDialog(m_manager);
    dialog->sourceList()->setCurrentRow(1);
    dialog->nextPage();
    dialog->setFileName(path);

    write("<xbel version=\"3.0\"/>");
    QString text;
    // Set up before the step that fails, since the box may block until it is answered.
    answerNextBox(&text);
    dialog->nextPage();
    QTRY_COMPARE(text, QStringLiteral("The file is not an XBEL version 1.0 file."));
    // The wizard stays on the file page and keeps the name, so after the file is rewritten at the
    // same path one more step is enough.
    QCOMPARE(dialog->currentPage(), 1);

    write("<xbel version=\"1.0\"><bookmark href=\"https://a.example/\"/></xbel>");
    dialog->nextPage();
    QTRY_COMPARE(dialog->currentPage(), 2);
    dialog->close();
}

void BookmarksManagerTest::importWizardStaysResponsive()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.html"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<TITLE>Bookmarks</TITLE>\n<DL><p>\n"
                   "<DT><H3>Many</H3>\n<DL><p>\n");
        for (int i = 0; i < 20000; ++i) {
            file.write(QStringLiteral("<DT><A HREF=\"https://site%1.example/\" ADD_DATE=\"1\">"
                                      "Link %1</A>\n")
                           .arg(i)
                           .toUtf8());
        }
        file.write("</DL><p>\n</DL><p>\n");
    }

    // The file is read while the wizard keeps answering; it shows that it
    // is busy and takes no other step meanwhile.
    auto *dialog = new Kv::BookmarksImportDialog(m_manager);
    QPointer<Kv::BookmarksImportDialog> guard(dialog);
    dialog->show();
    dialog->sourceList()->setCurrentRow(2);
    dialog->nextPage();
    dialog->setFileName(path);
    dialog->nextPage();
    // No events have been processed since nextPage(), so the wizard must still be on the file page
    // and already look busy.
    QCOMPARE(dialog->currentPage(), 1);
    auto *progress = dialog->findChild<QProgressBar *>();
    QVERIFY(progress && progress->isVisible());
    QVERIFY(!dialog->nextButton()->isEnabled());
    QVERIFY(!dialog->backButton()->isEnabled());
    // A file this large may need more than the default five seconds.
    QTRY_COMPARE_WITH_TIMEOUT(dialog->currentPage(), 2, 30000);
    QVERIFY(!progress->isVisible());
    // The first top-level row is the folder "Many", and its row count shows that no link was lost.
    const QModelIndex many = dialog->previewTree()->model()->index(0, 0);
    QCOMPARE(dialog->previewTree()->model()->rowCount(many), 20000);
    dialog->close();
    QTRY_VERIFY(guard.isNull());

    // A wizard closed while it reads leaves nothing behind.
    dialog = new Kv::BookmarksImportDialog(m_manager);
    guard = dialog;
    dialog->sourceList()->setCurrentRow(2);
    dialog->nextPage();
    dialog->setFileName(path);
    dialog->nextPage();
    dialog->close();
    QTRY_VERIFY(guard.isNull());
    // Waits for the reader in the thread pool to end and then delivers what it posted, so that a
    // late result for the closed wizard turns up inside this test and not in the next one.
    QThreadPool::globalInstance()->waitForDone(30000);
    QCoreApplication::sendPostedEvents();
}

// A bookmarklet from the organiser runs in the window the organiser is
// shown in, never in the page of the window it was first opened in.
void BookmarksManagerTest::bookmarkletStaysInItsWindow()
{
    HttpServer server;
    QVERIFY(server.listen());
    server.setRoute("/first", "<html><head><title>first</title></head><body>first</body></html>");
    Kv::BrowserWindow *first = window();
    Kv::TabWidget *tabs = first->tabWidget();
    Kv::WebTab *page = tabs->weTab();
    // Created before the load starts, so the signal cannot be missed.
    QSignalSpy loaded(page->webView(), &QWebEngineView::loadFinished);
    page->webView()->load(server.url(QStringLiteral("/first")));
    QVERIFY(waitForSignalCount(loaded, 1, 20000));

    // Built by hand because add() would give it an ordinary web address. The script changes the
    // page title, which leaves a mark in whichever page it runs in.
    auto *bookmarklet = new BookmarkItem(BookmarkItem::Url);
    bookmarklet->setTitle(QStringLiteral("retitle"));
    bookmarklet->setUrl(QUrl(QStringLiteral("javascript:document.title = 'ran'")));
    store()->addBookmark(store()->unsortedFolder(), bookmarklet);
    m_made.append(bookmarklet);

    // The organiser in a tab of its own, then dragged out into a window.
    tabs->openBookmarksDialog();
    // Opening the organiser made its tab the current one, so this is the page behind the
    // organiser, kept for the check after the move.
    Kv::WebTab *managerTab = tabs->weTab();
    auto *manager = qobject_cast<Kv::BookmarksManager *>(tabs->application(managerTab));
    QVERIFY(manager);
    tabs->detachTab(tabs->currentIndex());
    // The check that follows makes sure this is the newly made window and not the one the test
    // started from.
    Kv::BrowserWindow *second = Kv::Application::instance()->windows().first();
    QVERIFY(second != first);
    QVERIFY(waitFor([second] { return second->tabWidget() && second->tabWidget()->count() == 1; }));
    // The same organiser widget has moved along, so it must act for its new window from now on.
    QCOMPARE(static_cast<QWidget *>(manager)->window(), static_cast<QWidget *>(second));

    // The organiser from init() is replaced by the detached one, so that select() and cleanup()
    // work on the latter.
    delete m_manager.data();
    m_manager = manager;
    select({ bookmarklet });
    m_manager->treeView()->setFocus();
    QTest::keyClick(m_manager->treeView(), Qt::Key_Return);

    // It ran where it was clicked, in the page behind the organiser ...
    QWebEnginePage *here = managerTab->webView()->page();
    // The script may take effect after the key press returns, so the title is asked for repeatedly
    // until it has changed.
    QVERIFY(waitFor([here] {
        return qobject_cast<Kv::WebPage *>(here)
                   ->executeJavaScript(QStringLiteral("document.title"), 0, 2000)
                   .toString()
            == QStringLiteral("ran");
    }));
    // ... and not in the other window's page.
    QCOMPARE(qobject_cast<Kv::WebPage *>(page->webView()->page())
                 ->executeJavaScript(QStringLiteral("document.title"), 0, 5000)
                 .toString(),
        QStringLiteral("first"));
    // cleanup() then deletes the organiser if closing the window has not already done so.
    second->close();
}

// The class with Q_OBJECT is defined in a source file, so its moc output has to be included at the
// end, after the definition.
KV_APP_TEST_MAIN(BookmarksManagerTest)

#include "tst_bookmarksmanager.moc"
