#include "app/settings.h"
#include "app/settingsfilecheck.h"
#include "preferences/proxyconfigpage.h"

#include "proxypageview.h"
#include "storedproxyrule.h"
#include "testprofile.h"

#include <QApplication>
#include <QByteArrayList>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

namespace {

// One edit of a settings file's bytes, or of its whole lines.
struct Edit
{
    enum Kind {
        Substitute,
        Insert,
        Delete,
        Truncate,
        MarkAtStart,
        MarkBefore,
        Utf16,
        // A line of the proxy's put in again before the line `place` (the
        // number of lines for the end), its value as it was or changed
        // (`byte`, see changedLine()).
        LineDoubled,
        // A line of the proxy's taken from its place to before the line
        // `place`.
        LineMoved,
        LineDropped,
        // The proxy's section, its header and its lines, put in again
        // before the line `place`: its values as they were (`byte` 0), or
        // its type made `byte` (1 to 3) and its other values changed.
        SectionDoubled,
    };
    Kind kind = Substitute;
    int position = 0; // for the whole-line edits, where their line starts
    int byte = 0; // the byte put in, or for Utf16 the form (0 LE, 1 BE, 2 LE without a mark)
    int line = 0; // the line a whole-line edit takes, counted from 0
    int place = 0;
};

const QByteArray s_mark = "\xef\xbb\xbf";

// The file's lines, each with its line break.
QByteArrayList linesOf(const QByteArray &bytes)
{
    QByteArrayList lines;
    for (int at = 0; at < bytes.size();) {
        int end = bytes.indexOf('\n', at);
        end = end < 0 ? bytes.size() : end + 1;
        lines.append(bytes.mid(at, end - at));
        if (!lines.last().endsWith('\n'))
            lines.last() += '\n';
        at = end;
    }
    return lines;
}

// The proxy's section: the numbers of its header's line and of its last
// line.
QPair<int, int> proxySection(const QByteArrayList &lines)
{
    const int header = lines.indexOf("[Proxy-Settings]\n");
    int last = header;
    while (header >= 0 && last + 1 < lines.size() && lines.at(last + 1) != "\n"
        && !lines.at(last + 1).startsWith('['))
        ++last;
    return { header, last };
}

// A line of the proxy's with its value changed: variant 0 keeps it; for the
// type, 1 to 3 are the types the Proxy page writes (SOCKS5, the system's
// configuration, HTTP); any other value gets a character more.
QByteArray changedLine(const QByteArray &line, int variant)
{
    if (variant == 0 || !line.contains('='))
        return line;
    if (line.startsWith("proxyType="))
        return "proxyType=" + QByteArray::number(variant) + '\n';
    return line.left(line.size() - 1) + "0\n";
}

QByteArray edited(const QByteArray &bytes, const Edit &edit)
{
    QByteArray result = bytes;
    switch (edit.kind) {
    case Edit::Substitute:
        result[edit.position] = char(edit.byte);
        break;
    case Edit::Insert:
        result.insert(edit.position, char(edit.byte));
        break;
    case Edit::Delete:
        result.remove(edit.position, 1);
        break;
    case Edit::Truncate:
        result.truncate(edit.position);
        break;
    case Edit::MarkAtStart:
        result.prepend(s_mark);
        break;
    case Edit::MarkBefore:
        result.insert(edit.position, s_mark);
        break;
    case Edit::Utf16: {
        QTextCodec *codec = QTextCodec::codecForName(edit.byte == 1 ? "UTF-16BE" : "UTF-16LE");
        result = codec->fromUnicode(QString::fromLatin1(bytes));
        if (edit.byte != 2)
            result.prepend(edit.byte == 1 ? "\xfe\xff" : "\xff\xfe");
        break;
    }
    case Edit::LineDoubled:
    case Edit::LineMoved:
    case Edit::LineDropped:
    case Edit::SectionDoubled: {
        const QByteArrayList lines = linesOf(bytes);
        QByteArray put;
        if (edit.kind == Edit::SectionDoubled) {
            const QPair<int, int> section = proxySection(lines);
            put = lines.at(section.first);
            for (int i = section.first + 1; i <= section.second; ++i) {
                const QByteArray &line = lines.at(i);
                put += changedLine(
                    line, line.startsWith("proxyType=") ? edit.byte : (edit.byte > 0 ? 1 : 0));
            }
        } else if (edit.kind != Edit::LineDropped) {
            put = changedLine(lines.at(edit.line), edit.byte);
        }
        const bool takenAway = edit.kind == Edit::LineMoved || edit.kind == Edit::LineDropped;
        result.clear();
        for (int i = 0; i <= lines.size(); ++i) {
            if (i == edit.place)
                result += put;
            if (i < lines.size() && !(takenAway && i == edit.line))
                result += lines.at(i);
        }
        break;
    }
    }
    return result;
}

QString byteName(int byte)
{
    if (byte >= 0x21 && byte < 0x7f)
        return QStringLiteral("0x%1 '%2'").arg(byte, 2, 16, QLatin1Char('0')).arg(QChar(byte));
    return QStringLiteral("0x%1").arg(byte, 2, 16, QLatin1Char('0'));
}

QString described(const QByteArray &bytes, const Edit &edit)
{
    const int lineStart = bytes.lastIndexOf('\n', edit.position - 1) + 1;
    int lineEnd = bytes.indexOf('\n', lineStart);
    if (lineEnd < 0)
        lineEnd = bytes.size();
    const QString where = QStringLiteral("at byte %1 (column %2 of line %3 \"%4\")")
                              .arg(edit.position)
                              .arg(edit.position - lineStart + 1)
                              .arg(bytes.left(lineStart).count('\n') + 1)
                              .arg(QString::fromLatin1(bytes.mid(lineStart, lineEnd - lineStart)));
    switch (edit.kind) {
    case Edit::Substitute:
        return QStringLiteral("byte %1 %2").arg(byteName(edit.byte), where);
    case Edit::Insert:
        return QStringLiteral("byte %1 inserted %2").arg(byteName(edit.byte), where);
    case Edit::Delete:
        return QStringLiteral("byte deleted %1").arg(where);
    case Edit::Truncate:
        return QStringLiteral("cut short after %1 bytes").arg(edit.position);
    case Edit::MarkAtStart:
        return QStringLiteral("a byte-order mark at the start");
    case Edit::MarkBefore:
        return QStringLiteral("a byte-order mark %1").arg(where);
    case Edit::Utf16:
        return QStringList { "saved as UTF-16 (little-endian, with a mark)",
            "saved as UTF-16 (big-endian, with a mark)",
            "saved as UTF-16 (little-endian, without a mark)" }
            .at(edit.byte);
    case Edit::LineDoubled:
    case Edit::LineMoved:
    case Edit::LineDropped:
    case Edit::SectionDoubled:
        break;
    }
    const QByteArrayList lines = linesOf(bytes);
    const auto lineName = [&lines](int line) {
        return QStringLiteral("line %1 \"%2\"")
            .arg(line + 1)
            .arg(QString::fromLatin1(lines.at(line).chopped(1)));
    };
    const QString place = edit.place < 0 ? QString()
        : edit.place < lines.size()      ? QStringLiteral("before %1").arg(lineName(edit.place))
                                         : QStringLiteral("at the end");
    switch (edit.kind) {
    case Edit::LineDoubled:
        return QStringLiteral("%1 put in again%2 %3")
            .arg(lineName(edit.line),
                edit.byte == 0 ? QString()
                               : QStringLiteral(" as \"%1\"")
                                     .arg(QString::fromLatin1(
                                         changedLine(lines.at(edit.line), edit.byte).chopped(1))),
                place);
    case Edit::LineMoved:
        return QStringLiteral("%1 moved %2").arg(lineName(edit.line), place);
    case Edit::LineDropped:
        return QStringLiteral("%1 dropped").arg(lineName(edit.line));
    case Edit::SectionDoubled:
        return QStringLiteral("the proxy's section put in again%1 %2")
            .arg(edit.byte == 0 ? QString()
                                : QStringLiteral(" with type %1 and its other values changed")
                                      .arg(edit.byte),
                place);
    default:
        return QString();
    }
}

} // namespace

