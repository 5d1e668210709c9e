#include "web/pagescripts.h"

#include <QHash>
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

QString PageScripts::errorPageText(const QString &heading, const QString &text)
{
    // The engine fills its error page from scripts of its own while the
    // page loads; the text is replaced after them, as a whole, so that
    // nothing depends on how that page is built.
    return QStringLiteral(
        "(function() {\n"
        "    if (location.protocol !== 'chrome-error:')\n"
        "        return;\n"
        "    function show() {\n"
        "        var body = document.body;\n"
        "        if (!body)\n"
        "            body = document.documentElement.appendChild(document.createElement('body'));\n"
        "        while (body.firstChild)\n"
        "            body.removeChild(body.firstChild);\n"
        "        var box = document.createElement('div');\n"
        "        box.style.cssText = 'max-width: 40em; margin: 10vh auto; padding: 0 1em;';\n"
        "        var heading = document.createElement('h1');\n"
        "        heading.textContent = %1;\n"
        "        var text = document.createElement('p');\n"
        "        text.textContent = %2;\n"
        "        box.appendChild(heading);\n"
        "        box.appendChild(text);\n"
        "        body.appendChild(box);\n"
        "    }\n"
        "    if (document.readyState === 'complete')\n"
        "        show();\n"
        "    else\n"
        "        window.addEventListener('load', show);\n"
        "})();")
        .arg(stringLiteral(heading), stringLiteral(text));
}

QString PageScripts::webOrigin(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    static const QHash<QString, int> defaultPorts {
        { QStringLiteral("http"), 80 }, { QStringLiteral("https"), 443 },
        { QStringLiteral("ws"), 80 }, { QStringLiteral("wss"), 443 }, { QStringLiteral("ftp"), 21 },
    };
    if (scheme == QLatin1String("file"))
        return QStringLiteral("file://");
    const auto found = defaultPorts.constFind(scheme);
    const QString host = url.host(QUrl::FullyEncoded).toLower();
    if (found == defaultPorts.constEnd() || host.isEmpty())
        return QStringLiteral("null");

    QString origin = scheme + QStringLiteral("://");
    origin += host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    const int port = url.port();
    if (port != -1 && port != found.value())
        origin += QLatin1Char(':') + QString::number(port);
    return origin;
}

QString PageScripts::addressScript(const QUrl &pageUrl, const QString &script)
{
    // A thrown error at the top of a script ends all of it; a script that
    // does not parse runs nothing either. A document of no origin of its
    // own must also be the very address.
    const QString origin = webOrigin(pageUrl);
    QString check = QStringLiteral("if (location.origin !== %1").arg(stringLiteral(origin));
    if (origin == QLatin1String("null")) {
        const QUrl address = pageUrl.isEmpty() ? QUrl(QStringLiteral("about:blank")) : pageUrl;
        check += QStringLiteral(" || location.href !== %1")
                     .arg(stringLiteral(QString::fromUtf8(address.toEncoded())));
    }
    check += QStringLiteral(") throw new Error('The page has changed');\n");
    return check + script;
}

} // namespace Kv
