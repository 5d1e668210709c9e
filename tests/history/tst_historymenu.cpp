/*
 * Drives the History menu, its submenus and the history manager against real page loads in one
 * browser window, which is opened once and shared by the tests. Before each test the history table
 * is emptied and a new blank tab is selected. A test then loads pages in the current tab, fires
 * the menu's show signal to have it filled, and triggers entries by position or text. Results are
 * read back from the tab's address, the tab count, the manager's model and the database; those
 * that arrive later are polled with waitFor().
 */
#include "app/settings.h"
#include "history/history.h"
#include "history/historymanager.h"
#include "history/historymenu.h"
#include "history/historymodel.h"
#include "history/historytreeview.h"
#include "web/tabbedwebview.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/mainmenu.h"
#include "window/navigationtoolbar.h"
#include "window/tabwidget.h"
#include "window/toolbutton.h"

#include "../web/webtestapp.h"
#include "httpserver.h"

#include <QLineEdit>
#include <QPointer>
#include <QSqlQuery>

using Kv::Application;
using Kv::BrowserWindow;
using Kv::HistoryManager;
using Kv::HistoryMenu;
using Kv::TabWidget;

// The History menu and the history manager in a running browser: pages
// visited on the loopback server show in both, open from them, and deletions
// reach the database.
class HistoryMenuTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    // Qt Test runs these in the order declared. Tabs opened by one test stay for the next, so tab
    // counts are compared with a count taken inside the test.
    void latestVisitsBackAndForward();
    void mostVisited();
    void closedTabs();
    void managerFromMenuAndToolBar();
    void managerShowsSearchesAndDeletes();
    void menuBarFollowsTabSpace();
    void managerOutlivesItsWindow();

private:
    // The menu belonging to the given tab space, or null if that has no main menu or no history
    // menu within it.
    HistoryMenu *menuOf(TabWidget *tabWidget) const;
    // No menu pops up on screen: emitting the signal by hand runs whatever fills the menu, and
    // hide() does the same for closing.
    static void show(QMenu *menu) { emit menu->aboutToShow(); }
    static void hide(QMenu *menu) { emit menu->aboutToHide(); }
    static QStringList texts(QMenu *menu);
    static int historyRows(const QString &path);
    // Looked up anew at each call, so it follows the current tab. Keep the pointer if a page is
    // needed after another tab is selected.
    Kv::TabbedWebView *view() const { return m_tabWidget->webTab()->webView(); }
    bool loadPage(const QString &path) { return loadAndWait(view(), m_server.url(path)); }
    HistoryManager *currentManager() const;

    HttpServer m_server;
    // A QPointer turns null when the window is destroyed, which lets cleanupTestCase() tell
    // whether there is still one to close.
    QPointer<BrowserWindow> m_window;
    QPointer<TabWidget> m_tabWidget;
    QString m_longTitle;
};

HistoryMenu *HistoryMenuTest::menuOf(TabWidget *tabWidget) const
{
    QMenu *main = tabWidget->mainMenu();
    return main ? main->findChild<HistoryMenu *>() : nullptr;
}

// Separators become "-", so each action gives exactly one string and a position in the list is
// also the position in actions().
QStringList HistoryMenuTest::texts(QMenu *menu)
{
    QStringList result;
    for (QAction *action : menu->actions())
        result.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return result;
}

// Counts rows whose address ends in the path, so host and port of the server don't matter. A
// failed query gives -1, which matches neither an expected 0 nor an expected 1.
int HistoryMenuTest::historyRows(const QString &path)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM history WHERE url LIKE ?"));
    query.addBindValue(QString(QLatin1Char('%') + path));
    return query.exec() && query.next() ? query.value(0).toInt() : -1;
}

// Null when the current tab shows something other than a history manager.
HistoryManager *HistoryMenuTest::currentManager() const
{
    return qobject_cast<HistoryManager *>(m_tabWidget->application(m_tabWidget->webTab()));
}

