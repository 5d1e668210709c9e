// Writes the seed corpora of the fuzz targets (tests/fuzz/corpus/<target>/)
// with the project's own writers, so that the fuzzers start from input the
// program itself makes and mutate inward from there. Run it again when a
// writer changes: scripts/fuzz --seeds.
#include "adblock/customlist.h"
#include "adblock/rule.h"
#include "adblock/subscription.h"
#include "bookmarks/bookmarkitem.h"
#include "bookmarks/bookmarksjson.h"
#include "bookmarks/htmlexporter.h"
#include "app/restoredata.h"
#include "app/settings.h"
#include "app/instancefolder.h"
#include "app/keptrequests.h"
#include "app/singleapplication_p.h"
#include "app/sqldatabase.h"
#include "fuzztable.h"
#include "adblock/listheader.h"
#include "privacy/aesinterface.h"
#include "privacy/cookiemanager.h"
#include "privacy/databaseencryptedpasswordbackend.h"
#include "privacy/databasepasswordbackend.h"
#include "privacy/passwordbackend.h"
#include "preferences/appearancepage.h"
#include "preferences/downloadpage.h"
#include "preferences/privacypage.h"
#include "preferences/proxyconfigpage.h"
#include "preferences/webconfigpage.h"
#include "privacy/passwordentry.h"
#include "themepackage.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/floatingbuttonstate.h"
#include "window/maquettegriditem.h"
#include "window/tabsspacesplitter.h"

#include <QApplication>
#include <QBuffer>
#include <QColor>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QNetworkCookie>
#include <QPoint>
#include <QRadioButton>
#include <QRect>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextCodec>
#include <QTemporaryDir>
#include <QUrl>
#include <QVector>

#include <memory>

#include <fcntl.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

namespace {

// Builds sample records, files and databases, mostly with the browser's own classes, and stores
// their bytes as named files below the corpus folder. main() sets that folder first and then runs
// the writers one after another; they hand their bytes to writeSeed(), which ends the process when
// a file cannot be written. Some writers read back seeds that earlier ones left on disk, so the
// order of the calls in main() matters. Several also replace the process-wide settings file or the
// default database connection, so a writer that needs either has to set up its own first.
QString s_corpus;

// The target is a folder below s_corpus and is made on demand. Opening with Truncate lets a second
// run replace a seed of the same name, but seeds whose names are no longer written stay where they
// are. A short count from write() is treated like a failed open.
void writeSeed(const QString &target, const QString &name, const QByteArray &bytes)
{
    const QString folder = s_corpus + QLatin1Char('/') + target;
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("Cannot write %s", qPrintable(file.fileName()));
}

// Gives the bytes of one record as its stream operator writes them, with no length or version in
// front. Records can therefore be joined by adding the arrays, as writePasswordSeeds() does. The
// stream version is pinned so that the encoding of Qt's own types does not follow the Qt the tool
// is built with.
template<typename Record>
QByteArray streamed(const Record &record, QDataStream::Version version = QDataStream::Qt_5_12)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(version);
    stream << record;
    return bytes;
}

// The history bytes start with a zero, so their length has to be given: 4 bytes and the 7 letters
// of "history" make 11. Without it the array would end at the first byte and be empty.
Kv::WebTab::SavedTab tab(const QString &url, const QString &title)
{
    Kv::WebTab::SavedTab record;
    record.url = QUrl(url);
    record.title = title;
    // The engine's history form cannot be made without a page; any bytes
    // stand in for it, the reader takes them as they are.
    record.history = QByteArray("\x00\x00\x00\x03history", 11);
    return record;
}

// Makes a tab space at the given grid position with numbered pages. Parent and child links, pins
// and zoom levels keep their defaults; callers that want them change the result afterwards.
Kv::TabsSpaceSplitter::SavedTabsSpace tabsSpace(int x, int y, int tabs)
{
    Kv::TabsSpaceSplitter::SavedTabsSpace space;
    space.x = x;
    space.y = y;
    space.homeUrl = QStringLiteral("https://home.example.org/");
    for (int i = 0; i < tabs; ++i)
        space.tabs.append(tab(QStringLiteral("https://site%1.example.com/page?q=%1").arg(i),
            QStringLiteral("Page %1").arg(i)));
    // The last tab is the current one, counted from zero: four tabs give 3. A space without tabs
    // gets -1, since no index would be valid.
    space.currentTab = tabs > 0 ? tabs - 1 : -1;
    return space;
}

void writeSessionSeeds()
{
    // One space with what the plain ones lack: a pinned and zoomed tab, a small tab tree and a tab
    // with session data. It is used inside the grid window and again, whole and in parts, for the
    // single-record seeds below.
    Kv::TabsSpaceSplitter::SavedTabsSpace tree = tabsSpace(1, 0, 4);
    tree.tabs[0].isPinned = true;
    tree.tabs[0].zoomLevel = 3;
    // Parent and child links are indexes into the same space's tabs and are stated from both ends:
    // tabs 1 and 2 name tab 0 as parent, and tab 0 lists 1 and 2. A change to one end needs the
    // same change to the other.
    tree.tabs[1].parentTab = 0;
    tree.tabs[2].parentTab = 0;
    tree.tabs[0].childTabs = { 1, 2 };
    tree.tabs[3].sessionData.insert(QStringLiteral("group"), QStringLiteral("reading"));

    Kv::BrowserWindow::SavedWindow small;
    small.tabsSpaces.append(tabsSpace(0, 0, 1));
    Kv::BrowserWindow::SavedWindow grid;
    // Made-up bytes with zeros among them, so the lengths are spelled out: 6 bytes and "geometry"
    // make 14, and 6 bytes and "state" make 11. A wrong number would cut the text or read past the
    // literal.
    grid.windowGeometry = QByteArray("\x01\xd9\xd0\xcb\x00\x03geometry", 14);
    grid.windowState = QByteArray("\x00\x00\x00\xff\x00\x00state", 11);
    grid.tabsSpaces = { tabsSpace(0, 0, 2), tabsSpace(0, 1, 1), tree };
    Kv::BrowserWindow::SavedWindow empty;

    // As the browser writes session.dat: the file version, then the record.
    auto sessionFile = [](const QVector<Kv::BrowserWindow::SavedWindow> &windows) {
        // Wraps the windows in the record the browser restores from and lets that record make the
        // file, so the version in front comes from the browser's code and not from a number
        // repeated here.
        Kv::RestoreData data;
        data.windows = windows;
        return data.sessionFileBytes();
    };
    writeSeed(QStringLiteral("session"), QStringLiteral("one-tab"), sessionFile({ small }));
    writeSeed(QStringLiteral("session"), QStringLiteral("two-windows"), sessionFile({ grid, small }));
    writeSeed(QStringLiteral("session"), QStringLiteral("no-tab-spaces"), sessionFile({ empty }));

    const QString record = QStringLiteral("sessionrecord");
    // The byte in front tells which kind of record follows: 0 a window, 1 a tab space, 2 a single
    // tab. QByteArray(1, 2) is one byte of the value 2, not two bytes.
    writeSeed(record, QStringLiteral("window"), QByteArray(1, 0) + streamed(grid));
    writeSeed(record, QStringLiteral("tab-space"), QByteArray(1, 1) + streamed(tree));
    // Both tab seeds have the leading byte 2. This one brings the pin, the zoom level and the list
    // of children, the next one a filled session data map.
    writeSeed(record, QStringLiteral("tab-tree"), QByteArray(1, 2) + streamed(tree.tabs[0]));
    writeSeed(record, QStringLiteral("tab-data"), QByteArray(1, 2) + streamed(tree.tabs[3]));
}

