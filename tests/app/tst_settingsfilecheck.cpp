#include "app/application.h"
#include "app/datapaths.h"
#include "app/savefailure.h"
#include "app/settings.h"
#include "app/settingsfilecheck.h"

#include "diskfull.h"
#include "testprofile.h"

#include <QBrush>
#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QPen>
#include <QRect>
#include <QSettings>
#include <QSignalSpy>
#include <QSize>
#include <QTextCodec>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrl>
#include <QtTest>

#include <sys/inotify.h>
#include <unistd.h>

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
    void valuesTheBrowserWritesRoundTrip_data();
    void valuesTheBrowserWritesRoundTrip();
    void valuesTheCheckWouldRefuseAreNotWritten();
    void proxyLinesThatDoNotRead_data();
    void proxyLinesThatDoNotRead();
    void readableLinesOnFullDisk();
    void launcherReadsInMemory();
    void unreadableFile();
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
    // The settings write a text starting with "@" as "@@...", and their own
    // forms whole: a value without its closing bracket was cut short, with
    // whatever came after it in the file.
    QTest::newRow("variant without its end")
        << good + "v=@Variant(\\0\\0\\0\\xb\\x60" << good << 1;
    QTest::newRow("cut inside a value, the last groups gone")
        << good + "[Downloads]\ndownload_0_url=@Variant(\\0\\0\\"
        << good + "[Downloads]\n" << 1;
    QTest::newRow("cut inside a value in raw bytes")
        << good + QByteArray("v=@Variant(\0\0\0\x0b\0\0", 17) + "\nlast=1\n"
        << good + "last=1\n" << 1;
    QTest::newRow("bytes without their end") << good + "state=@ByteArray(\\0\\xff\\x1\n"
                                             << good << 1;
    QTest::newRow("date and time without its end")
        << good + "d=@DateTime(\\0\\0\\0\\x10\\0\\0\\0" << good << 1;
    QTest::newRow("size without its end in a list")
        << good + "v=a, @Size(3 4\n" << good << 1;
    QTest::newRow("text starting with two signs") << good + "v=@@Variant(\\0\n"
                                                  << good + "v=@@Variant(\\0\n" << 0;
    QTest::newRow("comments, blank lines, line breaks")
        << QByteArray("; note \"open\n\r\n[General]\r\nkey = a;comment\r\nq=\"x\ny\"\n")
        << QByteArray("; note \"open\n\r\n[General]\r\nkey = a;comment\r\nq=\"x\ny\"\n") << 0;
    QTest::newRow("empty") << QByteArray() << QByteArray() << 0;

    // The settings read a value without the blanks after it and without a
    // comment after a ';': a damaged value hidden that way is still found.
    const QByteArray huge = "@Variant(\\0\\0\\0\\xb\\x60\\0\\0\\0)";
    QTest::newRow("damaged value before blanks") << good + "v=" + huge + " \t \nlast=1\n"
                                                 << good + "last=1\n" << 1;
    QTest::newRow("damaged value before a comment")
        << good + "v=" + huge + ";note\nlast=1\n" << good + ";note\nlast=1\n" << 1;
    QTest::newRow("damaged value before blanks and a comment")
        << good + "v=" + huge + "\t ; note\n" << good + "; note\n" << 1;
    QTest::newRow("damaged list item before blanks")
        << good + "v=a, " + huge + "  , b\n" << good << 1;
    QTest::newRow("damaged value continued on the next line")
        << good + "v=@Variant(\\0\\0\\0\\xb\\\n\\x60\\0\\0\\0)\n" << good << 1;
    QTest::newRow("damaged value in raw bytes before blanks")
        << good + QByteArray("v=@Variant(\0\0\0\x0b\x60\0\0\0) \n", 22) << good << 1;
    // A byte-order mark makes the settings decode values as UTF-8: two bytes
    // of UTF-8 then stand for one byte of the stored value.
    QTest::newRow("damaged value in UTF-8")
        << QByteArray("\xef\xbb\xbf[General]\nv=@Variant(\\0\\0\\0\\xb\xc2\xa0\\0\\0\\0)\n")
        << QByteArray("\xef\xbb\xbf[General]\n") << 1;
    QTest::newRow("byte-order mark before a section")
        << QByteArray("\xef\xbb\xbf[General]\nv=\xc2\xa0\n") << QByteArray("\xef\xbb\xbf[General]\nv=\xc2\xa0\n") << 0;
    // The settings build a colour of any model byte; only the known plain
    // models read.
    QTest::newRow("colour of an unknown model")
        << good + "c=@Variant(\\0\\0\\0\\x43\\x7\\xff\\xff\\0\\0\\0\\0\\0\\0\\0\\0)\n"
        << good << 1;
    QTest::newRow("colour of the extended model")
        << good + "c=@Variant(\\0\\0\\0\\x43\\x5\\xff\\xff\\xff\\xff\\0\\0\\0\\0\\0\\0)\n"
        << good << 1;
    QTest::newRow("colour cut short") << good + "c=@Variant(\\0\\0\\0\\x43\\x1\\xff)\n" << good << 1;
    // Blanks a quote or an escape made are part of the value: the text does
    // not end with a bracket, which the settings never write.
    QTest::newRow("quoted blanks after a variant")
        << good + "v=\"" + huge + " \"\n" << good << 1;
    QTest::newRow("escaped blank after a variant")
        << good + "v=" + huge + "\\t\n" << good << 1;
    // Indented lines read as the settings read them.
    const QByteArray indented = "  ; note\n\t[General]\n  key = 1 \n   \n";
    QTest::newRow("indented comment, section and key") << indented << indented << 0;

    // The settings read the lines under a header that is never closed as a
    // section named by the rest of its line: the header is closed where its
    // line ends, and they stay in that section. Without the header they
    // would move into the section above.
    QTest::newRow("lines under a header that is never closed")
        << QByteArray("[Web-Settings]\nhomePage=user\n[Damaged\nhomePage=damaged\n\n[Later]\nx=1\n")
        << QByteArray(
               "[Web-Settings]\nhomePage=user\n[Damaged]\nhomePage=damaged\n\n[Later]\nx=1\n")
        << 1;
    QTest::newRow("header never closed at the end") << good + "[Damaged\nhomePage=damaged\n"
                                                    << good + "[Damaged]\nhomePage=damaged\n"
                                                    << 1;
    QTest::newRow("header never closed before blanks and a comment")
        << QByteArray("[Profiles \t; note\nstartProfile=work\n")
        << QByteArray("[Profiles \t]; note\nstartProfile=work\n") << 1;
    // One that gives no key goes, as a header cut short with the file
    // ("cut off in the last line").
    QTest::newRow("header never closed over a comment and a damaged line")
        << good + "[Damaged\n; note\nno key\n[Later]\nx=1\n"
        << good + "[Later]\nx=1\n"
        << 1;
    // The mark is read as the start of the first line: a line left out keeps
    // its line break, so that the mark does not join the next key's name.
    QTest::newRow("byte-order mark before a line that is left out")
        << QByteArray("\xef\xbb\xbfnot a key\nafterLaunch=2\n")
        << QByteArray("\xef\xbb\xbf\nafterLaunch=2\n") << 1;
    QTest::newRow("byte-order mark and blanks before a damaged value")
        << QByteArray("\xef\xbb\xbf \tv=") + huge + "\nafterLaunch=2\n"
        << QByteArray("\xef\xbb\xbf \t\nafterLaunch=2\n") << 1;
    QTest::newRow("byte-order mark alone on its line")
        << QByteArray("\xef\xbb\xbf\nnot a key\nafterLaunch=2\n")
        << QByteArray("\xef\xbb\xbf\nafterLaunch=2\n") << 1;
    // A mark after the first line is no mark: the file is read byte by byte,
    // also once the line before it is left out.
    QTest::newRow("byte-order mark after a line that is left out")
        << QByteArray("not a key\n\xef\xbb\xbfv=caf\xc3\xa9\n[A]\nw=\xc3\xa9\n")
        << QByteArray("\n\xef\xbb\xbfv=caf\xc3\xa9\n[A]\nw=\xc3\xa9\n") << 1;
    QTest::newRow("byte-order mark before a key that reads")
        << QByteArray("\xef\xbb\xbf afterLaunch=2\n") << QByteArray("\xef\xbb\xbf afterLaunch=2\n")
        << 0;
    // The settings keep the value read last: when that line is left out, an
    // earlier line of the same key must not take its place.
    QTest::newRow("damaged value after a sound one of its key") << good + "v=1\nv=" + huge
            + "\nw=2\n" << good + "w=2\n" << 2;
    QTest::newRow("sound value after a damaged one of its key") << good + "v=" + huge
            + "\nv=1\n" << good + "v=1\n" << 1;
    QTest::newRow("header never closed with the name of a section above")
        << QByteArray("[A]\nb=1\nc=2\n[A\nb=3\n") << QByteArray("[A]\nb=1\nc=2\n[A]\nb=3\n") << 1;
    // Sections are read in the order of their names, whatever their place.
    QTest::newRow("key given through the name of a later section") << "A\\b=" + huge
            + "\n[A]\nb=1\n" << QByteArray("[A]\nb=1\n") << 1;
    QTest::newRow("key of a section given through the general section") << "[A]\nb=" + huge
            + "\n[General]\nA\\b=1\n" << QByteArray("[A]\n[General]\n") << 2;
    // Read without a fault, but written back by the settings object on its
    // next write, which stops the program on a zone it does not know.
    QByteArray unknownZone;
    {
        QDataStream stream(&unknownZone, QIODevice::WriteOnly);
        stream.setVersion(QDataStream::Qt_5_6);
        stream << quint32(QMetaType::QDateTime) << qint8(0) << qint64(2461389) << quint32(0)
               << qint8(Qt::TimeZone) << QStringLiteral("No/Such_Zone");
    }
    QTest::newRow("date and time in a zone that does not exist") << good + "d=@DateTime("
            + unknownZone + ")\n" << good << 1;
    QTest::newRow("section name written with an escape") << "[%41]\nb=1\n[A]\nb=" + huge + "\n"
                                                         << QByteArray("[%41]\n[A]\n") << 2;
}

