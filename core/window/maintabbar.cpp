/*
 * Turns mouse, wheel and drag input on a tab strip into requests to its TabWidget, and decides how
 * wide tabs are and which of them carry a close button. Layout asks tabSizeHint for widths; the
 * slow form of that call also caches the widths, switches close buttons on or off and announces
 * where the add-tab button belongs. m_dragStartPosition ties press, move and release together, and
 * currentTabChanged reads it to tell a drag from an ordinary switch. A dragged tab travels by
 * reference: the receiving strip goes from dropEvent through dropMimeData to dropTab, which takes
 * the current tab of the source strip. Plugins see mouse and wheel events first and can consume
 * them.
 */
#include "window/maintabbar.h"

#include "app/application.h"
#include "app/settings.h"
#include "plugins/pluginproxy.h"
#include "utils/plaintext.h"
#include "web/tabbedwebview.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/tabbar.h"
#include "window/tabbartabmetrics.h"
#include "window/tabclosebutton.h"
#include "window/tabcontextmenu.h"
#include "window/tabsspacesplitter.h"
#include "window/tabwidget.h"
#include "window/tabwidths.h"

#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace Kv {

const QString MainTabBar::tabMimeType = QStringLiteral("application/kelvra.tabbar.tab");

namespace {

// Dropped links may come from any page; a "javascript" address would run in
// the page it is loaded into, so only the user's own typing may load one.
bool isSafeDroppedUrl(const QUrl &url)
{
    return url.isValid()
        && url.scheme().compare(QLatin1String("javascript"), Qt::CaseInsensitive) != 0;
}

// Wraps a plain number in the flag type, because QFlags does not convert implicitly from int.
Application::NewTabTypeFlags flags(int value)
{
    return Application::NewTabTypeFlags(value);
}

} // namespace

MainTabBar::MainTabBar(TabWidget *tabWidget)
    : ComboTabBar(nullptr)
    , m_tabWidget(tabWidget)
{
    setObjectName(QStringLiteral("maintabbar"));
    setElideMode(Qt::ElideRight);
    setFocusPolicy(Qt::NoFocus);
    setTabsClosable(false);
    setMouseTracking(true);
    setDocumentMode(true);
    setAcceptDrops(true);
    setDrawBase(false);
    setMovable(true);
    setUsesScrollButtons(true);
    setCloseButtonsToolTip(BrowserWindow::tr("Close Tab"));
    setFocusPolicy(Qt::WheelFocus);

    TabBarTabMetrics::instance()->init();

    connect(this, &ComboTabBar::currentChanged, this, &MainTabBar::currentTabChanged);
    connect(this, &ComboTabBar::overFlowChanged, this, &MainTabBar::overflowChanged);

    Application *app = Application::instance();
    if (app && app->privateBrowsing()) {
        auto *privateBrowsing = new QLabel(this);
        privateBrowsing->setObjectName(QStringLiteral("maintabbar-icon-private-browsing"));
        // Run once now and again on every theme change, since the pixmap is a fixed copy of the
        // themed icon. The label is the context object of the connection, so the connection ends
        // when the label is destroyed.
        const auto takePicture = [privateBrowsing] {
            privateBrowsing->setPixmap(
                Application::getAppIcon(QStringLiteral("anonymous"), QStringLiteral("tabs"))
                    .pixmap(24, 24));
        };
        takePicture();
        connect(app, &Application::themeApplied, privateBrowsing, takePicture);
        privateBrowsing->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        privateBrowsing->setFixedWidth(30);
        addCornerWidget(privateBrowsing, Qt::TopLeftCorner);
    }
}

void MainTabBar::loadSettings()
{
    Settings settings;
    settings.beginGroup(QStringLiteral("Tabs-Settings"));
    const bool activateLast
        = settings.value(QStringLiteral("activateLastTabWhenClosingActual"), true).toBool();
    m_hideTabBarWithOneTab = settings.value(QStringLiteral("hideTabsWithOneTab"), false).toBool();
    m_showCloseOnInactive = settings.value(QStringLiteral("showCloseOnInactiveTabs"), 0).toInt();
    settings.endGroup();

    // Closing the current tab goes back to the previously selected tab, or to the right-hand
    // neighbour when the setting is off.
    setSelectionBehaviorOnRemove(
        activateLast ? QTabBar::SelectPreviousTab : QTabBar::SelectRightTab);
    // Both calls depend on the fields read above: visibility on the one-tab rule, and the layout
    // on the close-button mode through tabSizeHint. They have to stay after the reads.
    updateVisibility();
    setUpLayout();
}

