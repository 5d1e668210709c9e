/*
 * Drives the bookmark dialogs, menus, bar and title bar of a live browser window and checks what
 * reaches the store. All tests share one application, one window and one store, so cleanup has to
 * undo what a test leaves behind: pending timers, open dialogs and the nodes listed in m_made. A
 * dialog blocks the call that opens it, so a test first registers an answer with onNextModal and
 * only then makes the call. Changes that arrive later, such as new bar buttons or loaded pages,
 * are awaited with waitFor.
 */
#include "app/application.h"
#include "app/settings.h"
#include "bookmarks/bookmarkitem.h"
#include "bookmarks/bookmarks.h"
#include "bookmarks/bookmarksfoldersbutton.h"
#include "bookmarks/bookmarksfoldersmenu.h"
#include "bookmarks/bookmarksmenu.h"
#include "bookmarks/bookmarksmodel.h"
#include "bookmarks/bookmarkstoolbar.h"
#include "bookmarks/bookmarkstoolbarbutton.h"
#include "bookmarks/bookmarksutils.h"
#include "utils/plaintext.h"
#include "web/loadrequest.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/mainmenu.h"
#include "window/tabwidget.h"
#include "window/titlebar.h"

#include "httpserver.h"
#include "signalwaiter.h"
#include "testapplication.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using Kv::BookmarkItem;
using Kv::Bookmarks;
using Kv::BookmarksUtils;

// The bookmark dialogs, the Bookmarks menu, the bookmarks bar and the title
// bar in a running browser with its own profile.
class BookmarksUiTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void addDialogNeedsAddressAndTitle();
    void addDialogAddsToChosenFolder();
    void addDialogWithEmptiedTitleAddsNothing();
    void dialogsKeepTheirTextWithTheirFields_data();
    void dialogsKeepTheirTextWithTheirFields();
    void chooserSkipsRemovedFolder();
    void chooserMenu();
    void openFolderAsksForLargeFolders_data();
    void openFolderAsksForLargeFolders();
    void privateWindowGetsOnlyAbsoluteAddresses_data();
    void privateWindowGetsOnlyAbsoluteAddresses();
    void bookmarkAllTabsSkipsPinnedTabs();
    void menuRebuildsOnlyAfterChanges();
    void emptyFolderShowsEmptyEntry();
    void barFollowsTheStore();
    void barDisplayModes();
    void barContextMenu();
    void barTakesDroppedLinks_data();
    void barTakesDroppedLinks();
    void barRefusesForeignBookmarkDrops();
    void titleBarToggleAndLock();
    void titleBarContextMenu();

private:
    Bookmarks *store() const { return Kv::Application::instance()->bookmarks(); }
    Kv::BrowserWindow *window() const { return Kv::Application::instance()->getWindow(); }
    Kv::BookmarksToolbar *bar() const { return window()->titleBar()->bookmarksToolbar(); }
    BookmarkItem *newFolder(BookmarkItem *parent, const QString &title, int links);
    // Runs handler on the next modal window that comes up, from a timer
    // that looks for it while the caller's dialog runs.
    void onNextModal(std::function<void(QWidget *)> handler);
    // Dialogs handled since the last cleanup. A test compares it with the number it expected, zero
    // included.
    int answeredBoxes() const { return m_answered; }
    // Opens the title bar's menu over the bookmarks bar as a right click
    // does and presses the entry of that text (none: closes the menu); the
    // entries it showed, checked ones marked " [x]", separators as "-".
    QStringList titleBarMenu(const QString &press);

    HttpServer m_server;
    // Guarded pointers: a timer that has fired deletes itself, and its entry then reads as null.
    QList<QPointer<QTimer>> m_watchers;
    int m_answered = 0;
    // Nodes that cleanup takes out of the store again. Listing a folder is enough for everything
    // inside it.
    QList<BookmarkItem *> m_made;
};

void BookmarksUiTest::initTestCase()
{
    // Lets QSignalSpy record arguments of this pointer type.
    qRegisterMetaType<Kv::BookmarkItem *>();
    QVERIFY(m_server.listen());
    QVERIFY(window());
    // The first tab may come up after the window does, and later tests count tabs from there.
    QVERIFY(waitFor([this] { return window()->tabWidget() && window()->tabWidget()->count() > 0; }));
    // Several tests work with positions and visibility, which need a window that is really on
    // screen.
    QVERIFY(QTest::qWaitForWindowExposed(window()));
}

