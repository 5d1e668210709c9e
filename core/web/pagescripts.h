#pragma once

#include "kelvracore_export.h"

#include <QByteArray>
#include <QString>

class QUrl;

namespace Kv {

// The scripts the browser writes for pages to run. Every piece of text that
// ends up inside one of them (style sheets from filter lists, form fields and
// addresses from plugins) goes in as an encoded JavaScript string literal, so
// no text can end the literal and add code of its own.
class KELVRA_CORE_EXPORT PageScripts
{
public:
    // A double-quoted JavaScript string literal holding exactly `text`.
    static QString stringLiteral(const QString &text);

    // A script that posts the URL-encoded name=value pairs of `data` (up to
    // its first zero byte) to `url` through a generated hidden form.
    static QString postForm(const QUrl &url, const QByteArray &data);

    // A script that appends one style element holding `css` to the first head
    // element of the document; a document without head is left alone.
    static QString styleInjection(const QString &css);

    // The web origin of an address as a page's `location.origin` reads it
    // ("null" for an address of no origin of its own).
    static QString webOrigin(const QUrl &url);

    // `script` (the code of a "javascript" address) behind a check that the
    // document it runs in still has the origin of `pageUrl`, the page it was
    // meant for. The check ends the whole script before any of its
    // statements runs: nothing of the code can move it aside.
    static QString addressScript(const QUrl &pageUrl, const QString &script);

    // A script that puts a heading and a paragraph in place of the text of
    // the engine's error page, once that page is complete. Any other
    // document (a later load that has taken its place) is left alone.
    static QString errorPageText(const QString &heading, const QString &text);

    // Relative and absolute scrolling of the window.
    static QString scrollBy(int x, int y);
    static QString scrollTo(qreal x, qreal y);
};

} // namespace Kv
