/*
 * Shows the bookmark tree with a search field above it and an edit box below, and turns what the
 * user does into calls on the shared store. A selection in the view sets m_selected and fills the
 * edit box; an activation opens the node. Typing in the box goes straight into the node and on to
 * changeBookmark(), with no save step. The context menu, the Delete key and the add methods start
 * from the view's selection or from m_selected, which is null unless exactly one node is selected.
 */
#include "bookmarks/bookmarksmanager.h"

#include "app/application.h"
#include "bookmarks/bookmarkitem.h"
#include "bookmarks/bookmarks.h"
#include "bookmarks/bookmarksexportdialog.h"
#include "bookmarks/bookmarksimportdialog.h"
#include "bookmarks/bookmarkstreeview.h"
#include "bookmarks/bookmarksutils.h"
#include "window/browserwindow.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

namespace Kv {

// setupUI() has to come before the connections, because it creates the widgets they name. The
// application must already exist: its store is fetched here without a check.
BookmarksManager::BookmarksManager(BrowserWindow *window, QWidget *parent)
    : QDialog(parent)
    , m_window(window)
    , m_bookmarks(Application::instance()->bookmarks())
{
    setObjectName(QStringLiteral("bookmarks-manager"));
    // Closing destroys the organiser together with its widgets, so a pointer to it must not be
    // used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(Application::getAppIcon(QStringLiteral("bookmarks"), QStringLiteral("other"),
        QStringLiteral(".png")));
    setWindowTitle(tr("Bookmarks"));
    resize(689, 486);

    setupUI();

    connect(m_view, &BookmarksTreeView::bookmarkActivated, this,
        &BookmarksManager::openBookmark);
    connect(m_view, &BookmarksTreeView::bookmarkCtrlActivated, this,
        &BookmarksManager::openBookmarkInNewTab);
    connect(m_view, &BookmarksTreeView::bookmarkShiftActivated, this,
        &BookmarksManager::openBookmarkInNewWindow);
    connect(m_view, &BookmarksTreeView::bookmarksSelected, this,
        &BookmarksManager::bookmarksSelected);
    connect(m_view, &BookmarksTreeView::contextMenuRequested, this,
        &BookmarksManager::showContextMenu);

    // Starts in the same state as after losing the selection: fields empty and read-only, the two
    // link rows taken out of the form.
    updateEditBox(nullptr);

    // QLineEdit emits textEdited for typing but not for setText(), so filling the fields does not
    // write back to the node. QPlainTextEdit has only textChanged, which comes for both;
    // descriptionEdited() tells them apart by m_filling.
    connect(m_search, &QLineEdit::textEdited, this, &BookmarksManager::search);
    connect(m_title, &QLineEdit::textEdited, this, &BookmarksManager::bookmarkEdited);
    connect(m_address, &QLineEdit::textEdited, this, &BookmarksManager::bookmarkEdited);
    connect(m_keyword, &QLineEdit::textEdited, this, &BookmarksManager::bookmarkEdited);
    connect(m_description, &QPlainTextEdit::textChanged, this,
        &BookmarksManager::descriptionEdited);

    // A node removed elsewhere (another organiser, the menu) must not stay
    // in the edit box: its edits would reach a node outside the tree.
    connect(m_bookmarks, &Bookmarks::bookmarkRemoved, this, [this](BookmarkItem *item) {
        // The removed node may be a folder somewhere above the edited one, so ancestry is tested
        // and not just whether the two are the same node.
        if (m_selected && m_selected->isDescendantOf(item)) {
            m_selected = nullptr;
            updateEditBox(nullptr);
        }
    });

    m_importExportMenu = new QMenu(this);
    m_importExportMenu->addAction(tr("Import Bookmarks..."), this,
        &BookmarksManager::importBookmarks);
    m_importExportMenu->addAction(tr("Export Bookmarks..."), this,
        &BookmarksManager::exportBookmarks);
    // A push button does not take ownership of its menu; the dialog, as the menu's parent, frees
    // it.
    m_importExport->setMenu(m_importExportMenu);
}

