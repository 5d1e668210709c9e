/*
 * Checks what a hit test on a web page reports about the element under a point: its tag,
 * addresses, media state and rectangle. One page is served by a local HTTP server and loaded once
 * into a single tab, which the page tests then share. They ask the page for a result at a chosen
 * point and compare it with the fixed layout of the HTML. The last test needs no page: it fills a
 * result by hand to pin down how the rectangle is read.
 */
#include "web/tabbedwebview.h"
#include "web/webhittestresult.h"
#include "web/webpage.h"
#include "web/webtab.h"

#include "httpserver.h"
#include "webtestapp.h"

namespace {

// Elements at fixed places of the viewport, in CSS pixels.
const QByteArray hitPage
    = "<html><head><base href='/base/'><style>body { margin: 0; height: 2000px }"
      " .at { position: absolute }</style></head><body>"
      "<a href='target.html' id='link'><img class='at' src='pic.png' alt='Picture'"
      " style='left: 0; top: 0; width: 50px; height: 40px'></a>"
      "<input class='at' style='left: 100px; top: 0; width: 80px; height: 20px'>"
      "<input class='at' readonly='readonly' style='left: 200px; top: 0; width: 80px;"
      " height: 20px'>"
      "<div class='at' contenteditable='true' style='left: 300px; top: 0; width: 50px;"
      " height: 20px'>edit</div>"
      "<video class='at' src='../clip.webm' muted style='left: 0; top: 100px; width: 100px;"
      " height: 50px'></video>"
      "<p class='at' style='left: 0; top: 200px; margin: 0'>plain text</p>"
      "</body></html>";

} // namespace

// What lies under a point of a page.
class WebHitTestResultTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void elements_data();
    void elements();
    void linkedImage();
    void pointOutsideThePage();
    void zoomedPage();
    void boundingRectNeedsFourNumbers_data();
    void boundingRectNeedsFourNumbers();

private:
    Kv::TabbedWebView *view() const { return m_tab->webView(); }

    HttpServer m_server;
    Kv::WebTab *m_tab = nullptr;
};

void WebHitTestResultTest::initTestCase()
{
    QVERIFY(m_server.listen());
    // The page's folder, /dir/, differs from its base address, /base/, so an address shows which
    // of the two it was resolved against.
    m_server.setRoute("/dir/hit", hitPage);
    m_tab = new Kv::WebTab;
    m_tab->webView()->setWebPage(new Kv::WebPage);
    m_tab->resize(800, 600);
    m_tab->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_tab));
    QVERIFY(loadAndWait(view(), m_server.url(QStringLiteral("/dir/hit"))));
}

// The tab has no parent, so it is deleted here. If set-up stopped before making it, the pointer is
// still null and the delete does nothing.
void WebHitTestResultTest::cleanupTestCase()
{
    delete m_tab;
}

void WebHitTestResultTest::elements_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<QString>("tagName");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<QString>("mediaPath");

    // Each point lies well inside its element: x 120 falls in the field that spans 100 to 180, y
    // 10 in its height of 20.
    QTest::newRow("text field") << QPoint(120, 10) << "input" << true << "";
    QTest::newRow("read-only field") << QPoint(220, 10) << "input" << false << "";
    QTest::newRow("editable block") << QPoint(320, 10) << "div" << true << "";
    // Media addresses are resolved against the page, not the base address.
    QTest::newRow("video") << QPoint(50, 120) << "video" << false << "/clip.webm";
    QTest::newRow("text") << QPoint(10, 205) << "p" << false << "";
}

void WebHitTestResultTest::elements()
{
    QFETCH(QPoint, pos);
    QFETCH(QString, tagName);
    QFETCH(bool, editable);
    QFETCH(QString, mediaPath);

    const Kv::WebHitTestResult hit = view()->page()->hitTestContent(pos);
    QVERIFY(!hit.isNull());
    QCOMPARE(hit.tagName(), tagName);
    QCOMPARE(hit.isContentEditable(), editable);
    QCOMPARE(hit.mediaUrl().path(), mediaPath);
    // The clip has no autoplay attribute, so it stays paused, and its markup mutes it.
    if (!mediaPath.isEmpty()) {
        QVERIFY(hit.mediaPaused());
        QVERIFY(hit.mediaMuted());
    }
    // Only the image sits inside an anchor, so no row here may report a link.
    QVERIFY(hit.linkUrl().isEmpty());
    QCOMPARE(hit.pos(), pos);
    QCOMPARE(hit.baseUrl(), m_server.url(QStringLiteral("/base/")));
}

