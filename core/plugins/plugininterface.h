#pragma once

#include "app/application.h"

#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWebEnginePage>
#include <QtPlugin>

class QKeyEvent;
class QMenu;
class QMouseEvent;
class QTranslator;
class QWheelEvent;
class QWidget;

namespace Kv {

class TabWidget;
class WebHitTestResult;
class WebPage;
class WebView;

// What a plugin tells about itself. Two descriptions name the same plugin when
// their five strings are equal; the icon and the settings flag do not count.
struct PluginProp
{
    QString name;
    QString info;
    QString description;
    QString author;
    QString version;
    QPixmap icon;
    bool hasSettings = false;

    bool operator==(const PluginProp &other) const
    {
        return name == other.name && info == other.info && description == other.description
            && author == other.author && version == other.version;
    }
};

// The contract between the browser and a plugin library. The library's root
// object derives from QObject first and from this class second, and declares
// KvPluginInterface_iid both as its interface and as its plugin metadata IID.
//
// Plugins are built separately against this header: the order of the virtual
// operations, their argument types and the inline defaults are part of the
// contract and must not change.
class PluginInterface
{
public:
    enum InitState {
        StartupInit = 0, // loaded at start-up from the allowed list
        LateInit = 1, // enabled later from the plugins page
    };

    virtual PluginProp pluginProp() = 0;
    // pluginsPath is the profile's plugins folder (with a trailing "/"),
    // where a plugin keeps its own data.
    virtual void init(InitState state, const QString &pluginsPath) = 0;
    virtual void unload() = 0;
    // False makes the browser unload the plugin again at once.
    virtual bool testPlugin() = 0;

    virtual ~PluginInterface() = default;

    virtual QTranslator *getTranslator(const QString &locale)
    {
        Q_UNUSED(locale)
        return nullptr;
    }
    virtual void showSettings(QWidget *parent) { Q_UNUSED(parent) }

    // The widget the navigation tool bar of a tab space shows for the plugin.
    virtual QWidget *navigationBarButton(TabWidget *tabWidget)
    {
        Q_UNUSED(tabWidget)
        return nullptr;
    }
    virtual void populateWebViewMenu(QMenu *menu, WebView *view, const WebHitTestResult &result)
    {
        Q_UNUSED(menu)
        Q_UNUSED(view)
        Q_UNUSED(result)
    }
    virtual void populateExtensionsMenu(QMenu *menu, TabWidget *tabWidget)
    {
        Q_UNUSED(menu)
        Q_UNUSED(tabWidget)
    }

    // Input hooks, called only for the kinds the plugin registered with
    // PluginProxy::registerAppEventHandler. True consumes the event.
    virtual bool mouseDoubleClick(
        const Application::ObjectName &type, QObject *object, QMouseEvent *event)
    {
        Q_UNUSED(type)
        Q_UNUSED(object)
        Q_UNUSED(event)
        return false;
    }
    virtual bool mousePress(
        const Application::ObjectName &type, QObject *object, QMouseEvent *event)
    {
        Q_UNUSED(type)
        Q_UNUSED(object)
        Q_UNUSED(event)
        return false;
    }
    virtual bool mouseRelease(
        const Application::ObjectName &type, QObject *object, QMouseEvent *event)
    {
        Q_UNUSED(type)
        Q_UNUSED(object)
        Q_UNUSED(event)
        return false;
    }
    // So spelled: plugins built against this name override it.
    virtual bool mouseMouve(
        const Application::ObjectName &type, QObject *object, QMouseEvent *event)
    {
        Q_UNUSED(type)
        Q_UNUSED(object)
        Q_UNUSED(event)
        return false;
    }
    virtual bool wheelEvent(
        const Application::ObjectName &type, QObject *object, QWheelEvent *event)
    {
        Q_UNUSED(type)
        Q_UNUSED(object)
        Q_UNUSED(event)
        return false;
    }
    virtual bool keyPress(const Application::ObjectName &type, QObject *object, QKeyEvent *event)
    {
        Q_UNUSED(type)
        Q_UNUSED(object)
        Q_UNUSED(event)
        return false;
    }
    virtual bool keyRelease(const Application::ObjectName &type, QObject *object, QKeyEvent *event)
    {
        Q_UNUSED(type)
        Q_UNUSED(object)
        Q_UNUSED(event)
        return false;
    }

    // An address-bar command: the word after "!" and its arguments. True
    // means the plugin handled it.
    virtual bool processCommand(const QString &command, const QStringList &arguments)
    {
        Q_UNUSED(command)
        Q_UNUSED(arguments)
        return false;
    }

    // Asked for every navigation of every page; false refuses it.
    virtual bool acceptNavigationRequest(
        WebPage *page, const QUrl &url, QWebEnginePage::NavigationType type, bool isMainFrame)
    {
        Q_UNUSED(page)
        Q_UNUSED(url)
        Q_UNUSED(type)
        Q_UNUSED(isMainFrame)
        return true;
    }
};

} // namespace Kv

// The interface identifier: the browser loads only libraries whose metadata
// declares it, and finds the interface in the root object under it.
#define KvPluginInterface_iid "com.trennick.kelvra.PluginInterface"

Q_DECLARE_INTERFACE(Kv::PluginInterface, KvPluginInterface_iid)
