/*
 * Passes events, commands, navigation requests and the building of menus and tool bars on to
 * plugins, and joins their answers into one. Events and commands go to the lists that
 * registerAppEventHandler() fills; navigation, buttons and menus go to all of m_loadedPlugins,
 * with no registration. Widgets and menu entries that plugins hand over are noted per plugin in
 * m_additions. pluginUnloaded() uses those notes and the lists to remove what the plugin left
 * behind.
 */
#include "plugins/pluginproxy.h"

#include "app/application.h"
#include "window/browserwindow.h"
#include "window/navigationtoolbar.h"
#include "window/tabsspacesplitter.h"
#include "window/tabwidget.h"

#include <QAction>
#include <QLoggingCategory>
#include <QMenu>
#include <QWidget>

#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcPlugins)

namespace Kv {

PluginProxy::PluginProxy()
    : Plugins(nullptr)
{
    // A direct connection runs the slot inside the emit, so the clean-up is finished before the
    // code that emitted the signal goes on. A queued one would run later, when the plugin's code
    // may be gone.
    connect(
        this, &Plugins::pluginUnloaded, this, &PluginProxy::pluginUnloaded, Qt::DirectConnection);
}

PluginProxy::~PluginProxy() = default;

void PluginProxy::registerAppEventHandler(const EventHandlerType &type, PluginInterface *plugin)
{
    // Stays null when no case matches, as for type 42, and that is how an unknown number is
    // noticed below.
    QList<PluginInterface *> *list = nullptr;
    switch (type) {
    case MouseDoubleClickHandler:
        list = &m_mouseDoubleClickHandlers;
        break;
    case MousePressHandler:
        list = &m_mousePressHandlers;
        break;
    case MouseReleaseHandler:
        list = &m_mouseReleaseHandlers;
        break;
    case MouseMoveHandler:
        list = &m_mouseMoveHandlers;
        break;
    case KeyPressHandler:
        list = &m_keyPressHandlers;
        break;
    case KeyReleaseHandler:
        list = &m_keyReleaseHandlers;
        break;
    case WheelEventHandler:
        list = &m_wheelEventHandlers;
        break;
    case CommandHandler:
        list = &m_commandHandlers;
        break;
    }
    if (!list) {
        qCWarning(lcPlugins) << "Plugins: Registering unknown event handler type";
        return;
    }
    // A plugin is listed once per type however often it registers. Its hook then runs once per
    // event, and the single removeOne() in pluginUnloaded() is enough.
    if (plugin && !list->contains(plugin))
        list->append(plugin);
}

// Works on a copy of the list: a hook that loads, unloads or registers plugins
// changes the next dispatch, not this one.
template<typename Event, typename Hook>
bool PluginProxy::dispatch(const QList<PluginInterface *> &list, Hook hook,
    const Application::ObjectName &type, QObject *object, Event *event)
{
    const QList<PluginInterface *> plugins = list;
    bool consumed = false;
    for (PluginInterface *plugin : plugins) {
        // The hook is a pointer to a virtual method, so the plugin's own override runs. The loop
        // does not stop at true, as later plugins must see the event too.
        if ((plugin->*hook)(type, object, event))
            consumed = true;
    }
    return consumed;
}

bool PluginProxy::processMouseDoubleClick(
    const Application::ObjectName &type, QObject *object, QMouseEvent *event)
{
    return dispatch(
        m_mouseDoubleClickHandlers, &PluginInterface::mouseDoubleClick, type, object, event);
}

bool PluginProxy::processMousePress(
    const Application::ObjectName &type, QObject *object, QMouseEvent *event)
{
    return dispatch(m_mousePressHandlers, &PluginInterface::mousePress, type, object, event);
}

bool PluginProxy::processMouseRelease(
    const Application::ObjectName &type, QObject *object, QMouseEvent *event)
{
    return dispatch(m_mouseReleaseHandlers, &PluginInterface::mouseRelease, type, object, event);
}

bool PluginProxy::processMouseMove(
    const Application::ObjectName &type, QObject *object, QMouseEvent *event)
{
    return dispatch(m_mouseMoveHandlers, &PluginInterface::mouseMouve, type, object, event);
}

bool PluginProxy::processWheelEvent(
    const Application::ObjectName &type, QObject *object, QWheelEvent *event)
{
    return dispatch(m_wheelEventHandlers, &PluginInterface::wheelEvent, type, object, event);
}

bool PluginProxy::processKeyPress(
    const Application::ObjectName &type, QObject *object, QKeyEvent *event)
{
    return dispatch(m_keyPressHandlers, &PluginInterface::keyPress, type, object, event);
}

bool PluginProxy::processKeyRelease(
    const Application::ObjectName &type, QObject *object, QKeyEvent *event)
{
    return dispatch(m_keyReleaseHandlers, &PluginInterface::keyRelease, type, object, event);
}

bool PluginProxy::processCommand(const QString &command, const QStringList &arguments)
{
    // Same rules as dispatch(), written out because a command has no object or event to pass: a
    // copied list, every handler called, true if one of them handled it.
    const QList<PluginInterface *> plugins = m_commandHandlers;
    bool handled = false;
    for (PluginInterface *plugin : plugins) {
        if (plugin->processCommand(command, arguments))
            handled = true;
    }
    return handled;
}

bool PluginProxy::acceptNavigationRequest(
    WebPage *page, const QUrl &url, QWebEnginePage::NavigationType type, bool isMainFrame)
{
    const QList<PluginInterface *> plugins = m_loadedPlugins;
    // One refusal is enough: answers of true, false and true give false. With no plugin loaded the
    // navigation is accepted.
    bool accept = true;
    for (PluginInterface *plugin : plugins) {
        if (!plugin->acceptNavigationRequest(page, url, type, isMainFrame))
            accept = false;
    }
    return accept;
}

QList<QWidget *> PluginProxy::navigationBarButton(TabWidget *tabWidget, const QWidget *keptArea)
{
    QList<QWidget *> buttons;
    const QList<PluginInterface *> plugins = m_loadedPlugins;
    for (PluginInterface *plugin : plugins) {
        // value() gives an empty record for a plugin that has added nothing, without creating an
        // entry in the hash.
        const QList<QPointer<QWidget>> given = m_additions.value(plugin).widgets;
        const bool kept = keptArea
            && std::any_of(
                given.cbegin(), given.cend(), [keptArea](const QPointer<QWidget> &widget) {
                    // The pointer is null once the widget has been deleted. Only a direct child of
                    // keptArea counts, not one nested deeper.
                    return widget && widget->parentWidget() == keptArea;
                });
        if (kept) {
            // The null holds the plugin's place, so the result keeps one entry per plugin in the
            // order of m_loadedPlugins.
            buttons.append(nullptr);
            continue;
        }
        QWidget *button = plugin->navigationBarButton(tabWidget);
        if (button) {
            // Looked up after the plugin has been called, because that call may itself change
            // m_additions and leave an earlier reference invalid.
            QList<QPointer<QWidget>> &widgets = m_additions[plugin].widgets;
            // Drops the pointers whose widgets are gone, so the list does not grow as tool bars
            // come and go.
            widgets.removeAll(QPointer<QWidget>());
            widgets.append(button);
        }
        buttons.append(button);
    }
    return buttons;
}

// Finds a plugin's entries by comparing the menu before and after its turn: with A and B before
// and A, B and C after, C is noted. Entries inside a submenu are not listed by the menu itself, so
// they are not noted one by one.
void PluginProxy::rememberMenuAdditions(
    PluginInterface *plugin, QMenu *menu, const QList<QAction *> &before)
{
    // Menus are rebuilt each time they show: forget entries already gone.
    QList<QPointer<QAction>> &actions = m_additions[plugin].actions;
    actions.removeAll(QPointer<QAction>());
    const QList<QAction *> after = menu->actions();
    for (QAction *action : after) {
        if (!before.contains(action))
            actions.append(action);
    }
}

void PluginProxy::populateWebViewMenu(QMenu *menu, WebView *view, const WebHitTestResult &result)
{
    if (!menu || !view)
        return;
    const QList<PluginInterface *> plugins = m_loadedPlugins;
    for (PluginInterface *plugin : plugins) {
        // Taken anew for each plugin; one list taken before the loop would credit a plugin with
        // the entries of those that ran before it.
        const QList<QAction *> before = menu->actions();
        plugin->populateWebViewMenu(menu, view, result);
        rememberMenuAdditions(plugin, menu, before);
    }
}

void PluginProxy::populateExtensionsMenu(QMenu *menu, TabWidget *tabWidget)
{
    // Without a menu or a tab space no plugin is called, so plugins get both pointers non-null
    // from here.
    if (!menu || !tabWidget)
        return;
    const QList<PluginInterface *> plugins = m_loadedPlugins;
    for (PluginInterface *plugin : plugins) {
        const QList<QAction *> before = menu->actions();
        plugin->populateExtensionsMenu(menu, tabWidget);
        rememberMenuAdditions(plugin, menu, before);
    }
}

// Asks the plugin for a button once per open tab space and notes it in m_additions as
// navigationBarButton() does, so that unloading finds these buttons too.
void PluginProxy::pluginStartedLate(PluginInterface *plugin)
{
    // Tab spaces ask for the plugins' buttons when they build their tool
    // bar; a plugin enabled later must still get its button in the spaces
    // that are already open.
    Application *app = Application::instance();
    if (!plugin || !app)
        return;
    const QList<BrowserWindow *> windows = app->windows();
    for (BrowserWindow *window : windows) {
        TabsSpaceSplitter *grid = window->tabsSpaceSplitter();
        // The grid is tested in the loop condition, so a window without one is passed over.
        for (int i = 0; grid && i < grid->count(); ++i) {
            TabWidget *tabWidget = grid->tabWidget(i);
            NavigationToolBar *toolBar = tabWidget ? tabWidget->navigationToolBar() : nullptr;
            // Skipped before the plugin is asked; otherwise it could create a button that no tool
            // bar takes in.
            if (!toolBar)
                continue;
            QWidget *button = plugin->navigationBarButton(tabWidget);
            if (!button)
                continue;
            QList<QPointer<QWidget>> &widgets = m_additions[plugin].widgets;
            widgets.removeAll(QPointer<QWidget>());
            widgets.append(button);
            toolBar->addExtensionAction(button);
        }
    }
}

// Takes the plugin off the handler lists first, so that an event set off by the deletions below no
// longer reaches it through them.
void PluginProxy::pluginUnloaded(PluginInterface *plugin)
{
    for (QList<PluginInterface *> *list : { &m_mouseDoubleClickHandlers, &m_mousePressHandlers,
             &m_mouseReleaseHandlers, &m_mouseMoveHandlers, &m_wheelEventHandlers,
             &m_keyPressHandlers, &m_keyReleaseHandlers, &m_commandHandlers }) {
        list->removeOne(plugin);
    }

    // Widgets and menu entries run the plugin's code (paint, slots, virtual
    // tables), so they must not outlive its library.
    const Additions additions = m_additions.take(plugin);
    // take() has already removed the record from the hash, so the loops work on a local copy. An
    // entry that went with its menu is null here, and deleting null does nothing.
    for (const QPointer<QAction> &action : additions.actions)
        delete action.data();
    // The pointer is read at its turn: a widget that was deleted along with a parent earlier in
    // this loop is null by then.
    for (const QPointer<QWidget> &widget : additions.widgets)
        delete widget.data();
}

// This and the methods below let other classes raise the hub's signals by a plain call. They keep
// no state, so a plugin that connects later is not told of earlier pages, tabs or windows.
void PluginProxy::emitWebPageCreated(WebPage *page)
{
    emit webPageCreated(page);
}

// Directly connected slots have run when this returns, so the page has to be still usable at the
// time of the call. The same holds for the other methods that announce a deletion.
void PluginProxy::emitWebPageDeleted(WebPage *page)
{
    emit webPageDeleted(page);
}

void PluginProxy::emitWebTabCreated(WebTab *tab)
{
    emit webTabCreated(tab);
}

void PluginProxy::emitWebTabDeleted(WebTab *tab)
{
    emit webTabDeleted(tab);
}

void PluginProxy::emitTabsSpaceCreated(TabWidget *tabsSpace)
{
    emit tabsSpaceCreated(tabsSpace);
}

void PluginProxy::emitTabsSpaceDeleted(TabWidget *tabsSpace)
{
    emit tabsSpaceDeleted(tabsSpace);
}

void PluginProxy::emitMainWindowCreated(BrowserWindow *window)
{
    emit mainWindowCreated(window);
}

void PluginProxy::emitMainWindowDeleted(BrowserWindow *window)
{
    emit mainWindowDeleted(window);
}

// The value is passed on but not stored; a plugin learns the theme here only when it changes after
// connecting.
void PluginProxy::emitThemeChanged(bool isDark)
{
    emit themeChanged(isDark);
}

} // namespace Kv