void BookmarksUiTest::cleanup()
{
    // A failed check inside a handler leaves its watcher or its dialog.
    for (const QPointer<QTimer> &timer : qAsConst(m_watchers))
        delete timer.data();
    m_watchers.clear();
    // Closing one dialog can uncover another beneath it, so this goes on until no modal window is
    // left.
    while (QWidget *modal = QApplication::activeModalWidget())
        modal->close();
    for (BookmarkItem *item : qAsConst(m_made)) {
        // A test may have removed the node itself, or the folder around it, so only nodes still in
        // the tree are removed.
        if (store()->isInTree(item))
            store()->removeBookmark(item);
    }
    m_made.clear();
    m_answered = 0;
}

// Creates a folder with the given number of links. For the title "Target" the first link is called
// "Target 0" and points to /Target/0 on the test server. Adding a link also makes the folder the
// last-used one, which the dialog tests rely on.
BookmarkItem *BookmarksUiTest::newFolder(BookmarkItem *parent, const QString &title, int links)
{
    auto *folder = new BookmarkItem(BookmarkItem::Folder);
    folder->setTitle(title);
    store()->addBookmark(parent, folder);
    for (int i = 0; i < links; ++i) {
        auto *link = new BookmarkItem(BookmarkItem::Url);
        link->setTitle(QStringLiteral("%1 %2").arg(title).arg(i));
        link->setUrl(m_server.url(QStringLiteral("/%1/%2").arg(title).arg(i)));
        store()->addBookmark(folder, link);
    }
    // Only folders placed directly in a fixed folder are noted for cleanup; a nested one leaves
    // together with its parent.
    if (parent == store()->unsortedFolder() || parent == store()->toolbarFolder()
        || parent == store()->menuFolder())
        m_made.append(folder);
    return folder;
}

// Polls every 10 ms for an active modal window and hands the first one to handler, once. It has to
// be called before the dialog opens, since the caller is then stuck until the handler closes the
// dialog.
void BookmarksUiTest::onNextModal(std::function<void(QWidget *)> handler)
{
    auto *timer = new QTimer(this);
    m_watchers.append(timer);
    connect(timer, &QTimer::timeout, this, [this, timer, handler] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            // The timer is retired before the handler runs: the handler may run events itself, and
            // the timer would then answer the same dialog again. It is deleted later because its
            // own slot is still running.
            timer->deleteLater();
            timer->stop();
            // Counted before the handler is called, so the handler can use the count as its own
            // number, starting at 1.
            ++m_answered;
            handler(modal);
        }
    });
    timer->start(10);
}

void BookmarksUiTest::addDialogNeedsAddressAndTitle()
{
    // Expected not to run. Should a dialog come up after all, it gets closed instead of hanging
    // the test, and the count below gives it away.
    onNextModal([](QWidget *modal) { modal->close(); });
    QVERIFY(!BookmarksUtils::addBookmarkDialog(window(), QUrl(), QStringLiteral("Title")));
    QVERIFY(!BookmarksUtils::addBookmarkDialog(window(), m_server.url(), QString()));
    QCOMPARE(answeredBoxes(), 0);
}

void BookmarksUiTest::addDialogAddsToChosenFolder()
{
    // A folder that just received a bookmark is proposed.
    BookmarkItem *folder = newFolder(store()->unsortedFolder(), QStringLiteral("Target"), 1);
    const QUrl url = m_server.url(QStringLiteral("/added"));
    onNextModal([folder](QWidget *modal) {
        auto *chooser = modal->findChild<Kv::BookmarksFoldersButton *>();
        QCOMPARE(chooser->selectedFolder(), folder); // the last-used folder
        // The title is put into the first line edit of the dialog, which then supplies the title
        // of the new bookmark in place of "Page".
        modal->findChild<QLineEdit *>()->setText(QStringLiteral("Renamed"));
        static_cast<QDialog *>(modal)->accept();
    });
    QVERIFY(BookmarksUtils::addBookmarkDialog(window(), url, QStringLiteral("Page")));
    // One link came from newFolder and one from the dialog.
    QCOMPARE(folder->children().count(), 2);
    QCOMPARE(folder->children().last()->title(), QStringLiteral("Renamed"));
    QCOMPARE(folder->children().last()->url(), url);
    QVERIFY(store()->isBookmarked(url));
}

// Accepting the dialog with an empty title and rejecting it both return false and leave the
// proposed folder as it was.
void BookmarksUiTest::addDialogWithEmptiedTitleAddsNothing()
{
    const int before = store()->lastUsedFolder()->children().count();
    onNextModal([](QWidget *modal) {
        modal->findChild<QLineEdit *>()->clear();
        static_cast<QDialog *>(modal)->accept();
    });
    QVERIFY(!BookmarksUtils::addBookmarkDialog(window(), m_server.url(), QStringLiteral("Page")));
    QCOMPARE(store()->lastUsedFolder()->children().count(), before);

    onNextModal([](QWidget *modal) { static_cast<QDialog *>(modal)->reject(); });
    QVERIFY(!BookmarksUtils::addBookmarkDialog(window(), m_server.url(), QStringLiteral("Page")));
    QCOMPARE(store()->lastUsedFolder()->children().count(), before);
}

