#pragma once

#include "kelvracore_export.h"

#include <functional>

class QAction;
class QMenu;

namespace Kv {

class BookmarkItem;

// The entries of menus built from the bookmark tree, shared by the Bookmarks
// menu and the folder buttons of the bookmarks bar. Every entry carries its
// node as a void pointer in the action's data; site icons are filled in only
// when a menu is first shown.
namespace BookmarksMenuItems {

using ConnectUrl = std::function<void(QAction *)>;
using ConnectMenu = std::function<void(QMenu *)>;

KELVRA_CORE_EXPORT BookmarkItem *item(const QAction *action);

// A link entry (title elided to 250 px); connectUrl hooks up its trigger.
KELVRA_CORE_EXPORT QAction *addUrl(QMenu *menu, BookmarkItem *bookmark, const ConnectUrl &connectUrl);
// A folder submenu, filled with the folder's contents when it is first shown.
KELVRA_CORE_EXPORT QMenu *addFolder(QMenu *menu, BookmarkItem *folder, const ConnectUrl &connectUrl,
                                    const ConnectMenu &connectMenu);
// The children of folder; a disabled "Empty" entry when there are none.
KELVRA_CORE_EXPORT void addFolderContents(QMenu *menu, BookmarkItem *folder,
                                          const ConnectUrl &connectUrl,
                                          const ConnectMenu &connectMenu);
// Gives the link entries of menu that have no icon yet their site icon.
KELVRA_CORE_EXPORT void loadIcons(QMenu *menu);

} // namespace BookmarksMenuItems
} // namespace Kv
