/*
 * Links a session-recovery page to the browser: it finds the window around the bound page, and on
 * request loads that window's home page and drops the saved session. Without a bound page, or once
 * that page is deleted, startNewSession does nothing.
 */
#include "app/recoveryjsobject.h"

#include "app/application.h"
#include "web/tabbedwebview.h"
#include "web/webpage.h"
#include "web/webtab.h"
#include "window/browserwindow.h"

namespace Kv {

RecoveryJsObject::RecoveryJsObject(RestoreManager *manager)
    : m_manager(manager)
{
}

void RecoveryJsObject::setPage(WebPage *page)
{
    m_page = page;
}

BrowserWindow *RecoveryJsObject::getBrowserWindow() const
{
    if (!m_page)
        return nullptr;
    auto *view = qobject_cast<TabbedWebView *>(m_page->view());
    if (!view || !view->webTab())
        return nullptr;
    return qobject_cast<BrowserWindow *>(view->webTab()->window());
}

void RecoveryJsObject::startNewSession()
{
    BrowserWindow *window = getBrowserWindow();
    if (!window)
        return;
    // The window was found through m_page, so the page is known to be set here.
    m_page->load(window->homePageUrl());
    // Deletes the manager and this object with it: nothing may follow.
    Application::instance()->destroyRestoreManager();
}

void RecoveryJsObject::restoreSession(
    const QStringList &excludeWindows, const QStringList &excluedTabs)
{
    Q_UNUSED(excludeWindows)
    Q_UNUSED(excluedTabs)
}

} // namespace Kv
