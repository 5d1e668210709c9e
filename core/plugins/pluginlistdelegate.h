#pragma once

#include "kelvracore_export.h"

#include <QStyledItemDelegate>

class QListWidget;

namespace Kv {

// Paints a row of the plugins page: check box, icon, the name in bold with
// its version, then the summary and the description, each on one line.
class KELVRA_CORE_EXPORT PluginListDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit PluginListDelegate(QListWidget *parent);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    // Every row has the same size: computed on the first request.
    mutable int m_rowHeight = 0;
    mutable int m_padding = 0;
};

} // namespace Kv