void HistoryMenuTest::initTestCase()
{
    QVERIFY(m_server.listen());
    // Longer than the 40 characters the menu shows: of these 45, the first 40 remain, followed by
    // "..".
    m_longTitle = QString(45, QLatin1Char('x'));
    m_server.setRoute("/long",
        "<html><head><title>" + m_longTitle.toUtf8() + "</title></head><body>long</body></html>");
    m_window = Application::instance()->createWindow(Application::NewWindow);
    m_window->postLaunch();
    m_tabWidget = m_window->tabWidget();
    QVERIFY(m_tabWidget);
    QVERIFY(menuOf(m_tabWidget));
}

void HistoryMenuTest::cleanupTestCase()
{
    if (m_window)
        m_window->close();
}

void HistoryMenuTest::init()
{
    Application::instance()->history()->clearHistory();
    m_tabWidget->addView(
        Kv::LoadRequest(QUrl()), Application::SelectTab | Application::KeepEmptyUrl);
}

void HistoryMenuTest::latestVisitsBackAndForward()
{
    HistoryMenu *menu = menuOf(m_tabWidget);
    // An empty history: the fixed entries and one separator.
    show(menu);
    // These eight stay at the top once visits are listed, which is why the visits are read from
    // position 8 on below.
    QCOMPARE(menu->actions().size(), 8);
    QVERIFY(menu->actions().last()->isSeparator());
    hide(menu);

    QVERIFY(loadPage(QStringLiteral("/a")));
    QVERIFY(loadPage(QStringLiteral("/b")));
    QVERIFY(loadPage(QStringLiteral("/long")));
    QVERIFY(waitFor([] { return historyRows(QStringLiteral("/long")) == 1; }));

    show(menu);
    // The blank pages of the window's tabs finish loading whenever the
    // engine gets to them, so they may be listed anywhere among them.
    QStringList shown = texts(menu).mid(8);
    shown.removeAll(QStringLiteral("Empty page"));
    // Cut only after the blank pages are gone; cutting first could lose one of the three visits to
    // a blank page.
    shown = shown.mid(0, 3);
    QCOMPARE(shown,
        QStringList({ m_longTitle.left(40) + QStringLiteral(".."), QStringLiteral("/b"),
            QStringLiteral("/a") }));
    QAction *back = menu->actions().at(0);
    QAction *forward = menu->actions().at(1);
    QVERIFY(back->isEnabled());
    QVERIFY(!forward->isEnabled());
    hide(menu);
    // Nothing lies ahead of "/long", so Forward is off while the menu is shown. Hiding the menu
    // enables it again, whether or not there is a page to go to.
    QVERIFY(forward->isEnabled());

    // A latest visit loads in the current tab, not in a new one.
    const int tabs = m_tabWidget->count();
    show(menu);
    const QList<QAction *> entries = menu->actions();
    const auto a = std::find_if(entries.cbegin(), entries.cend(),
        [](QAction *action) { return action->text() == QLatin1String("/a"); });
    QVERIFY(a != entries.cend());
    (*a)->trigger();
    QVERIFY(waitFor([this] { return view()->url().path() == QLatin1String("/a"); }));
    QCOMPARE(m_tabWidget->count(), tabs);

    // The tab has gone through "/a", "/b", "/long" and "/a" again, so one step back is "/long",
    // not "/b".
    back->trigger();
    QVERIFY(waitFor([this] { return view()->url().path() == QLatin1String("/long"); }));
}

void HistoryMenuTest::mostVisited()
{
    HistoryMenu *menu = menuOf(m_tabWidget);
    show(menu->mostVisitedMenu());
    QCOMPARE(texts(menu->mostVisitedMenu()), QStringList { QStringLiteral("Empty") });
    QVERIFY(!menu->mostVisitedMenu()->actions().first()->isEnabled());

    QVERIFY(loadPage(QStringLiteral("/b")));
    QVERIFY(loadPage(QStringLiteral("/a")));
    QVERIFY(loadPage(QStringLiteral("/b")));
    QVERIFY(waitFor([] { return historyRows(QStringLiteral("/a")) == 1; }));

    show(menu->mostVisitedMenu());
    // Highest count first; the blank page of the new tab, visited once
    // like "/a", may come before or after it.
    const QStringList shown = texts(menu->mostVisitedMenu());
    QCOMPARE(shown.first(), QStringLiteral("/b"));
    QVERIFY(shown.contains(QStringLiteral("/a")));
    menu->mostVisitedMenu()->actions().at(shown.indexOf(QStringLiteral("/a")))->trigger();
    QVERIFY(waitFor([this] { return view()->url().path() == QLatin1String("/a"); }));
}