// Settings files as the Proxy page saves them, each with one edit of its
// bytes: every substitution by every byte value, every insertion and
// deletion on the proxy's lines and the line before them, every
// truncation, a byte-order mark at the start and before each of those
// lines, and the file saved as UTF-16; and edits of whole lines: each line
// of the proxy's sections put in again at every place of the file (into the
// other sections too), as it was or with its value changed, moved to every
// other place or dropped, and the proxy's section put in again at every
// place, as it was or with other values. On each, a start and the ones after
// it go by the proxy the Proxy page shows (read from its widgets) or refuse
// it, and never go direct while the file held a manual proxy, but where the
// edit itself stores the page's "system" choice (the type's digit made 2)
// or cuts the file short before the proxy's section.
//
// Files a start wrote back after it refused a damaged proxy are edited too:
// their record of the lines that did not read keeps the proxy refused.
// Every fourth edit is also met by a start that cannot write the mended
// lines back, as on a full disk.
//
// The whole table takes minutes: the suite runs a sample from a fixed seed,
// KELVRA_EDIT_SEED picks another one, KELVRA_EVERY_EDIT=1 runs them all
// (with QTEST_FUNCTION_TIMEOUT=3600000, as each row takes longer than the
// test library's five minutes).
class StoredProxyBytesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void everyByteEdit_data();
    void everyByteEdit();

