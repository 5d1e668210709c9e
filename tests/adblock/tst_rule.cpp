/*
 * Builds rules from single filter lines, from a small index and from a parsed list, and compares
 * their answers with tables of expected values. Qt Test runs each private slot by itself; where a
 * slot has a partner ending in _data, that one fills a table first and the slot then runs once per
 * row. The QFETCH names and types must therefore agree with the columns, and each row must stream
 * its values in column order. The class has no fields, so no slot depends on what another left
 * behind.
 */
#include "adblock/request.h"
#include "adblock/rule.h"
#include "adblock/ruleindex.h"
#include "adblock/subscription.h"

#include "testprofile.h"

#include <QtTest>

using namespace Kv::ADB;

// Parsing filter lines into rules, and what one rule answers for requests,
// page hosts and page addresses.
class RuleTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
    void regExpFromWildcard();
    void wildcardMatchesItsExpression();
    void unsafeSelectorsAreInvalid_data();
    void unsafeSelectorsAreInvalid();
    void request_data();
    void request();
    void matchDomain_data();
    void matchDomain();
    void urlMatchHonoursSwitch();
    void registrableDomain_data();
    void registrableDomain();
    void urlText_data();
    void urlText();
    void literalPiecesIgnoringCase_data();
    void literalPiecesIgnoringCase();
    void textFarIntoALongLine();
    void copyIsIndependent();
    void listRulesKeepTheirText_data();
    void listRulesKeepTheirText();
};

void RuleTest::parse_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("type");
    // Enabled and internally disabled are separate switches. A blank line or a comment gives a
    // rule that is not even enabled, while a line with unusable options stays enabled but is
    // marked internally disabled. Both kinds have the type Invalid.
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("internalDisabled");
    QTest::addColumn<bool>("exception");
    // Options are bits in one number. A negated option sets its bit here and again in the next
    // column, so ~third-party shows as ThirdPartyOption in both, while plain third-party shows in
    // this one only.
    QTest::addColumn<int>("options");
    QTest::addColumn<int>("negated");
    // Rows of type RegExpMatchRule leave this empty, and the test does not compare it for them.
    QTest::addColumn<QString>("matchText");
    QTest::addColumn<QStringList>("allowed");
    QTest::addColumn<QStringList>("blocked");

    const QStringList none;
    // The enum values are cast to int because the columns are declared as int and Qt Test checks
    // the type of each streamed value.
    QTest::newRow("empty") << "" << int(Invalid) << false << true << false << 0 << 0 << "" << none << none;
    QTest::newRow("blanks") << "   " << int(Invalid) << false << true << false << 0 << 0 << "" << none << none;
    QTest::newRow("comment") << "!ads" << int(Invalid) << false << true << false << 0 << 0 << "" << none << none;
    // Only a "!" in the very first place makes a comment. The leading blank turns this line into
    // an ordinary rule, and the blank stays part of the text to find.
    QTest::newRow("blank then !") << " !x" << int(StringContainsMatchRule) << true << false << false << 0 << 0
                                  << " !x" << none << none;
    QTest::newRow("css with domain") << "example.com##.ad" << int(CssRule) << true << false << false
                                     << int(DomainRestrictedOption) << 0 << ".ad"
                                     << QStringList { "example.com" } << none;
    QTest::newRow("css global") << "##.ad" << int(CssRule) << true << false << false << 0 << 0 << ".ad" << none << none;
    // The "~" sorts a domain into the blocked list and is dropped from the name; the "#@#" makes
    // the rule an exception.
    QTest::newRow("css exception") << "~a.example,b.example#@#div" << int(CssRule) << true << false << true
                                   << int(DomainRestrictedOption) << 0 << "div"
                                   << QStringList { "b.example" } << QStringList { "a.example" };
    // The markers are taken off at both ends: "@@" sets the exception, "||" and "^" make it a
    // domain rule, and only ads.example.com is left as the text.
    QTest::newRow("domain exception") << "@@||ads.example.com^$third-party" << int(DomainMatchRule) << true
                                      << false << true << int(ThirdPartyOption) << 0 << "ads.example.com"
                                      << none << none;
    QTest::newRow("negated option") << "ads$~third-party" << int(StringContainsMatchRule) << true << false
                                    << false << int(ThirdPartyOption) << int(ThirdPartyOption) << "ads" << none
                                    << none;
    QTest::newRow("popup") << "ad$popup" << int(Invalid) << true << true << false << 0 << 0 << "" << none << none;
    // The document option is accepted on exceptions only, so this line is Invalid while the next
    // row, the same line with "@@", is a working rule.
    QTest::newRow("document without @@") << "ad$document" << int(Invalid) << true << true << false << 0 << 0 << ""
                                         << none << none;
    QTest::newRow("document exception") << "@@ad$document" << int(StringContainsMatchRule) << true << false
                                        << true << int(DocumentOption) << 0 << "ad" << none << none;
    // Empty parts between commas are skipped, and collapse is accepted without setting a bit,
    // which leaves ImageOption alone.
    QTest::newRow("empty parts and collapse") << "ad$,image,,collapse" << int(StringContainsMatchRule) << true
                                              << false << false << int(ImageOption) << 0 << "ad" << none << none;
    // With nothing before the "$" the text is empty. An empty text occurs in every address, so the
    // options alone decide.
    QTest::newRow("options only") << "$image" << int(StringContainsMatchRule) << true << false << false
                                  << int(ImageOption) << 0 << "" << none << none;
    // Stars at either end add nothing to a search for contained text. Once they are trimmed the
    // line needs no wildcard matching and becomes a plain contains rule.
    QTest::newRow("wildcards trimmed") << "*banner*" << int(StringContainsMatchRule) << true << false << false
                                       << 0 << 0 << "banner" << none << none;
    QTest::newRow("ending") << "swf|" << int(StringEndsMatchRule) << true << false << false << 0 << 0 << "swf"
                            << none << none;
    // A domain rule compares hosts only. The "/" brings in a path, so the line has to be matched
    // against the whole address instead.
    QTest::newRow("slash is no domain") << "||example.com/ads^" << int(RegExpMatchRule) << true << false << false
                                        << 0 << 0 << "" << none << none;
    // The options start at the first "$", which makes them "b$image", and that is no known option.
    // Cut at the last "$", the line would have been a valid image rule for "a$b".
    QTest::newRow("second dollar") << "a$b$image" << int(Invalid) << true << true << false << 0 << 0 << "" << none
                                   << none;
    QTest::newRow("regexp") << "/ads[0-9]+\\.gif/" << int(RegExpMatchRule) << true << false << false << 0 << 0
                            << "" << none << none;
    // The "$" is looked for before the slashes are, so an expression cannot use it as an end
    // anchor: what remains here is "/ads" with an option named "/".
    QTest::newRow("regexp cut at dollar") << "/ads$/" << int(Invalid) << true << true << false << 0 << 0 << ""
                                          << none << none;
    // Domains keep the capitals they are written with; nothing lower-cases them during parsing.
    QTest::newRow("domains as written") << "ad$domain=Example.com|~shop.example.com" << int(StringContainsMatchRule)
                                        << true << false << false << int(DomainRestrictedOption) << 0 << "ad"
                                        << QStringList { "Example.com" } << QStringList { "shop.example.com" };
}