void writeThemePackageSeeds()
{
    // The theme folder and the finished package lie side by side in a temporary folder, so the
    // package is not inside the folder being packed. Both are removed when the function returns.
    QTemporaryDir folder;
    const QString theme = folder.path() + QStringLiteral("/theme");
    QDir().mkpath(theme + QStringLiteral("/images"));
    // Writes one theme file. The QFile goes out of scope at the end of the call, which flushes it,
    // so the content is on disk before compile() reads the folder. A name with a subfolder works
    // only because images/ was made above.
    auto write = [&](const QString &name, const QByteArray &content) {
        QFile file(theme + QLatin1Char('/') + name);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("Cannot write the theme folder");
        file.write(content);
    };
    write(QStringLiteral("main.kss"), "QWidget { color: kcolor(text, normal); }\n");
    write(QStringLiteral("theme.info"), "Name=Seed\nAuthor=Kelvra\n");
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(Qt::darkCyan);
    picture.save(theme + QStringLiteral("/images/tab.png"));
    // A file without content gives the package an entry of length zero beside the text files and
    // the picture.
    write(QStringLiteral("images/empty.txt"), QByteArray());

    const QString package = folder.path() + QStringLiteral("/theme.kvt");
    ThemePackage packer;
    if (!packer.compile(theme, package))
        qFatal("Cannot pack the seed theme: %s", qPrintable(packer.errorText()));
    QFile file(package);
    // The package is read back from disk, so the seed has the exact bytes compile() left there.
    file.open(QIODevice::ReadOnly);
    writeSeed(QStringLiteral("themepackage"), QStringLiteral("small-theme"), file.readAll());
}

void writeFilterListSeeds()
{
    // As the custom list writes its file: the header, then one rule a line.
    QByteArray list = "[Adblock Plus 2.0]\n";
    // Between them the rules use the main forms of the filter syntax: comments, blocking and @@
    // exception rules, options after $, domains excluded with ~, a regular expression between
    // slashes, and element hiding with ## and #@#. A new form the reader learns can be added as
    // one more string.
    for (const char *rule : {
             "! comment line",
             "||ads.example.com^",
             "||tracker.example.net^$third-party,image",
             "/banner/*.gif",
             "-ad-box.",
             "@@||ads.example.com^$script,domain=good.example|~bad.example",
             "@@||example.org^$document",
             "|https://start.example/path|",
             "/ad[0-9]+\\.js/$script",
             "swf|",
             "example.org,~sub.example.org##.ad-box",
             "##div[id^=\"banner\"]",
             "example.org#@#.ad-box",
             "$popup,domain=popup.example",
             "||cdn.example.net/ads^$match-case,~stylesheet",
         }) {
        list += rule;
        list += '\n';
    }
    writeSeed(QStringLiteral("filterlist"), QStringLiteral("rules"), list);
    // This list has no header line and ends its lines with \r\n, while the one above has a header
    // and plain \n. The first line is a bare address without any filter marks.
    writeSeed(QStringLiteral("filterlist"), QStringLiteral("crlf"),
        QByteArray("https://ads.example.com/x.gif\r\n||ads.example.com^\r\n##.ad\r\n"));
}

void writeStyleSheetSeeds(const QString &themesFolder)
{
    // The style sheets of two themes from the source tree, each stored under the name of its
    // folder. Renaming or removing one of these themes ends the run here.
    for (const char *theme : { "kelvra-default", "dornix-like-dark" }) {
        QFile file(themesFolder + QLatin1Char('/') + QLatin1String(theme) + QStringLiteral("/main.kss"));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("Cannot read %s", qPrintable(file.fileName()));
        writeSeed(QStringLiteral("stylesheet"), QLatin1String(theme), file.readAll());
    }
    // Written by hand to bring many k-functions and $ placeholders together in a few lines,
    // including kcolor() with three arguments, where the sheet in writeThemePackageSeeds() uses
    // two.
    writeSeed(QStringLiteral("stylesheet"), QStringLiteral("tokens"),
        "#tab { background: kbackground(); color: kcolor(accent, light, 128);\n"
        "  border-image: url(images/tab.png); kproperty-spacing: 2;\n"
        "  background: klineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgb($colormainlight), "
        "stop:1 rgb($colorseconddark)); }\n"
        "#icon[lightness=\"$ulightness\"] { image: url(\"icons/$ulightness/x.svg\"); }\n");
}

void writePasswordSeeds()
{
    // A login with nothing but host, user name and password; its id, form data and time stay at
    // their defaults. The two form entries start as copies, so they share its user name and
    // password.
    Kv::PasswordEntry http;
    http.host = QStringLiteral("https://auth.example.org");
    http.username = QStringLiteral("user");
    http.password = QStringLiteral("secret");
    Kv::PasswordEntry form = http;
    form.id = 42;
    form.host = QStringLiteral("https://login.example.com");
    form.data = "user=name&pass=word&remember=1";
    form.updated = 1700000000;
    Kv::PasswordEntry textId = form;
    // The same entry with text as its id instead of the number 42, so that the stream holds both
    // kinds of value in that field.
    textId.id = QStringLiteral("row-7");
    writeSeed(QStringLiteral("passwordentry"), QStringLiteral("http-login"), streamed(http));
    // Two records back to back, with nothing between them. A reader finds the start of the second
    // only by reading the first one correctly to its end.
    writeSeed(QStringLiteral("passwordentry"), QStringLiteral("form-logins"),
        streamed(form) + streamed(textId));

    // The encrypted store's rows: each value is one record.
    const QByteArray passphrase("fuzz passphrase");
    // The lengths are chosen around the 16-byte block of AES: 4 bytes stay below one block, 42
    // bytes reach into a third, and the last value is empty.
    const QByteArray values[] = { "user", "a longer password with more than one block", "" };
    int i = 0;
    for (const QByteArray &value : values) {
        // A new object for each value, so isOk() below speaks of this encryption and carries
        // nothing over from the one before.
        Kv::AesInterface aes;
        const QByteArray record = aes.encrypt(value, passphrase);
        if (!aes.isOk())
            qFatal("Cannot encrypt a seed record");
        writeSeed(QStringLiteral("loginrecord"), QStringLiteral("record-%1").arg(i++), record);
    }
}

