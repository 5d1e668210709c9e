#include "adblock/ruleindex.h"

#include "adblock/request.h"
#include "adblock/rule.h"
#include "adblock/searchtree.h"

#include <QHash>
#include <QUrl>

#include <algorithm>
#include <deque>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace Kv::ADB {

namespace {

using Candidates = QVarLengthArray<quint32, 64>;

// An empty std::vector or QVector may hand out a null buffer, which the
// array's append refuses even for a count of zero.
void appendCandidates(Candidates *candidates, const quint32 *values, int count)
{
    if (count > 0)
        candidates->append(values, count);
}

const QLatin1String s_globalDeclaration("{display:none !important;} ");
const QLatin1String s_domainDeclaration("{display:none !important;}\n");

bool isAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 128)
            return false;
    }
    return true;
}

// The text in lower case; most texts already are, and are handed back as
// they are.
QString lowered(const QString &text)
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if ((u >= 'A' && u <= 'Z') || u >= 128)
            return text.toLower();
    }
    return text;
}

void appendText(QString *out, RuleText text)
{
    if (text.isLatin1())
        out->append(text.latin1());
    else
        out->append(text.utf16().data(), int(text.size()));
}

ushort asciiLower(ushort c)
{
    return c >= 'A' && c <= 'Z' ? ushort(c + ('a' - 'A')) : c;
}

// The runs of ASCII characters of a text that must occur in an address, in
// lower case. A character outside ASCII may match an ASCII one when case is
// ignored, so only the ASCII runs can be looked for.
void appendAsciiRuns(RuleText text, std::vector<RuleText> *runs)
{
    int start = 0;
    for (int i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text.at(i) < 128)
            continue;
        if (i - start >= 2)
            runs->push_back(text.mid(start, i - start));
        start = i + 1;
    }
}

// The pieces of a wildcard pattern between "*", "^" and "|" that must occur
// in an address, two characters or longer, each piece once.
void appendWildcardPieces(RuleText pattern, std::vector<RuleText> *pieces)
{
    const size_t first = pieces->size();
    int start = 0;
    const int size = int(pattern.size());
    for (int i = 0; i <= size; ++i) {
        if (i < size) {
            const ushort c = pattern.at(i);
            if (c != '*' && c != '^' && c != '|')
                continue;
        }
        if (i - start >= 2) {
            const RuleText piece = pattern.mid(start, i - start);
            if (std::find(pieces->begin() + qsizetype(first), pieces->end(), piece) == pieces->end())
                pieces->push_back(piece);
        }
        start = i + 1;
    }
}

// Texts are hashed from their last character to their first, so that one
// pass backwards over a host yields the hash of every parent domain.
constexpr quint32 s_hashStart = 2166136261u;

quint32 hashStep(quint32 hash, ushort c)
{
    return (hash ^ c) * 16777619u;
}

// Table slots come from the low bits, which the steps above mix poorly.
quint32 finalHash(quint32 hash)
{
    hash ^= hash >> 16;
    hash *= 0x85ebca6bu;
    hash ^= hash >> 13;
    hash *= 0xc2b2ae35u;
    return hash ^ (hash >> 16);
}

quint32 hashText(RuleText text)
{
    quint32 hash = s_hashStart;
    for (qsizetype i = text.size() - 1; i >= 0; --i)
        hash = hashStep(hash, text.at(i));
    return finalHash(hash);
}

quint32 hashFolded(RuleText text)
{
    quint32 hash = s_hashStart;
    for (qsizetype i = text.size() - 1; i >= 0; --i)
        hash = hashStep(hash, asciiLower(text.at(i)));
    return finalHash(hash);
}

bool equalFolded(RuleText a, RuleText b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (asciiLower(a.at(i)) != asciiLower(b.at(i)))
            return false;
    }
    return true;
}

// Numbers texts in the order they are first met. The index meets tens of
// thousands of texts at every build, so this is a flat table of hashes
// rather than a node for each text.
class TextNumbers
{
public:
    enum Comparison { ExactCase, IgnoreCase };

