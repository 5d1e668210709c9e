#include "window/browserwindow.h"

#include "addressbar/addressbar.h"
#include "app/datapaths.h"
#include "app/savefailure.h"
#include "app/settings.h"
#include "bookmarks/bookmarksutils.h"
#include "network/networkmanager.h"
#include "plugins/pluginproxy.h"
#include "utils/delayedfilewatcher.h"
#include "utils/piwiktracker.h"
#include "utils/plaintext.h"
#include "utils/recordstream.h"
#include "web/firstframewatcher.h"
#include "web/tabbedwebview.h"
#include "web/webpage.h"
#include "web/webtab.h"
#include "window/floatingbutton.h"
#include "window/floatingbuttonstate.h"
#include "window/mainmenu.h"
#include "window/maintabbar.h"
#include "window/navigationcontroldialog.h"
#include "window/sidebar.h"
#include "window/tabicon.h"
#include "window/tabwidget.h"
#include "window/titlebar.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDataStream>
#include <QFileInfo>
#include <QFutureInterface>
#include <QFutureWatcher>
#include <QIODevice>
#include <QLoggingCategory>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QStatusBar>
#include <QThreadPool>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <numeric>
#include <utility>

#include <sys/stat.h>

Q_LOGGING_CATEGORY(lcBrowserWindow, "kelvra.window")
Q_DECLARE_LOGGING_CATEGORY(lcStartup)

// The toolkit's own image blur, exported by QtWidgets.
Q_DECL_IMPORT void qt_blurImage(
    QPainter *p, QImage &blurImage, qreal radius, bool quality, bool alphaOnly, int transposed = 0);

namespace Kv {

namespace {

constexpr qint64 minimumRecordSize = 4;
constexpr int wallpaperCheckInterval = 1000; // ms

// The resize that triggers a background shot has to settle first.
constexpr int shotDelay = 150;

// A page goes on painting its next frames right after its first one, and
// its window's shot would take the GUI thread (the engine's too) from them.
constexpr int shotAfterFirstFrameDelay = 1000;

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

