#include "addressbar/addressbar.h"
#include "app/settings.h"
#include "web/html5permissionsnotification.h"
#include "web/tabbedwebview.h"
#include "web/webinspector.h"
#include "web/webpage.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/tabwidget.h"

#include "httpserver.h"
#include "webtestapp.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSplitter>
#include <QTabBar>
#include <QToolBar>
#include <QWebEngineHistory>

#include <memory>
#include <optional>

// The tab: lazy restore, unloading, hosted application widgets, the tab
// tree, pinning, muting and its panes.
class WebTabTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void recordOfALiveTab();
    void recordOfATabBeforeItsLoadStarts();
    void lazyRestoreLoadsOnActivation();
    void restoredPageOnItsWayKeepsItsRecord_data();
    void restoredPageOnItsWayKeepsItsRecord();
    void restoreWithoutLazyLoading_data();
    void restoreWithoutLazyLoading();
    void restoredEmptyPageIsNamed_data();
    void restoredEmptyPageIsNamed();
    void loadIntoAWaitingTab();
    void waitingTabShowsItsAddressBarWhenSelected();
    void waitingTabMakesItsColumnWhenNeeded();
    void unloadKeepsTheRecord();
    void unloadWhileThePageLoads();
    void hostedApplication();
    void closingTheHostedWidgetClosesTheTab();

    void addingChildren();
    void leavingTheTreeHandsChildrenOn();
    void pinnedTabsStayOutOfTheTree();
    void deletedTabLeavesTheTree();
    void pinning();

    void titles();
    void inspector();
    void inspectorOpensUsable();
    void notifications();
    void barsAreaFitsItsBars_data();
    void barsAreaFitsItsBars();
    void muting();

private:
    Kv::TabWidget *tabs() const { return Kv::Application::instance()->getWindow()->tabWidget(); }
    Kv::WebTab *addTab(const QUrl &url = QUrl(), bool select = false)
    {
        Kv::Application::NewTabTypeFlags flags
            = Kv::Application::KeepEmptyUrl | Kv::Application::AppendAtEnd;
        flags |= select ? Kv::Application::SelectTab : Kv::Application::BackgroundTab;
        return tabs()->webTab(tabs()->addView(Kv::LoadRequest(url), flags));
    }
    // A record of a tab that went /first, then `second`, at zoom index 11 (130 per cent).
    Kv::WebTab::SavedTab twoPageRecord(const QString &second = QStringLiteral("/second"));
    int requestsFor(const QByteArray &path) const
    {
        int count = 0;
        const auto requests = m_server.requests();
        for (const HttpServer::Request &request : requests)
            count += request.path == path;
        return count;
    }

    HttpServer m_server;
};

void WebTabTest::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.setRoute("/titled", "<html><head><title>Titled</title></head><body>t</body></html>");
    QVERIFY(waitFor(
        [this] { return Kv::Application::instance()->getWindow() && tabs()->count() == 1; }));
    Kv::Application::instance()->getWindow()->resize(900, 700);

    // The engine's first page of a process also starts the engine's own
    // processes, which on a busy machine takes longer than a test gives one
    // page load. That start is made here, once, bounded only against a hang.
    Kv::WebTab first;
    first.show();
    QVERIFY(loadAndWait(first.webView(), m_server.url(QStringLiteral("/first-page")), 120000));
}

void WebTabTest::cleanup()
{
    // Back to the one tab of the window and the default settings.
    while (tabs()->count() > 1)
        tabs()->closeTab(tabs()->count() - 1);
    Kv::Settings().remove(QStringLiteral("Web-Settings/LoadTabsOnActivation"));
    Kv::WebTab::setAddChildBehavior(Kv::WebTab::AddChildAtEnd);
    QTest::qWait(50);
}

Kv::WebTab::SavedTab WebTabTest::twoPageRecord(const QString &second)
{
    Kv::WebTab source;
    source.show();
    loadAndWait(source.webView(), m_server.url(QStringLiteral("/first")));
    loadAndWait(source.webView(), m_server.url(second));
    source.setZoomLevel(11);
    return Kv::WebTab::SavedTab(&source);
}

