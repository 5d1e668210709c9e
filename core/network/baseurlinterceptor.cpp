/*
 * Hands the parent to QObject; a non-null parent deletes the interceptor.
 */
#include "network/baseurlinterceptor.h"

namespace Kv {

BaseUrlInterceptor::BaseUrlInterceptor(QObject *parent)
    : QObject(parent)
{
}

} // namespace Kv