// A self-signed certificate whose names hold the escaped byte sequences and
// angle brackets the formatter has to deal with.
QByteArray certificate()
{
    // The key is made anew on each call, so the certificate seed differs from run to run even when
    // no code has changed.
    EVP_PKEY *key = EVP_RSA_gen(1024);
    X509 *x509 = X509_new();
    // The version field counts from zero: 2 stands for an X.509 version 3 certificate.
    X509_set_version(x509, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x509), 7);
    // Both times are offsets in seconds from now, so the certificate is valid for one hour from
    // the moment it is made.
    X509_gmtime_adj(X509_getm_notBefore(x509), 0);
    X509_gmtime_adj(X509_getm_notAfter(x509), 3600);
    X509_set_pubkey(x509, key);
    // This is the certificate's own name object, not a copy: entries added to it go straight into
    // the certificate, and it is released with x509 and must not be freed by itself.
    X509_NAME *name = X509_get_subject_name(x509);
    // The literal is split after its byte escapes because \x takes every hex digit that follows:
    // unsplit, the "c" of "cole" and the "b" of "bold" would be read as part of the escapes before
    // them. MBSTRING_UTF8 says how the bytes are to be understood.
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
        reinterpret_cast<const unsigned char *>("\xc3\x89" "cole <b>\xc2\xab" "bold\xc2\xbb" "</b>"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(
        name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("Seed & Co"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(
        name, "OU", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("Unit"), -1, -1, 0);
    // The issuer is set to the subject's name, which is what makes the certificate self-signed in
    // form. The call copies the name, so it has to come after the last entry was added.
    X509_set_issuer_name(x509, name);
    // The signature covers the fields set above, so signing comes last; a later change to any of
    // them would make it invalid.
    X509_sign(x509, key, EVP_sha256());
    // With a null pointer passed in, i2d_X509() allocates the buffer itself and returns its
    // length. QByteArray copies the bytes, so the buffer can be freed before the return.
    unsigned char *der = nullptr;
    const int size = i2d_X509(x509, &der);
    const QByteArray bytes(reinterpret_cast<const char *>(der), size);
    OPENSSL_free(der);
    X509_free(x509);
    EVP_PKEY_free(key);
    return bytes;
}

void writeCertificateSeeds()
{
    writeSeed(QStringLiteral("certificate"), QStringLiteral("self-signed.der"), certificate());
    // The doubled backslashes put the escapes into the seed as text: \xC3 is four characters here,
    // not one byte. This is the escaped form of a name, next to characters that have a meaning in
    // HTML.
    writeSeed(QStringLiteral("certificate"), QStringLiteral("escaped-name"),
        "\\xC3\\x89cole Fran\\xC3\\xA7aise <i>x</i> & \"q\" \\xE2\\x80\\x94");
}

void writeUpdateInfoSeeds()
{
    // The first line is above the 1.17.14 that the target passes as a running version, and in the
    // next seed it is equal to it. If the target's version changes, these lists have to move with
    // it. The word after the comma is present on some lines and missing on others.
    writeSeed(QStringLiteral("updateinfo"), QStringLiteral("newer"),
        "1.18.2,full\n1.18.0,theme\n1.17.14\n1.17.0,full\n");
    writeSeed(QStringLiteral("updateinfo"), QStringLiteral("current"), "1.17.14\r\n1.16.3,full\r\n");
}

void writeDownloadSeeds()
{
    // As the download list saves its rows.
    QTemporaryDir folder;
    const QString path = folder.path() + QStringLiteral("/settings.ini");
    {
        // The inner block ends the QSettings object, whose destructor writes the file. Read before
        // that, the file could still be empty or missing.
        QSettings settings(path, QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("Download-Settings"));
        settings.setValue(QStringLiteral("removeDownloadsPolicy"), QStringLiteral("Never"));
        settings.setValue(QStringLiteral("size"), QSize(640, 400));
        // Three awkward addresses: one with an escaped space, one with an IPv6 host and a port,
        // and one with a scheme other than HTTP.
        const QStringList urls = { QStringLiteral("https://files.example.org/a%20file.zip"),
            QStringLiteral("http://[::1]:8080/report.pdf"), QStringLiteral("ftp://old.example/x") };
        // Each row becomes three keys with its index in the name: row 1 is saved as
        // download_1_url, download_1_location and download_1_done.
        for (int i = 0; i < urls.size(); ++i) {
            const QString prefix = QStringLiteral("download_%1_").arg(i);
            settings.setValue(prefix + QLatin1String("url"), QUrl(urls.at(i)));
            settings.setValue(prefix + QLatin1String("location"),
                QStringLiteral("/home/user/Downloads/file %1").arg(i));
            // The middle row is the unfinished one: rows 0 and 2 are saved as done, row 1 is not.
            settings.setValue(prefix + QLatin1String("done"), i != 1);
        }
        settings.endGroup();
    }
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    // Kept because the same bytes serve three targets: the download list here, and the two
    // settings targets further down.
    const QByteArray rows = file.readAll();
    writeSeed(QStringLiteral("downloads"), QStringLiteral("rows"), rows);

    // settings.ini as the browser writes it through its settings wrapper:
    // plain values, lists, sizes and addresses, in groups.
    const QString settingsPath = folder.path() + QStringLiteral("/profile-settings.ini");
    {
        // Here the group is written as part of the key: the text before the slash becomes the
        // section, so "Settings/afterLaunch" ends up as afterLaunch under [Settings]. The inner
        // block again makes sure the file is written before it is read.
        QSettings settings(settingsPath, QSettings::IniFormat);
        settings.setValue(QStringLiteral("Web-Settings/homePage"), QUrl(QStringLiteral("https://start.example/")));
        settings.setValue(QStringLiteral("Web-Settings/defaultZoomLevel"), 6);
        settings.setValue(QStringLiteral("Settings/afterLaunch"), 3);
        settings.setValue(QStringLiteral("Settings/userStyleSheet"), QStringLiteral("/home/user/a b.css"));
        settings.setValue(QStringLiteral("Browser-View-Settings/WindowMaximised"), true);
        // The second rule has a comma in it, and the comma also separates list items in the file.
        // The writer has to quote it, or it would come back as two rules.
        settings.setValue(QStringLiteral("AdBlock/disabledRules"),
            QStringList({ QStringLiteral("||ads.example^"), QStringLiteral("##.x, .y") }));
        settings.setValue(QStringLiteral("Download-Settings/size"), QSize(640, 400));
        settings.setValue(QStringLiteral("Language/acceptLanguage"), QByteArray("de,en;q=0.7"));
        // The space in the group name cannot stand as it is in the file; QSettings writes it as
        // %20 in the section header.
        settings.setValue(QStringLiteral("Tabs space/ratio"), 0.35);
        // A colour has no plain text form in QSettings and is saved as a serialised variant. The
        // second colour adds an alpha value of 200, and the map further down has a colour nested
        // inside it.
        settings.setValue(QStringLiteral("Themes/mainColor"), QColor(60, 60, 60));
        settings.setValue(QStringLiteral("Themes/accentColor"), QColor(29, 94, 173, 200));
        settings.setValue(QStringLiteral("AdBlock/lastUpdate"),
            QDateTime(QDate(2026, 12, 14), QTime(19, 40), Qt::UTC));
        settings.setValue(QStringLiteral("Web-Settings/position"), QPoint(3, -4));
        settings.setValue(QStringLiteral("Web-Settings/area"), QRect(1, 2, 3, 4));
        settings.setValue(QStringLiteral("Web-Settings/map"),
            QVariantMap { { QStringLiteral("c"), QColor(Qt::red) }, { QStringLiteral("n"), 2 } });
    }
    QFile settingsFile(settingsPath);
    settingsFile.open(QIODevice::ReadOnly);
    const QByteArray profile = settingsFile.readAll();
    // writePreferencePagesSeeds() later copies this seed from the corpus folder as its starting
    // file, so its target and name must stay in step with the path used there.
    writeSeed(QStringLiteral("settings"), QStringLiteral("profile"), profile);
    writeSeed(QStringLiteral("settings"), QStringLiteral("with-downloads"), rows);
    writeSeed(QStringLiteral("settingsdiff"), QStringLiteral("profile"), profile);
    writeSeed(QStringLiteral("settingsdiff"), QStringLiteral("with-downloads"), rows);
    // The same file saved by an editor that puts a UTF-8 byte-order mark in
    // front, and after a line the check leaves out.
    const QByteArray mark = "\xef\xbb\xbf";
    // With the three bytes of the mark in front, the first line no longer begins with the bracket
    // of its section header.
    writeSeed(QStringLiteral("settingsdiff"), QStringLiteral("edited-with-mark"), mark + profile);
    writeSeed(QStringLiteral("settingsdiff"), QStringLiteral("mark-after-a-damaged-line"),
        "not a key\n" + mark + "userStyleSheet=/home/user/caf\xc3\xa9\n" + profile);
}

} // namespace

// Ends the run when the file cannot be opened, so callers use the result without a check. An empty
// file gives an empty array.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("Cannot read %s", qPrintable(path));
    return file.readAll();
}

