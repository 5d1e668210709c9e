/*
 * filterAcceptsRow() leaves the decision to QSortFilterProxyModel, whose pattern match the
 * constructor makes blind to letter case.
 */
#include "preferences/treeproxymodel.h"

namespace Kv {

TreeProxyModel::TreeProxyModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setFilterCaseSensitivity(Qt::CaseInsensitive);
}

bool TreeProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    return QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
}

} // namespace Kv
