/*
 * Collects what a web view can tell about its page and shows it in a dialog with two tabs. The
 * constructor builds the widgets, writes the title, address and connection state at once, and
 * starts scripts whose answers fill the encoding and both lists later. Choosing an image row
 * decodes the picture locally or downloads it, and the outcome is placed in the preview's scene.
 * Saving takes the pixmap back out of that scene instead of fetching it again, so the scene is the
 * state that preview and save share.
 */
#include "web/siteinfo.h"

#include "addressbar/ellipselabel.h"
#include "app/application.h"
#include "network/networkmanager.h"
#include "utils/plaintext.h"
#include "web/webpage.h"
#include "web/webview.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPixmap>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWebEngineScript>

namespace Kv {

namespace {

// The function is called on the spot because runJavaScript hands back the value of the last
// expression. A missing attribute comes back as null, which setupGeneral reads as an empty string.
const QString metaTagScript = QStringLiteral(
    "(function() {"
    "  var result = [];"
    "  var metas = document.getElementsByTagName('meta');"
    "  for (var i = 0; i < metas.length; ++i) {"
    "    var meta = metas[i];"
    "    result.push({ name: meta.getAttribute('name'), content: meta.getAttribute('content'),"
    "                  httpequiv: meta.getAttribute('http-equiv') });"
    "  }"
    "  return result;"
    "})()");

// Reads the src property, not the attribute, so the browser has normally made the address absolute
// already.
const QString imageScript
    = QStringLiteral("(function() {"
                     "  var result = [];"
                     "  var images = document.getElementsByTagName('img');"
                     "  for (var i = 0; i < images.length; ++i)"
                     "    result.push({ src: images[i].src, alt: images[i].alt });"
                     "  return result;"
                     "})()");

} // namespace

// The view must not be null: its address is read in the initializer list. That copy stays the base
// for relative image addresses even if the view moves on to another page.
SiteInfo::SiteInfo(WebView *view)
    : QDialog(nullptr)
    , m_view(view)
    , m_baseUrl(view->url())
{
    setAttribute(Qt::WA_DeleteOnClose);
    // Has to come first, since everything below writes into or connects the widgets it creates.
    setupUI();

    // The page chooses its title: it is escaped before it goes into the
    // rich-text heading.
    const QString heading = QStringLiteral("<b>%1</b>:").arg(PlainText::escaped(view->title()));
    m_heading->setText(heading);
    m_mediaHeading->setText(heading);

    setupGeneral();
    setupMedia();
    // Column -1 means no sort column: rows stay in the order the page lists them until the user
    // clicks a header.
    m_treeTags->sortByColumn(-1, Qt::AscendingOrder);
    m_treeImages->sortByColumn(-1, Qt::AscendingOrder);

    connect(m_saveButton, &QPushButton::clicked, this, &SiteInfo::saveImage);
    connect(m_treeImages, &QTreeWidget::currentItemChanged, this, &SiteInfo::showImagePreview);
    connect(m_treeImages, &QTreeWidget::customContextMenuRequested, this,
        &SiteInfo::imagesCustomContextMenuRequested);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &QDialog::close);
}

SiteInfo::~SiteInfo()
{
    // The reply belongs to the network manager, not to this dialog, so an unfinished one has to be
    // released here.
    if (m_imageReply)
        m_imageReply->deleteLater();
}

// QUrl gives the scheme in lower case, so plain comparison is enough. An address without a scheme
// is accepted.
bool SiteInfo::canShowSiteInfo(const QUrl &url)
{
    const QString scheme = url.scheme();
    return scheme != QLatin1String("kelvra") && scheme != QLatin1String("view-source")
        && scheme != QLatin1String("file");
}