    explicit TextNumbers(size_t expected, Comparison comparison = ExactCase)
        : m_ignoreCase(comparison == IgnoreCase)
    {
        quint32 capacity = 16;
        while (capacity < expected * 2)
            capacity *= 2;
        m_slots.assign(capacity, Slot());
        m_mask = capacity - 1;
        m_texts.reserve(expected);
    }

    // The text's number, or -1 when it has none.
    int find(RuleText text) const
    {
        const quint32 hash = hashOf(text);
        for (quint32 slot = hash & m_mask; m_slots[slot].number >= 0; slot = (slot + 1) & m_mask) {
            const Slot &s = m_slots[slot];
            if (s.hash == hash && equal(m_texts[size_t(s.number)], text))
                return s.number;
        }
        return -1;
    }

    // The text's number; a text met for the first time gets the next one.
    int insert(RuleText text)
    {
        const quint32 hash = hashOf(text);
        quint32 slot = hash & m_mask;
        for (; m_slots[slot].number >= 0; slot = (slot + 1) & m_mask) {
            const Slot &s = m_slots[slot];
            if (s.hash == hash && equal(m_texts[size_t(s.number)], text))
                return s.number;
        }
        if (m_texts.size() * 2 >= m_slots.size()) {
            grow();
            return insert(text);
        }
        m_slots[slot] = Slot { hash, int(m_texts.size()) };
        m_texts.push_back(text);
        return m_slots[slot].number;
    }

    size_t size() const { return m_texts.size(); }

private:
    struct Slot
    {
        quint32 hash = 0;
        int number = -1;
    };

    void grow()
    {
        std::vector<Slot> table(m_slots.size() * 2);
        m_mask = quint32(table.size() - 1);
        for (const Slot &s : m_slots) {
            if (s.number < 0)
                continue;
            quint32 slot = s.hash & m_mask;
            while (table[slot].number >= 0)
                slot = (slot + 1) & m_mask;
            table[slot] = s;
        }
        m_slots.swap(table);
    }

    quint32 hashOf(RuleText text) const { return m_ignoreCase ? hashFolded(text) : hashText(text); }
    bool equal(RuleText a, RuleText b) const { return m_ignoreCase ? equalFolded(a, b) : a == b; }

    std::vector<Slot> m_slots;
    std::vector<RuleText> m_texts; // point into rules, which outlive the table
    quint32 m_mask = 0;
    bool m_ignoreCase = false;
};

bool isAsciiLetterOrDigit(ushort c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Literal runs every match of a regular expression must contain. Only what
// certainly belongs to every match is taken: text outside groups and
// classes, not under a quantifier that allows zero repeats, in an expression
// without top-level alternatives. Anything unusual gives no literals.
QStringList regExpLiterals(const QString &pattern)
{
    QStringList literals;
    QString current;
    const auto flush = [&] {
        if (!current.isEmpty())
            literals.append(current);
        current.clear();
    };
    // Skips a class that starts at i ("[") and returns the position of its "]".
    const auto skipClass = [&](int i) {
        ++i;
        if (i < pattern.size() && pattern.at(i) == QLatin1Char('^'))
            ++i;
        if (i < pattern.size() && pattern.at(i) == QLatin1Char(']'))
            ++i;
        for (; i < pattern.size(); ++i) {
            if (pattern.at(i) == QLatin1Char('\\'))
                ++i;
            else if (pattern.at(i) == QLatin1Char(']'))
                return i;
        }
        return int(pattern.size());
    };

    const int size = pattern.size();
    int depth = 0;
    for (int i = 0; i < size; ++i) {
        const ushort c = pattern.at(i).unicode();
        if (c == '(' && i + 1 < size && pattern.at(i + 1) == QLatin1Char('?') && i + 2 < size) {
            // Inline options can change how the rest reads.
            const QChar next = pattern.at(i + 2);
            if (next.isLetter() || next == QLatin1Char('-') || next == QLatin1Char('^'))
                return QStringList();
        }
        if (depth > 0) {
            if (c == '\\')
                ++i;
            else if (c == '[')
                i = skipClass(i);
            else if (c == '(')
                ++depth;
            else if (c == ')')
                --depth;
            continue;
        }
        switch (c) {
        case '\\': {
            if (i + 1 >= size)
                return QStringList();
            const ushort next = pattern.at(i + 1).unicode();
            ++i;
            if (next < 128 && isAsciiLetterOrDigit(next)) {
                // Only escapes that stand for a class or a position, never
                // for a character.
                if (!QByteArray("dDwWsSbBhHvVAzZG").contains(char(next)))
                    return QStringList();
                flush();
                continue;
            }
            current += QChar(next);
            break;
        }
        case '|':
            return QStringList();
        case '(':
            flush();
            depth = 1;
            continue;
        case '[':
            flush();
            i = skipClass(i);
            continue;
        case '.':
        case '^':
        case '$':
            flush();
            continue;
        case '*':
        case '?':
        case '{':
            // The atom before may be absent.
            if (!current.isEmpty())
                current.chop(1);
            flush();
            if (c == '{') {
                while (i < size && pattern.at(i) != QLatin1Char('}'))
                    ++i;
            }
            continue;
        case '+':
            flush();
            continue;
        default:
            current += QChar(c);
            break;
        }
        // A quantifier right after a literal character is handled by the
        // next round; nothing else to do here.
    }
    flush();
    return literals;
}

} // namespace

