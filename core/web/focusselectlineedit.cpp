/*
 * Selects the whole text at each focus gain and swallows the mouse press that caused it, through a
 * flag focusInEvent() sets and mousePressEvent() clears.
 */
#include "web/focusselectlineedit.h"

#include <QFocusEvent>

namespace Kv {

FocusSelectLineEdit::FocusSelectLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
}

void FocusSelectLineEdit::setFocus()
{
    selectAll();
    QLineEdit::setFocus(Qt::OtherFocusReason);
}

void FocusSelectLineEdit::focusInEvent(QFocusEvent *event)
{
    // Set anew each time, so after focus by keyboard the first press works normally.
    m_mouseFocusReason = event->reason() == Qt::MouseFocusReason;
    selectAll();
    QLineEdit::focusInEvent(event);
}

void FocusSelectLineEdit::mousePressEvent(QMouseEvent *event)
{
    // The press that brought the focus would undo the selection.
    if (m_mouseFocusReason) {
        m_mouseFocusReason = false;
        return;
    }
    QLineEdit::mousePressEvent(event);
}

} // namespace Kv
