#pragma once

#include "kelvracore_export.h"
#include "web/loadrequest.h"

#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <QVector>
#include <QWidget>

class QDataStream;
class QSplitter;
class QToolBar;
class QVBoxLayout;
class QWebEngineHistory;

namespace Kv {

class AddressBar;
class BrowserWindow;
class TabIcon;
class TabWidget;
class TabbedWebView;
class WebInspector;

// The content of one browser tab: its web view (with the view's page), a
// notification area for question bars, and on demand the developer-tools
// pane. Besides the widgets it carries what makes a tab more than a view:
// a saved record it can show before its page is loaded (lazy restore) or
// after dropping the page (unload), a hosted application widget in place of
// the page, the tab tree of parent and child tabs, the pinned state, the
// page's audio mute and free session data for plugins.
//
// The tab space creates, attaches, detaches and deletes tabs.
class KELVRA_CORE_EXPORT WebTab : public QWidget
{
    Q_OBJECT

public:
    // The record of one tab: what shows the tab without its page and what
    // recreates the page later. Its stream form is part of the session file.
    struct KELVRA_CORE_EXPORT SavedTab
    {
        SavedTab();
        explicit SavedTab(WebTab *tab);

        // The record has an address or a page history.
        bool isValide() const;
        void clear();

        // The titles the browser gives records of its own: a dialog shown
        // as a tab is saved as the window's home page, a template's new
        // entry is a new tab, and a tab with no page of its own is an empty
        // page. They are stored in English, so that what a session or
        // template file holds does not change with the interface language;
        // a record that holds the empty page's title in a shipped language
        // reads back as the English one.
        static QString homePageTitle();
        static QString newTabTitle();
        static QString emptyPageTitle();
        // What a person sees of a stored title, and back: those titles of
        // the browser's own are shown in the interface language, any other
        // as it is.
        static QString shownTitle(const QString &title);
        static QString storedTitle(const QString &shown);

        QString title;
        QUrl url;
        QIcon icon; // in memory only
        QByteArray history;
        bool isPinned = false;
        int zoomLevel;
        int parentTab = -1;
        QVector<int> childTabs;
        QHash<QString, QVariant> sessionData;
    };

    enum AddChildBehavior { AddChildAtEnd = 0, AddChildAtStart = 1 };

    explicit WebTab(TabWidget *tabWidget = nullptr);
    ~WebTab() override;

    TabbedWebView *webView() const { return m_webView; }
    // Made on first use: a tab that was never shown and never loaded a page
    // has no address bar yet.
    AddressBar *addressBar() const;
    TabIcon *tabIcon() const { return m_tabIcon; }
    TabWidget *tabWidget() const { return m_tabWidget; }
    WebTab *parentTab() const { return m_parentTab; }
    QVector<WebTab *> childTabs() const { return m_childTabs; }
    QHash<QString, QVariant> sessionData() const { return m_sessionData; }
    bool isCurrentTab() const { return m_isCurrentTab; }
    QWebEngineHistory *history() const;

    // The title the tab goes by, as its record keeps it while the page is
    // not there; shownTitle() is what the strip and the menus show of it.
    QString title() const;
    QString shownTitle() const;
    QUrl url() const;
    QIcon icon(bool allowNull = false) const;
    QByteArray historyData() const;

    bool isRestored() const;
    // It shows nothing and waits for nothing: a blank new tab, or one shown
    // again that has loaded nothing since.
    bool isBlank() const;
    // Where the keys go when the tab comes to the front: the application it
    // shows, the address bar of a blank tab, which waits for an address, or
    // of a tab whose address the person was typing, or else its page.
    QWidget *keysWidget() const;
    // The application widget shown in place of the page; null for a page.
    // It goes with the tab into another space or window.
    QWidget *application() const { return m_application.data(); }
    bool isPinned() const { return m_isPinned; }
    bool isLoading() const;
    int zoomLevel() const;
    bool isMuted() const;
    bool backgroundActivity() const;
    bool haveInspector() const { return !m_inspector.isNull(); }
    int tabIndex() const;

    void load(const LoadRequest &request);
    void stop();
    void reload();
    // When attach() and restoreTab() give the strip the tab's title (and
    // the grey of a tab waiting for its page): at once, or by the two calls
    // below, the grey first (see TabWidget::restoreState()).
    enum LabelTiming { LabelNow, LabelLater };
    void restoreTab(const SavedTab &tab, LabelTiming timing = LabelNow);
    void greyWaitingTabText();
    void showTitle();
    void p_restoreTab(const SavedTab &tab);
    void p_restoreTab(const QUrl &url, const QByteArray &history, int zoomLevel);
    void tabActivated();
    void unload();
    void loadApplication(QWidget *widget);
    void setHistoryData(const QByteArray &data);
    void setZoomLevel(int level);

    void attach(TabWidget *tabWidget, LabelTiming timing = LabelNow);
    void detach();
    // Puts the address bar back at the top of the tab and shows it, when the
    // tab space's navigation tool bar held it.
    void takeAddressBar();
    void makeCurrentTab() const;
    void moveTab(int to) const;
    void closeTab() const;

    void setParentTab(WebTab *tab);
    void addChildTab(WebTab *tab, int index = -1);
    void removeFromTabTree();

