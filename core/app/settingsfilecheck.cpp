#include "app/settingsfilecheck.h"

#include "utils/recordstream.h"

#include <QByteArrayList>
#include <QDataStream>
#include <QFile>
#include <QHash>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTextCodec>
#include <QVariant>
#include <QVector>

#include <algorithm>
#include <cstring>
#include <functional>

namespace Kv {

namespace {

// The settings object's reading of an INI file, step by step: a file that
// passes must be read by it exactly as it was judged here. Every rule below
// (which bytes are blanks, where a comment starts, what an escape makes,
// which blanks are trimmed) is the settings object's own.

bool isBlank(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r';
}

bool isSpecial(char ch)
{
    return ch == '\n' || ch == '\r' || ch == '"' || ch == ';' || ch == '=' || ch == '\\';
}

// One logical line between `position` and `to`: blanks and whole comment
// lines before it are passed over, quotes and a backslash before a line
// break carry it on, and a ';' outside quotes ends it (the comment is the
// next line). `position` ends where the next line is looked for.
struct Line
{
    int start = 0;
    int length = 0;
    int equals = -1; // the first '=' outside quotes
    bool openQuotes = false; // the data ended inside quotes
};

bool readLine(const QByteArray &data, int to, int &position, Line &line)
{
    bool inQuotes = false;
    line.equals = -1;
    int start = position;
    while (start < to && isBlank(data.at(start)))
        ++start;

    int i = start;
    while (i < to) {
        char ch = data.at(i);
        if (!isSpecial(ch)) {
            ++i;
            continue;
        }
        ++i;
        if (ch == '=') {
            if (!inQuotes && line.equals == -1)
                line.equals = i - 1;
        } else if (ch == '\n' || ch == '\r') {
            // Never at the start: blanks before a line are passed over.
            if (!inQuotes) {
                --i;
                break;
            }
        } else if (ch == '\\') {
            if (i < to) {
                const char escaped = data.at(i++);
                if (i < to) {
                    const char after = data.at(i);
                    if ((escaped == '\n' && after == '\r') || (escaped == '\r' && after == '\n'))
                        ++i;
                }
            }
        } else if (ch == '"') {
            inQuotes = !inQuotes;
        } else { // ';'
            if (i == start + 1) {
                // A comment line: passed over with the blanks after it.
                while (i < to && (ch = data.at(i)) != '\n' && ch != '\r')
                    ++i;
                while (i < to && isBlank(data.at(i)))
                    ++i;
                start = i;
            } else if (!inQuotes) {
                --i;
                break;
            }
        }
    }
    position = i;
    line.start = start;
    line.length = i - start;
    line.openQuotes = inQuotes;
    return line.length > 0;
}

void chopTrailingBlanks(QString &text, int limit)
{
    int n = text.size() - 1;
    while (n >= limit && (text.at(n) == QLatin1Char(' ') || text.at(n) == QLatin1Char('\t')))
        text.truncate(n--);
}

int hexValue(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

// The texts of a value as the settings object unescapes them: one text, or
// the items of a comma-separated list. Blanks before a text are skipped and
// blanks after it trimmed, except those an escape or quotes made. Bytes
// outside escapes are decoded with `codec`, or taken as Latin-1 without one.
QStringList unescapedTexts(const QByteArray &data, int from, int to, const QTextCodec *codec)
{
    static const char escapes[][2] = { { 'a', '\a' }, { 'b', '\b' }, { 'f', '\f' }, { 'n', '\n' },
        { 'r', '\r' }, { 't', '\t' }, { 'v', '\v' }, { '"', '"' }, { '?', '?' }, { '\'', '\'' },
        { '\\', '\\' } };
    QStringList items;
    // As the settings object's: a text that holds nothing is empty, not
    // null, but for an item of a list after the first.
    QString text = QLatin1String("");
    bool isList = false;
    bool inQuotes = false;
    bool quoted = false;
    int chopLimit = 0;
    int i = from;
    const auto skipBlanks = [&] {
        while (i < to && (data.at(i) == ' ' || data.at(i) == '\t'))
            ++i;
        chopLimit = text.size();
    };
    // An escape of digits never grows without end: a long run of digits only
    // shifts the value, kept to one UTF-16 unit.
    const auto numericEscape = [&](uint value, int base) {
        while (i < to) {
            const int digit = hexValue(data.at(i));
            if (digit < 0 || digit >= base)
                break;
            value = value * uint(base) + uint(digit);
            ++i;
        }
        text += QChar(ushort(value));
        // The end of the value right after the digits leaves the blanks
        // before them untrimmed.
        return i < to;
    };

    skipBlanks();
    bool trimAtEnd = true;
    while (i < to) {
        const char ch = data.at(i);
        if (ch == '\\') {
            ++i;
            if (i >= to) {
                trimAtEnd = false;
                break;
            }
            const char code = data.at(i++);
            bool known = false;
            for (const auto &escape : escapes) {
                if (code == escape[0]) {
                    text += QLatin1Char(escape[1]);
                    known = true;
                    break;
                }
            }
            if (known) {
                chopLimit = text.size();
                continue;
            }
            if (code == 'x') {
                if (i >= to) {
                    trimAtEnd = false;
                    break;
                }
                if (hexValue(data.at(i)) >= 0) {
                    if (!numericEscape(0, 16)) {
                        trimAtEnd = false;
                        break;
                    }
                    chopLimit = text.size();
                    continue;
                }
            } else if (code >= '0' && code <= '7') {
                if (!numericEscape(uint(code - '0'), 8)) {
                    trimAtEnd = false;
                    break;
                }
                chopLimit = text.size();
                continue;
            } else if (code == '\n' || code == '\r') {
                // A line continuation: the escaped line break is dropped.
                if (i < to) {
                    const char after = data.at(i);
                    if ((after == '\n' || after == '\r') && after != code)
                        ++i;
                }
            }
            // Any other escaped character is dropped.
            chopLimit = text.size();
        } else if (ch == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes)
                skipBlanks();
        } else if (ch == ',' && !inQuotes) {
            if (!quoted)
                chopTrailingBlanks(text, chopLimit);
            isList = true;
            items.append(text);
            text.clear();
            quoted = false;
            ++i;
            skipBlanks();
        } else {
            int j = i + 1;
            while (j < to && data.at(j) != '\\' && data.at(j) != '"' && data.at(j) != ',')
                ++j;
            if (codec)
                text += codec->toUnicode(data.constData() + i, j - i);
            else
                text += QString::fromLatin1(data.constData() + i, j - i);
            i = j;
        }
    }
    if (trimAtEnd && !quoted)
        chopTrailingBlanks(text, chopLimit);
    if (!isList)
        return { text };
    items.append(text);
    return items;
}

bool isExtraSettingsType(int type)
{
    return type == QMetaType::QColor;
}

// Why a text of a value cannot be read; empty when it can. Only the binary
// forms need a look: the settings object builds whatever they name.
QString valueProblem(const QString &text)
{
    if (!text.startsWith(QLatin1Char('@')) || text.startsWith(QLatin1String("@@")))
        return QString();
    // The settings object writes a text that starts with "@" as "@@...", and
    // each of its own forms ("@Variant(...)", "@ByteArray(...)" and the
    // others) whole, up to the closing bracket. Without one, the value was
    // cut short: it would read as a text, and whatever followed it in the
    // file is gone.
    if (!text.endsWith(QLatin1Char(')')))
        return QStringLiteral("a stored value that was cut short");
    int offset = 0;
    QDataStream::Version version = QDataStream::Qt_4_0;
    if (text.startsWith(QLatin1String("@Variant("))) {
        offset = 9;
    } else if (text.startsWith(QLatin1String("@DateTime("))) {
        offset = 10;
        version = QDataStream::Qt_5_6;
    } else {
        return QString();
    }

    // As the settings object hands the text to the stream: as Latin-1, with
    // '?' for what Latin-1 cannot hold, the closing bracket included.
    const QByteArray bytes = text.midRef(offset).toLatin1();
    QDataStream stream(bytes);
    stream.setVersion(version);
    QVariant value;
    readStoredValue(stream, value, isExtraSettingsType);
    if (stream.status() != QDataStream::Ok)
        return QStringLiteral("a stored value of an unknown type or a damaged one");
    return QString();
}

// Counts the line breaks before a position, as an editor numbers lines.
class LineCounter
{
public:
    explicit LineCounter(const QByteArray &data)
        : m_data(data)
    {
    }