// The store's shape: a root with the three fixed folders, a few links, a
// nested folder and a separator.
std::unique_ptr<Kv::BookmarkItem> bookmarkTree()
{
    // The parent passed to an item's constructor is what puts it into the tree, so most items need
    // no further handling here. The caller owns the root, and pointers into the tree are good only
    // while it lives.
    auto root = std::make_unique<Kv::BookmarkItem>(Kv::BookmarkItem::Root);
    QList<Kv::BookmarkItem *> folders;
    // The order counts: writeBookmarkSeeds() takes the root's children 0, 1 and 2 and passes them
    // on as toolbar, menu and unsorted folder.
    for (const char *title : { "Bookmarks Toolbar", "Bookmarks Menu", "Unsorted Bookmarks" }) {
        auto *folder = new Kv::BookmarkItem(Kv::BookmarkItem::Folder, root.get());
        folder->setTitle(QString::fromLatin1(title));
        folder->setExpanded(true);
        folders.append(folder);
    }
    // Links differ only in title and address. The shared description has angle brackets and an
    // ampersand, which an HTML exporter has to escape to keep its markup whole.
    auto link = [](Kv::BookmarkItem *parent, const QString &title, const QString &url) {
        auto *item = new Kv::BookmarkItem(Kv::BookmarkItem::Url, parent);
        item->setTitle(title);
        item->setUrl(QUrl(url));
        item->setKeyword(QStringLiteral("kw"));
        item->setDescription(QStringLiteral("about <this> & that"));
        item->setVisitCount(3);
    };
    link(folders[0], QStringLiteral("Debian"), QStringLiteral("https://www.debian.org/"));
    auto *nested = new Kv::BookmarkItem(Kv::BookmarkItem::Folder, folders[1]);
    // Title and address below this folder leave ASCII, and the last link has markup in its title
    // and quotes in its address, so the writers meet both text encoding and escaping.
    nested->setTitle(QStringLiteral("Straße & Café"));
    link(nested, QStringLiteral("日本"), QStringLiteral("https://example.jp/日本?a=1&b=2"));
    new Kv::BookmarkItem(Kv::BookmarkItem::Separator, nested);
    link(folders[2], QStringLiteral("<b>markup</b>"), QStringLiteral("https://example.org/\"q\""));
    return root;
}

void writeBookmarkSeeds(const QString &top)
{
    // `folders` refers to plain pointers into this tree, so root has to stay alive until the last
    // use below.
    const auto root = bookmarkTree();
    const QList<Kv::BookmarkItem *> &folders = root->children();
    writeSeed(QStringLiteral("bookmarks"), QStringLiteral("tree"),
        Kv::BookmarksJson::write(folders[0], folders[1], folders[2]));
    // The bookmarks file from the program's resources, as a second seed beside the one made from
    // the tree.
    writeSeed(QStringLiteral("bookmarks"), QStringLiteral("default"),
        readFile(top + QStringLiteral("/core/resources/data/bookmarks.json")));

    // The first byte chooses the importer: 0 Chrome, 1 HTML, 2 XBEL.
    const QString data = top + QStringLiteral("/tests/data/bookmarks/");
    const QString target = QStringLiteral("bookmarkimport");
    writeSeed(target, QStringLiteral("chrome"), QByteArray(1, 0) + readFile(data + "Bookmarks"));
    writeSeed(target, QStringLiteral("html-other-browser"),
        QByteArray(1, 1) + readFile(data + "netscape.html"));
    // The exporter gets the whole tree from its root, while the JSON writer above takes the three
    // folders one by one.
    writeSeed(target, QStringLiteral("html-export"),
        QByteArray(1, 1) + Kv::HtmlExporter::toHtml(root.get()));
    writeSeed(target, QStringLiteral("xbel"), QByteArray(1, 2) + readFile(data + "bookmarks.xbel"));

    // Some browsers leave "&" in titles unescaped: a link text of a long run
    // of "&" with no ";" after them, in an exported file.
    Kv::BookmarkItem one(Kv::BookmarkItem::Root);
    auto *link = new Kv::BookmarkItem(Kv::BookmarkItem::Url, &one);
    link->setTitle(QStringLiteral("x"));
    link->setUrl(QUrl(QStringLiteral("https://example.org/")));
    // The ampersands go in after the export, so they reach the file exactly as they are. The title
    // "x" serves as the mark to find: replace() looks for ">x</A>" and changes nothing if the
    // exporter closes its links in another way, in which case the seed would keep the plain title.
    QByteArray ampersands = Kv::HtmlExporter::toHtml(&one);
    ampersands.replace(">x</A>", ">" + QByteArray(20000, '&') + "</A>");
    writeSeed(target, QStringLiteral("html-ampersands"), QByteArray(1, 1) + ampersands);
}

void writeFloatingButtonSeeds()
{
    const Kv::FloatingButtonState defaults = Kv::FloatingButtonState::defaults();
    writeSeed(QStringLiteral("fbutton"), QStringLiteral("defaults"), defaults.toByteArray());
}

void writeMaquetteGridSeeds()
{
    // The window gets three spaces at (0, 0), (0, 1) and (1, 0) with 2, 1 and 2 tabs. This last
    // one has a pinned tab and a tab with its own zoom level.
    Kv::TabsSpaceSplitter::SavedTabsSpace pinned = tabsSpace(1, 0, 2);
    pinned.tabs[0].isPinned = true;
    pinned.tabs[1].zoomLevel = 12;
    Kv::BrowserWindow::SavedWindow window;
    window.tabsSpaces = { tabsSpace(0, 0, 2), tabsSpace(0, 1, 1), pinned };
    Kv::RestoreData data;
    data.windows = { window };
    writeSeed(QStringLiteral("maquettegrid"), QStringLiteral("three-spaces"),
        Kv::MaquetteGridItem::writeRecord(data));
}

