/*
 * Checks how saved floating buttons are decoded from and encoded to bytes. A helper builds the
 * byte stream by hand, field by field, so the expected format does not come from the code under
 * test. A table pairs such streams, some cut short or given a false count, with the result,
 * buttons and layout that reading must yield. Two further tests write a changed state and read it
 * back, and put a time limit on a file with an absurd count.
 */
#include "window/floatingbuttonstate.h"

#include "testprofile.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QtTest>

#include <limits>

using Kv::FloatingButtonState;
using Button = FloatingButtonState::Button;

// QtTest can only carry this enum in a data column and fetch it again once it is a known metatype.
// The macro specializes a template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(FloatingButtonState::ReadResult)

namespace {

// A file as a program of that version writes it; names only below version
// 3, no layout below version 2.
QByteArray file(qint32 version, const QVector<Button> &buttons, qint32 pattern,
    qint32 count = std::numeric_limits<qint32>::min())
{
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    // The smallest qint32 stands for "count not given", which leaves 0 and negative numbers such
    // as -5 free to be written as false counts.
    stream << version << (count == std::numeric_limits<qint32>::min() ? qint32(buttons.count()) : count);
    for (const Button &button : buttons) {
        stream << button.name;
        if (version >= 3)
            stream << button.toolTip;
    }
    if (version >= 2)
        stream << pattern;
    return data;
}

QStringList names(const QVector<Button> &buttons)
{
    QStringList list;
    for (const Button &button : buttons)
        list << button.name;
    return list;
}

QStringList defaultNames()
{
    return names(FloatingButtonState::defaults().buttons);
}

} // namespace

// The reader of fbutton.dat: every version the program ever wrote, and
// damaged or foreign files, which must never cost the user the buttons.
class FloatingButtonStateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaults();
    // QtTest does not run this slot as a test: it calls it to get the rows, then runs read() once
    // for each row.
    void read_data();
    void read();
    void roundTrip();
    void hugeCountStopsAtOnce();
};

void FloatingButtonStateTest::defaults()
{
    const FloatingButtonState state = FloatingButtonState::defaults();
    QCOMPARE(defaultNames(),
        QStringList({ "fbutton-next", "fbutton-back", "fbutton-home", "fbutton-add-bookmark",
            "fbutton-view-bookmarks", "fbutton-view-history", "fbutton-new-window",
            "fbutton-new-tab" }));
    QCOMPARE(state.buttons.at(1).toolTip, QStringLiteral("Go Back"));
    QCOMPARE(state.pattern, int(FloatingButtonState::RightToolbar));
}