namespace {

// The keys the settings object reads from the bytes, with their values in
// stored form (where a value that is not a number equals itself too).
QMap<QString, QByteArray> readBack(const QByteArray &bytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    file.close();
    QMap<QString, QByteArray> values;
    const QSettings settings(path, QSettings::IniFormat);
    const QStringList keys = settings.allKeys();
    for (const QString &key : keys) {
        if (!settings.contains(key))
            continue;
        QDataStream stream(&values[key], QIODevice::WriteOnly);
        stream << settings.value(key);
    }
    return values;
}

} // namespace

void SettingsFileCheckTest::damagedLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, kept);
    QFETCH(int, problems);

    const SettingsFileCheck check = SettingsFileCheck::check(bytes);
    QCOMPARE(check.problems.size(), problems);
    QCOMPARE(check.isReadable(), problems == 0);
    QCOMPARE(check.readableLines, kept);

    // Every key the kept lines give, the original gave with the same value.
    // The damaged values are blanked in it first: building them is what the
    // check keeps the settings from.
    QByteArray original = bytes;
    for (int i = check.damagedValues.size() - 1; i >= 0; --i) {
        const QPair<int, int> &range = check.damagedValues.at(i);
        original.replace(range.first, range.second - range.first, "x");
    }
    const QMap<QString, QByteArray> before = readBack(original);
    const QMap<QString, QByteArray> after = readBack(check.readableLines);
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        QVERIFY2(before.contains(it.key()), qPrintable(it.key()));
        QVERIFY2(before.value(it.key()) == it.value(), qPrintable(it.key()));
    }

    // Read in memory, the kept lines give what the settings object reads
    // from them.
    const QVariantHash inMemory = check.values(after.keys());
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        QByteArray stored;
        QDataStream stream(&stored, QIODevice::WriteOnly);
        stream << inMemory.value(it.key());
        QVERIFY2(stored == it.value(), qPrintable(it.key()));
    }
}

