// A plugin built only for the tests. What it answers comes from
// <plugins folder>/<name>/config.ini, and every call it receives is appended
// to <plugins folder>/<name>/calls.log, one line per call, so that tests in
// this process and in a browser process can both follow it.
#include "app/application.h"
#include "app/datapaths.h"
#include "plugins/plugininterface.h"
#include "plugins/pluginproxy.h"
#include "plugins/sidebarinterface.h"
#include "web/webtab.h"
#include "window/tabwidget.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <QToolButton>

namespace {

const QString pluginName = QStringLiteral(KV_TEST_PLUGIN_NAME);

QString dataFolder()
{
    return Kv::DataPaths::path(Kv::DataPaths::CurrentProfile) + QStringLiteral("/plugins/")
        + QString(pluginName).replace(QLatin1Char(' '), QLatin1Char('-'));
}

void markLoaded()
{
    const QByteArray marker = qgetenv("KV_TEST_PLUGIN_MARKER");
    if (marker.isEmpty())
        return;
    QFile file(QString::fromLocal8Bit(marker));
    if (file.open(QIODevice::Append))
        file.write(pluginName.toUtf8() + " loaded\n");
}

struct LoadMark
{
    LoadMark() { markLoaded(); }
};
const LoadMark loadMark;

// A side bar the plugin registers and, on purpose, never withdraws itself:
// the browser must take it away before the library goes.
class TestSideBar : public Kv::SideBarInterface
{
public:
    using Kv::SideBarInterface::SideBarInterface;
    QString title() const override { return pluginName; }
    QAction *createMenuAction() override { return new QAction(pluginName, this); }
    QWidget *createSideBarWidget(Kv::TabWidget *) override { return new QWidget; }
};

} // namespace

class TestPlugin : public QObject, public Kv::PluginInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KvPluginInterface_iid)
    Q_INTERFACES(Kv::PluginInterface)

