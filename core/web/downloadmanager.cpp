/*
 * Runs the downloads window. New engine downloads and rows restored from the settings both go
 * through addItem(), which puts the row into m_rows, the list the model reads directly. Rows then
 * report back by signals: statusChanged leads to updateRow(), which may drop the row and asks for
 * a save at once, while ended leads to rowEnded(), which keeps it. Removal goes through the
 * model's removeRows(), so that list and view stay in step. load() needs the widgets and the
 * model, so the constructor calls it last.
 */
#include "web/downloadmanager.h"

#include "app/application.h"
#include "app/autosaver.h"
#include "app/settings.h"
#include "preferences/tableview.h"
#include "web/downloadmodel.h"
#include "web/downloadwidget.h"
#include "web/storeddownload.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMetaEnum>
#include <QPushButton>
#include <QSize>
#include <QSpacerItem>
#include <QStyle>
#include <QTableView>
#include <QUrl>
#include <QWebEngineDownloadItem>

namespace Kv {

namespace {

// The download rows read keys of their own (alwaysAsk, downloadDirectory) from this group, so
// saving the list must not clear the group as a whole.
const QString group = QStringLiteral("Download-Settings");

bool privateBrowsing()
{
    // Asked anew at each use. Without an Application object the answer is false, and the list is
    // saved.
    const Application *app = Application::instance();
    return app && app->privateBrowsing();
}

} // namespace

DownloadManager::DownloadManager(QWidget *parent)
    : QDialog(parent)
    , m_autoSaver(new AutoSaver(this))
{
    const QIcon icon = windowIcon();
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowIcon(icon);

    setupUI();

    m_model = new DownloadModel(this);
    m_tableView->setModel(m_model);
    // Rows leave by several roads (clean-up, the Delete key, the removal
    // policy, a private window's stopped download): the count follows the
    // model, not each of them.
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &DownloadManager::updateItemCount);
    connect(m_cleanupButton, &QPushButton::clicked, this, &DownloadManager::cleanup);

    load();
}

DownloadManager::~DownloadManager()
{
    // Resizing the window reports no change to the saver, so one is reported here, or the last
    // size could be lost. This belongs in the destructor's body, while m_rows still points to
    // living rows for save() to read.
    m_autoSaver->changeOccurred();
    m_autoSaver->saveIfNeccessary();
    m_iconProvider.reset();
}

