#include "bookmarks/bookmarkitem.h"
#include "bookmarks/chromeimporter.h"
#include "bookmarks/htmlexporter.h"
#include "bookmarks/htmlimporter.h"
#include "bookmarks/oldkelvraimporter.h"

#include "diskfull.h"
#include "storedtextscatalogue.h"
#include "testpaths.h"
#include "testprofile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Kv::BookmarkItem;

// The three importers on files in their real formats, damaged files, and the
// HTML export with its round trip through the HTML importer.
class BookmarksImportTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void chrome();
    void chromeWithoutSomeRoots();
    void html();
    void htmlEdgeCases_data();
    void htmlEdgeCases();
    void xbel();
    void rootFolderNameIsEnglish_data();
    void rootFolderNameIsEnglish();
    void xbelErrors_data();
    void xbelErrors();
    void damagedFilesImportNothing_data();
    void damagedFilesImportNothing();
    void deepNestingIsBounded();
    void decodeEntities_data();
    void decodeEntities();
    void exportFormat();
    void exportRoundTrip();
    void exportReplacesAndReportsFailure();
    void retryAfterAFailedAttempt();
};

static QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(KELVRA_TEST_DATA_DIR "/bookmarks/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// A readable outline of a tree: one line per node, indented by depth.
static void outline(const BookmarkItem *item, int depth, QStringList &lines)
{
    for (const BookmarkItem *child : item->children()) {
        QString line = QString(depth * 2, QLatin1Char(' '));
        switch (child->type()) {
        case BookmarkItem::Folder:
            line += QStringLiteral("[%1]").arg(child->title());
            break;
        case BookmarkItem::Url:
            line += child->title() + QStringLiteral(" <") + child->url().toString() + QLatin1Char('>');
            break;
        case BookmarkItem::Separator:
            line += QStringLiteral("---");
            break;
        default:
            line += QStringLiteral("?");
        }
        lines << line;
        outline(child, depth + 1, lines);
    }
}

static QStringList outline(const BookmarkItem *item)
{
    QStringList lines;
    outline(item, 0, lines);
    return lines;
}

void BookmarksImportTest::chrome()
{
    QString error;
    std::unique_ptr<BookmarkItem> folder(Kv::ChromeImporter::parse(fixture("Bookmarks"), &error));
    QVERIFY2(folder, qPrintable(error));
    QVERIFY(error.isEmpty());
    QCOMPARE(folder->title(), QStringLiteral("Chrome Import"));
    QVERIFY(!folder->parent());
    const QStringList expected = {
        QStringLiteral("[Bookmarks bar]"),
        QStringLiteral("  Debian — The universal operating system <https://www.debian.org/>"),
        QStringLiteral("  [Reading]"),
        QStringLiteral("    Straße und Café <https://example.org/straße?q=café&x=1>"),
        QStringLiteral("    [Inner]"),
        QStringLiteral("      日本語のページ <https://example.jp/日本>"),
        QStringLiteral("[Other bookmarks]"),
        QStringLiteral("  Qt <https://www.qt.io/>"),
        QStringLiteral("[Mobile bookmarks]"),
    };
    QCOMPARE(outline(folder.get()), expected);
}

void BookmarksImportTest::chromeWithoutSomeRoots()
{
    QString error;
    std::unique_ptr<BookmarkItem> folder(Kv::ChromeImporter::parse(
        R"({"roots": {"bookmark_bar": {"name": "Bar", "children": []}}})", &error));
    QVERIFY(folder);
    QCOMPARE(outline(folder.get()), (QStringList { "[Bar]", "[]", "[]" }));
}

void BookmarksImportTest::html()
{
    QString error;
    std::unique_ptr<BookmarkItem> folder(Kv::HtmlImporter::parse(fixture("netscape.html"), &error));
    QVERIFY2(folder, qPrintable(error));
    QCOMPARE(folder->title(), QStringLiteral("HTML Import"));
    // Character references are decoded in titles and addresses; place: and
    // about: links are left out; a link without text is titled by its address.
    const QStringList expected = {
        QStringLiteral("[Bookmarks bar]"),
        QStringLiteral("  Debian & friends <https://www.debian.org/>"),
        QStringLiteral("  [Café <news>]"),
        QStringLiteral("    Search – results ❤ <https://example.org/search?q=1&lang=de>"),
        QStringLiteral("    https://example.org/empty <https://example.org/empty>"),
        QStringLiteral("  Ünïcode Straße <https://example.net/ünïcode>"),
        QStringLiteral("Qt <https://www.qt.io/>"),
    };
    QCOMPARE(outline(folder.get()), expected);
}

void BookmarksImportTest::htmlEdgeCases_data()
{
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QStringList>("expected");

    // The list may start the file.
    QTest::newRow("list at the very start")
        << QByteArray("<DL><p><DT><A HREF=\"https://a.example/\">A</A></DL><p>")
        << QStringList { "A <https://a.example/>" };
    QTest::newRow("no list") << QByteArray("<DT><A HREF=\"https://a.example/\">A</A>")
                             << QStringList();
    QTest::newRow("close without p keeps the folder open")
        << QByteArray("<DL><p><DT><H3>F</H3><DL><p><DT><A HREF=\"https://a.example/\">A</A></DL>"
                      "<DT><A HREF=\"https://b.example/\">B</A></DL><p>")
        << QStringList { "[F]", "  A <https://a.example/>", "  B <https://b.example/>" };
    QTest::newRow("mixed case tags are not recognised")
        << QByteArray("<DL><p><Dt><A HREF=\"https://a.example/\">A</A><DT><A "
                      "HREF=\"https://b.example/\">B</A></DL><p>")
        << QStringList { "B <https://b.example/>" };
    QTest::newRow("link without href")
        << QByteArray("<DL><p><DT><A NAME=\"x\">Nothing</A></DL><p>") << QStringList();
}

void BookmarksImportTest::htmlEdgeCases()
{
    QFETCH(QByteArray, html);
    QFETCH(QStringList, expected);
    QString error;
    std::unique_ptr<BookmarkItem> folder(Kv::HtmlImporter::parse(html, &error));
    QVERIFY2(folder, qPrintable(error));
    QCOMPARE(outline(folder.get()), expected);
}

void BookmarksImportTest::xbel()
{
    QString error;
    std::unique_ptr<BookmarkItem> folder(
        Kv::OldKelvraImporter::parse(fixture("bookmarks.xbel"), &error));
    QVERIFY2(folder, qPrintable(error));
    QCOMPARE(folder->title(), QStringLiteral("Kelvra Open Beta Import"));
    const QStringList expected = {
        QStringLiteral("[Toolbar]"),
        QStringLiteral("  Debian <https://www.debian.org/>"),
        QStringLiteral("  ---"),
        QStringLiteral("  [Nested]"),
        QStringLiteral("    Unknown title <https://example.org/a b?x=1&y=2>"),
        QStringLiteral("[]"),
        QStringLiteral("  Qt <https://www.qt.io/>"),
        QStringLiteral("Top level <https://top.example/>"),
    };
    QCOMPARE(outline(folder.get()), expected);

    const BookmarkItem *toolbar = folder->children().at(0);
    QCOMPARE(toolbar->description(), QStringLiteral("Shown on the tool bar"));
    QVERIFY(toolbar->isExpanded());
    QVERIFY(!toolbar->children().at(2)->isExpanded());
    QVERIFY(!folder->children().at(1)->isExpanded());
    QCOMPARE(toolbar->children().at(0)->description(), QStringLiteral("The universal OS"));
}

// The imported folder is stored with the bookmarks: its name must not follow
// the interface language. The names are read under a catalogue that
// translates them in every context, so a tr() around one in any class shows.
void BookmarksImportTest::rootFolderNameIsEnglish_data()
{
    QTest::addColumn<QString>("importer");
    QTest::addColumn<QString>("title");

    QTest::newRow("chrome") << "chrome"
                            << "Chrome Import";
    QTest::newRow("html") << "html"
                          << "HTML Import";
    QTest::newRow("xbel") << "xbel"
                          << "Kelvra Open Beta Import";
}

void BookmarksImportTest::rootFolderNameIsEnglish()
{
    QFETCH(QString, importer);
    QFETCH(QString, title);

    StoredTextsCatalogue translated({ title });
    QVERIFY(translated.isInstalled());
    QString error;
    std::unique_ptr<BookmarkItem> folder;
    if (importer == QLatin1String("chrome"))
        folder.reset(Kv::ChromeImporter::parse(fixture("Bookmarks"), &error));
    else if (importer == QLatin1String("html"))
        folder.reset(Kv::HtmlImporter::parse(fixture("netscape.html"), &error));
    else
        folder.reset(Kv::OldKelvraImporter::parse(fixture("bookmarks.xbel"), &error));
    QVERIFY2(folder, qPrintable(error));
    QCOMPARE(folder->title(), title);
}

void BookmarksImportTest::xbelErrors_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("children");

    QTest::newRow("empty file") << QByteArray() << true << 0;
    QTest::newRow("not xml") << QByteArray("just some text") << true << 0;
    QTest::newRow("no version") << QByteArray("<xbel><bookmark href=\"https://a/\"/></xbel>")
                                << true << 1;
    QTest::newRow("empty version")
        << QByteArray("<xbel version=\"\"><bookmark href=\"https://a/\"/></xbel>") << true << 1;
    QTest::newRow("other version") << QByteArray("<xbel version=\"2.0\"></xbel>") << false << 0;
    QTest::newRow("other element") << QByteArray("<opml version=\"1.0\"></opml>") << false << 0;
}