// Values by domain text, found for a host and all its parent domains, whose
// hashes one pass backwards over the host yields. Most lookups find nothing,
// so the probe table holds only hashes and group numbers, eight bytes a
// slot, and stays sparse.
//
// The table is megabytes for the usual lists, so each probe would miss the
// processor's caches, and a host is looked up once for each of its parent
// domains. A small filter of the hashes (about twelve bits a domain, two of
// them set in one 64-bit word) answers most lookups of an absent domain
// from one word that stays cached.
//
// Values are kept by the hash of their domain alone, not the text: every
// value found is a candidate its rule then tests in full, so two domains
// with one hash (rare with 32 bits) only make one more candidate, and the
// table needs no text to compare, which spares a copy or a pointer for each
// of the tens of thousands of domains of the usual lists.
class RuleIndex::DomainTable
{
public:
    void add(RuleText key, quint32 value) { m_pending.push_back(Pending { hashText(key), value }); }
    void reserve(size_t count) { m_pending.reserve(count); }

    bool isEmpty() const { return !m_hasValues; }

    void finish()
    {
        const size_t count = m_pending.size();
        m_groups.clear();
        m_values.clear();
        m_hasValues = false;
        m_slots.clear();
        m_filter.clear();
        if (count == 0)
            return;

        quint32 capacity = 16;
        while (capacity < count * 2)
            capacity *= 2;
        m_slots.assign(capacity, Slot());
        m_mask = capacity - 1;

        std::vector<quint32> groupOf(count);
        for (size_t i = 0; i < count; ++i) {
            const quint32 hash = m_pending[i].hash;
            quint32 slot = hash & m_mask;
            for (;; slot = (slot + 1) & m_mask) {
                const Slot &s = m_slots[slot];
                if (!s.group) {
                    m_groups.push_back(Group { 0, 0 });
                    m_slots[slot] = Slot { hash, quint32(m_groups.size()) };
                    break;
                }
                if (s.hash == hash)
                    break;
            }
            groupOf[i] = m_slots[slot].group - 1;
            ++m_groups[groupOf[i]].count;
        }

        quint32 begin = 0;
        for (Group &group : m_groups) {
            group.begin = begin;
            begin += group.count;
            group.count = 0;
        }
        std::vector<quint32> values(count);
        for (size_t i = 0; i < count; ++i) {
            Group &group = m_groups[groupOf[i]];
            values[group.begin + group.count++] = m_pending[i].value;
        }

        // Most domains have one rule, which their slot then holds itself:
        // a lookup that finds one is answered without reading the group
        // and value lists.
        std::vector<Group> groups;
        for (Slot &slot : m_slots) {
            if (!slot.group)
                continue;
            const Group &group = m_groups[slot.group - 1];
            if (group.count == 1) {
                slot.group = SingleValue | values[group.begin];
                continue;
            }
            groups.push_back(Group { quint32(m_values.size()), group.count });
            m_values.insert(m_values.end(), values.begin() + group.begin,
                values.begin() + group.begin + group.count);
            slot.group = quint32(groups.size());
        }
        m_groups.swap(groups);
        m_groups.shrink_to_fit();
        m_values.shrink_to_fit();
        m_hasValues = true;

        quint32 words = 1;
        while (words * 8 < count && words < (1u << 20))
            words *= 2;
        m_filter.assign(words, 0);
        m_filterMask = words - 1;
        for (const Pending &pending : m_pending)
            m_filter[filterWord(pending.hash)] |= filterBits(pending.hash);

        m_pending.clear();
        m_pending.shrink_to_fit();
    }