void HistoryMenuTest::closedTabs()
{
    HistoryMenu *menu = menuOf(m_tabWidget);
    m_tabWidget->clearClosedTabsList();
    show(menu->closedTabsMenu());
    QCOMPARE(texts(menu->closedTabsMenu()), QStringList { QStringLiteral("Empty") });

    // Each round closes the tab it opened, so "/three" is the newest closed tab and heads the
    // list.
    for (const char *path : { "/one", "/two", "/three" }) {
        m_tabWidget->addView(
            Kv::LoadRequest(QUrl()), Application::SelectTab | Application::KeepEmptyUrl);
        QVERIFY(loadPage(QLatin1String(path)));
        m_tabWidget->closeTab();
    }
    show(menu->closedTabsMenu());
    QCOMPARE(texts(menu->closedTabsMenu()),
        QStringList({ QStringLiteral("/three"), QStringLiteral("/two"), QStringLiteral("/one"),
            QStringLiteral("-"), QStringLiteral("Restore All Closed Tabs"),
            QStringLiteral("Clear list") }));

    // The second newest comes back; the others stay listed.
    menu->closedTabsMenu()->actions().at(1)->trigger();
    QVERIFY(waitFor([this] { return view()->url().path() == QLatin1String("/two"); }));
    show(menu->closedTabsMenu());
    QCOMPARE(texts(menu->closedTabsMenu()).mid(0, 2),
        QStringList({ QStringLiteral("/three"), QStringLiteral("/one") }));

    // The last entry is "Clear list", also after one tab has been restored.
    menu->closedTabsMenu()->actions().last()->trigger();
    show(menu->closedTabsMenu());
    QCOMPARE(texts(menu->closedTabsMenu()), QStringList { QStringLiteral("Empty") });
}

void HistoryMenuTest::managerFromMenuAndToolBar()
{
    // From the menu's "Show All History".
    const int tabs = m_tabWidget->count();
    menuOf(m_tabWidget)->actions().at(3)->trigger();
    QCOMPARE(m_tabWidget->count(), tabs + 1);
    QVERIFY(currentManager());

    // From the navigation tool bar's button.
    Kv::Settings().setValue(QStringLiteral("Settings/useTopToolBar"), true);
    // The stored value takes effect in the open window only when the settings are loaded again.
    Application::instance()->loadSettings();
    QVERIFY(m_tabWidget->navigationToolBar());
    auto *button = m_tabWidget->navigationToolBar()->findChild<Kv::ToolButton *>(
        QStringLiteral("navigation-button-view-history"));
    QVERIFY(button);
    button->click();
    QCOMPARE(m_tabWidget->count(), tabs + 2);
    QVERIFY(currentManager());
    Kv::Settings().setValue(QStringLiteral("Settings/useTopToolBar"), false);
    Application::instance()->loadSettings();
}

