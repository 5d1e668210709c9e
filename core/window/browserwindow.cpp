#include "window/browserwindow.h"

#include "app/settings.h"
#include "plugins/pluginproxy.h"
#include "utils/delayedfilewatcher.h"
#include "utils/recordstream.h"
#include "web/tabbedwebview.h"
#include "web/webpage.h"
#include "web/webtab.h"
#include "window/maintabbar.h"
#include "window/tabwidget.h"

#include <QAction>
#include <QDataStream>
#include <QFileInfo>
#include <QIODevice>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QTimer>
#include <QToolTip>

Q_LOGGING_CATEGORY(lcBrowserWindow, "kelvra.window")

// The toolkit's own image blur, exported by QtWidgets.
Q_DECL_IMPORT void qt_blurImage(
    QPainter *p, QImage &blurImage, qreal radius, bool quality, bool alphaOnly, int transposed = 0);

namespace Kv {

namespace {

constexpr qint64 minimumRecordSize = 4;

// The resize that triggers a background shot has to settle first.
constexpr int shotDelay = 150;

// A style-sheet string literal holding text.
QString styleSheetString(QString text)
{
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

BrowserWindow::SavedWindow::SavedWindow(BrowserWindow *window)
{
    windowState = window->isFullScreen() ? QByteArray() : window->saveState();
    windowGeometry = window->saveGeometry();

    TabsSpaceSplitter *grid = window->tabsSpaceSplitter();
    for (int i = 0; i < grid->count(); ++i) {
        TabsSpaceSplitter::SavedTabsSpace tabsSpace(grid, grid->tabWidget(i));
        if (tabsSpace.isValid())
            tabsSpaces.append(tabsSpace);
    }
}

bool BrowserWindow::SavedWindow::isValid() const
{
    for (const TabsSpaceSplitter::SavedTabsSpace &tabsSpace : tabsSpaces) {
        if (!tabsSpace.isValid())
            return false;
    }
    return true;
}

void BrowserWindow::SavedWindow::clear()
{
    windowState.clear();
    windowGeometry.clear();
    tabsSpaces.clear();
}

QDataStream &operator<<(QDataStream &stream, const BrowserWindow::SavedWindow &window)
{
    RecordStreamVersion version(stream);
    stream << qint32(1);
    stream << window.windowState;
    stream << window.windowGeometry;
    stream << qint32(window.tabsSpaces.count());
    for (const TabsSpaceSplitter::SavedTabsSpace &tabsSpace : window.tabsSpaces)
        stream << tabsSpace;
    return stream;
}

QDataStream &operator>>(QDataStream &stream, BrowserWindow::SavedWindow &window)
{
    RecordStreamVersion version(stream);

    qint32 recordVersion = 0;
    stream >> recordVersion;
    if (recordVersion <= 0)
        return stream;

    stream >> window.windowState;
    stream >> window.windowGeometry;

    // A tab space cut off halfway still brings the tabs that read whole.
    const RecordListRead read = readRecordList(stream, window.tabsSpaces, minimumRecordSize,
        [](const TabsSpaceSplitter::SavedTabsSpace &tabsSpace) { return !tabsSpace.tabs.isEmpty(); });
    if (read.result == RecordListRead::ImpossibleCount) {
        qCWarning(lcBrowserWindow) << "Window record with an impossible tab-space count" << read.count
                                   << "- tab spaces skipped";
    } else if (read.result == RecordListRead::Truncated && read.count > 0) {
        qCWarning(lcBrowserWindow)
            << "Truncated window record: read" << read.read << "of" << read.count << "tab spaces";
    }
    return stream;
}

BrowserWindow::BrowserWindow(Application::WindowType type, const QUrl &startUrl)
    : QMainWindow(nullptr)
    , m_startUrl(startUrl)
    , m_windowType(type)
    , m_wallpaperWatcher(new DelayedFileWatcher(this))
    , m_shotTimer(new QTimer(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setAcceptDrops(true);
    setAttribute(Qt::WA_MouseTracking);
    setObjectName(QStringLiteral("mainwindow"));
    setWindowTitle(tr("Kelvra"));
    Application *app = Application::instance();
    setProperty("private", app && app->privateBrowsing());
    statusBar()->hide();

    m_tabsSpaceSplitter = new TabsSpaceSplitter(this);

    // Transparent window background: the wallpaper, when set, shows through.
    QPalette palette = QToolTip::palette();
    QColor color = palette.window().color();
    color.setAlpha(0);
    palette.setBrush(QPalette::Window, QBrush(color));
    setPalette(palette);

    setMinimumWidth(300);
    resize(1200, 720);
    setCentralWidget(m_tabsSpaceSplitter);

    m_shotTimer->setSingleShot(true);
    m_shotTimer->setInterval(shotDelay);
    connect(m_shotTimer, &QTimer::timeout, this, &BrowserWindow::shotBackground);

    // The wallpaper is read when its setting or its file changes, not polled.
    connect(m_wallpaperWatcher, &DelayedFileWatcher::delayedFileChanged, this,
        [this](const QString &path) {
            if (path != m_wallpaperPath)
                return;
            // A file replaced by renaming drops out of the watch.
            if (QFileInfo::exists(path) && !m_wallpaperWatcher->files().contains(path))
                m_wallpaperWatcher->addPath(path);
            applyWallpaper();
        });

    loadSettings();

    QTimer::singleShot(10, this, &BrowserWindow::postLaunch);
}

BrowserWindow::~BrowserWindow()
{
    if (Application *app = Application::instance(); app && app->plugins())
        app->plugins()->emitMainWindowDeleted(this);
}

QUrl BrowserWindow::startPageUrl()
{
    return QUrl(QStringLiteral("about:blank"));
}

void BrowserWindow::loadSettings()
{
    Settings settings;
    m_homePage = settings.value(QStringLiteral("Web-Settings/homePage"), startPageUrl()).toUrl();
    m_blurRadius = settings.value(QStringLiteral("Settings/backdropBlur"), 100).toInt();

    m_tabsSpaceSplitter->loadSettings();
    checkWallpaper();
}

void BrowserWindow::checkWallpaper()
{
    Settings settings;
    const QString path
        = settings.value(QStringLiteral("Settings/backgroundPath"), QString()).toString();
    if (path == m_wallpaperPath)
        return;

    if (!m_wallpaperPath.isEmpty())
        m_wallpaperWatcher->removePath(m_wallpaperPath);
    m_wallpaperPath = path;
    if (!path.isEmpty() && QFileInfo::exists(path))
        m_wallpaperWatcher->addPath(path);
    applyWallpaper();
}

void BrowserWindow::applyWallpaper()
{
    if (m_wallpaperPath.isEmpty()) {
        // Clearing the setting takes the wallpaper away at once.
        setStyleSheet(QString());
        m_background.reset();
        m_processedBackground.reset();
        update();
        return;
    }

    // Set it afresh even for the same path, so a changed file is read again.
    setStyleSheet(QString());
    setStyleSheet(QStringLiteral(
        "QMainWindow {border-image: url(%1) 0 0 0 0 stretch stretch;border-width: 0px;}")
                      .arg(styleSheetString(m_wallpaperPath)));
    m_reshoot = true;
    update();
}

void BrowserWindow::shotBackground()
{
    if (size().isEmpty())
        return;

    // Only the window's own background: the tab spaces and bars are not
    // part of the picture, so nothing has to be hidden for it.
    QPixmap pixmap(size());
    pixmap.fill(Qt::transparent);
    render(&pixmap, QPoint(), QRegion(rect()), QWidget::DrawWindowBackground);

    auto shot = std::make_unique<QImage>(pixmap.toImage());
    auto blurred = std::make_unique<QImage>(applyBlur(shot.get(), m_blurRadius, true, false, 0));
    m_background = std::move(shot);
    m_processedBackground = std::move(blurred);
}

QImage BrowserWindow::applyBlur(
    const QImage *image, double radius, bool quality, bool alphaOnly, int transposed)
{
    if (!image || image->isNull())
        return QImage();
    if (radius <= 0)
        return *image;

    const int r = int(radius);
    const int w = image->width();
    const int h = image->height();

    QImage canvas(int(w + 2 * radius), int(h + 2 * radius), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.drawImage(r, r, *image);

        // The edges are repeated outwards, so the blur does not pull in the
        // transparent surroundings.
        const QImage firstColumn = image->copy(0, 0, 1, h);
        const QImage lastColumn = image->copy(w - 1, 0, 1, h);
        for (int k = 0; k < radius; ++k) {
            painter.drawImage(k, r, firstColumn);
            painter.drawImage(int(k + w + radius), r, lastColumn);
        }
        painter.end();

        const QImage firstRow = canvas.copy(0, r, canvas.width(), 1);
        const QImage lastRow = canvas.copy(0, canvas.height() - 1 - r, canvas.width(), 1);
        painter.begin(&canvas);
        for (int k = 0; k < radius; ++k) {
            painter.drawImage(0, k, firstRow);
            painter.drawImage(0, int(k + h + radius), lastRow);
        }
    }

    QImage blurred(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    blurred.fill(Qt::transparent);
    {
        QPainter painter(&blurred);
        qt_blurImage(&painter, canvas, radius, quality, alphaOnly, transposed);
    }

    QImage result(w, h, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.drawImage(-r, -r, blurred);
    return result;
}

void BrowserWindow::restoreWindowState(const SavedWindow &window)
{
    restoreState(window.windowState);
    restoreGeometry(window.windowGeometry);

    for (const TabsSpaceSplitter::SavedTabsSpace &tabsSpace : window.tabsSpaces)
        m_tabsSpaceSplitter->restoreTabsSpace(tabsSpace);

    m_tabsSpaceSplitter->autoResize();
    loadSettings();
}

void BrowserWindow::setStartTab(WebTab *tab)
{
    m_startTab = tab;
}

void BrowserWindow::setStartPage(WebPage *page)
{
    m_startPage = page;
}

TabWidget *BrowserWindow::tabWidget() const
{
    // A window asked for its tab space in the turn of the event loop that
    // made it gets its first space and tab at once, so callers never find
    // a new window without one.
    if (!m_postLaunched && m_tabsSpaceSplitter->count() == 0)
        const_cast<BrowserWindow *>(this)->postLaunch();
    return m_tabsSpaceSplitter->tabWidget(-1);
}

TabWidget *BrowserWindow::tabWidget(int index) const
{
    return m_tabsSpaceSplitter->tabWidget(index);
}

void BrowserWindow::postLaunch()
{
    // Runs once: from its timer, or earlier when someone needs the first
    // tab space before the timer fired.
    if (m_postLaunched)
        return;
    m_postLaunched = true;

    Application *app = Application::instance();
    const bool crashed = app && app->isStartingAfterCrash();
    const int choice = !app ? int(Application::OpenHomePage)
        : crashed           ? app->afterCrashLaunch()
                            : app->afterLaunch();

    QUrl startUrl;
    if (choice >= Application::OpenHomePage && choice <= Application::OpenSavedSession)
        startUrl = m_homePage;

    const bool noTabsSpace = m_tabsSpaceSplitter->count() == 0;
    bool addTab = true;
    switch (m_windowType) {
    case Application::RestoredWindow:
        addTab = noTabsSpace;
        break;
    case Application::FirstWindow:
        if (crashed)
            addTab = app->afterCrashLaunch() == 2 ? noTabsSpace : true;
        else if (app
            && (app->afterLaunch() == Application::RestoreLastSession
                || app->afterLaunch() == Application::OpenSavedSession))
            addTab = noTabsSpace;
        break;
    default:
        break;
    }

    show();

    if (!m_startUrl.isEmpty()) {
        startUrl = m_startUrl;
        addTab = true;
    }

    if (m_startTab) {
        TabWidget *tabWidget = m_tabsSpaceSplitter->createNewTabsSpace();
        tabWidget->addView(m_startTab.data(), Application::SelectTab | Application::AppendAtEnd);
        m_startTab.clear();
    } else if (m_startPage) {
        TabWidget *tabWidget = m_tabsSpaceSplitter->createNewTabsSpace();
        tabWidget->addView(QUrl());
        if (WebTab *tab = tabWidget->weTab())
            tab->webView()->setPage(m_startPage.data());
        m_startPage.clear();
    } else if (addTab) {
        TabWidget *tabWidget = m_tabsSpaceSplitter->createNewTabsSpace();
        tabWidget->addView(LoadRequest(startUrl),
            Application::SelectTab | Application::KeepEmptyUrl | Application::AppendAtEnd, false,
            false);
    }

    TabWidget *current = tabWidget();
    if (current && current->tabBar()->normalTabsCount() < 1)
        current->addView(LoadRequest(m_homePage), Application::SelectTab | Application::AppendAtEnd,
            false, false);

    m_restoreClosedTabAction = new QAction(tr("Restore Closed Tab"), this);
    m_restoreClosedTabAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+T")));
    addAction(m_restoreClosedTabAction);
    if (current) {
        m_restoreClosedTabConnection = connect(m_restoreClosedTabAction, &QAction::triggered,
            current, [current] { current->restoreClosedTab(); });
        current->tabBar()->ensureVisible(-1, -1);
    }

    m_tabsSpaceSplitter->loadSettings();

    if (Application *app = Application::instance(); app && app->plugins())
        app->plugins()->emitMainWindowCreated(this);
}

void BrowserWindow::makeCurrent(TabWidget *tabWidget)
{
    if (m_restoreClosedTabConnection)
        disconnect(m_restoreClosedTabConnection);

    m_tabsSpaceSplitter->currentTabWidgetChanged(tabWidget);
    emit tabWidgetChanged(tabWidget);

    if (tabWidget && m_restoreClosedTabAction) {
        m_restoreClosedTabConnection = connect(m_restoreClosedTabAction, &QAction::triggered,
            tabWidget, [tabWidget] { tabWidget->restoreClosedTab(); });
    }
}

void BrowserWindow::tabWidgetIndexChanged(TabWidget *tbWidget)
{
    TabWidget *current = tabWidget();
    if (!current || current->count() < 1 || current == tbWidget)
        return;
    makeCurrent(tbWidget);
}

void BrowserWindow::tabsSpaceRemoved(TabWidget *removed, TabWidget *newCurrent)
{
    Q_UNUSED(removed)
    makeCurrent(newCurrent);
}

TabWidget *BrowserWindow::addTab()
{
    TabWidget *current = tabWidget();
    if (!current)
        return nullptr;
    current->addView(LoadRequest(QUrl()), Application::NewTabTypeFlags(25), true, false);
    current->setCurrentTabFresh(true);
    return current;
}

void BrowserWindow::loadUrl(const QUrl &url)
{
    postLaunch();
    TabWidget *current = tabWidget();
    if (!current)
        return;

    WebTab *tab = current->weTab();
    if (tab && !tab->isPinned()) {
        tab->webView()->setFocus(Qt::OtherFocusReason);
        tab->webView()->load(url);
        return;
    }

    // A pinned page stays; the address opens beside it.
    const int index = current->addView(
        LoadRequest(url), Application::SelectTab | Application::KeepEmptyUrl, false, false);
    if (WebTab *added = current->weTab(index))
        added->webView()->setFocus(Qt::OtherFocusReason);
}

int BrowserWindow::loadUrlInNewTab(const QUrl &url)
{
    postLaunch();
    TabWidget *current = tabWidget();
    return current ? current->addView(url) : -1;
}

void BrowserWindow::currentTabChanged(WebTab *tab)
{
    if (!tab || !tab->webView())
        return;
    setWindowTitle(tr("%1 - Kelvra").arg(tab->title()));
    tab->webView()->setFocus(Qt::OtherFocusReason);
}

void BrowserWindow::setWindowTitle(const QString &title)
{
    QString text = title;
    Application *app = Application::instance();
    if (app && app->privateBrowsing())
        text.append(tr(" (Private Browsing)"));
    QMainWindow::setWindowTitle(text);
}

void BrowserWindow::enterHtmlFullScreen() { }

void BrowserWindow::toggleFullScreen()
{
    if (isFullScreen())
        showNormal();
    else
        showFullScreen();
}

void BrowserWindow::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->pos();
    emit mouseOver(rect().contains(pos));
    QMainWindow::mouseMoveEvent(event);
}

void BrowserWindow::keyPressEvent(QKeyEvent *event)
{
    if (Application *app = Application::instance();
        app && app->plugins() && app->plugins()->processKeyPress(Application::BrowserWindowObject, this, event)) {
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void BrowserWindow::keyReleaseEvent(QKeyEvent *event)
{
    if (Application *app = Application::instance();
        app && app->plugins() && app->plugins()->processKeyRelease(Application::BrowserWindowObject, this, event)) {
        event->accept();
        return;
    }
    QMainWindow::keyReleaseEvent(event);
}

void BrowserWindow::paintEvent(QPaintEvent *event)
{
    QMainWindow::paintEvent(event);
    if (m_reshoot) {
        m_reshoot = false;
        // Not inside this paint: the shot renders the window itself.
        m_shotTimer->start(0);
    }
}

void BrowserWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    m_shotTimer->start(shotDelay);
}

} // namespace Kv
