#pragma once

#include "kelvracore_export.h"

#include <QString>
#include <QVarLengthArray>

#include <vector>

class QWebEngineUrlRequestInfo;

namespace Kv::ADB {

class Request;
class Rule;
class RuleText;

// Finds the plain-text rules whose text occurs in an address without asking
// every rule. The texts form a character trie with fall-back links (an
// Aho-Corasick automaton), so one pass over the address finds every place
// where some text occurs, whatever the number of rules.
//
// The answer is the rule found leftmost in the address, then the shortest,
// then the one added first, among those whose own test (networkMatch)
// accepts the request. A rule that ignores case is found in either case.
//
// The same pass also reports "literals": texts that other rules need to
// occur before they can match, so the matcher learns in one walk which of
// its remaining rules are worth asking.
//
// Fill the tree with add() and addLiteral(), then call finish(); afterwards
// it is only read and may be searched on several threads at once.
class KELVRA_CORE_EXPORT SearchTree
{
public:
    using Hits = QVarLengthArray<quint32, 64>;

    SearchTree();
    ~SearchTree();

    SearchTree(const SearchTree &) = delete;
    SearchTree &operator=(const SearchTree &) = delete;

    // Empties the tree.
    void clear();

    // Takes a plain-text rule with a non-empty text; false for any other rule.
    bool add(const Rule *rule);
    // Takes a non-empty literal of ASCII characters, matched in either case,
    // with a value below 2^31 that find() reports where the literal occurs.
    bool addLiteral(const QString &literal, quint32 value);
    bool addLiteral(RuleText literal, quint32 value);
    // Builds the links; call once after the last add and before searching.
    void finish();

    const Rule *find(const QWebEngineUrlRequestInfo &request, const QString &domain,
                     const QString &urlText) const;
    // With literalHits, also appends the value of every literal occurrence.
    // Literals are reported for ASCII texts only (every encoded address is
    // one) and only once the tree is finished.
    const Rule *find(const Request &request, const QString &domain, const QString &urlText,
                     Hits *literalHits = nullptr) const;

    bool isEmpty() const { return m_rules.empty() && m_literalCount == 0; }

private:
    // A node, read for every character of a search that reaches it. The
    // nodes near the root, where a search spends most of its time, come
    // first and also have a full row of transitions (below); the deeper
    // nodes are numbered depth first, so that a node's first child is the
    // next node and a text followed deep down reads memory in order.
    struct Node
    {
        quint32 fail = 0; // the fall-back node
        quint32 firstEdge = 0; // the children after the first, in m_edges
        // The report of the nearest node on the fall-back path, the node
        // itself included, where a text ends: its number + 1, or 0.
        quint32 report = 0;
        quint8 firstColumn = NoColumn; // the column of the first child's character
        quint8 edgeCount = 0; // the number of children
    };

    // A child other than a node's first.
    struct Edge
    {
        quint8 column;
        quint32 node;
    };

    // What ends at a node where texts end; read only there.
    struct Report
    {
        quint32 firstOutput;
        quint32 outputCount;
        quint32 depth; // the length of the texts
        quint32 next; // the next report on the fall-back path: its number + 1, or 0
    };

    struct Occurrence
    {
        int start;
        int length;
        quint32 rule;
    };
    using Occurrences = QVarLengthArray<Occurrence, 32>;

    static constexpr quint32 RuleBit = 0x80000000u;
    static constexpr quint32 CaseBit = 0x40000000u; // with RuleBit: a case-sensitive rule
    static constexpr quint32 NoNode = 0xffffffffu;
    static constexpr quint32 ReportBit = 0x80000000u;
    static constexpr quint8 NoColumn = 0xff; // there are at most 128 columns
    // Nodes up to this depth get a full row of transitions.
    static constexpr int DenseDepth = 3;

    // The state after reading a character of the given column, with
    // ReportBit when it ends a text.
    quint32 next(quint32 state, quint8 column) const;
    // One pass of the automaton over an ASCII text; false, with nothing
    // added to literalHits, for a text outside ASCII.
    bool walk(const QString &urlText, Occurrences *occurrences, Hits *literalHits) const;
    void addOccurrencesOf(quint32 rule, const QString &text, Occurrences *occurrences) const;
    const Rule *firstMatch(Occurrences &occurrences, const Request &request,
                           const QString &domain, const QString &urlText) const;

    std::vector<const Rule *> m_rules;
    // Rules whose text is not plain ASCII: searched one by one.
    std::vector<quint32> m_oddRules;
    std::vector<std::pair<QByteArray, quint32>> m_pending;
    quint32 m_literalCount = 0;

    std::vector<Node> m_nodes;
    std::vector<Edge> m_edges;
    std::vector<Report> m_reports;
    std::vector<quint32> m_outputs; // the values of the texts, by report
    // The characters of the texts, each a column of the dense rows, upper
    // and lower case sharing one; column 0 stands for every character no
    // text holds.
    quint8 m_columns[128];
    quint32 m_columnCount = 1;
    quint32 m_denseCount = 0; // nodes 0 to m_denseCount - 1 have a dense row
    std::vector<quint32> m_dense; // next state, with ReportBit, by node and column
    bool m_finished = false;
};

} // namespace Kv::ADB
