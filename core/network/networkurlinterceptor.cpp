/*
 * Settles what becomes of each request the web engine makes: blocked, let by as a probe,
 * redirected, or given a header and handed down the chain. A blocked request or the probe returns
 * early, so no installed interceptor sees it. The setters write atomic flags that are read without
 * the lock, while the mutex covers only the interceptor list and the probe's host.
 */
#include "network/networkurlinterceptor.h"

#include "app/settings.h"
#include "network/baseurlinterceptor.h"
#include "network/proxyaddress.h"

#include <QWebEngineUrlRequestInfo>

namespace Kv {

NetworkUrlInterceptor::NetworkUrlInterceptor(QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent)
{
}

void NetworkUrlInterceptor::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    if (m_blockNetwork.load(std::memory_order_relaxed)
        && ProxyAddress::goesThroughProxy(info.requestUrl())) {
        info.block(true);
        return;
    }
    if (m_holding.load() && ProxyAddress::goesThroughProxy(info.requestUrl())) {
        const QString host = info.requestUrl().host();
        bool probe = false;
        {
            QMutexLocker locker(&m_mutex);
            // With no probe host set nothing matches, so a hold given without one blocks the probe
            // as well.
            probe = !m_probeHost.isEmpty() && host == m_probeHost;
        }
        if (probe)
            return;
        if (!ProxyAddress::isLoopback(host)) {
            info.block(true);
            return;
        }
    }
    if (m_dotlessThroughProxy.load(std::memory_order_relaxed)) {
        const QUrl forProxy = ProxyAddress::forManualProxy(info.requestUrl());
        if (forProxy != info.requestUrl())
            info.redirect(forProxy);
    }
    if (m_sendDoNotTrack.load(std::memory_order_relaxed))
        info.setHttpHeader(QByteArrayLiteral("DNT"), QByteArrayLiteral("1"));

    QList<QPointer<BaseUrlInterceptor>> chain;
    {
        QMutexLocker locker(&m_mutex);
        chain = m_interceptors;
    }
    for (const QPointer<BaseUrlInterceptor> &interceptor : qAsConst(chain)) {
        if (interceptor)
            interceptor->interceptRequest(info);
    }
}

void NetworkUrlInterceptor::installUrlInterceptor(BaseUrlInterceptor *interceptor)
{
    QMutexLocker locker(&m_mutex);
    // A second install of the same interceptor changes nothing, so removeOne() is enough to take
    // it out.
    if (!m_interceptors.contains(interceptor))
        m_interceptors.append(interceptor);
}

void NetworkUrlInterceptor::removeUrlInterceptor(BaseUrlInterceptor *interceptor)
{
    QMutexLocker locker(&m_mutex);
    m_interceptors.removeOne(interceptor);
}

void NetworkUrlInterceptor::setBlockingNetwork(bool block)
{
    m_blockNetwork = block;
}

void NetworkUrlInterceptor::setDotlessThroughProxy(bool on)
{
    m_dotlessThroughProxy = on;
}

void NetworkUrlInterceptor::setHolding(bool hold, const QString &probeHost)
{
    {
        // The host goes in before the flag is raised: a request that sees the hold then finds the
        // probe's host in place, and the probe is not blocked by mistake.
        QMutexLocker locker(&m_mutex);
        m_probeHost = hold ? probeHost : QString();
    }
    m_holding = hold;
}

void NetworkUrlInterceptor::loadSettings()
{
    Settings settings;
    m_sendDoNotTrack = settings.value(QStringLiteral("Web-Settings/DoNotTrack"), false).toBool();
}

} // namespace Kv