// The lines of the proxy's settings that do not read, however a person
// reading the file line by line would place them: the proxy is then in
// doubt, and the mended lines keep it so. Damage elsewhere leaves it be.
void SettingsFileCheckTest::proxyLinesThatDoNotRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("unread");

    const QByteArray general = "[General]\ninstalled=true\n";
    const QByteArray proxy = "[Proxy-Settings]\nproxyType=3\nhostName=proxy.example\nport=3128\n";
    const QByteArray sync = "[Sync]\nhostName=sync.example\nport=443\n";
    // Its open quote runs on to the end, and takes the next line with it.
    QTest::newRow("type line") << general + "[Proxy-Settings]\nproxyType=\"3\nhostName=p.example\n"
                               << QStringList { "4: proxyType=\"3", "5: hostName=p.example" };
    QTest::newRow("type line without its equals sign")
        << general + "[Proxy-Settings]\nproxyType3\nhostName=p.example\n"
        << QStringList { "4: proxyType3" };
    QTest::newRow("type of an unknown stored type")
        << general + "[Proxy-Settings]\nproxyType=@Variant(\\0\\0\\0\\x4e\\x1)\n"
        << QStringList { "4: proxyType=@Variant(\\0\\0\\0\\x4e\\x1)" };
    // Closed where its line ends, its keys read in the proxy's section; the
    // header itself did not.
    QTest::newRow("header never closed") << general + "[Proxy-Settings\nproxyType=3\n" + sync
                                         << QStringList { "3: [Proxy-Settings" };
    QTest::newRow("header never closed, with nothing under it")
        << general + "[Proxy-Settings\n" << QStringList { "3: [Proxy-Settings" };
    // A later header's quotes never close: the mended lines written after
    // it would be part of its name.
    QTest::newRow("header never closed, then one whose quotes never close")
        << general + "[Proxy-Settings\n[\"]\n" << QStringList { "3: [Proxy-Settings" };
    QTest::newRow("header without its opening bracket")
        << general + "Proxy-Settings]\nproxyType=3\n"
        << QStringList { "3: Proxy-Settings]", "4: proxyType=3" };
    QTest::newRow("quote after the header")
        << general + "[Proxy-Settings]\"\nproxyType=3\nport=1\n"
        << QStringList { "3: [Proxy-Settings]\"", "4: proxyType=3", "5: port=1" };
    QTest::newRow("key written out in the general section")
        << general + "Proxy-Settings\\proxyType=\"3\n" + sync
        << QStringList { "3: Proxy-Settings\\proxyType=\"3" };
    QTest::newRow("the same without its equals sign")
        << general + "Proxy-Settings\\proxyType3\n" << QStringList { "3: Proxy-Settings\\proxyType3" };
    QTest::newRow("quote in another section running over the proxy's")
        << "[General]\ninstalled=tr\"ue\n" + proxy
        << QStringList { "3: [Proxy-Settings]", "4: proxyType=3", "5: hostName=proxy.example",
               "6: port=3128" };
    // Its port is then given twice.
    QTest::newRow("next header without its bracket, its keys in the proxy's section")
        << general + proxy + "Sync]\nport=443\n"
        << QStringList { "6: port=3128", "7: Sync]", "8: port=443" };
    // The record of the lines goes into the proxy's section, or after the
    // file's last line in a section of its own: no line may take it for
    // itself continued.
    QTest::newRow("last line of the file ending in a backslash")
        << general + "[Proxy-Settings]\nproxyType=3\nport\nhostName=proxy.example\\"
        << QStringList { "5: port" };
    QTest::newRow("section near the proxy's, the last line ending in a backslash")
        << general + "[Proxy-Setings]\nproxyType=3\n[Sync]\nport=443\\"
        << QStringList { "3: [Proxy-Setings]", "4: proxyType=3" };
    QTest::newRow("junk line in the proxy's section")
        << general + proxy + "\x01junk\n" << QStringList { "7: \x01junk" };
    // One byte of the proxy's lines as the Proxy page writes them: the
    // section read under another name, or a key it does not have, or one
    // near its type elsewhere. All of it is the proxy's, in doubt.
    const QByteArray keys = "hostName=proxy.example\nport=3128\nproxyType=3\n";
    const QStringList keysUnread { "4: hostName=proxy.example", "5: port=3128", "6: proxyType=3" };
    QTest::newRow("header's bracket turned into a brace")
        << general + "[Proxy-Settings}\n" + keys + sync
        << QStringList { "3: [Proxy-Settings}" } + keysUnread;
    QTest::newRow("header's bracket turned into a NUL")
        << general + QByteArray("[Proxy-Settings\0\n", 17) + keys
        << QStringList { QString::fromLatin1("3: [Proxy-Settings\0", 19) } + keysUnread;
    QTest::newRow("NUL in the header's name")
        << general + QByteArray("[Proxy-Set\0tings]\n", 18) + keys
        << QStringList { QString::fromLatin1("3: [Proxy-Set\0tings]", 20) } + keysUnread;
    QTest::newRow("quote in the header's name")
        << general + "[Proxy-\"Settings]\n" + keys + sync
        << QStringList { "3: [Proxy-\"Settings]" } + keysUnread;
    QTest::newRow("line break in the header's name")
        << general + "[Proxy-Se\rttings]\n" + keys
        << QStringList { "3: [Proxy-Se", "4: ttings]", "5: hostName=proxy.example", "6: port=3128",
               "7: proxyType=3" };
    QTest::newRow("a letter lost from the header's name")
        << general + "[Proxy-Setings]\n" + keys
        << QStringList { "3: [Proxy-Setings]" } + keysUnread;
    // Two bytes of the name wrong, or its first five letters closed by a
    // bracket: all of it is the proxy's, in doubt.
    QTest::newRow("two letters of the header's name swapped")
        << general + "[Proxy-Setitngs]\n" + keys + sync
        << QStringList { "3: [Proxy-Setitngs]" } + keysUnread;
    QTest::newRow("header's name closed after five letters")
        << general + "[Proxy]-Settings]\n" + keys + sync
        << QStringList { "3: [Proxy]-Settings]" } + keysUnread;
    QTest::newRow("two letters of the type's key swapped in another section")
        << general + "[Sync]\nproyxType=3\n" << QStringList { "4: proyxType=3" };
    QTest::newRow("header cut short at the end of the file")
        << general + "[Pro" << QStringList { "3: [Pro" };
    QTest::newRow("header and nothing else at the end of the file")
        << general + "[Proxy-Settings]\n" << QStringList { "3: [Proxy-Settings]" };
    QTest::newRow("byte-order mark before the header in mid-file")
        << general + "\xef\xbb\xbf[Proxy-Settings]\n" + keys
        << QStringList { QString::fromLatin1("3: \xef\xbb\xbf[Proxy-Settings]") } + keysUnread;
    QTest::newRow("file saved as UTF-16")
        << QTextCodec::codecForName("UTF-16")->fromUnicode(QString::fromLatin1(general + proxy))
        << QStringList { "0: its text is in UTF-16 or UTF-32, which is not read" };
    QTest::newRow("a letter lost from the type's key")
        << general + "[Proxy-Settings]\nhostName=proxy.example\nport=3128\nroxyType=3\n"
        << QStringList { "6: roxyType=3" };
    QTest::newRow("NUL in the type's key")
        << general + QByteArray("[Proxy-Settings]\nport=3128\nproxy\0Type=3\n", 40)
        << QStringList { QString::fromLatin1("5: proxy\0Type=3", 15) };
    QTest::newRow("bracket before the type's key")
        << general + "[Proxy-Settings]\nhostName=proxy.example\n[proxyType=3\nusername=me\n"
        << QStringList { "5: [proxyType=3" };
    QTest::newRow("section without its type")
        << general + "[Proxy-Settings]\nhostName=proxy.example\nport=3128\n"
        << QStringList { "3: [Proxy-Settings]" };
    QTest::newRow("control character in a value")
        << general + "[Proxy-Settings]\nproxyType=3\npassword=se\x01cret\n"
        << QStringList { "5: password=se\x01cret" };
    QTest::newRow("list where one value belongs")
        << general + "[Proxy-Settings]\nproxyType=3\nhostName=proxy,example\n"
        << QStringList { "5: hostName=proxy,example" };
    QTest::newRow("type's key in another section")
        << "[General]\ninstalled=true\nproxyType=3\n" + sync << QStringList { "3: proxyType=3" };
    QTest::newRow("key written out in the general section, reading")
        << general + "Proxy-Settings\\proxyType=3\n"
        << QStringList { "3: Proxy-Settings\\proxyType=3" };
    // The settings object takes one of the lines of a key given twice, and
    // reads sections of one name as one: which proxy was meant is not known.
    QTest::newRow("second type line")
        << general + proxy + "proxyType=2\n" + sync
        << QStringList { "4: proxyType=3", "7: proxyType=2" };
    QTest::newRow("second type line before the first")
        << general + "[Proxy-Settings]\nproxyType=2\nhostName=proxy.example\nproxyType=3\n"
        << QStringList { "4: proxyType=2", "6: proxyType=3" };
    QTest::newRow("the same type line twice")
        << general + proxy + "proxyType=3\n" << QStringList { "4: proxyType=3", "7: proxyType=3" };
    QTest::newRow("host given twice")
        << general + proxy + "hostName=other.example\n"
        << QStringList { "5: hostName=proxy.example", "7: hostName=other.example" };
    QTest::newRow("second section with a type")
        << general + proxy + sync + "[Proxy-Settings]\nproxyType=2\n"
        << QStringList { "4: proxyType=3", "10: [Proxy-Settings]", "11: proxyType=2" };
    QTest::newRow("second section before the first")
        << general + "[Proxy-Settings]\nproxyType=2\n" + proxy
        << QStringList { "4: proxyType=2", "5: [Proxy-Settings]", "6: proxyType=3",
               "7: hostName=proxy.example", "8: port=3128" };
    QTest::newRow("second section with other keys")
        << general + proxy + "[Proxy-Settings]\nusername=me\n" + sync
        << QStringList { "7: [Proxy-Settings]", "8: username=me" };
    QTest::newRow("second section named with an escape")
        << general + proxy + "[Proxy%2DSettings]\nproxyType=2\n"
        << QStringList { "4: proxyType=3", "7: [Proxy%2DSettings]", "8: proxyType=2" };
    QTest::newRow("damage elsewhere") << general + "afterLaunch\n" + proxy + sync << QStringList {};
    QTest::newRow("another section's header damaged, no proxy")
        << general + "[Web-Settings}\nhomePage=x\n" + sync << QStringList {};
    QTest::newRow("header elsewhere never closed, with keys of the proxy's names")
        << general + proxy + "[Sync\nhostName=sync.example\nport=443\n" << QStringList {};
    QTest::newRow("quoted value over two lines elsewhere")
        << general + "note=\"two\nlines\"\n" + proxy << QStringList {};
}

