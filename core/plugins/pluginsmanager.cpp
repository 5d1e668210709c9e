/*
 * Shows the plugin records as checkable rows and turns each tick into a start or stop through the
 * application's Plugins object. Every row carries its own copy of the record under recordRole; a
 * slot takes the copy out, lets Plugins update it and writes it back. The itemChanged signal fires
 * for changes made by code as well as by the user, so it is disconnected wherever this class fills
 * or corrects rows. load() has to run before save() has any effect.
 */
#include "plugins/pluginsmanager.h"

#include "app/application.h"
#include "app/settings.h"
#include "plugins/pluginlistdelegate.h"
#include "plugins/pluginproxy.h"

#include <QGridLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

namespace Kv {

namespace {

// Kept apart from Qt::UserRole to Qt::UserRole + 2, where refresh() stores the version, info and
// description.
const int recordRole = Qt::UserRole + 10;

// Null when there is no application object, so callers check the result.
Plugins *pluginHub()
{
    const Application *app = Application::instance();
    return app ? app->plugins() : nullptr;
}

// Returns a copy: a change to it reaches the row only through setData with recordRole.
Plugins::Plugin record(const QListWidgetItem *item)
{
    return item->data(recordRole).value<Plugins::Plugin>();
}

} // namespace

PluginsManager::PluginsManager(QWidget *parent)
    : QWidget(parent)
{
    setupUI();

    Settings settings;
    m_list->setEnabled(
        settings.value(QStringLiteral("Plugin-Settings/EnablePlugin"), true).toBool());
    m_list->setItemDelegate(new PluginListDelegate(m_list));

    connect(m_settingsButton, &QPushButton::clicked, this, &PluginsManager::settingsClicked);
    connect(m_list, &QListWidget::currentItemChanged, this, &PluginsManager::currentChanged);
    connect(m_list, &QListWidget::itemChanged, this, &PluginsManager::itemChanged);
}

void PluginsManager::setupUI()
{
    m_layout = new QGridLayout(this);

    m_list = new QListWidget(this);
    m_list->setAlternatingRowColors(true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setLayoutDirection(Qt::LeftToRight);
    m_list->setUniformItemSizes(true);
    m_list->setWordWrap(true);

    m_settingsButton = new QPushButton(tr("Settings"), this);
    m_settingsButton->setEnabled(false);

    m_spacer = new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Minimum);

    m_layout->addWidget(m_list, 0, 0, 1, 2);
    m_layout->addWidget(m_settingsButton, 1, 0);
    m_layout->addItem(m_spacer, 1, 1);
}

void PluginsManager::load()
{
    if (m_loaded)
        return;
    refresh();
    m_loaded = true;
}

void PluginsManager::save()
{
    // Before the rows exist the loop would collect nothing, and saving would replace the stored
    // list with an empty one.
    if (!m_loaded)
        return;
    QStringList allowed;
    for (int i = 0; i < m_list->count(); ++i) {
        const QListWidgetItem *item = m_list->item(i);
        if (item->checkState() == Qt::Checked)
            allowed.append(record(item).fullPath);
    }
    Settings settings;
    settings.setValue(QStringLiteral("Plugin-Settings/AllowedPlugins"), allowed);
}

void PluginsManager::refresh()
{
    m_list->clear();
    m_settingsButton->setEnabled(false);
    // Setting the check state and data below would otherwise call itemChanged, which starts and
    // stops plugins. Dropping the connection first also means that the connect at the end leaves
    // just one.
    disconnect(m_list, &QListWidget::itemChanged, this, &PluginsManager::itemChanged);

    Plugins *plugins = pluginHub();
    const QList<Plugins::Plugin> available
        = plugins ? plugins->getAvailablePlugins() : QList<Plugins::Plugin>();
    for (const Plugins::Plugin &plugin : available) {
        const PluginProp &prop = plugin.pluginProp;
        auto *item = new QListWidgetItem(m_list);
        item->setText(prop.name);
        item->setIcon(prop.icon.isNull()
                ? Application::getAppIcon(QStringLiteral("plugins"), QStringLiteral("preferences"))
                : QIcon(prop.icon));
        item->setToolTip(QStringLiteral("<b>%1</b> %2<br/><i>%3</i><br/>%4")
                             .arg(prop.name, prop.version, prop.author.toHtmlEscaped(), prop.info));
        item->setData(Qt::UserRole, prop.version);
        item->setData(Qt::UserRole + 1, prop.info);
        item->setData(Qt::UserRole + 2, prop.description);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(plugin.instance ? Qt::Checked : Qt::Unchecked);
        item->setData(recordRole, QVariant::fromValue(plugin));
    }

    sortItem();
    connect(m_list, &QListWidget::itemChanged, this, &PluginsManager::itemChanged);
}

void PluginsManager::sortItem()
{
    m_list->sortItems();

    // Running plugins first; a stable pass keeps each group alphabetical.
    bool moved = true;
    // Swaps neighbours until a pass moves nothing. With A off, B on, C off, D on, the first pass
    // gives B A D C, the second B D A C, and the third finds nothing to move. Rows in the same
    // state are never swapped with each other.
    while (moved) {
        moved = false;
        for (int i = 0; i + 1 < m_list->count(); ++i) {
            if (m_list->item(i)->checkState() == Qt::Unchecked
                && m_list->item(i + 1)->checkState() == Qt::Checked) {
                QListWidgetItem *item = m_list->takeItem(i + 1);
                m_list->insertItem(i, item);
                moved = true;
            }
        }
    }
}

// The settings button needs a running plugin that has settings; a record without an instance
// leaves it disabled.
void PluginsManager::currentChanged(QListWidgetItem *item)
{
    if (!item)
        return;
    const Plugins::Plugin plugin = record(item);
    m_settingsButton->setEnabled(plugin.pluginProp.hasSettings && plugin.instance);
}

// Runs on any change to a row, not just its check box. That does no harm, because loadPlugin
// returns at once for a running plugin and unloadPlugin for a stopped one.
void PluginsManager::itemChanged(QListWidgetItem *item)
{
    Plugins *plugins = pluginHub();
    if (!item || !plugins)
        return;

    Plugins::Plugin plugin = record(item);
    const bool checked = item->checkState() == Qt::Checked;
    if (checked)
        plugins->loadPlugin(&plugin);
    else
        plugins->unloadPlugin(&plugin);

    // Taking the tick back and storing the record would otherwise enter this slot again.
    disconnect(m_list, &QListWidget::itemChanged, this, &PluginsManager::itemChanged);
    if (checked && !plugin.instance) {
        item->setCheckState(Qt::Unchecked);
        QMessageBox::critical(this, tr("Error"), tr("Cannot load plugin!"));
    }
    // The updated copy must go back into the row: Plugins finds its own record by comparing it
    // with this one, instance included, at the next toggle.
    item->setData(recordRole, QVariant::fromValue(plugin));
    connect(m_list, &QListWidget::itemChanged, this, &PluginsManager::itemChanged);

    // The selected row may be the one just started or stopped, so its settings button is worked
    // out again.
    currentChanged(m_list->currentItem());
}

void PluginsManager::settingsClicked()
{
    QListWidgetItem *item = m_list->currentItem();
    Plugins *plugins = pluginHub();
    if (!item || item->checkState() == Qt::Unchecked || !plugins)
        return;

    Plugins::Plugin plugin = record(item);
    if (!plugin.instance) {
        plugins->loadPlugin(&plugin);
        item->setData(recordRole, QVariant::fromValue(plugin));
    }
    if (plugin.instance && plugin.pluginProp.hasSettings)
        plugin.instance->showSettings(this);
}

} // namespace Kv
