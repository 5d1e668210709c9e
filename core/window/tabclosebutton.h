#pragma once

#include "kelvracore_export.h"

#include <QPushButton>

namespace Kv {

// The close button a tab strip puts on its tabs. Its object name tells the
// strip's own buttons apart from widgets that others placed on a tab.
class KELVRA_CORE_EXPORT TabCloseButton : public QPushButton
{
    Q_OBJECT

public:
    explicit TabCloseButton(QWidget *parent = nullptr);

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
};

} // namespace Kv