void WebTabTest::recordOfALiveTab()
{
    Kv::WebTab *parent = addTab();
    Kv::WebTab *first = addTab();
    Kv::WebTab *second = addTab();
    parent->addChildTab(second);
    parent->addChildTab(first);
    parent->setSessionData(QStringLiteral("plugin"), 5);
    QVERIFY(loadAndWait(parent->webView(), m_server.url(QStringLiteral("/titled"))));

    const Kv::WebTab::SavedTab record(parent);
    QCOMPARE(record.title, QStringLiteral("Titled"));
    QCOMPARE(record.url, m_server.url(QStringLiteral("/titled")));
    QVERIFY(!record.history.isEmpty());
    QCOMPARE(record.parentTab, -1);
    QCOMPARE(record.childTabs, (QVector<int> { second->tabIndex(), first->tabIndex() }));
    QCOMPARE(record.sessionData.value(QStringLiteral("plugin")).toInt(), 5);
    QCOMPARE(Kv::WebTab::SavedTab(first).parentTab, parent->tabIndex());
}

void WebTabTest::recordOfATabBeforeItsLoadStarts()
{
    // A tab just opened for an address (as another start hands one over)
    // whose load the engine has not begun: a session saved now must hold
    // the address, or the tab comes back empty.
    for (bool select : { true, false }) {
        const QUrl url = m_server.url(QStringLiteral("/titled"));
        Kv::WebTab *tab = addTab(url, select);
        QCOMPARE(Kv::WebTab::SavedTab(tab).url, url);
        QVERIFY(Kv::WebTab::SavedTab(tab).isValide());
    }
}

void WebTabTest::lazyRestoreLoadsOnActivation()
{
    const Kv::WebTab::SavedTab record = twoPageRecord();
    QCOMPARE(record.zoomLevel, 11);
    const int before = requestsFor("/second");

    Kv::WebTab *tab = addTab();
    const int index = tab->tabIndex();
    const QColor colour = tabs()->tabBar()->tabTextColor(index);
    QSignalSpy restored(tab, &Kv::WebTab::restoredChanged);
    tab->restoreTab(record);

    // Shown from the record, greyed, and not loaded.
    QCOMPARE(restored.size(), 1);
    QCOMPARE(restored.first().value(0).toBool(), false);
    QVERIFY(!tab->isRestored());
    QCOMPARE(tab->title(), QStringLiteral("/second"));
    QCOMPARE(tab->url(), record.url);
    QCOMPARE(tab->zoomLevel(), 11);
    QCOMPARE(tabs()->tabText(index), QStringLiteral("/second"));
    QCOMPARE(tabs()->tabBar()->tabTextColor(index), QColor(Qt::gray));
    QTest::qWait(300);
    QCOMPARE(requestsFor("/second"), before);

    // A waiting tab hands its record on unchanged.
    const Kv::WebTab::SavedTab again(tab);
    QCOMPARE(again.url, record.url);
    QCOMPARE(again.history, record.history);
    QCOMPARE(again.zoomLevel, 11);

    // Activation loads the page with its history and zoom, with one
    // navigation.
    QSignalSpy started(tab->webView(), &QWebEngineView::loadStarted);
    tabs()->setCurrentIndex(index);
    QVERIFY(waitFor([tab] {
        return tab->isRestored() && tab->webView()->url().path() == QLatin1String("/second");
    }));
    QVERIFY(waitForSignalCount(restored, 2));
    QCOMPARE(restored.last().value(0).toBool(), true);
    QCOMPARE(tab->history()->count(), 2);
    QVERIFY(tab->history()->canGoBack());
    QCOMPARE(tab->webView()->zoomFactor(), 1.3);
    QCOMPARE(tabs()->tabBar()->tabTextColor(index), colour);
    QTest::qWait(300);
    QCOMPARE(started.size(), 1);

    tab->tabActivated();
    QTest::qWait(200);
    QCOMPARE(started.size(), 1);
}

void WebTabTest::waitingTabShowsItsAddressBarWhenSelected()
{
    // The bar of a tab waiting for its page is made late: once selected,
    // the tab must show a bar with the record's address on screen, and
    // keep it when its page has loaded.
    const Kv::WebTab::SavedTab record = twoPageRecord();
    Kv::WebTab *tab = addTab();
    tab->restoreTab(record);
    tabs()->setCurrentIndex(tab->tabIndex());
    // Found on screen, not through the tab, which would make the bar.
    const auto shownBar = [this] {
        const auto bars = tabs()->window()->findChildren<Kv::AddressBar *>();
        QStringList texts;
        for (Kv::AddressBar *bar : bars) {
            if (bar->isVisible())
                texts << bar->text();
        }
        return texts;
    };
    QVERIFY(waitFor([&] { return shownBar() == QStringList { record.url.toString() }; }));
    QVERIFY(waitFor([tab] { return tab->isRestored() && !tab->isLoading(); }));
    QCOMPARE(shownBar(), QStringList { record.url.toString() });
}