void BookmarksUiTest::dialogsKeepTheirTextWithTheirFields_data()
{
    QTest::addColumn<bool>("allTabs");
    QTest::newRow("add a bookmark") << false;
    QTest::newRow("bookmark all tabs") << true;
}

// The dialogs open taller than their fields need: the text stays at the top
// above the fields, the room left goes above the buttons.
void BookmarksUiTest::dialogsKeepTheirTextWithTheirFields()
{
    QFETCH(bool, allTabs);
    // Read in the handler, checked once the dialog is gone.
    QRect label, chooser, buttons;
    int labelHint = 0;
    int height = 0;
    onNextModal([&](QWidget *modal) {
        // The layout gives the fields their final places only once the dialog is shown, so nothing
        // is measured before that.
        const bool exposed = QTest::qWaitForWindowExposed(modal);
        auto *text = modal->findChild<QLabel *>();
        auto *folders = modal->findChild<Kv::BookmarksFoldersButton *>();
        auto *box = modal->findChild<QDialogButtonBox *>();
        // If the dialog did not show or a field is missing, height stays 0 and the check after the
        // dialog fails.
        if (exposed && text && folders && box) {
            label = text->geometry();
            labelHint = text->sizeHint().height();
            chooser = folders->geometry();
            buttons = box->geometry();
            height = modal->height();
        }
        // Rejected in both rows, so measuring saves no bookmark.
        static_cast<QDialog *>(modal)->reject();
    });
    if (allTabs)
        BookmarksUtils::bookmarkAllTabsDialog(window(), window()->tabWidget());
    else
        BookmarksUtils::addBookmarkDialog(window(), m_server.url(), QStringLiteral("Page"));
    QCOMPARE(answeredBoxes(), 1);
    QVERIFY(height > 0);
    // The text may be at most 4 pixels higher than it needs to be: a label stretched by the spare
    // room would fail here.
    QVERIFY2(label.height() <= labelHint + 4,
        qPrintable(QStringLiteral("text %1 px high").arg(label.height())));
    QVERIFY(label.bottom() < chooser.top());
    // More than 20 pixels between the chooser and the buttons is where the spare room has to be,
    // while the buttons end within 30 pixels of the dialog's lower edge.
    QVERIFY(chooser.bottom() + 20 < buttons.top());
    QVERIFY(buttons.bottom() > height - 30);
}

void BookmarksUiTest::chooserSkipsRemovedFolder()
{
    BookmarkItem *outer = newFolder(store()->menuFolder(), QStringLiteral("Outer"), 0);
    // Its one link makes inner the last-used folder, which a chooser without a given folder starts
    // from.
    BookmarkItem *inner = newFolder(outer, QStringLiteral("Inner"), 1);
    QCOMPARE(store()->lastUsedFolder(), inner);
    // Removing the outer folder takes inner out of the tree with it, so both choosers below fall
    // back to the unsorted folder.
    QVERIFY(store()->removeBookmark(outer));

    Kv::BookmarksFoldersButton fresh(nullptr);
    QCOMPARE(fresh.selectedFolder(), store()->unsortedFolder());
    // A folder handed in that left the tree is not offered either.
    Kv::BookmarksFoldersButton given(nullptr, inner);
    QCOMPARE(given.selectedFolder(), store()->unsortedFolder());
}

void BookmarksUiTest::chooserMenu()
{
    BookmarkItem *folder = newFolder(store()->toolbarFolder(), QStringLiteral("Sub"), 2);
    Kv::BookmarksFoldersButton button(nullptr, store()->menuFolder());
    QSignalSpy changed(&button, &Kv::BookmarksFoldersButton::selectedFolderChanged);
    button.setSelectedFolder(store()->unsortedFolder());
    // Setting the folder from code is silent; the signal is sent when the user picks one from the
    // menu, as further down.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(button.text(), store()->unsortedFolder()->title());

    const QList<QAction *> top = button.foldersMenu()->actions();
    // One entry per fixed folder, the toolbar folder first.
    QCOMPARE(top.count(), 3);
    QMenu *toolbarMenu = top.at(0)->menu();
    QCOMPARE(toolbarMenu->actions().at(0)->text(), QStringLiteral("Choose Bookmarks Toolbar"));
    QVERIFY(toolbarMenu->actions().at(1)->isSeparator());
    QMenu *subMenu = nullptr;
    // Searched by title, because the toolbar folder's menu can hold other folders too.
    for (QAction *action : toolbarMenu->actions()) {
        if (action->menu() && action->text() == QLatin1String("Sub"))
            subMenu = action->menu();
    }
    QVERIFY(subMenu);
    // Links are not offered; the sub-folder's menu holds only its own choice.
    QCOMPARE(subMenu->actions().count(), 2);
    // Picks the sub-folder as a click would: the chooser takes it over and reports it once.
    subMenu->actions().at(0)->trigger();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(button.selectedFolder(), folder);
}

