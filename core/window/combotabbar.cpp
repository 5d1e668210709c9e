/*
 * Builds one tab strip out of two tab bars, a pinned one on the left and a normal one beside it,
 * each inside its own scroll widget, with a container for buttons at either end. Callers use one
 * global index in which the pinned tabs come first; localTabBar() and toLocalIndex() turn it into
 * a bar and that bar's own index, and the slots turn the bars' signals back. Which bar is active
 * decides currentIndex(), and sCurrentChanged() switches it before telling the outside. Sizes run
 * in a loop: inserting, removing, resizing and scroll range changes lead to setMinimumWidths(),
 * which also decides whether the normal tabs overflow, while height changes of the main bar lead
 * to setUpLayout(). Wheel events of the inner widgets are caught by the event filter and handled
 * in one place.
 */
#include "window/combotabbar.h"

#include "utils/plaintext.h"
#include "window/tabbar.h"
#include "window/tabbarscrollwidget.h"
#include "window/tabclosebutton.h"
#include "window/tabscrollbar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

namespace Kv {

namespace {

const char closeButtonName[] = "tabs-closebutton";

// Recognised by object name, so that a button QTabBar put on a tab by itself can be told apart and
// replaced.
bool isOwnCloseButton(QWidget *widget)
{
    return widget && widget->objectName() == QLatin1String(closeButtonName);
}

} // namespace

ComboTabBar::ComboTabBar(QWidget *parent)
    : QWidget(parent)
{
    // Called on the base class on purpose: this class's own setObjectName() names the two bars,
    // which do not exist yet at this point.
    QWidget::setObjectName(QStringLiteral("tabbarwidget"));

    m_mainTabBar = new TabBar(false, this);
    m_pinnedTabBar = new TabBar(true, this);

    m_mainLayout = new QHBoxLayout;
    m_mainLayout->setSpacing(0);
    m_mainLayout->setContentsMargins(0, 0, 0, 0);

    m_leftLayout = new QHBoxLayout;
    m_leftLayout->setSpacing(0);
    m_leftLayout->setContentsMargins(0, 0, 0, 0);
    m_leftContainer = new QWidget(this);
    m_leftContainer->setObjectName(QStringLiteral("tabbarwidget-left-container"));
    m_leftContainer->setLayout(m_leftLayout);

    m_rightLayout = new QHBoxLayout;
    m_rightLayout->setSpacing(0);
    m_rightLayout->setContentsMargins(0, 0, 0, 0);
    m_rightContainer = new QWidget(this);
    m_rightContainer->setObjectName(QStringLiteral("tabbarwidget-right-container"));
    m_rightContainer->setLayout(m_rightLayout);

    m_mainTabBarWidget = new TabBarScrollWidget(m_mainTabBar, this);
    m_pinnedTabBarWidget = new TabBarScrollWidget(m_pinnedTabBar, this);
    // The scroll widgets are built around the bars, so the bars can learn their scroll areas only
    // now.
    m_mainTabBar->setScrollArea(m_mainTabBarWidget->scrollArea());
    m_pinnedTabBar->setScrollArea(m_pinnedTabBarWidget->scrollArea());

    // Exactly one bar counts as active; with no tabs yet it is the main one, and sCurrentChanged()
    // moves the role from then on.
    m_mainTabBar->setActiveTabBar(true);
    m_pinnedTabBar->setTabsClosable(false);

    setAutoFillBackground(false);
    m_mainTabBar->setAutoFillBackground(false);
    m_pinnedTabBar->setAutoFillBackground(false);

    m_mainLayout->addWidget(m_leftContainer);
    m_mainLayout->addWidget(m_pinnedTabBarWidget);
    m_mainLayout->addWidget(m_mainTabBarWidget);
    m_mainLayout->addWidget(m_rightContainer);
    setLayout(m_mainLayout);

    // A changed scroll range means a bar or its view took a new size: the widths and the overflow
    // are worked out again first, then the current tab is brought back into view.
    for (TabBarScrollWidget *scrollWidget : { m_mainTabBarWidget, m_pinnedTabBarWidget }) {
        connect(scrollWidget->scrollBar(), &QScrollBar::rangeChanged, this,
            &ComboTabBar::setMinimumWidths);
        connect(scrollWidget->scrollBar(), &QScrollBar::rangeChanged, this,
            &ComboTabBar::keepCurrentInView);
        connect(scrollWidget->scrollBar(), &QScrollBar::valueChanged, this,
            &ComboTabBar::scrollBarValueChanged);
    }
    for (TabBar *bar : { m_mainTabBar, m_pinnedTabBar }) {
        connect(bar, &QTabBar::currentChanged, this, &ComboTabBar::sCurrentChanged);
        connect(bar, &QTabBar::tabCloseRequested, this, &ComboTabBar::sTabCloseRequested);
        connect(bar, &QTabBar::tabMoved, this, &ComboTabBar::sTabMoved);
    }
    connect(this, &ComboTabBar::overFlowChanged, m_mainTabBarWidget,
        &TabBarScrollWidget::overflowChanged);

    // The filter takes the wheel from all of these widgets and watches the main bar's resizes;
    // without it the scroll areas and bars would act on the wheel by themselves.
    for (QWidget *widget : std::initializer_list<QWidget *> { m_mainTabBar, m_pinnedTabBar,
             m_mainTabBarWidget, m_pinnedTabBarWidget, m_leftContainer, m_rightContainer })
        widget->installEventFilter(this);

    // There are no tabs yet, so this hides the pinned bar until the first pinned tab arrives.
    updatePinnedTabBarVisibility();
}

int ComboTabBar::addTab(const QString &text)
{
    return insertTab(-1, text);
}

int ComboTabBar::addTab(const QIcon &icon, const QString &text)
{
    return insertTab(-1, icon, text);
}

int ComboTabBar::insertTab(int index, const QString &text)
{
    return insertTab(index, QIcon(), text, false);
}

// Takes a global index and returns the global index the tab really got. With 2 pinned tabs, a
// normal tab for index 4 goes to the main bar's index 2 and 4 is returned. An index of -1, or one
// that lies among the pinned tabs, becomes negative for the main bar, and QTabBar then appends the
// tab.
int ComboTabBar::insertTab(int index, const QIcon &icon, const QString &text, bool pinned)
{
    if (pinned) {
        index = m_pinnedTabBar->insertTab(index, icon, text);
    } else {
        index = m_mainTabBar->insertTab(index - pinnedTabsCount(), icon, text);

        if (tabsClosable()) {
            // A closable QTabBar gives a new tab its own close button during the insertion. It is
            // swapped for ours here, since clicks on ours are connected to closeTabFromButton().
            QWidget *closeButton = m_mainTabBar->tabButton(index, closeButtonPosition());
            if (!isOwnCloseButton(closeButton)) {
                if (closeButton)
                    closeButton->deleteLater();
                insertCloseButton(index + pinnedTabsCount());
            }
        }
        index += pinnedTabsCount();
    }

    // The order matters: the pinned bar must be shown or hidden before the widths are worked out,
    // because a hidden pinned bar counts as no width there.
    updatePinnedTabBarVisibility();
    tabInserted(index);
    setMinimumWidths();
    return index;
}

// An index outside the strip is ignored. Painting is off for the whole removal, so the steps
// between (bar hidden, widths changed) do not show, and both bars are repainted once at the end.
void ComboTabBar::removeTab(int index)
{
    if (!validIndex(index))
        return;

    setUpdatesEnabled(false);
    localTabBar(index)->removeTab(toLocalIndex(index));
    updatePinnedTabBarVisibility();
    // Runs after the tab is gone: the index is the one it had, and count() is already one less.
    tabRemoved(index);
    setMinimumWidths();
    setUpdatesEnabled(true);
    updateTabBars();
}

// Moves only within one bar. A move from the pinned to the normal tabs or back does nothing, as it
// would have to change the tab's kind. With 2 pinned tabs, 3 to 5 becomes 1 to 3 in the main bar,
// and 1 to 3 is ignored.
void ComboTabBar::moveTab(int from, int to)
{
    const int pinned = pinnedTabsCount();
    if (from >= pinned && to >= pinned)
        m_mainTabBar->moveTab(from - pinned, to - pinned);
    else if (from < pinned && to < pinned)
        m_pinnedTabBar->moveTab(from, to);
}

bool ComboTabBar::isTabEnabled(int index) const
{
    return localTabBar(index)->isTabEnabled(toLocalIndex(index));
}

void ComboTabBar::setTabEnabled(int index, bool enabled)
{
    localTabBar(index)->setTabEnabled(toLocalIndex(index), enabled);
}

QColor ComboTabBar::tabTextColor(int index) const
{
    return localTabBar(index)->tabTextColor(toLocalIndex(index));
}

void ComboTabBar::setTabTextColor(int index, const QColor &color)
{
    localTabBar(index)->setTabTextColor(toLocalIndex(index), color);
}

// In the strip's coordinates and cut to what the bar's view shows, so a tab scrolled fully out of
// sight gives an empty rectangle.
QRect ComboTabBar::tabRect(int index) const
{
    return mapFromLocalTabRect(
        localTabBar(index)->tabRect(toLocalIndex(index)), localTabBar(index));
}

// The pinned bar is asked first; when it has no valid rectangle the main bar's answer stands,
// valid or not.
QRect ComboTabBar::draggedTabRect() const
{
    const QRect pinnedRect = m_pinnedTabBar->draggedTabRect();
    if (pinnedRect.isValid())
        return mapFromLocalTabRect(pinnedRect, m_pinnedTabBar);
    return mapFromLocalTabRect(m_mainTabBar->draggedTabRect(), m_mainTabBar);
}

QPixmap ComboTabBar::tabPixmap(int index) const
{
    return localTabBar(index)->tabPixmap(toLocalIndex(index));
}

QWidget *ComboTabBar::widgetAt(const QPoint &pos) const
{
    return QApplication::widgetAt(mapToGlobal(pos));
}

// The global index of the tab at a point of the strip, or -1. The topmost widget there must be a
// bar, a close button or a tab icon: a point on a corner button, a scroll arrow or something lying
// over the strip is no tab, even inside a bar's geometry.
int ComboTabBar::tabAt(const QPoint &pos) const
{
    QWidget *widget = widgetAt(pos);
    if (!qobject_cast<TabBar *>(widget) && !qobject_cast<TabCloseButton *>(widget)
        && !(widget && widget->inherits("Kv::TabIcon")))
        return -1;

    // A hidden pinned bar keeps its old geometry; it holds no tab.
    if (m_pinnedTabBarWidget->isVisible() && m_pinnedTabBarWidget->geometry().contains(pos))
        return m_pinnedTabBarWidget->tabAt(m_pinnedTabBarWidget->mapFromParent(pos));
    if (m_mainTabBarWidget->geometry().contains(pos)) {
        const int index = m_mainTabBarWidget->tabAt(m_mainTabBarWidget->mapFromParent(pos));
        return index == -1 ? -1 : index + pinnedTabsCount();
    }
    return -1;
}

// True only on the bare part of a bar, where no tab lies; the corners and the scroll arrows do not
// count as empty strip.
bool ComboTabBar::emptyArea(const QPoint &pos) const
{
    if (tabAt(pos) != -1)
        return false;
    return qobject_cast<TabBar *>(widgetAt(pos)) != nullptr;
}

// The main bar's own current tab as a global index, also while the pinned bar is the active one.
// -1 is passed on as it is: shifted by 2 pinned tabs it would read as tab 1.
int ComboTabBar::mainTabBarCurentIndex() const
{
    return m_mainTabBar->currentIndex() == -1 ? -1
                                              : pinnedTabsCount() + m_mainTabBar->currentIndex();
}

// Both bars keep a current index of their own, so only the active bar's one is the strip's current
// tab.
int ComboTabBar::currentIndex() const
{
    if (m_pinnedTabBar->isActiveTabBar())
        return m_pinnedTabBar->currentIndex();
    return m_mainTabBar->currentIndex() == -1 ? -1
                                              : pinnedTabsCount() + m_mainTabBar->currentIndex();
}

// Only the bar that holds the tab is told. The active bar is switched in sCurrentChanged(), when
// that bar reports the change.
void ComboTabBar::setCurrentIndex(int index)
{
    if (index < 0)
        m_mainTabBar->setCurrentIndex(-1);
    else if (index < pinnedTabsCount())
        m_pinnedTabBar->setCurrentIndex(index);
    else
        m_mainTabBar->setCurrentIndex(index - pinnedTabsCount());
}

int ComboTabBar::count() const
{
    return pinnedTabsCount() + m_mainTabBar->count();
}

int ComboTabBar::mainTabBarCount() const
{
    return m_mainTabBar->count();
}

int ComboTabBar::pinnedTabsCount() const
{
    return m_pinnedTabBar->count();
}

int ComboTabBar::normalTabsCount() const
{
    return m_mainTabBar->count();
}

bool ComboTabBar::isPinned(int index) const
{
    return index >= 0 && index < pinnedTabsCount();
}

void ComboTabBar::setDrawBase(bool drawTheBase)
{
    m_mainTabBar->setDrawBase(drawTheBase);
    m_pinnedTabBar->setDrawBase(drawTheBase);
}

// The setters of the options shared by both bars write to both, so the main bar can answer for the
// pair here and in the getters like it.
bool ComboTabBar::drawBase() const
{
    return m_mainTabBar->drawBase();
}

Qt::TextElideMode ComboTabBar::elideMode() const
{
    return m_mainTabBar->elideMode();
}

void ComboTabBar::setElideMode(Qt::TextElideMode elide)
{
    m_mainTabBar->setElideMode(elide);
    m_pinnedTabBar->setElideMode(elide);
}

QString ComboTabBar::tabText(int index) const
{
    return localTabBar(index)->tabText(toLocalIndex(index));
}

void ComboTabBar::setTabText(int index, const QString &text)
{
    localTabBar(index)->setTabText(toLocalIndex(index), text);
}

void ComboTabBar::setTabToolTip(int index, const QString &tip)
{
    localTabBar(index)->setTabToolTip(toLocalIndex(index), tip);
}

QString ComboTabBar::tabToolTip(int index) const
{
    return localTabBar(index)->tabToolTip(toLocalIndex(index));
}

bool ComboTabBar::tabsClosable() const
{
    return m_mainTabBar->tabsClosable();
}

// Concerns the main bar only; the constructor turned closing off for the pinned bar, whose tabs
// get no buttons.
void ComboTabBar::setTabsClosable(bool closable)
{
    if (closable == tabsClosable())
        return;

    if (closable) {
        // QTabBar would put its own buttons on the tabs; ours come first.
        for (int i = 0; i < m_mainTabBar->count(); ++i) {
            QWidget *closeButton = m_mainTabBar->tabButton(i, closeButtonPosition());
            // A tab that has our button already keeps it; a second one would replace it and lose
            // its connection.
            if (isOwnCloseButton(closeButton))
                continue;
            if (closeButton)
                closeButton->deleteLater();
            insertCloseButton(i + pinnedTabsCount());
        }
    }
    m_mainTabBar->setTabsClosable(closable);
}

void ComboTabBar::setTabButton(int index, QTabBar::ButtonPosition position, QWidget *widget)
{
    // Whatever widget is set gets at least the room of a close button. A null widget takes the
    // button off the tab.
    if (widget)
        widget->setMinimumSize(closeButtonSize());
    localTabBar(index)->setTabButton(toLocalIndex(index), position, widget);
}

QWidget *ComboTabBar::tabButton(int index, QTabBar::ButtonPosition position) const
{
    return localTabBar(index)->tabButton(toLocalIndex(index), position);
}

QTabBar::SelectionBehavior ComboTabBar::selectionBehaviorOnRemove() const
{
    return m_mainTabBar->selectionBehaviorOnRemove();
}

void ComboTabBar::setSelectionBehaviorOnRemove(QTabBar::SelectionBehavior behavior)
{
    m_mainTabBar->setSelectionBehaviorOnRemove(behavior);
    m_pinnedTabBar->setSelectionBehaviorOnRemove(behavior);
}

bool ComboTabBar::expanding() const
{
    return m_mainTabBar->expanding();
}

void ComboTabBar::setExpanding(bool enabled)
{
    m_mainTabBar->setExpanding(enabled);
    m_pinnedTabBar->setExpanding(enabled);
}

bool ComboTabBar::isMovable() const
{
    return m_mainTabBar->isMovable();
}

void ComboTabBar::setMovable(bool movable)
{
    m_mainTabBar->setMovable(movable);
    m_pinnedTabBar->setMovable(movable);
}

bool ComboTabBar::documentMode() const
{
    return m_mainTabBar->documentMode();
}

void ComboTabBar::setDocumentMode(bool set)
{
    m_mainTabBar->setDocumentMode(set);
    m_pinnedTabBar->setDocumentMode(set);
}

void ComboTabBar::setFocusPolicy(Qt::FocusPolicy policy)
{
    QWidget::setFocusPolicy(policy);
    m_mainTabBar->setFocusPolicy(policy);
    m_pinnedTabBar->setFocusPolicy(policy);
}

// Names the two bars, not the strip: the strip keeps the name given in the constructor, so style
// rules can address either.
void ComboTabBar::setObjectName(const QString &name)
{
    m_mainTabBar->setObjectName(name);
    m_pinnedTabBar->setObjectName(name);
}

// Qt does not hand mouse tracking down to child widgets, so each layer between the strip and its
// bars is set by itself.
void ComboTabBar::setMouseTracking(bool enable)
{
    m_mainTabBarWidget->scrollArea()->setMouseTracking(enable);
    m_mainTabBarWidget->setMouseTracking(enable);
    m_mainTabBar->setMouseTracking(enable);
    m_pinnedTabBarWidget->scrollArea()->setMouseTracking(enable);
    m_pinnedTabBarWidget->setMouseTracking(enable);
    m_pinnedTabBar->setMouseTracking(enable);
    QWidget::setMouseTracking(enable);
}

bool ComboTabBar::usesScrollButtons() const
{
    return m_mainTabBarWidget->usesScrollButtons();
}

void ComboTabBar::setUsesScrollButtons(bool useButtons)
{
    m_mainTabBarWidget->setUsesScrollButtons(useButtons);
}

// Takes a global index; a pinned tab makes it negative and gets no button. The tool tip is read
// now, so a text set later reaches only buttons made after that.
void ComboTabBar::insertCloseButton(int index)
{
    index -= pinnedTabsCount();
    if (index < 0)
        return;

    auto *closeButton = new TabCloseButton(this);
    closeButton->setFixedSize(closeButtonSize());
    closeButton->setToolTip(m_closeButtonsToolTip);
    connect(closeButton, &QAbstractButton::clicked, this, &ComboTabBar::closeTabFromButton);
    m_mainTabBar->setTabButton(index, closeButtonPosition(), closeButton);
}

void ComboTabBar::setCloseButtonsToolTip(const QString &tip)
{
    m_closeButtonsToolTip = tip;
}

// The style decides the side, and it is asked again at each call: a button is found again only on
// the side where it was put.
QTabBar::ButtonPosition ComboTabBar::closeButtonPosition() const
{
    return QTabBar::ButtonPosition(
        style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, m_mainTabBar));
}