void WebTabTest::waitingTabMakesItsColumnWhenNeeded()
{
    // A tab waiting for its page has no column (splitter, layouts) until it
    // is shown; then it is laid out as a tab that was never waiting. A tab
    // that loads in the background has its column from the load on.
    const Kv::WebTab::SavedTab record = twoPageRecord();
    Kv::WebTab *loaded = addTab(m_server.url(QStringLiteral("/titled")));
    Kv::WebTab *waiting = addTab();
    waiting->restoreTab(record);
    const auto column = [](Kv::WebTab *tab) {
        return tab->findChild<QSplitter *>(QStringLiteral("webtab-container"));
    };
    QVERIFY(waitFor([&] { return column(loaded) != nullptr; }));
    QCOMPARE(column(waiting), nullptr);
    QCOMPARE(waiting->webView()->parentWidget(), waiting);

    // A tool bar asked for before the tab is shown goes into the column.
    auto *toolBar = new QToolBar(waiting);
    waiting->addToolBar(toolBar);
    QVERIFY(column(waiting));

    tabs()->setCurrentIndex(loaded->tabIndex());
    QVERIFY(waitFor([loaded] { return loaded->webView()->isVisible(); }));
    const QSize viewSize = loaded->webView()->size();
    waiting->removeToolBar(toolBar);
    delete toolBar;
    tabs()->setCurrentIndex(waiting->tabIndex());
    QVERIFY(waitFor([waiting] { return waiting->webView()->isVisible(); }));
    QCOMPARE(waiting->webView()->parentWidget()->parentWidget(), column(waiting));
    QVERIFY(waitFor([&] { return waiting->webView()->size() == viewSize; }));
    QVERIFY(waitFor([waiting] {
        return waiting->isRestored()
            && waiting->webView()->url().path() == QLatin1String("/second");
    }));
    QCOMPARE(waiting->webView()->size(), viewSize);

    // A tab shown on its own, as a window, is laid out the same way.
    Kv::WebTab alone;
    alone.resize(400, 300);
    alone.show();
    QVERIFY(QTest::qWaitForWindowExposed(&alone));
    QVERIFY(column(&alone));
    QVERIFY(alone.webView()->isVisible());
    QVERIFY(waitFor([&] { return alone.webView()->height() > 200; }));
}

void WebTabTest::restoredPageOnItsWayKeepsItsRecord_data()
{
    QTest::addColumn<bool>("pinned");
    QTest::newRow("waiting tab, activated") << false;
    // A pinned tab asks for its page a second after its restore.
    QTest::newRow("pinned tab") << true;
}

void WebTabTest::restoredPageOnItsWayKeepsItsRecord()
{
    // A restored page that is slow to come: until it does, the tab goes on
    // naming it as its record did, on the strip and in a session saved
    // meanwhile.
    QFETCH(bool, pinned);
    HttpServer::Response slow;
    slow.body = "<html><head><title>Slow page</title></head><body>s</body></html>";
    slow.headers.append({ QByteArray("Cache-Control"), QByteArray("no-store") });
    m_server.setRoute("/slow", slow);
    Kv::WebTab::SavedTab record = twoPageRecord(QStringLiteral("/slow"));
    record.isPinned = pinned;
    QCOMPARE(record.title, QStringLiteral("Slow page"));

    Kv::WebTab *tab = addTab();
    m_server.hold("/slow");
    const auto release = qScopeGuard([this] { m_server.release("/slow"); });
    const int before = requestsFor("/slow");
    tab->restoreTab(record);
    const auto keepsRecord = [&] {
        QCOMPARE(tab->url(), record.url);
        QCOMPARE(tab->title(), record.title);
        const Kv::WebTab::SavedTab saved(tab);
        QCOMPARE(saved.url, record.url);
        QCOMPARE(saved.title, record.title);
        QCOMPARE(saved.zoomLevel, 11);
        // Until the view has the history, the record's stands for it.
        if (tab->history()->count() == 0)
            QCOMPARE(saved.history, record.history);
        else
            QCOMPARE(tab->history()->count(), 2);
    };
    if (pinned) {
        keepsRecord();
        if (QTest::currentTestFailed())
            return;
    } else {
        tabs()->setCurrentIndex(tab->tabIndex());
    }
    QVERIFY(waitFor([&] { return requestsFor("/slow") > before; }));
    QVERIFY(tab->isRestored());
    QTest::qWait(200);
    keepsRecord();
    if (QTest::currentTestFailed())
        return;

    // Once it comes, the page names itself.
    m_server.release("/slow");
    QVERIFY(
        waitFor([tab] { return !tab->isLoading() && tab->webView()->url().path() == "/slow"; }));
    QCOMPARE(tab->title(), QStringLiteral("Slow page"));
    QCOMPARE(tab->url(), record.url);
    QCOMPARE(tab->history()->count(), 2);
}

