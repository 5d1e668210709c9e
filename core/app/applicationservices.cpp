// The small services of the application object for the rest of the browser
// and for plugins: icon lookup, the user style sheet and the registry of
// side-bar providers.
#include "app/application.h"

#include "app/settings.h"
#include "web/webpage.h"
#include "window/browserwindow.h"
#include "window/sidebarmanager.h"
#include "window/tabsspacesplitter.h"
#include "window/tabwidget.h"
#include "window/maquettegrid.h"
#include "window/maquettegriditem.h"

#include <QHash>
#include <QIcon>
#include <QMutex>
#include <QMutexLocker>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace Kv {

namespace {

const QString userStyleSheetName = QStringLiteral("_kelvra_userstylesheet");

} // namespace

MaquetteGrid *Application::maquetteGrid()
{
    if (!m_maquetteGrid)
        m_maquetteGrid = new MaquetteGrid(this);
    return m_maquetteGrid;
}

BrowserWindow *Application::createWindow(MaquetteGridItem *item)
{
    if (!item)
        return nullptr;
    return createWindow(item->windowRecord());
}

QIcon Application::getAppIcon(const QString &name, const QString &group, const QString &format)
{
    // Every tab asks for the same few icons; reading and decoding each file
    // once per tab made restoring a large session slow. Icons are shared
    // values; the cache is keyed by the icon theme and its folders too, so
    // a theme change is seen.
    static QMutex mutex;
    static QHash<QString, QIcon> cache;
    const QString key = QIcon::themeSearchPaths().join(QLatin1Char('\n')) + QLatin1Char('\n')
        + QIcon::themeName() + QLatin1Char('\n') + group + QLatin1Char('/') + name + format;
    QMutexLocker locker(&mutex);
    auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return found.value();
    // The file of the resources is read only when the theme has no such
    // icon: the fallback given to fromTheme() is decoded even when unused.
    QIcon icon = QIcon::fromTheme(name);
    if (icon.isNull() || icon.availableSizes().isEmpty())
        icon = QIcon(QStringLiteral(":icons/") + group + QLatin1Char('/') + name + format);
    cache.insert(key, icon);
    return icon;
}

void Application::reloadUserStyleSheet()
{
    Settings settings;
    setUserStyleSheet(
        settings.value(QStringLiteral("Settings/userStyleSheet"), QString()).toString());
}

void Application::setUserStyleSheet(const QString &filePath)
{
    if (!m_webProfile)
        return;

    // Pages already loaded keep what they got; the change reaches pages
    // loaded from now on.
    QString css = filePath.isEmpty() ? QString() : readFile(filePath);
    css.remove(QLatin1Char('\n'));

    QWebEngineScriptCollection *scripts = m_webProfile->scripts();
    const QList<QWebEngineScript> old = scripts->findScripts(userStyleSheetName);
    for (const QWebEngineScript &script : old)
        scripts->remove(script);

    if (css.isEmpty())
        return;
    QWebEngineScript script;
    script.setName(userStyleSheetName);
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(true);
    script.setSourceCode(WebPage::setCSS(css));
    scripts->insert(script);
}

void Application::addSidebar(const QString &id, SideBarInterface *sideBar)
{
    m_sidebars.insert(id, sideBar);
}

void Application::removeSidebar(SideBarInterface *sideBar)
{
    const QString id = m_sidebars.key(sideBar);
    if (id.isEmpty())
        return;
    m_sidebars.remove(id);

    // Panels of the provider go before the plugin that made them does.
    const QList<BrowserWindow *> windows = m_windows;
    for (BrowserWindow *window : windows) {
        TabsSpaceSplitter *grid = window->tabsSpaceSplitter();
        for (int i = 0; i < grid->count(); ++i)
            grid->tabWidget(i)->sideBarManager()->sideBarRemoved(id);
    }
}

} // namespace Kv
