#include "web/webtab.h"

#include "addressbar/addressbar.h"
#include "app/application.h"
#include "app/settings.h"
#include "utils/keyboardkeeper.h"
#include "utils/plaintext.h"
#include "web/searchtoolbar.h"
#include "plugins/pluginproxy.h"
#include "utils/recordstream.h"
#include "web/tabbedwebview.h"
#include "web/webinspector.h"
#include "web/webpage.h"
#include "window/browserwindow.h"
#include "window/rootfloatingbutton.h"
#include "window/tabicon.h"
#include "window/tabwidget.h"

#include <QApplication>
#include <QDataStream>
#include <QLoggingCategory>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWebEngineHistory>

Q_LOGGING_CATEGORY(lcWebTab, "kelvra.web.tab")

namespace Kv {

namespace {

// The column that holds the tab's page. The room it makes for the floating
// button is taken from the page, never asked of the grid: its margins do not
// count towards the least size it needs.
class PageColumn : public QWidget
{
public:
    using QWidget::QWidget;

    QSize minimumSizeHint() const override
    {
        QSize size = QWidget::minimumSizeHint();
        if (layout())
            size = size.shrunkBy(layout()->contentsMargins()).expandedTo(QSize(0, 0));
        return size;
    }
};

} // namespace

WebTab::AddChildBehavior WebTab::s_addChildBehavior = WebTab::AddChildAtEnd;

WebTab::WebTab(TabWidget *tabWidget)
    : QWidget(nullptr)
    , m_tabWidget(tabWidget)
{
    setObjectName(QStringLiteral("webtab"));

    m_webView = new TabbedWebView(this);
    m_webView->setTabWidget(tabWidget);
    m_webView->setWebPage(new WebPage(nullptr));
    m_webView->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // The icon goes onto the strip's tab when the tab is attached; until
    // then it waits, hidden, in the tab.
    m_tabIcon = new TabIcon(this);
    m_tabIcon->QWidget::hide();
    m_tabIcon->setWebTab(this);
    connect(m_tabIcon, &TabIcon::resized, this, &WebTab::placeTabIcon);
    // The address bar is made when the tab is first shown or its page
    // starts to load: a restored tab that waits for its page needs none.
    connect(m_webView, &QWebEngineView::loadStarted, this, [this] {
        m_pageHandedIn = false;
        makeContents();
        addressBar();
    });

    connect(m_webView, &WebView::showNotification, this, &WebTab::showNotification);
    connect(m_webView, &QWebEngineView::loadStarted, this, &WebTab::loadStarted);
    connect(m_webView, &QWebEngineView::loadStarted, this, [this] { emit loadingChanged(true); });
    connect(m_webView, &QWebEngineView::loadFinished, this, &WebTab::loadFinished);
    connect(m_webView, &QWebEngineView::loadFinished, this, [this] { emit loadingChanged(false); });
    connect(m_webView, &QWebEngineView::titleChanged, this, &WebTab::titleWasChanged);
    connect(m_webView, &QWebEngineView::titleChanged, this, &WebTab::titleChanged);
    // A restored page names itself once the view has its address.
    connect(m_webView, &QWebEngineView::urlChanged, this, [this](const QUrl &url) {
        if (!url.isEmpty())
            m_arriving.clear();
    });
    connect(m_webView, &QWebEngineView::loadStarted, this, [this] { m_endedEmptyAt.clear(); });
    connect(m_webView, &QWebEngineView::loadFinished, this, [this] {
        m_endedEmptyAt = m_webView->history()->count() == 0 ? m_webView->url() : QUrl();
    });
    // The person's Back and Forward, as Home below: the keys follow where
    // they land.
    connect(m_webView, &WebView::steppedInHistory, this, [this](const QUrl &to) {
        m_keysFollowLoad = true;
        m_keysFollowToEmptyOnly = false;
        m_keysFollowTo = to;
    });
    // An address the person gave, or their Stop, has the keys in the page
    // already: they follow only to the bar of an empty page.
    connect(m_webView, &WebView::personLoadedOrStopped, this, [this] {
        m_keysFollowLoad = true;
        m_keysFollowToEmptyOnly = true;
        m_keysFollowTo.clear();
    });
    connect(m_webView, &QWebEngineView::urlChanged, this, [this] { keysFollowLoad(false); });
    connect(m_webView, &QWebEngineView::loadFinished, this, [this] { keysFollowLoad(true); });
    connect(m_webView, &QWebEngineView::iconChanged, this, &WebTab::iconChanged);
    connect(
        m_webView, &WebView::backgroundActivityChanged, this, &WebTab::backgroundActivityChanged);
    connect(m_webView, &WebView::pageChanged, this, [this] {
        m_pageHandedIn = true;
        connectPage();
    });
    connectPage();

    // The tab's column (tool bars, view, developer-tools pane) is made
    // when the tab is first shown, made current or loads: restored tabs that
    // wait for their page made a splitter and three layouts each at start-up
    // and had the window's style handed down through them.
    setFocusProxy(m_webView);
    if (Application *app = Application::instance(); app && app->plugins())
        app->plugins()->emitWebTabCreated(this);
}

WebTab::~WebTab()
{
    if (Application *app = Application::instance(); app && app->plugins())
        app->plugins()->emitWebTabDeleted(this);

    // A bar made while the space was going belongs to no widget.
    if (m_addressBar && !m_addressBar->parent())
        delete m_addressBar.data();

    // No tab of the tree may keep pointing to this one.
    removeFromTabTree();
    if (m_application) {
        disconnect(m_application, nullptr, this, nullptr);
        delete m_application.data();
    }
}

void WebTab::makeContents()
{
    if (m_splitter)
        return;

    // Moving the view into the column takes the keyboard from it: a tab
    // made current gives its view the keyboard before it is first shown.
    const KeyboardKeeper keeper(m_webView);

    auto *inner = new PageColumn(this);
    m_layout = new QVBoxLayout(inner);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(m_webView);

    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setObjectName(QStringLiteral("webtab-container"));
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(inner);
    inner->installEventFilter(this);

    auto *column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_splitter);
    // Children made under a tab already on screen wait for the event loop
    // to show themselves; the column shows with the tab.
    if (isVisible())
        m_splitter->show();
}