    void collectDomainsOf(QStringView host, Candidates *out) const
    {
        if (!m_hasValues)
            return;
        const QChar *chars = host.data();
        quint32 hash = s_hashStart;
        for (qsizetype i = host.size() - 1; i >= 0; --i) {
            hash = hashStep(hash, chars[i].unicode());
            if (i == 0 || chars[i - 1] == QLatin1Char('.'))
                collect(finalHash(hash), out);
        }
    }

private:
    struct Pending
    {
        quint32 hash;
        quint32 value;
    };
    struct Slot
    {
        quint32 hash = 0;
        // The group's number + 1, or SingleValue and the one value; 0 for a
        // free slot.
        quint32 group = 0;
    };
    static constexpr quint32 SingleValue = 0x80000000u; // every value is below it
    struct Group
    {
        quint32 begin;
        quint32 count;
    };

    // The word and the two bits of the filter for a hash, from bits of the
    // hash that do not overlap.
    quint32 filterWord(quint32 hash) const { return hash & m_filterMask; }
    static quint64 filterBits(quint32 hash)
    {
        return (quint64(1) << (hash >> 26)) | (quint64(1) << ((hash >> 20) & 63));
    }

    void collect(quint32 hash, Candidates *out) const
    {
        const quint64 bits = filterBits(hash);
        if ((m_filter[filterWord(hash)] & bits) != bits)
            return;
        for (quint32 slot = hash & m_mask; m_slots[slot].group; slot = (slot + 1) & m_mask) {
            const Slot &s = m_slots[slot];
            if (s.hash == hash) {
                if (s.group & SingleValue) {
                    out->append(s.group & ~SingleValue);
                    return;
                }
                const Group &group = m_groups[s.group - 1];
                appendCandidates(out, m_values.data() + group.begin, int(group.count));
                return;
            }
        }
    }

    std::vector<Pending> m_pending;
    std::vector<Slot> m_slots;
    std::vector<Group> m_groups;
    std::vector<quint32> m_values;
    std::vector<quint64> m_filter;
    quint32 m_mask = 0;
    quint32 m_filterMask = 0;
    bool m_hasValues = false;
};

// Whether nearly every address holds the literal: a part of the scheme and
// its separator, or a text that many rules chose as their best.
bool isWeakLiteral(RuleText literal, int sharing)
{
    static const QLatin1String schemes[] = { QLatin1String("https://"), QLatin1String("http://"),
                                             QLatin1String("wss://"), QLatin1String("ws://") };
    const QString text = literal.toString();
    for (QLatin1String scheme : schemes) {
        if (QString(scheme).contains(text, Qt::CaseInsensitive))
            return true;
    }
    return sharing >= 64;
}

// The request rules of one kind (blocking rules or exceptions). Both kinds
// share one search tree, so that one pass over an address finds the
// candidates of both: a blocked request needs the exceptions' too.
struct RuleIndex::RuleSet
{
    // Marks the literal values of exceptions in the shared tree.
    static constexpr quint32 ExceptionTag = 0x40000000u;

