#include "app/settings.h"
#include "plugins/sidebarinterface.h"
#include "window/browserwindow.h"
#include "window/mainmenu.h"
#include "window/sidebar.h"
#include "window/sidebarmanager.h"
#include "window/sidebartitle.h"
#include "window/tabwidget.h"

#include "../web/webtestapp.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>

using Kv::Application;
using Kv::BrowserWindow;
using Kv::SideBar;
using Kv::TabWidget;

namespace {

// A provider as a plugin registers it.
class Provider : public Kv::SideBarInterface
{
public:
    explicit Provider(const QString &title)
        : m_title(title)
    {
    }
    QString title() const override { return m_title; }
    // The provider is the action's parent, so an action lives no longer than its provider.
    QAction *createMenuAction() override { return new QAction(m_title, this); }
    // The widget is handed over without a parent, and whoever asked for it places and deletes it.
    QWidget *createSideBarWidget(TabWidget *) override
    {
        auto *widget = new QWidget;
        widget->setProperty("provider", m_title);
        lastWidget = widget;
        return widget;
    }
    // Turns null when the widget is deleted, so a test can compare it with the panel's content
    // without holding a dangling pointer.
    QPointer<QWidget> lastWidget;

private:
    QString m_title;
};

// Reads through a new Settings object at each call. A missing key and an empty value both come
// back as an empty string, which is how the tests see "no side bar".
QString activeSetting()
{
    return Kv::Settings().value(QStringLiteral("SideBars/Active"), QString()).toString();
}

// Finds an entry by the provider id in its data, not by its text. Null if there is none, so a
// caller that triggers the result at once must know the id is registered.
QAction *menuEntry(QMenu *menu, const QString &id)
{
    for (QAction *action : menu->actions()) {
        if (action->data().toString() == id)
            return action;
    }
    return nullptr;
}

} // namespace

// The side bar of a tab space: opened, swapped and closed from the side-bars
// menu, remembered in the settings for every tab space, and taken down when
// its provider goes.
class SideBarTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void menuTogglesAndSwaps();
    void closeButtonClearsSetting();
    void comesBackInNewTabSpaces();
    void unknownIdsLeaveNoPanel();
    void removedProviderTakesItsPanel();
    void noProviderGreysTheEntry();

private:
    TabWidget *newSpace();

    // Made once in initTestCase(). Removing a provider from the application does not delete it,
    // which lets the tests register the same object again.
    Provider *m_files = nullptr;
    Provider *m_notes = nullptr;
    // Guarded pointers, as a window may be gone before cleanup() reaches it.
    QList<QPointer<BrowserWindow>> m_windows;
};

void SideBarTest::initTestCase()
{
    m_files = new Provider(QStringLiteral("Files"));
    m_notes = new Provider(QStringLiteral("Notes"));
    Application::instance()->addSidebar(QStringLiteral("files"), m_files);
    Application::instance()->addSidebar(QStringLiteral("notes"), m_notes);
}

// Without this, a side bar left active by one test would open by itself in the next test's first
// tab space.
void SideBarTest::init()
{
    Kv::Settings().remove(QStringLiteral("SideBars/Active"));
}

void SideBarTest::cleanup()
{
    for (const QPointer<BrowserWindow> &window : qAsConst(m_windows)) {
        if (window)
            window->close();
    }
    m_windows.clear();
}

// The stored side bar is already open when this returns, so a test that needs a certain setting
// has to write it before the call. The window is noted for cleanup(), which runs after a failed
// test too.
TabWidget *SideBarTest::newSpace()
{
    BrowserWindow *window = Application::instance()->createWindow(Application::NewWindow);
    m_windows.append(window);
    window->postLaunch();
    return window->tabWidget();
}

