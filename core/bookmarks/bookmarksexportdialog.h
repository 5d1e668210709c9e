#pragma once

#include "kelvracore_export.h"

#include <QDialog>

class QComboBox;
class QLineEdit;

namespace Kv {

class BookmarksExporter;

// Exports the whole bookmark tree in a chosen format to a chosen file.
class KELVRA_CORE_EXPORT BookmarksExportDialog : public QDialog
{
    Q_OBJECT

public:
    explicit BookmarksExportDialog(QWidget *parent = nullptr);

    BookmarksExporter *currentExporter() const { return m_currentExporter; }
    QLineEdit *pathEdit() const { return m_path; }

private Q_SLOTS:
    void setPath();
    void exportBookmarks();

private:
    void setupUI();

    QList<BookmarksExporter *> m_exporters;
    BookmarksExporter *m_currentExporter = nullptr;
    QComboBox *m_format = nullptr;
    QLineEdit *m_path = nullptr;
};

} // namespace Kv