QTabBar::ButtonPosition ComboTabBar::iconButtonPosition() const
{
    return closeButtonPosition() == QTabBar::RightSide ? QTabBar::LeftSide : QTabBar::RightSide;
}

QSize ComboTabBar::closeButtonSize() const
{
    const int width = style()->pixelMetric(QStyle::PM_TabCloseIndicatorWidth, nullptr, this);
    const int height = style()->pixelMetric(QStyle::PM_TabCloseIndicatorHeight, nullptr, this);
    return QSize(width, height);
}

// At least 16 by 16, whatever the style gives its close button: 12 by 20 becomes 16 by 20.
QSize ComboTabBar::iconButtonSize() const
{
    QSize size = closeButtonSize();
    size.setWidth(qMax(size.width(), 16));
    size.setHeight(qMax(size.height(), 16));
    return size;
}

// Both bars are cleared first, so the mark never stands in the pinned and the normal tabs at once.
void ComboTabBar::showDropIndicator(int index, DropIndicatorPosition position)
{
    clearDropIndicator();
    localTabBar(index)->showDropIndicator(toLocalIndex(index), position);
}

void ComboTabBar::clearDropIndicator()
{
    m_mainTabBar->clearDropIndicator();
    m_pinnedTabBar->clearDropIndicator();
}

