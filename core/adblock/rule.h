#pragma once

#include "kelvracore_export.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

class QUrl;
class QWebEngineUrlRequestInfo;

namespace Kv::ADB {

class Request;
class Subscription;

enum RuleType {
    CssRule = 0,
    DomainMatchRule = 1,
    RegExpMatchRule = 2,
    StringEndsMatchRule = 3,
    StringContainsMatchRule = 4,
    Invalid = 5,
};

enum RuleOption {
    DomainRestrictedOption = 1,
    ThirdPartyOption = 2,
    ObjectOption = 4,
    SubdocumentOption = 8,
    XMLHttpRequestOption = 16,
    ImageOption = 32,
    ScriptOption = 64,
    StyleSheetOption = 128,
    ObjectSubrequestOption = 256,
    DocumentOption = 4096,
    ElementHideOption = 8192,
};

// A piece of a rule's text. Filter lists are ASCII but for a handful of
// lines, so rules keep their text in Latin-1, one byte a character; a filter
// with other characters keeps it in UTF-16. Either way, a position in the
// text is a position in the filter line.
class RuleText
{
public:
    constexpr RuleText() = default;
    RuleText(QLatin1String text)
        : m_data(text.data())
        , m_size(quint32(text.size()))
    {
    }
    RuleText(QStringView text)
        : m_data(text.data())
        , m_size(quint32(text.size()))
        , m_wide(true)
    {
    }

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    bool isLatin1() const { return !m_wide; }
    QLatin1String latin1() const { return QLatin1String(static_cast<const char *>(m_data), int(m_size)); }
    QStringView utf16() const { return QStringView(static_cast<const QChar *>(m_data), qsizetype(m_size)); }
    ushort at(qsizetype i) const
    {
        return m_wide ? static_cast<const QChar *>(m_data)[i].unicode()
                      : ushort(static_cast<const uchar *>(m_data)[i]);
    }
    RuleText mid(qsizetype position, qsizetype length) const
    {
        return m_wide ? RuleText(utf16().mid(position, length)) : RuleText(latin1().mid(int(position), int(length)));
    }
    QString toString() const { return m_wide ? utf16().toString() : QString(latin1()); }

    // Calls f with the text as a QLatin1String or a QStringView.
    template<typename F>
    decltype(auto) visit(F &&f) const
    {
        return m_wide ? f(utf16()) : f(latin1());
    }

    friend bool operator==(RuleText a, RuleText b)
    {
        if (a.m_size != b.m_size)
            return false;
        if (a.m_size == 0)
            return true;
        if (!a.m_wide && !b.m_wide)
            return memcmp(a.m_data, b.m_data, a.m_size) == 0;
        for (quint32 i = 0; i < a.m_size; ++i) {
            if (a.at(i) != b.at(i))
                return false;
        }
        return true;
    }
    friend bool operator!=(RuleText a, RuleText b) { return !(a == b); }

private:
    const void *m_data = nullptr;
    quint32 m_size = 0;
    bool m_wide = false;
};

// The page domains a rule is limited to ("~" ones blocked).
struct RuleDomains
{
    QStringList allowed;
    QStringList blocked;
};

// Keeps the texts of rules made together (a filter list) in large blocks, so
// that a text costs no allocation of its own, and lets rules with the same
// domain list share one. It must outlive the rules made with it.
class KELVRA_CORE_EXPORT RuleStorage
{
public:
    RuleStorage();
    ~RuleStorage();

    RuleStorage(const RuleStorage &) = delete;
    RuleStorage &operator=(const RuleStorage &) = delete;

    // Room for texts of this many characters in all, in one block.
    void reserve(size_t size);
    // A copy of a Latin-1 text that lives as long as the storage.
    const char *store(QStringView latin1Text);
    const char *store(const char *latin1Text, size_t size);
    // The domains of a rule, parsed from "a.example|~b.example" (separator
    // "|") or "a.example,~b.example" (separator ","), shared by every rule
    // with the same text. The key must live as long as the storage.
    const RuleDomains *domains(QLatin1String key, char separator);
    // Lets go of what only making rules needs.
    void finish();

private:
    char *room(size_t size);

    std::vector<std::unique_ptr<char[]>> m_blocks;
    size_t m_used = 0;
    size_t m_capacity = 0;
    std::vector<std::unique_ptr<RuleDomains>> m_domains;
    QHash<QLatin1String, const RuleDomains *> m_domainsByText[2];
};

// One line of a filter list, parsed once at construction into a typed test:
// a request rule (plain text, address ending, domain or regular expression),
// an exception to such rules, or an element-hiding rule carrying a CSS
// selector.
//
// Lists own their rules. Once a rule is in a list it is only read, possibly
// on several threads at once; the one thing that changes afterwards is the
// user's on/off switch, which is atomic for that reason. setFilter() and
// setSubscription() are for rules no list holds yet.
class KELVRA_CORE_EXPORT Rule
{
public:
    explicit Rule(const QString &filter = QString(), Subscription *subscription = nullptr);
    // A rule whose text and domains are kept in the storage where they can be.
    Rule(const QString &filter, Subscription *subscription, RuleStorage *storage);
    // A rule whose Latin-1 text the storage already keeps (from store()).
    Rule(const QString &filter, const char *storedText, Subscription *subscription,
         RuleStorage *storage);
    ~Rule();