    int lineAt(int position)
    {
        for (; m_position < position && m_position < m_data.size(); ++m_position) {
            const char ch = m_data.at(m_position);
            if (ch == '\n' || (ch == '\r'
                    && (m_position + 1 >= m_data.size() || m_data.at(m_position + 1) != '\n')))
                ++m_line;
        }
        return m_line;
    }

private:
    const QByteArray &m_data;
    int m_position = 0;
    int m_line = 1;
};

// A key's name as the settings object makes it from its bytes: a backslash
// stands for a slash, "%XX" and "%UXXXX" for one character each (read with
// the same number reader), any other byte for its Latin-1 character.
void appendUnescapedKey(const QByteArray &data, int from, int to, QString &result)
{
    int i = from;
    while (i < to) {
        const char ch = data.at(i);
        if (ch == '\\') {
            result += QLatin1Char('/');
            ++i;
            continue;
        }
        if (ch != '%' || i == to - 1) {
            result += QLatin1Char(ch);
            ++i;
            continue;
        }
        int first = i + 1;
        int digits = 2;
        if (data.at(first) == 'U') {
            ++first;
            digits = 4;
        }
        bool ok = false;
        const int value = first + digits > to ? 0 : data.mid(first, digits).toInt(&ok, 16);
        if (!ok) {
            result += QLatin1Char('%');
            ++i;
            continue;
        }
        result += QChar(ushort(value));
        i = first + digits;
    }
}

// What a section of this name puts before the names of the keys under it:
// nothing for "general" in any case, otherwise the name and a slash.
QString prefixOfName(const QByteArray &rawName)
{
    const QByteArray name = rawName.trimmed();
    // Compared whole, a NUL in the name included, as the settings object
    // compares them.
    if (name.compare("general", Qt::CaseInsensitive) == 0)
        return QString();
    QString prefix;
    if (name.compare("%general", Qt::CaseInsensitive) == 0)
        prefix = QLatin1String(name.constData() + 1);
    else
        appendUnescapedKey(name, 0, name.size(), prefix);
    return prefix + QLatin1Char('/');
}

// The same for a section header; one that is never closed names its section
// with the rest of its line.
QString sectionPrefix(const QByteArray &data, const Line &line)
{
    const int close = data.indexOf(']', line.start);
    const int end
        = close < 0 || close >= line.start + line.length ? line.start + line.length : close;
    return prefixOfName(data.mid(line.start + 1, end - line.start - 1));
}

// Whether a line's quotes or an escape ran on over a later line that would
// read on its own as a section header or a key. The settings object never
// writes a line break into a line, so the line was damaged, and what it
// swallowed (the header of a section among it) would be gone without a word.
bool swallowsLines(const QByteArray &data, const Line &line)
{
    const int end = line.start + line.length;
    int i = line.start;
    while (i < end) {
        const char ch = data.at(i++);
        if (ch != '\n' && ch != '\r')
            continue;
        while (i < end && isBlank(data.at(i)))
            ++i;
        if (i < end && data.at(i) == '[')
            return true;
        for (; i < end && data.at(i) != '\n' && data.at(i) != '\r'; ++i) {
            if (data.at(i) == '=')
                return true;
        }
    }
    return false;
}

// The settings object's reading of a value's texts: stored forms become the
// values they stand for, anything else stays a text.
QVariant textValue(const QString &text)
{
    if (!text.startsWith(QLatin1Char('@')))
        return text;
    if (text.endsWith(QLatin1Char(')'))) {
        if (text.startsWith(QLatin1String("@ByteArray(")))
            return text.midRef(11, text.size() - 12).toLatin1();
        if (text.startsWith(QLatin1String("@String(")))
            return text.mid(8, text.size() - 9);
        if (text.startsWith(QLatin1String("@Variant(")) || text.startsWith(QLatin1String("@DateTime("))) {
            const bool dateTime = text.at(1) == QLatin1Char('D');
            const QByteArray bytes = text.midRef(dateTime ? 10 : 9).toLatin1();
            QDataStream stream(bytes);
            stream.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
            QVariant value;
            stream >> value;
            return value;
        }
        // The numbers of a rectangle, size or point: split at each blank;
        // a closing bracket before the end ends a number without starting
        // the next, as the settings object reads them.
        const auto numbers = [&text](int open) {
            QStringList result;
            QString item;
            for (int i = open + 1; i < text.size(); ++i) {
                const QChar ch = text.at(i);
                if (ch == QLatin1Char(')')) {
                    result.append(item);
                } else if (ch == QLatin1Char(' ')) {
                    result.append(item);
                    item.clear();
                } else {
                    item.append(ch);
                }
            }
            return result;
        };
        if (text.startsWith(QLatin1String("@Rect("))) {
            const QStringList n = numbers(5);
            if (n.size() == 4)
                return QRect(n.at(0).toInt(), n.at(1).toInt(), n.at(2).toInt(), n.at(3).toInt());
        } else if (text.startsWith(QLatin1String("@Size("))) {
            const QStringList n = numbers(5);
            if (n.size() == 2)
                return QSize(n.at(0).toInt(), n.at(1).toInt());
        } else if (text.startsWith(QLatin1String("@Point("))) {
            const QStringList n = numbers(6);
            if (n.size() == 2)
                return QPoint(n.at(0).toInt(), n.at(1).toInt());
        } else if (text == QLatin1String("@Invalid()")) {
            return QVariant();
        }
    }
    if (text.startsWith(QLatin1String("@@")))
        return text.mid(1);
    return text;
}

// One text, or the items of a list: a list of texts unless an item is one
// of the stored forms, then a list of values.
QVariant settingsValue(const QStringList &texts)
{
    if (texts.size() == 1)
        return textValue(texts.first());
    QStringList plain = texts;
    for (QString &item : plain) {
        if (!item.startsWith(QLatin1Char('@')))
            continue;
        if (item.size() >= 2 && item.at(1) == QLatin1Char('@')) {
            item.remove(0, 1);
            continue;
        }
        QVariantList values;
        for (const QString &text : texts)
            values.append(textValue(text));
        return values;
    }
    return plain;
}

// A key as the settings object looks it up: no slash at either end, none
// twice in a row.
QString normalizedKey(const QString &key)
{
    QString result;
    result.reserve(key.size());
    for (const QChar ch : key) {
        if (ch == QLatin1Char('/') && (result.isEmpty() || result.endsWith(QLatin1Char('/'))))
            continue;
        result += ch;
    }
    if (result.endsWith(QLatin1Char('/')))
        result.chop(1);
    return result;
}

// A text as a value of the settings file that reads back as the same text
// whatever it holds: every character but plain ASCII letters, digits and a
// few signs as an escape, and a hexadecimal digit right after an escape as
// one too, since an escape takes every such digit after it.
QByteArray escapedText(const QString &text)
{
    static const char plainSigns[] = ".:_-/()+*!?%&'<>|~^{}[]#$";
    QByteArray result;
    bool afterEscape = false;
    for (const QChar ch : text) {
        const ushort unit = ch.unicode();
        const bool alphanumeric = (unit >= 'a' && unit <= 'z') || (unit >= 'A' && unit <= 'Z')
            || (unit >= '0' && unit <= '9');
        const bool plain = alphanumeric
            || (unit > 0 && unit < 128 && std::strchr(plainSigns, char(unit)));
        const bool hexDigit = (unit >= 'a' && unit <= 'f') || (unit >= 'A' && unit <= 'F')
            || (unit >= '0' && unit <= '9');
        if (plain && !(afterEscape && hexDigit)) {
            result += char(unit);
            afterEscape = false;
        } else {
            result += "\\x" + QByteArray::number(unit, 16);
            afterEscape = true;
        }
    }
    return result;
}

const QString &proxyPrefix()
{
    static const QString prefix = QStringLiteral("Proxy-Settings/");
    return prefix;
}

// The keys the Proxy page writes, and the one the start-up check adds.
bool isProxyKeyName(const QString &name)
{
    static const QStringList names { QStringLiteral("proxyType"), QStringLiteral("hostName"),
        QStringLiteral("port"), QStringLiteral("username"), QStringLiteral("password"),
        QStringLiteral("unreadLines") };
    return names.contains(name);
}

// The number of bytes to change, put in or take out to make one text the
// other, counted up to `limit` (more is returned as limit + 1).
int editDistance(const QString &a, const QString &b, int limit)
{
    if (qAbs(a.size() - b.size()) > limit)
        return limit + 1;
    QVector<int> row(b.size() + 1);
    for (int j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (int i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = i;
        int least = row[0];
        for (int j = 1; j <= b.size(); ++j) {
            const int above = row[j];
            row[j] = qMin(
                qMin(above, row[j - 1]) + 1, diagonal + (a.at(i - 1) == b.at(j - 1) ? 0 : 1));
            diagonal = above;
            least = qMin(least, row[j]);
        }
        if (least > limit)
            return limit + 1;
    }
    return row[b.size()];
}

// Whether a name may be `target` damaged: a byte or two of it wrong, lost or
// added, or cut short after its first five, or with more after it; letters
// in either case. A name this near one of the proxy's is taken for it: no
// setting of the browser has such a name.
bool isNearName(const QString &name, const QString &target)
{
    const QString folded = name.toLower();
    const QString folder = target.toLower();
    return (folded.size() >= 5 && folder.startsWith(folded)) || folded.startsWith(folder)
        || editDistance(folded, folder, 2) <= 2;
}

// Whether a section of this prefix is, or may be, the proxy's.
bool isProxySection(const QString &prefix)
{
    return prefix == proxyPrefix()
        || isNearName(prefix.chopped(prefix.endsWith(QLatin1Char('/'))), proxyPrefix().chopped(1));
}

// Whether a key in another section may be one of the proxy's: its own name
// near the two only the proxy's section has, or written out with a section
// name that may be the proxy's.
bool isNearProxyKey(const QString &key)
{
    const int slash = key.lastIndexOf(QLatin1Char('/'));
    const QString name = key.mid(slash + 1);
    if (editDistance(name.toLower(), QStringLiteral("proxytype"), 2) <= 2
        || editDistance(name.toLower(), QStringLiteral("unreadlines"), 2) <= 2)
        return true;
    return slash > 0 && isProxySection(key.left(slash + 1));
}

// Whether the bytes hold text in UTF-16 or UTF-32, which the settings object
// reads byte by byte as nothing the browser wrote: a mark of either, or a
// NUL on every other byte of the start.
bool isWideText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff")
        || bytes.startsWith(QByteArray("\0\0\xfe\xff", 4)))
        return true;
    const int pairs = qMin(bytes.size() / 2, 8);
    if (pairs < 4)
        return false;
    bool little = true;
    bool big = true;
    for (int i = 0; i < pairs; ++i) {
        little = little && bytes.at(2 * i) != '\0' && bytes.at(2 * i + 1) == '\0';
        big = big && bytes.at(2 * i) == '\0' && bytes.at(2 * i + 1) != '\0';
    }
    return little || big;
}

// A section as the settings object finds it in its first pass over the file.
struct Section
{
    int header; // -1 for the keys before the first header
    int from;
    int to;
    bool closed;
    bool runsOn; // its quotes or an escape swallowed the lines after it
    QString prefix;
};

// A line that gives a key or is left out.
struct Entry
{
    int start = -1; // the bytes left out with it, when it is
    int end = -1;
    int section = 0; // the section it is read in
    bool isHeader = false; // it stands for its section's header
    QString key; // as the settings object stores it
    QString prefix;
    QStringList texts; // of its value
    bool hasKey = false;
    bool dropped = false;
    QString problem;
    QByteArray replacement; // what takes the place of the bytes left out
    // Where the line it stands for starts, when that is before `start`
    // (a header closed where its line ends leaves none of it out).
    int lineStart = -1;
    int lineEnd = -1; // where its line ends, before its line break
    bool proxy = false; // it is, or may be, a line of the proxy's settings
};

// A file as the settings object reads it: its sections, and every line that
// gives a key or is left out, in the order of the file.
struct Reading
{
    explicit Reading(const QByteArray &data)
        : bytes(data)
        , size(data.size())
    {
        // A UTF-8 byte-order mark makes the settings object decode every
        // value as UTF-8; otherwise each byte is one Latin-1 character.
        if (bytes.startsWith("\xef\xbb\xbf")) {
            codec = QTextCodec::codecForName("UTF-8");
            start = 3;
        }
    }

