#include "addressbar/addressbar.h"
#include "addressbar/addressbarcompleterview.h"
#include "app/application.h"
#include "app/settings.h"
#include "web/tabbedwebview.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/maintabbar.h"
#include "window/tabwidget.h"

#include "../web/webtestapp.h"
#include "httpserver.h"
#include "signalwaiter.h"
#include "testapplication.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTouchDevice>
#include <QWebEngineHistory>
#include <QtTest>

// The address bar of a tab in a real window, against a loopback server.
class AddressBarTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void urlToText_data();
    void urlToText();
    void loadRequest_data();
    void loadRequest();
    void searchPagesAreNotShown();
    void enterLoadsTypedText_data();
    void enterLoadsTypedText();
    void controlEnterAppendsCom_data();
    void controlEnterAppendsCom();
    void altEnterOpensNewTab();
    void commands_data();
    void commands();
    void blankBeforeCommandIsNoCommand();
    void escapeRestoresAddress();
    void escapeFirstClosesSuggestions();
    void escapeEmptiesBarOfBlankTab();
    void pasteAndGoLoadsOnce();
    void droppedScriptIsNotRun();
    void reloadButtonFollowsLoading();
    void typedTextOutlastsComingPage_data();
    void typedTextOutlastsComingPage();
    void typedTextGivesWayToThePersonsNavigation_data();
    void typedTextGivesWayToThePersonsNavigation();

private:
    // How the page that is on its way while the person types was asked for.
    enum Road { LinkClicked, ForwardFromEmpty, HomeThenBack };
    // What the person does once it has come.
    enum Ending { EnterTyped, EscapeTyped, KeysLeaveAndLayoutSwitches, OnlyClicked };
    // Where the tab goes after the person typed in its bar: by the person's
    // own roads other than the typed text, or by the page itself.
    enum Away {
        // The person, in the page.
        PageLink,
        PageLinkAfterOtherTab,
        PageLinkAfterOtherTabByKeys,
        PageLinkTapped,
        FocusedLinkEnter,
        RedirectingLink,
        PartLink,
        FormButton,
        FormFieldEnter,
        FormFieldEnterOnBusyPage,
        ListChoiceByKeys,
        ListChoiceByMouse,
        ClosedListStepped,
        PageBackButton,
        WindowFromPage,
        // The person, by the browser.
        BackButton,
        ForwardButton,
        HomeButton,
        ReloadButton,
        WindowAddress,
        TabAddress,
        // The page, or the browser's bookkeeping, by itself.
        ScriptLocation,
        ScriptLinkClick,
        ScriptFormSubmit,
        ScriptHistoryBack,
        ScriptReload,
        ScriptMetaRefresh,
        ScriptToRedirect,
        ScriptPushState,
        ScriptWindow,
        LocalFileChanged,
        // A blank spot of the page clicked after typing; the script clicks
        // its link seconds later.
        ScriptLinkClickLater,
        // A blank spot clicked before typing; the script clicks at once.
        ScriptLinkClickAfterEarlierInput,
    };

    Kv::TabWidget *tabWidget() const
    {
        return Kv::Application::instance()->getWindow()->tabWidget();
    }
    Kv::WebTab *tab() const { return tabWidget()->webTab(-1); }
    Kv::AddressBar *bar() const { return tab()->addressBar(); }
    void type(const QString &text, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Types into the bar key by key as a person does, Shift pressed and let
    // go around the characters that need it.
    void typeAsAPerson(const QString &text);
    int requestCount(const QByteArray &path) const;
    // Closes the completion popup when it shows, as a first Escape does.
    void closeSuggestions();

    HttpServer m_server;
    int m_row = 0;
};

void AddressBarTest::initTestCase()
{
    QVERIFY(m_server.listen());
    Kv::BrowserWindow *window = Kv::Application::instance()->getWindow();
    QVERIFY(window);
    QVERIFY(waitFor([this] { return tabWidget() && tab(); }));
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QApplication::setActiveWindow(window);
}

void AddressBarTest::init()
{
    tabWidget()->setCurrentIndex(0);
    // A load of an earlier test would still change what the bar shows.
    QVERIFY(waitFor([this] { return !tab()->webView()->isLoading(); }, 20000));
    QTest::qWait(200);
    bar()->clear();
}

int AddressBarTest::requestCount(const QByteArray &path) const
{
    int count = 0;
    for (const HttpServer::Request &request : m_server.requests())
        count += request.path == path ? 1 : 0;
    return count;
}

void AddressBarTest::type(const QString &text, Qt::KeyboardModifiers modifiers)
{
    bar()->setFocus();
    bar()->selectAll();
    QTest::keyClicks(bar(), text);
    QTest::keyClick(bar(), Qt::Key_Return, modifiers);
}

void AddressBarTest::typeAsAPerson(const QString &text)
{
    for (const QChar c : text) {
        const bool shift = c == QLatin1Char(':') || c.isUpper();
        if (shift)
            QTest::keyPress(bar(), Qt::Key_Shift);
        QTest::keyClick(bar(), c.toLatin1(), shift ? Qt::ShiftModifier : Qt::NoModifier);
        if (shift)
            QTest::keyRelease(bar(), Qt::Key_Shift, Qt::ShiftModifier);
    }
}

void AddressBarTest::urlToText_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QUrl(QStringLiteral("http://example.test/a"))
                           << "http://example.test/a";
    QTest::newRow("blank") << QUrl(QStringLiteral("http://example.test/a b"))
                           << "http://example.test/a%20b";
    QTest::newRow("query and fragment") << QUrl(QStringLiteral("http://example.test/?q=a b#top"))
                                        << "http://example.test/?q=a%20b#top";
    QTest::newRow("empty query") << QUrl(QStringLiteral("http://example.test/?"))
                                 << "http://example.test/?";
    QTest::newRow("no scheme") << QUrl(QStringLiteral("some%20word")) << "some word";
    QTest::newRow("blank page") << QUrl(QStringLiteral("about:blank")) << QString();
    QTest::newRow("blocked page") << QUrl(QStringLiteral("kelvra::adblock")) << QString();
}

void AddressBarTest::urlToText()
{
    QFETCH(QUrl, url);
    QFETCH(QString, text);
    QCOMPARE(Kv::AddressBar::urlToText(url), text);
}

