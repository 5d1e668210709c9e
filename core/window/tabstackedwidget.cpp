/*
 * Keeps a tab strip and a stack of pages in step, so that a tab and its page share one index.
 * Insertions and removals start at the stack and reach the strip second, while moves and selection
 * start at the strip, whose signals make the stack follow. The remembered current and previous
 * indexes are shifted on insertion and removal, so that closing a tab can return to the one used
 * before it. A strip has to be set before tabs are added or queried. A side panel can share a
 * splitter with the pages.
 */
#include "window/tabstackedwidget.h"

#include "app/settings.h"
#include "window/combotabbar.h"
#include "window/sidebar.h"
#include "window/sidebarmanager.h"
#include "window/tabwidget.h"

#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace Kv {

TabStackedWidget::TabStackedWidget(QWidget *parent)
    : QWidget(parent)
    , m_sideBarManager(new SideBarManager(this))
    , m_layoutTimer(new QTimer(this))
{
    // Each insertion restarts this timer, so a burst of new tabs costs one layout pass, 10 ms
    // after the last of them.
    m_layoutTimer->setSingleShot(true);
    m_layoutTimer->setInterval(10);
    connect(m_layoutTimer, &QTimer::timeout, this, &TabStackedWidget::setUpLayout);

    m_mainLayout = new QVBoxLayout(this);
    m_mainLayout->setSpacing(0);
    m_mainLayout->setContentsMargins(0, 0, 0, 0);

    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("tabwidget-stack"));

    m_sideBarSplitter = new QSplitter(Qt::Horizontal, this);
    m_sideBarSplitter->setObjectName(QStringLiteral("sidebar-splitter"));
    m_sideBarSplitter->addWidget(m_stack);
    m_sideBarSplitter->setCollapsible(0, false);
    // The pages take every pixel the rows above them leave: a navigation row
    // laid out before its address bar arrived would otherwise take a share
    // of the height (up to its maximum) and stretch the bar into a band.
    m_mainLayout->addWidget(m_sideBarSplitter, 1);

    connect(m_stack, &QStackedWidget::widgetRemoved, this, &TabStackedWidget::tabWasRemoved);
}

void TabStackedWidget::setTabBar(ComboTabBar *tb)
{
    Q_ASSERT(tb);

    if (tb->parentWidget() != this) {
        tb->setParent(this);
        tb->show();
    }

    // The strip set before is owned here and dies with its connections, so tb must be a different
    // one.
    delete m_comboTabBar;
    m_dirtyTabBar = true;
    m_comboTabBar = tb;
    setFocusProxy(m_comboTabBar);

    connect(m_comboTabBar, &ComboTabBar::currentChanged, this, &TabStackedWidget::showTab);
    connect(m_comboTabBar, &ComboTabBar::tabMoved, this, &TabStackedWidget::tabWasMoved);
    connect(m_comboTabBar, &ComboTabBar::overFlowChanged, this, &TabStackedWidget::setUpLayout);
    // Read once: a strip made closable after this call gets no close connection.
    if (m_comboTabBar->tabsClosable())
        connect(m_comboTabBar, &ComboTabBar::tabCloseRequested, this,
            &TabStackedWidget::tabCloseRequested);

    setDocumentMode(m_comboTabBar->documentMode());
    m_comboTabBar->installEventFilter(this);
    setUpLayout();
}

bool TabStackedWidget::documentMode() const
{
    return m_comboTabBar->documentMode();
}

void TabStackedWidget::setDocumentMode(bool enabled)
{
    m_comboTabBar->setDocumentMode(true);
    m_comboTabBar->setDrawBase(enabled);
    m_comboTabBar->setExpanding(!enabled);
}

int TabStackedWidget::addTab(QWidget *widget, const QString &label, bool pinned)
{
    return insertTab(-1, widget, label, pinned);
}

int TabStackedWidget::insertTab(int index, QWidget *widget, const QString &label, bool pinned)
{
    if (!widget)
        return -1;

    const int pinnedCount = m_comboTabBar->pinnedTabsCount();
    // With 3 pinned tabs out of 8, a pinned tab asked for at 5 goes to 3, a normal one asked for
    // at 1 also goes to 3, and a normal one at -1 goes to 8, the end.
    if (pinned) {
        index = index < 0 || index > pinnedCount ? pinnedCount : index;
    } else {
        // A new normal tab never lands among the pinned tabs.
        index = index < 0 || index > count() ? count() : qMax(index, pinnedCount);
    }

    // The page goes in before the tab, because the strip may report the new tab as current at once
    // and showTab() then needs a page at that index.
    const int newIndex = m_stack->insertWidget(index, widget);

    // Shift the remembered indexes before the strip hears of the tab: the
    // strip's first tab becomes current at once, and that must not be
    // shifted again.
    if (m_previousIndex >= newIndex)
        ++m_previousIndex;
    if (m_currentIndex >= newIndex)
        ++m_currentIndex;

    m_comboTabBar->insertTab(newIndex, QIcon(), label, pinned);

    m_layoutTimer->start();
    return newIndex;
}

