/*
 * Checks where a popup frame lands when it is shown against a widget, and when it has to stay
 * hidden. One test lays out a window, a bar and an icon at fixed places and compares global
 * coordinates for both alignments. The other hands the popup targets it cannot be placed under.
 */
#include "addressbar/addressbarpopup.h"

#include "testprofile.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>

// Placement of the small popup frame under a widget of the address bar.
class AddressBarPopupTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void placement_data();
    void placement();
    void nothingToShowAt();
};

void AddressBarPopupTest::placement_data()
{
    QTest::addColumn<int>("alignment");
    QTest::newRow("left") << int(Qt::AlignLeft);
    QTest::newRow("right") << int(Qt::AlignRight);
}

void AddressBarPopupTest::placement()
{
    QFETCH(int, alignment);

    QWidget window;
    window.resize(600, 200);
    auto *bar = new QWidget(&window);
    // The bar starts 50 pixels in and is 400 wide, so its edges differ from those of the 600 pixel
    // window and of the 20 pixel icon, and lining up with the wrong widget fails.
    bar->setGeometry(50, 40, 400, 30);
    auto *icon = new QWidget(bar);
    icon->setGeometry(0, 0, 20, 20);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    auto *popup = new Kv::AddressBarPopup(&window);
    auto *layout = new QVBoxLayout(popup);
    layout->addWidget(new QLabel(QStringLiteral("Some information"), popup));
    popup->setPopupAlignment(Qt::Alignment(alignment));
    QPointer<Kv::AddressBarPopup> guard(popup);

    popup->showAt(icon);
    QVERIFY(popup->isVisible());
    // Under the icon's parent, its left or right edge in line with it.
    const QPoint barTopLeft = bar->mapToGlobal(QPoint(0, 0));
    QCOMPARE(popup->y(), barTopLeft.y() + bar->height());
    if (alignment == Qt::AlignLeft)
        QCOMPARE(popup->x(), barTopLeft.x());
    else
        QCOMPARE(popup->x() + popup->width(), barTopLeft.x() + bar->width());

    popup->close();
    // The popup deletes itself once closed. That may take a turn of the event loop, so the guard
    // is polled.
    QTRY_VERIFY(guard.isNull());
}

void AddressBarPopupTest::nothingToShowAt()
{
    QWidget window;
    auto *child = new QWidget(&window);
    window.show();

    auto *popup = new Kv::AddressBarPopup(&window);
    popup->showAt(nullptr);
    QVERIFY(!popup->isVisible());
    popup->showAt(&window); // no parent widget
    QVERIFY(!popup->isVisible());
    popup->showAt(child); // the frame has no layout yet
    QVERIFY(!popup->isVisible());
}

KV_TEST_MAIN(AddressBarPopupTest)
#include "tst_addressbarpopup.moc"
