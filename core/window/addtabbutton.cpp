/*
 * Splits the button's input between its two partners: wheel steps go to the tab bar, middle clicks
 * and dropped links to the tab widget, and what it does not take goes to ToolButton.
 */
#include "window/addtabbutton.h"

#include "window/maintabbar.h"
#include "window/tabwidget.h"

#include <QCoreApplication>
#include <QMimeData>
#include <QMouseEvent>

namespace Kv {

AddTabButton::AddTabButton(TabWidget *tabWidget, MainTabBar *tabBar)
    : ToolButton(tabBar)
    , m_tabBar(tabBar)
    , m_tabWidget(tabWidget)
{
    setObjectName(QStringLiteral("tabwidget-button-addtab"));
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setAcceptDrops(true);
    setToolTip(TabWidget::tr("New Tab"));
}

void AddTabButton::wheelEvent(QWheelEvent *event)
{
    QCoreApplication::sendEvent(m_tabBar, event);
}

void AddTabButton::mouseReleaseEvent(QMouseEvent *event)
{
    // A middle press released outside the button opens nothing; the base class gets the release
    // either way.
    if (event->button() == Qt::MiddleButton && rect().contains(event->pos()))
        m_tabWidget->addTabFromClipboard();
    ToolButton::mouseReleaseEvent(event);
}

void AddTabButton::dragEnterEvent(QDragEnterEvent *event)
{
    // Qt delivers a drop only where the drag was accepted on entering, so dropEvent depends on
    // this.
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
        return;
    }
    ToolButton::dragEnterEvent(event);
}

void AddTabButton::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasUrls()) {
        ToolButton::dropEvent(event);
        return;
    }
    const auto urls = event->mimeData()->urls();
    // Three links, one of them "JavaScript:", open two tabs: the skip ignores case and spares the
    // rest.
    for (const QUrl &url : urls) {
        // Only the user's own typing may load a "javascript" address.
        if (url.scheme().compare(QLatin1String("javascript"), Qt::CaseInsensitive) == 0)
            continue;
        m_tabWidget->addView(LoadRequest(url), Application::NewTabTypeFlags(25), false, false);
    }
}

} // namespace Kv
