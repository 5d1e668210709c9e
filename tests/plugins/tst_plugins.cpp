#include "app/datapaths.h"
#include "app/settings.h"
#include "plugins/pluginproxy.h"

#include "testprofile.h"

#include <QDir>
#include <QFile>
#include <QPluginLoader>
#include <QPointer>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QWidget>
#include <QtTest>

namespace {

const QString firstName = QStringLiteral("Test plugin");
const QString secondName = QStringLiteral("Second test plugin");

QString library(const QString &target)
{
    return QStringLiteral(KELVRA_TEST_PLUGIN_DIR "/lib") + target + QStringLiteral(".so");
}

QString dataFolder(const QString &pluginName)
{
    return Kv::Plugins::pluginsFolder()
        + QString(pluginName).replace(QLatin1Char(' '), QLatin1Char('-'));
}

QStringList calls(const QString &pluginName)
{
    QFile file(dataFolder(pluginName) + QStringLiteral("/calls.log"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void configure(const QString &pluginName, const QVariantHash &values)
{
    QDir().mkpath(dataFolder(pluginName));
    QSettings settings(
        dataFolder(pluginName) + QStringLiteral("/config.ini"), QSettings::IniFormat);
    settings.clear();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        settings.setValue(it.key(), it.value());
}

void setAllowed(const QStringList &paths)
{
    Kv::Settings settings;
    settings.setValue(QStringLiteral("Plugin-Settings/AllowedPlugins"), paths);
}

const Kv::Plugins::Plugin *findRecord(
    const QList<Kv::Plugins::Plugin> &records, const QString &fileName)
{
    for (const Kv::Plugins::Plugin &record : records) {
        if (record.fileName == fileName)
            return &record;
    }
    return nullptr;
}

QStringList fileNames(const QList<Kv::Plugins::Plugin> &records)
{
    QStringList names;
    for (const Kv::Plugins::Plugin &record : records)
        names.append(record.fileName);
    return names;
}

// Counts warnings while it lives.
class WarningCounter
{
public:
    WarningCounter()
    {
        s_count = 0;
        m_previous = qInstallMessageHandler(handler);
    }
    ~WarningCounter() { qInstallMessageHandler(m_previous); }
    int count() const { return s_count; }

private:
    static void handler(QtMsgType type, const QMessageLogContext &, const QString &)
    {
        if (type == QtWarningMsg)
            ++s_count;
    }
    static int s_count;
    QtMessageHandler m_previous;
};
int WarningCounter::s_count = 0;

} // namespace

// Loading plugin libraries from the profile's plugins folder: the start-up
// list, the scan for the plugins page, enabling and disabling, and the
// libraries that must never run.
class PluginsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void startUpLoadsTheAllowedList();
    void failingTestAtStartUp();
    void refusedLibraries_data();
    void refusedLibraries();
    void scanListsEachPluginOnce();
    void enableAndDisable();
    void enablingAFailingPlugin();
    void shutdownOnlyTellsThePlugins();

private:
    // A copy of a test library in the plugins folder, under a name no
    // earlier test used: a loaded library stays loaded for the process.
    QString install(const QString &target, const QString &name);
    QStringList markerLines() const;

    QString m_marker;
};

void PluginsTest::initTestCase()
{
    Kv::DataPaths::setCurrentProfilePath(TestProfile::configDir() + QStringLiteral("/profile"));
    QDir().mkpath(Kv::DataPaths::currentProfilePath());
    Kv::Settings::createSettings(
        Kv::DataPaths::currentProfilePath() + QStringLiteral("/settings.ini"));

    // The test libraries note each load of their code here.
    m_marker = QDir::tempPath() + QStringLiteral("/plugin-loads.log");
    qputenv("KV_TEST_PLUGIN_MARKER", QFile::encodeName(m_marker));

    // Start-up makes a missing folder.
    QVERIFY(!QDir(Kv::Plugins::pluginsFolder()).exists());
    setAllowed({});
    Kv::PluginProxy hub;
    hub.loadPlugins();
    QVERIFY(QDir(Kv::Plugins::pluginsFolder()).exists());
    QVERIFY(hub.loadedPlugins().isEmpty());
}

void PluginsTest::init()
{
    QDir folder(Kv::Plugins::pluginsFolder());
    for (const QString &file : folder.entryList(QDir::Files | QDir::System))
        folder.remove(file);
    configure(firstName, {});
    configure(secondName, {});
    QFile::remove(dataFolder(firstName) + QStringLiteral("/calls.log"));
    QFile::remove(dataFolder(secondName) + QStringLiteral("/calls.log"));
    QFile::remove(m_marker);
    setAllowed({});
}

QString PluginsTest::install(const QString &target, const QString &name)
{
    const QString path = Kv::Plugins::pluginsFolder()
        + QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('-')
        + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'))
        + QLatin1Char('-') + name;
    if (!QFile::copy(library(target), path))
        qWarning() << "Cannot copy" << library(target) << "to" << path;
    return path;
}

QStringList PluginsTest::markerLines() const
{
    QFile file(m_marker);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void PluginsTest::startUpLoadsTheAllowedList()
{
    const QString first = install(QStringLiteral("kelvratestplugin"), QStringLiteral("a.so"));
    const QString second = install(QStringLiteral("kelvratestplugin2"), QStringLiteral("b.so"));
    // The same file twice starts once.
    setAllowed({ first, first });

    Kv::PluginProxy hub;
    hub.loadPlugins();
    QCOMPARE(hub.loadedPlugins().size(), 1);
    QCOMPARE(calls(firstName),
        QStringList({ QStringLiteral("init 0 ") + Kv::Plugins::pluginsFolder(),
            QStringLiteral("testPlugin"), QStringLiteral("getTranslator "),
            QStringLiteral("pluginProp") }));
    // The plugin that is not allowed never ran.
    QCOMPARE(markerLines(), QStringList(firstName + QStringLiteral(" loaded")));

    // The plugins page still lists every plugin of the folder, the running
    // one first with its running record.
    const QList<Kv::Plugins::Plugin> available = hub.getAvailablePlugins();
    QCOMPARE(available.size(), 2);
    QCOMPARE(available.at(0).fullPath, first);
    QCOMPARE(available.at(0).instance, hub.loadedPlugins().first());
    QCOMPARE(available.at(0).pluginProp.name, firstName);
    QCOMPARE(available.at(1).fullPath, second);
    QVERIFY(!available.at(1).instance);
    QCOMPARE(available.at(1).pluginProp.name, secondName);
    QVERIFY(!available.at(1).pluginLoader->isLoaded());
    QVERIFY(available.at(0).pluginLoader->isLoaded());

    Kv::Plugins::Plugin running = available.at(0);
    hub.unloadPlugin(&running);
}

void PluginsTest::failingTestAtStartUp()
{
    configure(firstName, { { QStringLiteral("test"), false } });
    const QString path = install(QStringLiteral("kelvratestplugin"), QStringLiteral("a.so"));
    setAllowed({ path });

    Kv::PluginProxy hub;
    QSignalSpy unloaded(&hub, &Kv::Plugins::pluginUnloaded);
    hub.loadPlugins();
    QVERIFY(hub.loadedPlugins().isEmpty());
    QCOMPARE(calls(firstName),
        QStringList({ QStringLiteral("init 0 ") + Kv::Plugins::pluginsFolder(),
            QStringLiteral("testPlugin"), QStringLiteral("unload") }));
    QCOMPARE(unloaded.count(), 1);
    QVERIFY(!QPluginLoader(path).isLoaded());
}

void PluginsTest::refusedLibraries_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("outside the folder") << "outside";
    QTest::newRow("link leading out") << "link";
    QTest::newRow("other interface") << "foreign";
    QTest::newRow("text file") << "text";
    QTest::newRow("missing file") << "missing";
}

void PluginsTest::refusedLibraries()
{
    QFETCH(QString, kind);

    QString path;
    if (kind == QLatin1String("outside")) {
        path = library(QStringLiteral("kelvratestplugin"));
    } else if (kind == QLatin1String("link")) {
        path = Kv::Plugins::pluginsFolder() + QStringLiteral("link.so");
        QVERIFY(QFile::link(library(QStringLiteral("kelvratestplugin")), path));
    } else if (kind == QLatin1String("foreign")) {
        path = install(QStringLiteral("kelvraforeignplugin"), QStringLiteral("foreign.so"));
    } else if (kind == QLatin1String("text")) {
        path = Kv::Plugins::pluginsFolder() + QStringLiteral("notes.so");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a library\n");
    } else {
        path = Kv::Plugins::pluginsFolder() + QStringLiteral("gone.so");
    }
    setAllowed({ path });

    Kv::PluginProxy hub;
    QTest::ignoreMessage(QtWarningMsg,
        QRegularExpression(QStringLiteral("^Loading ") + QRegularExpression::escape(path)
            + QStringLiteral(" plugin failed: .+")));
    hub.loadPlugins();
    QVERIFY(hub.loadedPlugins().isEmpty());
    // Refused before any of the library's code ran.
    QCOMPARE(markerLines(), QStringList());
    QVERIFY(calls(firstName).isEmpty());
    // The list is left as it is; the plugins page writes it anew.
    QCOMPARE(Kv::Settings().value(QStringLiteral("Plugin-Settings/AllowedPlugins")).toStringList(),
        QStringList(path));
}

void PluginsTest::scanListsEachPluginOnce()
{
    const QString first = install(QStringLiteral("kelvratestplugin"), QStringLiteral("a.so"));
    // The same plugin under another file name.
    const QString copy = install(QStringLiteral("kelvratestplugin"), QStringLiteral("copy.so"));
    install(QStringLiteral("kelvraforeignplugin"), QStringLiteral("foreign.so"));
    QFile text(Kv::Plugins::pluginsFolder() + QStringLiteral("readme.txt"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("plugins go here\n");
    text.close();

    Kv::PluginProxy hub;
    hub.loadPlugins();
    const QRegularExpression warning(QStringLiteral("^Available plugin loading error: .+"));
    QTest::ignoreMessage(QtWarningMsg, warning);
    QTest::ignoreMessage(QtWarningMsg, warning);
    const QList<Kv::Plugins::Plugin> available = hub.getAvailablePlugins();
    QCOMPARE(available.size(), 1);
    QVERIFY(available.first().fullPath == first || available.first().fullPath == copy);
    QVERIFY(!available.first().instance);
    QVERIFY(!markerLines().contains(QStringLiteral("foreign plugin loaded")));

    // The folder is scanned once per process.
    WarningCounter warnings;
    QCOMPARE(hub.getAvailablePlugins().size(), 1);
    QCOMPARE(warnings.count(), 0);
}

void PluginsTest::enableAndDisable()
{
    install(QStringLiteral("kelvratestplugin"), QStringLiteral("a.so"));
    install(QStringLiteral("kelvratestplugin2"), QStringLiteral("b.so"));
    const QString a = QStringLiteral("enableAndDisable--a.so");
    const QString b = QStringLiteral("enableAndDisable--b.so");

    Kv::PluginProxy hub;
    hub.loadPlugins();
    QList<Kv::Plugins::Plugin> available = hub.getAvailablePlugins();
    QCOMPARE(available.size(), 2);

    // Enabling moves the record to the front; the running list follows.
    Kv::Plugins::Plugin second = *findRecord(available, b);
    QVERIFY(hub.loadPlugin(&second));
    QVERIFY(second.instance);
    QVERIFY(calls(secondName).contains(QStringLiteral("init 1 ") + Kv::Plugins::pluginsFolder()));
    QCOMPARE(fileNames(hub.getAvailablePlugins()).first(), b);
    QCOMPARE(hub.loadedPlugins(), QList<Kv::PluginInterface *> { second.instance });
    QVERIFY(hub.loadPlugin(&second)); // already running

    Kv::Plugins::Plugin first = *findRecord(available, a);
    QVERIFY(hub.loadPlugin(&first));
    QCOMPARE(fileNames(hub.getAvailablePlugins()), QStringList({ a, b }));
    QCOMPARE(
        hub.loadedPlugins(), QList<Kv::PluginInterface *>({ first.instance, second.instance }));

    // What the plugin added goes before its library does.
    QWidget toolBar;
    const QList<QWidget *> buttons = hub.navigationBarButton(nullptr);
    QCOMPARE(buttons.size(), 2);
    for (QWidget *button : buttons)
        button->setParent(&toolBar);
    QPointer<QWidget> firstButton = buttons.at(0);
    QPointer<QWidget> secondButton = buttons.at(1);

    QSignalSpy unloaded(&hub, &Kv::Plugins::pluginUnloaded);
    hub.unloadPlugin(&first);
    QCOMPARE(unloaded.count(), 1);
    QVERIFY(!first.instance);
    QCOMPARE(calls(firstName).last(), QStringLiteral("unload"));
    QVERIFY(!firstButton);
    QVERIFY(secondButton);
    QVERIFY(!first.pluginLoader->isLoaded());
    // Disabling moves the record to the end.
    QCOMPARE(fileNames(hub.getAvailablePlugins()), QStringList({ b, a }));
    QCOMPARE(hub.loadedPlugins(), QList<Kv::PluginInterface *> { second.instance });

    // A disabled plugin starts again with the loader its record keeps.
    QVERIFY(hub.loadPlugin(&first));
    QCOMPARE(hub.loadedPlugins().size(), 2);
    hub.unloadPlugin(&first);
    hub.unloadPlugin(&second);
    QVERIFY(hub.loadedPlugins().isEmpty());
}

void PluginsTest::enablingAFailingPlugin()
{
    configure(secondName, { { QStringLiteral("test"), false } });
    install(QStringLiteral("kelvratestplugin"), QStringLiteral("a.so"));
    const QString path = install(QStringLiteral("kelvratestplugin2"), QStringLiteral("b.so"));

    Kv::PluginProxy hub;
    QList<Kv::Plugins::Plugin> available = hub.getAvailablePlugins();
    Kv::Plugins::Plugin record = *findRecord(available, QFileInfo(path).fileName());
    QSignalSpy unloaded(&hub, &Kv::Plugins::pluginUnloaded);
    QVERIFY(!hub.loadPlugin(&record));
    QVERIFY(!record.instance);
    QCOMPARE(unloaded.count(), 1);
    QCOMPARE(fileNames(hub.getAvailablePlugins()).first(), record.fileName);
    QVERIFY(hub.loadedPlugins().isEmpty());

    // A record that points outside the folder is refused and left alone.
    Kv::Plugins::Plugin outside = record;
    outside.fullPath = library(QStringLiteral("kelvratestplugin"));
    QVERIFY(!hub.loadPlugin(&outside));
    QVERIFY(!outside.instance);
    QCOMPARE(hub.getAvailablePlugins().size(), 2);
}

void PluginsTest::shutdownOnlyTellsThePlugins()
{
    const QString path = install(QStringLiteral("kelvratestplugin"), QStringLiteral("a.so"));
    setAllowed({ path });
    Kv::PluginProxy hub;
    hub.loadPlugins();
    QCOMPARE(hub.loadedPlugins().size(), 1);

    QSignalSpy unloaded(&hub, &Kv::Plugins::pluginUnloaded);
    hub.shutdown();
    QCOMPARE(calls(firstName).last(), QStringLiteral("unload"));
    QCOMPARE(hub.loadedPlugins().size(), 1);
    QCOMPARE(unloaded.count(), 0);
    QVERIFY(QPluginLoader(path).isLoaded());
}

KV_TEST_MAIN(PluginsTest)
#include "tst_plugins.moc"