void WebTab::makeNotificationArea()
{
    // Question bars sit over the top of the tab, outside every layout.
    if (!m_notificationArea) {
        m_notificationArea = new QWidget(this);
        m_notificationArea->setObjectName(QStringLiteral("webtab-notifications"));
        m_notificationArea->setAutoFillBackground(true);
        auto *notificationLayout = new QVBoxLayout(m_notificationArea);
        notificationLayout->setSizeConstraint(QLayout::SetMinAndMaxSize);
        notificationLayout->setContentsMargins(0, 0, 0, 0);
        notificationLayout->setSpacing(1);
        m_notificationArea->move(0, 0);
        m_notificationArea->hide();
        // Its bars are the browser's own: they keep clear of the floating
        // button as its pages do.
        m_notificationArea->installEventFilter(this);
    }
}

void WebTab::connectPage()
{
    WebPage *page = m_webView->page();
    if (!page)
        return;
    connect(page, &QWebEnginePage::audioMutedChanged, this, &WebTab::mutedChanged,
        Qt::UniqueConnection);
    connect(page, &QWebEnginePage::recentlyAudibleChanged, this, &WebTab::playingChanged,
        Qt::UniqueConnection);
    // A new page starts silent and says nothing of it: the tab's speaker
    // must not keep showing the old page's state.
    emit playingChanged(page->recentlyAudible());
    emit mutedChanged(page->isAudioMuted());
}

QWebEngineHistory *WebTab::history() const
{
    return m_webView->history();
}

QString WebTab::title() const
{
    if (m_application)
        return m_application->windowTitle();
    if (!isRestored())
        return m_savedTab.title;
    if (isArriving() && m_webView->url().isEmpty() && !m_arriving.title.isEmpty())
        return m_arriving.title;
    // A blank page's title is one of the browser's own, kept in English.
    return m_webView->isEmptyPage() ? SavedTab::emptyPageTitle() : m_webView->title();
}

QString WebTab::shownTitle() const
{
    // A record's title can be one the browser stored in English; a page's
    // own title is shown as the page gives it, and the view shows a blank
    // page's in the interface language.
    if (m_application)
        return title();
    const bool fromRecord = !isRestored()
        || (isArriving() && m_webView->url().isEmpty() && !m_arriving.title.isEmpty());
    return fromRecord ? SavedTab::shownTitle(title()) : m_webView->title();
}

QUrl WebTab::url() const
{
    if (!isRestored())
        return m_savedTab.url;
    QUrl url = m_webView->url();
    // Asked for but not started yet (the engine starts loads when it gets
    // to them, which a busy machine delays): the tab stands for that page.
    if (url.isEmpty() && m_webView->page())
        url = m_webView->page()->requestedUrl();
    if (url.isEmpty() && isArriving())
        url = m_arriving.url;
    return url;
}

QIcon WebTab::icon(bool allowNull) const
{
    if (m_application) {
        // A widget without an icon of its own shows as a page.
        const QIcon icon = m_application->windowIcon();
        if (!icon.isNull() || allowNull)
            return icon;
        return Application::getAppIcon(QStringLiteral("webpage"), QStringLiteral("other"));
    }
    if (isRestored())
        return m_webView->icon(allowNull);
    if (allowNull || !m_savedTab.icon.isNull())
        return m_savedTab.icon;
    return Application::getAppIcon(QStringLiteral("webpage"), QStringLiteral("other"));
}

QByteArray WebTab::historyData() const
{
    if (m_savedTab.isValide())
        return m_savedTab.history;
    if (isArriving() && !m_arrivingInView)
        return m_arriving.history;
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_12);
    stream << *m_webView->history();
    return data;
}

