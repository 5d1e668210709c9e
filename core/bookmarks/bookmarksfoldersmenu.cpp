/*
 * Builds nested submenus from the three fixed folders down and reports the chosen folder through
 * folderSelected. Each "Choose" action carries its folder, so one slot serves them all.
 */
#include "bookmarks/bookmarksfoldersmenu.h"

#include "app/application.h"
#include "bookmarks/bookmarkitem.h"
#include "bookmarks/bookmarks.h"
#include "utils/plaintext.h"

namespace Kv {

BookmarksFoldersMenu::BookmarksFoldersMenu(QWidget *parent)
    : QMenu(parent)
{
    setObjectName(QStringLiteral("bookmarks-folders-menu"));
    Bookmarks *bookmarks = Application::instance()->bookmarks();
    for (BookmarkItem *folder :
         { bookmarks->toolbarFolder(), bookmarks->menuFolder(), bookmarks->unsortedFolder() }) {
        QMenu *menu = addMenu(folder->icon(), PlainText::menuText(folder->title()));
        createMenu(menu, folder);
    }
}

// Adds the choice for the folder itself, then calls itself for each sub-folder; a folder without
// sub-folders ends the recursion.
void BookmarksFoldersMenu::createMenu(QMenu *menu, BookmarkItem *folder)
{
    QAction *choose = menu->addAction(tr("Choose %1").arg(PlainText::menuText(folder->title())));
    // Stored as void pointer, so folderChoosed must read it back as exactly that type before
    // casting.
    choose->setData(QVariant::fromValue<void *>(folder));
    connect(choose, &QAction::triggered, this, &BookmarksFoldersMenu::folderChoosed);
    menu->addSeparator();

    for (BookmarkItem *child : folder->children()) {
        if (child->isFolder())
            createMenu(menu->addMenu(child->icon(), PlainText::menuText(child->title())), child);
    }
}

void BookmarksFoldersMenu::folderChoosed()
{
    if (auto *action = qobject_cast<QAction *>(sender()))
        emit folderSelected(static_cast<BookmarkItem *>(action->data().value<void *>()));
}

} // namespace Kv
