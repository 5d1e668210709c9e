#include "addressbar/addressbar.h"

#include "addressbar/addressbarcompleter.h"
#include "app/application.h"
#include "app/settings.h"
#include "privacy/autofillicon.h"
#include "web/siteicon.h"
#include "web/siteinfo.h"
#include "web/tabbedwebview.h"
#include "web/webpage.h"
#include "window/tabwidget.h"
#include "window/toolbutton.h"

#include <QApplication>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QStringListModel>
#include <QStyle>

namespace Kv {

namespace {

// Whether the keys moved by the person's own gesture (a click, Tab, a
// shortcut), not by the program or the window system.
bool byPerson(Qt::FocusReason reason)
{
    return reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason
        || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

// Pages of the search service show the typed words, not an address.
QString searchServiceHost()
{
    Settings settings;
    return QUrl(settings
                    .value(QStringLiteral("Web-Settings/searchServiceUrl"),
                        QStringLiteral("https://search.kelvra.org"))
                    .toString())
        .host();
}

// Script addresses run in the page that is shown. Only what the user typed
// may do that, never text that a page put on the clipboard or into a drag.
bool runsScript(const QUrl &url)
{
    return url.scheme().compare(QLatin1String("javascript"), Qt::CaseInsensitive) == 0;
}

void repolish(QWidget *widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

} // namespace

AddressBar::AddressBar(TabWidget *tabWidget)
    : AddressBar(tabWidget, tabWidget)
{
}

AddressBar::AddressBar(TabWidget *tabWidget, QWidget *parent)
    : LineEdit(parent)
    , m_tabWidget(tabWidget)
{
    setObjectName(QStringLiteral("addressbar"));
    setDragEnabled(true);

    m_siteIcon = new SiteIcon(tabWidget, this);

    m_reloadStop = new ToolButton(this);
    m_reloadStop->setAutoRaise(true);
    m_reloadStop->setToolTip(tr("Reload"));
    m_reloadStop->setFocusPolicy(Qt::NoFocus);
    m_reloadStop->setObjectName(QStringLiteral("addressbar-button-reload"));

    m_goButton = new ToolButton(this);
    m_goButton->setAutoRaise(true);
    m_goButton->setToolTip(tr("Load"));
    m_goButton->setFocusPolicy(Qt::NoFocus);
    m_goButton->setObjectName(QStringLiteral("addressbar-button-go"));
    m_goButton->setIcon(Application::getAppIcon(QStringLiteral("go"), QStringLiteral("other")));

    // Offers the site's stored logins; shown only when there are some.
    m_autoFillIcon = new AutoFillIcon(this);
    const auto takeLoginPicture = [this] {
        m_autoFillIcon->setPixmap(
            Application::getAppIcon(QStringLiteral("login"), QStringLiteral("other"))
                .pixmap(16, 16));
    };
    takeLoginPicture();
    if (Application *app = Application::instance())
        connect(app, &Application::themeApplied, this, takeLoginPicture);
    m_autoFillIcon->hide();

    addWidget(m_siteIcon, LeftSide);
    addWidget(m_autoFillIcon, RightSide);
    addWidget(m_goButton, RightSide);
    addWidget(m_reloadStop, RightSide);

    connect(m_reloadStop, &QToolButton::clicked, this, &AddressBar::reloadStopClicked);

    m_completer = new AddressBarCompleter(this);
    m_completer->setTabWidget(tabWidget);
    m_completer->setAddressBar(this);
    connect(m_completer, &AddressBarCompleter::showCompletion, this, &AddressBar::showCompletion);
    connect(m_completer, &AddressBarCompleter::showDomainCompletion, this,
        &AddressBar::showDomainCompletion);
    connect(m_completer, &AddressBarCompleter::loadCompletion, this, &AddressBar::requestLoadUrl);
    connect(m_completer, &AddressBarCompleter::clearCompletion, this, &AddressBar::clearCompletion);

    // Inline completion of a domain while typing.
    m_domainCompleterModel = new QStringListModel(this);
    auto *domainCompleter = new QCompleter(this);
    domainCompleter->setCompletionMode(QCompleter::InlineCompletion);
    domainCompleter->setModel(m_domainCompleterModel);
    setCompleter(domainCompleter);

    connect(this, &QLineEdit::textEdited, this, &AddressBar::textEdited);
    connect(m_goButton, &QToolButton::clicked, this, &AddressBar::requestLoadUrl);
    m_goButton->installEventFilter(this);

    updateSiteIcon();
    setGoButtonVisible(false);
    setPlaceholderText(tr("Enter a search or an address"));
}

void AddressBar::setWebView(TabbedWebView *view)
{
    m_webView = view;
    m_siteIcon->setWebView(view);
    m_autoFillIcon->setWebView(view);
    connect(view, &WebView::pageRendering, this, &AddressBar::updateAutoFillIcon);
    connect(view, &WebView::loadStarted, this, &AddressBar::loadStarted);
    connect(view, &WebView::loadProgress, this, &AddressBar::loadProgress);
    connect(view, &WebView::loadFinished, this, &AddressBar::loadFinished);
    connect(view, &WebView::iconChanged, this, &AddressBar::updateSiteIcon);
    connect(view, &WebView::urlChanged, this, &AddressBar::pageUrlChanged);
    connect(view, &WebView::personNavigated, this, &AddressBar::personNavigated);
    // A bar made while its page loads (a tab's bar is made when the page
    // starts) shows the load from the start.
    if (view->isLoading())
        loadStarted();
}

void AddressBar::setTabWidget(TabWidget *tabWidget)
{
    m_tabWidget = tabWidget;
    m_completer->setTabWidget(tabWidget);
}

QString AddressBar::urlToText(const QUrl &url)
{
    if (url.scheme().isEmpty())
        return QUrl::fromPercentEncoding(url.toEncoded());

    QString text = url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment);
    if (url.hasQuery())
        text += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
    if (url.hasFragment())
        text += QLatin1Char('#') + url.fragment(QUrl::FullyEncoded);
    text.replace(QLatin1Char(' '), QLatin1String("%20"));

    if (text == QLatin1String("kelvra::adblock") || text == QLatin1String("about:blank"))
        return QString();
    return text;
}

LoadRequest AddressBar::createLoadRequest() const
{
    const QString text = LineEdit::text().trimmed();
    QUrl url;
    if (!text.contains(QLatin1Char(' ')) && !text.contains(QLatin1Char('.'))) {
        url = WebView::hostAndPortAddress(text);
        if (url.isEmpty())
            url = QUrl(text, QUrl::TolerantMode);
    } else {
        url = QUrl::fromUserInput(text);
        if (url.isEmpty())
            url = QUrl::fromEncoded(text.toUtf8());
    }
    return LoadRequest(url);
}

bool AddressBar::processMainCommand(const QString &command, const QStringList &args)
{
    if (!m_webView)
        return false;
    TabWidget *tabWidget = m_webView->tabWidget();

    if (command == QLatin1String("newtab")) {
        const QUrl url = args.size() == 1 ? QUrl(args.first(), QUrl::TolerantMode)
                                          : (tabWidget ? tabWidget->newTabUrl() : QUrl());
        const auto flags = Application::NewTabType(
            int(Application::SelectTab | Application::KeepEmptyUrl | Application::AppendAtEnd));
        m_webView->loadInNewTab(LoadRequest(url), flags);
        return true;
    }
    if (command == QLatin1String("closetab")) {
        if (tabWidget)
            tabWidget->requestCloseTab(tabWidget->currentIndex());
        return true;
    }
    if (command == QLatin1String("reload")) {
        if (args.size() == 1 && tabWidget)
            tabWidget->reloadAllTabs();
        else
            m_webView->reload();
        // The application's own handler hears of it too.
        return false;
    }
    return false;
}

void AddressBar::runCommand(const QString &text)
{
    QStringList args = text.mid(1).split(QLatin1Char(' '));
    const QString command = args.takeFirst();
    args.removeAll(QString());

    // Commands the bar does not run itself go to the plugins, then to the
    // application's own words.
    if (!processMainCommand(command, args)) {
        // A command may show a message box; the tab may close meanwhile.
        QPointer<AddressBar> self(this);
        if (Application *app = Application::instance())
            app->processCommand(command, args);
        if (!self)
            return;
    }

    if (m_webView)
        showUrl(m_webView->url());
}

void AddressBar::refreshTextFormat()
{
    if (!m_webView)
        return;

    const QString text = LineEdit::text();
    QString host = m_webView->url().host();
    if (m_webView->url().isEmpty())
        host = QUrl(text).host();

    QList<QTextLayout::FormatRange> formats;
    const int hostStart = host.isEmpty() ? -1 : text.indexOf(host);
    if (hostStart > 0) {
        const QColor base = palette().color(QPalette::Base);
        const QColor textColor = palette().color(QPalette::Text);
        // Dimmed, yet still readable: three tenths of the way from the text
        // colour to the background keeps the contrast above 4.5:1 where the
        // text itself is well readable (half way fell below 3:1 on light
        // themes).
        const auto towardBase = [](int text, int base) { return text + (base - text) * 3 / 10; };
        const QColor dim(towardBase(textColor.red(), base.red()),
            towardBase(textColor.green(), base.green()), towardBase(textColor.blue(), base.blue()),
            textColor.alpha());
        QTextCharFormat dimFormat;
        dimFormat.setForeground(dim);

        QTextLayout::FormatRange before;
        before.start = 0;
        before.length = hostStart;
        before.format = dimFormat;
        QTextLayout::FormatRange hostRange;
        hostRange.start = hostStart;
        hostRange.length = host.size();
        QTextLayout::FormatRange after;
        after.start = hostStart + host.size();
        after.length = text.size() - after.start;
        after.format = dimFormat;
        formats = { before, hostRange, after };
    }
    setTextFormat(formats);
}

QSize AddressBar::minimumSizeHint() const
{
    // Go shows as the person types and goes when the bar lets the keys go.
    // A bar held at its least width (a narrow space's tool bar) would grow
    // as Go shows and shrink as it goes, and the row, laid out anew at the
    // next turn of events, would move Go away from under the pointer.
    QSize hint = LineEdit::minimumSizeHint();
    if (m_goButton->isHidden())
        hint.rwidth() += m_goButton->sizeHint().width() + widgetSpacing();
    return hint;
}

void AddressBar::setText(const QString &text)
{
    const QString host = searchServiceHost();
    if (!host.isEmpty() && text.contains(host)) {
        clear();
        return;
    }
    m_oldTextLength = text.size();
    m_currentTextLength = text.size();
    LineEdit::setText(text);
    refreshTextFormat();
}

void AddressBar::showUrl(const QUrl &url)
{
    if (hasFocus() && url.isEmpty())
        return;
    m_edited = false;

    const QString text = urlToText(url);
    if (text == LineEdit::text()) {
        setCursorPosition(0);
        refreshTextFormat();
        return;
    }
    setText(text);
    setCursorPosition(0);
}

void AddressBar::pageUrlChanged(const QUrl &url)
{
    // What the person is typing stays as it is, the caret too, however the
    // page goes on meanwhile (a page that comes, Back, a redirect).
    if (m_edited)
        return;
    showUrl(url);
}

void AddressBar::personNavigated()
{
    // A link clicked, Back, Home, a bookmark: the person left the text
    // they typed, and the bar follows the page again. Their own entering of
    // it ended the edit before.
    if (!m_edited || !m_webView)
        return;
    m_edited = false;
    // A focused bar keeps its text for an empty address in showUrl.
    if (urlToText(m_webView->url()).isEmpty())
        setText(QString());
    else
        showUrl(m_webView->url());
}

void AddressBar::personEdits()
{
    m_edited = true;
    // Only what the person does in the page after this ends the edit.
    if (m_webView)
        m_webView->forgetPersonInput();
}

void AddressBar::textEdited(const QString &text)
{
    personEdits();
    m_leftForPage = false;
    m_oldTextLength = m_currentTextLength;
    m_currentTextLength = text.size();
    if (!text.isEmpty())
        m_completer->complete(text);
    else
        m_completer->closePopup();
    setGoButtonVisible(true);
}

void AddressBar::requestLoadUrl()
{
    const LoadRequest request = createLoadRequest();
    const QString urlText = urlToText(request.url());
    m_edited = false;

    m_completer->closePopup();
    if (m_webView)
        m_webView->setFocus();
    if (urlText != LineEdit::text())
        setText(urlText);
    if (m_webView)
        m_webView->userLoadAction(request);
}

void AddressBar::pasteAndGo()
{
    clear();
    paste();
    if (runsScript(createLoadRequest().url()))
        return;
    requestLoadUrl();
}

void AddressBar::reloadStopClicked()
{
    if (!m_webView)
        return;
    if (m_webView->isLoading())
        m_webView->stop();
    else
        m_webView->reload();
}

void AddressBar::updateSiteIcon()
{
    if (m_webView && SiteInfo::canShowSiteInfo(m_webView->url()))
        m_siteIcon->updateIcon(m_webView->url().scheme() == QLatin1String("https"));
    else
        m_siteIcon->setIcon(
            Application::getAppIcon(QStringLiteral("webpage"), QStringLiteral("other")));
}

void AddressBar::setGoButtonVisible(bool state)
{
    m_goButton->setVisible(state);
    updateTextMargins();
}

void AddressBar::showCompletion(const QString &completion, bool completeDomain)
{
    // A row the person walked to in the popup is theirs as much as typing.
    personEdits();
    LineEdit::setText(completion);
    end(false);
    if (completeDomain)
        completer()->complete();
}

void AddressBar::showDomainCompletion(const QString &completion)
{
    m_domainCompleterModel->setStringList(QStringList { completion });
    // Only while the user adds text, never while deleting it.
    if (m_oldTextLength < m_currentTextLength)
        completer()->complete();
}

void AddressBar::clearCompletion()
{
    if (!m_webView)
        return;
    m_webView->setFocus();
    showUrl(m_webView->url());
}

void AddressBar::updateAutoFillIcon()
{
    auto *page = m_webView ? qobject_cast<WebPage *>(m_webView->page()) : nullptr;
    const QVector<PasswordEntry> logins = page ? page->autoFillData() : QVector<PasswordEntry>();
    m_autoFillIcon->setFormData(logins);
    m_autoFillIcon->setVisible(!logins.isEmpty());
}

void AddressBar::loadStarted()
{
    m_autoFillIcon->hide();
    m_reloadStop->setToolTip(tr("Stop"));
    m_reloadStop->setObjectName(QStringLiteral("addressbar-button-stop"));
    m_reloadStop->setIcon(Application::getAppIcon(QStringLiteral("stop"), QStringLiteral("other")));
    m_siteIcon->setIcon(
        Application::getAppIcon(QStringLiteral("webpage"), QStringLiteral("other")));
    repolish(m_reloadStop);
}

void AddressBar::loadProgress(int progress)
{
    Q_UNUSED(progress)
}

void AddressBar::loadFinished()
{
    m_reloadStop->setToolTip(tr("Reload"));
    m_reloadStop->setObjectName(QStringLiteral("addressbar-button-reload"));
    m_reloadStop->setIcon(
        Application::getAppIcon(QStringLiteral("reload"), QStringLiteral("other")));
    updateSiteIcon();
    repolish(m_reloadStop);
}

void AddressBar::loadSettings() { }

bool AddressBar::event(QEvent *event)
{
    // Paste-and-go and Escape are handled by the key handler below; the edit
    // action's and the tab space's Stop shortcuts must not take the key first.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        if ((keyEvent->key() == Qt::Key_V
                && keyEvent->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier))
            || (keyEvent->key() == Qt::Key_Escape && keyEvent->modifiers() == Qt::NoModifier)) {
            event->accept();
            return true;
        }
    }
    const bool result = LineEdit::event(event);
    // The dimmed parts take their colour from the palette: a new theme
    // brings new colours.
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        && !hasFocus())
        refreshTextFormat();
    return result;
}