public:
    Kv::PluginProp pluginProp() override
    {
        log(QStringLiteral("pluginProp"));
        Kv::PluginProp prop;
        prop.name = config(QStringLiteral("name"), pluginName).toString();
        prop.info = QStringLiteral("Exercises the plugin interface");
        prop.description = QStringLiteral("Built for the tests only");
        prop.author = QStringLiteral("Kelvra <tests>");
        prop.version = QStringLiteral("1.0");
        prop.hasSettings = config(QStringLiteral("hasSettings"), false).toBool();
        return prop;
    }

    void init(InitState state, const QString &pluginsPath) override
    {
        log(QStringLiteral("init %1 %2").arg(state).arg(pluginsPath));
        Kv::Application *app = Kv::Application::instance();
        if (!app || !app->plugins())
            return;
        // Whether the launcher set the rendering choice before the
        // application object: a test of the real program reads it here.
        if (config(QStringLiteral("logRendering"), false).toBool()) {
            log(QStringLiteral("softwareOpenGL %1")
                    .arg(QCoreApplication::testAttribute(Qt::AA_UseSoftwareOpenGL)
                            ? QStringLiteral("on")
                            : QStringLiteral("off")));
        }
        if (config(QStringLiteral("sideBar"), false).toBool())
            app->addSidebar(pluginName, new TestSideBar(this));
        Kv::PluginProxy *hub = app->plugins();
        const QStringList handlers = config(QStringLiteral("handlers")).toStringList();
        for (const QString &handler : handlers)
            hub->registerAppEventHandler(Kv::PluginProxy::EventHandlerType(handler.toInt()), this);

        // The object types of these signals need not be complete here.
        connect(hub, SIGNAL(webPageCreated(Kv::WebPage *)), this, SLOT(webPageCreated()));
        connect(hub, SIGNAL(webPageDeleted(Kv::WebPage *)), this, SLOT(webPageDeleted()));
        connect(hub, SIGNAL(webTabCreated(Kv::WebTab *)), this, SLOT(webTabCreated()));
        connect(hub, SIGNAL(webTabDeleted(Kv::WebTab *)), this, SLOT(webTabDeleted()));
        connect(hub, SIGNAL(tabsSpaceCreated(Kv::TabWidget *)), this, SLOT(tabsSpaceCreated()));
        connect(hub, SIGNAL(tabsSpaceDeleted(Kv::TabWidget *)), this,
            SLOT(tabsSpaceDeleted(Kv::TabWidget *)));
        connect(
            hub, SIGNAL(mainWindowCreated(Kv::BrowserWindow *)), this, SLOT(mainWindowCreated()));
        connect(
            hub, SIGNAL(mainWindowDeleted(Kv::BrowserWindow *)), this, SLOT(mainWindowDeleted()));
        connect(hub, &Kv::PluginProxy::themeChanged, this,
            [this](bool dark) { log(QStringLiteral("themeChanged %1").arg(dark)); });
        // As a person who comes back to the screen at a time of the test's
        // choosing (config "answerCrashQuestion"): the plugin notes when the
        // question of a start after a crash shows, and clicks the button
        // named in the file "crash-answer" of its folder once it appears.
        if (config(QStringLiteral("answerCrashQuestion"), false).toBool())
            app->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *box = qobject_cast<QMessageBox *>(watched);
        if (event->type() == QEvent::Show && box
            && box->windowTitle() == QLatin1String("Start after crash")) {
            log(QStringLiteral("crashQuestion shown"));
            auto *timer = new QTimer(box);
            connect(timer, &QTimer::timeout, box, [this, box] {
                QFile file(dataFolder() + QStringLiteral("/crash-answer"));
                if (!file.open(QIODevice::ReadOnly))
                    return;
                const QString answer = QString::fromUtf8(file.readAll()).trimmed();
                const QList<QAbstractButton *> buttons = box->buttons();
                for (QAbstractButton *button : buttons) {
                    if (button->text() == answer) {
                        log(QStringLiteral("crashQuestion answered ") + answer);
                        button->click();
                        return;
                    }
                }
            });
            timer->start(20);
        }
        return QObject::eventFilter(watched, event);
    }

    void unload() override { log(QStringLiteral("unload")); }

    bool testPlugin() override
    {
        log(QStringLiteral("testPlugin"));
        return config(QStringLiteral("test"), true).toBool();
    }

    QTranslator *getTranslator(const QString &locale) override
    {
        log(QStringLiteral("getTranslator ") + locale);
        return nullptr;
    }

    void showSettings(QWidget *parent) override
    {
        Q_UNUSED(parent)
        log(QStringLiteral("showSettings"));
    }

    QWidget *navigationBarButton(Kv::TabWidget *tabWidget) override
    {
        log(QStringLiteral("navigationBarButton"));
        if (!config(QStringLiteral("button"), true).toBool())
            return nullptr;
        auto *button = new QToolButton;
        button->setObjectName(QStringLiteral("testplugin-button"));
        button->setText(pluginName);
        m_buttons.insert(tabWidget, button);
        return button;
    }

    void populateWebViewMenu(
        QMenu *menu, Kv::WebView *view, const Kv::WebHitTestResult &result) override
    {
        Q_UNUSED(view)
        Q_UNUSED(result)
        log(QStringLiteral("populateWebViewMenu"));
        menu->addAction(pluginName + QStringLiteral(" page action"));
    }

    void populateExtensionsMenu(QMenu *menu, Kv::TabWidget *tabWidget) override
    {
        Q_UNUSED(tabWidget)
        log(QStringLiteral("populateExtensionsMenu"));
        menu->addAction(pluginName + QStringLiteral(" tools action"));
    }

    bool mouseDoubleClick(
        const Kv::Application::ObjectName &type, QObject *, QMouseEvent *) override
    {
        return input(QStringLiteral("mouseDoubleClick"), type);
    }
    bool mousePress(const Kv::Application::ObjectName &type, QObject *, QMouseEvent *) override
    {
        return input(QStringLiteral("mousePress"), type);
    }
    bool mouseRelease(const Kv::Application::ObjectName &type, QObject *, QMouseEvent *) override
    {
        return input(QStringLiteral("mouseRelease"), type);
    }
    bool mouseMouve(const Kv::Application::ObjectName &type, QObject *, QMouseEvent *) override
    {
        return input(QStringLiteral("mouseMove"), type);
    }
    bool wheelEvent(const Kv::Application::ObjectName &type, QObject *, QWheelEvent *) override
    {
        return input(QStringLiteral("wheel"), type);
    }
    bool keyPress(const Kv::Application::ObjectName &type, QObject *, QKeyEvent *event) override
    {
        return input(QStringLiteral("keyPress"), type, event ? event->key() : 0);
    }
    bool keyRelease(const Kv::Application::ObjectName &type, QObject *, QKeyEvent *event) override
    {
        return input(QStringLiteral("keyRelease"), type, event ? event->key() : 0);
    }

    bool processCommand(const QString &command, const QStringList &arguments) override
    {
        log(QStringLiteral("command ")
            + (QStringList { command } + arguments).join(QLatin1Char(' ')));
        return config(QStringLiteral("commands")).toStringList().contains(command);
    }

    bool acceptNavigationRequest(Kv::WebPage *, const QUrl &url,
        QWebEnginePage::NavigationType type, bool isMainFrame) override
    {
        log(QStringLiteral("navigation %1 %2 %3").arg(url.toString()).arg(type).arg(isMainFrame));
        const QString veto = config(QStringLiteral("veto")).toString();
        return veto.isEmpty() || !url.toString().contains(veto);
    }

