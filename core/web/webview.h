#pragma once

#include "app/application.h"
#include "kelvracore_export.h"
#include "web/loadrequest.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QUrl>
#include <QWebEngineView>

#include <deque>
#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QMouseEvent;
class QTimer;

namespace Kv {

class WebHitTestResult;
class WebPage;

// The browser's web view: a QWebEngineView showing one WebPage. It turns
// typed text into loads, executes load requests (a POST through a generated
// form), relays the page's load signals, keeps the zoom as an index into a
// fixed table and routes the engine's input to its own virtual handlers, so
// that plugins and the browser see input before the page does.
//
// The view owns its page; the tab's view (TabbedWebView) implements where new
// tabs go, closing and full screen.
class KELVRA_CORE_EXPORT WebView : public QWebEngineView
{
    Q_OBJECT

public:
    explicit WebView(QWidget *parent = nullptr);
    ~WebView() override;

    WebPage *page() const;
    void setPage(WebPage *page);

    void load(const QUrl &url);
    void load(const LoadRequest &request);
    void loadRequest(const LoadRequest &request);

    static bool isUrlValide(const QUrl &url);
    static QUrl searchUrl(const QString &text);
    // The http address of typed text that reads as a host name and a port,
    // such as localhost:8080 or intranet:3000/x; empty for any other text.
    static QUrl hostAndPortAddress(const QString &text);

    bool isLoading() const { return m_progress < 100; }
    int loadingProgress() const { return m_progress; }
    bool backgroundActivity() const { return m_backgroundActivity; }

    // The page's title, shown as "Empty page" in the interface language
    // where the view has no page of its own (isEmptyPage()).
    QString title() const;
    bool isTitleEmpty() const;
    // No title and no address, or about:blank.
    bool isEmptyPage() const;
    QIcon icon(bool allowNull = false) const;

    static QList<int> zoomLevels();
    // The index of 100 per cent in the zoom table.
    static int hundredPercentLevel();
    // The default zoom index from the settings, kept inside the table.
    static int defaultZoomLevel();
    // An index from outside (settings, saved tabs) brought into the table.
    static int boundedZoomLevel(int level);

    int zoomLevel() const { return m_zoomLevel; }
    void setZoomLevel(int level);
    void applyZoom();
    void updateLabel(const QString &text);

    // Reads the engine's history stream into the page; false (and nothing
    // restored) when the bytes hold no entry or are damaged, the latter with
    // a warning.
    bool restoreHistory(const QByteArray &data);
    void addNotification(QWidget *notification);

    // Runs `then` once every click of the person's on the views' pages that
    // waits for its page to tell whether it lies on a link is decided, each
    // in its place among the input held behind it, as a key of the window's
    // typed now would act: at the latest when such a key would stop
    // waiting. It runs also where a view drops its held input or goes, but
    // not once `context` went. True, and `then` never run, when no click
    // waits: a close of a tab, a space, a window or the whole browser asks
    // this first, and goes on at once or from `then`.
    static bool whenClicksDecided(
        const QList<WebView *> &views, QObject *context, const std::function<void()> &then);

    QWidget *inputWidget() const;
    // The person typed elsewhere, in the address bar: what they gave the
    // page before is no part of where it goes next.
    void forgetPersonInput();
    bool isTransparent() const;
    QPointF mapToViewport(const QPointF &pos) const;

    // The widget over which dialogs concerning the view are shown.
    virtual QWidget *overlayWidget() = 0;

    // Context menus. createContextMenu fills an empty menu for what lies
    // under the point of the hit test, while the engine's data of that menu
    // request are current; the builders each append their entries. Entries
    // carry the address they act on in their action data.
    void createContextMenu(QMenu *menu, WebHitTestResult &hitTest);
    void createLinkContextMenu(QMenu *menu, const WebHitTestResult &hitTest);
    void createImageContextMenu(QMenu *menu, const WebHitTestResult &hitTest);
    void createMediaContextMenu(QMenu *menu, const WebHitTestResult &hitTest);
    void createSelectedTextContextMenu(QMenu *menu, const WebHitTestResult &hitTest);
    void createPageContextMenu(QMenu *menu);