// A subLinks value of -1 means no sub-folder, while 0 means an empty one. The answers are given in
// the order in which the boxes appear.
void BookmarksUiTest::openFolderAsksForLargeFolders_data()
{
    QTest::addColumn<int>("links");
    QTest::addColumn<int>("subLinks");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("opened");
    // Ten links are the most that open without a question; the next row has one more and is asked
    // about.
    QTest::newRow("ten links") << 10 << -1 << QList<bool>() << 0 << 10;
    QTest::newRow("eleven, yes") << 11 << -1 << QList<bool> { true } << 1 << 11;
    QTest::newRow("eleven, no") << 11 << -1 << QList<bool> { false } << 1 << 0;
    // A sub-folder brings up the question even if it is empty and the folder holds a single link.
    QTest::newRow("empty sub-folder") << 1 << 0 << QList<bool> { true } << 1 << 1;
    // The first yes opens the two links of the folder itself. The second question is about the
    // twelve links inside, so no leaves 2 tabs and yes gives 2 + 12 = 14.
    QTest::newRow("large sub-folder, no") << 2 << 12 << QList<bool> { true, false } << 2 << 2;
    QTest::newRow("large sub-folder, yes") << 2 << 12 << QList<bool> { true, true } << 2 << 14;
}

void BookmarksUiTest::openFolderAsksForLargeFolders()
{
    QFETCH(int, links);
    QFETCH(int, subLinks);
    QFETCH(QList<bool>, answers);
    QFETCH(int, asked);
    QFETCH(int, opened);

    BookmarkItem *folder = newFolder(store()->unsortedFolder(), QStringLiteral("Many"), links);
    if (subLinks >= 0)
        newFolder(folder, QStringLiteral("Inside"), subLinks);

    // Held in a std::function so that the handler can register itself again for the next box.
    std::function<void(QWidget *)> answer = [&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        QVERIFY(box->text().contains(QStringLiteral("folder in tabs")));
        // The first box has the number 1 and takes answer 0. Past the end of the list value()
        // gives false, so an unexpected box is answered with no.
        const bool yes = answers.value(m_answered - 1);
        // The next watcher has to be ready before the click, because the following box opens
        // within the same openFolderInTabs call.
        if (m_answered < answers.count())
            onNextModal(answer);
        box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
    };
    onNextModal(answer);

    Kv::TabWidget *tabs = window()->tabWidget();
    const int before = tabs->count();
    BookmarksUtils::openFolderInTabs(window(), folder);
    QCOMPARE(answeredBoxes(), asked);
    QCOMPARE(tabs->count() - before, opened);
    // Opening a folder counts one visit for a link it opened, and none if the answer was no.
    QCOMPARE(folder->children().first()->visitCount(), opened > 0 ? 1 : 0);
    // Closes from the end until the old count is back, so the next row starts with the same tabs.
    while (tabs->count() > before)
        tabs->closeTab(tabs->count() - 1);
}

// None of these addresses has a scheme, so as a QUrl they are all relative. The first also has the
// form of a command-line option.
void BookmarksUiTest::privateWindowGetsOnlyAbsoluteAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("option") << "--profile=../../elsewhere";
    QTest::newRow("relative") << "some/page";
    QTest::newRow("empty") << "";
}

void BookmarksUiTest::privateWindowGetsOnlyAbsoluteAddresses()
{
    QFETCH(QString, address);
    BookmarkItem link(BookmarkItem::Url);
    link.setUrl(QUrl(address));
    BookmarksUtils::openBookmarkInNewPrivateWindow(&link);
    // Nothing was started: no visit is counted.
    QCOMPARE(link.visitCount(), 0);

    // A folder is not something to open in a new window: the call returns without adding one.
    BookmarkItem folder(BookmarkItem::Folder);
    const int windows = Kv::Application::instance()->windowCount();
    BookmarksUtils::openBookmarkInNewWindow(&folder);
    QCOMPARE(Kv::Application::instance()->windowCount(), windows);
}

