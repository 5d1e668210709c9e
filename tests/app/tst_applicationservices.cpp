/*
 * Checks the running application object from outside: icon lookup, the decorative font, the user
 * style sheet and the side-bar map. The style sheet tests write a file into the temporary
 * directory, hand its path to the application, then load pages from the local server in a new tab
 * and read back by script what arrived. The tests share one application, one web profile and
 * process-wide icon and font settings, so a test that changes the icon theme or the fonts puts
 * them back before the next one runs.
 */
#include "app/application.h"
#include "app/settings.h"
#include "web/tabbedwebview.h"
#include "web/webpage.h"
#include "web/webtab.h"
#include "window/browserwindow.h"

#include "httpserver.h"
#include "signalwaiter.h"
#include "testapplication.h"

#include <QDir>
#include <QFontDatabase>
#include <QTemporaryDir>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QtTest>

#include <functional>

// The application's services for the browser and plugins: icons, the user
// style sheet and the side-bar registry.
class ApplicationServicesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void icons();
    // Qt Test runs these slots in the order they are declared. A test placed before this one must
    // not load an application font, since it starts by checking that none is registered.
    void resourceFontReadWhenUsed();
    void userStyleSheet();
    void userStyleSheetRemoval_data();
    void userStyleSheetRemoval();
    void sideBarRegistry();

private:
    static Kv::Application *app() { return Kv::Application::instance(); }
    // Finds the installed sheet by script name. The size tells the state: 0 with no sheet, 1 with
    // one, and 2 if a second sheet were added beside the first.
    static QList<QWebEngineScript> userScripts()
    {
        return app()->webProfile()->scripts()->findScripts(
            QStringLiteral("_kelvra_userstylesheet"));
    }
    // Truncation lets a second call with the default name replace the content under the same path.
    // The file is flushed and closed when the function returns, before the caller can pass the
    // path on.
    QString writeSheet(const QByteArray &content, const QString &name = QStringLiteral("user.css"))
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(content);
        return path;
    }
    // Loads the path in a new tab and returns what the script gives once
    // `ready` accepts it (or the last answer after the wait).
    QString evaluateInNewPage(const QString &path, const QString &script, quint32 world,
        const std::function<bool(const QString &)> &ready)
    {
        // A fresh tab for each call, because the sheet is delivered by a profile script that acts
        // while a page loads. The spy is created before the load starts so that the signal can't
        // be missed.
        Kv::WebTab tab;
        QSignalSpy finished(tab.webView(), &QWebEngineView::loadFinished);
        tab.webView()->load(m_server.url(path));
        // The marker text makes the caller's comparison fail with a readable reason.
        if (!waitForSignalCount(finished, 1, 20000))
            return QStringLiteral("(not loaded)");
        QString text;
        waitFor(
            [&] {
                text = tab.webView()->page()->executeJavaScript(script, world, 5000).toString();
                return ready(text);
            },
            5000);
        return text;
    }
    QString styleOfNewPage()
    {
        // The join shows how many style elements there are: two would read "a|b", so an exact
        // match also proves that the sheet was inserted once.
        return evaluateInNewPage(QStringLiteral("/styled"),
            QStringLiteral("Array.prototype.map.call(document.getElementsByTagName('style'), "
                           "function(s) { return s.textContent; }).join('|')"),
            QWebEngineScript::ApplicationWorld, [](const QString &text) { return !text.isEmpty(); });
    }
    // The colour of a paragraph, the content before a quote and the colour
    // of a paragraph inside a frame, as the page draws them.
    QString computedStyles()
    {
        // The script can reach into the frame because both pages come from the same server. It
        // answers with an empty string until the frame has its paragraph, which keeps the wait
        // going.
        return evaluateInNewPage(QStringLiteral("/framed"),
            QStringLiteral("(function() {"
                           "  var frame = document.querySelector('iframe').contentDocument;"
                           "  if (!frame || !frame.querySelector('p')) return '';"
                           "  return [getComputedStyle(document.querySelector('p')).color,"
                           "    getComputedStyle(document.querySelector('q'), '::before').content,"
                           "    getComputedStyle(frame.querySelector('p')).color].join('|');"
                           "})()"),
            QWebEngineScript::MainWorld, [](const QString &text) {
                // Black is the default text colour, so "rgb(255, 0, 0)|...|rgb(0, 0, 0)" means the
                // frame is not styled yet and is asked again. A test sheet that colours paragraphs
                // black would use up the whole wait.
                return text.startsWith(QLatin1String("rgb("))
                    && !text.endsWith(QLatin1String("rgb(0, 0, 0)"));
            });
    }

    HttpServer m_server;
    QTemporaryDir m_dir;
};