void HistoryMenuTest::managerShowsSearchesAndDeletes()
{
    QVERIFY(loadPage(QStringLiteral("/apple")));
    QVERIFY(loadPage(QStringLiteral("/banana")));
    QVERIFY(waitFor([] { return historyRows(QStringLiteral("/banana")) == 1; }));

    // Taken before the manager opens, since view() would then look at the manager's tab. The
    // "/cherry" visit below needs this page.
    Kv::TabbedWebView *page = view();
    m_tabWidget->openHistoryDialog();
    HistoryManager *manager = currentManager();
    QVERIFY(manager);
    Kv::HistoryTreeView *tree = manager->treeView();
    QAbstractItemModel *model = tree->model();
    QCOMPARE(model->rowCount(), 1);
    QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("Today"));

    manager->searchField()->setText(QStringLiteral("APPLE"));
    // The search is applied with a delay, so wait for the expanded bucket with its single match
    // before taking an index from it.
    QVERIFY(waitFor([&] {
        return tree->isExpanded(model->index(0, 0)) && model->rowCount(model->index(0, 0)) == 1;
    }));
    const QModelIndex apple = model->index(0, 0, model->index(0, 0));
    QCOMPARE(apple.data().toString(), QStringLiteral("/apple"));

    // Making the row current also selects it, and the removal works on the selection.
    tree->setCurrentIndex(apple);
    tree->removeSelectedItems();
    QCOMPARE(historyRows(QStringLiteral("/apple")), 0);
    QCOMPARE(historyRows(QStringLiteral("/banana")), 1);
    // The day's bucket stays in the filtered tree with no rows, as "/banana" does not match the
    // search.
    QCOMPARE(model->rowCount(model->index(0, 0)), 0);

    // A visit while the manager is open shows at once.
    manager->searchField()->clear();
    // Clearing the field collapses the tree after a delay. Expanding before that has happened
    // would be undone by it.
    QVERIFY(waitFor([&] { return !tree->isExpanded(model->index(0, 0)); }));
    QVERIFY(loadAndWait(page, m_server.url(QStringLiteral("/cherry"))));
    tree->expand(model->index(0, 0));
    // At least "/cherry" and "/banana" are left, and a blank page may add a row. The newest visit
    // comes first.
    QVERIFY(waitFor([&] {
        return model->rowCount(model->index(0, 0)) >= 2
            && model->index(0, 0, model->index(0, 0)).data().toString() == QLatin1String("/cherry");
    }));
}

void HistoryMenuTest::menuBarFollowsTabSpace()
{
    Kv::MainMenu *appMenu = Kv::MainMenu::applicationMenu();
    QVERIFY(appMenu);
    auto *menu = appMenu->findChild<HistoryMenu *>();
    QVERIFY(menu);
    appMenu->setTabWidget(m_tabWidget);
    QCOMPARE(menu->tabWidget(), m_tabWidget.data());

    // A tab space's own menu stays with its tab space.
    QPointer<BrowserWindow> other = Application::instance()->createWindow(Application::NewWindow);
    other->postLaunch();
    appMenu->setTabWidget(other->tabWidget());
    QCOMPARE(menu->tabWidget(), other->tabWidget());
    QCOMPARE(menuOf(m_tabWidget)->tabWidget(), m_tabWidget.data());
    other->close();
    // The window is destroyed some time after close() returns; the QPointer turning null marks
    // that moment.
    QVERIFY(waitFor([&] { return !other; }));
    // The menu followed another tab space or none; either way it acts on
    // no destroyed one.
    show(menu);
    // Back and "Show All History" both act on a tab space, so they would reach a destroyed one if
    // the menu still held it.
    menu->actions().at(0)->trigger();
    menu->actions().at(3)->trigger();
    show(menu->closedTabsMenu());
}

void HistoryMenuTest::managerOutlivesItsWindow()
{
    // The manager's tab moved on and the window it was made for closed:
    // pages open in the application's current window.
    QPointer<BrowserWindow> other = Application::instance()->createWindow(Application::NewWindow);
    other->postLaunch();
    // Built on the stack and placed in no tab, so it is still alive after its window is gone.
    HistoryManager manager(other);
    QCOMPARE(manager.getWindow(), other.data());
    other->close();
    QVERIFY(waitFor([&] { return !other; }));
    // Checked first because the comparison below would also hold if both windows were null.
    QVERIFY(manager.getWindow());
    QCOMPARE(manager.getWindow(), Application::instance()->getWindow());
}

KV_WEB_TEST_MAIN(HistoryMenuTest)
#include "tst_historymenu.moc"
