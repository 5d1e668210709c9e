#pragma once

#include "kelvracore_export.h"

#include <QLineEdit>

namespace Kv {

// A line edit that selects all of its text whenever it gains the focus. The
// click that gives it the focus keeps the selection; the next click places
// the cursor as usual.
class KELVRA_CORE_EXPORT FocusSelectLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit FocusSelectLineEdit(QWidget *parent = nullptr);

public Q_SLOTS:
    void setFocus();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    bool m_mouseFocusReason = false;
};

} // namespace Kv
