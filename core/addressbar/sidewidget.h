#pragma once

#include "kelvracore_export.h"

#include <QWidget>

namespace Kv {

// The container of one area of small widgets inside a line edit's frame. It
// tells the line edit when its size hint may have changed, so the text stays
// clear of it, and shows the arrow pointer instead of the text cursor.
class KELVRA_CORE_EXPORT SideWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SideWidget(QWidget *parent = nullptr);

Q_SIGNALS:
    void sizeHintChanged();

protected:
    bool event(QEvent *event) override;
};

} // namespace Kv