void WebTabTest::restoreWithoutLazyLoading_data()
{
    QTest::addColumn<bool>("lazySetting");
    QTest::addColumn<bool>("pinned");
    QTest::newRow("setting off") << false << false;
    QTest::newRow("pinned tab") << true << true;
}

void WebTabTest::restoreWithoutLazyLoading()
{
    QFETCH(bool, lazySetting);
    QFETCH(bool, pinned);
    Kv::Settings().setValue(QStringLiteral("Web-Settings/LoadTabsOnActivation"), lazySetting);
    Kv::WebTab::SavedTab record = twoPageRecord();
    record.isPinned = pinned;
    const int before = requestsFor("/second");

    Kv::WebTab *tab = addTab();
    tab->restoreTab(record);
    QCOMPARE(tab->isPinned(), pinned);
    QVERIFY(tab->isRestored());
    QTest::qWait(500);
    QCOMPARE(requestsFor("/second"), before);
    QVERIFY(waitFor([tab] { return tab->webView()->url().path() == QLatin1String("/second"); }));
    QCOMPARE(tab->history()->count(), 2);
}

void WebTabTest::restoredEmptyPageIsNamed_data()
{
    QTest::addColumn<bool>("withHistory");
    QTest::addColumn<bool>("lazy");
    QTest::newRow("address only, on activation") << false << true;
    QTest::newRow("address only, at once") << false << false;
    QTest::newRow("with history, on activation") << true << true;
    QTest::newRow("with history, at once") << true << false;
}

// A restored empty page names no title of its own: once it has loaded, the
// strip names it as the view does, instead of saying it is still loading.
void WebTabTest::restoredEmptyPageIsNamed()
{
    QFETCH(bool, withHistory);
    QFETCH(bool, lazy);
    Kv::Settings().setValue(QStringLiteral("Web-Settings/LoadTabsOnActivation"), lazy);

    Kv::WebTab::SavedTab record;
    record.url = QUrl(QStringLiteral("about:blank"));
    record.title = QStringLiteral("about:blank");
    if (withHistory) {
        Kv::WebTab source;
        QVERIFY(loadAndWait(source.webView(), record.url));
        record = Kv::WebTab::SavedTab(&source);
        QVERIFY(!record.history.isEmpty());
    }

    Kv::WebTab *tab = addTab();
    QSignalSpy finished(tab->webView(), &QWebEngineView::loadFinished);
    tab->restoreTab(record);
    tabs()->setCurrentIndex(tab->tabIndex());
    QVERIFY(waitForSignalCount(finished, 1, 20000));
    QVERIFY(tab->isRestored());
    QCOMPARE(tabs()->tabText(tab->tabIndex()), tab->webView()->title());
    QCOMPARE(tabs()->tabText(tab->tabIndex()), QStringLiteral("Empty page"));
}

void WebTabTest::loadIntoAWaitingTab()
{
    const Kv::WebTab::SavedTab record = twoPageRecord();
    Kv::WebTab *tab = addTab();
    tab->restoreTab(record);

    // The page and its history come back first, then the request loads.
    tab->load(Kv::LoadRequest(m_server.url(QStringLiteral("/later"))));
    QVERIFY(
        waitFor([tab] { return tab->webView()->url().path() == QLatin1String("/later"); }, 20000));
    QVERIFY(tab->isRestored());
    QVERIFY(waitFor([tab] { return tab->history()->count() == 3; }));
    QCOMPARE(tab->history()->backItem().url().path(), QStringLiteral("/second"));
}