    RuleSet(SearchTree *searchTree, quint32 literalTag)
        : tree(searchTree)
        , tag(literalTag)
    {
    }

    struct Entry
    {
        const Rule *rule;
        quint32 list;
    };

    // Rules waiting for the choice of their literal: their literals are
    // literals[first] to literals[first + count - 1].
    struct Keyed
    {
        quint32 entry;
        quint32 first;
        quint32 count;
    };

    // Plain-text blocking rules, and the literals of the entries of both
    // sets. Any exception that matches lets a request pass, whatever its
    // place in the address, so plain-text exceptions are entries found by
    // their text.
    SearchTree *tree;
    quint32 tag; // 0 for blocking rules, ExceptionTag for exceptions
    QHash<const Rule *, quint32> treeLists;
    std::vector<Entry> entries; // every other rule, in list order
    DomainTable domains; // domain rules by their domain
    DomainTable pageDomains; // rules without a literal, by the pages they are limited to
    std::vector<quint32> everywhere; // rules asked for every request
    std::vector<Keyed> keyed;
    // The literals of the keyed rules, in ASCII: views into the rules' texts,
    // or into ownLiterals for those taken from a regular expression.
    std::vector<RuleText> literals;
    std::deque<QString> ownLiterals;

    void add(const Rule *rule, quint32 list)
    {
        if (!tag && rule->type() == StringContainsMatchRule && tree->add(rule)) {
            treeLists.insert(rule, list);
            return;
        }

        const quint32 entry = quint32(entries.size());
        entries.push_back(Entry { rule, list });

        const size_t first = literals.size();
        switch (rule->type()) {
        case DomainMatchRule:
            domains.add(rule->matchText(), entry);
            return;
        case StringContainsMatchRule:
        case StringEndsMatchRule:
            appendAsciiRuns(rule->matchText(), &literals);
            break;
        case RegExpMatchRule:
            if (rule->m_isWildcard) {
                // The pieces between wildcards, each once; the text is ASCII.
                appendWildcardPieces(rule->matchText(), &literals);
                break;
            }
            {
                const QStringList pieces = rule->literalPieces();
                const QStringList texts =
                    pieces.isEmpty() ? regExpLiterals(rule->regExpPattern()) : pieces;
                for (const QString &text : texts) {
                    ownLiterals.push_back(text);
                    appendAsciiRuns(QStringView(ownLiterals.back()), &literals);
                }
            }
            break;
        default:
            break;
        }

        if (literals.size() > first) {
            keyed.push_back(Keyed { entry, quint32(first), quint32(literals.size() - first) });
            return;
        }
        if (rule->isDomainRestricted() && !rule->allowedDomains().isEmpty()) {
            for (const QString &domain : rule->allowedDomains())
                pageDomains.add(QStringView(domain), entry);
            return;
        }
        everywhere.push_back(entry);
    }