void SiteInfo::setupUI()
{
    resize(600, 490);

    m_mainLayout = new QVBoxLayout(this);
    m_tabWidget = new QTabWidget(this);
    m_mainLayout->addWidget(m_tabWidget);

    // General
    m_generalTab = new QWidget;
    m_generalLayout = new QGridLayout(m_generalTab);
    m_heading = new QLabel(m_generalTab);
    m_heading->setTextFormat(Qt::RichText);
    m_generalLayout->addWidget(m_heading, 0, 0, 1, 2);

    m_formLayout = new QFormLayout;
    m_addressCaption = new QLabel(tr("Site address"), m_generalTab);
    m_siteAddress = new EllipseLabel(m_generalTab);
    // Address and encoding come from the page, so they are shown as plain text and markup in them
    // is not interpreted.
    m_siteAddress->setTextFormat(Qt::PlainText);
    m_siteAddress->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_encodingCaption = new QLabel(tr("Encoding"), m_generalTab);
    m_encoding = new EllipseLabel(m_generalTab);
    m_encoding->setTextFormat(Qt::PlainText);
    m_formLayout->addRow(m_addressCaption, m_siteAddress);
    m_formLayout->addRow(m_encodingCaption, m_encoding);
    m_generalLayout->addLayout(m_formLayout, 1, 0, 1, 2);

    m_metaCaption = new QLabel(tr("Meta tags of site:"), m_generalTab);
    m_generalLayout->addWidget(m_metaCaption, 2, 0, 1, 2);

    m_treeTags = new QTreeWidget(m_generalTab);
    m_treeTags->setHeaderLabels({ tr("Tag"), tr("Value") });
    m_treeTags->setSortingEnabled(true);
    m_treeTags->header()->setMinimumSectionSize(200);
    m_treeTags->setRootIsDecorated(false);
    m_generalLayout->addWidget(m_treeTags, 3, 0, 1, 2);

    m_securityCaption = new QLabel(tr("<b>Security information</b>"), m_generalTab);
    m_securityLabel = new QLabel(m_generalTab);
    m_generalLayout->addWidget(m_securityCaption, 4, 0);
    m_generalLayout->addWidget(m_securityLabel, 4, 1);
    m_tabWidget->addTab(m_generalTab, tr("General"));

    // Media
    m_mediaTab = new QWidget;
    m_mediaLayout = new QVBoxLayout(m_mediaTab);
    m_mediaHeading = new QLabel(m_mediaTab);
    m_mediaHeading->setTextFormat(Qt::RichText);
    m_mediaLayout->addWidget(m_mediaHeading);

    m_splitter = new QSplitter(Qt::Vertical, m_mediaTab);
    m_treeImages = new QTreeWidget(m_splitter);
    m_treeImages->setHeaderLabels({ tr("Image"), tr("Image address") });
    m_treeImages->setItemsExpandable(false);
    m_treeImages->setRootIsDecorated(false);
    // Without this policy the tree never emits customContextMenuRequested, and the image menu
    // would not open.
    m_treeImages->setContextMenuPolicy(Qt::CustomContextMenu);
    m_treeImages->setSortingEnabled(true);
    m_treeImages->header()->setMinimumSectionSize(200);

    // A splitter takes in its child widgets in order of creation: the list ends up on top, this
    // column below it.
    auto *previewColumn = new QWidget(m_splitter);
    m_previewLayout = new QVBoxLayout(previewColumn);
    m_previewLayout->setContentsMargins(0, 0, 0, 0);
    m_saveButton = new QPushButton(tr("Save"), previewColumn);
    m_previewCaption = new QLabel(tr("<b>Preview</b>"), previewColumn);
    m_mediaPreview = new QGraphicsView(previewColumn);
    m_previewLayout->addWidget(m_saveButton, 0, Qt::AlignLeft);
    m_previewLayout->addWidget(m_previewCaption);
    m_previewLayout->addWidget(m_mediaPreview);
    m_mediaLayout->addWidget(m_splitter);
    m_tabWidget->addTab(m_mediaTab, tr("Media"));

    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok, Qt::Horizontal, this);
    m_mainLayout->addWidget(m_buttonBox);
}

// Only the address and the security line are ready on return. The scripts answer later, possibly
// after the dialog was closed and deleted, hence the guarded pointer in the callbacks instead of a
// bare this.
void SiteInfo::setupGeneral()
{
    m_siteAddress->setText(m_view->url().toString());

    QPointer<SiteInfo> self(this);
    WebPage *page = m_view->page();
    page->runJavaScript(QStringLiteral("document.charset"), QWebEngineScript::ApplicationWorld,
        [self](const QVariant &result) {
            if (self)
                self->m_encoding->setText(result.toString());
        });

    page->runJavaScript(
        metaTagScript, QWebEngineScript::ApplicationWorld, [self](const QVariant &result) {
            if (!self)
                return;
            const QVariantList tags = result.toList();
            for (const QVariant &tag : tags) {
                const QVariantMap map = tag.toMap();
                const QString content = map.value(QStringLiteral("content")).toString();
                QString name = map.value(QStringLiteral("name")).toString();
                // A tag with http-equiv "refresh" and content "5" is listed as refresh / 5. One
                // that only declares a charset has neither name nor content and is skipped.
                if (name.isEmpty())
                    name = map.value(QStringLiteral("httpequiv")).toString();
                if (name.isEmpty() || content.isEmpty())
                    continue;
                auto *item = new QTreeWidgetItem(self->m_treeTags);
                item->setText(0, name);
                item->setText(1, content);
            }
        });

    // Judged by the scheme of the address alone; any scheme other than https reads as not
    // encrypted.
    if (m_view->url().scheme() == QLatin1String("https"))
        m_securityLabel->setText(tr("Connection Encrypted"));
    else
        m_securityLabel->setText(tr("Connection Not Encrypted"));
}

