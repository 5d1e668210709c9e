#include "window/menutabs.h"

#include "web/webtab.h"

#include <QMouseEvent>

namespace Kv {

MenuTabs::MenuTabs(QWidget *parent)
    : QMenu(parent)
{
}

void MenuTabs::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::MiddleButton) {
        QAction *action = actionAt(event->pos());
        if (action && action->isEnabled()) {
            auto *tab = qobject_cast<WebTab *>(action->data().value<QWidget *>());
            // Only a tab still in the space the menu lists may be closed:
            // one moved elsewhere has an index there.
            if (tab && parentWidget() && parentWidget()->isAncestorOf(tab)) {
                emit closeTab(tab->tabIndex());
                action->setEnabled(false);
                event->accept();
            }
        }
    }
    QMenu::mouseReleaseEvent(event);
}

} // namespace Kv
