/*
 * A flat button that never takes focus and opens its menu from the press itself.
 */
#include "addressbar/searchbutton.h"

#include "app/application.h"

#include <QMenu>
#include <QMouseEvent>

namespace Kv {

SearchButton::SearchButton(QWidget *parent)
    : QPushButton(parent)
{
    setObjectName(QStringLiteral("button-search"));
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
    setFlat(true);
    setIcon(Application::getAppIcon(QStringLiteral("search"), QStringLiteral("other"),
        QStringLiteral(".png")));
}

// Hides QPushButton::setMenu(), so the base class does not learn of the menu; ownership stays with
// the caller.
void SearchButton::setMenu(QMenu *menu)
{
    m_menu = menu;
}

void SearchButton::mousePressEvent(QMouseEvent *event)
{
    if (m_menu && event->button() == Qt::LeftButton) {
        if (QWidget *parent = parentWidget()) {
            // Bottom left corner of the parent, moved right by 15 pixels for a button 30 high.
            QPoint at = parent->mapToGlobal(QPoint(0, parent->height()));
            at.rx() += height() / 2;
            m_menu->exec(at);
        }
        event->accept();
    }
    QPushButton::mousePressEvent(event);
}

} // namespace Kv
