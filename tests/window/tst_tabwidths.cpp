/*
 * Checks how a bar's width is divided between the current tab and the others, and which sizes the
 * shared tab metrics start with. The table in widths_data() feeds widths(), which calls compute()
 * once per row with the same maximum and minimum. metricsDefaults() changes the shared metrics
 * object, while the width rows pass in their limits themselves.
 */
#include "window/tabbartabmetrics.h"
#include "window/tabwidths.h"

#include "testprofile.h"

#include <QApplication>
#include <QtTest>

using Kv::TabWidths;

// How normal tabs share their bar's width.
class TabWidthsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void widths_data();
    void widths();
    void metricsDefaults();
};

void TabWidthsTest::widths_data()
{
    QTest::addColumn<int>("available");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("activeMin");
    QTest::addColumn<int>("normal");
    QTest::addColumn<int>("active");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<bool>("closeButtons");

    // Maximum 250, minimum 100 throughout.
    QTest::newRow("four at maximum") << 1000 << 4 << 100 << 250 << 250 << true << true;
    QTest::newRow("ten at minimum") << 1000 << 10 << 100 << 100 << 100 << true << false;
    // 1000 / 7 rounds down to 142, and the current tab takes the remainder: 1000 - 6 * 142 = 148.
    QTest::newRow("seven share") << 1000 << 7 << 100 << 142 << 148 << true << true;
    QTest::newRow("eight keep buttons") << 1000 << 8 << 100 << 125 << 125 << true << true;
    QTest::newRow("nine lose buttons") << 1000 << 9 << 100 << 111 << 112 << true << false;
    // The other eleven share what the current tab's minimum leaves: (1000 - 100) / 11 = 81. That
    // is under 100, so fits is false; the current tab gets 1000 - 11 * 81 = 109.
    QTest::newRow("twelve overflow") << 1000 << 12 << 100 << 81 << 109 << false << false;
    QTest::newRow("current keeps minimum") << 1000 << 9 << 200 << 100 << 200 << true << false;
    // The only tab is the current one, so it takes all 50 pixels and the normal width is 0.
    QTest::newRow("one tab below minimum") << 50 << 1 << 100 << 0 << 50 << false << false;
    QTest::newRow("no tab") << 300 << 0 << 100 << 250 << 250 << true << true;
}

void TabWidthsTest::widths()
{
    QFETCH(int, available);
    QFETCH(int, count);
    QFETCH(int, activeMin);
    QFETCH(int, normal);
    QFETCH(int, active);
    QFETCH(bool, fits);
    QFETCH(bool, closeButtons);

    const TabWidths widths = TabWidths::compute(available, count, 250, 100, activeMin);
    QCOMPARE(widths.normalWidth, normal);
    QCOMPARE(widths.activeWidth, active);
    QCOMPARE(widths.fits, fits);
    QCOMPARE(widths.roomForCloseButtons, closeButtons);
}

void TabWidthsTest::metricsDefaults()
{
    Kv::TabBarTabMetrics *metrics = Kv::TabBarTabMetrics::instance();
    QCOMPARE(metrics, Kv::TabBarTabMetrics::instance());
    QCOMPARE(metrics->property("normalMaxWidth").toInt(), 250);
    QCOMPARE(metrics->property("normalMinWidth").toInt(), 100);
    QCOMPARE(metrics->property("activeMinWidth").toInt(), 100);
    QCOMPARE(metrics->property("overflowedWidth").toInt(), 100);
    QCOMPARE(metrics->property("pinnedWidth").toInt(), -1);

    // Values set in between are never overwritten by a later strip.
    metrics->setNormalMaxWidth(300);
    metrics->init();
    QCOMPARE(metrics->normalMaxWidth(), 300);
}

KV_TEST_MAIN(TabWidthsTest)
#include "tst_tabwidths.moc"