void WebTabTest::unloadKeepsTheRecord()
{
    Kv::WebTab *tab = addTab(m_server.url(QStringLiteral("/unload")));
    QVERIFY(waitFor([tab] { return tab->title() == QLatin1String("/unload"); }, 20000));
    QSignalSpy restored(tab, &Kv::WebTab::restoredChanged);
    Kv::WebPage *old = tab->webView()->page();

    tab->unload();
    QCOMPARE(restored.size(), 1);
    QVERIFY(!tab->isRestored());
    QVERIFY(tab->webView()->page() != old);
    QCOMPARE(tab->url(), m_server.url(QStringLiteral("/unload")));
    QCOMPARE(tab->title(), QStringLiteral("/unload"));
    QCOMPARE(tabs()->tabText(tab->tabIndex()), QStringLiteral("/unload"));
    // The empty page that replaced it is not a load in progress.
    QTest::qWait(200);
    QVERIFY(!tab->isLoading());
    QCOMPARE(tabs()->tabText(tab->tabIndex()), QStringLiteral("/unload"));

    tab->tabActivated();
    QVERIFY(waitFor([tab] {
        return tab->isRestored() && tab->webView()->url().path() == QLatin1String("/unload");
    }));
    QVERIFY(waitFor([tab] { return tab->webView()->title() == QLatin1String("/unload"); }));
}

void WebTabTest::unloadWhileThePageLoads()
{
    // Unloaded as its page is asked for: the page's title never reaches the
    // strip, which shows the title the tab keeps instead of "Loading...".
    Kv::WebTab *tab = addTab();
    QObject context;
    connect(&m_server, &HttpServer::requestReceived, &context, [tab](const QByteArray &path) {
        if (path == "/unloading" && tab->isRestored())
            tab->unload();
    });
    tab->webView()->load(m_server.url(QStringLiteral("/unloading")));
    QVERIFY(waitFor([tab] { return !tab->isRestored(); }, 20000));
    QCOMPARE(tabs()->tabText(tab->tabIndex()), tab->title());
    QTest::qWait(200);
    QCOMPARE(tabs()->tabText(tab->tabIndex()), tab->title());
}

void WebTabTest::hostedApplication()
{
    Kv::WebTab *tab = addTab(m_server.url(QStringLiteral("/behind")), true);
    QVERIFY(waitFor([tab] { return tab->title() == QLatin1String("/behind"); }, 20000));

    auto *widget = new QLabel(QStringLiteral("settings"));
    widget->setWindowTitle(QStringLiteral("Preferences"));
    QPointer<QWidget> guard(widget);
    tab->loadApplication(widget);

    QVERIFY(!tab->isRestored());
    QCOMPARE(tab->title(), QStringLiteral("Preferences"));
    QCOMPARE(tabs()->tabText(tab->tabIndex()), QStringLiteral("Preferences"));
    QCOMPARE(widget->window(), tab->window());
    QVERIFY(!tab->webView()->isVisible());
    QCOMPARE(Kv::WebTab::SavedTab(tab).url, m_server.url(QStringLiteral("/behind")));
    widget->setWindowTitle(QStringLiteral("Preferences 2"));
    QCOMPARE(tabs()->tabText(tab->tabIndex()), QStringLiteral("Preferences 2"));

    // A load brings the view back with the history behind the widget, and
    // the widget goes (without closing the tab).
    const int count = tabs()->count();
    tab->load(Kv::LoadRequest(m_server.url(QStringLiteral("/after"))));
    QVERIFY(guard.isNull());
    QVERIFY(tab->isRestored());
    QVERIFY(tab->webView()->isVisible());
    QVERIFY(
        waitFor([tab] { return tab->webView()->url().path() == QLatin1String("/after"); }, 20000));
    QVERIFY(waitFor([tab] { return tab->history()->count() == 2; }));
    QCOMPARE(tab->history()->backItem().url().path(), QStringLiteral("/behind"));
    QTest::qWait(100);
    QCOMPARE(tabs()->count(), count);

    // A load started on the view itself (as the address bar does) wins too.
    widget = new QLabel(QStringLiteral("again"));
    guard = widget;
    tab->loadApplication(widget);
    tab->webView()->load(m_server.url(QStringLiteral("/typed")));
    QVERIFY(waitFor([&] { return guard.isNull(); }));
    QVERIFY(
        waitFor([tab] { return tab->webView()->url().path() == QLatin1String("/typed"); }, 20000));
    QTest::qWait(500);
    QCOMPARE(tab->webView()->url().path(), QStringLiteral("/typed"));
    QCOMPARE(tab->history()->backItem().url().path(), QStringLiteral("/after"));
}

void WebTabTest::closingTheHostedWidgetClosesTheTab()
{
    Kv::WebTab *tab = addTab();
    QPointer<Kv::WebTab> guard(tab);
    auto *widget = new QWidget;
    tab->loadApplication(widget);
    const int count = tabs()->count();

    // The tab closes once the widget is fully gone, not from inside its
    // destruction.
    delete widget;
    QVERIFY(waitFor([&] { return tabs()->count() == count - 1; }));
    QVERIFY(waitFor([&] { return guard.isNull(); }));
}

