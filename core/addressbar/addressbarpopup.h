#pragma once

#include "kelvracore_export.h"

#include <QFrame>

namespace Kv {

// A small popup frame shown under a widget of the address bar. Subclasses
// add their content and must give the frame a layout before showAt().
class KELVRA_CORE_EXPORT AddressBarPopup : public QFrame
{
public:
    explicit AddressBarPopup(QWidget *parent);
    ~AddressBarPopup() override;

    void setPopupAlignment(Qt::Alignment alignment);
    // Shows the frame under the widget's parent, its left or right edge in
    // line with the parent's as the alignment says.
    void showAt(QWidget *widget);

private:
    Qt::Alignment m_alignment = Qt::AlignRight;
};

} // namespace Kv