    void finish()
    {
        // Each rule is found by one of its literals: the one fewest other
        // rules share, since texts many rules need (a scheme, a common path
        // part) tend to occur in many addresses too; then the longest.
        // Literals are compared ignoring case, as addresses are searched.
        TextNumbers literalNumbers(keyed.size() * 2, TextNumbers::IgnoreCase);
        std::vector<int> sharing;
        std::vector<int> numbers(literals.size());
        for (size_t i = 0; i < literals.size(); ++i) {
            const size_t number = size_t(literalNumbers.insert(literals[i]));
            if (number == sharing.size())
                sharing.push_back(0);
            ++sharing[number];
            numbers[i] = int(number);
        }
        for (const Keyed &k : keyed) {
            quint32 best = k.first;
            for (quint32 i = k.first + 1; i < k.first + k.count; ++i) {
                const RuleText literal = literals[i];
                const bool shortLiteral = literal.size() < 4;
                const bool shortBest = literals[best].size() < 4;
                if (shortLiteral != shortBest) {
                    if (!shortLiteral)
                        best = i;
                    continue;
                }
                const int shared = sharing[size_t(numbers[i])];
                const int sharedBest = sharing[size_t(numbers[best])];
                if (shared < sharedBest || (shared == sharedBest && literal.size() > literals[best].size()))
                    best = i;
            }
            // A literal that nearly every address holds (the scheme, for
            // rules such as "|https://$script,domain=...") would make the
            // rule a candidate of every request. A rule limited to some
            // pages is then found by those pages instead, as the rules
            // without a literal are.
            const Rule *rule = entries[k.entry].rule;
            if (isWeakLiteral(literals[best], sharing[size_t(numbers[best])])
                && rule->isDomainRestricted() && !rule->allowedDomains().isEmpty()) {
                for (const QString &domain : rule->allowedDomains())
                    pageDomains.add(QStringView(domain), k.entry);
                continue;
            }
            tree->addLiteral(literals[best], k.entry | tag);
        }
        keyed.clear();
        keyed.shrink_to_fit();
        literals.clear();
        literals.shrink_to_fit();
        ownLiterals.clear();
        ownLiterals.shrink_to_fit();

        domains.finish();
        pageDomains.finish();
    }

    // The rules found by the request's host and page: its domain rules, the
    // rules limited to its page and those asked for every request. They do
    // not depend on the pass over the address, so they are looked up before
    // it, and the reads of the rules they lead to, which mostly miss the
    // processor's caches, overlap with the pass.
    void collectByDomain(
        const Request &request, const QString &domain, Candidates *candidates) const
    {
        domains.collectDomainsOf(domain, candidates);
        if (!pageDomains.isEmpty())
            pageDomains.collectDomainsOf(request.firstPartyHost(), candidates);
        appendCandidates(candidates, everywhere.data(), int(everywhere.size()));
        for (const quint32 c : qAsConst(*candidates))
            __builtin_prefetch(entries[c].rule);
    }

    // The first rule of the set that accepts the request, given the
    // candidates of collectByDomain() and the literal hits of the shared
    // tree's pass over the address; without hits (an address outside ASCII)
    // every rule is asked.
    const Rule *find(const Request &request, const QString &domain, const QString &urlText,
        const SearchTree::Hits *hits, Candidates &candidates, quint32 *list) const
    {
        if (!hits) {
            for (const Entry &entry : entries) {
                if (entry.rule->networkMatch(request, domain, urlText)) {
                    if (list)
                        *list = entry.list;
                    return entry.rule;
                }
            }
            return nullptr;
        }

        for (const quint32 value : *hits) {
            if ((value & ExceptionTag) == tag)
                candidates.append(value & ~ExceptionTag);
        }

        std::sort(candidates.begin(), candidates.end());
        const quint32 *end = std::unique(candidates.begin(), candidates.end());
        for (const quint32 *c = candidates.begin(); c != end; ++c) {
            const Entry &entry = entries[*c];
            if (entry.rule->networkMatch(request, domain, urlText)) {
                if (list)
                    *list = entry.list;
                return entry.rule;
            }
        }
        return nullptr;
    }
};

RuleIndex::RuleIndex()
    : m_tree(std::make_unique<SearchTree>())
    , m_blocking(std::make_unique<RuleSet>(m_tree.get(), 0))
    , m_exceptions(std::make_unique<RuleSet>(m_tree.get(), RuleSet::ExceptionTag))
    , m_domainCssByDomain(std::make_unique<DomainTable>())
{
    m_blocking->finish();
    m_exceptions->finish();
    m_tree->finish();
}

