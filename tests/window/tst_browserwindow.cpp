/*
 * Runs real browser windows through launch, saving, restoring, resizing and full screen, and
 * checks their tabs, focus, wallpaper images and page sizes. Tests make their windows with
 * window(), which lists them for cleanup() to delete, and init() clears the stored settings first.
 * A setting therefore has to be written before the window is made, or followed by loadSettings().
 * Most tests call postLaunch() to have the first tab at once, while what depends on page loads,
 * the window system or file changes is waited for.
 */
#include "addressbar/addressbar.h"
#include "preferences/preferencesdialog.h"
#include "web/tabbedwebview.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/maintabbar.h"
#include "window/tabbar.h"
#include "window/tabsspacesplitter.h"
#include "window/tabwidget.h"

#include "signalwaiter.h"
#include "windowtestmain.h"

#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <QSaveFile>
#include <QTcpServer>
#include <QTemporaryDir>

using Kv::Application;
using Kv::BrowserWindow;
using Kv::LoadRequest;
using Kv::TabsSpaceSplitter;
using Kv::TabWidget;
using Kv::WebTab;

// The browser window: its record, wallpaper and background blur, and what
// its first tab and its loads do.
class BrowserWindowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void blurKeepsSizeAndEdges();
    void blurSmoothsStep();
    void recordRoundTrip();
    void fullScreenStoresNoState();
    void leavingFullScreenRestoresState_data();
    void leavingFullScreenRestoresState();
    void postLaunchTabs_data();
    void postLaunchTabs();
    void tabSpaceAskedForEarly();
    void loadUrlOnPinnedTabOpensNewTab();
    void wallpaper();
    void wallpaperReplacedAlike();
    void firstWindowShotWaitsForItsPage_data();
    void firstWindowShotWaitsForItsPage();
    void firstShowSizesThePageOnce_data();
    void firstShowSizesThePageOnce();
    void restoredEmptyPageTakesKeys_data();
    void restoredEmptyPageTakesKeys();

private:
    // The list holds guarded pointers, so a test may delete its window early: the entry turns null
    // and cleanup() deletes nothing for it.
    BrowserWindow *window(
        Application::WindowType type = Application::NewWindow, const QUrl &url = QUrl())
    {
        auto *w = new BrowserWindow(type, url);
        m_windows.append(w);
        return w;
    }

    static QString describe(BrowserWindow *w)
    {
        // Each space as "x,y:" and its tab addresses, in grid order: column
        // by column, each top to bottom.
        QStringList spaces;
        TabsSpaceSplitter *grid = w->tabsSpaceSplitter();
        for (int i = 0; i < grid->count(); ++i) {
            TabWidget *space = grid->tabWidget(i);
            const auto info = grid->tabsSpaceInfo(space);
            QStringList tabs;
            for (int t = 0; t < space->count(); ++t) {
                WebTab *tab = space->weTab(t);
                // A pinned tab gets a leading "*" and the current one a trailing "<", so a pinned
                // current a2 reads "*data:text/html,a2<".
                tabs << (tab->isPinned() ? QStringLiteral("*") : QString()) + tab->url().toString()
                        + (t == space->currentIndex() ? QStringLiteral("<") : QString());
            }
            spaces << QStringLiteral("%1,%2:%3")
                          .arg(info.x)
                          .arg(info.y)
                          .arg(tabs.join(QLatin1Char(' ')));
        }
        // Sorting by text makes the result independent of the order in which the grid lists its
        // spaces, so two windows with the same layout compare equal.
        spaces.sort();
        return spaces.join(QLatin1String(" | "));
    }

    // Goes through the test table as an int, which QTest::addColumn() takes without a metatype
    // declaration.
    enum Click { NoClick, PageClick, TabClick };

    static const char *focusName()
    {
        QWidget *focus = QApplication::focusWidget();
        return focus ? focus->metaObject()->className() : "no focus";
    }

    QList<QPointer<BrowserWindow>> m_windows;
};

void BrowserWindowTest::init()
{
    // A home page, wallpaper or blur stored by one test would otherwise shape the windows of the
    // next.
    Kv::Settings settings;
    settings.remove(QStringLiteral("Settings"));
    settings.remove(QStringLiteral("Web-Settings"));
}

void BrowserWindowTest::cleanup()
{
    for (const QPointer<BrowserWindow> &w : qAsConst(m_windows))
        delete w.data();
    m_windows.clear();
}

