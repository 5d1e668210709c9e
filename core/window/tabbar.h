#pragma once

#include "kelvracore_export.h"
#include "window/combotabbar.h"

#include <QPointer>
#include <QStyleOption>
#include <QTabBar>

class QScrollArea;
class QStyleOptionTab;

namespace Kv {

// One of the two bars of a ComboTabBar: the pinned bar or the normal bar. It
// paints its tabs itself, so that only tabs inside its scroll area are drawn,
// the bar that does not hold the strip's current tab draws no selected tab,
// and a drop line can be shown between tabs. Tab sizes come from the strip.
// Every event is passed on to the parents too, so the strip sees the same
// mouse input.
class KELVRA_CORE_EXPORT TabBar : public QTabBar
{
    Q_OBJECT
    Q_PROPERTY(int tabPadding READ tabPadding WRITE setTabPadding)
    Q_PROPERTY(QColor baseColor READ baseColor WRITE setBaseColor)

public:
    TabBar(bool pinnedBar, ComboTabBar *comboTabBar);

    void setTabButton(int index, QTabBar::ButtonPosition position, QWidget *widget);
    QSize baseClassTabSizeHint(int index) const;
    QRect draggedTabRect() const;
    QPixmap tabPixmap(int index) const;

    bool isActiveTabBar() const { return m_activeTabBar; }
    void setActiveTabBar(bool activate);

    void removeTab(int index);

    void setScrollArea(QScrollArea *scrollArea) { m_scrollArea = scrollArea; }
    void useFastTabSizeHint(bool enabled) { m_useFastTabSizeHint = enabled; }

    void showDropIndicator(int index, ComboTabBar::DropIndicatorPosition position);
    void clearDropIndicator();

    bool isDisplayedOnViewport(int globalLeft, int globalRight) const;
    bool isDragInProgress() const { return m_dragInProgress; }

    int tabPadding() const { return m_tabPadding; }
    void setTabPadding(int padding) { m_tabPadding = padding; }
    QColor baseColor() const { return m_baseColor; }
    void setBaseColor(const QColor &color) { m_baseColor = color; }

    // The position of a tab over the whole strip, not only this bar.
    QStyleOptionTab::TabPosition stripPosition(int index) const;

public Q_SLOTS:
    void setCurrentIndex(int index);

protected:
    void initTabStyleOption(QStyleOptionTab *option, int tabIndex) const;
    int dragOffset(QStyleOptionTab *option, int tabIndex) const;

    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    QSize tabSizeHint(int index) const override;

private:
    int globalIndex(int localIndex) const;
    QWidget *findMovingTab();

    ComboTabBar *m_comboTabBar;
    QScrollArea *m_scrollArea = nullptr;
    QPointer<QWidget> m_movingTab;
    QColor m_baseColor;
    QPoint m_dragStartPosition;
    ComboTabBar::DropIndicatorPosition m_dropIndicatorPosition = ComboTabBar::BeforeTab;
    int m_tabPadding = -1;
    int m_pressedIndex = -1;
    int m_dropIndicatorIndex = -1;
    bool m_dragInProgress = false;
    bool m_activeTabBar = false;
    bool m_isPinnedTabBar;
    bool m_useFastTabSizeHint = false;
};

} // namespace Kv
