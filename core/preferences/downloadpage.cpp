/*
 * Lets the user choose between being asked for a location at each download and one fixed folder,
 * and keeps the choice in the Download-Settings group. The constructor builds the widgets, fills
 * them from the settings and only then connects the signals. Edits live in the widgets alone until
 * save() is called, so closing the page without it drops them.
 */
#include "preferences/downloadpage.h"

#include "app/settings.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace Kv {

DownloadPage::DownloadPage(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setupUI();
    loadSettings();
    connect(m_alwaysAsk, &QRadioButton::toggled, this, &DownloadPage::radioAlwaysAskChanged);
    connect(m_folderButton, &QPushButton::clicked, this, &DownloadPage::choosePath);
}

void DownloadPage::setupUI()
{
    auto *layout = new QVBoxLayout(this);
    m_alwaysAsk = new QRadioButton(tr("Always aks the download location"), this);
    m_customFolder = new QRadioButton(tr("Use custom download location"), this);
    m_customFolder->setChecked(true);

    auto *folderRow = new QHBoxLayout();
    const QMargins margins = folderRow->contentsMargins();
    folderRow->setContentsMargins(32, margins.top(), margins.right(), margins.bottom());
    m_folder = new QLineEdit(this);
    m_folder->setPlaceholderText(tr("Downloads location"));
    m_folderButton = new QPushButton(QStringLiteral("..."), this);
    folderRow->addWidget(m_folder);
    folderRow->addWidget(m_folderButton);

    layout->addWidget(m_alwaysAsk);
    layout->addWidget(m_customFolder);
    layout->addLayout(folderRow);
    layout->addItem(new QSpacerItem(10, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

void DownloadPage::loadSettings()
{
    const QString userFolder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);

    Settings settings;
    settings.beginGroup(QStringLiteral("Download-Settings"));
    m_folder->setText(settings.value(QStringLiteral("downloadDirectory"), userFolder).toString());
    const bool alwaysAsk = settings.value(QStringLiteral("alwaysAsk"), false).toBool();
    settings.endGroup();

    if (alwaysAsk)
        m_alwaysAsk->setChecked(true);
    else
        m_customFolder->setChecked(true);
    // The toggled signal is not connected yet at this point, so the slot is called by hand. With
    // alwaysAsk true, the folder field and its button start out disabled.
    radioAlwaysAskChanged(alwaysAsk);
}

void DownloadPage::save()
{
    Settings settings;
    settings.beginGroup(QStringLiteral("Download-Settings"));
    // The folder is stored even while "always ask" is selected, so it is still there when the user
    // switches back.
    settings.setValue(QStringLiteral("downloadDirectory"), m_folder->text());
    settings.setValue(QStringLiteral("alwaysAsk"), m_alwaysAsk->isChecked());
    settings.endGroup();
}

void DownloadPage::radioAlwaysAskChanged(bool enabled)
{
    m_folder->setEnabled(!enabled);
    m_folderButton->setEnabled(!enabled);
}

void DownloadPage::choosePath()
{
    // The folder dialog runs its own event loop, and this page deletes itself on close, so it may
    // be gone when the call returns; the guard is null then. A cancelled dialog gives an empty
    // string, which leaves the old folder in place.
    QPointer<DownloadPage> self(this);
    const QString folder = QFileDialog::getExistingDirectory(
        this, QString(), m_folder->text(), QFileDialog::ShowDirsOnly);
    if (self && !folder.isEmpty())
        m_folder->setText(folder);
}

} // namespace Kv