    // The text of the bytes between `from` and `to`, up to a length no line
    // of the browser's own reaches.
    QString text(int from, int to) const
    {
        const QByteArray raw = bytes.mid(from, qMin(to - from, 4096));
        return codec ? codec->toUnicode(raw) : QString::fromLatin1(raw.constData(), raw.size());
    }

    const QByteArray &bytes;
    const int size;
    const QTextCodec *codec = nullptr;
    int start = 0; // where the first line is looked for
    QVector<Section> sections;
    QVector<Entry> entries;
    // Where the values left out for their stored form are (start, end).
    QVector<QPair<int, int>> damagedValues;
};

// The settings object finds the sections in a first pass and reads each
// one's lines in a second pass over its bytes alone, from the line break
// after its header to the start of the next header. Every section ends at
// the end of a line, so its lines read the same as in the first pass.
// Sections of the same name are read as one; a header that is never closed
// still opens a section, named by the rest of its line.
void readSections(Reading &reading)
{
    const QByteArray &bytes = reading.bytes;
    int position = reading.start;
    reading.sections = { { -1, position, reading.size, true, false, QString() } };
    Line line;
    while (readLine(bytes, reading.size, position, line)) {
        if (bytes.at(line.start) != '[')
            continue;
        reading.sections.last().to = line.start;
        const int close = bytes.indexOf(']', line.start);
        // Quotes never closed run on to the end of the file: whatever came
        // after the header, the mended lines written after it too, would be
        // part of its name.
        const bool runsOn = line.openQuotes || swallowsLines(bytes, line);
        const bool closed = close >= 0 && close < line.start + line.length && !runsOn;
        reading.sections.append(
            { line.start, position, reading.size, closed, runsOn, sectionPrefix(bytes, line) });
    }
}

// The lines of every section, each judged as the settings object reads it:
// the keys they give and the lines that do not read, which are left out.
void readLines(Reading &reading)
{
    const QByteArray &bytes = reading.bytes;
    const int size = reading.size;
    QVector<Entry> &entries = reading.entries;
    // The bytes a line takes with it: its own line break too, so that the
    // next line starts where it started.
    const auto lineEnd = [&](const Line &line) {
        int end = line.start + line.length;
        if (end < size && (bytes.at(end) == '\n' || bytes.at(end) == '\r')) {
            const char first = bytes.at(end++);
            if (end < size && (bytes.at(end) == '\n' || bytes.at(end) == '\r')
                && bytes.at(end) != first)
                ++end;
        }
        return end;
    };

    for (int s = 0; s < reading.sections.size(); ++s) {
        const Section &section = reading.sections.at(s);
        const int headerEntry = entries.size();
        if (!section.closed) {
            // The settings object names the section with the rest of the
            // header's line, and reads the lines under it into it. The kept
            // lines close the header where its line ends: the same section,
            // the same keys and values. Left out, its lines would join the
            // section above.
            Entry header;
            header.section = s;
            header.isHeader = true;
            header.prefix = section.prefix;
            header.dropped = true;
            if (section.runsOn) {
                // Where its line ends is a guess: the lines under it go with
                // it.
                header.start = section.header;
                header.end = section.to;
                header.problem = QStringLiteral("a section name whose quotes or escapes run on "
                                                "over the lines after it; the lines under it "
                                                "are left out with it");
            } else {
                header.start = header.end = section.from;
                header.lineStart = section.header;
                header.replacement = "]";
                header.problem = QStringLiteral("a section name that is never closed; it is "
                                                "closed where its line ends");
            }
            entries.append(header);
        }
        int at = section.from;
        bool first = true;
        Line line;
        while (readLine(bytes, section.to, at, line)) {
            // The mark is no blank: the settings object reads it as the start
            // of the first line unless a line break or a comment comes first.
            // Its key keeps the mark, and a line left out keeps its line
            // break, so that the mark does not join the next key's name.
            bool afterMark = false;
            if (first && s == 0 && reading.codec) {
                afterMark = true;
                for (int i = 3; i < line.start && afterMark; ++i)
                    afterMark = bytes.at(i) == ' ' || bytes.at(i) == '\t';
            }
            first = false;

            Entry entry;
            entry.section = s;
            entry.start = line.start;
            entry.end = afterMark ? line.start + line.length : lineEnd(line);
            entry.lineEnd = line.start + line.length;
            entry.prefix = section.prefix;
            if (line.equals >= 0) {
                const int keyStart = afterMark ? 0 : line.start;
                int keyEnd = line.equals;
                while (keyEnd > keyStart
                    && (bytes.at(keyEnd - 1) == ' ' || bytes.at(keyEnd - 1) == '\t'))
                    --keyEnd;
                entry.key = section.prefix;
                appendUnescapedKey(bytes, keyStart, keyEnd, entry.key);
                entry.hasKey = true;
            }

            // Every value is judged, also one left out for another reason,
            // so that a reader of the original may blank them all.
            QString valueFault;
            if (line.equals >= 0) {
                entry.texts = unescapedTexts(
                    bytes, line.equals + 1, line.start + line.length, reading.codec);
                for (const QString &text : qAsConst(entry.texts)) {
                    valueFault = valueProblem(text);
                    if (!valueFault.isEmpty()) {
                        reading.damagedValues.append(
                            { line.equals + 1, line.start + line.length });
                        break;
                    }
                }
            }

            if (section.runsOn) {
                entry.start = entry.end = -1; // left out with its header
                entry.dropped = true;
            } else if (line.openQuotes) {
                entry.problem = QStringLiteral("quotes that are never closed");
            } else if (line.equals < 0) {
                entry.problem = QStringLiteral("neither a section nor a key with a value");
            } else if (swallowsLines(bytes, line)) {
                entry.problem = QStringLiteral("quotes or escapes that run on over the lines "
                                               "after it");
            } else {
                entry.problem = valueFault;
            }
            entry.dropped = entry.dropped || !entry.problem.isEmpty();
            if (entry.dropped || line.equals >= 0)
                entries.append(entry);
        }
        // A header that gives no key, mostly one cut short at the end of a
        // file cut short, is left out with the lines under it.
        const auto givesKey = [](const Entry &entry) { return entry.hasKey; };
        if (!section.closed && !section.runsOn
            && std::none_of(entries.cbegin() + headerEntry + 1, entries.cend(), givesKey)) {
            Entry &header = entries[headerEntry];
            header.start = section.header;
            header.end = section.to;
            header.replacement.clear();
            header.problem = QStringLiteral("a section name that is never closed, with no key "
                                            "under it");
            for (int i = headerEntry + 1; i < entries.size(); ++i)
                entries[i].start = entries[i].end = -1; // left out with its header
        }
    }
}

// The entries in the order the settings object reads them: sections in the
// order of their names, where a key given more than once keeps the value
// read last.
QVector<int> inReadingOrder(const Reading &reading)
{
    QVector<int> order(reading.entries.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return reading.entries.at(a).prefix < reading.entries.at(b).prefix;
    });
    return order;
}

