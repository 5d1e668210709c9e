/*
 * Builds the context menu for one spot on a tab strip and carries each choice to whatever performs
 * it. The constructor wires the index-carrying signals to the tab space and its bar, then fills
 * the menu once. Entries for a single tab mostly run an argument-free slot, which emits a signal
 * with the index stored at construction. Pinning and muting call the tab directly, commands for
 * the whole strip go straight to the tab space or its window, and closing several tabs asks for
 * confirmation first.
 */
#include "window/tabcontextmenu.h"

#include "app/application.h"
#include "web/tabbedwebview.h"
#include "web/webpage.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/maintabbar.h"
#include "window/tabwidget.h"

#include <QMessageBox>

namespace Kv {

// The tab space must not be null here, since its bar is dereferenced for the wiring. Destroying
// the space later drops these connections, so a signal emitted afterwards reaches nobody.
TabContextMenu::TabContextMenu(int index, TabWidget *tabWidget, Options options)
    : QMenu(nullptr)
    , m_clickedTab(index)
    , m_tabWidget(tabWidget)
    , m_options(options)
{
    setObjectName(QStringLiteral("tabcontextmenu"));

    // A close from the menu travels the same road as a tab's close button.
    connect(this, &TabContextMenu::tabCloseRequested, m_tabWidget->tabBar(),
        &ComboTabBar::tabCloseRequested);
    // Signal and slot share a name, so qOverload<int> picks the signal here, while init() uses
    // qOverload<> to pick the slot that emits it.
    connect(this, qOverload<int>(&TabContextMenu::reloadTab), m_tabWidget, &TabWidget::reloadTab);
    connect(this, qOverload<int>(&TabContextMenu::stopTab), m_tabWidget, &TabWidget::stopTab);
    connect(this, qOverload<int>(&TabContextMenu::closeAllButCurrent), m_tabWidget,
        &TabWidget::closeAllButCurrent);
    connect(
        this, qOverload<int>(&TabContextMenu::closeToRight), m_tabWidget, &TabWidget::closeToRight);
    connect(
        this, qOverload<int>(&TabContextMenu::closeToLeft), m_tabWidget, &TabWidget::closeToLeft);
    connect(
        this, qOverload<int>(&TabContextMenu::duplicateTab), m_tabWidget, &TabWidget::duplicateTab);
    connect(this, qOverload<int>(&TabContextMenu::detachTab), m_tabWidget,
        qOverload<int>(&TabWidget::detachTab));
    connect(this, qOverload<int>(&TabContextMenu::loadTab), m_tabWidget, &TabWidget::loadTab);
    connect(this, qOverload<int>(&TabContextMenu::unloadTab), m_tabWidget, &TabWidget::unloadTab);

    init();
}

void TabContextMenu::init()
{
    // Exactly -1 stands for the empty strip; its entries need no tab index.
    if (m_clickedTab == -1) {
        if (BrowserWindow *window = m_tabWidget->browserWindow())
            addAction(tr("&New Tab"), window, &BrowserWindow::addTab);
        addSeparator();
        addAction(tr("Reloa&d All Tabs"), m_tabWidget.data(), &TabWidget::reloadAllTabs);
        addBookmarkAllTabsAction();
        addSeparator();
        return;
    }

    WebTab *tab = clickedWebTab();
    // An index without a matching web tab leaves the menu empty.
    if (!tab)
        return;

    if (tab->webView()->isLoading())
        addAction(Application::getAppIcon(QStringLiteral("stop"), QStringLiteral("other")),
            tr("&Stop Tab"), this, qOverload<>(&TabContextMenu::stopTab));
    else
        addAction(Application::getAppIcon(QStringLiteral("refresh"), QStringLiteral("other")),
            tr("&Reload Tab"), this, qOverload<>(&TabContextMenu::reloadTab));
    addAction(Application::getAppIcon(QStringLiteral("duplicate"), QStringLiteral("tabs")),
        tr("&Duplicate Tab"), this, qOverload<>(&TabContextMenu::duplicateTab));

    Application *app = Application::instance();
    // Detaching is offered only if the option is set and another window or another tab exists: one
    // window with one tab gets no entry, two windows with one tab here do.
    if (m_options & ShowDetachTabAction
        && ((app && app->windowCount() > 1) || m_tabWidget->count() > 1))
        addAction(QIcon::fromTheme(QStringLiteral("detach")), tr("D&etach Tab"), this,
            qOverload<>(&TabContextMenu::detachTab));

    addAction(tab->isPinned() ? tr("Un&pin Tab") : tr("&Pin Tab"), this, &TabContextMenu::pinTab);
    addAction(tab->isMuted() ? tr("Un&mute Tab") : tr("&Mute Tab"), this, &TabContextMenu::muteTab);
    addSeparator();
    // One of the two is offered, depending on the tab's state while the menu is being built.
    if (tab->isRestored())
        addAction(tr("Unload Tab"), this, qOverload<>(&TabContextMenu::unloadTab));
    else
        addAction(tr("Load Tab"), this, qOverload<>(&TabContextMenu::loadTab));
    addSeparator();
    addAction(tr("Re&load All Tabs"), m_tabWidget.data(), &TabWidget::reloadAllTabs);
    addBookmarkAllTabsAction();
    addSeparator();

    if (m_options & ShowCloseOtherTabsActions) {
        addAction(tr("Close Ot&her Tabs"), this, qOverload<>(&TabContextMenu::closeAllButCurrent));
        addAction(tr("Close Tabs To The Right"), this, qOverload<>(&TabContextMenu::closeToRight));
        addAction(tr("Close Tabs To The Left"), this, qOverload<>(&TabContextMenu::closeToLeft));
        addSeparator();
    }
    addAction(Application::getAppIcon(QStringLiteral("close"), QStringLiteral("other")),
        tr("&Close Tab"), this, &TabContextMenu::closeTab);
}

void TabContextMenu::addBookmarkAllTabsAction()
{
    QAction *action = addAction(tr("Bookmark &All Tabs"));
    // The window is looked up when the entry is triggered, because the tab space may be gone by
    // then.
    connect(action, &QAction::triggered, this, [this] {
        if (BrowserWindow *window = m_tabWidget ? m_tabWidget->browserWindow() : nullptr)
            window->bookmarkAllTabs();
    });
}

WebTab *TabContextMenu::clickedWebTab() const
{
    if (!m_tabWidget || m_clickedTab < 0)
        return nullptr;
    WebTab *tab = m_tabWidget->webTab(m_clickedTab);
    // Both lookups must agree on the index; otherwise the callers get null and do nothing.
    return tab && m_tabWidget->widget(m_clickedTab) == tab ? tab : nullptr;
}

void TabContextMenu::pinTab()
{
    // Looked up again instead of kept from init(), so a tab that went away meanwhile is not
    // touched.
    if (WebTab *tab = clickedWebTab())
        tab->togglePinned();
}

void TabContextMenu::muteTab()
{
    if (WebTab *tab = clickedWebTab())
        tab->toggleMuted();
}

bool TabContextMenu::confirm(const QString &text)
{
    // No is the default button, so pressing Enter at once closes nothing; any result but Yes
    // counts as a refusal.
    return QMessageBox::question(
               this, tr("Close Tabs"), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

void TabContextMenu::closeAllButCurrent()
{
    // Passing the index selects the signal; without it this slot would call itself.
    if (confirm(tr("Do you rally want to close other tabs?")))
        emit closeAllButCurrent(m_clickedTab);
}

void TabContextMenu::closeToRight()
{
    if (confirm(tr("Do you really want to close all tabs to right?")))
        emit closeToRight(m_clickedTab);
}

void TabContextMenu::closeToLeft()
{
    if (confirm(tr("Do you really want to close all tabs to left?")))
        emit closeToLeft(m_clickedTab);
}

} // namespace Kv