void BrowserWindowTest::blurKeepsSizeAndEdges()
{
    QImage image(60, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(200, 40, 10));

    const QImage blurred = BrowserWindow::applyBlur(&image, 25);
    QCOMPARE(blurred.size(), image.size());
    // Clamped edges: the corners keep the colour instead of fading out.
    for (const QPoint &p : { QPoint(0, 0), QPoint(59, 39), QPoint(30, 20), QPoint(0, 39) }) {
        // Were the pixels outside the image counted as transparent, only about a quarter of a
        // corner's surroundings would have colour and its alpha would drop to around 64, far below
        // 250. The 3 steps of slack are for rounding.
        const QColor c = blurred.pixelColor(p);
        QVERIFY2(qAbs(c.red() - 200) <= 3 && qAbs(c.green() - 40) <= 3 && c.alpha() >= 250,
            qPrintable(c.name(QColor::HexArgb)));
    }
    QVERIFY(BrowserWindow::applyBlur(nullptr, 10).isNull());
}

void BrowserWindowTest::blurSmoothsStep()
{
    QImage image(100, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    // The temporary painter ends with this statement, so the image is fully painted before the
    // blur reads it. Columns 0 to 49 stay black and 50 to 99 turn white.
    QPainter(&image).fillRect(50, 0, 50, 20, Qt::white);

    const QImage blurred = BrowserWindow::applyBlur(&image, 10);
    const int left = qGray(blurred.pixel(49, 10));
    const int right = qGray(blurred.pixel(50, 10));
    // The pixels next to the step must move towards each other without crossing the middle grey,
    // while the outer columns, some 50 pixels away, must stay practically black and white.
    QVERIFY(left > 10 && left < 128);
    QVERIFY(right > 128 && right < 245);
    QVERIFY(qGray(blurred.pixel(0, 10)) < 5);
    QVERIFY(qGray(blurred.pixel(99, 10)) > 250);
}

void BrowserWindowTest::recordRoundTrip()
{
    auto page = [](const char *name) {
        return QUrl(QStringLiteral("data:text/html,%1").arg(QLatin1String(name)));
    };
    {
        Kv::Settings settings;
        // The launch opens the home page as the first tab, so a1 needs no addView().
        settings.setValue(QStringLiteral("Web-Settings/homePage"), page("a1"));
    }

    BrowserWindow *w = window();
    w->postLaunch();
    TabsSpaceSplitter *grid = w->tabsSpaceSplitter();
    TabWidget *first = w->tabWidget();
    first->addView(page("a2"));
    // Pinning moves a2 from index 1 to the front and leaves it current, hence "*a2< a1" in the
    // expected text although a1 was opened first.
    first->weTab(1)->togglePinned();
    TabWidget *right = grid->createNewTabsSpace(TabsSpaceSplitter::Right, first);
    right->addView(page("b1"));
    right->addView(page("b2"));
    // Makes the first of the two tabs current, so that a restore that simply ends on the last tab
    // added would show up in the comparison.
    right->setCurrentIndex(0);
    TabWidget *below = grid->createNewTabsSpace(TabsSpaceSplitter::Bottom, first);
    below->addView(page("c1"));
    // Counts addresses rather than tabs: a tab may exist before it reports its page. The five are
    // a1, a2, b1, b2 and c1.
    auto loaded = [](BrowserWindow *window) {
        const QString text = describe(window);
        return text.count(QLatin1String("data:")) == 5;
    };
    QVERIFY(waitFor([w, loaded] { return loaded(w); }));

    const QString before = describe(w);
    // The space made to the right of the first gets 1,0 and the one below it 0,1; the text sort
    // puts 0,1 ahead of 1,0.
    QCOMPARE(before,
        QStringLiteral("0,0:*data:text/html,a2< data:text/html,a1 | "
                       "0,1:data:text/html,c1< | 1,0:data:text/html,b1< data:text/html,b2"));

    QByteArray bytes;
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream << BrowserWindow::SavedWindow(w);
    }
    BrowserWindow::SavedWindow read;
    QDataStream stream(bytes);
    stream >> read;
    // A reader that took more bytes than the writer put out would leave the stream at ReadPastEnd,
    // even if the record looked valid.
    QCOMPARE(stream.status(), QDataStream::Ok);
    QVERIFY(read.isValid());

    BrowserWindow *restored = window(Application::RestoredWindow);
    restored->restoreWindowState(read);
    restored->postLaunch();
    // Waiting tabs answer from their records; pinned tabs load a second later.
    QVERIFY(waitFor([restored, loaded] { return loaded(restored); }));
    // One comparison covers the grid positions, tab order, pins, current tabs and addresses.
    QCOMPARE(describe(restored), before);
}

