/*
 * A flat icon button whose visibility follows the text last passed to textChanged().
 */
#include "addressbar/clearbutton.h"

#include "app/application.h"

namespace Kv {

ClearButton::ClearButton(QWidget *parent)
    : QPushButton(parent)
{
    setObjectName(QStringLiteral("button-clear"));
    setFlat(true);
    setCursor(Qt::ArrowCursor);
    setToolTip(tr("Clear"));
    setFocusPolicy(Qt::NoFocus);
    setIcon(Application::getAppIcon(QStringLiteral("close"), QStringLiteral("other"),
        QStringLiteral(".png")));
    // Starts hidden, because an edit that begins empty sends no textChanged signal to hide it.
    hide();
}

void ClearButton::textChanged(const QString &text)
{
    setVisible(!text.isEmpty());
}

} // namespace Kv