void BookmarksImportTest::xbelErrors()
{
    QFETCH(QByteArray, xml);
    QFETCH(bool, accepted);
    QFETCH(int, children);
    QString error;
    std::unique_ptr<BookmarkItem> folder(Kv::OldKelvraImporter::parse(xml, &error));
    QCOMPARE(bool(folder), accepted);
    if (!accepted) {
        QCOMPARE(error, QStringLiteral("The file is not an XBEL version 1.0 file."));
        return;
    }
    QVERIFY(error.isEmpty());
    QCOMPARE(folder->children().size(), children);
}

void BookmarksImportTest::damagedFilesImportNothing_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QByteArray>("bytes");

    const QByteArray chrome = fixture("Bookmarks");
    const QByteArray html = fixture("netscape.html");
    const QByteArray xbel = fixture("bookmarks.xbel");
    QTest::newRow("chrome cut short") << 0 << chrome.left(chrome.size() / 2);
    QTest::newRow("chrome top level is a list") << 0 << QByteArray("[1, 2]");
    // A tag that is never closed used to make the scan repeat the same step
    // without end; now it ends, and half a file is not imported.
    QTest::newRow("html link never closed")
        << 1 << QByteArray("<DL><p><DT><A HREF=\"https://a.example/\">A</A><DT><A HREF=\"x\">B");
    QTest::newRow("html folder never closed") << 1 << QByteArray("<DL><p><DT><H3>Folder");
    QTest::newRow("html cut short") << 1 << html.left(html.indexOf("Search"));
    QTest::newRow("xbel cut short") << 2 << xbel.left(xbel.indexOf("Nested"));
}

