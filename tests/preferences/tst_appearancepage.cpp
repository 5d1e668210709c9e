/*
 * Checks how the appearance page turns a colour name into "r, g, b" text, how it reads a theme
 * folder, and which themes it lists and preselects. The profile folder and the settings file are
 * set up once for the run, and the Themes group and the themes folder are emptied before every
 * test row, so a row starts with no stored colour and no theme. Table tests take their rows from
 * the function with the same name and _data. The theme tests write real folders first and build
 * the page afterwards, because the page is expected to show what is on disk when it is made.
 */
#include "preferences/appearancepage.h"

#include "app/datapaths.h"
#include "app/settings.h"

#include "testprofile.h"

#include <QtTest>
#include <QtWidgets>

using Kv::AppearancePage;

class AppearancePageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void colorStringDefaults_data();
    void colorStringDefaults();
    void colorStringStored_data();
    void colorStringStored();
    void colorStringKeepsCallersGroup();

    void parseTheme_data();
    void parseTheme();
    void themeList();

private:
    // Creates missing parent folders as well, so a test can name a file in a theme folder that
    // does not exist yet.
    void writeFile(const QString &path, const QByteArray &content);
    QString m_profile;
    // Ends in a slash, so callers append a folder name directly.
    QString themes() const { return m_profile + "/themes/"; }
};

void AppearancePageTest::initTestCase()
{
    m_profile = QStandardPaths::writableLocation(QStandardPaths::TempLocation) + "/profile";
    QVERIFY(QDir().mkpath(m_profile));
    Kv::DataPaths::setCurrentProfilePath(m_profile);
    // The Settings objects in the tests are built without a path, so the file has to be named here
    // before the first of them is made.
    Kv::Settings::createSettings(m_profile + "/settings.ini");
}

void AppearancePageTest::init()
{
    Kv::Settings settings;
    // Removes the whole group, accentColor and currentTheme included; a colour left by one row
    // would otherwise change the defaults the next one expects.
    settings.remove("Themes");
    QDir(themes()).removeRecursively();
}

void AppearancePageTest::writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed QVERIFY leaves this helper, not the test that called it: the failure is recorded
    // and the caller carries on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

void AppearancePageTest::colorStringDefaults_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("mainnormal") << "mainnormal"
                                << "30, 30, 30";
    // Light is the base colour times one and a half, dark is half of it: 30 gives 45 and 15.
    QTest::newRow("mainlight") << "mainlight"
                               << "45, 45, 45";
    QTest::newRow("maindark") << "maindark"
                              << "15, 15, 15";
    QTest::newRow("secondnormal") << "secondnormal"
                                  << "45, 45, 45";
    QTest::newRow("accentnormal") << "accentnormal"
                                  << "29, 94, 173";
    QTest::newRow("textnormal") << "textnormal"
                                << "240, 240, 240";
    // 240 times one and a half would be 360, so each part stops at 255.
    QTest::newRow("textlight is capped") << "textlight"
                                         << "255, 255, 255";
    QTest::newRow("textdark") << "textdark"
                              << "120, 120, 120";
    // The name holds both "text" and "main"; main wins although text comes first, hence 30 and not
    // 240.
    QTest::newRow("role order beats position") << "textmain"
                                               << "30, 30, 30";
    QTest::newRow("light beats dark") << "maindarklight"
                                      << "45, 45, 45";
    // Roles are matched with their case. With no role found the result is black, whatever shade
    // follows.
    QTest::newRow("capital role") << "Mainnormal"
                                  << "0, 0, 0";
    // The role is found but the shade is not, so the base colour comes back unchanged.
    QTest::newRow("capital shade") << "mainLight"
                                   << "30, 30, 30";
    QTest::newRow("shade without role") << "light"
                                        << "0, 0, 0";
}

void AppearancePageTest::colorStringDefaults()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(AppearancePage::colorString(name), expected);
}

void AppearancePageTest::colorStringStored_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("colour") << QVariant(QColor(200, 0, 0)) << "accentnormal"
                            << "200, 0, 0";
    // The shade is worked out from the stored colour, not from the default: 200 halved is 100.
    QTest::newRow("colour, dark") << QVariant(QColor(200, 0, 0)) << "accentdark"
                                  << "100, 0, 0";
    // Text is accepted as well as a colour value: 0a, 14 and 1e are 10, 20 and 30.
    QTest::newRow("hex text") << QVariant("#0a141e") << "accentnormal"
                              << "10, 20, 30";
    QTest::newRow("colour name") << QVariant("blue") << "accentnormal"
                                 << "0, 0, 255";
    // Stored text that names no colour gives black; the default accent 29, 94, 173 stands in only
    // when nothing is stored.
    QTest::newRow("not a colour") << QVariant("nonsense") << "accentnormal"
                                  << "0, 0, 0";
}

void AppearancePageTest::colorStringStored()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, name);
    QFETCH(QString, expected);

    Kv::Settings().setValue("Themes/accentColor", stored);
    QCOMPARE(AppearancePage::colorString(name), expected);
}