void MainTabBar::updateVisibility()
{
    setVisible(count() > 1 || !m_hideTabBarWithOneTab);
}

// Filters every request to show or hide the strip. A forced hide wins over everything, then the
// one-tab rule can turn a show into a hide; a request to hide always passes. With the one-tab
// setting on, one tab hides the strip and a second brings it back through updateVisibility.
void MainTabBar::setVisible(bool visible)
{
    if (m_forceHidden) {
        ComboTabBar::setVisible(false);
        return;
    }
    if (visible && m_hideTabBarWithOneTab && count() <= 1)
        visible = false;
    ComboTabBar::setVisible(visible);
}

void MainTabBar::setForceHidden(bool hidden)
{
    m_forceHidden = hidden;
    // Lifting the forced hide asks for a show, but setVisible still applies the one-tab rule, so a
    // strip with a single tab may stay hidden. The flag must be set before this call because
    // setVisible reads it.
    setVisible(!m_forceHidden);
}

WebTab *MainTabBar::webTab(int index) const
{
    if (index == -1)
        index = currentIndex();
    return qobject_cast<WebTab *>(m_tabWidget->widget(index));
}

void MainTabBar::overrideTabTextColor(int index, QColor color)
{
    // Remembered only the first time, so overriding a tab that is already overridden does not
    // store the override as the original colour.
    if (!m_originalTabTextColor.isValid())
        m_originalTabTextColor = tabTextColor(index);
    setTabTextColor(index, color);
}

void MainTabBar::restoreTabTextColor(int index)
{
    setTabTextColor(index, m_originalTabTextColor);
}

void MainTabBar::setTabText(int index, const QString &text)
{
    QString tabText = PlainText::menuText(text);
    if (WebTab *tab = webTab(index); tab && tab->isPinned())
        tabText.clear();

    setTabToolTip(index, text);
    ComboTabBar::setTabText(index, tabText);
}

// Guards the close-button methods and currentTabChanged: they do nothing while the tab widget has
// no window or the window's splitter holds no tab space.
bool MainTabBar::windowHasTabsSpace() const
{
    BrowserWindow *window = m_tabWidget->browserWindow();
    return window && window->tabsSpaceSplitter()->count() > 0;
}

void MainTabBar::showCloseButton(int index)
{
    if (!validIndex(index) || !windowHasTabsSpace())
        return;
    WebTab *tab = webTab(index);
    // Nothing is added when a button is already there, so repeated calls do not stack buttons.
    // Pinned state is asked of both the page and the strip, because a page that is not a web tab
    // gives a null tab and only the strip can answer.
    if (tabButton(index, closeButtonPosition()) || (tab && tab->isPinned()) || isPinned(index))
        return;
    insertCloseButton(index);
}

void MainTabBar::hideCloseButton(int index)
{
    // While tabsClosable is on, all normal tabs are meant to have buttons, so hiding a single one
    // is refused; it works only in the mode where just the current tab has one.
    if (!validIndex(index) || !windowHasTabsSpace() || tabsClosable())
        return;
    auto *button = qobject_cast<TabCloseButton *>(tabButton(index, closeButtonPosition()));
    if (!button)
        return;
    setTabButton(index, closeButtonPosition(), nullptr);
    // Deletion waits for the event loop, so a button that is still handling its own click is not
    // destroyed under it.
    button->deleteLater();
}

// Brings one tab's button in line with its pinned state: a pinned tab loses it, a normal tab has
// its existing button shown or gets a new one. Safe to repeat, as a second call finds nothing left
// to change.
void MainTabBar::updatePinnedTabCloseButton(int index)
{
    if (!validIndex(index))
        return;

    WebTab *tab = webTab(index);
    QWidget *button = tabButton(index, closeButtonPosition());
    const bool pinned = (tab && tab->isPinned()) || isPinned(index);
    if (pinned) {
        if (button) {
            setTabButton(index, closeButtonPosition(), nullptr);
            button->deleteLater();
        }
    } else if (button) {
        button->show();
    } else {
        showCloseButton(index);
    }
}