private Q_SLOTS:
    void webPageCreated() { log(QStringLiteral("webPageCreated")); }
    void webPageDeleted() { log(QStringLiteral("webPageDeleted")); }
    void webTabCreated() { log(QStringLiteral("webTabCreated")); }
    void webTabDeleted() { log(QStringLiteral("webTabDeleted")); }
    void tabsSpaceCreated() { log(QStringLiteral("tabsSpaceCreated")); }
    // As a plugin that keeps the buttons it gives: it deletes a space's
    // button when it hears of the space going (config "deleteButton"), and
    // may ask every tab of it for its address bar then ("askAddressBars").
    // A plugin would delete the button through a plain pointer; this one
    // notes whether the button was still there, so that a test sees a
    // button deleted before its time instead of crashing on it.
    void tabsSpaceDeleted(Kv::TabWidget *space)
    {
        log(QStringLiteral("tabsSpaceDeleted"));
        const bool gaveButton = m_buttons.contains(space);
        const QPointer<QWidget> button = m_buttons.take(space);
        if (gaveButton && config(QStringLiteral("deleteButton"), false).toBool()) {
            if (button) {
                log(QStringLiteral("button deleted"));
                delete button.data();
            } else {
                log(QStringLiteral("button already gone"));
            }
        }
        if (config(QStringLiteral("askAddressBars"), false).toBool()) {
            const QList<Kv::WebTab *> tabs = space->allTabs();
            for (Kv::WebTab *tab : tabs)
                tab->addressBar();
        }
    }
    // As a person who opens an address in a private window from the
    // bookmarks (config "privateWindow"): once, from a browser that is not
    // private itself, so that the private window does not open another.
    void mainWindowCreated()
    {
        log(QStringLiteral("mainWindowCreated"));
        const QString address = config(QStringLiteral("privateWindow")).toString();
        Kv::Application *app = Kv::Application::instance();
        if (address.isEmpty() || !app || app->privateBrowsing() || m_privateWindowOpened)
            return;
        m_privateWindowOpened = true;
        QTimer::singleShot(0, app, [app, address] { app->startPrivateBrowsing(QUrl(address)); });
    }
    void mainWindowDeleted() { log(QStringLiteral("mainWindowDeleted")); }

private:
    // The button given to each tab space with a navigation row.
    QHash<Kv::TabWidget *, QPointer<QWidget>> m_buttons;
    bool m_privateWindowOpened = false;

    QVariant config(const QString &key, const QVariant &defaultValue = QVariant()) const
    {
        QSettings settings(dataFolder() + QStringLiteral("/config.ini"), QSettings::IniFormat);
        return settings.value(key, defaultValue);
    }

    bool input(const QString &hook, Kv::Application::ObjectName type, int key = 0)
    {
        log(key ? QStringLiteral("%1 %2 %3").arg(hook).arg(type).arg(key)
                : QStringLiteral("%1 %2").arg(hook).arg(type));
        return config(QStringLiteral("consume"), false).toBool();
    }

    void log(const QString &line) const
    {
        QDir().mkpath(dataFolder());
        QFile file(dataFolder() + QStringLiteral("/calls.log"));
        if (file.open(QIODevice::Append))
            file.write(line.toUtf8() + '\n');
    }
};

#include "testplugin.moc"
