#include "web/webview.h"

#include "app/settings.h"
#include "history/history.h"
#include "network/networkmanager.h"
#include "plugins/pluginproxy.h"
#include "utils/iconprovider.h"
#include "utils/piwiktracker.h"
#include "web/externalprotocolhandler.h"
#include "web/pagescripts.h"
#include "web/webhittestresult.h"
#include "web/webpage.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/tabstackedwidget.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDataStream>
#include <QHostInfo>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QRegularExpression>
#include <QTimer>
#include <QUrlQuery>
#include <QWebEngineContextMenuData>
#include <QWebEngineHistory>
#include <QWheelEvent>

#include <algorithm>

Q_LOGGING_CATEGORY(lcWebView, "kelvra.web.view")

namespace Kv {

namespace {

PluginProxy *pluginHub()
{
    const Application *app = Application::instance();
    return app ? app->plugins() : nullptr;
}

// What stored page-history bytes hold, as far as their header tells.
enum class StoredHistory { Entries, NoEntry, Damaged };

// The engine's own history stream starts with its format version, the entry
// count and the current index. Stored bytes are checked against that before
// the engine sees them, so a damaged session cannot make it allocate or
// index without bound.
StoredHistory storedHistory(const QByteArray &data)
{
    // Nothing stored, or the whole history of a page that never had an
    // entry (a tab's page that gave way to a dialog): there is nothing to
    // restore, and nothing is damaged.
    if (data.isEmpty())
        return StoredHistory::NoEntry;
    QDataStream stream(data);
    stream.setVersion(QDataStream::Qt_5_12);
    qint32 version = 0;
    qint32 count = 0;
    qint32 current = 0;
    stream >> version >> count >> current;
    if (stream.status() != QDataStream::Ok)
        return StoredHistory::Damaged;
    const qint64 left = data.size() - 12;
    if (count == 0 && current == -1 && left == 0)
        return StoredHistory::NoEntry;
    // Every entry takes far more than 16 bytes of the stream.
    if (count > 0 && qint64(count) * 16 <= left && current >= 0 && current < count)
        return StoredHistory::Entries;
    return StoredHistory::Damaged;
}

// How often a click that waits for the page to tell whether it lies on a
// link looks whether that answer can still come. A page answers within
// milliseconds, or within seconds while the tabs opened before load and the
// machine is busy: all that time the page could not have handled the click
// itself either, so the click waits on as long as the page still shows the
// document it was made on. Only a document that went away with the question
// may never answer; the page gets the click then.
constexpr int linkAnswerCheckMs = 10000;

// How long after the page has handled the person's press or key a navigation
// of its main frame still follows from it. A link, a form, a list's choice
// go at once, or after a short script of the page's own; a page's timer or
// script seconds later goes by itself.
constexpr int personNavigationMs = 1000;

// Input by which the person may start a navigation in the page: a button,
// a key or a finger pressed or let go, text from an input method; not the
// pointer's moves or the wheel.
bool isPersonGesture(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchEnd:
        return true;
    default:
        return false;
    }
}

// How long a key that the window or the application may take (a shortcut, a
// step through the tabs), or a close of the page's tab, space or window, or
// of the browser, waits at most behind a click whose page has not told yet
// whether it lies on a link. A busy page answers well within it, and the
// key or close then acts after the click, as it would on an idle page. A
// page whose script never ends never answers: it gets the click itself
// then, and the key or close acts, so that the person can always leave or
// close it.
constexpr int heldKeyWaitMs = 2000;

template<typename Event> std::unique_ptr<QEvent> copyOf(const QEvent &event)
{
    return std::make_unique<Event>(static_cast<const Event &>(event));
}

// Whether a key press may be one the window or the application takes rather
// than the page: with Ctrl, Alt or Meta, a function key or Escape. Typing
// is the page's alone, and so is a modifier pressed by itself.
bool mayBeWindowKey(const QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return false;
    case Qt::Key_Escape:
        return true;
    default:
        break;
    }
    if (event->key() >= Qt::Key_F1 && event->key() <= Qt::Key_F35)
        return true;
    return event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

} // namespace

// The pointer's input goes back to the page it was made on; keys and
// input-method text go back to the widget that has the keys by then, as the
// window system would have sent them: a key held behind the click may have
// moved them to another tab or bar (Ctrl+T, Ctrl+Tab).
struct WebView::InputKind
{
    QEvent::Type type;
    std::unique_ptr<QEvent> (*copy)(const QEvent &event);
    bool toKeyboard;
};

const WebView::InputKind *WebView::inputKind(QEvent::Type type)
{
    static const InputKind kinds[] = {
        { QEvent::MouseButtonPress, copyOf<QMouseEvent>, false },
        { QEvent::MouseButtonRelease, copyOf<QMouseEvent>, false },
        { QEvent::MouseButtonDblClick, copyOf<QMouseEvent>, false },
        { QEvent::MouseMove, copyOf<QMouseEvent>, false },
        { QEvent::Wheel, copyOf<QWheelEvent>, false },
        { QEvent::KeyPress, copyOf<QKeyEvent>, true },
        { QEvent::KeyRelease, copyOf<QKeyEvent>, true },
        { QEvent::InputMethod, copyOf<QInputMethodEvent>, true },
    };
    for (const InputKind &kind : kinds) {
        if (kind.type == type)
            return &kind;
    }
    return nullptr;
}

WebView::WebView(QWidget *parent)
    : QWebEngineView(parent)
    , m_zoomLevel(defaultZoomLevel())
{
    connect(this, &QWebEngineView::loadStarted, this, &WebView::sLoadStarted);
    connect(this, &QWebEngineView::loadProgress, this, &WebView::sLoadProgress);
    connect(this, &QWebEngineView::loadFinished, this, &WebView::sLoadFinished);
    connect(this, &QWebEngineView::urlChanged, this, &WebView::sUrlChanged);
    connect(this, &QWebEngineView::titleChanged, this, &WebView::sTitleChanged);
    connect(this, &QWebEngineView::iconChanged, this, &WebView::sIconChanged);

    setAcceptDrops(true);
    installEventFilter(this);
    if (QWidget *parent = parentWidget())
        parent->installEventFilter(this);

    m_zoomLabel = new QLabel(this);
    // Coloured by the theme, which knows what it lays over the page.
    m_zoomLabel->setObjectName(QStringLiteral("webview-zoomlabel"));
    m_zoomLabel->setWindowFlags(m_zoomLabel->windowFlags() | Qt::WindowStaysOnTopHint);
    m_zoomLabel->hide();
    m_zoomLabelTimer = new QTimer(this);

    m_questionTimer = new QTimer(this);
    m_questionTimer->setObjectName(QStringLiteral("webview-linkanswertimer"));
    m_questionTimer->setSingleShot(true);
    m_questionTimer->setInterval(linkAnswerCheckMs);
    connect(m_questionTimer, &QTimer::timeout, this, &WebView::linkQuestionExpired);
    m_keyWaitTimer = new QTimer(this);
    m_keyWaitTimer->setObjectName(QStringLiteral("webview-heldkeytimer"));
    m_keyWaitTimer->setSingleShot(true);
    m_keyWaitTimer->setInterval(heldKeyWaitMs);
    connect(m_keyWaitTimer, &QTimer::timeout, this, &WebView::heldKeyWaited);
}