void SideBarTest::menuTogglesAndSwaps()
{
    TabWidget *space = newSpace();
    QMenu menu;
    space->createSideBarsMenu(&menu);
    QCOMPARE(menu.actions().count(), 2);
    QVERIFY(menuEntry(&menu, QStringLiteral("files")));
    QVERIFY(!menuEntry(&menu, QStringLiteral("files"))->isChecked());
    // Their shortcuts work inside the tab space.
    QVERIFY(space->actions().contains(menuEntry(&menu, QStringLiteral("files"))));

    menuEntry(&menu, QStringLiteral("files"))->trigger();
    QPointer<SideBar> sideBar = space->sideBar();
    QVERIFY(sideBar);
    QCOMPARE(sideBar->objectName(), QStringLiteral("sidebar"));
    QCOMPARE(sideBar->title(), QStringLiteral("Files"));
    QCOMPARE(sideBar->widget()->objectName(), QStringLiteral("sidebar-content"));
    // Index 0 puts the panel ahead of the pages in the splitter.
    QCOMPARE(space->sideBarSplitter()->indexOf(sideBar), 0);
    QCOMPARE(activeSetting(), QStringLiteral("files"));

    // Rebuilt before it shows, with the active entry checked.
    space->createSideBarsMenu(&menu);
    // Still two: building again replaces the old entries instead of adding to them.
    QCOMPARE(menu.actions().count(), 2);
    QVERIFY(menuEntry(&menu, QStringLiteral("files"))->isChecked());

    // Another entry swaps title and content in the same panel.
    QPointer<QWidget> filesContent = sideBar->widget();
    menuEntry(&menu, QStringLiteral("notes"))->trigger();
    // The same SideBar object as before, so a swap does not close the panel and open another.
    QCOMPARE(space->sideBar(), sideBar.data());
    QCOMPARE(sideBar->title(), QStringLiteral("Notes"));
    QCOMPARE(sideBar->widget(), m_notes->lastWidget.data());
    // The old content is gone as soon as the trigger returns; no event loop runs in between.
    QVERIFY(!filesContent);
    QCOMPARE(activeSetting(), QStringLiteral("notes"));

    // The active entry closes it, and opens it again afterwards.
    space->createSideBarsMenu(&menu);
    menuEntry(&menu, QStringLiteral("notes"))->trigger();
    QVERIFY(!space->sideBar());
    // The tab space lets go of the panel at once, but the widget itself is deleted later, hence
    // the wait.
    QTRY_VERIFY(!sideBar);
    QCOMPARE(activeSetting(), QString());
    space->createSideBarsMenu(&menu);
    menuEntry(&menu, QStringLiteral("notes"))->trigger();
    QVERIFY(space->sideBar());
    QCOMPARE(space->sideBar()->title(), QStringLiteral("Notes"));

    // The main menu's View menu holds the side-bars menu of its space.
    auto *mainMenu = qobject_cast<Kv::MainMenu *>(space->mainMenu());
    QVERIFY(mainMenu);
    QMenu *sideBarsMenu = nullptr;
    for (QAction *action : mainMenu->actions()) {
        // Separators and plain entries have no menu to look into.
        if (!action->menu())
            continue;
        for (QAction *inner : action->menu()->actions()) {
            if (inner->menu() && inner->text() == QStringLiteral("Side Bar"))
                sideBarsMenu = inner->menu();
        }
    }
    QVERIFY(sideBarsMenu);
    // The menu is not popped up here, so the signal that fills it is sent by hand.
    emit sideBarsMenu->aboutToShow();
    QCOMPARE(sideBarsMenu->actions().count(), 2);
    QVERIFY(menuEntry(sideBarsMenu, QStringLiteral("notes"))->isChecked());
}

void SideBarTest::closeButtonClearsSetting()
{
    TabWidget *space = newSpace();
    space->sideBarManager()->showSideBar(QStringLiteral("files"), false);
    QPointer<SideBar> sideBar = space->sideBar();
    QVERIFY(sideBar);
    // A splitter reports size 0 for a hidden or collapsed widget, so this shows that the panel,
    // first in the splitter, really takes up room.
    QCOMPARE(space->sideBarSplitter()->sizes().first() > 0, true);

    QTest::mouseClick(sideBar->titleBar()->closeButton(), Qt::LeftButton);
    QTRY_VERIFY(!sideBar);
    QCOMPARE(activeSetting(), QString());
    // The manager keeps the active id apart from the setting, and both must be emptied, or the
    // menu would go on showing a checked entry.
    QCOMPARE(space->sideBarManager()->activeSideBar(), QString());
    QMenu menu;
    space->createSideBarsMenu(&menu);
    for (QAction *action : menu.actions())
        QVERIFY(!action->isChecked());

    // "None" and an empty id open nothing.
    space->sideBarManager()->showSideBar(QStringLiteral("None"), true);
    space->sideBarManager()->showSideBar(QString(), true);
    QVERIFY(!space->sideBar());
}