    // The outside dictionary's page for a text.
    static QUrl dictionaryUrl(const QString &text);

Q_SIGNALS:
    void pageChanged(Kv::WebPage *page);
    void pageRendering();
    void focusChanged(bool focus);
    void viewportResized(const QSize &size);
    void privacyChanged(bool secure);
    void zoomLevelChanged(int level);
    void showNotification(QWidget *notification);
    void backgroundActivityChanged(bool activity);
    // back() or forward() was asked for, to the page at address to: the
    // person's, from a control, a menu or a mouse button. A page that walks
    // its own history says nothing.
    void steppedInHistory(const QUrl &to);
    // The person gave the view an address (TabbedWebView::userLoadAction) or
    // stopped the page on its way. A page that loads another by itself says
    // nothing.
    void personLoadedOrStopped();
    // The person asked the view for another page: an address given to it
    // (a bookmark, a history entry, Home, the address bar's own text), Back,
    // Forward, Reload, or whatever they started in the page (a link, a form,
    // a list's choice, a key on a focused link). A page that goes elsewhere
    // by itself (a redirect, a script, a timer) says nothing.
    void personNavigated();
    // The engine's widget that takes the page's input was shown: keys given
    // to the view before, while it was hidden, could not reach the page.
    void inputWidgetShown();

public Q_SLOTS:
    void zoomIn();
    void zoomOut();
    void zoomReset();

    void editUndo();
    void editRedo();
    void editCopy();
    void editCut();
    void editPast();
    void editSelectAll();
    void editDelet();
    void reloadBypassCache();

    void back();
    void forward();
    // Stops the page on its way, as the person asks it to.
    void stop();
    void showSource();

    void copyLinkToClipboard();
    void copyImageToClipboard();
    void savePageAs();
    void dlLinkToDisk();
    void dlImageToDisk();
    void dlMediaToDisk();
    void openActionUrl();
    void openUrlInSelectedTab();
    void openUrlInBgTab();
    void searchSelectedText();
    void searchSelectedTextInBgTab();
    void showSiteInformation();
    void bookmarkLink();
    void toggleMediaPause();
    void toggleMediaMute();

    virtual void openUrlInNewTab(const QUrl &url, Kv::Application::NewTabType position);
    virtual void closeView() = 0;
    virtual void loadInNewTab(const Kv::LoadRequest &request, Kv::Application::NewTabType position)
        = 0;
    virtual bool isFullScreen() = 0;
    virtual void requestFullScreen(bool enable) = 0;

protected Q_SLOTS:
    void sLoadStarted();
    void sLoadProgress(int progress);
    void sLoadFinished(bool ok);
    void sUrlChanged(const QUrl &url);
    void sTitleChanged(const QString &title);
    void sIconChanged();
    void openUrlInNewWindow();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void showEvent(QShowEvent *event) override;

    virtual void newWheelEvent(QWheelEvent *event);
    virtual void newMousePressEvent(QMouseEvent *event);
    virtual void newMouseReleaseEvent(QMouseEvent *event);
    virtual void newMouseMoveEvent(QMouseEvent *event);
    virtual void newKeyPressEvent(QKeyEvent *event);
    virtual void newKeyReleaseEvent(QKeyEvent *event);
    virtual void newContextMenuEvent(QContextMenuEvent *event);

    void initActions();
    void ensureActions();

