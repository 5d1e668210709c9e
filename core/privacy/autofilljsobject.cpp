#include "privacy/autofilljsobject.h"

#include "app/application.h"
#include "privacy/autofill.h"
#include "utils/externaljsobject.h"

#include <QLoggingCategory>
#include <QUrl>

Q_LOGGING_CATEGORY(lcFormCapture, "kelvra.autofill.capture")

namespace Kv {

AutoFillJsObject::AutoFillJsObject(ExternalJsObject *parent)
    : QObject(parent)
    , m_jsObject(parent)
{
}

void AutoFillJsObject::formSubmitted(const QString &frameUrl, const QString &username,
    const QString &password, const QByteArray &data)
{
    // Any script of the page, or of a frame in it, can make this call and
    // name any address: a login is taken only for the page's own origin.
    const QUrl url(frameUrl, QUrl::TolerantMode);
    if (!m_jsObject->isPageOrigin(url)) {
        qCWarning(lcFormCapture) << "A login form reported for" << url.host()
                                 << "was ignored: it is not the page's site";
        return;
    }

    Application *app = Application::instance();
    if (!app || !app->autoFill())
        return;
    app->autoFill()->saveForm(m_jsObject->page(), url, PageFormData { username, password, data });
}

} // namespace Kv