void SettingsFileCheckTest::proxyLinesThatDoNotRead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, unread);

    const SettingsFileCheck check = SettingsFileCheck::check(bytes);
    // One line each, so that a failure shows them.
    QCOMPARE(check.unreadProxyLines.join(QLatin1Char('\n')), unread.join(QLatin1Char('\n')));
    QCOMPARE(check.isProxyInDoubt(), !unread.isEmpty());
    const QString key = SettingsFileCheck::proxyUnreadLinesKey();
    if (unread.isEmpty()) {
        QCOMPARE(check.mendedLines(), check.readableLines);
        return;
    }

    // The mended lines read whole, in memory as from a file, with the lines
    // that did not read under one key; the next start finds them, and
    // damage found then is added to them.
    const QByteArray mended = check.mendedLines();
    const SettingsFileCheck again = SettingsFileCheck::check(mended);
    QVERIFY2(again.isReadable(), qPrintable(again.problems.join(QLatin1Char('\n'))));
    QCOMPARE(check.values({ key }).value(key).toStringList(), unread);
    QCOMPARE(again.values({ key }).value(key).toStringList(), unread);
    const QByteArray read = readBack(mended).value(key);
    QDataStream stream(read);
    QVariant fromFile;
    stream >> fromFile;
    QCOMPARE(fromFile.toStringList(), unread);
    // The proxy's lines are in one section, with the record among them.
    int headers = 0;
    for (const QByteArray &line : mended.split('\n'))
        headers += line.startsWith("[Proxy-Settings]") ? 1 : 0;
    QCOMPARE(headers, 1);
    const int header = mended.startsWith("[Proxy-Settings]\n")
        ? 0
        : mended.indexOf("\n[Proxy-Settings]\n") + 1;
    const SettingsFileCheck more
        = SettingsFileCheck::check(QByteArray(mended).insert(header + 17, "port\n"));
    QCOMPARE(more.values({ key }).value(key).toStringList().mid(0, unread.size()), unread);
    QCOMPARE(more.values({ key }).value(key).toStringList().size(), unread.size() + 1);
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

