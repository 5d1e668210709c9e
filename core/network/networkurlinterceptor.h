#pragma once

#include "kelvracore_export.h"

#include <QList>
#include <QMutex>
#include <QPointer>
#include <QWebEngineUrlRequestInterceptor>

#include <atomic>

namespace Kv {

class BaseUrlInterceptor;

// The request interceptor of the web engine profile. It adds the
// Do-Not-Track header when the user asks for it, then hands every request to
// each installed interceptor in the order they were installed.
//
// The chain is changed on the GUI thread and walked wherever the engine
// calls in; the walk copies the chain under the lock and calls the members
// outside it, so a slow member never holds up a change.
class KELVRA_CORE_EXPORT NetworkUrlInterceptor : public QWebEngineUrlRequestInterceptor
{
public:
    explicit NetworkUrlInterceptor(QObject *parent = nullptr);

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

    void installUrlInterceptor(BaseUrlInterceptor *interceptor);
    void removeUrlInterceptor(BaseUrlInterceptor *interceptor);

    void loadSettings();

    // While on, every request that would go through a proxy is blocked
    // before any other member sees it.
    void setBlockingNetwork(bool block);
    // While on, a request for a host whose name holds no dot is sent on to
    // that name's absolute form, so that it goes to the manual proxy
    // (ProxyAddress::forManualProxy()).
    void setDotlessThroughProxy(bool on);
    // While on, every request that would go through a proxy is blocked
    // (the loopback interface, which never is, aside), but for those to
    // `probeHost`, which no other member sees: the engine is taking a new
    // proxy, and a request could still go by the one before.
    void setHolding(bool hold, const QString &probeHost = QString());

private:
    QMutex m_mutex;
    // Guarded: a member deleted without being removed (at exit, once the
    // application object is gone) is passed over instead of called.
    QList<QPointer<BaseUrlInterceptor>> m_interceptors;
    std::atomic<bool> m_sendDoNotTrack { false };
    std::atomic<bool> m_blockNetwork { false };
    std::atomic<bool> m_dotlessThroughProxy { false };
    std::atomic<bool> m_holding { false };
    // Guarded by the lock.
    QString m_probeHost;
};

} // namespace Kv