WebView::~WebView()
{
    // A close that waited for a click here goes on.
    runHeldActionsLater();
    if (PluginProxy *plugins = pluginHub())
        plugins->emitWebPageDeleted(m_page);
}

WebPage *WebView::page() const
{
    return m_page;
}

void WebView::setPage(WebPage *page)
{
    if (!page || page == m_page)
        return;

    dropHeldInput("its page was replaced");
    forgetPersonInput();
    m_navigationOnItsWay = false;
    if (m_page) {
        // A load cut off by the page change did not succeed: listeners must
        // not count it as a loaded page.
        if (m_page->hasLoadRunning()) {
            emit m_page->loadProgress(100);
            emit m_page->loadFinished(false);
        }
        if (PluginProxy *plugins = pluginHub())
            plugins->emitWebPageDeleted(m_page);
        m_page->setView(nullptr);
        m_page->deleteLater();
    }

    m_page = page;
    page->setParent(this);
    QWebEngineView::setPage(page);

    if (page->hasLoadRunning()) {
        emit loadStarted();
        emit loadProgress(page->loadingProgress());
    }

    connect(page, &WebPage::privacyChanged, this, &WebView::privacyChanged);
    connect(page, &WebPage::pageRendering, this, &WebView::pageRendering);
    connect(page, &WebPage::navigationActionTriggered, this, [this, page] {
        if (page == m_page)
            emit personNavigated();
    });
    connect(page, &WebPage::navigationRequestAccepted, this,
        [this, page](const QUrl &, QWebEnginePage::NavigationType, bool isMainFrame) {
            if (page == m_page)
                pageNavigates(isMainFrame);
        });
    connect(page, &QWebEnginePage::urlChanged, this, [this, page] {
        if (page == m_page)
            pageUrlChanged();
    });
    connect(page, &QWebEnginePage::loadFinished, this, [this, page] {
        if (page == m_page)
            m_navigationOnItsWay = false;
    });
    // A page whose process ended answers no question about its clicks.
    connect(page, &QWebEnginePage::renderProcessTerminated, this, [this, page] {
        if (page == m_page) {
            dropHeldInput("the page's process ended");
            forgetPersonInput();
        }
    });
    // A new document may not answer the questions about the last one.
    connect(page, &QWebEnginePage::loadStarted, this, [this, page] {
        if (page == m_page)
            ++m_loadCount;
    });
    // A document that moved to another process took its questions along.
    connect(page, &QWebEnginePage::renderProcessPidChanged, this, [this, page] {
        if (page == m_page) {
            dropHeldInput("the page moved to another process");
            forgetPersonInput();
        }
    });

    // A new engine page starts at 100 per cent; it gets the default zoom
    // whatever index the previous page had, so index and factor agree.
    m_zoomLevel = defaultZoomLevel();
    applyZoom();
    // The page's actions get their texts, keys and icons when the view is
    // first shown or asked for a menu: a restored tab that waits for its
    // page is never shown, and doing it for each of them took a good part of
    // opening a large session.
    if (isVisible())
        ensureActions();
    emit pageChanged(page);
    if (PluginProxy *plugins = pluginHub())
        plugins->emitWebPageCreated(page);
}

void WebView::load(const QUrl &url)
{
    ++m_loadGeneration;
    emit personNavigated();
    loadUrl(url);
}

void WebView::loadUrl(const QUrl &url)
{
    if (url.scheme().compare(QLatin1String("javascript"), Qt::CaseInsensitive) == 0) {
        runAddressScript(url);
        return;
    }
    if (m_page && !m_page->acceptNavigationRequest(url, QWebEnginePage::NavigationTypeTyped, true))
        return;
    QWebEngineView::load(url);
}

void WebView::load(const LoadRequest &request)
{
    QUrl url = request.url();
    if (url.isEmpty())
        return;
    ++m_loadGeneration;
    emit personNavigated();

    if (url.scheme().compare(QLatin1String("javascript"), Qt::CaseInsensitive) == 0) {
        runAddressScript(url);
        return;
    }

    if (isUrlValide(url)) {
        if (url.host(QUrl::FullyDecoded) == QLatin1String("localhost"))
            url.setScheme(QStringLiteral("http"));
        loadRequest(LoadRequest(url));
        return;
    }

    if (url == QUrl(QStringLiteral("localhost"), QUrl::TolerantMode)) {
        loadRequest(LoadRequest(QUrl(QStringLiteral("http://localhost/"))));
        return;
    }

    const QString path = url.path(QUrl::FullyDecoded);
    if (url.scheme().isEmpty() && !path.contains(QLatin1Char(' '))
        && !path.contains(QLatin1Char('.'))) {
        const QUrl candidate(QStringLiteral("https://") + path, QUrl::TolerantMode);
        if (candidate.isValid()) {
            resolveSingleWord(request, candidate);
            return;
        }
    }

    loadRequest(LoadRequest(searchUrl(request.url().toString())));
}

void WebView::runAddressScript(const QUrl &url)
{
    if (!m_page)
        return;
    QString script = url.toString().mid(11);
    if (script.contains(QLatin1Char('%')))
        script = QUrl::fromPercentEncoding(script.toUtf8());
    // The page the user asked it for is the one shown now: the last address
    // it committed to, not one still on its way. Should a document of
    // another site take its place before the script gets there, the script
    // does nothing.
    const QWebEngineHistoryItem current = m_page->history()->currentItem();
    const QUrl shown = current.isValid() ? current.url() : m_page->url();
    m_page->runJavaScript(PageScripts::addressScript(shown, script));
}

void WebView::resolveSingleWord(const LoadRequest &request, const QUrl &candidate)
{
    // The lookup runs without blocking the window. Its answer still decides
    // between the word as a host and a search, unless a later load of this
    // view came first.
    const quint64 generation = m_loadGeneration;
    NetworkManager::lookupHost(
        candidate.host(), this, [this, generation, request, candidate](const QHostInfo &info) {
            if (generation != m_loadGeneration)
                return;
            if (info.error() == QHostInfo::NoError) {
                LoadRequest resolved(request);
                resolved.setUrl(candidate);
                loadRequest(resolved);
            } else {
                loadRequest(LoadRequest(searchUrl(request.url().toString())));
            }
        });
}

void WebView::loadRequest(const LoadRequest &request)
{
    if (request.operation() != LoadRequest::Get) {
        // The engine asks the navigation check itself when the form submits.
        if (m_page)
            m_page->runJavaScript(PageScripts::postForm(request.url(), request.data()),
                QWebEngineScript::ApplicationWorld);
        return;
    }
    loadUrl(request.url());
}

bool WebView::isUrlValide(const QUrl &url)
{
    return url.isValid() && !url.scheme().isEmpty()
        && (!url.host(QUrl::FullyDecoded).isEmpty() || !url.path(QUrl::FullyDecoded).isEmpty()
            || url.hasQuery());
}