void BrowserWindowTest::fullScreenStoresNoState()
{
    BrowserWindow *w = window();
    w->postLaunch();
    w->showFullScreen();
    QVERIFY(waitFor([w] { return w->isFullScreen(); }));
    BrowserWindow::SavedWindow saved(w);
    // A record taken in full screen leaves the window state null but still carries the geometry.
    QVERIFY(saved.windowState.isNull());
    QVERIFY(!saved.windowGeometry.isEmpty());
}

void BrowserWindowTest::leavingFullScreenRestoresState_data()
{
    QTest::addColumn<bool>("maximized");
    QTest::newRow("maximized") << true;
    QTest::newRow("normal") << false;
}

// F11 twice brings the window back as it was before.
void BrowserWindowTest::leavingFullScreenRestoresState()
{
    QFETCH(bool, maximized);

    BrowserWindow *w = window();
    w->postLaunch();
    w->resize(900, 600);
    if (maximized)
        w->showMaximized();
    else
        w->showNormal();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    // Taken only once the window is active, when it has been shown in the state the row asks for;
    // both F11 presses are measured against these values.
    const Qt::WindowStates before = w->windowState();
    const QSize size = w->size();

    auto pressF11 = [w] {
        // The key belongs to the tab space that holds the focus.
        w->tabWidget()->weTab()->addressBar()->setFocus(Qt::OtherFocusReason);
        QVERIFY(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F11);
    };
    pressF11();
    QVERIFY(w->isFullScreen());
    // Full screen must not keep the maximized flag, so the flag checked after the second F11 has
    // to be brought back by the window.
    QVERIFY(!w->isMaximized());
    pressF11();
    QVERIFY(!w->isFullScreen());
    QCOMPARE(w->isMaximized(), maximized);
    QCOMPARE(w->windowState(), before);
    // The size may follow the state change a little later, so it is retried. A maximized window is
    // checked by its state alone.
    if (!maximized)
        QTRY_COMPARE(w->size(), size);
}

void BrowserWindowTest::postLaunchTabs_data()
{
    // Both rows run with the same home page stored, so the second also shows that a start address
    // takes its place.
    QTest::addColumn<QUrl>("startUrl");
    QTest::addColumn<QString>("expected");
    QTest::newRow("home page") << QUrl() << QStringLiteral("about:blank#home");
    QTest::newRow("start url") << QUrl(QStringLiteral("about:blank#start"))
                               << QStringLiteral("about:blank#start");
}

void BrowserWindowTest::postLaunchTabs()
{
    QFETCH(QUrl, startUrl);
    QFETCH(QString, expected);
    {
        Kv::Settings settings;
        settings.setValue(
            QStringLiteral("Web-Settings/homePage"), QUrl(QStringLiteral("about:blank#home")));
    }

    BrowserWindow *w = window(Application::NewWindow, startUrl);
    // This test doesn't call postLaunch(): the grid is empty after construction and the event loop
    // brings the first space. Calling tabWidget() before this check would create the space at
    // once, as tabSpaceAskedForEarly() shows.
    QCOMPARE(w->tabsSpaceSplitter()->count(), 0);
    QVERIFY(waitFor([w] { return w->tabsSpaceSplitter()->count() == 1; }));
    QVERIFY(w->isVisible());
    TabWidget *space = w->tabWidget();
    QCOMPARE(w->tabsSpaceSplitter()->count(), 1);
    QCOMPARE(space->count(), 1);
    QVERIFY(waitFor([space, expected] { return space->weTab(0)->url().toString() == expected; }));
}

void BrowserWindowTest::tabSpaceAskedForEarly()
{
    // Asked for in the turn that made it, a window gets its first space at once.
    BrowserWindow *w = window();
    TabWidget *space = w->tabWidget();
    QVERIFY(space);
    QCOMPARE(space->count(), 1);
    QVERIFY(w->isVisible());
    // Gives the launch that was still queued its turn; it must find the space already there and
    // add neither a second space nor a second tab.
    QTest::qWait(50);
    QCOMPARE(w->tabsSpaceSplitter()->count(), 1);
    QCOMPARE(space->count(), 1);
}