// Fills the image list the same delayed way as the meta tags. An image used twice on the page gets
// two rows.
void SiteInfo::setupMedia()
{
    QPointer<SiteInfo> self(this);
    m_view->page()->runJavaScript(
        imageScript, QWebEngineScript::ApplicationWorld, [self](const QVariant &result) {
            if (!self)
                return;
            const QVariantList images = result.toList();
            for (const QVariant &image : images) {
                const QVariantMap map = image.toMap();
                const QString address = map.value(QStringLiteral("src")).toString();
                QString name = map.value(QStringLiteral("alt")).toString();
                if (name.isEmpty()) {
                    // Without alternative text the last part of the address serves as name:
                    // "img/logo.png" gives "/logo.png", then "logo.png". An address ending in a
                    // slash yields an empty name and gets no row.
                    const int slash = address.lastIndexOf(QLatin1Char('/'));
                    name = slash == -1 ? address : address.mid(slash).remove(QLatin1Char('/'));
                }
                if (address.isEmpty() || name.isEmpty())
                    continue;
                auto *item = new QTreeWidgetItem(self->m_treeImages);
                item->setText(0, name);
                item->setText(1, address);
            }
        });
}

// Set by a script answer, so the page's charset is not there yet right after construction.
QString SiteInfo::encoding() const
{
    return m_encoding->originalText();
}

QString SiteInfo::securityText() const
{
    return m_securityLabel->text();
}

// Returns the heading as rich text: the escaped title with its bold markup and the trailing colon.
QString SiteInfo::titleText() const
{
    return m_heading->text();
}

// Runs when the current row changes; the item is null when no row is current any more. Local
// schemes fill the pixmap and fall through to showPixmap at the end, while a download returns
// early and shows its result from the finished handler.
void SiteInfo::showImagePreview(QTreeWidgetItem *item)
{
    if (!item)
        return;

    const QString address = item->text(1);
    QUrl url = QUrl::fromEncoded(address.toUtf8());
    if (url.isRelative())
        url = m_baseUrl.resolved(url);

    QPixmap pixmap;
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("data")) {
        // Takes what follows the first comma: "data:image/png;base64,AAAA" leaves "AAAA". Without
        // a comma indexOf gives -1, and the whole address is taken.
        const QByteArray data = address.mid(address.indexOf(QLatin1Char(',')) + 1).toUtf8();
        pixmap.loadFromData(QByteArray::fromBase64(data));
    } else if (scheme == QLatin1String("file")) {
        pixmap.load(url.toLocalFile());
    } else if (scheme == QLatin1String("qrc")) {
        // Dropping three characters turns "qrc:/a.png" into ":/a.png", the form in which QPixmap
        // opens resources.
        pixmap.load(url.toString().mid(3));
    } else {
        // Another image was chosen: the download of the earlier one ends.
        if (QNetworkReply *earlier = m_imageReply) {
            // Cleared before abort(), because abort() emits finished at once; the handler below
            // then sees a reply that is no longer current and leaves.
            m_imageReply = nullptr;
            earlier->abort();
            earlier->deleteLater();
        }
        Application *app = Application::instance();
        if (!app || !app->networkManager()) {
            // A null pixmap makes showPixmap write that no preview is available.
            showPixmap(QPixmap());
            return;
        }
        QNetworkReply *reply = app->networkManager()->get(QNetworkRequest(url));
        m_imageReply = reply;
        // With this as context object, the handler is disconnected when the dialog is destroyed.
        connect(reply, &QNetworkReply::finished, this, [this, reply] {
            if (reply != m_imageReply)
                return;
            m_imageReply = nullptr;
            // Deletion waits for the event loop, so the error and the data can still be read
            // below.
            reply->deleteLater();
            // A failed download leaves "Loading..." in place.
            if (reply->error() == QNetworkReply::NoError) {
                QPixmap loaded;
                loaded.loadFromData(reply->readAll());
                showPixmap(loaded);
            }
        });
        showLoadingText();
        return;
    }
    showPixmap(pixmap);
}

