/*
 * Keeps the button's text and icon in step with the chosen folder. The constructor settles on a
 * starting folder, and later choices arrive from the menu's folderSelected signal.
 */
#include "bookmarks/bookmarksfoldersbutton.h"

#include "app/application.h"
#include "bookmarks/bookmarkitem.h"
#include "bookmarks/bookmarks.h"
#include "bookmarks/bookmarksfoldersmenu.h"
#include "utils/plaintext.h"

namespace Kv {

BookmarksFoldersButton::BookmarksFoldersButton(QWidget *parent, BookmarkItem *folder)
    : QPushButton(parent)
    , m_menu(new BookmarksFoldersMenu(this))
{
    setObjectName(QStringLiteral("bookmarks-folders-button"));
    Bookmarks *bookmarks = Application::instance()->bookmarks();
    // Only a folder still in the tree can receive bookmarks.
    if (!folder || !folder->isFolder() || !bookmarks->isInTree(folder))
        folder = bookmarks->lastUsedFolder();
    setMenu(m_menu);
    setSelectedFolder(folder);
    connect(m_menu, &BookmarksFoldersMenu::folderSelected, this,
            &BookmarksFoldersButton::setSelectedFolder);
}

void BookmarksFoldersButton::setSelectedFolder(BookmarkItem *folder)
{
    // Null leaves the previous choice in place.
    if (!folder)
        return;
    m_selectedFolder = folder;
    setText(PlainText::menuText(folder->title()));
    setIcon(folder->icon());
    // sender() is null in a direct call such as the constructor's, so the starting folder is set
    // without a signal.
    if (sender())
        emit selectedFolderChanged(folder);
}

} // namespace Kv
