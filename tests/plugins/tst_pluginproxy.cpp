#include "app/datapaths.h"
#include "app/settings.h"
#include "plugins/pluginproxy.h"

#include "testprofile.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QToolButton>
#include <QWheelEvent>
#include <QtTest>

#include <functional>

namespace {

// A plugin made in the test: records which hook was called with which object
// kind, and answers as told.
class RecordingPlugin : public Kv::PluginInterface
{
public:
    Kv::PluginProp pluginProp() override { return {}; }
    void init(InitState, const QString &) override { }
    void unload() override { }
    bool testPlugin() override { return true; }

    QWidget *navigationBarButton(Kv::TabWidget *) override
    {
        return withButton ? new QToolButton : nullptr;
    }
    void populateExtensionsMenu(QMenu *menu, Kv::TabWidget *) override
    {
        menu->addAction(QStringLiteral("plugin"));
    }

    bool mouseDoubleClick(
        const Kv::Application::ObjectName &type, QObject *, QMouseEvent *) override
    {
        return record(QStringLiteral("mouseDoubleClick"), type);
    }
    bool mousePress(const Kv::Application::ObjectName &type, QObject *, QMouseEvent *) override
    {
        return record(QStringLiteral("mousePress"), type);
    }
    bool mouseRelease(const Kv::Application::ObjectName &type, QObject *, QMouseEvent *) override
    {
        return record(QStringLiteral("mouseRelease"), type);
    }
    bool mouseMouve(const Kv::Application::ObjectName &type, QObject *, QMouseEvent *) override
    {
        return record(QStringLiteral("mouseMouve"), type);
    }
    bool wheelEvent(const Kv::Application::ObjectName &type, QObject *, QWheelEvent *) override
    {
        return record(QStringLiteral("wheelEvent"), type);
    }
    bool keyPress(const Kv::Application::ObjectName &type, QObject *, QKeyEvent *) override
    {
        return record(QStringLiteral("keyPress"), type);
    }
    bool keyRelease(const Kv::Application::ObjectName &type, QObject *, QKeyEvent *) override
    {
        return record(QStringLiteral("keyRelease"), type);
    }
    bool processCommand(const QString &command, const QStringList &arguments) override
    {
        calls.append(QStringLiteral("command ")
            + (QStringList { command } + arguments).join(QLatin1Char(' ')));
        return answer;
    }
    bool acceptNavigationRequest(
        Kv::WebPage *, const QUrl &url, QWebEnginePage::NavigationType, bool mainFrame) override
    {
        calls.append(QStringLiteral("navigation %1 %2").arg(url.toString()).arg(mainFrame));
        return answer;
    }

    QStringList calls;
    bool answer = false;
    bool withButton = true;
    std::function<void()> duringHook;

private:
    bool record(const QString &hook, Kv::Application::ObjectName type)
    {
        calls.append(QStringLiteral("%1 %2").arg(hook).arg(type));
        if (duringHook)
            duringHook();
        return answer;
    }
};

// The hub with its list of running plugins open to the test.
class Hub : public Kv::PluginProxy
{
public:
    void setLoaded(const QList<Kv::PluginInterface *> &plugins) { m_loadedPlugins = plugins; }
};

} // namespace

// The hub's registry and dispatch rules, driven with plain objects.
class PluginProxyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void dispatchCallsTheHookOfItsKind_data();
    void dispatchCallsTheHookOfItsKind();
    void everyHandlerIsCalled();
    void registeringTwiceCallsOnce();
    void unknownKindIsRefused();
    void dispatchWorksOnACopy();
    void commands();
    void navigationNeedsEveryPlugin();
    void navigationBarButtons();
    void populateIgnoresNullTargets();
    void unloadingRemovesEverything();

private:
    // Runs every dispatcher once and returns what each reported.
    static QList<bool> fireAll(Kv::PluginProxy &hub, Kv::Application::ObjectName type);
};

void PluginProxyTest::initTestCase()
{
    // The hub reads its settings on construction.
    Kv::DataPaths::setCurrentProfilePath(TestProfile::configDir() + QStringLiteral("/profile"));
    QDir().mkpath(Kv::DataPaths::currentProfilePath());
    Kv::Settings::createSettings(
        Kv::DataPaths::currentProfilePath() + QStringLiteral("/settings.ini"));
}

