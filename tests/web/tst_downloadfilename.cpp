/*
 * Checks the rule that turns a name from outside into a file name: harmless() replaces, trims and
 * shortens and reports which changes it made, and numbered() adds "(n)" within the same room. Rows
 * with fixed results pin single cases, while two wide passes take each code point and thousands of
 * random names. Each result also goes through faultOf(), which asks the separate
 * downloadNameFault() whether the name still has a fault. Lengths are counted in UTF-8 bytes.
 */
#include "web/downloadfilename.h"

#include "downloadnamecheck.h"
#include "testprofile.h"

#include <QRandomGenerator>
#include <QtTest>

namespace DownloadFileName = Kv::DownloadFileName;
using Changes = DownloadFileName::Changes;

// Lets a QVariant hold Changes, which a test data column and QFETCH need.
Q_DECLARE_METATYPE(Changes)

namespace {

// The room for a name in a folder of a usual file system (255 bytes), less
// the engine's ".download" while it runs: what the downloads get here.
constexpr int Limit = 246;

// One code point (QString::fromUcs4 would drop a byte order mark).
QString fromCodePoint(uint codePoint)
{
    // Below U+10000 one unit is enough, also for half a surrogate pair. Above, two are needed:
    // U+1F600 becomes D83D DE00.
    if (!QChar::requiresSurrogates(codePoint))
        return QString(QChar(ushort(codePoint)));
    const QChar pair[]
        = { QChar(QChar::highSurrogate(codePoint)), QChar(QChar::lowSurrogate(codePoint)) };
    return QString(pair, 2);
}

QString repeated(const QString &text, int times)
{
    return text.repeated(times);
}

// The text with every code point that does not show as itself (controls,
// format characters, blanks other than the space) written as \u{hex}, for
// messages that must read as one plain line.
QString shown(const QString &text)
{
    QString out;
    const QVector<uint> codePoints = text.toUcs4();
    for (uint c : codePoints) {
        const QChar::Category category = QChar::category(c);
        if (isNeverInDownloadNames(c) || (QChar::isSpace(c) && c != ' ')
            || category == QChar::Other_PrivateUse || category == QChar::Other_NotAssigned)
            out += QStringLiteral("\\u{%1}").arg(c, 0, 16);
        else
            out += fromCodePoint(c);
    }
    return out;
}

// What is wrong with a name the rule made, for a message; empty when nothing.
QString faultOf(const QString &name, int maxBytes)
{
    // A finished name must be stable: the rule applied again may not alter it. For that fault the
    // message adds what the second pass made of the name.
    const QString fault = downloadNameFault(name, maxBytes);
    if (fault == QLatin1String("changed again"))
        return QStringLiteral("changed again, into \"%1\"")
            .arg(shown(Kv::DownloadFileName::harmless(name, maxBytes).name));
    return fault;
}

} // namespace

// The rule that makes any name a server sends (or a person types) into the
// name a download is saved under: one table of the classes of names, the
// whole classes of characters, and names generated from fixed seeds.
class DownloadFileNameTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void harmless_data();
    void harmless();
    void numbered_data();
    void numbered();
    void everyCharacter();
    void generatedNames_data();
    void generatedNames();
};

