#pragma once

#include "kelvracore_export.h"
#include "network/baseurlinterceptor.h"

#include <QPointer>

#include <atomic>

namespace Kv {

class NetworkManager;

// Tells, once, that the address of a page (a top-level request) went through
// the request-interceptor chain: from then on the engine is handing the
// request to the network. A window that holds back its first paint until its
// page is on its way listens to it. It joins the chain when made and leaves
// it when it goes.
class KELVRA_CORE_EXPORT PageRequestWatch : public BaseUrlInterceptor
{
    Q_OBJECT

public:
    explicit PageRequestWatch(NetworkManager *manager, QObject *parent = nullptr);
    ~PageRequestWatch() override;

    void interceptRequest(QWebEngineUrlRequestInfo &request) override;

Q_SIGNALS:
    // Emitted on the thread the chain runs on; receivers on the GUI thread
    // get it queued when that is another thread.
    void pageRequested();

private:
    QPointer<NetworkManager> m_manager;
    std::atomic<bool> m_seen { false };
};

} // namespace Kv