void AddressBarTest::loadRequest_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QUrl>("url");
    QTest::newRow("single word") << "  kelvra " << QUrl(QStringLiteral("kelvra"));
    QTest::newRow("host") << "example.test" << QUrl(QStringLiteral("http://example.test"));
    // Not an address for user input: taken as encoded text.
    QTest::newRow("words") << "two words" << QUrl::fromEncoded("two words");
    QTest::newRow("address") << "https://example.test/x?y"
                             << QUrl(QStringLiteral("https://example.test/x?y"));
    // A name, a colon and a port, without a dot: a host, not a scheme.
    QTest::newRow("localhost and port")
        << "localhost:8080" << QUrl(QStringLiteral("http://localhost:8080"));
    QTest::newRow("localhost, port and path")
        << "LocalHost:8080/x" << QUrl(QStringLiteral("http://localhost:8080/x"));
    QTest::newRow("name, port and query")
        << "intranet:3000?q#top" << QUrl(QStringLiteral("http://intranet:3000?q#top"));
    QTest::newRow("name and port with a dot in the path")
        << "intranet:3000/a.html" << QUrl(QStringLiteral("http://intranet:3000/a.html"));
    QTest::newRow("name, password, host, port and path")
        << "user:pass@localhost:8080/p"
        << QUrl(QStringLiteral("http://user:pass@localhost:8080/p"));
    QTest::newRow("name, host, port and path")
        << "user@localhost:8080/p" << QUrl(QStringLiteral("http://user@localhost:8080/p"));
    QTest::newRow("digits as password")
        << "user:123@intranet:3000" << QUrl(QStringLiteral("http://user:123@intranet:3000"));
    QTest::newRow("IPv6 and port") << "[::1]:8080" << QUrl(QStringLiteral("http://[::1]:8080"));
    QTest::newRow("IPv6, port and path")
        << "[::1]:8080/p" << QUrl(QStringLiteral("http://[::1]:8080/p"));
    // Schemes stay schemes, and what is no port stays as typed.
    QTest::newRow("script of digits") << "javascript:42" << QUrl(QStringLiteral("javascript:42"));
    QTest::newRow("blank page") << "about:blank" << QUrl(QStringLiteral("about:blank"));
    QTest::newRow("mail to digits") << "mailto:123" << QUrl(QStringLiteral("mailto:123"));
    QTest::newRow("local file") << "file:/x" << QUrl(QStringLiteral("file:/x"));
    QTest::newRow("data") << "data:text/plain,1" << QUrl(QStringLiteral("data:text/plain,1"));
    QTest::newRow("no port after the colon")
        << "intranet:x80" << QUrl(QStringLiteral("intranet:x80"));
    QTest::newRow("port out of range")
        << "localhost:65536" << QUrl(QStringLiteral("localhost:65536"));
    QTest::newRow("script before a name and port")
        << "javascript:x@intranet:42" << QUrl(QStringLiteral("javascript:x@intranet:42"));
    QTest::newRow("IPv6 without a port") << "[::1]" << QUrl(QStringLiteral("[::1]"));
}

void AddressBarTest::loadRequest()
{
    QFETCH(QString, text);
    QFETCH(QUrl, url);
    bar()->Kv::LineEdit::setText(text);
    const Kv::LoadRequest request = bar()->createLoadRequest();
    QCOMPARE(request.url(), url);
    QCOMPARE(request.operation(), Kv::LoadRequest::Get);
    QVERIFY(request.data().isEmpty());
}

void AddressBarTest::searchPagesAreNotShown()
{
    bar()->setText(QStringLiteral("https://search.kelvra.org/direct-search.php?search=x"));
    QVERIFY(bar()->text().isEmpty());
    bar()->setText(QStringLiteral("http://example.test/"));
    QCOMPARE(bar()->text(), QStringLiteral("http://example.test/"));
}

void AddressBarTest::enterLoadsTypedText_data()
{
    QTest::addColumn<QString>("typed"); // %port% stands for the server's port
    QTest::addColumn<QString>("address");
    QTest::newRow("address") << "http://127.0.0.1:%port%/typed"
                             << "http://127.0.0.1:%port%/typed";
    QTest::newRow("localhost and port") << "localhost:%port%"
                                        << "http://localhost:%port%/";
    QTest::newRow("name, password, localhost, port and path") << "user:pass@localhost:%port%/pass"
                                                              << "http://localhost:%port%/pass";
    QTest::newRow("name, localhost, port and path") << "user@localhost:%port%/user"
                                                    << "http://localhost:%port%/user";
    QTest::newRow("IPv6 and port") << "[::1]:%port%"
                                   << "http://[::1]:%port%/";
    QTest::newRow("IPv6, port and path") << "[::1]:%port%/v6"
                                         << "http://[::1]:%port%/v6";
}

void AddressBarTest::enterLoadsTypedText()
{
    QFETCH(QString, typed);
    QFETCH(QString, address);
    const QString port = QString::number(m_server.port());
    typed.replace(QLatin1String("%port%"), port);
    const QUrl url(address.replace(QLatin1String("%port%"), port));

    type(typed);
    // A name and password typed before the host are the engine's to use
    // when the server asks; the address is the same without them.
    const auto shown = [this] { return tab()->url().adjusted(QUrl::RemoveUserInfo); };
    QVERIFY2(waitFor([&] { return shown() == url; }),
        qPrintable(QStringLiteral("the tab shows \"%1\", the bar \"%2\"")
                       .arg(tab()->url().toString(), bar()->text())));
    QCOMPARE(
        m_server.lastRequest(url.path().toUtf8()).headers.value("host"), url.authority().toUtf8());
    QCOMPARE(bar()->text(), Kv::AddressBar::urlToText(tab()->url()));
}

void AddressBarTest::controlEnterAppendsCom_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("loaded");
    QTest::newRow("word") << "typedword"
                          << "typedword.com";
    QTest::newRow("already .com") << "other.com"
                                  << "other.com";
}

void AddressBarTest::controlEnterAppendsCom()
{
    QFETCH(QString, typed);
    QFETCH(QString, loaded);
    QSignalSpy finished(tab()->webView(), &QWebEngineView::loadFinished);
    type(typed, Qt::ControlModifier);
    QVERIFY(bar()->text().endsWith(loaded));
    QVERIFY(!bar()->text().endsWith(loaded + QStringLiteral(".com")));
    QVERIFY(waitForSignalCount(finished, 1, 20000));
}

void AddressBarTest::altEnterOpensNewTab()
{
    const int tabs = tabWidget()->count();
    const QString address = m_server.url(QStringLiteral("/alt")).toString();
    type(address, Qt::AltModifier);
    QVERIFY(m_server.waitForRequest("/alt"));
    QCOMPARE(tabWidget()->count(), tabs + 1);
    QCOMPARE(tabWidget()->currentIndex(), tabWidget()->count() - 1);
    // The bar the text was typed in keeps it.
    QCOMPARE(tabWidget()->webTab(0)->addressBar()->text(), address);
}