void WebTabTest::addingChildren()
{
    Kv::WebTab parent;
    Kv::WebTab a;
    Kv::WebTab b;
    Kv::WebTab c;
    QSignalSpy added(&parent, &Kv::WebTab::childTabAdded);
    QSignalSpy removed(&parent, &Kv::WebTab::childTabRemoved);
    QSignalSpy parentOfA(&a, &Kv::WebTab::parentTabChanged);

    parent.addChildTab(&a);
    parent.addChildTab(&b, -1);
    parent.addChildTab(&c, 7); // out of range: at the end
    QCOMPARE(parent.childTabs(), (QVector<Kv::WebTab *> { &a, &b, &c }));
    QCOMPARE(a.parentTab(), &parent);
    QCOMPARE(parentOfA.size(), 1);

    // Adding a child again moves it.
    parent.addChildTab(&a, 2);
    QCOMPARE(parent.childTabs(), (QVector<Kv::WebTab *> { &b, &c, &a }));
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.last().value(1).toInt(), 0);
    QCOMPARE(added.last().value(1).toInt(), 2);

    Kv::WebTab::setAddChildBehavior(Kv::WebTab::AddChildAtStart);
    c.setParentTab(nullptr);
    parent.addChildTab(&c);
    QCOMPARE(parent.childTabs(), (QVector<Kv::WebTab *> { &c, &b, &a }));

    parent.addChildTab(nullptr);
    QCOMPARE(parent.childTabs().size(), 3);
}

void WebTabTest::leavingTheTreeHandsChildrenOn()
{
    Kv::WebTab top;
    Kv::WebTab left;
    Kv::WebTab middle;
    Kv::WebTab right;
    Kv::WebTab c1;
    Kv::WebTab c2;
    top.addChildTab(&left);
    top.addChildTab(&middle);
    top.addChildTab(&right);
    middle.addChildTab(&c1);
    middle.addChildTab(&c2);

    // The children take the tab's place under its parent, in order.
    middle.removeFromTabTree();
    QCOMPARE(top.childTabs(), (QVector<Kv::WebTab *> { &left, &c1, &c2, &right }));
    QVERIFY(!middle.parentTab());
    QVERIFY(middle.childTabs().isEmpty());
    QCOMPARE(c1.parentTab(), &top);

    // A root's children become roots.
    top.removeFromTabTree();
    QVERIFY(top.childTabs().isEmpty());
    QVERIFY(!left.parentTab());
    QVERIFY(!c2.parentTab());
}

void WebTabTest::pinnedTabsStayOutOfTheTree()
{
    Kv::WebTab top;
    Kv::WebTab middle;
    Kv::WebTab child;
    Kv::WebTab pinned;
    pinned.setPinned(true);
    top.addChildTab(&middle);
    middle.addChildTab(&child);

    top.addChildTab(&pinned);
    pinned.addChildTab(&child);
    pinned.setParentTab(&top);
    QVERIFY(!pinned.parentTab());
    QCOMPARE(child.parentTab(), &middle);

    // Pinning leaves the tree; the children move up.
    QSignalSpy pinnedChanged(&middle, &Kv::WebTab::pinnedChanged);
    middle.setPinned(true);
    QCOMPARE(pinnedChanged.size(), 1);
    QVERIFY(!middle.parentTab());
    QCOMPARE(top.childTabs(), QVector<Kv::WebTab *> { &child });
}

void WebTabTest::deletedTabLeavesTheTree()
{
    Kv::WebTab top;
    Kv::WebTab child;
    auto *middle = new Kv::WebTab;
    top.addChildTab(middle);
    middle->addChildTab(&child);
    delete middle;
    QCOMPARE(top.childTabs(), QVector<Kv::WebTab *> { &child });
    QCOMPARE(child.parentTab(), &top);
}

void WebTabTest::pinning()
{
    addTab();
    Kv::WebTab *tab = addTab();
    tab->webView()->load(m_server.url(QStringLiteral("/titled")));
    QVERIFY(waitFor([tab] { return tab->title() == QLatin1String("Titled"); }, 20000));
    QSignalSpy pinnedChanged(tab, &Kv::WebTab::pinnedChanged);

    tab->togglePinned();
    QVERIFY(tab->isPinned());
    QCOMPARE(pinnedChanged.last().value(0).toBool(), true);
    QCOMPARE(tab->tabIndex(), 0);
    QVERIFY(tabs()->tabText(0).isEmpty());

    tab->togglePinned();
    QVERIFY(!tab->isPinned());
    QCOMPARE(pinnedChanged.last().value(0).toBool(), false);
    QCOMPARE(tab->tabIndex(), 0);
    QCOMPARE(tabs()->tabText(0), QStringLiteral("Titled"));
}

