/*
 * Runs the plugins preferences page against three plugin libraries copied into a test profile.
 * main lays out the files and settings before the application starts, because one plugin has to
 * start with it; after that each test gets a fresh page from init. The tests steer a plugin
 * through the config.ini in its data folder and learn what was called on it from the calls.log
 * there. Pages come and go, but the running plugins and the settings are shared, so a test that
 * starts or stops a plugin puts it back for the next one.
 */
#include "app/application.h"
#include "app/settings.h"
#include "plugins/pluginproxy.h"
#include "plugins/pluginsmanager.h"

#include "signalwaiter.h"
#include "testapplication.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QtTest>

namespace {

QString profileFolder()
{
    return TestProfile::configDir() + QStringLiteral("/profiles/default");
}

// An empty file name gives the plugins folder itself with its trailing slash; main and the check
// of the init entry both use that.
QString pluginPath(const QString &file)
{
    return profileFolder() + QStringLiteral("/plugins/") + file;
}

// The data folder is the plugin's name with dashes for spaces: "Test plugin" becomes
// plugins/Test-plugin. The name is copied first because replace() changes the string it is called
// on.
QString dataFolder(const QString &name)
{
    return profileFolder() + QStringLiteral("/plugins/")
        + QString(name).replace(QLatin1Char(' '), QLatin1Char('-'));
}

// The settings object writes its file when it goes out of scope, so the value is on disk once this
// returns and a plugin started afterwards can read it.
void setConfig(const QString &name, const QString &key, const QVariant &value)
{
    QSettings settings(dataFolder(name) + QStringLiteral("/config.ini"), QSettings::IniFormat);
    settings.setValue(key, value);
}

// The entries of the plugin's log, oldest first, or an empty list when the log cannot be opened.
// Skipping empty parts drops the piece after the final newline, so last() is the latest call.
QStringList calls(const QString &name)
{
    QFile file(dataFolder(name) + QStringLiteral("/calls.log"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList allowed()
{
    return Kv::Settings().value(QStringLiteral("Plugin-Settings/AllowedPlugins")).toStringList();
}

} // namespace

// The plugins page with three test plugins in the profile, the third one
// started with the browser.
class PluginsManagerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void rowsRunningFirstThenByName();
    void saveWritesTheCheckedRows();
    void checkingStartsAndStops();
    void pluginThatCannotStart();
    void settingsButton();
    void disabledPage();

private:
    QListWidgetItem *row(const QString &name) const;
    QStringList rowNames() const;

    std::unique_ptr<Kv::PluginsManager> m_page;
    // Owned by the page: valid from init until cleanup destroys m_page.
    QListWidget *m_list = nullptr;
};

// Runs before each test function, so the row order is worked out anew from the plugins running at
// that moment.
void PluginsManagerTest::init()
{
    m_page = std::make_unique<Kv::PluginsManager>();
    m_list = m_page->findChild<QListWidget *>();
    m_page->load();
}

void PluginsManagerTest::cleanup()
{
    m_page.reset();
}

// Null when no row has exactly this text. The callers use the result unchecked, so the name has to
// match to the letter.
QListWidgetItem *PluginsManagerTest::row(const QString &name) const
{
    const QList<QListWidgetItem *> items = m_list->findItems(name, Qt::MatchExactly);
    return items.isEmpty() ? nullptr : items.first();
}

QStringList PluginsManagerTest::rowNames() const
{
    QStringList names;
    for (int i = 0; i < m_list->count(); ++i)
        names.append(m_list->item(i)->text());
    return names;
}

void PluginsManagerTest::rowsRunningFirstThenByName()
{
    // Only the third plugin runs, so it leads although its name sorts last; the other two follow
    // by name.
    QCOMPARE(rowNames(), QStringList({ "Third test plugin", "Second test plugin", "Test plugin" }));
    QCOMPARE(row(QStringLiteral("Third test plugin"))->checkState(), Qt::Checked);
    QCOMPARE(row(QStringLiteral("Test plugin"))->checkState(), Qt::Unchecked);

    const QListWidgetItem *item = row(QStringLiteral("Test plugin"));
    // The angle brackets in the author's name must arrive escaped, or the rich text of the tooltip
    // would take them for a tag.
    QCOMPARE(item->toolTip(),
        QStringLiteral("<b>Test plugin</b> 1.0<br/><i>Kelvra &lt;tests&gt;</i><br/>Exercises the "
                       "plugin interface"));
    QCOMPARE(item->data(Qt::UserRole + 2).toString(), QStringLiteral("Built for the tests only"));
    // No icon of its own: the preferences icon.
    QVERIFY(!item->icon().isNull());

    // Rows are filled once.
    m_page->load();
    QCOMPARE(m_list->count(), 3);
}

void PluginsManagerTest::saveWritesTheCheckedRows()
{
    // A page that was never shown writes nothing.
    const QStringList before = allowed();
    {
        Kv::PluginsManager unshown;
        // This page has no rows because load() was not called. Writing its state would replace the
        // allowed list with an empty one.
        unshown.save();
    }
    QCOMPARE(allowed(), before);

    m_page->save();
    QCOMPARE(allowed(), QStringList(pluginPath(QStringLiteral("c.so"))));
}

void PluginsManagerTest::checkingStartsAndStops()
{
    Kv::PluginProxy *hub = Kv::Application::instance()->plugins();
    // Counted relative to the start, since the third plugin is already running.
    const int running = hub->loadedPlugins().size();

    // The plugin starts inside this call: the next line checks the count without waiting for
    // events.
    row(QStringLiteral("Test plugin"))->setCheckState(Qt::Checked);
    QCOMPARE(hub->loadedPlugins().size(), running + 1);
    QVERIFY(calls(QStringLiteral("Test plugin"))
                .contains(QStringLiteral("init 1 ") + pluginPath(QString())));
    // Rows keep their places until the page is filled again.
    QCOMPARE(rowNames().last(), QStringLiteral("Test plugin"));

    m_page->save();
    // The paths come in row order: the third plugin (c.so) is still on top and the newly checked
    // one (a.so) at the bottom.
    QCOMPARE(allowed(),
        QStringList({ pluginPath(QStringLiteral("c.so")), pluginPath(QStringLiteral("a.so")) }));

    row(QStringLiteral("Test plugin"))->setCheckState(Qt::Unchecked);
    QCOMPARE(hub->loadedPlugins().size(), running);
    QCOMPARE(calls(QStringLiteral("Test plugin")).last(), QStringLiteral("unload"));

    // Unchecking every row saves an empty list.
    row(QStringLiteral("Third test plugin"))->setCheckState(Qt::Unchecked);
    m_page->save();
    QCOMPARE(allowed(), QStringList());
    // Starts the third plugin again for the tests that follow. The page is not saved after this,
    // so the stored list stays empty.
    row(QStringLiteral("Third test plugin"))->setCheckState(Qt::Checked);
}

// The row's check opens a modal box and does not return until the box is closed, so the timer that
// closes it must be running beforehand. It fires in the box's own event loop, every 20 ms.
void PluginsManagerTest::pluginThatCannotStart()
{
    setConfig(QStringLiteral("Second test plugin"), QStringLiteral("test"), false);
    QString text;
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&text] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            // The text is taken before the box closes, as the box may be gone afterwards.
            text = box->windowTitle() + QLatin1Char('|') + box->text();
            box->close();
        }
    });
    closer.start(20);

    row(QStringLiteral("Second test plugin"))->setCheckState(Qt::Checked);
    QCOMPARE(text, QStringLiteral("Error|Cannot load plugin!"));
    // The page takes the check back, so the row shows that the plugin is not running.
    QCOMPARE(row(QStringLiteral("Second test plugin"))->checkState(), Qt::Unchecked);
    // Lets the plugin start again, which settingsButton needs.
    setConfig(QStringLiteral("Second test plugin"), QStringLiteral("test"), true);
}

