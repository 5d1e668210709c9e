#include "adblock/rule.h"

#include "adblock/request.h"
#include "utils/regexp.h"

#include <QUrl>
#include <QVarLengthArray>
#include <QWebEngineUrlRequestInfo>

namespace Kv::ADB {

// The compiled form of a wildcard or regular-expression rule. Searches go
// through QRegularExpression::match(), which keeps no state in the object, so
// one rule can be asked on several threads at once.
//
// The literal pieces are kept as plain texts: a string matcher per piece
// would carry a 256-byte table, several megabytes over the usual lists, for
// texts that are searched in addresses of a hundred characters or so.
struct Rule::Expression
{
    Expression(const RegExp &expression, const QStringList &pieces)
        : regExp(expression)
        , literals(pieces)
    {
    }

    bool matches(const QString &text) const
    {
        // Compiling happens on first use; an expression that does not compile
        // never matches, and asking once keeps the toolkit's warning about
        // invalid expressions out of every later request.
        int state = validity.load(std::memory_order_relaxed);
        if (state == 0) {
            state = regExp.isValid() ? 1 : -1;
            validity.store(state, std::memory_order_relaxed);
        }
        return state > 0 && regExp.match(text).hasMatch();
    }

    RegExp regExp;
    QStringList literals;
    mutable std::atomic<int> validity { 0 };
};

namespace {

// The resource options in the order requests test them, with the engine's
// classification each one stands for.
struct ResourceOption
{
    RuleOption option;
    QWebEngineUrlRequestInfo::ResourceType type;
};

constexpr ResourceOption s_resourceOptions[] = {
    { ObjectOption, QWebEngineUrlRequestInfo::ResourceTypeObject },
    { SubdocumentOption, QWebEngineUrlRequestInfo::ResourceTypeSubFrame },
    { XMLHttpRequestOption, QWebEngineUrlRequestInfo::ResourceTypeXhr },
    { ImageOption, QWebEngineUrlRequestInfo::ResourceTypeImage },
    { ScriptOption, QWebEngineUrlRequestInfo::ResourceTypeScript },
    { StyleSheetOption, QWebEngineUrlRequestInfo::ResourceTypeStylesheet },
    { ObjectSubrequestOption, QWebEngineUrlRequestInfo::ResourceTypePluginResource },
};

constexpr int s_resourceMask = ObjectOption | SubdocumentOption | XMLHttpRequestOption
    | ImageOption | ScriptOption | StyleSheetOption | ObjectSubrequestOption;

// Option texts recognised by their ending, tried in this order.
const struct
{
    QLatin1String text;
    RuleOption option;
} s_endingOptions[] = {
    { QLatin1String("third-party"), ThirdPartyOption },
    { QLatin1String("object"), ObjectOption },
    { QLatin1String("subdocument"), SubdocumentOption },
    { QLatin1String("xmlhttprequest"), XMLHttpRequestOption },
    { QLatin1String("image"), ImageOption },
    { QLatin1String("script"), ScriptOption },
    { QLatin1String("stylesheet"), StyleSheetOption },
    { QLatin1String("object-subrequest"), ObjectSubrequestOption },
};

bool isBlank(QStringView text)
{
    for (const QChar c : text) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

// Parts of lines are short, and a plain loop finds a character in one before
// the toolkit's general substring search has set out. Whole lines go through
// QString::indexOf(QChar), which looks at several characters at a time.
int indexOfChar(QStringView text, char c, int from = 0)
{
    const QChar *data = text.data();
    const int size = int(text.size());
    for (int i = from; i < size; ++i) {
        if (data[i].unicode() == ushort(c))
            return i;
    }
    return -1;
}

bool startsWith2(QStringView text, char first, char second)
{
    return text.size() >= 2 && text.at(0).unicode() == ushort(first)
        && text.at(1).unicode() == ushort(second);
}

// Whether the line holds "##" or "#@#": one pass from "#" to "#", since most
// lines hold none.
bool isElementHidingLine(const QString &line)
{
    const int size = line.size();
    for (int i = line.indexOf(QLatin1Char('#')); i >= 0 && i + 1 < size;
         i = line.indexOf(QLatin1Char('#'), i + 1)) {
        const QChar next = line.at(i + 1);
        if (next == QLatin1Char('#'))
            return true;
        if (next == QLatin1Char('@') && i + 2 < size && line.at(i + 2) == QLatin1Char('#'))
            return true;
    }
    return false;
}

ushort asciiLower(ushort c)
{
    return c >= 'A' && c <= 'Z' ? ushort(c + ('a' - 'A')) : c;
}

// QString::contains(), with a quick road for ignoring case in ASCII texts,
// where the toolkit's own search is several times slower than the
// case-sensitive one. Outside ASCII, case folding may turn other
// characters into ASCII ones, so such texts take the toolkit's road.
bool containsText(const QString &text, const QString &literal, Qt::CaseSensitivity cs)
{
    if (cs == Qt::CaseSensitive || literal.isEmpty())
        return text.contains(literal, cs);
    const QChar *t = text.constData();
    const QChar *l = literal.constData();
    const int n = text.size();
    const int m = literal.size();
    for (int k = 0; k < m; ++k) {
        if (l[k].unicode() >= 128)
            return text.contains(literal, cs);
    }
    const ushort first = asciiLower(l[0].unicode());
    for (int i = 0; i < n; ++i) {
        const ushort c = t[i].unicode();
        if (c >= 128)
            return text.contains(literal, cs);
        if (asciiLower(c) != first || i + m > n)
            continue;
        int k = 1;
        while (k < m && t[i + k].unicode() < 128
               && asciiLower(t[i + k].unicode()) == asciiLower(l[k].unicode())) {
            ++k;
        }
        if (k == m)
            return true;
    }
    return false;
}

bool isAsciiLetterOrDigit(ushort c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The characters a "^" in a filter does not stand for: what \w, \d, "-",
// "." and "%" match in the expression the filter means, for ASCII text.
bool isAddressCharacter(ushort c)
{
    return isAsciiLetterOrDigit(c) || c == '_' || c == '-' || c == '.' || c == '%';
}

bool isAsciiWithoutLineBreaks(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 128 || c == QLatin1Char('\n'))
            return false;
    }
    return true;
}

// Matches a wildcard filter ("*", "^", a leading "|" or "||", a trailing "|")
// against an ASCII text without line breaks, with exactly the result of the
// expression createRegExpFromFilter() makes of it, but with no expression to
// compile or keep: the first request a rule sees costs no more than later
// ones, and a rule carries nothing but its filter text.
//
// Each piece of the filter between stars matches at a given place in one way
// only ("^" takes one separator character, or nothing at the end), so the
// usual wildcard walk that retries from the last star is complete.
template<typename Filter>
bool matchesWildcard(Filter filter, const QString &text, Qt::CaseSensitivity cs)
{
    const qsizetype n = text.size();
    const QChar *t = text.constData();
    qsizetype begin = 0;
    qsizetype end = filter.size();
    bool anchored = false;
    bool hostAnchored = false;
    if (end > 1 && filter.at(0) == QLatin1Char('|') && filter.at(1) == QLatin1Char('|')) {
        hostAnchored = true;
        begin = 2;
    } else if (end > 0 && filter.at(0) == QLatin1Char('|')) {
        anchored = true;
        begin = 1;
    }
    bool endAnchored = false;
    if (end - 1 >= begin && filter.at(end - 1) == QLatin1Char('|')) {
        endAnchored = true;
        --end;
    }
    const bool ignoreCase = cs == Qt::CaseInsensitive;

    const auto matchFrom = [&](qsizetype start, bool search) {
        qsizetype pi = begin;
        qsizetype ti = start;
        qsizetype starP = search ? begin : -1;
        qsizetype starT = start;
        for (;;) {
            bool ok = false;
            if (pi == end) {
                if (!endAnchored || ti == n)
                    return true;
            } else {
                const ushort c = ushort(filter.at(pi).unicode());
                if (c == '*') {
                    starP = ++pi;
                    starT = ti;
                    continue;
                }
                if (c == '^') {
                    // A separator, or the end of the text.
                    ok = ti == n || !isAddressCharacter(t[ti].unicode());
                    if (ok) {
                        ++pi;
                        if (ti < n)
                            ++ti;
                        continue;
                    }
                } else if (ti < n) {
                    const ushort x = t[ti].unicode();
                    ok = x == c || (ignoreCase && asciiLower(x) == asciiLower(c));
                    if (ok) {
                        ++pi;
                        ++ti;
                        continue;
                    }
                }
            }
            // Let the last star take one more character.
            if (starP < 0 || starT >= n)
                return false;
            pi = starP;
            ti = ++starT;
        }
    };

    if (anchored)
        return matchFrom(0, false);
    if (!hostAnchored)
        return matchFrom(0, true);

    // "||": a scheme of word characters and "-", ":", every slash after it,
    // then the host or any part of it that follows one of its dots.
    qsizetype k = 0;
    while (k < n && (isAddressCharacter(t[k].unicode()) && t[k] != QLatin1Char('.')
                        && t[k] != QLatin1Char('%')))
        ++k;
    if (k == 0 || k >= n || t[k] != QLatin1Char(':'))
        return false;
    ++k;
    if (k >= n || t[k] != QLatin1Char('/'))
        return false;
    while (k < n && t[k] == QLatin1Char('/'))
        ++k;
    if (matchFrom(k, false))
        return true;
    for (qsizetype j = k + 1; j < n && t[j] != QLatin1Char('/'); ++j) {
        if (t[j] == QLatin1Char('.') && matchFrom(j + 1, false))
            return true;
    }
    return false;
}

// Characters a wildcard pattern copies into its expression as they are.
bool isPlainPatternCharacter(uint c)
{
    if (c < 128)
        return isAsciiLetterOrDigit(ushort(c)) || c == '-';
    return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}

// A selector from a filter list becomes one style rule of a sheet that every
// page gets. It must not be able to reach beyond its own rule: no braces, no
// comment, no statement end, no at-rule, and every string, bracket and escape
// closed, so that a broken or hostile selector invalidates only itself.
bool isSelfContainedSelector(QStringView selector)
{
    const int size = selector.size();
    int first = 0;
    while (first < size && selector.at(first).isSpace())
        ++first;
    if (first < size && selector.at(first) == QLatin1Char('@'))
        return false;

    QVarLengthArray<ushort, 16> brackets;
    ushort quote = 0;
    for (int i = first; i < size; ++i) {
        const ushort c = selector.at(i).unicode();
        if (c == '\\') {
            if (++i >= size)
                return false;
            continue;
        }
        if (quote) {
            if (c == quote)
                quote = 0;
            continue;
        }
        switch (c) {
        case '"':
        case '\'':
            quote = c;
            break;
        case '{':
        case '}':
        case ';':
            return false;
        case '/':
            if (i + 1 < size && selector.at(i + 1) == QLatin1Char('*'))
                return false;
            break;
        case '(':
        case '[':
            brackets.append(c);
            break;
        case ')':
        case ']':
            if (brackets.isEmpty() || brackets.last() != (c == ')' ? '(' : '['))
                return false;
            brackets.removeLast();
            break;
        default:
            break;
        }
    }
    return quote == 0 && brackets.isEmpty();
}

} // namespace

// Lists hold over a hundred thousand rules; see the field order.
static_assert(sizeof(void *) != 8 || sizeof(Rule) <= 56, "a rule should fit in 56 bytes");

namespace {

// Texts of a list go into blocks of this size; a longer one gets its own.
constexpr size_t s_blockSize = 64 * 1024;

const QStringList s_noDomains;

bool isLatin1(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0xff)
            return false;
    }
    return true;
}