void BookmarksImportTest::damagedFilesImportNothing()
{
    QFETCH(int, format);
    QFETCH(QByteArray, bytes);
    QString error;
    BookmarkItem *folder = nullptr;
    if (format == 0)
        folder = Kv::ChromeImporter::parse(bytes, &error);
    else if (format == 1)
        folder = Kv::HtmlImporter::parse(bytes, &error);
    else
        folder = Kv::OldKelvraImporter::parse(bytes, &error);
    QVERIFY(!folder);
    QVERIFY(!error.isEmpty());
}

void BookmarksImportTest::deepNestingIsBounded()
{
    // Nesting without end must neither overflow the stack while reading nor
    // build a tree deeper than the rest of the browser can walk.
    const int levels = 20000;
    QByteArray html = "<DL><p>";
    for (int i = 0; i < levels; ++i)
        html += "<DT><H3>f</H3><DL><p>";
    html += "<DT><A HREF=\"https://deep.example/\">Deep</A>";
    QString error;
    std::unique_ptr<BookmarkItem> folder(Kv::HtmlImporter::parse(html, &error));
    QVERIFY(folder);
    int depth = 0;
    const BookmarkItem *node = folder.get();
    while (!node->children().isEmpty()) {
        node = node->children().constLast();
        ++depth;
    }
    QVERIFY(depth <= Kv::BookmarksImporter::MaxDepth + 2);

    QByteArray xbel = "<xbel version=\"1.0\">";
    for (int i = 0; i < levels; ++i)
        xbel += "<folder>";
    QVERIFY(!Kv::OldKelvraImporter::parse(xbel, &error));
    QVERIFY(!error.isEmpty());
}

