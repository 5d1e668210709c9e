/*
 * Runs the real browser against a local HTTP server and checks which page addresses end up in the
 * icons table of its profile's database. One profile and one server serve the whole class, so rows
 * written by the first test are still there in the second. Each test starts the browser on a page,
 * waits until its log says the icon was shown, ends it, and only then opens the database from this
 * process. The first test also reads the icon back through the browser's own store classes.
 */
#include "app/sqldatabase.h"
#include "utils/iconprovider.h"

#include "childsignal.h"
#include "httpserver.h"
#include "signalwaiter.h"
#include "testimages.h"
#include "testpaths.h"
#include "testprofile.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <memory>

// Site icons as a user meets them: a page's icon is kept when the browser
// ends soon after showing it, a later run finds it again, and a private
// window keeps none.
class SiteIconsEndToEndTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void iconIsWrittenAtQuitAndFoundLater();
    void privateWindowKeepsNoIcon();

private:
    // The caller owns the process and deletes it; the test object as parent only covers one left
    // behind.
    QProcess *startBrowser(const QStringList &arguments);
    bool runUntilIconShown(const QStringList &arguments, const QByteArray &iconPath);
    QString profileDir() const
    {
        return m_profile->processConfigDir() + QStringLiteral("/profiles/default");
    }
    QStringList storedUrls() const;

    std::unique_ptr<TestProfile> m_profile;
    HttpServer m_server;
};

namespace {

void iconRoute(HttpServer &server, const QByteArray &path, const QColor &colour)
{
    HttpServer::Response icon;
    icon.contentType = "image/png";
    icon.body = pngOf(colour);
    server.setRoute(path, icon);
}

} // namespace

void SiteIconsEndToEndTest::initTestCase()
{
    m_profile = std::make_unique<TestProfile>();
    QVERIFY(m_server.listen());
    m_server.setRoute("/page",
        "<html><head><title>Page</title><link rel='icon' href='/red.png'></head>"
        "<body>page</body></html>");
    m_server.setRoute("/private",
        "<html><head><title>Private</title><link rel='icon' href='/blue.png'></head>"
        "<body>private</body></html>");
    iconRoute(m_server, "/red.png", Qt::red);
    // A second icon path lets the private run wait for a request that the first run never made.
    iconRoute(m_server, "/blue.png", Qt::blue);

    QVERIFY(QDir().mkpath(profileDir()));
    // The values reach the file at the latest when this object is destroyed at the end of the
    // function, before a test starts the browser.
    QSettings settings(profileDir() + QStringLiteral("/settings.ini"), QSettings::IniFormat);
    settings.setValue(QStringLiteral("Settings/afterLaunch"), 0);
    settings.setValue(QStringLiteral("installed"), true);
}

void SiteIconsEndToEndTest::cleanupTestCase()
{
    // Closes the default connection that iconIsWrittenAtQuitAndFoundLater() opens and leaves open
    // for the store.
    QSqlDatabase::database().close();
}

QProcess *SiteIconsEndToEndTest::startBrowser(const QStringList &arguments)
{
    auto *process = new QProcess(this);
    QProcessEnvironment env = m_profile->environment();
    env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu"));
    // The browser notes each site icon a view shows.
    env.insert(
        QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("kelvra.iconprovider.debug=true"));
    process->setProcessEnvironment(env);
    process->setWorkingDirectory(m_profile->home());
    // Only standard output is passed straight through; standard error must stay readable here,
    // because runUntilIconShown() searches it.
    process->setProcessChannelMode(QProcess::ForwardedOutputChannel);
    process->start(QStringLiteral(KELVRA_BIN_DIR "/kelvra"), arguments);
    return process;
}

// Runs the browser until its view shows the page's icon, ends it with
// SIGTERM well before its deferred icon save, and waits for the end.
bool SiteIconsEndToEndTest::runUntilIconShown(
    const QStringList &arguments, const QByteArray &iconPath)
{
    QProcess *browser = startBrowser(arguments);
    // Its messages go on to the test's own, and are looked through.
    QByteArray messages;
    // Output arrives in pieces that may split a message, so the search runs over everything
    // gathered so far. The lambda refers to a local variable, which is sound because the browser
    // object is deleted before the function returns.
    connect(browser, &QProcess::readyReadStandardError, browser, [browser, &messages] {
        const QByteArray bytes = browser->readAllStandardError();
        messages += bytes;
        fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    });
    // The icon is asked for, decoded by the engine and handed to the view.
    const bool shown = m_server.waitForRequest(iconPath, 60000)
        && waitFor([&messages] { return messages.contains("Site icon shown"); }, 60000);
    signalChild(browser);
    const bool ended
        = waitFor([browser] { return browser->state() == QProcess::NotRunning; }, 30000);
    // A browser that outlasts the 30 seconds is killed so that it does not linger into the next
    // test, and the run still counts as failed.
    if (!ended) {
        browser->kill();
        browser->waitForFinished(5000);
    }
    delete browser;
    return shown && ended;
}

QStringList SiteIconsEndToEndTest::storedUrls() const
{
    // The inner block destroys the query and the connection handle before removeDatabase(), which
    // otherwise warns that the connection is still in use.
    QStringList urls;
    {
        QSqlDatabase db
            = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(profileDir() + QStringLiteral("/browsedata.db"));
        if (db.open()) {
            QSqlQuery query(QStringLiteral("SELECT url FROM icons"), db);
            while (query.next())
                urls.append(query.value(0).toString());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return urls;
}

void SiteIconsEndToEndTest::iconIsWrittenAtQuitAndFoundLater()
{
    const QUrl page = m_server.url(QStringLiteral("/page"));
    QVERIFY(runUntilIconShown({ page.toString() }, "/red.png"));
    // The whole list is compared, so this test has to run while the profile holds no other icons.
    QCOMPARE(storedUrls(), QStringList { QString::fromUtf8(page.toEncoded()) });

    // A later run reads the table through the store.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(profileDir() + QStringLiteral("/browsedata.db"));
    QVERIFY(db.open());
    Kv::SqlDatabase::instance()->setDatabase(db);
    const QImage image = Kv::IconProvider::imageForUrl(page, true);
    QCOMPARE(image.size(), QSize(16, 16));
    QCOMPARE(image.pixelColor(8, 8), QColor(Qt::red));
}

void SiteIconsEndToEndTest::privateWindowKeepsNoIcon()
{
    const QUrl page = m_server.url(QStringLiteral("/private"));
    QVERIFY(
        runUntilIconShown({ QStringLiteral("--private-browsing"), page.toString() }, "/blue.png"));
    // Looks for this one address, since the row for /page from the earlier test is still in the
    // table.
    QVERIFY(!storedUrls().contains(QString::fromUtf8(page.toEncoded())));
}

KV_TEST_MAIN(SiteIconsEndToEndTest)
#include "tst_siteicons.moc"
