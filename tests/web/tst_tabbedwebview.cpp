#include "addressbar/addressbar.h"
#include "web/tabbedwebview.h"
#include "web/webinspector.h"
#include "web/webpage.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/tabwidget.h"

#include "httpserver.h"
#include "webtestapp.h"

#include <QFrame>
#include <QMenu>
#include <QMimeData>
#include <QPaintEvent>

// The view of a tab: drop zones, the transparent-background meta tag,
// closing, new tabs, the server address and the context menu.
class TabbedWebViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void dropZones_data();
    void dropZones();
    void everyPointHasOneZone_data();
    void everyPointHasOneZone();
    void tabDragsFromOutsideAreRefused();
    void transparentBackground_data();
    void transparentBackground();
    void repaintsWhenTheBackgroundChanges();
    void closingTheView();
    void closedBeforeTheScriptAnswers();
    void newTabsLoadOnlyTheirRequest();
    void serverAddress();
    void contextMenu();

private:
    Kv::TabWidget *tabs() const { return Kv::Application::instance()->getWindow()->tabWidget(); }
    Kv::WebTab *addTab(bool select = true)
    {
        return tabs()->webTab(tabs()->addView(Kv::LoadRequest(),
            (select ? Kv::Application::SelectTab : Kv::Application::BackgroundTab)
                | Kv::Application::KeepEmptyUrl | Kv::Application::AppendAtEnd));
    }

    HttpServer m_server;
};

void TabbedWebViewTest::initTestCase()
{
    QVERIFY(m_server.listen());
    QVERIFY(waitFor(
        [this] { return Kv::Application::instance()->getWindow() && tabs()->count() == 1; }));
}

void TabbedWebViewTest::cleanup()
{
    while (tabs()->count() > 1)
        tabs()->closeTab(tabs()->count() - 1);
    QTest::qWait(50);
}

void TabbedWebViewTest::dropZones_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<int>("position");
    QTest::addColumn<QRect>("zone");

    const QSize size(100, 90);
    const QRect top(0, 0, 100, 30), bottom(0, 60, 100, 30), left(0, 0, 50, 90),
        right(50, 0, 50, 90);
    QTest::newRow("top") << size << QPoint(50, 0) << 2 << top;
    QTest::newRow("top corner") << size << QPoint(0, 29) << 2 << top;
    QTest::newRow("bottom") << size << QPoint(99, 89) << 3 << bottom;
    QTest::newRow("bottom edge") << size << QPoint(10, 60) << 3 << bottom;
    QTest::newRow("left") << size << QPoint(0, 30) << 0 << left;
    QTest::newRow("left of the middle") << size << QPoint(49, 45) << 0 << left;
    QTest::newRow("right") << size << QPoint(50, 45) << 1 << right;
    QTest::newRow("outside") << size << QPoint(100, 45) << -1 << QRect();
    // The middle column of an odd width belongs to the left half.
    QTest::newRow("odd middle") << QSize(101, 90) << QPoint(50, 45) << 0 << QRect(0, 0, 51, 90);
    QTest::newRow("odd right") << QSize(101, 90) << QPoint(51, 45) << 1 << QRect(51, 0, 50, 90);
}

void TabbedWebViewTest::everyPointHasOneZone_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("even") << QSize(100, 90);
    QTest::newRow("odd width") << QSize(101, 90);
    QTest::newRow("odd height") << QSize(100, 91);
    QTest::newRow("both odd, small") << QSize(7, 5);
    QTest::newRow("one pixel") << QSize(1, 1);
    QTest::newRow("two by two") << QSize(2, 2);
}