void WebHitTestResultTest::linkedImage()
{
    const Kv::WebHitTestResult hit = view()->page()->hitTestContent(QPoint(25, 20));
    QCOMPARE(hit.tagName(), QStringLiteral("img"));
    QCOMPARE(hit.alternateText(), QStringLiteral("Picture"));
    // The image from the element itself, resolved against the page; the
    // link from the enclosing anchor, resolved against the base address.
    QCOMPARE(hit.imageUrl(), m_server.url(QStringLiteral("/dir/pic.png")));
    QCOMPARE(hit.linkUrl(), m_server.url(QStringLiteral("/base/target.html")));
    // Zoom is at 100 percent here, so the rectangle equals the CSS box of the image.
    QCOMPARE(hit.boundingRect(), QRect(0, 0, 50, 40));
}

void WebHitTestResultTest::pointOutsideThePage()
{
    // Far beyond the 800 by 600 tab, so no element is found. The result is null yet still keeps
    // the point it was asked about.
    const QPoint pos(5000, 5000);
    const Kv::WebHitTestResult hit = view()->page()->hitTestContent(pos);
    QVERIFY(hit.isNull());
    QCOMPARE(hit.pos(), pos);
    QCOMPARE(hit.viewportPos(), QPointF(pos));
    QVERIFY(hit.tagName().isEmpty());
    QVERIFY(hit.baseUrl().isEmpty());
    QVERIFY(hit.boundingRect().isNull());
}

void WebHitTestResultTest::zoomedPage()
{
    // The view takes an index into its list of levels, not a percentage.
    view()->setZoomLevel(Kv::WebView::zoomLevels().indexOf(200));
    // The engine applies the factor on its own time.
    QVERIFY(waitFor([this] {
        // At 100 percent (80, 60) misses the 50 by 40 image; at 200 percent it becomes (40, 30),
        // which is inside. The wait therefore cannot end before the zoom has taken effect.
        return view()->page()->hitTestContent(QPoint(80, 60)).tagName() == QLatin1String("img");
    }));
    const Kv::WebHitTestResult hit = view()->page()->hitTestContent(QPoint(80, 60));
    QCOMPARE(hit.viewportPos(), QPointF(40, 30));
    // The tab is shared, so the zoom is put back for whatever runs next.
    view()->setZoomLevel(Kv::WebView::hundredPercentLevel());
}

void WebHitTestResultTest::boundingRectNeedsFourNumbers_data()
{
    QTest::addColumn<QVariantList>("numbers");
    QTest::addColumn<QRect>("rect");

    // The list runs top, left, width, height, while QRect takes x first: 10, 20 becomes x 20, y
    // 10.
    QTest::newRow("four") << QVariantList { 10, 20, 30, 40 } << QRect(20, 10, 30, 40);
    QTest::newRow("three") << QVariantList { 10, 20, 30 } << QRect();
    // A surplus number voids the whole rectangle rather than being ignored.
    QTest::newRow("five") << QVariantList { 10, 20, 30, 40, 50 } << QRect();
    QTest::newRow("none") << QVariantList() << QRect();
}

void WebHitTestResultTest::boundingRectNeedsFourNumbers()
{
    QFETCH(QVariantList, numbers);
    QFETCH(QRect, rect);

    Kv::WebHitTestResult hit(nullptr, QPoint(1, 2));
    hit.populate(QUrl(QStringLiteral("http://a.test/")),
        { { QStringLiteral("tagName"), QStringLiteral("div") },
            { QStringLiteral("boundingRect"), numbers } });
    // A bad rectangle does not make the result null: the rest of the description still counts.
    QVERIFY(!hit.isNull());
    QCOMPARE(hit.boundingRect(), rect);
}

KV_WEB_TEST_MAIN(WebHitTestResultTest)
#include "tst_webhittestresult.moc"
