#pragma once

#include "kelvracore_export.h"
#include "plugins/plugininterface.h"

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QPluginLoader;
class QTranslator;

namespace Kv {

class SideBarInterface;

// Finds, loads, initialises, tests and unloads the plugin libraries of the
// profile's plugins folder, and keeps the list of running plugins. Only a
// library that lies in that folder and whose metadata declares our interface
// identifier is ever loaded; the metadata is read before any of its code
// runs. The plugin hub (PluginProxy) derives from this class.
class KELVRA_CORE_EXPORT Plugins : public QObject
{
    Q_OBJECT

public:
    // One plugin file, loaded or not.
    struct Plugin
    {
        QString fileName;
        QString fullPath; // what the allowed list stores
        PluginProp pluginProp;
        QPluginLoader *pluginLoader = nullptr; // kept for the life of the process
        PluginInterface *instance = nullptr; // null while not running

        bool operator==(const Plugin &other) const;
    };

    explicit Plugins(QObject *parent = nullptr);
    ~Plugins() override;

    // The profile's plugins folder, with a trailing "/".
    static QString pluginsFolder();

    // Every plugin file of the folder; scans the folder on the first call.
    QList<Plugin> getAvailablePlugins();
    // Starts a plugin from the plugins page; true when it runs. The record is
    // updated through the pointer.
    bool loadPlugin(Plugin *plugin);
    // Stops a plugin: it is told to unload, everything it added is removed,
    // then its library is unloaded.
    void unloadPlugin(Plugin *plugin);
    // Tells every running plugin that the browser quits; changes no state.
    void shutdown();

    QList<PluginInterface *> loadedPlugins() const { return m_loadedPlugins; }

public Q_SLOTS:
    void loadSettings();
    void loadPlugins();

Q_SIGNALS:
    // A plugin was unloaded or failed its test. Emitted while its library is
    // still loaded, so that what it added can be taken away first.
    void pluginUnloaded(Kv::PluginInterface *plugin);

protected:
    void loadAvailablePlugins();
    PluginInterface *initPlugin(
        PluginInterface::InitState state, PluginInterface *plugin, QPluginLoader *loader);
    void refreshLoadedPlugins();
    bool alreadyPropInAvailable(const PluginProp &prop) const;

    // Called when a plugin was enabled from the plugins page and runs.
    virtual void pluginStartedLate(PluginInterface *plugin);

    QList<PluginInterface *> m_loadedPlugins;

private:
    PluginInterface *createInstance(
        const QString &path, QPluginLoader *loader, QString *error) const;
    // Takes away what the plugin registered with the application itself
    // (translator, side bars), while its code is still loaded.
    void removeRegistrations(PluginInterface *plugin);

    QList<Plugin> m_availablePlugins;
    QStringList m_allowedPlugins;
    bool m_pluginsScanned = false;
    QHash<PluginInterface *, QPointer<QTranslator>> m_translators;
    QHash<PluginInterface *, QList<SideBarInterface *>> m_sideBars;
};

} // namespace Kv

Q_DECLARE_METATYPE(Kv::Plugins::Plugin)
Q_DECLARE_METATYPE(Kv::PluginInterface *)