private:
    QByteArray pageFile(const QString &type, bool credentials);

    QTemporaryDir m_folder;
    int m_files = 0;
};

void StoredProxyBytesTest::initTestCase()
{
    QVERIFY(m_folder.isValid());
}

void StoredProxyBytesTest::cleanupTestCase()
{
    Kv::Settings::createSettings(m_folder.filePath(QStringLiteral("last.ini")));
}

// The settings file of a profile after a choice saved on the Proxy page,
// with a section before the proxy's and one after it.
QByteArray StoredProxyBytesTest::pageFile(const QString &type, bool credentials)
{
    const QString path = m_folder.filePath(QStringLiteral("page-%1.ini").arg(++m_files));
    Kv::Settings::createSettings(path);
    Kv::Settings().setValue(QStringLiteral("installed"), true);
    Kv::Settings().setValue(
        QStringLiteral("Web-Settings/homePage"), QStringLiteral("https://start.example/"));
    {
        Kv::ProxyConfigPage page;
        for (QRadioButton *choice : page.findChildren<QRadioButton *>()) {
            if (choice->text()
                == (type == QLatin1String("system") ? QLatin1String("System proxy configuration")
                                                    : QLatin1String("Manual configuration")))
                choice->setChecked(true);
        }
        page.findChild<QComboBox *>()->setCurrentIndex(type == QLatin1String("SOCKS5") ? 1 : 0);
        // The system's configuration keeps the fields a person filled in
        // before choosing it.
        const QList<QLineEdit *> fields = page.findChildren<QLineEdit *>();
        fields.at(0)->setText(QStringLiteral("proxy.example"));
        fields.at(1)->setText(QStringLiteral("3128"));
        if (credentials) {
            fields.at(2)->setText(QStringLiteral("me"));
            fields.at(3)->setText(QStringLiteral("secret"));
        }
        if (!page.save())
            return QByteArray();
    }
    Kv::Settings::syncSettings();
    Kv::Settings::createSettings(m_folder.filePath(QStringLiteral("unused.ini")));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

void StoredProxyBytesTest::everyByteEdit_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("credentials");
    // A line damaged before a start, which refused the proxy and wrote the
    // file back with it kept as a line that did not read: the edits are then
    // made on the file written back.
    QTest::addColumn<QByteArray>("damagedLine");
    QTest::addColumn<QByteArray>("asDamaged");
    for (const char *type : { "HTTP", "SOCKS5", "system" }) {
        QTest::addRow("%s", type) << QString::fromLatin1(type) << false << QByteArray()
                                  << QByteArray();
        QTest::addRow("%s with user and password", type)
            << QString::fromLatin1(type) << true << QByteArray() << QByteArray();
    }
    QTest::newRow("HTTP with user and password, written back after a byte lost from its type key")
        << QStringLiteral("HTTP") << true << QByteArray("proxyType=3") << QByteArray("roxyType=3");
    QTest::newRow("SOCKS5, written back after a byte lost from its header") << QStringLiteral(
        "SOCKS5") << false << QByteArray("[Proxy-Settings]") << QByteArray("[Proxy-Setings]");
}

