#pragma once

#include "app/application.h"
#include "kelvracore_export.h"
#include "window/rootfloatingbutton.h"
#include "window/tabsspacesplitter.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QImage>
#include <QMainWindow>
#include <QMetaObject>
#include <QPointer>
#include <QUrl>
#include <QVector>

#include <memory>

class QAction;
class QCloseEvent;
class QTimer;

namespace Kv {

class DelayedFileWatcher;
class FirstFrameWatcher;
class TabbedWebView;
class TabWidget;
class TitleBar;
class WebPage;
class WebTab;

// One top-level browser window. Its central widget is the grid of tab spaces.
// It opens its first tab a few milliseconds after construction, tracks which
// tab space is current (and points the restore-closed-tab shortcut at it),
// paints an optional wallpaper behind everything and keeps a plain and a
// blurred copy of that background for transparent pages, and produces and
// consumes its record inside the session. Windows are made only by the
// application object; a window deletes itself when closed.
class KELVRA_CORE_EXPORT BrowserWindow : public QMainWindow
{
    Q_OBJECT

public:
    // The window inside the session record and window-template files.
    struct KELVRA_CORE_EXPORT SavedWindow
    {
        SavedWindow() = default;
        explicit SavedWindow(BrowserWindow *window);

        // Every tab-space record valid; a record without tab spaces is valid.
        bool isValid() const;
        void clear();

        QByteArray windowState;
        QByteArray windowGeometry;
        QVector<TabsSpaceSplitter::SavedTabsSpace> tabsSpaces;
    };

    explicit BrowserWindow(Application::WindowType type, const QUrl &startUrl = QUrl());
    ~BrowserWindow() override;

    // The page new windows, spaces and tabs start with while no other is set.
    static QUrl startPageUrl();

    void restoreWindowState(const SavedWindow &window);
    void setStartTab(WebTab *tab);
    void setStartPage(WebPage *page);

    Application::WindowType windowType() const { return m_windowType; }
    QUrl homePageUrl() const { return m_homePage; }

    // The current tab space. Asked for before the window's post-launch ran
    // (and before a session was restored into it), it runs the post-launch
    // at once.
    TabWidget *tabWidget() const;
    TabWidget *tabWidget(int index) const;
    TabsSpaceSplitter *tabsSpaceSplitter() const { return m_tabsSpaceSplitter; }
    // Holds the bookmarks bar.
    TitleBar *titleBar() const { return m_titleBar; }

    // The window's background and its blurred copy; null before the first shot.
    QImage *background() const { return m_background.get(); }
    QImage *processedBackground() const { return m_processedBackground.get(); }

    void loadSettings();

    void loadUrl(const QUrl &url);
    int loadUrlInNewTab(const QUrl &url);

    // The floating button; null in tool-bar mode and before the window's
    // first tab space exists.
    RootFloatingButton *floatingButton() const { return m_floatingButton.data(); }
    // What the floating button covers at rest, in the window's coordinates;
    // empty without one.
    QRect floatingButtonArea() const;
    // The tab space the floating button acts on: the one under it, or the
    // current one when it lies over none. Looked up at every click, so it
    // follows tab spaces that come and go.
    TabWidget *floatingButtonTarget() const;

    // Who has the keys is decided in one place, settleKeys(), from what the
    // window hears of below: a tab come to the front of its current space,
    // a person's gesture at a space, the person's Home, Back or Forward
    // arriving in the front tab, the current space gone, the keys let go
    // of or handed down the focus chain by the toolkit, the window made
    // active. The keys go to the front tab of the current space (its page,
    // the address bar of a blank tab, the application it shows); something
    // the person opened outside the pages (a menu, a side bar) keeps them.
    //
    // Which space is current follows the person: a press of any mouse
    // button on anything of a space (its page, strip, bars and their
    // buttons, an application it shows), or on a floating action button
    // over it, makes that space current before the pressed control acts,
    // so that the control's action and the keys land in the same space.
    // Controls that take no keyboard focus count as much as those that do.

