#pragma once

#include "kelvracore_export.h"

#include <QStyledItemDelegate>

class QTreeView;

namespace Kv {

// Paints bookmark rows; a separator row becomes one horizontal line across
// the title and address columns.
class KELVRA_CORE_EXPORT BookmarksItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit BookmarksItemDelegate(QTreeView *parent);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;

private:
    QTreeView *m_tree;
};

} // namespace Kv