void BookmarksManager::setupUI()
{
    auto *layout = new QGridLayout(this);

    m_importExport = new QPushButton(tr("Import and export"), this);
    m_importExport->setObjectName(QStringLiteral("bookmarks-manager-importexport"));
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("bookmarks-manager-search"));
    m_search->setPlaceholderText(tr("Search..."));
    m_search->setClearButtonEnabled(true);
    layout->addWidget(m_importExport, 0, 0);
    layout->addWidget(m_search, 0, 1);

    m_view = new BookmarksTreeView(this);
    m_view->setObjectName(QStringLiteral("bookmarks-tree"));
    layout->addWidget(m_view, 1, 0, 1, 2);

    m_editBox = new QGroupBox(this);
    m_editBox->setObjectName(QStringLiteral("bookmarks-manager-editbox"));
    m_form = new QFormLayout(m_editBox);
    m_title = new QLineEdit(m_editBox);
    m_address = new QLineEdit(m_editBox);
    m_keyword = new QLineEdit(m_editBox);
    m_description = new QPlainTextEdit(m_editBox);
    // Kept as members because updateEditBox() takes these rows out and puts them back at rows 1
    // and 2, between title and description. A new row above them would make those numbers wrong.
    m_addressLabel = new QLabel(tr("Address:"), m_editBox);
    m_keywordLabel = new QLabel(tr("Keyword:"), m_editBox);
    m_form->addRow(tr("Title:"), m_title);
    m_form->addRow(m_addressLabel, m_address);
    m_form->addRow(m_keywordLabel, m_keyword);
    m_form->addRow(tr("Description:"), m_description);
    layout->addWidget(m_editBox, 2, 0, 1, 2);
}

// A bookmarklet runs in the page it is clicked for: with the organiser in
// no window there is none, and another window's page is never it.
bool BookmarksManager::isBookmarklet(const BookmarkItem *item)
{
    return item && item->isUrl()
        && item->url().scheme().compare(QLatin1String("javascript"), Qt::CaseInsensitive) == 0;
}

// Hides QWidget::window(), which is not virtual. The qualified call below is needed, as a plain
// window() would call this method again without end.
BrowserWindow *BookmarksManager::window() const
{
    // Bookmarks open in the window the organiser is shown in: its tab may
    // have moved to another window since it was made. Else in the window it
    // was made for while it lives, else in the current one.
    if (auto *shownIn = qobject_cast<BrowserWindow *>(QWidget::window()))
        return shownIn;
    // The QPointer turns null when that window is destroyed, which leads on to the last fallback.
    if (m_window)
        return m_window;
    return Application::instance()->getWindow();
}

void BookmarksManager::search(const QString &string)
{
    m_view->search(string);
}

void BookmarksManager::openBookmark(BookmarkItem *item)
{
    // The context menu passes no item, which stands for the selected node.
    item = item ? item : m_selected;
    // Tests the real top-level window and not window(), whose fallbacks would supply a browser
    // window that the organiser is not shown in.
    if (isBookmarklet(item) && !qobject_cast<BrowserWindow *>(QWidget::window()))
        return;
    BookmarksUtils::openBookmark(window(), item);
}

void BookmarksManager::openBookmarkInNewTab(BookmarkItem *item)
{
    item = item ? item : m_selected;
    if (isBookmarklet(item) && !qobject_cast<BrowserWindow *>(QWidget::window()))
        return;
    BookmarksUtils::openBookmarkInNewTab(window(), item);
}

void BookmarksManager::openBookmarkInNewWindow(BookmarkItem *item)
{
    item = item ? item : m_selected;
    BookmarksUtils::openBookmarkInNewWindow(item);
}

void BookmarksManager::openBookmarkInNewPrivateWindow(BookmarkItem *item)
{
    item = item ? item : m_selected;
    BookmarksUtils::openBookmarkInNewPrivateWindow(item);
}

void BookmarksManager::bookmarksSelected(const QList<BookmarkItem *> &items)
{
    // With none or several nodes selected there is no single node to edit, so the box is emptied.
    // m_selected is set before the box is filled, so that both speak of the same node.
    m_selected = items.size() == 1 ? items.constFirst() : nullptr;
    updateEditBox(m_selected);
}

