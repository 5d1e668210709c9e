/*
 * Drives the template menu inside a running application and judges the outcome by comparing whole
 * windows. grid() flattens a window into a sorted list of Space values, so a window built by hand,
 * one made from a reloaded template and one opened from the menu can be compared directly. The
 * menu helpers raise aboutToShow() before they read or trigger an action, as a real popup would.
 * The tests share one application and its templates, and Qt Test runs them in declaration order:
 * the first two expect only the default template, so the one that adds "Session" has to stay last.
 */
#include "app/application.h"
#include "app/datapaths.h"
#include "app/restoredata.h"
#include "web/loadrequest.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/maquettegrid.h"
#include "window/maquettegriditem.h"
#include "window/maquettegridmanager.h"
#include "window/maquettegridmenu.h"
#include "window/maquettegridtabslist.h"
#include "window/tabsspacesplitter.h"
#include "window/tabwidget.h"

#include "signalwaiter.h"
#include "testapplication.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using Kv::BrowserWindow;
using Kv::MaquetteGrid;
using Kv::MaquetteGridItem;
using Kv::MaquetteGridMenu;
using Kv::TabWidget;

// The template menu of a tab space, with the whole road of a template in a
// running browser: a window saved as a template, read back as after a
// restart, opened from the menu, edited and opened again.
class MaquetteGridMenuTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void upgradeInstallsDefaultTemplate();
    void menuListsTemplatesAndOneEditor();
    void windowSavedAndOpenedAgain();

private:
    // One tab space: its place, home page and tab addresses.
    struct Space
    {
        // The column is x and the row within that column is y: a space made to the right of (0,0)
        // is (1,0), and one made below that is (1,1).
        QPoint place;
        QString home;
        QStringList urls;
        // QCOMPARE on a list of spaces needs this. The addresses are compared in tab order, so the
        // same tabs in another order count as a difference.
        bool operator==(const Space &other) const
        {
            return place == other.place && home == other.home && urls == other.urls;
        }
    };

    static Kv::Application *app() { return Kv::Application::instance(); }

    // QCOMPARE finds this by argument-dependent lookup and prints the differing space with it, for
    // example "(1,0) home [first, second]". The caller owns the returned buffer, as with every
    // QTest::toString().
    friend char *toString(const Space &space)
    {
        // The home page and the addresses go in through one arg() call. In two calls, a percent
        // escape in the home page, such as "%3C", could be taken for a place marker by the second
        // one.
        return QTest::toString(QStringLiteral("(%1,%2) %3 [%4]")
                                   .arg(space.place.x())
                                   .arg(space.place.y())
                                   .arg(space.home, space.urls.join(QLatin1String(", "))));
    }

    static QList<Space> grid(BrowserWindow *window)
    {
        QList<Space> spaces;
        Kv::TabsSpaceSplitter *splitter = window->tabsSpaceSplitter();
        for (int i = 0; i < splitter->count(); ++i) {
            TabWidget *tabWidget = splitter->tabWidget(i);
            const Kv::TabsSpaceSplitter::TabsSpaceInfo info = splitter->tabsSpaceInfo(tabWidget);
            Space space { QPoint(info.x, info.y), tabWidget->homeUrl().toString(), {} };
            for (int t = 0; t < tabWidget->count(); ++t)
                space.urls.append(tabWidget->weTab(t)->url().toString());
            spaces.append(space);
        }
        // Sorting by column and then by row makes the result independent of the splitter's index
        // order: (1,1), (0,0), (1,0) becomes (0,0), (1,0), (1,1). The tests index the list on that
        // basis.
        std::sort(spaces.begin(), spaces.end(), [](const Space &a, const Space &b) {
            return a.place.x() < b.place.x()
                || (a.place.x() == b.place.x() && a.place.y() < b.place.y());
        });
        return spaces;
    }

    static MaquetteGridMenu *menu(BrowserWindow *window)
    {
        // Searches all descendants of the window's current space, and gives null when there is no
        // menu there.
        return window->tabWidget()->findChild<MaquetteGridMenu *>();
    }

    // The menu's entries as shown when it opens.
    static QStringList entries(MaquetteGridMenu *menu)
    {
        // Slots connected directly to the signal have run by the time emit returns, so the actions
        // read below are those a user would see now.
        emit menu->aboutToShow();
        QStringList texts;
        for (QAction *action : menu->actions())
            texts.append(action->isSeparator() ? QStringLiteral("|") : action->text());
        return texts;
    }

    static QAction *entry(MaquetteGridMenu *menu, const QString &text)
    {
        // Each lookup refreshes the menu first, so use the returned action at once and do not keep
        // it across another call to entry() or entries().
        emit menu->aboutToShow();
        for (QAction *action : menu->actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }

    // Opens a template from the menu; the new window.
    static BrowserWindow *openFromMenu(MaquetteGridMenu *menu, const QString &name)
    {
        QAction *action = entry(menu, name);
        if (!action)
            return nullptr;
        // Exactly one more window has to appear. With 2 windows before, anything but 3 afterwards
        // gives null, which the callers check for.
        const int before = app()->windowCount();
        action->trigger();
        if (app()->windowCount() != before + 1)
            return nullptr;
        // Relies on the application listing its newest window first.
        return app()->windows().first();
    }

    // Windows opened by a test, closed by cleanup(). QPointer turns null when a window is deleted
    // earlier, so no dangling pointer is left here.
    QList<QPointer<BrowserWindow>> m_windows;
};

