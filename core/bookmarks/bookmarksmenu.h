#pragma once

#include "kelvracore_export.h"

#include <QMenu>
#include <QPointer>

namespace Kv {

class BookmarkItem;
class BrowserWindow;

// The "Bookmarks" menu of a main menu: bookmark this page, bookmark all
// tabs, organise the bookmarks, then the tree of the store (tool-bar folder,
// the menu folder's entries, unsorted folder). It follows the store but
// rebuilds only when it is next opened.
class KELVRA_CORE_EXPORT BookmarksMenu : public QMenu
{
    Q_OBJECT

public:
    explicit BookmarksMenu(QWidget *parent = nullptr);

    void setMainWindow(BrowserWindow *window);

private Q_SLOTS:
    void bookmarkPage();
    void bookmarkAllTabs();
    void showBookmarksManager();
    void bookmarksChanged();
    void aboutToShow();
    void menuAboutToShow();
    void bookmarkActivated();

private:
    void refresh();
    void addItem(QMenu *menu, BookmarkItem *item);

    // The fixed entries before the tree part.
    static constexpr int s_fixedActions = 4;

    QPointer<BrowserWindow> m_window;
    bool m_changed = true;
};

} // namespace Kv
