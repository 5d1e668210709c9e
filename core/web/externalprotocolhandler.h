#pragma once

#include "kelvracore_export.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QUrl>

namespace Kv {

class WebPage;

// Stands between the web engine and the desktop for addresses whose scheme
// the engine cannot show. On a click the engine hands such an address to
// QDesktopServices; this object takes it there instead and passes it to the
// page it came from, whose external-protocol decision asks the user and
// keeps the lists of blocked and automatically opened protocols. Without a
// user's gesture the engine hands out nothing, so a page's script alone
// never reaches the desktop. One per process, made on first use.
class KELVRA_CORE_EXPORT ExternalProtocolHandler : public QObject
{
    Q_OBJECT

public:
    static ExternalProtocolHandler *instance();

    // True for a scheme the engine shows itself (or the program handles).
    static bool isShownByEngine(const QString &scheme);

    // The page is about to navigate to the address: should the engine hand
    // it to the desktop, it goes to this page's decision.
    void expect(WebPage *page, const QUrl &url);

    // Hands the address to the desktop's own handler for its scheme.
    static void openWithDesktop(const QUrl &url);

public Q_SLOTS:
    // Called by QDesktopServices::openUrl for the schemes taken over.
    void openUrl(const QUrl &url);

private:
    explicit ExternalProtocolHandler(QObject *parent);
    ~ExternalProtocolHandler() override;

    void takeOver(const QString &scheme);

    QSet<QString> m_schemes;
    // Recent navigations to such addresses, newest last.
    QList<QPair<QUrl, QPointer<WebPage>>> m_expected;
};

} // namespace Kv
