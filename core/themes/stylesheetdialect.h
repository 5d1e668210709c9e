#pragma once

#include "kelvracore_export.h"

#include <QHash>
#include <QString>
#include <QStringList>

class QImage;
class QRect;

namespace Kv {

// The theme style-sheet dialect: Qt style-sheet text plus tokens that keep a
// theme independent of where it is installed, of the user's theme colours and
// of its dark or light variant. rewrite() turns a sheet into plain Qt
// style-sheet text by a fixed sequence of textual replacements; later steps
// work on the output of earlier ones, so the order matters.
//
//   url(path)                 path taken relative to the theme folder
//   kproperty, klineargradient  qproperty, qlineargradient
//   kbackground()             url() of the blurred window background
//   kcolor(role[, shade[, alpha]])  rgba() of a theme colour
//   $color<role><shade>       "R, G, B" of a theme colour
//   $ulightness               "dark" or "light"
//
// Roles are main, second, accent and text; shades light, dark and normal.
//
// Everything here is plain text and image work, with no application or
// settings behind it, so that it can be driven directly.
class KELVRA_CORE_EXPORT StyleSheetDialect
{
public:
    // Colour name ("mainlight", ...) -> "R, G, B".
    using Colors = QHash<QString, QString>;

    // The twelve colour names, in the order their tokens are replaced.
    static QStringList colorNames();

    // The whole rewrite. themePath is the theme folder as the sheet's url()
    // paths should name it; backgroundPath the blurred background file, or
    // empty when there is none (the kbackground() tokens then stay).
    static QString rewrite(const QString &sheet, const QString &themePath, const Colors &colors,
        const QString &lightness, const QString &backgroundPath);

    static QString rewritePaths(const QString &sheet, const QString &themePath);
    static QString rewriteBackground(const QString &sheet, const QString &backgroundPath);
    static QString rewriteColors(
        const QString &sheet, const Colors &colors, const QString &lightness);

    // An exponential blur of rect (edges inclusive): four one-dimensional
    // passes, down, right, up and left. With alphaOnly only the alpha channel
    // is smoothed. The result is in the premultiplied 32-bit format.
    static QImage blurImage(const QImage &image, const QRect &rect, int radius, bool alphaOnly);

    // Blurs the picture at picturePath (radius 10) and writes it as PNG to
    // target, replacing its content. A file that is no picture leaves target
    // empty. False when the picture or target cannot be used.
    static bool writeBlurredBackground(const QString &picturePath, const QString &target);
};

} // namespace Kv