void RuleTest::parse()
{
    QFETCH(QString, line);
    QFETCH(int, type);
    QFETCH(bool, enabled);
    QFETCH(bool, internalDisabled);
    QFETCH(bool, exception);
    QFETCH(int, options);
    QFETCH(int, negated);
    QFETCH(QString, matchText);
    QFETCH(QStringList, allowed);
    QFETCH(QStringList, blocked);

    // A rule given a new line reads it as afresh: nothing of the old line
    // (domains, options, expression, exception) stays.
    const Rule rule(line);
    // The first line gives nearly every property a value that could be left over: an exception, an
    // expression, both kinds of domains, a plain and a negated option, and match-case.
    Rule reused(QStringLiteral("@@/ad[0-9]/$domain=a.example|~b.example,image,~third-party,match-case"));
    reused.setFilter(line);
    const Rule *const rules[] = { &rule, &reused };
    for (const Rule *r : rules) {
        QCOMPARE(int(r->type()), type);
        QCOMPARE(r->filter(), line);
        QCOMPARE(r->isEnabled(), enabled);
        QCOMPARE(r->isInternalDisabled(), internalDisabled);
        // For an unusable line only the type, the text and the two switches are settled; the other
        // properties are not compared.
        if (type == Invalid)
            continue;
        QCOMPARE(r->isException(), exception);
        QCOMPARE(r->options(), options);
        QCOMPARE(r->negatedOptions(), negated);
        // None of the rows names match-case, so the expected answer is case-insensitive
        // throughout. For the reused rule this shows that the match-case of its first line is
        // gone.
        QCOMPARE(r->caseSensitivity() == Qt::CaseSensitive, line.contains(QLatin1String("match-case")));
        // An expression rule is described by its pattern, which regExpFromWildcard() checks.
        if (type != RegExpMatchRule)
            QCOMPARE(r->matchText().toString(), matchText);
        QCOMPARE(r->allowedDomains(), allowed);
        QCOMPARE(r->blockedDomains(), blocked);
    }
}

