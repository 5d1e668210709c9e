/*
 * Pins down how a saved tab is turned into bytes and back, with the rules for older versions,
 * broken input, zoom indexes and a blank page's title. The tests take bytes from write() or lay
 * them out by hand, then read them into a record and compare. Settings go to a file in a temporary
 * folder, set up once; init() clears the default zoom before each test and data row, because a
 * fresh record takes its zoom from there.
 */
#include "app/settings.h"
#include "web/webtab.h"
#include "web/webview.h"

#include "germaninterface.h"
#include "testprofile.h"

#include <QBuffer>
#include <QDataStream>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The saved-tab record and its stream form, which is part of the session
// and window-template files.
class SavedTabTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void writesTheFileFormat();
    void roundTrip();
    void nonPositiveVersionLeavesTheRecord_data();
    void nonPositiveVersionLeavesTheRecord();
    void versionOneKeepsTheLaterFields();
    void damagedRecords_data();
    void damagedRecords();
    void zoomFromTheFileIsKeptInTheTable();
    void defaultZoom_data();
    void defaultZoom();
    void validity();
    void emptyPageTitleInAnyShippedLanguage_data();
    void emptyPageTitleInAnyShippedLanguage();

private:
    // The stream version is fixed because it decides how Qt lays out the values; the bytes must
    // not change with the Qt in use.
    static QByteArray write(const Kv::WebTab::SavedTab &tab)
    {
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(QDataStream::Qt_5_12);
        stream << tab;
        return bytes;
    }
    // The fields set here differ from those of a fresh record, so the comparisons can tell a field
    // that was lost or reset from one that was kept.
    static Kv::WebTab::SavedTab sample()
    {
        Kv::WebTab::SavedTab tab;
        tab.title = QStringLiteral("Title é");
        tab.url = QUrl(QStringLiteral("https://example.test/page?q=1#frag"));
        // The length is given because the data starts with a zero byte, where a plain C string
        // would end: 2 bytes and the 7 of the word make 9.
        tab.history = QByteArray("\x00\x01history", 9);
        tab.isPinned = true;
        tab.zoomLevel = 11;
        tab.parentTab = 3;
        tab.childTabs = { 5, 1, 4 };
        tab.sessionData.insert(QStringLiteral("plugin/key"), QStringLiteral("value"));
        tab.sessionData.insert(QStringLiteral("count"), 42);
        return tab;
    }

    QTemporaryDir m_dir;
};

void SavedTabTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    Kv::Settings::createSettings(m_dir.filePath(QStringLiteral("settings.ini")));
}

void SavedTabTest::init()
{
    Kv::Settings().remove(QStringLiteral("Web-Settings/defaultZoomLevel"));
}

void SavedTabTest::writesTheFileFormat()
{
    Kv::WebTab::SavedTab tab;
    tab.title = QStringLiteral("T");
    tab.url = QUrl(QStringLiteral("http://a/"));
    tab.history = "h";
    tab.isPinned = true;
    tab.zoomLevel = 8;
    tab.childTabs = { 1, 2 };

    // Numbers are big-endian and strings carry their length in bytes: T is 2 bytes of UTF-16, the
    // URL 9 bytes, and two children are a count of 2 followed by 1 and 2. Files already written
    // have this layout, so a difference here would affect reading them.
    const QByteArray expected = QByteArray::fromHex("00000002" // version
                                                    "000000020054" // title
                                                    "00000009687474703a2f2f612f" // url
                                                    "0000000168" // history
                                                    "01" // pinned
                                                    "00000008" // zoom index
                                                    "ffffffff" // no parent
                                                    "000000020000000100000002" // children
                                                    "00000000"); // no session data
    QCOMPARE(write(tab).toHex(), expected.toHex());
}

void SavedTabTest::roundTrip()
{
    const Kv::WebTab::SavedTab original = sample();
    QPixmap red(16, 16);
    red.fill(Qt::red);
    Kv::WebTab::SavedTab withIcon = original;
    withIcon.icon = QIcon(red);

    QByteArray bytes = write(withIcon);
    QDataStream stream(bytes);
    stream.setVersion(QDataStream::Qt_5_12);
    Kv::WebTab::SavedTab read;
    stream >> read;

    QCOMPARE(stream.status(), QDataStream::Ok);
    // A record lies amid other data in its file, so the reader has to stop exactly at its end; a
    // byte too many or too few would shift what follows.
    QVERIFY(stream.atEnd());
    QCOMPARE(read.title, original.title);
    QCOMPARE(read.url, original.url);
    QCOMPARE(read.history, original.history);
    QCOMPARE(read.isPinned, original.isPinned);
    QCOMPARE(read.zoomLevel, original.zoomLevel);
    QCOMPARE(read.parentTab, original.parentTab);
    QCOMPARE(read.childTabs, original.childTabs);
    QCOMPARE(read.sessionData, original.sessionData);
    // The icon is never stored: a read record carries the generic page icon.
    QVERIFY(read.icon.pixmap(16).toImage() != red.toImage());
}