void appendDomains(QStringView domains, QChar separator, RuleDomains *out)
{
    int start = 0;
    while (start <= domains.size()) {
        int end = indexOfChar(domains, char(separator.unicode()), start);
        if (end < 0)
            end = int(domains.size());
        const QStringView entry = domains.mid(start, end - start);
        start = end + 1;
        if (entry.isEmpty())
            continue;
        if (entry.startsWith(QLatin1Char('~')))
            out->blocked.append(entry.mid(1).toString());
        else
            out->allowed.append(entry.toString());
    }
}

} // namespace

RuleStorage::RuleStorage() = default;
RuleStorage::~RuleStorage() = default;

void RuleStorage::reserve(size_t size)
{
    if (size <= m_capacity - m_used)
        return;
    m_blocks.emplace_back(new char[size]);
    m_used = 0;
    m_capacity = size;
}

const char *RuleStorage::store(QStringView latin1Text)
{
    char *target = room(size_t(latin1Text.size()));
    const QChar *source = latin1Text.data();
    for (qsizetype i = 0; i < latin1Text.size(); ++i)
        target[i] = char(source[i].unicode());
    return target;
}

const char *RuleStorage::store(const char *latin1Text, size_t size)
{
    char *target = room(size);
    if (size)
        memcpy(target, latin1Text, size);
    return target;
}

