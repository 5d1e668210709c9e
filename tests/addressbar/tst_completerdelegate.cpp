#include "addressbar/addressbarcompleterdelegate.h"
#include "addressbar/addressbarcompletermodel.h"

#include "testprofile.h"

#include <QApplication>
#include <QListView>
#include <QPainter>
#include <QStandardItemModel>
#include <QtTest>

using Delegate = Kv::AddressBarCompleterDelegate;
using Model = Kv::AddressBarCompleterModel;
using Ranges = QVector<QPair<int, int>>;

// Painting and sizing of the completion rows.
class CompleterDelegateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void highlightRanges_data();
    void highlightRanges();
    void urlOrDomain_data();
    void urlOrDomain();
    void rowSize();
    void coloursFollowTheTheme_data();
    void coloursFollowTheTheme();

private:
    static bool hasColour(const QImage &image, const QColor &colour);
};

void CompleterDelegateTest::highlightRanges_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("search");
    QTest::addColumn<Ranges>("ranges");

    QTest::newRow("case ignored, every occurrence") << "Example exa"
                                                    << "EXA" << Ranges { { 0, 3 }, { 8, 11 } };
    QTest::newRow("two words") << "bar foo"
                               << "foo bar" << Ranges { { 0, 3 }, { 4, 7 } };
    QTest::newRow("word inside a longer one") << "ab"
                                              << "a ab" << Ranges { { 0, 2 } };
    // Overlapping words make one range, not a pair of wrong offsets.
    QTest::newRow("overlapping words") << "abcd"
                                       << "ab bc" << Ranges { { 0, 3 } };
    QTest::newRow("overlap and a later word")
        << "abc x abc"
        << "bc ab x" << Ranges { { 0, 3 }, { 4, 5 }, { 6, 9 } };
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
    QTest::newRow("localhost") << "localhost" << true;
    QTest::newRow("word") << "kelvra" << false;
    QTest::newRow("words with a dot") << "what is kelvra.test" << false;
}

void CompleterDelegateTest::urlOrDomain()
{
    QFETCH(QString, text);
    QFETCH(bool, result);
    Delegate delegate;
    QCOMPARE(delegate.isUrlOrDomain(text), result);
}

void CompleterDelegateTest::rowSize()
{
    QStandardItemModel model;
    model.appendRow(new QStandardItem(QStringLiteral("http://example.test/")));
    Delegate delegate;
    QStyleOptionViewItem option;
    option.font = QApplication::font();

    const QSize size = delegate.sizeHint(option, model.index(0, 0));
    QCOMPARE(size.width(), 200);
    QVERIFY(size.height() >= 16 + 4 * 3);

    // Computed once and kept, whatever font comes later.
    option.font.setPointSize(option.font.pointSize() * 3);
    QCOMPARE(delegate.sizeHint(option, model.index(0, 0)), size);
}

bool CompleterDelegateTest::hasColour(const QImage &image, const QColor &colour)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == colour)
                return true;
        }
    }
    return false;
}

void CompleterDelegateTest::coloursFollowTheTheme_data()
{
    QTest::addColumn<QColor>("window");
    QTest::addColumn<QColor>("title");
    QTest::addColumn<QColor>("address");
    QTest::newRow("dark") << QColor(30, 30, 30) << QColor(250, 250, 250) << QColor(0, 157, 255);
    QTest::newRow("light") << QColor(240, 240, 240) << QColor(10, 10, 10) << QColor(0, 57, 255);
}

void CompleterDelegateTest::coloursFollowTheTheme()
{
    QFETCH(QColor, window);
    QFETCH(QColor, title);
    QFETCH(QColor, address);

    QStandardItemModel model;
    auto *item = new QStandardItem(QStringLiteral("http://wwwwwww.test/MMMMMMMM"));
    item->setData(QStringLiteral("MMMMMMMM WWWWWWWW"), Model::TitleRole);
    item->setData(-1, Model::OpenTabIndexRole);
    model.appendRow(item);

    Delegate delegate;
    QStyleOptionViewItem option;
    option.font = QApplication::font();
    option.font.setPointSize(14);
    option.palette.setColor(QPalette::Window, window);
    option.palette.setColor(QPalette::Base, window);
    option.state = QStyle::State_Enabled;
    option.rect = QRect(0, 0, 800, delegate.sizeHint(option, model.index(0, 0)).height());

    QImage image(option.rect.size(), QImage::Format_ARGB32);
    image.fill(window);
    {
        QPainter painter(&image);
        delegate.paint(&painter, option, model.index(0, 0));
    }
    QVERIFY(hasColour(image, title));
    QVERIFY(hasColour(image, address));
}

KV_TEST_MAIN(CompleterDelegateTest)
#include "tst_completerdelegate.moc"
