#include "adblock/customlist.h"

#include "adblock/listheader.h"
#include "adblock/manager.h"
#include "adblock/rule.h"
#include "app/datapaths.h"
#include "app/savefailure.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSet>

namespace Kv::ADB {

namespace {

Q_LOGGING_CATEGORY(lcAdBlock, "kelvra.adblock")

} // namespace

CustomList::CustomList(QObject *parent)
    : Subscription(tr("Custom Rules"), parent)
{
    setFilePath(DataPaths::currentProfilePath() + QStringLiteral("/adblock/customlist.txt"));
}

void CustomList::loadSubscription(const QStringList &disabledRules)
{
    if (!QFile::exists(filePath())) {
        saveSubscription();
        Subscription::loadSubscription(disabledRules);
        return;
    }

    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly)) {
        // Saving the (empty) list would replace rules that are only out of
        // reach for now.
        qCWarning(lcAdBlock).noquote() << "ADB::Subscription: " << "loadSubscription"
                                       << " Unable to open adblock file for reading " << filePath()
                                       << "; it is not written in this run";
        m_unreadable = true;
        return;
    }
    m_unreadable = false;
    const QByteArray data = file.readAll();
    if (hasHeader(data)) {
        Subscription::loadSubscription(disabledRules);
        return;
    }

    // The user's own rules, written by hand without the three header lines
    // (or with only some of them): every line is kept as a rule, and the
    // header is written back with them at the next save.
    int position = 0;
    const auto skipLine = [&data, &position](const char *prefix) {
        if (!data.mid(position).startsWith(prefix))
            return;
        const int end = data.indexOf('\n', position);
        position = end < 0 ? data.size() : end + 1;
    };
    skipLine("Title:");
    skipLine("Url:");
    skipLine("[Adblock");
    qCWarning(lcAdBlock).noquote() << "ADB::Subscription: " << "loadSubscription"
                                   << " the list has no header lines; each of its lines is read as a rule "
                                   << filePath();
    const QSet<QString> disabled(disabledRules.cbegin(), disabledRules.cend());
    const QVector<std::shared_ptr<Rule>> previous = m_rules;
    m_rules = createRules(data, position, this, disabled);
    for (const std::shared_ptr<Rule> &rule : previous)
        rule->setSubscription(nullptr);
}

bool CustomList::hasHeader(const QByteArray &data)
{
    // As the subscription reads it: the third line is the list's own header,
    // and a first or second line longer than its limit shifts the lines.
    int start = 0;
    for (int line = 0; line < 2; ++line) {
        const int end = data.indexOf('\n', start);
        if (end < 0 || end - start > ListHeader::lineLimit)
            return false;
        start = end + 1;
    }
    return data.mid(start, 8) == "[Adblock";
}

void CustomList::saveSubscription()
{
    if (m_unreadable) {
        qCWarning(lcAdBlock).noquote() << "ADB::Subscription: " << "saveSubscription"
                                       << " The list could not be read at load; left as it is "
                                       << filePath();
        return;
    }
    QByteArray bytes = ListHeader::lines(title(), url().toString()) + "[Adblock Plus 2.0]\n";
    const QVector<std::shared_ptr<Rule>> rules = m_rules;
    for (const std::shared_ptr<Rule> &rule : rules)
        bytes += rule->filter().toUtf8() + '\n';

    Kv::SaveFailure::save(filePath(), bytes);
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