void RuleTest::regExpFromWildcard()
{
    const Rule rule(QStringLiteral("||ads.example.com^*.js"));
    // The leading "||" becomes a scheme, its slashes and an optional run of sub-domains; the
    // (?!\/) keeps the slash run from giving one back. The "^" becomes one character other than a
    // letter, digit, "_", "-", "." or "%", or the end of the text. The "*" becomes ".*".
    QCOMPARE(rule.regExpPattern(),
             QStringLiteral("^[\\w\\-]+:\\/+(?!\\/)(?:[^\\/]+\\.)?ads\\.example\\.com(?:[^\\w\\d\\-.%]|$).*\\.js"));
    // The pieces are the plain texts between the wildcards, without the escapes of the pattern.
    // Each of them has to occur in an address that matches.
    QCOMPARE(rule.literalPieces(), QStringList({ "ads.example.com", ".js" }));

    const Rule explicitRegExp(QStringLiteral("/ads[0-9]+\\.gif/"));
    // Between slashes the expression is taken over as written. No plain pieces are drawn from it,
    // since "[0-9]+" and the like are not literal text.
    QCOMPARE(explicitRegExp.regExpPattern(), QStringLiteral("ads[0-9]+\\.gif"));
    QVERIFY(explicitRegExp.literalPieces().isEmpty());

    // Runs of "*" make one ".*"; a "|" inside is a character.
    QCOMPARE(Rule(QStringLiteral("a**b|c^")).regExpPattern(),
             QStringLiteral("a.*b\\|c(?:[^\\w\\d\\-.%]|$)"));
    // At the outer ends a "|" is an anchor, so the same character that was escaped in the filter
    // above turns into "^" and "$" here.
    QCOMPARE(Rule(QStringLiteral("|http:*x|")).regExpPattern(), QStringLiteral("^http\\:.*x$"));

    // match-case makes expression and pieces case-sensitive.
    const Request request(QUrl(QStringLiteral("https://x.example.com/banner/ad.js")), QUrl(),
                          QWebEngineUrlRequestInfo::ResourceTypeScript);
    const QString text = QStringLiteral("https://x.example.com/banner/ad.js");
    // Both rules get the same request, host and text, so the match-case option alone makes the
    // difference between the two results.
    QVERIFY(Rule(QStringLiteral("BANNER*.js")).networkMatch(request, QStringLiteral("x.example.com"), text));
    QVERIFY(!Rule(QStringLiteral("BANNER*.js$match-case")).networkMatch(request, QStringLiteral("x.example.com"), text));
}

// Wildcard filters are matched without an expression; every filter must
// still accept exactly the texts its expression accepts.
void RuleTest::wildcardMatchesItsExpression()
{
    // The list leans on odd cases: filters made of markers only, doubled markers, a star next to
    // an anchor or separator, and capitals with and without match-case.
    const QStringList filters = { "ads*banner", "/ad^", "^ad^", "||ads.example.com^",
        "||example.com/ads/*.gif|", "|http://ad.", "|https:*track|", "a|b*c", "||ex*ple^",
        "||.com^", "||com/", "*/ads/*", "x^^y", "^", "^|", "||", "|||", "||a|", "ad**s",
        "||Example.COM^$match-case", "AdS*BaNNeR", "swf|", "|swf", "/p.gif?*&ev=",
        "-ad-*-300x250.", "||a-b_c.example^*%20", "||*.example.com^", "|*ads", "^*^" };
    // The texts include malformed addresses, an empty one and plain words, because matching works
    // on text and must agree with the expression there too. Several differ only in the character
    // after "ad": with "/ad^" the end of the text counts as a separator, while "%", "-", "." and
    // "_" do not.
    const QStringList urls = { "http://ads.example.com/banner.gif",
        "https://www.ads.example.com:8080/x", "http://sub.ads.example.com/", "http://example.com/ads/1.gif",
        "http://example.com/ads/1.gif?x", "http://ad.doubleclick.test/ad", "https://a.test/track",
        "https://a.test/track/", "http://a|b.test/c", "http://example.test/", "ftp:///example.com^",
        "http://x.test/path/ad", "http://x.test/ad%20x", "http://x.test/ad-x", "http://x.test/ad.x",
        "http://x.test/ad_x", "http://x.test/x^y", "http://x.test/x//y", "mailto:a.com/",
        "http://Example.COM/", "http://example.com/ADS/banner", "http://x.test/a.swf",
        "swf://x", "http://x.test/p.gif?a=1&ev=2", "http://x.test/p.gif?ev=2", "http://x.test/-ad-1-300x250.png",
        "https://a-b_c.example/%20", "http://www.a-b_c.example/x%20", "http://.example.com/",
        "http://a.example.com", "http://a..example.com/", "-://x.com/", "http:/x.com/", "http:x.com/",
        "", "ads", "http://x.test/ads", "http://x.test/zads" };
    for (const QString &filter : filters) {
        const Rule rule(filter);
        // Only rules of this type have an expression to compare with. A filter that parses to
        // another type is passed over without a failure, so a new entry in the list is tested only
        // if it ends up as RegExpMatchRule.
        if (rule.type() != RegExpMatchRule)
            continue; // a plain domain or address ending
        // The "*" of a filter stands for any character, line breaks included, and this option
        // gives ".*" the same reach.
        QRegularExpression::PatternOptions options = QRegularExpression::DotMatchesEverythingOption;
        if (rule.caseSensitivity() == Qt::CaseInsensitive)
            options |= QRegularExpression::CaseInsensitiveOption;
        const QRegularExpression expression(rule.regExpPattern(), options);
        // An invalid expression matches nothing, which could pass for agreement wherever the rule
        // matches nothing either.
        QVERIFY2(expression.isValid(), qPrintable(rule.regExpPattern()));
        for (const QString &url : urls) {
            const QString host = QUrl(url).host();
            // The two results are compared with each other, not with a fixed answer: both must
            // accept the text or both must refuse it.
            QVERIFY2(rule.stringMatch(host, url) == expression.match(url).hasMatch(),
                qPrintable(filter + QStringLiteral(" on ") + url));
        }
    }
}