    // Spaces in list order, except that the current space comes last: the
    // record holds no other mark of it, and a restore makes the space of the
    // last record current (as it always did, the last one placed).
    TabsSpaceSplitter *grid = window->tabsSpaceSplitter();
    TabWidget *current = grid->tabWidget(-1);
    QVector<TabWidget *> spaces;
    for (int i = 0; i < grid->count(); ++i) {
        if (grid->tabWidget(i) != current)
            spaces.append(grid->tabWidget(i));
    }
    if (current && grid->tabsSpaceInfo(current).column)
        spaces.append(current);
    for (TabWidget *space : qAsConst(spaces)) {
        TabsSpaceSplitter::SavedTabsSpace tabsSpace(grid, space);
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
    , m_wallpaperCheckTimer(new QTimer(this))
    , m_shotTimer(new QTimer(this))
    , m_placeFloatingButtonTimer(new QTimer(this))
    , m_keepPagesClearTimer(new QTimer(this))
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
    m_titleBar = new TitleBar(this, true);
    connect(m_titleBar, &TitleBar::toggleBookmarksBar, this,
        &BrowserWindow::updateBookmarksBarEntries);

    // Transparent window background: the wallpaper, when set, shows through.
    QPalette palette = QToolTip::palette();
    QColor color = palette.window().color();
    color.setAlpha(0);
    palette.setBrush(QPalette::Window, QBrush(color));
    setPalette(palette);

    // The window's least width (300 px) and that of its spaces come from
    // its grid: a minimum set here would let the window squeeze them.
    resize(1200, 720);
    setCentralWidget(m_tabsSpaceSplitter);

    m_shotTimer->setSingleShot(true);
    m_shotTimer->setInterval(shotDelay);
    connect(m_shotTimer, &QTimer::timeout, this, &BrowserWindow::shotBackground);

    // The tab spaces get their new sizes only once the resize has been laid
    // out, so a docked floating button is placed in the next turn.
    m_placeFloatingButtonTimer->setSingleShot(true);
    m_placeFloatingButtonTimer->setInterval(0);
    connect(m_placeFloatingButtonTimer, &QTimer::timeout, this,
        &BrowserWindow::placeFloatingButton);
    // A drag or a line-up moves the root and its buttons many times in a
    // row: the pages follow once, when the events of the moment are through.
    m_keepPagesClearTimer->setSingleShot(true);
    m_keepPagesClearTimer->setInterval(0);
    connect(m_keepPagesClearTimer, &QTimer::timeout, this, &BrowserWindow::keepPagesClear);

    // The wallpaper is read when its setting or its file changes. The file's
    // watch is backed by a cheap stat every second: without a free inotify
    // instance the toolkit only polls times, and misses a same-size swap.
    connect(m_wallpaperWatcher, &DelayedFileWatcher::delayedFileChanged, this,
        [this](const QString &path) {
            if (path != m_wallpaperPath)
                return;
            reloadWallpaper();
        });
    m_wallpaperCheckTimer->setInterval(wallpaperCheckInterval);
    connect(m_wallpaperCheckTimer, &QTimer::timeout, this, &BrowserWindow::checkWallpaperStamp);

    loadSettings();

    // The current tab space is the one the user works in: it follows the
    // keyboard focus and the person's presses, and nothing else (not the
    // pointer passing over). Every press passes the application on its way
    // to a widget, also a press on one that takes no focus.
    connect(qApp, &QApplication::focusChanged, this, &BrowserWindow::followFocus);
    qApp->installEventFilter(this);

    QTimer::singleShot(10, this, &BrowserWindow::postLaunch);
}

BrowserWindow::~BrowserWindow()
{
    // Closing and deleting the children moves the focus; by then this is no
    // longer a whole window, and following the focus would read its spaces.
    disconnect(qApp, &QApplication::focusChanged, this, &BrowserWindow::followFocus);
    qApp->removeEventFilter(this);
    // Its page goes with the children below, and would have it start a
    // shot on a timer already gone.
    delete m_firstFrameWatcher.data();
    // The floating button goes before the window's other children, and its
    // action buttons with it: each of them is deleted once, by the root.
    delete m_floatingButton.data();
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
    const double blurRadius = settings.value(QStringLiteral("Settings/backdropBlur"), 100).toInt();
    if (blurRadius != m_blurRadius) {
        m_blurRadius = blurRadius;
        // The shot stays as it is; only its blurred copy follows the new
        // value, now rather than at the next resize.
        if (m_background) {
            m_processedBackground = std::make_unique<QImage>(
                applyBlur(m_background.get(), m_blurRadius, true, false, 0));
            for (QWidget *widget : findChildren<QWidget *>())
                widget->update();
        }
    }

    if (m_tabsSpaceSplitter->count() > 0) {
        const bool hadFloatingButton = m_floatingButton;
        updateNavigationControls();
        // Switched on in a window that is already up: place it at once.
        if (!hadFloatingButton && m_floatingButton && m_postLaunched)
            m_floatingButton->tabWidgetChanged(m_tabsSpaceSplitter->tabWidget(-1));
    }

    m_tabsSpaceSplitter->loadSettings();
    const bool showBookmarks = settings.value(QStringLiteral("ShowBookmarksToolBar"), true).toBool();
    m_titleBar->setShowBookmark(showBookmarks);
    updateBookmarksBarEntries(showBookmarks);
    checkWallpaper();
}

void BrowserWindow::updateBookmarksBarEntries(bool shown)
{
    // Every main menu of the window, and the menu bar's, shows the bar's
    // state in its toggle.
    for (int i = 0; i < m_tabsSpaceSplitter->count(); ++i) {
        if (auto *menu = qobject_cast<MainMenu *>(m_tabsSpaceSplitter->tabWidget(i)->mainMenu()))
            menu->updateShowBookmarksBarText(shown);
    }
    if (MainMenu *menu = MainMenu::applicationMenu())
        menu->updateShowBookmarksBarText(shown);
}

void BrowserWindow::checkWallpaper()
{
    Settings settings;
    const QString path
        = settings.value(QStringLiteral("Settings/backgroundPath"), QString()).toString();
    const bool repeat = settings.value(QStringLiteral("Settings/repeatBackground"), false).toBool();
    if (path == m_wallpaperPath && repeat == m_repeatWallpaper)
        return;
    m_repeatWallpaper = repeat;

    if (!m_wallpaperPath.isEmpty())
        m_wallpaperWatcher->removePath(m_wallpaperPath);
    m_wallpaperPath = path;
    if (!path.isEmpty() && QFileInfo::exists(path))
        m_wallpaperWatcher->addPath(path);
    applyWallpaper();
}

namespace {

// What tells one version of a file from another without reading it: a file
// replaced by renaming has another inode, one rewritten in place other times.
QByteArray fileStamp(const QString &path)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return QByteArray();
    QByteArray stamp;
    QDataStream out(&stamp, QIODevice::WriteOnly);
    out << quint64(info.st_dev) << quint64(info.st_ino) << qint64(info.st_size)
        << qint64(info.st_mtim.tv_sec) << qint64(info.st_mtim.tv_nsec)
        << qint64(info.st_ctim.tv_sec) << qint64(info.st_ctim.tv_nsec);
    return stamp;
}

} // namespace

void BrowserWindow::reloadWallpaper()
{
    // A file replaced by renaming drops out of the watch.
    if (QFileInfo::exists(m_wallpaperPath)
        && !m_wallpaperWatcher->files().contains(m_wallpaperPath))
        m_wallpaperWatcher->addPath(m_wallpaperPath);
    // The toolkit keeps pictures read from files by path, size and
    // modification second: a file replaced by one of the same size within
    // the same second would show the old picture.
    QPixmapCache::clear();
    applyWallpaper();
}

void BrowserWindow::checkWallpaperStamp()
{
    const QByteArray stamp = fileStamp(m_wallpaperPath);
    if (stamp == m_wallpaperStamp) {
        m_pendingWallpaperStamp.clear();
        return;
    }
    // A file still being written changes again before the next look.
    if (stamp != m_pendingWallpaperStamp) {
        m_pendingWallpaperStamp = stamp;
        return;
    }
    m_pendingWallpaperStamp.clear();
    reloadWallpaper();
}

void BrowserWindow::applyWallpaper()
{
    m_pendingWallpaperStamp.clear();
    if (m_wallpaperPath.isEmpty()) {
        m_wallpaperCheckTimer->stop();
        m_wallpaperStamp.clear();
        // Clearing the setting takes the wallpaper away at once.
        setStyleSheet(QString());
        m_background.reset();
        m_processedBackground.reset();
        update();
        return;
    }

    // The version read below; the timer looks for the next one.
    m_wallpaperStamp = fileStamp(m_wallpaperPath);
    m_wallpaperCheckTimer->start();
    // Set it afresh even for the same path, so a changed file is read again.
    setStyleSheet(QString());
    // Repeated, the picture keeps its own size and tiles the window instead
    // of being stretched over it.
    if (m_repeatWallpaper) {
        setStyleSheet(QStringLiteral("QMainWindow {background-image: url(%1);"
                                     "background-repeat: repeat-xy;background-position: top left;}")
                          .arg(styleSheetString(m_wallpaperPath)));
    } else {
        setStyleSheet(QStringLiteral(
            "QMainWindow {border-image: url(%1) 0 0 0 0 stretch stretch;border-width: 0px;}")
                          .arg(styleSheetString(m_wallpaperPath)));
    }
    m_reshoot = true;
    update();
}

void BrowserWindow::shotBackground()
{
    if (m_shotsHeld) {
        m_shotWaiting = true;
        return;
    }
    if (size().isEmpty())
        return;

    // Only the window's own background: the tab spaces and bars are not
    // part of the picture, so nothing has to be hidden for it.
    QPixmap pixmap(size());
    pixmap.fill(Qt::transparent);
    render(&pixmap, QPoint(), QRegion(rect()), QWidget::DrawWindowBackground);
    blurShot(pixmap.toImage());
}

void BrowserWindow::blurShot(const QImage &shot)
{
    // Blurring the whole window takes tens of milliseconds, and the GUI
    // thread is also the engine's: right after a show or a resize it is
    // drawing the pages. The blur runs on the thread pool; the shot and its
    // blurred copy are swapped in together when it is done, and only the
    // newest shot is kept.
    const quint64 generation = ++m_shotGeneration;
    const double radius = m_blurRadius;
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, shot, radius, generation] {
        watcher->deleteLater();
        if (generation != m_shotGeneration)
            return;
        // The blur setting changed while this one ran.
        if (radius != m_blurRadius) {
            blurShot(shot);
            return;
        }
        m_background = std::make_unique<QImage>(shot);
        m_processedBackground = std::make_unique<QImage>(watcher->result());
    });
    QFutureInterface<QImage> promise;
    promise.reportStarted();
    watcher->setFuture(promise.future());
    QThreadPool::globalInstance()->start([promise, shot, radius]() mutable {
        promise.reportResult(applyBlur(&shot, radius, true, false, 0));
        promise.reportFinished();
    });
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

    // The records are placed column by column, each column top to bottom:
    // placed in the order they were made, a column that was opened left of
    // another would land in that column as a row. Where a record stands in
    // the list still says which space was current.
    const QVector<TabsSpaceSplitter::SavedTabsSpace> &records = window.tabsSpaces;
    QVector<int> order(records.count());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&records](int a, int b) {
        const auto place = [&records](int i) {
            return qMakePair(qMax(0, records.at(i).x), qMax(0, records.at(i).y));
        };
        return place(a) < place(b);
    });
    TabWidget *current = nullptr;
    int currentRecord = -1;
    for (int i : qAsConst(order)) {
        if (m_tabsSpaceSplitter->restoreTabsSpace(records.at(i)) && i > currentRecord) {
            currentRecord = i;
            current = m_tabsSpaceSplitter->tabWidget(-1);
        }
    }
    if (current) {
        makeCurrent(current);
        // The window hands its focus on when it is shown; it must go to the
        // current space, whose page would otherwise lose it to the space
        // placed last.
        currentTabChanged(current->weTab());
    }

    m_tabsSpaceSplitter->autoResize();
    // A window not shown yet has no size of its own: the grid is shared out
    // again once it has one.
    m_equalSizesOnShow = !isVisible();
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
    m_launchTimer.start();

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

    if (!m_startUrl.isEmpty()) {
        startUrl = m_startUrl;
        addTab = true;
    }

    // The first page is asked for before the window is shown, and the window
    // shows right after: its first paint (the toolkit's and the GL driver's
    // set-up included) then runs while the engine sends the request and
    // starts the page's renderer, instead of after them.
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
        // A window that opens on a blank page is there to type an address:
        // as the current tab, its address bar takes the keys.
        tabWidget->addView(LoadRequest(startUrl),
            Application::SelectTab | Application::KeepEmptyUrl | Application::AppendAtEnd, false,
            false);
    }

    TabWidget *current = tabWidget();
    if (current && current->tabBar()->normalTabsCount() < 1) {
        current->addView(LoadRequest(m_homePage), Application::SelectTab | Application::AppendAtEnd,
            false, false);
    }
    qCDebug(lcStartup, "window: first tab asked for its page after %lld ms",
        m_launchTimer.elapsed());

    // The first window of a start shares the processors with the engine's
    // start and the renderer of its page, and each window of a restored
    // session with the others' pages: its tabs' loading animations and its
    // backdrop's shot and blur wait until its own page is on screen. The
    // shot renders the whole window on the GUI thread, which is also the
    // engine's, so a later window's shot would hold up every page's request.
    if ((m_windowType == Application::FirstWindow || m_windowType == Application::RestoredWindow)
        && current) {
        if (WebTab *tab = current->weTab()) {
            TabIcon::holdLoadingAnimationsUntilPainted(tab->webView()->page());
            m_shotsHeld = true;
            m_firstFrameWatcher = new FirstFrameWatcher(tab->webView()->page(), this);
            connect(m_firstFrameWatcher, &FirstFrameWatcher::shown, this, [this] {
                m_shotsHeld = false;
                if (m_shotWaiting) {
                    m_shotWaiting = false;
                    m_shotTimer->start(shotAfterFirstFrameDelay);
                }
            });
        }
    }

    // Settings and controls go in before the show: a style sheet set on a
    // shown tab space polishes all of it again.
    m_tabsSpaceSplitter->loadSettings();
    updateNavigationControls();

    show();
    qCDebug(lcStartup, "window: shown after %lld ms", m_launchTimer.elapsed());

    m_restoreClosedTabAction = new QAction(tr("Restore Closed Tab"), this);
    m_restoreClosedTabAction->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+T")));
    addAction(m_restoreClosedTabAction);
    if (current) {
        m_restoreClosedTabConnection = connect(m_restoreClosedTabAction, &QAction::triggered,
            current, [current] { current->restoreClosedTab(); });
        current->tabBar()->ensureVisible(-1, -1, false);
    }

    if (m_equalSizesOnShow) {
        m_equalSizesOnShow = false;
        m_tabsSpaceSplitter->autoResize();
    }

    // Put in place, not slid out: each step of a slide repaints the whole
    // window, and those paints would hold up the page's first frames.
    if (m_floatingButton)
        m_floatingButton->tabWidgetChanged(tabWidget(), false);

    if (Application *app = Application::instance(); app && app->plugins())
        app->plugins()->emitMainWindowCreated(this);

    runFirstStart();
}

