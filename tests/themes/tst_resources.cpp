/*
 * Tests what is built into the program as Qt resources, and the translation sources behind it. Qt
 * Test calls a slot ending in _data first and then runs the slot of the same name once for each
 * row, whose values QFETCH reads back. A theme's sheet goes from its resource through
 * Kv::StyleSheetDialect::rewrite() into a real widget, and what Qt logs on the way is gathered in
 * a file-level list. The completeness check runs lupdate in a temporary folder and reads its
 * result as XML, so the translation files in the source tree stay as they are.
 */
#include "themes/stylesheetdialect.h"

#include "testprofile.h"

#include <QtTest>
#include <QtWidgets>

// The compiled-in themes, icons and translations: every built-in theme is
// complete, its sheet becomes a style sheet Qt reads without complaint, and
// every picture it names exists.
class ResourcesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void themes_data();
    void themes();
    void fallbackIcons();
    void translations();
    void translationsAreComplete_data();
    void translationsAreComplete();
};

// Filled by collect(). It lives at file level because a Qt message handler is a plain function
// pointer and cannot carry state of its own.
static QStringList s_messages;

static void collect(QtMsgType, const QMessageLogContext &, const QString &message)
{
    s_messages << message;
}

void ResourcesTest::themes_data()
{
    QTest::addColumn<QString>("name");
    // True for themes with separate dark and light folders, false for those with one images folder
    // and an index.theme at their root.
    QTest::addColumn<bool>("followsLightness");

    QTest::newRow("dornix-like-light") << "dornix-like-light" << false;
    QTest::newRow("dornix-like-dark") << "dornix-like-dark" << false;
    QTest::newRow("kelvra-flat") << "kelvra-flat" << true;
    QTest::newRow("tumbra-theme") << "tumbra-theme" << true;
    QTest::newRow("Tintara") << "Tintara" << false;
    QTest::newRow("kelvra-default") << "kelvra-default" << true;
}