QUrl WebView::hostAndPortAddress(const QString &text)
{
    // Without a blank or a dot, a name followed by a colon and digits parses
    // as a scheme with a path, user:pass@host:80 as the scheme "user", and
    // user@host:80 or [::1]:80 as no address at all. Each is a host and a
    // port, after the person's name and password if any, unless the text
    // starts with a scheme the engine shows or the mail link the program
    // hands on: about:1, javascript:42 and mailto:123 stay what they are.
    static const QRegularExpression form(
        QStringLiteral("^(?:[^@/?#\\s\\[\\]]*@)?(?:[A-Za-z][A-Za-z0-9-]*|\\[[0-9A-Fa-f:]+\\])"
                       ":[0-9]{1,5}(?:[/?#]|$)"));
    static const QRegularExpression leadingScheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    if (!form.match(text).hasMatch())
        return QUrl();
    const QRegularExpressionMatch scheme = leadingScheme.match(text);
    if (scheme.hasMatch()) {
        const QString name = scheme.captured(1).toLower();
        if (ExternalProtocolHandler::isShownByEngine(name) || name == QLatin1String("mailto"))
            return QUrl();
    }
    const QUrl url(QStringLiteral("http://") + text, QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty() || url.port() <= 0)
        return QUrl();
    return url;
}

QUrl WebView::searchUrl(const QString &text)
{
    Settings settings;
    QUrl url(settings
                 .value(QStringLiteral("Web-Settings/searchServiceUrl"),
                     QStringLiteral("https://search.kelvra.org"))
                 .toString());
    url.setPath(QStringLiteral("/direct-search.php"));
    QUrlQuery query;
    query.addQueryItem(
        QStringLiteral("search"), QString(text).replace(QLatin1Char('%'), QLatin1String("%25")));
    url.setQuery(query);
    return url;
}

QString WebView::title() const
{
    if (isEmptyPage())
        return WebTab::SavedTab::shownTitle(WebTab::SavedTab::emptyPageTitle());
    const QString title = QWebEngineView::title();
    return title.isEmpty() ? url().toString(QUrl::RemoveFragment) : title;
}

bool WebView::isEmptyPage() const
{
    QString title = QWebEngineView::title();
    if (title.isEmpty())
        title = url().toString(QUrl::RemoveFragment);
    return title.isEmpty() || title == QLatin1String("about:blank");
}

bool WebView::isTitleEmpty() const
{
    return QWebEngineView::title().isEmpty();
}

QIcon WebView::icon(bool allowNull) const
{
    const QIcon icon = QWebEngineView::icon();
    if (!icon.isNull())
        return icon;
    if (allowNull)
        return QIcon();
    return Application::getAppIcon(QStringLiteral("webpage"), QStringLiteral("other"));
}

QList<int> WebView::zoomLevels()
{
    // Stored zoom values are indexes into this table: it is part of the
    // format of the settings and of saved tabs. There is no 70.
    return { 10, 20, 30, 40, 50, 60, 80, 90, 100, 110, 120, 130, 140, 150, 160, 170, 180, 190,
        200 };
}

int WebView::hundredPercentLevel()
{
    return zoomLevels().indexOf(100);
}

int WebView::boundedZoomLevel(int level)
{
    return qBound(0, level, zoomLevels().size() - 1);
}

int WebView::defaultZoomLevel()
{
    Settings settings;
    bool ok = false;
    const int level
        = settings.value(QStringLiteral("Web-Settings/defaultZoomLevel"), hundredPercentLevel())
              .toInt(&ok);
    if (!ok) {
        qCWarning(lcWebView)
            << "Web-Settings/defaultZoomLevel is not a number; 100 per cent is used";
        return hundredPercentLevel();
    }
    return boundedZoomLevel(level);
}

void WebView::setZoomLevel(int level)
{
    m_zoomLevel = boundedZoomLevel(level);
    applyZoom();
}

void WebView::applyZoom()
{
    // The engine shows nothing below a quarter of the size and ignores such
    // a factor; the two smallest entries of the table show at that size.
    setZoomFactor(qMax(zoomLevels().at(m_zoomLevel) / 100.0, 0.25));
    emit zoomLevelChanged(m_zoomLevel);
}

void WebView::zoomIn()
{
    if (m_zoomLevel < zoomLevels().size() - 1) {
        ++m_zoomLevel;
        applyZoom();
    }
    updateLabel(QString::number(zoomLevels().at(m_zoomLevel)) + QLatin1Char('%'));
}

void WebView::zoomOut()
{
    if (m_zoomLevel > 0) {
        --m_zoomLevel;
        applyZoom();
    }
    updateLabel(QString::number(zoomLevels().at(m_zoomLevel)) + QLatin1Char('%'));
}

void WebView::zoomReset()
{
    const int level = defaultZoomLevel();
    if (level != m_zoomLevel) {
        m_zoomLevel = level;
        applyZoom();
    }
}

void WebView::updateLabel(const QString &text)
{
    m_zoomLabelTimer->stop();
    disconnect(m_zoomLabelTimer, &QTimer::timeout, m_zoomLabel, &QWidget::hide);

    QFont font;
    font.setPointSize(24);
    font.setWeight(QFont::Normal);
    m_zoomLabel->setFont(font);
    m_zoomLabel->setAlignment(Qt::AlignCenter);
    m_zoomLabel->setAutoFillBackground(true);
    m_zoomLabel->setFocusPolicy(Qt::NoFocus);
    m_zoomLabel->setText(text);
    // Sized to its text, so the large figures are not cut.
    m_zoomLabel->adjustSize();

    m_zoomLabel->move(
        width() / 2 - m_zoomLabel->width() / 2, height() / 2 - m_zoomLabel->height() / 2);
    m_zoomLabel->raise();
    m_zoomLabel->show();
    m_zoomLabelTimer->start(3000);
    connect(m_zoomLabelTimer, &QTimer::timeout, m_zoomLabel, &QWidget::hide);
}

bool WebView::restoreHistory(const QByteArray &data)
{
    if (!m_page)
        return false;
    switch (storedHistory(data)) {
    case StoredHistory::Entries:
        break;
    case StoredHistory::NoEntry:
        return false;
    case StoredHistory::Damaged:
        qCWarning(lcWebView) << "A stored page history is damaged and was not restored";
        return false;
    }
    QDataStream stream(data);
    stream.setVersion(QDataStream::Qt_5_12);
    stream >> *history();
    m_page->setupWebChannel();
    return true;
}

void WebView::addNotification(QWidget *notification)
{
    emit showNotification(notification);
}

QWidget *WebView::inputWidget() const
{
    if (m_renderWidget)
        return m_renderWidget.data();
    return const_cast<WebView *>(this);
}

bool WebView::isTransparent() const
{
    return m_page && m_page->backgroundColor() == QColor(Qt::transparent);
}

QPointF WebView::mapToViewport(const QPointF &pos) const
{
    return m_page ? m_page->mapToViewport(pos) : pos;
}

void WebView::back()
{
    QWebEngineHistory *history = QWebEngineView::history();
    if (!history->canGoBack())
        return;
    emit steppedInHistory(history->backItem().url());
    emit personNavigated();
    history->back();
    emit urlChanged(url());
}

void WebView::forward()
{
    QWebEngineHistory *history = QWebEngineView::history();
    if (!history->canGoForward())
        return;
    emit steppedInHistory(history->forwardItem().url());
    emit personNavigated();
    history->forward();
    emit urlChanged(url());
}

void WebView::stop()
{
    // Nothing on its way: nothing moves, and the tab is not to follow a
    // load the page starts later by itself.
    if (isLoading())
        emit personLoadedOrStopped();
    QWebEngineView::stop();
}