void BrowserWindow::runFirstStart()
{
    // One question per profile, asked by the first window that gets here;
    // a window opened while the question is up does not ask again.
    static bool asking = false;
    if (asking || Settings().value(QStringLiteral("installed"), false).toBool())
        return;
    asking = true;

    if (Application *app = Application::instance(); app && app->piwikTracker()) {
        app->piwikTracker()->sendEvent(QStringLiteral("installation"),
            QStringLiteral("installation"), QStringLiteral("installation"),
            QStringLiteral("new installation"), 0);
    }

    QPointer<NavigationControlDialog> dialog = new NavigationControlDialog(this);
    dialog->exec();

    // Also when the dialog was dismissed: the question is asked only once.
    Settings settings;
    settings.setValue(QStringLiteral("installed"), true);
    settings.sync();
    asking = false;
}

void BrowserWindow::updateNavigationControls()
{
    Application *app = Application::instance();
    if (app && app->useTopToolBar()) {
        delete m_floatingButton.data();
    } else if (!m_floatingButton) {
        setupFloatingButton();
    }
}

void BrowserWindow::setupFloatingButton()
{
    auto *root = new RootFloatingButton(this, this, RootFloatingButton::RightToolbar);
    m_floatingButton = root;

    FloatingButtonState state = FloatingButtonState::defaults();
    const QString profile = DataPaths::currentProfilePath();
    QFile file(profile + QStringLiteral("/fbutton.dat"));
    if (!profile.isEmpty() && file.exists()) {
        if (file.open(QIODevice::ReadOnly))
            FloatingButtonState::read(file.readAll(), state);
        else
            qCWarning(lcBrowserWindow) << "Cannot read" << file.fileName() << ":"
                                       << file.errorString() << "- using the default buttons";
    }
    for (const FloatingButtonState::Button &button : qAsConst(state.buttons))
        root->addButton(button.name, button.toolTip);
    root->setPattern(RootFloatingButton::Pattern(state.pattern));

    connect(root, &RootFloatingButton::statusChanged, this, &BrowserWindow::saveButtonState);
    root->installEventFilter(this);
    m_floatingButtonCornerKnown = false;
    // The browser's own pages make room for it; a root going away (tool
    // bars switched on) gives the room back.
    connect(root, &RootFloatingButton::footprintChanged, m_keepPagesClearTimer,
        qOverload<>(&QTimer::start));
    connect(root, &QObject::destroyed, m_keepPagesClearTimer, qOverload<>(&QTimer::start));
    connect(root, &RootFloatingButton::patternChanged, this,
        &BrowserWindow::floatingButtonPatternChange);

    const struct
    {
        const char *name;
        void (BrowserWindow::*target)();
        const char *icon;
    } targets[] = {
        { "fbutton-next", &BrowserWindow::forward, "arrow-right" },
        { "fbutton-back", &BrowserWindow::back, "arrow-left" },
        { "fbutton-home", &BrowserWindow::goHome, "home" },
        { "fbutton-add-bookmark", &BrowserWindow::bookmarkTargetPage, "add-bookmark" },
        { "fbutton-view-bookmarks", &BrowserWindow::showBookmarks, "bookmarks" },
        { "fbutton-view-history", &BrowserWindow::showHistory, "history" },
        { "fbutton-new-window", &BrowserWindow::newWindow, "new-window" },
        { "fbutton-new-tab", &BrowserWindow::newTab, "new-tab" },
    };
    for (const auto &target : targets) {
        if (FloatingButton *button = root->button(QLatin1String(target.name))) {
            connect(button, &FloatingButton::isClicked, this, target.target);
            button->setIcon(
                Application::getAppIcon(QLatin1String(target.icon), QStringLiteral("other")));
            button->setIconSize(QSize(24, 24));
        }
    }
    root->setIcon(Application::getAppIcon(QStringLiteral("ic_kelvra"), QStringLiteral("other")));
    root->setIconSize(QSize(32, 32));
}