void StoredProxyBytesTest::everyByteEdit()
{
    QFETCH(QString, type);
    QFETCH(bool, credentials);
    QFETCH(QByteArray, damagedLine);
    QFETCH(QByteArray, asDamaged);
    QByteArray bytes = pageFile(type, credentials);
    if (!damagedLine.isEmpty()) {
        QVERIFY(bytes.contains(damagedLine));
        const QString path = m_folder.filePath(QStringLiteral("damaged-%1.ini").arg(++m_files));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(QByteArray(bytes).replace(damagedLine, asDamaged)) > 0);
        file.close();
        Kv::Settings::openFile(path, path + QStringLiteral(".damaged"));
        Kv::Settings::createSettings(m_folder.filePath(QStringLiteral("unused.ini")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        bytes = file.readAll();
        QVERIFY2(bytes.contains("unreadLines="), bytes.constData());
    }
    const int header = bytes.indexOf("[Proxy-Settings]\n");
    QVERIFY2(header > 1, bytes.constData());
    QVERIFY(bytes.contains("\n[Web-Settings]"));
    // The proxy's lines (in one section or two) and the (blank) line before
    // them.
    const int from = bytes.lastIndexOf('\n', header - 2) + 1;
    const int next = bytes.indexOf("\n[", bytes.lastIndexOf("[Proxy-Settings]\n"));
    const int to = next < 0 ? bytes.size() : next + 1;
    const int typeLine = bytes.indexOf("\nproxyType=", header);
    const int typeDigit = typeLine < 0 ? -1 : typeLine + 11;

    QVector<Edit> edits;
    for (int position = from; position <= to; ++position) {
        for (int byte = 0; byte < 256; ++byte) {
            if (position < to && byte != uchar(bytes.at(position)))
                edits.append({ Edit::Substitute, position, byte });
            edits.append({ Edit::Insert, position, byte });
        }
        if (position < to) {
            edits.append({ Edit::Delete, position, 0 });
            if (position == from || bytes.at(position - 1) == '\n')
                edits.append({ Edit::MarkBefore, position, 0 });
        }
    }
    for (int size = 0; size < bytes.size(); ++size)
        edits.append({ Edit::Truncate, size, 0 });
    edits.append({ Edit::MarkAtStart, 0, 0 });
    for (int form = 0; form < 3; ++form)
        edits.append({ Edit::Utf16, 0, form });
    // Whole lines of the proxy's sections: each doubled at every place,
    // also with its value changed, moved to every other place or dropped,
    // and the section doubled at every place.
    const QByteArrayList lines = linesOf(bytes);
    QVector<int> lineStarts;
    for (int i = 0, at = 0; i < lines.size(); at += lines.at(i++).size())
        lineStarts.append(at);
    lineStarts.append(bytes.size());
    bool inProxy = false;
    for (int line = 0; line < lines.size(); ++line) {
        if (lines.at(line).startsWith('['))
            inProxy = lines.at(line) == "[Proxy-Settings]\n";
        if (!inProxy || lines.at(line) == "\n")
            continue;
        const QByteArray &text = lines.at(line);
        QVector<int> variants { 0 };
        if (text.startsWith("proxyType=")) {
            for (int type = 1; type <= 3; ++type) {
                if (text != changedLine(text, type))
                    variants.append(type);
            }
        } else if (text.contains('=')) {
            variants.append(1);
        }
        for (int place = 0; place <= lines.size(); ++place) {
            for (const int variant : qAsConst(variants)) {
                // Unchanged right after the line itself: the same file as
                // right before it. A changed copy there is its own file
                // (proxyType=3, then proxyType=2).
                if (variant != 0 || place != line + 1)
                    edits.append({ Edit::LineDoubled, lineStarts.at(line), variant, line, place });
            }
            // Right before or right after itself, a line moved stays put.
            if (place != line && place != line + 1)
                edits.append({ Edit::LineMoved, lineStarts.at(line), 0, line, place });
        }
        edits.append({ Edit::LineDropped, lineStarts.at(line), 0, line, -1 });
    }
    for (int place = 0; place <= lines.size(); ++place) {
        for (int variant = 0; variant <= 3; ++variant)
            edits.append({ Edit::SectionDoubled, lineStarts.at(place), variant, -1, place });
    }

    const bool everyEdit = qEnvironmentVariableIntValue("KELVRA_EVERY_EDIT") == 1;
    bool seedGiven = false;
    const quint32 seed = qEnvironmentVariableIsSet("KELVRA_EDIT_SEED")
        ? quint32(qEnvironmentVariableIntValue("KELVRA_EDIT_SEED", &seedGiven))
        : 75;
    if (!everyEdit) {
        // The deletions, the whole-file and whole-line edits, and a fixed
        // share of the others.
        QRandomGenerator random(seed);
        QVector<Edit> sample;
        for (const Edit &edit : qAsConst(edits)) {
            if (edit.kind >= Edit::Delete || random.bounded(24) == 0)
                sample.append(edit);
        }
        edits = sample;
    }
    qInfo("%s: %d edits (%s)", qPrintable(QTest::currentDataTag()), edits.size(),
        everyEdit ? "all of them"
                  : qPrintable(QStringLiteral("a sample from seed %1; KELVRA_EVERY_EDIT=1 runs "
                                              "them all")
                                   .arg(seed)));

    const bool manual = type != QLatin1String("system");
    QString saved;
    {
        const QString path = m_folder.filePath(QStringLiteral("saved-%1.ini").arg(++m_files));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
        file.close();
        const QString why = StoredProxyRule::broken(path, false, proxyPageWidgets);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        saved = StoredProxyRule::start(path, false, nullptr).browser;
        QCOMPARE(saved == QLatin1String("system"), !manual);
    }
    QStringList failures;
    int starts = 0;
    QSet<QString> shownPlaces;
    QStringList shown;
    int direct = 0;
    int silentlyDirect = 0;
    for (int i = 0; i < edits.size(); ++i) {
        const Edit &edit = edits.at(i);
        const QByteArray damaged = edited(bytes, edit);
        for (const bool writeBackFails : { false, true }) {
            if (writeBackFails && i % 4 != 0)
                continue;
            ++starts;
            const QString path
                = m_folder.filePath(QStringLiteral("settings-%1.ini").arg(++m_files));
            {
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
                QCOMPARE(file.write(damaged), qint64(damaged.size()));
            }
            // With a mark at the start the file reads as it was: exactly the
            // proxy as saved.
            const bool exact = edit.kind == Edit::MarkAtStart;
            StoredProxyRule::Start first;
            QString why = StoredProxyRule::broken(
                path, writeBackFails, proxyPageWidgets, exact ? saved : QString(), exact, &first);
            const bool excused = (edit.kind == Edit::Truncate && edit.position <= header)
                || (edit.kind == Edit::Substitute && edit.position == typeDigit
                    && edit.byte == '2');
            if (why.isEmpty() && manual && first.browser == QLatin1String("system") && !excused) {
                ++direct;
                // Without a word, or after the box about a damaged file.
                const bool silent = Kv::SettingsFileCheck::check(damaged).isReadable();
                silentlyDirect += silent ? 1 : 0;
                why = QStringLiteral("it goes direct%1, where the file held a manual proxy")
                          .arg(silent ? QStringLiteral(" in silence") : QString());
            }
            if (!why.isEmpty()) {
                // The first of each kind of edit on each line is shown.
                const QString where = QStringLiteral("%1 %2").arg(edit.kind).arg(
                    bytes.left(qMin(edit.position, bytes.size())).count('\n'));
                if (!shownPlaces.contains(where)) {
                    shownPlaces.insert(where);
                    shown.append(
                        QStringLiteral("%1%2: %3")
                            .arg(described(bytes, edit),
                                writeBackFails ? QStringLiteral(", write-back failing") : QString(),
                                why));
                }
                failures.append(
                    QStringLiteral("%1%2: %3")
                        .arg(described(bytes, edit),
                            writeBackFails ? QStringLiteral(", write-back failing") : QString(),
                            why));
            }
            QFile::remove(path);
            QFile::remove(path + QStringLiteral(".damaged"));
        }
    }
    // The test library cuts a failure's message short: the edits go first.
    if (!failures.isEmpty()) {
        qInfo(
            "The file:\n%s\nThe first failing edit of each kind on each line:", bytes.constData());
        for (const QString &line : qAsConst(shown))
            qInfo("%s", qPrintable(line));
    }
    QVERIFY2(failures.isEmpty(),
        qPrintable(QStringLiteral("%1 of %2 starts break the rule (%3 of them go direct, %4 in "
                                  "silence); the edits are listed above")
                       .arg(failures.size())
                       .arg(starts)
                       .arg(direct)
                       .arg(silentlyDirect)));
}

KV_TEST_MAIN(StoredProxyBytesTest)

#include "tst_storedproxybytes.moc"