RuleIndex::RuleIndex(const QVector<List> &lists)
    : m_lists(lists)
    , m_tree(std::make_unique<SearchTree>())
    , m_blocking(std::make_unique<RuleSet>(m_tree.get(), 0))
    , m_exceptions(std::make_unique<RuleSet>(m_tree.get(), RuleSet::ExceptionTag))
    , m_domainCssByDomain(std::make_unique<DomainTable>())
{
    std::vector<const Rule *> hiding;
    std::vector<const Rule *> hidingExceptions;
    size_t total = 0;
    for (const List &list : m_lists)
        total += size_t(list.rules.size());
    // Unused room costs no memory until written.
    m_blocking->domains.reserve(total);
    hiding.reserve(total);

    for (int l = 0; l < m_lists.size(); ++l) {
        for (const std::shared_ptr<Rule> &r : m_lists.at(l).rules) {
            const Rule *rule = r.get();
            if (!rule || rule->isInternalDisabled())
                continue;
            if (rule->isCSSRule()) {
                if (!rule->isEnabled())
                    continue;
                (rule->isException() ? hidingExceptions : hiding).push_back(rule);
                ++m_ruleCount;
                continue;
            }
            ++m_ruleCount;
            if (rule->isDocument()) {
                m_documentExceptions.push_back(rule);
                continue;
            }
            // Such an exception takes no part in requests or element hiding.
            if (rule->isElementHide())
                continue;
            // Switched-off rules stay: they answer no, and only when asked.
            (rule->isException() ? m_exceptions : m_blocking)->add(rule, quint32(l));
        }
    }

    m_blocking->finish();
    m_exceptions->finish();
    m_tree->finish();
    buildCss(hiding, hidingExceptions);

#ifdef __GLIBC__
    // Building leaves megabytes of freed temporaries (the literal lists, the
    // trie's sorted texts, the selector groups) in holes between what stays,
    // which the allocator keeps resident until asked to give them back.
    malloc_trim(0);
#endif
}

RuleIndex::~RuleIndex() = default;

const Rule *RuleIndex::match(const Request &request, const QString &domain,
                             const QString &urlText, QString *listTitle) const
{
    return match(request, domain, urlText, isAscii(urlText), listTitle);
}

const Rule *RuleIndex::match(const Request &request, const QString &domain,
                             const QString &urlText, bool ascii, QString *listTitle) const
{
    // One pass over the address: the plain-text blocking rules decide first,
    // and the literal hits name the other rules of both sets worth asking.
    Candidates candidates;
    if (ascii)
        m_blocking->collectByDomain(request, domain, &candidates);
    SearchTree::Hits hits;
    SearchTree::Hits *literalHits = ascii ? &hits : nullptr;
    quint32 list = 0;
    const Rule *rule = m_tree->find(request, domain, urlText, literalHits);
    if (rule)
        list = m_blocking->treeLists.value(rule);
    else
        rule = m_blocking->find(request, domain, urlText, literalHits, candidates, &list);
    if (!rule)
        return nullptr;
    // Exceptions win whatever the order of the lists. Asking them only after
    // a blocking rule matched gives the same answer and spares most requests.
    candidates.clear();
    if (ascii)
        m_exceptions->collectByDomain(request, domain, &candidates);
    if (m_exceptions->find(request, domain, urlText, literalHits, candidates, nullptr))
        return nullptr;
    if (listTitle)
        *listTitle = m_lists.at(int(list)).title;
    return rule;
}

const Rule *RuleIndex::matchRequest(const Request &request, QString *listTitle) const
{
    const QUrl &url = request.url();
    if (!canRunOnScheme(lowered(url.scheme())))
        return nullptr;

    bool ascii = true;
    const QString urlText = request.urlText(&ascii);
    return match(request, request.host(), urlText, ascii, listTitle);
}

bool RuleIndex::canRunOnScheme(const QString &scheme)
{
    return scheme != QLatin1String("file") && scheme != QLatin1String("qrc")
        && scheme != QLatin1String("kelvra") && scheme != QLatin1String("data")
        && scheme != QLatin1String("adb");
}

bool RuleIndex::adBlockDisabledForUrl(const QUrl &url) const
{
    for (const Rule *rule : m_documentExceptions) {
        if (rule->urlMatch(url))
            return true;
    }
    return false;
}

