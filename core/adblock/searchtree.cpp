#include "adblock/searchtree.h"

#include "adblock/request.h"
#include "adblock/rule.h"

#include <QLoggingCategory>
#include <QtAlgorithms>

#include <algorithm>

namespace Kv::ADB {

namespace {

Q_LOGGING_CATEGORY(lcAdBlock, "kelvra.adblock")

quint8 asciiLower(ushort c)
{
    return quint8(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
}

bool isAscii(RuleText text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) >= 128)
            return false;
    }
    return true;
}

QByteArray foldedAscii(RuleText text)
{
    QByteArray folded(int(text.size()), Qt::Uninitialized);
    for (int i = 0; i < int(text.size()); ++i)
        folded[i] = char(asciiLower(text.at(i)));
    return folded;
}

} // namespace

SearchTree::SearchTree()
{
    clear();
}

SearchTree::~SearchTree() = default;

void SearchTree::clear()
{
    m_rules.clear();
    m_oddRules.clear();
    m_pending.clear();
    m_literalCount = 0;
    m_nodes.assign(1, Node());
    m_edges.clear();
    m_reports.clear();
    m_outputs.clear();
    std::fill(std::begin(m_columns), std::end(m_columns), quint8(0));
    m_columnCount = 1;
    m_denseCount = 1;
    m_dense.assign(1, 0);
    m_finished = false;
}

bool SearchTree::add(const Rule *rule)
{
    if (!rule || rule->type() != StringContainsMatchRule)
        return false;
    const RuleText text = rule->matchText();
    if (text.isEmpty()) {
        qCDebug(lcAdBlock) << "ADB::SearchTree: Inserting rule with filter length <= 0!";
        return false;
    }

    const quint32 index = quint32(m_rules.size());
    m_rules.push_back(rule);
    if (isAscii(text))
        m_pending.emplace_back(foldedAscii(text),
            index | RuleBit | (rule->caseSensitivity() == Qt::CaseSensitive ? CaseBit : 0));
    else
        m_oddRules.push_back(index);
    m_finished = false;
    return true;
}

bool SearchTree::addLiteral(const QString &literal, quint32 value)
{
    return addLiteral(RuleText(QStringView(literal)), value);
}

bool SearchTree::addLiteral(RuleText literal, quint32 value)
{
    if (literal.isEmpty() || !isAscii(literal) || (value & RuleBit))
        return false;
    m_pending.emplace_back(foldedAscii(literal), value);
    ++m_literalCount;
    m_finished = false;
    return true;
}

inline quint32 SearchTree::next(quint32 state, quint8 column) const
{
    // A fall-back is always nearer the root, so the walk ends in a dense row.
    while (state >= m_denseCount) {
        const Node &n = m_nodes[state];
        quint32 child = NoNode;
        if (n.firstColumn == column) {
            child = state + 1;
        } else {
            for (quint32 e = n.firstEdge, end = n.firstEdge + n.edgeCount - 1u; n.edgeCount > 1 && e < end; ++e) {
                if (m_edges[e].column == column) {
                    child = m_edges[e].node;
                    break;
                }
            }
        }
        if (child != NoNode)
            return child | (m_nodes[child].report ? ReportBit : 0);
        state = n.fail;
    }
    return m_dense[state * m_columnCount + column];
}

