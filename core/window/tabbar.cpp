#include "window/tabbar.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStylePainter>
#include <QToolButton>

namespace Kv {

TabBar::TabBar(bool pinnedBar, ComboTabBar *comboTabBar)
    : QTabBar(comboTabBar)
    , m_comboTabBar(comboTabBar)
    , m_isPinnedTabBar(pinnedBar)
{
    setObjectName(pinnedBar ? QStringLiteral("pinnedtabbar") : QStringLiteral("tabbar"));
    setElideMode(Qt::ElideRight);
    setFocusPolicy(Qt::NoFocus);
    setTabsClosable(false);
    setMouseTracking(true);
    setDocumentMode(true);
    setDrawBase(false);
    // The scroll widget around the bar scrolls it; the bar's own arrows would
    // only cover tabs.
    setUsesScrollButtons(false);
}

int TabBar::globalIndex(int localIndex) const
{
    return m_isPinnedTabBar ? localIndex : localIndex + m_comboTabBar->pinnedTabsCount();
}

void TabBar::setTabButton(int index, QTabBar::ButtonPosition position, QWidget *widget)
{
    QTabBar::setTabButton(index, position, widget);
}

QSize TabBar::baseClassTabSizeHint(int index) const
{
    return QTabBar::tabSizeHint(index);
}

QSize TabBar::tabSizeHint(int index) const
{
    return m_comboTabBar->tabSizeHint(globalIndex(index), m_useFastTabSizeHint);
}

QRect TabBar::draggedTabRect() const
{
    if (!m_dragInProgress)
        return QRect();

    const int index = currentIndex();
    QStyleOptionTab tab;
    initTabStyleOption(&tab, index);
    QRect rect = tabRect(index);
    rect.moveLeft(rect.x() + dragOffset(&tab, index));
    return rect;
}

QPixmap TabBar::tabPixmap(int index) const
{
    QStyleOptionTab tab;
    initTabStyleOption(&tab, index);
    tab.state &= ~QStyle::State_MouseOver;
    tab.position = QStyleOptionTab::OnlyOneTab;
    tab.leftButtonSize = QSize();
    tab.rightButtonSize = QSize();

    if (QWidget *iconButton = tabButton(index, m_comboTabBar->iconButtonPosition())) {
        const QPixmap pixmap = iconButton->grab();
        if (!pixmap.isNull()) {
            tab.icon = QIcon(pixmap);
            tab.iconSize = pixmap.size() / pixmap.devicePixelRatioF();
        }
    }

    if (QWidget *closeButton = tabButton(index, m_comboTabBar->closeButtonPosition())) {
        const int width = tab.fontMetrics.horizontalAdvance(tab.text) + closeButton->width();
        tab.text = tab.fontMetrics.elidedText(tabText(index), Qt::ElideRight, width);
    }

    const qreal ratio = devicePixelRatioF();
    QPixmap out(tab.rect.size() * ratio);
    out.setDevicePixelRatio(ratio);
    out.fill(Qt::transparent);
    tab.rect.moveTo(0, 0);

    QPainter painter(&out);
    style()->drawControl(QStyle::CE_TabBarTab, &tab, &painter, this);
    painter.end();
    return out;
}

void TabBar::setActiveTabBar(bool activate)
{
    if (m_activeTabBar == activate)
        return;
    m_activeTabBar = activate;

    // An inactive bar parks its own current tab next to the boundary, so
    // that crossing from one bar to the other feels like one strip.
    if (!m_activeTabBar) {
        m_comboTabBar->m_blockCurrentChangedSignal = true;
        setCurrentIndex(m_isPinnedTabBar ? count() - 1 : 0);
        m_comboTabBar->m_blockCurrentChangedSignal = false;
    }
    update();
}

void TabBar::removeTab(int index)
{
    // The owner picks the next current tab before it removes one.
    m_comboTabBar->m_blockCurrentChangedSignal = true;
    QTabBar::removeTab(index);
    m_comboTabBar->m_blockCurrentChangedSignal = false;
}

void TabBar::setCurrentIndex(int index)
{
    // A plain tab bar stays silent for its current tab, but the strip must
    // hear of it to switch bars.
    if (index == currentIndex() && !m_activeTabBar)
        emit currentChanged(currentIndex());
    QTabBar::setCurrentIndex(index);
}

void TabBar::showDropIndicator(int index, ComboTabBar::DropIndicatorPosition position)
{
    m_dropIndicatorIndex = index;
    m_dropIndicatorPosition = position;
    update();
}

void TabBar::clearDropIndicator()
{
    m_dropIndicatorIndex = -1;
    update();
}

bool TabBar::isDisplayedOnViewport(int globalLeft, int globalRight) const
{
    if (!m_scrollArea)
        return true;
    QWidget *viewport = m_scrollArea->viewport();
    const int left = viewport->mapToGlobal(QPoint(0, 0)).x();
    const int right = viewport->mapToGlobal(viewport->rect().topRight()).x();
    return globalRight >= left && right >= globalLeft;
}

QStyleOptionTab::TabPosition TabBar::stripPosition(int index) const
{
    const int global = globalIndex(index);
    const int total = m_comboTabBar->count();
    if (total < 2)
        return QStyleOptionTab::OnlyOneTab;
    if (global == 0)
        return QStyleOptionTab::Beginning;
    if (global == total - 1)
        return QStyleOptionTab::End;
    return QStyleOptionTab::Middle;
}

void TabBar::initTabStyleOption(QStyleOptionTab *option, int tabIndex) const
{
    QTabBar::initStyleOption(option, tabIndex);

    // The text rectangle the style reports still holds the theme's margin,
    // border and padding of a tab, which the label is drawn inside: elided
    // to that rectangle, a long title came out centred and cut at both ends.
    // What the theme adds around a tab's contents is taken off first.
    const QRect textRect = style()->subElementRect(QStyle::SE_TabBarTabText, option, this);
    const int box = qMax(
        0, style()->sizeFromContents(QStyle::CT_TabBarTab, option, QSize(0, 0), this).width());
    const int width = textRect.width() - box - 2 * qMax(0, m_tabPadding);
    option->text = option->fontMetrics.elidedText(
        tabText(tabIndex), elideMode(), qMax(0, width), Qt::TextShowMnemonic);

    option->position = stripPosition(tabIndex);
}

int TabBar::dragOffset(QStyleOptionTab *option, int tabIndex) const
{
    // QTabBar animates a moving tab by shifting its side widgets; how far
    // they are from their resting place tells how far the tab has moved.
    QWidget *button = tabButton(tabIndex, QTabBar::LeftSide);
    QRect rect = style()->subElementRect(QStyle::SE_TabBarTabLeftButton, option, this);
    if (!button || !rect.isValid()) {
        button = tabButton(tabIndex, QTabBar::RightSide);
        rect = style()->subElementRect(QStyle::SE_TabBarTabRightButton, option, this);
    }
    if (!button || !rect.isValid())
        return 0;
    return button->pos().x() - rect.left();
}

QWidget *TabBar::findMovingTab()
{
    if (m_movingTab)
        return m_movingTab;

    // While a tab is moved QTabBar shows it as a plain child widget of its
    // own; it is the one child that is neither a scroll arrow nor a button
    // placed on a tab.
    QSet<QWidget *> buttons;
    for (int i = 0; i < count(); ++i) {
        buttons.insert(tabButton(i, QTabBar::LeftSide));
        buttons.insert(tabButton(i, QTabBar::RightSide));
    }
    const auto widgets = findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *widget : widgets) {
        if (widget->metaObject() == &QWidget::staticMetaObject && !buttons.contains(widget)) {
            m_movingTab = widget;
            break;
        }
    }
    return m_movingTab;
}