void WebTabTest::titles()
{
    Kv::WebTab *tab = addTab(m_server.url(QStringLiteral("/titled")), true);
    QVERIFY(tab->isCurrentTab());
    QVERIFY(waitFor([tab] { return tab->title() == QLatin1String("Titled"); }, 20000));
    QVERIFY(waitFor([] {
        return Kv::Application::instance()->getWindow()->windowTitle()
            == QLatin1String("Titled - Kelvra");
    }));
    QCOMPARE(tabs()->tabText(tab->tabIndex()), QStringLiteral("Titled"));

    // Tab texts show '&' as it is.
    tab->webView()->page()->runJavaScript(QStringLiteral("document.title = 'Fish & Chips'"));
    QVERIFY(waitFor(
        [&] { return tabs()->tabText(tab->tabIndex()) == QLatin1String("Fish && Chips"); }));
}

void WebTabTest::inspector()
{
    Kv::WebTab *tab = addTab(QUrl(), true);
    tab->showWebInspector();
    QVERIFY(tab->haveInspector());
    auto *pane = tab->findChild<Kv::WebInspector *>();
    QVERIFY(pane);
    QCOMPARE(pane->objectName(), QStringLiteral("web-inspector"));
    QCOMPARE(pane->inspectorView()->page()->inspectedPage(), tab->webView()->page());

    // Toggling closes and deletes it; the close button does the same.
    QPointer<Kv::WebInspector> guard(pane);
    tab->toggleWebInspector();
    QVERIFY(waitFor([&] { return guard.isNull(); }));
    QVERIFY(!tab->haveInspector());

    tab->toggleWebInspector();
    guard = tab->findChild<Kv::WebInspector *>();
    QVERIFY(guard);
    auto *close = guard->findChild<QPushButton *>(QStringLiteral("web-inspector-btn-close"));
    QVERIFY(close);
    close->click();
    QVERIFY(waitFor([&] { return guard.isNull(); }));
}

// The inspector opens half as tall as the tab, its panels over its whole
// width: no mirror of the page in a device frame beside them.
void WebTabTest::inspectorOpensUsable()
{
    Kv::WebTab *tab = addTab(m_server.url(QStringLiteral("/titled")), true);
    tab->window()->resize(1200, 720);
    tab->window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(tab->window()));

    for (int round = 0; round < 2; ++round) {
        tab->showWebInspector();
        QPointer<Kv::WebInspector> pane = tab->findChild<Kv::WebInspector *>();
        QVERIFY(pane);
        QVERIFY(pane->height() >= tab->height() * 2 / 5);

        // The share of the inspector's width its panels take. The answer
        // may come after the wait for it gave up: it goes to a place of its
        // own, not to a frame that is gone by then.
        QWebEnginePage *page = pane->inspectorView()->page();
        auto panelsShare = [page] {
            const auto share = std::make_shared<std::optional<QVariant>>();
            page->runJavaScript(
                QStringLiteral("typeof UI !== 'undefined' && UI.inspectorView"
                               " ? UI.inspectorView.element.getBoundingClientRect().width"
                               "   / window.innerWidth : 0"),
                [share](const QVariant &value) { *share = value; });
            waitFor([&] { return share->has_value(); }, 5000);
            return share->value_or(QVariant()).toDouble();
        };
        QVERIFY2(waitFor([&] { return panelsShare() > 0.9; }, 20000),
            qPrintable(QStringLiteral("round %1: panels take %2 of the width")
                           .arg(round)
                           .arg(panelsShare())));
        tab->toggleWebInspector();
        QVERIFY(waitFor([&] { return pane.isNull(); }));
    }
}

void WebTabTest::notifications()
{
    Kv::WebTab *tab = addTab(QUrl(), true);
    QVERIFY(QTest::qWaitForWindowExposed(tab->window()));
    auto *bar = new QLabel(QStringLiteral("A question"));
    tab->webView()->addNotification(bar);

    QVERIFY(bar->isVisible());
    QVERIFY(tab->isAncestorOf(bar));
    QWidget *area = bar->parentWidget();
    QCOMPARE(area->parentWidget(), tab);
    QCOMPARE(area->pos(), QPoint(0, 0));
    QCOMPARE(area->width(), tab->width());
}

