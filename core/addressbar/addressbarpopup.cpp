/*
 * Implements a popup frame that deletes itself when closed and lines up with the parent of the
 * widget it is shown for.
 */
#include "addressbar/addressbarpopup.h"

#include <QLayout>

namespace Kv {

AddressBarPopup::AddressBarPopup(QWidget *parent)
    : QFrame(parent, Qt::Popup)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    setLineWidth(1);
    setMidLineWidth(2);
}

AddressBarPopup::~AddressBarPopup() = default;

void AddressBarPopup::setPopupAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
}

void AddressBarPopup::showAt(QWidget *widget)
{
    if (!widget || !widget->parentWidget())
        return;
    // Without a layout the frame has no size to place.
    if (!layout())
        return;

    // Pending layout changes are applied first, because the right-aligned position below depends
    // on width().
    layout()->invalidate();
    layout()->activate();

    QWidget *parent = widget->parentWidget();
    QPoint position = parent->mapToGlobal(QPoint(0, 0));
    // With a parent 300 wide and a frame 200 wide, the frame moves 100 to the right.
    if (m_alignment == Qt::AlignRight)
        position.rx() += parent->width() - width();
    position.ry() += parent->height();

    move(position);
    show();
}

} // namespace Kv
