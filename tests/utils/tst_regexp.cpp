/*
 * Pins down the behaviour of Kv::RegExp, a stateful wrapper whose searches leave a matched length
 * and captures behind in the object. A table drives indexIn through offsets, case, greediness and
 * groups, and the other tests cover what a table cannot show: null against empty captures, a
 * result that is cleared by a failed search, and options that survive a switch of greediness.
 * Copies take over the pattern and options but not the result of the last search.
 */
#include "utils/regexp.h"

#include "testprofile.h"

#include <QtTest>

class RegExpTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void indexIn_data();
    void indexIn();
    void groupsNotTakingPartAreNull();
    void failedSearchClearsResult();
    void setMinimalKeepsOtherOptions();
    void copyTakesExpressionOnly();
};

// A captures list starts with the whole match, followed by the groups in order; it is empty where
// no match is expected.
void RegExpTest::indexIn_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("caseInsensitive");
    QTest::addColumn<bool>("minimal");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("captures");

    const QStringList none;
    // An offset equal to the length is still a valid place to search: "a*" matches the empty text
    // at 3. One step further, as in the next row, nothing is found.
    QTest::newRow("offset at end, empty match")
        << "a*" << false << false << "abc" << 3 << 3 << QStringList({ "" });
    QTest::newRow("offset beyond end") << "a*" << false << false << "abc" << 4 << -1 << none;
    QTest::newRow("offset skips earlier match")
        << "b" << false << false << "abab" << 2 << 3 << QStringList({ "b" });
    QTest::newRow("dot matches newline")
        << "a.b" << false << false << "xa\nb" << 0 << 1 << QStringList({ "a\nb" });
    QTest::newRow("case-sensitive") << "ABC" << false << false << "xabc" << 0 << -1 << none;
    QTest::newRow("case-insensitive")
        << "ABC" << true << false << "xabc" << 0 << 1 << QStringList({ "abc" });
    // The greedy form runs on to the last ">" and takes all 7 characters, across the newline; the
    // minimal one below stops at the first ">" after 3.
    QTest::newRow("greedy") << "<.+>" << false << false << "<a>\n<b>" << 0 << 0
                            << QStringList({ "<a>\n<b>" });
    QTest::newRow("minimal") << "<.+>" << false << true << "<a>\n<b>" << 0 << 0
                             << QStringList({ "<a>" });
    QTest::newRow("groups") << "(\\w+)@(\\w+)" << false << false << "mail me@host now" << 0 << 5
                            << QStringList({ "me@host", "me", "host" });
}