void BookmarksImportTest::decodeEntities_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("decoded");
    QTest::newRow("plain") << "Kelvra" << "Kelvra";
    QTest::newRow("named") << "a &amp; b &lt;c&gt; &quot;d&quot; &apos;e&apos;"
                           << "a & b <c> \"d\" 'e'";
    QTest::newRow("numeric") << "&#65;&#x42;&#X43;&#128512;" << QString("ABC") + QString::fromUcs4(U"\U0001F600");
    QTest::newRow("every named reference")
        << "D&eacute;buts &laquo; essais &raquo; &hellip; &euro;5 &Aring;"
        << QString::fromUtf8("D\u00e9buts \u00ab essais \u00bb \u2026 \u20ac5 \u00c5");
    // The longest name, and one that stands for two characters.
    QTest::newRow("long and double") << "&CounterClockwiseContourIntegral;&NotNestedGreaterGreater;"
                                     << QString::fromUtf8("\u2233\u2aa2\u0338");
    QTest::newRow("names are case-sensitive")
        << "&Eacute;&EACUTE;" << QString::fromUtf8("\u00c9&EACUTE;");
    QTest::newRow("unknown name stays") << "&foo; &eacute &notaname;" << "&foo; &eacute &notaname;";
    QTest::newRow("lone ampersand") << "Fish & Chips; tasty" << "Fish & Chips; tasty";
    QTest::newRow("no NUL, no surrogate") << "&#0;&#xD800;&#x110000;" << "&#0;&#xD800;&#x110000;";
    QTest::newRow("double escaped once") << "&amp;lt;" << "&lt;";
    QTest::newRow("run of ampersands") << "&&&&amp;&&" << "&&&&&&";
    // The ";" is looked for as far as the longest reference reaches: 40
    // characters after the "&".
    QTest::newRow("reference at its longest")
        << "&#x" + QString(35, '0') + "41;" << "A";
    QTest::newRow("longer than any reference")
        << "&#x" + QString(36, '0') + "41;" << "&#x" + QString(36, '0') + "41;";
}

void BookmarksImportTest::decodeEntities()
{
    QFETCH(QString, text);
    QFETCH(QString, decoded);
    QCOMPARE(Kv::HtmlImporter::decodeEntities(text), decoded);
}

// The store's shape: a root holding the three fixed folders.
static std::unique_ptr<BookmarkItem> storeTree()
{
    auto root = std::make_unique<BookmarkItem>(BookmarkItem::Root);
    for (const char *title : { "Bookmarks Toolbar", "Bookmarks menu", "Unsorted Bookmarks" }) {
        auto *folder = new BookmarkItem(BookmarkItem::Folder, root.get());
        folder->setTitle(QString::fromLatin1(title));
    }
    return root;
}

static BookmarkItem *addUrl(BookmarkItem *parent, const QString &title, const QString &url)
{
    auto *item = new BookmarkItem(BookmarkItem::Url, parent);
    item->setTitle(title);
    item->setUrl(QUrl(url));
    return item;
}

void BookmarksImportTest::exportFormat()
{
    auto root = storeTree();
    addUrl(root->children().at(0), QStringLiteral("Example"), QStringLiteral("https://example.org/"));
    BookmarkItem *level1 = new BookmarkItem(BookmarkItem::Folder, root->children().at(1));
    level1->setTitle(QStringLiteral("One"));
    BookmarkItem *level2 = new BookmarkItem(BookmarkItem::Folder, level1);
    level2->setTitle(QStringLiteral("Two"));
    new BookmarkItem(BookmarkItem::Separator, level2);
    addUrl(level2, QStringLiteral("<b>Bold</b> & \"quoted\""),
        QStringLiteral("https://example.org/?a=1&b=2"));

    const QString html = QString::fromUtf8(Kv::HtmlExporter::toHtml(root.get()));
    const QString expected = QStringLiteral(
        "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
        "<!-- This is an automatically generated file.\n"
        "     It will be read and overwritten.\n"
        "     DO NOT EDIT! -->\n"
        "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
        "<TITLE>Bookmarks</TITLE>\n"
        "<H1>Bookmarks</H1>\n"
        "<DL><p>\n"
        "    <DT><H3>Bookmarks Toolbar</H3>\n"
        "    <DL><p>\n"
        "        <DT><A HREF=\"https://example.org/\">Example</A>\n"
        "    </DL><p>\n"
        "    <DT><H3>Bookmarks menu</H3>\n"
        "    <DL><p>\n"
        "        <DT><H3>One</H3>\n"
        "        <DL><p>\n"
        "            <DT><H3>Two</H3>\n"
        "            <DL><p>\n"
        "                <HR>\n"
        "                <DT><A HREF=\"https://example.org/?a=1&amp;b=2\">&lt;b&gt;Bold&lt;/b&gt; "
        "&amp; &quot;quoted&quot;</A>\n"
        "            </DL><p>\n"
        "        </DL><p>\n"
        "    </DL><p>\n"
        "    <DT><H3>Unsorted Bookmarks</H3>\n"
        "    <DL><p>\n"
        "    </DL><p>\n"
        "</DL><p>\n");
    QCOMPARE(html, expected);
}