void BookmarksUiTest::bookmarkAllTabsSkipsPinnedTabs()
{
    Kv::TabWidget *tabs = window()->tabWidget();
    QList<QUrl> urls;
    for (int i = 0; i < 5; ++i) {
        // Every tab gets an address of its own, so the saved bookmarks can be traced back to the
        // tabs.
        const QByteArray path = "/tab" + QByteArray::number(i);
        m_server.setRoute(path, "<title>Tab " + QByteArray::number(i) + "</title>");
        const QUrl url = m_server.url(QString::fromLatin1(path));
        urls << url;
        // The last argument pins the tab, here the first two of the five.
        tabs->addView(Kv::LoadRequest(url), QStringLiteral("Tab"),
                      Kv::Application::NewTabTypeFlags(Kv::Application::AppendAtEnd), false, -1, i < 2);
    }
    // Loading runs in the background, so this waits until all five addresses are open. The pinned
    // tabs are included in the list; otherwise the wait could not end for them.
    QVERIFY(waitFor(
        [&] {
            QList<QUrl> open;
            for (Kv::WebTab *tab : tabs->allTabs(true))
                open << tab->url();
            for (const QUrl &url : qAsConst(urls)) {
                if (!open.contains(url))
                    return false;
            }
            return true;
        },
        20000));
    // Its one link makes this folder the last-used one, and the dialog then proposes it.
    BookmarkItem *folder = newFolder(store()->unsortedFolder(), QStringLiteral("All"), 1);
    onNextModal([folder](QWidget *modal) {
        QCOMPARE(modal->findChild<Kv::BookmarksFoldersButton *>()->selectedFolder(), folder);
        static_cast<QDialog *>(modal)->accept();
    });
    QVERIFY(BookmarksUtils::bookmarkAllTabsDialog(window(), tabs));

    QList<QUrl> saved;
    for (BookmarkItem *child : folder->children())
        saved << child->url();
    QVERIFY(saved.size() >= 3);
    // The folder begins with its own link, and tabs open before this test may follow, so only the
    // last three entries are compared. They must be tabs 2, 3 and 4 in tab order.
    QCOMPARE(saved.mid(saved.size() - 3), urls.mid(2));
    for (const QUrl &url : urls.mid(0, 2))
        QVERIFY(!saved.contains(url));
    for (Kv::WebTab *tab : tabs->allTabs(true)) {
        // The position is looked up anew for each tab, since closing one shifts those after it.
        if (urls.contains(tab->url()))
            tabs->closeTab(tabs->allTabs(true).indexOf(tab));
    }
}

void BookmarksUiTest::menuRebuildsOnlyAfterChanges()
{
    Kv::BookmarksMenu menu;
    menu.setMainWindow(window());
    // Until it first opens, the menu holds only its fixed entries, the last of them a separator;
    // the folders and links come after these.
    QCOMPARE(menu.actions().count(), 4);
    // Sending the signal by hand fills the menu without showing it on screen.
    emit static_cast<QMenu &>(menu).aboutToShow();
    const QList<QAction *> first = menu.actions();
    QVERIFY(first.count() > 4);
    QVERIFY(first.at(3)->isSeparator());
    QCOMPARE(first.at(4)->menu() ? first.at(4)->menu()->title() : QString(),
             store()->toolbarFolder()->title());

    emit static_cast<QMenu &>(menu).aboutToShow();
    // The very same action objects as before: opening the menu again without a change in the store
    // rebuilds nothing.
    QCOMPARE(menu.actions(), first);

    auto *link = new BookmarkItem(BookmarkItem::Url);
    link->setTitle(QStringLiteral("In the menu & more"));
    link->setUrl(m_server.url(QStringLiteral("/menu")));
    store()->addBookmark(store()->menuFolder(), link);
    m_made.append(link);
    QCOMPARE(menu.actions().count(), first.count()); // not before it opens
    emit static_cast<QMenu &>(menu).aboutToShow();
    QCOMPARE(menu.actions().count(), first.count() + 1);
    QAction *entry = nullptr;
    for (QAction *action : menu.actions()) {
        // A single "&" in an action's text marks the shortcut letter, so the menu has to double
        // the one in the title.
        if (action->text() == QLatin1String("In the menu && more"))
            entry = action;
    }
    QVERIFY(entry);
    QVERIFY(!entry->icon().isNull()); // filled when the menu opened

    // Activating the entry loads it in the current tab and counts a visit.
    entry->trigger();
    QCOMPARE(link->visitCount(), 1);
    // The visit is counted at once, but the page loads in the background and has to be waited for.
    QVERIFY(waitFor([this] { return window()->tabWidget()->webTab()->url().path() == "/menu"; }));
}

void BookmarksUiTest::emptyFolderShowsEmptyEntry()
{
    // Unlike in the test before, this menu is given no window.
    Kv::BookmarksMenu menu;
    newFolder(store()->menuFolder(), QStringLiteral("Nothing"), 0);
    emit static_cast<QMenu &>(menu).aboutToShow();
    QMenu *empty = nullptr;
    for (QAction *action : menu.actions()) {
        if (action->menu() && action->menu()->title() == QLatin1String("Nothing"))
            empty = action->menu();
    }
    QVERIFY(empty);
    // A sub-menu is filled when it opens itself, not together with the menu around it.
    emit empty->aboutToShow();
    // The entry is only a notice, so it is disabled and cannot be chosen.
    QCOMPARE(empty->actions().count(), 1);
    QCOMPARE(empty->actions().first()->text(), QStringLiteral("Empty"));
    QVERIFY(!empty->actions().first()->isEnabled());

    // No window: the commands do nothing.
    menu.actions().at(0)->trigger();
    QVERIFY(!QApplication::activeModalWidget());
}

