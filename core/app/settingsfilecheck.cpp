#include "app/settingsfilecheck.h"

#include "utils/recordstream.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLoggingCategory>
#include <QSettings>
#include <QString>
#include <QTemporaryFile>
#include <QTextCodec>
#include <QVariant>
#include <QVector>

#include <algorithm>

Q_LOGGING_CATEGORY(lcSettingsFile, "kelvra.settingsfile")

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
    QString text;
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

// What a section header puts before the names of the keys under it: nothing
// for "general" in any case, otherwise the section's name and a slash. A
// header that is never closed names its section with the rest of its line.
QString sectionPrefix(const QByteArray &data, const Line &line)
{
    const int close = data.indexOf(']', line.start);
    const int end
        = close < 0 || close >= line.start + line.length ? line.start + line.length : close;
    const QByteArray name = data.mid(line.start + 1, end - line.start - 1).trimmed();
    // Compared as C strings, as the settings object does: a NUL ends the name.
    if (qstricmp(name.constData(), "general") == 0)
        return QString();
    QString prefix;
    if (qstricmp(name.constData(), "%general") == 0)
        prefix = QLatin1String(name.constData() + 1);
    else
        appendUnescapedKey(name, 0, name.size(), prefix);
    return prefix + QLatin1Char('/');
}

} // namespace

bool SettingsFileCheck::acceptsValue(const QVariant &value)
{
    return isStorableValue(value, isExtraSettingsType);
}

