#pragma once

#include "kelvracore_export.h"

#include <QTableView>

namespace Kv {

// A table view whose Delete and Backspace keys remove the current row from
// the model and select the row that takes its place, so a list can be
// cleared from the keyboard one row after the other.
class KELVRA_CORE_EXPORT TableView : public QTableView
{
    Q_OBJECT

public:
    explicit TableView(QWidget *parent = nullptr);

public Q_SLOTS:
    // Asks the model to remove the current row; the model decides whether it
    // goes (a running download, for one, stays).
    void removeOne();
    void removeAll();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace Kv
