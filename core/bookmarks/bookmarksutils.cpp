/*
 * Builds and runs the modal dialogs that add and edit bookmarks, and opens links and folders in
 * tabs, windows or a private process. A dialog is filled first, run through execDialog(), and its
 * fields are read only after it was accepted. New bookmarks go through the store's addBookmark(),
 * while an edit writes straight into the node. Opening in a given window passes through
 * openInWindow(), which hands folders to openFolderInTabs(); that one sends links back the same
 * way and calls itself for sub-folders. Dialogs run a nested event loop, so QPointers tell
 * afterwards whether a window or tab widget still exists.
 */
#include "bookmarks/bookmarksutils.h"

#include "app/application.h"
#include "bookmarks/bookmarkitem.h"
#include "bookmarks/bookmarks.h"
#include "bookmarks/bookmarksfoldersbutton.h"
#include "utils/iconprovider.h"
#include "utils/plaintext.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/tabwidget.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

namespace Kv {

namespace {

// At the bottom of the dialog. In a vertical layout, the room the fields
// leave goes above the buttons: a label given it stood in the middle of a
// tall empty band.
QDialogButtonBox *addButtonBox(QDialog *dialog, QLayout *layout)
{
    // The edit dialog's form layout fails this cast and gets no stretch.
    if (auto *column = qobject_cast<QVBoxLayout *>(layout))
        column->addStretch();
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal,
                                     dialog);
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(box);
    return box;
}

// A dialog of the bookmarks, owned by the call that shows it.
std::unique_ptr<QDialog> newDialog(QWidget *parent, const QString &objectName, const QString &title)
{
    auto dialog = std::make_unique<QDialog>(parent);
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    return dialog;
}

// Runs a dialog modally; false when it was rejected or destroyed meanwhile
// (its parent window closed, say), in which case it is no longer owned.
bool execDialog(std::unique_ptr<QDialog> &dialog)
{
    // Qt deletes a dialog together with its parent, which can happen inside exec(). The QPointer
    // turns null then, and release() makes the unique_ptr forget the dead pointer instead of
    // deleting it a second time. After a false return callers must not touch the dialog's widgets,
    // as they may be gone too.
    QPointer<QDialog> alive(dialog.get());
    const int result = dialog->exec();
    if (!alive) {
        dialog.release();
        return false;
    }
    return result == QDialog::Accepted;
}

// A link bookmark at the end of the folder.
void addUrlBookmark(BookmarkItem *folder, const QString &title, const QUrl &url)
{
    auto *bookmark = new BookmarkItem(BookmarkItem::Url);
    bookmark->setTitle(title);
    bookmark->setUrl(url);
    Application::instance()->bookmarks()->addBookmark(folder, bookmark);
}

// A folder in tabs; a link in the current tab or a new one, counting the visit.
// Visits in a private window leave no trace in the bookmarks file.
void countVisit(BookmarkItem *item)
{
    const Application *app = Application::instance();
    // Without an Application object there is no private mode to ask about, and the visit counts.
    if (!app || !app->privateBrowsing())
        item->updateVisitCount();
}

// Common path of openBookmark() and openBookmarkInNewTab(). For a folder newTab has no effect,
// since its links go to new tabs either way; a node that is neither folder nor link, such as a
// separator, does nothing.
void openInWindow(BrowserWindow *window, BookmarkItem *item, bool newTab)
{
    if (!window || !item)
        return;
    if (item->isFolder()) {
        BookmarksUtils::openFolderInTabs(window, item);
    } else if (item->isUrl()) {
        countVisit(item);
        if (newTab)
            window->loadUrlInNewTab(item->url());
        else
            window->loadUrl(item->url());
    }
}

} // namespace

bool BookmarksUtils::addBookmarkDialog(QWidget *parent, const QUrl &url, const QString &title,
                                       BookmarkItem *folder)
{
    if (url.isEmpty() || title.isEmpty())
        return false;

    std::unique_ptr<QDialog> dialog = newDialog(
        parent, QStringLiteral("bookmarks-add-dialog"), Bookmarks::tr("Add New Bookmark"));
    dialog->setWindowIcon(IconProvider::iconForUrl(url, false));
    dialog->resize(360, 360);

    auto *layout = new QVBoxLayout(dialog.get());
    layout->addWidget(
        new QLabel(Bookmarks::tr("Choose name and location of this bookmark."), dialog.get()));
    auto *edit = new QLineEdit(title, dialog.get());
    // A title longer than the field then shows its beginning rather than its end.
    edit->setCursorPosition(0);
    layout->addWidget(edit);
    auto *folderButton = new BookmarksFoldersButton(dialog.get(), folder);
    layout->addWidget(folderButton);
    addButtonBox(dialog.get(), layout);

    if (!execDialog(dialog))
        return false;
    // Accepting with a cleared title adds nothing and reports false, just like Cancel.
    if (edit->text().isEmpty())
        return false;

    // The folder button belongs to the dialog, which the unique_ptr keeps alive until this
    // function returns, so its choice can still be read here.
    addUrlBookmark(folderButton->selectedFolder(), edit->text(), url);
    return true;
}

