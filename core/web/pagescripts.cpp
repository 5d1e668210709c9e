#include "web/pagescripts.h"

#include <QLocale>
#include <QUrl>
#include <QUrlQuery>

namespace Kv {

QString PageScripts::stringLiteral(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        const ushort u = c.unicode();
        switch (u) {
        case '"':
            out += QLatin1String("\\\"");
            break;
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        default:
            // Other control characters, and the two separators that end a
            // line inside older script engines, are written as escapes.
            if (u < 0x20 || u == 0x7f || u == 0x2028 || u == 0x2029)
                out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

QString PageScripts::postForm(const QUrl &url, const QByteArray &data)
{
    // The form must be part of the document: the engine refuses to submit a
    // form that is not connected to one.
    static const QString form
        = QStringLiteral("(function() {var form = document.createElement('form');"
                         "form.setAttribute('method', 'POST');form.setAttribute('action', %1);"
                         "var val;%2(document.body || document.documentElement).appendChild(form);"
                         "form.submit();})()");
    static const QString input = QStringLiteral(
        "val = document.createElement('input');val.setAttribute('type', 'hidden');"
        "val.setAttribute('name', %1);val.setAttribute('value', %2);form.appendChild(val);");

    const int nul = data.indexOf('\0');
    const QUrlQuery query(QString::fromUtf8(nul < 0 ? data : data.left(nul)));

    QString inputs;
    const auto items = query.queryItems(QUrl::FullyDecoded);
    for (const auto &item : items)
        inputs += input.arg(stringLiteral(item.first), stringLiteral(item.second));

    return form.arg(stringLiteral(url.toString()), inputs);
}

QString PageScripts::styleInjection(const QString &css)
{
    static const QString source = QStringLiteral(
        "(function() {var head = document.getElementsByTagName('head')[0];if (!head) return;"
        "var css = document.createElement('style');css.setAttribute('type', 'text/css');"
        "css.appendChild(document.createTextNode(%1));head.appendChild(css);})()");
    return source.arg(stringLiteral(css));
}

QString PageScripts::scrollBy(int x, int y)
{
    return QStringLiteral("window.scrollTo(window.scrollX + %1, window.scrollY + %2)")
        .arg(x)
        .arg(y);
}

QString PageScripts::scrollTo(qreal x, qreal y)
{
    // Every digit the position has: six significant ones would move a long
    // page's position by up to a few pixels past a million.
    return QStringLiteral("window.scrollTo(%1, %2)")
        .arg(x, 0, 'g', QLocale::FloatingPointShortest)
        .arg(y, 0, 'g', QLocale::FloatingPointShortest);
}

} // namespace Kv