// When the line a key's value is taken from is left out, the key's other
// lines go too: one of them would give the key a value the file did not
// give it.
void leaveOutOtherLinesOfKeysLeftOut(Reading &reading)
{
    QHash<QString, int> lastLine;
    for (int i : inReadingOrder(reading)) {
        const Entry &entry = reading.entries.at(i);
        if (entry.hasKey)
            lastLine.insert(entry.key, i);
    }
    for (Entry &entry : reading.entries) {
        if (!entry.hasKey || entry.dropped
            || !reading.entries.at(lastLine.value(entry.key)).dropped)
            continue;
        entry.dropped = true;
        entry.problem = QStringLiteral("its key is given again by a line that does not read");
    }
}

QHash<QString, QStringList> textsOfKeptKeys(const Reading &reading)
{
    QHash<QString, QStringList> texts;
    for (int i : inReadingOrder(reading)) {
        const Entry &entry = reading.entries.at(i);
        if (entry.hasKey && !entry.dropped)
            texts.insert(entry.key, entry.texts);
    }
    return texts;
}

// Why the lines of a section may be the proxy's settings, but not as the
// page writes them; empty for the proxy's one section and any other.
QString proxySectionProblem(const Reading &reading, int s)
{
    const Section &section = reading.sections.at(s);
    // Left out with its header all the same.
    if (section.runsOn)
        return QString();
    if (section.prefix != proxyPrefix()) {
        if (!isProxySection(section.prefix))
            return QString();
        return QStringLiteral("a section whose name is near the proxy's: the lines under it may "
                              "be the proxy's settings, and are left out with it");
    }
    for (int before = 0; before < s; ++before) {
        const Section &other = reading.sections.at(before);
        if (!other.runsOn && other.prefix == proxyPrefix())
            return QStringLiteral("a second section of the proxy's settings: the lines under it "
                                  "are left out with it");
    }
    return QString();
}