void ApplicationServicesTest::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.setRoute("/framed", "<!doctype html><p>text</p><q>quote</q><iframe src=\"/inner\"></iframe>");
    m_server.setRoute("/inner", "<!doctype html><p>inner</p>");
    QVERIFY(m_dir.isValid());
}

void ApplicationServicesTest::icons()
{
    // The compiled-in icon when the theme has none; nothing for a name
    // that exists nowhere.
    QVERIFY(!Kv::Application::getAppIcon(QStringLiteral("webpage"), QStringLiteral("other"))
                 .pixmap(16)
                 .isNull());
    QVERIFY(Kv::Application::getAppIcon(QStringLiteral("kv-no-such-icon"), QStringLiteral("other"))
                .pixmap(16)
                .isNull());

    // An icon theme that has the icon wins over the compiled-in one.
    const QString themes = m_dir.filePath(QStringLiteral("icons"));
    QVERIFY(QDir().mkpath(themes + QStringLiteral("/kvtest/16x16/other")));
    QFile index(themes + QStringLiteral("/kvtest/index.theme"));
    QVERIFY(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=kvtest\nDirectories=16x16/other\n\n"
                "[16x16/other]\nSize=16\nType=Fixed\n");
    // Closing writes out the index before the icon theme is looked up.
    index.close();
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(themes + QStringLiteral("/kvtest/16x16/other/webpage.png")));
    const QStringList paths = QIcon::themeSearchPaths();
    const QString name = QIcon::themeName();
    QIcon::setThemeSearchPaths({ themes });
    QIcon::setThemeName(QStringLiteral("kvtest"));
    // The theme's image is 16 pixels wide, the size asked for, so nothing is scaled. Converting to
    // the format of `red` lets the two images be compared pixel by pixel.
    const QImage shown = Kv::Application::getAppIcon(QStringLiteral("webpage"), QStringLiteral("other"))
                             .pixmap(16)
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32);
    // The test theme has no "go", so this lookup must reach the compiled-in icon while a theme is
    // active.
    const QImage fallback = Kv::Application::getAppIcon(QStringLiteral("go"), QStringLiteral("other"))
                                .pixmap(16)
                                .toImage();
    // Restored before the comparisons, because a failing QCOMPARE leaves the function at once and
    // the later tests would keep the test theme.
    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(name);
    QCOMPARE(shown, red);
    QVERIFY(!fallback.isNull());
}

void ApplicationServicesTest::resourceFontReadWhenUsed()
{
    // A start that does not use the decorative font never reads it; the
    // setting still gives the interface that font.
    const QString family = QStringLiteral("Leckerli One");
    // Ids of application fonts count from 0, so an empty list for id 0 means that none has been
    // registered.
    QVERIFY(QFontDatabase::applicationFontFamilies(0).isEmpty());
    const QFont normal = QApplication::font();

    Kv::Settings().setValue(QStringLiteral("Settings/useRedoviroFont"), true);
    app()->loadSettings();
    QCOMPARE(QFontDatabase::applicationFontFamilies(0), QStringList { family });
    QCOMPARE(QApplication::font().family(), family);
    // QFont only repeats the family asked for; QFontInfo names the one really matched, which
    // proves that the font data was loaded.
    QCOMPARE(QFontInfo(QApplication::font()).family(), family);
    QCOMPARE(QWebEngineSettings::defaultSettings()->fontFamily(QWebEngineSettings::SerifFont),
        QStringLiteral("Z003"));

    // Undone by hand, without loading the settings again. The font stays registered, so the check
    // for id 0 above can hold only once in a process.
    Kv::Settings().remove(QStringLiteral("Settings/useRedoviroFont"));
    QApplication::setFont(normal);
    for (QWebEngineSettings::FontFamily which :
        { QWebEngineSettings::StandardFont, QWebEngineSettings::CursiveFont,
            QWebEngineSettings::FantasyFont, QWebEngineSettings::FixedFont,
            QWebEngineSettings::SansSerifFont, QWebEngineSettings::SerifFont })
        QWebEngineSettings::defaultSettings()->resetFontFamily(which);
}