    // Called by a tab space when its current tab changed. A tab of another
    // space made current (a restore, a page of that space) moves neither
    // the current space nor the keys.
    void currentTabChanged(WebTab *tab);
    // Called by a tab while the person's Home, Back, Forward, Stop or typed
    // address arrives in it: as the current space's front tab turns to an
    // empty page, the keys it holds go to its address bar, and from there to
    // its page as it leaves the empty page. Loads of the program's own (a
    // restore, a page going elsewhere by itself) do not come here.
    void frontTabNavigated(WebTab *tab);
    // Gives the current tab space the keys unless it holds them: a space's
    // keys act only while the focus lies inside it.
    void focusCurrentTabsSpace();
    // For a person's gesture that reaches a space (a tab dropped on its
    // strip or page, the floating button's New Tab over it, "Switch to
    // tab"): the space becomes current and its front tab takes the keys, in
    // this window brought to the front. What the program does on its own
    // (a restore, a page in another space) makes tabs current without this.
    void focusTabsSpace(TabWidget *space);
    // Called by the grid when it took a tab space out; `taker` took its
    // room, and takes over when the space went while it was current.
    void tabsSpaceRemoved(TabWidget *removed, TabWidget *taker);

    // The image blurred with its edges clamped, at its own size.
    static QImage applyBlur(const QImage *image, double radius, bool quality = true,
        bool alphaOnly = false, int transposed = 0);

Q_SIGNALS:
    void mouseOver(bool state);
    void tabWidgetChanged(Kv::TabWidget *tabWidget);

public Q_SLOTS:
    void setWindowTitle(const QString &title);
    void enterHtmlFullScreen();
    void toggleFullScreen();
    void tabWidgetIndexChanged(Kv::TabWidget *tbWidget);
    // Bookmark dialogs: the current tab's page, every tab of the current tab
    // space, or a given address.
    void bookmarkPage();
    // The page in front of a given space: the space whose control asked.
    void bookmarkTabsSpacePage(Kv::TabWidget *space);
    void bookmarkAllTabs();
    void addBookmark(const QUrl &url, const QString &title);
    Kv::TabWidget *addTab();

    // Gives the window its first tab space and tab and shows it. Runs 10 ms
    // after construction, or earlier when a caller needs the tab space
    // before that; it runs only once. The first page is asked for before
    // the window shows.
    void postLaunch();

private Q_SLOTS:
    void floatingButtonPatternChange(Kv::RootFloatingButton::Pattern pattern);
    void newWindow();
    void goHome();
    void forward();
    void back();
    void newTab();
    void showBookmarks();
    void showHistory();
    void bookmarkTargetPage();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // A tab dragged over the floating button (or a space's padding) reaches
    // the window, not the page below: the window hands it to that page.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // Why the window looks at its keys, the weaker first.
    enum class KeysReason {
        // Nobody may hold them any more: the widget that had them went, or
        // the window was made active. Keys held where they can act stay.
        Lost,
        // The person's Home, Back, Forward, Stop or typed address took the
        // current space's front tab to an empty page or away from one: the
        // keys go between its page and its address bar, when they are in
        // either.
        Navigated,
        // Another tab came to the front of the current space: the keys in
        // the pages go to it.
        FrontTab,
        // The person's gesture reached the current space: its front tab
        // takes the keys.
        Gesture,
    };
    // Settles the keys once the events of the moment are through: the
    // tabs and widgets that come and go in one change are all in place by
    // then. The strongest reason asked for meanwhile counts.
    void scheduleKeys(KeysReason reason);
    void settleKeys(KeysReason reason);
    // The keys are held by something the person uses outside the pages: a
    // menu or tool bar of the window, a space's side bar.
    bool keysHeldElsewhere(QWidget *focus) const;
    void makeCurrent(TabWidget *tabWidget);
    // Shows which space is current: its border, the floating button over
    // it. Held while the pointer presses.
    void markCurrent();
    TabbedWebView *pageAt(const QPoint &pos) const;
    void forwardTabDrag(QDropEvent *event);
    void followFocus(QWidget *old, QWidget *now);
    // A person's press on a widget of this window, before the widget has it.
    void takePress(QWidget *pressed);
    TabWidget *tabsSpaceHolding(QWidget *widget) const;
    void updateNavigationControls();
    void runFirstStart();
    void setupFloatingButton();
    void saveButtonState();
    void placeFloatingButton();
    void keepPagesClear();
    void checkWallpaper();
    void applyWallpaper();
    void reloadWallpaper();
    void checkWallpaperStamp();
    void shotBackground();
    void blurShot(const QImage &shot);
    void updateBookmarksBarEntries(bool shown);