bool AddressBar::eventFilter(QObject *watched, QEvent *event)
{
    // Go, kept while it was held down, goes once it is let go, wherever the
    // pointer then is, unless the keys came back to the bar.
    if (watched == m_goButton && event->type() == QEvent::MouseButtonRelease) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!hasFocus() && !m_goButton->isDown())
                    setGoButtonVisible(false);
            },
            Qt::QueuedConnection);
    }
    return LineEdit::eventFilter(watched, event);
}

void AddressBar::mousePressEvent(QMouseEvent *event)
{
    if (m_tabWidget)
        emit m_tabWidget->focusIn(m_tabWidget);
    LineEdit::mousePressEvent(event);
}

void AddressBar::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const int key = event->key();

    if (key >= Qt::Key_0 && key <= Qt::Key_9
        && (modifiers & (Qt::AltModifier | Qt::ControlModifier))) {
        // Tab switching keys belong to the tab space.
        event->ignore();
        return;
    }

    switch (key) {
    case Qt::Key_V:
        if (modifiers == (Qt::ControlModifier | Qt::ShiftModifier)) {
            pasteAndGo();
            event->accept();
            return;
        }
        break;

    case Qt::Key_Escape:
        if (m_webView) {
            m_webView->setFocus();
            // A blank page has no address to show, and showUrl keeps the
            // text of a focused bar for it: the edit must go all the same.
            if (urlToText(m_webView->url()).isEmpty()) {
                m_edited = false;
                setText(QString());
            } else {
                showUrl(m_webView->url());
            }
        }
        event->accept();
        break;

    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (modifiers == Qt::AltModifier) {
            m_completer->closePopup();
            if (m_tabWidget) {
                m_tabWidget->addView(createLoadRequest(),
                    QCoreApplication::translate("Kv::TabWidget", "New Tab"), Application::SelectTab,
                    false, -1, false);
            }
        } else if (modifiers == Qt::ControlModifier) {
            if (!LineEdit::text().endsWith(QLatin1String(".com")))
                setText(LineEdit::text() + QStringLiteral(".com"));
            requestLoadUrl();
        } else if (LineEdit::text().startsWith(QLatin1Char('!'))) {
            runCommand(LineEdit::text());
            return;
        } else {
            requestLoadUrl();
        }
        break;

    case Qt::Key_Left:
        m_completer->closePopup();
        break;

    case Qt::Key_Down:
        // In an empty bar this lists the most visited pages.
        m_completer->complete(LineEdit::text());
        break;

    default:
        break;
    }

    LineEdit::keyPressEvent(event);
}

