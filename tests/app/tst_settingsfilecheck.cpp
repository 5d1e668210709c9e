#include "app/application.h"
#include "app/datapaths.h"
#include "app/savefailure.h"
#include "app/settingsfilecheck.h"

#include "diskfull.h"

#include "testprofile.h"

#include <QDateTime>
#include <QSettings>
#include <QSignalSpy>
#include <QSize>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

using Kv::SettingsFileCheck;

// The start-up check of the settings file: damaged lines are found without
// building any stored value, and every other line is kept as it was.
class SettingsFileCheckTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void damagedLines_data();
    void damagedLines();
    void filesTheSettingsWriteRead();
    void readableLinesOnFullDisk();
};

void SettingsFileCheckTest::damagedLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("kept");
    QTest::addColumn<int>("problems");

    const QByteArray good = "[General]\nafterLaunch=2\n[Web-Settings]\nDoNotTrack=true\n";
    // 19 bytes: a text list (type 11) claiming 1.6 billion entries.
    QTest::newRow("text list of 1.6 billion entries")
        << QByteArray("=@Variant(\0\0\0\x0b\x60\0\0\0)", 19) << QByteArray() << 1;
    // A pen (type 78 in the stream form before Qt 5) is never built.
    QTest::newRow("pen among good lines")
        << good + QByteArray("pen=@Variant(\0\0\0\x4e\x01\x02\x03\x04)\n", 23) + "last=1\n"
        << good + "last=1\n"
        << 1;
    QTest::newRow("escaped damaged value") << good + "v=\"@Variant(\\0\\0\\0\\xb\\x60\\0\\0\\0)\"\n"
                                           << good << 1;
    QTest::newRow("damaged item of a list") << good + "v=a, @Variant(\\0\\0\\0\\xb\\x60\\0\\0\\0)\n"
                                            << good << 1;
    QTest::newRow("date and time form with a huge text")
        << good + "d=@DateTime(\\0\\0\\0\\xa\\0\\x7f\\xff\\xff\\xfe)\n"
        << good << 1;
    // The settings read a quoted "=" as part of the key, so the value starts
    // at the next one.
    QTest::newRow("equals sign inside a quoted key")
        << good + QByteArray("\"=\"=@Variant(\0\0\0\x31:):)\n", 19) << good << 1;
    QTest::newRow("quoted key with a plain value")
        << good + "\"a=b\"=1\n" << good + "\"a=b\"=1\n" << 0;
    QTest::newRow("cut off in the last line") << good + "[Brow" << good << 1;
    QTest::newRow("cut off in a key") << good + "DoNotTr" << good << 1;
    QTest::newRow("cut off in quotes") << good + "x=\"a, b" << good << 1;
    QTest::newRow("junk line in the middle")
        << QByteArray("[General]\nafterLaunch=2\n\x01\x02junk\n[Web-Settings]\nDoNotTrack=true\n")
        << good << 1;
    // A value without its closing bracket is a plain text to the settings.
    QTest::newRow("variant without its end")
        << good + "v=@Variant(\\0\\0\\0\\xb\\x60" << good + "v=@Variant(\\0\\0\\0\\xb\\x60" << 0;
    QTest::newRow("comments, blank lines, line breaks")
        << QByteArray("; note \"open\n\r\n[General]\r\nkey = a;comment\r\nq=\"x\ny\"\n")
        << QByteArray("; note \"open\n\r\n[General]\r\nkey = a;comment\r\nq=\"x\ny\"\n") << 0;
    QTest::newRow("empty") << QByteArray() << QByteArray() << 0;
}

void SettingsFileCheckTest::damagedLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, kept);
    QFETCH(int, problems);

    const SettingsFileCheck check = SettingsFileCheck::check(bytes);
    QCOMPARE(check.problems.size(), problems);
    QCOMPARE(check.isReadable(), problems == 0);
    QCOMPARE(check.readableLines, kept);
}

void SettingsFileCheckTest::filesTheSettingsWriteRead()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    {
        QSettings settings(path, QSettings::IniFormat);
        settings.setValue(QStringLiteral("General/text"), QStringLiteral("a, \"b\"; c=d \\ é"));
        settings.setValue(QStringLiteral("General/list"), QStringList { "x", "y,z" });
        settings.setValue(QStringLiteral("General/bytes"), QByteArray("\0\x01\xff)", 4));
        settings.setValue(QStringLiteral("General/size"), QSize(3, 4));
        settings.setValue(QStringLiteral("General/when"), QDate(2024, 2, 3).startOfDay());
        settings.setValue(
            QStringLiteral("General/address"), QUrl(QStringLiteral("http://a.test/")));
        settings.setValue(QStringLiteral("Web-Settings/map"),
            QVariantMap { { "n", 1 }, { "l", QVariantList { 2.5, QStringLiteral("t") } } });
        settings.setValue(
            QStringLiteral("Web-Settings/hash"), QVariantHash { { "k", QByteArray("v") } });
        settings.setValue(QStringLiteral("Web-Settings/empty"), QVariant());
        settings.setValue(QStringLiteral("key with spaces/and=equals"), 5);
        settings.sync();
        QCOMPARE(settings.status(), QSettings::NoError);
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.contains("@Variant("));

    const SettingsFileCheck check = SettingsFileCheck::check(bytes);
    QVERIFY2(check.isReadable(), qPrintable(check.problems.join(QLatin1Char('\n'))));
    QCOMPARE(check.readableLines, bytes);
}

// The readable lines of a damaged file that cannot be written back are not
// taken for saved: the failure is reported, no empty file takes the place of
// the settings, and the damaged file keeps every line for the user.
void SettingsFileCheckTest::readableLinesOnFullDisk()
{
    QTemporaryDir profile;
    QVERIFY(profile.isValid());
    Kv::DataPaths::setCurrentProfilePath(profile.path());
    const QString path = profile.filePath(QStringLiteral("settings.ini"));
    const QByteArray bytes = "[General]\nafterLaunch=2\n"
        + QByteArray("pen=@Variant(\0\0\0\x4e\x01\x02\x03\x04)\n", 23);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
    }

    QSignalSpy reported(Kv::SaveFailure::instance(), &Kv::SaveFailure::reported);
    {
        DiskFull full;
        Kv::Application::checkSettingsFile(path);
    }
    QCOMPARE(reported.count(), 1);
    QCOMPARE(reported.at(0).at(0).toString(), path);
    QVERIFY(!QFile::exists(path));
    QFile kept(profile.filePath(QStringLiteral("settings-corrupt.ini")));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), bytes);
}

KV_TEST_CORE_MAIN(SettingsFileCheckTest)
#include "tst_settingsfilecheck.moc"