// Every type of value the browser writes to its settings, written by the
// settings object itself: the check accepts the file, and the value reads
// back as it was written.
void SettingsFileCheckTest::valuesTheBrowserWritesRoundTrip_data()
{
    QTest::addColumn<QVariant>("value");

    QTest::newRow("colour") << QVariant(QColor(12, 34, 56));
    QTest::newRow("colour with alpha") << QVariant(QColor(1, 2, 3, 4));
    QTest::newRow("invalid colour") << QVariant(QColor());
    QTest::newRow("bytes") << QVariant(QByteArray("\0\x01\xff) \t;", 7));
    QTest::newRow("size") << QVariant(QSize(640, 480));
    QTest::newRow("point") << QVariant(QPoint(-3, 7));
    QTest::newRow("rectangle") << QVariant(QRect(1, 2, 3, 4));
    QTest::newRow("size with fractions") << QVariant(QSizeF(1.5, 2.5));
    QTest::newRow("text list") << QVariant(QStringList { "a", " b ", "c;d", "@e" });
    QTest::newRow("list of mixed values")
        << QVariant(QVariantList { 1, QStringLiteral("t"), QColor(Qt::red), QSize(1, 2) });
    QTest::newRow("map with a colour")
        << QVariant(QVariantMap { { "c", QColor(Qt::blue) }, { "n", 2 } });
    QTest::newRow("hash") << QVariant(QVariantHash { { "k", QByteArray("v") } });
    QTest::newRow("date and time")
        << QVariant(QDateTime(QDate(2026, 12, 14), QTime(19, 40, 5), Qt::UTC));
    QTest::newRow("date and time in a zone")
        << QVariant(QDateTime(QDate(2026, 12, 14), QTime(19, 40), QTimeZone(3600)));
    QTest::newRow("date") << QVariant(QDate(2001, 2, 3));
    QTest::newRow("address") << QVariant(QUrl(QStringLiteral("https://a.test/x?y=1;z")));
    QTest::newRow("whole number") << QVariant(-42);
    QTest::newRow("large number") << QVariant(Q_INT64_C(1) << 40);
    QTest::newRow("fraction") << QVariant(0.25);
    QTest::newRow("true") << QVariant(true);
    QTest::newRow("false") << QVariant(false);
    QTest::newRow("text with blanks, quotes and escapes")
        << QVariant(QStringLiteral(" a, \"b\"; c=d \\ \t\n é € "));
    QTest::newRow("text that looks like a stored value")
        << QVariant(QStringLiteral("@Variant(\\0\\0\\0\\xb\\x60\\0\\0\\0)"));
    QTest::newRow("text ending in blanks after a bracket") << QVariant(QStringLiteral("@x)  "));
    QTest::newRow("empty text") << QVariant(QString());
}

