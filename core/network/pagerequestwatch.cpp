#include "network/pagerequestwatch.h"

#include "network/networkmanager.h"

#include <QWebEngineUrlRequestInfo>

namespace Kv {

PageRequestWatch::PageRequestWatch(NetworkManager *manager, QObject *parent)
    : BaseUrlInterceptor(parent)
    , m_manager(manager)
{
    if (m_manager)
        m_manager->installUrlInterceptor(this);
}

PageRequestWatch::~PageRequestWatch()
{
    if (m_manager)
        m_manager->removeUrlInterceptor(this);
}

void PageRequestWatch::interceptRequest(QWebEngineUrlRequestInfo &request)
{
    // Sub-resources and frames come after a page's own request; only the
    // page's own one says that a load reached the network.
    if (request.resourceType() != QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
        return;
    if (!m_seen.exchange(true))
        emit pageRequested();
}

} // namespace Kv