// Why a line that reads may be one of the proxy's settings, but not as the
// page writes it; empty when it is, or has nothing of them. `lines` counts
// the lines of each key.
QString proxyLineProblem(
    const Reading &reading, const Entry &entry, const QHash<QString, int> &lines)
{
    if (!entry.key.startsWith(proxyPrefix())) {
        if (!isNearProxyKey(entry.key))
            return QString();
        return QStringLiteral("a key near one of the proxy's, in another section");
    }
    const QString name = entry.key.mid(proxyPrefix().size());
    bool control = false;
    for (int i = entry.start; i < entry.lineEnd && !control; ++i) {
        const uchar ch = uchar(reading.bytes.at(i));
        control = (ch < 0x20 && ch != '\t') || ch == 0x7f;
    }
    if (entry.prefix != proxyPrefix())
        return QStringLiteral("a key of the proxy's settings outside their section");
    if (!isProxyKeyName(name))
        return QStringLiteral("a key the proxy's settings do not have");
    if (control)
        return QStringLiteral("a control character in a line of the proxy's settings");
    if (entry.texts.size() != 1 && name != QLatin1String("unreadLines"))
        return QStringLiteral("a list where the proxy's settings hold one value");
    if (lines.value(entry.key) > 1)
        return QStringLiteral("a key of the proxy's settings given more than once");
    return QString();
}