void AppearancePageTest::colorStringKeepsCallersGroup()
{
    // The group stays open across the call. Had the call changed the group of this object, marker2
    // would land under another key and the last check would read 0.
    Kv::Settings outer;
    outer.beginGroup("Web-Settings");
    outer.setValue("marker", 1);
    QCOMPARE(AppearancePage::colorString("accentnormal"), QStringLiteral("29, 94, 173"));
    outer.setValue("marker2", 2);
    outer.endGroup();
    QCOMPARE(outer.value("Web-Settings/marker2").toInt(), 2);
}

void AppearancePageTest::parseTheme_data()
{
    QTest::addColumn<QByteArray>("info");
    QTest::addColumn<bool>("valid");
    // In the order name, author, short description, long description, as parseTheme() below puts
    // them together.
    QTest::addColumn<QStringList>("values");

    QTest::newRow("complete") << QByteArray("Name: A\nAuthor: B\nShort Description: C\n"
                                            "Long Description: D\n")
                              << true << QStringList({ "A", "B", "C", "D" });
    QTest::newRow("windows line ends")
        << QByteArray("Name: A\r\nAuthor: B\r\nShort Description: C\r\nLong Description: D\r\n")
        << true << QStringList({ "A", "B", "C", "D" });
    // A value counts only when its line is ended, so "D" is dropped and the long description stays
    // empty.
    QTest::newRow("last line without line end")
        << QByteArray("Name: A\nAuthor: B\nLong Description: D") << true
        << QStringList({ "A", "B", "", "" });
    // A key is looked for anywhere in the text: the first "Name: " stands inside the author line,
    // so X becomes the name, and the author is the rest of that line.
    QTest::newRow("key inside another line") << QByteArray("Author: Name: X\nName: A\n") << true
                                             << QStringList({ "X", "Name: X", "", "" });
    // A name of blanks alone counts as no name, which makes the theme invalid.
    QTest::newRow("empty name") << QByteArray("Name:   \nAuthor: B\n") << false
                                << QStringList({ "", "", "", "" });
    QTest::newRow("no name") << QByteArray("Author: B\n") << false
                             << QStringList({ "", "", "", "" });
}

void AppearancePageTest::parseTheme()
{
    QFETCH(QByteArray, info);
    QFETCH(bool, valid);
    QFETCH(QStringList, values);

    writeFile(themes() + "t/main.kss", "");
    writeFile(themes() + "t/theme.info", info);
    writeFile(themes() + "t/theme.license", "Licence text");

    AppearancePage page;
    const AppearancePage::Theme theme = page.parseTheme(themes() + "t/", "t");
    QCOMPARE(theme.isValid, valid);
    // The other fields of an invalid theme are left unchecked, so the empty values in those rows
    // are only fillers.
    if (!valid)
        return;
    QCOMPARE(
        QStringList({ theme.name, theme.author, theme.shortDescription, theme.longDescription }),
        values);
    QCOMPARE(theme.license, QStringLiteral("Licence text"));
}

void AppearancePageTest::themeList()
{
    for (const char *name : { "b", "A", "c", "kelvra-default" }) {
        writeFile(themes() + name + "/main.kss", "");
        writeFile(themes() + name + "/theme.info",
            QByteArray("Name: Theme ") + name + "\nShort Description: about " + name + "\n");
    }
    // From here on come entries the list must leave out: a folder without a sheet, one without
    // theme.info, a hidden one, and a picture lying directly in the themes folder.
    writeFile(themes() + "noSheet/theme.info", "Name: No sheet\n");
    writeFile(themes() + "noInfo/main.kss", "");
    writeFile(themes() + ".hidden/main.kss", "");
    writeFile(themes() + ".hidden/theme.info", "Name: Hidden\n");
    writeFile(themes() + "bluredBackground.png", "png");
    QImage(4, 4, QImage::Format_ARGB32).save(themes() + "c/theme.png");

    {
        AppearancePage page;
        QListWidget *list = page.findChild<QListWidget *>();
        QVERIFY(list);
        QCOMPARE(list->iconSize(), QSize(48, 48));
        QStringList folders, texts;
        for (int i = 0; i < list->count(); ++i) {
            folders << list->item(i)->data(Qt::UserRole).toString();
            texts << list->item(i)->text();
        }
        // Sorted by name, although "b" was written before "A".
        QCOMPARE(folders, QStringList({ "A", "b", "c", "kelvra-default" }));
        QCOMPARE(texts.first(), QStringLiteral("Theme A\nabout A"));
        QVERIFY(!list->item(0)->icon().isNull()); // the generic page icon
        QVERIFY(!list->item(2)->icon().isNull()); // its theme.png
        // Nothing is stored as the current theme yet, so the default one is preselected.
        QCOMPARE(
            list->currentItem()->data(Qt::UserRole).toString(), QStringLiteral("kelvra-default"));
    }

    Kv::Settings().setValue("Themes/currentTheme", "b");
    {
        AppearancePage page;
        QListWidget *list = page.findChild<QListWidget *>();
        QCOMPARE(list->currentItem()->data(Qt::UserRole).toString(), QStringLiteral("b"));
    }

    // The folder exists but is not listed, so no row is current; the page does not fall back to
    // the default theme here.
    Kv::Settings().setValue("Themes/currentTheme", "noInfo");
    {
        AppearancePage page;
        QCOMPARE(page.findChild<QListWidget *>()->currentItem(), nullptr);
    }
}

KV_TEST_MAIN(AppearancePageTest)
#include "tst_appearancepage.moc"