// Where the page goes on the person's word. The engine of this toolkit tells
// no navigation's cause: a link, a form, a list's choice, a key on a focused
// link all come as the page's own, of whatever type, as do a script's or a
// timer's. A navigation of the main frame is the person's when it follows
// their latest press or key in the page at once: while the page is still on
// that input, or within a short time after it has handled it. Only input the
// page took counts (a click the view opened in a new tab does not), input
// held while a click waits counts from when the page got it, and so does
// that of the page's own pop-ups (a <select>'s list). The address bar has
// the view forget the input once the person types there.

void WebView::forgetPersonInput()
{
    m_personInput = PersonInput::None;
}

void WebView::pageTookInput(const QEvent *event)
{
    if (!m_page || !isPersonGesture(event->type()))
        return;
    m_personInput = PersonInput::Handling;
    const quint64 count = ++m_personInputCount;
    // Asked once the event is on its way to the page, so that the page sees
    // the question after it.
    QMetaObject::invokeMethod(
        this, [this, count] { askWhetherInputHandled(count); }, Qt::QueuedConnection);
}

void WebView::askWhetherInputHandled(quint64 count)
{
    // Only the latest input is asked about.
    if (!m_page || count != m_personInputCount || m_personInput != PersonInput::Handling)
        return;
    // The page runs the script after the input that came before it, a busy
    // page only once its work is done: the answer tells when it handled it.
    WebPage *page = m_page;
    QPointer<WebView> self(this);
    // The engine hands pending answers back from the page's destructor.
    QPointer<QObject> pageAlive = page->lifetimeGuard();
    page->runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld,
        [self, pageAlive, page, count](const QVariant &) {
            if (pageAlive && self && self->m_page == page)
                self->inputHandled(count);
        });
}

void WebView::inputHandled(quint64 count)
{
    if (count != m_personInputCount || m_personInput != PersonInput::Handling)
        return;
    m_personInput = PersonInput::Handled;
    m_personInputHandled.start();
}

bool WebView::takePersonInput()
{
    const bool theirs = m_personInput == PersonInput::Handling
        || (m_personInput == PersonInput::Handled
            && m_personInputHandled.elapsed() <= personNavigationMs);
    // Input counts for the one navigation that follows it.
    m_personInput = PersonInput::None;
    return theirs;
}

void WebView::pageNavigates(bool isMainFrame)
{
    if (!isMainFrame)
        return;
    m_navigationOnItsWay = true;
    if (takePersonInput())
        emit personNavigated();
}

void WebView::pageUrlChanged()
{
    if (m_navigationOnItsWay) {
        // The address of a navigation asked for before: a new document,
        // and input the last one took (whose answer may not come) starts
        // nothing in it.
        m_navigationOnItsWay = false;
        forgetPersonInput();
        return;
    }
    // A move within the document (a link to a part of it, a history entry
    // of its script's), for which the engine asks nothing.
    if (takePersonInput())
        emit personNavigated();
}

void WebView::showSource()
{
    const QString scheme = url().scheme();
    if (scheme == QLatin1String("view-source") || scheme == QLatin1String("kelvra")
        || scheme == QLatin1String("qrc"))
        return;
    triggerPageAction(QWebEnginePage::ViewSource);
}

void WebView::openUrlInNewTab(const QUrl &url, Application::NewTabType position)
{
    loadInNewTab(LoadRequest(url), position);
}

void WebView::openUrlInNewWindow()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    if (Application *app = Application::instance())
        app->createWindow(Application::NewWindow, action->data().toUrl());
}

void WebView::sLoadStarted()
{
    m_progress = 0;
}

void WebView::sLoadProgress(int progress)
{
    m_progress = progress;
}

void WebView::sLoadFinished(bool ok)
{
    m_progress = 100;
    if (!ok)
        return;
    if (Application *app = Application::instance()) {
        app->history()->addHistoryEntry(this);
        if (app->piwikTracker()) {
            app->piwikTracker()->sendEvent(QStringLiteral("navigation"), QStringLiteral("navigation"),
                QStringLiteral("page-loaded"), QStringLiteral("page loaded"), 0);
        }
    }
}

void WebView::sUrlChanged(const QUrl &url)
{
    if (url.isEmpty() || !isTitleEmpty())
        return;
    // The fallback title follows the address; this is no activity of the page.
    const bool activity = m_backgroundActivity;
    m_backgroundActivity = true;
    emit titleChanged(title());
    m_backgroundActivity = activity;
}

void WebView::sTitleChanged(const QString &)
{
    if (isVisible() || m_progress != 100 || m_backgroundActivity)
        return;
    m_backgroundActivity = true;
    emit backgroundActivityChanged(true);
}

void WebView::showEvent(QShowEvent *event)
{
    QWebEngineView::showEvent(event);
    ensureActions();
    if (m_backgroundActivity) {
        m_backgroundActivity = false;
        emit backgroundActivityChanged(false);
    }
}

void WebView::sIconChanged()
{
    if (IconProvider *icons = IconProvider::instance())
        icons->saveIcon(this);
}

// Input. The engine hands mouse, wheel and focus events to a child widget of
// its own, and page-unhandled keys to the view's parent; the view watches
// both and offers the events to its handlers first. An event a handler took
// does not go on to the page, so nothing happens twice.

bool WebView::event(QEvent *event)
{
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished) {
        QObject *child = static_cast<QChildEvent *>(event)->child();
        // Only the engine's render widget carries the page's input: children
        // of the view itself (the zoom label, a drop highlight) must not take
        // its place. A child is known by its class once it is polished.
        if (child && child != m_renderWidget && child->isWidgetType()
            && child->inherits("QtWebEngineCore::RenderWidgetHostViewQtDelegateWidget")) {
            m_renderWidget = static_cast<QWidget *>(child);
            child->installEventFilter(this);
        }
    } else if (event->type() == QEvent::ChildRemoved) {
        // The engine makes a pop-up's render widget in its opener's view and
        // then moves it to the pop-up's own: gone from here, it carries
        // another page's input, and this page's own widget takes over again.
        // So it does when a <select>'s list, whose widget stays a child of
        // the view, closes: that widget is being destroyed, and the guard
        // no longer points to it.
        QObject *child = static_cast<QChildEvent *>(event)->child();
        if (!m_renderWidget || child == m_renderWidget) {
            if (m_renderWidget)
                m_renderWidget->removeEventFilter(this);
            m_renderWidget = nullptr;
            const QObjectList children = this->children();
            for (auto it = children.crbegin(); it != children.crend(); ++it) {
                if (*it != child && (*it)->isWidgetType()
                    && (*it)->inherits("QtWebEngineCore::RenderWidgetHostViewQtDelegateWidget")) {
                    m_renderWidget = static_cast<QWidget *>(*it);
                    break;
                }
            }
        }
    } else if (event->type() == QEvent::ParentChange) {
        if (QWidget *parent = parentWidget())
            parent->installEventFilter(this);
    }
    return QWebEngineView::event(event);
}

