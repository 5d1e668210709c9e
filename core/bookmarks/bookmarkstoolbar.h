#pragma once

#include "kelvracore_export.h"

#include <QList>
#include <QPointer>
#include <QToolBar>

class QTimer;

namespace Kv {

class BookmarkItem;
class Bookmarks;
class BookmarksToolbarButton;
class BrowserWindow;

// The bookmarks bar of a window: one button per entry of the store's
// tool-bar folder. It rebuilds 300 ms after the last change of the store,
// takes dropped links as new bookmarks and adds the bookmark entries to the
// title bar's context menu.
class KELVRA_CORE_EXPORT BookmarksToolbar : public QToolBar
{
    Q_OBJECT

public:
    BookmarksToolbar(BrowserWindow *window, QWidget *parent = nullptr);

    // Appends the bar's entries for the button at pos (bar coordinates).
    void createContextMenu(QMenu &menu, const QPoint &pos);
    // The context menu has closed: forget the clicked button.
    void contextMenuCreated();
    BookmarksToolbarButton *buttonAt(const QPoint &pos) const;
    QList<BookmarksToolbarButton *> buttons() const { return m_buttons; }

public Q_SLOTS:
    void refresh();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private Q_SLOTS:
    void bookmarksChanged();
    void showOnlyIconsChanged(bool state);
    void showOnlyTextChanged(bool state);
    void openBookmarkInNewTab();
    void openBookmarkInNewWindow();
    void openBookmarkInNewPrivateWindow();
    void editBookmark();
    void deleteBookmark();

private:
    BrowserWindow *m_window;
    Bookmarks *m_bookmarks = nullptr;
    BookmarkItem *m_clickedBookmark = nullptr;
    QTimer *m_refreshTimer;
    QList<BookmarksToolbarButton *> m_buttons;
    QPointer<QAction> m_actShowOnlyIcons;
    QPointer<QAction> m_actShowOnlyText;
};

} // namespace Kv
