#include "adblock/searchtree.h"

#include "adblock/request.h"
#include "adblock/rule.h"

#include <QLoggingCategory>

#include <algorithm>

namespace Kv::ADB {

namespace {

Q_LOGGING_CATEGORY(lcAdBlock, "kelvra.adblock")

bool isAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 128)
            return false;
    }
    return true;
}

quint8 asciiLower(ushort c)
{
    return quint8(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
}

QByteArray foldedAscii(const QString &text)
{
    QByteArray folded(text.size(), Qt::Uninitialized);
    for (int i = 0; i < text.size(); ++i)
        folded[i] = char(asciiLower(text.at(i).unicode()));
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
    m_outputs.clear();
    std::fill(std::begin(m_rootNext), std::end(m_rootNext), NoNode);
    m_finished = false;
}

bool SearchTree::add(const Rule *rule)
{
    if (!rule || rule->type() != StringContainsMatchRule)
        return false;
    const QString text = rule->matchText();
    if (text.isEmpty()) {
        qCDebug(lcAdBlock) << "ADB::SearchTree: Inserting rule with filter length <= 0!";
        return false;
    }

    const quint32 index = quint32(m_rules.size());
    m_rules.push_back(rule);
    if (isAscii(text))
        m_pending.emplace_back(foldedAscii(text), index | RuleBit);
    else
        m_oddRules.push_back(index);
    m_finished = false;
    return true;
}

bool SearchTree::addLiteral(const QString &literal, quint32 value)
{
    if (literal.isEmpty() || !isAscii(literal) || (value & RuleBit))
        return false;
    m_pending.emplace_back(foldedAscii(literal), value);
    ++m_literalCount;
    m_finished = false;
    return true;
}

quint32 SearchTree::child(quint32 node, quint8 character) const
{
    if (node == 0)
        return m_rootNext[character];
    const Node &n = m_nodes[node];
    const Edge *begin = m_edges.data() + n.firstEdge;
    const Edge *end = begin + n.edgeCount;
    if (n.edgeCount <= 8) {
        for (const Edge *e = begin; e != end; ++e) {
            if (e->character == character)
                return e->target;
        }
        return NoNode;
    }
    const Edge *e = std::lower_bound(begin, end, character, [](const Edge &edge, quint8 c) {
        return edge.character < c;
    });
    return (e != end && e->character == character) ? e->target : NoNode;
}

void SearchTree::finish()
{
    m_nodes.assign(1, Node());
    m_edges.clear();
    m_outputs.clear();
    std::fill(std::begin(m_rootNext), std::end(m_rootNext), NoNode);

    // Sorted texts give every node its children in character order, and equal
    // texts next to each other give their values one run in the output list.
    std::stable_sort(m_pending.begin(), m_pending.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });

    std::vector<quint32> parents(1, NoNode);
    std::vector<quint8> characters(1, 0);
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
            const quint32 node = quint32(m_nodes.size());
            Node n;
            n.depth = quint32(i + 1);
            m_nodes.push_back(n);
            parents.push_back(path.back());
            characters.push_back(quint8(text.at(i)));
            path.push_back(node);
        }
        Node &end = m_nodes[path.back()];
        if (end.outputCount == 0)
            end.firstOutput = quint32(m_outputs.size());
        ++end.outputCount;
        m_outputs.push_back(value);
        previous = &text;
    }

    // Children of each node, in one block per node.
    const quint32 count = quint32(m_nodes.size());
    for (quint32 node = 1; node < count; ++node)
        ++m_nodes[parents[node]].edgeCount;
    quint32 offset = 0;
    for (Node &n : m_nodes) {
        n.firstEdge = offset;
        offset += n.edgeCount;
        n.edgeCount = 0;
    }
    m_edges.resize(offset);
    for (quint32 node = 1; node < count; ++node) {
        Node &parent = m_nodes[parents[node]];
        m_edges[parent.firstEdge + parent.edgeCount++] = Edge { node, characters[node] };
        if (parents[node] == 0)
            m_rootNext[characters[node]] = node;
    }

    // Fall-back links in breadth-first order: a node's link is shorter than
    // the node, so it is always done before.
    std::vector<quint32> order;
    order.reserve(count);
    order.push_back(0);
    for (size_t i = 0; i < order.size(); ++i) {
        const Node &n = m_nodes[order[i]];
        for (quint32 e = n.firstEdge; e < n.firstEdge + n.edgeCount; ++e)
            order.push_back(m_edges[e].target);
    }
    for (size_t i = 1; i < order.size(); ++i) {
        const quint32 node = order[i];
        const quint32 parent = parents[node];
        quint32 fail = 0;
        if (parent != 0) {
            quint32 f = m_nodes[parent].fail;
            for (;;) {
                const quint32 next = child(f, characters[node]);
                if (next != NoNode) {
                    fail = next;
                    break;
                }
                if (f == 0)
                    break;
                f = m_nodes[f].fail;
            }
        }
        Node &n = m_nodes[node];
        n.fail = fail;
        n.dict = m_nodes[fail].outputCount ? fail : m_nodes[fail].dict;
    }

    m_pending.clear();
    m_pending.shrink_to_fit();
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
    const QString needle = r->matchText();
    for (int from = 0;; ++from) {
        from = text.indexOf(needle, from, r->caseSensitivity());
        if (from < 0)
            break;
        occurrences->append(Occurrence { from, int(needle.size()), rule });
    }
}

const Rule *SearchTree::find(const Request &request, const QString &domain, const QString &urlText,
                             Hits *literalHits) const
{
    if (urlText.isEmpty())
        return nullptr;

    Occurrences occurrences;

    if (!m_finished || !isAscii(urlText)) {
        // Texts outside ASCII and trees still being filled take the slow road:
        // every rule looks for its own text. No literals are reported.
        for (quint32 rule = 0; rule < m_rules.size(); ++rule)
            addOccurrencesOf(rule, urlText, &occurrences);
        return firstMatch(occurrences, request, domain, urlText);
    }

    const QChar *text = urlText.constData();
    const int size = urlText.size();
    quint32 state = 0;
    for (int i = 0; i < size; ++i) {
        const quint8 c = asciiLower(text[i].unicode());
        for (;;) {
            const quint32 next = child(state, c);
            if (next != NoNode) {
                state = next;
                break;
            }
            if (state == 0)
                break;
            state = m_nodes[state].fail;
        }

        quint32 out = m_nodes[state].outputCount ? state : m_nodes[state].dict;
        while (out) {
            const Node &n = m_nodes[out];
            const int start = i + 1 - int(n.depth);
            for (quint32 k = n.firstOutput; k < n.firstOutput + n.outputCount; ++k) {
                const quint32 value = m_outputs[k];
                if (!(value & RuleBit)) {
                    if (literalHits)
                        literalHits->append(value);
                    continue;
                }
                const quint32 rule = value & ~RuleBit;
                const Rule *r = m_rules[rule];
                // The automaton ignores case; a rule that does not must find
                // its text exactly.
                if (r->caseSensitivity() == Qt::CaseSensitive
                    && urlText.midRef(start, int(n.depth)) != r->matchText()) {
                    continue;
                }
                occurrences.append(Occurrence { start, int(n.depth), rule });
            }
            out = n.dict;
        }
    }

    for (const quint32 rule : m_oddRules)
        addOccurrencesOf(rule, urlText, &occurrences);

    return firstMatch(occurrences, request, domain, urlText);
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