bool WebView::eventFilter(QObject *watched, QEvent *event)
{
    const bool fromRenderWidget = m_renderWidget && watched == m_renderWidget;
    if (fromRenderWidget) {
        if (const InputKind *kind = inputKind(event->type())) {
            if (filterInput(event, *kind))
                return true;
            // Neither held nor taken by the view: the page gets it now.
            pageTookInput(event);
            return false;
        }
        switch (event->type()) {
        case QEvent::TouchBegin:
        case QEvent::TouchEnd:
            pageTookInput(event);
            break;
        case QEvent::ShortcutOverride:
            if (holdShortcut(static_cast<QKeyEvent *>(event)))
                return true;
            break;
        case QEvent::Show:
            emit inputWidgetShown();
            break;
        case QEvent::FocusIn:
            emit focusChanged(true);
            break;
        case QEvent::FocusOut:
            emit focusChanged(false);
            break;
        default:
            break;
        }
    }

    if (watched == parentWidget()
        && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        return dispatchInput(event);
    }

    if (watched == this) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
            return true;
        case QEvent::Hide:
            if (isFullScreen())
                triggerPageAction(QWebEnginePage::ExitFullScreen);
            break;
        default:
            break;
        }
    }

    if (fromRenderWidget && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        emit focusChanged(hasFocus());
    return QWebEngineView::eventFilter(watched, event);
}

bool WebView::dispatchInput(QEvent *event)
{
    // The handlers accept what they handle; the receiver decides on the rest
    // as if the view had not looked.
    const bool accepted = event->isAccepted();
    event->setAccepted(false);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        newMousePressEvent(static_cast<QMouseEvent *>(event));
        break;
    case QEvent::MouseButtonRelease:
        newMouseReleaseEvent(static_cast<QMouseEvent *>(event));
        break;
    case QEvent::MouseMove:
        newMouseMoveEvent(static_cast<QMouseEvent *>(event));
        break;
    case QEvent::Wheel:
        newWheelEvent(static_cast<QWheelEvent *>(event));
        break;
    case QEvent::KeyPress:
        newKeyPressEvent(static_cast<QKeyEvent *>(event));
        break;
    case QEvent::KeyRelease:
        newKeyReleaseEvent(static_cast<QKeyEvent *>(event));
        break;
    default:
        break;
    }
    if (event->isAccepted())
        return true;
    event->setAccepted(accepted);
    return false;
}

void WebView::resizeEvent(QResizeEvent *event)
{
    QWebEngineView::resizeEvent(event);
    emit viewportResized(size());
}

void WebView::contextMenuEvent(QContextMenuEvent *event)
{
    // The menu is built one turn later, when the engine's data of this
    // request are in place.
    const QContextMenuEvent::Reason reason = event->reason();
    const QPoint pos = event->pos();
    QTimer::singleShot(0, this, [this, reason, pos] {
        QContextMenuEvent menuEvent(reason, pos, QCursor::pos());
        newContextMenuEvent(&menuEvent);
    });
}

void WebView::newWheelEvent(QWheelEvent *event)
{
    if (PluginProxy *plugins = pluginHub();
        plugins && plugins->processWheelEvent(Application::WebViewObject, this, event)) {
        event->accept();
        return;
    }
    const QPoint angle = event->angleDelta();
    if (event->modifiers() & Qt::ControlModifier) {
        const int delta = qAbs(angle.x()) > qAbs(angle.y()) ? angle.x() : angle.y();
        if (delta > 0)
            zoomIn();
        else
            zoomOut();
        event->accept();
        return;
    }

    if (!fromWindowSystem(event))
        return;
    const double factor = QApplication::wheelScrollLines() / 3.0;
    if (factor == 1.0 || !m_renderWidget)
        return;

    // The engine scrolls three lines a step; the user's own line count is
    // applied by sending it a scaled copy of the step in its place.
    QWheelEvent scaled(QPointF(event->position().toPoint()),
        QPointF(event->globalPosition().toPoint()), event->pixelDelta(),
        QPoint(qRound(angle.x() * factor), qRound(angle.y() * factor)), event->buttons(),
        event->modifiers(), event->phase(), event->inverted(), event->source());
    QEvent *const outer = m_replacing;
    m_replacing = &scaled;
    QPointer<WebView> self(this);
    QCoreApplication::sendEvent(m_renderWidget, &scaled);
    if (self)
        m_replacing = outer;
    event->accept();
}

bool WebView::fromWindowSystem(const QEvent *event) const
{
    return event && (event->spontaneous() || event == m_heldSpontaneous);
}

void WebView::newMousePressEvent(QMouseEvent *event)
{
    m_clickedLink.clear();
    m_takenButton = Qt::NoButton;
    const quint64 press = ++m_pressCount;
    if (PluginProxy *plugins = pluginHub();
        plugins && plugins->processMousePress(Application::WebViewObject, this, event)) {
        event->accept();
        return;
    }
    switch (event->button()) {
    case Qt::LeftButton:
    case Qt::MiddleButton:
        if (!m_page)
            break;
        if (event->button() == Qt::MiddleButton || (event->modifiers() & Qt::ControlModifier)) {
            // The click may open a link in a new tab: the page gets it only
            // when it lies on none.
            askForLink(event);
            event->accept();
        } else {
            // A plain press goes to the page at once.
            QPointer<WebView> self(this);
            m_page->hitTestContent(
                event->localPos().toPoint(), [self, press](const WebHitTestResult &result) {
                    if (self && self->m_pressCount == press)
                        self->m_clickedLink = result.linkUrl();
                });
        }
        break;
    case Qt::BackButton:
        back();
        event->accept();
        break;
    case Qt::ForwardButton:
        forward();
        event->accept();
        break;
    default:
        break;
    }
}

void WebView::newMouseReleaseEvent(QMouseEvent *event)
{
    if (PluginProxy *plugins = pluginHub();
        plugins && plugins->processMouseRelease(Application::WebViewObject, this, event)) {
        event->accept();
        return;
    }
    const Qt::MouseButton button = event->button();
    if (button == Qt::NoButton || button != m_takenButton)
        return;
    // The page did not see the press; its release is the view's as well.
    m_takenButton = Qt::NoButton;
    event->accept();
    if (!m_page || (button == Qt::LeftButton && !(event->modifiers() & Qt::ControlModifier)))
        return;
    // Press and release must lie on the same link.
    askForLink(event);
}

bool WebView::filterInput(QEvent *event, const InputKind &kind)
{
    if (event == m_passing)
        return false;
    if (holdsInput() && event != m_replacing) {
        HeldInput held;
        held.event = kind.copy(*event);
        held.kind = &kind;
        held.spontaneous = fromWindowSystem(event);
        held.windowKey = event->type() == QEvent::KeyPress
            && mayBeWindowKey(static_cast<const QKeyEvent *>(event));
        m_heldInput.push_back(std::move(held));
        watchHeldKeys();
        event->accept();
        return true;
    }
    return handleInput(event);
}

bool WebView::holdShortcut(QKeyEvent *event)
{
    // Taken, the key comes to the render widget as a key press and waits
    // with the rest. A key press the program sends is offered to the
    // shortcuts before it reaches its widget (the toolkit does so for every
    // such press), so the held key asks this again when it comes back: then
    // it is let through, and the key acts as the same shortcut, or goes on.
    if (!holdsInput() || (m_passing && m_passing->type() == QEvent::KeyPress))
        return false;
    event->accept();
    return true;
}

bool WebView::handleInput(QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        return handleMouseEvent(static_cast<QMouseEvent *>(event));
    case QEvent::Wheel:
        return dispatchInput(event);
    case QEvent::KeyPress:
        if (TabStackedWidget::tabStep(static_cast<QKeyEvent *>(event)) != 0)
            return takeTabStep(static_cast<QKeyEvent *>(event));
        // Other keys go to the page first; those it leaves come to the
        // view's parent and so to the view's key handlers.
        return false;
    default:
        return false;
    }
}