void BrowserWindow::saveButtonState()
{
    if (!m_floatingButton)
        return;

    // Without a profile there is nowhere to keep it.
    const QString profile = DataPaths::currentProfilePath();
    if (profile.isEmpty())
        return;
    const QString path = profile + QStringLiteral("/fbutton.dat");

    // A file from a newer program is left for that program.
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly)) {
        QDataStream stream(&existing);
        qint32 version = 0;
        stream >> version;
        if (stream.status() == QDataStream::Ok && version > FloatingButtonState::currentVersion) {
            qCWarning(lcBrowserWindow)
                << "Not overwriting the floating-button file of the newer version" << version;
            return;
        }
    }

    FloatingButtonState state;
    const QList<FloatingButton *> buttons = m_floatingButton->buttons();
    for (FloatingButton *button : buttons)
        state.buttons.append({ button->objectName(), button->toolTip() });
    state.pattern = m_floatingButton->pattern();

    SaveFailure::save(path, state.toByteArray());
}

TabWidget *BrowserWindow::floatingButtonTarget() const
{
    if (!m_floatingButton)
        return m_tabsSpaceSplitter->tabWidget(-1);
    return m_tabsSpaceSplitter->tabWidget(
        m_tabsSpaceSplitter->mapFrom(this, m_floatingButton->pos()));
}

void BrowserWindow::floatingButtonPatternChange(RootFloatingButton::Pattern pattern)
{
    if (pattern != RootFloatingButton::Floating && m_floatingButton)
        m_floatingButton->tabWidgetChanged(m_tabsSpaceSplitter->tabWidget(-1));
}

QRect BrowserWindow::floatingButtonArea() const
{
    return m_floatingButton ? m_floatingButton->footprint() : QRect();
}

void BrowserWindow::keepPagesClear()
{
    // A tab not shown now catches up when it is shown.
    for (int i = 0; i < m_tabsSpaceSplitter->count(); ++i) {
        if (WebTab *tab = m_tabsSpaceSplitter->tabWidget(i)->weTab())
            tab->keepClearOfFloatingButton();
    }
}

