#include "web/tabbedwebview.h"

#include "addressbar/addressbar.h"
#include "network/networkmanager.h"
#include "web/webhittestresult.h"
#include "web/webpage.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/navigationtoolbar.h"
#include "window/statusbarmessage.h"
#include "window/tabwidget.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFrame>
#include <QHostInfo>
#include <QMenu>
#include <QMimeData>
#include <QPainter>

namespace Kv {

namespace {

// Lists the document's meta tags for the transparent-background check.
const QString metaTagScript = QStringLiteral(
    "(function() {var out = [];var meta = document.getElementsByTagName('meta');"
    "for (var i = 0; i < meta.length; ++i) {    var e = meta[i];    out.push({        "
    "name: e.getAttribute('name'),        content: e.getAttribute('content'),        "
    "httpequiv: e.getAttribute('http-equiv')    });}return out;})()");

} // namespace

TabbedWebView::TabbedWebView(WebTab *webTab)
    : WebView(webTab)
    , m_webTab(webTab)
    , m_menu(new QMenu(this))
{
    setAcceptDrops(true);
    connect(this, &QWebEngineView::loadStarted, this, &TabbedWebView::sLoadStarted);
    connect(this, &QWebEngineView::loadProgress, this, &TabbedWebView::sLoadProgress);
    connect(this, &QWebEngineView::loadFinished, this, &TabbedWebView::sLoadFinished);
    connect(this, &QWebEngineView::urlChanged, this, &TabbedWebView::urlChanged);
}

void TabbedWebView::setTabWidget(TabWidget *tabWidget)
{
    m_tabWidget = tabWidget;
}

void TabbedWebView::setWebPage(WebPage *page)
{
    page->setParent(this);
    setPage(page);
    connect(page, &QWebEnginePage::linkHovered, this, &TabbedWebView::linkHovered);
    connect(page, &WebPage::pageRendering, this, &TabbedWebView::sPageRendering);
}

int TabbedWebView::tabIndex() const
{
    return m_webTab->tabIndex();
}

QWidget *TabbedWebView::overlayWidget()
{
    return m_webTab;
}

BrowserWindow *TabbedWebView::browserWindow() const
{
    return m_tabWidget ? qobject_cast<BrowserWindow *>(m_tabWidget->window()) : nullptr;
}

void TabbedWebView::closeView()
{
    // A tab that is in no tab space has no index to close; -1 would close
    // the current tab of the space.
    const int index = tabIndex();
    if (index >= 0)
        emit wantsCloseTab(index);
}

void TabbedWebView::loadInNewTab(const LoadRequest &request, Application::NewTabType position)
{
    if (!m_tabWidget)
        return;
    // The new tab stays empty until the request loads: it must not fetch the
    // new-tab page first.
    const int index = m_tabWidget->addView(LoadRequest(QUrl()),
        Application::NewTabTypeFlags(position) | Application::KeepEmptyUrl, false, false);
    WebTab *tab = m_tabWidget->webTab(index);
    if (!tab)
        return;
    // The bar shows where the tab is going at once, not only when the page
    // starts to load.
    tab->addressBar()->showUrl(request.url());
    tab->load(request);
}

bool TabbedWebView::isFullScreen()
{
    BrowserWindow *window = browserWindow();
    return window && window->isFullScreen();
}

void TabbedWebView::requestFullScreen(bool enable)
{
    BrowserWindow *window = browserWindow();
    if (!window)
        return;
    if (enable)
        window->enterHtmlFullScreen();
    else
        window->showNormal();
}

void TabbedWebView::setAsCurrentTab()
{
    if (m_tabWidget)
        m_tabWidget->setCurrentWidget(m_webTab);
}

void TabbedWebView::userLoadAction(const LoadRequest &request)
{
    emit personLoadedOrStopped();
    load(request);
}

void TabbedWebView::inspectElement()
{
    if (m_webTab->haveInspector())
        triggerPageAction(QWebEnginePage::InspectElement);
    else
        m_webTab->showWebInspector(true);
}

void TabbedWebView::sLoadStarted()
{
    m_currentIp.clear();
}

void TabbedWebView::sLoadProgress(int) { }

void TabbedWebView::sLoadFinished()
{
    const QString host = url().host(QUrl::FullyDecoded);
    if (!host.isEmpty())
        NetworkManager::lookupHost(host, this, [this](const QHostInfo &info) { setIp(info); });
}

void TabbedWebView::setIp(const QHostInfo &info)
{
    if (info.addresses().isEmpty())
        return;
    m_currentIp
        = QStringLiteral("%1 (%2)").arg(info.hostName(), info.addresses().first().toString());
    if (m_webTab->isCurrentTab())
        emit ipChanged(m_currentIp);
}

void TabbedWebView::linkHovered(const QString &link)
{
    if (!m_tabWidget || !m_webTab->isCurrentTab() || !browserWindow())
        return;
    if (link.isEmpty())
        m_tabWidget->statusBarMessage()->clearMessage();
    else
        m_tabWidget->statusBarMessage()->showMessage(link);
}

void TabbedWebView::urlChanged(const QUrl &)
{
    // In tool-bar mode the tab space's navigation row follows the current
    // tab's page history.
    if (m_tabWidget && m_webTab->isCurrentTab() && m_tabWidget->navigationToolBar())
        m_tabWidget->navigationToolBar()->refreshBackForwardButtons();
}

void TabbedWebView::sPageRendering()
{
    QPointer<TabbedWebView> view(this);
    QPointer<WebPage> webPage(page());
    if (!webPage)
        return;
    QPointer<QObject> pageAlive = webPage->lifetimeGuard();
    webPage->runJavaScript(metaTagScript, QWebEngineScript::ApplicationWorld,
        [view, webPage, pageAlive](const QVariant &result) {
            // The page (or the view) may be gone by the time the answer
            // comes, or be in the middle of its destruction when the engine
            // answers from its destructor.
            // The guard first: even looking at a half-destroyed page through
            // its own pointer type is wrong.
            if (!pageAlive || !webPage)
                return;
            QColor background = Qt::white;
            const QVariantList tags = result.toList();
            for (const QVariant &tag : tags) {
                const QVariantMap map = tag.toMap();
                if (map.value(QStringLiteral("name")).toString()
                        == QLatin1String("kelvra-transparent-background")
                    && map.value(QStringLiteral("content")).toString().toLower()
                        != QLatin1String("false"))
                    background = Qt::transparent;
            }
            // A page that keeps its background needs no new paint: painting
            // the view paints every button over it too, and after the first
            // load of a window that comes just as the page's first frames do.
            const bool changed = webPage->backgroundColor() != background;
            webPage->setBackgroundColor(background);
            if (view && changed)
                view->repaint();
        });
}

void TabbedWebView::paintEvent(QPaintEvent *event)
{
    // The window's blurred backdrop continues under a transparent page.
    BrowserWindow *window = browserWindow();
    if (window && window->background() && window->processedBackground() && isTransparent()) {
        QPainter painter(this);
        const QPoint corner = mapTo(window, QPoint(0, 0));
        painter.drawImage(QPoint(0, 0), *window->processedBackground(), QRect(corner, size()));
    }
    WebView::paintEvent(event);
}

void TabbedWebView::newMousePressEvent(QMouseEvent *event)
{
    WebView::newMousePressEvent(event);
}

void TabbedWebView::newMouseMoveEvent(QMouseEvent *event)
{
    WebView::newMouseMoveEvent(event);
}

void TabbedWebView::newContextMenuEvent(QContextMenuEvent *event)
{
    m_menu->clear();
    if (!page())
        return;
    // The hit test waits for the page; the tab may be closed meanwhile.
    QPointer<TabbedWebView> guard(this);
    WebHitTestResult hitTest = page()->hitTestContent(event->pos());
    if (!guard || !page())
        return;
    createContextMenu(m_menu, hitTest);
    m_menu->addSeparator();
    m_menu->addAction(Application::getAppIcon(QStringLiteral("text-html"), QStringLiteral("other")),
        tr("Show so&urce code"), this, &WebView::showSource);
    m_menu->addAction(tr("Inspect Element"), this, &TabbedWebView::inspectElement);
    m_menu->popup(event->globalPos() + QPoint(0, 1));
}

void TabbedWebView::enterEvent(QEvent *event)
{
    event->accept();
    m_mouseInside = true;
}

void TabbedWebView::leaveEvent(QEvent *event)
{
    event->accept();
    m_mouseInside = false;
}

TabbedWebView::DropPosition TabbedWebView::dropZone(
    const QSize &size, const QPoint &pos, QRect *zone)
{
    const int w = size.width();
    const int h = size.height();
    // The left half takes the middle column of an odd width, so that every
    // point of the view lies in a zone.
    const int left = w - w / 2;
    const struct
    {
        QRect rect;
        DropPosition position;
    } zones[] = {
        { QRect(0, 0, w, h / 3), DropTop },
        { QRect(0, h - h / 3, w, h / 3), DropBottom },
        { QRect(0, 0, left, h), DropLeft },
        { QRect(left, 0, w - left, h), DropRight },
    };
    for (const auto &candidate : zones) {
        if (candidate.rect.contains(pos)) {
            if (zone)
                *zone = candidate.rect;
            return candidate.position;
        }
    }
    return NoDropZone;
}

// Tab drops. Only a tab dragged from a tab strip of this process can move:
// a drag from another program (or the private-browsing process) has no tab
// behind it, so it is refused.

void TabbedWebView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!MainTabBar::carriesTab(event)) {
        WebView::dragEnterEvent(event);
        return;
    }
    if (!event->source()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (!m_highlight) {
        m_highlight = new QFrame(this);
        m_highlight->setObjectName(QStringLiteral("highlighted-new-tabsspace"));
        m_highlight->setStyleSheet(
            QStringLiteral("#highlighted-new-tabsspace{background: rgba(66, 134, 244, 0.5);}")
            + styleSheet());
        m_highlight->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_highlight->show();
    }
}

