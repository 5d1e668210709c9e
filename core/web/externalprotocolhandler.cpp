/*
 * Brings addresses of schemes the engine cannot show back to the page that navigates to them.
 * expect() notes the page with its URL and registers this object with QDesktopServices for the
 * scheme; openUrl(), called later with that URL, takes the entry out and queues the page's
 * decision. openWithDesktop() is the way out, lifting the registration for the length of one call.
 * The entries and the registered schemes are kept in a single instance.
 */
#include "web/externalprotocolhandler.h"

#include "web/webpage.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QLoggingCategory>
#include <QWebEngineUrlScheme>

Q_LOGGING_CATEGORY(lcExternalProtocol, "kelvra.externalprotocol")

namespace Kv {

namespace {

// Enough for the navigations a click can start at once; older ones are long
// decided.
const int maxExpected = 32;

// The program's own addresses (the ad blocker's blocked-page address) are
// never anybody else's to open.
const QString ownScheme = QStringLiteral("kelvra");

ExternalProtocolHandler *s_instance = nullptr;

} // namespace

ExternalProtocolHandler::ExternalProtocolHandler(QObject *parent)
    : QObject(parent)
{
}

ExternalProtocolHandler::~ExternalProtocolHandler()
{
    // A handler left registered would have QDesktopServices call into a deleted object.
    for (const QString &scheme : qAsConst(m_schemes))
        QDesktopServices::unsetUrlHandler(scheme);
    s_instance = nullptr;
}

ExternalProtocolHandler *ExternalProtocolHandler::instance()
{
    if (!s_instance)
        s_instance = new ExternalProtocolHandler(QCoreApplication::instance());
    return s_instance;
}

bool ExternalProtocolHandler::isShownByEngine(const QString &scheme)
{
    static const QSet<QString> shown {
        QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ftp"),
        QStringLiteral("file"), QStringLiteral("data"), QStringLiteral("blob"),
        QStringLiteral("about"), QStringLiteral("qrc"), QStringLiteral("view-source"),
        QStringLiteral("chrome"), QStringLiteral("chrome-error"), QStringLiteral("devtools"),
        QStringLiteral("javascript"), QStringLiteral("filesystem"), QStringLiteral("ws"),
        QStringLiteral("wss"),
    };
    const QString lower = scheme.toLower();
    // An empty scheme, as in a relative address, counts as shown, so expect() registers no handler
    // for it.
    if (lower.isEmpty() || shown.contains(lower))
        return true;
    // For a scheme that was not registered, schemeByName() returns one with an empty name; a name
    // here means the program registered it.
    return !QWebEngineUrlScheme::schemeByName(lower.toUtf8()).name().isEmpty();
}

void ExternalProtocolHandler::expect(WebPage *page, const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (isShownByEngine(scheme))
        return;
    takeOver(scheme);
    // Drops entries whose page is gone and the older entry for the same address, so a URL leads to
    // the page that asked last. Going backwards keeps the indexes still to visit valid after
    // removeAt().
    for (int i = m_expected.size() - 1; i >= 0; --i) {
        if (!m_expected.at(i).second || m_expected.at(i).first == url)
            m_expected.removeAt(i);
    }
    m_expected.append(qMakePair(url, QPointer<WebPage>(page)));
    while (m_expected.size() > maxExpected)
        m_expected.removeFirst();
}

void ExternalProtocolHandler::takeOver(const QString &scheme)
{
    if (m_schemes.contains(scheme))
        return;
    m_schemes.insert(scheme);
    QDesktopServices::setUrlHandler(scheme, this, "openUrl");
}

void ExternalProtocolHandler::openUrl(const QUrl &url)
{
    if (url.scheme().compare(ownScheme, Qt::CaseInsensitive) == 0)
        return;

    QPointer<WebPage> page;
    for (int i = m_expected.size() - 1; i >= 0; --i) {
        if (m_expected.at(i).first == url) {
            // The entry serves one call: the same URL arriving again needs a new expect().
            page = m_expected.takeAt(i).second;
            break;
        }
    }
    if (!page) {
        // Nothing of this program asked for it: nobody to ask in, nothing opened.
        qCWarning(lcExternalProtocol) << "An address of scheme" << url.scheme()
                                      << "came without a page and was not opened";
        return;
    }
    // The engine calls in the middle of its own work: the question waits
    // for the event loop.
    QMetaObject::invokeMethod(
        page, [page, url] { page->handleUnknowProtocol(url); }, Qt::QueuedConnection);
}

void ExternalProtocolHandler::openWithDesktop(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    const bool taken = s_instance && s_instance->m_schemes.contains(scheme);
    // With the handler still set, the call below would come back to openUrl() here and not reach
    // the desktop.
    if (taken)
        QDesktopServices::unsetUrlHandler(scheme);
    QDesktopServices::openUrl(url);
    if (taken)
        QDesktopServices::setUrlHandler(scheme, s_instance, "openUrl");
}

} // namespace Kv