void RegExpTest::indexIn()
{
    QFETCH(QString, pattern);
    QFETCH(bool, caseInsensitive);
    QFETCH(bool, minimal);
    QFETCH(QString, text);
    QFETCH(int, offset);
    QFETCH(int, index);
    QFETCH(QStringList, captures);

    Kv::RegExp re(pattern, caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
    re.setMinimal(minimal);
    QVERIFY(re.isValid());

    QCOMPARE(re.indexIn(text, offset), index);
    // A failed search reports -1, not 0, which would mean an empty match. The condition also keeps
    // first() from being called on an empty list.
    QCOMPARE(re.matchedLength(), index < 0 ? -1 : captures.first().size());
    for (int i = 0; i < captures.size(); ++i)
        QCOMPARE(re.capture(i), captures.at(i));
    // The first number past the last group gives a null string. In rows without a match this asks
    // for capture(0), so it also shows that the whole match is null.
    QVERIFY(re.capture(captures.size()).isNull());
    QVERIFY(re.capture(-1).isNull());
}

// Null tells a group that was skipped from one that matched nothing, a difference isEmpty() alone
// cannot show.
void RegExpTest::groupsNotTakingPartAreNull()
{
    // At the end of the pattern.
    Kv::RegExp trailing(QStringLiteral("(a)(b)?"), Qt::CaseSensitive);
    QCOMPARE(trailing.indexIn(QStringLiteral("ac"), 0), 0);
    QCOMPARE(trailing.capture(1), QStringLiteral("a"));
    QVERIFY(trailing.capture(2).isNull());

    // In the middle: later groups keep their numbers.
    Kv::RegExp alternatives(QStringLiteral("(a)|(b)"), Qt::CaseSensitive);
    QCOMPARE(alternatives.indexIn(QStringLiteral("b"), 0), 0);
    QVERIFY(alternatives.capture(1).isNull());
    QCOMPARE(alternatives.capture(2), QStringLiteral("b"));

    // A group that took part with an empty text is not null.
    Kv::RegExp empty(QStringLiteral("a(x*)"), Qt::CaseSensitive);
    QCOMPARE(empty.indexIn(QStringLiteral("a"), 0), 0);
    QVERIFY(!empty.capture(1).isNull());
    QVERIFY(empty.capture(1).isEmpty());
}

// The first search finds "bb" at 1, so there is a real result to lose. After the second one fails,
// neither the length nor a capture of the first may remain.
void RegExpTest::failedSearchClearsResult()
{
    Kv::RegExp re(QStringLiteral("(b+)"), Qt::CaseSensitive);
    QCOMPARE(re.matchedLength(), -1);
    QCOMPARE(re.indexIn(QStringLiteral("abba"), 0), 1);
    QCOMPARE(re.matchedLength(), 2);
    QCOMPARE(re.capture(1), QStringLiteral("bb"));

    QCOMPARE(re.indexIn(QStringLiteral("aaa"), 0), -1);
    QCOMPARE(re.matchedLength(), -1);
    QVERIFY(re.capture(0).isNull());
    QVERIFY(re.capture(1).isNull());
}

void RegExpTest::setMinimalKeepsOtherOptions()
{
    Kv::RegExp re(QStringLiteral("A.+C"), Qt::CaseInsensitive);
    const QRegularExpression::PatternOptions base = QRegularExpression::DotMatchesEverythingOption
        | QRegularExpression::CaseInsensitiveOption;
    QCOMPARE(re.patternOptions(), base);

    re.setMinimal(true);
    // Greediness is one flag on top of the others, so setting and clearing it must leave the base
    // options as they were.
    QCOMPARE(re.patternOptions(), base | QRegularExpression::InvertedGreedinessOption);
    QCOMPARE(re.indexIn(QStringLiteral("aXc\nYc"), 0), 0);
    // Minimal matching ends at the first "c", giving "aXc" with 3 characters; greedy matching
    // further down reaches the last one, giving all 6.
    QCOMPARE(re.matchedLength(), 3);

    re.setMinimal(false);
    QCOMPARE(re.patternOptions(), base);
    QCOMPARE(re.indexIn(QStringLiteral("aXc\nYc"), 0), 0);
    QCOMPARE(re.matchedLength(), 6);
}

void RegExpTest::copyTakesExpressionOnly()
{
    Kv::RegExp empty;
    QVERIFY(empty.pattern().isEmpty());
    QCOMPARE(empty.patternOptions(),
        QRegularExpression::PatternOptions(QRegularExpression::DotMatchesEverythingOption));
    QCOMPARE(empty.matchedLength(), -1);

    Kv::RegExp re(QStringLiteral("(b)"), Qt::CaseInsensitive);
    // The source needs a result of its own before it is copied, or the checks for an empty result
    // in the copies would prove nothing.
    QCOMPARE(re.indexIn(QStringLiteral("aB"), 0), 1);

    const Kv::RegExp copy(re);
    QCOMPARE(copy.pattern(), re.pattern());
    QCOMPARE(copy.patternOptions(), re.patternOptions());
    QCOMPARE(copy.matchedLength(), -1);
    QVERIFY(copy.capture(0).isNull());

    Kv::RegExp assigned;
    assigned = re;
    QCOMPARE(assigned.pattern(), re.pattern());
    QCOMPARE(assigned.matchedLength(), -1);
    QVERIFY(assigned.capture(1).isNull());
    // The source keeps its own result.
    QCOMPARE(re.capture(1), QStringLiteral("B"));
}

KV_TEST_CORE_MAIN(RegExpTest)
#include "tst_regexp.moc"
