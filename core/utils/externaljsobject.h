#pragma once

#include "kelvracore_export.h"

#include <QObject>

class QUrl;
class QWebChannel;

namespace Kv {

class WebPage;

// The object a page publishes to its scripts on its web channel; the
// bootstrap script makes it window.external in every frame. Its only content
// is the page's form-filling object, external.autoFill, through which the
// form-capture script reports submitted logins.
//
// The class also keeps a registry of extra objects plugins may publish on
// channels of their own with setupWebChannel().
class KELVRA_CORE_EXPORT ExternalJsObject : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *autoFill READ autoFill CONSTANT)

public:
    explicit ExternalJsObject(WebPage *page);

    WebPage *page() const { return m_page; }
    QObject *autoFill() const { return m_autoFill; }

    // True when `url` has the origin (scheme, host and port) of the page that
    // published this object. Everything page script hands over in the name of
    // a frame (a captured login form) must pass this first: any script of the
    // page can call the object, and it must not speak for another site.
    bool isPageOrigin(const QUrl &url) const;

    static void registerExtraObject(const QString &name, QObject *object);
    static void unregisterExtraObject(const QString &name);
    // Publishes a new page object as "kv_object" and every registered extra
    // object still alive as "kv_" + its name.
    static void setupWebChannel(QWebChannel *channel, WebPage *page);

private:
    WebPage *m_page;
    QObject *m_autoFill = nullptr;
};

} // namespace Kv
