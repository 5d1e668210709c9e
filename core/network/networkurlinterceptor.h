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

private:
    QMutex m_mutex;
    // Guarded: a member deleted without being removed (at exit, once the
    // application object is gone) is passed over instead of called.
    QList<QPointer<BaseUrlInterceptor>> m_interceptors;
    std::atomic<bool> m_sendDoNotTrack { false };
    std::atomic<bool> m_blockNetwork { false };
};

} // namespace Kv