int MainTabBar::comboTabBarPixelMetric(ComboTabBar::SizeType sizeType) const
{
    const TabBarTabMetrics *metrics = TabBarTabMetrics::instance();
    switch (sizeType) {
    case PinnedWidth:
        // The measured width is -1 until measurePinnedWidth has run, so 32 stands in for it until
        // then.
        return metrics->pinnedWidth() > 0 ? metrics->pinnedWidth() : 32;
    case ActiveMinWidth:
        return metrics->activeMinWidth();
    case NormalMinWidth:
        return metrics->normalMinWidth();
    case NormalMaxWidth:
        return metrics->normalMaxWidth();
    case OverflowedWidth:
        return metrics->overflowedWidth();
    case ExtraReservedWidth:
        return m_tabWidget->extraReservedWidth();
    }
    return -1;
}

QSize MainTabBar::tabSizeHint(int index, bool fast) const
{
    // An invalid size tells the caller that no useful width exists while the tab widget is hidden.
    if (!m_tabWidget->isVisible())
        return QSize(-1, -1);

    const int pinnedTabWidth = comboTabBarPixelMetric(PinnedWidth);
    const int minTabWidth = comboTabBarPixelMetric(NormalMinWidth);

    QSize size = ComboTabBar::tabSizeHint(index, false);

    // The fast form only picks between the pinned and the overflowed width. It returns before the
    // cached widths, the close buttons and the add-tab button are touched.
    if (fast) {
        size.setWidth(index < pinnedTabsCount() ? pinnedTabWidth : overflowedTabWidth(minTabWidth));
        return size;
    }

    // The method is const for the base class, yet asking for a size can change the close buttons
    // and emit a signal, which needs a non-const pointer.
    auto *self = const_cast<MainTabBar *>(this);
    WebTab *tab = webTab(index);
    if ((tab && tab->isPinned()) || isPinned(index)) {
        size.setWidth(pinnedTabWidth);
    } else {
        const int available = mainTabBarWidth() - comboTabBarPixelMetric(ExtraReservedWidth);
        if (available < 0)
            return QSize(-1, -1);

        const int normalCount = normalTabsCount();
        const TabWidths widths
            = TabWidths::compute(available, normalCount, comboTabBarPixelMetric(NormalMaxWidth),
                minTabWidth, comboTabBarPixelMetric(ActiveMinWidth));

        // Every normal tab can have its maximum width: with a maximum of 200, four tabs need 800,
        // so 900 available takes this branch and 700 takes the other, where the current tab may be
        // wider than the rest.
        if (available >= normalCount * comboTabBarPixelMetric(NormalMaxWidth)) {
            m_normalTabWidth = widths.normalWidth;
            size.setWidth(m_normalTabWidth);
        } else {
            // Mode 1 keeps the buttons on all tabs even when space is short. In the other modes
            // they are dropped and only the current tab gets one back.
            if (m_showCloseOnInactive != 1 && tabsClosable() && !widths.roomForCloseButtons) {
                self->setTabsClosable(false);
                self->showCloseButton(currentIndex());
            }
            // When the tabs do not fit, the width from the base class stands and the cached widths
            // keep their earlier values.
            if (widths.fits) {
                m_normalTabWidth = widths.normalWidth;
                if (index == mainTabBarCurentIndex()) {
                    m_activeTabWidth = widths.activeWidth;
                    size.setWidth(m_activeTabWidth);
                } else {
                    size.setWidth(m_normalTabWidth);
                }
            }
        }

        // The reverse switch, made once there is room again; mode 2 never takes it. Testing
        // tabsClosable first means the loop runs on the change only, not for every size hint. The
        // loop then takes buttons off pinned tabs and makes sure normal ones have theirs.
        if (m_showCloseOnInactive != 2 && !tabsClosable() && widths.roomForCloseButtons) {
            self->setTabsClosable(true);
            for (int i = 0; i < count(); ++i)
                self->updatePinnedTabCloseButton(i);
        }
    }

    // The floating add-tab button sits right after the last normal tab.
    if (index == count() - 1) {
        WebTab *activeNormal = webTab(mainTabBarCurentIndex());
        // Example: a corner of 30, pinned tabs of 64 and three normal tabs of 100 give 394; if the
        // current one is 120 wide, the extra 20 makes it 414. In a right-to-left strip 1000 wide
        // this is mirrored to 586.
        int x = cornerWidth(Qt::TopLeftCorner) + pinTabBarWidth()
            + normalTabsCount() * m_normalTabWidth;
        if (activeNormal && m_activeTabWidth > m_normalTabWidth)
            x += m_activeTabWidth - m_normalTabWidth;
        if (isRightToLeft())
            x = width() - x;
        emit self->moveAddTabButton(x);
    }

    return size;
}