void BookmarksImportTest::exportRoundTrip()
{
    auto root = storeTree();
    addUrl(root->children().at(0), QStringLiteral("</A><script>alert(1)</script>"),
        QStringLiteral("https://example.org/x?a=1&b=\"2\""));
    auto *folder = new BookmarkItem(BookmarkItem::Folder, root->children().at(1));
    folder->setTitle(QStringLiteral("Straße & Café"));
    addUrl(folder, QStringLiteral("日本"), QStringLiteral("https://example.jp/日本"));
    addUrl(root->children().at(2), QStringLiteral("Plain"), QStringLiteral("https://plain.example/"));

    QString error;
    std::unique_ptr<BookmarkItem> imported(
        Kv::HtmlImporter::parse(Kv::HtmlExporter::toHtml(root.get()), &error));
    QVERIFY2(imported, qPrintable(error));
    // The importer gives the three fixed folders as sub-folders of its own.
    QCOMPARE(outline(imported.get()), outline(root.get()));
}

void BookmarksImportTest::exportReplacesAndReportsFailure()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bookmarks.html"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(100000, 'x'));
    old.close();

    auto root = storeTree();
    Kv::HtmlExporter exporter;
    exporter.setPath(path);
    QVERIFY(exporter.exportBookmarks(root.get()));
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), Kv::HtmlExporter::toHtml(root.get()));

    exporter.setPath(dir.filePath(QStringLiteral("no/such/folder/bookmarks.html")));
    QVERIFY(!exporter.exportBookmarks(root.get()));
    QCOMPARE(exporter.errorString(), QStringLiteral("Cannot open file for writing!"));

    // A full disk is a failed export, and the last export stays whole.
    exporter.setPath(path);
    bool exported = true;
    {
        DiskFull full;
        exported = exporter.exportBookmarks(root.get());
    }
    QVERIFY(!exported);
    QCOMPARE(exporter.errorString(), QStringLiteral("Cannot open file for writing!"));
    QFile kept(path);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), Kv::HtmlExporter::toHtml(root.get()));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList { QStringLiteral("bookmarks.html") });
}

void BookmarksImportTest::retryAfterAFailedAttempt()
{
    // One failed attempt must not spoil the next one with the same importer:
    // the error is cleared and the file is not left open.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bookmarks.xbel"));
    auto write = [&](const QByteArray &bytes) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    };

    Kv::OldKelvraImporter importer;
    importer.setPath(dir.filePath(QStringLiteral("missing.xbel")));
    QVERIFY(!importer.prepareImport());
    QCOMPARE(importer.errorString(), QStringLiteral("Unable to open file."));

    importer.setPath(path);
    write("<xbel version=\"9\"/>");
    QVERIFY(importer.prepareImport());
    QVERIFY(!importer.importBookmarks());
    QVERIFY(importer.error());

    write(fixture("bookmarks.xbel"));
    QVERIFY(importer.prepareImport());
    std::unique_ptr<BookmarkItem> folder(importer.importBookmarks());
    QVERIFY(!importer.error());
    QVERIFY(folder);
    QCOMPARE(folder->children().size(), 3);

    std::unique_ptr<BookmarkItem> again;
    QVERIFY(importer.prepareImport());
    again.reset(importer.importBookmarks());
    QVERIFY(again);
}

KV_TEST_MAIN(BookmarksImportTest)
#include "tst_bookmarksimport.moc"