QList<bool> PluginProxyTest::fireAll(Kv::PluginProxy &hub, Kv::Application::ObjectName type)
{
    QObject receiver;
    QMouseEvent mouse(
        QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QWheelEvent wheel(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, 120), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    return { hub.processMouseDoubleClick(type, &receiver, &mouse),
        hub.processMousePress(type, &receiver, &mouse),
        hub.processMouseRelease(type, &receiver, &mouse),
        hub.processMouseMove(type, &receiver, &mouse), hub.processKeyPress(type, &receiver, &key),
        hub.processKeyRelease(type, &receiver, &key),
        hub.processWheelEvent(type, &receiver, &wheel) };
}

void PluginProxyTest::dispatchCallsTheHookOfItsKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("hook");
    QTest::addColumn<int>("dispatcher"); // position in fireAll()

    QTest::newRow("double click") << 0 << "mouseDoubleClick" << 0;
    QTest::newRow("press") << 1 << "mousePress" << 1;
    QTest::newRow("release") << 2 << "mouseRelease" << 2;
    QTest::newRow("move") << 3 << "mouseMouve" << 3;
    QTest::newRow("key press") << 4 << "keyPress" << 4;
    QTest::newRow("key release") << 5 << "keyRelease" << 5;
    QTest::newRow("wheel") << 6 << "wheelEvent" << 6;
}

void PluginProxyTest::dispatchCallsTheHookOfItsKind()
{
    QFETCH(int, kind);
    QFETCH(QString, hook);
    QFETCH(int, dispatcher);

    Kv::PluginProxy hub;
    RecordingPlugin plugin;
    plugin.answer = true;
    hub.registerAppEventHandler(Kv::PluginProxy::EventHandlerType(kind), &plugin);

    const QList<bool> results = fireAll(hub, Kv::Application::TabBarObject);
    QCOMPARE(plugin.calls, QStringList(hook + QStringLiteral(" 1")));
    for (int i = 0; i < results.size(); ++i)
        QCOMPARE(results.at(i), i == dispatcher);
}

void PluginProxyTest::everyHandlerIsCalled()
{
    Kv::PluginProxy hub;
    RecordingPlugin consuming;
    RecordingPlugin passing;
    consuming.answer = true;
    hub.registerAppEventHandler(Kv::PluginProxy::KeyPressHandler, &consuming);
    hub.registerAppEventHandler(Kv::PluginProxy::KeyPressHandler, &passing);

    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QVERIFY(hub.processKeyPress(Kv::Application::WebViewObject, this, &key));
    QCOMPARE(consuming.calls.size(), 1);
    QCOMPARE(passing.calls.size(), 1);

    // Nobody consumes: false. Nobody registered: false.
    consuming.answer = false;
    QVERIFY(!hub.processKeyPress(Kv::Application::WebViewObject, this, &key));
    QVERIFY(!hub.processKeyRelease(Kv::Application::WebViewObject, this, &key));
}

void PluginProxyTest::registeringTwiceCallsOnce()
{
    Kv::PluginProxy hub;
    RecordingPlugin plugin;
    hub.registerAppEventHandler(Kv::PluginProxy::MousePressHandler, &plugin);
    hub.registerAppEventHandler(Kv::PluginProxy::MousePressHandler, &plugin);
    fireAll(hub, Kv::Application::WebViewObject);
    QCOMPARE(plugin.calls, QStringList(QStringLiteral("mousePress 0")));
}

void PluginProxyTest::unknownKindIsRefused()
{
    Kv::PluginProxy hub;
    RecordingPlugin plugin;
    plugin.answer = true;
    QTest::ignoreMessage(QtWarningMsg, "Plugins: Registering unknown event handler type");
    hub.registerAppEventHandler(Kv::PluginProxy::EventHandlerType(8), &plugin);
    for (bool result : fireAll(hub, Kv::Application::WebViewObject))
        QVERIFY(!result);
    QVERIFY(!hub.processCommand(QStringLiteral("site"), {}));
    QVERIFY(plugin.calls.isEmpty());
}

void PluginProxyTest::dispatchWorksOnACopy()
{
    // A hook that unloads its own plugin and registers another one changes
    // the next dispatch only.
    Kv::PluginProxy hub;
    RecordingPlugin first;
    RecordingPlugin second;
    RecordingPlugin late;
    first.duringHook = [&] {
        emit static_cast<Kv::Plugins &>(hub).pluginUnloaded(&second);
        hub.registerAppEventHandler(Kv::PluginProxy::MousePressHandler, &late);
    };
    hub.registerAppEventHandler(Kv::PluginProxy::MousePressHandler, &first);
    hub.registerAppEventHandler(Kv::PluginProxy::MousePressHandler, &second);

    fireAll(hub, Kv::Application::WebViewObject);
    QCOMPARE(second.calls.size(), 1);
    QCOMPARE(late.calls.size(), 0);

    first.duringHook = nullptr;
    fireAll(hub, Kv::Application::WebViewObject);
    QCOMPARE(second.calls.size(), 1);
    QCOMPARE(late.calls.size(), 1);
}

