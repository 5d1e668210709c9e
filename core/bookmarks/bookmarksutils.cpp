#include "bookmarks/bookmarksutils.h"

#include "app/application.h"
#include "bookmarks/bookmarkitem.h"
#include "bookmarks/bookmarks.h"
#include "bookmarks/bookmarksfoldersbutton.h"
#include "utils/iconprovider.h"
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

QDialogButtonBox *addButtonBox(QDialog *dialog, QLayout *layout)
{
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal,
                                     dialog);
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(box);
    return box;
}

// Runs a dialog modally; false when it was rejected or destroyed meanwhile
// (its parent window closed, say).
bool execDialog(QPointer<QDialog> dialog)
{
    const int result = dialog->exec();
    return dialog && result == QDialog::Accepted;
}

} // namespace

bool BookmarksUtils::addBookmarkDialog(QWidget *parent, const QUrl &url, const QString &title,
                                       BookmarkItem *folder)
{
    if (url.isEmpty() || title.isEmpty())
        return false;

    auto *dialog = new QDialog(parent);
    std::unique_ptr<QDialog, void (*)(QDialog *)> guard(dialog, [](QDialog *d) { delete d; });
    dialog->setObjectName(QStringLiteral("bookmarks-add-dialog"));
    dialog->setWindowIcon(IconProvider::iconForUrl(url, false));
    dialog->setWindowTitle(Bookmarks::tr("Add New Bookmark"));
    dialog->resize(360, 360);

    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(Bookmarks::tr("Choose name and location of this bookmark."), dialog));
    auto *edit = new QLineEdit(title, dialog);
    edit->setCursorPosition(0);
    layout->addWidget(edit);
    auto *folderButton = new BookmarksFoldersButton(dialog, folder);
    layout->addWidget(folderButton);
    addButtonBox(dialog, layout);

    QPointer<QDialog> alive(dialog);
    if (!execDialog(alive)) {
        if (!alive)
            guard.release();
        return false;
    }
    if (edit->text().isEmpty())
        return false;

    auto *bookmark = new BookmarkItem(BookmarkItem::Url);
    bookmark->setTitle(edit->text());
    bookmark->setUrl(url);
    Application::instance()->bookmarks()->addBookmark(folderButton->selectedFolder(), bookmark);
    return true;
}

bool BookmarksUtils::bookmarkAllTabsDialog(QWidget *parent, TabWidget *tabWidget, BookmarkItem *folder)
{
    if (!tabWidget)
        return false;
    QPointer<TabWidget> tabs(tabWidget);

    auto *dialog = new QDialog(parent);
    std::unique_ptr<QDialog, void (*)(QDialog *)> guard(dialog, [](QDialog *d) { delete d; });
    dialog->setObjectName(QStringLiteral("bookmarks-alltabs-dialog"));
    dialog->setWindowTitle(Bookmarks::tr("Bookmark All Tabs"));
    dialog->resize(360, 360);

    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(Bookmarks::tr("Choose folder for bookmarks:"), dialog));
    auto *folderButton = new BookmarksFoldersButton(dialog, folder);
    layout->addWidget(folderButton);
    addButtonBox(dialog, layout);

    QPointer<QDialog> alive(dialog);
    if (!execDialog(alive)) {
        if (!alive)
            guard.release();
        return false;
    }
    if (!tabs)
        return false;

    Bookmarks *bookmarks = Application::instance()->bookmarks();
    for (WebTab *tab : tabs->allTabs(false)) {
        if (tab->url().isEmpty())
            continue;
        auto *bookmark = new BookmarkItem(BookmarkItem::Url);
        bookmark->setTitle(tab->title());
        bookmark->setUrl(tab->url());
        bookmarks->addBookmark(folderButton->selectedFolder(), bookmark);
    }
    return true;
}

bool BookmarksUtils::editBookmarkDialog(QWidget *parent, BookmarkItem *item)
{
    if (!item)
        return false;

    auto *dialog = new QDialog(parent);
    std::unique_ptr<QDialog, void (*)(QDialog *)> guard(dialog, [](QDialog *d) { delete d; });
    dialog->setObjectName(QStringLiteral("bookmarks-edit-dialog"));
    dialog->setWindowIcon(item->icon());
    dialog->setWindowTitle(Bookmarks::tr("Edit Bookmark"));

    auto *layout = new QFormLayout(dialog);
    auto *title = new QLineEdit(item->title(), dialog);
    layout->addRow(Bookmarks::tr("Title:"), title);
    QLineEdit *address = nullptr;
    QLineEdit *keyword = nullptr;
    if (!item->isFolder()) {
        address = new QLineEdit(item->urlString(), dialog);
        layout->addRow(Bookmarks::tr("Address:"), address);
        keyword = new QLineEdit(item->keyword(), dialog);
        layout->addRow(Bookmarks::tr("Keyword:"), keyword);
    }
    auto *description = new QPlainTextEdit(item->description(), dialog);
    layout->addRow(Bookmarks::tr("Description:"), description);
    addButtonBox(dialog, layout);

    QPointer<QDialog> alive(dialog);
    if (!execDialog(alive)) {
        if (!alive)
            guard.release();
        return false;
    }

    item->setTitle(title->text());
    if (address) {
        item->setUrl(QUrl::fromEncoded(address->text().toUtf8()));
        item->setKeyword(keyword->text());
    }
    item->setDescription(description->toPlainText());
    return true;
}

void BookmarksUtils::openBookmark(BrowserWindow *window, BookmarkItem *item)
{
    if (!window || !item)
        return;
    if (item->isFolder()) {
        openFolderInTabs(window, item);
    } else if (item->isUrl()) {
        item->updateVisitCount();
        window->loadUrl(item->url());
    }
}

void BookmarksUtils::openBookmarkInNewTab(BrowserWindow *window, BookmarkItem *item)
{
    if (!window || !item)
        return;
    if (item->isFolder()) {
        openFolderInTabs(window, item);
    } else if (item->isUrl()) {
        item->updateVisitCount();
        window->loadUrlInNewTab(item->url());
    }
}

void BookmarksUtils::openBookmarkInNewWindow(BookmarkItem *item)
{
    if (!item || !item->isUrl())
        return;
    item->updateVisitCount();
    Application::instance()->createWindow(Application::NewWindow, item->url());
}

void BookmarksUtils::openBookmarkInNewPrivateWindow(BookmarkItem *item)
{
    if (!item || !item->isUrl())
        return;
    // The address becomes a command-line argument of the new process: only a
    // real address may go there, never text that could pass for an option.
    const QUrl url = item->url();
    if (!url.isValid() || url.isRelative())
        return;
    item->updateVisitCount();
    Application::instance()->startPrivateBrowsing(url);
}

bool BookmarksUtils::folderNeedsConfirmation(const BookmarkItem *folder)
{
    if (folder->children().count() > 10)
        return true;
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

    QPointer<BrowserWindow> alive(window);
    if (folderNeedsConfirmation(folder)) {
        const auto answer = QMessageBox::warning(
            window, Bookmarks::tr("Confirmation"),
            Bookmarks::tr("Are you sure you want to open all bookmarks from '%1' folder in tabs?")
                .arg(folder->title()),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
        if (answer != QMessageBox::Yes || !alive)
            return;
    }

    // The list is copied: a nested question lets the tree change meanwhile.
    const QList<BookmarkItem *> children = folder->children();
    for (BookmarkItem *child : children) {
        if (!alive)
            return;
        if (child->isUrl())
            openBookmarkInNewTab(window, child);
        else if (child->isFolder())
            openFolderInTabs(window, child);
    }
}

} // namespace Kv
