/*
 * Builds rule indexes from small filter lists and checks their answers against fixed tables, a
 * slower reference matcher and a saved benchmark result. Filter lines become shared Rule objects,
 * grouped into named lists whose order matters to several expected answers. Blocking tests then
 * ask the index about a request and compare either the filter text of the reported rule or, in the
 * random tests, the rule pointer itself. Element-hiding tests compare whole style sheets as
 * strings. Tests share no state: the indexes are local to the functions that use them, and random
 * samples come from fixed seeds.
 */
#include "../../benchmarks/referencematcher.h"

#include "adblock/request.h"
#include "adblock/rule.h"
#include "adblock/ruleindex.h"
#include "adblock/searchtree.h"
#include "adblock/subscription.h"

#include "testpaths.h"
#include "testprofile.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

using namespace Kv::ADB;

namespace {

using Lists = QVector<QStringList>;

// Keeps the given order of lists and lines, which the tables depend on. Lines go straight to the
// Rule constructor without any filtering, so a comment or header line becomes a Rule too.
QVector<RuleIndex::List> makeLists(const Lists &lines)
{
    QVector<RuleIndex::List> lists;
    for (int i = 0; i < lines.size(); ++i) {
        RuleIndex::List list { QStringLiteral("list %1").arg(i), {} };
        for (const QString &line : lines.at(i))
            list.rules.append(std::make_shared<Rule>(line));
        lists.append(list);
    }
    return lists;
}

// The type is fixed to image, so a $script rule cannot take these requests. With the default page,
// cdn.example.org is first-party (both belong to example.org), while x.example.com is third-party.
Request imageRequest(const QString &url, const QString &page = QStringLiteral("https://page.example.org/"))
{
    return Request(QUrl(url), QUrl(page), QWebEngineUrlRequestInfo::ResourceTypeImage);
}

// An empty string stands for "not blocked": it covers both a request no rule takes and one that an
// exception lets through, since matchRequest() returns null in either case.
QString blockedBy(const RuleIndex &index, const Request &request)
{
    const Rule *rule = index.matchRequest(request);
    return rule ? rule->filter() : QString();
}

} // namespace

// The index's answers: which rule is reported, exceptions, element-hiding
// style sheets, and agreement with asking every rule in order.
class RuleIndexTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs these slots in the order declared. A slot ending in _data is not a test itself:
    // it fills the table for its namesake, which then runs once per row.
    void reportedRule_data();
    void reportedRule();
    void searchTreeRefusals();
    void switchedOffRuleBlocksNothing();
    void sparseIndexes_data();
    void sparseIndexes();
    void agreesWithReference();
    void manyDomainRules();
    void nonAsciiTextAskedOneByOne();
    void elementHiding_data();
    void elementHiding();
    void oneStyleRulePerSelector();
    void sharedDomainListsStayApart();
    void documentException();
    void benchmarkVerdicts();
};