char *RuleStorage::room(size_t size)
{
    if (size == 0)
        return nullptr;
    if (m_used + size > m_capacity) {
        if (size > s_blockSize / 4) {
            // A long text gets a block of its own; the current block stays
            // the last one, to be filled further.
            m_blocks.emplace_back(new char[size]);
            if (m_blocks.size() > 1)
                std::swap(m_blocks.back(), m_blocks[m_blocks.size() - 2]);
            return m_blocks.size() > 1 ? m_blocks[m_blocks.size() - 2].get() : m_blocks.back().get();
        }
        m_blocks.emplace_back(new char[s_blockSize]);
        m_used = 0;
        m_capacity = s_blockSize;
    }
    char *target = m_blocks.back().get() + m_used;
    m_used += size;
    return target;
}

const RuleDomains *RuleStorage::domains(QLatin1String key, char separator)
{
    auto &table = m_domainsByText[separator == ',' ? 0 : 1];
    const auto found = table.constFind(key);
    if (found != table.constEnd())
        return found.value();
    auto domains = std::make_unique<RuleDomains>();
    appendDomains(QString(key), QLatin1Char(separator), domains.get());
    const RuleDomains *result = domains.get();
    m_domains.push_back(std::move(domains));
    table.insert(key, result);
    return result;
}

