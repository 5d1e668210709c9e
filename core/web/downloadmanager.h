#pragma once

#include "kelvracore_export.h"

#include "preferences/tableview.h"

#include <QDialog>
#include <QList>

#include <memory>

class QFileIconProvider;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpacerItem;
class QTableView;
class QWebEngineDownloadItem;

namespace Kv {

class AutoSaver;
class DownloadModel;
class DownloadWidget;

// The "Downloads" window: one row per download of the running program, a
// "Clean up" button, the number of rows and a policy that drops rows on its
// own. The list is kept in the settings group "Download-Settings" so that
// completed downloads come back at the next start; in private browsing it is
// kept in memory only. There is one window per application; it owns its rows.
class KELVRA_CORE_EXPORT DownloadManager : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(RemovePolicy removePolicy READ removePolicy WRITE setRemovePolicy)

public:
    // The key texts are what the settings file stores.
    enum RemovePolicy { Never = 0, Exit = 1, SuccessFullDownlad = 2 };
    Q_ENUM(RemovePolicy)

    explicit DownloadManager(QWidget *parent = nullptr);
    ~DownloadManager() override;

    void addItem(DownloadWidget *row);
    int activeDownloads() const;

    RemovePolicy removePolicy() const { return m_removePolicy; }
    void setRemovePolicy(RemovePolicy policy);

    const QList<DownloadWidget *> &rows() const { return m_rows; }
    DownloadModel *model() const { return m_model; }
    QTableView *tableView() const { return m_tableView; }
    QPushButton *cleanupButton() const { return m_cleanupButton; }
    QLabel *itemCountLabel() const { return m_itemCount; }

public Q_SLOTS:
    // Makes a row for a new engine download; the row chooses its file at
    // once. The caller accepts the download afterwards.
    void downlaod(QWebEngineDownloadItem *download);
    void cleanup();
    // Writes the list into the settings (not to disk: the settings are
    // written out from the event loop, and once more at quit).
    void save() const;

private Q_SLOTS:
    void updateRow();
    void rowEnded();

private:
    friend class DownloadModel;

    void setupUI();
    void load();
    void updateItemCount();
    void updateCleanupButton();

    AutoSaver *m_autoSaver = nullptr;
    DownloadModel *m_model = nullptr;
    std::unique_ptr<QFileIconProvider> m_iconProvider;
    QList<DownloadWidget *> m_rows;
    RemovePolicy m_removePolicy = Never;

    QGridLayout *m_gridLayout = nullptr;
    QHBoxLayout *m_buttonLayout = nullptr;
    TableView *m_tableView = nullptr;
    QPushButton *m_cleanupButton = nullptr;
    QSpacerItem *m_buttonSpacer = nullptr;
    QLabel *m_itemCount = nullptr;
    QSpacerItem *m_rightSpacer = nullptr;
};

} // namespace Kv
