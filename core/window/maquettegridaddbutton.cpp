/*
 * A push button marked "+" that keeps the layout pointer it is given, without owning that layout.
 */
#include "window/maquettegridaddbutton.h"

namespace Kv {

AddButton::AddButton(QVBoxLayout *parentLayout, QWidget *parent)
    : QPushButton(QStringLiteral("+"), parent)
    , m_parentLayout(parentLayout)
{
    setObjectName(QStringLiteral("maquetteGrid-addtabsspace-buttons"));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
}

} // namespace Kv