void SideBarTest::comesBackInNewTabSpaces()
{
    TabWidget *space = newSpace();
    space->sideBarManager()->showSideBar(QStringLiteral("notes"), true);
    QVERIFY(space->sideBar());

    // A tab space made later (after a restart too) reads the same setting.
    TabWidget *later = newSpace();
    QVERIFY(later->sideBar());
    QCOMPARE(later->sideBar()->title(), QStringLiteral("Notes"));

    // Closing windows while the application quits would keep it; closing
    // one panel by hand clears it for all.
    later->sideBar()->close();
    // Checked without a wait: the setting is cleared during close(), not when the panel is
    // deleted.
    QCOMPARE(activeSetting(), QString());
}

void SideBarTest::unknownIdsLeaveNoPanel()
{
    // Stored before the tab space is made, since that is when it is read.
    Kv::Settings().setValue(QStringLiteral("SideBars/Active"), QStringLiteral("gone-plugin"));
    TabWidget *space = newSpace();
    QVERIFY(!space->sideBar());
    // An id without a provider is also wiped from the settings, so it is not tried again in the
    // next tab space.
    QCOMPARE(activeSetting(), QString());
}

void SideBarTest::removedProviderTakesItsPanel()
{
    TabWidget *withFiles = newSpace();
    withFiles->sideBarManager()->showSideBar(QStringLiteral("files"), false);
    TabWidget *withNotes = newSpace();
    withNotes->sideBarManager()->showSideBar(QStringLiteral("notes"), false);
    QPointer<SideBar> filesBar = withFiles->sideBar();
    // Taken before the removal, as the panel may no longer be there to ask afterwards.
    QPointer<QWidget> filesContent = filesBar->widget();

    Application::instance()->removeSidebar(m_files);
    QVERIFY(!Application::instance()->sidebars().contains(QStringLiteral("files")));
    // Content made by the provider has to be gone when removeSidebar() returns; the panel around
    // it may follow later.
    QVERIFY(!filesContent);
    QTRY_VERIFY(!filesBar);
    QVERIFY(withNotes->sideBar());
    QCOMPARE(withNotes->sideBar()->title(), QStringLiteral("Notes"));

    // Providers are registered once for the whole run, so the next test needs this one back.
    Application::instance()->addSidebar(QStringLiteral("files"), m_files);
}

void SideBarTest::noProviderGreysTheEntry()
{
    TabWidget *space = newSpace();
    auto *mainMenu = qobject_cast<Kv::MainMenu *>(space->mainMenu());
    QVERIFY(mainMenu);
    QMenu *viewMenu = nullptr;
    QAction *sideBarEntry = nullptr;
    for (QAction *action : mainMenu->actions()) {
        if (!action->menu())
            continue;
        for (QAction *inner : action->menu()->actions()) {
            if (inner->menu() && inner->text() == QStringLiteral("Side Bar")) {
                // The View menu is kept along with the entry, because the entry is enabled or
                // greyed when the menu that holds it is about to show, not when its own submenu
                // is.
                viewMenu = action->menu();
                sideBarEntry = inner;
            }
        }
    }
    QVERIFY(viewMenu && sideBarEntry);
    emit viewMenu->aboutToShow();
    QVERIFY(sideBarEntry->isEnabled());

    // Both have to go: the entry is greyed for want of any provider.
    Application::instance()->removeSidebar(m_files);
    Application::instance()->removeSidebar(m_notes);
    emit viewMenu->aboutToShow();
    QVERIFY(!sideBarEntry->isEnabled());

    Application::instance()->addSidebar(QStringLiteral("files"), m_files);
    Application::instance()->addSidebar(QStringLiteral("notes"), m_notes);
    // Sent again after the change, since the entry's state is worked out anew each time the menu
    // is about to show.
    emit viewMenu->aboutToShow();
    QVERIFY(sideBarEntry->isEnabled());
}

KV_WEB_TEST_MAIN(SideBarTest)
#include "tst_sidebar.moc"