void AddressBar::focusInEvent(QFocusEvent *event)
{
    if (m_webView && urlToText(m_webView->url()) != LineEdit::text())
        setGoButtonVisible(true);
    clearTextFormat();
    if (byPerson(event->reason()))
        m_leftForPage = false;
    LineEdit::focusInEvent(event);
}

void AddressBar::focusOutEvent(QFocusEvent *event)
{
    // The completion popup or a menu took the focus only for a moment.
    if (event->reason() == Qt::PopupFocusReason)
        return;

    // Only the person's own click or Tab into the page counts: the program
    // hands the keys to the page for a moment as the bar is hidden with its
    // tab, and they come back here when the tab is shown again.
    QWidget *focus = QApplication::focusWidget();
    if (byPerson(event->reason()) && m_webView && focus
        && (focus == m_webView || m_webView->isAncestorOf(focus)))
        m_leftForPage = true;

    LineEdit::focusOutEvent(event);
    // A press on Go may take the keys from the bar (they go to the page):
    // Go stays until it is let go, so that the release finds it where the
    // press did.
    if (!m_goButton->isDown())
        setGoButtonVisible(false);
    // An edit that left nothing holds nothing to keep.
    if (LineEdit::text().trimmed().isEmpty()) {
        clear();
        m_edited = false;
    }
    refreshTextFormat();
}

void AddressBar::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos() + QPoint(0, 1));
}

bool AddressBar::loadDroppedUrl(const QUrl &url)
{
    if (!WebView::isUrlValide(url) || runsScript(url))
        return false;
    m_edited = false;
    setText(url.toString());
    if (m_webView) {
        m_webView->setFocus();
        m_webView->userLoadAction(LoadRequest(url));
    }
    QFocusEvent focusOut(QEvent::FocusOut, Qt::OtherFocusReason);
    focusOutEvent(&focusOut);
    return true;
}

void AddressBar::dropEvent(QDropEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (data->hasUrls()) {
        if (loadDroppedUrl(data->urls().first()))
            return;
    } else if (data->hasText()) {
        const QString text = data->text().trimmed();
        if (!loadDroppedUrl(QUrl(text, QUrl::TolerantMode))) {
            personEdits();
            setText(text);
            setFocus();
        }
        return;
    }
    LineEdit::dropEvent(event);
}

void AddressBar::showEvent(QShowEvent *event)
{
    LineEdit::showEvent(event);
    refreshTextFormat();
}

} // namespace Kv