void RuleStorage::finish()
{
    for (auto &table : m_domainsByText)
        table = QHash<QLatin1String, const RuleDomains *>();
    m_domains.shrink_to_fit();
}

Rule::Rule(const QString &filter, Subscription *subscription)
    : Rule(filter, subscription, nullptr)
{
}

Rule::Rule(const QString &filter, Subscription *subscription, RuleStorage *storage)
    : Rule(filter, nullptr, subscription, storage)
{
}

Rule::Rule(const QString &filter, const char *storedText, Subscription *subscription,
           RuleStorage *storage)
    : m_subscription(subscription)
    , m_isException(false)
    , m_isInternalDisabled(false)
    , m_isWildcard(false)
    , m_wideText(false)
    , m_ownsText(false)
    , m_ownsDomains(false)
{
    setText(filter, storage, storedText);
    parseFilter(filter, storage);
}

Rule::~Rule()
{
    releaseText();
    releaseDomains();
}

void Rule::setText(const QString &filter, RuleStorage *storage, const char *storedText)
{
    releaseText();
    m_textSize = quint32(filter.size());
    if (filter.isEmpty())
        return;
    if (storedText && storage) {
        m_text = storedText;
        return;
    }
    if (!isLatin1(filter)) {
        auto *text = new QChar[size_t(filter.size())];
        std::copy(filter.constBegin(), filter.constEnd(), text);
        m_text = text;
        m_wideText = true;
        m_ownsText = true;
        return;
    }
    if (storage) {
        m_text = storage->store(filter);
        return;
    }
    auto *text = new char[size_t(filter.size())];
    for (int i = 0; i < filter.size(); ++i)
        text[i] = char(filter.at(i).unicode());
    m_text = text;
    m_ownsText = true;
}

void Rule::releaseText()
{
    if (m_ownsText) {
        if (m_wideText)
            delete[] static_cast<const QChar *>(m_text);
        else
            delete[] static_cast<const char *>(m_text);
    }
    m_text = nullptr;
    m_textSize = 0;
    m_wideText = false;
    m_ownsText = false;
}

void Rule::releaseDomains()
{
    if (m_ownsDomains)
        delete m_domains;
    m_domains = nullptr;
    m_ownsDomains = false;
}

RuleDomains &Rule::ownDomains()
{
    if (!m_ownsDomains) {
        m_domains = m_domains ? new RuleDomains(*m_domains) : new RuleDomains();
        m_ownsDomains = true;
    }
    return *const_cast<RuleDomains *>(m_domains);
}