bool ComboTabBar::isDragInProgress() const
{
    return m_mainTabBar->isDragInProgress() || m_pinnedTabBar->isDragInProgress();
}

bool ComboTabBar::isScrollInProgress() const
{
    return m_mainTabBarWidget->scrollBar()->isScrolling()
        || m_pinnedTabBarWidget->scrollBar()->isScrolling();
}

// Changes as soon as setMinimumWidths() decides, a moment before overFlowChanged is emitted.
bool ComboTabBar::isMainBarOverflowed() const
{
    return m_mainBarOverFlowed;
}

int ComboTabBar::cornerWidth(Qt::Corner corner) const
{
    if (corner == Qt::TopLeftCorner)
        return m_leftContainer->width();
    if (corner == Qt::TopRightCorner)
        return m_rightContainer->width();
    // qFatal() ends the program; the return below only satisfies the signature.
    qFatal("ComboTabBar::cornerWidth Only TopLeft and TopRight corners are implemented!");
    return -1;
}

void ComboTabBar::addCornerWidget(QWidget *widget, Qt::Corner corner)
{
    // No smaller than its size hint (what the theme gives it): a narrow
    // strip takes the room from its tabs, not from its buttons.
    widget->setMinimumWidth(0);
    if (corner == Qt::TopLeftCorner)
        m_leftLayout->addWidget(widget);
    else if (corner == Qt::TopRightCorner)
        m_rightLayout->addWidget(widget);
    else
        qFatal("ComboTabBar::addCornerWidget Only TopLeft and TopRight corners are implemented!");
}

