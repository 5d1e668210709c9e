/*
 * Lists the sites allowed or denied for one feature at a time and lets the user remove them. The
 * lists are read once into memory, and the combo box picks which feature's rows fill the tree. A
 * removal changes the copies in memory and is also recorded; only saveSettings() replays the
 * records on the stored lists, writes them and has the application's permissions manager load them
 * again.
 */
#include "web/html5permissionsdialog.h"

#include "app/application.h"
#include "web/html5permissionsmanager.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Kv {

namespace {

// The number of the list a row came from: 0 allowed, 1 denied.
constexpr int ListRole = Qt::UserRole + 10;

} // namespace

HTML5PermissionsDialog::HTML5PermissionsDialog(QWidget *parent)
    : QDialog(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    const QIcon icon = windowIcon();
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowIcon(icon);

    setupUI();
    loadSettings();

    connect(m_remove, &QPushButton::clicked, this, &HTML5PermissionsDialog::removeEntry);
    connect(m_feature, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &HTML5PermissionsDialog::featureIndexChanged);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &HTML5PermissionsDialog::saveSettings);
    // Cancelling needs no undo, as removals have touched only the dialog's own copies so far.
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The combo box got its items before its signal was connected, so the first feature's rows
    // have to be filled in here.
    showFeaturePermissions(currentFeature());
}

void HTML5PermissionsDialog::setupUI()
{
    resize(483, 332);

    m_gridLayout = new QGridLayout(this);

    m_topLayout = new QHBoxLayout;
    m_label = new QLabel(tr("Permission for:"), this);
    m_feature = new QComboBox(this);
    // currentFeature() uses the item's position as an index into
    // HTML5PermissionsManager::features(), so both must keep the same order.
    m_feature->addItems({ tr("Notifications"), tr("Geolocation"), tr("Microphone"), tr("Camera"),
        tr("Microphone and Camera"), tr("Hide Pointer") });
    m_horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_topLayout->addWidget(m_label);
    m_topLayout->addWidget(m_feature);
    m_topLayout->addItem(m_horizontalSpacer);
    m_gridLayout->addLayout(m_topLayout, 0, 0, 1, 2);

    m_treeWidget = new QTreeWidget(this);
    m_treeWidget->setIndentation(0);
    m_treeWidget->setSortingEnabled(true);
    m_treeWidget->setAllColumnsShowFocus(true);
    m_treeWidget->setHeaderLabels({ tr("Site"), tr("Behaviour") });
    m_treeWidget->setColumnWidth(0, 220);
    m_gridLayout->addWidget(m_treeWidget, 1, 0);

    m_rightLayout = new QVBoxLayout;
    m_verticalSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    m_remove = new QPushButton(tr("Remove"), this);
    m_rightLayout->addItem(m_verticalSpacer);
    m_rightLayout->addWidget(m_remove);
    m_gridLayout->addLayout(m_rightLayout, 1, 1);

    m_buttonBox = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_gridLayout->addWidget(m_buttonBox, 2, 0, 1, 2);
}

void HTML5PermissionsDialog::loadSettings()
{
    HTML5PermissionsManager::readLists(m_granted, m_denied);
}

QWebEnginePage::Feature HTML5PermissionsDialog::currentFeature() const
{
    // An index with no feature behind it, such as -1 for no selection, gives Notifications.
    return HTML5PermissionsManager::features().value(
        m_feature->currentIndex(), QWebEnginePage::Notifications);
}

void HTML5PermissionsDialog::showFeaturePermissions(QWebEnginePage::Feature feature)
{
    if (!m_granted.contains(feature) || !m_denied.contains(feature))
        return;

    m_treeWidget->clear();
    const auto addRows = [this](const QStringList &sites, const QString &behaviour, int list) {
        for (const QString &site : sites) {
            auto *item = new QTreeWidgetItem(m_treeWidget);
            item->setText(0, site);
            item->setText(1, behaviour);
            // Keeps the list's number with the row, so removeEntry() need not compare the
            // translated behaviour text.
            item->setData(0, ListRole, list);
        }
    };
    addRows(m_granted.value(feature), tr("Allow"), 0);
    addRows(m_denied.value(feature), tr("Deny"), 1);
}

void HTML5PermissionsDialog::featureIndexChanged()
{
    showFeaturePermissions(currentFeature());
}

void HTML5PermissionsDialog::removeEntry()
{
    QTreeWidgetItem *item = m_treeWidget->currentItem();
    if (!item)
        return;

    const bool denied = item->data(0, ListRole).toInt() != 0;
    const QString site = item->text(0);
    const QWebEnginePage::Feature feature = currentFeature();
    QStringList &list = denied ? m_denied[feature] : m_granted[feature];
    // Keeps the copy in step with the tree, so the site does not reappear when the user switches
    // to another feature and back.
    list.removeOne(site);
    // Recorded with its feature and list, since the same site may stand under several features.
    m_removals.append({ feature, denied, site });

    // Deleting the item also takes its row out of the tree; what is needed from it was copied
    // above.
    delete item;
}

void HTML5PermissionsDialog::saveSettings()
{
    // The bar may have remembered choices since the dialog read the lists:
    // start from what is stored now and take out only what was removed here.
    QHash<QWebEnginePage::Feature, QStringList> granted;
    QHash<QWebEnginePage::Feature, QStringList> denied;
    HTML5PermissionsManager::readLists(granted, denied);
    // Example: the dialog read A and B, the user removed A, and C was stored meanwhile. The fresh
    // list A, B, C becomes B, C; writing the dialog's own copy would have lost C.
    for (const Removal &removal : qAsConst(m_removals)) {
        QStringList &list = removal.denied ? denied[removal.feature] : granted[removal.feature];
        // Does nothing when the site is no longer stored.
        list.removeOne(removal.site);
    }
    HTML5PermissionsManager::writeLists(granted, denied);
    // These are applied now; replayed at a later save, they could take out a site that was stored
    // again in between.
    m_removals.clear();

    // Takes over the merged lists, so that the tree also shows choices stored since the dialog
    // opened.
    m_granted = granted;
    m_denied = denied;
    showFeaturePermissions(currentFeature());

    // Has to come after writeLists(), so that the manager loads the new lists.
    if (Application *app = Application::instance())
        app->permissionsManager()->loadSettings();
}

} // namespace Kv
