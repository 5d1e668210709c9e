/*
 * Pins down how a theme's sheet is turned into a Qt style sheet, and how pictures are blurred for
 * use as a background. The rewriting cases are rows of input and exact output, run with a root
 * folder, colours and picture path that are easy to recognise in the result. The blur cases use
 * tiny images, so that each resulting byte can be stated. The last test goes through files
 * instead, with a readable picture first and then an unreadable one written to the same target.
 */
#include "themes/stylesheetdialect.h"

#include "testprofile.h"

#include <QImage>
#include <QtTest>

using Kv::StyleSheetDialect;

namespace {

// Each colour stands for itself, so a test sees which token became which.
StyleSheetDialect::Colors namedColors()
{
    // Upper case keeps a replaced colour apart from the sheet's own lower-case words:
    // kcolor(accent) must yield ACCENTNORMAL.
    StyleSheetDialect::Colors colors;
    for (const QString &name : StyleSheetDialect::colorNames())
        colors.insert(name, name.toUpper());
    return colors;
}

// Builds an image one pixel high from the given values, either as opaque greys or as black with
// the value as alpha. Both forms pass through premultiplied storage without rounding, so the tests
// can compare exact numbers.
QImage row(const QVector<int> &values, bool alphaOnly)
{
    QImage image(values.size(), 1, QImage::Format_ARGB32_Premultiplied);
    for (int x = 0; x < values.size(); ++x) {
        const int v = values.at(x);
        image.setPixel(x, 0, alphaOnly ? qRgba(0, 0, 0, v) : qRgba(v, v, v, 255));
    }
    return image;
}

} // namespace

class StyleSheetDialectTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rewrite_data();
    void rewrite();
    void backgroundTokenWithoutPicture();

    void blurRow_data();
    void blurRow();
    void blurLeavesOutsideOfRect();
    void blurredBackgroundFile();
};

void StyleSheetDialectTest::rewrite_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("lightness");
    QTest::addColumn<QString>("expected");

    const QString dark = QStringLiteral("dark");
    QTest::newRow("colour with alpha")
        << "kcolor(main, normal, 128)" << dark << "rgba(MAINNORMAL, 128)";
    // Blanks around the arguments are dropped, and a missing alpha counts as 255.
    QTest::newRow("colour with blanks")
        << "kcolor( accent , dark )" << dark << "rgba(ACCENTDARK, 255)";
    // With the role alone, the shade is normal and the alpha 255.
    QTest::newRow("colour role only") << "kcolor(text)" << dark << "rgba(TEXTNORMAL, 255)";
    // Both ends of the alpha range are valid, and two tokens on one line are replaced
    // independently.
    QTest::newRow("alpha 255 and 0") << "kcolor(second,light,255) kcolor(second,light,0)" << dark
                                     << "rgba(SECONDLIGHT, 255) rgba(SECONDLIGHT, 0)";
    // One above the range: the whole token stays as written, the alpha is not cut down to 255.
    QTest::newRow("alpha out of range")
        << "kcolor(main, normal, 256)" << dark << "kcolor(main, normal, 256)";
    // Roles are matched by case, so this token is left alone.
    QTest::newRow("capital role") << "kcolor(Main)" << dark << "kcolor(Main)";
    QTest::newRow("unknown role") << "kcolor(s, normal, 175)" << dark << "kcolor(s, normal, 175)";
    QTest::newRow("four arguments")
        << "kcolor(main, normal, 1, 2)" << dark << "kcolor(main, normal, 1, 2)";
    // In the sheet this is a, backslash, 4, b; the backslash and the 4 are removed together.
    QTest::newRow("stray backslash four") << "a\\4b" << dark << "ab";
    // Unlike kcolor(), these tokens become the bare colour value, without rgba() around it.
    QTest::newRow("colour tokens") << "$colormainlight;$coloraccentnormal;$colortextdark" << dark
                                   << "MAINLIGHT;ACCENTNORMAL;TEXTDARK";
    // Two steps meet here: the token becomes the lightness, and the resulting relative path gets
    // the root in front.
    QTest::newRow("lightness in url") << "url($ulightness/other/check.png)"
                                      << "light"
                                      << "url(T/light/other/check.png)";
    QTest::newRow("relative url") << "url(images/a.png)" << dark << "url(T/images/a.png)";
    // Blanks before the path are dropped and those after it are kept.
    QTest::newRow("url with blanks") << "url( images/a.png )" << dark << "url(T/images/a.png )";
    // A leading slash does not exempt a path from the root, hence the double slash.
    QTest::newRow("absolute url") << "url(/abs/x.png)" << dark << "url(T//abs/x.png)";
    QTest::newRow("quoted url") << "url(\"x.png\")" << dark << "url(T/\"x.png\")";
    QTest::newRow("capital URL") << "URL(x.png)" << dark << "URL(x.png)";
    // Paths that start with ":/" and full addresses already say where they point, so they get no
    // root.
    QTest::newRow("resource url") << "url(:/icons/x.png)" << dark << "url(:/icons/x.png)";
    QTest::newRow("address url") << "url(http://h/x.png)" << dark << "url(http://h/x.png)";
    QTest::newRow("properties") << "kproperty-iconSize: 16px; klineargradient(x1:0)" << dark
                                << "qproperty-iconSize: 16px; qlineargradient(x1:0)";
    // The picture's path goes in as given. It must not get the root in front, although an absolute
    // path in the sheet's own url() does.
    QTest::newRow("background") << "background: kbackground();" << dark
                                << "background: url(/p/bluredBackground.png);";
    QTest::newRow("whole rule")
        << "#maintabbar { background: kcolor(main, dark, 200); image: url(dark/x.png); }" << dark
        << "#maintabbar { background: rgba(MAINDARK, 200); image: url(T/dark/x.png); }";
}