bool TabBar::event(QEvent *event)
{
    // Tool tips are the strip's business.
    if (event->type() == QEvent::ToolTip) {
        event->ignore();
        return false;
    }

    QTabBar::event(event);
    // Let the parents (scroll area, scroll widget, strip) see the event too.
    event->ignore();
    return false;
}

void TabBar::mousePressEvent(QMouseEvent *event)
{
    event->ignore();
    if (event->buttons() == Qt::LeftButton) {
        m_pressedIndex = tabAt(event->pos());
        if (m_pressedIndex != -1) {
            m_dragStartPosition = event->pos();
            // Clicking the tab parked as current in the inactive bar makes it
            // the strip's current tab.
            if (m_pressedIndex == currentIndex() && !m_activeTabBar)
                emit currentChanged(currentIndex());
        }
    }
    QTabBar::mousePressEvent(event);
}

void TabBar::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragInProgress && m_pressedIndex != -1) {
        if ((event->pos() - m_dragStartPosition).manhattanLength()
            > QApplication::startDragDistance())
            m_dragInProgress = true;
    }

    QTabBar::mouseMoveEvent(event);

    if (!m_dragInProgress || !isMovable() || count() == 0)
        return;
    QWidget *moving = findMovingTab();
    if (!moving || !moving->isVisible() || isRightToLeft())
        return;

    // Keep the moving tab between the first and the last tab.
    const int overlap = style()->pixelMetric(QStyle::PM_TabBarTabOverlap, nullptr, this);
    const QRect movingRect = moving->geometry().adjusted(overlap, 0, -overlap, 0);
    int correction = 0;
    const int over = movingRect.right() - tabRect(count() - 1).right();
    if (over >= 1) {
        correction = -over;
    } else {
        const int under = movingRect.left() - tabRect(0).left();
        if (under < 0)
            correction = -under;
    }
    if (correction != 0) {
        QMouseEvent copy(event->type(),
            QPointF(event->localPos().x() + correction, event->localPos().y()), event->windowPos(),
            event->screenPos(), event->button(), event->buttons(), event->modifiers());
        QTabBar::mouseMoveEvent(&copy);
    }
}

