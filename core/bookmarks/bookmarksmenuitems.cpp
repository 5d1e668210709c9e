/*
 * Turns bookmark nodes into menu actions, one folder level at a time. A folder becomes an empty
 * submenu that is filled when first shown, and the folders inside it wait in the same way. The
 * callbacks given by the caller are handed down from level to level, so links at any depth reach
 * the same handler.
 */
#include "bookmarks/bookmarksmenuitems.h"

#include "bookmarks/bookmarkitem.h"
#include "bookmarks/bookmarks.h"
#include "utils/plaintext.h"

#include <QAction>
#include <QFontMetrics>
#include <QMenu>

namespace Kv {
namespace BookmarksMenuItems {

namespace {
constexpr int maxTitleWidth = 250;
}

BookmarkItem *item(const QAction *action)
{
    // Separators, the "Empty" entry and other actions without data give null. The pointer is not
    // tracked, so the node must still be alive when it is used.
    return action ? static_cast<BookmarkItem *>(action->data().value<void *>()) : nullptr;
}

QAction *addUrl(QMenu *menu, BookmarkItem *bookmark, const ConnectUrl &connectUrl)
{
    auto *action = new QAction(menu);
    // A title may hold "&"; it is shown, not taken for a mnemonic.
    QString title = QFontMetrics(action->font()).elidedText(
        PlainText::bounded(bookmark->title()), Qt::ElideRight, maxTitleWidth);
    // Doubled after eliding, so that the cut cannot split a pair and the width is measured on the
    // text as shown: "Q&A" is stored as "Q&&A".
    action->setText(title.replace(QLatin1Char('&'), QLatin1String("&&")));
    action->setData(QVariant::fromValue<void *>(bookmark));
    action->setIconVisibleInMenu(true);
    connectUrl(action);
    menu->addAction(action);
    return action;
}

QMenu *addFolder(QMenu *menu, BookmarkItem *folder, const ConnectUrl &connectUrl,
                 const ConnectMenu &connectMenu)
{
    auto *submenu = new QMenu(menu);
    QString title = QFontMetrics(submenu->font()).elidedText(
        PlainText::bounded(folder->title()), Qt::ElideRight, maxTitleWidth);
    submenu->setTitle(title.replace(QLatin1Char('&'), QLatin1String("&&")));
    submenu->setIcon(folder->icon());
    // Filled when first shown: building every level of a large tree at once
    // would stall the menu that holds it.
    QObject::connect(submenu, &QMenu::aboutToShow, submenu, [=] {
        // Runs on each show but fills only once. The capture copies both callbacks, while folder
        // stays a plain pointer and must live until the first show.
        if (!submenu->isEmpty())
            return;
        addFolderContents(submenu, folder, connectUrl, connectMenu);
        // The connection that connectMenu has just made is too late for the signal now being
        // emitted, so the first show loads its icons here.
        loadIcons(submenu);
    });

    QAction *action = menu->addMenu(submenu);
    action->setData(QVariant::fromValue<void *>(folder));
    action->setIconVisibleInMenu(true);
    return submenu;
}

void addFolderContents(QMenu *menu, BookmarkItem *folder, const ConnectUrl &connectUrl,
                       const ConnectMenu &connectMenu)
{
    connectMenu(menu);
    for (BookmarkItem *child : folder->children()) {
        if (child->isUrl())
            addUrl(menu, child, connectUrl);
        else if (child->isFolder())
            addFolder(menu, child, connectUrl, connectMenu);
        else if (child->isSeparator())
            menu->addSeparator();
    }
    // isEmpty() does not count separators, so a folder holding nothing else gets this entry too.
    // It also stops the handler in addFolder() from filling the submenu again.
    if (menu->isEmpty())
        menu->addAction(Bookmarks::tr("Empty"))->setDisabled(true);
}

void loadIcons(QMenu *menu)
{
    if (!menu)
        return;
    for (QAction *action : menu->actions()) {
        BookmarkItem *bookmark = item(action);
        // Icons already set are kept, so showing the menu again does not fetch them anew.
        if (bookmark && bookmark->isUrl() && action->icon().isNull())
            action->setIcon(bookmark->icon());
    }
}

} // namespace BookmarksMenuItems
} // namespace Kv