void DownloadFileNameTest::harmless_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<Changes>("changes");

    using namespace DownloadFileName;
    // Takes the name and its expected result side by side, but must stream them in the order of
    // the columns above, with maxBytes second.
    const auto row = [](const char *tag, const QString &name, const QString &expected,
                         Changes changes, int maxBytes = Limit) {
        QTest::newRow(tag) << name << maxBytes << expected << changes;
    };

    // Folder parts.
    row("parent folders", "../../x.txt", "x.txt", FolderPart);
    row("absolute path", "/etc/x.txt", "x.txt", FolderPart);
    row("backslashes", "..\\..\\x.txt", "x.txt", FolderPart);
    // With the folder part cut, ".." is left here and nothing at all in the next row. Neither can
    // name a file, so "download" takes its place and both flags are set.
    row("parent folder last", "a/..", "download", FolderPart | DotsAndBlanks);
    row("folder only", "a/", "download", FolderPart | DotsAndBlanks);

    // Control characters.
    row("line breaks", "a\nb\r.txt", "a_b_.txt", ControlCharacter);
    row("tab, delete and a C1 control", "c\td\x7f" + fromCodePoint(0x85) + ".txt", "c_d__.txt",
        ControlCharacter);
    // Unicode classes these two as separators, not controls, but they break lines too and are
    // reported as control characters.
    row("line and paragraph separators",
        "e" + fromCodePoint(0x2028) + "f" + fromCodePoint(0x2029) + ".txt", "e_f_.txt",
        ControlCharacter);
    row("nul", QString("g") + QChar(0) + "h.txt", "g_h.txt", ControlCharacter);
    row("half a surrogate pair", QString("i") + QChar(0xd800) + "j.txt", "i_j.txt",
        ControlCharacter);

    // Format characters: each one that can turn or hide how a name reads.
    const struct
    {
        // The last entry lies beyond U+FFFF and takes two UTF-16 units, but must still give a
        // single "_".
        uint codePoint;
        const char *what;
    } formats[] = {
        { 0x202e, "right-to-left override" },
        { 0x202d, "left-to-right override" },
        { 0x202a, "left-to-right embedding" },
        { 0x202b, "right-to-left embedding" },
        { 0x202c, "pop directional formatting" },
        { 0x200e, "left-to-right mark" },
        { 0x200f, "right-to-left mark" },
        { 0x061c, "Arabic letter mark" },
        { 0x2066, "left-to-right isolate" },
        { 0x2067, "right-to-left isolate" },
        { 0x2068, "first strong isolate" },
        { 0x2069, "pop directional isolate" },
        { 0x200b, "zero width space" },
        { 0x200c, "zero width non-joiner" },
        { 0x200d, "zero width joiner" },
        { 0x2060, "word joiner" },
        { 0xfeff, "byte order mark" },
        { 0x00ad, "soft hyphen" },
        { 0xe0065, "tag letter beyond the first plane" },
    };
    // After a right-to-left override "fdp.exe" is displayed as "exe.pdf", so a program would look
    // like a document. With "_" in its place the letters show in their real order.
    for (const auto &format : formats) {
        QTest::addRow("format: %s", format.what)
            << "invoice" + fromCodePoint(format.codePoint) + "fdp.exe" << Limit << "invoice_fdp.exe"
            << Changes(FormatCharacter);
    }
    row("format and control together",
        fromCodePoint(0x2067) + "a\n" + fromCodePoint(0x2069) + ".txt", "_a__.txt",
        FormatCharacter | ControlCharacter);

    // Dots and blanks.
    row("dot", ".", "download", DotsAndBlanks);
    row("dot dot", "..", "download", DotsAndBlanks);
    row("three dots", "...", "download", DotsAndBlanks);
    row("blanks around two dots", " .. ", "download", DotsAndBlanks);
    row("blanks only", "   ", "download", DotsAndBlanks);
    row("dots between blanks", ". . .", "download", DotsAndBlanks);
    row("empty", "", "download", DotsAndBlanks);
    row("dot at the end", "x.txt.", "x.txt", DotsAndBlanks);
    row("blank at the end", "x.pdf ", "x.pdf", DotsAndBlanks);
    row("blank at the start", " x.txt", "x.txt", DotsAndBlanks);
    row("wide blanks at both ends", fromCodePoint(0xa0) + "x.txt" + fromCodePoint(0x3000), "x.txt",
        DotsAndBlanks);
    row("dots and blanks at the end", "x.exe . .", "x.exe", DotsAndBlanks);
    // The replaced character leaves "_", so a name remains and "download" is not used.
    row("a format character before dots", fromCodePoint(0x200b) + "..", "_",
        FormatCharacter | DotsAndBlanks);

    // Over-long: bytes, not characters, count; the extension stays.
    row("letters and extension", repeated("a", 300) + ".txt", repeated("a", 242) + ".txt", TooLong);
    row("letters, no extension", repeated("a", 300), repeated("a", Limit), TooLong);
    // (246 - 4) / 2 = 121 letters of two bytes. The "x" goes, as the cut takes the end of the part
    // before the extension.
    row("two-byte letters and extension", repeated("é", 200) + "x.txt", repeated("é", 121) + ".txt",
        TooLong);
    row("two-byte letters, no extension", repeated("é", 200), repeated("é", 123), TooLong);
    // 80 letters of three bytes fill 240 of the 242 bytes; the other two stay unused rather than
    // hold part of a letter.
    row("three-byte letters", repeated("日", 100) + ".pdf", repeated("日", 80) + ".pdf", TooLong);
    row("four-byte letters are not split", repeated(fromCodePoint(0x1f600), 70) + ".png",
        repeated(fromCodePoint(0x1f600), 60) + ".png", TooLong);
    // Letter and accent take 1 + 2 = 3 bytes. After 80 pairs two bytes remain, enough for another
    // "e" but not for its accent, so neither is kept.
    row("a letter keeps its accent", repeated("e" + fromCodePoint(0x301), 100) + ".txt",
        repeated("e" + fromCodePoint(0x301), 80) + ".txt", TooLong);
    // One letter with its accents is larger than the whole room here, so the cut has to fall among
    // the accents: 1 + 120 * 2 = 241 of 242 bytes.
    row("one letter with hundreds of accents", "a" + repeated(fromCodePoint(0x301), 300) + ".txt",
        "a" + repeated(fromCodePoint(0x301), 120) + ".txt", TooLong);
    // An extension that cannot fit is cut like other text: 2 + 244 = 246.
    row("extension itself over-long", "a." + repeated("b", 300), "a." + repeated("b", 244),
        TooLong);
    // Dot and extension take 123 bytes, exactly half of 246, and stay whole; the other 123 go to
    // the front.
    row("extension of half the room kept", repeated("a", 300) + "." + repeated("e", 122),
        repeated("a", 123) + "." + repeated("e", 122), TooLong);
    // The first 242 bytes would end in the blank, which is dropped as well, leaving 241 letters.
    row("cut before a blank", repeated("a", 241) + " " + repeated("b", 100) + ".txt",
        repeated("a", 241) + ".txt", TooLong);
    row("the file system's whole room", repeated("a", 300) + ".txt", repeated("a", 251) + ".txt",
        TooLong, 255);
    row("a smaller file system", repeated("é", 100) + ".txt", repeated("é", 69) + ".txt", TooLong,
        143);
    // 242 + 4 = 246: a name that just fits is left alone and sets no flag.
    row("exactly at the limit", repeated("a", 242) + ".txt", repeated("a", 242) + ".txt",
        Changes());
    row("multi-byte, exactly at the limit", repeated("é", 121) + ".txt",
        repeated("é", 121) + ".txt", Changes());

    // Ordinary names stay as they are.
    for (const QString &name : { QStringLiteral("x.txt"), QStringLiteral("résumé.pdf"),
             QStringLiteral("my file (2).tar.gz"), QStringLiteral("日本語の文書.docx"),
             QString("photo " + fromCodePoint(0x1f600) + ".png"),
             QString("love " + fromCodePoint(0x2764) + fromCodePoint(0xfe0f) + ".txt"),
             QString::fromUtf8("تقرير.pdf"), QStringLiteral(".gitignore"),
             QStringLiteral("a .. b.txt"), QStringLiteral("notes"), QStringLiteral("100%.txt"),
             QStringLiteral("quote\"s & <tags>.html") }) {
        // Among what must stay: a dot at the start, dots and blanks inside, right-to-left letters,
        // and the variation selector U+FE0F after the heart.
        QTest::addRow("kept: %s", qPrintable(name)) << name << Limit << name << Changes();
    }
}