void StyleSheetDialectTest::rewrite()
{
    QFETCH(QString, sheet);
    QFETCH(QString, lightness);
    QFETCH(QString, expected);

    QCOMPARE(
        StyleSheetDialect::rewrite(sheet, "T", namedColors(), lightness, "/p/bluredBackground.png"),
        expected);
}

void StyleSheetDialectTest::backgroundTokenWithoutPicture()
{
    // An empty picture path switches the replacement off, and the token stays in the sheet instead
    // of becoming an empty url().
    QCOMPARE(StyleSheetDialect::rewrite(
                 "a { background: kbackground(); }", "T", namedColors(), "dark", QString()),
        QStringLiteral("a { background: kbackground(); }"));
}

void StyleSheetDialectTest::blurRow_data()
{
    QTest::addColumn<int>("radius");
    QTest::addColumn<bool>("alphaOnly");
    QTest::addColumn<QVector<int>>("expected");

    // Worked by hand from the row 0, 160, 0: the pass to the right, then the
    // pass to the left; the vertical passes leave a one-pixel-high row alone.
    QTest::newRow("radius 10") << 10 << false << QVector<int>({ 20, 25, 24 });
    // Same numbers as for the greys: the alpha channel is blurred just as a colour channel is.
    QTest::newRow("radius 10, alpha only") << 10 << true << QVector<int>({ 20, 25, 24 });
    QTest::newRow("radius 0 keeps every byte") << 0 << false << QVector<int>({ 0, 160, 0 });
    // A radius of 100 lies above 17 and falls under the fixed weight of 1, so the 160 is spread
    // out almost evenly.
    QTest::newRow("radius above 17 weighs 1") << 100 << false << QVector<int>({ 8, 9, 9 });
}

void StyleSheetDialectTest::blurRow()
{
    QFETCH(int, radius);
    QFETCH(bool, alphaOnly);
    QFETCH(QVector<int>, expected);

    const QImage image = row({ 0, 160, 0 }, alphaOnly);
    const QImage blurred = StyleSheetDialect::blurImage(image, image.rect(), radius, alphaOnly);
    QCOMPARE(blurred.format(), QImage::Format_ARGB32_Premultiplied);
    for (int x = 0; x < 3; ++x) {
        const QRgb pixel = blurred.pixel(x, 0);
        if (alphaOnly) {
            QCOMPARE(qAlpha(pixel), expected.at(x));
            // Only alpha may be touched in this mode, so the colour stays black.
            QCOMPARE(qRed(pixel), 0);
        } else {
            QCOMPARE(qRed(pixel), expected.at(x));
            QCOMPARE(qBlue(pixel), expected.at(x));
            // Every pixel of the row is opaque, so blurring must leave alpha at 255.
            QCOMPARE(qAlpha(pixel), 255);
        }
    }
}

void StyleSheetDialectTest::blurLeavesOutsideOfRect()
{
    QImage image(8, 8, QImage::Format_ARGB32_Premultiplied);
    // In a chequerboard each pixel differs from its direct neighbours, so a blur that strays over
    // the edge of the rectangle would show.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixel(x, y, (x + y) % 2 ? qRgba(255, 255, 255, 255) : qRgba(0, 0, 0, 255));

    // Covers columns and rows 2 to 5, which is 16 of the 64 pixels.
    const QRect rect(2, 2, 4, 4);
    const QImage blurred = StyleSheetDialect::blurImage(image, rect, 5, false);
    // Counts changes inside the rectangle; without it, a blur that does nothing would pass the
    // comparison of the outside.
    int changed = 0;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            if (!rect.contains(x, y))
                QCOMPARE(blurred.pixel(x, y), image.pixel(x, y));
            else if (blurred.pixel(x, y) != image.pixel(x, y))
                ++changed;
        }
    }
    QVERIFY(changed > 0);
}

void StyleSheetDialectTest::blurredBackgroundFile()
{
    QTemporaryDir dir;
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(dir.filePath("picture.jpg"), "jpg"));
    QFile notPicture(dir.filePath("notes.png"));
    QVERIFY(notPicture.open(QIODevice::WriteOnly) && notPicture.write("no picture") > 0);
    // Closing flushes the text to disk before the file is read as a picture.
    notPicture.close();

    const QString target = dir.filePath("bluredBackground.png");
    QVERIFY(StyleSheetDialect::writeBlurredBackground(dir.filePath("picture.jpg"), target));
    QImage written;
    QVERIFY(written.load(target, "png"));
    QCOMPARE(written.size(), QSize(40, 30));

    // A picture that cannot be read gives false and leaves the target of the earlier, successful
    // call as an empty file. A caller therefore has to go by the return value, not by whether the
    // file exists.
    QVERIFY(!StyleSheetDialect::writeBlurredBackground(dir.filePath("notes.png"), target));
    QVERIFY(QFile::exists(target));
    QCOMPARE(QFileInfo(target).size(), qint64(0));
}

KV_TEST_CORE_MAIN(StyleSheetDialectTest)
#include "tst_stylesheetdialect.moc"