static void writeHistoryModelSeeds()
{
    // Rows as the history store writes them (an address as text, the visit
    // time in milliseconds, a count), then rows a damaged or hand-edited
    // table holds: no title, a date as text, before the epoch, far ahead.
    const auto rows = [](const QVector<QVariantList> &list) {
        // The same layout as KvFuzz::tableRows() writes: a row count, then the values as variants.
        // Because a variant is stored with its type, text in the date column stays text when it is
        // read. The four values are title, address, visit time and count.
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(QDataStream::Qt_5_12);
        stream << qint32(list.size());
        for (const QVariantList &row : list)
            stream << row.value(0) << row.value(1) << row.value(2) << row.value(3);
        return bytes;
    };
    // A fixed time instead of the clock keeps these seeds the same from run to run. The other
    // times are offsets from it in milliseconds: 86400000 is one day.
    const qint64 now = 1765740000000;
    writeSeed(QStringLiteral("historymodel"), QStringLiteral("visits"),
        rows({ { QStringLiteral("Start"), QUrl(QStringLiteral("https://start.example/")).toString(),
                   now - 1000, 1 },
            { QStringLiteral("Yesterday"), QStringLiteral("http://a.example/x?y=1"),
                now - 86400000, 3 },
            { QStringLiteral("Last year"), QStringLiteral("https://b.example/"),
                now - 400LL * 86400000, 12 } }));
    // The last row has a wrong type in three places: bytes that are not UTF-8 as title, a number
    // as address and text as count. Its time lies 100 days ahead.
    writeSeed(QStringLiteral("historymodel"), QStringLiteral("damaged-rows"),
        rows({ { QVariant(), QStringLiteral("https://c.example/"), QStringLiteral("yesterday"), 1 },
            { QStringLiteral("Before the epoch"), QStringLiteral("https://d.example/"), -5, -1 },
            { QByteArray("\xff\xfe"), 7, now + 100LL * 86400000, QStringLiteral("many") } }));
}

// The logins both password stores write their seeds with: one from a form
// (with its form data) and one from an HTTP log-in.
static void addSampleLogins(Kv::PasswordBackend &store)
{
    // The password holds characters that also separate fields, and the form data repeats it
    // percent-encoded: the umlaut becomes %C3%A4, the semicolon %3B, the space a plus and the
    // equals sign %3D. Change both together, or the form data no longer matches the password.
    Kv::PasswordEntry form;
    form.host = QStringLiteral("login.example");
    form.username = QStringLiteral("ann");
    form.password = QStringLiteral("p\u00e4ss; w=rd");
    form.data = QByteArray("user=ann&pass=p%C3%A4ss%3B+w%3Drd&remember=on");
    store.addEntry(form);
    // No form data is set here, which is how this login differs from the form one; its host also
    // carries a port.
    Kv::PasswordEntry http;
    http.host = QStringLiteral("intranet.example:8080");
    http.username = QStringLiteral("bob");
    http.password = QStringLiteral("secret");
    store.addEntry(http);
}

static void writePasswordStoreSeeds()
{
    // Logins stored by the plain password store itself, read back as rows.
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    // An in-memory database belongs to its connection and starts empty, so nothing is left on disk
    // and the table has to be made here before the store adds its rows.
    database.setDatabaseName(QStringLiteral(":memory:"));
    database.open();
    QSqlQuery(database).exec(
        QStringLiteral("CREATE TABLE autofill (data TEXT, id INTEGER PRIMARY KEY, password TEXT, "
                       "server TEXT, username TEXT, last_used NUMERIC)"));
    // The browser's database holder gets the connection before the store is made, in the same
    // order as setUpTable() prepares it for the targets.
    Kv::SqlDatabase::instance()->setDatabase(database);
    {
        Kv::DatabasePasswordBackend store;
        addSampleLogins(store);
    }
    QSqlQuery rows(database);
    // fillTable() assigns values by position, so the order of these columns has to match the
    // column list the target passes. The id is left out of the seed.
    rows.exec(QStringLiteral("SELECT server, username, password, data, last_used FROM autofill"));
    writeSeed(QStringLiteral("passwordstore"), QStringLiteral("logins"), KvFuzz::tableRows(rows));
}

// Opens the writer of downloaded lists to the seeds.
class SeedSubscription : public Kv::ADB::Subscription
{
public:
    using Kv::ADB::Subscription::saveDownloadedData;
    using Kv::ADB::Subscription::Subscription;
};

static void writeEncryptedPasswordStoreSeeds()
{
    // Logins stored by the encrypted password store itself under a master
    // password, with its check row, read back as rows.
    QByteArray bytes;
    {
        // The store works on the default connection.
        QSqlDatabase defaultConnection = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        // Adding a connection without a name replaces the one writePasswordStoreSeeds() made. The
        // new in-memory database begins without any table, and none is created here, unlike for
        // the plain store.
        defaultConnection.setDatabaseName(QStringLiteral(":memory:"));
        defaultConnection.open();
        Kv::SqlDatabase::instance()->setDatabase(defaultConnection);
        Kv::DatabaseEncryptedPasswordBackend store;
        // The master password is set before the logins are added, so that they are stored under
        // it. It is passed as the SHA-256 digest of the text, not as the text itself.
        store.tryToChangeMasterPassword(QCryptographicHash::hash("fuzz", QCryptographicHash::Sha256));
        addSampleLogins(store);

        QSqlQuery rows(defaultConnection);
        rows.exec(QStringLiteral("SELECT server, username_encrypted, password_encrypted, "
                                 "data_encrypted, last_used FROM autofill_encrypted"));
        // The rows are copied into `bytes` inside the block, while the store, the query and the
        // connection they come from still exist.
        bytes = KvFuzz::tableRows(rows);
    }
    writeSeed(QStringLiteral("encryptedpasswordstore"), QStringLiteral("logins"), bytes);
}

static void writeCustomListSeeds()
{
    // The custom list as it writes itself after the user added rules.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("customlist.txt"));
    {
        // The list is pointed at a file that does not exist yet, loaded, and then filled rule by
        // rule. The block ends its life before the file is read, so whatever it writes up to and
        // including its destruction is in the seed.
        Kv::ADB::CustomList list;
        list.setFilePath(path);
        list.loadSubscription({});
        for (const char *filter : { "||ads.example.com^", "@@||good.example^$document",
                 "/banner/*.gif$image,third-party", "|https://start.example/path|" })
            list.addRule(new Kv::ADB::Rule(QString::fromLatin1(filter), &list));
    }
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    writeSeed(QStringLiteral("customlist"), QStringLiteral("rules"), file.readAll());
}

static void writeCookieSeeds()
{
    // Set-Cookie lines as sites send them, written by Qt's cookie writer.
    QByteArray lines;
    // The first cookie has no expiry date, the second has one, and the third has neither domain
    // nor path, so the lines carry different sets of attributes.
    QNetworkCookie session("sid", "a1b2c3");
    session.setDomain(QStringLiteral(".example.com"));
    session.setPath(QStringLiteral("/"));
    session.setHttpOnly(true);
    session.setSecure(true);
    // The value has a semicolon and quotes in it. A semicolon separates attributes in a Set-Cookie
    // line, so this value puts the separator where a value is expected.
    QNetworkCookie lasting("prefs", "lang=de; theme=\"dark\"");
    lasting.setDomain(QStringLiteral("www.example.org"));
    lasting.setPath(QStringLiteral("/account"));
    lasting.setExpirationDate(QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5), Qt::UTC));
    QNetworkCookie hostOnly("tracker", QByteArray(40, 'x'));
    // The full form writes the attributes as well as name and value. Cookies are ended by a line
    // feed, so the seed is one cookie a line.
    for (const QNetworkCookie &cookie : { session, lasting, hostOnly })
        lines += cookie.toRawForm(QNetworkCookie::Full) + '\n';
    writeSeed(QStringLiteral("cookiemanager"), QStringLiteral("set-cookie-lines"), lines);
}

