#include "utils/externaljsobject.h"

#include "privacy/autofilljsobject.h"
#include "web/webpage.h"

#include <QHash>
#include <QPointer>
#include <QUrl>
#include <QWebChannel>

namespace Kv {

namespace {

// Plugins own the objects; an entry whose object was destroyed without being
// unregistered reads as null and is never published.
QHash<QString, QPointer<QObject>> &extraObjects()
{
    static QHash<QString, QPointer<QObject>> objects;
    return objects;
}

int defaultPort(const QString &scheme)
{
    if (scheme == QLatin1String("http") || scheme == QLatin1String("ws"))
        return 80;
    if (scheme == QLatin1String("https") || scheme == QLatin1String("wss"))
        return 443;
    return -1;
}

} // namespace

ExternalJsObject::ExternalJsObject(WebPage *page)
    : QObject(page)
    , m_page(page)
{
    m_autoFill = new AutoFillJsObject(this);
}

bool ExternalJsObject::isPageOrigin(const QUrl &url) const
{
    if (!m_page)
        return false;
    const QUrl pageUrl = m_page->url();
    // Pages without a host (local files, data and blank pages) have no origin
    // anything could be matched against.
    if (!url.isValid() || !pageUrl.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = pageUrl.scheme();
    return url.scheme() == scheme && url.host() == pageUrl.host()
        && url.port(defaultPort(scheme)) == pageUrl.port(defaultPort(scheme));
}

void ExternalJsObject::registerExtraObject(const QString &name, QObject *object)
{
    extraObjects().insert(name, object);
}

void ExternalJsObject::unregisterExtraObject(const QString &name)
{
    extraObjects().remove(name);
}

void ExternalJsObject::setupWebChannel(QWebChannel *channel, WebPage *page)
{
    channel->registerObject(QStringLiteral("kv_object"), new ExternalJsObject(page));
    const auto &objects = extraObjects();
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        if (it.value())
            channel->registerObject(QStringLiteral("kv_") + it.key(), it.value().data());
    }
}

} // namespace Kv
