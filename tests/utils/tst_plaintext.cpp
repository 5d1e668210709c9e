/*
 * Feeds a title made of markup into eight places of the browser's interface and checks that a
 * person would read its characters unchanged, and that the image it names is not opened. Each row
 * of shownAsText_data picks a branch of textIn, which builds the place, triggers it and hands back
 * the raw text. shownAsText then turns that text into what a reader sees with shown or
 * shownInMenu, and asks an OpenWatch about the image. The image from initTestCase and the
 * application's own window, bookmarks and history are shared by the rows, so most branches undo
 * what they added. Two further tests cover the shortening of overlong text.
 */
#include "app/application.h"
#include "bookmarks/bookmarkitem.h"
#include "bookmarks/bookmarks.h"
#include "bookmarks/bookmarksfiltermodel.h"
#include "bookmarks/bookmarksmanager.h"
#include "bookmarks/bookmarksmodel.h"
#include "bookmarks/bookmarkstoolbarbutton.h"
#include "bookmarks/bookmarkstreeview.h"
#include "bookmarks/bookmarksutils.h"
#include "history/history.h"
#include "history/historymanager.h"
#include "history/historymenu.h"
#include "history/historymodel.h"
#include "history/historytreeview.h"
#include "utils/plaintext.h"
#include "web/loadrequest.h"
#include "window/browserwindow.h"
#include "window/closedtabsmanager.h"
#include "window/maintabbar.h"
#include "window/tabwidget.h"

#include "signalwaiter.h"
#include "testapplication.h"

#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <QtTest>

#include <sys/inotify.h>
#include <unistd.h>

using Kv::BookmarkItem;

namespace {

// Tells whether anyone opened or read a file since it was made.
class OpenWatch
{
public:
    // The descriptor is non-blocking because opened() reads it straight away, and with no event
    // queued a blocking read would hang the test.
    explicit OpenWatch(const QString &path)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0)
            inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN | IN_ACCESS);
    }
    ~OpenWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // The destructor closes the descriptor, so a copy would close the same number twice.
    OpenWatch(const OpenWatch &) = delete;
    OpenWatch &operator=(const OpenWatch &) = delete;

    bool isValid() const { return m_fd >= 0; }
    // Events wait in the descriptor's queue until they are read, so one call after the work is
    // done covers the whole time since construction. The call also takes events out of the queue:
    // a second call may answer false although the first answered true. With nothing queued, read
    // returns -1 and the answer is false.
    bool opened() const
    {
        char buffer[4096];
        return ::read(m_fd, buffer, sizeof buffer) > 0;
    }

private:
    int m_fd;
};

// What a person reads in a place that guesses the text format.
QString shown(const QString &text)
{
    // The same guess Qt makes for automatic text: a string that does not look like markup is shown
    // as it stands, so it must not go through the HTML parser here either.
    if (!Qt::mightBeRichText(text))
        return text;
    QString plain = QTextDocumentFragment::fromHtml(text).toPlainText();
    // Both separators become newlines, so that the result can be compared with ordinary strings.
    plain.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return plain.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

// What a person reads in a menu entry: "&&" is an "&", a single "&" marks
// the shortcut letter and is not shown.
QString shownInMenu(QString text)
{
    // Doubled ampersands are parked under a control character first, because the next step removes
    // all that are left. "a && &b" becomes "a \x01 &b", then "a \x01 b", and at last "a & b".
    // Removing single ones first would lose the "&" that is meant to be read.
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    return text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
}

// The tool tip a widget shows when the pointer rests at `pos`.
QString toolTipAt(QWidget *widget, const QPoint &pos)
{
    QToolTip::hideText();
    QHelpEvent event(QEvent::ToolTip, pos, widget->mapToGlobal(pos));
    // sendEvent delivers the event before it returns, so the tool tip's text can be asked for on
    // the next line without waiting.
    QApplication::sendEvent(widget, &event);
    return QToolTip::text();
}

} // namespace