void AddressBarTest::commands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("newTabs");
    QTest::addColumn<QByteArray>("requested");
    QTest::newRow("newtab address") << "!newtab %1/cmd-one" << 1 << QByteArray("/cmd-one");
    QTest::newRow("two blanks") << "!newtab  %1/cmd-two" << 1 << QByteArray("/cmd-two");
    QTest::newRow("newtab two arguments")
        << "!newtab %1/cmd-x %1/cmd-y" << 1 << QByteArray("/newtab");
    QTest::newRow("unknown") << "!nothing" << 0 << QByteArray();
}

void AddressBarTest::commands()
{
    QFETCH(QString, command);
    QFETCH(int, newTabs);
    QFETCH(QByteArray, requested);

    Kv::Settings().setValue(
        QStringLiteral("Web-Settings/urlOnNewTab"), m_server.url(QStringLiteral("/newtab")));
    tabWidget()->loadSettings();
    const int tabs = tabWidget()->count();
    const int before = requested.isEmpty() ? 0 : requestCount(requested);
    const QUrl shown = tab()->url();

    if (command.contains(QLatin1String("%1")))
        command = command.arg(m_server.url(QString()).toString());
    type(command);
    QCOMPARE(tabWidget()->count(), tabs + newTabs);
    if (!requested.isEmpty())
        QVERIFY(waitFor([&] { return requestCount(requested) > before; }));
    QVERIFY(!m_server.hasRequest("/cmd-x"));
    // The bar shows its page's address again.
    QCOMPARE(tabWidget()->webTab(0)->addressBar()->text(), Kv::AddressBar::urlToText(shown));
}

void AddressBarTest::blankBeforeCommandIsNoCommand()
{
    const int tabs = tabWidget()->count();
    type(QStringLiteral(" !newtab"));
    QCOMPARE(tabWidget()->count(), tabs);
    // The text went to the view as a search.
    QVERIFY(waitFor([this] { return tab()->url().toString().contains(QLatin1String("newtab")); }));
}

void AddressBarTest::escapeRestoresAddress()
{
    type(m_server.url(QStringLiteral("/esc")).toString());
    QVERIFY(m_server.waitForRequest("/esc"));
    QVERIFY(waitFor([this] { return tab()->url().path() == QLatin1String("/esc"); }));
    bar()->setFocus();
    QTest::keyClicks(bar(), QStringLiteral("garbage"));
    QTest::keyClick(bar(), Qt::Key_Escape);
    QCOMPARE(bar()->text(), m_server.url(QStringLiteral("/esc")).toString());
    QVERIFY(!bar()->hasFocus());
}

void AddressBarTest::escapeFirstClosesSuggestions()
{
    // Typing opens the completion popup, which sees the keys first.
    const QUrl address = m_server.url(QStringLiteral("/esc-popup"));
    type(address.toString());
    QVERIFY(waitFor([&] { return tab()->url() == address; }));
    QVERIFY(waitFor([this] { return !tab()->webView()->isLoading(); }));
    bar()->setFocus();
    bar()->selectAll();
    QTest::keyClicks(bar(), address.host());
    QWidget *popup = nullptr;
    QVERIFY(waitFor([&popup] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<Kv::AddressBarCompleterView *>(widget) && widget->isVisible())
                popup = widget;
        }
        return popup != nullptr;
    }));
    // The first Escape drops the suggestions and leaves the text to edit on;
    // the next one gives the page back its address and the keyboard.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!popup->isVisible());
    QVERIFY(bar()->hasFocus());
    QTest::keyClick(bar(), Qt::Key_Escape);
    QCOMPARE(bar()->text(), address.toString());
    QVERIFY(!bar()->hasFocus());
}