void RuleTest::unsafeSelectorsAreInvalid_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("usable");

    QTest::newRow("plain") << "##.ad" << true;
    // Braces count only outside quoted strings, so this one does not end the selector.
    QTest::newRow("attribute with brace in string") << "##a[href='{x}']" << true;
    QTest::newRow("escaped characters") << "##.\\[\\&_\\.gdpr" << true;
    QTest::newRow("has") << "##div:has(> .ad)" << true;
    // In a style sheet an unquoted brace ends the selector and opens its declarations, so the line
    // would carry styles of its own.
    QTest::newRow("style block") << "##.ad{color:red}" << false;
    QTest::newRow("closing brace") << "##.a} body {display:none" << false;
    // An open comment would swallow whatever follows the selector in the sheet.
    QTest::newRow("comment") << "##.a /* x" << false;
    QTest::newRow("statement end") << "##.a;b" << false;
    QTest::newRow("at-rule") << "##@import url(https://evil.example/x.css)" << false;
    QTest::newRow("open string") << "##a[href='x]" << false;
    // Brackets must be closed before the line ends, and the next row adds that each must be closed
    // by its own kind: "[" by "]", not by ")".
    QTest::newRow("open bracket") << "##.a:not(.b" << false;
    QTest::newRow("wrong closing") << "##.a[x)" << false;
    // A backslash at the end would escape the first character placed after the selector.
    QTest::newRow("trailing backslash") << "##.a\\" << false;
    QTest::newRow("quote for a script") << "##.a\\'+alert(1)+\\'" << true; // escapes only: self-contained
}

void RuleTest::unsafeSelectorsAreInvalid()
{
    QFETCH(QString, line);
    QFETCH(bool, usable);

    const Rule rule(line);
    // A refused selector leaves no element-hiding rule behind, and the rule is marked internally
    // disabled as well; a usable one is the reverse on both counts.
    QCOMPARE(rule.isCSSRule(), usable);
    QCOMPARE(rule.isInternalDisabled(), !usable);
}