// Titles, addresses and names from outside show as the characters they hold
// in every widget, and load nothing they name.
class PlainTextTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void helpers_data();
    void helpers();
    void shownAsText_data();
    void shownAsText();
    void longAddressShowsAPrefix();

private:
    Kv::Application *app() const { return Kv::Application::instance(); }
    Kv::BrowserWindow *window() const { return app()->getWindow(); }
    // A markup title that names the watched image.
    QString title() const
    {
        // The "&" puts the menu rules to the test, the tags the rich text rules. Rendered as
        // markup, the title would lose its tags and no longer match, and the img tag would make Qt
        // look for the file.
        return QStringLiteral("A & B <img src=\"%1\"><b>bold</b>").arg(m_image);
    }
    BookmarkItem *newLink(BookmarkItem *parent) const;

    // The text a person reads in the given place, shown with title().
    QString textIn(const QString &place, bool *isMenu);

    QTemporaryDir m_dir;
    QString m_image;
    // Widgets made by textIn, kept so that cleanup() can remove them when a branch returns early.
    // A branch may also delete its widget itself: the QPointer then turns null and the later
    // delete does nothing.
    QList<QPointer<QWidget>> m_widgets;
};

// Without a parent the link stays outside the bookmark store and the caller has to dispose of it.
// With one it becomes part of the store, and the caller takes it out again with removeBookmark().
BookmarkItem *PlainTextTest::newLink(BookmarkItem *parent) const
{
    auto *link = new BookmarkItem(BookmarkItem::Url);
    link->setTitle(title());
    link->setUrl(QUrl(QStringLiteral("http://plain.test/")));
    if (parent)
        app()->bookmarks()->addBookmark(parent, link);
    return link;
}

// The image has to be a real, readable file, or a place that tries to load it would leave no trace
// for the watch. The window must have a tab and be on screen before the tests start, because they
// work with tab positions and send tool tip events to visible widgets.
void PlainTextTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_image = m_dir.filePath(QStringLiteral("probe.png"));
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(m_image));
    QVERIFY(window());
    QVERIFY(
        waitFor([this] { return window()->tabWidget() && window()->tabWidget()->count() > 0; }));
    window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(window()));
}

// Runs after each data row as well as after each plain test, so no widget of one place is still
// open while the next one is examined.
void PlainTextTest::cleanup()
{
    QToolTip::hideText();
    for (const QPointer<QWidget> &widget : qAsConst(m_widgets))
        delete widget.data();
    m_widgets.clear();
}

// Columns hold the input, its shortened form, and its form in a menu, where "&" is doubled.
void PlainTextTest::helpers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("bounded");
    QTest::addColumn<QString>("menu");

    const QString ellipsis(QChar(0x2026));
    const QString limit(Kv::PlainText::MaxShownLength, QLatin1Char('x'));
    QTest::newRow("short") << QStringLiteral("a & <b>") << QStringLiteral("a & <b>")
                           << QStringLiteral("a && <b>");
    QTest::newRow("at the limit") << limit << limit << limit;
    // The ellipsis counts towards the limit: MaxShownLength - 1 characters are kept and the mark
    // fills the last position. A text of exactly MaxShownLength, as in the row before, is left
    // alone.
    const QString cut = limit.left(Kv::PlainText::MaxShownLength - 1) + ellipsis;
    QTest::newRow("5 MB address") << QString(5 << 20, QLatin1Char('x')) << cut << cut;
    // A character outside the basic plane is kept whole or left out whole.
    const QString pair = QString::fromUcs4(U"\U0001F600");
    // The pair takes two UTF-16 units, at positions MaxShownLength - 2 and MaxShownLength - 1, and
    // the three y's push the text over the limit. Keeping MaxShownLength - 1 units would cut the
    // pair in half, so the expected text drops it whole and ends up one unit shorter than the
    // limit.
    const QString beforePair = QString(Kv::PlainText::MaxShownLength - 2, QLatin1Char('x'));
    QTest::newRow("surrogate pair at the cut") << beforePair + pair + QStringLiteral("yyy")
                                               << beforePair + ellipsis << beforePair + ellipsis;
}