bool WebTab::isRestored() const
{
    return !m_savedTab.isValide();
}

bool WebTab::isBlank() const
{
    if (m_application || !isRestored())
        return false;
    const QUrl shown = url();
    if (shown == QUrl(QStringLiteral("about:blank")))
        return true;
    // A page on its way names itself only once it commits; a first page
    // stopped before it came leaves its address behind, and nothing shown.
    const bool stopped = !m_endedEmptyAt.isEmpty() && shown == m_endedEmptyAt;
    return (shown.isEmpty() || stopped) && !m_pageHandedIn && !m_webView->isLoading();
}

QWidget *WebTab::keysWidget() const
{
    if (m_application)
        return m_application;
    if (isBlank())
        return addressBar();
    // An address the person was typing and has not entered is where they
    // left off: it gets the keys back with the caret where it was, unless
    // they went into the page since.
    if (m_addressBar && m_addressBar->holdsTheEdit())
        return m_addressBar;
    return m_webView;
}

bool WebTab::isLoading() const
{
    return m_webView->isLoading();
}

int WebTab::zoomLevel() const
{
    // A tab waiting for its page keeps the zoom of its record: its view has
    // not been given it yet.
    if (!isRestored())
        return m_savedTab.zoomLevel;
    if (isArriving() && !m_arrivingInView)
        return m_arriving.zoomLevel;
    return m_webView->zoomLevel();
}

bool WebTab::isMuted() const
{
    return m_webView->page() && m_webView->page()->isAudioMuted();
}

bool WebTab::backgroundActivity() const
{
    return m_webView->backgroundActivity();
}

int WebTab::tabIndex() const
{
    return m_tabWidget ? m_tabWidget->indexOf(const_cast<WebTab *>(this)) : -1;
}

BrowserWindow *WebTab::browserWindow() const
{
    return m_tabWidget ? qobject_cast<BrowserWindow *>(m_tabWidget->window()) : nullptr;
}

// Loading and restoring.

void WebTab::load(const LoadRequest &request)
{
    // A "javascript" address runs in the page shown now: bringing back the
    // tab's own page first would run it in that page instead.
    if (request.url().scheme().compare(QLatin1String("javascript"), Qt::CaseInsensitive) == 0) {
        m_webView->load(request);
        return;
    }
    if (m_application) {
        // The view comes back (with the history of the page behind the
        // widget) and loads at once; waiting for the widget to give way
        // would never end.
        showViewAgain();
        m_webView->load(request);
        return;
    }
    if (isRestored()) {
        m_webView->load(request);
        return;
    }
    QTimer::singleShot(0, this, &WebTab::restorePending);
    QTimer::singleShot(0, this, [this, request] { load(request); });
}

void WebTab::stop()
{
    m_webView->stop();
}

void WebTab::reload()
{
    m_webView->reload();
}

void WebTab::restoreTab(const SavedTab &tab, LabelTiming timing)
{
    m_isPinned = tab.isPinned;
    m_sessionData = tab.sessionData;

    Settings settings;
    if (!m_isPinned
        && settings.value(QStringLiteral("Web-Settings/LoadTabsOnActivation"), true).toBool()) {
        m_savedTab = tab;
        m_arriving.clear();
        emit restoredChanged(isRestored());
        if (timing == LabelNow) {
            greyWaitingTabText();
            showTitle();
        }
        if (m_addressBar)
            m_addressBar->showUrl(tab.url);
        m_tabIcon->updateIcon();
        return;
    }

    const SavedTab copy = tab;
    m_arriving = tab;
    m_arrivingInView = false;
    // Until its page comes the tab goes by its record's title.
    if (timing == LabelNow)
        showTitle();
    QTimer::singleShot(1000, this, [this, copy] { p_restoreTab(copy); });
}

void WebTab::greyWaitingTabText()
{
    // Greyed before the text changes: the strip draws the colour at the
    // tab's place, and a strip changed since its last layout lays out every
    // tab again first.
    if (!isRestored() && !m_savedTab.url.isEmpty())
        greyTabText();
}

void WebTab::showTitle()
{
    setTabText(shownTitle());
}

void WebTab::p_restoreTab(const SavedTab &tab)
{
    p_restoreTab(tab.url, tab.history, tab.zoomLevel);
}

void WebTab::p_restoreTab(const QUrl &url, const QByteArray &history, int zoomLevel)
{
    // The history holds the page as its current entry: restoring it loads
    // the page, so the address is loaded only when the history cannot be
    // used or points elsewhere.
    const QString scheme = url.scheme();
    const bool withHistory
        = scheme != QLatin1String("view-source") && scheme != QLatin1String("chrome");
    if (!withHistory || !m_webView->restoreHistory(history))
        m_webView->load(url);
    else if (!url.isEmpty() && m_webView->history()->currentItem().url() != url)
        m_webView->load(url);
    m_webView->setZoomLevel(zoomLevel);
    m_arrivingInView = true;
}