void RuleTest::request_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("url");
    // The address of the page that makes the request. Both third-party and domain options are
    // judged against it.
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("blocked");

    const int image = QWebEngineUrlRequestInfo::ResourceTypeImage;
    const int script = QWebEngineUrlRequestInfo::ResourceTypeScript;
    const int object = QWebEngineUrlRequestInfo::ResourceTypeObject;
    const int xhr = QWebEngineUrlRequestInfo::ResourceTypeXhr;
    const int sheet = QWebEngineUrlRequestInfo::ResourceTypeStylesheet;
    // A page on a site of its own, for rows in which the page plays no part in the result.
    const QString any = QStringLiteral("https://news.other.net/");

    QTest::newRow("domain rule") << "||ads.example.com^" << "https://ads.example.com/x.js" << any << script << true;
    QTest::newRow("sub-domain") << "||ads.example.com^" << "https://cdn.ads.example.com/a" << any << image << true;
    // The host ends in the rule's text, but a letter stands before it. A sub-domain counts only
    // after a dot.
    QTest::newRow("not a label") << "||ads.example.com^" << "https://badads.example.com/" << any << image << false;
    // The domain occurs in the path, which a domain rule does not read.
    QTest::newRow("host only") << "||ads.example.com^" << "https://www.example.com/ads.example.com/" << any << image
                               << false;
    // The request's host is lower-cased while the rule keeps its capital, and the two are compared
    // exactly, so they differ. Plain text rules ignore case, as the rows below show.
    QTest::newRow("capital domain") << "||Ads.example.com^" << "https://ads.example.com/" << any << image << false;
    QTest::newRow("lower-cased url") << "banner" << "https://x.example.com/img/BANNER.png" << any << image << true;
    QTest::newRow("capital plain text") << "Banner" << "https://x.example.com/banner.png" << any << image << true;
    QTest::newRow("ending") << "swf|" << "https://x.example.com/a.swf" << any << object << true;
    // An ending must be the end of the whole address, and here the query "?v=1" follows it.
    QTest::newRow("ending then query") << "swf|" << "https://x.example.com/a.swf?v=1" << any << object << false;
    QTest::newRow("separator") << "||example.com/ads^" << "https://www.example.com/ads/1.gif" << any << image << true;
    // After "ads" comes "e", which is no separator; in the row above it is "/", which is one.
    QTest::newRow("no separator") << "||example.com/ads^" << "https://www.example.com/adserver" << any << image
                                  << false;
    QTest::newRow("start anchor") << "|https://tracker.example.com/" << "https://tracker.example.com/p" << any << xhr
                                  << true;
    QTest::newRow("third party") << "ads$third-party" << "https://ads.other.net/ads.js"
                                 << "https://shop.example.com/" << script << true;
    // Different hosts, but both belong to example.com, so the request is not third-party.
    QTest::newRow("same site") << "ads$third-party" << "https://cdn.example.com/ads.js" << "https://shop.example.com/"
                               << script << false;
    QTest::newRow("negated third party") << "ads$~third-party" << "https://cdn.example.com/ads.js"
                                         << "https://shop.example.com/" << script << true;
    // As co.uk is a public suffix, both hosts belong to example.co.uk and count as the same site.
    QTest::newRow("public suffix") << "ads$third-party" << "https://static.example.co.uk/ads.png"
                                   << "https://shop.example.co.uk/" << image << false;
    QTest::newRow("every image") << "$image" << "https://any.example.org/pic.png" << any << image << true;
    QTest::newRow("not a script") << "$image" << "https://any.example.org/app.js" << any << script << false;
    // Options add up as conditions; they are not alternatives. A request has one type, so an image
    // does not satisfy "image,script". Negated types do combine, as the next row shows: a style
    // sheet is neither an image nor a script.
    QTest::newRow("two types") << "ad$image,script" << "https://x.example.com/ad.png" << any << image << false;
    QTest::newRow("neither type") << "ad$~image,~script" << "https://x.example.com/ad.css" << any << sheet << true;
    QTest::newRow("allowed page") << "ads$domain=example.com|~shop.example.com" << "https://cdn.example.net/ads.js"
                                  << "https://www.example.com/" << script << true;
    // The page lies under example.com, which is allowed, but the blocked entry for
    // shop.example.com wins.
    QTest::newRow("blocked page") << "ads$domain=example.com|~shop.example.com" << "https://cdn.example.net/ads.js"
                                  << "https://shop.example.com/" << script << false;
    QTest::newRow("other page") << "ads$domain=example.com|~shop.example.com" << "https://cdn.example.net/ads.js"
                                << "https://other.org/" << script << false;
    // The text "ads" does occur in the address, but the popup option made the rule Invalid, and
    // such a rule blocks nothing.
    QTest::newRow("popup") << "ads$popup" << "https://x.example.com/ads" << any << image << false;
    QTest::newRow("regexp") << "/ads[0-9]+\\.gif/" << "https://x.example.com/ads12.gif" << any << image << true;
    QTest::newRow("match-case") << "ADS$match-case" << "https://x.example.com/ads" << any << image << false;
    // The text occurs in this address as well; requests with the file or data scheme are left
    // alone whatever the rules say, however the scheme is written.
    QTest::newRow("file scheme") << "tmp" << "file:///tmp/x.html" << any << image << false;
    QTest::newRow("data scheme in capitals") << "text" << "DATA:text/plain,x" << any << image << false;
}

void RuleTest::request()
{
    QFETCH(QString, line);
    QFETCH(QString, url);
    QFETCH(QString, page);
    QFETCH(int, type);
    QFETCH(bool, blocked);

    // Through the index, as requests are decided.
    RuleIndex::List list { QStringLiteral("Custom Rules"), { std::make_shared<Rule>(line) } };
    // The index holds a single rule, so any hit can only come from the line under test.
    const RuleIndex index({ list });
    QString title;
    const Rule *rule = index.matchRequest(
        Request(QUrl(url), QUrl(page), QWebEngineUrlRequestInfo::ResourceType(type)), &title);
    // A null result means that no rule applies. The title is looked at only after a hit.
    QCOMPARE(rule != nullptr, blocked);
    if (rule)
        QCOMPARE(title, QStringLiteral("Custom Rules"));
}

void RuleTest::matchDomain_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("suits");

    QTest::newRow("equal") << "example.com##.a" << "example.com" << true;
    QTest::newRow("sub-domain") << "example.com##.a" << "ads.example.com" << true;
    QTest::newRow("longer label") << "example.com##.a" << "badexample.com" << false;
    // The domain must be the end of the host; standing at its start is not enough.
    QTest::newRow("prefix") << "example.com##.a" << "example.com.evil.net" << false;
    QTest::newRow("top level") << "de##.a" << "mode.de" << true;
    // The host ends in "de" but has no dot before it, unlike mode.de in the row above.
    QTest::newRow("no dot") << "de##.a" << "made" << false;
    // The host is expected in lower case, and the comparison does not fold the rule's domain to
    // match it.
    QTest::newRow("case") << "Example.com##.a" << "example.com" << false;
    QTest::newRow("blocked only, blocked") << "~example.com##.a" << "www.example.com" << false;
    QTest::newRow("blocked only, other") << "~example.com##.a" << "other.org" << true;
    // A rule with blocked domains only applies everywhere else, and that includes pages without a
    // host.
    QTest::newRow("blocked only, no host") << "~example.com##.a" << "" << true;
    QTest::newRow("both, blocked wins") << "example.com,~shop.example.com##.a" << "shop.example.com" << false;
    QTest::newRow("no domains") << "##.a" << "anything.org" << true;
}

