/*
 * Checks how a completion row is measured and painted, without the real list or its window. Rows
 * are built in a plain item model under the roles the delegate reads, and highlightRanges() and
 * isUrlOrDomain() are called directly. Painting is looked at in two ways: as pixels in an image,
 * to find glyphs that are cut off, and through RecordingDevice, which notes the texts, their
 * colours and the pictures. Each painting test asks sizeHint() first and uses its height for the
 * row's rectangle.
 */
#include "addressbar/addressbarcompleterdelegate.h"
#include "addressbar/addressbarcompletermodel.h"
#include "app/application.h"

#include "testprofile.h"

#include <QApplication>
#include <QListView>
#include <QPaintEngine>
#include <QPainter>
#include <QStandardItemModel>
#include <QtTest>

#include <cmath>

using Delegate = Kv::AddressBarCompleterDelegate;
using Model = Kv::AddressBarCompleterModel;
using Ranges = QVector<QPair<int, int>>;

namespace {

// A paint device that keeps what is drawn on it: the texts, and the
// pictures as images. Everything else is let go.
class RecordingDevice : public QPaintDevice
{
public:
    QStringList texts() const { return m_engine.texts; }
    QList<QColor> colours() const { return m_engine.colours; }
    QList<QImage> pictures() const { return m_engine.pictures; }

    QPaintEngine *paintEngine() const override { return &m_engine; }

protected:
    // A fixed size, 96 dpi and a pixel ratio of 1 keep the recording independent of the screen the
    // test runs on.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return 800;
        case PdmHeight:
            return 60;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        // Qt reads this value as the ratio times the scale, so a ratio of 1 is the scale itself. A
        // bare 1 would be read as a ratio close to zero.
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
        }
    }

private:
    // Claims all paint features, so that QPainter hands its calls on instead of emulating what an
    // engine lacks.
    struct Engine : QPaintEngine
    {
        // Pictures come as they were handed to the painter, unscaled.
        Engine()
            : QPaintEngine(AllFeatures)
        {
        }
        // Returning false would leave the painter inactive, and nothing would be recorded.
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &state) override
        {
            // The painter reports a changed state before the drawing that uses it. The colour is
            // kept because later texts with the same pen bring no new report.
            if (state.state() & DirtyPen)
                pen = state.pen().color();
        }
        Type type() const override { return User; }
        void drawPixmap(const QRectF &, const QPixmap &pixmap, const QRectF &) override
        {
            // One common format matters to drew(), where images of different formats would not
            // compare equal.
            pictures.append(pixmap.toImage().convertToFormat(QImage::Format_ARGB32));
        }
        void drawTextItem(const QPointF &, const QTextItem &item) override
        {
            // Both lists grow together, so colours.at(i) belongs to texts.at(i). One string may
            // come in several items, which is why the tests join the texts before they search
            // them.
            texts.append(item.text());
            colours.append(pen);
        }
        void drawRects(const QRectF *, int) override { }
        void drawRects(const QRect *, int) override { }
        void drawLines(const QLineF *, int) override { }
        void drawLines(const QLine *, int) override { }
        void drawEllipse(const QRectF &) override { }
        void drawPath(const QPainterPath &) override { }
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override { }
        void drawPolygon(const QPoint *, int, PolygonDrawMode) override { }
        void drawImage(
            const QRectF &, const QImage &image, const QRectF &, Qt::ImageConversionFlags) override
        {
            // Pixmaps and images end in the same list, so a test need not know which way an icon
            // was drawn.
            pictures.append(image.convertToFormat(QImage::Format_ARGB32));
        }

        QStringList texts;
        QList<QColor> colours; // of each text
        QList<QImage> pictures;
        QColor pen;
    };
    // Mutable because paintEngine() is const and yet has to return an engine that can be drawn
    // with.
    mutable Engine m_engine;
};

// Relative luminance as WCAG defines it: the channels, from 0 to 1, are made linear and then
// weighted. The weights add up to 1, so black gives 0 and white 1.
double luminance(const QColor &colour)
{
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF())
        + 0.0722 * channel(colour.blueF());
}

// The lighter colour goes on top, so the order of the arguments does not matter and the result is
// at least 1. Black and white give (1 + 0.05) / (0 + 0.05) = 21. The 0.05 also keeps black from
// causing a division by zero.
double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// Whether the icon is among the pictures, at whatever size it was drawn.
bool drew(const QList<QImage> &pictures, const QIcon &icon)
{
    for (const QImage &picture : pictures) {
        // The icon is rendered anew at the size of each picture, since the size it was painted at
        // is up to the delegate. Null pictures are passed over, as an icon without a pixmap would
        // give a null image that equals them.
        const QImage expected
            = icon.pixmap(picture.size()).toImage().convertToFormat(QImage::Format_ARGB32);
        if (!picture.isNull() && picture == expected)
            return true;
    }
    return false;
}

} // namespace