void AddressBarTest::escapeEmptiesBarOfBlankTab()
{
    const int index = tabWidget()->addView(Kv::LoadRequest(QUrl()),
        Kv::Application::SelectTab | Kv::Application::KeepEmptyUrl, false, false);
    QCOMPARE(tabWidget()->currentIndex(), index);
    bar()->setFocus();
    QVERIFY(waitFor([this] { return bar()->hasFocus(); }));
    QApplication::clipboard()->setText(QStringLiteral("pasted words"));
    QTest::keyClick(bar(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(bar()->text(), QStringLiteral("pasted words"));
    QTest::keyClick(bar(), Qt::Key_Escape);
    QCOMPARE(bar()->text(), QString());
    tabWidget()->closeTab(index);
}

void AddressBarTest::pasteAndGoLoadsOnce()
{
    QApplication::clipboard()->setText(m_server.url(QStringLiteral("/pasted")).toString());
    bar()->setFocus();
    QTest::keyClick(bar(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(m_server.waitForRequest("/pasted"));
    // The bar follows the page's address: the paste below must come after
    // the page has arrived, or its arrival replaces the pasted text.
    QVERIFY(waitFor([this] {
        return !tab()->webView()->isLoading()
            && tab()->webView()->url().path() == QLatin1String("/pasted");
    }));
    QTest::qWait(500);
    QCOMPARE(requestCount("/pasted"), 1);

    // A script address from the clipboard is pasted but never run.
    QApplication::clipboard()->setText(QStringLiteral("javascript:document.title='pwned'"));
    bar()->setFocus();
    QTest::keyClick(bar(), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::qWait(500);
    QCOMPARE(bar()->text(), QStringLiteral("javascript:document.title='pwned'"));
    QVERIFY(tab()->title() != QLatin1String("pwned"));
}

void AddressBarTest::droppedScriptIsNotRun()
{
    type(m_server.url(QStringLiteral("/drop")).toString());
    QVERIFY(waitFor([this] { return tab()->url().path() == QLatin1String("/drop"); }));

    // Delivered straight to the bar: the application passes drops only to
    // the target of a running drag.
    auto drop = [this](QMimeData *data) {
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        static_cast<QObject *>(bar())->event(&event);
    };
    QMimeData script;
    script.setUrls({ QUrl(QStringLiteral("javascript:document.title='dropped'")) });
    drop(&script);
    QMimeData text;
    text.setText(QStringLiteral("javascript:document.title='dropped'"));
    drop(&text);
    QTest::qWait(500);
    QVERIFY(tab()->title() != QLatin1String("dropped"));
    QCOMPARE(tab()->url().path(), QStringLiteral("/drop"));

    QMimeData link;
    link.setUrls({ m_server.url(QStringLiteral("/dropped-link")) });
    drop(&link);
    QVERIFY(m_server.waitForRequest("/dropped-link"));
}

void AddressBarTest::reloadButtonFollowsLoading()
{
    // The bar hears of the load first: its button has changed when others hear.
    bool stopShown = false;
    QSignalSpy finished(tab()->webView(), &QWebEngineView::loadFinished);
    const QMetaObject::Connection connection
        = connect(tab()->webView(), &QWebEngineView::loadStarted, bar(), [this, &stopShown] {
              stopShown = bar()->findChild<QWidget *>(QStringLiteral("addressbar-button-stop"))
                  != nullptr;
          });
    type(m_server.url(QStringLiteral("/button")).toString());
    QVERIFY(waitForSignalCount(finished, 1, 20000));
    disconnect(connection);
    QVERIFY(stopShown);
    QVERIFY(bar()->findChild<QWidget *>(QStringLiteral("addressbar-button-reload")));
    QVERIFY(!bar()->findChild<QWidget *>(QStringLiteral("addressbar-button-stop")));
}

void AddressBarTest::closeSuggestions()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<Kv::AddressBarCompleterView *>(widget) && widget->isVisible()) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QVERIFY(!widget->isVisible());
        }
    }
}

void AddressBarTest::typedTextOutlastsComingPage_data()
{
    QTest::addColumn<int>("road");
    QTest::addColumn<int>("ending");
    const struct
    {
        const char *name;
        Road road;
    } roads[] = {
        { "a link's page", LinkClicked },
        { "Forward from an empty page", ForwardFromEmpty },
        { "Home, then Back", HomeThenBack },
    };
    for (const auto &road : roads) {
        QTest::addRow("%s, Enter", road.name) << int(road.road) << int(EnterTyped);
        QTest::addRow("%s, Escape", road.name) << int(road.road) << int(EscapeTyped);
    }
    QTest::addRow("a link's page, the keys leave, the layout switches")
        << int(LinkClicked) << int(KeysLeaveAndLayoutSwitches);
    QTest::addRow("Home, then Back, the bar only clicked") << int(HomeThenBack) << int(OnlyClicked);
}

// The person types in the bar while a page is on its way: the page's address,
// its load end and its title, when it comes, leave the text and the caret as
// they are, until the person enters the text or takes it back with Escape.
void AddressBarTest::typedTextOutlastsComingPage()
{
    QFETCH(int, road);
    QFETCH(int, ending);
    Kv::Settings().setValue(QStringLiteral("Settings/useTopToolBar"), true);
    Kv::Application::instance()->loadSettings();
    const auto floatingAgain = qScopeGuard([] {
        Kv::Settings().remove(QStringLiteral("Settings/useTopToolBar"));
        Kv::Application::instance()->loadSettings();
    });
    const QString row = QString::number(++m_row);
    const QByteArray slowPath = "/slow" + row.toLatin1();
    const QUrl slow = m_server.url(QString::fromLatin1(slowPath));
    HttpServer::Response page;
    page.body = "<html><head><title>Slow " + row.toLatin1() + "</title></head><body>slow</body>";
    // Back and Forward ask the server again.
    page.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("no-store")));
    m_server.setRoute(slowPath, page);
    const QUrl blank(QStringLiteral("about:blank"));
    Kv::TabbedWebView *view = tab()->webView();
    // Text an earlier test left typed in the bar goes.
    bar()->showUrl(view->url());
    const auto press = [this](const char *name) {
        auto *button = tabWidget()->findChild<QAbstractButton *>(QLatin1String(name));
        QVERIFY(button);
        QVERIFY(waitFor([button] { return button->isVisible() && button->isEnabled(); }));
        QTest::mouseClick(button, Qt::LeftButton);
    };

    // The slow page may have come once before, unheld.
    int asked = requestCount(slowPath);
    if (road == LinkClicked) {
        const QByteArray links = "/links" + row.toLatin1();
        m_server.setRoute(links,
            "<html><head><style>body { margin: 0 } a { position: absolute; display: block;"
            " left: 0; top: 0; width: 300px; height: 100px }</style></head><body><a href='"
                + slowPath + "'>slow</a></body></html>");
        QVERIFY(loadAndWait(view, m_server.url(QString::fromLatin1(links))));
        QVERIFY(waitFor([&] { return view->inputWidget() != view; }));
        m_server.hold(slowPath);
        // A click that comes before the page can take it is clicked again.
        QVERIFY(waitFor([&] {
            if (m_server.hasRequest(slowPath))
                return true;
            QTest::mouseClick(view->inputWidget(), Qt::LeftButton, {}, QPoint(20, 20));
            return m_server.waitForRequest(slowPath, 1000);
        }));
    } else if (road == ForwardFromEmpty) {
        QVERIFY(loadAndWait(view, blank));
        QVERIFY(loadAndWait(view, slow));
        view->history()->back();
        QVERIFY(waitFor([&] { return view->url() == blank && !view->isLoading(); }));
        asked = requestCount(slowPath);
        m_server.hold(slowPath);
        press("navigation-button-forward");
    } else {
        QVERIFY(loadAndWait(view, slow));
        tabWidget()->setHomeUrl(blank.toString());
        press("navigation-button-home");
        QVERIFY(waitFor([&] { return view->url() == blank && !view->isLoading(); }));
        asked = requestCount(slowPath);
        m_server.hold(slowPath);
        press("navigation-button-back");
    }
    QVERIFY(waitFor([&] { return requestCount(slowPath) > asked; }));
    QVERIFY(view->isLoading());

    // The bar clicked (which selects its text) and an address typed over it.
    QSignalSpy loads(view, &QWebEngineView::loadFinished);
    QTest::mouseClick(bar(), Qt::LeftButton);
    QVERIFY(waitFor([this] { return bar()->hasFocus(); }));
    const QString typed = m_server.url(QStringLiteral("/typed") + row).toString().mid(7);
    if (ending != OnlyClicked) {
        QTest::keyClicks(bar(), typed);
        QCOMPARE(bar()->text(), typed);
    }
    m_server.release(slowPath);
    QVERIFY(waitForSignalCount(loads, 1, 20000));
    QCOMPARE(view->url(), slow);
    QVERIFY(waitFor([&] { return tab()->title() == QLatin1String("Slow ") + row; }));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    if (ending == OnlyClicked) {
        // Nothing typed: the bar follows the page.
        QCOMPARE(bar()->text(), slow.toString());
        return;
    }
    QCOMPARE(bar()->text(), typed);
    QCOMPARE(bar()->cursorPosition(), typed.size());
    // What comes next goes where the caret is.
    QTest::keyClicks(bar(), QStringLiteral("b"));
    const QString more = typed + QLatin1Char('b');
    QCOMPARE(bar()->text(), more);

    if (ending == EnterTyped) {
        closeSuggestions();
        QTest::keyClick(bar(), Qt::Key_Return);
        QVERIFY(m_server.waitForRequest("/typed" + row.toLatin1() + "b"));
        QTRY_COMPARE_WITH_TIMEOUT(
            view->url(), m_server.url(QStringLiteral("/typed") + row + QLatin1Char('b')), 20000);
    } else if (ending == EscapeTyped) {
        closeSuggestions();
        QTest::keyClick(bar(), Qt::Key_Escape);
        QCOMPARE(bar()->text(), slow.toString());
        QVERIFY(!bar()->hasFocus());
    } else {
        closeSuggestions();
        QTest::mouseClick(view->inputWidget(), Qt::LeftButton, {}, QPoint(20, 150));
        QVERIFY(waitFor([&] { return !bar()->hasFocus(); }));
        QCOMPARE(bar()->text(), more);
        for (const bool toolBar : { false, true }) {
            Kv::Settings().setValue(QStringLiteral("Settings/useTopToolBar"), toolBar);
            Kv::Application::instance()->loadSettings();
            QVERIFY(waitFor([this] { return bar()->isVisible(); }));
            QCOMPARE(bar()->text(), more);
        }
    }
}