void RuleIndexTest::reportedRule_data()
{
    QTest::addColumn<Lists>("lists");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("reported");

    const QString page = QStringLiteral("https://page.example.org/");
    // Both texts start at the same place in /ads/1, so the shorter "ad" is met first although it
    // is listed second.
    QTest::newRow("shorter first at one place") << Lists { { "ads", "ad" } } << "https://x.example.com/ads/1"
                                                << page << "ad";
    // In /first/second the text "first" lies further left, and that outweighs its later place in
    // the list.
    QTest::newRow("leftmost before list order") << Lists { { "second", "first" } }
                                                << "https://x.example.com/first/second" << page << "first";
    QTest::newRow("same text, first listed") << Lists { { "ads$image", "ads" } } << "https://x.example.com/ads"
                                             << page << "ads$image";
    // Rules with the same text are all kept, whatever order they come in:
    // each is asked in list order, and the first that takes the request is
    // reported. A later rule never hides an earlier one.
    QTest::newRow("same text, other options") << Lists { { "ads", "ads$third-party" } }
                                              << "https://cdn.example.org/ads" << page << "ads";
    // cdn.example.org and the page share example.org, so $third-party refuses the request and the
    // plain "ads" listed after it has to be asked as well.
    QTest::newRow("same text, other options, other order")
        << Lists { { "ads$third-party", "ads" } } << "https://cdn.example.org/ads" << page << "ads";
    // ads.other.net is foreign to page.example.org, so both rules take the request and list order
    // alone decides.
    QTest::newRow("same text, both take it")
        << Lists { { "ads", "ads$third-party" } } << "https://ads.other.net/ads" << page << "ads";
    QTest::newRow("same text, both take it, other order")
        << Lists { { "ads$third-party", "ads" } } << "https://ads.other.net/ads" << page
        << "ads$third-party";
    QTest::newRow("same text in two lists") << Lists { { "ads$third-party" }, { "ads" } }
                                            << "https://cdn.example.org/ads" << page << "ads";
    // "ad" and "ads/" start at the same place. The shorter one is refused as first-party, and
    // stopping there would lose the longer match.
    QTest::newRow("options refuse, walk goes on") << Lists { { "ad$third-party", "ads/" } }
                                                  << "https://cdn.example.org/ads/x" << page << "ads/";
    // List order counts only among rules of one kind here: the plain text "ads" wins although the
    // domain rule stands in an earlier list.
    QTest::newRow("plain text before other rules")
        << Lists { { "||x.example.com^" }, { "ads" } } << "https://x.example.com/ads" << page << "ads";
    // All three rules take this address and none is plain text, so the first one counted across
    // both lists is reported.
    QTest::newRow("first listed of the others")
        << Lists { { "/ads/*.png" }, { "||x.example.com^", "*.png|" } } << "https://x.example.com/ads/a.png"
        << page << "/ads/*.png";
    // The rule names example.com while the host is a.b.example.com, so the lookup has to climb
    // through the parent domains. The first rule does not fit the address and must not end the
    // search.
    QTest::newRow("domain rule of a parent domain")
        << Lists { { "/never/*", "||example.com^" } } << "https://a.b.example.com/x" << page << "||example.com^";
    // This row and the next swap the two lists, because an exception has to win wherever it is
    // listed.
    QTest::newRow("exception in a later list") << Lists { { "ads" }, { "@@ads" } } << "https://x.example.com/ads/1"
                                               << page << "";
    QTest::newRow("exception in an earlier list") << Lists { { "@@ads" }, { "ads" } }
                                                  << "https://x.example.com/ads/1" << page << "";
    QTest::newRow("exception with a type") << Lists { { "||cdn.example.com^", "@@||cdn.example.com^$image" } }
                                           << "https://cdn.example.com/a.png" << page << "";
    // There is no address text to search for here, so such a rule can be found only through its
    // options.
    QTest::newRow("page-limited rule without text")
        << Lists { { "$image,domain=page.example.org" } } << "https://img.example.net/a.png" << page
        << "$image,domain=page.example.org";
    QTest::newRow("page-limited rule, other page")
        << Lists { { "$image,domain=other.example.org" } } << "https://img.example.net/a.png" << page << "";
    // Rules whose only text is the scheme are found by their pages.
    QTest::newRow("scheme-only rule on its page")
        << Lists { { "|https://$image,domain=example.org" } } << "https://img.example.net/a.png" << page
        << "|https://$image,domain=example.org";
    // Compare the row before: domain=example.org covers page.example.org as a subdomain, whereas
    // other.example.org is merely a sibling.
    QTest::newRow("scheme-only rule on another page")
        << Lists { { "|https://$image,domain=other.example.org" } } << "https://img.example.net/a.png"
        << page << "";
    QTest::newRow("scheme-only rule, other scheme")
        << Lists { { "|https://$image,domain=page.example.org" } } << "http://img.example.net/a.png" << page
        << "";
    // Both rules take the request. The excluded x.page.example.org lies below the page, not above
    // it, so the first rule still applies and wins by its place in the list.
    QTest::newRow("scheme-only rule before a later one")
        << Lists { { "|http*://$image,domain=page.example.org|~x.page.example.org", "a.png|" } }
        << "https://img.example.net/a.png" << page << "|http*://$image,domain=page.example.org|~x.page.example.org";
    QTest::newRow("scheme-only exception on its page")
        << Lists { { "a.png", "@@|https://$image,domain=page.example.org" } }
        << "https://img.example.net/a.png" << page << "";
    // Slashes at both ends mark a regular expression. Without the C++ escapes the filter reads
    // /\/invoke\.js/.
    QTest::newRow("explicit expression") << Lists { { "/\\/invoke\\.js/" } } << "https://x.example.com/invoke.js"
                                         << page << "/\\/invoke\\.js/";
}

