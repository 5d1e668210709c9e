/*
 * Edits how much the browser keeps on disk, mainly the network cache and the browsing history,
 * with values in the Web-Settings group. Check boxes switch the controls that depend on them on
 * and off, through the same slots during loading and after a click. The constructor builds the
 * widgets, loads the values and connects the signals last, which is why loadSettings() calls those
 * slots itself. Nothing is stored until save() is called.
 */
#include "preferences/localstoragepage.h"

#include "app/settings.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <QWebEngineProfile>

namespace Kv {

LocalStoragePage::LocalStoragePage(QWidget *parent)
    : QWidget(parent)
{
    setupUI();
    loadSettings();

    // The signal passes a check state as a number, while the slot wants a yes or no; the lambda
    // turns everything but unchecked into yes.
    connect(m_allowCache, &QCheckBox::stateChanged, this,
        [this](int state) { allowNetworkStorageChanged(state != Qt::Unchecked); });
    connect(m_cacheSize, &QSlider::valueChanged, this, &LocalStoragePage::cacheValueChanged);
    connect(m_cachePathButton, &QPushButton::clicked, this,
        &LocalStoragePage::changeStorageLocationClicked);
    connect(m_allowHistory, &QCheckBox::stateChanged, this,
        [this](int state) { allowSavingHistoryChanged(state != Qt::Unchecked); });
    connect(m_allowHTML5, &QCheckBox::stateChanged, this,
        [this](int state) { allowHTML5StorageChanged(state != Qt::Unchecked); });
    connect(m_deleteHTML5Now, &QPushButton::clicked, this,
        &LocalStoragePage::deleteHTML5StorageClicked);
}

void LocalStoragePage::setupUI()
{
    auto *layout = new QVBoxLayout(this);

    auto *cacheGrid = new QGridLayout();
    m_allowCache = new QCheckBox(tr("Allow storing network cache on disk"), this);
    auto *sizeRow = new QHBoxLayout();
    m_maximumLabel = new QLabel(tr("Maximum "), this);
    m_sizeLabel = new QLabel(this);
    sizeRow->addWidget(m_maximumLabel);
    sizeRow->addWidget(m_sizeLabel);
    m_cacheSize = new QSlider(Qt::Horizontal, this);
    // The slider limits the cache size to between 20 and 200, shown as megabytes. The starting
    // value of 100 matches the fallback used in loadSettings().
    m_cacheSize->setRange(20, 200);
    m_cacheSize->setValue(100);
    m_folderLabel = new QLabel(tr("Store cache in:"), this);
    auto *folderRow = new QHBoxLayout();
    m_cachePath = new QLineEdit(this);
    m_cachePath->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_cachePathButton = new QPushButton(QStringLiteral("..."), this);
    folderRow->addWidget(m_cachePath);
    folderRow->addWidget(m_cachePathButton);
    cacheGrid->addWidget(m_allowCache, 0, 0, 1, 2);
    cacheGrid->addLayout(sizeRow, 1, 0);
    cacheGrid->addWidget(m_cacheSize, 1, 1);
    cacheGrid->addWidget(m_folderLabel, 2, 0);
    cacheGrid->addLayout(folderRow, 2, 1);
    layout->addLayout(cacheGrid);

    auto *historyGrid = new QGridLayout();
    m_allowHistory = new QCheckBox(tr("Allow saving history"), this);
    m_deleteHistory = new QCheckBox(tr("Delete history on close"), this);
    m_allowHTML5 = new QCheckBox(tr("Allow local storage of HTML5 web content"), this);
    m_deleteHTML5 = new QCheckBox(tr("Delete locally stored HTML5 web content on close"), this);
    m_deleteHTML5Now = new QPushButton(tr("Delete now"), this);
    // The main check box spans three columns. In the row below, a fixed spacer of 20 pixels fills
    // the first column, so the option that depends on it appears indented.
    historyGrid->addWidget(m_allowHistory, 0, 0, 1, 3);
    historyGrid->addItem(new QSpacerItem(20, 10, QSizePolicy::Fixed, QSizePolicy::Minimum), 1, 0);
    historyGrid->addWidget(m_deleteHistory, 1, 1);
    historyGrid->addItem(
        new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 3);
    historyGrid->addWidget(m_allowHTML5, 2, 0, 1, 3);
    historyGrid->addWidget(m_deleteHTML5, 3, 1);
    historyGrid->addWidget(m_deleteHTML5Now, 3, 2);
    layout->addLayout(historyGrid);
    // Takes up the spare height, which keeps the controls together at the top of the page.
    layout->addItem(new QSpacerItem(10, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

void LocalStoragePage::loadSettings()
{
    Settings settings;
    settings.beginGroup(QStringLiteral("Web-Settings"));
    m_allowCache->setChecked(settings.value(QStringLiteral("allowLocalCache"), true).toBool());
    // Called by hand because the signal is not connected yet, and because setChecked() would emit
    // nothing if the state did not change.
    allowNetworkStorageChanged(m_allowCache->isChecked());
    // The slider clamps what it is given: a stored 500 becomes 200. The label is therefore filled
    // from the slider and not from the setting, and reads "200 MB"; the next save() stores 200 as
    // well.
    m_cacheSize->setValue(settings.value(QStringLiteral("localCacheSize"), 100).toInt());
    cacheValueChanged(m_cacheSize->value());
    // Without a stored path the field shows the cache folder of the engine's default profile, and
    // save() then writes that path as an explicit setting.
    m_cachePath->setText(
        settings
            .value(QStringLiteral("cachePath"), QWebEngineProfile::defaultProfile()->cachePath())
            .toString());

    m_allowHTML5->setEnabled(false);
    m_deleteHTML5->setEnabled(false);
    m_deleteHTML5Now->setEnabled(false);

    m_allowHistory->setChecked(settings.value(QStringLiteral("allowHistory"), true).toBool());
    m_deleteHistory->setChecked(
        settings.value(QStringLiteral("deleteHistoryOnClose"), false).toBool());
    allowSavingHistoryChanged(m_allowHistory->isChecked());
    settings.endGroup();
}

// Stores the dependent values too, even while their controls are disabled. Switching the cache or
// the history off and on again thus brings back the earlier size, path and delete option.
void LocalStoragePage::save()
{
    Settings settings;
    settings.beginGroup(QStringLiteral("Web-Settings"));
    settings.setValue(QStringLiteral("allowLocalCache"), m_allowCache->isChecked());
    settings.setValue(QStringLiteral("localCacheSize"), m_cacheSize->value());
    settings.setValue(QStringLiteral("cachePath"), m_cachePath->text());
    settings.setValue(QStringLiteral("allowHistory"), m_allowHistory->isChecked());
    settings.setValue(QStringLiteral("deleteHistoryOnClose"), m_deleteHistory->isChecked());
    settings.endGroup();
}

// The check box that controls the group is left out of the list; disabling it too would leave the
// user no way to turn the cache back on.
void LocalStoragePage::allowNetworkStorageChanged(bool allow)
{
    for (QWidget *w : { static_cast<QWidget *>(m_maximumLabel), static_cast<QWidget *>(m_sizeLabel),
             static_cast<QWidget *>(m_cacheSize), static_cast<QWidget *>(m_folderLabel),
             static_cast<QWidget *>(m_cachePath), static_cast<QWidget *>(m_cachePathButton) }) {
        w->setEnabled(allow);
    }
}

void LocalStoragePage::cacheValueChanged(int value)
{
    m_sizeLabel->setText(QString::number(value) + QStringLiteral(" MB"));
}

void LocalStoragePage::changeStorageLocationClicked()
{
    // The page can be destroyed while the folder dialog runs its event loop, for instance together
    // with its parent, so the guard is tested before the field is touched. Cancelling gives an
    // empty string and keeps the present path.
    QPointer<LocalStoragePage> self(this);
    const QString folder = QFileDialog::getExistingDirectory(
        this, QString(), m_cachePath->text(), QFileDialog::ShowDirsOnly);
    if (self && !folder.isEmpty())
        m_cachePath->setText(folder);
}

// Only disables the option and leaves its tick alone, so "delete on close" may be stored as true
// while saving history is off.
void LocalStoragePage::allowSavingHistoryChanged(bool allow)
{
    m_deleteHistory->setEnabled(allow);
}

void LocalStoragePage::allowHTML5StorageChanged(bool allow)
{
    m_deleteHTML5->setEnabled(allow);
    m_deleteHTML5Now->setEnabled(allow);
}

void LocalStoragePage::deleteHTML5StorageClicked()
{
    QMessageBox::critical(this, tr("Error"), tr("Not work for now..."), QMessageBox::Ok);
}

} // namespace Kv