void SettingsFileCheckTest::valuesTheBrowserWritesRoundTrip()
{
    QFETCH(QVariant, value);
    QVERIFY(SettingsFileCheck::acceptsValue(value));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    {
        QSettings settings(path, QSettings::IniFormat);
        settings.setValue(QStringLiteral("Themes/value"), value);
        settings.setValue(QStringLiteral("Themes/list"), QVariantList { value, value });
        settings.setValue(QStringLiteral("after"), 1);
        settings.sync();
        QCOMPARE(settings.status(), QSettings::NoError);
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();

    const SettingsFileCheck check = SettingsFileCheck::check(bytes);
    QVERIFY2(check.isReadable(),
        qPrintable(check.problems.join(QLatin1Char('\n')) + QLatin1Char('\n') + bytes));
    QCOMPARE(check.readableLines, bytes);

    const QSettings settings(path, QSettings::IniFormat);
    QCOMPARE(settings.value(QStringLiteral("Themes/value")), value);
    QCOMPARE(settings.value(QStringLiteral("Themes/list")).toList(), (QVariantList { value, value }));
    QCOMPARE(settings.value(QStringLiteral("after")).toInt(), 1);
}

// The settings never write a value the check would refuse at the next start.
void SettingsFileCheckTest::valuesTheCheckWouldRefuseAreNotWritten()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    Kv::Settings::createSettings(path);
    QVERIFY(!SettingsFileCheck::acceptsValue(QBrush(Qt::red)));
    QVERIFY(!SettingsFileCheck::acceptsValue(QVariantList { 1, QPen() }));
    {
        Kv::Settings settings;
        settings.setValue(QStringLiteral("kept"), QColor(Qt::green));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Not written.*pen.*QPen")));
        settings.setValue(QStringLiteral("pen"), QPen());
    }
    Kv::Settings::syncSettings();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const SettingsFileCheck check = SettingsFileCheck::check(file.readAll());
    QVERIFY(check.isReadable());
    QCOMPARE(Kv::Settings().value(QStringLiteral("kept")), QVariant(QColor(Qt::green)));
    QVERIFY(!Kv::Settings().contains(QStringLiteral("pen")));
    Kv::Settings::createSettings(dir.filePath(QStringLiteral("other.ini")));
}