void SiteInfo::showText(const QString &text)
{
    // The view does not own the scene set on it, so the old one is deleted here; otherwise each
    // would stay until the view, its parent, goes. On the first call there is none, and deleting
    // null does nothing.
    delete m_mediaPreview->scene();
    auto *scene = new QGraphicsScene(m_mediaPreview);
    scene->addText(text);
    m_mediaPreview->setScene(scene);
}

void SiteInfo::showLoadingText()
{
    showText(tr("Loading..."));
}

// Takes a copy, so the ratio set here does not touch the caller's pixmap. At a ratio of 2, an
// image 200 pixels wide covers 100 units, one image pixel per screen pixel.
void SiteInfo::showPixmap(QPixmap pixmap)
{
    pixmap.setDevicePixelRatio(devicePixelRatioF());
    if (pixmap.isNull()) {
        showText(tr("Preview not available"));
        return;
    }
    delete m_mediaPreview->scene();
    auto *scene = new QGraphicsScene(m_mediaPreview);
    scene->addPixmap(pixmap);
    m_mediaPreview->setScene(scene);
}

void SiteInfo::imagesCustomContextMenuRequested(const QPoint &point)
{
    QTreeWidgetItem *item = m_treeImages->itemAt(point);
    if (!item)
        return;

    QMenu menu;
    QAction *location = menu.addAction(Application::getAppIcon(QStringLiteral("edit-copy"),
                                           QStringLiteral("edit"), QStringLiteral(".png")),
        tr("Copy Image Location"), this, &SiteInfo::copyActionData);
    // Each copy action carries its own text, which lets both share the slot copyActionData.
    location->setData(item->text(1));
    QAction *name = menu.addAction(tr("Copy Image Name"), this, &SiteInfo::copyActionData);
    name->setData(item->text(0));
    menu.addSeparator();
    // Works on the current row and the preview on show, not on the item looked up above.
    menu.addAction(tr("Save Image to Disk"), this, &SiteInfo::saveImage);
    for (QAction *action : menu.actions())
        action->setShortcut(QKeySequence());
    menu.exec(m_treeImages->viewport()->mapToGlobal(point));
}

void SiteInfo::copyActionData()
{
    // sender() is only set while a signal is being delivered; called directly, this slot does
    // nothing.
    if (auto *action = qobject_cast<QAction *>(sender()))
        QApplication::clipboard()->setText(action->data().toString());
}

// Proposes a name ending in .png, the format saveImage writes. A path "/img/logo.jpeg" with query
// "v=2" loses the query, is cut to "logo.jpeg" and becomes "logo.png".
QString SiteInfo::imageFileName(const QString &address)
{
    const QUrl url(address);
    QString name = url.adjusted(QUrl::RemoveScheme | QUrl::RemovePort | QUrl::RemoveQuery
                          | QUrl::RemoveFragment)
                       .toString();
    if (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    const int slash = name.lastIndexOf(QLatin1Char('/'));
    if (slash != -1)
        name = name.mid(slash + 1);
    // Reached, for example, when the path ends in two slashes: one is chopped and nothing follows
    // the other.
    if (name.isEmpty())
        name = url.host(QUrl::FullyDecoded);
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    // Windows does not allow these characters in file names.
    for (const QChar c : QStringLiteral("\\:*?\"<>|"))
        name.remove(c);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the last extension is replaced: "a.tar.gz" becomes "a.tar.png". A name without a dot
    // stays without extension.
    if (dot != -1)
        name = name.left(dot) + QStringLiteral(".png");
    return name;
}

void SiteInfo::saveImage()
{
    QTreeWidgetItem *item = m_treeImages->currentItem();
    QGraphicsScene *scene = m_mediaPreview->scene();
    if (!item || !scene || scene->items().isEmpty())
        return;
    // While the scene holds a text such as "Loading...", the cast gives null and nothing is saved.
    auto *pixmapItem
        = qgraphicsitem_cast<QGraphicsPixmapItem *>(scene->items(Qt::DescendingOrder).constFirst());
    if (!pixmapItem)
        return;

    const QPixmap pixmap = pixmapItem->pixmap();
    if (pixmap.isNull()) {
        QMessageBox::critical(this, tr("Error"), tr("This preview is not available!"));
        return;
    }

    const QString name = imageFileName(item->text(1));
    const QString file = QFileDialog::getSaveFileName(this, tr("Save Image..."),
        QDir::homePath() + QDir::separator() + name, QStringLiteral("*.png"));
    // The name is empty when the user cancels.
    if (file.isEmpty())
        return;
    // The format is given explicitly, so the file is PNG whatever extension the user typed.
    if (!pixmap.save(file, "PNG"))
        QMessageBox::critical(this, tr("Error"), tr("Cannot write to file!"));
}

} // namespace Kv