void RuleTest::matchDomain()
{
    QFETCH(QString, line);
    QFETCH(QString, host);
    QFETCH(bool, suits);

    Rule rule(line);
    QCOMPARE(rule.matchDomain(host), suits);
    // A rule that is switched off suits no host, not even when it names no domains.
    rule.setEnabled(false);
    QVERIFY(!rule.matchDomain(host));
}

void RuleTest::urlMatchHonoursSwitch()
{
    Rule document(QStringLiteral("@@||example.com^$document"));
    const QUrl page(QStringLiteral("https://www.example.com/x"));
    QVERIFY(document.urlMatch(page));
    QVERIFY(!document.urlMatch(QUrl(QStringLiteral("https://other.org/"))));
    document.setEnabled(false);
    QVERIFY(!document.urlMatch(page));

    // Only document and element-hiding exceptions answer page addresses.
    QVERIFY(!Rule(QStringLiteral("@@||example.com^")).urlMatch(page));
    // The same line without the option is refused just above, although its domain fits the page.
    QVERIFY(Rule(QStringLiteral("@@||example.com^$elemhide")).urlMatch(page));
}

void RuleTest::registrableDomain_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("domain");

    QTest::newRow("sub-domain") << "https://shop.example.com/" << "example.com";
    // Taking the last two labels would give co.uk, so the answer has to come from the list of
    // public suffixes.
    QTest::newRow("two-label suffix") << "https://static.example.co.uk/x" << "example.co.uk";
    QTest::newRow("bare") << "https://example.com/" << "example.com";
    // Without a host there is no domain, and the result is an empty string.
    QTest::newRow("no host") << "file:///tmp/x" << "";
}

void RuleTest::registrableDomain()
{
    QFETCH(QString, url);
    QFETCH(QString, domain);
    QCOMPARE(Request::registrableDomain(QUrl(url)), domain);
}

void RuleTest::urlText_data()
{
    // The column holds a parsed QUrl, so the test starts from whatever the toolkit made of each
    // address, including those it finds invalid.
    QTest::addColumn<QUrl>("url");

    // The request's address text is put together from its parts for common
    // addresses; it must read exactly as the toolkit's encoded form, and its
    // host as the toolkit's decoded host.
    const char *const addresses[] = {
        "https://www.example.com/",
        "https://WWW.Example.COM/Path/File.JS?Q=A&b=C#Frag",
        "HTTPS://x.example.com",
        "https://x.example.com:8443/a",
        "https://x.example.com:443/a",
        "https://user:pw@x.example.com/a",
        "https://@x.example.com/a",
        "https://user@x.example.com:81/a",
        "https://x.example.com/a b/c%20d/%7e/~/%41",
        "https://x.example.com/ä/ö?ü=ß#é",
        "https://x.example.com/%E4/%zz/%/%25",
        "https://x.example.com/a?",
        "https://x.example.com/a#",
        "https://x.example.com/a?#",
        "https://x.example.com/a?b?c#d#e",
        "https://x.example.com/a%3Fb%23c?x%26y=%3D&z#%23",
        "https://x.example.com/[]{}|\\^`\"<>",
        "https://x.example.com/a?[]{}|\\^`\"<> '",
        "https://x.example.com/a#[]{}|\\^`\"<> '",
        "https://x.example.com/!$&'()*+,;=:@",
        "https://x.example.com/@AZ[`az{/@Z?@A#Z@",
        "https://x.example.com//double//slashes",
        "https://x.example.com",
        "https://x.example.com?q",
        "https://x.example.com#f",
        "https://example.com./trailing-dot",
        "https://a_b.example.com/underscore",
        "https://1.2.3.4/ip",
        "https://[::1]:8080/ip6",
        "https://[fe80::1%25eth0]/zone",
        "https://bücher.de/idn",
        "https://xn--bcher-kva.de/ace",
        "https://xn--bcher-kva.example/ace",
        "https://ex%41mple.com/encoded-host",
        "http:/no-authority",
        "http:///empty-host",
        "mailto:someone@example.com",
        "data:text/plain,Hello%20World",
        "about:blank",
        "//x.example.com/no-scheme",
        "https://x.example.com/\xe2\x80\x8b",
        "not a url",
        "",
    };
    for (const char *address : addresses)
        QTest::newRow(address) << QUrl(QString::fromUtf8(address));
}