void WebTabTest::barsAreaFitsItsBars_data()
{
    QTest::addColumn<int>("bars");
    QTest::addColumn<int>("answered");
    QTest::addColumn<int>("narrow");
    QTest::newRow("one bar, the window to 450 px and back") << 1 << 0 << 450;
    QTest::newRow("a second bar comes, the window to 350 px and back") << 2 << 0 << 350;
    QTest::newRow("the first of two bars goes, the window to 600 px and back") << 2 << 1 << 600;
}

// The question bars' area covers no more of the page than its bars. The
// window narrowed and widened again before the bars settle lays them out
// at a passing width, where their questions wrap to more lines: once they
// settle at the tab's width again, the area is painted as tall as its bars,
// each bar at its place from the top, and the page shows right below the
// last one.
void WebTabTest::barsAreaFitsItsBars()
{
    QFETCH(int, bars);
    QFETCH(int, answered);
    QFETCH(int, narrow);

    Kv::BrowserWindow *window = Kv::Application::instance()->getWindow();
    const QSize size = window->size();
    const auto restore = qScopeGuard([&] { window->resize(size); });
    Kv::WebTab *tab = addTab(QUrl(), true);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // A long host wraps the question in a narrow tab.
    const QUrl site(
        QStringLiteral("http://meet.examplebank.com.accounts.verification.attacker.test/"));
    const QWebEnginePage::Feature features[]
        = { QWebEnginePage::Notifications, QWebEnginePage::Geolocation };
    std::vector<std::unique_ptr<QWidget>> shown;
    for (int i = 0; i < bars; ++i) {
        shown.emplace_back(
            new Kv::HTML5PermissionsNotification(site, tab->webView()->page(), features[i]));
        tab->webView()->addNotification(shown.back().get());
        QVERIFY(QTest::qWaitForWindowExposed(shown.back().get()));
    }
    for (int i = 0; i < answered; ++i)
        shown.at(i).reset();
    auto *area = tab->findChild<QWidget *>(QStringLiteral("webtab-notifications"));
    QVERIFY(area);

    // Where the area and its bars differ, said; empty when they agree.
    const auto unfitted = [&] {
        QRect extent;
        for (const std::unique_ptr<QWidget> &bar : shown) {
            if (bar)
                extent |= bar->geometry();
        }
        const QImage painted = area->grab().toImage();
        QString said;
        if (extent.top() != 0 || painted.height() != extent.bottom() + 1)
            said = QStringLiteral("the area paints %1 px over the page, its bars lie from %2 to "
                                  "%3 px")
                       .arg(painted.height())
                       .arg(extent.top())
                       .arg(extent.bottom() + 1);
        for (const std::unique_ptr<QWidget> &bar : shown) {
            if (bar && said.isEmpty()
                && painted.copy(bar->geometry())
                    != bar->grab().toImage().convertToFormat(painted.format()))
                said = QStringLiteral("the area does not paint its bar at %1").arg(bar->y());
        }
        const QPoint below = tab->mapFromGlobal(area->mapToGlobal(QPoint(20, extent.bottom() + 2)));
        QWidget *under = tab->childAt(below);
        if (said.isEmpty() && (!under || !tab->webView()->isAncestorOf(under)))
            said = QStringLiteral("right below the last bar lies %1")
                       .arg(under ? QString::fromLatin1(under->metaObject()->className())
                                  : QStringLiteral("nothing"));
        return said;
    };
    QVERIFY2(waitFor([&] { return unfitted().isEmpty(); }), qPrintable(unfitted()));

    // Both before the bars are laid out again.
    window->resize(narrow, window->height());
    window->resize(size.width(), window->height());
    waitFor([&] { return unfitted().isEmpty(); }, 3000);
    QVERIFY2(unfitted().isEmpty(), qPrintable(unfitted()));
}

void WebTabTest::muting()
{
    Kv::WebTab *tab = addTab(QUrl(), true);
    QSignalSpy muted(tab, &Kv::WebTab::mutedChanged);
    tab->setMuted(true);
    QVERIFY(waitForSignalCount(muted, 1));
    QVERIFY(tab->isMuted());
    QCOMPARE(muted.last().value(0).toBool(), true);
    tab->toggleMuted();
    QVERIFY(waitForSignalCount(muted, 2));
    QVERIFY(!tab->isMuted());
}

KV_WEB_TEST_MAIN(WebTabTest)
#include "tst_webtab.moc"