Rule *Rule::copy() const
{
    auto *rule = new Rule();
    rule->m_subscription = m_subscription;
    if (m_regExp)
        rule->m_regExp = std::make_unique<Expression>(m_regExp->regExp, m_regExp->literals);
    rule->m_type = m_type;
    rule->m_options = m_options;
    rule->m_negatedOptions = m_negatedOptions;
    rule->setText(filter(), nullptr);
    rule->m_matchStart = m_matchStart;
    rule->m_matchLength = m_matchLength;
    rule->m_caseSensitivity = m_caseSensitivity;
    if (m_domains) {
        rule->m_domains = new RuleDomains(*m_domains);
        rule->m_ownsDomains = true;
    }
    rule->setEnabled(isEnabled());
    rule->m_isException = m_isException;
    rule->m_isInternalDisabled = m_isInternalDisabled;
    rule->m_isWildcard = m_isWildcard;
    return rule;
}

void Rule::setFilter(const QString &filter)
{
    setText(filter, nullptr);
    parseFilter(filter, nullptr);
}

QString Rule::filter() const
{
    return filterText().toString();
}

RuleText Rule::filterText() const
{
    if (m_wideText)
        return RuleText(QStringView(static_cast<const QChar *>(m_text), qsizetype(m_textSize)));
    return RuleText(QLatin1String(static_cast<const char *>(m_text), int(m_textSize)));
}

RuleText Rule::CSSSelector() const
{
    return m_type == CssRule ? matchText() : RuleText();
}

const QStringList &Rule::allowedDomains() const
{
    return m_domains ? m_domains->allowed : s_noDomains;
}

const QStringList &Rule::blockedDomains() const
{
    return m_domains ? m_domains->blocked : s_noDomains;
}

QString Rule::regExpPattern() const
{
    if (m_isWildcard)
        return createRegExpFromFilter(matchText().toString());
    return m_regExp ? m_regExp->regExp.pattern() : QString();
}

QStringList Rule::literalPieces() const
{
    if (m_isWildcard)
        return parseRegExpFilter(matchText().toString());
    return m_regExp ? m_regExp->literals : QStringList();
}

bool Rule::networkMatch(const QWebEngineUrlRequestInfo &request, const QString &domain,
                        const QString &encodedUrl) const
{
    return networkMatch(Request(request), domain, encodedUrl);
}

bool Rule::networkMatch(const Request &request, const QString &domain,
                        const QString &encodedUrl) const
{
    if (m_type == CssRule || !isEnabled() || m_isInternalDisabled)
        return false;
    // All tests must pass, so the cheap type test goes first.
    if (!matchResourceType(request))
        return false;
    if (!stringMatch(domain, encodedUrl))
        return false;
    if (hasOption(DomainRestrictedOption) && !matchDomain(request.firstPartyHost()))
        return false;
    if (hasOption(ThirdPartyOption) && !matchThirdParty(request))
        return false;
    return true;
}

bool Rule::matchResourceType(const Request &request) const
{
    if (!(m_options & s_resourceMask))
        return true;
    const auto type = request.resourceType();
    for (const ResourceOption &entry : s_resourceOptions) {
        if (!(m_options & entry.option))
            continue;
        const bool sameType = type == entry.type;
        if ((m_negatedOptions & entry.option) ? sameType : !sameType)
            return false;
    }
    return true;
}

bool Rule::urlMatch(const QUrl &url) const
{
    if (!hasOption(DocumentOption) && !hasOption(ElementHideOption))
        return false;
    // A document exception the user switched off no longer applies.
    if (!isEnabled())
        return false;
    return stringMatch(url.host(QUrl::FullyDecoded), url.toString(QUrl::FullyEncoded));
}

bool Rule::matchDomain(const QString &host) const
{
    if (!isEnabled())
        return false;
    if (!hasOption(DomainRestrictedOption))
        return true;

    const QStringList &allowed = allowedDomains();
    const QStringList &blocked = blockedDomains();
    if (blocked.isEmpty()) {
        for (const QString &domain : allowed) {
            if (isMatchingDomain(host, domain))
                return true;
        }
        return false;
    }

    for (const QString &domain : blocked) {
        if (isMatchingDomain(host, domain))
            return false;
    }
    if (allowed.isEmpty())
        return true;
    for (const QString &domain : allowed) {
        if (isMatchingDomain(host, domain))
            return true;
    }
    return false;
}