void BrowserWindow::placeFloatingButton()
{
    if (!m_floatingButton)
        return;
    if (m_floatingButton->pattern() != RootFloatingButton::Floating) {
        m_floatingButton->tabWidgetChanged(m_tabsSpaceSplitter->tabWidget(-1));
        return;
    }
    if (!m_floatingButtonCornerKnown)
        return;
    QPoint target = QPoint(width(), height()) - m_floatingButtonFromCorner;
    target.setX(qBound(0, target.x(), qMax(0, width() - m_floatingButton->width())));
    target.setY(qBound(0, target.y(), qMax(0, height() - m_floatingButton->height())));
    m_followingResize = true;
    m_floatingButton->move(target);
    m_followingResize = false;
}

void BrowserWindow::newWindow()
{
    TabWidget *target = floatingButtonTarget();
    if (WebTab *tab = target ? target->webTab(-1) : nullptr)
        tab->sNewWindow();
}

void BrowserWindow::goHome()
{
    TabWidget *target = floatingButtonTarget();
    if (WebTab *tab = target ? target->webTab(-1) : nullptr)
        tab->sGoHome();
}

void BrowserWindow::forward()
{
    TabWidget *target = floatingButtonTarget();
    if (WebTab *tab = target ? target->webTab(-1) : nullptr)
        tab->webView()->forward();
}

void BrowserWindow::back()
{
    TabWidget *target = floatingButtonTarget();
    if (WebTab *tab = target ? target->webTab(-1) : nullptr)
        tab->webView()->back();
}

void BrowserWindow::newTab()
{
    TabWidget *target = floatingButtonTarget();
    WebTab *tab = target ? target->webTab(-1) : nullptr;
    if (!tab)
        return;
    tab->sNewTab();
    // The click chose the space under the button, current or not: the tab
    // opened there takes the keys, a page as well as an empty tab's bar.
    focusTabsSpace(target);
}

void BrowserWindow::showBookmarks()
{
    if (TabWidget *target = floatingButtonTarget())
        target->openBookmarksDialog();
}

void BrowserWindow::showHistory()
{
    if (TabWidget *target = floatingButtonTarget())
        target->openHistoryDialog();
}


void BrowserWindow::makeCurrent(TabWidget *tabWidget)
{
    if (m_restoreClosedTabConnection)
        disconnect(m_restoreClosedTabConnection);

    m_tabsSpaceSplitter->currentTabWidgetChanged(tabWidget);
    m_shownCurrent = tabWidget;
    emit tabWidgetChanged(tabWidget);
    // The title names the current space's page, never one of a space that
    // is no longer current or gone.
    if (WebTab *tab = tabWidget ? tabWidget->weTab() : nullptr)
        setWindowTitle(tr("%1 - Kelvra").arg(PlainText::bounded(tab->shownTitle())));

    if (tabWidget && m_restoreClosedTabAction) {
        m_restoreClosedTabConnection = connect(m_restoreClosedTabAction, &QAction::triggered,
            tabWidget, [tabWidget] { tabWidget->restoreClosedTab(); });
    }
    markCurrent();
}

void BrowserWindow::markCurrent()
{
    // A press makes its space current before the widget pressed has it,
    // and that widget must still be under the pointer, and still hold the
    // press, when the button comes up. The border polishes every widget of
    // the space again (a button box then hides and shows its buttons, and
    // a hidden widget loses the press, whose release then reaches nobody),
    // and the floating button coming over the space pushes its contents
    // aside: both wait until the pointer lets go.
    if (QGuiApplication::mouseButtons() != Qt::NoButton) {
        m_markHeld = true;
        return;
    }
    m_markHeld = false;
    m_tabsSpaceSplitter->markCurrent();

    // The floating button follows the focus to a space it does not lie over.
    TabWidget *space = m_shownCurrent;
    Application *app = Application::instance();
    if (m_floatingButton && space && (!app || app->floatingButtonFollowMouse())) {
        // A docked button lies on the space it is docked to, wherever that
        // space is about to go: a space opened by a drop on its page can be
        // current before the grid hands it the room the button lies over.
        const QPoint inSpace = space->mapFrom(this, m_floatingButton->pos());
        TabWidget *docked = m_floatingButton->dockedSpace();
        if (docked ? docked != space : !space->rect().contains(inSpace))
            m_floatingButton->tabWidgetChanged(space);
    }
}

void BrowserWindow::followFocus(QWidget *old, QWidget *now)
{
    const bool fromHere = old && old == m_lastFocus;
    if (!now || now->window() != this) {
        // Let go of in the active window (a widget that had them deleted or
        // cleared): nobody has them.
        if (!now && fromHere && isActiveWindow())
            scheduleKeys(KeysReason::Lost);
        return;
    }
    const bool returning = (!old || old->window() != this) && now == m_lastFocus;
    m_lastFocus = now;
    // Focus coming back to where it was when the window lost it (a dialog or
    // another window closed) leaves the current space where it is.
    if (returning)
        return;
    // A widget that held the keys went out of sight (a tab taken out, a
    // space closed, a page's own widget hidden), and the toolkit handed them
    // on down the focus chain: that is not where the person went, and the
    // space they landed in does not become current.
    if (fromHere && !old->isVisible()) {
        m_keysAdrift = true;
        scheduleKeys(KeysReason::Lost);
        return;
    }
    m_keysAdrift = false;
    if (TabWidget *space = tabsSpaceHolding(now)) {
        emit space->focusIn(space);
        // A click on a tab leaves the keyboard with the space's front tab:
        // the strip lies beside the space, outside the reach of its keys.
        QWidget *strip = space->tabBar();
        if (now == strip || strip->isAncestorOf(now))
            scheduleKeys(KeysReason::Gesture);
    }
}