// Painting and sizing of the completion rows.
class CompleterDelegateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void highlightRanges_data();
    void highlightRanges();
    void urlOrDomain_data();
    void urlOrDomain();
    void rowSize_data();
    void rowSize();
    void coloursFollowTheTheme_data();
    void coloursFollowTheTheme();
    void hintsInPlaceOfTheAddress_data();
    void hintsInPlaceOfTheAddress();
};

void CompleterDelegateTest::highlightRanges_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("search");
    // Pairs of start and end, the end not included: in "Example exa" the second match covers the
    // characters 8 to 10 and is written { 8, 11 }.
    QTest::addColumn<Ranges>("ranges");

    QTest::newRow("case ignored, every occurrence") << "Example exa"
                                                    << "EXA" << Ranges { { 0, 3 }, { 8, 11 } };
    // The ranges follow the order in the text, not the order of the search words.
    QTest::newRow("two words") << "bar foo"
                               << "foo bar" << Ranges { { 0, 3 }, { 4, 7 } };
    QTest::newRow("word inside a longer one") << "ab"
                                              << "a ab" << Ranges { { 0, 2 } };
    // Overlapping words make one range, not a pair of wrong offsets.
    QTest::newRow("overlapping words") << "abcd"
                                       << "ab bc" << Ranges { { 0, 3 } };
    // "ab" covers 0 to 2 and "bc" 1 to 3, which join to { 0, 3 }. The same happens at 6, and "x"
    // stays a range of its own between them.
    QTest::newRow("overlap and a later word")
        << "abc x abc"
        << "bc ab x" << Ranges { { 0, 3 }, { 4, 5 }, { 6, 9 } };
    // Blanks just part the words. With no word left there must be no range, not even an empty one.
    QTest::newRow("blanks only") << "abc"
                                 << "   " << Ranges {};
    QTest::newRow("no match") << "abc"
                              << "z" << Ranges {};
}

void CompleterDelegateTest::highlightRanges()
{
    QFETCH(QString, text);
    QFETCH(QString, search);
    QFETCH(Ranges, ranges);
    QCOMPARE(Delegate::highlightRanges(text, search), ranges);
}

void CompleterDelegateTest::urlOrDomain_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("result");
    QTest::newRow("address") << "https://example.test/a" << true;
    QTest::newRow("scheme and path") << "about:blank" << true;
    QTest::newRow("domain") << "example.test" << true;
    // This has no dot and no scheme, so it is the name itself that sets it apart from a plain
    // word.
    QTest::newRow("localhost") << "localhost" << true;
    QTest::newRow("word") << "kelvra" << false;
    // The dot alone would pass for a domain; the blanks make it a search.
    QTest::newRow("words with a dot") << "what is kelvra.test" << false;
}

void CompleterDelegateTest::urlOrDomain()
{
    QFETCH(QString, text);
    QFETCH(bool, result);
    Delegate delegate;
    QCOMPARE(delegate.isUrlOrDomain(text), result);
}

void CompleterDelegateTest::rowSize_data()
{
    QTest::addColumn<int>("pointSize");
    QTest::newRow("small font") << 7;
    QTest::newRow("usual font") << QApplication::font().pointSize();
    QTest::newRow("large font") << 20;
}

// A row holds its title whole, top and bottom, in the font the list has when
// its rows are first measured.
void CompleterDelegateTest::rowSize()
{
    QFETCH(int, pointSize);

    QStandardItemModel model;
    auto *item = new QStandardItem(QStringLiteral("http://example.test/"));
    // Capitals with marks above and letters reaching below the line.
    item->setData(QStringLiteral("\u00c5\u00c9 gjpqy |"), Model::TitleRole);
    model.appendRow(item);
    // A new delegate for each font size. It keeps the first size it computes, so a shared one
    // would give the 20 point row the height worked out for 7 points.
    Delegate delegate;
    QStyleOptionViewItem option;
    option.font = QApplication::font();
    option.font.setPointSize(pointSize);
    // The same white for all the background roles, so that a pixel of another colour is ink and
    // not the shade of an alternate row.
    const QColor background(255, 255, 255);
    option.palette.setColor(QPalette::Window, background);
    option.palette.setColor(QPalette::Base, background);
    option.palette.setColor(QPalette::AlternateBase, background);
    // Neither selected nor under the mouse, so no highlight fills the row and counts as ink.
    option.state = QStyle::State_Enabled;
    const QSize size = delegate.sizeHint(option, model.index(0, 0));
    option.rect = QRect(QPoint(0, 0), QSize(800, size.height()));

    // Painted into a picture of exactly the row: a glyph the row cuts
    // reaches its first or last line of pixels.
    QImage image(option.rect.size(), QImage::Format_RGB32);
    image.fill(background);
    {
        QPainter painter(&image);
        delegate.paint(&painter, option, model.index(0, 0));
    }
    // The start values lie beyond the opposite edges, so the first ink found replaces both. If
    // nothing is drawn, bottom stays at -1 and the check after the loop reports it.
    int top = image.height();
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) != background) {
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
        }
    }
    QVERIFY2(bottom >= 0, "nothing drawn");
    QVERIFY2(top > 0 && bottom < image.height() - 1,
        qPrintable(QStringLiteral("ink from line %1 to %2 of a row of %3")
                       .arg(top)
                       .arg(bottom)
                       .arg(image.height())));

    // Computed once and kept, whatever font comes later.
    option.font.setPointSize(option.font.pointSize() * 3);
    QCOMPARE(delegate.sizeHint(option, model.index(0, 0)), size);
}

