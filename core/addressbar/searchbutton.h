#pragma once

#include "kelvracore_export.h"

#include <QPushButton>

class QMenu;

namespace Kv {

// The magnifier at the left of a search field; a left press pops up its
// menu, when it has one, under the field.
class KELVRA_CORE_EXPORT SearchButton : public QPushButton
{
    Q_OBJECT

public:
    explicit SearchButton(QWidget *parent = nullptr);

    void setMenu(QMenu *menu);
    QMenu *menu() const { return m_menu; }

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QMenu *m_menu = nullptr;
};

} // namespace Kv
