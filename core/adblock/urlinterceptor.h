#pragma once

#include "network/baseurlinterceptor.h"

namespace Kv::ADB {

class Manager;

// The ad blocker's member of the network manager's request-interceptor
// chain: every request the manager decides to block is marked blocked.
class KELVRA_CORE_EXPORT UrlInterceptor : public BaseUrlInterceptor
{
public:
    explicit UrlInterceptor(Manager *manager);

    void interceptRequest(QWebEngineUrlRequestInfo &request) override;

private:
    Manager *m_manager;
};

} // namespace Kv::ADB