SettingsFileCheck SettingsFileCheck::check(const QByteArray &bytes)
{
    SettingsFileCheck result;
    const int size = bytes.size();

    // A UTF-8 byte-order mark makes the settings object decode every value
    // as UTF-8; otherwise each byte is one Latin-1 character.
    int position = 0;
    const QTextCodec *codec = nullptr;
    if (bytes.startsWith("\xef\xbb\xbf")) {
        codec = QTextCodec::codecForName("UTF-8");
        position = 3;
    }

    // The settings object finds the sections in a first pass and reads each
    // one's lines in a second pass over its bytes alone, from the line break
    // after its header to the start of the next header. Every section ends at
    // the end of a line, so its lines read the same as in the first pass.
    // Sections of the same name are read as one; a header that is never
    // closed still opens a section, named by the rest of its line.
    struct Section
    {
        int header; // -1 for the keys before the first header
        int from;
        int to;
        bool closed;
        QString prefix;
    };
    QVector<Section> sections { { -1, position, size, true, QString() } };
    Line line;
    while (readLine(bytes, size, position, line)) {
        if (bytes.at(line.start) != '[')
            continue;
        sections.last().to = line.start;
        const int close = bytes.indexOf(']', line.start);
        const bool closed = close >= 0 && close < line.start + line.length;
        sections.append({ line.start, position, size, closed, sectionPrefix(bytes, line) });
    }

    // Every line that gives a key or is left out, in the order of the file.
    struct Entry
    {
        int start = -1; // the bytes left out with it, when it is
        int end = -1;
        QString key; // as the settings object stores it
        QString prefix;
        bool hasKey = false;
        bool dropped = false;
        QString problem;
        QByteArray replacement; // what takes the place of the bytes left out
    };
    QVector<Entry> entries;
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

    for (int s = 0; s < sections.size(); ++s) {
        const Section &section = sections.at(s);
        const int headerEntry = entries.size();
        if (!section.closed) {
            // The settings object names the section with the rest of the
            // header's line, and reads the lines under it into it. The kept
            // lines close the header where its line ends: the same section,
            // the same keys and values. Left out, its lines would join the
            // section above.
            Entry header;
            header.start = header.end = section.from;
            header.dropped = true;
            header.replacement = "]";
            header.problem = QStringLiteral("a section name that is never closed; it is closed "
                                            "where its line ends");
            entries.append(header);
        }
        int at = section.from;
        bool first = true;
        while (readLine(bytes, section.to, at, line)) {
            // The mark is no blank: the settings object reads it as the start
            // of the first line unless a line break or a comment comes first.
            // Its key keeps the mark, and a line left out keeps its line
            // break, so that the mark does not join the next key's name.
            bool afterMark = false;
            if (first && s == 0 && codec) {
                afterMark = true;
                for (int i = 3; i < line.start && afterMark; ++i)
                    afterMark = bytes.at(i) == ' ' || bytes.at(i) == '\t';
            }
            first = false;

            Entry entry;
            entry.start = line.start;
            entry.end = afterMark ? line.start + line.length : lineEnd(line);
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
                const QStringList texts
                    = unescapedTexts(bytes, line.equals + 1, line.start + line.length, codec);
                for (const QString &text : texts) {
                    valueFault = valueProblem(text);
                    if (!valueFault.isEmpty()) {
                        result.damagedValues.append({ line.equals + 1, line.start + line.length });
                        break;
                    }
                }
            }

            if (line.openQuotes) {
                entry.problem = QStringLiteral("quotes that are never closed");
            } else if (line.equals < 0) {
                entry.problem = QStringLiteral("neither a section nor a key with a value");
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
        if (!section.closed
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

    // Where a key is given more than once, the settings object keeps the value
    // read last, reading the sections in the order of their names. When that
    // line is left out, the key's other lines go too: one of them would give
    // the key a value the file did not give it.
    QVector<int> order(entries.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
        [&](int a, int b) { return entries.at(a).prefix < entries.at(b).prefix; });
    QHash<QString, int> lastLine;
    for (int i : qAsConst(order)) {
        const Entry &entry = entries.at(i);
        if (entry.hasKey)
            lastLine.insert(entry.key, i);
    }
    for (Entry &entry : entries) {
        if (!entry.hasKey || entry.dropped || !entries.at(lastLine.value(entry.key)).dropped)
            continue;
        entry.dropped = true;
        entry.problem = QStringLiteral("its key is given again by a line that does not read");
    }

    LineCounter lines(bytes);
    int kept = 0; // the bytes before this were judged
    for (const Entry &entry : qAsConst(entries)) {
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
    if (!codec && result.readableLines.startsWith("\xef\xbb\xbf"))
        result.readableLines.prepend('\n');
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
        SettingsFileCheck unread = check(QByteArray());
        unread.fileRead = false;
        return unread;
    }
    return check(bytes);
}

QVariantHash SettingsFileCheck::values(
    const QStringList &keys, const QString &soundFile, QString *error) const
{
    QVariantHash values;
    for (const QString &key : keys)
        values.insert(key, QVariant());
    const auto take = [&](const QString &file) {
        const QSettings settings(file, QSettings::IniFormat);
        // The settings object reads a section when a key is first asked for
        // in it, and a key given in two sections has the value read last:
        // every section is read first, in the order of their names, as the
        // browser's settings object does as it opens the file.
        settings.allKeys();
        for (const QString &key : keys)
            values.insert(key, settings.value(key));
    };
    if (isReadable() && !soundFile.isEmpty()) {
        take(soundFile);
        return values;
    }
    if (readableLines.isEmpty())
        return values;
    // The settings object reads files only: the kept lines go into a copy
    // for the owner alone, removed once read. It holds what the file held,
    // the proxy's password among it.
    QTemporaryFile copy(QDir::tempPath() + QStringLiteral("/kelvra-settings-XXXXXX"));
    if (!copy.open() || copy.write(readableLines) != readableLines.size() || !copy.flush()) {
        if (error)
            *error = copy.errorString();
        return values;
    }
    take(copy.fileName());
    return values;
}

QVariantHash SettingsFileCheck::readableValues(const QString &path, const QStringList &keys)
{
    QString error;
    const QVariantHash values = checkFile(path).values(keys, path, &error);
    if (!error.isEmpty())
        qCWarning(lcSettingsFile) << "Cannot read the readable lines of" << path
                                  << "; going by the defaults:" << error;
    return values;
}

} // namespace Kv
