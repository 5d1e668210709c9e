/*
 * Puts each web request to the manager's block check and leaves the request untouched when the
 * answer is false.
 */
#include "adblock/urlinterceptor.h"

#include "adblock/manager.h"

#include <QWebEngineUrlRequestInfo>

namespace Kv::ADB {

UrlInterceptor::UrlInterceptor(Manager *manager)
    : BaseUrlInterceptor(manager)
    , m_manager(manager)
{
}

void UrlInterceptor::interceptRequest(QWebEngineUrlRequestInfo &request)
{
    if (m_manager->block(request))
        request.block(true);
}

} // namespace Kv::ADB
