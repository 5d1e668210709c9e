#pragma once

#include "kelvracore_export.h"

#include "window/toolbutton.h"

#include <QPointer>

namespace Kv {

class TabWidget;
class WebView;

// The small button at the left end of an address bar. It shows whether the
// tab's page came over a secured connection, and a left click opens a popup
// under the address bar that says so and offers the full site information.
// The address bar owns it, hands it its view and decides which icon shows.
class KELVRA_CORE_EXPORT SiteIcon : public ToolButton
{
    Q_OBJECT

public:
    SiteIcon(TabWidget *tabWidget, QWidget *addressBar);

    void setWebView(WebView *view);
    // The closed padlock for a secured connection, the open one otherwise.
    void updateIcon(bool secure);
    // Opens the popup when there is a page it can describe.
    bool showPopup();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private Q_SLOTS:
    void popupClosed();

private:
    QPointer<TabWidget> m_tabWidget;
    QWidget *m_addressBar;
    QPointer<WebView> m_view;
};

} // namespace Kv