// Leaves section `s` out with all its lines, as the proxy's settings.
void leaveOutProxySection(Reading &reading, int s, const QString &problem)
{
    const Section &section = reading.sections.at(s);
    QVector<Entry> &entries = reading.entries;
    auto header = std::find_if(entries.begin(), entries.end(),
        [s](const Entry &entry) { return entry.section >= s; });
    if (header == entries.end() || header->section != s || !header->isHeader) {
        Entry entry;
        entry.section = s;
        entry.isHeader = true;
        entry.prefix = section.prefix;
        header = entries.insert(header, entry);
    }
    header->start = section.header;
    header->end = section.to;
    header->lineStart = -1;
    header->replacement.clear();
    header->dropped = true;
    header->proxy = true;
    header->problem = problem;
    for (Entry &entry : entries) {
        if (entry.section != s || entry.isHeader)
            continue;
        entry.start = entry.end = -1; // left out with its header
        entry.dropped = true;
        entry.proxy = true;
    }
}

// The proxy's settings are known only as the Proxy page writes them: one
// section of their name, each of its keys there once, each one text without
// a control character, and none of their keys, nor a name near them,
// anywhere else. A section or a line the settings object reads otherwise,
// but that may hold them, is left out as one that does not read: the proxy
// is then in doubt. The settings object reads sections of one name as one,
// and takes one of a key's lines without a word: which one the person meant
// is not known.
void leaveOutProxyFormsThePageDoesNotWrite(Reading &reading)
{
    for (int s = 0; s < reading.sections.size(); ++s) {
        const QString problem = proxySectionProblem(reading, s);
        if (!problem.isEmpty())
            leaveOutProxySection(reading, s, problem);
    }
    QHash<QString, int> lines;
    for (const Entry &entry : qAsConst(reading.entries)) {
        if (entry.hasKey && entry.key.startsWith(proxyPrefix()))
            ++lines[entry.key];
    }
    for (Entry &entry : reading.entries) {
        if (!entry.hasKey || entry.dropped)
            continue;
        const QString problem = proxyLineProblem(reading, entry, lines);
        if (problem.isEmpty())
            continue;
        entry.dropped = true;
        entry.proxy = true;
        entry.problem = problem;
    }
}

// The bytes of the lines left out (start, end): `leftOut` of those that
// leave their bytes out, `unread` of all of them, from the start of the line
// each stands for, and `proxy` of those that are, or may be, the proxy's
// (of the others under its name, their first line: the lines their quotes
// swallowed are placed below).
struct LeftOut
{
    explicit LeftOut(const Reading &reading)
    {
        for (const Entry &entry : reading.entries) {
            if (!entry.dropped || entry.start < 0)
                continue;
            const int from = entry.lineStart >= 0 ? entry.lineStart : entry.start;
            if (entry.lineStart < 0)
                leftOut.append({ from, entry.end });
            unread.append({ from, entry.end });
            if (entry.proxy) {
                proxy.append({ from, entry.end });
            } else if (entry.prefix == proxyPrefix() || entry.key.startsWith(proxyPrefix())) {
                int firstEnd = from;
                while (firstEnd < entry.end && reading.bytes.at(firstEnd) != '\n'
                    && reading.bytes.at(firstEnd) != '\r')
                    ++firstEnd;
                proxy.append({ from, firstEnd });
            }
        }
    }

    static bool overlaps(const QVector<QPair<int, int>> &ranges, int from, int to)
    {
        for (const QPair<int, int> &range : ranges) {
            if (range.first < to && from < range.second)
                return true;
        }
        return false;
    }

    QVector<QPair<int, int>> leftOut;
    QVector<QPair<int, int>> unread;
    QVector<QPair<int, int>> proxy;
};