void RuleIndexTest::reportedRule()
{
    QFETCH(Lists, lists);
    QFETCH(QString, url);
    QFETCH(QString, page);
    QFETCH(QString, reported);

    // The lists are a temporary that is gone after this statement, so the test counts on the index
    // to keep its rules alive.
    const RuleIndex index(makeLists(lists));
    QCOMPARE(blockedBy(index, imageRequest(url, page)), reported);
}

void RuleIndexTest::searchTreeRefusals()
{
    SearchTree tree;
    const Rule plain(QStringLiteral("ads"));
    const Rule empty(QStringLiteral("$image"));
    const Rule domain(QStringLiteral("||ads.example^"));
    QVERIFY(tree.add(&plain));
    // The expected message has to be announced before the call that prints it, and the test fails
    // if it does not appear.
    QTest::ignoreMessage(QtDebugMsg, "ADB::SearchTree: Inserting rule with filter length <= 0!");
    QVERIFY(!tree.add(&empty));
    // This rule does have text, yet a domain rule is refused as well. The caller learns of it
    // through the return value and has to keep such a rule elsewhere.
    QVERIFY(!tree.add(&domain));
    tree.finish();
    const QString text = QStringLiteral("https://x.example/ads");
    QCOMPARE(tree.find(imageRequest(text), QStringLiteral("x.example"), text), &plain);
    // The request still holds the address with "ads" in it, but the tree searches the text passed
    // as the last argument, so a caller must pass the right one.
    QVERIFY(!tree.find(imageRequest(text), QStringLiteral("x.example"), QString()));

    // An unfinished tree still answers, the slow way.
    SearchTree unfinished;
    QVERIFY(unfinished.add(&plain));
    QCOMPARE(unfinished.find(imageRequest(text), QStringLiteral("x.example"), text), &plain);
}

// Indexes with empty parts: their empty tables once reached the candidate
// lists as null buffers, which a debug build of the toolkit stops on at every
// page load.
void RuleIndexTest::sparseIndexes_data()
{
    QTest::addColumn<Lists>("lists");
    QTest::addColumn<QString>("blocked");
    QTest::addColumn<QString>("css");

    QTest::newRow("no lists") << Lists() << QString() << QString();
    QTest::newRow("an empty list") << Lists({ {} }) << QString() << QString();
    // makeLists() turns both lines into Rule objects, so the index receives two rules that must
    // neither block nor hide anything.
    QTest::newRow("comments only") << Lists({ { "! nothing", "[Adblock Plus 2.0]" } }) << QString()
                                   << QString();
    QTest::newRow("blocking only") << Lists({ { "||ads.example^" } }) << "||ads.example^"
                                   << QString();
    QTest::newRow("domain style only")
        << Lists({ { "page.example.org##.ad" } }) << QString() << ".ad";
}

void RuleIndexTest::sparseIndexes()
{
    QFETCH(Lists, lists);
    QFETCH(QString, blocked);
    QFETCH(QString, css);

    const RuleIndex index(makeLists(lists));
    QCOMPARE(blockedBy(index, imageRequest("https://ads.example/banner.gif")), blocked);
    QVERIFY(!index.adBlockDisabledForUrl(QUrl("https://page.example.org/")));
    const QString sheet = index.elementHidingRulesForDomain("page.example.org");
    // An empty prefix fits any sheet, so the startsWith() check below would accept unwanted styles
    // without this comparison.
    QCOMPARE(sheet.isEmpty(), css.isEmpty());
    QVERIFY(sheet.startsWith(css));
}

void RuleIndexTest::switchedOffRuleBlocksNothing()
{
    QVector<RuleIndex::List> lists = makeLists({ { "ads", "||tracker.example^" } });
    const RuleIndex index(lists);
    // Shows that the rule blocks while switched on, so that the empty answer to the same request
    // below can be put down to the switch.
    QCOMPARE(blockedBy(index, imageRequest("https://x.example.com/ads")), QStringLiteral("ads"));
    // The index was built from copies of these lists, but copying a list copies shared pointers,
    // not rules. The change therefore reaches the very objects the index holds, without building
    // it again.
    lists[0].rules[0]->setEnabled(false);
    lists[0].rules[1]->setEnabled(false);
    QCOMPARE(blockedBy(index, imageRequest("https://x.example.com/ads")), QString());
    QCOMPARE(blockedBy(index, imageRequest("https://tracker.example/")), QString());
}