void MaquetteGridMenuTest::cleanup()
{
    // Qt Test calls this after each test function, also after a failed check has returned early,
    // so windows of a failed test do not leak into the next one.
    for (const QPointer<BrowserWindow> &window : qAsConst(m_windows)) {
        if (window)
            window->close();
    }
    m_windows.clear();
}

void MaquetteGridMenuTest::upgradeInstallsDefaultTemplate()
{
    const QString path = Kv::DataPaths::currentProfilePath() + "/maquette-grid/default.dat";
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The mask leaves out group and other bits, so only the owner's read and write access is
    // required here.
    QCOMPARE(file.permissions() & (QFile::ReadOwner | QFile::WriteOwner),
        QFile::ReadOwner | QFile::WriteOwner);
    Kv::RestoreData data;
    QVERIFY(MaquetteGridItem::readRecord(file.readAll(), data));

    // The same template is now looked at through the application, to see that the file on disk and
    // the loaded item agree on the number of tab spaces.
    const QList<MaquetteGridItem *> items = app()->maquetteGrid()->maquetteGrids();
    QCOMPARE(items.count(), 1);
    QCOMPARE(items.first()->name(), QStringLiteral("default"));
    QVERIFY(!items.first()->isDamaged());
    QCOMPARE(items.first()->tabsSpaces().count(), data.windows.first().tabsSpaces.count());
}

void MaquetteGridMenuTest::menuListsTemplatesAndOneEditor()
{
    BrowserWindow *window = app()->getWindow();
    QVERIFY(window);
    MaquetteGridMenu *templates = menu(window);
    QVERIFY(templates);
    const QString open = QStringLiteral("Open MaquetteGrid Manager");
    QCOMPARE(entries(templates), (QStringList { open, "|", "default" }));

    TabWidget *tabWidget = window->tabWidget();
    const int tabs = tabWidget->count();
    entry(templates, open)->trigger();
    QPointer<Kv::MaquetteGridManager> manager = templates->manager();
    QVERIFY(manager);
    QCOMPARE(tabWidget->count(), tabs + 1);
    QCOMPARE(tabWidget->application(tabWidget->weTab()), manager.data());

    // Leaves the editor's tab, so that the second choice has to bring the existing editor back to
    // the front and not merely find it there.
    tabWidget->setCurrentIndex(0);
    entry(templates, open)->trigger();
    QCOMPARE(tabWidget->count(), tabs + 1);
    QCOMPARE(templates->manager(), manager.data());
    QCOMPARE(tabWidget->application(tabWidget->weTab()), manager.data());

    // A template the editor adds is listed at the end the next time.
    manager->findChild<QPushButton *>("maquettegrid-add")->click();
    QCOMPARE(entries(templates), (QStringList { open, "|", "default", "maquette-grid" }));
    // Removes the template just added, which the following tests must not find.
    manager->deleteMaquetteGrid();
    QCOMPARE(entries(templates), (QStringList { open, "|", "default" }));

    // Once its tab is closed, the next choice makes a new editor.
    tabWidget->closeTab(tabWidget->currentIndex());
    // The editor may outlive the closeTab() call, so the event loop has to run until the QPointer
    // reports it gone.
    QVERIFY(waitFor([&manager] { return manager.isNull(); }));
    QCOMPARE(tabWidget->count(), tabs);
    entry(templates, open)->trigger();
    QVERIFY(templates->manager());
    QCOMPARE(tabWidget->count(), tabs + 1);
    tabWidget->closeTab(tabWidget->currentIndex());
}

