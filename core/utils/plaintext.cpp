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
