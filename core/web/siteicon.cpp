#include "web/siteicon.h"

#include "app/application.h"
#include "web/siteinfo.h"
#include "web/siteinfowidget.h"
#include "web/webview.h"
#include "window/tabwidget.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMouseEvent>

namespace Kv {

SiteIcon::SiteIcon(TabWidget *tabWidget, QWidget *addressBar)
    : ToolButton(addressBar)
    , m_tabWidget(tabWidget)
    , m_addressBar(addressBar)
{
    setObjectName(QStringLiteral("addressbar-siteicon"));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setCursor(Qt::ArrowCursor);
    setToolTip(QCoreApplication::translate("Kv::AddressBar", "Show information about this page"));
    setFocusPolicy(Qt::ClickFocus);
}

void SiteIcon::setWebView(WebView *view)
{
    m_view = view;
}

void SiteIcon::updateIcon(bool secure)
{
    setIcon(Application::getAppIcon(secure ? QStringLiteral("locked") : QStringLiteral("nonlocked"),
        QStringLiteral("other"), QStringLiteral(".png")));
}

bool SiteIcon::showPopup()
{
    if (!m_view || !m_tabWidget)
        return false;
    if (!SiteInfo::canShowSiteInfo(m_view->url()))
        return false;

    setDown(true);
    auto *popup = new SiteInfoWidget(m_tabWidget, nullptr);
    // Anchored on the icon's own holder inside the bar, so the popup opens
    // right under the icon wherever the bar itself sits (above the page or
    // in a tool bar).
    popup->showAt(this);
    connect(popup, &QObject::destroyed, this, &SiteIcon::popupClosed);
    return true;
}

void SiteIcon::popupClosed()
{
    setDown(false);
}

void SiteIcon::mouseReleaseEvent(QMouseEvent *event)
{
    // The button stays pressed while the popup is open, without flickering
    // back up in between.
    if (event->button() == Qt::LeftButton && rect().contains(event->pos()) && showPopup()) {
        setUpdatesEnabled(false);
        ToolButton::mouseReleaseEvent(event);
        setDown(true);
        setUpdatesEnabled(true);
        return;
    }
    ToolButton::mouseReleaseEvent(event);
}

void SiteIcon::contextMenuEvent(QContextMenuEvent *event)
{
    // Neither this button nor the address bar behind it has a menu here.
    event->accept();
}

} // namespace Kv