bool WebView::takeTabStep(QKeyEvent *event)
{
    QWidget *parent = parentWidget();
    if (!parent)
        return false;
    // The road of a key the page left, without the page: a busy page would
    // have the keys after it first, and one whose script never ends would
    // never let it go.
    QKeyEvent step(*event);
    QCoreApplication::sendEvent(parent, &step);
    event->accept();
    return true;
}

bool WebView::handleMouseEvent(QMouseEvent *event)
{
    // The window system gives the second press of a double click as a double
    // click, which the engine takes for a press: so does the view. A link
    // under it opens once more, and the page gets it only when no link is.
    if (event->type() == QEvent::MouseButtonDblClick) {
        QMouseEvent press(QEvent::MouseButtonPress, event->localPos(), event->windowPos(),
            event->screenPos(), event->button(), event->buttons(), event->modifiers(),
            event->source());
        press.setTimestamp(event->timestamp());
        if (!dispatchInput(&press))
            return false;
        event->accept();
        return true;
    }
    return dispatchInput(event);
}

void WebView::askForLink(QMouseEvent *event)
{
    m_question = std::make_unique<QMouseEvent>(*event);
    const quint64 question = ++m_questionCount;
    m_questionLoad = m_loadCount;
    m_questionTimer->start();
    QPointer<WebView> self(this);
    m_page->hitTestContent(
        event->localPos().toPoint(), [self, question](const WebHitTestResult &result) {
            if (self)
                self->linkAnswered(question, result.linkUrl());
        });
}

void WebView::linkAnswered(quint64 question, const QUrl &link)
{
    if (!m_question || question != m_questionCount)
        return;
    m_questionTimer->stop();
    m_keyWaitTimer->stop();
    const std::unique_ptr<QMouseEvent> asked = std::move(m_question);
    // The page or the new tab's code may close this view.
    QPointer<WebView> self(this);
    if (asked->type() == QEvent::MouseButtonPress) {
        m_clickedLink = link;
        if (isUrlValide(link))
            m_takenButton = asked->button();
        else
            passToPage(asked.get());
    } else if (link == m_clickedLink) {
        openClickedLink(*asked);
    }
    if (self)
        releaseHeldInput();
}

void WebView::linkQuestionExpired()
{
    if (!m_question)
        return;
    if (m_loadCount == m_questionLoad) {
        // A slow page still answers, and whatever the click does then comes
        // in its place among the input that followed it. Handing the click
        // to the page now would let it act on a press the view may take,
        // such as dragging the link with the moves held after it.
        m_questionTimer->start();
        return;
    }
    decideWithoutAnswer("the page left the document of the click before it told whether the"
                        " click lies on a link");
}

void WebView::heldKeyWaited()
{
    if (m_question) {
        decideWithoutAnswer("the page did not tell in time whether the click lies on a link, and"
                            " a key or a close for the window waited behind it");
    }
}

void WebView::decideWithoutAnswer(const char *why)
{
    m_questionTimer->stop();
    m_keyWaitTimer->stop();
    const std::unique_ptr<QMouseEvent> asked = std::move(m_question);
    QPointer<WebView> self(this);
    if (asked->type() == QEvent::MouseButtonPress) {
        // The page decides itself what the click does, as it would without
        // the view; a late answer is no longer taken.
        qCInfo(lcWebView).nospace() << "A page gets a click itself: " << why;
        passToPage(asked.get());
    } else {
        // The press's link is known: it opens.
        openClickedLink(*asked);
    }
    if (self)
        releaseHeldInput();
}

void WebView::openClickedLink(const QMouseEvent &release)
{
    openUrlInNewTab(m_clickedLink,
        (release.modifiers() & Qt::ShiftModifier) ? Application::SelectTab
                                                  : Application::BackgroundTab);
}

void WebView::releaseHeldInput()
{
    // A handler, a shortcut or the page may close this view.
    QPointer<WebView> self(this);
    while (self && !m_question && !m_heldInput.empty()) {
        const HeldInput held = std::move(m_heldInput.front());
        m_heldInput.pop_front();
        if (held.action) {
            if (held.context)
                held.action();
            continue;
        }
        QEvent *const event = held.event.get();
        event->setAccepted(false);
        if (held.kind->toKeyboard) {
            QWidget *keys = QApplication::focusWidget();
            if (keys && keys != m_renderWidget) {
                QCoreApplication::sendEvent(keys, event);
                continue;
            }
        }
        const QEvent *const outer = m_heldSpontaneous;
        m_heldSpontaneous = held.spontaneous ? event : nullptr;
        const bool handled = handleInput(event);
        if (!self)
            return;
        m_heldSpontaneous = outer;
        if (!handled)
            passToPage(event);
    }
    if (self)
        watchHeldKeys();
}

void WebView::watchHeldKeys()
{
    const bool keyWaits = m_question
        && std::any_of(m_heldInput.cbegin(), m_heldInput.cend(),
            [](const HeldInput &held) { return held.windowKey; });
    if (!keyWaits)
        m_keyWaitTimer->stop();
    else if (!m_keyWaitTimer->isActive())
        m_keyWaitTimer->start();
}

void WebView::passToPage(QEvent *event)
{
    if (!m_renderWidget)
        return;
    event->setAccepted(false);
    QEvent *const outer = m_passing;
    m_passing = event;
    QPointer<WebView> self(this);
    QCoreApplication::sendEvent(m_renderWidget, event);
    if (self)
        m_passing = outer;
}

void WebView::dropHeldInput(const char *why)
{
    if (!m_question && m_heldInput.empty())
        return;
    if (m_question)
        qCInfo(lcWebView).nospace() << "A click on a page was dropped: " << why;
    m_question.reset();
    m_questionTimer->stop();
    m_keyWaitTimer->stop();
    runHeldActionsLater();
    m_takenButton = Qt::NoButton;
}

void WebView::runHeldActionsLater()
{
    // Not at once: the view may be in the middle of a change of its page,
    // or going.
    for (HeldInput &held : m_heldInput) {
        if (held.action && held.context)
            QMetaObject::invokeMethod(
                held.context.data(), std::move(held.action), Qt::QueuedConnection);
    }
    m_heldInput.clear();
}

bool WebView::whenClicksDecided(
    const QList<WebView *> &views, QObject *context, const std::function<void()> &then)
{
    QList<WebView *> waiting;
    for (WebView *view : views) {
        if (view && view->m_question)
            waiting.append(view);
    }
    if (waiting.isEmpty())
        return true;
    // Each view runs its part once its own click is decided; the last one
    // runs `then`.
    auto left = std::make_shared<int>(waiting.size());
    for (WebView *view : qAsConst(waiting)) {
        HeldInput held;
        held.action = [left, then] {
            if (--*left == 0)
                then();
        };
        held.context = context;
        // It waits as long as a key of the window's may.
        held.windowKey = true;
        view->m_heldInput.push_back(std::move(held));
        view->watchHeldKeys();
    }
    return false;
}

void WebView::newMouseMoveEvent(QMouseEvent *event)
{
    if (PluginProxy *plugins = pluginHub();
        plugins && plugins->processMouseMove(Application::WebViewObject, this, event)) {
        event->accept();
    }
}

