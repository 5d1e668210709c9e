#pragma once

#include "kelvracore_export.h"

#include <QWidget>

class QContextMenuEvent;

namespace Kv {

class BookmarksToolbar;
class BrowserWindow;

// The window's companion that holds the bookmarks bar: it puts the bar into
// the window's tool-bar area stored in the settings, shows or hides it, and
// offers its context menu (show the bar, lock it, and the bar's own bookmark
// entries). It draws nothing itself.
//
// The bar's area and lock are written as soon as they change, so a restart
// finds the bar where the user left it.
class KELVRA_CORE_EXPORT TitleBar : public QWidget
{
    Q_OBJECT

public:
    TitleBar(BrowserWindow *window, bool showBookmarks = true);

    BookmarksToolbar *bookmarksToolbar() const { return m_bookmarksToolbar; }
    // The user's choice to show the bookmarks bar.
    bool showBookmarks() const { return m_showBookmarks; }
    void setShowBookmark(bool show);
    // False hides the bar for a while whatever the user's choice.
    bool isView() const { return m_view; }
    void setView(bool view);

    void restoreToolBarsPositions();
    void saveToolBarsPositions();

    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    void toggleBookmarksBar(bool shown);

private Q_SLOTS:
    void build();

private:
    void showContextMenu(QObject *watched, QContextMenuEvent *event);
    void applyVisibility();
    void saveSession();

    BrowserWindow *m_window;
    BookmarksToolbar *m_bookmarksToolbar;
    bool m_showBookmarks;
    bool m_view = true;
};

} // namespace Kv
