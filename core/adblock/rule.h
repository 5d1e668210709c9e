#pragma once

#include "kelvracore_export.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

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
    ~Rule();

    Rule(const Rule &) = delete;
    Rule &operator=(const Rule &) = delete;

    // A new rule equal to this one, with an expression of its own.
    Rule *copy() const;

    const QString &filter() const { return m_filter; }
    void setFilter(const QString &filter);

    // Read on the GUI thread only: the list may be gone while an index still
    // holds the rule.
    Subscription *subscription() const { return m_subscription; }
    void setSubscription(Subscription *subscription) { m_subscription = subscription; }

    bool isEnabled() const { return m_enabled.load(std::memory_order_relaxed); }
    void setEnabled(bool enabled) { m_enabled.store(enabled, std::memory_order_relaxed); }

    bool isException() const { return m_isException; }
    bool isInternalDisabled() const { return m_isInternalDisabled; }
    bool isComment() const { return m_filter.startsWith(QLatin1Char('!')); }
    bool isCSSRule() const { return m_type == CssRule; }
    const QString &CSSSelector() const { return m_matchText; }
    bool isDocument() const { return hasOption(DocumentOption); }
    bool isElementHide() const { return hasOption(ElementHideOption); }
    bool isDomainRestricted() const { return hasOption(DomainRestrictedOption); }
    bool isSlow() const { return bool(m_regExp) || m_isWildcard; }

    RuleType type() const { return RuleType(m_type); }
    int options() const { return m_options; }
    int negatedOptions() const { return m_negatedOptions; }
    bool hasOption(RuleOption option) const { return m_options & option; }
    // What to look for: a part of the filter, or for a CSS rule the selector.
    QStringView matchText() const;
    Qt::CaseSensitivity caseSensitivity() const { return Qt::CaseSensitivity(m_caseSensitivity); }
    const QStringList &allowedDomains() const { return m_allowedDomains; }
    const QStringList &blockedDomains() const { return m_blockedDomains; }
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
    bool isMatchingRegExpString(const QString &text) const;

private:
    // The index turns copies of element-hiding rules into exceptions' targets.
    friend class RuleIndex;
    struct Expression;

    void parseFilter();
    void parseDomains(QStringView domains, const QChar &separator);
    bool filterIsOnlyDomain(QStringView filter) const;
    bool filterIsOnlyEndsMatch(QStringView filter) const;
    QString createRegExpFromFilter(QStringView filter) const;
    QStringList parseRegExpFilter(QStringView filter) const;
    bool matchResourceType(const Request &request) const;
    // Makes a part of the filter the match text.
    void setMatchText(QStringView part);

    Subscription *m_subscription = nullptr;
    std::unique_ptr<Expression> m_regExp;
    QString m_filter;
    // The match text of a CSS rule (the selector), and of any other rule
    // whose text lies beyond the reach of m_textStart. Every other rule's
    // text is the part of the filter at m_textStart, which spares a copy for
    // each of the many thousand domain rules of a list.
    QString m_matchText;
    QStringList m_allowedDomains;
    QStringList m_blockedDomains;
    // The small fields together at the end keep a rule at 64 bytes; the
    // usual lists hold over a hundred thousand.
    quint16 m_options = 0; // RuleOption bits, all below 16384
    quint16 m_negatedOptions = 0;
    quint16 m_textStart = 0;
    quint16 m_textLength = 0;
    quint8 m_type = StringContainsMatchRule; // a RuleType
    quint8 m_caseSensitivity = Qt::CaseInsensitive; // a Qt::CaseSensitivity
    std::atomic<bool> m_enabled { true };
    bool m_isException = false;
    bool m_isInternalDisabled = false;
    // A wildcard filter in ASCII: its match text is the filter's pattern,
    // matched without an expression.
    bool m_isWildcard = false;
};

} // namespace Kv::ADB