void AddressBarTest::typedTextGivesWayToThePersonsNavigation_data()
{
    QTest::addColumn<int>("away");
    // The types of the navigations the engine asked the page about, in
    // order, the same one in a row named once; none for a move within the
    // document. The engine reports Typed only for addresses the browser
    // itself gives the page, never for one of the page's own.
    QTest::addColumn<QString>("types");
    QTest::addColumn<bool>("toolBar");
    // Whether the typed text gives way to where the tab went.
    QTest::addColumn<bool>("givesWay");

    // The person, in the page.
    QTest::newRow("a link clicked in the page") << int(PageLink) << "LinkClicked" << true << true;
    QTest::newRow("another tab shown and back, then a link clicked, tool bar")
        << int(PageLinkAfterOtherTab) << "LinkClicked" << true << true;
    QTest::newRow("another tab shown and back, then a link clicked, floating button")
        << int(PageLinkAfterOtherTab) << "LinkClicked" << false << true;
    QTest::newRow("another tab and back by Ctrl+Tab, then a link clicked, tool bar")
        << int(PageLinkAfterOtherTabByKeys) << "LinkClicked" << true << true;
    QTest::newRow("another tab and back by Ctrl+Tab, then a link clicked, floating button")
        << int(PageLinkAfterOtherTabByKeys) << "LinkClicked" << false << true;
    QTest::newRow("a link tapped") << int(PageLinkTapped) << "LinkClicked" << true << true;
    QTest::newRow("Enter on a focused link")
        << int(FocusedLinkEnter) << "LinkClicked" << true << true;
    QTest::newRow("a link to a server's redirect clicked")
        << int(RedirectingLink) << "LinkClicked Redirect" << true << true;
    QTest::newRow("a link to a part of the page clicked") << int(PartLink) << "" << true << true;
    QTest::newRow("a form's button clicked, tool bar")
        << int(FormButton) << "FormSubmitted" << true << true;
    QTest::newRow("a form's button clicked, floating button")
        << int(FormButton) << "FormSubmitted" << false << true;
    QTest::newRow("Enter in a form's field, tool bar")
        << int(FormFieldEnter) << "FormSubmitted" << true << true;
    QTest::newRow("Enter in a form's field, floating button")
        << int(FormFieldEnter) << "FormSubmitted" << false << true;
    QTest::newRow("Enter in a form's field of a page busy for seconds")
        << int(FormFieldEnterOnBusyPage) << "FormSubmitted" << true << true;
    // The list goes elsewhere from its change handler, as a script does.
    QTest::newRow("an option chosen with the keys in a list's pop-up")
        << int(ListChoiceByKeys) << "Redirect" << true << true;
    QTest::newRow("an option chosen with the mouse in a list's pop-up, tool bar")
        << int(ListChoiceByMouse) << "Redirect" << true << true;
    QTest::newRow("an option chosen with the mouse in a list's pop-up, floating button")
        << int(ListChoiceByMouse) << "Redirect" << false << true;
    QTest::newRow("an option stepped to with a key on a closed list")
        << int(ClosedListStepped) << "Redirect" << true << true;
    QTest::newRow("the page's Back button clicked")
        << int(PageBackButton) << "BackForward" << true << true;
    // A window opened from the page leaves this tab where it is. The first
    // load of the window's page comes as a link, as that of every window a
    // page opens: the engine gives Other to no navigation of a page's main
    // frame that a page or a person here can start.
    QTest::newRow("a window opened from the page by a click")
        << int(WindowFromPage) << "LinkClicked" << true << false;

    // The person, by the browser.
    QTest::newRow("Back") << int(BackButton) << "BackForward" << true << true;
    QTest::newRow("Forward") << int(ForwardButton) << "BackForward" << true << true;
    QTest::newRow("Home") << int(HomeButton) << "Typed" << true << true;
    QTest::newRow("the bar's Reload") << int(ReloadButton) << "Reload" << true << true;
    QTest::newRow("a bookmark's address given to the window")
        << int(WindowAddress) << "Typed" << true << true;
    QTest::newRow("a history entry opened in the tab")
        << int(TabAddress) << "Typed" << true << true;

    // The page, or the browser's bookkeeping, by itself.
    QTest::newRow("the page's script goes elsewhere")
        << int(ScriptLocation) << "Redirect" << true << false;
    QTest::newRow("the page's script clicks its link")
        << int(ScriptLinkClick) << "LinkClicked" << true << false;
    QTest::newRow("the page's script submits its form")
        << int(ScriptFormSubmit) << "FormSubmitted" << true << false;
    QTest::newRow("the page's script goes back")
        << int(ScriptHistoryBack) << "BackForward" << true << false;
    QTest::newRow("the page's script reloads it")
        << int(ScriptReload) << "Redirect" << true << false;
    QTest::newRow("a refresh the page's script puts in")
        << int(ScriptMetaRefresh) << "Redirect" << true << false;
    QTest::newRow("the page's script goes to a server's redirect")
        << int(ScriptToRedirect) << "Redirect" << true << false;
    QTest::newRow("the page's script moves within its document")
        << int(ScriptPushState) << "" << true << false;
    QTest::newRow("a window the page's script opens")
        << int(ScriptWindow) << "LinkClicked" << true << false;
    QTest::newRow("a local file shown changed, and the browser reloads it")
        << int(LocalFileChanged) << "Reload" << true << false;
    // The person's own input in the page, but not what the page goes on.
    QTest::newRow("a blank spot clicked after typing, the page's script clicks seconds later, "
                  "tool bar")
        << int(ScriptLinkClickLater) << "LinkClicked" << true << false;
    QTest::newRow("a blank spot clicked after typing, the page's script clicks seconds later, "
                  "floating button")
        << int(ScriptLinkClickLater) << "LinkClicked" << false << false;
    QTest::newRow("a blank spot clicked before typing, the page's script clicks at once, "
                  "tool bar")
        << int(ScriptLinkClickAfterEarlierInput) << "LinkClicked" << true << false;
    QTest::newRow("a blank spot clicked before typing, the page's script clicks at once, "
                  "floating button")
        << int(ScriptLinkClickAfterEarlierInput) << "LinkClicked" << false << false;
}

