/*
 * Tests how site icons are kept and found again. saveIcon() holds an icon as pending, save() moves
 * pending icons into the icons table, and the static lookups answer from both. The tests drive the
 * store directly and check the table with their own SQL, or insert raw rows to control the exact
 * text a lookup has to match. They share one store and one database, so init() empties both before
 * each test. The last test loads a page from a loopback server, to cover the way from a tab to the
 * store.
 */
#include "app/settings.h"
#include "app/sqldatabase.h"
#include "history/history.h"
#include "utils/iconprovider.h"

#include "web/webtab.h"
#include "window/tabwidget.h"

#include "../web/webtestapp.h"
#include "httpserver.h"
#include "testimages.h"

#include <QBuffer>
#include <QMutex>
#include <QPainter>
#include <QSqlQuery>
#include <QThreadPool>

using Kv::IconProvider;

namespace {

QIcon colouredIcon(const QColor &colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

QColor colourOf(const QImage &image)
{
    // Samples the middle of a 16x16 icon. A null image gives an invalid colour, which differs from
    // the colours the tests expect, so a failed lookup cannot pass as a match.
    return image.isNull() ? QColor() : image.pixelColor(8, 8);
}

int rowCount()
{
    QSqlQuery query(
        QStringLiteral("SELECT COUNT(*) FROM icons"), Kv::SqlDatabase::instance()->database());
    // A failed query gives -1 and not 0, so that it cannot be taken for an empty table.
    return query.next() ? query.value(0).toInt() : -1;
}

void storeRow(const QString &url, const QByteArray &icon)
{
    // Goes around saveIcon(), so the address is stored exactly as written and the icon bytes may
    // be anything, even undecodable.
    QSqlQuery query(Kv::SqlDatabase::instance()->database());
    query.prepare(QStringLiteral("INSERT INTO icons (icon, url) VALUES (?, ?)"));
    query.addBindValue(icon);
    query.addBindValue(url);
    QVERIFY(query.exec());
}

} // namespace

// The site-icon store: pending icons, their rows, and lookups by address and
// by host, also from worker threads.
class IconProviderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void newerIconOfAnAddressReplacesThePendingOne();
    void savingUpdatesTheRowOfAnAddress();
    void lookup_data();
    void lookup();
    void missGivesNullOrTheGenericIcon();
    void undecodableIconIsNull();
    void notStored_data();
    void notStored();
    void clearingHistoryClearsIcons();
    void lookupFromAWorkerThread();
    void domainLookupMatchesTheHostOnly();
    void pageIconOfATabIsKept();

private:
    IconProvider *store() const { return IconProvider::instance(); }
};

void IconProviderTest::init()
{
    // notStored() may have left this setting at false, and then saveIcon() would keep nothing in
    // the tests that follow.
    Kv::Settings().remove(QStringLiteral("Web-Settings/allowHistory"));
    store()->clearIcons();
    QCOMPARE(rowCount(), 0);
}

void IconProviderTest::newerIconOfAnAddressReplacesThePendingOne()
{
    const QUrl url(QStringLiteral("http://a.test/page"));
    store()->saveIcon(url, colouredIcon(Qt::red));
    // Same address, still unsaved: the blue icon has to take the place of the red one and not
    // queue up behind it.
    store()->saveIcon(url, colouredIcon(Qt::blue));
    // Pending icons are found before they reach the table.
    QCOMPARE(rowCount(), 0);
    QCOMPARE(colourOf(IconProvider::imageForUrl(url, true)), QColor(Qt::blue));

    // Two calls to saveIcon() end as a single row, and the lookup gives the same answer as before
    // saving.
    store()->save();
    QCOMPARE(rowCount(), 1);
    QCOMPARE(colourOf(IconProvider::imageForUrl(url, true)), QColor(Qt::blue));
}

void IconProviderTest::savingUpdatesTheRowOfAnAddress()
{
    // Fragment and trailing slash are not part of the key.
    store()->saveIcon(QUrl(QStringLiteral("http://a.test/dir/")), colouredIcon(Qt::red));
    store()->save();
    store()->saveIcon(QUrl(QStringLiteral("http://a.test/dir#part")), colouredIcon(Qt::green));
    store()->save();

    QSqlQuery query(
        QStringLiteral("SELECT url, icon FROM icons"), Kv::SqlDatabase::instance()->database());
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), QStringLiteral("http://a.test/dir"));
    // Decoding the raw column as PNG checks the stored format too, apart from the provider's own
    // reading.
    const QImage image = QImage::fromData(query.value(1).toByteArray(), "PNG");
    QCOMPARE(image.size(), QSize(16, 16));
    QCOMPARE(colourOf(image), QColor(Qt::green));
    QVERIFY(!query.next());
}

