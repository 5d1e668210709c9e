/*
 * Takes plugin files from a path to a running instance and back. Each file passes the checks in
 * createInstance, then initPlugin starts and tests it; the start-up path (loadPlugins) and the
 * later one (loadPlugin) share these two steps. m_availablePlugins holds the records, and
 * m_loadedPlugins is rebuilt from those whose instance is set. Callers work on copies of a record,
 * so a copy must still equal the stored one when it is handed back. loadPlugins belongs before the
 * first getAvailablePlugins call, since it appends records without looking for ones the scan has
 * added.
 */
#include "plugins/plugins.h"

#include "app/application.h"
#include "app/datapaths.h"
#include "app/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPluginLoader>
#include <QTranslator>

Q_LOGGING_CATEGORY(lcPlugins, "kelvra.plugins")

namespace Kv {

// The loader is left out, so filling in pluginLoader does not stop removeOne from finding a
// record. The instance does count: a copy with a null instance no longer matches the stored record
// once that plugin runs.
bool Plugins::Plugin::operator==(const Plugin &other) const
{
    return fileName == other.fileName && fullPath == other.fullPath
        && pluginProp == other.pluginProp && instance == other.instance;
}

Plugins::Plugins(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<Plugin>("Kv::Plugins::Plugin");
    qRegisterMetaType<PluginInterface *>("Kv::PluginInterface*");
    loadSettings();
}

// The loaders are children of this object; deleting a loader leaves its
// library loaded, so running plugins stay valid until the process ends.
Plugins::~Plugins() = default;

QString Plugins::pluginsFolder()
{
    return DataPaths::currentProfilePath() + QStringLiteral("/plugins/");
}

// Without a stored list the result is empty and loadPlugins starts nothing. A list saved later
// does not reach m_allowedPlugins until this runs again.
void Plugins::loadSettings()
{
    Settings settings;
    m_allowedPlugins
        = settings.value(QStringLiteral("Plugin-Settings/AllowedPlugins"), QStringList())
              .toStringList();
}

PluginInterface *Plugins::createInstance(
    const QString &path, QPluginLoader *loader, QString *error) const
{
    // Only a file that really lies in the plugins folder: a path of the
    // allowed list may have been edited by hand, and a link may point
    // anywhere. The canonical path is what gets loaded.
    const QString folder = QFileInfo(pluginsFolder()).canonicalFilePath();
    const QFileInfo file(path);
    const QString canonical = file.canonicalFilePath();
    if (canonical.isEmpty() || !file.isFile()) {
        *error = QStringLiteral("The file does not exist");
        return nullptr;
    }
    // Neither the canonical folder nor absolutePath() ends in a slash, so the strings compare
    // directly. With the folder /p/plugins, /p/plugins/a.so passes, while /p/plugins/sub/a.so
    // gives /p/plugins/sub and is refused. If the folder is missing, its canonical path is empty
    // and every file is refused.
    if (folder.isEmpty() || QFileInfo(canonical).absolutePath() != folder) {
        *error = QStringLiteral("The file is not inside the plugins folder %1").arg(folder);
        return nullptr;
    }

    // The metadata is read from the file without running any of its code.
    loader->setFileName(canonical);
    const QJsonObject metaData = loader->metaData();
    if (metaData.isEmpty()) {
        *error = loader->errorString();
        return nullptr;
    }
    const QString iid = metaData.value(QStringLiteral("IID")).toString();
    if (iid != QLatin1String(KvPluginInterface_iid)) {
        *error = QStringLiteral("The library declares the interface \"%1\", not \"%2\"")
                     .arg(iid, QLatin1String(KvPluginInterface_iid));
        return nullptr;
    }

    // From here on the library's own code runs, so the checks above have to stay in front of this
    // call.
    QObject *root = loader->instance();
    if (!root) {
        *error = loader->errorString();
        return nullptr;
    }
    auto *plugin = qobject_cast<PluginInterface *>(root);
    if (!plugin) {
        *error = QStringLiteral("The root object does not implement the plugin interface");
        // instance() has loaded the library by now, so a refused one has to be unloaded again.
        loader->unload();
        return nullptr;
    }
    return plugin;
}

void Plugins::loadPlugins()
{
    const QString folder = pluginsFolder();
    DataPaths::makeOwnerFolder(folder);

    QStringList loadedFiles;
    for (const QString &path : qAsConst(m_allowedPlugins)) {
        // The same library under two names would be started twice.
        const QString canonical = QFileInfo(path).canonicalFilePath();
        // A missing file has an empty canonical path; it goes on to createInstance, which supplies
        // the error text for the log.
        if (!canonical.isEmpty() && loadedFiles.contains(canonical))
            continue;

        auto *loader = new QPluginLoader(this);
        QString error;
        PluginInterface *plugin = createInstance(path, loader, &error);
        if (!plugin) {
            qCWarning(lcPlugins).noquote()
                << QStringLiteral("Loading ") + path + QStringLiteral(" plugin failed: ") + error;
            delete loader;
            continue;
        }

        Plugin record;
        record.fileName = QFileInfo(path).fileName();
        record.fullPath = path;
        record.pluginLoader = loader;
        record.instance = initPlugin(PluginInterface::StartupInit, plugin, loader);
        // On null, initPlugin has already undone the start and unloaded the library, so only the
        // loader is left to delete.
        if (!record.instance) {
            delete loader;
            continue;
        }
        record.pluginProp = plugin->pluginProp();
        m_loadedPlugins.append(plugin);
        m_availablePlugins.append(record);
        loadedFiles.append(canonical);
    }

    refreshLoadedPlugins();
    qCDebug(lcPlugins) << "Plugins are loaded! ";
}

QList<Plugins::Plugin> Plugins::getAvailablePlugins()
{
    loadAvailablePlugins();
    return m_availablePlugins;
}

// Loads each file just long enough to ask for its properties; init() is not called and the record
// keeps a null instance. The flag is never reset, so files put into the folder after the scan are
// not picked up by this object.
void Plugins::loadAvailablePlugins()
{
    if (m_pluginsScanned)
        return;
    m_pluginsScanned = true;

    const QFileInfoList files = QDir(pluginsFolder()).entryInfoList(QDir::Files, QDir::Unsorted);
    for (const QFileInfo &file : files) {
        auto *loader = new QPluginLoader(this);
        QString error;
        PluginInterface *plugin = createInstance(file.absoluteFilePath(), loader, &error);
        if (!plugin) {
            qCWarning(lcPlugins).noquote()
                << QStringLiteral("Available plugin loading error: ") + error;
            delete loader;
            continue;
        }

        Plugin record;
        record.fileName = file.fileName();
        record.fullPath = file.absoluteFilePath();
        record.pluginProp = plugin->pluginProp();
        record.pluginLoader = loader;
        // A plugin that already runs keeps its library: its own loader still
        // holds it.
        loader->unload();

        // A plugin that loadPlugins started turns up again in the folder; its first record, which
        // holds the instance, stays and the new one is dropped. The match is on the properties
        // alone, so two files with equal properties end up as one record.
        if (alreadyPropInAvailable(record.pluginProp)) {
            delete loader;
            continue;
        }
        m_availablePlugins.append(record);
    }
}

bool Plugins::loadPlugin(Plugin *plugin)
{
    if (plugin->instance)
        return true;
    if (!plugin->pluginLoader)
        plugin->pluginLoader = new QPluginLoader(this);

    QString error;
    PluginInterface *instance = createInstance(plugin->fullPath, plugin->pluginLoader, &error);
    if (!instance)
        return false;

    // Must come before the instance is set: the stored record still has a null instance, and
    // operator== compares it. The record goes back in front even when initPlugin returns null, so
    // the plugin stays available for another try.
    m_availablePlugins.removeOne(*plugin);
    plugin->instance = initPlugin(PluginInterface::LateInit, instance, plugin->pluginLoader);
    m_availablePlugins.prepend(*plugin);
    refreshLoadedPlugins();

    if (plugin->instance)
        pluginStartedLate(plugin->instance);
    return plugin->instance != nullptr;
}

void Plugins::unloadPlugin(Plugin *plugin)
{
    PluginInterface *instance = plugin->instance;
    if (!instance)
        return;

    instance->unload();
    // Everything the plugin added goes while its code is still there.
    emit pluginUnloaded(instance);
    removeRegistrations(instance);
    if (plugin->pluginLoader)
        plugin->pluginLoader->unload();

    // The record still carries the old instance here, which makes it equal to the stored one.
    // Clearing the instance first would leave the old record in the list beside the new one.
    m_availablePlugins.removeOne(*plugin);
    plugin->instance = nullptr;
    m_availablePlugins.append(*plugin);
    refreshLoadedPlugins();
}

// Starts one plugin and returns it, or returns null when testPlugin() refuses it. In that case the
// library has been unloaded, so the caller must not use the pointer it passed in any more.
PluginInterface *Plugins::initPlugin(
    PluginInterface::InitState state, PluginInterface *plugin, QPluginLoader *loader)
{
    if (!plugin)
        return nullptr;

    // Side bars a plugin registers while it starts are its own: they go when
    // it goes.
    Application *app = Application::instance();
    const QHash<QString, SideBarInterface *> sideBarsBefore
        = app ? app->sidebars() : QHash<QString, SideBarInterface *>();
    plugin->init(state, pluginsFolder());
    if (app) {
        const QHash<QString, SideBarInterface *> sideBars = app->sidebars();
        // New side bars are found by comparing pointers, not names: with A before init() and A and
        // B after it, only B is noted for this plugin.
        for (SideBarInterface *sideBar : sideBars) {
            if (!sideBarsBefore.values().contains(sideBar))
                m_sideBars[plugin].append(sideBar);
        }
    }

    if (!plugin->testPlugin()) {
        plugin->unload();
        emit pluginUnloaded(plugin);
        removeRegistrations(plugin);
        if (loader)
            loader->unload();
        return nullptr;
    }

    QTranslator *translator = plugin->getTranslator(app ? app->currentLanguage() : QString());
    if (translator) {
        QCoreApplication::installTranslator(translator);
        m_translators.insert(plugin, translator);
    }
    return plugin;
}

// take() drops both entries, so a second call for the same plugin finds nothing to remove. The
// QPointer is null if the translator was deleted in the meantime.
void Plugins::removeRegistrations(PluginInterface *plugin)
{
    const QPointer<QTranslator> translator = m_translators.take(plugin);
    if (translator)
        QCoreApplication::removeTranslator(translator);

    const QList<SideBarInterface *> sideBars = m_sideBars.take(plugin);
    if (Application *app = Application::instance()) {
        for (SideBarInterface *sideBar : sideBars)
            app->removeSidebar(sideBar);
    }
}

// Keeps the order of m_availablePlugins, so a plugin started by loadPlugin, which puts its record
// in front, comes first here too.
void Plugins::refreshLoadedPlugins()
{
    m_loadedPlugins.clear();
    const QList<Plugin> available = m_availablePlugins;
    for (const Plugin &plugin : available) {
        if (plugin.instance)
            m_loadedPlugins.append(plugin.instance);
    }
}

bool Plugins::alreadyPropInAvailable(const PluginProp &prop) const
{
    const QList<Plugin> available = m_availablePlugins;
    for (const Plugin &plugin : available) {
        if (plugin.pluginProp == prop)
            return true;
    }
    return false;
}

void Plugins::shutdown()
{
    // The loop runs over a copy, so it holds even if an unload() call changes m_loadedPlugins.
    const QList<PluginInterface *> plugins = m_loadedPlugins;
    for (PluginInterface *plugin : plugins)
        plugin->unload();
}

// loadPlugin calls this after refreshLoadedPlugins, so an override already finds the plugin in
// m_loadedPlugins.
void Plugins::pluginStartedLate(PluginInterface *plugin)
{
    Q_UNUSED(plugin)
}

} // namespace Kv