void WebTab::restorePending()
{
    if (isRestored())
        return;
    const SavedTab tab = m_savedTab;
    m_arriving = tab;
    m_arrivingInView = false;
    p_restoreTab(tab.url, tab.history, tab.zoomLevel);
    m_savedTab.clear();
    // The loaded tab loses the grey of a tab waiting for its page.
    if (m_tabWidget && tabIndex() >= 0)
        m_tabWidget->restoreTabTextColor(tabIndex());
    emit restoredChanged(isRestored());
}

void WebTab::tabActivated()
{
    if (m_application || isRestored())
        return;
    QTimer::singleShot(0, this, &WebTab::restorePending);
}

void WebTab::unload()
{
    m_savedTab = SavedTab(this);
    m_arriving.clear();
    emit restoredChanged(isRestored());
    // Muting is the user's choice for the tab: its page comes back muted.
    const bool muted = isMuted();
    m_webView->setPage(new WebPage(nullptr));
    if (muted)
        setMuted(true);
    // The strip shows the title the tab keeps. The page's own title can
    // reach the tab after the page could be read (a page still loading, or
    // its last change on its way): with the page gone, it never would.
    setTabText(shownTitle());
}

void WebTab::loadApplication(QWidget *widget)
{
    if (!widget)
        return;
    m_savedTab = SavedTab(this);
    m_arriving.clear();
    emit restoredChanged(isRestored());
    m_webView->setPage(new WebPage(nullptr));

    m_application = widget;
    widget->setParent(nullptr);
    makeContents();
    m_layout->removeWidget(m_webView);
    m_webView->hide();
    m_layout->addWidget(widget);
    widget->show();
    widget->installEventFilter(this);
    // Queued: while destroyed() runs the widget is still this tab's child
    // but no widget any more, and closing the tab there would reparent it.
    connect(widget, &QObject::destroyed, this, [this] { closeTab(); }, Qt::QueuedConnection);
    connect(widget, &QWidget::windowTitleChanged, this, &WebTab::titleWasChanged);
    titleWasChanged(widget->windowTitle());
    keepClearOfFloatingButton();
    // The strip shows the widget's icon, not the one of the page behind it.
    m_tabIcon->updateIcon();
}

bool WebTab::showViewAgain()
{
    QWidget *widget = m_application.data();
    if (!widget)
        return false;
    // Its deletion below must not close the tab.
    disconnect(widget, nullptr, this, nullptr);
    widget->removeEventFilter(this);
    makeContents();
    m_layout->removeWidget(widget);
    m_layout->addWidget(m_webView);
    m_webView->show();
    keepClearOfFloatingButton();

    const SavedTab tab = m_savedTab;
    m_application = nullptr;
    m_savedTab.clear();
    const bool restored = m_webView->restoreHistory(tab.history);
    m_webView->setZoomLevel(tab.zoomLevel);
    delete widget;
    return restored;
}

void WebTab::setHistoryData(const QByteArray &data)
{
    m_webView->restoreHistory(data);
}

void WebTab::setZoomLevel(int level)
{
    m_webView->setZoomLevel(level);
}

void WebTab::loadStarted()
{
    if (m_application) {
        // The history of the page behind the widget comes back with the view;
        // restoring it replaces the load that just started, so that load
        // runs again on top of it.
        const QUrl requested = m_webView->page() ? m_webView->page()->requestedUrl() : QUrl();
        if (showViewAgain() && !requested.isEmpty())
            m_webView->load(requested);
        return;
    }
    if (m_tabWidget && m_webView->isTitleEmpty())
        setTabText(tr("Loading..."));
}

void WebTab::loadFinished()
{
    // A page may end its load without naming itself anew (an empty page
    // keeps the engine's raw "about:blank", and a title that does not change
    // is not announced): the tab takes its title when the load ends, so that
    // the strip never keeps "Loading..." or a text the view does not show.
    if (!m_application)
        titleWasChanged(shownTitle());
    emit titleChanged(m_webView->title());
}

void WebTab::titleWasChanged(const QString &title)
{
    if (!m_tabWidget || title.isEmpty())
        return;
    // Only the current space's page names the window.
    if (m_isCurrentTab) {
        BrowserWindow *window = browserWindow();
        if (window && window->tabWidget() == m_tabWidget)
            window->setWindowTitle(tr("%1 - Kelvra").arg(PlainText::bounded(title)));
    }
    setTabText(title);
}

void WebTab::setTabText(const QString &text)
{
    const int index = tabIndex();
    if (index >= 0)
        m_tabWidget->setTabText(index, text);
}

void WebTab::greyTabText()
{
    const int index = tabIndex();
    if (index < 0)
        return;
    const QColor text = m_tabWidget->tabBar()->palette().color(QPalette::Text);
    const QColor grey = (text == QColor(Qt::black) || text == QColor(Qt::white))
        ? QColor(Qt::gray)
        : text.lighter(250);
    m_tabWidget->overrideTabTextColor(index, grey);
}

// Membership in a tab space.

