/*
 * Manages the placement, visibility and context menu of the window's bookmarks toolbar; the widget
 * itself is hidden at construction and the toolbar belongs to the window. Two flags, one for the
 * user's choice and one for the current view, together decide whether the toolbar shows. Area and
 * movability are kept in the settings, read once at construction and written back when the toolbar
 * moves, turns or is locked. Changes to visibility also ask the application to save its session.
 */
#include "window/titlebar.h"

#include "app/application.h"
#include "app/settings.h"
#include "bookmarks/bookmarkstoolbar.h"
#include "window/browserwindow.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>

namespace Kv {

TitleBar::TitleBar(BrowserWindow *window, bool showBookmarks)
    : QWidget(window)
    , m_window(window)
    , m_bookmarksToolbar(new BookmarksToolbar(window, window))
    , m_showBookmarks(showBookmarks)
{
    setObjectName(QStringLiteral("titlebar"));
    QWidget::hide();

    m_bookmarksToolbar->setFloatable(false);
    m_bookmarksToolbar->installEventFilter(this);
    // With this policy the toolbar only emits a signal for a context menu event, so the main
    // window's own toolbar popup does not open after the menu shown from eventFilter().
    m_bookmarksToolbar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_bookmarksToolbar, &QToolBar::orientationChanged, this, &TitleBar::build);

    restoreToolBarsPositions();
    applyVisibility();
}

// The test also compares the toolbar's real state, so a call with an unchanged flag still corrects
// a toolbar that was shown or hidden by other means.
void TitleBar::setShowBookmark(bool show)
{
    // Applying the settings again must not rewrite the session each time.
    if (show == m_showBookmarks && m_bookmarksToolbar->isVisibleTo(m_window) == (show && m_view))
        return;
    m_showBookmarks = show;
    applyVisibility();
    saveSession();
}

void TitleBar::setView(bool view)
{
    m_view = view;
    applyVisibility();
    saveSession();
}

void TitleBar::build()
{
    applyVisibility();
    saveToolBarsPositions();
    saveSession();
}

void TitleBar::applyVisibility()
{
    // Leaving the view hides the toolbar but keeps m_showBookmarks, so the user's choice returns
    // with the view.
    m_bookmarksToolbar->setVisible(m_showBookmarks && m_view);
}

void TitleBar::saveSession()
{
    if (Application *app = Application::instance())
        app->saveSession(false);
}

void TitleBar::restoreToolBarsPositions()
{
    Settings settings;
    settings.beginGroup(QStringLiteral("TitleBar"));
    const auto area = Qt::ToolBarArea(
        settings.value(QStringLiteral("bookmarks/area"), int(Qt::TopToolBarArea)).toInt());
    const bool movable = settings.value(QStringLiteral("bookmarks/locked"), true).toBool();
    settings.endGroup();

    // A damaged value must not leave the bar without a place.
    const bool validArea = area == Qt::LeftToolBarArea || area == Qt::RightToolBarArea
        || area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea;
    // A stored text that is not a number converts to 0, which is no valid area, and so ends up at
    // the top.
    m_window->addToolBar(validArea ? area : Qt::TopToolBarArea, m_bookmarksToolbar);
    m_bookmarksToolbar->setMovable(movable);
}

void TitleBar::saveToolBarsPositions()
{
    const int area = int(m_window->toolBarArea(m_bookmarksToolbar));
    const bool movable = m_bookmarksToolbar->isMovable();
    // The window reports no area for a toolbar it does not lay out; returning here keeps the last
    // good position stored.
    if (area == int(Qt::NoToolBarArea))
        return;

    Settings settings;
    settings.beginGroup(QStringLiteral("TitleBar"));
    // Move events can come in quick succession, so a value is written only when it differs. The
    // contains() test is needed because a missing key reads as the default and would look
    // unchanged.
    if (settings.value(QStringLiteral("bookmarks/area"), int(Qt::TopToolBarArea)).toInt() != area
        || !settings.contains(QStringLiteral("bookmarks/area")))
        settings.setValue(QStringLiteral("bookmarks/area"), area);
    if (settings.value(QStringLiteral("bookmarks/locked"), true).toBool() != movable
        || !settings.contains(QStringLiteral("bookmarks/locked")))
        settings.setValue(QStringLiteral("bookmarks/locked"), movable);
    settings.endGroup();
}

bool TitleBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ContextMenu) {
        showContextMenu(watched, static_cast<QContextMenuEvent *>(event));
    } else if (watched == m_bookmarksToolbar && event->type() == QEvent::Move
               && m_bookmarksToolbar->isVisible()) {
        // The user may have dragged the bar to another edge of the window.
        saveToolBarsPositions();
    }
    // The base class returns false, so the toolbar still receives the event after it was looked at
    // here.
    return QWidget::eventFilter(watched, event);
}

void TitleBar::showContextMenu(QObject *watched, QContextMenuEvent *event)
{
    QMenu menu;
    menu.setObjectName(QStringLiteral("titlebar-menu"));
    QAction *show = menu.addAction(tr("Show Bookmarks Bar"));
    show->setCheckable(true);
    // Set before the connection below, so that giving the entry its initial state does not run the
    // handler and save the session.
    show->setChecked(m_showBookmarks);
    connect(show, &QAction::toggled, this, [this](bool shown) {
        m_showBookmarks = shown;
        applyVisibility();
        saveSession();
        emit toggleBookmarksBar(shown);
    });

    auto *toolBar = qobject_cast<QToolBar *>(watched);
    const bool isBookmarksBar = toolBar == m_bookmarksToolbar
        && toolBar->objectName() == QLatin1String("bookmarks-toolbar");
    if (toolBar) {
        QAction *lock = menu.addAction(tr("Lock Toolbar"));
        lock->setCheckable(true);
        lock->setChecked(!toolBar->isMovable());
        // The menu runs its own event loop, during which the toolbar may be destroyed; the guarded
        // pointer turns null then.
        QPointer<QToolBar> bar(toolBar);
        connect(lock, &QAction::toggled, this, [this, bar](bool locked) {
            if (!bar)
                return;
            bar->setMovable(!locked);
            if (bar == m_bookmarksToolbar)
                saveToolBarsPositions();
            saveSession();
        });
        if (isBookmarksBar) {
            menu.addSeparator();
            m_bookmarksToolbar->createContextMenu(menu, event->pos());
        }
    }

    QPointer<BookmarksToolbar> bar(m_bookmarksToolbar);
    menu.exec(event->globalPos() + QPoint(0, 1));
    // Follows createContextMenu() once the menu has closed, and only for the toolbar that added
    // its entries, provided it still exists.
    if (bar && isBookmarksBar)
        bar->contextMenuCreated();
}

} // namespace Kv
