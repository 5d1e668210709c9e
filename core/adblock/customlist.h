#pragma once

#include "adblock/subscription.h"

namespace Kv::ADB {

// The user's own filter rules: a list without address that can be edited,
// cannot be removed and writes its own file "customlist.txt". Every edit is
// written at once, so a crash loses none of them.
class KELVRA_CORE_EXPORT CustomList : public Subscription
{
    Q_OBJECT

public:
    explicit CustomList(QObject *parent = nullptr);

    void loadSubscription(const QStringList &disabledRules) override;
    void saveSubscription() override;
    bool canEditRules() const override;
    bool canBeRemoved() const override;
    int addRule(Rule *rule) override;
    bool removeRule(int offset) override;
    Rule *replaceRule(Rule *rule, int offset) override;

    bool containsFilter(const QString &filter) const;
    bool removeFilter(const QString &filter);

    // Whether data begins with the three header lines of a list file.
    static bool hasHeader(const QByteArray &data);

private:
    // The file was there but could not be read: it is never written over.
    bool m_unreadable = false;
};

} // namespace Kv::ADB