void WebTab::attach(TabWidget *tabWidget, LabelTiming timing)
{
    m_tabWidget = tabWidget;
    m_webView->setTabWidget(tabWidget);
    if (m_addressBar) {
        m_addressBar->setTabWidget(tabWidget);
        placeAddressBar();
    } else if (tabIndex() == tabWidget->currentIndex()) {
        addressBar();
    }
    if (timing == LabelNow)
        setTabText(shownTitle());
    placeTabIcon();
    currentIndexChanged(m_tabWidget->currentIndex());
    connect(m_tabWidget, &TabWidget::currentChanged, this, &WebTab::currentIndexChanged);
}

AddressBar *WebTab::addressBar() const
{
    if (!m_addressBar) {
        auto *self = const_cast<WebTab *>(this);
        // A space on its way out gets nothing new: a bar asked for then
        // (a plugin may ask while it hears of the space going) belongs to
        // no widget and is laid out nowhere; the tab deletes it. Given to
        // the space, it would join a focus chain being torn down.
        const bool spaceGoing = m_tabWidget && m_tabWidget->isBeingDeleted();
        self->m_addressBar = spaceGoing ? new AddressBar(m_tabWidget, nullptr)
                                        : new AddressBar(m_tabWidget);
        m_addressBar->setWebView(m_webView);
        m_addressBar->showUrl(url());
        // What the person types there keeps the keys there.
        connect(m_addressBar, &QLineEdit::textEdited, self,
            [self] { self->m_keysFollowLoad = false; });
        if (!spaceGoing)
            self->placeAddressBar();
    }
    return m_addressBar;
}

void WebTab::placeAddressBar()
{
    // In tool-bar mode the space's navigation row shows the current tab's
    // address bar; otherwise the bar sits at the top of the tab.
    QStackedWidget *stack = m_tabWidget ? m_tabWidget->addressBarStack() : nullptr;
    if (stack && tabIndex() >= 0) {
        stack->addWidget(m_addressBar);
        if (tabIndex() == m_tabWidget->currentIndex())
            stack->setCurrentWidget(m_addressBar);
    } else {
        takeAddressBar();
    }
}

void WebTab::takeAddressBar()
{
    if (!m_addressBar || m_addressBar->parentWidget() == this)
        return;
    makeContents();
    m_addressBar->setParent(this);
    if (auto *column = qobject_cast<QVBoxLayout *>(layout()))
        column->insertWidget(0, m_addressBar);
    m_addressBar->show();
}

void WebTab::placeTabIcon()
{
    const int index = m_tabWidget ? tabIndex() : -1;
    if (index < 0)
        return;
    // Setting the button again makes the strip lay the tab out for the
    // icon's new size; the strip shows what it places, so a collapsed icon
    // is hidden again afterwards.
    ComboTabBar *strip = m_tabWidget->tabBar();
    const QTabBar::ButtonPosition position = strip->iconButtonPosition();
    if (strip->tabButton(index, position) == m_tabIcon)
        strip->setTabButton(index, position, nullptr);
    strip->setTabButton(index, position, m_tabIcon);
    m_tabIcon->setVisible(m_tabIcon->width() > 0);
}

void WebTab::detach()
{
    removeFromTabTree();
    if (m_tabWidget) {
        // The strip deletes the buttons of a tab it drops: the icon comes
        // back to the tab first.
        const int index = tabIndex();
        if (index >= 0) {
            ComboTabBar *strip = m_tabWidget->tabBar();
            if (strip->tabButton(index, strip->iconButtonPosition()) == m_tabIcon)
                strip->setTabButton(index, strip->iconButtonPosition(), nullptr);
        }
        m_tabIcon->setParent(this);
        m_tabIcon->QWidget::hide();
        m_tabWidget->removeTab(index);
        disconnect(m_tabWidget, nullptr, this, nullptr);
    }
    setParent(nullptr);
    // The address bar may have lived in the navigation tool bar.
    takeAddressBar();
    m_webView->setTabWidget(nullptr);
    if (m_isCurrentTab) {
        m_isCurrentTab = false;
        emit currentTabChanged(false);
    }
    m_tabWidget = nullptr;
}

void WebTab::currentIndexChanged(int index)
{
    const bool current = index >= 0 && index == tabIndex();
    if (current == m_isCurrentTab)
        return;
    // Made before the tab shows, so that the page is not laid out again
    // for the bar once on screen.
    if (current) {
        makeContents();
        addressBar();
    }
    m_isCurrentTab = current;
    emit currentTabChanged(current);
}

void WebTab::makeCurrentTab() const
{
    if (m_tabWidget)
        m_tabWidget->setCurrentIndex(tabIndex());
}

void WebTab::moveTab(int to) const
{
    if (m_tabWidget)
        m_tabWidget->moveTab(tabIndex(), to);
}

void WebTab::closeTab() const
{
    const int index = tabIndex();
    if (index >= 0)
        m_tabWidget->closeTab(index);
}

// The tab tree. Pinned tabs take no part in it.