void MainTabBar::currentTabChanged(int index)
{
    if (!validIndex(index) || !windowHasTabsSpace())
        return;

    // While the pointer holds a tab, a change of current tab is part of the
    // drag: the buttons stay and the strip does not scroll.
    if (m_dragStartPosition.isNull()) {
        showCloseButton(index);
        // m_lastTab still names the tab that was current before, and its index is looked up now
        // because tabs may have moved since. It is null when that tab has been destroyed, and then
        // there is no button to hide.
        if (m_lastTab)
            hideCloseButton(m_lastTab->tabIndex());
        // A strip whose window is not on screen yet (a space being
        // restored) has nothing to slide from: it jumps. Each step of a
        // slide composes the whole window again, while the restored pages
        // wait for the same thread to send their requests and paint them.
        const QWindow *handle = window()->windowHandle();
        // Decided now rather than in the timer, so a window that appears within the 100 ms still
        // gets the jump.
        const bool slide = handle && handle->isExposed();
        QTimer::singleShot(100, this, [this, slide] { ensureVisible(-1, -1, slide); });
    }

    // Updated only after the old tab's button has been dealt with; the next change relies on it.
    // This happens during a drag too.
    m_lastTab = webTab(index);
    m_tabWidget->currentTabChanged(index);
}

// Once the tabs overflow, only the current one keeps a close button, unless mode 1 asks for
// buttons on all. Nothing is switched back here when the overflow ends; tabSizeHint does that when
// there is room.
void MainTabBar::overflowChanged(bool overflowed)
{
    if (overflowed && m_showCloseOnInactive != 1) {
        setTabsClosable(false);
        showCloseButton(currentIndex());
    }
}

// The tab is found by comparing buttons at the time of the click, since an index stored with the
// button would go stale as tabs are moved or closed.
void MainTabBar::closeTabFromButton()
{
    QWidget *button = qobject_cast<QWidget *>(sender());
    for (int i = 0; i < count(); ++i) {
        if (tabButton(i, closeButtonPosition()) == button) {
            m_tabWidget->requestCloseTab(i);
            return;
        }
    }
}

// Derives the pinned width from the first tab's real icon: the icon's width plus the same margin
// on both sides, so a 16 pixel icon placed 8 pixels in gives 32. The result goes into the shared
// metrics and later calls return early, so it is measured once for all strips.
void MainTabBar::measurePinnedWidth()
{
    TabBarTabMetrics *metrics = TabBarTabMetrics::instance();
    if (metrics->pinnedWidth() != -1 || count() == 0)
        return;

    QWidget *icon = tabButton(0, iconButtonPosition());
    if (!icon || !icon->parentWidget())
        return;
    const QWidget *bar = icon->parentWidget();
    // Mirrors the icon's rectangle in a right-to-left layout, so x is the margin at the leading
    // edge in both directions.
    const QRect visual = QStyle::visualRect(bar->layoutDirection(), bar->rect(), icon->geometry());
    metrics->setPinnedWidth(iconButtonSize().width() + 2 * visual.x());
    setUpLayout();
}

// Measuring is put off to the event loop so that the insertion finishes first. Several tabs
// inserted in a row may queue several calls, but those after a successful measurement do nothing.
void MainTabBar::tabInserted(int index)
{
    Q_UNUSED(index)
    if (TabBarTabMetrics::instance()->pinnedWidth() == -1)
        QTimer::singleShot(0, this, &MainTabBar::measurePinnedWidth);
    updateVisibility();
}

void MainTabBar::emitAddTabButtonAtEnd()
{
    int x = cornerWidth(Qt::TopLeftCorner) + pinTabBarWidth();
    if (isRightToLeft())
        x = width() - x;
    emit moveAddTabButton(x);
}

void MainTabBar::tabRemoved(int index)
{
    Q_UNUSED(index)
    showCloseButton(currentIndex());
    updateVisibility();
    // With no normal tab left, the add-tab button goes right behind the pinned tabs. It is placed
    // from here because a strip without tabs has no last tab whose size hint would do it.
    if (normalTabsCount() == 0)
        emitAddTabButtonAtEnd();
}

