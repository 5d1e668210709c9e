/*
 * Opens the site information window over a page from a local server and checks its texts, meta
 * tags, image list, previews and the saving of an image; two static functions are checked from
 * data tables alone. init() loads the page in a new tab, openInfo() puts a window over that tab's
 * view, and cleanup() deletes both. The window fills in while the event loop runs, so a test has
 * to wait for a value before comparing it, and some comparisons without a wait check that a text
 * is there at once.
 */
#include "web/siteinfo.h"
#include "web/tabbedwebview.h"
#include "web/webtab.h"

#include "httpserver.h"
#include "webtestapp.h"

#include <QApplication>
#include <QBuffer>
#include <QFileDialog>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QImage>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

using Kv::SiteInfo;

namespace {

// The size of 8 by 6 is what saveImage() looks for in the saved file.
QByteArray pngBytes()
{
    QImage image(8, 6, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Joins the first two columns of each top-level row as "name|value", so that a whole list can be
// compared at once.
QStringList rows(QTreeWidget *tree)
{
    QStringList result;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        result << tree->topLevelItem(i)->text(0) + QLatin1Char('|')
                + tree->topLevelItem(i)->text(1);
    return result;
}

// What the preview shows: "pixmap", or the text it holds.
QString previewContent(QGraphicsView *view)
{
    if (!view->scene() || view->scene()->items().isEmpty())
        return QString();
    // Descending order puts the topmost item first, so that is the one judged if the scene holds
    // several.
    QGraphicsItem *item = view->scene()->items(Qt::DescendingOrder).constFirst();
    if (qgraphicsitem_cast<QGraphicsPixmapItem *>(item))
        return QStringLiteral("pixmap");
    if (auto *text = qgraphicsitem_cast<QGraphicsTextItem *>(item))
        return text->toPlainText();
    return QStringLiteral("other");
}

} // namespace

// The site information window over a page served from the loopback server.
class SiteInfoTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void canShowSiteInfo_data();
    void canShowSiteInfo();
    void imageFileName_data();
    void imageFileName();
    void generalAndMedia();
    void previews();
    void saveImage();

private:
    SiteInfo *openInfo();

    HttpServer m_server;
    Kv::WebTab *m_tab = nullptr;
    // Turns null if the window is deleted elsewhere, which keeps the delete in cleanup() harmless.
    QPointer<SiteInfo> m_info;
};

void SiteInfoTest::initTestCase()
{
    QVERIFY(m_server.listen());
    // The tags cover separate cases for generalAndMedia(). Of the meta tags, "refresh" is listed
    // by its http-equiv, "keywords" shows that name wins over http-equiv, and the charset and
    // "empty" tags get no row. Of the four images, "/dir/" has neither an alt text nor a file name
    // and gets no row, which leaves three.
    m_server.setRoute("/page",
        "<html><head><meta charset='utf-8'><title>Shop &lt;b&gt;bold&lt;/b&gt;</title>"
        "<meta name='description' content='A small shop'>"
        "<meta http-equiv='refresh' content='3000'>"
        "<meta name='keywords' http-equiv='x-ua' content='cups'>"
        "<meta name='empty'>"
        "</head><body>"
        "<img src='images/photo.png' alt=''>"
        "<img src='/dir/' alt=''>"
        "<img src='broken.png' alt='Broken'>"
        "<img src='missing.png' alt='Missing'>"
        "</body></html>");
    HttpServer::Response png;
    png.contentType = "image/png";
    png.body = pngBytes();
    m_server.setRoute("/images/photo.png", png);
    HttpServer::Response broken;
    broken.contentType = "image/png";
    // The download succeeds but the bytes cannot be decoded, a different path from the 404 below:
    // this one ends in "Preview not available", the other stays at "Loading...".
    broken.body = "not an image";
    m_server.setRoute("/broken.png", broken);
    HttpServer::Response missing;
    missing.status = 404;
    m_server.setRoute("/missing.png", missing);
}

// Runs before each test function and each row of a data table, so the checks of the static
// functions load the page as well.
void SiteInfoTest::init()
{
    m_tab = new Kv::WebTab;
    m_tab->resize(800, 600);
    m_tab->show();
    QVERIFY(loadAndWait(m_tab->webView(), m_server.url(QStringLiteral("/page"))));
}

void SiteInfoTest::cleanup()
{
    // The window was given the tab's view, so it goes before the tab does.
    delete m_info;
    delete m_tab;
}

SiteInfo *SiteInfoTest::openInfo()
{
    m_info = new SiteInfo(m_tab->webView());
    m_info->show();
    // The image rows and the encoding are both awaited, since having one does not mean the other
    // has arrived. The meta tags are not covered here.
    waitFor([this] {
        return m_info->imageList()->topLevelItemCount() == 3 && !m_info->encoding().isEmpty();
    });
    return m_info;
}

void SiteInfoTest::canShowSiteInfo_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("canShow");
    // The answer is taken from the address alone and nothing is loaded, so the hosts need not
    // exist.
    QTest::newRow("https") << "https://example.test/" << true;
    QTest::newRow("http") << "http://example.test/" << true;
    QTest::newRow("data") << "data:text/html,x" << true;
    QTest::newRow("about") << "about:blank" << true;
    QTest::newRow("internal") << "kelvra:start" << false;
    QTest::newRow("page source") << "view-source:http://example.test/" << false;
    QTest::newRow("local file") << "file:///tmp/a.html" << false;
}