// Every point of the view opens a space on some side, and the zone shown
// under the pointer holds the point.
void TabbedWebViewTest::everyPointHasOneZone()
{
    QFETCH(QSize, size);
    for (int x = 0; x < size.width(); ++x) {
        for (int y = 0; y < size.height(); ++y) {
            QRect zone;
            const auto position = Kv::TabbedWebView::dropZone(size, QPoint(x, y), &zone);
            QVERIFY2(position != Kv::TabbedWebView::NoDropZone && zone.contains(QPoint(x, y)),
                qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
        }
    }
}

void TabbedWebViewTest::dropZones()
{
    QFETCH(QSize, size);
    QFETCH(QPoint, pos);
    QFETCH(int, position);
    QFETCH(QRect, zone);

    QRect found;
    QCOMPARE(int(Kv::TabbedWebView::dropZone(size, pos, &found)), position);
    QCOMPARE(found, zone);
}

void TabbedWebViewTest::tabDragsFromOutsideAreRefused()
{
    Kv::WebTab *tab = addTab();
    Kv::TabbedWebView *view = tab->webView();
    const int count = tabs()->count();

    // A drag with the tab format from another program has no source here.
    QMimeData data;
    data.setData(QStringLiteral("application/kelvra.tabbar.tab"), QByteArray());
    const QPoint pos(10, 10);
    QDragEnterEvent enter(pos, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &enter);
    QVERIFY(!enter.isAccepted());
    QVERIFY(!view->findChild<QFrame *>(QStringLiteral("highlighted-new-tabsspace")));

    QDropEvent drop(pos, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &drop);
    QVERIFY(!drop.isAccepted());
    QCOMPARE(tabs()->count(), count);
}

void TabbedWebViewTest::transparentBackground_data()
{
    QTest::addColumn<QByteArray>("meta");
    QTest::addColumn<bool>("transparent");

    const QByteArray name = "name='kelvra-transparent-background'";
    QTest::newRow("yes") << "<meta " + name + " content='yes'>" << true;
    QTest::newRow("empty content") << "<meta " + name + " content=''>" << true;
    QTest::newRow("no content") << "<meta " + name + ">" << true;
    QTest::newRow("false in capitals") << "<meta " + name + " content='FALSE'>" << false;
    QTest::newRow("name in capitals")
        << QByteArray("<meta name='KELVRA-TRANSPARENT-BACKGROUND'>") << false;
    QTest::newRow("later tag does not undo")
        << "<meta " + name + "><meta " + name + " content='false'>" << true;
    QTest::newRow("no tag") << QByteArray() << false;
}

void TabbedWebViewTest::transparentBackground()
{
    QFETCH(QByteArray, meta);
    QFETCH(bool, transparent);

    Kv::WebTab *tab = addTab();
    Kv::WebPage *page = tab->webView()->page();
    // A transparent page before must not leave its mark.
    page->setBackgroundColor(Qt::transparent);

    const QByteArray path = "/meta-" + QByteArray(QTest::currentDataTag()).replace(' ', '-');
    m_server.setRoute(path, "<html><head>" + meta + "<title>m</title></head><body></body></html>");
    QSignalSpy rendered(tab->webView(), &Kv::WebView::pageRendering);
    QVERIFY(loadAndWait(tab->webView(), m_server.url(QString::fromUtf8(path))));
    QVERIFY(waitForSignalCount(rendered, 1));
    const QColor expected = transparent ? QColor(Qt::transparent) : QColor(Qt::white);
    QVERIFY(waitFor([&] { return page->backgroundColor() == expected; }));
    QCOMPARE(tab->webView()->isTransparent(), transparent);
}

namespace {

// Counts the paints over a view's page by the widgets around it: the page
// covers the view, so a repaint of the view paints what lies over it.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget *view)
        : m_view(view)
    {
        qApp->installEventFilter(this);
    }
    ~PaintCounter() override { qApp->removeEventFilter(this); }

    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if (widget->window() != m_view->window() || m_view->isAncestorOf(widget)
            || widget == m_view)
            return false;
        const QRect painted = static_cast<QPaintEvent *>(event)->region().boundingRect();
        const QRect inView(widget->mapTo(m_view->window(), painted.topLeft()), painted.size());
        if (inView.intersects(QRect(m_view->mapTo(m_view->window(), QPoint()), m_view->size())))
            ++paints;
        return false;
    }

private:
    QWidget *m_view;
};