void MainTabBar::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (Application *app = Application::instance();
        app && app->plugins() && app->plugins()->processMouseDoubleClick(Application::TabBarObject, this, event)) {
        event->accept();
        return;
    }
    // Compares the whole set of held buttons, so a double click with another button also down is
    // left to the base class.
    if (event->buttons() == Qt::LeftButton && emptyArea(event->pos())) {
        m_tabWidget->addView(
            LoadRequest(), Application::SelectTab | Application::AppendAtEnd, true);
        return;
    }
    ComboTabBar::mouseDoubleClickEvent(event);
}

void MainTabBar::mousePressEvent(QMouseEvent *event)
{
    if (Application *app = Application::instance();
        app && app->plugins() && app->plugins()->processMousePress(Application::TabBarObject, this, event)) {
        event->accept();
        return;
    }
    // A set position means that a tab is being held with the left button alone; a null one means
    // that no tab drag can start. Mouse moves and currentTabChanged both rely on this.
    if (event->buttons() == Qt::LeftButton && !emptyArea(event->pos()))
        m_dragStartPosition = mapFromGlobal(event->globalPos());
    else
        m_dragStartPosition = QPoint();
    ComboTabBar::mousePressEvent(event);
}

void MainTabBar::mouseMoveEvent(QMouseEvent *event)
{
    if (Application *app = Application::instance();
        app && app->plugins() && app->plugins()->processMouseMove(Application::TabBarObject, this, event)) {
        event->accept();
        return;
    }
    // The base class goes first so that sideways reordering carries on; only leaving the strip
    // vertically, checked below, turns the move into a real drag.
    ComboTabBar::mouseMoveEvent(event);

    // Never drag away the last tab there is.
    BrowserWindow *window = m_tabWidget->browserWindow();
    Application *app = Application::instance();
    if (count() == 1 && window && window->tabsSpaceSplitter()->count() == 1
        && (!app || app->windowCount() == 1))
        return;
    if (m_dragStartPosition.isNull())
        return;

    const int y = event->pos().y();
    // Counts only how far the pointer is above or below the strip. With a start distance of 10 and
    // a strip 30 high, y = 61 gives 31 and starts the drag, while y = 60 or any sideways move
    // inside the strip does not.
    const int distance = y < 0 ? -y : (y > height() ? y - height() : 0);
    if (distance > 3 * QApplication::startDragDistance())
        startTabDrag(event);
}

void MainTabBar::startTabDrag(QMouseEvent *event)
{
    const QPoint globalStart = mapToGlobal(m_dragStartPosition);
    QPointer<QWidget> pressed = QApplication::widgetAt(globalStart);
    // The bar under the start point settles the sideways move it may have begun.
    if (pressed) {
        QMouseEvent press(QEvent::MouseButtonPress, pressed->mapFromGlobal(globalStart),
            globalStart, Qt::LeftButton, Qt::LeftButton, event->modifiers());
        QApplication::sendEvent(pressed, &press);
    }

    // exec runs its own event loop and the drop may remove this strip, so members may be touched
    // afterwards only if this pointer is still set.
    QPointer<MainTabBar> self(this);
    auto *drag = new QDrag(this);
    auto *mime = new QMimeData;
    // The payload is empty but the format must be present, as receivers recognise a tab drag by
    // it. The drag object takes ownership of the mime data.
    mime->setData(tabMimeType, QByteArray());
    drag->setMimeData(mime);
    drag->setPixmap(tabPixmap(currentIndex()));
    const Qt::DropAction result = drag->exec(Qt::MoveAction);

    // The release went to the drag; end the bar's own press state too.
    if (pressed) {
        QMouseEvent release(QEvent::MouseButtonRelease, pressed->mapFromGlobal(globalStart),
            globalStart, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(pressed, &release);
    }
    if (!self)
        return;
    // Cleared only after the drag is over, so that changes of the current tab during it still
    // count as part of the drag.
    m_dragStartPosition = QPoint();

    // No target took the drop, so the tab leaves this tab space.
    if (result == Qt::IgnoreAction)
        m_tabWidget->detachTab(currentIndex());
}

void MainTabBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (Application *app = Application::instance();
        app && app->plugins() && app->plugins()->processMouseRelease(Application::TabBarObject, this, event)) {
        event->accept();
        return;
    }
    ComboTabBar::mouseReleaseEvent(event);
    // Cleared after the base class has handled the release, so a change of current tab made there
    // is still treated as part of the drag.
    m_dragStartPosition = QPoint();

    // Moving off the strip before letting go cancels a middle click.
    if (!rect().contains(event->pos()))
        return;

    if (event->button() == Qt::MiddleButton) {
        if (emptyArea(event->pos())) {
            m_tabWidget->addView(
                LoadRequest(), Application::SelectTab | Application::AppendAtEnd, true);
            return;
        }
        const int index = tabAt(event->pos());
        if (index != -1)
            m_tabWidget->requestCloseTab(index);
    }
}

