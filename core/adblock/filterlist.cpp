// The part of the subscription that turns filter-list text into rules. It
// needs nothing of the browser around it, so it lives apart and can be driven
// on its own (the fuzz target links only this and the rule sources).
#include "adblock/rule.h"
#include "adblock/subscription.h"

#include <cstring>
#include <new>
#include <vector>

namespace Kv::ADB {

namespace {

// Filter lists are ASCII but for a few lines. For those the toolkit's Latin-1
// conversion is a widening copy, several times cheaper than its UTF-8 decoder.
bool isAscii(const char *bytes, int size)
{
    int i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        memcpy(&word, bytes + i, sizeof(word));
        if (word & Q_UINT64_C(0x8080808080808080))
            return false;
    }
    for (; i < size; ++i) {
        if (bytes[i] & 0x80)
            return false;
    }
    return true;
}

} // namespace

QVector<std::shared_ptr<Rule>> Subscription::createRules(const QByteArray &data, int position,
                                                         Subscription *owner,
                                                         const QSet<QString> &disabledFilters)
{
    const char *bytes = data.constData();
    const int size = data.size();
    // The line ends ahead of the rules, so that all rules of the list fit in
    // one allocation.
    std::vector<int> ends;
    for (int from = position; from < size;) {
        const char *end = static_cast<const char *>(memchr(bytes + from, '\n', size_t(size - from)));
        const int lineEnd = end ? int(end - bytes) : size;
        ends.push_back(lineEnd);
        from = lineEnd + 1;
    }

    // Each rule is made in its place of one block, its text kept in the
    // list's storage; each rule's pointer shares the block, which lives while
    // any of its rules is held.
    const size_t count = ends.size();
    if (count == 0)
        return {};
    Rule *first = static_cast<Rule *>(::operator new(sizeof(Rule) * count));
    const auto storage = std::make_shared<RuleStorage>();
    // The lines' texts take no more than the list itself.
    storage->reserve(size_t(size - position));
    for (size_t i = 0; i < count; ++i) {
        const int lineEnd = ends[i];
        int length = lineEnd - position;
        if (length > 0 && bytes[lineEnd - 1] == '\r')
            --length;
        const bool ascii = isAscii(bytes + position, length);
        const QString line = ascii ? QString::fromLatin1(bytes + position, length)
                                   : QString::fromUtf8(bytes + position, length);
        // An ASCII line is its own Latin-1 text.
        const char *stored = ascii ? storage->store(bytes + position, size_t(length)) : nullptr;
        position = lineEnd + 1;
        Rule *rule = new (first + i) Rule(line, stored, owner, storage.get());
        if (!disabledFilters.isEmpty() && disabledFilters.contains(line))
            rule->setEnabled(false);
    }
    storage->finish();
    // The texts and domains outlive the rules that point to them.
    const std::shared_ptr<Rule> block(first, [count, storage](Rule *rules) {
        for (size_t i = 0; i < count; ++i)
            rules[i].~Rule();
        ::operator delete(rules);
    });
    QVector<std::shared_ptr<Rule>> rules;
    rules.reserve(int(count));
    for (size_t i = 0; i < count; ++i)
        rules.append(std::shared_ptr<Rule>(block, first + i));
    return rules;
}

QVector<std::shared_ptr<Rule>> Subscription::readFilterList(const QByteArray &data,
                                                            Subscription *owner,
                                                            const QSet<QString> &disabledFilters)
{
    int position = 0;
    if (data.startsWith("[Adblock")) {
        position = data.indexOf('\n');
        position = position < 0 ? data.size() : position + 1;
    }
    return createRules(data, position, owner, disabledFilters);
}

} // namespace Kv::ADB