void PlainTextTest::helpers()
{
    QFETCH(QString, text);
    QFETCH(QString, bounded);
    QFETCH(QString, menu);

    QCOMPARE(Kv::PlainText::bounded(text), bounded);
    QCOMPARE(Kv::PlainText::menuText(text), menu);
    // The markup forms are compared by what a reader gets from them, not by their exact tags and
    // entities, so their wording may change as long as the visible text stays the same.
    QCOMPARE(shown(Kv::PlainText::toRichText(text)), bounded);
    QCOMPARE(shown(Kv::PlainText::escaped(text)), bounded);

    QLabel label;
    // The label starts out as rich text, so the check below passes only if setLabelText switches
    // the format itself.
    label.setTextFormat(Qt::RichText);
    Kv::PlainText::setLabelText(&label, text);
    QCOMPARE(label.textFormat(), Qt::PlainText);
    QCOMPARE(label.text(), bounded);
}

// Returns the text as the widget holds it, before any rendering, and sets *isMenu where "&" has
// its menu meaning. When a place cannot be brought up, the result is an empty string or a short
// explanation. Neither contains title(), so the caller's check fails and prints it.
QString PlainTextTest::textIn(const QString &place, bool *isMenu)
{
    *isMenu = false;
    Kv::Bookmarks *store = app()->bookmarks();

    if (place == QLatin1String("tab strip")) {
        // The page names itself.
        Kv::TabWidget *tabs = window()->tabWidget();
        // The title is escaped for HTML so that the parser yields its exact characters, and the
        // page is then percent-encoded so that none of them is taken for a part of the URL.
        const QByteArray page = "<title>" + title().toHtmlEscaped().toUtf8() + "</title>";
        const QUrl url(QStringLiteral("data:text/html;charset=utf-8,")
            + QString::fromLatin1(QUrl::toPercentEncoding(page)));
        const int index = tabs->addView(Kv::LoadRequest(url), Kv::Application::SelectTab);
        Kv::MainTabBar *bar = tabs->tabBar();
        // The title arrives some time after the tab was added; until then the tab's tool tip holds
        // something else.
        if (!waitFor([&] { return bar->tabToolTip(index) == title(); }))
            return QStringLiteral("the page's title never came");
        const QPoint centre = bar->tabRect(index).center();
        QCursor::setPos(bar->mapToGlobal(centre));
        // The strip may still be scrolling to the new tab, which moves the tabs under a resting
        // pointer. Waiting for both conditions makes sure the event reaches this tab and not a
        // neighbour.
        if (!waitFor([&] {
                return bar->tabAt(bar->mapFromGlobal(QCursor::pos())) == index
                    && !bar->isScrollInProgress();
            }))
            return QStringLiteral("pointer did not reach the tab");
        const QString tip = toolTipAt(bar, centre);
        tabs->closeTab(index);
        return tip;
    }

    if (place == QLatin1String("bookmarks bar button")) {
        BookmarkItem *link = newLink(nullptr);
        auto *button = new Kv::BookmarksToolbarButton(link);
        m_widgets.append(button);
        button->show();
        const QString tip = toolTipAt(button, button->rect().center());
        // The button goes first because it was built on the link.
        delete button;
        delete link;
        return tip;
    }

    if (place == QLatin1String("bookmarks organiser")) {
        BookmarkItem *link = newLink(store->unsortedFolder());
        auto *manager = new Kv::BookmarksManager(window());
        m_widgets.append(manager);
        manager->show();
        if (!QTest::qWaitForWindowExposed(manager))
            return QString();
        Kv::BookmarksTreeView *tree = manager->treeView();
        tree->ensureBookmarkVisible(link);
        // The view shows a filtered model, so an index of the store's own model has to be mapped
        // before the view can place it.
        const QModelIndex index = tree->filterModel()->mapFromSource(store->model()->index(link));
        tree->scrollTo(index);
        // Item views receive tool tip events through their viewport, and visualRect() uses the
        // viewport's coordinates. The row must have been scrolled into view first, or the point
        // would lie outside the visible area.
        const QString tip = toolTipAt(tree->viewport(), tree->visualRect(index).center());
        store->removeBookmark(link);
        return tip;
    }

    if (place == QLatin1String("import preview")) {
        // This folder is never added to the store; the model is built directly on it, which makes
        // the link its first row.
        auto *folder = new BookmarkItem(BookmarkItem::Folder);
        folder->setTitle(QStringLiteral("HTML Import"));
        BookmarkItem *link = newLink(nullptr);
        folder->addChild(link);
        auto *tree = new QTreeView;
        m_widgets.append(tree);
        auto *model = new Kv::BookmarksModel(folder, nullptr, tree);
        tree->setModel(model);
        tree->show();
        if (!QTest::qWaitForWindowExposed(tree))
            return QString();
        const QString tip
            = toolTipAt(tree->viewport(), tree->visualRect(model->index(0, 0)).center());
        // The tree is taken down before the folder, since its model was built on that folder.
        delete tree;
        delete folder;
        return tip;
    }

    if (place == QLatin1String("history manager")) {
        app()->history()->addHistoryEntry(QUrl(QStringLiteral("http://plain.test/h")), title());
        auto *manager = new Kv::HistoryManager(window());
        m_widgets.append(manager);
        manager->show();
        if (!QTest::qWaitForWindowExposed(manager))
            return QString();
        Kv::HistoryTreeView *tree = manager->treeView();
        QAbstractItemModel *model = tree->model();
        const QModelIndex today = model->index(0, 0);
        // Rows under a collapsed parent have no rectangle in the view, so there would be no point
        // to aim the tool tip at.
        tree->expand(today);
        // An empty page a tab of the window finished meanwhile is recorded
        // as well, and may be the newest row.
        const QUrl url(QStringLiteral("http://plain.test/h"));
        QModelIndex entry;
        // Searches all rows again at each poll, because the entry may turn up late and at a
        // changing position. It goes by address, which differs from the one used for the history
        // menu.
        const auto find = [&] {
            for (int row = 0; row < model->rowCount(today); ++row) {
                const QModelIndex index = model->index(row, 0, today);
                if (index.data(Kv::HistoryModel::UrlRole).toUrl() == url)
                    entry = index;
            }
            return entry.isValid();
        };
        if (!waitFor(find))
            return QStringLiteral("no row of the entry under today");
        tree->scrollTo(entry);
        return toolTipAt(tree->viewport(), tree->visualRect(entry).center());
    }

    if (place == QLatin1String("history menu")) {
        *isMenu = true;
        auto *menu = new Kv::HistoryMenu;
        m_widgets.append(menu);
        app()->history()->addHistoryEntry(QUrl(QStringLiteral("http://plain.test/m")), title());
        // Emitting the signal by hand lets the menu prepare its entries without being opened on
        // screen.
        emit static_cast<QMenu *>(menu)->aboutToShow();
        for (QAction *action : menu->actions()) {
            // The entry is found by its address, not by its text, since the text is what is being
            // tested.
            if (action->data().toUrl() == QUrl(QStringLiteral("http://plain.test/m")))
                return action->text();
        }
        return QString();
    }

    if (place == QLatin1String("closed tabs menu")) {
        *isMenu = true;
        auto *menu = new Kv::HistoryMenu;
        m_widgets.append(menu);
        Kv::TabWidget *tabs = window()->tabWidget();
        menu->setTabWidget(tabs);
        Kv::ClosedTabsManager::Tab closed;
        closed.url = QUrl(QStringLiteral("http://plain.test/c"));
        closed.title = title();
        tabs->closedTabsManager()->addTab(closed);
        // The signal has to come before actions() is read, so that the submenu can take in the tab
        // just added.
        emit menu->closedTabsMenu()->aboutToShow();
        const QList<QAction *> entries = menu->closedTabsMenu()->actions();
        const QString text = entries.isEmpty() ? QString() : entries.first()->text();
        // Empties the window's list again, because the tab widget outlives this row.
        tabs->closedTabsManager()->clearList();
        return text;
    }

    if (place == QLatin1String("open folder box")) {
        auto *folder = new BookmarkItem(BookmarkItem::Folder);
        folder->setTitle(title());
        new BookmarkItem(BookmarkItem::Folder, folder);
        store->addBookmark(store->unsortedFolder(), folder);
        QString text;
        // Armed before the call below, which does not return while its message box is open. The
        // timer then fires in the box's own event loop, copies the text and answers No, which lets
        // the call finish. If no box is up at that moment, the text stays empty and the row fails.
        QTimer::singleShot(0, this, [&text] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                text = box->text();
                box->button(QMessageBox::No)->click();
            }
        });
        Kv::BookmarksUtils::openFolderInTabs(window(), folder);
        store->removeBookmark(folder);
        return text;
    }

    return QStringLiteral("unknown place");
}