void IconProviderTest::lookup_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("found");

    QTest::newRow("same address") << "http://a.test/page"
                                  << "http://a.test/page" << true;
    QTest::newRow("fragment and slash") << "http://a.test/page"
                                        << "http://a.test/page/#x" << true;
    QTest::newRow("page below") << "http://a.test/dir/page"
                                << "http://a.test/dir" << true;
    QTest::newRow("query below") << "http://a.test/find?q=1"
                                 << "http://a.test/find" << true;
    QTest::newRow("site root") << "http://a.test/page"
                               << "http://a.test/" << true;
    QTest::newRow("bare site") << "http://a.test/page"
                               << "http://a.test" << true;
    // The match works in one direction only; an icon of the folder does not serve the page below
    // it.
    QTest::newRow("page above") << "http://a.test/dir"
                                << "http://a.test/dir/page" << false;
    QTest::newRow("longer host") << "https://bank.test.evil.example/x"
                                 << "https://bank.test/" << false;
    // The prefix matches here too, but "s" follows it.
    QTest::newRow("longer name") << "http://a.test/pages"
                                 << "http://a.test/page" << false;
    // Port 8080 is a prefix of 80801, with "1" following. No real port is that high, which does no
    // harm as the row is inserted as plain text.
    QTest::newRow("longer port") << "http://a.test:80801/x"
                                 << "http://a.test:8080/" << false;
    // Stored as raw text: without escaping, the asked key would be a
    // pattern matching these rows.
    QTest::newRow("star is literal") << "http://a.test/abc/d"
                                     << "http://a.test/a*" << false;
    QTest::newRow("question mark is literal") << "http://a.test/aXb/c"
                                              << "http://a.test/a?b" << false;
    // Read as a character set, [ab] would match the "a" of the stored address.
    QTest::newRow("brackets are literal") << "http://a.test/a/x"
                                          << "http://a.test/[ab]" << false;
    // This row and the next show the other side of escaping: the special characters still match
    // themselves.
    QTest::newRow("brackets match themselves") << "http://a.test/[ab]/x"
                                               << "http://a.test/[ab]" << true;
    QTest::newRow("star matches itself") << "http://a.test/a*b/c"
                                         << "http://a.test/a*b" << true;
}

void IconProviderTest::lookup()
{
    QFETCH(QString, stored);
    QFETCH(QString, asked);
    QFETCH(bool, found);

    storeRow(stored, pngOf(Qt::red));
    // With true a miss gives a null image. With false the generic icon would come back and hide
    // the miss.
    const QImage image = IconProvider::imageForUrl(QUrl(asked), true);
    QCOMPARE(!image.isNull(), found);
    if (found)
        QCOMPARE(colourOf(image), QColor(Qt::red));
}

void IconProviderTest::missGivesNullOrTheGenericIcon()
{
    const QUrl url(QStringLiteral("http://nothing.test/"));
    QVERIFY(IconProvider::imageForUrl(url, true).isNull());
    QVERIFY(IconProvider::iconForUrl(url, true).isNull());
    const QImage generic = IconProvider::imageForUrl(url, false);
    QVERIFY(!generic.isNull());
    QCOMPARE(generic.size(), QSize(16, 16));
    // Both kinds of lookup fall back to the same generic image.
    QCOMPARE(IconProvider::imageForDomain(url, false), generic);
}

void IconProviderTest::undecodableIconIsNull()
{
    storeRow(QStringLiteral("http://a.test/broken"), QByteArray("not an image"));
    // The generic icon is allowed here, yet the result is null: it stands in for a missing row,
    // not for a row whose bytes cannot be decoded.
    QVERIFY(
        IconProvider::imageForUrl(QUrl(QStringLiteral("http://a.test/broken")), false).isNull());
}

void IconProviderTest::notStored_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("historyOff");

    QTest::newRow("local file") << "file:///tmp/page.html" << false;
    QTest::newRow("source view") << "view-source:http://a.test/" << false;
    QTest::newRow("own page") << "kelvra:start" << false;
    QTest::newRow("ftp") << "ftp://a.test/file" << false;
    QTest::newRow("history off") << "http://a.test/page" << true;
}

void IconProviderTest::notStored()
{
    QFETCH(QString, url);
    QFETCH(bool, historyOff);

    // Has to be set before saveIcon() is called; init() removes it again for the next test.
    if (historyOff)
        Kv::Settings().setValue(QStringLiteral("Web-Settings/allowHistory"), false);
    store()->saveIcon(QUrl(url), colouredIcon(Qt::red));
    // Asked before save(), this shows that the icon was not even held as pending.
    QVERIFY(IconProvider::imageForUrl(QUrl(url), true).isNull());
    store()->save();
    QCOMPARE(rowCount(), 0);
}