void DownloadManager::setupUI()
{
    resize(332, 252);
    setWindowTitle(tr("Downloads"));

    m_gridLayout = new QGridLayout(this);
    m_gridLayout->setSpacing(0);
    m_gridLayout->setContentsMargins(0, 0, 0, 0);

    m_tableView = new TableView(this);
    m_tableView->setShowGrid(false);
    m_tableView->verticalHeader()->hide();
    m_tableView->horizontalHeader()->hide();
    m_tableView->setAlternatingRowColors(true);
    m_tableView->horizontalHeader()->setStretchLastSection(true);
    // Delete and Backspace remove the current row, as far as the model lets them.
    m_gridLayout->addWidget(m_tableView, 0, 0, 1, 3);

    m_buttonLayout = new QHBoxLayout;
    m_cleanupButton = new QPushButton(tr("Clean up"), this);
    m_cleanupButton->setEnabled(false);
    m_buttonLayout->addWidget(m_cleanupButton);
    m_buttonSpacer = new QSpacerItem(58, 24, QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_buttonLayout->addItem(m_buttonSpacer);
    m_gridLayout->addLayout(m_buttonLayout, 1, 0);

    m_itemCount = new QLabel(tr("0 Items"), this);
    m_gridLayout->addWidget(m_itemCount, 1, 1);

    m_rightSpacer = new QSpacerItem(148, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_gridLayout->addItem(m_rightSpacer, 1, 2);
}

void DownloadManager::load()
{
    Settings settings;
    settings.beginGroup(group);

    // A missing key reads as -1 by -1, which keeps the 332 by 252 from setupUI().
    const QSize size = settings.value(QStringLiteral("size")).toSize();
    if (size.width() >= 0 && size.height() >= 0)
        resize(size);

    const QByteArray policyText
        = settings.value(QStringLiteral("removeDownloadsPolicy"), QStringLiteral("Never"))
              .toString()
              .toLatin1();
    // The exact key text counts: "Exit" gives 1, while an unknown text clears `known` and the
    // policy becomes Never.
    bool known = false;
    const int policy
        = QMetaEnum::fromType<RemovePolicy>().keyToValue(policyText.constData(), &known);
    m_removePolicy = known ? RemovePolicy(policy) : Never;

    const QVector<StoredDownload> stored = StoredDownload::read(settings);
    for (const StoredDownload &download : stored) {
        auto *row = new DownloadWidget(nullptr, this);
        // Restored before it is added, so that its Stop button is already disabled when addItem()
        // counts the running downloads.
        row->restoreCompleted(download.url, download.location);
        addItem(row);
    }
    settings.endGroup();

    updateCleanupButton();
}

void DownloadManager::downlaod(QWebEngineDownloadItem *download)
{
    if (!download)
        return;
    // The row stays in the list even when the user declined the file dialog:
    // it then shows the cancellation.
    addItem(new DownloadWidget(download, this));
}

void DownloadManager::addItem(DownloadWidget *row)
{
    // A row for a new download chose its file in its constructor, so what it emitted then reached
    // no slot here; the button is therefore updated by hand below.
    connect(row, &DownloadWidget::statusChanged, this, &DownloadManager::updateRow);
    connect(row, &DownloadWidget::ended, this, &DownloadManager::rowEnded);

    const int index = m_rows.count();
    // The model's row count is m_rows.count(), so the list has to grow between the begin and end
    // calls. setIndexWidget() further down needs the new index to be valid.
    m_model->beginInsertRows(QModelIndex(), index, index);
    m_rows.append(row);
    m_model->endInsertRows();
    updateItemCount();
    // A row may come ended already (its file could not be made, the Save
    // dialog was declined).
    updateCleanupButton();
    m_autoSaver->changeOccurred();

    // Only the first row of an empty list brings up the window, a restored one included; later
    // rows leave a closed window closed.
    if (index == 0)
        show();

    m_tableView->setIndexWidget(m_model->index(index, 0), row);
    row->iconLabel()->setPixmap(style()->standardIcon(QStyle::SP_FileIcon).pixmap(48, 48));
    m_tableView->setRowHeight(index, row->sizeHint().height());
}

int DownloadManager::activeDownloads() const
{
    int count = 0;
    for (const DownloadWidget *row : m_rows) {
        // Ending, completing, stopping and restoring a row each disable its Stop button.
        if (row->isStopEnabled())
            ++count;
    }
    return count;
}

void DownloadManager::setRemovePolicy(RemovePolicy policy)
{
    if (policy == m_removePolicy)
        return;
    m_removePolicy = policy;
    m_autoSaver->changeOccurred();
}

void DownloadManager::updateRow()
{
    // Works only as a slot: called directly, sender() is null, no row matches and nothing happens.
    // A row already taken from the list also ends here.
    auto *row = qobject_cast<DownloadWidget *>(sender());
    const int index = m_rows.indexOf(row);
    if (index == -1)
        return;

    if (!m_iconProvider)
        m_iconProvider = std::make_unique<QFileIconProvider>();
    QIcon icon = m_iconProvider->icon(row->fileInfo());
    if (icon.isNull())
        icon = style()->standardIcon(QStyle::SP_FileIcon);
    row->iconLabel()->setPixmap(icon.pixmap(48, 48));

    m_tableView->setRowHeight(index, row->minimumSizeHint().height());

    // downloading() tells whether the Open button is shown, not whether data still comes in. In
    // private browsing a completed download therefore passes this first test and keeps its row,
    // while a stopped one loses it.
    const bool remove = (!row->downloading() && privateBrowsing())
        || (row->isFinished() && m_removePolicy == SuccessFullDownlad);
    if (remove)
        m_model->removeRows(index, 1, QModelIndex());

    updateCleanupButton();

    // A download came to its end: the list keeps it from now on, also
    // should the browser not end in order.
    m_autoSaver->changeOccurred();
    m_autoSaver->saveIfNeccessary();
}

void DownloadManager::rowEnded()
{
    // The row stays to say why it ended (also in private browsing and under
    // the policy that drops what finished well); it can be cleaned up now.
    updateCleanupButton();
    m_autoSaver->changeOccurred();
}

void DownloadManager::cleanup()
{
    if (m_rows.isEmpty())
        return;
    // The model skips rows that still run, so the list may not be empty afterwards; the icon
    // provider goes only when no row is left.
    m_model->removeRows(0, m_rows.count(), QModelIndex());
    if (m_rows.isEmpty())
        m_iconProvider.reset();
    m_autoSaver->changeOccurred();
}

void DownloadManager::updateItemCount()
{
    const int count = m_rows.count();
    m_itemCount->setText(count == 1 ? tr("1 Download") : tr("%1 Downloads").arg(count));
}

void DownloadManager::updateCleanupButton()
{
    // 3 rows with 2 running enable the button, 2 rows with 2 running do not.
    m_cleanupButton->setEnabled(m_rows.count() > activeDownloads());
}

void DownloadManager::save() const
{
    // A private window's downloads stay in memory: nothing of them may reach
    // the profile's settings file.
    if (privateBrowsing())
        return;

    Settings settings;
    settings.beginGroup(group);
    settings.setValue(QStringLiteral("removeDownloadsPolicy"),
        QString::fromLatin1(QMetaEnum::fromType<RemovePolicy>().valueToKey(m_removePolicy)));
    settings.setValue(QStringLiteral("size"), size());

    if (m_removePolicy == Exit) {
        settings.endGroup();
        return;
    }

    for (int i = 0; i < m_rows.count(); ++i) {
        const DownloadWidget *row = m_rows.at(i);
        const QString prefix = QStringLiteral("download_%1_").arg(i);
        settings.setValue(prefix + QLatin1String("url"), row->url());
        settings.setValue(prefix + QLatin1String("location"), row->fileInfo().filePath());
        settings.setValue(prefix + QLatin1String("done"), row->downloadedSuccessfully());
    }

    // Clears what a longer list left behind: with 5 rows stored before and 3 now, numbers 3 and 4
    // are removed and the missing url of number 5 ends the loop. This relies on numbers without
    // gaps, as the loop above writes them.
    for (int i = m_rows.count();; ++i) {
        const QString prefix = QStringLiteral("download_%1_").arg(i);
        if (!settings.contains(prefix + QLatin1String("url")))
            break;
        settings.remove(prefix + QLatin1String("url"));
        settings.remove(prefix + QLatin1String("location"));
        settings.remove(prefix + QLatin1String("done"));
    }
    settings.endGroup();
}

} // namespace Kv
