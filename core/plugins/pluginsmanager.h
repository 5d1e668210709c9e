#pragma once

#include "kelvracore_export.h"

#include <QWidget>

class QGridLayout;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSpacerItem;

namespace Kv {

// The plugins page of the preferences: one row per plugin file of the
// profile's plugins folder, whose check box starts or stops the plugin at
// once, and a button for the selected plugin's own settings. Saving writes the
// checked plugins as the list to start next time.
class KELVRA_CORE_EXPORT PluginsManager : public QWidget
{
    Q_OBJECT

public:
    explicit PluginsManager(QWidget *parent = nullptr);

    // Fills the rows the first time the page is shown.
    void load();
    void save();

private Q_SLOTS:
    void settingsClicked();
    void currentChanged(QListWidgetItem *item);
    void itemChanged(QListWidgetItem *item);
    void refresh();

private:
    void setupUI();
    void sortItem();

    QGridLayout *m_layout = nullptr;
    QListWidget *m_list = nullptr;
    QPushButton *m_settingsButton = nullptr;
    QSpacerItem *m_spacer = nullptr;
    bool m_loaded = false;
};

} // namespace Kv