void FloatingButtonStateTest::read_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<FloatingButtonState::ReadResult>("result");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("toolTips");
    QTest::addColumn<int>("pattern");

    // These tool tips differ from the defaults "Go Home" and "Go Back", so a row shows whether the
    // tips came from the file or were filled in.
    const QVector<Button> two = { { "fbutton-home", "Mine" }, { "fbutton-back", "Back!" } };
    const QStringList twoNames = { "fbutton-home", "fbutton-back" };
    const QStringList eight = defaultNames();
    const QStringList eightTips = [] {
        QStringList tips;
        for (const Button &b : FloatingButtonState::defaults().buttons)
            tips << b.toolTip;
        return tips;
    }();

    QTest::newRow("version 3") << file(3, two, 2) << FloatingButtonState::Read << twoNames
                               << QStringList({ "Mine", "Back!" }) << 2;
    QTest::newRow("version 2: default tool tips")
        << file(2, two, 5) << FloatingButtonState::Read << twoNames
        << QStringList({ "Go Home", "Go Back" }) << 5;
    // The layout argument 0 is never written for version 1, so the expected 4 cannot come from the
    // file.
    QTest::newRow("version 1: no layout") << file(1, two, 0) << FloatingButtonState::Read
                                          << twoNames << QStringList({ "Go Home", "Go Back" }) << 4;
    // The first entry of a name wins: tip "a" stays and "c" is dropped. Skipped entries leave the
    // result at Read, and the layout after them must still be found.
    QTest::newRow("unknown and repeated names skipped")
        << file(3, { { "fbutton-home", "a" }, { "fbutton-rocket", "b" }, { "fbutton-home", "c" } }, 1)
        << FloatingButtonState::Read << QStringList({ "fbutton-home" }) << QStringList({ "a" }) << 1;
    QTest::newRow("unknown layout") << file(3, two, 9) << FloatingButtonState::Read << twoNames
                                    << QStringList({ "Mine", "Back!" }) << 4;

    QTest::newRow("newer version") << file(4, two, 2) << FloatingButtonState::Newer << eight
                                   << eightTips << 4;
    QTest::newRow("empty file") << QByteArray() << FloatingButtonState::Damaged << eight
                                << eightTips << 4;
    QTest::newRow("version 0") << file(0, two, 2) << FloatingButtonState::Damaged << eight
                               << eightTips << 4;
    // The stream itself is whole, so its layout 2 is kept although the buttons fall back to the
    // defaults. The other damaged rows expect 4.
    QTest::newRow("no buttons") << file(3, {}, 2) << FloatingButtonState::Damaged << eight
                                << eightTips << 2;
    QTest::newRow("negative count") << file(3, two, 2, -5) << FloatingButtonState::Damaged
                                    << eight << eightTips << 4;
    // Only two entries follow the count of 3, so the next bytes where a third name would start are
    // the layout's.
    QTest::newRow("count past the end") << file(3, two, 2, 3) << FloatingButtonState::Damaged
                                        << eight << eightTips << 4;
    QTest::newRow("cut in an entry") << file(3, two, 2).left(30) << FloatingButtonState::Damaged
                                     << eight << eightTips << 4;
    // Removes half of the four-byte layout. Both buttons are complete by then, yet the defaults
    // replace them.
    QTest::newRow("cut before the layout")
        << file(3, two, 2).chopped(2) << FloatingButtonState::Damaged << eight << eightTips << 4;
    QTest::newRow("only the version") << file(3, two, 2).left(4) << FloatingButtonState::Damaged
                                      << eight << eightTips << 4;
}

void FloatingButtonStateTest::read()
{
    QFETCH(QByteArray, data);
    QFETCH(FloatingButtonState::ReadResult, result);
    QFETCH(QStringList, names);
    QFETCH(QStringList, toolTips);
    QFETCH(int, pattern);

    FloatingButtonState state;
    QCOMPARE(FloatingButtonState::read(data, state), result);
    // The fetched list hides the helper function of the same name, so the call needs the leading
    // colons.
    QCOMPARE(::names(state.buttons), names);
    QStringList tips;
    for (const Button &button : qAsConst(state.buttons))
        tips << button.toolTip;
    QCOMPARE(tips, toolTips);
    QCOMPARE(state.pattern, pattern);
}

void FloatingButtonStateTest::roundTrip()
{
    FloatingButtonState written = FloatingButtonState::defaults();
    // Swapping the first and last of the eight buttons makes a lost order show up.
    std::swap(written.buttons[0], written.buttons[7]);
    written.buttons[3].toolTip = QStringLiteral("Keep this page");
    written.pattern = FloatingButtonState::Floating;

    const QByteArray data = written.toByteArray();
    // Comparing the bytes catches a change of format that writer and reader share, which reading
    // back alone would miss. It also pins Floating to the stored number 1.
    QCOMPARE(data, file(3, written.buttons, 1));

    FloatingButtonState read;
    QCOMPARE(FloatingButtonState::read(data, read), FloatingButtonState::Read);
    QCOMPARE(read.buttons, written.buttons);
    QCOMPARE(read.pattern, written.pattern);
}

void FloatingButtonStateTest::hugeCountStopsAtOnce()
{
    // A damaged count must not make the reader build buttons until memory
    // runs out: the window reads this file for every new window.
    QElapsedTimer timer;
    timer.start();
    FloatingButtonState state;
    // The count is the largest qint32, with a single entry behind it. The reader has to give up
    // when the data ends, not after counting through.
    QCOMPARE(FloatingButtonState::read(
                 file(3, { { "fbutton-home", "x" } }, 2, 0x7fffffff), state),
        FloatingButtonState::Damaged);
    QCOMPARE(state.buttons.count(), 8);
    QVERIFY(timer.elapsed() < 1000);
}

KV_TEST_CORE_MAIN(FloatingButtonStateTest)
#include "tst_floatingbuttonstate.moc"