bool Rule::stringMatch(const QString &domain, const QString &encodedUrl) const
{
    switch (type()) {
    case DomainMatchRule:
        return isMatchingDomain(QStringView(domain), matchText());
    case RegExpMatchRule:
        if (m_isWildcard) {
            if (isAsciiWithoutLineBreaks(encodedUrl)) {
                return matchText().visit([&](auto text) {
                    return matchesWildcard(text, encodedUrl, caseSensitivity());
                });
            }
            // Other texts, which encoded addresses never are, meet the
            // expression the filter stands for.
            return RegExp(regExpPattern(), caseSensitivity()).match(encodedUrl).hasMatch();
        }
        return m_regExp && isMatchingRegExpString(encodedUrl) && m_regExp->matches(encodedUrl);
    case StringEndsMatchRule:
        return matchText().visit([&](auto text) { return encodedUrl.endsWith(text, caseSensitivity()); });
    case StringContainsMatchRule:
        return matchText().visit([&](auto text) { return encodedUrl.contains(text, caseSensitivity()); });
    case CssRule:
    case Invalid:
        break;
    }
    return false;
}

bool Rule::matchThirdParty(const QWebEngineUrlRequestInfo &request) const
{
    return matchThirdParty(Request(request));
}

bool Rule::matchThirdParty(const Request &request) const
{
    const bool thirdParty = request.isThirdParty();
    return (m_negatedOptions & ThirdPartyOption) ? !thirdParty : thirdParty;
}

RuleText Rule::matchText() const
{
    return filterText().mid(m_matchStart, m_matchLength);
}

bool Rule::isMatchingDomain(const QString &host, const QString &domain) const
{
    return isMatchingDomain(QStringView(host), QStringView(domain));
}

bool Rule::isMatchingDomain(QStringView host, QStringView domain) const
{
    if (host.size() == domain.size())
        return host == domain;
    if (host.size() < domain.size() || !host.endsWith(domain))
        return false;
    return host.at(host.size() - domain.size() - 1) == QLatin1Char('.');
}

bool Rule::isMatchingDomain(QStringView host, RuleText domain) const
{
    if (!domain.isLatin1())
        return isMatchingDomain(host, domain.utf16());
    const QLatin1String text = domain.latin1();
    if (host.size() < text.size())
        return false;
    const qsizetype offset = host.size() - text.size();
    if (QtPrivate::compareStrings(host.mid(offset), text) != 0)
        return false;
    return offset == 0 || host.at(offset - 1) == QLatin1Char('.');
}

bool Rule::isMatchingRegExpString(const QString &text) const
{
    if (m_isWildcard) {
        for (const QString &literal : literalPieces()) {
            if (!containsText(text, literal, caseSensitivity()))
                return false;
        }
        return true;
    }
    if (!m_regExp)
        return true;
    for (const QString &literal : qAsConst(m_regExp->literals)) {
        if (!containsText(text, literal, caseSensitivity()))
            return false;
    }
    return true;
}