void DownloadFileNameTest::harmless()
{
    QFETCH(QString, name);
    QFETCH(int, maxBytes);
    QFETCH(QString, expected);
    QFETCH(Changes, changes);

    const DownloadFileName::Result result = DownloadFileName::harmless(name, maxBytes);
    QCOMPARE(result.name, expected);
    QCOMPARE(int(result.changes), int(changes));
    // Also guards the table: a row that expects a faulty name fails here even when the rule
    // returns just that name.
    const QString fault = faultOf(result.name, maxBytes);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void DownloadFileNameTest::numbered_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("expected");

    QTest::newRow("before the extension") << "x.txt" << 1 << "x(1).txt";
    QTest::newRow("no extension") << "download" << 2 << "download(2)";
    // A dot at the start begins no extension, so the number goes to the end.
    QTest::newRow("hidden name") << ".gitignore" << 1 << ".gitignore(1)";
    QTest::newRow("last extension") << "a.tar.gz" << 3 << "a.tar(3).gz";
    // Letters give way to the number: 246 - 3 for "(1)" - 4 for ".txt" = 239.
    QTest::newRow("at the limit") << repeated("a", 242) + ".txt" << 1
                                  << repeated("a", 239) + "(1).txt";
    QTest::newRow("multi-byte at the limit")
        << repeated("é", 121) + ".txt" << 12 << repeated("é", 119) + "(12).txt";
    // An extension this long is not kept apart: the number goes last and the letters make room, 2
    // + 241 + 3 = 246.
    QTest::newRow("over-long extension")
        << "a." + repeated("b", 244) << 1 << "a." + repeated("b", 241) + "(1)";
}