QString RuleIndex::elementHidingRulesForDomain(const QString &host) const
{
    Candidates candidates;
    m_domainCssByDomain->collectDomainsOf(host, &candidates);
    appendCandidates(&candidates, m_domainCssEverywhere.data(), int(m_domainCssEverywhere.size()));
    std::sort(candidates.begin(), candidates.end());
    const quint32 *end = std::unique(candidates.begin(), candidates.end());

    QString css;
    for (const quint32 *c = candidates.begin(); c != end; ++c) {
        const Rule *rule = m_domainCss[*c];
        if (rule->matchDomain(host)) {
            appendText(&css, rule->CSSSelector());
            css += s_domainDeclaration;
        }
    }
    return css;
}

void RuleIndex::buildCss(const std::vector<const Rule *> &hiding,
                         const std::vector<const Rule *> &exceptions)
{
    // All hiding rules of a selector are kept: one rule limited to some
    // domains must not switch off another rule of the same selector.
    struct Entry
    {
        const Rule *rule;
        Rule *copy; // set once an exception made the index's own copy
        int next; // the next entry of the same selector, or -1
    };
    struct Group
    {
        int first;
        int last;
    };
    std::vector<Entry> entries;
    entries.reserve(hiding.size());
    std::vector<Group> groups;
    TextNumbers groupOf(hiding.size());
    for (const Rule *rule : hiding) {
        const int index = int(entries.size());
        entries.push_back(Entry { rule, nullptr, -1 });
        const size_t group = size_t(groupOf.insert(rule->CSSSelector()));
        if (group == groups.size()) {
            groups.push_back(Group { index, index });
        } else {
            entries[size_t(groups[group].last)].next = index;
            groups[group].last = index;
        }
    }

    // An exception turns each hiding rule of its selector into a copy that
    // is limited to other domains than the exception's; exceptions for one
    // selector add up.
    for (const Rule *exception : exceptions) {
        const int group = groupOf.find(exception->CSSSelector());
        if (group < 0)
            continue;
        for (int i = groups[size_t(group)].first; i >= 0; i = entries[size_t(i)].next) {
            Entry &entry = entries[size_t(i)];
            if (!entry.copy) {
                entry.copy = entry.rule->copy();
                m_createdRules.emplace_back(entry.copy);
                entry.rule = entry.copy;
            }
            entry.copy->m_options |= DomainRestrictedOption;
            entry.copy->ownDomains().blocked += exception->allowedDomains();
        }
    }

    std::vector<std::pair<int, const Rule *>> domainRules;
    int globalSize = 0;
    std::vector<RuleText> globalSelectors;
    for (const Group &group : groups) {
        bool everywhere = false;
        for (int i = group.first; i >= 0 && !everywhere; i = entries[size_t(i)].next)
            everywhere = !entries[size_t(i)].rule->isDomainRestricted();
        if (everywhere) {
            // A rule for every page makes the selector's other rules redundant.
            globalSelectors.push_back(entries[size_t(group.first)].rule->CSSSelector());
            globalSize += int(globalSelectors.back().size()) + s_globalDeclaration.size();
            continue;
        }
        for (int i = group.first; i >= 0; i = entries[size_t(i)].next)
            domainRules.emplace_back(i, entries[size_t(i)].rule);
    }

    m_globalCss.reserve(globalSize);
    for (const RuleText selector : globalSelectors) {
        appendText(&m_globalCss, selector);
        m_globalCss += s_globalDeclaration;
    }

    std::sort(domainRules.begin(), domainRules.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    m_domainCss.reserve(domainRules.size());
    for (const auto &[order, rule] : domainRules) {
        Q_UNUSED(order)
        const quint32 index = quint32(m_domainCss.size());
        m_domainCss.push_back(rule);
        if (!rule->allowedDomains().isEmpty()) {
            for (const QString &domain : rule->allowedDomains())
                m_domainCssByDomain->add(QStringView(domain), index);
        } else if (!rule->blockedDomains().isEmpty()) {
            m_domainCssEverywhere.push_back(index);
        }
        // With neither list the rule suits no host.
    }
    m_domainCssByDomain->finish();
}

} // namespace Kv::ADB
