#include "adblock/customlist.h"

#include "adblock/manager.h"
#include "adblock/rule.h"
#include "app/datapaths.h"
#include "app/savefailure.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

namespace Kv::ADB {

CustomList::CustomList(QObject *parent)
    : Subscription(tr("Custom Rules"), parent)
{
    setFilePath(DataPaths::currentProfilePath() + QStringLiteral("/adblock/customlist.txt"));
}

void CustomList::loadSubscription(const QStringList &disabledRules)
{
    if (!QFile::exists(filePath()))
        saveSubscription();
    Subscription::loadSubscription(disabledRules);
}

void CustomList::saveSubscription()
{
    QSaveFile file(filePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        Kv::SaveFailure::report(filePath(), file.errorString());
        return;
    }

    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    stream << "Title: " << title() << '\n';
    stream << "Url: " << url().toString() << '\n';
    stream << "[Adblock Plus 2.0]" << '\n';
    const QVector<std::shared_ptr<Rule>> rules = m_rules;
    for (const std::shared_ptr<Rule> &rule : rules)
        stream << rule->filter() << '\n';
    stream.flush();

    // Flushed before the commit: the save file holds small writes back and
    // would take a failure to write them out at the end for success.
    if (stream.status() != QTextStream::Ok || !file.flush() || !file.commit())
        Kv::SaveFailure::report(filePath(), file.errorString());
}

bool CustomList::canEditRules() const
{
    return true;
}

bool CustomList::canBeRemoved() const
{
    return false;
}

int CustomList::addRule(Rule *rule)
{
    m_rules.append(std::shared_ptr<Rule>(rule));
    emit subscriptionChanged();
    saveSubscription();
    if (rule->isCSSRule())
        Manager::reloadUserStyleSheet();
    return m_rules.size() - 1;
}

bool CustomList::removeRule(int offset)
{
    if (offset < 0 || offset >= m_rules.size())
        return false;

    // The index holds the rule until it is rebuilt; the list lets go now.
    const std::shared_ptr<Rule> rule = m_rules.takeAt(offset);
    emit subscriptionChanged();
    saveSubscription();
    if (rule->isCSSRule())
        Manager::reloadUserStyleSheet();
    if (auto *manager = qobject_cast<Manager *>(parent()))
        manager->removeDisabledRule(rule->filter());
    rule->setSubscription(nullptr);
    return true;
}

Rule *CustomList::replaceRule(Rule *rule, int offset)
{
    if (offset < 0 || offset >= m_rules.size())
        return nullptr;

    const std::shared_ptr<Rule> old = m_rules.at(offset);
    m_rules[offset] = std::shared_ptr<Rule>(rule);
    emit subscriptionChanged();
    saveSubscription();
    if (rule->isCSSRule())
        Manager::reloadUserStyleSheet();
    old->setSubscription(nullptr);
    return rule;
}

bool CustomList::containsFilter(const QString &filter) const
{
    for (const std::shared_ptr<Rule> &rule : m_rules) {
        if (rule->filter() == filter)
            return true;
    }
    return false;
}

bool CustomList::removeFilter(const QString &filter)
{
    for (int i = 0; i < m_rules.size(); ++i) {
        if (m_rules.at(i)->filter() == filter)
            return removeRule(i);
    }
    return false;
}

} // namespace Kv::ADB