void WebTab::setParentTab(WebTab *tab)
{
    if (m_isPinned || m_parentTab == tab || (tab && tab->isPinned()))
        return;

    if (m_parentTab) {
        const int position = m_parentTab->m_childTabs.indexOf(this);
        if (position >= 0) {
            m_parentTab->m_childTabs.remove(position);
            emit m_parentTab->childTabRemoved(this, position);
        }
    }

    if (!tab) {
        m_parentTab = nullptr;
        emit parentTabChanged(nullptr);
        return;
    }
    tab->addChildTab(this);
}

void WebTab::addChildTab(WebTab *tab, int index)
{
    if (!tab || m_isPinned || tab->isPinned())
        return;

    if (WebTab *oldParent = tab->m_parentTab) {
        const int position = oldParent->m_childTabs.indexOf(tab);
        if (position >= 0) {
            oldParent->m_childTabs.remove(position);
            emit oldParent->childTabRemoved(tab, position);
        }
    }

    tab->m_parentTab = this;
    if (index < 0 || index > m_childTabs.size())
        index = s_addChildBehavior != AddChildAtEnd ? 0 : m_childTabs.size();
    m_childTabs.insert(index, tab);
    emit childTabAdded(tab, index);
    emit tab->parentTabChanged(this);
}

void WebTab::removeFromTabTree()
{
    if (WebTab *parent = m_parentTab) {
        int position = parent->m_childTabs.indexOf(this);
        setParentTab(nullptr);
        while (!m_childTabs.isEmpty()) {
            WebTab *child = m_childTabs.first();
            child->setParentTab(nullptr);
            parent->addChildTab(child, position);
            if (position >= 0)
                ++position;
        }
    } else {
        while (!m_childTabs.isEmpty())
            m_childTabs.first()->setParentTab(nullptr);
    }
}

WebTab::AddChildBehavior WebTab::addChildBehavior()
{
    return s_addChildBehavior;
}

void WebTab::setAddChildBehavior(AddChildBehavior behavior)
{
    s_addChildBehavior = behavior;
}

// Pinning, sound and session data.

void WebTab::setPinned(bool pinned)
{
    if (pinned == m_isPinned)
        return;
    if (pinned)
        removeFromTabTree();
    m_isPinned = pinned;
    emit pinnedChanged(pinned);
}

void WebTab::togglePinned()
{
    setPinned(!m_isPinned);
    if (m_tabWidget && tabIndex() >= 0)
        m_tabWidget->pinUnPinTab(tabIndex(), shownTitle());
}

void WebTab::setMuted(bool muted)
{
    if (m_webView->page())
        m_webView->page()->setAudioMuted(muted);
}

void WebTab::toggleMuted()
{
    setMuted(!isMuted());
}

void WebTab::setSessionData(const QString &key, const QVariant &value)
{
    // Saved with the tab: only values the session file can hold come back.
    if (!isStorableValue(value))
        qCWarning(lcWebTab) << "Session data" << key << "of type" << value.typeName()
                            << "is kept for this run only";
    m_sessionData.insert(key, value);
}

// Panes and bars.

void WebTab::showWebInspector(bool inspectElement)
{
    if (m_inspector)
        return;
    makeContents();
    m_inspector = new WebInspector(this);
    m_inspector->setView(m_webView, inspectElement);
    m_inspector->installEventFilter(this);
    m_splitter->addWidget(m_inspector);
    // Half the tab: a third left the inspector too short to work in.
    const int half = m_splitter->height() / 2;
    m_splitter->setSizes({ m_splitter->height() - half, half });
}

void WebTab::toggleWebInspector()
{
    if (m_inspector)
        m_inspector->close();
    else
        showWebInspector(false);
}

void WebTab::showSearchToolBar()
{
    // The find bar sits directly below the view. A closed bar hides at once
    // and goes on the next pass of the event loop: it is not reused.
    makeContents();
    const int index = m_layout->indexOf(m_webView);
    if (index < 0)
        return;
    QLayoutItem *below = m_layout->itemAt(index + 1);
    auto *bar = below ? qobject_cast<SearchToolBar *>(below->widget()) : nullptr;
    if (!bar || bar->isHidden()) {
        bar = new SearchToolBar(m_webView, this);
        // Closed, it leaves the keyboard with the page, as a question bar.
        bar->installEventFilter(this);
        m_layout->insertWidget(index + 1, bar);
        bar->show();
    }
    bar->focusSearchLine();
}

void WebTab::addToolBar(QToolBar *toolBar)
{
    makeContents();
    m_layout->insertWidget(0, toolBar);
}

void WebTab::removeToolBar(QToolBar *toolBar)
{
    if (m_layout)
        m_layout->removeWidget(toolBar);
}