void RuleTest::urlText()
{
    QFETCH(QUrl, url);
    const Request request(url, QUrl(), QWebEngineUrlRequestInfo::ResourceTypeImage);
    QByteArray expected = url.toEncoded(QUrl::FullyEncoded);
    // The request's text is lower-cased, so the expected one is too. The encoded form is pure
    // ASCII, which makes shifting A to Z enough: "/Path" becomes "/path", and the digits of
    // escapes change too, so "%C3%A4" becomes "%c3%a4".
    for (char &c : expected)
        c = c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
    QCOMPARE(request.urlText(), QString::fromLatin1(expected));
    // The host the domain rules read, whether asked before or after the text.
    const QString host = url.host(QUrl::FullyDecoded).toLower();
    QCOMPARE(request.host(), host);
    // A fresh request is needed here, since the one above has already been asked for its text.
    QCOMPARE(Request(url, QUrl(), QWebEngineUrlRequestInfo::ResourceTypeImage).host(), host);
}

void RuleTest::literalPiecesIgnoringCase_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("text");

    QTest::newRow("lower text") << "ban*ad.js" << "https://x.example/banner/ad.js";
    QTest::newRow("upper text") << "ban*ad.js" << "HTTPS://X.EXAMPLE/BANNER/AD.JS";
    QTest::newRow("upper pieces") << "BAN*AD.JS" << "https://x.example/banner/ad.js";
    QTest::newRow("piece missing") << "ban*ad.js" << "https://x.example/banner/ad.css";
    QTest::newRow("piece at the end") << "ner*.js" << "https://x.example/banner/ad.js";
    // The text ends after ".js", so the search must stop there and not count a piece that is only
    // partly present.
    QTest::newRow("piece cut off at the end") << "ner*.jsx" << "https://x.example/banner/ad.js";
    // The search for "aab" in "aaab" fails at the third character and has to start again one place
    // further on. The "x" is found in the host, before the "aab": the pieces may occur in any
    // order.
    QTest::newRow("after a false start") << "aab*x" << "https://x.example/aaab";
    QTest::newRow("text outside ASCII") << "ban*ad.js" << "https://x.example/b\u00e4nner/banner/ad.js";
    // The Kelvin sign U+212A folds to a plain "k", so a character outside ASCII can match a piece
    // that is all ASCII.
    QTest::newRow("folds to ASCII") << "kx*ad" << QString::fromUtf8("https://x.example/\u212ax/ad");
    QTest::newRow("piece outside ASCII") << "b\u00c4n*ad" << QString::fromUtf8("https://x.example/b\u00e4n/ad");
    QTest::newRow("match-case") << "BAN*ad$match-case" << "https://x.example/banner/ad";
}

void RuleTest::literalPiecesIgnoringCase()
{
    QFETCH(QString, line);
    QFETCH(QString, text);

    // Every piece must occur, compared as the toolkit compares texts.
    const Rule rule(line);
    // Without pieces the loop below would leave the expected value true and the row would compare
    // nothing of interest.
    QVERIFY(!rule.literalPieces().isEmpty());
    bool expected = true;
    for (const QString &piece : rule.literalPieces())
        expected = expected && text.contains(piece, rule.caseSensitivity());
    // This call answers only whether the pieces occur. Their order and the anchors are left to the
    // full match.
    QCOMPARE(rule.isMatchingRegExpString(text), expected);
}

void RuleTest::textFarIntoALongLine()
{
    // A rule's text is a place in its filter line, however far into a long
    // line it lies.
    const QString padding(70000, QLatin1Char('a'));
    // The padding is longer than 65535, the largest 16-bit number: a length of 70000 kept in 16
    // bits would come out as 4464. Here the text starts at place 2 and is 70006 characters long.
    const Rule plain(QStringLiteral("@@") + padding + QStringLiteral("banner"));
    QCOMPARE(plain.matchText().toString(), padding + QStringLiteral("banner"));
    const Rule domain(QStringLiteral("||") + padding + QStringLiteral(".example^"));
    QCOMPARE(int(domain.type()), int(DomainMatchRule));
    QCOMPARE(domain.matchText().toString(), padding + QStringLiteral(".example"));
    QVERIFY(domain.isMatchingDomain(QStringLiteral("x.") + padding + QStringLiteral(".example"),
                                    domain.matchText().toString()));
    // Now the starting places are large too. The first domain begins at 70014, after the padding
    // and the 14 characters of "$image,domain=", and the second at 140023.
    const Rule ending(padding + QStringLiteral("$image,domain=") + padding + QStringLiteral(".example|x.example"));
    QCOMPARE(ending.matchText().toString(), padding);
    QCOMPARE(ending.allowedDomains().size(), 2);

    // The caller owns what copy() returns, so it goes straight into a unique_ptr.
    std::unique_ptr<Rule> copy(domain.copy());
    QCOMPARE(copy->matchText().toString(), domain.matchText().toString());
}

void RuleTest::copyIsIndependent()
{
    const Rule rule(QStringLiteral("||ads.example.com^*.js$script,domain=a.example"));
    std::unique_ptr<Rule> copy(rule.copy());
    QCOMPARE(copy->filter(), rule.filter());
    QCOMPARE(copy->regExpPattern(), rule.regExpPattern());
    QCOMPARE(copy->literalPieces(), rule.literalPieces());
    QCOMPARE(copy->allowedDomains(), rule.allowedDomains());
    // The switch belongs to each rule by itself, so turning off the copy must leave the original
    // on.
    copy->setEnabled(false);
    QVERIFY(rule.isEnabled());
}

