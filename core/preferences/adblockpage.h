#pragma once

#include "kelvracore_export.h"

#include <QPointer>
#include <QWidget>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;

namespace Kv {

namespace ADB {
class Manager;
class Rule;
class Subscription;
class TreeWidget;
} // namespace ADB

// The "AdBlock" page: the one switch of the ad blocker, the choice of the
// limited EasyList, and a tab per filter list with its rules. Every action
// takes effect at once, so the page has no save(). The rules trees are
// built when the blocker is on and filled right after the page shows.
class KELVRA_CORE_EXPORT AdBlockPage : public QWidget
{
    Q_OBJECT

public:
    explicit AdBlockPage(QWidget *parent = nullptr);

    // Brings the rule's list to the front and selects the rule.
    void showRule(const ADB::Rule *rule) const;

    // For tests: the tree of each tab, in tab order.
    QList<ADB::TreeWidget *> trees() const;
    ADB::TreeWidget *currentTree() const;

private Q_SLOTS:
    void enableAdBlock(bool state);
    void useLimitedEasyList(bool state);
    void filterString(const QString &text);
    void currentChanged(int index);
    void addRule();
    void removeRule();
    void addSubscription();
    void removeSubscription();
    void learnAboutRules();
    void aboutToShowMenu();
    void load();
    void loadSubscription();

private:
    void setupUI();
    void loadSettings();
    ADB::TreeWidget *createTree(ADB::Subscription *subscription);

    ADB::Manager *m_manager = nullptr;
    QPointer<ADB::TreeWidget> m_currentTree;
    QPointer<ADB::Subscription> m_currentSubscription;

    QAction *m_addRule = nullptr;
    QAction *m_removeRule = nullptr;
    QAction *m_addSubscription = nullptr;
    QAction *m_removeSubscription = nullptr;
    QAction *m_updateSubscriptions = nullptr;
    QAction *m_learnAboutRules = nullptr;
    QMenu *m_menu = nullptr;

    QCheckBox *m_enabled = nullptr;
    QCheckBox *m_limitedEasyList = nullptr;
    QLineEdit *m_search = nullptr;
    QTabWidget *m_tabs = nullptr;
    QPushButton *m_options = nullptr;
    QLabel *m_label = nullptr;
    bool m_loaded = false;
};

} // namespace Kv