// Calls `found` with each line (its number, start and end) that may hold
// the proxy's settings and did not read where they belong: left out, or
// under a header of the proxy's that was. The file is read line by line as
// a person reads it: a damaged line may have stood for a header (one that
// lost a bracket) or swallowed the lines after it, and each line counts in
// the section of the header above it. A header closed where its line ends
// did not read, yet the lines under it keep their section: only its own
// line is in doubt.
void forEachUnreadProxyLine(
    const Reading &reading, const LeftOut &left, const std::function<void(int, int, int)> &found)
{
    const QByteArray &bytes = reading.bytes;
    const int size = reading.size;
    QString plainPrefix;
    // Whether the header of the lines read now did not read: they would
    // be in another section, or none, had it read.
    bool underLeftOutHeader = false;
    int number = 1;
    for (int at = reading.start; at < size; ++number) {
        int end = at;
        while (end < size && bytes.at(end) != '\n' && bytes.at(end) != '\r')
            ++end;
        int from = at;
        int to = end;
        // A mark in mid-file is no character a person sees.
        const auto isMarkAt = [&](int i) {
            return i + 3 <= to && bytes.at(i) == '\xef' && bytes.at(i + 1) == '\xbb'
                && bytes.at(i + 2) == '\xbf';
        };
        while (from < to && (bytes.at(from) == ' ' || bytes.at(from) == '\t' || isMarkAt(from)))
            from += isMarkAt(from) ? 3 : 1;
        while (to > from && (bytes.at(to - 1) == ' ' || bytes.at(to - 1) == '\t'))
            --to;
        bool aboutProxy = LeftOut::overlaps(left.proxy, at, end);
        if (from < to && bytes.at(from) != ';') {
            const int equals = bytes.indexOf('=', from);
            const bool hasEquals = equals >= 0 && equals < to;
            if (bytes.at(from) == '[' || (bytes.at(to - 1) == ']' && !hasEquals)) {
                const int nameStart = bytes.at(from) == '[' ? from + 1 : from;
                const int close = bytes.indexOf(']', nameStart);
                const int nameEnd = close >= 0 && close < to ? close : to;
                const QByteArray name = bytes.mid(nameStart, nameEnd - nameStart);
                plainPrefix = prefixOfName(name);
                underLeftOutHeader = LeftOut::overlaps(left.leftOut, at, end);
                // A header cut short by the end of the file, however
                // little of it is left, may have been the proxy's.
                const bool cutShort = end == size && nameEnd == to && bytes.at(from) == '[';
                // A bracket before a key of the proxy's makes a header.
                QString key;
                appendUnescapedKey(
                    bytes, nameStart, hasEquals && equals < nameEnd ? equals : nameEnd, key);
                aboutProxy = aboutProxy || isProxySection(plainPrefix) || isNearProxyKey(key)
                    || (cutShort
                        && proxyPrefix().toLower().startsWith(
                            QString::fromLatin1(name.trimmed()).toLower()));
            } else {
                aboutProxy = aboutProxy || isProxySection(plainPrefix);
                // A line that lost its equals sign names its key with
                // all it holds.
                if (!aboutProxy) {
                    int keyEnd = hasEquals ? equals : to;
                    while (keyEnd > from
                        && (bytes.at(keyEnd - 1) == ' ' || bytes.at(keyEnd - 1) == '\t'))
                        --keyEnd;
                    QString key = plainPrefix;
                    appendUnescapedKey(bytes, from, keyEnd, key);
                    aboutProxy = key.startsWith(proxyPrefix()) || isNearProxyKey(key);
                }
            }
        }
        if (aboutProxy && from < to
            && (underLeftOutHeader || LeftOut::overlaps(left.unread, at, end)))
            found(number, at, end);
        at = end;
        if (at < size) {
            ++at;
            if (bytes.at(at - 1) == '\r' && at < size && bytes.at(at) == '\n')
                ++at;
        }
    }
}

// The lines under a header of the proxy's that did not read are read in the
// section above it: they go with it, not to be taken for another section's.
void leaveOutLinesUnderUnreadProxyHeaders(Reading &reading)
{
    const LeftOut left(reading);
    if (left.leftOut.isEmpty())
        return;
    forEachUnreadProxyLine(reading, left, [&](int, int from, int to) {
        if (LeftOut::overlaps(left.unread, from, to))
            return;
        for (Entry &entry : reading.entries) {
            if (entry.dropped || entry.start < from || entry.start >= to)
                continue;
            entry.dropped = true;
            entry.proxy = true;
            entry.problem = QStringLiteral("a line of the proxy's settings under a header "
                                           "that does not read");
        }
    });
}

// The proxy's lines that did not read, each as "N: text".
QStringList listUnreadProxyLines(const Reading &reading)
{
    QStringList lines;
    const LeftOut left(reading);
    if (left.unread.isEmpty())
        return lines;
    forEachUnreadProxyLine(reading, left, [&](int number, int from, int to) {
        // Kept whole for repair.
        lines.append(QStringLiteral("%1: %2").arg(number).arg(reading.text(from, to)));
    });
    return lines;
}

// The proxy's section without its type, the lines that read or not: the
// proxy it held is not known (a line lost, or the file cut short). Its
// header is then left in doubt, as "N: text"; nothing when it has a type,
// or the proxy is in doubt already.
QString leaveOutProxyWithoutType(Reading &reading, const QHash<QString, QStringList> &kept)
{
    if (kept.contains(proxyPrefix() + QStringLiteral("proxyType"))
        || kept.contains(SettingsFileCheck::proxyUnreadLinesKey()))
        return QString();
    for (int s = 0; s < reading.sections.size(); ++s) {
        const Section &section = reading.sections.at(s);
        if (section.prefix != proxyPrefix())
            continue;
        Entry entry;
        entry.section = s;
        entry.start = entry.end = section.header;
        entry.dropped = true;
        entry.problem = QStringLiteral("the proxy's settings without their type");
        // In the order of the file.
        auto after = std::find_if(reading.entries.begin(), reading.entries.end(),
            [&](const Entry &other) { return other.start > section.header; });
        reading.entries.insert(after, entry);
        int end = section.header;
        while (end < reading.size && reading.bytes.at(end) != '\n' && reading.bytes.at(end) != '\r')
            ++end;
        return QStringLiteral("%1: %2")
            .arg(LineCounter(reading.bytes).lineAt(section.header))
            .arg(reading.text(section.header, end));
    }
    return QString();
}

// The file without the lines left out, and why each was.
void writeReadableLines(const Reading &reading, SettingsFileCheck &result)
{
    const QByteArray &bytes = reading.bytes;
    LineCounter lines(bytes);
    int kept = 0; // the bytes before this were judged
    for (const Entry &entry : reading.entries) {
        if (!entry.dropped || entry.start < 0)
            continue;
        result.readableLines += bytes.mid(kept, entry.start - kept);
        result.readableLines += entry.replacement;
        kept = entry.end;
        result.problems.append(
            QStringLiteral("line %1: %2").arg(lines.lineAt(entry.start)).arg(entry.problem));
    }
    result.readableLines += bytes.mid(kept);
    // Without a mark of its own at the start, the file is read byte by byte;
    // when the lines left out bring a later mark to the start, a line break
    // before it keeps it one of the characters of its line.
    if (!reading.codec && result.readableLines.startsWith("\xef\xbb\xbf"))
        result.readableLines.prepend('\n');
}