void RuleIndexTest::agreesWithReference()
{
    // Random rules and addresses over a small vocabulary, so that they meet
    // often: the index must report exactly what asking every rule reports.
    QRandomGenerator rng(42);
    const QStringList words = { "ad", "ads", "banner", "track", "pixel", "cdn", "img", "js", "x" };
    const QStringList hosts = { "example.com", "ads.example.com", "cdn.example.net", "track.example.org",
                                "a.b.example.com", "example.co.uk" };
    const QStringList options = { "", "$image", "$~image", "$script", "$third-party", "$~third-party",
                                  "$domain=example.com", "$domain=~example.com", "$match-case", "$image,third-party" };
    // The helpers capture the generator by reference, so each call draws a new value. Adding or
    // moving a call changes the rest of the sample.
    const auto word = [&] { return words.at(int(rng.bounded(words.size()))); };
    const auto host = [&] { return hosts.at(int(rng.bounded(hosts.size()))); };

    Lists lines(3);
    for (int i = 0; i < 300; ++i) {
        QString line;
        switch (rng.bounded(8)) {
        case 0: line = "||" + host() + "^"; break;
        case 1: line = "/" + word() + "/"; break;
        case 2: line = word() + "*" + word(); break;
        case 3: line = "||" + host() + "/" + word() + "^"; break;
        case 4: line = word() + "." + word() + "|"; break;
        case 5: line = "|https://" + host() + "/" + word(); break;
        case 6: line = word().toUpper(); break;
        default: line = "-" + word() + "-"; break;
        }
        line += options.at(int(rng.bounded(options.size())));
        // About 25 of the 300 lines become exceptions, enough to overrule some blocks without
        // emptying the sample.
        if (rng.bounded(12) == 0)
            line = "@@" + line;
        lines[int(rng.bounded(3))].append(line);
    }
    const QVector<RuleIndex::List> lists = makeLists(lines);
    // The reference gets the same shared Rule objects as the index. Answers can thus be compared
    // as pointers, which tells apart two rules that happen to have the same text.
    QVector<ReferenceMatcher::RuleList> ruleLists;
    for (const RuleIndex::List &list : lists)
        ruleLists.append(list.rules);
    const RuleIndex index(lists);

    const QVector<QWebEngineUrlRequestInfo::ResourceType> types = {
        QWebEngineUrlRequestInfo::ResourceTypeImage, QWebEngineUrlRequestInfo::ResourceTypeScript,
        QWebEngineUrlRequestInfo::ResourceTypeXhr };
    int blocked = 0;
    for (int i = 0; i < 3000; ++i) {
        const QString url = "https://" + host() + "/" + word() + "-" + word() + "/" + word() + "." + word()
            + (rng.bounded(3) == 0 ? "?q=" + word() : QString());
        // The page host is drawn separately from the address host, so the sample holds both
        // first-party and third-party requests for the options to tell apart.
        const Request request(QUrl(url), QUrl("https://www." + host() + "/"),
                              types.at(int(rng.bounded(types.size()))));
        // match() takes the host and the address text ready-made, unlike matchRequest(). Both
        // matchers are given the same encoded, lower-cased text, so a difference can come only
        // from the matching.
        const QString text = QString::fromLatin1(QUrl(url).toEncoded().toLower());
        const QString domain = QUrl(url).host();
        const Rule *expected = ReferenceMatcher::match(ruleLists, request, domain, text);
        const Rule *actual = index.match(request, domain, text);
        if (actual != expected) {
            QFAIL(qPrintable(QStringLiteral("%1: index %2, reference %3")
                                 .arg(url, actual ? actual->filter() : "-", expected ? expected->filter() : "-")));
        }
        // Two null answers also count as agreement, so the blocked requests are counted. The
        // limits below are a tenth and nine tenths of the 3000 requests.
        blocked += actual ? 1 : 0;
    }
    // The sample must exercise both answers.
    QVERIFY(blocked > 300);
    QVERIFY(blocked < 2700);
}

