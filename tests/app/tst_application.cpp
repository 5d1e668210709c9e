#include "app/application.h"
#include "app/settings.h"
#include "window/browserwindow.h"
#include "window/tabwidget.h"

#include "httpserver.h"
#include "signalwaiter.h"
#include "testapplication.h"

#include <QDir>
#include <QMutex>
#include <QWebEngineView>
#include <QtTest>

#include <dlfcn.h>

namespace {

// Names of environment variables added or removed while the process had
// more than one thread. A thread reading the environment meanwhile reads
// the array the C library moves or shifts under it.
QMutex s_movesMutex;
QByteArrayList s_moves;

bool otherThreadsRun()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() > 1;
}

void noteMove(const char *name)
{
    QMutexLocker locker(&s_movesMutex);
    s_moves.append(QByteArray(name));
}

} // namespace

// Every writer of the environment in this process, the libraries' too,
// comes through these two.
extern "C" int setenv(const char *name, const char *value, int overwrite)
{
    static const auto real = reinterpret_cast<int (*)(const char *, const char *, int)>(
        dlsym(RTLD_NEXT, "setenv"));
    if (!getenv(name) && otherThreadsRun())
        noteMove(name);
    return real(name, value, overwrite);
}

extern "C" int unsetenv(const char *name)
{
    static const auto real = reinterpret_cast<int (*)(const char *)>(dlsym(RTLD_NEXT, "unsetenv"));
    if (getenv(name) && otherThreadsRun())
        noteMove(name);
    return real(name);
}

// The application object in this process: start-up with the new-tab option,
// instance messages, the window list and the crash flag.
class ApplicationTest : public QObject
{
    Q_OBJECT

public:
    explicit ApplicationTest(HttpServer *server)
        : m_server(server)
    {
    }

private Q_SLOTS:
    void startUp();
    void messages_data();
    void messages();
    void scriptsFromOtherProcessesAreRefused_data();
    void scriptsFromOtherProcessesAreRefused();
    void windowList();
    void environmentStaysInPlace();

private:
    static Kv::Application *app() { return Kv::Application::instance(); }
    static void send(const QByteArray &message)
    {
        QVERIFY(QMetaObject::invokeMethod(app(), "messageReceived", Q_ARG(quint32, 1), Q_ARG(QByteArray, message)));
    }

    // The widget with the keyboard focus and its parents, for a failure.
    static QString focusHolder()
    {
        QStringList chain;
        for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
            chain << QStringLiteral("%1 \"%2\"").arg(QLatin1String(w->metaObject()->className()), w->objectName());
        return QStringLiteral("focus: ") + (chain.isEmpty() ? QStringLiteral("none") : chain.join(QStringLiteral(" in ")));
    }

    HttpServer *m_server;
};

void ApplicationTest::startUp()
{
    QVERIFY(!app()->isClosing());
    QVERIFY(!app()->privateBrowsing());
    QVERIFY(!app()->isStartingAfterCrash());
    QCOMPARE(app()->windowCount(), 1);

    // The home page's tab plus one empty tab from the new-tab option.
    Kv::TabWidget *tabs = app()->getWindow()->tabWidget();
    QVERIFY(waitFor([tabs] { return tabs->count() == 2; }));
    QCOMPARE(tabs->currentIndex(), 1);

    Kv::Settings settings;
    QCOMPARE(settings.value(QStringLiteral("isRunning")).toBool(), true);
    QCOMPARE(app()->afterLaunch(), int(Kv::Application::OpenHomePage));
}

void ApplicationTest::messages_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<int>("newWindows");
    QTest::addColumn<int>("newTabs"); // in the window that was active before
    QTest::addColumn<QByteArray>("requested");

    QTest::newRow("url") << QByteArray("URL:%1/m-url") << 0 << 1 << QByteArray("/m-url");
    QTest::newRow("new-tab") << QByteArray("ACTION:NewTab") << 0 << 1 << QByteArray();
    QTest::newRow("new-window") << QByteArray("ACTION:NewWindow") << 1 << 0 << QByteArray();
    QTest::newRow("current-tab") << QByteArray("ACTION:OpenUrlInCurrentTab%1/m-current") << 0 << 0 << QByteArray("/m-current");
    QTest::newRow("open-window") << QByteArray("ACTION:OpenUrlInNewWindow%1/m-window") << 1 << 0 << QByteArray("/m-window");
    QTest::newRow("unknown-action") << QByteArray("ACTION:Whatever") << 0 << 0 << QByteArray();
    QTest::newRow("blank") << QByteArray(" ") << 1 << 0 << QByteArray();
    QTest::newRow("case-sensitive") << QByteArray("url:%1/m-lower") << 1 << 0 << QByteArray();
    QTest::newRow("up-to-nul") << (QByteArray("URL:%1/m-nul") + QByteArray("\0junk", 5)) << 0 << 1 << QByteArray("/m-nul");
}

