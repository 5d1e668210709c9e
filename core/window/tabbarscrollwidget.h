#pragma once

#include "kelvracore_export.h"

#include <QEasingCurve>
#include <QWidget>

class QScrollArea;
class QTabBar;
class QWheelEvent;

namespace Kv {

class TabScrollBar;
class ToolButton;

// Shows one bar of a tab strip in a horizontal scroll area, with arrow
// buttons that appear while the bar overflows. All scrolling goes through
// the scroll bar's animation.
class KELVRA_CORE_EXPORT TabBarScrollWidget : public QWidget
{
    Q_OBJECT

public:
    TabBarScrollWidget(QTabBar *tabBar, QWidget *parent = nullptr);

    QTabBar *tabBar() const { return m_tabBar; }
    QScrollArea *scrollArea() const { return m_scrollArea; }
    TabScrollBar *scrollBar() const { return m_scrollBar; }

    void scrollByWheel(QWheelEvent *event);

    int scrollButtonsWidth() const;
    // The room the arrows shown take at their own size.
    int shownScrollButtonsHint() const;
    bool usesScrollButtons() const { return m_usesScrollButtons; }
    void setUsesScrollButtons(bool useButtons);

    bool isOverflowed() const;
    // Index of the tab under pos (scroll-widget coordinates), -1 when none.
    int tabAt(const QPoint &pos) const;

public Q_SLOTS:
    // Slides the strip to the tab; a strip being put in place (a restored
    // space, a resize) jumps instead: every step of a slide repaints the window.
    void ensureVisible(int index = -1, int xmargin = 132, bool animated = true);
    void scrollToLeft(int n = 5, QEasingCurve::Type type = QEasingCurve::OutQuad);
    void scrollToRight(int n = 5, QEasingCurve::Type type = QEasingCurve::OutQuad);
    void scrollToLeftEdge();
    void scrollToRightEdge();
    void setUpLayout();
    void overflowChanged(bool overflowed);

private Q_SLOTS:
    void scrollStart();
    void updateScrollButtonState();

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QTabBar *m_tabBar;
    QScrollArea *m_scrollArea;
    TabScrollBar *m_scrollBar;
    ToolButton *m_rightScrollButton;
    ToolButton *m_leftScrollButton;
    bool m_usesScrollButtons = false;
    int m_totalDeltas = 0;
};

} // namespace Kv