QString TabStackedWidget::tabText(int index) const
{
    return m_comboTabBar->tabText(index);
}

void TabStackedWidget::setTabText(int index, const QString &label)
{
    m_comboTabBar->setTabText(index, label);
}

QString TabStackedWidget::tabToolTip(int index) const
{
    return m_comboTabBar->tabToolTip(index);
}

void TabStackedWidget::setTabToolTip(int index, const QString &tip)
{
    m_comboTabBar->setTabToolTip(index, tip);
}

int TabStackedWidget::pinUnPinTab(int index, const QString &label)
{
    QWidget *page = m_stack->widget(index);
    QWidget *current = currentWidget();
    if (!page || !current)
        return -1;

    // Pinned tabs come first, so the index alone tells the state: with 3 pinned, tab 1 gets
    // unpinned and tab 4 gets pinned.
    const bool makePinned = index >= m_comboTabBar->pinnedTabsCount();
    const QTabBar::ButtonPosition iconPosition = m_comboTabBar->iconButtonPosition();
    QWidget *iconButton = m_comboTabBar->tabButton(index, iconPosition);
    // Taken off before the strip drops the old tab, so that the same button can be put on the new
    // one.
    m_comboTabBar->setTabButton(index, iconPosition, nullptr);

    m_comboTabBar->m_blockCurrentChangedSignal = true;
    // The strip drops the tab through tabWasRemoved().
    m_stack->removeWidget(page);
    // The pinned count is read after the removal: unpinning one of 3 leaves 2, so the tab returns
    // at index 2, as the first normal one.
    const int newIndex
        = insertTab(makePinned ? 0 : m_comboTabBar->pinnedTabsCount(), page, label, makePinned);
    m_comboTabBar->setTabButton(newIndex, iconPosition, iconButton);
    m_comboTabBar->m_blockCurrentChangedSignal = false;

    // Looked up by page, since the removal and insertion may have shifted the current tab's index.
    m_comboTabBar->setCurrentIndex(indexOf(current));
    // Removing the page may have changed the stack's page behind our back.
    if (m_stack->currentWidget() != current)
        m_stack->setCurrentWidget(current);

    emit pinStateChanged(newIndex, makePinned);
    return newIndex;
}

void TabStackedWidget::removeTab(int index)
{
    QWidget *page = m_stack->widget(index);
    if (!page)
        return;

    // Another tab is chosen while both sides still match; otherwise the stack would pick the next
    // page itself. The page is taken out of the stack but not deleted.
    if (index == currentIndex() && count() > 1)
        selectTabOnRemove();
    m_stack->removeWidget(page);
}

void TabStackedWidget::moveTab(int from, int to)
{
    m_comboTabBar->moveTab(from, to);
}

int TabStackedWidget::currentIndex() const
{
    return m_comboTabBar->currentIndex();
}

QWidget *TabStackedWidget::currentWidget() const
{
    return m_stack->currentWidget();
}

QWidget *TabStackedWidget::widget(int index) const
{
    return m_stack->widget(index);
}

int TabStackedWidget::indexOf(QWidget *widget) const
{
    return m_stack->indexOf(widget);
}

int TabStackedWidget::count() const
{
    return m_comboTabBar->count();
}

bool TabStackedWidget::validIndex(int index) const
{
    // Asks the stack rather than count(), because the stack changes before the strip during an
    // insertion or removal.
    return index >= 0 && index < m_stack->count();
}

void TabStackedWidget::setCurrentIndex(int index)
{
    m_comboTabBar->setCurrentIndex(index);
}

void TabStackedWidget::setCurrentWidget(QWidget *widget)
{
    m_comboTabBar->setCurrentIndex(indexOf(widget));
}

void TabStackedWidget::setUpLayout()
{
    if (!m_comboTabBar)
        return;
    // A hidden strip is only marked; eventFilter() repeats the call when it is shown.
    if (!m_comboTabBar->isVisible()) {
        m_dirtyTabBar = true;
        return;
    }
    // Setting the elide mode again makes the strip lay its tabs out anew.
    m_comboTabBar->setElideMode(m_comboTabBar->elideMode());
    m_dirtyTabBar = false;
}

void TabStackedWidget::selectTabOnRemove()
{
    Q_ASSERT(count() > 1);

    int index = -1;
    switch (m_comboTabBar->selectionBehaviorOnRemove()) {
    case QTabBar::SelectPreviousTab:
        // The previous index is -1 once that tab has been removed; the choice then falls to the
        // left neighbour.
        if (validIndex(m_previousIndex)) {
            index = m_previousIndex;
            break;
        }
        Q_FALLTHROUGH();
    case QTabBar::SelectLeftTab:
        index = currentIndex() - 1;
        // The leftmost tab has no left neighbour, so tab 1 is taken, which becomes tab 0 after the
        // removal.
        if (!validIndex(index))
            index = 1;
        break;
    case QTabBar::SelectRightTab:
        index = currentIndex() + 1;
        if (!validIndex(index))
            index = currentIndex() - 1;
        break;
    default:
        break;
    }

    setCurrentIndex(index);
}

