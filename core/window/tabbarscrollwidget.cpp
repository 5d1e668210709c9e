/*
 * Wraps a tab bar in a scroll area with an arrow button at each end, so that a strip with too many
 * tabs can be scrolled. Arrows, wheel and requests to show a certain tab all end in a new value
 * for one horizontal scroll bar, which is never displayed but holds the position and the range.
 * Changes of that value come back to enable or disable the arrows, while overflowChanged() decides
 * whether they are shown at all.
 */
#include "window/tabbarscrollwidget.h"

#include "app/application.h"
#include "window/tabscrollbar.h"
#include "window/toolbutton.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QStyle>
#include <QTabBar>
#include <QWheelEvent>

namespace Kv {

TabBarScrollWidget::TabBarScrollWidget(QTabBar *tabBar, QWidget *parent)
    : QWidget(parent)
    , m_tabBar(tabBar)
    , m_scrollArea(new QScrollArea(this))
    , m_scrollBar(new TabScrollBar(m_scrollArea))
    , m_rightScrollButton(new ToolButton(this))
    , m_leftScrollButton(new ToolButton(this))
{
    m_scrollArea->setFocusPolicy(Qt::NoFocus);
    m_scrollArea->setFrameStyle(QFrame::NoFrame);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes this bar over and keeps its range in step with the tab bar's width,
    // even though the policy above hides it.
    m_scrollArea->setHorizontalScrollBar(m_scrollBar);
    m_scrollArea->setWidget(m_tabBar);
    m_scrollArea->viewport()->setAutoFillBackground(false);

    m_leftScrollButton->setObjectName(QStringLiteral("tabwidget-button-leftscroll"));
    m_leftScrollButton->setIcon(
        Application::getAppIcon(QStringLiteral("tabbar-left-arrow"), QStringLiteral("tabs")));
    m_rightScrollButton->setObjectName(QStringLiteral("tabwidget-button-rightscroll"));
    m_rightScrollButton->setIcon(
        Application::getAppIcon(QStringLiteral("tabbar-right-arrow"), QStringLiteral("tabs")));
    for (ToolButton *button : { m_leftScrollButton, m_rightScrollButton }) {
        // No smaller than its size hint (what the theme gives it): a narrow
        // strip takes the room from its tabs, not from its arrows.
        button->setMinimumWidth(0);
        button->setAutoRaise(true);
        // A held button emits pressed again at each repeat, so scrollStart() runs every 200 ms
        // until it is let go.
        button->setAutoRepeat(true);
        button->setAutoRepeatDelay(200);
        button->setAutoRepeatInterval(200);
        connect(button, &QAbstractButton::pressed, this, &TabBarScrollWidget::scrollStart);
        connect(button, &ToolButton::middleMouseClicked, this, [this] { ensureVisible(); });
    }
    connect(m_leftScrollButton, &ToolButton::doubleClicked, this,
        &TabBarScrollWidget::scrollToLeftEdge);
    connect(m_rightScrollButton, &ToolButton::doubleClicked, this,
        &TabBarScrollWidget::scrollToRightEdge);

    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_leftScrollButton);
    layout->addWidget(m_scrollArea);
    layout->addWidget(m_rightScrollButton);

    connect(
        m_scrollBar, &QScrollBar::valueChanged, this, &TabBarScrollWidget::updateScrollButtonState);

    updateScrollButtonState();
    // Both arrows stay hidden until overflowChanged() reports an overflow.
    m_leftScrollButton->hide();
    m_rightScrollButton->hide();
}

void TabBarScrollWidget::updateScrollButtonState()
{
    // An arrow is disabled once the strip is at that end; with an empty range both are.
    m_leftScrollButton->setEnabled(m_scrollBar->value() != m_scrollBar->minimum());
    m_rightScrollButton->setEnabled(m_scrollBar->value() != m_scrollBar->maximum());
}

void TabBarScrollWidget::overflowChanged(bool overflowed)
{
    const bool showButtons = overflowed && m_usesScrollButtons;
    m_leftScrollButton->setVisible(showButtons);
    m_rightScrollButton->setVisible(showButtons);
}

