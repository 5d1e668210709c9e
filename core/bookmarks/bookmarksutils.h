#pragma once

#include "kelvracore_export.h"

#include <QString>
#include <QUrl>

class QWidget;

namespace Kv {

class BookmarkItem;
class BrowserWindow;
class TabWidget;

// What every place that adds, edits or opens bookmarks shares: the window,
// the Bookmarks menu, the bookmarks bar and the organiser. Opening a link
// counts a visit on its bookmark (in memory; it reaches the file with the
// next save).
class KELVRA_CORE_EXPORT BookmarksUtils
{
public:
    // "Add New Bookmark": true when a bookmark was added. Nothing is shown
    // for an empty address or title. A null folder proposes the folder of
    // the latest bookmark.
    static bool addBookmarkDialog(QWidget *parent, const QUrl &url, const QString &title,
                                  BookmarkItem *folder = nullptr);
    // One bookmark per normal tab of the tab space, into one chosen folder.
    static bool bookmarkAllTabsDialog(QWidget *parent, TabWidget *tabWidget,
                                      BookmarkItem *folder = nullptr);
    // Edits the node's fields; the caller announces the change to the store.
    static bool editBookmarkDialog(QWidget *parent, BookmarkItem *item);

    static void openBookmark(BrowserWindow *window, BookmarkItem *item);
    static void openBookmarkInNewTab(BrowserWindow *window, BookmarkItem *item);
    static void openBookmarkInNewWindow(BookmarkItem *item);
    // Only a valid, absolute address goes to the new process.
    static void openBookmarkInNewPrivateWindow(BookmarkItem *item);
    // Every link of the folder in new tabs, asking first when the folder is
    // large or holds sub-folders.
    static void openFolderInTabs(BrowserWindow *window, BookmarkItem *folder);
    // Whether opening the folder in tabs asks first.
    static bool folderNeedsConfirmation(const BookmarkItem *folder);
};

} // namespace Kv
