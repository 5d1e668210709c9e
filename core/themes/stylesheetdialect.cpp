#include "themes/stylesheetdialect.h"

#include "utils/regexp.h"

#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcThemes, "kelvra.themes")

namespace Kv {

QStringList StyleSheetDialect::colorNames()
{
    return { QStringLiteral("mainlight"), QStringLiteral("maindark"), QStringLiteral("mainnormal"),
        QStringLiteral("secondlight"), QStringLiteral("seconddark"), QStringLiteral("secondnormal"),
        QStringLiteral("accentlight"), QStringLiteral("accentdark"), QStringLiteral("accentnormal"),
        QStringLiteral("textlight"), QStringLiteral("textdark"), QStringLiteral("textnormal") };
}

QString StyleSheetDialect::rewrite(const QString &sheet, const QString &themePath,
    const Colors &colors, const QString &lightness, const QString &backgroundPath)
{
    QString result = rewritePaths(sheet, themePath);
    result.replace(QLatin1String("kproperty"), QLatin1String("qproperty"));
    result.replace(QLatin1String("klineargradient"), QLatin1String("qlineargradient"));
    result = rewriteBackground(result, backgroundPath);
    return rewriteColors(result, colors, lightness);
}

QString StyleSheetDialect::rewritePaths(const QString &sheet, const QString &themePath)
{
    // A path holding ":" (a resource or an address with a scheme) stays as it
    // is; every other one is taken relative to the theme folder. The folder
    // goes in literally, whatever characters its name holds.
    const RegExp paths(QStringLiteral("url\\s*\\(\\s*([^\\*:\\);]+)\\s*\\)"), Qt::CaseSensitive);
    QString result;
    int done = 0;
    QRegularExpressionMatchIterator it = paths.globalMatch(sheet);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        result += sheet.midRef(done, match.capturedStart() - done);
        result += QLatin1String("url(") + themePath + QLatin1Char('/') + match.captured(1)
            + QLatin1Char(')');
        done = match.capturedEnd();
    }
    result += sheet.midRef(done);
    return result;
}

QString StyleSheetDialect::rewriteBackground(const QString &sheet, const QString &backgroundPath)
{
    QString result = sheet;
    if (!backgroundPath.isEmpty())
        result.replace(QLatin1String("kbackground()"),
            QLatin1String("url(") + backgroundPath + QLatin1Char(')'));
    return result;
}

QString StyleSheetDialect::rewriteColors(
    const QString &sheet, const Colors &colors, const QString &lightness)
{
    QString result = sheet;
    const RegExp withAlpha(
        QStringLiteral("kcolor\\s*\\(\\s*(main|second|accent|text)\\s*,\\s*(normal|light|dark)"
                       "\\s*,\\s*([01]?[0-9]?[0-9]|2[0-4][0-9]|25[0-5])\\s*\\)"),
        Qt::CaseSensitive);
    const RegExp withShade(QStringLiteral("kcolor\\s*\\(\\s*(main|second|accent|text)\\s*,\\s*"
                                          "(normal|light|dark)\\s*\\)"),
        Qt::CaseSensitive);
    const RegExp roleOnly(
        QStringLiteral("kcolor\\s*\\(\\s*(main|second|accent|text)\\s*\\)"), Qt::CaseSensitive);

    // "\4" names no group of the first expression, so it lands in the text
    // as written; the removal below takes it out again, together with any
    // "\4" a theme author wrote.
    result.replace(withAlpha, QStringLiteral("rgba($color\\1\\2, \\3\\4)"));
    result.replace(withShade, QStringLiteral("rgba($color\\1\\2, 255)"));
    result.replace(roleOnly, QStringLiteral("rgba($color\\1normal, 255)"));
    result.remove(QLatin1String("\\4"));

    for (const QString &name : colorNames())
        result.replace(QLatin1String("$color") + name, colors.value(name));
    result.replace(QLatin1String("$ulightness"), lightness);
    return result;
}

namespace {

// One line of a blur pass: start at first, step by step (in bytes) count - 1
// times. The first pixel only seeds the accumulators.
inline void blurLine(uchar *first, int step, int count, int alpha, int begin, int end)
{
    int accumulator[4] = { 0, 0, 0, 0 };
    uchar *p = first;
    for (int i = begin; i < end; ++i)
        accumulator[i] = p[i] << 4;
    for (int j = 1; j < count; ++j) {
        p += step;
        for (int i = begin; i < end; ++i) {
            accumulator[i] += ((p[i] << 4) - accumulator[i]) * alpha / 16;
            p[i] = uchar(accumulator[i] >> 4);
        }
    }
}

} // namespace

QImage StyleSheetDialect::blurImage(
    const QImage &image, const QRect &rect, int radius, bool alphaOnly)
{
    static const int weights[17] = { 14, 10, 8, 6, 5, 5, 4, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2 };
    const int alpha = radius < 1 ? 16 : radius > 17 ? 1 : weights[radius - 1];

    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRect area = rect.intersected(result.rect());
    if (area.isEmpty())
        return result;

    // Pixels are worked byte by byte in memory order; the alpha byte is the
    // last of a pixel on little-endian machines and the first elsewhere.
    const bool little = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    const int begin = alphaOnly && little ? 3 : 0;
    const int end = alphaOnly && !little ? 1 : 4;
    const int left = area.left(), right = area.right();
    const int top = area.top(), bottom = area.bottom();
    const int width = right - left + 1, height = bottom - top + 1;
    const int line = result.bytesPerLine();
    uchar *bits = result.bits();

    for (int column = left; column <= right; ++column)
        blurLine(bits + top * line + column * 4, line, height, alpha, begin, end);
    for (int row = top; row <= bottom; ++row)
        blurLine(bits + row * line + left * 4, 4, width, alpha, begin, end);
    for (int column = left; column <= right; ++column)
        blurLine(bits + bottom * line + column * 4, -line, height, alpha, begin, end);
    for (int row = top; row <= bottom; ++row)
        blurLine(bits + row * line + right * 4, -4, width, alpha, begin, end);

    return result;
}

bool StyleSheetDialect::writeBlurredBackground(const QString &picturePath, const QString &target)
{
    QFile file(target);
    // Written into the profile, whose files are the owner's alone.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
        qCWarning(lcThemes) << "Cannot write the blurred background" << target;
        return false;
    }
    const QImage picture(picturePath);
    if (picture.isNull()) {
        qCWarning(lcThemes) << "The background is not a picture:" << picturePath;
        return false;
    }
    QImageWriter writer(&file, "png");
    return writer.write(blurImage(picture, picture.rect(), 10, false));
}

} // namespace Kv