void BrowserWindowTest::loadUrlOnPinnedTabOpensNewTab()
{
    BrowserWindow *w = window();
    w->postLaunch();
    TabWidget *space = w->tabWidget();
    space->weTab(0)->togglePinned();
    QCOMPARE(space->count(), 1);

    // The pinned tab at index 0 must keep its page, so the address goes to a new tab, which
    // becomes current at index 1. The second load below relies on that tab being the current one.
    w->loadUrl(QUrl(QStringLiteral("about:blank#loaded")));
    QCOMPARE(space->count(), 2);
    QCOMPARE(space->currentIndex(), 1);
    QVERIFY(
        waitFor([space] { return space->weTab(1)->url().fragment() == QLatin1String("loaded"); }));

    // An unpinned current tab loads the address itself.
    w->loadUrl(QUrl(QStringLiteral("about:blank#again")));
    QCOMPARE(space->count(), 2);
    QVERIFY(
        waitFor([space] { return space->weTab(1)->url().fragment() == QLatin1String("again"); }));
}

void BrowserWindowTest::wallpaper()
{
    QTemporaryDir dir;
    // Blanks and a parenthesis in the path must not break the style sheet.
    const QString path = dir.filePath(QStringLiteral("my wall (1).png"));
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(QColor(10, 200, 30));
    QVERIFY(image.save(path));
    {
        Kv::Settings settings;
        settings.setValue(QStringLiteral("Settings/backgroundPath"), path);
        settings.setValue(QStringLiteral("Settings/backdropBlur"), 5);
    }

    BrowserWindow *w = window();
    w->postLaunch();
    QVERIFY(w->styleSheet().contains(QStringLiteral("url(\"%1\")").arg(path)));
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // There is no background image until the window has taken its first shot.
    QVERIFY(waitFor([w] { return w->background() != nullptr; }));
    QCOMPARE(w->background()->size(), w->size());
    QCOMPARE(w->processedBackground()->size(), w->size());
    const QColor shot = w->background()->pixelColor(w->width() / 2, w->height() / 2);
    // Tells the green wallpaper (10, 200, 30) from any other fill with room for scaling; the later
    // check for red above 150 likewise separates the new file's 220 from the old 10.
    QVERIFY2(shot.green() > 150 && shot.red() < 50, qPrintable(shot.name()));

    // A resize takes a new shot once it settles.
    w->resize(900, 500);
    QVERIFY(waitFor([w] { return w->background()->size() == QSize(900, 500); }));

    // The file is read again when it changes, not on a timer.
    image.fill(QColor(220, 20, 20));
    QVERIFY(image.save(path));
    QVERIFY(waitFor([w] {
        return w->background()
            && w->background()->pixelColor(w->width() / 2, w->height() / 2).red() > 150;
    }));

    // A new blur applies with the settings (OK or Apply), not at the next
    // resize: a pixel near a sharp edge takes colour from across it.
    image = QImage(40, 30, QImage::Format_ARGB32);
    image.fill(Qt::black);
    // Black left half, white right half: columns 20 to 39 of 40 turn white, which puts the sharp
    // edge in the middle of the window.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = image.width() / 2; x < image.width(); ++x)
            image.setPixelColor(x, y, Qt::white);
    }
    {
        // Swapped in whole, so the window never reads half a file.
        QSaveFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(image.save(&file, "PNG"));
        QVERIFY(file.commit());
    }
    // The window is 900 wide by now, so this is x = 420, 30 pixels left of the edge, and the point
    // 60 further on, x = 480, lies 30 pixels right of it.
    const QPoint nearEdge(w->width() / 2 - 30, w->height() / 2);
    // Checks the plain shot on the dark side and the blurred one on the light side, so it ends
    // only when both images come from the new file. The blur of 5 is too weak to tint either
    // point.
    QVERIFY(waitFor([w, nearEdge] {
        return w->background() && w->background()->pixelColor(nearEdge).lightness() < 20
            && w->processedBackground()->pixelColor(nearEdge.x() + 60, nearEdge.y()).lightness() > 230;
    }));
    const QSize size = w->size();
    const int before = w->processedBackground()->pixelColor(nearEdge).lightness();
    {
        Kv::Settings settings;
        settings.setValue(QStringLiteral("Settings/backdropBlur"), 120);
    }
    w->loadSettings();
    // The unchanged size shows that no resize brought the new blur in. The check below comes
    // without a wait, so loadSettings() has to redo the blurred image itself.
    QCOMPARE(w->size(), size);
    QVERIFY2(w->processedBackground()->pixelColor(nearEdge).lightness() > before + 10,
        qPrintable(QStringLiteral("%1 after %2")
                       .arg(w->processedBackground()->pixelColor(nearEdge).lightness())
                       .arg(before)));

    // Clearing the setting takes the wallpaper away at once.
    {
        Kv::Settings settings;
        settings.setValue(QStringLiteral("Settings/backgroundPath"), QString());
    }
    w->loadSettings();
    QVERIFY(w->styleSheet().isEmpty());
    QVERIFY(!w->background());
}