void MainTabBar::wheelEvent(QWheelEvent *event)
{
    if (Application *app = Application::instance();
        app && app->plugins() && app->plugins()->processWheelEvent(Application::TabBarObject, this, event)) {
        event->accept();
        return;
    }
    ComboTabBar::wheelEvent(event);
}

void MainTabBar::contextMenuEvent(QContextMenuEvent *event)
{
    if (isDragInProgress())
        return;

    // The index is -1 over empty space and is passed to the menu as it is.
    const int index = tabAt(event->pos());
    // Bit 1 asks for nothing the menu knows; the strip has always passed 5.
    TabContextMenu menu(index, m_tabWidget, TabContextMenu::Options(QFlag(5)));
    menu.exec(event->globalPos() + QPoint(0, 1));
}

bool MainTabBar::carriesTab(const QDropEvent *event)
{
    return event->mimeData() && event->mimeData()->hasFormat(tabMimeType);
}

// Stricter than carriesTab: the source must also be a strip in this process. Qt reports a null
// source for a drag from another application, and then there is no tab to take.
bool MainTabBar::isTabDrag(const QMimeData *mime, QObject *source) const
{
    return mime->hasFormat(tabMimeType) && qobject_cast<MainTabBar *>(source);
}

void MainTabBar::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *mime = event->mimeData();
    if (mime->hasText() || mime->hasUrls() || isTabDrag(mime, event->source())) {
        event->acceptProposedAction();
        return;
    }
    ComboTabBar::dragEnterEvent(event);
}

void MainTabBar::dragMoveEvent(QDragMoveEvent *event)
{
    const int index = tabAt(event->pos());
    const QMimeData *mime = event->mimeData();
    if (index == -1) {
        clearDropIndicator();
        ComboTabBar::dragMoveEvent(event);
        return;
    }

    // Loading into a tab is ruled out for a dragged tab, so it always gets a before or after mark.
    // For a link over the centre box the default case removes the mark, since nothing would be
    // inserted.
    switch (tabDropAction(event->pos(), tabRect(index), !mime->hasFormat(tabMimeType))) {
    case InsertBefore:
        showDropIndicator(index, BeforeTab);
        break;
    case InsertAfter:
        showDropIndicator(index, AfterTab);
        break;
    default:
        clearDropIndicator();
        break;
    }
}

void MainTabBar::dragLeaveEvent(QDragLeaveEvent *event)
{
    clearDropIndicator();
    ComboTabBar::dragLeaveEvent(event);
}

int MainTabBar::tabDropAction(const QPoint &pos, const QRect &tabRect, bool allowSelect) const
{
    if (!tabRect.contains(pos))
        return NoDrop;

    // For a tab covering x 0 to 99 the centre is 49 and the box spans 14 to 83. At mid-height a
    // link at x = 30 loads into the tab, one at 10 goes before it and one at 90 after it. A
    // dragged tab at x = 30 goes before, because the box is not allowed for it.
    const int centerX = (tabRect.left() + tabRect.right()) / 2;
    const int centerY = (tabRect.top() + tabRect.bottom()) / 2;
    const int boxWidth = int(tabRect.width() * 0.7);
    const int boxHeight = int(tabRect.height() * 0.7);
    const QRect box(centerX - boxWidth / 2, centerY - boxHeight / 2, boxWidth, boxHeight);
    if (allowSelect && box.contains(pos))
        return LoadIntoTab;
    return pos.x() >= centerX ? InsertAfter : InsertBefore;
}