void BookmarksUiTest::barFollowsTheStore()
{
    // Counted beforehand, because the shared toolbar folder can already have buttons.
    const int before = bar()->buttons().count();
    BookmarkItem *folder = newFolder(store()->toolbarFolder(), QStringLiteral("BarFolder"), 0);
    QVERIFY(waitFor([&] { return bar()->buttons().count() == before + 1; }));
    Kv::BookmarksToolbarButton *button = bar()->buttons().last();
    QCOMPARE(button->bookmark(), folder);
    QVERIFY(button->menu());
    emit button->menu()->aboutToShow();
    QCOMPARE(button->menu()->actions().first()->text(), QStringLiteral("Empty"));

    // Removed by the test itself; cleanup still has the folder on its list and passes over it, as
    // it is no longer in the tree.
    QVERIFY(store()->removeBookmark(folder));
    QVERIFY(waitFor([&] { return bar()->buttons().count() == before; }));
}

void BookmarksUiTest::barDisplayModes()
{
    auto *link = new BookmarkItem(BookmarkItem::Url);
    link->setTitle(QString(200, QLatin1Char('W')));
    link->setUrl(m_server.url(QStringLiteral("/wide")));
    Kv::BookmarksToolbarButton button(link);
    // 200 wide letters would need far more room, so this is the upper limit for a button's width.
    QCOMPARE(button.sizeHint().width(), 150);
    button.setShowOnlyIcon(true);
    QCOMPARE(button.sizeHint().width(), 26);
    QVERIFY(button.text().isEmpty());
    // The icon mode is still on, so both modes apply together: no text and no icon. A width of 10
    // is what remains, where the long title would have reached the limit of 150.
    button.setShowOnlyText(true);
    QCOMPARE(button.sizeHint().width(), 10);
    QVERIFY(button.icon().isNull());
    // The tool tip still gives the title and the address when the button itself shows neither.
    QCOMPARE(button.toolTip(),
        Kv::PlainText::toolTip(link->title() + QLatin1Char('\n') + link->urlString()));
    delete link;

    // Choosing one mode in a context menu turns the other one off everywhere.
    store()->setShowOnlyIconsInToolbar(true);
    QMenu menu;
    // The point lies outside the bar, so the menu belongs to no button, yet it still offers the
    // display modes.
    bar()->createContextMenu(menu, QPoint(-10, -10));
    QAction *onlyText = nullptr;
    for (QAction *action : menu.actions()) {
        if (action->text() == QLatin1String("Show Only Text"))
            onlyText = action;
    }
    QVERIFY(onlyText);
    onlyText->setChecked(true);
    // Called after createContextMenu once the menu is done with, as in barContextMenu.
    bar()->contextMenuCreated();
    QVERIFY(store()->showOnlyTextInToolbar());
    QVERIFY(!store()->showOnlyIconsInToolbar());
    for (Kv::BookmarksToolbarButton *b : bar()->buttons())
        QVERIFY(b->showOnlyText() && !b->showOnlyIcon());
    // The mode is kept in the shared store, so it is switched off again for the tests that follow.
    store()->setShowOnlyTextInToolbar(false);
}

void BookmarksUiTest::barContextMenu()
{
    newFolder(store()->toolbarFolder(), QStringLiteral("CtxFolder"), 1);
    QVERIFY(waitFor([&] { return bar()->buttons().last()->bookmark()->title() == "CtxFolder"; }));
    // A hidden bar has no reliable button positions, and the test needs the centre of one.
    bar()->show();
    QVERIFY(waitFor([&] { return bar()->buttons().last()->isVisible(); }));

    // Lists the commands that can be used at a position. The checkable display modes are left out,
    // since they do not depend on the button under the mouse.
    auto enabled = [this](const QPoint &pos) {
        QMenu menu;
        bar()->createContextMenu(menu, pos);
        QStringList on;
        for (QAction *action : menu.actions()) {
            if (!action->isSeparator() && action->isEnabled() && !action->isCheckable())
                on << action->text();
        }
        bar()->contextMenuCreated();
        return on.join(QLatin1Char('|'));
    };
    // Away from the buttons there is no bookmark to act on, so no command is enabled.
    QCOMPARE(enabled(QPoint(-5, -5)), QString());
    const QPoint onFolder = bar()->buttons().last()->geometry().center();
    // A folder can be edited and deleted, while the commands that open a page stay disabled for
    // it.
    QCOMPARE(enabled(onFolder), QStringLiteral("Edit|Delete"));
}