void WebTab::showNotification(QWidget *notif)
{
    makeNotificationArea();
    if (m_notificationArea->parentWidget() != this)
        m_notificationArea->setParent(this);
    m_notificationArea->raise();
    m_notificationArea->resize(width(), m_notificationArea->height());
    m_notificationArea->layout()->addWidget(notif);
    // Told before the bar goes, while it still holds the keyboard.
    notif->installEventFilter(this);
    m_notificationArea->show();
    notif->show();
    // The area follows its bars as they go, and goes with the last.
    connect(notif, &QObject::destroyed, this, [this] {
        QTimer::singleShot(0, this, [this] {
            m_notificationArea->adjustSize();
            m_notificationArea->resize(width(), m_notificationArea->height());
            if (m_notificationArea->layout()->count() == 0)
                m_notificationArea->hide();
        });
    });
}

void WebTab::setVisible(bool visible)
{
    // Before the tab and its children go on screen, so that they show
    // together and are laid out once.
    if (visible)
        makeContents();
    QWidget::setVisible(visible);
}

void WebTab::showEvent(QShowEvent *event)
{
    // A tab shown with its parent is not asked through setVisible().
    makeContents();
    addressBar();
    QWidget::showEvent(event);
    // The floating button may have moved while the tab was hidden.
    keepClearOfFloatingButton();
}

void WebTab::keepKeyboardFromGoingBar(QWidget *bar)
{
    QWidget *focus = QApplication::focusWidget();
    if (focus != bar && !bar->isAncestorOf(focus))
        return;
    // Left to the toolkit, the keyboard would go on down the focus chain,
    // to whatever widget comes next in the window: most often one of
    // another tab space, which then becomes the current space. A bar is
    // answered about its own page, and the page keeps the keyboard.
    QWidget *page = m_application ? m_application.data() : m_webView;
    if (page && page->isVisible())
        page->setFocus(Qt::OtherFocusReason);
}

void WebTab::keepKeyboardFromGoingApplication()
{
    // The window's keyboard, also while a box of the application's own has
    // it: the window gives it back to this widget when the box closes.
    BrowserWindow *window = browserWindow();
    QWidget *focus = window ? window->focusWidget() : nullptr;
    if (!focus || !m_application || !m_application->isAncestorOf(focus))
        return;
    // Left to the toolkit, it would go on down the focus chain, most often
    // into another space. Let go of, it goes where the window puts the keys
    // of a space: the tab that is then in front.
    focus->clearFocus();
}

bool WebTab::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_application.data()) {
        if ((event->type() == QEvent::Hide && m_application->isHidden())
            || event->type() == QEvent::DeferredDelete)
            keepKeyboardFromGoingApplication();
        return QWidget::eventFilter(watched, event);
    }
    // A question bar or the find bar going: hidden by its own answer (not
    // with the tab), or deleted while still shown.
    auto *bar = watched->isWidgetType() ? static_cast<QWidget *>(watched) : nullptr;
    if (bar
        && ((m_notificationArea && bar->parentWidget() == m_notificationArea)
            || qobject_cast<SearchToolBar *>(bar))) {
        if ((event->type() == QEvent::Hide && bar->isHidden())
            || event->type() == QEvent::DeferredDelete)
            keepKeyboardFromGoingBar(bar);
        return QWidget::eventFilter(watched, event);
    }
    // The area's layout has set its bounds by the time a filter sees the
    // request.
    if (watched == m_notificationArea) {
        switch (event->type()) {
        case QEvent::LayoutRequest:
            fitNotificationArea();
            updateBarsWidth();
            break;
        case QEvent::Show:
        case QEvent::Hide:
            updateBarsWidth();
            break;
        default:
            break;
        }
    }
    // The part of the tab above the inspector, the inspector and the
    // question bars: their place decides what the floating button covers of
    // them.
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
        keepClearOfFloatingButton();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void WebTab::fitNotificationArea()
{
    // The area's layout bounds its height by its bars' heights, and a bar's
    // height follows its width. A bar laid out at a passing width while the
    // area's bounds are being set (the tab resized as a bar comes) can leave
    // the area taller than its new bounds: the toolkit grows a widget to a
    // new least height whatever its most, and shrinks it to a most height
    // only when that changes. Brought back within them, the area covers no
    // more of the page than its bars.
    const int height = qBound(m_notificationArea->minimumHeight(), m_notificationArea->height(),
        m_notificationArea->maximumHeight());
    if (height != m_notificationArea->height())
        m_notificationArea->resize(m_notificationArea->width(), height);
}