bool BookmarksUtils::bookmarkAllTabsDialog(QWidget *parent, TabWidget *tabWidget, BookmarkItem *folder)
{
    if (!tabWidget)
        return false;
    // The tab widget is not part of the dialog and may be destroyed while it runs; the raw pointer
    // would not show that.
    QPointer<TabWidget> tabs(tabWidget);

    std::unique_ptr<QDialog> dialog = newDialog(
        parent, QStringLiteral("bookmarks-alltabs-dialog"), Bookmarks::tr("Bookmark All Tabs"));
    dialog->resize(360, 360);

    auto *layout = new QVBoxLayout(dialog.get());
    layout->addWidget(new QLabel(Bookmarks::tr("Choose folder for bookmarks:"), dialog.get()));
    auto *folderButton = new BookmarksFoldersButton(dialog.get(), folder);
    layout->addWidget(folderButton);
    addButtonBox(dialog.get(), layout);

    if (!execDialog(dialog))
        return false;
    if (!tabs)
        return false;

    // The tabs are listed after the dialog closes, so the bookmarks match what is open at that
    // moment. Tabs without an address are skipped, and the result is true even if that leaves
    // none.
    for (WebTab *tab : tabs->allTabs(false)) {
        if (!tab->url().isEmpty())
            addUrlBookmark(folderButton->selectedFolder(), tab->shownTitle(), tab->url());
    }
    return true;
}

bool BookmarksUtils::editBookmarkDialog(QWidget *parent, BookmarkItem *item)
{
    if (!item)
        return false;

    std::unique_ptr<QDialog> dialog = newDialog(
        parent, QStringLiteral("bookmarks-edit-dialog"), Bookmarks::tr("Edit Bookmark"));
    dialog->setWindowIcon(item->icon());

    auto *layout = new QFormLayout(dialog.get());
    auto *title = new QLineEdit(item->title(), dialog.get());
    layout->addRow(Bookmarks::tr("Title:"), title);
    QLineEdit *address = nullptr;
    QLineEdit *keyword = nullptr;
    // A folder has neither address nor keyword. Both pointers are set together or stay null
    // together, so testing address alone is enough when the fields are written back.
    if (!item->isFolder()) {
        address = new QLineEdit(item->urlString(), dialog.get());
        layout->addRow(Bookmarks::tr("Address:"), address);
        keyword = new QLineEdit(item->keyword(), dialog.get());
        layout->addRow(Bookmarks::tr("Keyword:"), keyword);
    }
    auto *description = new QPlainTextEdit(item->description(), dialog.get());
    layout->addRow(Bookmarks::tr("Description:"), description);
    addButtonBox(dialog.get(), layout);

    if (!execDialog(dialog))
        return false;

    item->setTitle(title->text());
    if (address) {
        // The text is taken as an encoded address: "a%20b" means an escaped space, not a literal
        // percent sign.
        item->setUrl(QUrl::fromEncoded(address->text().toUtf8()));
        item->setKeyword(keyword->text());
    }
    item->setDescription(description->toPlainText());
    return true;
}

void BookmarksUtils::openBookmark(BrowserWindow *window, BookmarkItem *item)
{
    openInWindow(window, item, false);
}

void BookmarksUtils::openBookmarkInNewTab(BrowserWindow *window, BookmarkItem *item)
{
    openInWindow(window, item, true);
}

void BookmarksUtils::openBookmarkInNewWindow(BookmarkItem *item)
{
    // Folders are ignored here, unlike in openInWindow(), which opens them in tabs.
    if (!item || !item->isUrl())
        return;
    countVisit(item);
    Application::instance()->createWindow(Application::NewWindow, item->url());
}

void BookmarksUtils::openBookmarkInNewPrivateWindow(BookmarkItem *item)
{
    if (!item || !item->isUrl())
        return;
    // The address becomes a command-line argument of the new process: only a
    // real address may go there, never text that could pass for an option.
    const QUrl url = item->url();
    // A relative address is one without a scheme. Text like "--name" can parse as a valid URL, so
    // isValid() alone would let it through; having no scheme, it stops here.
    if (!url.isValid() || url.isRelative())
        return;
    item->updateVisitCount();
    Application::instance()->startPrivateBrowsing(url);
}

bool BookmarksUtils::folderNeedsConfirmation(const BookmarkItem *folder)
{
    // Counts direct children of any kind, separators included: 10 open without a question, 11 ask.
    // The folder must not be null.
    if (folder->children().count() > 10)
        return true;
    // A single sub-folder is enough to ask, because its own links open as well and the count above
    // does not include them.
    for (const BookmarkItem *child : folder->children()) {
        if (child->isFolder())
            return true;
    }
    return false;
}

void BookmarksUtils::openFolderInTabs(BrowserWindow *window, BookmarkItem *folder)
{
    if (!window || !folder || !folder->isFolder())
        return;

    // The window can close while a question is shown, here or in a nested call, so this is checked
    // after the question and again before each child.
    QPointer<BrowserWindow> alive(window);
    if (folderNeedsConfirmation(folder)) {
        const auto answer = QMessageBox::warning(
            window, Bookmarks::tr("Confirmation"),
            PlainText::toRichText(
                Bookmarks::tr("Are you sure you want to open all bookmarks from '%1' folder in "
                              "tabs?")
                    .arg(folder->title())),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
        // Any answer but Yes stops this folder only. When it is a sub-folder, the calling loop
        // goes on with the next child.
        if (answer != QMessageBox::Yes || !alive)
            return;
    }

    // The list is copied: a nested question lets the tree change meanwhile.
    const QList<BookmarkItem *> children = folder->children();
    for (BookmarkItem *child : children) {
        if (!alive)
            return;
        // Links open in list order, and a sub-folder is opened completely before the next child.
        // Each sub-folder is judged by folderNeedsConfirmation() anew and may ask its own
        // question. Separators are passed over.
        if (child->isUrl())
            openBookmarkInNewTab(window, child);
        else if (child->isFolder())
            openFolderInTabs(window, child);
    }
}

} // namespace Kv