void WebView::newKeyPressEvent(QKeyEvent *event)
{
    if (PluginProxy *plugins = pluginHub();
        plugins && plugins->processKeyPress(Application::WebViewObject, this, event)) {
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_ZoomOut:
        zoomOut();
        event->accept();
        return;
    case Qt::Key_ZoomIn:
        zoomIn();
        event->accept();
        return;
    default:
        break;
    }

    if (!(event->modifiers() & Qt::ControlModifier))
        return;
    switch (event->key()) {
    case Qt::Key_Plus:
        zoomIn();
        event->accept();
        break;
    case Qt::Key_Minus:
        zoomOut();
        event->accept();
        break;
    case Qt::Key_0:
        zoomReset();
        event->accept();
        break;
    case Qt::Key_M:
        if (m_page) {
            m_page->setAudioMuted(!m_page->isAudioMuted());
            event->accept();
        }
        break;
    case Qt::Key_Up:
        if (m_page)
            m_page->scroll(0, -height());
        break;
    case Qt::Key_Down:
        if (m_page)
            m_page->scroll(0, height());
        break;
    default:
        break;
    }
}

void WebView::newKeyReleaseEvent(QKeyEvent *event)
{
    if (PluginProxy *plugins = pluginHub();
        plugins && plugins->processKeyRelease(Application::WebViewObject, this, event)) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape && isFullScreen()) {
        triggerPageAction(QWebEnginePage::ExitFullScreen);
        event->accept();
    }
}

void WebView::newContextMenuEvent(QContextMenuEvent *) { }

void WebView::ensureActions()
{
    if (m_actionsPage == m_page)
        return;
    m_actionsPage = m_page;
    initActions();
}

void WebView::initActions()
{
    struct ActionText
    {
        QWebEnginePage::WebAction action;
        const char *text;
        const char *shortcut;
        const char *icon;
        const char *group;
        bool addToView;
    };
    static const ActionText actions[] = {
        { QWebEnginePage::Undo, QT_TR_NOOP("&Undo"), "Ctrl+Z", "edit-undo", "edit", true },
        { QWebEnginePage::Redo, QT_TR_NOOP("&Redo"), "Ctrl+Shift+Z", "edit-redo", "edit", true },
        { QWebEnginePage::Cut, QT_TR_NOOP("&Cut"), "Ctrl+X", "edit-cut", "edit", true },
        { QWebEnginePage::Copy, QT_TR_NOOP("&Copy"), "Ctrl+C", "edit-copy", "edit", true },
        { QWebEnginePage::Paste, QT_TR_NOOP("&Paste"), "Ctrl+V", "edit-past", "edit", true },
        // Ctrl+A belongs to the tab space's menu, which selects the page or the
        // focused text field; a second holder would make the key ambiguous.
        { QWebEnginePage::SelectAll, QT_TR_NOOP("Select All"), "", "edit-select-all", "edit",
            true },
        { QWebEnginePage::Reload, QT_TR_NOOP("&Reload"), "", "reload", "other", false },
        { QWebEnginePage::Stop, QT_TR_NOOP("S&top"), "", "stop", "other", false },
    };

    for (const ActionText &entry : actions) {
        QAction *action = pageAction(entry.action);
        if (!action)
            continue;
        action->setText(tr(entry.text));
        action->setShortcut(
            QKeySequence(QString::fromLatin1(entry.shortcut), QKeySequence::NativeText));
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        action->setIcon(Application::getAppIcon(
            QString::fromLatin1(entry.icon), QString::fromLatin1(entry.group)));
        if (entry.addToView)
            addAction(action);
    }
}

void WebView::editUndo()
{
    triggerPageAction(QWebEnginePage::Undo);
}

void WebView::editRedo()
{
    triggerPageAction(QWebEnginePage::Redo);
}

void WebView::editCut()
{
    triggerPageAction(QWebEnginePage::Cut);
}

void WebView::editCopy()
{
    triggerPageAction(QWebEnginePage::Copy);
}

void WebView::editPast()
{
    triggerPageAction(QWebEnginePage::Paste);
}

void WebView::editSelectAll()
{
    triggerPageAction(QWebEnginePage::SelectAll);
}

void WebView::reloadBypassCache()
{
    triggerPageAction(QWebEnginePage::ReloadAndBypassCache);
}

void WebView::editDelet()
{
    // The view consumes key presses addressed to itself; the render widget
    // passes the key to the focused element of the page.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(inputWidget(), &press);
}

// Context menus.

void WebView::createContextMenu(QMenu *menu, WebHitTestResult &hitTest)
{
    // Taken by reference: the engine's data cannot be copied before its
    // first menu request.
    static const QWebEngineContextMenuData noData;
    ensureActions();
    const QWebEngineContextMenuData &data = m_page ? m_page->contextMenuData() : noData;
    hitTest.updateWithContextMenuData(data);

    int suggestionCount = 0;
    if (data.isValid() && !data.misspelledWord().isEmpty()) {
        QFont boldFont = menu->font();
        boldFont.setWeight(QFont::Bold);
        const QStringList suggestions = data.spellCheckerSuggestions();
        for (const QString &suggestion : suggestions) {
            QAction *action = menu->addAction(suggestion);
            action->setFont(boldFont);
            QPointer<WebPage> page(m_page);
            connect(action, &QAction::triggered, this, [page, suggestion] {
                if (page)
                    page->replaceMisspelledWord(suggestion);
            });
        }
        if (menu->actions().isEmpty())
            menu->addAction(tr("No suggestions"))->setEnabled(false);
        menu->addSeparator();
        suggestionCount = menu->actions().size();
    }

    const QUrl link = hitTest.linkUrl();
    if (!link.isEmpty() && link.scheme() != QLatin1String("javascript"))
        createLinkContextMenu(menu, hitTest);
    if (!hitTest.imageUrl().isEmpty())
        createImageContextMenu(menu, hitTest);
    if (!hitTest.mediaUrl().isEmpty())
        createMediaContextMenu(menu, hitTest);

    if (hitTest.isContentEditable() && menu->actions().size() == suggestionCount) {
        menu->addAction(pageAction(QWebEnginePage::Undo));
        menu->addAction(pageAction(QWebEnginePage::Redo));
        menu->addSeparator();
        menu->addAction(pageAction(QWebEnginePage::Cut));
        menu->addAction(pageAction(QWebEnginePage::Copy));
        menu->addAction(pageAction(QWebEnginePage::Paste));
    }

    if (!selectedText().isEmpty())
        createSelectedTextContextMenu(menu, hitTest);

    if (menu->isEmpty())
        createPageContextMenu(menu);

    menu->addSeparator();
    if (PluginProxy *plugins = pluginHub())
        plugins->populateWebViewMenu(menu, this, hitTest);
}

void WebView::createLinkContextMenu(QMenu *menu, const WebHitTestResult &hitTest)
{
    menu->addSeparator();
    menu->addAction(pageAction(QWebEnginePage::OpenLinkInNewTab));
    menu->addAction(tr("Open link in new &window"), this, &WebView::openUrlInNewWindow)
        ->setData(hitTest.linkUrl());
    menu->addSeparator();
    menu->addAction(tr("B&ookmark link"), this, &WebView::bookmarkLink)
        ->setData(QVariantList { hitTest.linkUrl(), hitTest.linkTitle() });
    menu->addAction(tr("&Save link as..."), this, &WebView::dlLinkToDisk);
    menu->addAction(tr("&Copy link address"), this, &WebView::copyLinkToClipboard)
        ->setData(hitTest.linkUrl());
    if (!selectedText().isEmpty())
        menu->addAction(pageAction(QWebEnginePage::Copy));
}