void IconProviderTest::clearingHistoryClearsIcons()
{
    const QUrl saved(QStringLiteral("http://a.test/saved"));
    const QUrl pending(QStringLiteral("http://a.test/pending"));
    store()->saveIcon(saved, colouredIcon(Qt::red));
    store()->save();
    // Left unsaved on purpose, so that clearing has one icon in the table and one pending to deal
    // with.
    store()->saveIcon(pending, colouredIcon(Qt::red));

    QVERIFY(Kv::Application::instance()->history()->clearHistory());
    QCOMPARE(rowCount(), 0);
    QVERIFY(IconProvider::imageForUrl(pending, true).isNull());
    // Nothing that was pending reaches the table later.
    store()->save();
    QCOMPARE(rowCount(), 0);
}

void IconProviderTest::lookupFromAWorkerThread()
{
    const QUrl saved(QStringLiteral("http://a.test/saved"));
    const QUrl pending(QStringLiteral("http://a.test/pending"));
    store()->saveIcon(saved, colouredIcon(Qt::red));
    store()->save();
    store()->saveIcon(pending, colouredIcon(Qt::blue));

    // Completion jobs ask from the pool's threads, through their own connections.
    QMutex mutex;
    QHash<QString, QImage> images;
    // One address is in the table, one is only pending and one is unknown, so the workers go
    // through each outcome of a lookup.
    for (const QString &url :
        { saved.toString(), pending.toString(), QStringLiteral("http://b.test/") }) {
        // The address is copied because the loop variable is gone before the job may run. The
        // mutex and the hash are taken by reference and must outlive the jobs.
        QThreadPool::globalInstance()->start([&mutex, &images, url] {
            // The lookup runs before the lock is taken, so the jobs can overlap inside the
            // provider; the mutex guards the hash alone.
            const QImage image = IconProvider::imageForUrl(QUrl(url), false);
            QMutexLocker locker(&mutex);
            images.insert(url, image);
        });
    }
    // The hash is read without the mutex below, which is sound only once the jobs are done.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
    QCOMPARE(colourOf(images.value(saved.toString())), QColor(Qt::red));
    QCOMPARE(colourOf(images.value(pending.toString())), QColor(Qt::blue));
    // Nothing is stored for this host, so the worker received the generic icon.
    QCOMPARE(images.value(QStringLiteral("http://b.test/")).size(), QSize(16, 16));
    store()->save();
}

void IconProviderTest::domainLookupMatchesTheHostOnly()
{
    // Both rows contain "bank.test", first as the start of a longer host and then inside a query.
    // A plain text search would find either.
    storeRow(QStringLiteral("https://bank.test.evil.example/x"), pngOf(Qt::red));
    storeRow(QStringLiteral("https://example.net/?next=bank.test"), pngOf(Qt::red));
    QVERIFY(
        IconProvider::imageForDomain(QUrl(QStringLiteral("https://bank.test/")), true).isNull());

    // Asked with another scheme and another path, this row still matches, as the host is what
    // counts.
    storeRow(QStringLiteral("https://bank.test/login"), pngOf(Qt::green));
    QCOMPARE(
        colourOf(IconProvider::imageForDomain(QUrl(QStringLiteral("http://bank.test/a")), true)),
        QColor(Qt::green));
}

void IconProviderTest::pageIconOfATabIsKept()
{
    HttpServer server;
    QVERIFY(server.listen());
    server.setRoute("/page",
        "<html><head><title>Page</title><link rel='icon' href='/green.png'></head>"
        "<body>page</body></html>");
    HttpServer::Response icon;
    icon.contentType = "image/png";
    icon.body = pngOf(Qt::green);
    server.setRoute("/green.png", icon);

    Kv::TabWidget *tabs = Kv::Application::instance()->getWindow()->tabWidget();
    // addView() gives the index of the new tab, which webTab() turns into the tab itself.
    Kv::WebTab *tab
        = tabs->webTab(tabs->addView(Kv::LoadRequest(server.url(QStringLiteral("/page"))),
            Kv::Application::SelectTab | Kv::Application::AppendAtEnd));
    QVERIFY(tab);
    const QUrl page = server.url(QStringLiteral("/page"));
    // Loading is asynchronous: first the tab has to get its icon, with a long limit for the page
    // load, and then the store has to know it under the page's address.
    QVERIFY(waitFor([tab] { return !tab->icon(true).isNull(); }, 20000));
    QVERIFY(waitFor([&] { return !IconProvider::imageForUrl(page, true).isNull(); }));
    QCOMPARE(colourOf(IconProvider::imageForUrl(page, true)), QColor(Qt::green));
    // The tab was appended at the end, so the last index is its own.
    tabs->closeTab(tabs->count() - 1);
}

KV_WEB_TEST_MAIN(IconProviderTest)
#include "tst_iconprovider.moc"