void ApplicationTest::messages()
{
    QFETCH(QByteArray, message);
    QFETCH(int, newWindows);
    QFETCH(int, newTabs);
    QFETCH(QByteArray, requested);

    message.replace("%1", m_server->url(QString()).toString().toUtf8());

    Kv::BrowserWindow *window = app()->getWindow();
    QVERIFY(window);
    // A window opens its first tab shortly after it is made.
    QVERIFY(waitFor([window] { return window->tabWidget()->count() > 0; }));
    const int windows = app()->windowCount();
    const int tabs = window->tabWidget()->count();

    send(message);

    QCOMPARE(app()->windowCount(), windows + newWindows);
    QCOMPARE(window->tabWidget()->count(), tabs + newTabs);
    if (newTabs)
        QCOMPARE(window->tabWidget()->currentIndex(), window->tabWidget()->count() - 1);
    if (!requested.isEmpty())
        QVERIFY(m_server->waitForRequest(requested, 30000));

    // The window brought to the front takes the keys at once: its current
    // space holds the keyboard focus, so the space's keys (a tab space's own
    // and the main menu's) act without a click into the page first.
    Kv::BrowserWindow *raised = newWindows ? app()->windows().first() : window;
    raised->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(raised));
    Kv::TabWidget *space = raised->tabWidget();
    const auto focusInSpace = [space] { return space->isAncestorOf(QApplication::focusWidget()); };
    QVERIFY2(waitFor(focusInSpace), qPrintable(focusHolder()));
    const int count = space->count();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_T, Qt::ControlModifier);
    QCOMPARE(space->count(), count + 1);
    QVERIFY2(waitFor(focusInSpace), qPrintable(focusHolder()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
    QVERIFY(waitFor([space, count] { return space->count() == count; }));
}

void ApplicationTest::scriptsFromOtherProcessesAreRefused_data()
{
    QTest::addColumn<QByteArray>("message");
    const QByteArray script = "javascript:document.title='ran'";
    QTest::newRow("url") << "URL:" + script;
    QTest::newRow("current-tab") << "ACTION:OpenUrlInCurrentTab" + script;
    QTest::newRow("open-window") << "ACTION:OpenUrlInNewWindow" + script;
    QTest::newRow("upper case, blanks") << QByteArray("URL:  JavaScript:document.title='ran'");
}

void ApplicationTest::scriptsFromOtherProcessesAreRefused()
{
    QFETCH(QByteArray, message);
    Kv::BrowserWindow *window = app()->getWindow();
    QVERIFY(window);
    QVERIFY(waitFor([window] { return window->tabWidget()->count() > 0; }));
    const int windows = app()->windowCount();
    const int tabs = window->tabWidget()->count();

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Refused a javascript:")));
    send(message);
    QCOMPARE(app()->windowCount(), windows);
    QCOMPARE(window->tabWidget()->count(), tabs);
}

void ApplicationTest::windowList()
{
    // Newest first, and a closed window leaves the list.
    Kv::BrowserWindow *newest = app()->createWindow(Kv::Application::NewWindow);
    QCOMPARE(app()->windows().first(), newest);
    QCOMPARE(newest->windowType(), Kv::Application::NewWindow);

    QSignalSpy destroyed(newest, &QObject::destroyed);
    newest->close();
    QVERIFY(waitForSignalCount(destroyed, 1));
    QVERIFY(!app()->windows().contains(newest));
    QVERIFY(app()->getWindow());

    // Closing every window empties the list; the next window is a first window.
    const auto windows = app()->windows();
    for (Kv::BrowserWindow *window : windows) {
        QSignalSpy spy(window, &QObject::destroyed);
        window->close();
        QVERIFY(waitForSignalCount(spy, 1));
    }
    QCOMPARE(app()->windowCount(), 0);
    QVERIFY(!app()->getWindow());
    Kv::BrowserWindow *first = app()->createWindow(Kv::Application::NewWindow);
    QCOMPARE(first->windowType(), Kv::Application::FirstWindow);
}

// The engine's start, and web views and windows made later (each with GL
// contexts of its own), add or remove no environment variable once other
// threads run.
void ApplicationTest::environmentStaysInPlace()
{
    for (int i = 0; i < 2; ++i) {
        QWebEngineView view;
        QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
        view.resize(400, 300);
        view.show();
        view.load(m_server->url(QStringLiteral("/")));
        QVERIFY(waitForSignalCount(loaded, 1));
        Kv::BrowserWindow *window = app()->createWindow(Kv::Application::NewWindow);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        window->close();
    }
    QMutexLocker locker(&s_movesMutex);
    QCOMPARE(s_moves, QByteArrayList());
}

int main(int argc, char **argv)
{
    TestProfile profile;
    profile.apply();
    // As the launcher starts the browser.
    qputenv("QT_XCB_FORCE_SOFTWARE_OPENGL", "1");

    // Started as "browser -t": the first window opens its home page, and the
    // new-tab option adds one empty tab once the event loop runs.
    TestApplication app({ "-t" });

    HttpServer server;
    if (!server.listen())
        return 1;
    ApplicationTest test(&server);
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_application.moc"
