/*
 * Runs the wizard as a small state machine: m_currentPage holds 0, 1 or 2, equals the page's index
 * in m_pages, and tells nextPage and previousPage what a click means. Leaving page 0 forwards
 * creates the importer, leaving page 1 forwards opens the file and starts a pool job, and
 * importFinished takes the resulting tree and moves to page 2. While m_importing is true the job
 * has the importer to itself, so the slots that would touch it return early. The dialog owns the
 * imported tree until Finish passes it to the store.
 */
#include "bookmarks/bookmarksimportdialog.h"

#include "app/application.h"
#include "bookmarks/bookmarkitem.h"
#include "bookmarks/bookmarks.h"
#include "bookmarks/bookmarksitemdelegate.h"
#include "bookmarks/bookmarksmodel.h"
#include "bookmarks/chromeimporter.h"
#include "bookmarks/htmlimporter.h"
#include "bookmarks/oldkelvraimporter.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QThreadPool>
#include <QTreeView>
#include <QVBoxLayout>

namespace Kv {

BookmarksImportDialog::BookmarksImportDialog(QWidget *parent)
    : QDialog(parent)
{
    setupUI();
}

BookmarksImportDialog::~BookmarksImportDialog()
{
    if (m_importing) {
        // The reading still uses the importer; it deletes it when done.
        *m_abandoned = true;
        // With the pointer cleared, the delete below does nothing; freeing the importer here would
        // take it away from the pool thread.
        m_importer = nullptr;
    }
    dropPreview();
    delete m_importer;
}

void BookmarksImportDialog::setupUI()
{
    setObjectName(QStringLiteral("bookmarks-dialog-import"));
    setWindowTitle(tr("Import Bookmarks"));
    // The dialog deletes itself on close, so it must be created with new and not be used after
    // closing.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(570, 350);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("<b>Import Bookmarks</b>"), this));
    // The pages are added in the order m_currentPage counts them: source 0, file 1, preview 2.
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages);

    auto *sourcePage = new QWidget(m_pages);
    auto *sourceLayout = new QVBoxLayout(sourcePage);
    sourceLayout->addWidget(new QLabel(tr("Choose from which you want to import bookmarks"),
        sourcePage));
    m_sources = new QListWidget(sourcePage);
    const QString group = QStringLiteral("other");
    const QString suffix = QStringLiteral(".png");
    // nextPage picks the importer by row number, so the order of these items must match its tests:
    // row 0 ChromeImporter, row 1 OldKelvraImporter, anything else HtmlImporter.
    m_sources->addItem(new QListWidgetItem(
        Application::getAppIcon(QStringLiteral("chrome"), group, suffix),
        QStringLiteral("Google Chrome")));
    m_sources->addItem(new QListWidgetItem(
        Application::getAppIcon(QStringLiteral("old-kelvra"), group, suffix),
        QStringLiteral("Kelvra Open Beta")));
    m_sources->addItem(new QListWidgetItem(
        Application::getAppIcon(QStringLiteral("html"), group, suffix), tr("Html file")));
    m_sources->setCurrentRow(0);
    sourceLayout->addWidget(m_sources);
    m_pages->addWidget(sourcePage);

    auto *filePage = new QWidget(m_pages);
    auto *fileLayout = new QGridLayout(filePage);
    m_title = new QLabel(filePage);
    m_icon = new QLabel(filePage);
    m_description = new QLabel(filePage);
    m_description->setWordWrap(true);
    m_standardPath = new QLabel(filePage);
    // Paths and descriptions are shown, not interpreted: the path may hold
    // anything a file name can.
    m_standardPath->setTextFormat(Qt::RichText);
    m_file = new QLineEdit(filePage);
    m_file->setReadOnly(true);
    m_choose = new QPushButton(tr("Choose..."), filePage);
    // Busy while a file is read: how long that takes depends on the file.
    m_progress = new QProgressBar(filePage);
    m_progress->setObjectName(QStringLiteral("bookmarks-import-progress"));
    // A range from 0 to 0 makes QProgressBar show a moving busy bar instead of a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->hide();
    fileLayout->addWidget(m_title, 0, 0);
    fileLayout->addWidget(m_icon, 0, 1);
    fileLayout->addWidget(m_description, 1, 0, 1, 2);
    fileLayout->addWidget(m_standardPath, 2, 0, 1, 2);
    fileLayout->addWidget(m_file, 3, 0);
    fileLayout->addWidget(m_choose, 3, 1);
    fileLayout->addWidget(m_progress, 4, 0, 1, 2);
    m_pages->addWidget(filePage);

