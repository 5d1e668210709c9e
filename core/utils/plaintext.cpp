#include "plaintext.h"

#include <QLabel>
#include <QTextDocument>

namespace Kv::PlainText {

QString bounded(const QString &text)
{
    if (text.size() <= MaxShownLength)
        return text;
    int end = MaxShownLength - 1;
    // Never split a surrogate pair.
    if (text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end) + QChar(0x2026);
}

QString isolated(const QString &text)
{
    const QChar firstStrongIsolate(0x2068);
    const QChar popDirectionalIsolate(0x2069);
    const QString shown = bounded(text);
    QString result;
    result.reserve(shown.size() + 2);
    result += firstStrongIsolate;
    // Isolates opened inside the name and not yet closed: an end of
    // isolation beyond them would close the one around the name instead.
    int open = 0;
    for (const QChar c : shown) {
        switch (c.unicode()) {
        case 0x2066: // left-to-right isolate
        case 0x2067: // right-to-left isolate
        case 0x2068: // first strong isolate
            ++open;
            result += c;
            break;
        case 0x2069:
            if (open > 0) {
                --open;
                result += c;
            }
            break;
        // A paragraph break ends every isolate and starts the reading anew.
        case 0x000a:
        case 0x000d:
        case 0x001c:
        case 0x001d:
        case 0x001e:
        case 0x0085:
        case 0x2029:
            result += QChar(QChar::ReplacementCharacter);
            break;
        default:
            result += c;
            break;
        }
    }
    result += popDirectionalIsolate;
    return result;
}

QString escaped(const QString &text)
{
    return bounded(text).toHtmlEscaped();
}

QString toRichText(const QString &text)
{
    // The paragraph tag makes every reader take it as rich text, so the
    // escaped characters show as themselves.
    return Qt::convertFromPlainText(bounded(text), Qt::WhiteSpaceNormal);
}

QString menuText(const QString &text)
{
    QString result = bounded(text);
    result.replace(QLatin1Char('&'), QLatin1String("&&"));
    return result;
}

void setLabelText(QLabel *label, const QString &text)
{
    label->setTextFormat(Qt::PlainText);
    label->setText(bounded(text));
}

} // namespace Kv::PlainText