// For buttons that are there only while the tabs overflow. They are remembered so that
// steadyCornerWidth() can leave them out when it is judged whether the overflow still holds.
void ComboTabBar::addOverflowCornerWidget(QWidget *widget, Qt::Corner corner)
{
    addCornerWidget(widget, corner);
    m_overflowCornerWidgets.append(widget);
}

int ComboTabBar::steadyCornerWidth(const QHBoxLayout *layout) const
{
    // From the size hints, not from the container's width: the container
    // takes its new width only when its layout runs, some time after its
    // owner has shown or hidden the widgets of the overflow.
    int width = 0;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        // The item of a hidden widget is empty and takes no room. With hints of 24 and 30 and an
        // overflow button of 20, the width is 54. Spacing and margins are zero, so the hints alone
        // add up to it.
        if (item->isEmpty() || m_overflowCornerWidgets.contains(item->widget()))
            continue;
        width += item->sizeHint().width();
    }
    return width;
}

int ComboTabBar::mainTabBarWidth() const
{
    return m_mainTabBar->width();
}

int ComboTabBar::pinTabBarWidth() const
{
    return m_pinnedTabBarWidget->isHidden() ? 0 : m_pinnedTabBarWidget->width();
}

void ComboTabBar::updatePinnedTabBarVisibility()
{
    m_pinnedTabBarWidget->setVisible(pinnedTabsCount() > 0);
}

