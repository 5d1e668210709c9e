#pragma once

#include "kelvracore_export.h"

#include <QPushButton>

namespace Kv {

// The small flat button at the right end of a composite line edit that
// empties it. It takes no focus, so clicking it leaves the caret where it was.
class KELVRA_CORE_EXPORT ClearButton : public QPushButton
{
    Q_OBJECT

public:
    explicit ClearButton(QWidget *parent = nullptr);

public Q_SLOTS:
    // Shown exactly while there is text to clear.
    void textChanged(const QString &text);
};

} // namespace Kv
