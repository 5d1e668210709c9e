#pragma once

#include "kelvracore_export.h"

#include <QJsonArray>
#include <QObject>
#include <QPointer>
#include <QStringList>

namespace Kv {

class BrowserWindow;
class RestoreManager;
class WebPage;

// The page object of a session-recovery page. It lives exactly as long as its
// restore manager; no page publishes it, so it only answers calls made on it
// directly.
class KELVRA_CORE_EXPORT RecoveryJsObject : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QJsonArray restoreData READ restoreData CONSTANT)

public:
    explicit RecoveryJsObject(RestoreManager *manager);

    void setPage(WebPage *page);
    // The window whose tab shows the bound page; null when there is none.
    BrowserWindow *getBrowserWindow() const;

    QJsonArray restoreData() const { return QJsonArray(); }

public Q_SLOTS:
    // Loads the window's home page in the bound page and drops the session
    // waiting to be restored, and with it this object.
    void startNewSession();
    void restoreSession(const QStringList &excludeWindows, const QStringList &excluedTabs);

private:
    RestoreManager *m_manager;
    QPointer<WebPage> m_page;
};

} // namespace Kv