    auto *previewPage = new QWidget(m_pages);
    auto *previewLayout = new QVBoxLayout(previewPage);
    m_preview = new QTreeView(previewPage);
    m_preview->setItemDelegate(new BookmarksItemDelegate(m_preview));
    previewLayout->addWidget(m_preview);
    m_pages->addWidget(previewPage);

    auto *buttons = new QHBoxLayout;
    buttons->addItem(new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_back = new QPushButton(tr("Back"), this);
    m_next = new QPushButton(tr("Next"), this);
    auto *cancel = new QPushButton(tr("Cancel"), this);
    buttons->addWidget(m_back);
    buttons->addWidget(m_next);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(m_next, &QPushButton::clicked, this, &BookmarksImportDialog::nextPage);
    connect(m_back, &QPushButton::clicked, this, &BookmarksImportDialog::previousPage);
    connect(m_choose, &QPushButton::clicked, this, &BookmarksImportDialog::setFile);
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
}

// Needs a current source row and an importer: nextPage calls it right after creating one, and
// previousPage while the importer of the preview still exists.
void BookmarksImportDialog::showImporterPage()
{
    QListWidgetItem *source = m_sources->currentItem();
    m_title->setText(tr("<b>Importing from %1</b>").arg(source->text().toHtmlEscaped()));
    m_icon->setPixmap(source->icon().pixmap(48, 48));
    m_description->setText(m_importer->description());
    m_standardPath->setText(
        QStringLiteral("<i>%1</i>").arg(m_importer->standardPath().toHtmlEscaped()));
}

void BookmarksImportDialog::showExportedBookmarks()
{
    m_model = new BookmarksModel(m_importedFolder, nullptr, this);
    m_preview->setModel(m_model);
    // Gives the first column half the header: 270 of 540 pixels.
    m_preview->header()->resizeSection(0, m_preview->header()->width() / 2);
    m_preview->expandAll();
}

// Takes things down from the outside in: the view lets go of the model, the model goes before the
// folder it shows. Nulling both pointers makes a second call harmless, as when the destructor
// follows a step back.
void BookmarksImportDialog::dropPreview()
{
    m_preview->setModel(nullptr);
    delete m_model;
    m_model = nullptr;
    delete m_importedFolder;
    m_importedFolder = nullptr;
}

void BookmarksImportDialog::setFileName(const QString &path)
{
    // Without an importer there is nothing to hold the path, and during a reading the importer
    // belongs to the pool thread.
    if (!m_importer || m_importing)
        return;
    m_importer->setPath(path);
    m_file->setText(path);
    m_next->setEnabled(!path.isEmpty());
}

void BookmarksImportDialog::nextPage()
{
    switch (m_currentPage) {
    case 0: {
        const int row = m_sources->currentRow();
        if (row < 0)
            return;
        delete m_importer;
        if (row == 0)
            m_importer = new ChromeImporter;
        else if (row == 1)
            m_importer = new OldKelvraImporter;
        else
            m_importer = new HtmlImporter;
        m_file->clear();
        showImporterPage();
        // The new importer has no file yet; setFile or setFileName enables Next once a path is
        // there.
        m_next->setEnabled(false);
        m_back->setEnabled(true);
        m_currentPage = 1;
        m_pages->setCurrentIndex(1);
        break;
    }
    case 1: {
        if (m_file->text().isEmpty() || m_importing)
            return;
        // Every attempt starts clean: a failure of the last one must not
        // spoil this one.
        delete m_importedFolder;
        m_importedFolder = nullptr;
        // Opening happens here, before the job starts, so a file that cannot be opened is reported
        // at once and the page stays as it was.
        if (!m_importer->prepareImport()) {
            QMessageBox::critical(this, tr("Error!"), m_importer->errorString(), QMessageBox::Ok);
            return;
        }
        startImport();
        break;
    }
    case 2: {
        Bookmarks *bookmarks = Application::instance()->bookmarks();
        // The preview must let go of the tree before the store takes it over.
        m_preview->setModel(nullptr);
        delete m_model;
        m_model = nullptr;
        bookmarks->addBookmark(bookmarks->unsortedFolder(), m_importedFolder);
        // The store has the folder now; left set, the pointer would make dropPreview delete it
        // when the dialog is destroyed.
        m_importedFolder = nullptr;
        close();
        break;
    }
    default:
        break;
    }
}

void BookmarksImportDialog::startImport()
{
    m_importing = true;
    // Each reading gets its own flag, shared with the job so that it outlasts the dialog.
    m_abandoned = std::make_shared<bool>(false);
    m_next->setEnabled(false);
    m_back->setEnabled(false);
    m_choose->setEnabled(false);
    m_progress->show();

    // The file is read and parsed on the thread pool, so that a large file
    // does not hold up the window; the importer is not touched here until
    // the result is back. The relay lives on this thread and may outlive
    // the wizard.
    BookmarksImporter *importer = m_importer;
    BookmarksImportDialog *dialog = this;
    const std::shared_ptr<bool> abandoned = m_abandoned;
    auto *relay = new QObject;
    // The job captures the importer by value because the destructor clears m_importer. It passes
    // the dialog pointer along without using it.
    QThreadPool::globalInstance()->start([importer, dialog, abandoned, relay] {
        BookmarkItem *folder = importer->importBookmarks();
        // The queued call runs on the relay's thread, the one the dialog lives on. Setting and
        // testing the flag therefore happen on one thread, and a plain bool is enough.
        QMetaObject::invokeMethod(
            relay,
            [importer, dialog, abandoned, relay, folder] {
                // Deferred because the relay is still the receiver of the call now running.
                relay->deleteLater();
                // The flag must be tested before the dialog is used: once it is set, the dialog
                // pointer is dangling, and the folder and importer have no other owner.
                if (*abandoned) {
                    delete folder;
                    delete importer;
                    return;
                }
                dialog->importFinished(folder);
            },
            Qt::QueuedConnection);
    });
}

// Ends in one of three ways: an error or an empty result drops the folder and stays on page 1,
// where Next can try the same file again; a folder with children opens the preview.
void BookmarksImportDialog::importFinished(BookmarkItem *folder)
{
    // Cleared first, since the slots ignore clicks while it is set, and the message boxes below
    // run their own event loop.
    m_importing = false;
    m_progress->hide();
    m_choose->setEnabled(true);
    m_back->setEnabled(true);
    m_next->setEnabled(!m_file->text().isEmpty());
    m_importedFolder = folder;

    if (m_importer->error()) {
        delete m_importedFolder;
        m_importedFolder = nullptr;
        QMessageBox::critical(this, tr("Error!"), m_importer->errorString(), QMessageBox::Ok);
        return;
    }
    // Null without an error counts as empty, just like a folder without children.
    if (m_importedFolder && !m_importedFolder->children().isEmpty()) {
        m_next->setText(tr("Finish"));
        m_currentPage = 2;
        m_pages->setCurrentIndex(2);
        showExportedBookmarks();
        return;
    }
    delete m_importedFolder;
    m_importedFolder = nullptr;
    QMessageBox::warning(this, tr("Error!"), tr("No bookmarks were found."), QMessageBox::Ok);
}

void BookmarksImportDialog::previousPage()
{
    if (m_importing)
        return;
    switch (m_currentPage) {
    case 2:
        showImporterPage();
        m_next->setText(tr("Next"));
        m_next->setEnabled(true);
        m_back->setEnabled(true);
        m_currentPage = 1;
        m_pages->setCurrentIndex(1);
        // The importer keeps its path and the file field its text, so Next reads the file afresh
        // and builds a new tree.
        dropPreview();
        break;
    case 1:
        m_next->setEnabled(true);
        m_back->setEnabled(false);
        m_currentPage = 0;
        m_pages->setCurrentIndex(0);
        // The importer belongs to the chosen source; going forward again creates one for whatever
        // row is current then.
        delete m_importer;
        m_importer = nullptr;
        break;
    default:
        break;
    }
}

void BookmarksImportDialog::setFile()
{
    if (!m_importer || m_importing)
        return;
    // A cancelled file dialog returns an empty path, which clears the field and disables Next.
    m_file->setText(m_importer->getPath(this));
    m_next->setEnabled(!m_file->text().isEmpty());
}

} // namespace Kv