void BrowserWindowTest::wallpaperReplacedAlike()
{
    // A wallpaper file replaced by one of the same size, with the same
    // modification second, still shows the new picture.
    QTemporaryDir dir;
    // An uncompressed bitmap of fixed dimensions takes the same number of bytes whatever its
    // colour, which a PNG doesn't promise.
    const QString path = dir.filePath(QStringLiteral("wall.bmp"));
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(10, 200, 30));
    QVERIFY(image.save(path, "BMP"));
    const QFileInfo first(path);
    const QDateTime modified = first.lastModified();
    {
        Kv::Settings settings;
        settings.setValue(QStringLiteral("Settings/backgroundPath"), path);
    }

    BrowserWindow *w = window();
    w->postLaunch();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Before the first shot this gives an invalid colour, whose components are 0, so the waits
    // below simply go on.
    const auto centre = [w] {
        return w->background() ? w->background()->pixelColor(w->width() / 2, w->height() / 2)
                               : QColor();
    };
    QVERIFY(waitFor([&] { return centre().green() > 150; }));

    image.fill(QColor(20, 30, 220));
    {
        QSaveFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(image.save(&file, "BMP"));
        QVERIFY(file.commit());
    }
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Puts the old time back after the swap, since the commit leaves the file with a new one.
        // The file has to be open for this call.
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    // Makes sure the setup holds: with another size or second, the window could notice the change
    // by those and the test would prove nothing.
    QCOMPARE(QFileInfo(path).size(), first.size());
    QCOMPARE(QFileInfo(path).lastModified().toSecsSinceEpoch(), modified.toSecsSinceEpoch());
    QVERIFY2(waitFor([&] { return centre().blue() > 150; }), qPrintable(centre().name()));
}

void BrowserWindowTest::firstWindowShotWaitsForItsPage_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("first window") << int(Application::FirstWindow);
    // Each window of a restored session waits for its own page.
    QTest::newRow("restored window") << int(Application::RestoredWindow);
}

void BrowserWindowTest::firstWindowShotWaitsForItsPage()
{
    // The window type travels as an int and is cast back below.
    QFETCH(int, type);

    // A server that never answers keeps the first page from the screen.
    QTcpServer silent;
    // Without a port argument the system picks a free one. Connections succeed but nobody writes a
    // reply, so the load stays pending.
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    BrowserWindow *w = window(Application::WindowType(type),
        QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort())));
    w->postLaunch();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    Kv::TabbedWebView *view = w->tabWidget()->weTab()->webView();
    // The half second below must pass while the page is loading, so it starts only once the load
    // has.
    QVERIFY(waitFor([view] { return view->isLoading(); }));
    // Well past the settling time a resize gives the shot.
    QTest::qWait(500);
    QVERIFY(!w->background());

    // Stopping ends the load without a page, and the shot must then follow: the window waits for
    // the load to end, not for it to succeed.
    view->stop();
    QVERIFY(waitFor([w] { return w->background() != nullptr; }));
    QCOMPARE(w->background()->size(), w->size());
}

void BrowserWindowTest::firstShowSizesThePageOnce_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("new window") << int(Application::NewWindow);
    QTest::newRow("first window") << int(Application::FirstWindow);
}