// The person types an address in the bar and, without entering it, goes
// elsewhere in the tab by another road: in the page (a link, a form, a list,
// by mouse, touch or keys) or by the browser's controls. The edit ends and
// the bar shows where the tab went. Where the page goes by itself (a
// script, a refresh, a redirect, also seconds after the person's click in
// it), the typed text stays. A tab shown again while its bar holds typed
// text has the keys there, with the caret where it was.
void AddressBarTest::typedTextGivesWayToThePersonsNavigation()
{
    QFETCH(int, away);
    QFETCH(QString, types);
    QFETCH(bool, toolBar);
    QFETCH(bool, givesWay);
    Kv::Settings().setValue(QStringLiteral("Settings/useTopToolBar"), toolBar);
    Kv::Application::instance()->loadSettings();
    const auto floatingAgain = qScopeGuard([] {
        Kv::Settings().remove(QStringLiteral("Settings/useTopToolBar"));
        Kv::Application::instance()->loadSettings();
    });
    const QString row = QString::number(++m_row);
    const auto path = [&row](const char *name) -> QString { return QLatin1String(name) + row; };
    const QString start = path("/start");
    const QString other = path("/other");
    HttpServer::Response page;
    page.body = QStringLiteral(
        "<html><head><style>body { margin: 0; height: 3000px }"
        " #link, #to-redirect, #to-part { position: absolute; display: block; top: 0;"
        " height: 100px } #link { left: 0; width: 300px } #to-part { left: 320px; width: 150px }"
        " #to-redirect { left: 480px; width: 150px }"
        " #field, #send, #list, #back, #open { position: absolute; height: 30px }"
        " #field { left: 0; top: 120px; width: 200px } #send { left: 220px; top: 120px;"
        " width: 100px } #list { left: 0; top: 170px; width: 200px } #back { left: 340px;"
        " top: 170px; width: 100px } #open { left: 460px; top: 170px; width: 100px }"
        " #part { position: absolute; top: 2000px }</style><script>window.clicks = 0;"
        " addEventListener('click', function() { ++clicks; }, true);</script></head><body>"
        "<a id=link href='%1'>linked</a><a id=to-part href='#part'>part</a>"
        "<a id=to-redirect href='%2'>redirect</a>"
        "<form id=form action='%3'><input id=field name=q value=x><button id=send>Send</button>"
        "</form><select id=list onchange=\"location.href = '%4'\"><option>a</option>"
        "<option>b</option><option>c</option></select>"
        "<button id=back onclick='history.back()'>Back</button>"
        "<button id=open onclick=\"window.open('%5')\">Open</button>"
        "<div id=part>part</div></body></html>")
                    .arg(path("/linked"), path("/redirect"), path("/formed"), path("/chosen"),
                        path("/opened"))
                    .toLatin1();
    // Back, Forward and Reload ask the server again.
    page.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("no-store")));
    m_server.setRoute(start.toLatin1(), page);
    HttpServer::Response otherPage;
    otherPage.body = "<html><body>other</body></html>";
    otherPage.headers = page.headers;
    m_server.setRoute(other.toLatin1(), otherPage);
    HttpServer::Response redirect;
    redirect.status = 302;
    redirect.headers.append(qMakePair(QByteArray("Location"), path("/redirected").toLatin1()));
    m_server.setRoute(path("/redirect").toLatin1(), redirect);
    Kv::TabbedWebView *view = tab()->webView();
    bar()->showUrl(view->url());
    const auto press = [this](const char *name) {
        auto *button = tabWidget()->findChild<QAbstractButton *>(QLatin1String(name));
        QVERIFY(button);
        QVERIFY(waitFor([button] { return button->isVisible() && button->isEnabled(); }));
        QTest::mouseClick(button, Qt::LeftButton);
    };
    // Windows a script opens without a click are the person's to allow.
    if (away == ScriptWindow) {
        Kv::Settings().setValue(QStringLiteral("Web-Settings/allowJavaScriptOpenWindow"), true);
        Kv::Application::instance()->loadSettings();
    }
    const auto scriptWindowsAgain = qScopeGuard([away] {
        if (away == ScriptWindow) {
            Kv::Settings().remove(QStringLiteral("Web-Settings/allowJavaScriptOpenWindow"));
            Kv::Application::instance()->loadSettings();
        }
    });
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("page.html"));
    const auto writeFile = [&file](const QByteArray &body) {
        QFile page(file);
        QVERIFY(page.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(page.write(body), qint64(body.size()));
    };
    // The tab leaves the file before it goes, or the browser would reload it
    // in the midst of the next row.
    const auto leaveFile = qScopeGuard([&] {
        if (away == LocalFileChanged)
            loadAndWait(view, QUrl(QStringLiteral("about:blank")));
    });

    QUrl target = m_server.url(path("/linked"));
    switch (Away(away)) {
    case BackButton:
    case PageBackButton:
    case ScriptHistoryBack:
        QVERIFY(loadAndWait(view, m_server.url(other)));
        QVERIFY(loadAndWait(view, m_server.url(start)));
        target = m_server.url(other);
        break;
    case ForwardButton: {
        QVERIFY(loadAndWait(view, m_server.url(start)));
        QVERIFY(loadAndWait(view, m_server.url(other)));
        QSignalSpy back(view, &QWebEngineView::loadFinished);
        view->history()->back();
        QVERIFY(waitForSignalCount(back, 1, 20000));
        QTRY_COMPARE_WITH_TIMEOUT(view->url(), m_server.url(start), 10000);
        target = m_server.url(other);
        break;
    }
    case LocalFileChanged:
        writeFile("<html><body>before</body></html>");
        target = QUrl::fromLocalFile(file);
        QVERIFY(loadAndWait(view, target));
        break;
    default:
        QVERIFY(loadAndWait(view, m_server.url(start)));
        break;
    }
    switch (Away(away)) {
    case HomeButton:
        target = m_server.url(other);
        tabWidget()->setHomeUrl(target.toString());
        break;
    case WindowAddress:
    case TabAddress:
        target = m_server.url(other);
        break;
    case ReloadButton:
    case ScriptReload:
    case WindowFromPage:
    case ScriptWindow:
        target = m_server.url(start);
        break;
    case FormButton:
    case FormFieldEnter:
    case FormFieldEnterOnBusyPage:
    case ScriptFormSubmit:
        target = m_server.url(path("/formed") + QStringLiteral("?q=x"));
        break;
    case ListChoiceByKeys:
    case ListChoiceByMouse:
    case ClosedListStepped:
        target = m_server.url(path("/chosen"));
        break;
    case RedirectingLink:
    case ScriptToRedirect:
        target = m_server.url(path("/redirected"));
        break;
    case PartLink:
        target = m_server.url(start + QStringLiteral("#part"));
        break;
    case ScriptPushState:
        target = m_server.url(path("/pushed"));
        break;
    case ScriptMetaRefresh:
        target = m_server.url(path("/refreshed"));
        break;
    default:
        break;
    }
    QVERIFY(waitFor([&] { return view->inputWidget() != view; }));
    QVERIFY(waitFor([&] { return bar()->isVisible(); }));
    QWidget *content = view->inputWidget();
    const QPoint blankSpot(700, 400);

    if (away == ScriptLinkClickAfterEarlierInput)
        QTest::mouseClick(content, Qt::LeftButton, {}, blankSpot);

    // The bar clicked (which selects its text) and an address typed over it.
    QTest::mouseClick(bar(), Qt::LeftButton);
    QVERIFY(waitFor([this] { return bar()->hasFocus(); }));
    // A bar that had the keys already keeps its caret at a click.
    bar()->selectAll();
    const QString typed = m_server.url(QStringLiteral("/typed") + row).toString().mid(7);
    typeAsAPerson(typed);
    QCOMPARE(bar()->text(), typed);
    closeSuggestions();

    if (away == PageLinkAfterOtherTab || away == PageLinkAfterOtherTabByKeys) {
        // The caret left inside the text; another tab shown, then this one.
        QTest::keyClick(bar(), Qt::Key_Left);
        QTest::keyClick(bar(), Qt::Key_Left);
        const int caret = bar()->cursorPosition();
        Kv::WebTab *edited = tab();
        const int index = tabWidget()->addView(Kv::LoadRequest(QUrl(QStringLiteral("about:blank"))),
            Kv::Application::SelectTab, false, false);
        const auto closeOther = qScopeGuard([&] { tabWidget()->closeTab(index); });
        QVERIFY(waitFor([&] { return tab() != edited; }));
        QVERIFY(waitFor([&] { return !edited->addressBar()->hasFocus(); }));
        if (away == PageLinkAfterOtherTabByKeys) {
            // Back to the tab by the keys that step through the tabs: the
            // bar hidden with its tab hands the keys to its page for the
            // moment, which is no choice of the person's.
            QVERIFY(waitFor([] { return QApplication::focusWidget(); }));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab,
                Qt::ControlModifier | Qt::ShiftModifier);
        } else {
            // Back to the tab by a click on it in the strip.
            Kv::MainTabBar *strip = tabWidget()->tabBar();
            const QPoint onTab = strip->tabRect(edited->tabIndex()).center();
            QWidget *under = strip->childAt(onTab);
            if (!under)
                under = strip;
            QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(strip, onTab));
        }
        QVERIFY(waitFor([&] { return tab() == edited; }));
        QVERIFY2(waitFor([&] { return edited->addressBar()->hasFocus(); }),
            qPrintable(QStringLiteral("the keys are to be in the bar of the tab shown again, "
                                      "but are in %1")
                           .arg(QLatin1String(QApplication::focusWidget()
                                   ? QApplication::focusWidget()->metaObject()->className()
                                   : "no widget"))));
        QCOMPARE(bar()->text(), typed);
        QCOMPARE(bar()->cursorPosition(), caret);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
        QCOMPARE(bar()->text(), QString(typed).insert(caret, QLatin1Char('x')));
    }
    const QString edit = bar()->text();
    // A window the page opens may become the current tab.
    Kv::AddressBar *const typedIn = bar();

    // The types of the navigations the page is asked about, and of the
    // first one of a window it opens.
    QStringList asked;
    const auto record
        = [&asked](const QUrl &, QWebEnginePage::NavigationType type, bool isMainFrame) {
              static const char *const names[] = { "LinkClicked", "Typed", "FormSubmitted",
                  "BackForward", "Reload", "Other", "Redirect" };
              const QString name = QLatin1String(names[type]);
              if (isMainFrame && (asked.isEmpty() || asked.last() != name))
                  asked << name;
          };
    QObject watch;
    connect(view->page(), &Kv::WebPage::navigationRequestAccepted, &watch, record);
    // The window a page opens is a tab whose view gets the page of it.
    QPointer<Kv::WebTab> opened;
    connect(tabWidget(), &Kv::TabWidget::tabInserted, &watch, [&](int index) {
        opened = tabWidget()->webTab(index);
        if (opened) {
            connect(
                opened->webView(), &Kv::WebView::pageChanged, &watch, [&](Kv::WebPage *openedPage) {
                    connect(openedPage, &Kv::WebPage::navigationRequestAccepted, &watch, record);
                });
        }
    });
    const auto closeOpened = qScopeGuard([&] {
        if (opened)
            tabWidget()->closeTab(opened->tabIndex());
    });

    QSignalSpy loads(view, &QWebEngineView::loadFinished);
    const QByteArray targetPath
        = target.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    const int askedFor = requestCount(targetPath);
    // A click that comes before the page can take it is clicked again.
    const auto clickUntilAsked = [&](const QPoint &at) {
        QVERIFY(waitFor([&] {
            if (requestCount(targetPath) > askedFor)
                return true;
            QTest::mouseClick(content, Qt::LeftButton, {}, at);
            return waitFor([&] { return requestCount(targetPath) > askedFor; }, 1000);
        }));
    };
    const auto runLater = [view](const QString &script, int ms = 0) {
        evaluate(view, QStringLiteral("setTimeout(function() { %1; }, %2)").arg(script).arg(ms));
    };
    // A click on a blank spot of the page, which the page has handled on
    // return. The engine gives the page its input on one road and the
    // test's scripts on another, so a script given after the click may run
    // before the page has the click: what the script does then comes first,
    // and the click's press, taking the page's focus to its body, after it.
    const auto clickBlankSpot = [&]() -> QString {
        const int before = evaluate(view, QStringLiteral("clicks")).toInt();
        QTest::mouseClick(content, Qt::LeftButton, {}, blankSpot);
        if (waitFor([&] { return evaluate(view, QStringLiteral("clicks")).toInt() > before; }))
            return QString();
        return QStringLiteral("the page never had the click on its blank spot");
    };
    // The person gives the page the keys with a click; the page has one of
    // its elements focused.
    const auto focusInPage = [&](const QString &id) -> QString {
        const QString unclicked = clickBlankSpot();
        if (!unclicked.isEmpty())
            return unclicked;
        const QString script
            = QStringLiteral("document.getElementById('%1').focus(); document.hasFocus()"
                             " && document.activeElement.id == '%1'")
                  .arg(id);
        if (waitFor([&] { return evaluate(view, script).toBool(); }))
            return QString();
        return QStringLiteral("the page's element %1 never had the keys").arg(id);
    };
    const auto listPopup = [&] {
        QTest::mouseClick(content, Qt::LeftButton, {}, QPoint(100, 185));
        QWidget *popup = nullptr;
        waitFor([&] {
            popup = QApplication::activePopupWidget();
            return popup && popup->isVisible();
        });
        return popup;
    };
    switch (Away(away)) {
    case PageLink:
    case PageLinkAfterOtherTab:
    case PageLinkAfterOtherTabByKeys:
        clickUntilAsked(QPoint(20, 20));
        break;
    case PageLinkTapped: {
        static QTouchDevice *const touch = QTest::createTouchDevice();
        QTest::touchEvent(content, touch).press(0, QPoint(20, 20), content);
        QTest::touchEvent(content, touch).release(0, QPoint(20, 20), content);
        break;
    }
    case FocusedLinkEnter:
        if (const QString unfocused = focusInPage(QStringLiteral("link")); !unfocused.isEmpty())
            QFAIL(qPrintable(unfocused));
        QTest::keyClick(content, Qt::Key_Return);
        break;
    case RedirectingLink:
        clickUntilAsked(QPoint(550, 20));
        break;
    case PartLink:
        QTest::mouseClick(content, Qt::LeftButton, {}, QPoint(400, 20));
        break;
    case FormButton:
        clickUntilAsked(QPoint(270, 135));
        break;
    case FormFieldEnter:
        QTest::mouseClick(content, Qt::LeftButton, {}, QPoint(20, 135));
        QTest::keyClick(content, Qt::Key_Return);
        break;
    case FormFieldEnterOnBusyPage: {
        QTest::mouseClick(content, Qt::LeftButton, {}, QPoint(20, 135));
        // The page waits for the server's answer and handles nothing else.
        const QByteArray busy = path("/busy").toLatin1();
        m_server.hold(busy);
        runLater(QStringLiteral("var request = new XMLHttpRequest(); request.open('GET', '%1',"
                                " false); request.send()")
                     .arg(QLatin1String(busy)));
        QVERIFY(m_server.waitForRequest(busy));
        QTest::keyClick(content, Qt::Key_Return);
        // Busy for longer than a navigation may follow the input it handled.
        QTest::qWait(2000);
        m_server.release(busy);
        break;
    }
    case ListChoiceByKeys: {
        QWidget *popup = listPopup();
        QVERIFY(popup);
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Return);
        break;
    }
    case ListChoiceByMouse: {
        QWidget *popup = listPopup();
        QVERIFY(popup);
        QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(10, popup->height() - 5));
        break;
    }
    case ClosedListStepped:
        if (const QString unfocused = focusInPage(QStringLiteral("list")); !unfocused.isEmpty())
            QFAIL(qPrintable(unfocused));
        QTest::keyClick(content, Qt::Key_Down);
        break;
    case PageBackButton:
        clickUntilAsked(QPoint(390, 185));
        break;
    case WindowFromPage:
        QTest::mouseClick(content, Qt::LeftButton, {}, QPoint(510, 185));
        break;
    case BackButton:
        press("navigation-button-back");
        break;
    case ForwardButton:
        press("navigation-button-forward");
        break;
    case HomeButton:
        press("navigation-button-home");
        break;
    case ReloadButton: {
        auto *reload
            = bar()->findChild<QAbstractButton *>(QStringLiteral("addressbar-button-reload"));
        QVERIFY(reload);
        QTest::mouseClick(reload, Qt::LeftButton);
        break;
    }
    case WindowAddress:
        Kv::Application::instance()->getWindow()->loadUrl(target);
        break;
    case TabAddress:
        tab()->load(Kv::LoadRequest(target));
        break;
    case ScriptLocation:
        runLater(QStringLiteral("location.href = '%1'").arg(path("/linked")));
        break;
    case ScriptLinkClick:
    case ScriptLinkClickAfterEarlierInput:
        runLater(QStringLiteral("document.getElementById('link').click()"));
        break;
    case ScriptLinkClickLater:
        // Seconds after the page handled the person's click, well beyond
        // any answer to it.
        if (const QString unclicked = clickBlankSpot(); !unclicked.isEmpty())
            QFAIL(qPrintable(unclicked));
        runLater(QStringLiteral("document.getElementById('link').click()"), 3000);
        break;
    case ScriptFormSubmit:
        runLater(QStringLiteral("document.getElementById('form').submit()"));
        break;
    case ScriptHistoryBack:
        runLater(QStringLiteral("history.back()"));
        break;
    case ScriptReload:
        runLater(QStringLiteral("location.reload()"));
        break;
    case ScriptMetaRefresh:
        runLater(QStringLiteral("var refresh = document.createElement('meta');"
                                " refresh.httpEquiv = 'refresh'; refresh.content = '0;url=%1';"
                                " document.head.appendChild(refresh)")
                     .arg(path("/refreshed")));
        break;
    case ScriptToRedirect:
        runLater(QStringLiteral("location.href = '%1'").arg(path("/redirect")));
        break;
    case ScriptPushState:
        runLater(QStringLiteral("history.pushState(null, '', '%1')").arg(path("/pushed")));
        break;
    case ScriptWindow:
        runLater(QStringLiteral("window.open('%1')").arg(path("/opened")));
        break;
    case LocalFileChanged:
        writeFile("<html><body>after</body></html>");
        break;
    }

    if (away == WindowFromPage || away == ScriptWindow) {
        QVERIFY(waitFor(
            [&] { return opened && opened->webView()->url().path() == path("/opened"); }, 20000));
        QCOMPARE(view->url(), target);
    } else if (types.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(view->url(), target, 10000);
    } else {
        QVERIFY(waitForSignalCount(loads, 1, 20000));
        QTRY_COMPARE_WITH_TIMEOUT(view->url(), target, 10000);
        QVERIFY(waitFor([&] { return !view->isLoading(); }));
    }
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(asked.join(QLatin1Char(' ')), types);

    if (givesWay) {
        QVERIFY2(typedIn->text() == target.toString(),
            qPrintable(QStringLiteral("the tab shows %1, and its bar \"%2\"")
                           .arg(target.toString(), typedIn->text())));
    } else {
        QVERIFY2(typedIn->text() == edit,
            qPrintable(QStringLiteral("the bar is to keep the typed \"%1\", but shows \"%2\"")
                           .arg(edit, typedIn->text())));
    }
}

KV_APP_TEST_MAIN_WITH(AddressBarTest, TestApplication::MapHostsToLoopback)

#include "tst_addressbar.moc"