// Widths in pixels for the layout here. An unknown kind gives -1, and setMinimumWidths() does
// nothing when the pinned width is negative.
int ComboTabBar::comboTabBarPixelMetric(SizeType sizeType) const
{
    switch (sizeType) {
    case PinnedWidth:
        return 30;
    case ActiveMinWidth:
    case NormalMinWidth:
    case OverflowedWidth:
        return 100;
    case NormalMaxWidth:
        return 150;
    case ExtraReservedWidth:
        return 0;
    }
    return -1;
}

// The plain size hint of the bar that holds the tab; the fast flag makes no difference here.
QSize ComboTabBar::tabSizeHint(int index, bool fast) const
{
    Q_UNUSED(fast)
    return localTabBar(index)->baseClassTabSizeHint(toLocalIndex(index));
}

void ComboTabBar::tabInserted(int index)
{
    Q_UNUSED(index)
}

void ComboTabBar::tabRemoved(int index)
{
    Q_UNUSED(index)
}

// Sets the heights of the strip and its parts, then the widths. The strip is 2 px lower than the
// taller bar, but at least 5: bars of 32 give a strip of 30. Afterwards the bars go back to the
// height their tabs ask for. A new height of the main bar comes back through eventFilter() and
// runs this again, so the strip follows it.
void ComboTabBar::setUpLayout()
{
    const int height = qMax(5, qMax(m_mainTabBar->height(), m_pinnedTabBar->height()) - 2);
    setFixedHeight(height);
    m_pinnedTabBar->setFixedHeight(height);
    m_leftContainer->setFixedHeight(height);
    m_rightContainer->setFixedHeight(height);

    m_mainTabBarWidget->setUpLayout();
    m_pinnedTabBarWidget->setUpLayout();
    setMinimumWidths();

    // The heights come from the tabs there are: a space whose tabs are all
    // pinned takes them from its pinned bar. Without them the strip shrank
    // by the 2 px above at each layout, down to a sliver.
    TabBar *tabs = m_mainTabBar->count() > 0 ? m_mainTabBar : m_pinnedTabBar;
    // Without any tab there is no height to take from a hint, and the bars stay as they are.
    if (tabs->count() == 0)
        return;
    if (isVisible()) {
        const int hintHeight = tabs->sizeHint().height();
        m_pinnedTabBar->setFixedHeight(hintHeight);
        m_mainTabBar->setFixedHeight(hintHeight);
        // Laid out now: with no normal tab no bar of the strip changes size
        // after this, and its buttons stayed where an earlier, taller layout
        // had put them, cut off at the bottom.
        m_mainLayout->activate();
    } else if (window() != this && !window()->isVisible() && isVisibleTo(window())) {
        // A strip that shows with its window takes its heights now: taken
        // after the show, they would lay the window out a second time, paint
        // it twice and give its page a new size while it loads. The tabs'
        // widths wait for the show, but their height does not depend on them.
        tabs->ensurePolished();
        // The tallest tab counts: hints of 30, 32 and 30 give 32.
        int hintHeight = 0;
        for (int i = 0; i < tabs->count(); ++i)
            hintHeight = qMax(hintHeight, tabs->baseClassTabSizeHint(i).height());
        // Read before the heights are set, as the comparison would be lost after that. It also
        // ends the recursion below: a pass that finds the main bar at the hinted height does not
        // call again.
        const bool changed = hintHeight != m_mainTabBar->height();
        m_pinnedTabBar->setFixedHeight(hintHeight);
        m_mainTabBar->setFixedHeight(hintHeight);
        // A hidden bar reports its resize only when shown: the strip's own
        // height follows from the bar's new one here instead.
        if (changed)
            setUpLayout();
    }
}