void RuleIndexTest::manyDomainRules()
{
    // Domain and page tables of the size of real lists, so that a lookup
    // meets full tables: domains with one rule and with several, rules of
    // parent domains, exceptions by domain and by text, rules limited to
    // pages. Half the hosts asked for are named by no rule.
    Lists lines(2);
    // For i = 0 all the conditions hold: list 0 gets ||host0.example^$script and ||host0.example^,
    // list 1 gets @@||img.host0.example^, @@/keep0/ and $script,domain=page0.example. For i = 1
    // just ||host1.example^ is added.
    for (int i = 0; i < 3000; ++i) {
        const QString host = QStringLiteral("host%1.example").arg(i);
        // The typed rule goes in before the general one for the same host. A script from
        // host7.example should report the first, while an image has to fall through to the second.
        if (i % 7 == 0)
            lines[0].append("||" + host + "^$script");
        lines[0].append("||" + host + "^");
        if (i % 11 == 0)
            lines[1].append("@@||img." + host + "^");
        if (i % 13 == 0)
            lines[1].append("@@/keep" + QString::number(i) + "/");
        // These rules name no host, so they can block a script from an address that no domain rule
        // knows, provided the page fits.
        if (i % 5 == 0)
            lines[1].append("$script,domain=page" + QString::number(i) + ".example");
    }
    const QVector<RuleIndex::List> lists = makeLists(lines);
    QVector<ReferenceMatcher::RuleList> ruleLists;
    for (const RuleIndex::List &list : lists)
        ruleLists.append(list.rules);
    const RuleIndex index(lists);

    QRandomGenerator rng(7);
    // The empty prefix is listed twice, so about half the addresses use the bare host. "img." can
    // meet the domain exceptions, and "a.b." forces a climb of two levels.
    const QStringList prefixes = { "", "", "img.", "a.b." };
    int blocked = 0;
    for (int i = 0; i < 3000; ++i) {
        const int n = int(rng.bounded(6000));
        const QString url = "https://" + prefixes.at(int(rng.bounded(prefixes.size())))
            + QStringLiteral("host%1.example/").arg(n) + (rng.bounded(4) == 0 ? "keep" : "x")
            + QString::number(n) + "/a.js";
        const Request request(QUrl(url),
            QUrl(QStringLiteral("https://page%1.example/").arg(rng.bounded(6000))),
            rng.bounded(2) ? QWebEngineUrlRequestInfo::ResourceTypeScript
                           : QWebEngineUrlRequestInfo::ResourceTypeImage);
        const QString text = QString::fromLatin1(QUrl(url).toEncoded().toLower());
        const QString domain = QUrl(url).host();
        const Rule *expected = ReferenceMatcher::match(ruleLists, request, domain, text);
        const Rule *actual = index.match(request, domain, text);
        if (actual != expected) {
            QFAIL(qPrintable(QStringLiteral("%1: index %2, reference %3")
                                 .arg(url, actual ? actual->filter() : "-",
                                     expected ? expected->filter() : "-")));
        }
        blocked += actual ? 1 : 0;
    }
    // About 1500 of the 3000 requests go to a host with a rule. Exceptions take some away and page
    // rules add a few, so the count should stay well inside these limits.
    QVERIFY(blocked > 1000);
    QVERIFY(blocked < 2500);
}

void RuleIndexTest::nonAsciiTextAskedOneByOne()
{
    const QVector<RuleIndex::List> lists = makeLists({ { "straße", "||x.example^", "*bä*r|", "ad" } });
    QVector<ReferenceMatcher::RuleList> ruleLists { lists.at(0).rules };
    const RuleIndex index(lists);
    // The text is passed neither encoded nor lower-cased here, unlike in the random tests. The
    // first address fits both "straße" and the domain rule, the second needs the wildcard in
    // "*bä*r|", and the third has plain "ad" right after a non-ASCII letter.
    for (const QString &text : { QStringLiteral("https://x.example/STRASSE/straße"),
                                 QStringLiteral("https://y.example/bäär"), QStringLiteral("https://y.example/äad") }) {
        const Request request = imageRequest(text);
        const QString domain = QUrl(text).host();
        QCOMPARE(index.match(request, domain, text), ReferenceMatcher::match(ruleLists, request, domain, text));
    }
    // Agreement alone would also hold if both matchers found nothing, so one answer is pinned
    // down.
    QCOMPARE(index.match(imageRequest("https://y.example/äad"), "y.example", "https://y.example/äad")->filter(),
             QStringLiteral("ad"));
}