    Rule(const Rule &) = delete;
    Rule &operator=(const Rule &) = delete;

    // A new rule equal to this one, with an expression of its own.
    Rule *copy() const;

    QString filter() const;
    // The filter line without a copy.
    RuleText filterText() const;
    void setFilter(const QString &filter);

    // Read on the GUI thread only: the list may be gone while an index still
    // holds the rule.
    Subscription *subscription() const { return m_subscription; }
    void setSubscription(Subscription *subscription) { m_subscription = subscription; }

    bool isEnabled() const { return m_enabled.load(std::memory_order_relaxed); }
    void setEnabled(bool enabled) { m_enabled.store(enabled, std::memory_order_relaxed); }

    bool isException() const { return m_isException; }
    bool isInternalDisabled() const { return m_isInternalDisabled; }
    bool isComment() const { return m_textSize > 0 && filterText().at(0) == '!'; }
    bool isCSSRule() const { return m_type == CssRule; }
    RuleText CSSSelector() const;
    bool isDocument() const { return hasOption(DocumentOption); }
    bool isElementHide() const { return hasOption(ElementHideOption); }
    bool isDomainRestricted() const { return hasOption(DomainRestrictedOption); }
    bool isSlow() const { return bool(m_regExp) || m_isWildcard; }

    RuleType type() const { return RuleType(m_type); }
    int options() const { return m_options; }
    int negatedOptions() const { return m_negatedOptions; }
    bool hasOption(RuleOption option) const { return m_options & option; }
    // What to look for: a part of the filter, or for a CSS rule the selector.
    RuleText matchText() const;
    Qt::CaseSensitivity caseSensitivity() const { return Qt::CaseSensitivity(m_caseSensitivity); }
    const QStringList &allowedDomains() const;
    const QStringList &blockedDomains() const;
    // The regular expression and the literal pieces that must all occur in an
    // address before it runs; empty unless the type is RegExpMatchRule.
    QString regExpPattern() const;
    QStringList literalPieces() const;

    // The full test of a request rule or request exception. The domain is the
    // request's host and the address text its fully encoded address; requests
    // pass both in lower case.
    bool networkMatch(const QWebEngineUrlRequestInfo &request, const QString &domain,
                      const QString &encodedUrl) const;
    bool networkMatch(const Request &request, const QString &domain,
                      const QString &encodedUrl) const;
    // The test of a document or element-hiding exception against a page.
    bool urlMatch(const QUrl &url) const;
    // Whether a page host suits the allowed and blocked domains.
    bool matchDomain(const QString &host) const;

    bool stringMatch(const QString &domain, const QString &encodedUrl) const;
    bool matchThirdParty(const QWebEngineUrlRequestInfo &request) const;
    bool matchThirdParty(const Request &request) const;
    bool isMatchingDomain(const QString &host, const QString &domain) const;
    bool isMatchingDomain(QStringView host, QStringView domain) const;
    bool isMatchingDomain(QStringView host, RuleText domain) const;
    bool isMatchingRegExpString(const QString &text) const;

private:
    // The index turns copies of element-hiding rules into exceptions' targets.
    friend class RuleIndex;
    struct Expression;

    void parseFilter(const QString &filter, RuleStorage *storage);
    void parseDomains(QStringView domains, const QChar &separator, RuleStorage *storage,
                      qsizetype offset);
    bool filterIsOnlyDomain(QStringView filter) const;
    bool filterIsOnlyEndsMatch(QStringView filter) const;
    QString createRegExpFromFilter(QStringView filter) const;
    QStringList parseRegExpFilter(QStringView filter) const;
    bool matchResourceType(const Request &request) const;
    // Keeps the filter's text, in the storage when there is one and the text
    // is Latin-1.
    void setText(const QString &filter, RuleStorage *storage, const char *storedText = nullptr);
    void releaseText();
    void releaseDomains();
    // Domains of the rule's own, made from the shared ones, to change.
    RuleDomains &ownDomains();

    Subscription *m_subscription = nullptr;
    std::unique_ptr<Expression> m_regExp;
    // The filter line: Latin-1 or (m_wideText) UTF-16, owned (m_ownsText)
    // or kept in a storage.
    const void *m_text = nullptr;
    // Null when the rule has no domains.
    const RuleDomains *m_domains = nullptr;
    quint32 m_textSize = 0;
    // What to look for: for a CSS rule the selector, for others a part of
    // the filter.
    quint32 m_matchStart = 0;
    quint32 m_matchLength = 0;
    // The small fields together at the end keep a rule at 56 bytes; the
    // usual lists hold over a hundred thousand.
    quint16 m_options = 0; // RuleOption bits, all below 16384
    quint16 m_negatedOptions = 0;
    quint8 m_type = StringContainsMatchRule; // a RuleType
    quint8 m_caseSensitivity = Qt::CaseInsensitive; // a Qt::CaseSensitivity
    std::atomic<bool> m_enabled { true };
    bool m_isException : 1;
    bool m_isInternalDisabled : 1;
    // A wildcard filter in ASCII: its match text is the filter's pattern,
    // matched without an expression.
    bool m_isWildcard : 1;
    bool m_wideText : 1;
    bool m_ownsText : 1;
    bool m_ownsDomains : 1;
};

} // namespace Kv::ADB