void Rule::parseFilter(const QString &filter, RuleStorage *storage)
{
    m_regExp.reset();
    m_isWildcard = false;
    m_type = StringContainsMatchRule;
    m_options = 0;
    m_negatedOptions = 0;
    m_matchStart = 0;
    m_matchLength = 0;
    m_caseSensitivity = Qt::CaseInsensitive;
    releaseDomains();
    m_isException = false;
    m_isInternalDisabled = false;

    // Empty lines and comments.
    if (isBlank(filter) || filter.at(0) == QLatin1Char('!')) {
        setEnabled(false);
        m_isInternalDisabled = true;
        m_type = Invalid;
        return;
    }

    // The line is read through views; only what the rule keeps is copied.
    QStringView parsedLine(filter);
    // Makes a part of the line the match text.
    const auto setMatchText = [&](QStringView part) {
        m_matchStart = quint32(part.data() - filter.constData());
        m_matchLength = quint32(part.size());
    };

    // Element hiding: no exception prefix and no options.
    if (isElementHidingLine(filter)) {
        m_type = CssRule;
        const int pos = filter.indexOf(QLatin1Char('#'));
        if (!startsWith2(parsedLine, '#', '#'))
            parseDomains(parsedLine.left(pos), QLatin1Char(','), storage, 0);
        m_isException = filter.at(pos + 1) == QLatin1Char('@');
        const QStringView selector = parsedLine.mid(m_isException ? pos + 3 : pos + 2);
        setMatchText(selector);
        if (!isSelfContainedSelector(selector)) {
            m_type = Invalid;
            m_isInternalDisabled = true;
        }
        return;
    }

    if (startsWith2(parsedLine, '@', '@')) {
        m_isException = true;
        parsedLine = parsedLine.mid(2);
    }

    // "@@" holds no "$", so the line's first is the text's.
    const int dollar = filter.indexOf(QLatin1Char('$'));
    const int optionsIndex = dollar < 0 ? -1 : dollar - int(filter.size() - parsedLine.size());
    if (optionsIndex >= 0) {
        const QStringView options = parsedLine.mid(optionsIndex + 1);
        bool unrecognised = false;
        int start = 0;
        while (start <= options.size()) {
            int end = indexOfChar(options, ',', start);
            if (end < 0)
                end = int(options.size());
            const QStringView option = options.mid(start, end - start);
            start = end + 1;
            if (option.isEmpty())
                continue;
            // Only the first "$" starts the options; a part holding another
            // one is no option ("a$b$image").
            if (indexOfChar(option, '$') >= 0) {
                unrecognised = true;
                continue;
            }
            if (option.startsWith(QLatin1String("domain="))) {
                const QStringView domains = option.mid(7);
                parseDomains(domains, QLatin1Char('|'), storage, domains.data() - filter.constData());
                continue;
            }
            if (option == QLatin1String("match-case")) {
                m_caseSensitivity = Qt::CaseSensitive;
                continue;
            }
            bool known = false;
            for (const auto &ending : s_endingOptions) {
                if (option.endsWith(ending.text)) {
                    m_options |= ending.option;
                    if (option.startsWith(QLatin1Char('~')))
                        m_negatedOptions |= ending.option;
                    known = true;
                    break;
                }
            }
            if (known)
                continue;
            if (option == QLatin1String("document") && m_isException)
                m_options |= DocumentOption;
            else if (option == QLatin1String("elemhide") && m_isException)
                m_options |= ElementHideOption;
            else if (option != QLatin1String("collapse"))
                unrecognised = true;
        }
        if (unrecognised) {
            m_isInternalDisabled = true;
            m_type = Invalid;
            return;
        }
        parsedLine = parsedLine.left(optionsIndex);
    }

    // A regular expression written between slashes.
    if (parsedLine.startsWith(QLatin1Char('/')) && parsedLine.endsWith(QLatin1Char('/'))) {
        const QString pattern = parsedLine.size() > 1 ? parsedLine.mid(1, parsedLine.size() - 2).toString()
                                                      : QString();
        m_type = RegExpMatchRule;
        m_regExp = std::make_unique<Expression>(RegExp(pattern, caseSensitivity()),
                                                QStringList());
        return;
    }

    if (parsedLine.startsWith(QLatin1Char('*')))
        parsedLine = parsedLine.mid(1);
    if (parsedLine.endsWith(QLatin1Char('*')))
        parsedLine.chop(1);

    if (filterIsOnlyDomain(parsedLine)) {
        m_type = DomainMatchRule;
        setMatchText(parsedLine.mid(2, parsedLine.size() - 3));
        return;
    }

    if (filterIsOnlyEndsMatch(parsedLine)) {
        m_type = StringEndsMatchRule;
        setMatchText(parsedLine.left(parsedLine.size() - 1));
        return;
    }

    bool wildcard = false;
    for (const QChar c : parsedLine) {
        if (c == QLatin1Char('*') || c == QLatin1Char('^') || c == QLatin1Char('|')) {
            wildcard = true;
            break;
        }
    }
    if (!wildcard) {
        m_type = StringContainsMatchRule;
        setMatchText(parsedLine);
        return;
    }

    m_type = RegExpMatchRule;
    bool ascii = true;
    for (const QChar c : parsedLine)
        ascii = ascii && c.unicode() < 128;
    if (ascii) {
        // Matched straight from the filter text (see matchesWildcard()).
        m_isWildcard = true;
        setMatchText(parsedLine);
        return;
    }
    // Case folding outside ASCII is left to the expression.
    m_regExp = std::make_unique<Expression>(
        RegExp(createRegExpFromFilter(parsedLine), caseSensitivity()),
        parseRegExpFilter(parsedLine));
}