static void writeSubscriptionSeeds()
{
    // Lists as a subscription writes them after a download: its header lines,
    // then the list as it came.
    QTemporaryDir folder;
    // Both calls share one list.txt, and each result is read back before the next call writes over
    // it. SeedSubscription is needed because saveDownloadedData() cannot be called from outside on
    // the base class.
    const auto written = [&folder](const QString &title, const QUrl &url, const QByteArray &body) {
        const QString path = folder.filePath(QStringLiteral("list.txt"));
        SeedSubscription subscription(title);
        subscription.setUrl(url);
        subscription.setFilePath(path);
        subscription.saveDownloadedData(body);
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    };
    writeSeed(QStringLiteral("subscription"), QStringLiteral("list"),
        written(QStringLiteral("Example List"), QUrl(QStringLiteral("https://lists.example/ads.txt")),
            "[Adblock Plus 2.0]\n! Title: Example\n||ads.example.com^\n##.ad-box\n"
            "@@||good.example^$document\n"));
    // Covers what the first list does not: a title beyond ASCII, an address with an IPv6 host and
    // port, \r\n line ends and UTF-8 bytes inside a rule.
    writeSeed(QStringLiteral("subscription"), QStringLiteral("crlf-and-unicode"),
        written(QStringLiteral("Liste \u00e9t\u00e9"), QUrl(QStringLiteral("http://[::1]:8080/l.txt")),
            "[Adblock Plus 1.1]\r\n||t\xc3\xa9st.example^\r\n"));
}

static void writeListHeaderSeeds()
{
    // List files as the ad blocker writes them: a list the user added from a
    // link (header and format line only), and lists after their download.
    const QString target = QStringLiteral("listheader");
    // The format line has no line feed after it, so this seed ends in the middle of a line, right
    // behind the header.
    writeSeed(target, QStringLiteral("added"),
        Kv::ADB::ListHeader::lines(QStringLiteral("Example List"), QStringLiteral("https://lists.example/ads.txt"))
            + "[Adblock Plus 2.0]");
    // These are the seeds writeSubscriptionSeeds() wrote, read from the corpus folder. It has to
    // run first, and the names here must be the ones used there.
    for (const QString &name : { QStringLiteral("list"), QStringLiteral("crlf-and-unicode") }) {
        QFile file(s_corpus + QStringLiteral("/subscription/") + name);
        file.open(QIODevice::ReadOnly);
        writeSeed(target, name, file.readAll());
    }
}

static void writeCookiePolicySeeds()
{
    // The cookie settings as the cookie manager saves them when it closes,
    // then a site, the cookie's server and the cookies as the store holds them.
    QTemporaryDir folder;
    // Counts the calls, so that each works on a new file, settings-1.ini and then settings-2.ini,
    // and no value from the first can turn up in the second.
    int files = 0;
    const auto saved = [&](bool allowCookies, const QStringList &white, const QStringList &black) {
        const QString path = folder.filePath(QStringLiteral("settings-%1.ini").arg(++files));
        Kv::Settings::createSettings(path);
        {
            Kv::Settings settings;
            settings.setValue(QStringLiteral("Cookie-Settings/allowCookies"), allowCookies);
            settings.setValue(QStringLiteral("Cookie-Settings/filterThirdPartyCookies"), true);
            // The opposite of allowCookies, so the two seeds differ in both switches: the first
            // allows cookies without the tracking filter, the second blocks them with it.
            settings.setValue(QStringLiteral("Cookie-Settings/filterTrackingCookies"), !allowCookies);
            settings.setValue(QStringLiteral("Cookie-Settings/whiteList"), white);
        }
        auto *manager = new Kv::CookieManager;
        // Blocked servers go in through the manager itself, while the white list was set as a
        // plain value above.
        for (const QString &server : black)
            manager->addBlackList(server);
        manager->close();
        // No event loop runs in this tool, so a deletion put off with deleteLater() would not
        // happen by itself. Sending those events here completes it before the settings are synced
        // and read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Brings the values to disk; the file is read directly below, past the settings object.
        Kv::Settings::syncSettings();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    };

    QNetworkCookie session("SID", "31d4d96e407aad42");
    session.setDomain(QStringLiteral(".example.com"));
    session.setPath(QStringLiteral("/"));
    session.setSecure(true);
    session.setHttpOnly(true);
    QNetworkCookie tracker("__utma", "1.2.3");
    tracker.setDomain(QStringLiteral("tracker.example"));
    tracker.setExpirationDate(QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC));
    // A zero byte parts the settings text from what follows: a line with the site, a line with the
    // cookie's server, then one cookie a line. The byte is made with QByteArray(1, '\0') because a
    // literal starting with a zero would count as empty.
    const QByteArray cookies = QByteArray(1, '\0') + "https://www.example.com/page\n"
        + "https://tracker.example/pixel\n" + session.toRawForm() + '\n' + tracker.toRawForm() + '\n';

    const QString target = QStringLiteral("cookiepolicy");
    // The names test how servers are compared: one has a capital letter, one a leading dot, and
    // the allowed list of the next seed has one beyond ASCII.
    writeSeed(target, QStringLiteral("blocked-servers"),
        saved(true, {}, { QStringLiteral("Tracker.example"), QStringLiteral(".ads.example") }) + cookies);
    writeSeed(target, QStringLiteral("allowed-servers"),
        saved(false, { QStringLiteral("example.com"), QStringLiteral(".\u00e9t\u00e9.example") }, {}) + cookies);
}

static void writePreferencePagesSeeds()
{
    // settings.ini as the preference pages write it: each page saves what it
    // shows, over a file the browser wrote before.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("settings.ini"));
    // Starts from the seed writeDownloadSeeds() stored, so that writer has to run before this one.
    QFile::copy(s_corpus + QStringLiteral("/settings/profile"), path);
    // A copy takes over the permissions of its source. From a read-only corpus file it would be
    // read-only too, and the pages could not save into it.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    Kv::Settings::createSettings(path);
    {
        // The five pages are all built before the first one saves, so none is built from settings
        // another page has just written. Where two pages set the same key, the later save() wins.
        Kv::AppearancePage appearance;
        Kv::WebConfigPage web;
        Kv::ProxyConfigPage proxy;
        Kv::PrivacyPage privacy;
        Kv::DownloadPage downloads;
        appearance.save();
        web.save();
        proxy.save();
        privacy.save();
        downloads.save();
    }
    Kv::Settings::syncSettings();
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray saved = file.readAll();
    writeSeed(QStringLiteral("preferencepages"), QStringLiteral("pages-saved"), saved);
    writeSeed(QStringLiteral("settingsdiff"), QStringLiteral("pages-saved"), saved);
    // Moves the process-wide settings to another file now that settings.ini has been read. Writers
    // that need settings afterwards choose their own file in the same way.
    Kv::Settings::createSettings(folder.filePath(QStringLiteral("unused.ini")));
}

