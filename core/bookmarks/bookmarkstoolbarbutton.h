#pragma once

#include "kelvracore_export.h"

#include <QPushButton>

namespace Kv {

class BookmarkItem;
class BrowserWindow;

// One entry of the bookmarks bar: a link opens on click (in a new tab with
// the middle button or Ctrl, in a new window with Shift); a folder drops down
// a menu of its contents, and opens all its links in tabs with Ctrl+click or
// the middle button.
class KELVRA_CORE_EXPORT BookmarksToolbarButton : public QPushButton
{
    Q_OBJECT

public:
    explicit BookmarksToolbarButton(BookmarkItem *bookmark, QWidget *parent = nullptr);

    BookmarkItem *bookmark() const { return m_bookmark; }
    void setMainWindow(BrowserWindow *window);
    void setShowOnlyIcon(bool show);
    void setShowOnlyText(bool show);
    bool showOnlyIcon() const { return m_showOnlyIcon; }
    bool showOnlyText() const { return m_showOnlyText; }

    QString createTooltip() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private Q_SLOTS:
    void menuAboutToShow();
    void bookmarkActivated(Kv::BookmarkItem *item = nullptr);
    void bookmarkCtrlActivated(Kv::BookmarkItem *item = nullptr);
    void bookmarkShiftActivated(Kv::BookmarkItem *item = nullptr);
    void openFolder(Kv::BookmarkItem *item);

private:
    void refresh();
    void createMenu();
    BookmarkItem *actionItem(BookmarkItem *item) const;

    BookmarkItem *m_bookmark;
    BrowserWindow *m_window = nullptr;
    bool m_showOnlyIcon = false;
    bool m_showOnlyText = false;
    QPoint m_dragStart;
};

} // namespace Kv