void SavedTabTest::nonPositiveVersionLeavesTheRecord_data()
{
    QTest::addColumn<qint32>("version");
    QTest::newRow("zero") << 0;
    QTest::newRow("negative") << -1;
}

void SavedTabTest::nonPositiveVersionLeavesTheRecord()
{
    QFETCH(qint32, version);
    QByteArray bytes;
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        // The text is bait: a reader that went on past the version would move the buffer beyond
        // the number's 4 bytes.
        stream << version << QStringLiteral("not read");
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream stream(&buffer);
    Kv::WebTab::SavedTab tab = sample();
    stream >> tab;

    QCOMPARE(buffer.pos(), qint64(4));
    QCOMPARE(tab.title, sample().title);
    QCOMPARE(tab.childTabs, sample().childTabs);
}

void SavedTabTest::versionOneKeepsTheLaterFields()
{
    QByteArray bytes;
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(QDataStream::Qt_5_12);
        // A version 1 record ends with the zoom index. A reader that asked for parent, children or
        // session data would run past the end and spoil the status.
        stream << qint32(1) << QStringLiteral("Old") << QUrl(QStringLiteral("http://old.test/"))
               << QByteArray() << false << qint32(7);
    }

    {
        QDataStream stream(bytes);
        Kv::WebTab::SavedTab tab;
        stream >> tab;
        QCOMPARE(stream.status(), QDataStream::Ok);
        QCOMPARE(tab.title, QStringLiteral("Old"));
        QCOMPARE(tab.url, QUrl(QStringLiteral("http://old.test/")));
        QCOMPARE(tab.zoomLevel, 7);
        QCOMPARE(tab.parentTab, -1);
        QVERIFY(tab.childTabs.isEmpty());
        QVERIFY(tab.sessionData.isEmpty());
    }
    {
        QDataStream stream(bytes);
        // Read into a filled record, the same bytes replace the title but leave the parent 3, the
        // children and the session data as they were.
        Kv::WebTab::SavedTab tab = sample();
        stream >> tab;
        QCOMPARE(tab.title, QStringLiteral("Old"));
        QCOMPARE(tab.parentTab, sample().parentTab);
        QCOMPARE(tab.childTabs, sample().childTabs);
        QCOMPARE(tab.sessionData, sample().sessionData);
    }
}

void SavedTabTest::damagedRecords_data()
{
    QTest::addColumn<QByteArray>("bytes");

    const QByteArray whole = write(sample());
    QTest::newRow("cut in the title") << whole.left(10);
    // The first 00000003 in the bytes is the parent number. Six bytes from its start cover its own
    // 4 and 2 of the 4 in the child count.
    QTest::newRow("cut after the parent")
        << whole.left(whole.indexOf(QByteArray::fromHex("00000003")) + 6);
    // The session data takes 70 bytes, 4 for its count and 43 and 23 for the two entries, so
    // taking off 40 leaves its first 30.
    QTest::newRow("cut before the session data") << whole.left(whole.size() - 40);

    // A child count no stream could hold.
    QByteArray huge;
    {
        QDataStream stream(&huge, QIODevice::WriteOnly);
        // The count announces 4294967280 children and one follows. Taken for a signed number it
        // would be -16.
        stream << qint32(2) << QStringLiteral("t") << QUrl(QStringLiteral("http://a/"))
               << QByteArray() << false << qint32(8) << qint32(-1) << quint32(0xfffffff0)
               << qint32(1);
    }
    QTest::newRow("child count beyond the data") << huge;
}

void SavedTabTest::damagedRecords()
{
    QFETCH(QByteArray, bytes);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream stream(&buffer);
    stream.setVersion(QDataStream::Qt_5_12);

    Kv::WebTab::SavedTab tab = sample();
    // The expectation has to stand before the read, and QtTest fails the row if no such warning
    // arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("damaged")));
    stream >> tab;

    // The reader reports the failure and hands back an empty record, which
    // the session code sees as invalid.
    QVERIFY(stream.status() != QDataStream::Ok);
    QVERIFY(!tab.isValide());
    QVERIFY(tab.title.isEmpty());
    QVERIFY(tab.childTabs.isEmpty());
}

void SavedTabTest::zoomFromTheFileIsKeptInTheTable()
{
    const int last = Kv::WebView::zoomLevels().size() - 1;
    // With 19 levels the last index is 18: -5 becomes 0, while 19, the first index past the end,
    // and 1000 both become 18.
    for (const qint32 stored : { -5, 19, 1000 }) {
        Kv::WebTab::SavedTab tab = sample();
        tab.zoomLevel = stored;
        QDataStream stream(write(tab));
        stream.setVersion(QDataStream::Qt_5_12);
        Kv::WebTab::SavedTab read;
        stream >> read;
        QCOMPARE(read.zoomLevel, stored < 0 ? 0 : last);
    }
}