// settings.ini as the Proxy page saves it: a manual HTTP or SOCKS5 proxy,
// or the system's configuration after one.
static QByteArray proxyPageFile(const QString &choice, int type)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("settings.ini"));
    Kv::Settings::createSettings(path);
    // Two values outside the proxy section, so that the file has other content around it which
    // damage to the proxy lines should be told apart from.
    Kv::Settings().setValue(QStringLiteral("installed"), true);
    Kv::Settings().setValue(
        QStringLiteral("Web-Settings/homePage"), QStringLiteral("https://start.example/"));
    {
        Kv::ProxyConfigPage page;
        // The button is found by its visible text, so `choice` must be the label exactly as the
        // page shows it. If none matches, the page keeps the choice it started with.
        for (QRadioButton *button : page.findChildren<QRadioButton *>()) {
            if (button->text() == choice)
                button->setChecked(true);
        }
        // The index picks the proxy type: the callers pass 0 for HTTP and 1 for SOCKS5.
        page.findChild<QComboBox *>()->setCurrentIndex(type);
        const QList<QLineEdit *> fields = page.findChildren<QLineEdit *>();
        // The fields are addressed by their order on the page: host, port, user name, password.
        // Adding a line edit or moving one on the page shifts these numbers.
        fields.at(0)->setText(QStringLiteral("proxy.example"));
        fields.at(1)->setText(QStringLiteral("3128"));
        fields.at(2)->setText(QStringLiteral("me"));
        fields.at(3)->setText(QStringLiteral("a secret"));
        page.save();
    }
    Kv::Settings::syncSettings();
    // The settings leave this file before it is read back. Reading has to happen before the
    // return, because `folder` deletes it then.
    Kv::Settings::createSettings(folder.filePath(QStringLiteral("unused.ini")));
    return readFile(path);
}

// settings.ini with a proxy as the Proxy page saves it, the same file as an
// editor or a damaged disk may leave it (its type line, its header, a byte
// of either, its keys in the general section too, its type line or its
// section given twice, the whole file in UTF-16), and what the browser
// writes back for one whose proxy lines did not read.
static void writeProxySeeds()
{
    QTemporaryDir folder;
    const QString manual = QStringLiteral("Manual configuration");
    // The undamaged file the variants below are made from. Each changes a copy in one place, so a
    // difference in how it is read can be traced to that place.
    const QByteArray saved = proxyPageFile(manual, 0);
    writeSeed(QStringLiteral("settings"), QStringLiteral("proxy"), saved);
    writeSeed(QStringLiteral("settings"), QStringLiteral("proxy-socks5"), proxyPageFile(manual, 1));
    writeSeed(QStringLiteral("settings"), QStringLiteral("proxy-system"),
        proxyPageFile(QStringLiteral("System proxy configuration"), 0));

    // replace() leaves the text alone when it finds no match, so these variants depend on the page
    // saving the type as proxyType=3 in a section named Proxy-Settings. This one opens a quote
    // that is not closed on its line.
    QByteArray typeLine = saved;
    typeLine.replace("proxyType=3", "proxyType=\"3");
    QByteArray header = saved;
    header.replace("[Proxy-Settings]", "[Proxy-Settings");
    // In an INI file the backslash separates groups within a key, so this line in the general
    // section names the same setting as proxyType in its own section, but with the value 1 instead
    // of 3.
    const QByteArray bothForms = "[General]\nProxy-Settings\\proxyType=1\n" + saved;
    QByteArray headerByte = saved;
    headerByte.replace("[Proxy-Settings]", "[Proxy-Setings]");
    QByteArray typeByte = saved;
    typeByte.replace("proxyType=3", "roxyType=3");
    QByteArray typeTwice = saved;
    // The two lines disagree, 3 and then 2, so the result shows which one the reader takes. The
    // next variant does the same with a second section at the end of the file.
    typeTwice.replace("proxyType=3\n", "proxyType=3\nproxyType=2\n");
    const QByteArray sectionTwice = saved + "[Proxy-Settings]\nproxyType=2\n";
    const QByteArray wide
        = QTextCodec::codecForName("UTF-16")->fromUnicode(QString::fromLatin1(saved));
    // Each damaged file goes to both settings targets under the same name.
    for (const auto &seed : { qMakePair(QStringLiteral("proxy-type-line-damaged"), typeLine),
             qMakePair(QStringLiteral("proxy-header-damaged"), header),
             qMakePair(QStringLiteral("proxy-in-both-forms"), bothForms),
             qMakePair(QStringLiteral("proxy-header-byte-lost"), headerByte),
             qMakePair(QStringLiteral("proxy-type-key-byte-lost"), typeByte),
             qMakePair(QStringLiteral("proxy-type-line-twice"), typeTwice),
             qMakePair(QStringLiteral("proxy-section-twice"), sectionTwice),
             qMakePair(QStringLiteral("proxy-utf-16"), wide) }) {
        writeSeed(QStringLiteral("settings"), seed.first, seed.second);
        writeSeed(QStringLiteral("settingsdiff"), seed.first, seed.second);
    }

    const QString damaged = folder.filePath(QStringLiteral("damaged.ini"));
    QFile file(damaged);
    file.open(QIODevice::WriteOnly);
    file.write(typeLine);
    // Closing flushes the bytes, so openFile() below finds the whole damaged file on disk.
    file.close();
    Kv::Settings::openFile(damaged, folder.filePath(QStringLiteral("damaged-corrupt.ini")));
    // The settings are moved to another file before the result is read, so the seed is what
    // openFile() and this change have left in damaged.ini.
    Kv::Settings::createSettings(folder.filePath(QStringLiteral("unused.ini")));
    writeSeed(QStringLiteral("settings"), QStringLiteral("proxy-mended"), readFile(damaged));
}

// What starts with addresses and options write on their connection, in
// pieces of one byte, of a few and all at once.
static void writeInstanceMessageSeeds()
{
    // Four messages in a row, framed by the program's own function: an action, an address with a
    // space in it, an action with an address joined to it, and a single blank.
    const QByteArray frames = SingleApplicationPrivate::messageFrame("ACTION:NewTab")
        + SingleApplicationPrivate::messageFrame("URL:http://example.test/a b")
        + SingleApplicationPrivate::messageFrame("ACTION:OpenUrlInCurrentTabexample.test")
        + SingleApplicationPrivate::messageFrame(" ");
    // The byte in front chooses the size of the pieces: the lowest value for single bytes, the
    // highest for everything at once. It is a character and not a string, because the string "\0"
    // would add nothing.
    writeSeed(QStringLiteral("instancemessages"), QStringLiteral("single-bytes"), '\0' + frames);
    writeSeed(QStringLiteral("instancemessages"), QStringLiteral("small-pieces"), '\x06' + frames);
    writeSeed(QStringLiteral("instancemessages"), QStringLiteral("whole"), '\xff' + frames);
    // The last three bytes are missing, so the stream ends before its final message is complete.
    writeSeed(QStringLiteral("instancemessages"), QStringLiteral("cut-short"),
        '\x10' + frames.left(frames.size() - 3));
}

// profiles.ini as the first start copies it from the resources, and as
// the preferences write it when another start profile is chosen.
static void writeProfilesFileSeeds()
{
    // The path names a resource compiled into the program, not a file on disk, so the tool has to
    // be linked with the resources that contain it.
    QFile first(QStringLiteral(":/data/profiles.ini"));
    if (!first.open(QIODevice::ReadOnly))
        qFatal("Cannot read the profiles file of the first start");
    writeSeed(QStringLiteral("profilesfile"), QStringLiteral("first-start"), first.readAll());

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("profiles.ini"));
    {
        QSettings settings(path, QSettings::IniFormat);
        // The chosen profile name has a space and a dot in it, unlike a simple word.
        settings.setValue(QStringLiteral("Profiles/startProfile"), QStringLiteral("My work.1"));
    }
    QFile chosen(path);
    chosen.open(QIODevice::ReadOnly);
    writeSeed(QStringLiteral("profilesfile"), QStringLiteral("chosen"), chosen.readAll());
}