void RuleIndexTest::elementHiding_data()
{
    // The last two columns hold the selectors expected in the global sheet and in the sheet for
    // the host.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QStringList>("global");
    QTest::addColumn<QStringList>("domain");

    const QStringList none;
    QTest::newRow("global rule") << QStringList { "##.ad" } << "other.org" << QStringList { ".ad" } << none;
    // An exception for one domain takes the selector out of the global sheet, as that sheet is the
    // same for every host. The next row shows it coming back through the domain sheet of hosts
    // outside example.com.
    QTest::newRow("exception for a domain, on it")
        << QStringList { "##.ad", "example.com#@#.ad" } << "shop.example.com" << none << none;
    QTest::newRow("exception for a domain, elsewhere")
        << QStringList { "##.ad", "example.com#@#.ad" } << "other.org" << none << QStringList { ".ad" };
    QTest::newRow("exception everywhere") << QStringList { "##.ad", "#@#.ad" } << "other.org" << none << none;
    QTest::newRow("exception alone") << QStringList { "#@#.ad", "##.b" } << "other.org" << QStringList { ".b" }
                                     << none;
    QTest::newRow("two domains share a selector, first")
        << QStringList { "a.example##.x", "b.example##.x" } << "a.example" << none << QStringList { ".x" };
    QTest::newRow("two domains share a selector, second")
        << QStringList { "a.example##.x", "b.example##.x" } << "www.b.example" << none << QStringList { ".x" };
    // On other.org the selector is due from the global rule alone. The rule for a.example must
    // neither remove it there nor add it to the domain sheet.
    QTest::newRow("global and domain rule share a selector")
        << QStringList { "##.x", "a.example##.x" } << "other.org" << QStringList { ".x" } << none;
    QTest::newRow("switched off") << QStringList { "##.ad!off" } << "other.org" << none << none;
    // Braces in a selector would close the declaration early and put foreign styles into the
    // sheet. That rule is dropped on its own, and .b stays.
    QTest::newRow("unsafe selector") << QStringList { "##.a{color:red}", "##.b" } << "other.org"
                                     << QStringList { ".b" } << none;
    // A rule that merely excludes a domain applies nearly everywhere, but it still belongs in the
    // domain sheet, since the global one cannot leave a.example out.
    QTest::newRow("blocked domain only") << QStringList { "~a.example##.y" } << "b.example" << none
                                         << QStringList { ".y" };
    QTest::newRow("no rules") << QStringList() << "other.org" << none << none;
}

void RuleIndexTest::elementHiding()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, host);
    QFETCH(QStringList, global);
    QFETCH(QStringList, domain);

    RuleIndex::List list { QStringLiteral("list"), {} };
    for (QString line : lines) {
        // "!off" is a marker of this test and not filter syntax. It is cut off before the line is
        // parsed and becomes setEnabled(false).
        const bool off = line.endsWith(QLatin1String("!off"));
        line.remove(QLatin1String("!off"));
        auto rule = std::make_shared<Rule>(line);
        rule->setEnabled(!off);
        list.rules.append(rule);
    }
    const RuleIndex index({ list });

    // The sheets end their style rules differently, the global one with a space and the domain one
    // with a newline. Comparing whole strings also checks the order and that no selector appears
    // twice.
    QString expectedGlobal;
    for (const QString &selector : global)
        expectedGlobal += selector + QStringLiteral("{display:none !important;} ");
    QString expectedDomain;
    for (const QString &selector : domain)
        expectedDomain += selector + QStringLiteral("{display:none !important;}\n");
    QCOMPARE(index.elementHidingRules(), expectedGlobal);
    QCOMPARE(index.elementHidingRulesForDomain(host), expectedDomain);
}

void RuleIndexTest::oneStyleRulePerSelector()
{
    // Each selector is its own style rule: a selector the engine does not
    // understand drops only itself.
    RuleIndex::List list { QStringLiteral("list"), {} };
    for (int i = 0; i < 2002; ++i)
        list.rules.append(std::make_shared<Rule>(QStringLiteral("##.s%1").arg(i)));
    const RuleIndex index({ list });
    const QString css = index.elementHidingRules();
    QCOMPARE(css.count(QStringLiteral("{display:none !important;} ")), 2002);
    QVERIFY(css.startsWith(QStringLiteral(".s0{display:none !important;} .s1{")));
    // None of the selectors contains a comma, so one in the sheet would mean that selectors had
    // been grouped.
    QVERIFY(!css.contains(QLatin1Char(',')));
}