void DownloadFileNameTest::numbered()
{
    QFETCH(QString, name);
    QFETCH(int, number);
    QFETCH(QString, expected);

    const QString result = DownloadFileName::numbered(name, number, Limit);
    QCOMPARE(result, expected);
    const QString fault = faultOf(result, Limit);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

// Every code point between two letters: the replaced classes become "_",
// the folder separators cut the name, and everything else stays.
void DownloadFileNameTest::everyCharacter()
{
    QStringList wrong;
    // Surrogate values are included, each standing alone in its name. Ten wrong results end the
    // loop, which keeps the message short.
    for (uint c = 0; c <= 0x10ffff && wrong.size() < 10; ++c) {
        const QString name = "a" + fromCodePoint(c) + "b.txt";
        const DownloadFileName::Result result = DownloadFileName::harmless(name, Limit);
        // Dots and blanks are at neither end here, so they stay: "." gives "a.b.txt".
        QString expected = name;
        if (isNeverInDownloadNames(c))
            expected = QStringLiteral("a_b.txt");
        else if (c == '/' || c == '\\')
            expected = QStringLiteral("b.txt");
        if (result.name != expected || !faultOf(result.name, Limit).isEmpty())
            wrong << QStringLiteral("U+%1 gave \"%2\"")
                         .arg(c, 4, 16, QLatin1Char('0'))
                         .arg(shown(result.name));
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral(", "))));
}

void DownloadFileNameTest::generatedNames_data()
{
    QTest::addColumn<quint32>("seed");
    for (quint32 seed = 1; seed <= 8; ++seed)
        QTest::addRow("seed %u", seed) << seed;
}

// Names made of random pieces of every class, at several limits: each
// comes out harmless, and so does each numbered form of it.
void DownloadFileNameTest::generatedNames()
{
    QFETCH(quint32, seed);
    // All draws below come from this generator, so a failing seed repeats exactly. Adding or
    // reordering draws changes every name that follows.
    QRandomGenerator random(seed);
    const QStringList pieces = { ".", "..", " ", "/", "\\", "\n", "\t", QString(QChar(0)),
        fromCodePoint(0x202e), fromCodePoint(0x2066), fromCodePoint(0x200d), fromCodePoint(0xfeff),
        fromCodePoint(0xe0041), fromCodePoint(0x2028), QString(QChar(0xdc00)), fromCodePoint(0xa0),
        fromCodePoint(0x3000), "a", "Z", "7", "é", "日", fromCodePoint(0x1f600),
        fromCodePoint(0x301), ".txt", ".exe", "x", "-", "(1)" };
    // The bound in the draw from this array must match its size. At 40 even the shorter names can
    // reach the cut.
    const int limits[] = { Limit, 255, 143, 40 };
    for (int round = 0; round < 2000; ++round) {
        QString name;
        // Every tenth round draws up to 399 pieces, the others up to 29; zero pieces give the
        // empty name.
        const int length = int(random.bounded(round % 10 == 0 ? 400 : 30));
        for (int i = 0; i < length; ++i)
            name += pieces.at(int(random.bounded(pieces.size())));
        const int limit = limits[random.bounded(4)];
        const QString made = DownloadFileName::harmless(name, limit).name;
        QString fault = faultOf(made, limit);
        const int number = int(random.bounded(1, 100000));
        const QString withNumber = DownloadFileName::numbered(made, number, limit);
        if (fault.isEmpty())
            fault = faultOf(withNumber, limit);
        // In a name that is already full, letters must give way, not the number; if the cut took
        // the number, both names would be equal.
        if (fault.isEmpty() && withNumber == made)
            fault = QStringLiteral("numbering changed nothing");
        // The four texts go in with one arg() call, so a "%" inside a name would not be taken for
        // a place to fill.
        QVERIFY2(fault.isEmpty(),
            qPrintable(QStringLiteral("seed %1, round %2, limit %3, number %4: \"%5\" gave \"%6\" "
                                      "and \"%7\": %8")
                           .arg(seed)
                           .arg(round)
                           .arg(limit)
                           .arg(number)
                           .arg(shown(name), shown(made), shown(withNumber), fault)));
    }
}

KV_TEST_CORE_MAIN(DownloadFileNameTest)
#include "tst_downloadfilename.moc"