    // The link under the last left or middle press.
    QUrl clickedLink() const { return m_clickedLink; }

private:
    void loadUrl(const QUrl &url);
    // Runs the code of a "javascript" address in the page shown now.
    void runAddressScript(const QUrl &url);
    void resolveSingleWord(const LoadRequest &request, const QUrl &candidate);
    bool dispatchInput(QEvent *event);
    // The kinds of the person's input to the render widget, each with how a
    // held copy is made and where it goes back to.
    struct InputKind;
    static const InputKind *inputKind(QEvent::Type type);
    // Input of the render widget: mouse, wheel and keys. A click that may
    // open a link in a new tab waits for the page to tell what lies under
    // it; meanwhile all input after it is held, the window's and the
    // application's shortcuts included, so that everything reaches the
    // handlers, the shortcuts and the page in the order the person made it,
    // each click is decided on the page as it was when it was made, and
    // opens once.
    bool filterInput(QEvent *event, const InputKind &kind);
    bool holdsInput() const { return m_question || !m_heldInput.empty(); }
    // The toolkit asks the render widget whether it takes a key before the
    // key's shortcut may act; true when the key is to wait behind a click.
    bool holdShortcut(QKeyEvent *event);
    bool handleInput(QEvent *event);
    bool handleMouseEvent(QMouseEvent *event);
    // A key that steps through the tabs goes to the tab space, never to the
    // page.
    bool takeTabStep(QKeyEvent *event);
    void askForLink(QMouseEvent *event);
    void linkAnswered(quint64 question, const QUrl &link);
    void linkQuestionExpired();
    void heldKeyWaited();
    // The waiting click is decided without the page's answer: the page gets
    // a press itself, a release opens the press's link.
    void decideWithoutAnswer(const char *why);
    void openClickedLink(const QMouseEvent &release);
    void releaseHeldInput();
    // Keeps the wait for a key of the window's, or a close, behind a click
    // bounded.
    void watchHeldKeys();
    void passToPage(QEvent *event);
    void dropHeldInput(const char *why);
    // Lets go of the held input: the actions among it run from the event
    // loop, in order, the events are dropped.
    void runHeldActionsLater();
    // The page accepted a navigation, or its address changed: the person's
    // when it follows their latest input in the page at once.
    void pageNavigates(bool isMainFrame);
    void pageUrlChanged();
    void pageTookInput(const QEvent *event);
    void askWhetherInputHandled(quint64 count);
    void inputHandled(quint64 count);
    // Whether a navigation now follows the person's latest input in the
    // page; the input counts for that one only.
    bool takePersonInput();
    // Whether a wheel step came from the window system, also when it was
    // held and comes back as a copy.
    bool fromWindowSystem(const QEvent *event) const;
    QUrl actionUrl() const;

    int m_zoomLevel;
    int m_progress = 100;
    bool m_backgroundActivity = false;
    QUrl m_clickedLink;
    // The button of the press on the clicked link that the view took: the
    // page sees neither it nor its release, so it cannot open the link a
    // second time.
    Qt::MouseButton m_takenButton = Qt::NoButton;
    // Counts the presses; the link under a plain press is kept only when no
    // other press came before the page's answer.
    quint64 m_pressCount = 0;
    // The press or release whose link the page is asked for, and the input
    // that came after it.
    std::unique_ptr<QMouseEvent> m_question;
    quint64 m_questionCount = 0;
    // Counts the loads the page started, and the count when the question
    // was asked: an answer about a document the page left may never come.
    quint64 m_loadCount = 0;
    quint64 m_questionLoad = 0;
    QTimer *m_questionTimer = nullptr;
    // Bounds how long a key that the window or the application may take,
    // or a close, waits behind a click whose page does not answer.
    QTimer *m_keyWaitTimer = nullptr;
    // A held event, or an action that waits in its place (a close of the
    // view's tab or window asked for while a click waited), which runs
    // unless its context went.
    struct HeldInput
    {
        std::unique_ptr<QEvent> event;
        const InputKind *kind = nullptr;
        bool spontaneous = false;
        bool windowKey = false;
        std::function<void()> action;
        QPointer<QObject> context;
    };
    std::deque<HeldInput> m_heldInput;
    // A held event on its way to the page, which the filter lets pass.
    QEvent *m_passing = nullptr;
    // The copy of a held event from the window system being handled now.
    const QEvent *m_heldSpontaneous = nullptr;
    // An event the view made in place of one it handles (a scaled wheel
    // step): it comes in the place of that one, never behind held input.
    QEvent *m_replacing = nullptr;
    QLabel *m_zoomLabel = nullptr;
    QTimer *m_zoomLabelTimer = nullptr;
    QPointer<QWidget> m_renderWidget;
    WebPage *m_page = nullptr;
    // The page whose actions were set up.
    QPointer<WebPage> m_actionsPage;
    // Counts the loads asked of the view; the host lookup of a typed single
    // word acts only when no later load came before its answer.
    quint64 m_loadGeneration = 0;
    // The person's latest press or key in the page: none (or spent on a
    // navigation, or forgotten), on the page's hands, or handled at the
    // time m_personInputHandled started. The page is asked when it has
    // handled the input numbered m_personInputCount.
    enum class PersonInput { None, Handling, Handled };
    PersonInput m_personInput = PersonInput::None;
    quint64 m_personInputCount = 0;
    QElapsedTimer m_personInputHandled;
    // A navigation of the main frame was accepted and its address has not
    // come yet.
    bool m_navigationOnItsWay = false;
};

} // namespace Kv