// An index of -1 means the current tab and a margin of -1 the default one, which comes from the
// tab widths: 30 for a pinned tab (never under 20), 100 for a normal one.
void ComboTabBar::ensureVisible(int index, int xmargin, bool animated)
{
    if (index == -1)
        index = currentIndex();

    if (index < pinnedTabsCount()) {
        if (xmargin == -1)
            xmargin = qMax(20, comboTabBarPixelMetric(PinnedWidth));
        m_pinnedTabBarWidget->ensureVisible(index, xmargin, animated);
    } else {
        if (xmargin == -1)
            xmargin = comboTabBarPixelMetric(OverflowedWidth);
        m_mainTabBarWidget->ensureVisible(index - pinnedTabsCount(), xmargin, animated);
    }
}

// Works out the widths of both bars and whether the normal tabs overflow. It runs after each
// change of tabs, size or scroll range, so it must give the same result when nothing changed. A
// hidden strip is skipped; its widths are set by setUpLayout() after the show.
void ComboTabBar::setMinimumWidths()
{
    if (!isVisible() || comboTabBarPixelMetric(PinnedWidth) < 0)
        return;

    const int pinnedWidth = pinnedTabsCount() * comboTabBarPixelMetric(PinnedWidth);
    m_pinnedTabBar->setMinimumWidth(pinnedWidth);
    // A narrow strip keeps its buttons whole and room for the start of a
    // normal tab: the pinned tabs give way (their bar scrolls) instead.
    const int room = width() - m_leftContainer->minimumSizeHint().width()
        - m_rightContainer->minimumSizeHint().width()
        - m_mainTabBarWidget->shownScrollButtonsHint()
        - (m_mainTabBar->count() > 0 ? comboTabBarPixelMetric(PinnedWidth) : 0);
    // Three pinned tabs need 90 and get a view of at most 93. With room for only 60 the view is 60
    // wide while the bar keeps its minimum of 90, so it scrolls. Negative room gives 0.
    m_pinnedTabBarWidget->setFixedWidth(qBound(0, room, pinnedWidth + 3));
    m_mainTabBarWidget->scrollArea()->setMinimumWidth(comboTabBarPixelMetric(PinnedWidth));

    const int normalCount = m_mainTabBar->count();
    // The least the normal tabs need without scrolling: 5 tabs give 4 * 100 + 100 + 0 = 500, and
    // no tabs give 0.
    const int mainTabBarWidth = comboTabBarPixelMetric(NormalMinWidth) * (normalCount - 1)
        + comboTabBarPixelMetric(ActiveMinWidth) + comboTabBarPixelMetric(ExtraReservedWidth);

    // Judged by the corners of a strip that does not overflow: the buttons
    // that come with the overflow must not keep it going once the tabs fit
    // without them (a tab closed, the strip widened).
    const int used = mainTabBarWidth
        + (m_pinnedTabBarWidget->isHidden() ? 0 : m_pinnedTabBarWidget->width())
        + steadyCornerWidth(m_leftLayout) + steadyCornerWidth(m_rightLayout);
    // For example 500 for the tabs, 93 for the pinned view and 60 for the corners make 653: too
    // much for a strip of 600. With one tab less it is 553, and the overflow ends.
    if (used > width()) {
        if (!m_mainBarOverFlowed) {
            m_mainBarOverFlowed = true;
            // Emitted from the event loop, not from here: receivers may show or hide corner
            // buttons, which would change the layout while it is being worked out.
            QTimer::singleShot(0, this, &ComboTabBar::emitOverFlowChanged);
        }
        m_mainTabBar->useFastTabSizeHint(true);
        // A fixed share for each tab makes the bar wider than its view, which is what lets it
        // scroll.
        m_mainTabBar->setMinimumWidth(
            normalCount * overflowedTabWidth(comboTabBarPixelMetric(OverflowedWidth)));
    } else {
        if (m_mainBarOverFlowed) {
            m_mainBarOverFlowed = false;
            QTimer::singleShot(0, this, &ComboTabBar::emitOverFlowChanged);
        }
        m_mainTabBar->useFastTabSizeHint(false);
        m_mainTabBar->setMinimumWidth(mainTabBarWidth);
    }
}