void BookmarksManager::updateEditBox(BookmarkItem *item)
{
    setUpdatesEnabled(false);
    // setPlainText() and clear() emit textChanged. Without this flag, merely selecting a node
    // would run bookmarkEdited() and report a change to the store.
    m_filling = true;

    bool editable = false;
    bool showUrl = false;
    if (item) {
        // Separators can be selected but stay read-only, as do nodes the store does not let be
        // modified.
        editable = (item->isUrl() || item->isFolder()) && m_bookmarks->canBeModified(item);
        showUrl = item->isUrl();
        m_title->setText(item->title());
        // The encoded form is shown because bookmarkEdited() reads the field back with
        // fromEncoded(): a space in a path appears as %20 and returns as the same address.
        m_address->setText(QString::fromUtf8(item->url().toEncoded(QUrl::FullyEncoded)));
        m_keyword->setText(item->keyword());
        m_description->setPlainText(item->description());
        // setText() leaves the cursor at the end, which would show the tail of a long title or
        // address.
        m_title->setCursorPosition(0);
        m_address->setCursorPosition(0);
        m_keyword->setCursorPosition(0);
        m_description->moveCursor(QTextCursor::Start);
    } else {
        m_title->clear();
        m_address->clear();
        m_keyword->clear();
        m_description->clear();
    }

    m_title->setReadOnly(!editable);
    m_address->setReadOnly(!editable);
    m_keyword->setReadOnly(!editable);
    m_description->setReadOnly(!editable);

    // The address and keyword rows belong to links only.
    const bool inForm = m_form->indexOf(m_address) >= 0;
    // Rows are moved only when the kind of node changes; going from one link to another leaves the
    // form alone, and a row is never inserted twice.
    if (showUrl && !inForm) {
        m_form->insertRow(1, m_addressLabel, m_address);
        m_form->insertRow(2, m_keywordLabel, m_keyword);
    } else if (!showUrl && inForm) {
        // takeRow() leaves the label and field alive, where removeRow() would delete them. They
        // remain children of the edit box and are hidden below, ready to be inserted again.
        m_form->takeRow(m_address);
        m_form->takeRow(m_keyword);
    }
    m_addressLabel->setVisible(showUrl);
    m_address->setVisible(showUrl);
    m_keywordLabel->setVisible(showUrl);
    m_keyword->setVisible(showUrl);

    m_filling = false;
    setUpdatesEnabled(true);
}

void BookmarksManager::bookmarkEdited()
{
    // Runs on each keystroke, so a half-typed address is stored too. The tree is asked first,
    // because an edit must not reach a node that has left it.
    if (!m_selected || !m_bookmarks->isInTree(m_selected) || !m_bookmarks->canBeModified(m_selected))
        return;
    m_selected->setTitle(m_title->text());
    if (m_selected->isUrl()) {
        m_selected->setUrl(QUrl::fromEncoded(m_address->text().toUtf8(), QUrl::TolerantMode));
        m_selected->setKeyword(m_keyword->text());
    }
    m_selected->setDescription(m_description->toPlainText());
    m_bookmarks->changeBookmark(m_selected);
}

void BookmarksManager::descriptionEdited()
{
    if (!m_filling)
        bookmarkEdited();
}

QMenu *BookmarksManager::createContextMenu()
{
    auto *menu = new QMenu(this);
    // The lambdas pass no item, so the node opened is the one in m_selected when the entry is
    // triggered.
    QAction *inTab = menu->addAction(tr("Open in new tab"), this, [this]() {
        openBookmarkInNewTab();
    });
    QAction *inWindow = menu->addAction(Application::getAppIcon(QStringLiteral("new-window"),
                                            QStringLiteral("other"), QStringLiteral(".png")),
        tr("Open in new window"), this, [this]() { openBookmarkInNewWindow(); });
    QAction *inPrivate = menu->addAction(tr("Open in new private window"), this, [this]() {
        openBookmarkInNewPrivateWindow();
    });
    menu->addSeparator();
    menu->addAction(tr("New Bookmark"), this, &BookmarksManager::addBookmark);
    menu->addAction(tr("New Folder"), this, &BookmarksManager::addFolder);
    menu->addAction(tr("New Separator"), this, &BookmarksManager::addSeparator);
    menu->addSeparator();
    QAction *remove = menu->addAction(tr("Delete"), this, &BookmarksManager::deleteBookmarks);

    // One modifiable node is enough to enable Delete: with three nodes selected and two of them
    // locked, deleteBookmarks() skips those two.
    bool canDelete = false;
    for (BookmarkItem *item : m_view->selectedBookmarks())
        canDelete = canDelete || m_bookmarks->canBeModified(item);
    remove->setEnabled(canDelete);

    // m_selected is null for a multiple selection, so the open entries are then disabled.
    const bool canOpen = m_selected && m_selected->isUrl();
    inTab->setEnabled(canOpen);
    inWindow->setEnabled(canOpen);
    inPrivate->setEnabled(canOpen);
    return menu;
}