void BrowserWindow::takePress(QWidget *pressed)
{
    const QPointer<QWidget> clickFocus = std::exchange(m_clickFocus, nullptr);
    if (pressed->window() != this || !m_postLaunched)
        return;
    // A floating action button acts on the space under the root, which it
    // does not lie in; the root itself only moves or opens the buttons.
    TabWidget *space = nullptr;
    auto *button = qobject_cast<FloatingButton *>(pressed);
    if (button && m_floatingButton && m_floatingButton->buttons().contains(button))
        space = floatingButtonTarget();
    else if (!button)
        space = tabsSpaceHolding(pressed);
    if (!space || !m_tabsSpaceSplitter->tabsSpaceInfo(space).column)
        return;

    if (space != m_tabsSpaceSplitter->tabWidget(-1) || space != m_shownCurrent)
        makeCurrent(space);
    // A press on a widget that takes the keys has handed them to it (or to
    // a parent of it that takes them) by now, and the focus tells the
    // space. A control that takes none leaves them where they were: they
    // follow the space now, as for any gesture of the person's at it. What
    // the control opens (a dialog, a menu, an application's own field)
    // takes them afterwards.
    //
    // A button that takes no keys is such a control wherever it lies: the
    // toolkit hands the keys on a click to the nearest parent that takes
    // them, before the press reaches the button, and a field the button
    // lies in (the address bar's Reload and Go) would keep them. Keys the
    // field held before the press (an address being typed) stay there.
    QWidget *focus = QApplication::focusWidget();
    const bool takesNone = qobject_cast<QAbstractButton *>(pressed)
        && !(pressed->focusPolicy() & Qt::ClickFocus);
    for (QWidget *w = pressed; w && focus; w = w->parentWidget()) {
        if (w == focus || w->focusProxy() == focus) {
            if (!takesNone || w == pressed || focus != clickFocus)
                return;
            break;
        }
        if (w->isWindow())
            break;
    }
    scheduleKeys(KeysReason::Gesture);
}

TabWidget *BrowserWindow::tabsSpaceHolding(QWidget *widget) const
{
    // A space's cell holds its tab strip and the space itself, which holds
    // the pages, address bars and tool bar.
    for (QWidget *w = widget; w && w != m_tabsSpaceSplitter; w = w->parentWidget()) {
        for (int i = 0; i < m_tabsSpaceSplitter->count(); ++i) {
            TabWidget *space = m_tabsSpaceSplitter->tabWidget(i);
            if (w == space || w == space->parentWidget())
                return space;
        }
    }
    return nullptr;
}

void BrowserWindow::tabWidgetIndexChanged(TabWidget *tbWidget)
{
    TabWidget *current = tabWidget();
    if (!current || current->count() < 1 || (current == tbWidget && m_shownCurrent == tbWidget))
        return;
    makeCurrent(tbWidget);
}