// The metric's width, but no wider than the view, so that one tab can be seen whole, and not below
// a pinned tab's width unless the metric itself is smaller. With a metric of 100, a view of 400
// gives 100, one of 80 gives 80 and one of 20 gives 30.
int ComboTabBar::overflowedTabWidth(int metricWidth) const
{
    const int view = m_mainTabBarWidget->scrollArea()->viewport()->width();
    return qMin(metricWidth, qMax(view, comboTabBarPixelMetric(PinnedWidth)));
}

void ComboTabBar::keepCurrentInView()
{
    // The bars and their views settle after the strip's own resize (the
    // arrows come and go, the tabs take their widths from the view): the
    // current tab is brought into view again once they did. A slide under
    // way (a tab opened in the background) is left to end where it goes.
    if (isVisible() && !isScrollInProgress() && !isDragInProgress())
        ensureVisible(-1, -1, false);
}

// Compares with the state last announced, so an overflow that came and went before the event loop
// got here is not announced at all, and two queued calls announce a change once.
void ComboTabBar::emitOverFlowChanged()
{
    if (m_mainBarOverFlowed != m_lastAppliedOverflow) {
        m_lastAppliedOverflow = m_mainBarOverFlowed;
        emit overFlowChanged(m_mainBarOverFlowed);
    }
}

// Turns a bar's change of current tab into the strip's. The bar is known from sender(), so this
// works only as a slot of the bars. The active bar is switched before the signal goes out, because
// receivers that ask currentIndex() get their answer from the active bar.
void ComboTabBar::sCurrentChanged(int index)
{
    if (m_blockCurrentChangedSignal)
        return;
    // The last tab of the strip is gone: there is no tab to announce, and the active bar stays as
    // it was.
    if (m_pinnedTabBar->count() == 0 && m_mainTabBar->count() == 0)
        return;

    if (sender() == m_pinnedTabBar) {
        // The pinned bar has no current tab any more but normal tabs exist: the role passes to the
        // main bar, and its first tab is announced.
        if (index == -1 && m_mainTabBar->count() > 0) {
            m_mainTabBar->setActiveTabBar(true);
            m_pinnedTabBar->setActiveTabBar(false);
            emit currentChanged(pinnedTabsCount());
        } else {
            m_pinnedTabBar->setActiveTabBar(true);
            m_mainTabBar->setActiveTabBar(false);
            emit currentChanged(index);
        }
    } else {
        // The other way round: the main bar ran out of tabs, so the last pinned tab, the nearest
        // one, is announced. With 2 pinned tabs that is index 1.
        if (index == -1 && pinnedTabsCount() > 0) {
            m_pinnedTabBar->setActiveTabBar(true);
            m_mainTabBar->setActiveTabBar(false);
            emit currentChanged(pinnedTabsCount() - 1);
        } else {
            m_mainTabBar->setActiveTabBar(true);
            m_pinnedTabBar->setActiveTabBar(false);
            // With 2 pinned tabs, the main bar's index 1 is announced as 3.
            emit currentChanged(index + pinnedTabsCount());
        }
    }
}

// Close requests of the bars themselves; clicks on our own buttons come through
// closeTabFromButton() and end in the same signal.
void ComboTabBar::sTabCloseRequested(int index)
{
    if (sender() == m_pinnedTabBar)
        emit tabCloseRequested(index);
    else
        emit tabCloseRequested(index + pinnedTabsCount());
}

void ComboTabBar::sTabMoved(int from, int to)
{
    if (sender() == m_mainTabBar)
        emit tabMoved(from + pinnedTabsCount(), to + pinnedTabsCount());
    else
        emit tabMoved(from, to);
}

// The tab is looked up by its button at the time of the click: an index stored with the button
// would be out of date once tabs were moved, inserted or closed. A button that is on no tab any
// more closes nothing.
void ComboTabBar::closeTabFromButton()
{
    QWidget *button = qobject_cast<QWidget *>(sender());
    for (int i = 0; i < m_mainTabBar->count(); ++i) {
        if (m_mainTabBar->tabButton(i, closeButtonPosition()) == button) {
            emit tabCloseRequested(i + pinnedTabsCount());
            return;
        }
    }
}

void ComboTabBar::updateTabBars()
{
    m_mainTabBar->update();
    m_pinnedTabBar->update();
}

// Steps from the current tab by offset over disabled tabs and stops at the ends without wrapping;
// when no enabled tab is left that way, nothing changes. Without a current tab, an offset of 1
// starts at index 0, and -1 starts at -2, which is no tab.
void ComboTabBar::setCurrentNextEnabledIndex(int offset)
{
    const int current = currentIndex();
    for (int index = current == -1 ? offset - 1 : current + offset; validIndex(index);
         index += offset) {
        if (isTabEnabled(index)) {
            setCurrentIndex(index);
            return;
        }
    }
}

