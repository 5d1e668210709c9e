#pragma once

#include "kelvracore_export.h"

#include <QSortFilterProxyModel>

namespace Kv {

// A sort-and-filter proxy whose filter ignores letter case, for lists the
// user searches by typing.
class KELVRA_CORE_EXPORT TreeProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit TreeProxyModel(QObject *parent = nullptr);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
};

} // namespace Kv