void Rule::parseDomains(QStringView domains, const QChar &separator, RuleStorage *storage,
                        qsizetype offset)
{
    // A rule keeps its own domains only when its text is kept apart: the
    // storage's shared lists are found by the text they were made from.
    if (storage && !m_ownsText && m_text) {
        releaseDomains();
        const QLatin1String key(static_cast<const char *>(m_text) + offset, int(domains.size()));
        m_domains = storage->domains(key, char(separator.unicode()));
    } else {
        appendDomains(domains, separator, &ownDomains());
        if (m_domains->allowed.isEmpty() && m_domains->blocked.isEmpty())
            releaseDomains();
    }
    if (!allowedDomains().isEmpty() || !blockedDomains().isEmpty())
        m_options |= DomainRestrictedOption;
}

bool Rule::filterIsOnlyDomain(QStringView filter) const
{
    if (!filter.endsWith(QLatin1Char('^')) || !startsWith2(filter, '|', '|'))
        return false;
    // "&", "*", "/", ":", "=" and "?", all below 64.
    constexpr quint64 stops = (quint64(1) << '&') | (quint64(1) << '*') | (quint64(1) << '/')
        | (quint64(1) << ':') | (quint64(1) << '=') | (quint64(1) << '?');
    for (const QChar c : filter) {
        if (c.unicode() < 64 && (stops >> c.unicode()) & 1)
            return false;
    }
    return true;
}

bool Rule::filterIsOnlyEndsMatch(QStringView filter) const
{
    for (int i = 0; i < filter.size(); ++i) {
        switch (filter.at(i).unicode()) {
        case '*':
        case '^':
            return false;
        case '|':
            return i == filter.size() - 1;
        default:
            break;
        }
    }
    return false;
}

QString Rule::createRegExpFromFilter(QStringView filter) const
{
    QString parsed;
    parsed.reserve(filter.size() * 2);

    const int size = filter.size();
    bool afterWildcard = false;
    for (int i = 0; i < size; ++i) {
        const QChar c = filter.at(i);
        const bool wildcard = c == QLatin1Char('*');
        switch (c.unicode()) {
        case '^':
            parsed += QLatin1String("(?:[^\\w\\d\\-.%]|$)");
            break;
        case '*':
            if (!afterWildcard)
                parsed += QLatin1String(".*");
            break;
        case '|':
            if (i == 0) {
                if (size > 1 && filter.at(1) == QLatin1Char('|')) {
                    parsed += QLatin1String("^[\\w\\-]+:\\/+(?!\\/)(?:[^\\/]+\\.)?");
                    ++i;
                } else {
                    parsed += QLatin1Char('^');
                }
                break;
            }
            if (i == size - 1) {
                parsed += QLatin1Char('$');
                break;
            }
            parsed += QLatin1String("\\|");
            break;
        default:
            // A character outside the basic plane stays one character: its
            // two halves are escaped together.
            if (c.isHighSurrogate() && i + 1 < size && filter.at(i + 1).isLowSurrogate()) {
                const QChar low = filter.at(i + 1);
                if (!isPlainPatternCharacter(QChar::surrogateToUcs4(c, low)))
                    parsed += QLatin1Char('\\');
                parsed += c;
                parsed += low;
                ++i;
                break;
            }
            if (!isPlainPatternCharacter(c.unicode()))
                parsed += QLatin1Char('\\');
            parsed += c;
            break;
        }
        afterWildcard = wildcard;
    }
    return parsed;
}

QStringList Rule::parseRegExpFilter(QStringView filter) const
{
    QStringList pieces;
    int start = 0;
    const int size = filter.size();
    for (int i = 0; i <= size; ++i) {
        if (i < size) {
            const QChar c = filter.at(i);
            if (c != QLatin1Char('*') && c != QLatin1Char('^') && c != QLatin1Char('|'))
                continue;
        }
        if (i - start >= 2) {
            const QString piece = filter.mid(start, i - start).toString();
            if (!pieces.contains(piece))
                pieces.append(piece);
        }
        start = i + 1;
    }
    return pieces;
}

} // namespace Kv::ADB
