/*
 * Builds a menu of fixed commands followed by the bookmark tree, and keeps the tree part current
 * lazily. Signals from the store only set m_changed; the next aboutToShow rebuilds the tree part
 * through refresh() and then fills in the missing icons. Entries and submenus come from
 * BookmarksMenuItems, and their triggers lead back to bookmarkActivated(). The commands and links
 * act on the window given to setMainWindow() and do nothing without one.
 */
#include "bookmarks/bookmarksmenu.h"

#include "app/application.h"
#include "bookmarks/bookmarkitem.h"
#include "bookmarks/bookmarks.h"
#include "bookmarks/bookmarksmenuitems.h"
#include "bookmarks/bookmarksutils.h"
#include "window/browserwindow.h"
#include "window/tabwidget.h"

namespace Kv {

BookmarksMenu::BookmarksMenu(QWidget *parent)
    : QMenu(parent)
{
    setObjectName(QStringLiteral("bookmarks-menu"));
    setTitle(tr("&Bookmarks"));

    addAction(Application::getAppIcon(QStringLiteral("add-bookmark"), QStringLiteral("other")),
              tr("Bookmark &This Page"), this, &BookmarksMenu::bookmarkPage,
              QKeySequence(QStringLiteral("Ctrl+D")));
    addAction(tr("Bookmark &All Tabs"), this, &BookmarksMenu::bookmarkAllTabs);
    addAction(Application::getAppIcon(QStringLiteral("bookmarks"), QStringLiteral("other")),
              tr("Organize &Bookmarks"), this, &BookmarksMenu::showBookmarksManager,
              QKeySequence(QStringLiteral("Ctrl+Shift+D")));
    // The separator is the fourth fixed action, matching s_fixedActions. If a fourth command were
    // added above without raising that constant, refresh() would remove this separator, then at
    // index 4.
    addSeparator();

    // Without the application (in some tests) there is no store to show.
    Application *app = Application::instance();
    // Leaving before the connections also keeps refresh() from running, which uses the application
    // unchecked.
    if (!app)
        return;
    Bookmarks *bookmarks = app->bookmarks();
    connect(bookmarks, &Bookmarks::bookmarkAdded, this, &BookmarksMenu::bookmarksChanged);
    connect(bookmarks, &Bookmarks::bookmarkRemoved, this, &BookmarksMenu::bookmarksChanged);
    connect(bookmarks, &Bookmarks::bookmarkChanged, this, &BookmarksMenu::bookmarksChanged);
    // A pending rebuild runs before the icons of the top level are filled in.
    connect(this, &QMenu::aboutToShow, this, &BookmarksMenu::aboutToShow);
    connect(this, &QMenu::aboutToShow, this, &BookmarksMenu::menuAboutToShow);
}

void BookmarksMenu::setMainWindow(BrowserWindow *window)
{
    m_window = window;
}

void BookmarksMenu::bookmarkPage()
{
    if (m_window)
        m_window->bookmarkPage();
}

void BookmarksMenu::bookmarkAllTabs()
{
    if (m_window)
        BookmarksUtils::bookmarkAllTabsDialog(m_window, m_window->tabWidget());
}

void BookmarksMenu::showBookmarksManager()
{
    if (m_window && m_window->tabWidget())
        m_window->tabWidget()->openBookmarksDialog();
}

void BookmarksMenu::bookmarksChanged()
{
    // Only a flag, so that a long run of changes, such as an import, costs one rebuild. It starts
    // out true, which fills the menu on its first opening.
    m_changed = true;
}

// Hides the QMenu signal of the same name, which is why the connections spell out
// &QMenu::aboutToShow.
void BookmarksMenu::aboutToShow()
{
    if (m_changed) {
        refresh();
        m_changed = false;
    }
}

void BookmarksMenu::menuAboutToShow()
{
    // The sender is this menu or one of its submenus. In a direct call there is no sender, and
    // loadIcons() returns on null.
    BookmarksMenuItems::loadIcons(qobject_cast<QMenu *>(sender()));
}

void BookmarksMenu::bookmarkActivated()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (action && m_window)
        BookmarksUtils::openBookmark(m_window, BookmarksMenuItems::item(action));
}

void BookmarksMenu::addItem(QMenu *menu, BookmarkItem *item)
{
    // Both lambdas are copied into the submenus' handlers and run long after addItem() has
    // returned, so they may capture this but no local by reference.
    const auto connectUrl = [this](QAction *action) {
        connect(action, &QAction::triggered, this, &BookmarksMenu::bookmarkActivated);
    };
    const auto connectMenu = [this](QMenu *submenu) {
        connect(submenu, &QMenu::aboutToShow, this, &BookmarksMenu::menuAboutToShow);
    };
    if (item->isUrl())
        BookmarksMenuItems::addUrl(menu, item, connectUrl);
    else if (item->isFolder())
        BookmarksMenuItems::addFolder(menu, item, connectUrl, connectMenu);
    else if (item->isSeparator())
        menu->addSeparator();
}

void BookmarksMenu::refresh()
{
    // The list shrinks with each removal, so the index stays the same: with 9 actions, the one at
    // index 4 is removed five times.
    while (actions().count() > s_fixedActions) {
        QAction *action = actions().at(s_fixedActions);
        removeAction(action);
        // Submenus and entries are children of this menu; they go now rather
        // than piling up with every rebuild.
        if (QMenu *submenu = action->menu())
            submenu->deleteLater();
        else if (action->parent() == this)
            action->deleteLater();
    }

    Bookmarks *bookmarks = Application::instance()->bookmarks();
    addItem(this, bookmarks->toolbarFolder());
    addSeparator();
    // The menu folder's children are listed directly at the top level, while the other two folders
    // become submenus.
    for (BookmarkItem *child : bookmarks->menuFolder()->children())
        addItem(this, child);
    addSeparator();
    addItem(this, bookmarks->unsortedFolder());
}

} // namespace Kv