// Moves the source strip's current tab to a position here; a negative position means the end,
// unpinned.
void MainTabBar::dropTab(MainTabBar *sourceBar, int position, bool pinned)
{
    WebTab *tab = sourceBar->webTab();
    if (!tab)
        return;

    if (sourceBar == this) {
        // Within one strip a drop is a move; taking the tab out first would
        // empty a space whose only tab it is, and lose the tab with it.
        if (position < 0) {
            if (tab->isPinned())
                tab->togglePinned();
            m_tabWidget->moveTab(tab->tabIndex(), count() - 1);
            m_tabWidget->setCurrentIndex(tab->tabIndex());
        } else {
            const int index = tab->tabIndex();
            // The position counts the gaps with the tab still in place, so moving right loses one.
            // Tab 1 dropped after tab 3 has position 4 and ends at index 3; tab 3 dropped before
            // tab 1 has position 1 and ends at 1.
            tab->moveTab(index < position ? position - 1 : position);
        }
        return;
    }

    TabWidget *source = sourceBar->tabWidget();
    // Detaching may remove the source space and its strip, so neither is used after this line.
    source->detachTab(tab);
    if (tab->tabWidget())
        return; // refused: it was the last tab there is
    if (position < 0) {
        tab->setPinned(false);
        m_tabWidget->addView(tab, Application::SelectTab);
    } else {
        // The pinned state is set while the tab belongs to no space, before the insertion.
        tab->setPinned(pinned);
        m_tabWidget->insertView(position, tab, Application::SelectTab);
    }
}

void MainTabBar::dropEvent(QDropEvent *event)
{
    clearDropIndicator();

    const QMimeData *mime = event->mimeData();
    if (!mime->hasText() && !mime->hasUrls() && !mime->hasFormat(tabMimeType)) {
        ComboTabBar::dropEvent(event);
        return;
    }
    event->acceptProposedAction();
    // Both pointers are guarded because the drop may destroy the space or the tab that was in
    // front.
    QPointer<TabWidget> space(m_tabWidget);
    const QPointer<WebTab> before(m_tabWidget->weTab());
    const bool tab = isTabDrag(mime, event->source());
    dropMimeData(mime, event->pos(), event->source());
    // The drop is the person's: the tab it puts in front takes the keys, and
    // its space and window come forward with it, as for a drop on a page.
    BrowserWindow *window = space ? space->browserWindow() : nullptr;
    // A dropped tab always brings the space forward. A dropped link does so only if another tab is
    // now in front, so loading a link into a background tab leaves the focus alone.
    if (window && (tab || space->weTab() != before))
        window->focusTabsSpace(space);
}

void MainTabBar::dropMimeData(const QMimeData *mime, const QPoint &pos, QObject *source)
{
    // A strip may be removed by what the drop does; keep asking it only
    // while it exists.
    QPointer<MainTabBar> sourceBar = qobject_cast<MainTabBar *>(source);
    const int index = tabAt(pos);

    // Over empty space each accepted link opens its own tab at the end, and a dragged tab is
    // appended.
    if (index == -1) {
        if (mime->hasUrls()) {
            const auto urls = mime->urls();
            for (const QUrl &url : urls) {
                if (isSafeDroppedUrl(url))
                    m_tabWidget->addView(
                        LoadRequest(url), Application::SelectTab | Application::AppendAtEnd);
            }
        } else if (!mime->hasText() && mime->hasFormat(tabMimeType) && sourceBar) {
            dropTab(sourceBar, -1, false);
        }
        return;
    }

    // Over a tab only the first link counts. The request stays empty if that link is refused, and
    // the URL checks below then skip loading.
    LoadRequest request;
    if (mime->hasUrls() && !mime->urls().isEmpty() && isSafeDroppedUrl(mime->urls().first()))
        request = LoadRequest(mime->urls().first());

    const int action = tabDropAction(pos, tabRect(index), !mime->hasFormat(tabMimeType));
    if (action == LoadIntoTab) {
        if (request.url().isValid()) {
            if (WebTab *tab = webTab(index))
                tab->load(request);
        }
        return;
    }
    if (action != InsertBefore && action != InsertAfter)
        return;

    // The pinned state follows the tab under the pointer, not the position alone. With tabs 0 and
    // 1 pinned, a drop after tab 1 and a drop before tab 2 both give position 2, but the first is
    // pinned and the second is not.
    const int position = action == InsertBefore ? index : index + 1;
    const bool pinned = index < pinnedTabsCount();
    if (request.url().isValid()) {
        m_tabWidget->addView(request, QString(), flags(25), false, position, pinned);
    } else if (mime->hasFormat(tabMimeType) && sourceBar) {
        dropTab(sourceBar, position, pinned);
    }
}

} // namespace Kv
