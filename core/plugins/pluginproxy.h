#pragma once

#include "kelvracore_export.h"
#include "plugins/plugins.h"

#include <QHash>
#include <QList>
#include <QPointer>

class QAction;
class QKeyEvent;
class QMenu;
class QMouseEvent;
class QWheelEvent;
class QWidget;

namespace Kv {

class BrowserWindow;
class SideBarInterface;
class TabWidget;
class WebHitTestResult;
class WebPage;
class WebTab;
class WebView;

// The application's one plugin hub. Views, tab bars, tab spaces and windows
// offer their input events here first; pages ask it before every navigation;
// tool bars and menus collect the plugins' contributions through it; and its
// signals tell plugins about pages, tabs, tab spaces and windows coming and
// going. It remembers what each plugin added (tool-bar widgets, menu entries,
// side bars), so that unloading a plugin can take it all away before the
// plugin's library goes.
class KELVRA_CORE_EXPORT PluginProxy : public Plugins
{
    Q_OBJECT

public:
    // Of type int: a plugin may hand in any number, and the registration
    // must be able to look at it and refuse it.
    enum EventHandlerType : int {
        MouseDoubleClickHandler = 0,
        MousePressHandler = 1,
        MouseReleaseHandler = 2,
        MouseMoveHandler = 3,
        KeyPressHandler = 4,
        KeyReleaseHandler = 5,
        WheelEventHandler = 6,
        CommandHandler = 7,
    };

    PluginProxy();
    ~PluginProxy() override;

    void registerAppEventHandler(const EventHandlerType &type, PluginInterface *plugin);

    // True when a plugin consumed the event; every registered plugin is
    // called, also after one consumed it.
    bool processMouseDoubleClick(
        const Application::ObjectName &type, QObject *object, QMouseEvent *event);
    bool processMousePress(
        const Application::ObjectName &type, QObject *object, QMouseEvent *event);
    bool processMouseRelease(
        const Application::ObjectName &type, QObject *object, QMouseEvent *event);
    bool processMouseMove(const Application::ObjectName &type, QObject *object, QMouseEvent *event);
    bool processWheelEvent(
        const Application::ObjectName &type, QObject *object, QWheelEvent *event);
    bool processKeyPress(const Application::ObjectName &type, QObject *object, QKeyEvent *event);
    bool processKeyRelease(const Application::ObjectName &type, QObject *object, QKeyEvent *event);
    bool processCommand(const QString &command, const QStringList &arguments);

    // True when no running plugin refuses; every plugin is asked.
    bool acceptNavigationRequest(
        WebPage *page, const QUrl &url, QWebEnginePage::NavigationType type, bool isMainFrame);

    // One entry per running plugin, null where a plugin has no button. A
    // plugin whose widget is in keptArea (the plugin area a new row of the
    // space takes over) keeps that one: it gets a null entry and is not asked.
    QList<QWidget *> navigationBarButton(TabWidget *tabWidget, const QWidget *keptArea = nullptr);
    void populateWebViewMenu(QMenu *menu, WebView *view, const WebHitTestResult &result);
    void populateExtensionsMenu(QMenu *menu, TabWidget *tabWidget);

    void emitWebPageCreated(WebPage *page);
    void emitWebPageDeleted(WebPage *page);
    void emitWebTabCreated(WebTab *tab);
    void emitWebTabDeleted(WebTab *tab);
    void emitTabsSpaceCreated(TabWidget *tabsSpace);
    void emitTabsSpaceDeleted(TabWidget *tabsSpace);
    void emitMainWindowCreated(BrowserWindow *window);
    void emitMainWindowDeleted(BrowserWindow *window);
    void emitThemeChanged(bool isDark);

Q_SIGNALS:
    void webPageCreated(Kv::WebPage *page);
    void webPageDeleted(Kv::WebPage *page);
    void webTabCreated(Kv::WebTab *tab);
    void webTabDeleted(Kv::WebTab *tab);
    void tabsSpaceCreated(Kv::TabWidget *tabsSpace);
    void tabsSpaceDeleted(Kv::TabWidget *tabsSpace);
    void mainWindowCreated(Kv::BrowserWindow *window);
    void mainWindowDeleted(Kv::BrowserWindow *window);
    void themeChanged(bool isDark);

protected:
    void pluginStartedLate(PluginInterface *plugin) override;

private Q_SLOTS:
    void pluginUnloaded(Kv::PluginInterface *plugin);

private:
    // What one plugin added to the browser's widgets and registries.
    struct Additions
    {
        QList<QPointer<QWidget>> widgets;
        QList<QPointer<QAction>> actions;
    };

    template<typename Event, typename Hook>
    bool dispatch(const QList<PluginInterface *> &list, Hook hook,
        const Application::ObjectName &type, QObject *object, Event *event);
    void rememberMenuAdditions(
        PluginInterface *plugin, QMenu *menu, const QList<QAction *> &before);

    QList<PluginInterface *> m_mouseDoubleClickHandlers;
    QList<PluginInterface *> m_mousePressHandlers;
    QList<PluginInterface *> m_mouseReleaseHandlers;
    QList<PluginInterface *> m_mouseMoveHandlers;
    QList<PluginInterface *> m_wheelEventHandlers;
    QList<PluginInterface *> m_keyPressHandlers;
    QList<PluginInterface *> m_keyReleaseHandlers;
    QList<PluginInterface *> m_commandHandlers;

    QHash<PluginInterface *, Additions> m_additions;
};

} // namespace Kv
