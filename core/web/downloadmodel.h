#pragma once

#include "kelvracore_export.h"

#include <QAbstractListModel>

namespace Kv {

class DownloadManager;

// The list model behind the downloads window's table: one column, one row per
// download row of the window. The rows draw themselves as index widgets, so
// the model only gives tool tips and decides which rows may be removed.
class KELVRA_CORE_EXPORT DownloadModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit DownloadModel(DownloadManager *manager, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Removes only the rows whose download no longer runs; the others stay.
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;

private:
    friend class DownloadManager;

    DownloadManager *m_manager;
};

} // namespace Kv
