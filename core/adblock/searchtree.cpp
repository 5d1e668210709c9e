#include "adblock/searchtree.h"

#include "adblock/request.h"
#include "adblock/rule.h"

#include <QLoggingCategory>
#include <QtAlgorithms>

#include <algorithm>

namespace Kv::ADB {

namespace {

Q_LOGGING_CATEGORY(lcAdBlock, "kelvra.adblock")

bool isAscii(QStringView text)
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

QByteArray foldedAscii(QStringView text)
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
    m_nodeOutputs.assign(1, NodeOutput());
    m_edges.clear();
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
    const QStringView text = rule->matchText();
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
            return child | (m_nodes[child].fail & ReportBit);
        state = n.fail & ~ReportBit;
    }
    return m_dense[state * m_columnCount + column];
}

void SearchTree::finish()
{
    m_outputs.clear();

    // Sorted texts give every node its children in character order, and equal
    // texts next to each other give their values one run in the output list.
    std::stable_sort(m_pending.begin(), m_pending.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });

    // The trie in the order the texts come.
    size_t characterCount = 1;
    for (const auto &pending : m_pending)
        characterCount += size_t(pending.first.size());
    std::vector<quint32> parents(1, NoNode);
    std::vector<quint8> characters(1, 0);
    std::vector<NodeOutput> outputs(1);
    parents.reserve(characterCount);
    characters.reserve(characterCount);
    outputs.reserve(characterCount);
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
            const quint32 node = quint32(parents.size());
            NodeOutput output;
            output.depth = quint32(i + 1);
            outputs.push_back(output);
            parents.push_back(path.back());
            characters.push_back(quint8(text.at(i)));
            path.push_back(node);
        }
        NodeOutput &end = outputs[path.back()];
        if (end.outputCount == 0)
            end.firstOutput = quint32(m_outputs.size());
        ++end.outputCount;
        m_outputs.push_back(value);
        previous = &text;
    }

    // Children of each node in character order (creation order is sorted).
    const quint32 count = quint32(parents.size());
    std::vector<quint32> childStart(count + 1, 0);
    for (quint32 node = 1; node < count; ++node)
        ++childStart[parents[node] + 1];
    for (quint32 node = 0; node < count; ++node)
        childStart[node + 1] += childStart[node];
    std::vector<quint32> children(count > 0 ? count - 1 : 0);
    {
        std::vector<quint32> fill(childStart.begin(), childStart.end() - 1);
        for (quint32 node = 1; node < count; ++node)
            children[fill[parents[node]]++] = node;
    }

    // Breadth-first order, which the fall-back links are worked out in, and
    // the new numbers: the shallow nodes in that order, then the others
    // depth first, each right before its first child.
    std::vector<quint32> order;
    order.reserve(count);
    order.push_back(0);
    for (size_t i = 0; i < order.size(); ++i) {
        const quint32 node = order[i];
        for (quint32 c = childStart[node]; c < childStart[node + 1]; ++c)
            order.push_back(children[c]);
    }
    std::vector<quint32> renumbered(count);
    quint32 numbered = 0;
    for (const quint32 node : order) {
        if (outputs[node].depth > quint32(DenseDepth))
            break;
        renumbered[node] = numbered++;
    }
    m_denseCount = numbered;
    {
        std::vector<quint32> stack;
        for (quint32 i = 0; i < m_denseCount; ++i) {
            const quint32 node = order[i];
            if (outputs[node].depth != quint32(DenseDepth))
                continue;
            for (quint32 c = childStart[node + 1]; c > childStart[node]; --c)
                stack.push_back(children[c - 1]);
            while (!stack.empty()) {
                const quint32 deep = stack.back();
                stack.pop_back();
                renumbered[deep] = numbered++;
                for (quint32 c = childStart[deep + 1]; c > childStart[deep]; --c)
                    stack.push_back(children[c - 1]);
            }
        }
    }

    // From here on a node's character is its column.
    std::fill(std::begin(m_columns), std::end(m_columns), quint8(0));
    m_columnCount = 1;
    for (quint32 node = 1; node < count; ++node) {
        quint8 &column = m_columns[characters[node] & 127];
        if (!column)
            column = quint8(m_columnCount++);
        characters[node] = column;
    }
    for (char c = 'A'; c <= 'Z'; ++c)
        m_columns[int(c)] = m_columns[int(c) + ('a' - 'A')];

    m_nodes.assign(count, Node());
    m_nodeOutputs.assign(count, NodeOutput());
    m_edges.clear();
    for (quint32 old = 0; old < count; ++old) {
        const quint32 i = renumbered[old];
        Node &n = m_nodes[i];
        n.edgeCount = quint8(childStart[old + 1] - childStart[old]); // at most 128
        n.firstEdge = quint32(m_edges.size());
        for (quint32 c = childStart[old]; c < childStart[old + 1]; ++c) {
            const quint32 child = children[c];
            if (c == childStart[old])
                n.firstColumn = characters[child];
            else
                m_edges.push_back(Edge { characters[child], renumbered[child] });
        }
        m_nodeOutputs[i] = outputs[old];
    }
    m_edges.shrink_to_fit();

    // Fall-back links and dense rows in breadth-first order: a node's link is
    // nearer the root than the node, so it is always done before.
    m_dense.assign(size_t(m_denseCount) * m_columnCount, 0);
    const auto fillDenseRow = [&](quint32 old, quint32 node) {
        quint32 *row = &m_dense[size_t(node) * m_columnCount];
        if (node != 0) {
            const quint32 *fallBack = &m_dense[size_t(m_nodes[node].fail) * m_columnCount];
            std::copy(fallBack, fallBack + m_columnCount, row);
        }
        for (quint32 c = childStart[old]; c < childStart[old + 1]; ++c)
            row[characters[children[c]]] = renumbered[children[c]];
    };
    fillDenseRow(0, 0);
    for (quint32 k = 1; k < count; ++k) {
        const quint32 old = order[k];
        const quint32 i = renumbered[old];
        const quint32 parent = renumbered[parents[old]];
        const quint32 fail =
            parent == 0 ? 0 : next(m_nodes[parent].fail & ~ReportBit, characters[old]) & ~ReportBit;
        m_nodes[i].fail = fail;
        if (i < m_denseCount)
            fillDenseRow(old, i);
        NodeOutput &output = m_nodeOutputs[i];
        output.dict = m_nodeOutputs[fail].outputCount ? fail : m_nodeOutputs[fail].dict;
        if (output.outputCount || output.dict)
            m_nodes[i].fail |= ReportBit;
    }
    // Rows were filled before the nodes they lead to knew whether they report.
    for (quint32 &target : m_dense)
        target = (target & ~ReportBit) | (m_nodes[target & ~ReportBit].fail & ReportBit);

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
    const QStringView needle = r->matchText();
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
        quint32 out = m_nodeOutputs[state].outputCount ? state : m_nodeOutputs[state].dict;
        while (out) {
            const NodeOutput &n = m_nodeOutputs[out];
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
                    && QStringView(urlText).mid(start, int(n.depth)) != r->matchText()) {
                    continue;
                }
                occurrences->append(Occurrence { start, int(n.depth), rule });
            }
            out = n.dict;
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