// The readable lines of a damaged file that cannot be written back (a full
// disk): the run goes by them, from memory, never by the defaults. The file
// stays as it was, for the next start to read alike, and nothing takes its
// place; once there is room, a start mends it.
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

    {
        DiskFull full;
        Kv::Application::openSettingsFile(path);
    }
    QCOMPARE(Kv::Settings().value(QStringLiteral("afterLaunch")), QVariant(QStringLiteral("2")));
    QVERIFY(!Kv::Settings().contains(QStringLiteral("pen")));
    // Held in memory, they are written nowhere, the current folder included,
    // not even for a moment: the system queues an event for each file made
    // in a watched folder as it is made.
    {
        QTemporaryDir current;
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(current.path()));
        const int events = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(events >= 0);
        for (const QString &folder : { current.path(), profile.path() })
            QVERIFY(::inotify_add_watch(events, QFile::encodeName(folder).constData(),
                        IN_CREATE | IN_MODIFY | IN_MOVED_TO)
                >= 0);
        Kv::Settings().setValue(QStringLiteral("afterLaunch"), 3);
        Kv::Settings::syncSettings();
        char buffer[4096];
        const ssize_t queued = ::read(events, buffer, sizeof(buffer));
        ::close(events);
        QVERIFY(QDir::setCurrent(before));
        QVERIFY2(queued < 0, queued > 0 ? buffer + sizeof(inotify_event) : "");
        QCOMPARE(Kv::Settings().value(QStringLiteral("afterLaunch")).toInt(), 3);
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
    file.close();
    QVERIFY(!QFile::exists(profile.filePath(QStringLiteral("settings-corrupt.ini"))));

    Kv::Application::openSettingsFile(path);
    QFile kept(profile.filePath(QStringLiteral("settings-corrupt.ini")));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), bytes);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("[General]\nafterLaunch=2\n"));
    QCOMPARE(Kv::Settings().value(QStringLiteral("afterLaunch")), QVariant(QStringLiteral("2")));
    Kv::Settings::createSettings(profile.filePath(QStringLiteral("other.ini")));
}

