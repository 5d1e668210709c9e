#include "web/downloadfilename.h"

#include <QTextBoundaryFinder>
#include <QVector>

namespace Kv {

namespace DownloadFileName {

namespace {

// The name used when nothing of the given one is left.
const QString fallback = QStringLiteral("download");

int utf8Length(uint codePoint)
{
    if (codePoint < 0x80)
        return 1;
    if (codePoint < 0x800)
        return 2;
    if (codePoint < 0x10000)
        return 3;
    return 4;
}

// The code point at `i` and the number of UTF-16 units it takes.
uint codePointAt(const QString &text, int i, int *units)
{
    const ushort unit = text.at(i).unicode();
    if (QChar::isHighSurrogate(unit) && i + 1 < text.size()
        && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
        *units = 2;
        return QChar::surrogateToUcs4(unit, text.at(i + 1).unicode());
    }
    *units = 1;
    return unit;
}

// Bytes in UTF-8, counted without encoding (the names may be long).
int utf8Size(const QString &text)
{
    int bytes = 0;
    for (int i = 0, units = 1; i < text.size(); i += units)
        bytes += utf8Length(codePointAt(text, i, &units));
    return bytes;
}

// The longest start of `text` that fits in `budget` bytes, cut between
// letters as a person sees them (a letter and its accents stay together).
// A single letter longer than the budget (a base with hundreds of marks)
// is cut between code points instead.
QString cutToBytes(const QString &text, int budget)
{
    // Bytes before each UTF-16 position that starts a code point.
    QVector<int> bytesBefore(text.size() + 1, -1);
    int bytes = 0;
    int lastFit = 0;
    for (int i = 0, units = 1; i < text.size(); i += units) {
        bytesBefore[i] = bytes;
        bytes += utf8Length(codePointAt(text, i, &units));
        if (bytes <= budget)
            lastFit = i + units;
    }
    bytesBefore[text.size()] = bytes;
    if (bytes <= budget)
        return text;

    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int cut = 0;
    for (int at = graphemes.toNextBoundary(); at > 0; at = graphemes.toNextBoundary()) {
        if (bytesBefore.at(at) < 0 || bytesBefore.at(at) > budget)
            break;
        cut = at;
    }
    return text.left(cut > 0 ? cut : lastFit);
}

bool isDotOrBlank(QChar c)
{
    return c == QLatin1Char('.') || c.isSpace();
}

// Drops blanks at both ends and dots at the end: a blank at either end is
// invisible, and so is what follows a trailing dot or blank in a file
// manager's view of the type ("x.pdf ", "x.exe."). A dot at the start stays:
// ".gitignore" is that file's real name.
QString trimmed(QString name)
{
    int start = 0;
    while (start < name.size() && name.at(start).isSpace())
        ++start;
    int end = name.size();
    while (end > start && isDotOrBlank(name.at(end - 1)))
        --end;
    return name.mid(start, end - start);
}

// The part that tells a file's type: from the last dot on, unless the dot
// starts the name or the part would take more than half of the room (an
// ending that long is no type any system reads).
int endingStart(const QString &name, int maxBytes)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || utf8Size(name.mid(dot)) > maxBytes / 2)
        return name.size();
    return dot;
}

// `stem` + `insert` + `ending` in at most `maxBytes`, the stem shortened.
QString fit(const QString &stem, const QString &insert, const QString &ending, int maxBytes)
{
    const int budget = maxBytes - utf8Size(insert) - utf8Size(ending);
    QString shortStem = cutToBytes(stem, qMax(0, budget));
    if (shortStem.size() < stem.size())
        shortStem = trimmed(shortStem);
    if (shortStem.isEmpty() && insert.isEmpty() && ending.isEmpty())
        return cutToBytes(fallback, maxBytes);
    return shortStem + insert + ending;
}

} // namespace

Result harmless(const QString &name, int maxBytes)
{
    maxBytes = qMax(1, maxBytes);
    Result result;

    // Only what follows the last folder separator counts, of either kind
    // whatever this system's, so that a download never lands elsewhere.
    const int separator
        = qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (separator != -1)
        result.changes |= FolderPart;
    const QString plain = name.mid(separator + 1);

    QString cleaned;
    cleaned.reserve(plain.size());
    for (int i = 0, units = 1; i < plain.size(); i += units) {
        const uint codePoint = codePointAt(plain, i, &units);
        switch (QChar::category(codePoint)) {
        case QChar::Other_Control:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
        case QChar::Other_Surrogate: // half of a pair: no character at all
            result.changes |= ControlCharacter;
            cleaned += QLatin1Char('_');
            break;
        case QChar::Other_Format:
            result.changes |= FormatCharacter;
            cleaned += QLatin1Char('_');
            break;
        default:
            cleaned += plain.midRef(i, units);
            break;
        }
    }

    QString harmlessName = trimmed(cleaned);
    if (harmlessName.size() != cleaned.size() || harmlessName.isEmpty())
        result.changes |= DotsAndBlanks;
    if (harmlessName.isEmpty())
        harmlessName = fallback;

    if (utf8Size(harmlessName) > maxBytes) {
        result.changes |= TooLong;
        const int ending = endingStart(harmlessName, maxBytes);
        harmlessName
            = fit(harmlessName.left(ending), QString(), harmlessName.mid(ending), maxBytes);
    }
    result.name = harmlessName;
    return result;
}

QString numbered(const QString &name, int number, int maxBytes)
{
    maxBytes = qMax(1, maxBytes);
    const int ending = endingStart(name, maxBytes);
    return fit(name.left(ending), QStringLiteral("(%1)").arg(number), name.mid(ending), maxBytes);
}

} // namespace DownloadFileName

} // namespace Kv