// Where in readable lines the record of the proxy's lines that did not read
// goes: in the proxy's section, in place of the record kept there (`from`
// to `to`), or else right after its header, at the end of the header's
// line (`from` and `to` there, `afterHeader`); -1 when there is no section
// of the proxy's.
struct RecordPlace
{
    explicit RecordPlace(const QByteArray &lines)
    {
        Reading reading(lines);
        readSections(reading);
        readLines(reading);
        for (int s = 0; s < reading.sections.size(); ++s) {
            const Section &section = reading.sections.at(s);
            if (section.runsOn || section.prefix != proxyPrefix())
                continue;
            from = to = section.from;
            afterHeader = true;
            for (const Entry &entry : qAsConst(reading.entries)) {
                if (entry.section == s && entry.start >= 0
                    && entry.key == SettingsFileCheck::proxyUnreadLinesKey()) {
                    from = entry.start;
                    to = entry.end;
                    afterHeader = false;
                }
            }
            return;
        }
    }

    int from = -1;
    int to = -1;
    bool afterHeader = false;
};

} // namespace

QString SettingsFileCheck::proxyUnreadLinesKey()
{
    return proxyPrefix() + QStringLiteral("unreadLines");
}

bool SettingsFileCheck::acceptsValue(const QVariant &value)
{
    return isStorableValue(value, isExtraSettingsType);
}

SettingsFileCheck SettingsFileCheck::check(const QByteArray &bytes)
{
    SettingsFileCheck result;
    if (isWideText(bytes)) {
        // Nothing of it reads as what it holds, the proxy's settings least
        // of all.
        result.fileRead = false;
        result.fileError = QStringLiteral("its text is in UTF-16 or UTF-32, which is not read");
        result.unreadProxyLines.append(QStringLiteral("0: ") + result.fileError);
        return result;
    }

    // The file as the settings object reads it.
    Reading reading(bytes);
    readSections(reading);
    readLines(reading);
    result.damagedValues = reading.damagedValues;

    // The proxy's settings, known only as the Proxy page writes them; the
    // lines that may hold them otherwise are left out.
    leaveOutProxyFormsThePageDoesNotWrite(reading);
    leaveOutLinesUnderUnreadProxyHeaders(reading);

    leaveOutOtherLinesOfKeysLeftOut(reading);
    result.keptTexts = textsOfKeptKeys(reading);
    // The proxy is in doubt while a line of it did not read, or its type is
    // not known.
    result.unreadProxyLines = listUnreadProxyLines(reading);
    if (result.unreadProxyLines.isEmpty()) {
        const QString header = leaveOutProxyWithoutType(reading, result.keptTexts);
        if (!header.isEmpty())
            result.unreadProxyLines.append(header);
    }

    writeReadableLines(reading, result);
    return result;
}

SettingsFileCheck SettingsFileCheck::checkFile(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return check(QByteArray());
    QByteArray bytes;
    bool read = file.open(QIODevice::ReadOnly);
    if (read) {
        bytes = file.readAll();
        read = file.error() == QFile::NoError;
    }
    if (!read) {
        // Nothing of it is known, the proxy's settings least of all.
        SettingsFileCheck unread = check(QByteArray());
        unread.fileRead = false;
        unread.fileError = file.errorString();
        unread.unreadProxyLines.append(QStringLiteral("0: ") + unread.fileError);
        return unread;
    }
    return check(bytes);
}

QByteArray SettingsFileCheck::mendedLines() const
{
    if (!isProxyInDoubt())
        return readableLines;
    // The lines a start before this one kept stay with the new ones.
    QStringList unread = settingsValue(keptTexts.value(proxyUnreadLinesKey(), { QString() }))
                             .toStringList();
    unread.removeAll(QString());
    for (const QString &line : unreadProxyLines) {
        if (!unread.contains(line))
            unread.append(line);
    }
    QByteArrayList items;
    for (const QString &line : qAsConst(unread))
        items.append(escapedText(line));
    const QByteArray record = "unreadLines=" + items.join(", ") + '\n';
    // One line in the proxy's one section, as the page's own lines are. Its
    // header's line ends where a line break or a comment starts: a line of
    // its own never joins another there.
    const RecordPlace place(readableLines);
    QByteArray mended = readableLines;
    if (place.afterHeader && place.from == mended.size())
        return mended + '\n' + record;
    if (place.afterHeader)
        return mended.insert(place.from, '\n' + record.chopped(1));
    if (place.from >= 0)
        return mended.replace(place.from, place.to - place.from, record);
    // A section of its own, after a line break of its own: a backslash at
    // the very end of the kept lines would take the first one for an
    // escape.
    if (!mended.isEmpty())
        mended += "\n\n";
    return mended + "[Proxy-Settings]\n" + record;
}

QByteArray SettingsFileCheck::proxySection() const
{
    const SettingsFileCheck mended = isReadable() ? *this : check(mendedLines());
    QStringList keys = mended.keptTexts.keys();
    keys.sort();
    QByteArray lines;
    for (const QString &key : qAsConst(keys)) {
        // Plain names, written as they are: the mended lines give the
        // proxy's section no others.
        if (!key.startsWith(proxyPrefix()) || !isProxyKeyName(key.mid(proxyPrefix().size())))
            continue;
        QByteArrayList items;
        for (const QString &text : mended.keptTexts.value(key))
            items.append(escapedText(text));
        lines += key.mid(proxyPrefix().size()).toLatin1() + '=' + items.join(", ") + '\n';
    }
    return lines.isEmpty() ? lines : "[Proxy-Settings]\n" + lines;
}

QVariantHash SettingsFileCheck::values(const QStringList &keys) const
{
    const SettingsFileCheck mended = isReadable() ? *this : check(mendedLines());
    QVariantHash values;
    for (const QString &key : keys) {
        // The settings object answers no empty key.
        const auto texts = key.isEmpty() ? mended.keptTexts.constEnd()
                                         : mended.keptTexts.constFind(normalizedKey(key));
        values.insert(key, texts == mended.keptTexts.constEnd() ? QVariant() : settingsValue(*texts));
    }
    return values;
}

QStringList SettingsFileCheck::keys() const
{
    return (isReadable() ? *this : check(mendedLines())).keptTexts.keys();
}

QVariantHash SettingsFileCheck::readableValues(const QString &path, const QStringList &keys)
{
    return checkFile(path).values(keys);
}

} // namespace Kv
