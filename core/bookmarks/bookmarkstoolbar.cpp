/*
 * Builds one button per link or folder in the store's tool-bar folder, and sends menu choices and
 * drops back to the store. Control runs in a circle: an action changes the store, the store's
 * signals start a timer, and the timer replaces all the buttons. Only the two display modes are
 * applied to existing buttons. createContextMenu() notes the node under the pointer for the menu's
 * slots; contextMenuCreated() or a rebuild clears it. With no store the bar stays empty.
 */
#include "bookmarks/bookmarkstoolbar.h"

#include "app/application.h"
#include "bookmarks/bookmarkitem.h"
#include "bookmarks/bookmarks.h"
#include "bookmarks/bookmarksmodel.h"
#include "bookmarks/bookmarkstoolbarbutton.h"
#include "bookmarks/bookmarksutils.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QTimer>

namespace Kv {

BookmarksToolbar::BookmarksToolbar(BrowserWindow *window, QWidget *parent)
    : QToolBar(parent)
    , m_window(window)
    , m_refreshTimer(new QTimer(this))
{
    setObjectName(QStringLiteral("bookmarks-toolbar"));
    setWindowTitle(tr("Bookmarks"));
    setAcceptDrops(true);
    setMinimumHeight(25);

    m_refreshTimer->setSingleShot(true);
    m_refreshTimer->setInterval(300);
    connect(m_refreshTimer, &QTimer::timeout, this, &BookmarksToolbar::refresh);

    // Without the application (in some tests) there is no store to show.
    if (Application *app = Application::instance())
        m_bookmarks = app->bookmarks();
    if (m_bookmarks) {
        connect(m_bookmarks, &Bookmarks::bookmarkAdded, this, &BookmarksToolbar::bookmarksChanged);
        connect(m_bookmarks, &Bookmarks::bookmarkRemoved, this, &BookmarksToolbar::bookmarksChanged);
        connect(m_bookmarks, &Bookmarks::bookmarkChanged, this, &BookmarksToolbar::bookmarksChanged);
        connect(m_bookmarks, &Bookmarks::showOnlyIconsInToolbarChanged, this,
                &BookmarksToolbar::showOnlyIconsChanged);
        connect(m_bookmarks, &Bookmarks::showOnlyTextInToolbarChanged, this,
                &BookmarksToolbar::showOnlyTextChanged);
    }
    refresh();
}

void BookmarksToolbar::refresh()
{
    // A direct call covers any change still waiting, so the pending rebuild is dropped.
    m_refreshTimer->stop();
    // The old buttons go later: one of them may be in the middle of its own
    // click handler (a drag or a question box) when the store changes.
    const QList<QAction *> old = actions();
    // This loop also takes away the separators, which are not in m_buttons. It runs over a copy,
    // since removeAction() shortens the bar's own list.
    for (QAction *action : old) {
        removeAction(action);
        action->deleteLater();
    }
    for (BookmarksToolbarButton *button : qAsConst(m_buttons)) {
        button->hide();
        button->deleteLater();
    }
    m_buttons.clear();
    // The noted node may be one that has just left the store; with null the menu's slots do
    // nothing.
    m_clickedBookmark = nullptr;

    if (!m_bookmarks)
        return;
    for (BookmarkItem *child : m_bookmarks->toolbarFolder()->children()) {
        if (child->isSeparator()) {
            addSeparator();
            continue;
        }
        if (!child->isUrl() && !child->isFolder())
            continue;
        auto *button = new BookmarksToolbarButton(child, this);
        button->setMainWindow(m_window);
        button->setShowOnlyIcon(m_bookmarks->showOnlyIconsInToolbar());
        button->setShowOnlyText(m_bookmarks->showOnlyTextInToolbar());
        addWidget(button);
        m_buttons.append(button);
    }
}

void BookmarksToolbar::bookmarksChanged()
{
    // Starting a running timer begins its wait again: changes at 0, 100 and 200 ms give one
    // rebuild, at 500 ms.
    m_refreshTimer->start();
}

void BookmarksToolbar::showOnlyIconsChanged(bool state)
{
    // Unticking the other entry fires its toggled signal, which createContextMenu() has tied to
    // the store's setter. With no menu there is no entry to untick, and only the buttons change.
    if (state && m_actShowOnlyText)
        m_actShowOnlyText->setChecked(false);
    for (BookmarksToolbarButton *button : qAsConst(m_buttons))
        button->setShowOnlyIcon(state);
}

void BookmarksToolbar::showOnlyTextChanged(bool state)
{
    if (state && m_actShowOnlyIcons)
        m_actShowOnlyIcons->setChecked(false);
    for (BookmarksToolbarButton *button : qAsConst(m_buttons))
        button->setShowOnlyText(state);
}

// childAt() gives the innermost widget, so the search climbs from there. The check against
// m_buttons leaves out a button that refresh() has dropped but the event loop has not yet deleted.
// Null means empty space or a separator.
BookmarksToolbarButton *BookmarksToolbar::buttonAt(const QPoint &pos) const
{
    QWidget *widget = childAt(pos);
    while (widget && widget != this) {
        if (auto *button = qobject_cast<BookmarksToolbarButton *>(widget))
            return m_buttons.contains(button) ? button : nullptr;
        widget = widget->parentWidget();
    }
    return nullptr;
}

void BookmarksToolbar::createContextMenu(QMenu &menu, const QPoint &pos)
{
    BookmarksToolbarButton *button = buttonAt(pos);
    m_clickedBookmark = button ? button->bookmark() : nullptr;

    QAction *newTab = menu.addAction(tr("Open in new tab"), this,
                                     &BookmarksToolbar::openBookmarkInNewTab);
    QAction *newWindow = menu.addAction(
        Application::getAppIcon(QStringLiteral("new-window"), QStringLiteral("other")),
        tr("Open in new window"), this, &BookmarksToolbar::openBookmarkInNewWindow);
    QAction *newPrivateWindow = menu.addAction(tr("Open in new private window"), this,
                                               &BookmarksToolbar::openBookmarkInNewPrivateWindow);
    menu.addSeparator();
    QAction *edit = menu.addAction(tr("Edit"), this, &BookmarksToolbar::editBookmark);
    QAction *remove = menu.addAction(tr("Delete"), this, &BookmarksToolbar::deleteBookmark);
    menu.addSeparator();
    m_actShowOnlyIcons = menu.addAction(tr("Show Only Icons"));
    m_actShowOnlyIcons->setCheckable(true);
    m_actShowOnlyText = menu.addAction(tr("Show Only Text"));
    m_actShowOnlyText->setCheckable(true);
    if (m_bookmarks) {
        // The ticks are set before toggled is connected, so showing the present state does not
        // write it back to the store.
        m_actShowOnlyIcons->setChecked(m_bookmarks->showOnlyIconsInToolbar());
        m_actShowOnlyText->setChecked(m_bookmarks->showOnlyTextInToolbar());
        connect(m_actShowOnlyIcons, &QAction::toggled, m_bookmarks,
                &Bookmarks::setShowOnlyIconsInToolbar);
        connect(m_actShowOnlyText, &QAction::toggled, m_bookmarks,
                &Bookmarks::setShowOnlyTextInToolbar);
    } else {
        m_actShowOnlyIcons->setEnabled(false);
        m_actShowOnlyText->setEnabled(false);
    }

    // Folders can be edited and deleted but not opened from here. With no button under the pointer
    // all five entries are disabled.
    const bool isUrl = m_clickedBookmark && m_clickedBookmark->isUrl();
    const bool canModify = m_clickedBookmark && m_bookmarks
        && m_bookmarks->canBeModified(m_clickedBookmark);
    newTab->setEnabled(isUrl);
    newWindow->setEnabled(isUrl);
    newPrivateWindow->setEnabled(isUrl);
    edit->setEnabled(canModify);
    remove->setEnabled(canModify);
}

// Must come after the chosen entry has run, because the slots read m_clickedBookmark and do
// nothing once it is null.
void BookmarksToolbar::contextMenuCreated()
{
    m_clickedBookmark = nullptr;
    m_actShowOnlyIcons = nullptr;
    m_actShowOnlyText = nullptr;
}

void BookmarksToolbar::openBookmarkInNewTab()
{
    if (m_clickedBookmark)
        BookmarksUtils::openBookmarkInNewTab(m_window, m_clickedBookmark);
}

void BookmarksToolbar::openBookmarkInNewWindow()
{
    if (m_clickedBookmark)
        BookmarksUtils::openBookmarkInNewWindow(m_clickedBookmark);
}

void BookmarksToolbar::openBookmarkInNewPrivateWindow()
{
    if (m_clickedBookmark)
        BookmarksUtils::openBookmarkInNewPrivateWindow(m_clickedBookmark);
}

void BookmarksToolbar::editBookmark()
{
    if (!m_clickedBookmark || !m_bookmarks)
        return;
    // refresh() and contextMenuCreated() both clear the member, so a local copy makes sure the
    // store is told about the node the dialog was given.
    BookmarkItem *bookmark = m_clickedBookmark;
    BookmarksUtils::editBookmarkDialog(this, bookmark);
    m_bookmarks->changeBookmark(bookmark);
}

void BookmarksToolbar::deleteBookmark()
{
    if (m_clickedBookmark && m_bookmarks)
        m_bookmarks->removeBookmark(m_clickedBookmark);
}

void BookmarksToolbar::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *data = event->mimeData();
    // Bookmarks are moved only when the drag comes from this process;
    // links are taken from anywhere.
    if ((data->hasFormat(BookmarksModel::mimeType()) && event->source() && m_bookmarks)
        || (data->hasUrls() && data->hasText())) {
        event->acceptProposedAction();
        return;
    }
    QToolBar::dragEnterEvent(event);
}

