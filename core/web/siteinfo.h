#pragma once

#include "kelvracore_export.h"

#include <QDialog>
#include <QPointer>
#include <QUrl>

class QDialogButtonBox;
class QFormLayout;
class QGraphicsView;
class QGridLayout;
class QLabel;
class QNetworkReply;
class QPixmap;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class QWidget;

namespace Kv {

class EllipseLabel;
class WebView;

// The page information window of one web view: title, address, character
// encoding, meta tags and whether the connection is encrypted, and the page's
// images with a preview that can be saved as PNG. It reads the live page once,
// when it opens, through scripts run in the page; it never refreshes.
// It has no parent and deletes itself when closed.
class KELVRA_CORE_EXPORT SiteInfo : public QDialog
{
    Q_OBJECT

public:
    explicit SiteInfo(WebView *view);
    ~SiteInfo() override;

    // False for the program's own pages, page sources and local files.
    static bool canShowSiteInfo(const QUrl &url);

    // The name proposed when an image at the address is saved.
    static QString imageFileName(const QString &address);

    QTreeWidget *metaTagList() const { return m_treeTags; }
    QTreeWidget *imageList() const { return m_treeImages; }
    QGraphicsView *preview() const { return m_mediaPreview; }
    QString encoding() const;
    QString securityText() const;
    QString titleText() const;

private Q_SLOTS:
    void showImagePreview(QTreeWidgetItem *item);
    void imagesCustomContextMenuRequested(const QPoint &point);
    void copyActionData();
    void saveImage();

private:
    void setupUI();
    void setupGeneral();
    void setupMedia();
    void showLoadingText();
    void showPixmap(QPixmap pixmap);
    void showText(const QString &text);

    QPointer<WebView> m_view;
    QPointer<QNetworkReply> m_imageReply;
    QUrl m_baseUrl;

    QVBoxLayout *m_mainLayout = nullptr;
    QTabWidget *m_tabWidget = nullptr;
    QWidget *m_generalTab = nullptr;
    QWidget *m_mediaTab = nullptr;
    QDialogButtonBox *m_buttonBox = nullptr;
    QGridLayout *m_generalLayout = nullptr;
    QFormLayout *m_formLayout = nullptr;
    QLabel *m_heading = nullptr;
    QLabel *m_addressCaption = nullptr;
    EllipseLabel *m_siteAddress = nullptr;
    QLabel *m_encodingCaption = nullptr;
    EllipseLabel *m_encoding = nullptr;
    QLabel *m_metaCaption = nullptr;
    QTreeWidget *m_treeTags = nullptr;
    QLabel *m_securityCaption = nullptr;
    QLabel *m_securityLabel = nullptr;
    QVBoxLayout *m_mediaLayout = nullptr;
    QSplitter *m_splitter = nullptr;
    QVBoxLayout *m_previewLayout = nullptr;
    QLabel *m_mediaHeading = nullptr;
    QTreeWidget *m_treeImages = nullptr;
    QPushButton *m_saveButton = nullptr;
    QLabel *m_previewCaption = nullptr;
    QGraphicsView *m_mediaPreview = nullptr;
};

} // namespace Kv