void WebTab::keepClearOfFloatingButton()
{
    BrowserWindow *window = browserWindow();
    const QRect button = window ? window->floatingButtonArea() : QRect();
    // A widget gives up no more than the room its contents can spare, so
    // that they stay whole; the least size it asks for leaves its margins
    // out.
    auto clearanceAt = [&button](const QRect &area, const QSize &least, bool tall) {
        const QSize room = area.size() - least;
        return RootFloatingButton::clearance(
            area, button, QSize(room.width(), tall ? room.height() : 0));
    };
    auto clearance = [window, &button, &clearanceAt](QWidget *widget, const QSize &least, bool tall) {
        if (button.isEmpty() || !widget->isVisible())
            return QMargins();
        return clearanceAt(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()), least, tall);
    };
    // Margins of the column that holds the widget, not of the widget: a web
    // view that comes back in its place fills the tab again.
    if (m_layout) {
        QWidget *column = m_layout->parentWidget();
        // Pushed below a column of buttons, a list that fills the tab would
        // keep a row or two under an empty area.
        const RootFloatingButton *root = window ? window->floatingButton() : nullptr;
        const bool inRow = root
            && (root->pattern() == RootFloatingButton::TopToolbar
                || root->pattern() == RootFloatingButton::BottomToolbar);
        const bool tall
            = m_application && (!m_application->property(keepsHeightProperty).toBool() || inRow);
        const QMargins margins
            = m_application ? clearance(column, column->minimumSizeHint(), tall) : QMargins();
        if (m_layout->contentsMargins() != margins)
            m_layout->setContentsMargins(margins);
    }
    if (m_inspector) {
        const QMargins margins = clearance(m_inspector, m_inspector->minimumSizeHint(), true);
        if (m_inspector->contentsMargins() != margins)
            m_inspector->setContentsMargins(margins);
    }
    // The question bars sit at the top of the tab and give up room at the
    // side: their area is as tall as they are. In a narrow tab the side may
    // not spare enough for their buttons to come out whole from under the
    // button; then the area moves down and the bars sit below the button.
    // It covers no more of the page than the bars do: the address bar and
    // the page above them stay in view.
    if (m_notificationArea) {
        QLayout *bars = m_notificationArea->layout();
        const QSize least = m_notificationArea->minimumSizeHint().shrunkBy(bars->contentsMargins());
        QMargins margins;
        int top = 0;
        if (!button.isEmpty() && m_notificationArea->isVisible()) {
            const QRect atTop(mapTo(window, QPoint(0, 0)), QSize(width(), least.height()));
            margins = clearanceAt(atTop, least, false);
            const int below = button.bottom() + 1 - atTop.top();
            if (atTop.marginsRemoved(margins).intersects(button)
                && below <= height() - least.height()) {
                margins = QMargins();
                top = below;
            }
        }
        if (bars->contentsMargins() != margins) {
            bars->setContentsMargins(margins);
            bars->activate();
            m_notificationArea->resize(width(), m_notificationArea->height());
        }
        if (m_notificationArea->y() != top)
            m_notificationArea->move(0, top);
    }
}

void WebTab::updateBarsWidth()
{
    int width = 0;
    if (m_notificationArea && !m_notificationArea->isHidden()) {
        // The margins that keep the bars clear of the floating button are
        // room the tab gives up, not room the bars need.
        width = m_notificationArea->minimumSizeHint()
                    .shrunkBy(m_notificationArea->layout()->contentsMargins())
                    .width();
    }
    // The grid learns of it and gives the tab's space at least that width.
    if (width != m_barsWidth) {
        m_barsWidth = width;
        updateGeometry();
    }
}

QSize WebTab::minimumSizeHint() const
{
    QSize least = QWidget::minimumSizeHint();
    least.setWidth(qMax(least.width(), m_barsWidth));
    return least;
}

void WebTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_notificationArea)
        m_notificationArea->resize(width(), m_notificationArea->height());
}

// Slots for the tab space's menus.

void WebTab::sNewWindow()
{
    Application *app = Application::instance();
    if (app && m_tabWidget)
        app->createWindow(Application::NewWindow, m_tabWidget->homeUrl());
}

void WebTab::sNewTab()
{
    if (!m_tabWidget)
        return;
    // A new tab, as Ctrl+T opens one: a blank one puts the keyboard in its
    // address bar.
    m_tabWidget->addView(LoadRequest(m_tabWidget->newTabUrl()),
        Application::SelectTab | Application::KeepEmptyUrl | Application::AppendAtEnd, true, false);
}

void WebTab::sGoHome()
{
    if (!m_tabWidget)
        return;
    const QUrl home = m_tabWidget->homeUrl();
    m_keysFollowLoad = true;
    m_keysFollowToEmptyOnly = false;
    m_keysFollowTo = home;
    m_webView->load(home);
}

void WebTab::keysFollowLoad(bool arrived)
{
    if (!m_keysFollowLoad)
        return;
    // A load of the empty page the tab still shows (its first one, begun
    // as the tab showed; a reload) may end only after the person went
    // elsewhere: the page they went to is still on its way, and the keys
    // wait for it.
    const QUrl blank(QStringLiteral("about:blank"));
    if (!m_keysFollowTo.isEmpty() && m_keysFollowTo != blank && isBlank()
        && url() != m_keysFollowTo)
        return;
    if (arrived)
        m_keysFollowLoad = false;
    if (m_keysFollowToEmptyOnly && !isBlank())
        return;
    // The tab may turn to an empty page or away from one here: its keys
    // go with it. The window knows whether the tab is the person's.
    if (BrowserWindow *window = browserWindow())
        window->frontTabNavigated(this);
}

} // namespace Kv
