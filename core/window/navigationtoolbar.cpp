/*
 * Builds the row of navigation controls of one tab space: back, forward, home, the address bars,
 * an area for plugin widgets, and a group for bookmarks and history. The bar keeps no page state
 * of its own; each navigation action asks the tab space for its current tab and works on that
 * tab's view. The plugin area can outlive the bar: takePluginArea() detaches it, and the
 * constructor accepts such an area and puts it into a new bar. The back and forward buttons start
 * disabled and follow the history only when refreshBackForwardButtons() is called.
 */
#include "window/navigationtoolbar.h"

#include "app/application.h"
#include "plugins/pluginproxy.h"
#include "web/tabbedwebview.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/tabwidget.h"
#include "window/toolbutton.h"

#include <QHBoxLayout>
#include <QStackedWidget>
#include <QWebEngineHistory>

namespace Kv {

// A given plugin area is adopted together with the widgets already in it; with null the bar makes
// an empty one.
NavigationToolBar::NavigationToolBar(TabWidget *tabWidget, QWidget *pluginArea)
    : QWidget(tabWidget)
    , m_tabWidget(tabWidget)
{
    setObjectName(QStringLiteral("navigationbar"));
    setMaximumHeight(100);

    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    if (pluginArea) {
        m_pluginArea = pluginArea;
        m_pluginArea->setParent(this);
        // The cast is unchecked, so an area passed in must have a QHBoxLayout, as the areas made
        // in the other branch do.
        m_pluginLayout = static_cast<QHBoxLayout *>(m_pluginArea->layout());
        // Changing the parent hides a widget, and takePluginArea() hides the area as well, so it
        // has to be shown explicitly.
        m_pluginArea->show();
    } else {
        m_pluginArea = new QWidget(this);
        m_pluginLayout = new QHBoxLayout(m_pluginArea);
        m_pluginLayout->setContentsMargins(0, 0, 0, 0);
        m_pluginLayout->setSpacing(0);
    }

    // The three bookmark and history buttons get a container of their own, so that they can be
    // hidden and shown with a single call.
    m_bookmarksHistory = new QWidget(this);
    m_groupLayout = new QHBoxLayout(m_bookmarksHistory);
    m_groupLayout->setContentsMargins(0, 0, 0, 0);
    m_groupLayout->setSpacing(0);

    m_buttonBack = createButton("navigation-button-back", tr("Back"), "arrow-left");
    m_buttonBack->setEnabled(false);
    m_buttonForward = createButton("navigation-button-forward", tr("Forward"), "arrow-right");
    m_buttonForward->setEnabled(false);
    m_buttonHome = createButton("navigation-button-home", tr("Home"), "home");
    m_buttonViewBookmarks
        = createButton("navigation-button-view-bookmarks", tr("View Bookmarks"), "bookmarks");
    m_buttonAddBookmark
        = createButton("navigation-button-add-bookmark", tr("Add Bookmark"), "add-bookmark");
    m_buttonViewHistory
        = createButton("navigation-button-view-history", tr("View History"), "history");
    for (ToolButton *button : { m_buttonViewBookmarks, m_buttonAddBookmark, m_buttonViewHistory }) {
        button->setMinimumSize(28, 28);
        // createButton() makes the bar the parent; adding the button to this layout moves it into
        // the container, which is what makes it hide along with the group.
        m_groupLayout->addWidget(button);
    }

    m_layout->addWidget(m_buttonBack);
    m_layout->addWidget(m_buttonForward);
    m_layout->addWidget(m_buttonHome);
    // The address bars take all the spare width. Without them a stretch does, so the plugin area
    // and the button group stay at the far end in both cases.
    if (QStackedWidget *addressBars = tabWidget->addressBarStack())
        m_layout->addWidget(addressBars, 1);
    else
        m_layout->addStretch(1);
    m_layout->addWidget(m_pluginArea);
    m_layout->addWidget(m_bookmarksHistory);

    // Back, Forward and Home each have two routes: a plain click acts in the current tab, while a
    // middle or Control click goes to the matching "InNewTab" slot.
    connect(m_buttonBack, &QAbstractButton::clicked, this, &NavigationToolBar::goBack);
    connect(
        m_buttonBack, &ToolButton::middleMouseClicked, this, &NavigationToolBar::goBackInNewTab);
    connect(m_buttonBack, &ToolButton::controlClicked, this, &NavigationToolBar::goBackInNewTab);
    connect(m_buttonForward, &QAbstractButton::clicked, this, &NavigationToolBar::goForward);
    connect(m_buttonForward, &ToolButton::middleMouseClicked, this,
        &NavigationToolBar::goForwardInNewTab);
    connect(
        m_buttonForward, &ToolButton::controlClicked, this, &NavigationToolBar::goForwardInNewTab);
    connect(m_buttonHome, &QAbstractButton::clicked, this, &NavigationToolBar::goHome);
    connect(
        m_buttonHome, &ToolButton::middleMouseClicked, this, &NavigationToolBar::goHomeInNewTab);
    connect(m_buttonHome, &ToolButton::controlClicked, this, &NavigationToolBar::goHomeInNewTab);
    connect(m_buttonViewBookmarks, &QAbstractButton::clicked, this,
        &NavigationToolBar::showBookmarksDialog);
    connect(m_buttonAddBookmark, &QAbstractButton::clicked, this,
        &NavigationToolBar::showAddBookmarkDialog);
    connect(m_buttonViewHistory, &QAbstractButton::clicked, this,
        &NavigationToolBar::showHistoryDialog);

    // This comes last because addExtensionAction() needs the plugin layout set up above.
    if (Application *app = Application::instance(); app && app->plugins()) {
        // The constructor's argument is passed, not m_pluginArea, so the plugins receive null when
        // the bar has just made the area and the adopted area otherwise. Whatever they return is
        // appended after the widgets already there.
        const QList<QWidget *> widgets
            = app->plugins()->navigationBarButton(m_tabWidget, pluginArea);
        for (QWidget *widget : widgets)
            addExtensionAction(widget);
    }
}

ToolButton *NavigationToolBar::createButton(
    const char *objectName, const QString &toolTip, const char *icon)
{
    auto *button = new ToolButton(this);
    button->setObjectName(QLatin1String(objectName));
    button->setToolTip(toolTip);
    button->setIcon(Application::getAppIcon(QLatin1String(icon), QStringLiteral("other")));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setAutoRaise(true);
    // Without this, a click on a button could take the keyboard focus away from the page or the
    // address bar.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

void NavigationToolBar::addExtensionAction(QWidget *widget)
{
    // Once the plugin area has been taken the layout is null, and a widget offered then is
    // ignored: it is neither placed nor given a new parent.
    if (widget && m_pluginLayout)
        m_pluginLayout->addWidget(widget);
}

// Hands the plugin area over so that it can be passed to the constructor of another bar. A second
// call returns null, since the bar no longer has an area.
QWidget *NavigationToolBar::takePluginArea()
{
    QWidget *area = m_pluginArea;
    if (!area)
        return nullptr;
    m_layout->removeWidget(area);
    area->hide();
    // The tab space becomes the owner; as a child of the bar, the area would be destroyed together
    // with it.
    area->setParent(m_tabWidget);
    // Both pointers are cleared together, because the layout belongs to the area and the bar must
    // not add to it any more.
    m_pluginArea = nullptr;
    m_pluginLayout = nullptr;
    return area;
}

void NavigationToolBar::hideBookmarksHistory()
{
    m_bookmarksHistory->hide();
}

void NavigationToolBar::showBookmarksHistory()
{
    m_bookmarksHistory->show();
}

int NavigationToolBar::layoutMargin() const
{
    // The left margin stands for all four: they start at 0 and setLayoutMargin() gives every side
    // the same value.
    return m_layout->contentsMargins().left();
}

void NavigationToolBar::setLayoutMargin(int margin)
{
    m_layout->setContentsMargins(margin, margin, margin, margin);
}

int NavigationToolBar::layoutSpacing() const
{
    return m_layout->spacing();
}

void NavigationToolBar::setLayoutSpacing(int spacing)
{
    m_layout->setSpacing(spacing);
}

// Copies the current tab's history state to the two buttons. While the application is closing, or
// when there is no current tab, they keep their last state. A tab with a single page in its
// history disables both.
void NavigationToolBar::refreshBackForwardButtons()
{
    Application *app = Application::instance();
    if (app && app->isClosing())
        return;
    WebTab *tab = m_tabWidget->webTab();
    if (!tab)
        return;
    QWebEngineHistory *history = tab->webView()->history();
    m_buttonBack->setEnabled(history->canGoBack());
    m_buttonForward->setEnabled(history->canGoForward());
}

void NavigationToolBar::goBack()
{
    if (WebTab *tab = m_tabWidget->webTab())
        tab->webView()->back();
}

// Opens the previous page in another tab and leaves the current one where it is. With history A, B
// and B showing, A's address goes to addView() and this tab stays on B. Only the address is passed
// on, not the history.
void NavigationToolBar::goBackInNewTab()
{
    WebTab *tab = m_tabWidget->webTab();
    if (!tab)
        return;
    QWebEngineHistory *history = tab->webView()->history();
    // backItem() has no usable entry at the start of the history, so this is asked first instead
    // of relying on the button being disabled.
    if (history->canGoBack())
        m_tabWidget->addView(history->backItem().url());
}

void NavigationToolBar::goForward()
{
    if (WebTab *tab = m_tabWidget->webTab())
        tab->webView()->forward();
}

void NavigationToolBar::goForwardInNewTab()
{
    // A middle or Control click on Forward opens nothing.
}

void NavigationToolBar::goHome()
{
    if (WebTab *tab = m_tabWidget->webTab())
        tab->sGoHome();
}

void NavigationToolBar::goHomeInNewTab()
{
    // A middle or Control click on Home opens nothing.
}

void NavigationToolBar::showBookmarksDialog()
{
    m_tabWidget->openBookmarksDialog();
}

void NavigationToolBar::showAddBookmarkDialog()
{
    // The tab space is passed along because the window has to know which space's page to bookmark;
    // without a window nothing happens.
    if (BrowserWindow *window = m_tabWidget->browserWindow())
        window->bookmarkTabsSpacePage(m_tabWidget);
}

void NavigationToolBar::showHistoryDialog()
{
    if (m_tabWidget)
        m_tabWidget->openHistoryDialog();
}

void NavigationToolBar::contextMenuRequested(const QPoint &pos)
{
    Q_UNUSED(pos)
}

} // namespace Kv