void TabStackedWidget::showTab(int index)
{
    // The page is switched before currentChanged() goes out, so listeners already find the new
    // currentWidget().
    if (validIndex(index))
        m_stack->setCurrentIndex(index);

    m_previousIndex = m_currentIndex;
    m_currentIndex = index;
    emit currentChanged(index);
}

void TabStackedWidget::tabWasMoved(int from, int to)
{
    QWidget *current = m_stack->currentWidget();
    // Without the block, taking the page out would run tabWasRemoved() and drop a tab from the
    // strip, which has already made the move. The current page is set again because removing it
    // makes the stack pick another.
    m_stack->blockSignals(true);
    QWidget *page = m_stack->widget(from);
    m_stack->removeWidget(page);
    m_stack->insertWidget(to, page);
    m_stack->setCurrentWidget(current);
    m_stack->blockSignals(false);
}

void TabStackedWidget::tabWasRemoved(int index)
{
    // Adjusted before the strip drops its tab, as that may call showTab() with an index already
    // counted without it. Removing tab 1 turns a previous index of 4 into 3 and a current index of
    // 2 into 1.
    if (m_previousIndex == index)
        m_previousIndex = -1;
    else if (m_previousIndex > index)
        --m_previousIndex;

    if (m_currentIndex == index)
        m_currentIndex = -1;
    else if (m_currentIndex > index)
        --m_currentIndex;

    m_comboTabBar->removeTab(index);
}

bool TabStackedWidget::eventFilter(QObject *obj, QEvent *event)
{
    // Qt already counts the strip as visible when Show arrives, so setUpLayout() gets past its own
    // check.
    if (m_dirtyTabBar && obj == m_comboTabBar && event->type() == QEvent::Show)
        setUpLayout();
    return false;
}

int TabStackedWidget::tabStep(const QKeyEvent *event)
{
    const bool tabKey = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (!tabKey || !(event->modifiers() & Qt::ControlModifier))
        return 0;
    // Qt can report Shift+Tab as Key_Backtab, so either that key or the Shift modifier means a
    // step back.
    return event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier) ? -1 : 1;
}

void TabStackedWidget::keyPressEvent(QKeyEvent *event)
{
    const int step = tabStep(event);
    if (step != 0 && count() > 1) {
        int index = currentIndex();
        // Wraps at both ends and skips disabled tabs: from tab 3 of 4, a step forward tries tab 0
        // next. Bounding the tries by the count ends the search when no tab is enabled.
        for (int tries = 0; tries < count(); ++tries) {
            index += step;
            if (index < 0)
                index = count() - 1;
            else if (index >= count())
                index = 0;
            if (m_comboTabBar->isTabEnabled(index)) {
                setCurrentIndex(index);
                break;
            }
        }
        if (!QApplication::focusWidget())
            m_comboTabBar->setFocus(Qt::OtherFocusReason);
        event->accept();
        return;
    }
    event->ignore();
}

void TabStackedWidget::setNavigationToolBar(QWidget *toolBar)
{
    m_mainLayout->insertWidget(0, toolBar);
}

SideBar *TabStackedWidget::addSideBar()
{
    if (m_sideBar)
        return m_sideBar;

    m_sideBar = new SideBar(m_sideBarManager, qobject_cast<TabWidget *>(this));
    m_sideBarSplitter->insertWidget(0, m_sideBar);
    // Index 0 is now the panel; the stack has moved to 1 and keeps the setting it got in the
    // constructor.
    m_sideBarSplitter->setCollapsible(0, false);
    // Sizes are shares of the width the splitter has: give the panel its
    // width in pixels and the rest to the tabs, so it does not come out a
    // sliver in a window of ordinary size.
    const int panel = 250;
    // A width of 1200 gives 250 and 950. The lower bound keeps the tabs' share from going small or
    // negative while the splitter is still narrow.
    m_sideBarSplitter->setSizes({ panel, qMax(panel, m_sideBarSplitter->width() - panel) });
    return m_sideBar;
}

SideBar *TabStackedWidget::sideBar() const
{
    return m_sideBar;
}

void TabStackedWidget::sideBarClosed()
{
    // Only forgets the panel without deleting it; the next addSideBar() builds a new one.
    m_sideBar.clear();
}

void TabStackedWidget::createSideBarsMenu(QMenu *menu)
{
    m_sideBarManager->createMenu(menu);
}

void TabStackedWidget::saveSideBarSettings()
{
    Settings().setValue(
        QStringLiteral("SideBars/Active"), m_sideBarManager->activeSideBar());
}

} // namespace Kv