void SearchTree::finish()
{
    m_outputs.clear();
    m_reports.clear();
    m_edges.clear();

    // Sorted texts make the trie in depth-first order, each node right
    // before its first child, and put equal texts next to each other, so
    // that their values make one run in the output list.
    std::stable_sort(m_pending.begin(), m_pending.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });

    // The columns: one for each character the texts use.
    std::fill(std::begin(m_columns), std::end(m_columns), quint8(0));
    m_columnCount = 1;
    for (const auto &pending : m_pending) {
        for (const char c : pending.first) {
            quint8 &column = m_columns[c & 127];
            if (!column)
                column = quint8(m_columnCount++);
        }
    }
    for (char c = 'A'; c <= 'Z'; ++c)
        m_columns[int(c)] = m_columns[int(c) + ('a' - 'A')];

    // The nodes near the root are the distinct beginnings of the texts up to
    // the dense depth; in sorted texts each length comes in breadth-first
    // order, so each gets its number from a running count per depth.
    quint32 firstAtDepth[DenseDepth + 2] = { 0, 1 };
    for (int depth = 1; depth <= DenseDepth; ++depth) {
        quint32 count = 0;
        const QByteArray *previous = nullptr;
        for (const auto &pending : m_pending) {
            const QByteArray &text = pending.first;
            if (text.size() < depth)
                continue;
            if (!previous || previous->size() < depth
                || memcmp(previous->constData(), text.constData(), size_t(depth)) != 0) {
                ++count;
            }
            previous = &text;
        }
        firstAtDepth[depth + 1] = firstAtDepth[depth] + count;
    }
    m_denseCount = firstAtDepth[DenseDepth + 1];

    // The trie itself. Until the fall-back links are made, a node's fail
    // field holds its parent; columns[node] is the column it is reached by.
    m_nodes.assign(m_denseCount, Node());
    std::vector<quint8> columns(m_denseCount, 0);
    struct EdgeRecord
    {
        quint32 parent;
        quint32 child;
        quint8 column;
    };
    std::vector<EdgeRecord> edgeRecords; // children of near nodes, later children of deep ones
    quint32 nextAtDepth[DenseDepth + 1];
    std::copy(firstAtDepth + 1, firstAtDepth + DenseDepth + 2, nextAtDepth);
    std::vector<quint32> path(1, 0); // the nodes of the previous text, root first
    const QByteArray *previous = nullptr;
    for (const auto &[text, value] : m_pending) {
        int common = 0;
        if (previous) {
            const int limit = qMin(previous->size(), text.size());
            while (common < limit && previous->at(common) == text.at(common))
                ++common;
        }
        path.resize(size_t(common) + 1);
        for (int i = common; i < text.size(); ++i) {
            const int depth = i + 1;
            const quint32 parent = path.back();
            const quint8 column = m_columns[text.at(i) & 127];
            quint32 node;
            if (depth <= DenseDepth) {
                node = nextAtDepth[depth - 1]++;
                columns[node] = column;
            } else {
                node = quint32(m_nodes.size());
                m_nodes.emplace_back();
                columns.push_back(column);
            }
            m_nodes[node].fail = parent;
            Node &p = m_nodes[parent];
            if (parent >= m_denseCount && p.edgeCount == 0)
                p.firstColumn = column; // the next node
            else
                edgeRecords.push_back(EdgeRecord { parent, node, column });
            ++p.edgeCount;
            path.push_back(node);
        }
        Node &end = m_nodes[path.back()];
        if (!end.report) {
            m_reports.push_back(Report { quint32(m_outputs.size()), 0, quint32(text.size()), 0 });
            end.report = quint32(m_reports.size());
        }
        ++m_reports[end.report - 1].outputCount;
        m_outputs.push_back(value);
        previous = &text;
    }
    const quint32 count = quint32(m_nodes.size());
    m_pending.clear();
    m_pending.shrink_to_fit();

    // The children of each node in character order: those made one after
    // another in the loop above keep it.
    std::stable_sort(edgeRecords.begin(), edgeRecords.end(),
                     [](const EdgeRecord &a, const EdgeRecord &b) { return a.parent < b.parent; });
    std::vector<quint32> edgeStart(m_denseCount + 1);
    quint32 e = 0;
    for (quint32 node = 0; node < m_denseCount; ++node) {
        edgeStart[node] = e;
        while (e < edgeRecords.size() && edgeRecords[e].parent == node)
            ++e;
    }
    edgeStart[m_denseCount] = e;
    for (; e < edgeRecords.size(); ++e) {
        if (e == edgeStart[m_denseCount] || edgeRecords[e].parent != edgeRecords[e - 1].parent)
            m_nodes[edgeRecords[e].parent].firstEdge = e;
    }
    // Deep nodes find their later children in m_edges; the near ones read
    // their rows instead.
    m_edges.reserve(edgeRecords.size());
    for (const EdgeRecord &record : edgeRecords)
        m_edges.push_back(Edge { record.column, record.child });

    // Fall-back links, reports and dense rows in breadth-first order: a
    // node's link is nearer the root than the node, so it is done before.
    m_dense.assign(size_t(m_denseCount) * m_columnCount, 0);
    std::vector<quint32> order;
    order.reserve(count);
    for (quint32 node = 0; node < m_denseCount; ++node)
        order.push_back(node);
    const auto childrenOf = [&](quint32 node, auto f) {
        const Node &n = m_nodes[node];
        if (node < m_denseCount) {
            for (quint32 e = edgeStart[node]; e < edgeStart[node + 1]; ++e)
                f(edgeRecords[e].child);
            return;
        }
        if (n.edgeCount == 0)
            return;
        f(node + 1);
        for (quint32 e = n.firstEdge; e < n.firstEdge + n.edgeCount - 1u; ++e)
            f(m_edges[e].node);
    };
    for (quint32 node = firstAtDepth[DenseDepth]; node < m_denseCount; ++node)
        childrenOf(node, [&](quint32 child) { order.push_back(child); });
    for (size_t k = m_denseCount; k < order.size(); ++k)
        childrenOf(order[k], [&](quint32 child) { order.push_back(child); });

    for (const quint32 node : order) {
        Node &n = m_nodes[node];
        const quint32 parent = n.fail;
        const quint32 fail = node == 0 || parent == 0
            ? 0
            : next(m_nodes[parent].fail, columns[node]) & ~ReportBit;
        n.fail = fail;
        if (n.report)
            m_reports[n.report - 1].next = m_nodes[fail].report;
        else
            n.report = m_nodes[fail].report;
        if (node < m_denseCount) {
            quint32 *row = &m_dense[size_t(node) * m_columnCount];
            if (node != 0) {
                const quint32 *fallBack = &m_dense[size_t(fail) * m_columnCount];
                std::copy(fallBack, fallBack + m_columnCount, row);
            }
            for (quint32 e = edgeStart[node]; e < edgeStart[node + 1]; ++e)
                row[edgeRecords[e].column] = edgeRecords[e].child;
        }
    }
    // Rows were filled before the nodes they lead to knew whether they report.
    for (quint32 &target : m_dense)
        target = (target & ~ReportBit) | (m_nodes[target & ~ReportBit].report ? ReportBit : 0);

    m_finished = true;
}