// The button is enabled only while the current row's plugin both runs and has settings. Each of
// the two conditions is tried without the other before both hold.
void PluginsManagerTest::settingsButton()
{
    auto *button = m_page->findChild<QPushButton *>();
    QVERIFY(button);

    // Running, without settings.
    m_list->setCurrentItem(row(QStringLiteral("Third test plugin")));
    QVERIFY(!button->isEnabled());
    // Not running.
    m_list->setCurrentItem(row(QStringLiteral("Test plugin")));
    QVERIFY(!button->isEnabled());

    // With settings (it says so from the start), once running: the button
    // opens them.
    m_list->setCurrentItem(row(QStringLiteral("Second test plugin")));
    QVERIFY(!button->isEnabled());
    row(QStringLiteral("Second test plugin"))->setCheckState(Qt::Checked);
    QVERIFY(button->isEnabled());
    button->click();
    QCOMPARE(calls(QStringLiteral("Second test plugin")).last(), QStringLiteral("showSettings"));
    // Stopping the plugin disables the button at once, though the current row has not changed.
    row(QStringLiteral("Second test plugin"))->setCheckState(Qt::Unchecked);
    QVERIFY(!button->isEnabled());
}

// The constructor alone has to disable the list, since load() is not called here. The key is
// removed at the end so that later readers get the default again.
void PluginsManagerTest::disabledPage()
{
    Kv::Settings().setValue(QStringLiteral("Plugin-Settings/EnablePlugin"), false);
    Kv::PluginsManager page;
    QVERIFY(!page.findChild<QListWidget *>()->isEnabled());
    Kv::Settings().remove(QStringLiteral("Plugin-Settings/EnablePlugin"));
}

int main(int argc, char **argv)
{
    TestProfile profile;
    profile.apply();

    // Three plugins in the profile; the third one starts with the browser.
    const struct
    {
        const char *library;
        const char *file;
    } plugins[] = { { "kelvratestplugin", "a.so" }, { "kelvratestplugin2", "b.so" },
        { "kelvratestplugin3", "c.so" } };
    // Creates the profile folder on the way, as the plugins folder lies inside it.
    QDir().mkpath(pluginPath(QString()));
    for (const auto &plugin : plugins) {
        if (!QFile::copy(QStringLiteral(KELVRA_TEST_PLUGIN_DIR "/lib")
                    + QLatin1String(plugin.library) + QStringLiteral(".so"),
                pluginPath(QLatin1String(plugin.file))))
            return 1;
    }
    setConfig(QStringLiteral("Second test plugin"), QStringLiteral("hasSettings"), true);
    {
        // The block ends the life of this object, and so writes the file, before the application
        // below reads it.
        QSettings settings(profileFolder() + QStringLiteral("/settings.ini"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Plugin-Settings/AllowedPlugins"),
            QStringList(pluginPath(QStringLiteral("c.so"))));
    }

    TestApplication app;
    if (app.isClosing())
        return 1;

    PluginsManagerTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pluginsmanager.moc"
