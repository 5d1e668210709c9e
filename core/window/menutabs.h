#pragma once

#include "kelvracore_export.h"

#include <QMenu>

namespace Kv {

// The tabs-list menu of a tab space. Its owner fills it with one entry per
// tab; a middle click on an entry closes that tab and leaves the menu open,
// with the entry disabled.
class KELVRA_CORE_EXPORT MenuTabs : public QMenu
{
    Q_OBJECT

public:
    explicit MenuTabs(QWidget *parent = nullptr);

Q_SIGNALS:
    void closeTab(int index);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

} // namespace Kv