// The arrows are not shown or hidden here: the flag is read at the next overflowChanged() call.
void TabBarScrollWidget::setUsesScrollButtons(bool useButtons)
{
    if (m_usesScrollButtons == useButtons)
        return;
    m_usesScrollButtons = useButtons;
    updateScrollButtonState();
    // Setting the elide mode again makes the bar lay its tabs out anew.
    m_tabBar->setElideMode(m_tabBar->elideMode());
}

// The width of one arrow, whether or not it is shown; shownScrollButtonsHint() adds up the shown
// ones.
int TabBarScrollWidget::scrollButtonsWidth() const
{
    return m_leftScrollButton->width();
}

int TabBarScrollWidget::shownScrollButtonsHint() const
{
    int width = 0;
    for (const ToolButton *button : { m_leftScrollButton, m_rightScrollButton }) {
        // isHidden() tests the button's own state, so a button due to be shown counts even while
        // the window is not yet on screen.
        if (!button->isHidden())
            width += button->sizeHint().width();
    }
    return width;
}

// The range is empty when all tabs fit, so a differing minimum and maximum mean overflow.
bool TabBarScrollWidget::isOverflowed() const
{
    return m_tabBar->count() > 0 && m_scrollBar->minimum() != m_scrollBar->maximum();
}

int TabBarScrollWidget::tabAt(const QPoint &pos) const
{
    // The arrows are shown and hidden together, so testing the left one is enough. A point on
    // either arrow is not on a tab.
    if (m_leftScrollButton->isVisible()
        && (m_leftScrollButton->geometry().contains(pos)
            || m_rightScrollButton->geometry().contains(pos)))
        return -1;
    // The tab bar moves inside the viewport as it scrolls; going through global coordinates takes
    // the current offset into account.
    return m_tabBar->tabAt(m_tabBar->mapFromGlobal(mapToGlobal(pos)));
}

void TabBarScrollWidget::scrollStart()
{
    // The equality holds for Ctrl alone; with Ctrl and Shift the arrow scrolls by steps as usual.
    const bool ctrlModifier = QApplication::keyboardModifiers() == Qt::ControlModifier;
    if (sender() == m_leftScrollButton) {
        if (ctrlModifier)
            m_scrollBar->animateToValue(m_scrollBar->minimum(), QEasingCurve::OutQuad);
        else
            scrollToLeft(5, QEasingCurve::Linear);
    } else if (sender() == m_rightScrollButton) {
        if (ctrlModifier)
            m_scrollBar->animateToValue(m_scrollBar->maximum(), QEasingCurve::OutQuad);
        else
            scrollToRight(5, QEasingCurve::Linear);
    }
}

void TabBarScrollWidget::scrollToLeft(int n, QEasingCurve::Type type)
{
    // At least one step is taken, also for zero or a negative n. With a value of 300, a single
    // step of 20 and n 5, the target is 200.
    n = qMax(1, n);
    m_scrollBar->animateToValue(m_scrollBar->value() - n * m_scrollBar->singleStep(), type);
}

void TabBarScrollWidget::scrollToRight(int n, QEasingCurve::Type type)
{
    n = qMax(1, n);
    m_scrollBar->animateToValue(m_scrollBar->value() + n * m_scrollBar->singleStep(), type);
}

void TabBarScrollWidget::scrollToLeftEdge()
{
    m_scrollBar->animateToValue(m_scrollBar->minimum(), QEasingCurve::OutQuad);
}

void TabBarScrollWidget::scrollToRightEdge()
{
    m_scrollBar->animateToValue(m_scrollBar->maximum(), QEasingCurve::OutQuad);
}

void TabBarScrollWidget::setUpLayout()
{
    setFixedHeight(m_tabBar->height());
}