// File names as servers send them: a byte for the room (255 bytes here), a
// byte for the encoding (UTF-8), then the name.
void writeDownloadNameSeeds()
{
    const struct
    {
        const char *tag;
        QString name;
    } names[] = {
        { "plain", QStringLiteral("report.pdf") },
        { "parent-folders", QStringLiteral("../../x.txt") },
        { "backslashes", QStringLiteral("..\\..\\x.txt") },
        { "three-dots", QStringLiteral("...") },
        { "blanks-and-dots", QStringLiteral(" .. ") },
        { "line-break", QStringLiteral("a\nb.txt") },
        { "right-to-left-override", QString::fromUtf8("invoice\u202efdp.exe") },
        { "isolates-and-joiners", QString::fromUtf8("a\u2066b\u2069c\u200dd\ufeff.txt") },
        { "long-letters", QString(300, QLatin1Char('a')) + QStringLiteral(".txt") },
        { "long-two-byte-letters",
            QString::fromUtf8("\u00e9").repeated(200) + QStringLiteral("x.txt") },
        { "long-extension", QStringLiteral("a.") + QString(300, QLatin1Char('b')) },
        { "hidden", QStringLiteral(".gitignore") },
    };
    for (const auto &name : names) {
        QByteArray bytes;
        // Both bytes are appended as single characters, since a zero inside a string literal would
        // end it.
        bytes.append(char(241)).append(char(0)).append(name.name.toUtf8());
        writeSeed(QStringLiteral("downloadname"), QString::fromLatin1(name.tag), bytes);
    }
}

// The requests a start keeps in the profile for the next one, written the
// way it keeps them: one, several, and requests of any bytes.
static void writeKeptRequestSeeds()
{
    const struct
    {
        const char *tag;
        // "several" gives the same address twice with another request between, and that one has a
        // line feed inside, so neither repeats nor line ends can be used to tell requests apart.
        QByteArrayList requests;
    } files[] = {
        { "one-address", { QByteArrayLiteral("https://example.org/a.html") } },
        { "several",
            { QByteArrayLiteral("https://example.org/a.html"),
                QByteArrayLiteral("--new-tab\nfile:///home/me/b.html"),
                QByteArrayLiteral("https://example.org/a.html") } },
        { "any-bytes", { QByteArray("\0\n\r\xff line\n", 9), QByteArray(300, 'x') } },
    };
    QTemporaryDir folder;
    for (const auto &file : files) {
        const QString path = folder.filePath(QString::fromLatin1(file.tag));
        // Each set gets a file of its own, named after its tag, in a folder that was empty at the
        // start.
        Kv::KeptRequests kept(path);
        for (const QByteArray &request : file.requests) {
            if (!kept.add(request))
                qFatal("Cannot keep a request in %s", qPrintable(path));
        }
        // The file is read while `kept` still exists, so the seed is what add() has put on disk by
        // the time it returns.
        QFile written(path);
        if (!written.open(QIODevice::ReadOnly))
            qFatal("Cannot read %s", qPrintable(path));
        writeSeed(QStringLiteral("keptrequests"), QString::fromLatin1(file.tag), written.readAll());
    }
}

// The records of where the running instance serves, written the way the
// serving instance writes them: in the temporary folder, in a runtime
// folder, and at a long path.
static void writeInstanceRecordSeeds()
{
    // The folder name ends in the effective user id: for user 1000 the first record is
    // /tmp/kelvra-1000. These seeds therefore differ between users, while the 1000 in the runtime
    // folder below is fixed text.
    const QByteArray own = "/kelvra-" + QByteArray::number(quint64(::geteuid()));
    const struct
    {
        const char *tag;
        QByteArray folder;
    } records[] = {
        { "temporary-folder", "/tmp" + own },
        { "runtime-folder", "/run/user/1000" + own },
        { "long-path", "/home/me/" + QByteArray(200, 'd') + "/tmp" + own },
    };
    QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(folder.path());
    // O_PATH gives a descriptor that only marks the folder's place and cannot be read from; it
    // serves as the starting point for opening names inside it. O_DIRECTORY refuses anything that
    // is not a folder.
    const int meeting = ::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (const auto &record : records) {
        // The tag becomes the record's file name inside the folder behind `meeting`, which is why
        // the same file is found again through folder.filePath() below.
        if (!InstanceFolder::writeRecord(meeting, record.tag, record.folder))
            qFatal("Cannot write the record %s", record.tag);
        QFile written(folder.filePath(QString::fromLatin1(record.tag)));
        if (!written.open(QIODevice::ReadOnly))
            qFatal("Cannot read %s", qPrintable(written.fileName()));
        writeSeed(
            QStringLiteral("instancerecord"), QString::fromLatin1(record.tag), written.readAll());
    }
    ::close(meeting);
}

int main(int argc, char **argv)
{
    // Set before the application object is made, because the platform is chosen then. It lets the
    // tool run without a display although it builds widgets.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Checked after the application object is made, since that takes the options Qt knows out of
    // argc and argv. What remains has to be the program name and the two folders.
    if (argc != 3) {
        fprintf(stderr, "usage: fuzz_seeds <corpus folder> <core/resources/themes folder>\n");
        return 2;
    }
    // Has to come before the first writer, since writeSeed() builds its paths from it.
    s_corpus = QString::fromLocal8Bit(argv[1]);
    writeSessionSeeds();
    writeThemePackageSeeds();
    writeFilterListSeeds();
    writeStyleSheetSeeds(QString::fromLocal8Bit(argv[2]));
    writePasswordSeeds();
    writeCertificateSeeds();
    writeUpdateInfoSeeds();
    // Leaves the settings/profile seed that writePreferencePagesSeeds() starts from, so it has to
    // stay ahead of that call.
    writeDownloadSeeds();
    writeDownloadNameSeeds();
    // The themes folder is <top>/core/resources/themes.
    const QString top = QDir::cleanPath(QString::fromLocal8Bit(argv[2]) + QStringLiteral("/../../.."));
    // Three steps up from the themes folder lead to the top: /src/core/resources/themes becomes
    // /src. The resources and the test data are looked up from there.
    writeBookmarkSeeds(top);
    writeFloatingButtonSeeds();
    writeMaquetteGridSeeds();
    writeHistoryModelSeeds();
    writePasswordStoreSeeds();
    // Has to stay ahead of writeListHeaderSeeds(), which reads the two lists written here.
    writeSubscriptionSeeds();
    writeCustomListSeeds();
    writeCookieSeeds();
    writeEncryptedPasswordStoreSeeds();
    writePreferencePagesSeeds();
    writeListHeaderSeeds();
    writeCookiePolicySeeds();
    writeInstanceMessageSeeds();
    writeKeptRequestSeeds();
    writeInstanceRecordSeeds();
    writeProfilesFileSeeds();
    writeProxySeeds();
    return 0;
}
