#pragma once

// The ad blocker's decision worked out the slow, obvious way: every rule of
// every list is asked, in list order. The index must give the same verdict
// and report the same rule; the benchmark's --check and the index tests
// compare the two. Header-only, so that both can include it.

#include "adblock/request.h"
#include "adblock/rule.h"

#include <QString>
#include <QVector>

#include <memory>
#include <tuple>

namespace ReferenceMatcher {

using RuleList = QVector<std::shared_ptr<Kv::ADB::Rule>>;

inline bool takesPartInRequests(const Kv::ADB::Rule *rule)
{
    return !rule->isInternalDisabled() && !rule->isCSSRule() && !rule->isDocument()
        && !rule->isElementHide();
}

// The rule that blocks the request, given the lists in order.
inline const Kv::ADB::Rule *match(const QVector<RuleList> &lists,
                                  const Kv::ADB::Request &request, const QString &domain,
                                  const QString &urlText)
{
    using namespace Kv::ADB;

    // Any exception that accepts the request lets it pass.
    for (const RuleList &list : lists) {
        for (const auto &rule : list) {
            if (rule->isException() && takesPartInRequests(rule.get())
                && rule->networkMatch(request, domain, urlText)) {
                return nullptr;
            }
        }
    }

    // Plain-text rules: the leftmost occurrence, then the shortest text, then
    // the first listed.
    const Rule *best = nullptr;
    std::tuple<int, int, int> bestKey;
    int order = 0;
    for (const RuleList &list : lists) {
        for (const auto &rule : list) {
            if (rule->isException() || !takesPartInRequests(rule.get())
                || rule->type() != StringContainsMatchRule || rule->matchText().isEmpty()) {
                continue;
            }
            ++order;
            const int start = rule->matchText().visit(
                [&](auto text) { return urlText.indexOf(text, 0, rule->caseSensitivity()); });
            if (start < 0 || !rule->networkMatch(request, domain, urlText))
                continue;
            const auto key = std::make_tuple(start, int(rule->matchText().size()), order);
            if (!best || key < bestKey) {
                best = rule.get();
                bestKey = key;
            }
        }
    }
    if (best)
        return best;

    // Every other blocking rule in list order.
    for (const RuleList &list : lists) {
        for (const auto &rule : list) {
            if (rule->isException() || !takesPartInRequests(rule.get()))
                continue;
            if (rule->type() == StringContainsMatchRule && !rule->matchText().isEmpty())
                continue;
            if (rule->networkMatch(request, domain, urlText))
                return rule.get();
        }
    }
    return nullptr;
}

} // namespace ReferenceMatcher