// Row names double as the place argument, so each must match a string compared in textIn() letter
// for letter.
void PlainTextTest::shownAsText_data()
{
    QTest::addColumn<QString>("place");

    for (const char *place :
        { "tab strip", "bookmarks bar button", "bookmarks organiser", "import preview",
            "history manager", "history menu", "closed tabs menu", "open folder box" })
        QTest::newRow(place) << QString::fromLatin1(place);
}

void PlainTextTest::shownAsText()
{
    QFETCH(QString, place);

    // The watch starts after initTestCase() has written the image, so that writing is not counted,
    // and before the place is built, so that an early load is.
    OpenWatch watch(m_image);
    QVERIFY(watch.isValid());
    bool isMenu = false;
    const QString text = textIn(place, &isMenu);
    // Let a label or tool tip lay itself out and paint.
    QCoreApplication::processEvents();
    QVERIFY2(!watch.opened(), "the named image file was read");

    if (isMenu) {
        // Menus shorten long titles; what is left keeps every character.
        const QString entry = shownInMenu(text);
        // Guards the next check, which an almost empty entry would pass, and keeps chopped(2)
        // within the text's length.
        QVERIFY2(entry.size() > 10, qPrintable(text));
        // The last two characters are left out because they may belong to the shortening mark.
        // What remains must be the beginning of the title, whether or not the menu shortened it.
        QVERIFY2(title().startsWith(entry.chopped(2)), qPrintable(text));
    } else {
        // Looks for the title inside the text, because a tool tip or message may hold more than
        // the title.
        QVERIFY2(shown(text).contains(title()), qPrintable(text));
    }
}

// The address has 5 << 20, or 5,242,880, letters after its host. The tip must stay within
// MaxShownLength as a whole, begin with the title and the address on separate lines, and end in an
// ellipsis as proof that it was cut.
void PlainTextTest::longAddressShowsAPrefix()
{
    // A bookmark's address may be megabytes long; its tool tip shows the
    // start of it, at once.
    const QString address
        = QStringLiteral("https://long.test/") + QString(5 << 20, QLatin1Char('a'));
    BookmarkItem link(BookmarkItem::Url);
    link.setTitle(QStringLiteral("Long"));
    link.setUrl(QUrl(address));
    // Declared after the link it points to, so it is destroyed before it.
    Kv::BookmarksToolbarButton button(&link);
    button.show();
    const QString tip = shown(toolTipAt(&button, button.rect().center()));
    QVERIFY2(tip.size() <= Kv::PlainText::MaxShownLength, qPrintable(tip.left(100)));
    QVERIFY(tip.startsWith(QStringLiteral("Long\nhttps://long.test/aaa")));
    QVERIFY(tip.endsWith(QChar(0x2026)));
}

KV_APP_TEST_MAIN(PlainTextTest)

#include "tst_plaintext.moc"