void ApplicationServicesTest::userStyleSheet()
{
    // Line feeds go; the text reaches pages as it is, quotes included, and
    // styles the page and the frames inside it.
    const QString path = writeSheet("p { color: red; }\nq::before { content: '\\'\"'; }\n");
    Kv::Settings().setValue(QStringLiteral("Settings/userStyleSheet"), path);
    // Takes the path from the settings, so the value must be stored first; setUserStyleSheet()
    // below is given its path directly.
    app()->reloadUserStyleSheet();

    QCOMPARE(userScripts().size(), 1);
    QCOMPARE(styleOfNewPage(), QStringLiteral("p { color: red; }q::before { content: '\\'\"'; }"));
    // The sheet's '\'" string holds two characters, a single and a double quote. The computed
    // value is written in double quotes with the inner one escaped, giving "'\"".
    QCOMPARE(computedStyles(), QStringLiteral("rgb(255, 0, 0)|\"'\\\"\"|rgb(255, 0, 0)"));

    // Setting it again replaces the script.
    app()->setUserStyleSheet(writeSheet("p { color: blue; }"));
    // The path is the same as before and only the content differs, so this also shows that the
    // file is read again.
    QCOMPARE(userScripts().size(), 1);
    QCOMPARE(styleOfNewPage(), QStringLiteral("p { color: blue; }"));
    // The new sheet has no rule for quotes, so the browser's own open-quote returns, which shows
    // that nothing of the old sheet is left.
    QCOMPARE(computedStyles(), QStringLiteral("rgb(0, 0, 255)|open-quote|rgb(0, 0, 255)"));
}

void ApplicationServicesTest::userStyleSheetRemoval_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("no path") << QString();
    QTest::newRow("missing file") << QStringLiteral("/nonexistent/user.css");
    // This word and "newlines" below are labels, which the test swaps for the paths of files it
    // writes.
    QTest::newRow("empty file") << QStringLiteral("empty");
    QTest::newRow("only line feeds") << QStringLiteral("newlines");
}

void ApplicationServicesTest::userStyleSheetRemoval()
{
    QFETCH(QString, path);
    if (path == QLatin1String("empty"))
        path = writeSheet(QByteArray(), QStringLiteral("empty.css"));
    else if (path == QLatin1String("newlines"))
        path = writeSheet("\n\n", QStringLiteral("newlines.css"));

    // A sheet is installed first, since a count of 0 would otherwise prove nothing about removal.
    app()->setUserStyleSheet(writeSheet("i { color: green; }"));
    QCOMPARE(userScripts().size(), 1);
    app()->setUserStyleSheet(path);
    QCOMPARE(userScripts().size(), 0);
}

void ApplicationServicesTest::sideBarRegistry()
{
    // The registry only keeps the providers' addresses; plugins own them.
    int first = 0;
    int second = 0;
    int never = 0;
    // The integers only lend distinct addresses. Nothing may be called through these pointers, so
    // the test works only while the registry leaves its providers untouched.
    auto *a = reinterpret_cast<Kv::SideBarInterface *>(&first);
    auto *b = reinterpret_cast<Kv::SideBarInterface *>(&second);

    app()->addSidebar(QStringLiteral("notes"), a);
    app()->addSidebar(QStringLiteral("notes"), b);
    QCOMPARE(app()->sidebars().size(), 1);
    QCOMPARE(app()->sidebars().value(QStringLiteral("notes")), b);

    // Removal goes by address, not by name: one that was never added leaves the entry alone, while
    // `b` is found under "notes".
    app()->removeSidebar(reinterpret_cast<Kv::SideBarInterface *>(&never));
    QCOMPARE(app()->sidebars().size(), 1);
    app()->removeSidebar(b);
    QVERIFY(app()->sidebars().isEmpty());
}

// No page may outlive the application object.
KV_APP_TEST_MAIN_WITH(ApplicationServicesTest, TestApplication::CloseWindowsAtEnd)

#include "tst_applicationservices.moc"