void ResourcesTest::themes()
{
    QFETCH(QString, name);
    QFETCH(bool, followsLightness);

    // Each theme sits under a resource prefix of its own name, so the name occurs twice: Tintara
    // gives :/Tintara/data/themes/Tintara.
    const QString root = QStringLiteral(":/%1/data/themes/%1").arg(name);
    for (const char *file : { "main.kss", "theme.info", "theme.png", "theme.license" })
        QVERIFY2(QFile::exists(root + "/" + file), file);
    QVERIFY(!QFile::exists(root + "/mac.kss"));

    QFile info(root + "/theme.info");
    QVERIFY(info.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(info.readAll()).split('\n');
    // Four lines that each end in a newline split into five parts, the last one empty. A missing
    // or extra newline at the end changes the count.
    QCOMPARE(lines.size(), 5);
    // "Name: " is 6 characters long, so a size above 6 means that something follows it.
    QVERIFY(lines.at(0).startsWith("Name: ") && lines.at(0).size() > 6);
    QVERIFY(lines.at(1).startsWith("Author: "));
    QVERIFY(lines.at(2).startsWith("Short Description: "));
    QVERIFY(lines.at(3).startsWith("Long Description: "));
    QVERIFY(lines.at(4).isEmpty());

    const QStringList groups = { "edit", "other", "preferences", "tabs", "titlebar" };
    QStringList lightnesses = { "dark", "light" };
    if (followsLightness) {
        for (const QString &variant : lightnesses) {
            QVERIFY(QFile::exists(root + "/" + variant + "/index.theme"));
            for (const QString &group : groups)
                QVERIFY(QFileInfo(root + "/" + variant + "/" + group).isDir());
        }
    } else {
        QVERIFY(QFile::exists(root + "/index.theme"));
        QVERIFY(!QFileInfo(root + "/dark").exists() && !QFileInfo(root + "/light").exists());
        for (const QString &group : groups)
            QVERIFY(QFileInfo(root + "/images/" + group).isDir());
        // One pass is enough here. It also catches a $ulightness in such a sheet, which would
        // become a path under root/dark, a folder just shown not to exist.
        lightnesses = QStringList({ "dark" });
    }

    // Icons come from the theme through the icon-theme lookup.
    if (followsLightness) {
        // Here each variant is an icon theme, so the theme's own folder is the search path and
        // "light" the icon theme's name. In the other case the parent folder is searched for the
        // theme's folder name.
        QIcon::setThemeSearchPaths({ root });
        QIcon::setThemeName("light");
    } else {
        QIcon::setThemeSearchPaths({ QStringLiteral(":/%1/data/themes").arg(name) });
        QIcon::setThemeName(name);
    }
    for (const char *icon : { "arrow-left", "home", "close", "edit-past", "anonymous" })
        QVERIFY2(QIcon::hasThemeIcon(icon), icon);

    QFile sheetFile(root + "/main.kss");
    QVERIFY(sheetFile.open(QIODevice::ReadOnly));
    const QString sheet = QString::fromUtf8(sheetFile.readAll());
    QVERIFY(sheet.contains("#maintabbar") && sheet.contains("#addressbar")
        && sheet.contains("#fbutton-root") && sheet.contains("#tabsspace-container"));

    Kv::StyleSheetDialect::Colors colors;
    // The values go into the sheet as text, so one valid triple does for all: kcolor(text) becomes
    // rgba(10, 20, 30, 255).
    for (const QString &color : Kv::StyleSheetDialect::colorNames())
        colors.insert(color, "10, 20, 30");
    for (const QString &lightness : lightnesses) {
        const QString qss
            = Kv::StyleSheetDialect::rewrite(sheet, root, colors, lightness, QString());
        // rewrite() leaves a kcolor() it does not understand as it stands, so an unknown role or
        // an alpha above 255 in a theme shows up here.
        QVERIFY(!qss.contains("kcolor") && !qss.contains("$color") && !qss.contains("kproperty")
            && !qss.contains("$ulightness"));

        // Captures the text up to the first closing bracket. The root begins with ":/", so the
        // paths are looked up among the resources; quotes would count as part of the path.
        const QRegularExpression url("url\\(([^)]*)\\)");
        for (auto it = url.globalMatch(qss); it.hasNext();) {
            const QString path = it.next().captured(1);
            QVERIFY2(QFile::exists(path), qPrintable(path));
        }

        s_messages.clear();
        // Qt reports a sheet it cannot parse as a logged warning, not through a return value, so
        // the log is watched while the sheet is applied.
        const QtMessageHandler previous = qInstallMessageHandler(collect);
        QWidget widget;
        QLineEdit *line = new QLineEdit(&widget);
        // The name makes the sheet's #addressbar rules apply to this line edit.
        line->setObjectName("addressbar");
        widget.setStyleSheet(qss);
        // Polishing applies the style sheet without the widgets having to be shown.
        widget.ensurePolished();
        line->ensurePolished();
        // Put back before the check, because a failing QVERIFY2 returns at once and would leave
        // collect() installed for the tests that follow.
        qInstallMessageHandler(previous);
        QVERIFY2(s_messages.isEmpty(), qPrintable(s_messages.join('\n')));
    }
}

void ResourcesTest::fallbackIcons()
{
    const QStringList icons = {
        "other/webpage",
        "other/close",
        "other/reload",
        "other/stop",
        "other/locked",
        "other/nonlocked",
        "other/arrow-up",
        "other/arrow-down",
        "other/ic_kelvra",
        "other/aboutkelvra",
        "other/login",
        "other/notification",
        "other/geolocation",
        "other/audiocapture",
        "other/webcam",
        "other/mouselock",
        "other/disctionary",
        "other/open-remote",
        "edit/edit-past",
        "edit/edit-select-all",
        "preferences/plugins",
        "preferences/adblock",
        "preferences/current-tabsspace",
        "tabs/tabbar-addtab",
        "tabs/anonymous",
    };
    // Loading tells more than a look for the file: a QImage is null when the file is missing and
    // also when it cannot be decoded.
    for (const QString &icon : icons)
        QVERIFY2(!QImage(":icons/" + icon + ".png").isNull(), qPrintable(icon));

    const QImage loading(":icons/tabs/loading.png");
    QCOMPARE(loading.size(), QSize(512, 16));
}

void ResourcesTest::translations()
{
    const QStringList languages = QDir(":data/locale").entryList({ "*.qm" });
    QVERIFY(languages.contains("fr_FR.qm"));
    QVERIFY(languages.contains("de_DE.qm"));

    // The translator is asked directly and not installed, so the language the test runs in plays
    // no part. The context has to match as well as the text.
    QTranslator translator;
    QVERIFY(translator.load("fr_FR.qm", ":data/locale"));
    QCOMPARE(translator.translate("Kv::TabWidget", "New Tab"), QStringLiteral("Nouvel onglet"));
}

// Every text the program marks for translation is translated in every shipped
// language: lupdate runs over the sources into a copy of each translation
// file, which must come out with no new, unfinished or empty message, and
// each translation keeps its source's place markers and menu accelerator.
void ResourcesTest::translationsAreComplete_data()
{
    QTest::addColumn<QString>("file");
    const QDir folder(QStringLiteral(KELVRA_SOURCE_DIR "/core/resources/translations"));
    const QStringList files = folder.entryList({ QStringLiteral("*.ts") });
    // An empty list would add no rows and leave the check with nothing to run on.
    QVERIFY(!files.isEmpty());
    for (const QString &file : files)
        QTest::newRow(qPrintable(file)) << folder.filePath(file);
}

void ResourcesTest::translationsAreComplete()
{
    QFETCH(QString, file);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // lupdate rewrites the file it is given, so it gets a copy.
    const QString copy = dir.filePath(QFileInfo(file).fileName());
    QVERIFY(QFile::copy(file, copy));

    QProcess lupdate;
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    // With -no-obsolete, messages whose text is gone from the sources are dropped and not judged
    // below. A text that is new in the sources is added as unfinished and so gets caught.
    lupdate.start(QStringLiteral(KELVRA_LUPDATE),
                  { QStringLiteral("-no-obsolete"), QStringLiteral("-locations"),
                    QStringLiteral("none"), QStringLiteral(KELVRA_SOURCE_DIR "/core"),
                    QStringLiteral("-ts"), copy });
    // False when the tool cannot be started, as well as when it needs more than two minutes.
    QVERIFY(lupdate.waitForFinished(120000));
    QCOMPARE(lupdate.exitCode(), 0);

    QFile result(copy);
    QVERIFY(result.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&result);
    // The file is read once from top to bottom. A context's name comes before its messages and a
    // source before its translation, so these two tell what the translation at hand belongs to.
    QString context;
    QString source;
    // Collected rather than checked one by one, so that a single run names every faulty message.
    // The else chain below gives a message at most one entry.
    QStringList faults;
    static const QRegularExpression marker(QStringLiteral("%\\d"));
    static const QRegularExpression entity(QStringLiteral("&\\w+;"));
    // Sorted, because a translation may change the order of its markers but not which ones it has
    // or how often: "%1 of %2" and "%2: %1" both give %1, %2.
    const auto markers = [](const QString &text) {
        QStringList found;
        auto it = marker.globalMatch(text);
        while (it.hasNext())
            found << it.next().captured();
        found.sort();
        return found;
    };
    // Entities go first, since their ampersand marks no accelerator: "a&nbsp;b" becomes "ab" and
    // has none, while "&File" has one. The text is taken by value because remove() changes it.
    const auto hasAccelerator = [](QString text) {
        return text.remove(entity).contains(QLatin1Char('&'));
    };
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            // Must come before readElementText(), which moves the reader on to the end tag, where
            // the attributes are gone.
            const bool unfinished
                = xml.attributes().value(QLatin1String("type")) == QLatin1String("unfinished");
            const QString translation = xml.readElementText();
            const QString where = context + QLatin1String(": ") + source;
            if (unfinished || translation.isEmpty())
                faults << QStringLiteral("not translated: ") + where;
            else if (markers(source) != markers(translation))
                faults << QStringLiteral("place markers differ: ") + where;
            else if (hasAccelerator(source) != hasAccelerator(translation))
                faults << QStringLiteral("accelerator differs: ") + where;
        }
    }
    // An XML error also ends the loop, so without this check a broken file could pass on the part
    // read so far. A child element inside one of the texts read above counts as such an error.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

KV_TEST_MAIN(ResourcesTest)
#include "tst_resources.moc"
