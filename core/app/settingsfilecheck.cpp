#include "app/settingsfilecheck.h"

#include "utils/recordstream.h"

#include <QDataStream>
#include <QString>
#include <QVariant>

namespace Kv {

namespace {

// One logical line of the file, found the way the settings object finds it:
// quotes and a backslash before a line break carry a value on.
struct Line
{
    int start = 0; // first byte of the line
    int end = 0; // one past its last byte, line break excluded
    int next = 0; // first byte after its line break
    int equals = -1; // the first '=' in it outside quotes
    bool openQuotes = false; // the file ended inside quotes
};

Line nextLine(const QByteArray &data, int from)
{
    Line line;
    line.start = from;
    bool inQuotes = false;
    int i = from;
    const int size = data.size();
    if (from < size && data.at(from) == ';') {
        // A comment line.
        while (i < size && data.at(i) != '\n' && data.at(i) != '\r')
            ++i;
    }
    while (i < size) {
        const char ch = data.at(i);
        if (ch == '\n' || ch == '\r') {
            if (!inQuotes)
                break;
        } else if (ch == '=') {
            // As the settings object reads a key: an '=' inside quotes is
            // part of the key, not the start of its value.
            if (line.equals < 0 && !inQuotes)
                line.equals = i;
        } else if (ch == '\\') {
            ++i;
            if (i < size) {
                const char escaped = data.at(i);
                if (i + 1 < size) {
                    const char after = data.at(i + 1);
                    if ((escaped == '\n' && after == '\r') || (escaped == '\r' && after == '\n'))
                        ++i;
                }
            }
        } else if (ch == '"') {
            inQuotes = !inQuotes;
        } else if (ch == ';' && i > from && !inQuotes) {
            // The rest of the line is a comment.
            while (i < size && data.at(i) != '\n' && data.at(i) != '\r')
                ++i;
            break;
        }
        ++i;
    }
    line.end = qMin(i, size);
    line.openQuotes = inQuotes;
    // One line break, of any of the usual forms.
    int next = line.end;
    if (next < size && (data.at(next) == '\r' || data.at(next) == '\n')) {
        const char first = data.at(next++);
        if (next < size && (data.at(next) == '\r' || data.at(next) == '\n')
            && data.at(next) != first)
            ++next;
    }
    line.next = next;
    return line;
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
// the items of a comma-separated list. Escapes never grow without end: a
// long run of digits only shifts the value.
QStringList unescapedTexts(const QByteArray &data, int from, int to)
{
    static const char escapes[][2] = { { 'a', '\a' }, { 'b', '\b' }, { 'f', '\f' }, { 'n', '\n' },
        { 'r', '\r' }, { 't', '\t' }, { 'v', '\v' }, { '"', '"' }, { '?', '?' }, { '\'', '\'' },
        { '\\', '\\' } };
    QStringList texts;
    QString text;
    bool inQuotes = false;
    int i = from;
    const auto skipSpaces = [&] {
        while (i < to && (data.at(i) == ' ' || data.at(i) == '\t'))
            ++i;
    };
    skipSpaces();
    while (i < to) {
        const char ch = data.at(i);
        if (ch == '\\') {
            ++i;
            if (i >= to)
                break;
            const char code = data.at(i++);
            bool known = false;
            for (const auto &escape : escapes) {
                if (code == escape[0]) {
                    text += QLatin1Char(escape[1]);
                    known = true;
                    break;
                }
            }
            if (known)
                continue;
            if (code == 'x' && i < to && hexValue(data.at(i)) >= 0) {
                uint value = 0;
                while (i < to && hexValue(data.at(i)) >= 0)
                    value = (value << 4) + uint(hexValue(data.at(i++)));
                text += QChar(ushort(value));
            } else if (code >= '0' && code <= '7') {
                uint value = uint(code - '0');
                while (i < to && data.at(i) >= '0' && data.at(i) <= '7')
                    value = (value << 3) + uint(data.at(i++) - '0');
                text += QChar(ushort(value));
            }
            // Any other escaped character is dropped.
        } else if (ch == '"') {
            ++i;
            inQuotes = !inQuotes;
            if (!inQuotes)
                skipSpaces();
        } else if (ch == ',' && !inQuotes) {
            texts.append(text.trimmed());
            text.clear();
            ++i;
            skipSpaces();
        } else {
            text += QLatin1Char(ch);
            ++i;
        }
    }
    texts.append(text);
    return texts;
}

// Why a text of a value cannot be read; empty when it can. Only the binary
// forms need a look: the settings object builds whatever they name.
QString valueProblem(const QString &text)
{
    if (!text.startsWith(QLatin1Char('@')) || !text.endsWith(QLatin1Char(')')))
        return QString();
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

    const QByteArray bytes = text.midRef(offset).toLatin1();
    QDataStream stream(bytes);
    stream.setVersion(version);
    QVariant value;
    readStoredValue(stream, value);
    if (stream.status() != QDataStream::Ok)
        return QStringLiteral("a stored value of an unknown type or a damaged one");
    return QString();
}

} // namespace

SettingsFileCheck SettingsFileCheck::check(const QByteArray &bytes)
{
    SettingsFileCheck result;
    int lineNumber = 1;
    int position = 0;
    while (position < bytes.size()) {
        const Line line = nextLine(bytes, position);
        const QByteArray whole = bytes.mid(line.start, line.next - line.start);
        const int lineBreaks = whole.count('\n') + whole.count('\r') - whole.count("\r\n");
        QString problem;

        if (line.end == line.start) {
            // An empty line.
        } else if (line.openQuotes) {
            problem = QStringLiteral("quotes that are never closed");
        } else if (bytes.at(line.start) == ';') {
            // A comment.
        } else if (bytes.at(line.start) == '[') {
            const int close = bytes.indexOf(']', line.start);
            if (close < 0 || close >= line.end)
                problem = QStringLiteral("a section name that is never closed");
        } else if (line.equals < 0) {
            problem = QStringLiteral("neither a section nor a key with a value");
        } else {
            const QStringList texts = unescapedTexts(bytes, line.equals + 1, line.end);
            for (const QString &text : texts) {
                problem = valueProblem(text);
                if (!problem.isEmpty())
                    break;
            }
        }

        if (problem.isEmpty())
            result.readableLines += whole;
        else
            result.problems.append(QStringLiteral("line %1: %2").arg(lineNumber).arg(problem));
        lineNumber += qMax(1, lineBreaks);
        position = line.next > position ? line.next : position + 1;
    }
    return result;
}

} // namespace Kv