// Loads path and waits until the view has looked at the page's meta tags:
// a script run after them in the same world answers after them.
bool loadAndScan(Kv::WebTab *tab, const QUrl &url)
{
    QSignalSpy rendered(tab->webView(), &Kv::WebView::pageRendering);
    if (!loadAndWait(tab->webView(), url) || !waitForSignalCount(rendered, 1))
        return false;
    bool answered = false;
    tab->webView()->page()->runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld,
        [&answered](const QVariant &) { answered = true; });
    return waitFor([&answered] { return answered; });
}

} // namespace

// The view paints itself again when a page changes its background, and
// only then.
void TabbedWebViewTest::repaintsWhenTheBackgroundChanges()
{
    m_server.setRoute("/opaque", "<html><head><title>o</title></head><body></body></html>");
    // The floating button lies over the page.
    QVERIFY(Kv::Application::instance()->getWindow()->floatingButton());
    Kv::WebTab *tab = addTab();
    Kv::WebPage *page = tab->webView()->page();
    QVERIFY(loadAndScan(tab, m_server.url(QStringLiteral("/opaque"))));
    QCOMPARE(page->backgroundColor(), QColor(Qt::white));

    PaintCounter counter(tab->webView());
    page->setBackgroundColor(Qt::transparent);
    QVERIFY(loadAndScan(tab, m_server.url(QStringLiteral("/opaque?again"))));
    QCOMPARE(page->backgroundColor(), QColor(Qt::white));
    QVERIFY(counter.paints > 0);

    // An opaque page after an opaque one paints nothing over the page. The
    // window's other work (the shot of its backdrop, say) paints at times
    // of its own, on a busy machine during any load: one quiet load of a
    // few is what the view owes, where each repainted before.
    bool quiet = false;
    for (int i = 0; i < 5 && !quiet; ++i) {
        counter.paints = 0;
        QVERIFY(loadAndScan(tab, m_server.url(QStringLiteral("/opaque?more-%1").arg(i))));
        QCOMPARE(page->backgroundColor(), QColor(Qt::white));
        quiet = counter.paints == 0;
    }
    QVERIFY(quiet);
}

void TabbedWebViewTest::closingTheView()
{
    // A view whose tab is in no tab space asks nothing: there is no index to
    // close, and -1 would mean the current tab.
    Kv::WebTab loose;
    QSignalSpy looseClose(loose.webView(), &Kv::TabbedWebView::wantsCloseTab);
    loose.webView()->closeView();
    QCOMPARE(looseClose.size(), 0);

    Kv::WebTab *tab = addTab(false);
    const int index = tab->tabIndex();
    const int count = tabs()->count();
    QSignalSpy wantsClose(tab->webView(), &Kv::TabbedWebView::wantsCloseTab);
    tab->webView()->closeView();
    QCOMPARE(wantsClose.size(), 1);
    QCOMPARE(wantsClose.first().value(0).toInt(), index);
    QCOMPARE(tabs()->count(), count - 1);
}

void TabbedWebViewTest::closedBeforeTheScriptAnswers()
{
    // The engine answers the pending meta-tag scripts from the page's own
    // destructor, when the page and its view are half gone; the answer must
    // not work on them (a sanitizer build reports the call on the dead part).
    m_server.setRoute("/closing", "<html><head><title>c</title></head><body></body></html>");
    Kv::WebTab *tab = addTab();
    QVERIFY(loadAndWait(tab->webView(), m_server.url(QStringLiteral("/closing"))));
    QPointer<Kv::WebPage> page(tab->webView()->page());
    QPointer<Kv::WebTab> closing(tab);
    for (int i = 0; i < 3; ++i)
        emit page->pageRendering();
    tabs()->closeTab(tab->tabIndex());
    QVERIFY(waitFor([&] { return !page && !closing; }));
}