// A file that is there but cannot be read: nothing of it is known, the
// proxy's settings least of all, and a failed read never counts as "no
// proxy".
void SettingsFileCheckTest::unreadableFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    QVERIFY(QDir().mkpath(path));
    const SettingsFileCheck check = SettingsFileCheck::checkFile(path);
    QVERIFY(!check.fileRead);
    QVERIFY(!check.isReadable());
    QVERIFY(check.isProxyInDoubt());
    const QString key = SettingsFileCheck::proxyUnreadLinesKey();
    const QVariantHash values = SettingsFileCheck::readableValues(path, { key });
    QCOMPARE(values.value(key).toStringList(), QStringList { "0: " + check.fileError });
    QVERIFY(!check.fileError.isEmpty());
}

// The launcher reads the readable lines of a damaged file in memory: with
// no room in the temporary folder it still goes by them, and nothing of the
// file, its proxy's password least of all, is written anywhere.
void SettingsFileCheckTest::launcherReadsInMemory()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Proxy-Settings]\nproxyType=3\nhostName=my proxy\nport=3128\npassword=secret\n"
                   "[Edited]\nno value here\n");
    }
    const QString host = QStringLiteral("Proxy-Settings/hostName");
    const QString password = QStringLiteral("Proxy-Settings/password");
    QVariantHash values;
    {
        DiskFull full;
        values = SettingsFileCheck::readableValues(path, { host, password });
    }
    QCOMPARE(values.value(host).toString(), QStringLiteral("my proxy"));
    QCOMPARE(values.value(password).toString(), QStringLiteral("secret"));
    QCOMPARE(QDir(QDir::tempPath()).entryList({ QStringLiteral("kelvra-settings-*") }), QStringList());
}

KV_TEST_CORE_MAIN(SettingsFileCheckTest)
#include "tst_settingsfilecheck.moc"