void BrowserWindow::tabsSpaceRemoved(TabWidget *removed, TabWidget *taker)
{
    // A space that goes while it is current hands the current state, and the
    // keys it had, to the space that takes its room; another space going
    // leaves both where they are.
    if (removed == m_shownCurrent || removed == m_tabsSpaceSplitter->tabWidget(-1)) {
        makeCurrent(taker);
        scheduleKeys(KeysReason::Lost);
    }
    // A docked button whose space went docks to the current one once the
    // grid has handed the room out again.
    m_placeFloatingButtonTimer->start();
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

    // A "javascript" address (a bookmarklet) runs in the page shown, pinned
    // or not; it does not open a page of its own.
    const bool script = url.scheme().compare(QLatin1String("javascript"), Qt::CaseInsensitive) == 0;
    WebTab *tab = current->weTab();
    if (tab && (!tab->isPinned() || script)) {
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
    // The title and the keys go to the current space's front tab; another
    // space's tab made current (every space's when a session is restored, a
    // page of that space opening or closing a tab) must not pull the keys,
    // and the current space with them, away from where the person is.
    if (tab->tabWidget() != tabWidget())
        return;
    setWindowTitle(tr("%1 - Kelvra").arg(PlainText::bounded(tab->shownTitle())));
    scheduleKeys(KeysReason::FrontTab);
}

void BrowserWindow::frontTabNavigated(WebTab *tab)
{
    if (tab && tab->tabWidget() == tabWidget() && tab == tab->tabWidget()->weTab())
        scheduleKeys(KeysReason::Navigated);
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
    if (!isFullScreen()) {
        // Taken before asking: a window manager takes a maximized window
        // out of that state before it makes it full screen, so the state
        // the window passes last on its way there is the normal one.
        m_stateBeforeFullScreen = windowState() & ~(Qt::WindowMinimized | Qt::WindowFullScreen);
        m_fullScreenAsked = true;
        showFullScreen();
        return;
    }
    m_fullScreenAsked = false;
    if (m_stateBeforeFullScreen & Qt::WindowMaximized)
        showMaximized();
    else
        showNormal();
}

bool BrowserWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Only a press that came from the pointer is the person's: one a
    // program sends (a page's synthetic events, a widget forwarding a
    // press) moves nothing. The same press passes here again for each
    // parent it climbs to; the first pass has settled it.
    if (event->type() == QEvent::MouseButtonPress && event->spontaneous()
        && watched->isWidgetType())
        takePress(static_cast<QWidget *>(watched));
    // The pointer let go: the current space is marked once the widget that
    // had the press has had its release as well (or the move that shows
    // the buttons up, where the release went elsewhere, as a drag's does).
    if (m_markHeld
        && (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseMove)
        && QGuiApplication::mouseButtons() == Qt::NoButton) {
        m_markHeld = false;
        QMetaObject::invokeMethod(this, &BrowserWindow::markCurrent, Qt::QueuedConnection);
    }
    // Whether the keys last came to a widget with a click, which the toolkit
    // gives them on before the press reaches the widget pressed.
    if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
        const bool clicked = static_cast<QFocusEvent *>(event)->reason() == Qt::MouseFocusReason;
        m_clickFocus = clicked ? static_cast<QWidget *>(watched) : nullptr;
    }
    // The root put somewhere (a drag, its space) keeps its distance to the
    // corner from there. The root's own destruction passes through here as
    // well, when it is no longer a root: it is recognised by its type first,
    // never by a cast of the guarded pointer.
    if (event->type() == QEvent::Move && !m_followingResize
        && qobject_cast<RootFloatingButton *>(watched) && watched == m_floatingButton.data()) {
        m_floatingButtonFromCorner = QPoint(width(), height()) - m_floatingButton->pos();
        m_floatingButtonCornerKnown = true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void BrowserWindow::closeEvent(QCloseEvent *event)
{
    // A click on one of its pages that waits for the page to tell whether it
    // opens a link is decided first, as the page would have at once when
    // idle: the link's tab closes with the window, or is saved with the
    // session where this is the last one. Asked again meanwhile, it is the
    // same close. The browser on its way out waits for no page.
    Application *app = Application::instance();
    if (!m_clicksDecided && !(app && app->isClosing())) {
        // Once they are, the close goes on without asking again.
        const auto closeNow = [this] {
            m_closeWaits = false;
            m_clicksDecided = true;
            QPointer<BrowserWindow> self(this);
            close();
            if (self)
                m_clicksDecided = false;
        };
        if (m_closeWaits
            || !WebView::whenClicksDecided(findChildren<WebView *>(), this, closeNow)) {
            m_closeWaits = true;
            event->ignore();
            return;
        }
    }
    QMainWindow::closeEvent(event);
    if (app && event->isAccepted())
        app->windowClosing(this);
}

void BrowserWindow::changeEvent(QEvent *event)
{
    // Full screen drops the maximized state; it is remembered however the
    // window got there, so that leaving brings it back. A full screen asked
    // for here has its state already.
    if (event->type() == QEvent::WindowStateChange && !m_fullScreenAsked) {
        const Qt::WindowStates old = static_cast<QWindowStateChangeEvent *>(event)->oldState();
        if (isFullScreen() && !(old & Qt::WindowFullScreen))
            m_stateBeforeFullScreen = old & ~Qt::WindowMinimized;
    }
    // Made active, the window hands its keys back to the widget that had
    // them, or, when that one went meanwhile, to the first one of its focus
    // chain (the top left space): they go to the current space first.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        settleKeys(KeysReason::Lost);
    QMainWindow::changeEvent(event);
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
    if (m_floatingButton && m_floatingButton->pattern() == RootFloatingButton::Floating) {
        // Keeps its distance to the right and bottom edges: the distance it
        // had when it was last put somewhere, not moved on from each size
        // the window passes. On its way into and out of full screen a window
        // manager passes the window through sizes of its own; one too small
        // for the button would push it towards the top left corner for good.
        m_floatingButton->closeButton();
        if (!m_floatingButtonCornerKnown && event->oldSize().isValid()) {
            m_floatingButtonFromCorner = QPoint(event->oldSize().width(), event->oldSize().height())
                - m_floatingButton->pos();
            m_floatingButtonCornerKnown = true;
        }
        // Now, and again once the events of the moment are through: the
        // size they end with is the one to keep the distance to.
        placeFloatingButton();
        m_placeFloatingButtonTimer->start();
    } else if (m_floatingButton) {
        m_placeFloatingButtonTimer->start();
    }
    QMainWindow::resizeEvent(event);
    m_shotTimer->start(shotDelay);
}

namespace {

// Straight to the page's handlers: sent through the application, a drag
// event the page refuses would climb back to this window, and drag moves
// and drops would go to the drag's current target instead of the page.
void deliver(QObject *page, QEvent *event)
{
    page->event(event);
}

} // namespace

TabbedWebView *BrowserWindow::pageAt(const QPoint &pos) const
{
    for (int i = 0; i < m_tabsSpaceSplitter->count(); ++i) {
        WebTab *tab = m_tabsSpaceSplitter->tabWidget(i)->weTab();
        TabbedWebView *view = tab ? tab->webView() : nullptr;
        if (view && view->isVisible() && view->rect().contains(view->mapFrom(this, pos)))
            return view;
    }
    return nullptr;
}

void BrowserWindow::forwardTabDrag(QDropEvent *event)
{
    TabbedWebView *page = pageAt(event->pos());
    if (page != m_tabDragPage) {
        if (m_tabDragPage) {
            QDragLeaveEvent leave;
            deliver(m_tabDragPage, &leave);
        }
        m_tabDragPage = page;
        if (page) {
            QDragEnterEvent enter(page->mapFrom(this, event->pos()), event->possibleActions(),
                event->mimeData(), event->mouseButtons(), event->keyboardModifiers());
            deliver(page, &enter);
            if (!enter.isAccepted())
                m_tabDragPage = nullptr;
        }
    }
    if (!m_tabDragPage) {
        event->ignore();
        return;
    }
    QDragMoveEvent move(m_tabDragPage->mapFrom(this, event->pos()), event->possibleActions(),
        event->mimeData(), event->mouseButtons(), event->keyboardModifiers());
    deliver(m_tabDragPage, &move);
    event->setDropAction(move.dropAction());
    event->setAccepted(move.isAccepted());
}

void BrowserWindow::dragEnterEvent(QDragEnterEvent *event)
{
    if (!MainTabBar::carriesTab(event)) {
        QMainWindow::dragEnterEvent(event);
        return;
    }
    // Only a tab of this process can move: a drag from another program
    // has no source.
    if (!event->source()) {
        event->ignore();
        return;
    }
    forwardTabDrag(event);
    // Taken even over the padding, so that moving on onto a page under the
    // floating button still reaches this window.
    event->accept();
}

void BrowserWindow::dragMoveEvent(QDragMoveEvent *event)
{
    if (!MainTabBar::carriesTab(event)) {
        QMainWindow::dragMoveEvent(event);
        return;
    }
    forwardTabDrag(event);
}

void BrowserWindow::dragLeaveEvent(QDragLeaveEvent *event)
{
    if (m_tabDragPage) {
        QDragLeaveEvent leave;
        deliver(m_tabDragPage, &leave);
        m_tabDragPage = nullptr;
    }
    QMainWindow::dragLeaveEvent(event);
}

void BrowserWindow::dropEvent(QDropEvent *event)
{
    if (!MainTabBar::carriesTab(event)) {
        QMainWindow::dropEvent(event);
        return;
    }
    TabbedWebView *page = pageAt(event->pos());
    m_tabDragPage = nullptr;
    if (!page) {
        event->ignore();
        return;
    }
    QDropEvent drop(page->mapFrom(this, event->pos()), event->possibleActions(),
        event->mimeData(), event->mouseButtons(), event->keyboardModifiers());
    deliver(page, &drop);
    event->setDropAction(drop.dropAction());
    event->setAccepted(drop.isAccepted());
}

void BrowserWindow::bookmarkPage()
{
    bookmarkTabsSpacePage(tabWidget());
}

void BrowserWindow::bookmarkTabsSpacePage(TabWidget *space)
{
    WebTab *tab = space ? space->webTab() : nullptr;
    if (!tab || !tab->webView())
        return;
    BookmarksUtils::addBookmarkDialog(this, tab->webView()->url(), tab->webView()->title());
}

void BrowserWindow::bookmarkTargetPage()
{
    bookmarkTabsSpacePage(floatingButtonTarget());
}

void BrowserWindow::bookmarkAllTabs()
{
    BookmarksUtils::bookmarkAllTabsDialog(this, tabWidget());
}

void BrowserWindow::addBookmark(const QUrl &url, const QString &title)
{
    BookmarksUtils::addBookmarkDialog(this, url, title);
}

void BrowserWindow::focusTabsSpace(TabWidget *space)
{
    if (!space || !m_tabsSpaceSplitter->tabsSpaceInfo(space).column)
        return;
    if (space != m_tabsSpaceSplitter->tabWidget(-1) || space != m_shownCurrent)
        makeCurrent(space);
    // Also when the space was current already: its keys may have been in
    // another window, or in a widget the gesture took out.
    scheduleKeys(KeysReason::Gesture);
    if (!isActiveWindow()) {
        raise();
        activateWindow();
    }
}

void BrowserWindow::focusCurrentTabsSpace()
{
    TabWidget *space = tabWidget();
    if (!space || space->isAncestorOf(focusWidget()))
        return;
    settleKeys(KeysReason::Gesture);
}

void BrowserWindow::scheduleKeys(KeysReason reason)
{
    m_keysReason = qMax(m_keysReason, reason);
    if (m_keysScheduled)
        return;
    m_keysScheduled = true;
    QMetaObject::invokeMethod(
        this, [this] { settleKeys(KeysReason::Lost); }, Qt::QueuedConnection);
}

void BrowserWindow::settleKeys(KeysReason reason)
{
    if (m_keysScheduled) {
        reason = qMax(reason, m_keysReason);
        m_keysScheduled = false;
        m_keysReason = KeysReason::Lost;
    }
    const bool adrift = m_keysAdrift;
    m_keysAdrift = false;
    TabWidget *space = m_tabsSpaceSplitter->tabWidget(-1);
    WebTab *tab = space ? space->weTab() : nullptr;
    QWidget *place = tab ? tab->keysWidget() : nullptr;
    if (!place)
        return;
    QWidget *focus = focusWidget();
    if (focus && (focus == place || place->isAncestorOf(focus)))
        return;
    switch (reason) {
    case KeysReason::Lost: {
        // Held where they act: in the current space, or outside the spaces.
        TabWidget *holder = focus ? tabsSpaceHolding(focus) : nullptr;
        if (!adrift && focus && focus->isVisible() && (!holder || holder == space))
            return;
        break;
    }
    case KeysReason::Navigated: {
        // Only from the tab's other place: the person may have gone
        // elsewhere meanwhile.
        QWidget *page = tab->webView();
        QWidget *bar = tab->addressBar();
        const auto inside = [focus](QWidget *widget) {
            return widget && focus && (focus == widget || widget->isAncestorOf(focus));
        };
        if (!adrift && !inside(page) && !inside(bar))
            return;
        break;
    }
    case KeysReason::FrontTab:
        if (!adrift && keysHeldElsewhere(focus))
            return;
        break;
    case KeysReason::Gesture:
        break;
    }
    // An application tab's own widget that had them, or else the place.
    QWidget *own = place->focusWidget();
    if (space->application(tab) && own && place->isAncestorOf(own))
        place = own;
    // A front tab on its way out (the application it shows closed) has no
    // place in sight: the space keeps the keys on its strip until the tab
    // then in front takes them, so that they go to no other space.
    if (!place->isVisible() && isVisible())
        place = space->tabBar();
    // A page whose own widget is not shown yet (a tab waiting for its page,
    // just made current) cannot take them either: they wait on the strip
    // and go to the page as its widget shows, unless they went elsewhere.
    disconnect(m_keysAwaitPage);
    QWidget *taker = place;
    while (taker->focusProxy())
        taker = taker->focusProxy();
    if (place == tab->webView() && !taker->isVisible() && isVisible()) {
        QPointer<WebTab> waiting = tab;
        m_keysAwaitPage
            = connect(tab->webView(), &WebView::inputWidgetShown, this, [this, waiting] {
                  disconnect(m_keysAwaitPage);
                  TabWidget *space = m_tabsSpaceSplitter->tabWidget(-1);
                  if (waiting && space && space->weTab() == waiting
                      && focusWidget() == space->tabBar())
                      scheduleKeys(KeysReason::FrontTab);
              });
        place = space->tabBar();
    }
    // An address a stopped first page left in the bar is there to be
    // typed over or entered again.
    if (reason == KeysReason::Navigated && place == tab->addressBar())
        tab->addressBar()->selectAll();
    place->setFocus(Qt::OtherFocusReason);
}

bool BrowserWindow::keysHeldElsewhere(QWidget *focus) const
{
    if (!focus || !focus->isVisible())
        return false;
    TabWidget *space = tabsSpaceHolding(focus);
    if (!space)
        return true;
    SideBar *side = space->sideBar();
    return side && side->isAncestorOf(focus);
}

} // namespace Kv