void BrowserWindowTest::firstShowSizesThePageOnce()
{
    QFETCH(int, type);

    // Every size the current page's view is given, from before the window
    // shows until well after: a strip that settled its height only after
    // the show laid the window out again and gave the loading page a
    // second size.
    class SizeRecorder : public QObject
    {
    public:
        QList<QSize> sizes;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Resize)
                sizes.append(static_cast<QResizeEvent *>(event)->size());
            // False lets the event go on to the view, which still needs to take its new size.
            return false;
        }
    } recorder;

    BrowserWindow *w = window(Application::WindowType(type), QUrl(QStringLiteral("about:blank#first")));
    w->postLaunch();
    QVERIFY(w->isVisible());
    TabWidget *space = w->tabWidget();
    Kv::TabbedWebView *view = space->weTab()->webView();
    const QSize shownSize = view->size();
    // Goes on after postLaunch() has shown the window, so only later resizes are recorded, against
    // shownSize. The recorder dies before cleanup() deletes the window; Qt drops a destroyed
    // filter by itself.
    view->installEventFilter(&recorder);

    QVERIFY(QTest::qWaitForWindowExposed(w));
    // The strip's own layout after its show runs on the next turns.
    QTest::qWait(200);
    QCOMPARE(view->size(), shownSize);
    // The final size alone would miss a page that was resized and then put back.
    QVERIFY2(recorder.sizes.isEmpty(), qPrintable(QStringLiteral("resized %1 times after the show")
                                                       .arg(recorder.sizes.size())));
    // A strip that stayed collapsed would also leave the page's size alone, so the strip must have
    // a real height for the checks above to count.
    QVERIFY(space->tabBar()->height() > 5);
}

void BrowserWindowTest::restoredEmptyPageTakesKeys_data()
{
    QTest::addColumn<int>("click");
    QTest::newRow("at once") << int(NoClick);
    QTest::newRow("after a click into the page") << int(PageClick);
    QTest::newRow("after a click on its tab") << int(TabClick);
}

// A restored window whose current tab is an empty page: its space takes the
// keys (here Ctrl+, for the preferences) at once, and still after a click
// into the page or on its tab, whose strip lies beside the space.
void BrowserWindowTest::restoredEmptyPageTakesKeys()
{
    QFETCH(int, click);
    BrowserWindow *first = window();
    first->postLaunch();
    QVERIFY(waitFor([first] { return first->tabWidget()->count() == 1; }));
    // The record has to be taken while the window lives and is used after it is gone. Deleting the
    // first window also leaves the restored one without a rival for the focus.
    const BrowserWindow::SavedWindow saved(first);
    delete first;

    BrowserWindow *w = window(Application::RestoredWindow);
    w->restoreWindowState(saved);
    w->postLaunch();
    w->resize(800, 600);
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    TabWidget *space = w->tabWidget();
    // With no focus widget at all this is false, so the waits also cover the time before anything
    // has the keys.
    const auto focusInSpace = [space] { return space->isAncestorOf(QApplication::focusWidget()); };
    QVERIFY(waitFor(focusInSpace));
    if (click == PageClick) {
        WebTab *tab = space->weTab();
        // The click goes to the child that lies at the tab's centre, in that child's own
        // coordinates, or to the tab itself when no child is there.
        QWidget *page = tab->childAt(tab->rect().center());
        if (!page)
            page = tab;
        QTest::mouseClick(page, Qt::LeftButton, {}, page->mapFrom(tab, tab->rect().center()));
    } else if (click == TabClick) {
        Kv::TabBar *bar = space->tabBar()->mainTabBar();
        // Clicks the tab that is already current, so the page stays the same and only the focus
        // can move.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(bar->currentIndex()).center());
    }
    QVERIFY2(waitFor(focusInSpace), focusName());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Comma, Qt::ControlModifier);
    // Looking inside this space shows that the key reached the space itself and not just the
    // window.
    QVERIFY(waitFor([space] { return space->findChild<Kv::PreferencesDialog *>() != nullptr; }));

    // Brought back to the front with its own page in front (as a hand-over
    // does), the window's space takes the keys again.
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    // Called while the other window is still active, so the space is chosen first and must have
    // the keys once the activation comes.
    w->focusCurrentTabsSpace();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QVERIFY2(waitFor(focusInSpace), focusName());
    // Counted afresh, because the preferences opened above may have added a tab.
    const int count = space->count();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(space->count(), count + 1);
}

// The test class is declared in a .cpp file, so its moc output has to be included by hand after
// it.
KV_WINDOW_TEST_MAIN(BrowserWindowTest)
#include "tst_browserwindow.moc"