void CompleterDelegateTest::coloursFollowTheTheme_data()
{
    QTest::addColumn<QColor>("window");
    QTest::addColumn<QColor>("text"); // the palette's, as a theme pairs it with the window
    QTest::newRow("black") << QColor(0, 0, 0) << QColor(255, 255, 255);
    QTest::newRow("dark") << QColor(30, 30, 30) << QColor(230, 230, 230);
    QTest::newRow("light") << QColor(240, 240, 240) << QColor(20, 20, 20);
    QTest::newRow("white") << QColor(255, 255, 255) << QColor(0, 0, 0);
}

// Every text of a row reads on the list's background, dark or light: a
// contrast of 4.5:1 at least.
void CompleterDelegateTest::coloursFollowTheTheme()
{
    QFETCH(QColor, window);
    QFETCH(QColor, text);

    QStandardItemModel model;
    auto *item = new QStandardItem(QStringLiteral("http://wwwwwww.test/MMMMMMMM"));
    item->setData(QStringLiteral("MMMMMMMM WWWWWWWW"), Model::TitleRole);
    // With no open tab the row shows its address and not the switch hint, so the colour of the
    // address gets checked as well.
    item->setData(-1, Model::OpenTabIndexRole);
    model.appendRow(item);

    Delegate delegate;
    QStyleOptionViewItem option;
    option.font = QApplication::font();
    option.palette.setColor(QPalette::Window, window);
    option.palette.setColor(QPalette::Base, window);
    option.palette.setColor(QPalette::Text, text);
    option.state = QStyle::State_Enabled;
    option.rect = QRect(0, 0, 800, delegate.sizeHint(option, model.index(0, 0)).height());
    RecordingDevice device;
    {
        QPainter painter(&device);
        delegate.paint(&painter, option, model.index(0, 0));
    }

    const QStringList texts = device.texts();
    const QList<QColor> colours = device.colours();
    // These checks also guard the loop below, which would pass if no text had been drawn. They
    // need both strings whole, so a shortened title or address fails too.
    QVERIFY(texts.join(QString()).contains(QLatin1String("MMMMMMMM WWWWWWWW")));
    QVERIFY(texts.join(QString()).contains(QLatin1String("http://wwwwwww.test/MMMMMMMM")));
    for (int i = 0; i < texts.size(); ++i) {
        // The window colour can stand for the row's background because the row is neither selected
        // nor hovered.
        const double ratio = contrast(colours.at(i), window);
        QVERIFY2(ratio >= 4.5,
            qPrintable(QStringLiteral("\"%1\" in %2 on %3: %4:1")
                           .arg(texts.at(i), colours.at(i).name(), window.name())
                           .arg(ratio, 0, 'f', 2)));
    }
}