// The last row is a script address, which the bar must not turn into a bookmark.
void BookmarksUiTest::barTakesDroppedLinks_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("ontoFolder");
    QTest::addColumn<bool>("taken");
    QTest::newRow("between buttons") << "http://dropped.test/a" << false << true;
    QTest::newRow("onto a folder") << "http://dropped.test/b" << true << true;
    QTest::newRow("script") << "javascript:alert(1)" << false << false;
}

void BookmarksUiTest::barTakesDroppedLinks()
{
    QFETCH(QString, address);
    QFETCH(bool, ontoFolder);
    QFETCH(bool, taken);

    BookmarkItem *folder = newFolder(store()->toolbarFolder(), QStringLiteral("DropFolder"), 0);
    QVERIFY(waitFor([&] { return bar()->buttons().last()->bookmark() == folder; }));
    bar()->show();
    QVERIFY(waitFor([&] { return bar()->buttons().last()->isVisible(); }));

    QMimeData data;
    data.setUrls({ QUrl(address) });
    data.setText(QStringLiteral("Dropped"));
    // Either the middle of the new folder's button or a point 2 pixels from the right edge of the
    // bar.
    const QPoint pos = ontoFolder ? bar()->buttons().last()->geometry().center()
                                  : QPoint(bar()->width() - 2, bar()->height() / 2);
    QDragEnterEvent enter(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar(), &enter);
    // The drag is accepted in every row, the script address included; that one is turned down only
    // when it is dropped.
    QCOMPARE(enter.isAccepted(), true);
    QDropEvent drop(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar(), &drop);

    BookmarkItem *target = ontoFolder ? folder : store()->toolbarFolder();
    // A new bookmark is expected at the end of the target folder. The folder is still empty if
    // nothing was taken, hence the null check.
    BookmarkItem *last = target->children().isEmpty() ? nullptr : target->children().last();
    const bool added = last && last->url() == QUrl(address);
    QCOMPARE(added, taken);
    if (added)
        m_made.append(last);
}

void BookmarksUiTest::barRefusesForeignBookmarkDrops()
{
    BookmarkItem *folder = newFolder(store()->toolbarFolder(), QStringLiteral("Foreign"), 2);
    QMimeData data;
    QModelIndexList indexes { store()->model()->index(folder->children().first(), 0) };
    // The payload comes from this store's own model and names a node in the tree, so its content
    // gives no reason to refuse it; only the missing source widget is left.
    std::unique_ptr<QMimeData> payload(store()->model()->mimeData(indexes));
    data.setData(QStringLiteral("kelvra/bookmarks"), payload->data(QStringLiteral("kelvra/bookmarks")));
    // A drag from outside the process has no source widget.
    QDragEnterEvent enter(QPoint(1, 1), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar(), &enter);
    QVERIFY(!enter.isAccepted());
    QDropEvent drop(QPoint(1, 1), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar(), &drop);
    // Both links are still in the folder: the drop sent after the refused drag moved nothing.
    QCOMPARE(folder->children().count(), 2);
}

void BookmarksUiTest::titleBarToggleAndLock()
{
    Kv::TitleBar *titleBar = window()->titleBar();
    titleBar->setShowBookmark(true);
    QVERIFY(bar()->isVisibleTo(window()));

    // The View menu's toggle hides the bar and remembers the choice.
    auto *menu = qobject_cast<Kv::MainMenu *>(window()->tabWidget()->mainMenu());
    QVERIFY(menu);
    QAction *toggle = nullptr;
    // Matched by a part of the text, because the entry's wording changes with the state of the
    // bar, as the check for "Hide Bookmarks Bar" shows.
    for (QAction *action : menu->findChildren<QAction *>()) {
        if (action->isCheckable() && action->text().contains(QLatin1String("Bookmarks Bar")))
            toggle = action;
    }
    QVERIFY(toggle);
    toggle->trigger();
    QVERIFY(!bar()->isVisibleTo(window()));
    QVERIFY(!titleBar->showBookmarks());
    QCOMPARE(Kv::Settings().value(QStringLiteral("ShowBookmarksToolBar")).toBool(), false);
    // Reading the settings again must not bring the bar back, which it would if only the window
    // and not the stored value had changed.
    window()->loadSettings();
    QVERIFY(!bar()->isVisibleTo(window()));
    toggle->trigger();
    QVERIFY(bar()->isVisibleTo(window()));
    QCOMPARE(toggle->text(), QStringLiteral("Hide Bookmarks Bar"));

    // The lock and the area are written as soon as they change.
    QVERIFY(bar()->isMovable());
    // The returned entries show the menu as it was before the press, so the lock is still listed
    // without its mark here.
    QVERIFY(titleBarMenu(QStringLiteral("Lock Toolbar")).contains(QStringLiteral("Lock Toolbar")));
    QVERIFY(!bar()->isMovable());
    // Written, not only read as false: a key never written reads false too.
    QVERIFY(Kv::Settings().contains(QStringLiteral("TitleBar/bookmarks/locked")));
    // Despite its name the key holds whether the bar can be moved: false while it is locked, and
    // true once it is released again below.
    QCOMPARE(Kv::Settings().value(QStringLiteral("TitleBar/bookmarks/locked")).toBool(), false);
    QVERIFY(titleBarMenu(QString()).contains(QStringLiteral("Lock Toolbar [x]")));
    titleBarMenu(QStringLiteral("Lock Toolbar"));
    QVERIFY(bar()->isMovable());
    QCOMPARE(Kv::Settings().value(QStringLiteral("TitleBar/bookmarks/locked")).toBool(), true);
    window()->addToolBar(Qt::BottomToolBarArea, bar());
    // The new area is written some time after the bar has moved, so the setting is polled.
    QVERIFY(waitFor([] {
        return Kv::Settings().value(QStringLiteral("TitleBar/bookmarks/area")).toInt()
            == int(Qt::BottomToolBarArea);
    }));
    // Moves the bar back to the top and saves that at once, so the later tests find it in its
    // usual place.
    window()->addToolBar(Qt::TopToolBarArea, bar());
    titleBar->saveToolBarsPositions();
}