// Scrolls just far enough to bring the centre of a tab xmargin pixels inside the visible part. An
// index of -1 means the current tab; any other index out of range is ignored.
void TabBarScrollWidget::ensureVisible(int index, int xmargin, bool animated)
{
    if (index == -1)
        index = m_tabBar->currentIndex();
    if (index < 0 || index >= m_tabBar->count())
        return;

    const QRect rect = QStyle::visualRect(
        m_tabBar->layoutDirection(), m_tabBar->rect(), m_tabBar->tabRect(index));
    const int x = rect.center().x();
    const int viewportWidth = m_scrollArea->viewport()->width();
    // More than half the width could not be kept on both sides at once. In a viewport of 200 a
    // margin of 130 becomes 100, which centres the tab.
    xmargin = qMin(xmargin, viewportWidth / 2);

    const int value = m_scrollBar->value();
    int target = 0;
    if (rect.width() > viewportWidth) {
        // A tab wider than the visible part (a narrow strip) cannot keep its
        // centre the margin inside: centred, its start, where its icon is,
        // lay cut off under the left arrow. It shows from its start instead.
        target = qBound(0, rect.left(), m_scrollBar->maximum());
        if (target == value)
            return;
    } else if (x - xmargin < value) {
        target = qMax(x - xmargin, 0);
    } else if (value + viewportWidth - xmargin >= x) {
        // The centre already has its margin on both sides, so nothing moves.
        return;
    } else {
        // With value 0, a viewport of 400 and a margin of 100, a tab centred at 450 gives 450 +
        // 100 - 400 = 150, if the maximum allows it. The centre then lies at 300, which is 100
        // from the right edge.
        target = qMin(x + xmargin - viewportWidth, m_scrollBar->maximum());
    }
    // The margin is kept around the tab's centre; a margin of half the tab
    // or more keeps the whole tab in view, never cut at either end by the
    // rounding of its centre.
    if (rect.width() <= viewportWidth && 2 * xmargin >= rect.width())
        target = qBound(0, qBound(rect.right() + 1 - viewportWidth, target, rect.left()),
            m_scrollBar->maximum());
    if (animated)
        m_scrollBar->animateToValue(target, QEasingCurve::OutQuad);
    else
        m_scrollBar->jumpToValue(target);
}

void TabBarScrollWidget::scrollByWheel(QWheelEvent *event)
{
    event->accept();

    const QPoint angle = event->angleDelta();
    const bool horizontal = angle.x() != 0;
    const int delta = horizontal ? angle.x() : angle.y();

    // A turn the other way starts the count of notches again.
    if ((m_totalDeltas > 0 && delta < 0) || (m_totalDeltas < 0 && delta > 0))
        m_totalDeltas = 0;
    // A wheel notch is 120 units, and fine-grained devices send less per event. Three events of 40
    // add up to 40, 80 and 120, and the third one scrolls by a notch.
    m_totalDeltas += delta;

    if (horizontal) {
        if (delta > 0)
            scrollToLeft();
        else if (delta < 0)
            scrollToRight();
        return;
    }

    if (event->modifiers() == Qt::ControlModifier) {
        // Only the sign of the delta counts here: each event moves ten single steps.
        if (delta > 0)
            scrollToLeft(10);
        else if (delta < 0)
            scrollToRight(10);
        return;
    }

    // Ctrl alone has returned above, so it counts here only together with another modifier. Shift
    // moves a whole page per notch; a plain turn moves a third, 200 for a page of 600, but no less
    // than a single step.
    int step = (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))
        ? m_scrollBar->pageStep()
        : qMax(m_scrollBar->pageStep() / 3, m_scrollBar->singleStep());
    const int notches = m_totalDeltas / 120;
    if (step * notches == 0)
        return;

    const int scroll = step * notches;
    // A positive delta lowers the value in a left-to-right layout and raises it in a right-to-left
    // one.
    const int target
        = isRightToLeft() ? m_scrollBar->value() + scroll : m_scrollBar->value() - scroll;
    m_scrollBar->animateToValue(target, QEasingCurve::OutQuad);
    // Only whole notches are used up; a total of 150 leaves 30 for the next event.
    m_totalDeltas -= notches * 120;
}

void TabBarScrollWidget::mouseMoveEvent(QMouseEvent *event)
{
    // Left unaccepted, so the move goes on to the parent widget.
    event->ignore();
}

void TabBarScrollWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A resize can change the maximum while the value stays the same, which valueChanged would not
    // report.
    updateScrollButtonState();
}

} // namespace Kv