void TabbedWebViewTest::newTabsLoadOnlyTheirRequest()
{
    Kv::WebTab *tab = addTab();
    const int count = tabs()->count();
    const int requests = m_server.requests().size();
    QList<Kv::WebTab *> before;
    for (int i = 0; i < count; ++i)
        before << tabs()->webTab(i);

    tab->webView()->openUrlInNewTab(
        m_server.url(QStringLiteral("/opened")), Kv::Application::BackgroundTab);
    QCOMPARE(tabs()->count(), count + 1);
    QCOMPARE(tabs()->currentWidget(), tab);
    // The new tab's bar names its address at once, before the page starts.
    Kv::WebTab *opened = nullptr;
    for (int i = 0; i < tabs()->count(); ++i) {
        if (!before.contains(tabs()->webTab(i)))
            opened = tabs()->webTab(i);
    }
    QVERIFY(opened);
    QCOMPARE(opened->addressBar()->text(), m_server.url(QStringLiteral("/opened")).toString());
    QVERIFY(m_server.waitForRequest("/opened"));
    QTest::qWait(300);
    int pages = 0;
    const auto all = m_server.requests();
    for (int i = requests; i < all.size(); ++i)
        pages += all.at(i).path != "/favicon.ico";
    QCOMPARE(pages, 1);

    tab->webView()->openUrlInNewTab(
        m_server.url(QStringLiteral("/selected")), Kv::Application::SelectTab);
    QCOMPARE(tabs()->count(), count + 2);
    QVERIFY(tabs()->currentWidget() != tab);
}

void TabbedWebViewTest::serverAddress()
{
    Kv::WebTab *tab = addTab();
    QVERIFY(tab->isCurrentTab());
    QSignalSpy ip(tab->webView(), &Kv::TabbedWebView::ipChanged);
    QVERIFY(loadAndWait(tab->webView(), m_server.url(QStringLiteral("/address"))));
    QVERIFY(waitForSignalCount(ip, 1));
    // The name the lookup found, then the first address.
    const QString text = ip.last().value(0).toString();
    QVERIFY2(text.endsWith(QLatin1String(" (127.0.0.1)")), qPrintable(text));
    QVERIFY(text.size() > 12);
    QCOMPARE(tab->webView()->currentIp(), text);
}

void TabbedWebViewTest::contextMenu()
{
    Kv::WebTab *tab = addTab();
    QWidget *window = tab->window();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QVERIFY(loadAndWait(tab->webView(), m_server.url(QStringLiteral("/menu"))));

    // A right click on the page: the engine asks for the menu, which comes
    // one turn later with the view's own two entries last.
    QWidget *input = tab->webView()->inputWidget();
    const QPoint pos(input->width() / 2, input->height() / 2);
    auto *menu = tab->webView()->findChild<QMenu *>();
    QVERIFY(menu);
    QVERIFY(waitFor([&] {
        QTest::mouseMove(input, pos);
        QTest::mouseClick(input, Qt::RightButton, Qt::NoModifier, pos);
        return waitFor([menu] { return menu->isVisible(); }, 500);
    }));
    const QList<QAction *> actions = menu->actions();
    QVERIFY(actions.size() >= 2);
    QCOMPARE(actions.at(actions.size() - 2)->text(), QStringLiteral("Show so&urce code"));
    QCOMPARE(actions.last()->text(), QStringLiteral("Inspect Element"));

    // "Inspect Element" opens the tab's inspector.
    menu->hide();
    actions.last()->trigger();
    QVERIFY(tab->haveInspector());
    QVERIFY(tab->findChild<Kv::WebInspector *>());
}

KV_WEB_TEST_MAIN(TabbedWebViewTest)
#include "tst_tabbedwebview.moc"
