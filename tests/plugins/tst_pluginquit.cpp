#include "app/application.h"
#include "window/browserwindow.h"

#include "childsignal.h"
#include "signalwaiter.h"
#include "testpluginfiles.h"
#include "testapplication.h"
#include "testprofile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <csignal>
#include <cstdio>

namespace {

// The browser as a child of this test, in the test's profile: once its window
// is on screen and it handles signals, it says "ready" and ends as the road
// says ("quit": the quit shortcut; "close": its only window closed;
// "signal": the test's SIGTERM).
int runBrowser(const QString &road)
{
    QStandardPaths::setTestModeEnabled(true);
    TestApplication browser({}, TestApplication::MapHostsToLoopback);
    if (browser.isClosing())
        return 2;
    Kv::Application *app = browser.app();
    // Queued after the application's own start-up work, which puts the
    // signal handlers in place.
    QTimer::singleShot(0, app, [app, road] {
        const auto shown = [app] {
            Kv::BrowserWindow *window = app->getWindow();
            return window && window->windowHandle() && window->windowHandle()->isExposed();
        };
        if (!waitFor(shown, 60000)) {
            qWarning("The browser's window did not show");
            QCoreApplication::exit(3);
            return;
        }
        Kv::BrowserWindow *window = app->getWindow();
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        if (road == QLatin1String("quit")) {
            // The shortcut belongs to the active window.
            window->activateWindow();
            if (!QTest::qWaitForWindowActive(window, 60000))
                qWarning("The browser's window did not become active");
            QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
        } else if (road == QLatin1String("close")) {
            window->close();
        }
    });
    return app->exec();
}

} // namespace

// Every road out of the browser tells its plugins to stop, once.
class PluginQuitTest : public QObject
{
    Q_OBJECT

public:
    explicit PluginQuitTest(const QString &program)
        : m_program(program)
    {
    }

private Q_SLOTS:
    void everyQuitUnloadsThePlugins_data();
    void everyQuitUnloadsThePlugins();

private:
    QString m_program;
};

void PluginQuitTest::everyQuitUnloadsThePlugins_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("quit shortcut") << "quit" << 0;
    QTest::newRow("last window closed") << "close" << 0;
    QTest::newRow("SIGTERM") << "signal" << 128 + SIGTERM;
}

void PluginQuitTest::everyQuitUnloadsThePlugins()
{
    QFETCH(QString, road);
    QFETCH(int, exitCode);
    QFile::remove(pluginData() + QStringLiteral("/calls.log"));

    QProcess browser;
    browser.setReadChannel(QProcess::StandardOutput);
    // What the browser says on its error channel shows with the test's.
    browser.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    browser.start(m_program, { QStringLiteral("--end-by"), road });
    QVERIFY(browser.waitForStarted());
    // A start takes long under the sanitizers.
    QVERIFY(waitFor(
        [&] { return browser.canReadLine() || browser.state() != QProcess::Running; }, 180000));
    QCOMPARE(browser.readLine(), QByteArray("ready\n"));
    if (road == QLatin1String("signal"))
        QVERIFY(signalChild(&browser, SIGTERM));
    QVERIFY(waitFor([&] { return browser.state() == QProcess::NotRunning; }, 60000));
    QCOMPARE(browser.exitStatus(), QProcess::NormalExit);
    QCOMPARE(browser.exitCode(), exitCode);

    const QStringList heard = calls();
    QVERIFY2(heard.contains(QStringLiteral("mainWindowCreated")), qPrintable(heard.join(',')));
    QCOMPARE(heard.count(QStringLiteral("unload")), 1);
}

int main(int argc, char **argv)
{
    if (argc > 2 && qstrcmp(argv[1], "--end-by") == 0)
        return runBrowser(QString::fromLatin1(argv[2]));

    TestProfile profile;
    profile.apply();

    // The profile as a user left it: the test plugin in its plugins folder,
    // allowed to start, and a blank home page.
    const QString plugins = profileFolder() + QStringLiteral("/plugins");
    QDir().mkpath(pluginData());
    if (!QFile::copy(QStringLiteral(KELVRA_TEST_PLUGIN_DIR "/libkelvratestplugin.so"),
            plugins + QStringLiteral("/testplugin.so")))
        return 1;
    {
        QSettings settings(profileFolder() + QStringLiteral("/settings.ini"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Plugin-Settings/AllowedPlugins"),
            QStringList(plugins + QStringLiteral("/testplugin.so")));
        settings.setValue(QStringLiteral("Web-Settings/homePage"), QStringLiteral("about:blank"));
    }

    QCoreApplication app(argc, argv);
    PluginQuitTest test(QCoreApplication::applicationFilePath());
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pluginquit.moc"