void SavedTabTest::defaultZoom_data()
{
    QTest::addColumn<QVariant>("setting");
    QTest::addColumn<int>("level");

    QTest::newRow("absent") << QVariant() << 8;
    QTest::newRow("set") << QVariant(12) << 12;
    QTest::newRow("beyond the table") << QVariant(40) << 18;
    QTest::newRow("below the table") << QVariant(-2) << 0;
    // A failed conversion to a number yields 0, itself a valid index; the expected 8 shows that
    // such text counts as no setting.
    QTest::newRow("not a number") << QVariant(QStringLiteral("big")) << 8;
}

void SavedTabTest::defaultZoom()
{
    QFETCH(QVariant, setting);
    QFETCH(int, level);

    QCOMPARE(Kv::WebView::zoomLevels().at(8), 100);
    QCOMPARE(Kv::WebView::zoomLevels().size(), 19);
    QVERIFY(!Kv::WebView::zoomLevels().contains(70));

    if (setting.isValid())
        Kv::Settings().setValue(QStringLiteral("Web-Settings/defaultZoomLevel"), setting);
    if (setting.type() == QVariant::String)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("defaultZoomLevel")));
    Kv::WebTab::SavedTab tab;
    QCOMPARE(tab.zoomLevel, level);

    // An expected message is used up by its first match, so clear() needs one of its own. It is
    // set after sample(), which builds a record too and could use it up.
    tab = sample();
    if (setting.type() == QVariant::String)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("defaultZoomLevel")));
    tab.clear();
    QCOMPARE(tab.zoomLevel, level);
    QVERIFY(tab.title.isNull());
    QCOMPARE(tab.parentTab, -1);
    QVERIFY(tab.childTabs.isEmpty());
    QVERIFY(tab.sessionData.isEmpty());
    QVERIFY(!tab.isPinned);
}

void SavedTabTest::validity()
{
    Kv::WebTab::SavedTab tab;
    QVERIFY(!tab.isValide());
    // Either a history or a URL is enough. The history is emptied again before the URL is set, so
    // that each is tried alone.
    tab.history = "h";
    QVERIFY(tab.isValide());
    tab.history.clear();
    tab.url = QUrl(QStringLiteral("about:blank"));
    QVERIFY(tab.isValide());
}

void SavedTabTest::emptyPageTitleInAnyShippedLanguage_data()
{
    QTest::addColumn<bool>("german");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("shown");
    QTest::newRow("German, read in English")
        << false << "Leere Seite" << "Empty page" << "Empty page";
    QTest::newRow("German, read in German")
        << true << "Leere Seite" << "Empty page" << "Leere Seite";
    QTest::newRow("French, read in German")
        << true << "Page vide" << "Empty page" << "Leere Seite";
    QTest::newRow("English, read in German")
        << true << "Empty page" << "Empty page" << "Leere Seite";
    QTest::newRow("a page's own title")
        << true << "Leere Seite 2" << "Leere Seite 2" << "Leere Seite 2";
}

// A blank page's title is kept in English; a record written while it was
// kept as shown, in any shipped language, reads back as the English title,
// shown in the language of the interface now.
void SavedTabTest::emptyPageTitleInAnyShippedLanguage()
{
    QFETCH(bool, german);
    QFETCH(QString, written);
    QFETCH(QString, read);
    QFETCH(QString, shown);
    // Kept until the function returns, since shownTitle() and storedTitle() below go by the
    // language in use when they are called.
    std::unique_ptr<GermanInterface> interface;
    if (german) {
        interface = std::make_unique<GermanInterface>(QStringList { QStringLiteral("Empty page") });
        QVERIFY(interface->isInstalled());
    }

    Kv::WebTab::SavedTab tab = sample();
    tab.title = written;
    const QByteArray bytes = write(tab);
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_5_12);
    Kv::WebTab::SavedTab back;
    in >> back;
    QCOMPARE(in.status(), QDataStream::Ok);
    QCOMPARE(back.title, read);
    QCOMPARE(back.url, tab.url);
    // The two functions undo each other. In the French row, Page vide reads back as Empty page, is
    // shown as Leere Seite and is stored as Empty page again.
    QCOMPARE(Kv::WebTab::SavedTab::shownTitle(back.title), shown);
    QCOMPARE(Kv::WebTab::SavedTab::storedTitle(shown), read);
}

KV_TEST_MAIN(SavedTabTest)
#include "tst_savedtab.moc"