void SiteInfoTest::canShowSiteInfo()
{
    QFETCH(QString, url);
    QFETCH(bool, canShow);
    QCOMPARE(SiteInfo::canShowSiteInfo(QUrl(url)), canShow);
}

void SiteInfoTest::imageFileName_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("name");
    // The query and fragment go, and the extension is replaced: photo.jpeg becomes photo.png.
    QTest::newRow("query dropped") << "https://cdn.example.test/a/photo.jpeg?size=2#top"
                                   << "photo.png";
    // Without a file name in the path the host serves instead, its last part replaced like an
    // extension: example.test gives example.png.
    QTest::newRow("empty path") << "https://example.test/"
                                << "example.png";
    QTest::newRow("forbidden characters") << "http://h.test/a/b:c*d.gif"
                                          << "bcd.png";
    // An extension is replaced but not added, so "cat" stays as it is.
    QTest::newRow("no extension") << "http://h.test/pictures/cat"
                                  << "cat";
}

void SiteInfoTest::imageFileName()
{
    QFETCH(QString, address);
    QFETCH(QString, name);
    QCOMPARE(SiteInfo::imageFileName(address), name);
}

void SiteInfoTest::generalAndMedia()
{
    SiteInfo *info = openInfo();
    // The page's title stays text: its markup is not rendered.
    QCOMPARE(info->titleText(), QStringLiteral("<b>Shop &lt;b&gt;bold&lt;/b&gt;</b>:"));
    QCOMPARE(info->encoding(), QStringLiteral("UTF-8"));
    QCOMPARE(info->securityText(), QStringLiteral("Connection Not Encrypted"));
    // Retried because openInfo() does not wait for the meta tags. The parentheses around the list
    // keep the preprocessor from splitting the macro's arguments at the commas inside the braces.
    QTRY_COMPARE(rows(info->metaTagList()),
        (QStringList { "description|A small shop", "refresh|3000", "keywords|cups" }));
    const QString base = m_server.url(QStringLiteral("/")).toString();
    // The first column is the alt text, or the file name where alt is empty, as for photo.png. The
    // second is the full address, resolved from the relative src.
    QCOMPARE(rows(info->imageList()),
        (QStringList { "photo.png|" + base + "images/photo.png", "Broken|" + base + "broken.png",
            "Missing|" + base + "missing.png" }));
}

void SiteInfoTest::previews()
{
    SiteInfo *info = openInfo();
    QTreeWidget *images = info->imageList();
    QCOMPARE(images->topLevelItemCount(), 3);

    images->setCurrentItem(images->topLevelItem(0));
    QTRY_COMPARE(previewContent(info->preview()), QStringLiteral("pixmap"));

    images->setCurrentItem(images->topLevelItem(1));
    QTRY_COMPARE(previewContent(info->preview()), QStringLiteral("Preview not available"));

    // A failed download leaves "Loading..." in place.
    images->setCurrentItem(images->topLevelItem(2));
    // Compared without a retry: the text of the previous image must be replaced as soon as the
    // selection changes.
    QCOMPARE(previewContent(info->preview()), QStringLiteral("Loading..."));
    QVERIFY(m_server.waitForRequest("/missing.png"));
    // Gives the 404 answer time to arrive; without the pause the next check could pass just
    // because the download was still running.
    QTest::qWait(200);
    QCOMPARE(previewContent(info->preview()), QStringLiteral("Loading..."));

    // An image given inline.
    auto *inline_ = new QTreeWidgetItem(images);
    inline_->setText(0, QStringLiteral("inline"));
    inline_->setText(
        1, QStringLiteral("data:image/png;base64,") + QString::fromLatin1(pngBytes().toBase64()));
    // The bytes are in the address itself, so the pixmap is expected at once, with no wait for a
    // download.
    images->setCurrentItem(inline_);
    QCOMPARE(previewContent(info->preview()), QStringLiteral("pixmap"));
}

void SiteInfoTest::saveImage()
{
    SiteInfo *info = openInfo();
    QTreeWidget *images = info->imageList();
    QPushButton *save = nullptr;
    for (QPushButton *button : info->findChildren<QPushButton *>()) {
        if (button->text() == QLatin1String("Save"))
            save = button;
    }
    QVERIFY(save);

    // "Save" while the preview shows a text does nothing (no dialog opens).
    images->setCurrentItem(images->topLevelItem(2));
    save->click();

    images->setCurrentItem(images->topLevelItem(0));
    QTRY_COMPARE(previewContent(info->preview()), QStringLiteral("pixmap"));

    QString proposed;
    // Set before the click, because save->click() returns only when the modal dialog is done; the
    // timer fires inside the dialog's own event loop. The accept is queued so that this function
    // returns before the dialog closes.
    QTimer::singleShot(200, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        proposed = dialog->selectedFiles().value(0);
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    save->click();
    // The proposal: the image's name as PNG in the home folder.
    QCOMPARE(proposed, QDir::home().absoluteFilePath(QStringLiteral("photo.png")));
    // A missing or unreadable file would give a null image of size 0 by 0, so the size check also
    // proves that the file was written.
    QImage saved(QDir::home().absoluteFilePath(QStringLiteral("photo.png")));
    QCOMPARE(saved.size(), QSize(8, 6));
}

KV_WEB_TEST_MAIN(SiteInfoTest)
#include "tst_siteinfo.moc"