void TabBar::mouseReleaseEvent(QMouseEvent *event)
{
    event->ignore();
    if (event->button() == Qt::LeftButton) {
        m_pressedIndex = -1;
        m_dragInProgress = false;
        m_dragStartPosition = QPoint();
    }
    QTabBar::mouseReleaseEvent(event);
    update();
}

void TabBar::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);

    if (drawBase()) {
        QStyleOptionTabBarBase base;
        base.initFrom(this);
        base.shape = shape();
        base.documentMode = documentMode();
        base.rect = rect();
        painter.drawPrimitive(QStyle::PE_FrameTabBarBase, base);
    }

    const int current = currentIndex();
    const QPoint cursor = QCursor::pos();
    int hovered = tabAt(mapFromGlobal(cursor));
    if (!isDisplayedOnViewport(cursor.x(), cursor.x()))
        hovered = -1;

    for (int i = 0; i < count(); ++i) {
        if (i == current)
            continue;

        QStyleOptionTab tab;
        initTabStyleOption(&tab, i);
        if (!isDisplayedOnViewport(
                mapToGlobal(tab.rect.topLeft()).x(), mapToGlobal(tab.rect.topRight()).x()))
            continue;
        if (!m_activeTabBar)
            tab.selectedPosition = QStyleOptionTab::NotAdjacent;
        if (!isTabEnabled(i))
            tab.palette.setCurrentColorGroup(QPalette::Disabled);
        // Unselected tabs show the hover state whenever the pointer is on
        // them, as the themes expect.
        if (i == hovered)
            tab.state |= QStyle::State_MouseOver;
        else
            tab.state &= ~QStyle::State_MouseOver;
        painter.drawControl(QStyle::CE_TabBarTab, tab);
    }

    if (current >= 0 && current < count()) {
        QStyleOptionTab tab;
        initTabStyleOption(&tab, current);
        tab.rect.moveLeft(tab.rect.x() + dragOffset(&tab, current));
        if (current == hovered)
            tab.state |= QStyle::State_MouseOver;
        else
            tab.state &= ~QStyle::State_MouseOver;

        if (!m_activeTabBar) {
            // Some styles shade the neighbours of a selected tab; drawing the
            // selected copy outside the bar keeps them plain.
            QStyleOptionTab copy = tab;
            copy.rect.moveRight(2 * width());
            painter.drawControl(QStyle::CE_TabBarTab, copy);
            tab.state &= ~QStyle::State_Selected;
        }

        QWidget *moving = m_dragInProgress ? findMovingTab() : nullptr;
        if (moving && moving->isVisible()) {
            const int overlap = style()->pixelMetric(QStyle::PM_TabBarTabOverlap, nullptr, this);
            moving->setGeometry(tab.rect.adjusted(-overlap, 0, overlap, 0));
        } else {
            painter.drawControl(QStyle::CE_TabBarTab, tab);
        }
    }

    if (m_dropIndicatorIndex >= 0 && m_dropIndicatorIndex < count()) {
        const QRect r = tabRect(m_dropIndicatorIndex);
        const int x = m_dropIndicatorPosition == ComboTabBar::AfterTab
            ? r.right() - (m_dropIndicatorIndex == count() - 1 ? 2 : 0)
            : qMax(r.left() - 1, 0);
        QColor color = palette().color(QPalette::Active, QPalette::Highlight);
        painter.setPen(color);
        painter.drawLine(x + 1, r.top(), x + 1, r.bottom());
        color.setAlpha(170);
        painter.setPen(color);
        painter.drawLine(x, r.top(), x, r.bottom());
        painter.drawLine(x + 2, r.top(), x + 2, r.bottom());
    }
}

} // namespace Kv
