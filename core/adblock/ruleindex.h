#pragma once

#include "kelvracore_export.h"

#include <QString>
#include <QVector>

#include <memory>
#include <vector>

class QUrl;

namespace Kv::ADB {

class Request;
class Rule;
class SearchTree;

// An immutable index over the rules of all filter lists, answering which
// rule blocks a request and which style sheets hide page elements.
//
// The answers are those of asking the rules in the lists' order:
//  - an exception rule that accepts the request lets it pass;
//  - otherwise the plain-text blocking rules decide first, the one whose
//    text occurs leftmost in the address (then the shortest, then the first
//    listed) among those that accept the request;
//  - otherwise the first listed of the remaining blocking rules that accepts
//    the request.
// The index only avoids asking rules that cannot match: domain rules are
// found by the request's host and its parent domains, the other rules by a
// literal text they need (one automaton pass over the address finds them
// all), and rules without such a text by the page domains they are limited
// to. Addresses outside ASCII, which encoded addresses never are, are
// answered by asking every rule.
//
// An index is built once, on any thread, and then only read: readers share
// it through a std::shared_ptr<const RuleIndex> and keep every rule it points
// to alive by holding the index, so the lists may drop or replace rules at
// any time.
class KELVRA_CORE_EXPORT RuleIndex
{
public:
    // One filter list as the index takes it: its title and its rules in order.
    struct List
    {
        QString title;
        QVector<std::shared_ptr<Rule>> rules;
    };

    // An empty index: blocks nothing, hides nothing.
    RuleIndex();
    explicit RuleIndex(const QVector<List> &lists);
    ~RuleIndex();

    RuleIndex(const RuleIndex &) = delete;
    RuleIndex &operator=(const RuleIndex &) = delete;

    // The rule that blocks the request, or null; the domain and the address
    // text as for Rule::networkMatch(). With listTitle, the title of the
    // rule's list is stored there.
    const Rule *match(const Request &request, const QString &domain, const QString &urlText,
                      QString *listTitle = nullptr) const;

    // The whole decision for a request: the address text (fully encoded,
    // lower case) and the host (lower case) are made here, and the browser's
    // own and local schemes are never matched.
    const Rule *matchRequest(const Request &request, QString *listTitle = nullptr) const;

    // False for the schemes whose addresses are never matched: "file",
    // "qrc", "kelvra", "data" and "adb" (exact comparison).
    static bool canRunOnScheme(const QString &scheme);

    // Whether a document exception matches the page address.
    bool adBlockDisabledForUrl(const QUrl &url) const;
    // The style sheet of the element-hiding rules without domains.
    QString elementHidingRules() const { return m_globalCss; }
    // The style sheet of the element-hiding rules that suit the page host.
    QString elementHidingRulesForDomain(const QString &host) const;

    // The number of rules taking part (element-hiding and blocking rules and
    // exceptions), for statistics.
    int ruleCount() const { return m_ruleCount; }

private:
    class DomainTable;
    struct RuleSet;

    const Rule *match(const Request &request, const QString &domain, const QString &urlText,
                      bool ascii, QString *listTitle) const;
    void addRequestRule(const Rule *rule, quint32 list);
    void buildCss(const std::vector<const Rule *> &hiding,
                  const std::vector<const Rule *> &exceptions);

    QVector<List> m_lists; // holds every rule the index points to
    std::unique_ptr<SearchTree> m_tree; // shared by both rule sets
    std::unique_ptr<RuleSet> m_blocking;
    std::unique_ptr<RuleSet> m_exceptions;
    std::vector<const Rule *> m_documentExceptions;

    QString m_globalCss;
    std::vector<const Rule *> m_domainCss;
    std::unique_ptr<DomainTable> m_domainCssByDomain;
    std::vector<quint32> m_domainCssEverywhere;
    std::vector<std::unique_ptr<Rule>> m_createdRules;

    int m_ruleCount = 0;
};

} // namespace Kv::ADB
