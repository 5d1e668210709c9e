#pragma once

#include "kelvracore_export.h"

#include <QObject>

class QWebEngineUrlRequestInfo;

namespace Kv {

// A member of the network manager's request-interceptor chain. Each sees
// every request of the web engine profile and may block, redirect or change
// it. The chain does not own its members; it passes over a member that has
// been deleted, so one that goes without being removed is never called.
class KELVRA_CORE_EXPORT BaseUrlInterceptor : public QObject
{
public:
    explicit BaseUrlInterceptor(QObject *parent = nullptr);

    virtual void interceptRequest(QWebEngineUrlRequestInfo &request) = 0;
};

} // namespace Kv
