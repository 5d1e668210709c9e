#pragma once

#include "kelvracore_export.h"

#include <QPushButton>

class QVBoxLayout;

namespace Kv {

// A "+" button of the window-template editor's grid. It remembers the
// layout it stands in: a column separator (the button adds a column) or a
// column (the button adds a row).
class KELVRA_CORE_EXPORT AddButton : public QPushButton
{
    Q_OBJECT

public:
    AddButton(QVBoxLayout *parentLayout, QWidget *parent);

    QVBoxLayout *parentLayout() const { return m_parentLayout; }

private:
    QVBoxLayout *m_parentLayout;
};

} // namespace Kv