    QAction *m_restoreClosedTabAction = nullptr;
    QMetaObject::Connection m_restoreClosedTabConnection;
    QUrl m_startUrl;
    QUrl m_homePage;
    Application::WindowType m_windowType;
    QPointer<WebTab> m_startTab;
    QPointer<WebPage> m_startPage;
    TabsSpaceSplitter *m_tabsSpaceSplitter;
    TitleBar *m_titleBar = nullptr;
    double m_blurRadius = 100;
    DelayedFileWatcher *m_wallpaperWatcher;
    // Without a native watch the toolkit compares only modification times,
    // so a file replaced by one with the same time would go unseen: the
    // file's identity (device, inode, size and times) is looked at on a
    // slow timer too, and a change that holds for two looks is read.
    QTimer *m_wallpaperCheckTimer;
    QByteArray m_wallpaperStamp;
    QByteArray m_pendingWallpaperStamp;
    QString m_wallpaperPath;
    bool m_repeatWallpaper = false;
    QTimer *m_shotTimer;
    std::unique_ptr<QImage> m_background;
    std::unique_ptr<QImage> m_processedBackground;
    bool m_reshoot = false;
    // Until the first page of a start is on screen, shots wait: the blur
    // would take a processor from its renderer.
    bool m_shotsHeld = false;
    bool m_shotWaiting = false;
    QPointer<FirstFrameWatcher> m_firstFrameWatcher;
    // Counts the shots taken, so that only the newest one's blur is kept.
    quint64 m_shotGeneration = 0;
    bool m_postLaunched = false;
    // The grid was restored while the window was hidden: equal shares again
    // once it is shown.
    bool m_equalSizesOnShow = false;
    QElapsedTimer m_launchTimer;
    QPointer<RootFloatingButton> m_floatingButton;
    // What leaving full screen goes back to.
    Qt::WindowStates m_stateBeforeFullScreen = Qt::WindowNoState;
    // Full screen was asked for by toggleFullScreen() and not left through
    // it since.
    bool m_fullScreenAsked = false;
    QTimer *m_placeFloatingButtonTimer;
    QTimer *m_keepPagesClearTimer;
    // A floating root's distance to the window's bottom right corner, from
    // where it was last put; the window's resize only follows it.
    QPoint m_floatingButtonFromCorner;
    bool m_floatingButtonCornerKnown = false;
    bool m_followingResize = false;
    // The last widget of this window that held the keyboard focus.
    QPointer<QWidget> m_lastFocus;
    // The widget the keys last went to with a click, until the next press.
    QPointer<QWidget> m_clickFocus;
    // The toolkit handed the keys down the focus chain from a widget that
    // went out of sight: where they landed is not where the person went.
    bool m_keysAdrift = false;
    // The front tab's page whose own widget was not shown when the keys went
    // to it: they wait on its space's strip until it shows.
    QMetaObject::Connection m_keysAwaitPage;
    bool m_keysScheduled = false;
    KeysReason m_keysReason = KeysReason::Lost;
    // The space the window last made current (border, title, menus). The
    // grid makes a space it builds current on its own, so a click on that
    // space must still be announced.
    QPointer<TabWidget> m_shownCurrent;
    // The current space is to be marked once the pointer lets go.
    bool m_markHeld = false;
    // The page a tab drag over the window is handed to, while there is one.
    QPointer<TabbedWebView> m_tabDragPage;
    // A close waits for clicks on the window's pages to be decided; once
    // they are, it goes on without asking again.
    bool m_closeWaits = false;
    bool m_clicksDecided = false;
};

KELVRA_CORE_EXPORT QDataStream &operator<<(
    QDataStream &stream, const BrowserWindow::SavedWindow &window);
KELVRA_CORE_EXPORT QDataStream &operator>>(QDataStream &stream, BrowserWindow::SavedWindow &window);

} // namespace Kv