void BookmarksManager::showContextMenu(const QPoint &pos)
{
    QMenu *menu = createContextMenu();
    // A new menu is built for each request and is a child of the dialog; without this attribute
    // they would pile up until the dialog closes. exec() expects pos in global coordinates.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->exec(pos);
}

void BookmarksManager::addNode(BookmarkItem *item)
{
    // A selected folder receives the new node itself; any other node passes it to its own folder,
    // unless that is the root. For a link at row 5 of a folder, the new node goes to row 0 of that
    // folder.
    BookmarkItem *target = m_bookmarks->unsortedFolder();
    if (m_selected && m_selected->isFolder())
        target = m_selected;
    else if (m_selected && m_selected->parent() && m_selected->parent() != m_bookmarks->rootItem())
        target = m_selected->parent();

    // The node must be in the tree before the view can select it, and the title must be in the
    // edit box before selectAll() can mark it for typing over.
    m_bookmarks->insertBookmark(target, 0, item);
    m_view->selectBookmark(item);
    m_view->ensureBookmarkVisible(item);

    // A separator has no editable title, so the focus stays where it is.
    if (!item->isSeparator()) {
        m_title->setFocus(Qt::OtherFocusReason);
        m_title->selectAll();
    }
}

void BookmarksManager::addBookmark()
{
    auto *item = new BookmarkItem(BookmarkItem::Url);
    item->setTitle(tr("New Bookmark"));
    item->setUrl(QUrl(QStringLiteral("https://")));
    addNode(item);
}

void BookmarksManager::addFolder()
{
    auto *item = new BookmarkItem(BookmarkItem::Folder);
    item->setTitle(tr("New Folder"));
    addNode(item);
}

void BookmarksManager::addSeparator()
{
    addNode(new BookmarkItem(BookmarkItem::Separator));
}

void BookmarksManager::deleteBookmarks()
{
    // A copy is taken first, because removing nodes changes the view's selection while the loop
    // runs.
    const QList<BookmarkItem *> selected = m_view->selectedBookmarks();
    for (BookmarkItem *item : selected) {
        if (!m_bookmarks->canBeModified(item))
            continue;
        // A node whose folder is selected too leaves the tree with that
        // folder; removing it again would remove it twice.
        bool insideSelected = false;
        // With folder F and its link A both selected, A is skipped and leaves with F. If F cannot
        // be modified it stays, so A is then removed on its own.
        for (BookmarkItem *other : selected) {
            if (other != item && other->isFolder() && item->isDescendantOf(other)
                && m_bookmarks->canBeModified(other)) {
                insideSelected = true;
                break;
            }
        }
        if (!insideSelected && m_bookmarks->isInTree(item))
            m_bookmarks->removeBookmark(item);
    }
}

void BookmarksManager::importBookmarks()
{
    auto *dialog = new BookmarksImportDialog(this);
    // open() returns at once; the dialog is modal to its window while the event loop goes on.
    dialog->open();
}

void BookmarksManager::exportBookmarks()
{
    auto *dialog = new BookmarksExportDialog(this);
    dialog->open();
}

// Key events arrive here when the focused child has not accepted them, so Delete in an editable
// field changes the text and no bookmark.
void BookmarksManager::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete)
        deleteBookmarks();
    // Not the dialog's handling: Escape must not close an organiser that
    // lives in a tab.
    QWidget::keyPressEvent(event);
}

void BookmarksManager::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The first show sets the title column's share of the header: a width of 665 gives 350 pixels.
    // Later shows keep the width the user has chosen.
    if (m_adjustHeader) {
        m_adjustHeader = false;
        m_view->header()->resizeSection(0, int(m_view->header()->width() / 1.9));
    }
}

} // namespace Kv
