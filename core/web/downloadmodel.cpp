/*
 * Reads the window's m_rows directly instead of a copy, and is where rows leave that list:
 * removeRows() takes out ended rows and tells the attached views.
 */
#include "web/downloadmodel.h"

#include "app/autosaver.h"
#include "utils/plaintext.h"
#include "web/downloadmanager.h"
#include "web/downloadwidget.h"

namespace Kv {

DownloadModel::DownloadModel(DownloadManager *manager, QObject *parent)
    : QAbstractListModel(parent)
    , m_manager(manager)
{
}

int DownloadModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_manager->m_rows.count();
}

QVariant DownloadModel::data(const QModelIndex &index, int role) const
{
    if (index.row() < 0 || index.row() >= rowCount(index.parent()))
        return QVariant();
    if (role == Qt::ToolTipRole) {
        const DownloadWidget *row = m_manager->m_rows.at(index.row());
        if (!row->downloadedSuccessfully())
            return PlainText::toolTip(row->infoText());
    }
    return QVariant();
}

bool DownloadModel::removeRows(int row, int count, const QModelIndex &parent)
{
    if (parent.isValid())
        return false;

    QList<DownloadWidget *> &rows = m_manager->m_rows;
    const int last = qMin(row + count - 1, rows.count() - 1);
    // Goes backwards so that a removal does not shift rows still to be visited: with ended,
    // running, ended, rows 2 and 0 go and the middle one stays.
    for (int i = last; i >= qMax(row, 0); --i) {
        if (!rows.at(i)->isFinished())
            continue;
        beginRemoveRows(QModelIndex(), i, i);
        // Deleted later because the row may be the sender of the signal that led here through
        // updateRow().
        rows.takeAt(i)->deleteLater();
        endRemoveRows();
    }

    m_manager->m_autoSaver->changeOccurred();
    return true;
}

} // namespace Kv