void TabbedWebView::dragMoveEvent(QDragMoveEvent *event)
{
    if (!MainTabBar::carriesTab(event)) {
        WebView::dragMoveEvent(event);
        return;
    }
    if (!event->source()) {
        event->ignore();
        return;
    }
    QRect zone;
    if (dropZone(size(), event->pos(), &zone) != NoDropZone && m_highlight) {
        m_highlight->move(zone.topLeft());
        m_highlight->setFixedSize(zone.size());
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void TabbedWebView::dragLeaveEvent(QDragLeaveEvent *event)
{
    if (!m_mouseInside)
        removeHighlight();
    WebView::dragLeaveEvent(event);
}

void TabbedWebView::dropEvent(QDropEvent *event)
{
    if (!MainTabBar::carriesTab(event)) {
        WebView::dropEvent(event);
        return;
    }
    if (!event->source()) {
        event->ignore();
        removeHighlight();
        return;
    }
    const DropPosition zone = dropZone(size(), event->pos());
    BrowserWindow *window = browserWindow();
    if (zone != NoDropZone && window && m_tabWidget) {
        // A new tab space opens at the zone's side of this view's space, and
        // its strip moves the dragged tab in.
        event->acceptProposedAction();
        TabWidget *created = window->tabsSpaceSplitter()->createNewTabsSpace(
            TabsSpaceSplitter::TabsSpacePosition(zone), m_tabWidget);
        created->tabBar()->dropMimeData(event->mimeData(), QPoint(), event->source());
        // A drop that brought no tab leaves no empty space behind.
        if (created->count() == 0)
            window->tabsSpaceSplitter()->removeTabsSpace(created);
        else
            window->focusTabsSpace(created); // the border and the keyboard go there
    }
    removeHighlight();
}

void TabbedWebView::removeHighlight()
{
    if (m_highlight)
        m_highlight->deleteLater();
    m_highlight = nullptr;
}

} // namespace Kv