// The rows vary what decides the hint: whether the row is the typed text, whether that text reads
// as an address, and whether the page is open in a tab while switching is on. "two words" is no
// address, so it gets the search icon, and its hint shows up just when the row is selected or
// under the mouse.
void CompleterDelegateTest::hintsInPlaceOfTheAddress_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("visitRow");
    QTest::addColumn<int>("openTab"); // the tab the page is open in, or -1
    QTest::addColumn<bool>("switchHint"); // off while Shift is held
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("shown"); // in place of the address; empty: nothing
    QTest::addColumn<QString>("icon"); // "search", "new-tab" or "page" (the row's own)

    // The state flags travel as an int, which a test column takes without further declaration, and
    // are turned back into QStyle::State before painting.
    const int plain = int(QStyle::State_Enabled);
    const int selected = plain | int(QStyle::State_Selected);
    const int hovered = plain | int(QStyle::State_MouseOver);
    const QString address = QStringLiteral("http://example.test/page");
    QTest::newRow("address typed") << "example.test/page" << true << -1 << true << plain << "Visit"
                                   << "page";
    QTest::newRow("words typed") << "two words" << true << -1 << true << plain << QString()
                                 << "search";
    QTest::newRow("words typed, selected")
        << "two words" << true << -1 << true << selected << "Search with your search engine"
        << "search";
    QTest::newRow("words typed, under the mouse")
        << "two words" << true << -1 << true << hovered << "Search with your search engine"
        << "search";
    QTest::newRow("history row") << "example" << false << -1 << true << plain << address << "page";
    QTest::newRow("open tab") << "example" << false << 2 << true << plain << "Switch to tab"
                              << "new-tab";
    QTest::newRow("open tab, Shift held")
        << "example" << false << 2 << false << plain << address << "page";
}

// What a row shows after its title: the address, or a hint in its place.
void CompleterDelegateTest::hintsInPlaceOfTheAddress()
{
    QFETCH(QString, typed);
    QFETCH(bool, visitRow);
    QFETCH(int, openTab);
    QFETCH(bool, switchHint);
    QFETCH(int, state);
    QFETCH(QString, shown);
    QFETCH(QString, icon);

    // A plain red square, which the pixel comparison can tell from the application's icons.
    QPixmap pageIcon(16, 16);
    pageIcon.fill(QColor(200, 30, 30));
    QStandardItemModel model;
    auto *item = new QStandardItem(
        QIcon(pageIcon), visitRow ? typed : QStringLiteral("http://example.test/page"));
    // The typed-text row has no title of its own. The delegate then draws the typed text in the
    // title's place, and the check below expects it there.
    item->setData(visitRow ? QString() : QStringLiteral("Example page"), Model::TitleRole);
    item->setData(typed, Model::SearchStringRole);
    item->setData(visitRow, Model::VisitSearchItemRole);
    item->setData(openTab, Model::OpenTabIndexRole);
    model.appendRow(item);

    Delegate delegate;
    delegate.setOriginalText(typed);
    // Stands in for the Shift key: with the hint off, a page open in tab 2 shows its address
    // again.
    delegate.setShowSwitchToTab(switchHint);
    QStyleOptionViewItem option;
    option.font = QApplication::font();
    option.state = QStyle::State(state);
    option.rect = QRect(0, 0, 800, delegate.sizeHint(option, model.index(0, 0)).height());
    RecordingDevice device;
    {
        QPainter painter(&device);
        delegate.paint(&painter, option, model.index(0, 0));
    }

    // The texts drawn, highlighted parts joined; the title comes first.
    const QString texts = device.texts().join(QString());
    const QString title = visitRow ? typed : QStringLiteral("Example page");
    QVERIFY2(texts.startsWith(title), qPrintable(texts));
    // The title is cut off first, so that words in it cannot be taken for a hint.
    const QString rest = texts.mid(title.size());
    const QStringList alternatives
        = { QStringLiteral("Visit"), QStringLiteral("Search with your search engine"),
              QStringLiteral("Switch to tab"), QStringLiteral("http://example.test/page") };
    // Each alternative has to be there exactly when it is the expected one. A row that shows a
    // hint and the address together fails, and so does one that shows the wrong hint.
    for (const QString &text : alternatives)
        QVERIFY2(rest.contains(text) == (text == shown), qPrintable(rest));
    // Nothing may follow the title at all here, not even a text that is missing from the
    // alternatives.
    if (shown.isEmpty())
        QVERIFY2(rest.isEmpty(), qPrintable(rest));

    const QIcon search
        = Kv::Application::getAppIcon(QStringLiteral("search"), QStringLiteral("other"));
    const QIcon newTab
        = Kv::Application::getAppIcon(QStringLiteral("new-tab"), QStringLiteral("other"));
    // An icon that failed to load would never be found among the pictures, and the rows that
    // expect it to be absent would pass for the wrong reason.
    QVERIFY(!search.isNull() && !newTab.isNull());
    const QList<QImage> pictures = device.pictures();
    QCOMPARE(drew(pictures, search), icon == QLatin1String("search"));
    QCOMPARE(drew(pictures, newTab), icon == QLatin1String("new-tab"));
    // The new-tab picture is drawn along with the row's own icon, while the search icon takes its
    // place. The open tab row therefore expects two pictures, and the page icon is missing just
    // where "search" is expected.
    QCOMPARE(drew(pictures, QIcon(pageIcon)), icon != QLatin1String("search"));
}

KV_TEST_MAIN(CompleterDelegateTest)
#include "tst_completerdelegate.moc"
