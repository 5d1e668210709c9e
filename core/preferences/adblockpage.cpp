/*
 * Lets the user switch the ad blocker, choose the limited list and edit filter subscriptions, one
 * tab with a rule tree for each. The switches are stored at once and passed on to ADB::Manager,
 * which owns the real state. The tabs are built once, when the blocker is first found or turned
 * on, and their trees are filled shortly after. currentChanged records the selected tree and its
 * subscription, and the menu actions work on these two. The manager may be null, so it is checked
 * before use.
 */
#include "preferences/adblockpage.h"

#include "adblock/manager.h"
#include "adblock/rule.h"
#include "adblock/subscription.h"
#include "adblock/subscriptiondialog.h"
#include "adblock/treewidget.h"
#include "app/application.h"
#include "app/settings.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpacerItem>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace Kv {

namespace {

// Used both as a group name and as a key prefix, so loadSettings and the slots reach the same
// entries.
const QString s_group = QStringLiteral("AdBlock-Settings");

} // namespace

AdBlockPage::AdBlockPage(QWidget *parent)
    : QWidget(parent)
    , m_manager(ADB::Manager::instance())
{
    setObjectName(QStringLiteral("adblock-page"));
    setupUI();
    // Comes before the connections, so that setting the check boxes from the stored values does
    // not run the slots that write them back.
    loadSettings();

    connect(m_enabled, &QCheckBox::toggled, this, &AdBlockPage::enableAdBlock);
    connect(m_limitedEasyList, &QCheckBox::toggled, this, &AdBlockPage::useLimitedEasyList);
    connect(m_search, &QLineEdit::textChanged, this, &AdBlockPage::filterString);
    connect(m_tabs, &QTabWidget::currentChanged, this, &AdBlockPage::currentChanged);

    // Comes after the connections: adding the first tab makes it current, and currentChanged has
    // to hear of that to set m_currentTree.
    load();
}

void AdBlockPage::setupUI()
{
    m_enabled = new QCheckBox(tr("Enable AdBlock (Be aware, it is an experimental version!)"), this);
    m_enabled->setObjectName(QStringLiteral("adblock-enabled"));
    m_limitedEasyList = new QCheckBox(tr("Use the limited EasyList (leave out third-party adverts)"), this);
    m_limitedEasyList->setObjectName(QStringLiteral("adblock-limited-easylist"));
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("adblock-search"));
    m_search->setPlaceholderText(tr("Search..."));
    m_search->setClearButtonEnabled(true);

    auto *container = new QWidget(this);
    container->setObjectName(QStringLiteral("adblock-lists"));
    m_tabs = new QTabWidget(container);
    m_tabs->setObjectName(QStringLiteral("adblock-tabs"));
    m_tabs->setDocumentMode(true);
    m_options = new QPushButton(tr("Options"), container);
    m_options->setObjectName(QStringLiteral("adblock-options"));
    m_label = new QLabel(tr("AdBlock"), container);
    m_label->setObjectName(QStringLiteral("adblock-label"));

    m_menu = new QMenu(m_options);
    m_menu->setObjectName(QStringLiteral("adblock-options-menu"));
    m_addRule = m_menu->addAction(tr("Add Rule"), this, &AdBlockPage::addRule);
    m_removeRule = m_menu->addAction(tr("Remove Rule"), this, &AdBlockPage::removeRule);
    m_menu->addSeparator();
    m_addSubscription = m_menu->addAction(tr("Add Subscription"), this, &AdBlockPage::addSubscription);
    m_removeSubscription = m_menu->addAction(tr("Remove Subscription"), this, &AdBlockPage::removeSubscription);
    m_updateSubscriptions = m_menu->addAction(tr("Update Subscription"));
    // This action goes straight to the manager, with no slot of the page in between, so without a
    // manager it stays unconnected.
    if (m_manager) {
        connect(m_updateSubscriptions, &QAction::triggered, m_manager,
                &ADB::Manager::updateAllSubscriptions);
    }
    m_menu->addSeparator();
    m_learnAboutRules = m_menu->addAction(tr("Learn about writing rules..."), this, &AdBlockPage::learnAboutRules);
    m_options->setMenu(m_menu);
    connect(m_menu, &QMenu::aboutToShow, this, &AdBlockPage::aboutToShowMenu);

    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(m_search);
    searchRow->addItem(new QSpacerItem(50, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));

    auto *grid = new QGridLayout(container);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(m_tabs, 0, 0, 1, 3);
    grid->addWidget(m_options, 1, 0);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 1, 1);
    grid->addWidget(m_label, 1, 2);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_enabled);
    layout->addWidget(m_limitedEasyList);
    layout->addLayout(searchRow);
    layout->addWidget(container, 1);

    // Without the ad blocker object (the process is ending) nothing here acts.
    setEnabled(m_manager != nullptr);
}

// The blocker counts as off when nothing is stored. For the limited list a stored value wins, then
// the manager's own state, then true: with nothing stored and a manager that says false, the box
// is unchecked.
void AdBlockPage::loadSettings()
{
    Settings settings;
    settings.beginGroup(s_group);
    m_enabled->setChecked(settings.value(QStringLiteral("enabled"), false).toBool());
    const bool limited = m_manager ? m_manager->useLimitedEasyList() : true;
    m_limitedEasyList->setChecked(settings.value(QStringLiteral("useLimitedEasyList"), limited).toBool());
    settings.endGroup();
}

void AdBlockPage::enableAdBlock(bool state)
{
    Settings settings;
    settings.setValue(s_group + QStringLiteral("/enabled"), state);
    if (m_manager)
        m_manager->setEnabled(state);
    // If the page was opened with the blocker off, it has no tabs yet; they are made now. Turning
    // the blocker off leaves existing tabs in place, and load() does nothing when it is turned on
    // again.
    if (state)
        load();
}