// Goes together with toLocalIndex(). With 2 pinned tabs, index 1 is in the pinned bar and 2 is the
// main bar's first tab. Negative and too large indexes go to the main bar, so the result is never
// null and QTabBar deals with the bad index.
TabBar *ComboTabBar::localTabBar(int index) const
{
    if (index < 0 || index >= pinnedTabsCount())
        return m_mainTabBar;
    return m_pinnedTabBar;
}

// Any negative index becomes -1. With 2 pinned tabs, 1 stays 1 and 5 becomes 3.
int ComboTabBar::toLocalIndex(int globalIndex) const
{
    if (globalIndex < 0)
        return -1;
    if (globalIndex >= pinnedTabsCount())
        return globalIndex - pinnedTabsCount();
    return globalIndex;
}

QRect ComboTabBar::mapFromLocalTabRect(const QRect &rect, QWidget *tabBar) const
{
    if (!rect.isValid())
        return rect;

    QRect mapped = rect;
    // Only the horizontal place is mapped; it includes the scroll offset, since the bar is moved
    // inside its view. A tab at 200 in a bar scrolled by 250, in a view starting at 93, lands at
    // 43.
    mapped.moveLeft(tabBar->mapTo(this, QPoint(rect.x(), 0)).x());

    QScrollArea *area = tabBar == m_mainTabBar ? m_mainTabBarWidget->scrollArea()
                                               : m_pinnedTabBarWidget->scrollArea();
    const QWidget *viewport = area->viewport();
    const QRect viewportRect(
        viewport->mapTo(this, QPoint(0, 0)).x(), 0, viewport->width(), viewport->height());
    // Cuts off what the view hides: that tab, 100 wide, keeps the 50 px from 93 on. Otherwise it
    // would seem to lie over the pinned tabs.
    return mapped.intersected(viewportRect);
}

bool ComboTabBar::event(QEvent *event)
{
    // The base class goes first, so the widget's own handling of the resize or show is done before
    // the bars are adjusted.
    const bool result = QWidget::event(event);

    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave:
        QTimer::singleShot(100, this, &ComboTabBar::updateTabBars);
        break;
    case QEvent::Resize:
        // The current tab stays in view without a slide: a resize comes in
        // many steps (and a restored window lays its strips out several
        // times), each of which restarted the slide and repainted the window.
        setMinimumWidths();
        ensureVisible(-1, -1, false);
        break;
    case QEvent::Show:
        // A spontaneous show comes from the window system, as when a minimised window returns; the
        // layout is still valid then. After a show by the program it is set up from the event
        // loop, once the show is through.
        if (!event->spontaneous())
            QTimer::singleShot(0, this, &ComboTabBar::setUpLayout);
        break;
    case QEvent::ToolTip:
        // No tool tip during a drag or a slide, as the tab under the pointer is changing then.
        if (!isDragInProgress() && !isScrollInProgress()) {
            const int index = tabAt(mapFromGlobal(QCursor::pos()));
            if (index >= 0)
                QToolTip::showText(QCursor::pos(), PlainText::toolTip(tabToolTip(index)));
        }
        break;
    default:
        break;
    }
    return result;
}

bool ComboTabBar::eventFilter(QObject *obj, QEvent *event)
{
    // Only the main bar's resizes matter here. A new height changes the strip's own height, while
    // a new width only asks for the current tab to be kept in view.
    if (obj == m_mainTabBar && event->type() == QEvent::Resize) {
        auto *resize = static_cast<QResizeEvent *>(event);
        if (resize->oldSize().height() != resize->size().height())
            setUpLayout();
        else
            keepCurrentInView();
    }

    // Returning true keeps the event from the inner widget. QTabBar and the scroll area would
    // otherwise answer the wheel as well, and one turn would act twice.
    if (event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent *>(event));
        return true;
    }
    return QWidget::eventFilter(obj, event);
}

void ComboTabBar::wheelEvent(QWheelEvent *event)
{
    event->accept();

    // The bar under the pointer scrolls if it overflows, otherwise the other one does. Over a
    // corner neither scrolls.
    if (m_mainTabBarWidget->underMouse()) {
        if (m_mainTabBarWidget->isOverflowed())
            m_mainTabBarWidget->scrollByWheel(event);
        else if (m_pinnedTabBarWidget->isOverflowed())
            m_pinnedTabBarWidget->scrollByWheel(event);
    } else if (m_pinnedTabBarWidget->underMouse()) {
        if (m_pinnedTabBarWidget->isOverflowed())
            m_pinnedTabBarWidget->scrollByWheel(event);
        else if (m_mainTabBarWidget->isOverflowed())
            m_mainTabBarWidget->scrollByWheel(event);
    }

    // Only when everything fits does the wheel change tabs, so that scrolling a full strip never
    // switches the page. A turn of 120 goes to the previous enabled tab, -120 to the next; a
    // sideways turn counts before an upright one.
    if (!m_mainTabBarWidget->isOverflowed() && !m_pinnedTabBarWidget->isOverflowed()) {
        const QPoint angle = event->angleDelta();
        const int delta = angle.x() != 0 ? angle.x() : angle.y();
        setCurrentNextEnabledIndex(delta > 0 ? -1 : 1);
    }
}

void ComboTabBar::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
}

} // namespace Kv
