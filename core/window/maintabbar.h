#pragma once

#include "kelvracore_export.h"
#include "window/combotabbar.h"

#include <QPointer>

class QMimeData;

namespace Kv {

class TabWidget;
class WebTab;

// The tab strip of a tab space: a ComboTabBar that supplies the browser's tab
// policy. It sizes pinned and normal tabs, decides which tabs show close
// buttons, opens tabs on a double or middle click, drags a tab out (into
// another tab space, onto a page, or out of every window into a new window)
// and handles what is dropped on it.
class KELVRA_CORE_EXPORT MainTabBar : public ComboTabBar
{
    Q_OBJECT

public:
    enum DropAction { NoDrop = 0, LoadIntoTab = 1, InsertBefore = 2, InsertAfter = 3 };

    // The format of a dragged tab; its payload is empty, the dragged tab is
    // the current tab of the drag's source strip.
    static const QString tabMimeType;
    // Whether a drag carries a tab; where it comes from is not looked at.
    static bool carriesTab(const QDropEvent *event);

    explicit MainTabBar(TabWidget *tabWidget);

    TabWidget *tabWidget() const { return m_tabWidget; }

    void loadSettings();

    void setVisible(bool visible) override;
    void setForceHidden(bool hidden);

    // The web tab at a global index (-1: the current tab), null when that
    // page is not a web tab.
    WebTab *webTab(int index = -1) const;

    void overrideTabTextColor(int index, QColor color);
    void restoreTabTextColor(int index);

    // Doubles every "&" so the text is shown as written; a pinned tab shows
    // no text, only its tool tip.
    void setTabText(int index, const QString &text);

    void showCloseButton(int index);
    void hideCloseButton(int index);
    void updatePinnedTabCloseButton(int index);

    // Where a drop at pos lands relative to a tab: outside it, into it (the
    // centre box, when allowed), before or after it.
    int tabDropAction(const QPoint &pos, const QRect &tabRect, bool allowSelect) const;

    // What a drop of mime at pos (strip coordinates) does; source is the
    // drag's source object, a MainTabBar for a dragged tab.
    void dropMimeData(const QMimeData *mime, const QPoint &pos, QObject *source);

    int comboTabBarPixelMetric(ComboTabBar::SizeType sizeType) const override;
    QSize tabSizeHint(int index, bool fast) const override;

Q_SIGNALS:
    void moveAddTabButton(int posX);

private Q_SLOTS:
    void currentTabChanged(int index);
    void overflowChanged(bool overflowed);
    void closeTabFromButton();

protected:
    void tabInserted(int index) override;
    void tabRemoved(int index) override;

    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool windowHasTabsSpace() const;
    void updateVisibility();
    void emitAddTabButtonAtEnd();
    void measurePinnedWidth();
    bool isTabDrag(const QMimeData *mime, QObject *source) const;
    void dropTab(MainTabBar *sourceBar, int position, bool pinned);
    void startTabDrag(QMouseEvent *event);

    TabWidget *m_tabWidget;
    bool m_hideTabBarWithOneTab = false;
    int m_showCloseOnInactive = 0;
    mutable int m_normalTabWidth = 0;
    mutable int m_activeTabWidth = 0;
    QColor m_originalTabTextColor;
    QPoint m_dragStartPosition;
    bool m_forceHidden = false;
    QPointer<WebTab> m_lastTab;
};

} // namespace Kv
