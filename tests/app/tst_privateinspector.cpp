#include "app/application.h"
#include "web/tabbedwebview.h"
#include "web/webinspector.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/tabwidget.h"

#include "../launcher/browserprocesses.h"
#include "httpserver.h"
#include "signalwaiter.h"
#include "testapplication.h"
#include "testprofile.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QWebEngineProfile>
#include <QtTest>

#include <memory>

// This test process is a private window's process, with the developer tools
// open; a normal browser runs beside it on the same profile, as a user has
// them side by side. The private process must leave every file of the
// profile alone, and the normal one keep its pages' stored data.
class PrivateInspectorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void inspectorLeavesTheProfileAlone();

private:
    static QString profileDir() { return TestProfile::configDir() + QStringLiteral("/profiles/default"); }
    // Every file of the profile with its size and content.
    static QMap<QString, QByteArray> profileFiles();
    QProcess *startNormalBrowser(const QString &path);

    TestProfile m_childProfile;
    HttpServer m_server;
    BrowserProcesses m_processes;
};

QMap<QString, QByteArray> PrivateInspectorTest::profileFiles()
{
    QMap<QString, QByteArray> files;
    const QDir root(profileDir());
    QDirIterator it(profileDir(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        QByteArray digest = QByteArray::number(it.fileInfo().size());
        if (file.open(QIODevice::ReadOnly))
            digest += ' ' + QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex();
        files.insert(root.relativeFilePath(path), digest);
    }
    return files;
}

QProcess *PrivateInspectorTest::startNormalBrowser(const QString &path)
{
    // The browser's own folders are this process's profile folders: the
    // test-mode location of the data folder.
    return m_processes.start(m_childProfile,
        { QStringLiteral("--no-remote"), m_server.url(path).toString() },
        QProcess::ForwardedErrorChannel,
        { { QStringLiteral("XDG_DATA_HOME"), QFileInfo(TestProfile::configDir()).path() } });
}

void PrivateInspectorTest::initTestCase()
{
    QVERIFY(Kv::Application::instance()->privateBrowsing());
    QVERIFY(m_server.listen());
    m_server.setRoute("/private", QByteArray("<html><body>private page</body></html>"));
    m_server.setRoute("/write",
        QByteArray("<html><body><script>localStorage.setItem('kept', 'yes');"
                   "fetch('/written');</script></body></html>"));
    m_server.setRoute("/read",
        QByteArray("<html><body><script>fetch('/value?' + "
                   "encodeURIComponent(String(localStorage.getItem('kept'))));</script></body></html>"));
}

void PrivateInspectorTest::cleanup()
{
    m_processes.stopAll();
}

void PrivateInspectorTest::inspectorLeavesTheProfileAlone()
{
    Kv::BrowserWindow *window = Kv::Application::instance()->getWindow();
    QVERIFY(window);
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    Kv::WebTab *tab = window->tabWidget()->webTab();
    QVERIFY(tab);
    QSignalSpy loaded(tab->webView(), &QWebEngineView::loadFinished);
    tab->webView()->load(m_server.url(QStringLiteral("/private")));
    QVERIFY(waitForSignalCount(loaded, 1, 30000));

    const QMap<QString, QByteArray> before = profileFiles();
    QVERIFY(before.contains(QStringLiteral("settings.ini")));

    // F12 in the private window, as a user opens the developer tools.
    QTest::keyClick(window, Qt::Key_F12);
    QVERIFY(waitFor([tab] { return tab->haveInspector(); }));
    Kv::WebInspector *inspector = tab->findChild<Kv::WebInspector *>();
    QVERIFY(inspector);
    QWebEnginePage *inspectorPage = inspector->inspectorView()->page();
    QVERIFY(inspectorPage->profile()->isOffTheRecord());
    QSignalSpy inspectorLoaded(inspectorPage, &QWebEnginePage::loadFinished);
    QVERIFY(waitForSignalCount(inspectorLoaded, 1, 30000));
    // The developer tools keep their settings in their page's local storage
    // and read them as they start: once their page answers a script, they
    // have opened it.
    auto answered = std::make_shared<bool>(false);
    inspectorPage->runJavaScript(QStringLiteral("window.localStorage ? localStorage.length : -1"),
        [answered](const QVariant &) { *answered = true; });
    QVERIFY(waitFor([answered] { return *answered; }));
    // Not a file of the profile was made, changed or taken away.
    QVERIFY(profileFiles() == before);

    // Whatever the private process made of the engine's default profile
    // lies outside the user's profile folder.
    QVERIFY(!QWebEngineProfile::defaultProfile()->persistentStoragePath().startsWith(profileDir()));
    QVERIFY(!QWebEngineProfile::defaultProfile()->cachePath().startsWith(profileDir()));

    // A normal browser beside it stores a value and ends in order ...
    QProcess *normal = startNormalBrowser(QStringLiteral("/write"));
    QVERIFY(m_server.waitForRequest("/written", 60000));
    QVERIFY(signalChild(normal));
    QVERIFY(BrowserProcesses::waitForExit(normal));

    // ... and finds it again after its restart.
    startNormalBrowser(QStringLiteral("/read"));
    QVERIFY(waitFor([this] { return !m_server.lastRequest("/value").path.isEmpty(); }, 60000));
    QCOMPARE(m_server.lastRequest("/value").path, QByteArray("/value?yes"));
}

int main(int argc, char **argv)
{
    TestProfile profile;
    profile.apply();
    TestApplication app({ QByteArrayLiteral("--private-browsing") }, TestApplication::CloseWindowsAtEnd);
    if (app.isClosing())
        return 1;
    PrivateInspectorTest tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_privateinspector.moc"