// The menu runs inside the sendEvent call at the end, so a timer started beforehand reads it and
// then presses an entry or closes it. Closing it lets sendEvent return.
QStringList BookmarksUiTest::titleBarMenu(const QString &press)
{
    QStringList entries;
    // Makes the reading happen once; a further timeout while the menu is closing would list the
    // entries twice.
    bool seen = false;
    QTimer watcher;
    connect(&watcher, &QTimer::timeout, this, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || !menu->isVisible() || seen)
            return;
        seen = true;
        QAction *chosen = nullptr;
        for (QAction *action : menu->actions()) {
            if (action->isSeparator()) {
                entries << QStringLiteral("-");
                continue;
            }
            entries << action->text() + (action->isChecked() ? QStringLiteral(" [x]") : QString());
            if (action->text() == press)
                chosen = action;
        }
        // A real click in the middle of the entry, so that the menu handles it and closes as it
        // does for a user. Without an entry to press the menu has to be closed here, or the caller
        // would wait on.
        if (chosen)
            QTest::mouseClick(
                menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(chosen).center());
        else
            menu->close();
    });
    watcher.start(10);

    // A right click on the bar, as the window system reports it.
    const QPoint pos(bar()->width() - 2, bar()->height() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, bar()->mapToGlobal(pos));
    QApplication::sendEvent(bar(), &event);
    // Only a warning: the list stays empty, and the caller's own check on the entries fails.
    if (!seen)
        qWarning("The title bar's menu did not come up");
    return entries;
}

void BookmarksUiTest::titleBarContextMenu()
{
    Kv::TitleBar *titleBar = window()->titleBar();
    titleBar->setShowBookmark(true);
    QVERIFY(bar()->isVisibleTo(window()));

    // The title bar's two entries, then the bar's own.
    const QStringList entries = titleBarMenu(QString());
    // The second list stands in parentheses because the macro would otherwise split it at its
    // commas.
    QCOMPARE(entries.mid(0, 4),
        (QStringList { "Show Bookmarks Bar [x]", "Lock Toolbar", "-", "Open in new tab" }));

    // Unchecking the first hides the bar, and every tab space hears of it
    // once: the choice outlives the next reading of the settings.
    QSignalSpy toggled(titleBar, &Kv::TitleBar::toggleBookmarksBar);
    titleBarMenu(QStringLiteral("Show Bookmarks Bar"));
    // Exactly one signal for one click, carrying the new state, false.
    QCOMPARE(toggled.count(), 1);
    QCOMPARE(toggled.at(0).at(0).toBool(), false);
    QVERIFY(!bar()->isVisibleTo(window()));
    QVERIFY(!titleBar->showBookmarks());
    QCOMPARE(Kv::Settings().value(QStringLiteral("ShowBookmarksToolBar")).toBool(), false);
    window()->loadSettings();
    QVERIFY(!bar()->isVisibleTo(window()));

    // Puts back both the bar and the stored value, since this test has changed the two of them.
    titleBar->setShowBookmark(true);
    Kv::Settings().setValue(QStringLiteral("ShowBookmarksToolBar"), true);
    QVERIFY(bar()->isVisibleTo(window()));
}

KV_APP_TEST_MAIN(BookmarksUiTest)

#include "tst_bookmarksui.moc"