void WebView::createImageContextMenu(QMenu *menu, const WebHitTestResult &hitTest)
{
    menu->addSeparator();
    menu->addAction(tr("Show i&mage"), this, &WebView::openActionUrl)->setData(hitTest.imageUrl());
    menu->addAction(tr("Copy image"), this, &WebView::copyImageToClipboard);
    menu->addAction(tr("Copy image ad&dress"), this, &WebView::copyLinkToClipboard)
        ->setData(hitTest.imageUrl());
    menu->addSeparator();
    menu->addAction(tr("&Save image as..."), this, &WebView::dlImageToDisk);
    menu->addSeparator();
    if (!selectedText().isEmpty())
        menu->addAction(pageAction(QWebEnginePage::Copy));
}

void WebView::createMediaContextMenu(QMenu *menu, const WebHitTestResult &hitTest)
{
    menu->addSeparator();
    menu->addAction(
        hitTest.mediaPaused() ? tr("&Play") : tr("&Pause"), this, &WebView::toggleMediaPause);
    menu->addAction(
        hitTest.mediaMuted() ? tr("Un&mute") : tr("&Mute"), this, &WebView::toggleMediaMute);
    menu->addSeparator();
    menu->addAction(tr("&Copy media address"), this, &WebView::copyLinkToClipboard)
        ->setData(hitTest.mediaUrl());
    menu->addAction(tr("Save media to &disk"), this, &WebView::dlMediaToDisk);
}

void WebView::createSelectedTextContextMenu(QMenu *menu, const WebHitTestResult &)
{
    const QString selected = m_page ? m_page->selectedText() : QString();

    menu->addSeparator();
    QAction *copy = pageAction(QWebEnginePage::Copy);
    if (!menu->actions().contains(copy))
        menu->addAction(copy);
    menu->addSeparator();

    // Owned by the menu: they live until it is cleared for the next request.
    auto *dictionary = new QAction(
        Application::getAppIcon(QStringLiteral("disctionary"), QStringLiteral("other")),
        tr("Dictionary"), menu);
    dictionary->setData(dictionaryUrl(selected));
    connect(dictionary, &QAction::triggered, this, &WebView::openUrlInSelectedTab);
    menu->addAction(dictionary);

    QString address = selected.trimmed();
    address.remove(QLatin1Char('\n'));
    if (!address.contains(QLatin1Char('.')))
        address += QLatin1String(".com");
    const QUrl url = QUrl::fromUserInput(address);
    if (isUrlValide(url)) {
        auto *go = new QAction(
            Application::getAppIcon(QStringLiteral("open-remote"), QStringLiteral("other")),
            tr("Go to &web address"), menu);
        go->setData(url);
        connect(go, &QAction::triggered, this, &WebView::openUrlInSelectedTab);
        menu->addAction(go);
    }
}

void WebView::createPageContextMenu(QMenu *menu)
{
    QWebEngineHistory *pageHistory = history();
    menu->addAction(tr("&Back"), this, &WebView::back)->setEnabled(pageHistory->canGoBack());
    menu->addAction(tr("&Forward"), this, &WebView::forward)
        ->setEnabled(pageHistory->canGoForward());
    menu->addAction(pageAction(QWebEnginePage::Reload));
    menu->addAction(pageAction(QWebEnginePage::Stop));
    menu->addSeparator();
    menu->addAction(tr("Book&mark page"), this, &WebView::bookmarkLink);
    menu->addAction(tr("&Save page as..."), this, &WebView::savePageAs);
    menu->addAction(tr("&Copy page link"), this, &WebView::copyLinkToClipboard)->setData(url());
    menu->addSeparator();
    menu->addAction(tr("Select &all"), this, &WebView::editSelectAll);
    menu->addSeparator();
}

QUrl WebView::dictionaryUrl(const QString &text)
{
    // The selection is one query value, encoded: page text must not add
    // query items or a fragment to the request.
    QUrl url(QStringLiteral("https://en.wikipedia.org/wiki/Special:Search"));
    QUrlQuery query;
    query.addQueryItem(
        QStringLiteral("search"), QString(text).replace(QLatin1Char('%'), QLatin1String("%25")));
    url.setQuery(query);
    return url;
}

QUrl WebView::actionUrl() const
{
    auto *action = qobject_cast<QAction *>(sender());
    return action ? action->data().toUrl() : QUrl();
}

void WebView::copyLinkToClipboard()
{
    if (!qobject_cast<QAction *>(sender()))
        return;
    QApplication::clipboard()->setText(QString::fromUtf8(actionUrl().toEncoded()));
}

void WebView::copyImageToClipboard()
{
    triggerPageAction(QWebEnginePage::CopyImageToClipboard);
}

void WebView::savePageAs()
{
    triggerPageAction(QWebEnginePage::SavePage);
}

void WebView::dlLinkToDisk()
{
    triggerPageAction(QWebEnginePage::DownloadLinkToDisk);
}

void WebView::dlImageToDisk()
{
    triggerPageAction(QWebEnginePage::DownloadImageToDisk);
}

void WebView::dlMediaToDisk()
{
    triggerPageAction(QWebEnginePage::DownloadMediaToDisk);
}

void WebView::openActionUrl()
{
    if (!qobject_cast<QAction *>(sender()))
        return;
    load(actionUrl());
}

void WebView::openUrlInSelectedTab()
{
    if (!qobject_cast<QAction *>(sender()))
        return;
    openUrlInNewTab(actionUrl(),
        Application::NewTabType(int(Application::SelectTab | Application::KeepEmptyUrl)));
}

void WebView::openUrlInBgTab()
{
    if (!qobject_cast<QAction *>(sender()))
        return;
    openUrlInNewTab(actionUrl(),
        Application::NewTabType(int(Application::BackgroundTab | Application::KeepEmptyUrl)));
}

void WebView::searchSelectedText()
{
    loadInNewTab(LoadRequest(searchUrl(selectedText())), Application::SelectTab);
}

void WebView::searchSelectedTextInBgTab()
{
    loadInNewTab(LoadRequest(searchUrl(selectedText())), Application::BackgroundTab);
}

void WebView::showSiteInformation() { }

void WebView::bookmarkLink()
{
    auto *window = qobject_cast<BrowserWindow *>(this->window());
    if (!window)
        return;
    // The link entry carries the link's address and text; the page entry
    // carries nothing and bookmarks this page.
    const QVariantList link
        = qobject_cast<QAction *>(sender()) ? qobject_cast<QAction *>(sender())->data().toList()
                                            : QVariantList();
    if (link.size() == 2) {
        const QUrl url = link.at(0).toUrl();
        const QString text = link.at(1).toString();
        window->addBookmark(url, text.isEmpty() ? url.toDisplayString() : text);
    } else {
        window->addBookmark(url(), title());
    }
}

void WebView::toggleMediaPause()
{
    triggerPageAction(QWebEnginePage::ToggleMediaPlayPause);
}

void WebView::toggleMediaMute()
{
    triggerPageAction(QWebEnginePage::ToggleMediaMute);
}

} // namespace Kv