void RuleIndexTest::sharedDomainListsStayApart()
{
    // Rules of a list with the same domain text share one domain list; an
    // exception that limits one of them must leave the others as they were,
    // and the same text read with another separator is another list.
    const QByteArray text = "a.example,b.example##.x\n"
                            "a.example,b.example##.y\n"
                            "a.example#@#.x\n"
                            "c.example|d.example##.z\n"
                            "ad$domain=c.example|d.example\n";
    // The rules are read from one text instead of through makeLists(), which parses lines one at a
    // time and would give them no common list to share.
    const QVector<std::shared_ptr<Rule>> rules = Subscription::readFilterList(text, nullptr, {});
    // One rule per line, in order, is what lets the checks below use rules.at(n) for line n.
    QCOMPARE(rules.size(), 5);
    const RuleIndex index({ RuleIndex::List { QStringLiteral("list"), rules } });

    const QString declaration = QStringLiteral("{display:none !important;}\n");
    // The exception removes .x on a.example, while .y, written with the same domain text, has to
    // remain there.
    QCOMPARE(index.elementHidingRulesForDomain(QStringLiteral("a.example")), ".y" + declaration);
    QCOMPARE(index.elementHidingRulesForDomain(QStringLiteral("b.example")), ".x" + declaration + ".y" + declaration);
    const QStringList ab { "a.example", "b.example" };
    // Building the index must not write the exception back into the rules: .x still allows both
    // domains and has none blocked, just as .y does.
    QCOMPARE(rules.at(0)->allowedDomains(), ab);
    QVERIFY(rules.at(0)->blockedDomains().isEmpty());
    QCOMPARE(rules.at(1)->allowedDomains(), ab);
    QVERIFY(rules.at(1)->blockedDomains().isEmpty());

    // Element-hiding rules separate domains with commas, so here the bar is part of a single name.
    // In the $domain option the bar is the separator, and the same text gives two names.
    QCOMPARE(rules.at(3)->allowedDomains(), QStringList { "c.example|d.example" });
    QCOMPARE(rules.at(4)->allowedDomains(), QStringList({ "c.example", "d.example" }));
    // d.example is the second name in the option, so a block on that page shows that the text was
    // split.
    QCOMPARE(blockedBy(index, imageRequest("https://x.example/ad", "https://d.example/")), QStringLiteral("ad$domain=c.example|d.example"));
    QCOMPARE(blockedBy(index, imageRequest("https://x.example/ad", "https://e.example/")), QString());
}

void RuleIndexTest::documentException()
{
    const RuleIndex index(makeLists({ { "@@||example.com^$document", "||ads.example^", "@@||example.com^$elemhide" } }));
    QVERIFY(index.adBlockDisabledForUrl(QUrl(QStringLiteral("https://www.example.com/"))));
    QVERIFY(!index.adBlockDisabledForUrl(QUrl(QStringLiteral("https://other.org/"))));
    // Requests of such pages are still blocked.
    QCOMPARE(blockedBy(index, imageRequest("https://ads.example/a.png", "https://www.example.com/")),
             QStringLiteral("||ads.example^"));
}

void RuleIndexTest::benchmarkVerdicts()
{
    const QString data = QStringLiteral(KELVRA_TEST_DATA_DIR "/adblock/");
    QProcess bench;
    bench.start(QStringLiteral(KELVRA_BIN_DIR "/kelvra-adblock-bench"),
                { QStringLiteral("--verdicts"), QStringLiteral("--requests"), data + "requests.tsv",
                  data + "rules.txt" });
    // Also returns false when the program could not be started, so the benchmark has to be built
    // before this test runs. The limit is 60 seconds.
    QVERIFY(bench.waitForFinished(60000));
    QCOMPARE(bench.exitCode(), 0);
    QFile expected(data + "verdicts.txt");
    QVERIFY(expected.open(QIODevice::ReadOnly));
    // The whole output is compared, including its order and line ends. A deliberate change in what
    // the benchmark prints needs verdicts.txt updated with it.
    QCOMPARE(QString::fromUtf8(bench.readAllStandardOutput()), QString::fromUtf8(expected.readAll()));
}

KV_TEST_CORE_MAIN(RuleIndexTest)

#include "tst_ruleindex.moc"