void RuleTest::listRulesKeepTheirText_data()
{
    QTest::addColumn<QString>("line");
    // An empty value, as in the wildcard row, means that the text is not compared.
    QTest::addColumn<QString>("matchText");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("matches");

    // Lists keep ASCII and Latin-1 texts in one byte a character and any
    // other text as it is; either way a rule answers as one made on its own.
    QTest::newRow("latin-1 text, other case") << "café/ad" << "café/ad" << "x.example"
                                              << "https://x.example/CAFÉ/AD" << true;
    // Ignoring case does not ignore accents: "é" equals "É" but not "e".
    QTest::newRow("latin-1 text, other letter") << "café/ad" << "café/ad" << "x.example"
                                                << "https://x.example/cafe/ad" << false;
    QTest::newRow("cyrillic domain") << "||пример.рф^" << "пример.рф" << "www.пример.рф"
                                     << "https://www.пример.рф/" << true;
    QTest::newRow("cyrillic domain, other host") << "||пример.рф^" << "пример.рф" << "пример.рф.example"
                                                 << "https://пример.рф.example/" << false;
    QTest::newRow("cyrillic wildcard") << "/баннер/*.gif|" << "" << "x.example"
                                       << "https://x.example/БАННЕР/a.gif" << true;
    // The domain option does not hold this match back, because stringMatch() is given only the
    // host and address of the request and no page.
    QTest::newRow("latin-1 ending") << "größe.gif|$domain=ü.example|~b.ü.example" << "größe.gif"
                                    << "x.example" << "https://x.example/größe.gif" << true;
    QTest::newRow("ascii domain with options") << "||ads.example^$domain=a.example|~b.a.example"
                                               << "ads.example" << "cdn.ads.example"
                                               << "https://cdn.ads.example/x" << true;
    // Selector rows leave host and address empty, and their last value is not read: the test
    // leaves the loop before it gets to them.
    QTest::newRow("latin-1 selector") << "ü.example,~b.ü.example##.ä" << ".ä" << "" << "" << false;
    QTest::newRow("cjk selector") << "пример.рф,a.example##.广告" << ".广告" << "" << "" << false;
}

void RuleTest::listRulesKeepTheirText()
{
    QFETCH(QString, line);
    QFETCH(QString, matchText);
    QFETCH(QString, host);
    QFETCH(QString, url);
    QFETCH(bool, matches);

    const Rule single(line);
    // Between two other lines, so that the text is one of many in the list.
    const QByteArray list = "||first.example^\n" + line.toUtf8() + "\r\nlast##.x";
    // The middle line ends in "\r\n" and the last has no line end at all. The carriage return must
    // not become part of the rule, and the last line must still be read.
    const QVector<std::shared_ptr<Rule>> rules = Subscription::readFilterList(list, nullptr, {});
    QCOMPARE(rules.size(), 3);
    QCOMPARE(rules.at(0)->filter(), QStringLiteral("||first.example^"));
    QCOMPARE(rules.at(2)->filter(), QStringLiteral("last##.x"));
    std::unique_ptr<Rule> copy(rules.at(1)->copy());

    // The rule made on its own sets the standard for the other two, the one read from the list and
    // a copy of that one.
    const Rule *const forms[] = { &single, rules.at(1).get(), copy.get() };
    for (const Rule *rule : forms) {
        QCOMPARE(rule->filter(), line);
        QCOMPARE(rule->filterText().toString(), line);
        QCOMPARE(int(rule->type()), int(single.type()));
        QCOMPARE(rule->options(), single.options());
        QCOMPARE(rule->allowedDomains(), single.allowedDomains());
        QCOMPARE(rule->blockedDomains(), single.blockedDomains());
        if (rule->isCSSRule()) {
            QCOMPARE(rule->CSSSelector().toString(), matchText);
            // A host below an allowed domain suits the rule, while a blocked domain does not, even
            // if it lies under an allowed one, as b.ü.example does under ü.example.
            for (const QString &domain : rule->allowedDomains())
                QVERIFY(rule->matchDomain(QStringLiteral("www.") + domain));
            for (const QString &domain : rule->blockedDomains())
                QVERIFY(!rule->matchDomain(domain));
            // This holds because each selector row names an allowed domain; a row with blocked
            // domains only would suit this host.
            QVERIFY(!rule->matchDomain(QStringLiteral("other.example")));
            continue;
        }
        if (!matchText.isEmpty())
            QCOMPARE(rule->matchText().toString(), matchText);
        QCOMPARE(rule->stringMatch(host, url), matches);
    }
    // The "##" can stand for a domain list here only because each selector row names domains. A
    // global selector such as "##.ad" would need another condition.
    QCOMPARE(single.isDomainRestricted(), line.contains(QLatin1String("domain=")) || line.contains(QLatin1String("##")));
}

KV_TEST_CORE_MAIN(RuleTest)

#include "tst_rule.moc"