void AdBlockPage::useLimitedEasyList(bool state)
{
    // Kept at once: the manager writes it only at quit, and only when its
    // lists are loaded.
    Settings settings;
    settings.setValue(s_group + QStringLiteral("/useLimitedEasyList"), state);
    // The manager is told only when its state differs from the box.
    if (m_manager && m_manager->useLimitedEasyList() != state)
        m_manager->setUseLimitedEasyList(state);
}

// Does its work once, and only with the box checked and a manager present. A call that returns
// early leaves m_loaded false, so enableAdBlock can try again later.
void AdBlockPage::load()
{
    if (m_loaded || !m_enabled->isChecked() || !m_manager)
        return;

    const QList<ADB::Subscription *> subscriptions = m_manager->subscriptions();
    for (ADB::Subscription *subscription : subscriptions)
        m_tabs->addTab(createTree(subscription), subscription->title());
    m_loaded = true;
    // Filled right after the page has shown, so that it opens at once.
    QTimer::singleShot(50, this, &AdBlockPage::loadSubscription);
}

void AdBlockPage::loadSubscription()
{
    for (ADB::TreeWidget *tree : trees())
        tree->refresh();
}

// Used for the tabs built by load() and for one added later. The search text is handed over here
// because filterString reaches only the trees that already sit in a tab.
ADB::TreeWidget *AdBlockPage::createTree(ADB::Subscription *subscription)
{
    auto *tree = new ADB::TreeWidget(subscription, m_tabs);
    tree->setFilterText(m_search->text());
    // A list removed elsewhere (the preferences of another tab space) takes
    // its tab with it.
    connect(subscription, &QObject::destroyed, tree, &QObject::deleteLater);
    return tree;
}

// Collected from the tab widget on each call, so there is no second list to keep in step when a
// tab is added or its tree is deleted.
QList<ADB::TreeWidget *> AdBlockPage::trees() const
{
    QList<ADB::TreeWidget *> list;
    for (int i = 0; i < m_tabs->count(); ++i) {
        if (auto *tree = qobject_cast<ADB::TreeWidget *>(m_tabs->widget(i)))
            list.append(tree);
    }
    return list;
}

ADB::TreeWidget *AdBlockPage::currentTree() const
{
    return m_currentTree.data();
}

void AdBlockPage::currentChanged(int index)
{
    // QTabWidget reports -1 when no tab is left, and then there is no widget to look up.
    if (index < 0)
        return;
    m_currentTree = qobject_cast<ADB::TreeWidget *>(m_tabs->widget(index));
    m_currentSubscription = m_currentTree ? m_currentTree->subscription() : nullptr;
}

void AdBlockPage::filterString(const QString &text)
{
    for (ADB::TreeWidget *tree : trees())
        tree->setFilterText(text);
}

// The actions are set each time the menu opens, from the subscription of the current tab. With no
// current subscription, adding and removing rules and removing the subscription are all disabled.
void AdBlockPage::aboutToShowMenu()
{
    const bool canEdit = m_currentSubscription && m_currentSubscription->canEditRules();
    m_addRule->setEnabled(canEdit);
    m_removeRule->setEnabled(canEdit);
    m_removeSubscription->setEnabled(m_currentSubscription && m_currentSubscription->canBeRemoved());
}

void AdBlockPage::addRule()
{
    if (m_currentTree)
        m_currentTree->addRule();
}

void AdBlockPage::removeRule()
{
    if (m_currentTree)
        m_currentTree->removeRule();
}

void AdBlockPage::addSubscription()
{
    if (!m_manager)
        return;
    QPointer<AdBlockPage> self(this);
    ADB::SubscriptionDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted || !self)
        return;

    ADB::Subscription *subscription = m_manager->addSubscription(dialog.title(), dialog.address());
    // While the tabs have not been built, none is inserted here; load() later makes one for each
    // subscription the manager then lists.
    if (!subscription || !m_loaded)
        return;
    // Just before the custom list, which stays last; it fills when its first
    // download ends.
    ADB::TreeWidget *tree = createTree(subscription);
    // With three tabs the new one gets index 2 and the last moves to 3. With no tabs, count() - 1
    // is -1 and qMax turns it into 0.
    const int index = m_tabs->insertTab(qMax(0, m_tabs->count() - 1), tree, subscription->title());
    m_tabs->setCurrentIndex(index);
}

void AdBlockPage::removeSubscription()
{
    if (!m_manager || !m_currentSubscription)
        return;
    ADB::TreeWidget *tree = m_currentTree.data();
    // The tab goes only if the manager agreed to the removal. Deleting the tree takes its page out
    // of the tab widget at once, without waiting for the deleteLater that createTree ties to the
    // end of the subscription.
    if (m_manager->removeSubscription(m_currentSubscription.data()) && tree)
        delete tree;
}

void AdBlockPage::learnAboutRules()
{
    if (Application *app = Application::instance())
        app->addNewTab(QUrl(QStringLiteral("https://adblockplus.org/filters")));
}

// Finds the tab by the rule's subscription and selects it before passing the rule to its tree. A
// null rule, a rule without a subscription or one whose list has no tab, as before load() has run,
// changes nothing.
void AdBlockPage::showRule(const ADB::Rule *rule) const
{
    ADB::Subscription *subscription = rule ? rule->subscription() : nullptr;
    if (!subscription)
        return;
    for (int i = 0; i < m_tabs->count(); ++i) {
        auto *tree = qobject_cast<ADB::TreeWidget *>(m_tabs->widget(i));
        if (tree && tree->subscription() == subscription) {
            m_tabs->setCurrentIndex(i);
            tree->showRule(rule);
            return;
        }
    }
}

} // namespace Kv