void PluginProxyTest::commands()
{
    Kv::PluginProxy hub;
    RecordingPlugin handling;
    RecordingPlugin other;
    handling.answer = true;
    hub.registerAppEventHandler(Kv::PluginProxy::CommandHandler, &handling);
    hub.registerAppEventHandler(Kv::PluginProxy::CommandHandler, &other);

    QVERIFY(
        hub.processCommand(QStringLiteral("site"), { QStringLiteral("a"), QStringLiteral("b") }));
    QCOMPARE(handling.calls, QStringList(QStringLiteral("command site a b")));
    QCOMPARE(other.calls, handling.calls);

    handling.answer = false;
    QVERIFY(!hub.processCommand(QStringLiteral("site"), {}));
}

void PluginProxyTest::navigationNeedsEveryPlugin()
{
    Hub hub;
    const QUrl url(QStringLiteral("http://example.test/"));
    QVERIFY(hub.acceptNavigationRequest(nullptr, url, QWebEnginePage::NavigationTypeTyped, true));

    RecordingPlugin refusing;
    RecordingPlugin accepting;
    accepting.answer = true;
    hub.setLoaded({ &refusing, &accepting });
    QVERIFY(!hub.acceptNavigationRequest(nullptr, url, QWebEnginePage::NavigationTypeTyped, false));
    QCOMPARE(refusing.calls, QStringList(QStringLiteral("navigation http://example.test/ 0")));
    QCOMPARE(accepting.calls, refusing.calls);

    refusing.answer = true;
    QVERIFY(hub.acceptNavigationRequest(nullptr, url, QWebEnginePage::NavigationTypeTyped, true));
}

void PluginProxyTest::navigationBarButtons()
{
    Hub hub;
    QVERIFY(hub.navigationBarButton(nullptr).isEmpty());

    RecordingPlugin withButton;
    RecordingPlugin withoutButton;
    withoutButton.withButton = false;
    hub.setLoaded({ &withButton, &withoutButton });
    const QList<QWidget *> buttons = hub.navigationBarButton(nullptr);
    QCOMPARE(buttons.size(), 2);
    QVERIFY(buttons.at(0));
    QVERIFY(!buttons.at(1));
    delete buttons.at(0);
}

void PluginProxyTest::populateIgnoresNullTargets()
{
    Hub hub;
    RecordingPlugin plugin;
    hub.setLoaded({ &plugin });
    QMenu menu;
    hub.populateExtensionsMenu(&menu, nullptr);
    hub.populateExtensionsMenu(nullptr, reinterpret_cast<Kv::TabWidget *>(&menu));
    QVERIFY(menu.actions().isEmpty());
}

void PluginProxyTest::unloadingRemovesEverything()
{
    Hub hub;
    RecordingPlugin plugin;
    RecordingPlugin stranger;
    plugin.answer = true;
    hub.setLoaded({ &plugin });
    for (int kind = 0; kind <= 7; ++kind)
        hub.registerAppEventHandler(Kv::PluginProxy::EventHandlerType(kind), &plugin);

    // Something the plugin added to a tool bar and to a menu.
    QWidget toolBar;
    const QList<QWidget *> buttons = hub.navigationBarButton(nullptr);
    buttons.at(0)->setParent(&toolBar);
    QPointer<QWidget> button = buttons.at(0);
    QMenu menu;
    QAction *own = menu.addAction(QStringLiteral("own"));
    hub.populateExtensionsMenu(&menu, reinterpret_cast<Kv::TabWidget *>(&toolBar));
    QCOMPARE(menu.actions().size(), 2);

    // A plugin that never registered changes nothing.
    emit static_cast<Kv::Plugins &>(hub).pluginUnloaded(&stranger);
    QVERIFY(fireAll(hub, Kv::Application::WebViewObject).contains(true));
    QVERIFY(button);

    emit static_cast<Kv::Plugins &>(hub).pluginUnloaded(&plugin);
    plugin.calls.clear();
    QVERIFY(!fireAll(hub, Kv::Application::WebViewObject).contains(true));
    QVERIFY(!hub.processCommand(QStringLiteral("x"), {}));
    QVERIFY(plugin.calls.isEmpty());
    QVERIFY(!button);
    QCOMPARE(menu.actions(), QList<QAction *> { own });
}

KV_TEST_MAIN(PluginProxyTest)
#include "tst_pluginproxy.moc"
