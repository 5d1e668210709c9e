/*
 * Checks how free text is parsed into a three-part version and how two parsed versions are
 * ordered. Each table function runs before the test that shares its name, and Qt Test repeats that
 * test once per row. QFETCH finds a column by its name and type, so both must match what addColumn
 * declared.
 */
#include "testprofile.h"

#include "utils/updater.h"

#include <QtTest>

using Version = Kv::Updater::Version;

class VersionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data();
    void parse();
    void compare_data();
    void compare();
};

void VersionTest::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("numbers");

    QTest::newRow("plain") << "1.17.14" << true << "1.17.14";
    QTest::newRow("zeros") << "0.0.0" << true << "0.0.0";
    // Parts are read as numbers, so 01 and 002 come back as 1 and 2.
    QTest::newRow("leading zeros") << "01.002.3" << true << "1.2.3";
    QTest::newRow("surrounding text") << "Version 1.17.14 (stable)" << true << "1.17.14";
    QTest::newRow("white space") << " 1.17.14\n" << true << "1.17.14";
    // A build suffix must not make the version look newer.
    QTest::newRow("suffix") << "1.17.14-rc2" << true << "1.17.14";
    QTest::newRow("letter suffix") << "2.0.0beta3" << true << "2.0.0";
    QTest::newRow("two parts") << "1.18" << false << "";
    QTest::newRow("four parts") << "1.18.0.1" << false << "";
    QTest::newRow("trailing dot") << "1.18.0." << false << "";
    QTest::newRow("empty part") << "1..2" << false << "";
    QTest::newRow("empty") << "" << false << "";
    QTest::newRow("no digits") << "unknown" << false << "";
    // 99999999999 is above 2147483647, the largest 32-bit int, and must be rejected rather than
    // wrap round.
    QTest::newRow("too large") << "99999999999.1.1" << false << "";
    QTest::newRow("path text") << "../../x" << false << "";
    // These are Arabic-Indic digits, which Unicode also classes as decimal digits; only ASCII ones
    // may count.
    QTest::newRow("non-ascii digits") << QString::fromUtf8("\u0661.\u0662.\u0663") << false << "";
}

void VersionTest::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QString, numbers);

    const Version version(text);
    QCOMPARE(version.isValid, valid);
    // An invalid version is judged by its flag alone; its text form is left open.
    if (valid)
        QCOMPARE(version.versionString(), numbers);
}

void VersionTest::compare_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<int>("order"); // -1 left older, 0 equal, 1 left newer

    QTest::newRow("major first") << "2.0.0"
                                 << "1.99.99" << 1;
    // Compared as text, 1.17.9 would come out newer, because '9' sorts after '1'.
    QTest::newRow("numbers not text") << "1.17.9"
                                      << "1.17.14" << -1;
    QTest::newRow("minor") << "1.16.0"
                           << "1.17.14" << -1;
    QTest::newRow("revision") << "1.17.15"
                              << "1.17.14" << 1;
    QTest::newRow("equal") << "1.17.14"
                           << "Version 1.17.14" << 0;
    QTest::newRow("suffix is not newer") << "1.17.14-rc2"
                                         << "1.17.14" << 0;
    // Even 0.0.0, the lowest valid version, must be newer than text that does not parse.
    QTest::newRow("invalid is oldest") << "garbage"
                                       << "0.0.0" << -1;
}

void VersionTest::compare()
{
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(int, order);

    const Version a(left);
    const Version b(right);
    // One order value fixes the answer of all five operators: for -1, < and <= hold and the other
    // three do not. An operator that disagrees with the rest fails here.
    QCOMPARE(a < b, order < 0);
    QCOMPARE(a > b, order > 0);
    QCOMPARE(a == b, order == 0);
    QCOMPARE(a <= b, order <= 0);
    QCOMPARE(a >= b, order >= 0);
    // The same answers seen from the other side.
    QCOMPARE(b > a, order < 0);
    QCOMPARE(b<a, order> 0);
}

KV_TEST_CORE_MAIN(VersionTest)
#include "tst_version.moc"
