/*
 * Checks the text that Kv::PageScripts generates by comparing it with exact expected strings or
 * fragments; no script is run here. The two table-driven tests take their rows from the function
 * with the same name plus _data, which Qt Test calls first, and fetch the columns by name. The
 * form tests instead build one script each and search it for the statements that matter.
 */
#include "web/pagescripts.h"

#include "testprofile.h"

#include <QUrl>
#include <QtTest>

// The scripts written for pages: text from outside goes in as an encoded
// string literal and can never end it.
class PageScriptsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stringLiteral_data();
    void stringLiteral();
    void postFormEncodesEveryField();
    void postFormStopsAtNul();
    void webOrigin_data();
    void webOrigin();
};

void PageScriptsTest::stringLiteral_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("literal");

    QTest::newRow("plain") << QStringLiteral("abc") << QStringLiteral("\"abc\"");
    QTest::newRow("empty") << QString() << QStringLiteral("\"\"");
    QTest::newRow("quotes") << QStringLiteral("it's \"x\"") << QStringLiteral("\"it's \\\"x\\\"\"");
    // The input is a backslash and a single quote. Only the backslash is doubled: the literal is
    // delimited by double quotes, so a single quote needs no escape.
    QTest::newRow("backslash before quote") << QStringLiteral("\\'") << QStringLiteral("\"\\\\'\"");
    QTest::newRow("line ends") << QStringLiteral("a\nb\rc\td")
                               << QStringLiteral("\"a\\nb\\rc\\td\"");
    // Older JavaScript engines treat U+2028 and U+2029 as line ends, which would break a literal
    // that held them raw.
    QTest::newRow("line separators")
        << QString(QChar(0x2028)) + QChar(0x2029) << QStringLiteral("\"\\u2028\\u2029\"");
    QTest::newRow("control") << QString(QChar(0x01)) + QChar(0x7f)
                             << QStringLiteral("\"\\u0001\\u007f\"");
    QTest::newRow("non-ascii") << QStringLiteral("é€") << QStringLiteral("\"é€\"");
}

void PageScriptsTest::stringLiteral()
{
    QFETCH(QString, text);
    QFETCH(QString, literal);
    QCOMPARE(Kv::PageScripts::stringLiteral(text), literal);
}

void PageScriptsTest::postFormEncodesEveryField()
{
    // The body is percent-decoded before it is encoded as literals: %27 becomes a single quote,
    // and %22%29%3B becomes ");, which would close the value early if its quote were not escaped.
    const QString script = Kv::PageScripts::postForm(
        QUrl(QStringLiteral("http://h/a'b")), "n%27=it%27s&x=%22%29%3B");
    QVERIFY(script.contains(QStringLiteral("form.setAttribute('action', \"http://h/a'b\");")));
    QVERIFY(script.contains(
        QStringLiteral("val.setAttribute('name', \"n'\");val.setAttribute('value', \"it's\");")));
    QVERIFY(script.contains(
        QStringLiteral("val.setAttribute('name', \"x\");val.setAttribute('value', \"\\\");\");")));
    // Two inputs, in the order of the data.
    QCOMPARE(script.count(QStringLiteral("document.createElement('input')")), 2);
    QVERIFY(script.indexOf(QStringLiteral("\"n'\"")) < script.indexOf(QStringLiteral("\"x\"")));
}

void PageScriptsTest::postFormStopsAtNul()
{
    // The explicit length of 7 keeps the NUL and b=2 in the array; without it QByteArray itself
    // would stop at a=1 and the test would prove nothing.
    const QString script
        = Kv::PageScripts::postForm(QUrl(QStringLiteral("http://h/")), QByteArray("a=1\0b=2", 7));
    QCOMPARE(script.count(QStringLiteral("document.createElement('input')")), 1);
    QVERIFY(!script.contains(QStringLiteral("\"b\"")));
}

void PageScriptsTest::webOrigin_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("origin");

    QTest::newRow("default port") << "http://Example.TEST:80/a?b#c" << "http://example.test";
    QTest::newRow("other port") << "https://example.test:8443/" << "https://example.test:8443";
    QTest::newRow("https default") << "https://example.test:443/x" << "https://example.test";
    QTest::newRow("address") << "http://[::1]:8080/" << "http://[::1]:8080";
    QTest::newRow("international") << "http://b\u00fccher.test/" << "http://xn--bcher-kva.test";
    // A file URL keeps its scheme with no path, while the rows below, which have no host, give the
    // word null.
    QTest::newRow("file") << "file:///tmp/x.html" << "file://";
    QTest::newRow("blank") << "about:blank" << "null";
    QTest::newRow("data") << "data:text/html,x" << "null";
    QTest::newRow("empty") << QString() << "null";
}

void PageScriptsTest::webOrigin()
{
    QFETCH(QString, url);
    QFETCH(QString, origin);
    QCOMPARE(Kv::PageScripts::webOrigin(QUrl(url)), origin);
}

KV_TEST_CORE_MAIN(PageScriptsTest)
#include "tst_pagescripts.moc"
