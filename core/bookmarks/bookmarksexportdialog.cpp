/*
 * Lets the user pick an output file and writes the whole bookmark tree to it through an exporter
 * object. The constructor sets up the exporter before the widgets, which list its name. Choosing a
 * file asks the exporter for a path and shows it; Ok then hands the same exporter the root of the
 * application's store, so a path has to be chosen first.
 */
#include "bookmarks/bookmarksexportdialog.h"

#include "app/application.h"
#include "bookmarks/bookmarks.h"
#include "bookmarks/htmlexporter.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace Kv {

BookmarksExportDialog::BookmarksExportDialog(QWidget *parent)
    : QDialog(parent)
{
    // The list must be filled before constFirst(), which needs a non-empty list, and before
    // setupUI(), which reads the names.
    m_exporters.append(new HtmlExporter(this));
    m_currentExporter = m_exporters.constFirst();
    setupUI();
}

void BookmarksExportDialog::setupUI()
{
    setObjectName(QStringLiteral("bookmarks-dialog-expot"));
    setWindowTitle(tr("Bookmarks Exporter"));
    // Closing destroys the dialog, so it must be created with new and not used by its caller
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(570, 170);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Export Bookmarks"), this));

    auto *options = new QGroupBox(tr("Export options"), this);
    auto *form = new QFormLayout(options);
    m_format = new QComboBox(options);
    for (BookmarksExporter *exporter : qAsConst(m_exporters))
        m_format->addItem(exporter->name());
    form->addRow(tr("Format:"), m_format);

    auto *fileRow = new QHBoxLayout;
    m_path = new QLineEdit(options);
    // The export writes where the file dialog pointed; a typed path would
    // bypass the overwrite question.
    m_path->setReadOnly(true);
    auto *choose = new QPushButton(tr("Choose..."), options);
    fileRow->addWidget(m_path);
    fileRow->addWidget(choose);
    form->addRow(tr("Output File:"), fileRow);
    layout->addWidget(options);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
        Qt::Horizontal, this);
    layout->addWidget(buttons);

    connect(choose, &QPushButton::clicked, this, &BookmarksExportDialog::setPath);
    // Ok runs the export instead of accept(), so the dialog stays open when no path is set or the
    // export fails.
    connect(buttons, &QDialogButtonBox::accepted, this, &BookmarksExportDialog::exportBookmarks);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
}

void BookmarksExportDialog::setPath()
{
    m_path->setText(m_currentExporter->getPath(this));
}

void BookmarksExportDialog::exportBookmarks()
{
    if (m_path->text().isEmpty())
        return;

    // Only the root is passed: the exporter has to know the path from its own getPath() call.
    if (m_currentExporter->exportBookmarks(Application::instance()->bookmarks()->rootItem())) {
        close();
        return;
    }
    QMessageBox::critical(this, tr("Error!"), m_currentExporter->errorString(), QMessageBox::Ok);
}

} // namespace Kv