const Rule *SearchTree::find(const QWebEngineUrlRequestInfo &request, const QString &domain,
                             const QString &urlText) const
{
    return find(Request(request), domain, urlText);
}

void SearchTree::addOccurrencesOf(quint32 rule, const QString &text,
                                  Occurrences *occurrences) const
{
    const Rule *r = m_rules[rule];
    r->matchText().visit([&](auto needle) {
        for (int from = 0;; ++from) {
            from = text.indexOf(needle, from, r->caseSensitivity());
            if (from < 0)
                break;
            occurrences->append(Occurrence { from, int(needle.size()), rule });
        }
    });
}

const Rule *SearchTree::find(const Request &request, const QString &domain, const QString &urlText,
                             Hits *literalHits) const
{
    if (urlText.isEmpty())
        return nullptr;

    Occurrences occurrences;

    if (m_finished && walk(urlText, &occurrences, literalHits)) {
        for (const quint32 rule : m_oddRules)
            addOccurrencesOf(rule, urlText, &occurrences);
        return firstMatch(occurrences, request, domain, urlText);
    }

    // Texts outside ASCII and trees still being filled take the slow road:
    // every rule looks for its own text. No literals are reported.
    occurrences.clear();
    for (quint32 rule = 0; rule < m_rules.size(); ++rule)
        addOccurrencesOf(rule, urlText, &occurrences);
    return firstMatch(occurrences, request, domain, urlText);
}

bool SearchTree::walk(const QString &urlText, Occurrences *occurrences, Hits *literalHits) const
{
    const int hitCount = literalHits ? literalHits->size() : 0;
    const QChar *text = urlText.constData();
    const int size = urlText.size();
    const quint32 denseCount = m_denseCount;
    const quint32 *dense = m_dense.data();
    quint32 state = 0;
    for (int i = 0; i < size; ++i) {
        const ushort c = text[i].unicode();
        if (c >= 128) {
            if (literalHits)
                literalHits->resize(hitCount);
            return false;
        }
        const quint8 column = m_columns[c];
        const quint32 target =
            state < denseCount ? dense[state * m_columnCount + column] : next(state, column);
        state = target & ~ReportBit;
        if (!(target & ReportBit))
            continue;
        for (quint32 report = m_nodes[state].report; report; report = m_reports[report - 1].next) {
            const Report &n = m_reports[report - 1];
            const int start = i + 1 - int(n.depth);
            for (quint32 k = n.firstOutput; k < n.firstOutput + n.outputCount; ++k) {
                const quint32 value = m_outputs[k];
                if (!(value & RuleBit)) {
                    if (literalHits)
                        literalHits->append(value);
                    continue;
                }
                const quint32 rule = value & ~(RuleBit | CaseBit);
                const Rule *r = m_rules[rule];
                // The automaton ignores case; a rule that does not must find
                // its text exactly. Other rules are not read here: the read
                // would mostly miss the caches and hold up the pass, so it
                // is only started, for the test of the rule afterwards.
                if (value & CaseBit) {
                    if (RuleText(QStringView(urlText).mid(start, int(n.depth))) != r->matchText())
                        continue;
                } else {
                    __builtin_prefetch(r);
                }
                occurrences->append(Occurrence { start, int(n.depth), rule });
            }
        }
    }
    return true;
}


const Rule *SearchTree::firstMatch(Occurrences &occurrences, const Request &request,
                                   const QString &domain, const QString &urlText) const
{
    std::sort(occurrences.begin(), occurrences.end(), [](const Occurrence &a, const Occurrence &b) {
        if (a.start != b.start)
            return a.start < b.start;
        if (a.length != b.length)
            return a.length < b.length;
        return a.rule < b.rule;
    });
    for (const Occurrence &occurrence : qAsConst(occurrences)) {
        const Rule *rule = m_rules[occurrence.rule];
        if (rule->networkMatch(request, domain, urlText))
            return rule;
    }
    return nullptr;
}

} // namespace Kv::ADB