void BookmarksToolbar::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (!m_bookmarks) {
        QToolBar::dropEvent(event);
        return;
    }
    BookmarksToolbarButton *button = buttonAt(event->pos());
    BookmarkItem *folder = button && button->bookmark()->isFolder() ? button->bookmark()
                                                                    : m_bookmarks->toolbarFolder();

    // Tested before links, because a dragged button carries its address and title too: read as a
    // link, a move would add a second bookmark.
    if (data->hasFormat(BookmarksModel::mimeType())) {
        if (!event->source())
            return;
        // Onto the middle of a folder button: into that folder. Elsewhere:
        // into the bar at the place dropped.
        BookmarkItem *target = m_bookmarks->toolbarFolder();
        int row = -1;
        // The middle half counts as the folder. A button 100 wide at x = 200 has its centre at
        // 249, so 225 to 273 drops into it and places nearer an edge drop beside it.
        const bool intoFolder = button && button->bookmark()->isFolder()
            && qAbs(event->pos().x() - button->geometry().center().x()) < button->width() / 4;
        if (intoFolder) {
            target = folder;
            row = target->children().count();
        } else {
            // The end of the bar, unless a button's centre lies right of the pointer. The row is
            // looked up among the folder's children because separators take rows too: with a link,
            // a separator and a link, a drop just left of the last centre gives row 2, not 1.
            row = target->children().count();
            for (BookmarksToolbarButton *candidate : qAsConst(m_buttons)) {
                if (event->pos().x() < candidate->geometry().center().x()) {
                    row = target->children().indexOf(candidate->bookmark());
                    break;
                }
            }
        }
        BookmarksModel *model = m_bookmarks->model();
        // Accepted only if the model took the nodes, and then as a move, whatever action was
        // proposed.
        if (model->dropMimeData(data, Qt::MoveAction, row, 0, model->index(target, 0))) {
            event->setDropAction(Qt::MoveAction);
            event->accept();
        }
        return;
    }

    if (!data->hasUrls()) {
        QToolBar::dropEvent(event);
        return;
    }
    const QUrl url = data->urls().constFirst();
    // Dropped links come from any page; a "javascript" address would run in
    // whatever page is current when the bookmark is opened.
    if (!url.isValid() || url.scheme().compare(QLatin1String("javascript"), Qt::CaseInsensitive) == 0)
        return;
    // Made only after the checks, so no early return leaves an item without an owner.
    auto *bookmark = new BookmarkItem(BookmarkItem::Url);
    bookmark->setTitle(data->text());
    bookmark->setUrl(url);
    m_bookmarks->addBookmark(folder, bookmark);
    event->acceptProposedAction();
}

} // namespace Kv