void MaquetteGridMenuTest::windowSavedAndOpenedAgain()
{
    // Three spaces in two columns, each with a home page of its own.
    auto page = [](const char *text) {
        // Both %1 markers are filled by the single arg(), giving the page a title and a body. Data
        // addresses load without a server.
        return QStringLiteral("data:text/html,<title>%1</title>%1").arg(QLatin1String(text));
    };
    BrowserWindow *window = app()->createWindow(Kv::Application::NewWindow, QUrl(page("a1")));
    m_windows.append(window);
    Kv::TabsSpaceSplitter *splitter = window->tabsSpaceSplitter();
    TabWidget *first = window->tabWidget();
    first->addView(Kv::LoadRequest(QUrl(page("a2"))), Kv::Application::AppendAtEnd);
    TabWidget *second = splitter->createNewTabsSpace(Kv::TabsSpaceSplitter::Right, first);
    second->addView(Kv::LoadRequest(QUrl(page("b1"))), Kv::Application::SelectTab);
    TabWidget *third = splitter->createNewTabsSpace(Kv::TabsSpaceSplitter::Bottom, second);
    third->addView(Kv::LoadRequest(QUrl(page("c1"))), Kv::Application::SelectTab);
    first->setHomeUrl(QStringLiteral("http://home.one/"));
    second->setHomeUrl(QStringLiteral("http://home.two/"));
    third->setHomeUrl(QStringLiteral("http://home.three/"));
    // The snapshot below compares addresses as text, so it must wait until no tab reports an empty
    // one.
    QVERIFY(waitFor([&] {
        for (const Space &space : grid(window)) {
            if (space.urls.contains(QString()))
                return false;
        }
        return true;
    }));
    // Taken before the editor opens, since its tab would otherwise appear here with an address of
    // its own.
    QList<Space> expected = grid(window);
    QCOMPARE(expected.count(), 3);
    QCOMPARE(expected[1].place, QPoint(1, 0));
    QCOMPARE(expected[2].place, QPoint(1, 1));

    // Saved as a template from the first space's menu. The editor's own tab
    // is part of the window, and comes back as the window's home page.
    auto *templates = first->findChild<MaquetteGridMenu *>();
    QVERIFY(templates);
    entry(templates, QStringLiteral("Open MaquetteGrid Manager"))->trigger();
    expected[0].urls.append(window->homePageUrl().toString());
    Kv::MaquetteGridManager *manager = templates->manager();
    QVERIFY(manager);
    manager->findChild<QPushButton *>("maquettegrid-add-session")->click();
    QCOMPARE(manager->currentMaquetteGrid()->name(), QStringLiteral("Session"));

    // Read back as the next start would.
    {
        // A second collection, separate from the application's, so the template has to come from
        // what was stored. It stays in scope while its item is in use.
        MaquetteGrid reloaded;
        MaquetteGridItem *session = nullptr;
        for (MaquetteGridItem *item : reloaded.maquetteGrids()) {
            if (item->name() == QLatin1String("Session"))
                session = item;
        }
        QVERIFY(session);
        QVERIFY(!session->isDamaged());
        BrowserWindow *restarted = app()->createWindow(session);
        m_windows.append(restarted);
        QCOMPARE(grid(restarted), expected);
    }

    BrowserWindow *opened = openFromMenu(templates, QStringLiteral("Session"));
    QVERIFY(opened);
    m_windows.append(opened);
    QCOMPARE(grid(opened), expected);

    // An edit in the editor shows at the next opening, with no restart.
    Kv::MaquetteGridTabsList *list = manager->tabsLists().first();
    list->setCurrentRow(0);
    // setCurrentRow() does not emit itemClicked(), so the click is signalled by hand to make the
    // editor show this tab's address.
    emit list->itemClicked(list->item(0));
    auto *url = manager->findChild<QLineEdit *>("maquettegrid-url");
    // With the old address selected, typing replaces it. Key events also take the path of a user's
    // edit, which setText() would not.
    url->selectAll();
    QTest::keyClicks(url, page("edited"));

    BrowserWindow *edited = openFromMenu(templates, QStringLiteral("Session"));
    QVERIFY(edited);
    m_windows.append(edited);
    QList<Space> changed = expected;
    // Passing the text through QUrl gives it the same spelling as grid() reads from a tab. Only
    // the first tab of the first space may differ.
    changed[0].urls[0] = QUrl(page("edited")).toString();
    QCOMPARE(grid(edited), changed);
}

KV_APP_TEST_MAIN_WITH(MaquetteGridMenuTest, TestApplication::CloseWindowsAtEnd)

#include "tst_maquettegridmenu.moc"
