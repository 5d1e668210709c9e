#pragma once

#include "kelvracore_export.h"

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTreeView;

namespace Kv {

class BookmarkItem;
class BookmarksImporter;
class BookmarksModel;

// The import wizard: choose the source, choose the file, preview the tree;
// Finish hands the imported folder to the store's unsorted folder.
class KELVRA_CORE_EXPORT BookmarksImportDialog : public QDialog
{
    Q_OBJECT

public:
    explicit BookmarksImportDialog(QWidget *parent = nullptr);
    ~BookmarksImportDialog() override;

    int currentPage() const { return m_currentPage; }
    BookmarksImporter *importer() const { return m_importer; }
    QListWidget *sourceList() const { return m_sources; }
    QLineEdit *fileEdit() const { return m_file; }
    QPushButton *nextButton() const { return m_next; }
    QPushButton *backButton() const { return m_back; }
    QTreeView *previewTree() const { return m_preview; }
    QProgressBar *progressBar() const { return m_progress; }
    // True while the chosen file is being read.
    bool isImporting() const { return m_importing; }

    // Lets a caller (a test, say) name the file as the file dialog would.
    void setFileName(const QString &path);

public Q_SLOTS:
    void nextPage();
    void previousPage();

private Q_SLOTS:
    void setFile();

private:
    void setupUI();
    void showImporterPage();
    void showExportedBookmarks();
    void dropPreview();
    void startImport();
    void importFinished(BookmarkItem *folder);

    int m_currentPage = 0;
    bool m_importing = false;
    // Set when the wizard goes while a file is still being read: the reading
    // then cleans up after itself.
    std::shared_ptr<bool> m_abandoned;
    BookmarksImporter *m_importer = nullptr;
    BookmarkItem *m_importedFolder = nullptr;
    BookmarksModel *m_model = nullptr;

    QStackedWidget *m_pages = nullptr;
    QListWidget *m_sources = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_description = nullptr;
    QLabel *m_standardPath = nullptr;
    QLineEdit *m_file = nullptr;
    QTreeView *m_preview = nullptr;
    QPushButton *m_choose = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_next = nullptr;
};

} // namespace Kv