    void setPinned(bool pinned);
    void togglePinned();
    void setMuted(bool muted);
    void toggleMuted();

    void setSessionData(const QString &key, const QVariant &value);

    void showWebInspector(bool inspectElement = false);
    // A hosted application widget and the developer tools are the browser's
    // own controls: they keep clear of the window's floating button, which
    // web pages have under them.
    void keepClearOfFloatingButton();
    // Set to true on an application widget whose list fills the tab: it gives
    // up room above or below only to the floating buttons docked in a row at
    // the top or bottom; a column, a floating root and an open fan it keeps
    // beside it, or lets over it where its side cannot spare the room. Other
    // widgets give up whatever their least size spares.
    static constexpr const char *keepsHeightProperty = "keepsTabHeight";
    void toggleWebInspector();
    void showSearchToolBar();
    void addToolBar(QToolBar *toolBar);
    void removeToolBar(QToolBar *toolBar);

    static AddChildBehavior addChildBehavior();
    static void setAddChildBehavior(AddChildBehavior behavior);

Q_SIGNALS:
    void titleChanged(const QString &title);
    void iconChanged(const QIcon &icon);
    void pinnedChanged(bool pinned);
    void restoredChanged(bool restored);
    void currentTabChanged(bool current);
    void loadingChanged(bool loading);
    void mutedChanged(bool muted);
    void playingChanged(bool playing);
    void backgroundActivityChanged(bool activity);
    void parentTabChanged(Kv::WebTab *tab);
    void childTabAdded(Kv::WebTab *tab, int index);
    void childTabRemoved(Kv::WebTab *tab, int index);

public Q_SLOTS:
    void sNewWindow();
    void sNewTab();
    void sGoHome();

    void setVisible(bool visible) override;

    // At least as wide as the question bars it shows need, so that a space
    // narrowed to its least width still shows their answers whole.
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private Q_SLOTS:
    void showNotification(QWidget *notif);
    void loadStarted();
    void loadFinished();

private:
    void makeContents();
    void makeNotificationArea();
    // Keeps the question bars' area as tall as its bars.
    void fitNotificationArea();
    // Takes the least width of the question bars shown as the tab's own.
    void updateBarsWidth();
    // Gives the keyboard to the page a question bar belongs to, when the bar
    // going holds it.
    void keepKeyboardFromGoingBar(QWidget *bar);
    // Lets go of the keyboard when the application the tab shows closes
    // while holding it.
    void keepKeyboardFromGoingApplication();
    void connectPage();
    void titleWasChanged(const QString &title);
    void currentIndexChanged(int index);
    void restorePending();
    bool showViewAgain();
    void setTabText(const QString &text);
    void placeTabIcon();
    void placeAddressBar();
    void greyTabText();
    BrowserWindow *browserWindow() const;
    // Hands the window the page the person's Home, Back, Forward, Stop or
    // typed address is bringing, while one is on its way; `arrived` once it
    // has come.
    void keysFollowLoad(bool arrived);
    bool isArriving() const { return m_arriving.isValide(); }

    static AddChildBehavior s_addChildBehavior;

    QVBoxLayout *m_layout = nullptr;
    QSplitter *m_splitter = nullptr;
    TabWidget *m_tabWidget = nullptr;
    QPointer<WebInspector> m_inspector;
    TabbedWebView *m_webView = nullptr;
    // Guarded: a tab space on its way out deletes the bars its navigation
    // row holds before the tabs.
    QPointer<AddressBar> m_addressBar;
    TabIcon *m_tabIcon = nullptr;
    QPointer<QWidget> m_application;
    QWidget *m_notificationArea = nullptr;
    // The least width of the question bars shown; 0 while none are.
    int m_barsWidth = 0;
    WebTab *m_parentTab = nullptr;
    QVector<WebTab *> m_childTabs;
    QHash<QString, QVariant> m_sessionData;
    SavedTab m_savedTab;
    // The record of a restored page until the view shows the page's own
    // address: meanwhile the tab names the page by it, and a session saved
    // meanwhile keeps it. Its history and zoom stand for the view's until
    // the view is given them.
    SavedTab m_arriving;
    bool m_arrivingInView = false;
    // A page was handed to the view by whoever opened the tab (a page's
    // pop-up), and its load has not started yet: the tab is not blank.
    bool m_pageHandedIn = false;
    bool m_isPinned = false;
    bool m_isCurrentTab = false;
    // The person's Home, Back, Forward, Stop or typed address is on its way
    // in the tab, and the person has typed nothing in its address bar since:
    // the keys follow the tab between its page and its address bar as the
    // page comes.
    bool m_keysFollowLoad = false;
    // The keys follow only onto an empty page (after a typed address or
    // Stop, which left them in the page).
    bool m_keysFollowToEmptyOnly = false;
    // Where the person's Home, Back or Forward goes; empty when not known
    // (a typed address, Stop).
    QUrl m_keysFollowTo;
    // The address the last load ended at with no page ever shown in the
    // tab (its first page stopped on its way); empty otherwise.
    QUrl m_endedEmptyAt;
};

KELVRA_CORE_EXPORT QDataStream &operator<<(QDataStream &stream, const WebTab::SavedTab &tab);
KELVRA_CORE_EXPORT QDataStream &operator>>(QDataStream &stream, WebTab::SavedTab &tab);

} // namespace Kv
