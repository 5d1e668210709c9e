/*
 * Drives the template editor in a real browser window: clicks, key presses and signals go in, and
 * the templates it writes are read back from disk. A test usually writes its template files first
 * and then calls open(), which builds the window, the store over those files and the manager that
 * works on both. Edits in the fields and the grid are checked on disk after save(), while adding
 * and deleting templates reach the disk without it. The helpers share pointers to these objects,
 * and cleanup() deletes them. Tests pick "+" buttons by the order in which they were created.
 */
#include "app/datapaths.h"
#include "app/restoredata.h"
#include "window/maintabbar.h"
#include "window/maquettegrid.h"
#include "window/maquettegridaddbutton.h"
#include "window/maquettegriditem.h"
#include "window/maquettegridmanager.h"
#include "window/maquettegridtabslist.h"
#include "window/tabwidget.h"

#include "germaninterface.h"
#include "signalwaiter.h"
#include "windowtestmain.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using Kv::AddButton;
using Kv::MaquetteGrid;
using Kv::MaquetteGridItem;
using Kv::MaquetteGridManager;
using Kv::MaquetteGridTabsList;
using Kv::RestoreData;
using SavedTabsSpace = Kv::TabsSpaceSplitter::SavedTabsSpace;

// The window-template editor: the template list and its buttons, the grid
// of tab lists with its "+" buttons, the entry fields, and what a save
// writes.
class MaquetteGridManagerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void freshProfileListsDefault();
    void addTwiceWritesBoth();
    void gridButtonsSaveInGridOrder();
    void emptiedAddressDropsOnlyThatTab();
    void editKeepsWhatTheEditorDoesNotShow();
    void rename_data();
    void rename();
    void deleteMovesToFirstAndNeverEmpties();
    void lastEntryTakesSpaceAndColumn();
    void hoverButtonsAddAndRemoveTabs();
    void newEntryIsStoredInEnglish_data();
    void newEntryIsStoredInEnglish();
    void editorTabIsStoredAsHomePage();
    void damagedTemplateIsMarkedAndKept();
    void editorShownInATabGivesItsRowAnIcon();

private:
    // Call it once per test, after the template files are written. A second call would overwrite
    // the pointers without deleting what they held. The manager comes last because it is given the
    // window and the store.
    MaquetteGridManager *open()
    {
        m_window = new Kv::BrowserWindow(Kv::Application::NewWindow);
        m_window->postLaunch();
        m_store = new MaquetteGrid;
        m_manager = new MaquetteGridManager(m_window, m_store);
        return m_manager;
    }

    // Searches by object name at any depth below the manager. The name and the type have to match
    // a widget the manager made, or the result is null, and the callers use it directly.
    template<typename T>
    T *child(const char *name) const
    {
        return m_manager->findChild<T *>(QLatin1String(name));
    }

    // Reads the texts from the list widget and not from the store, so a list that does not follow
    // an added, renamed or deleted template is noticed.
    QStringList listed() const
    {
        QStringList names;
        QListWidget *list = m_manager->maquetteGridList();
        for (int i = 0; i < list->count(); ++i)
            names.append(list->item(i)->text());
        return names;
    }

    // The "+" buttons of the grid in the order they were made.
    QList<AddButton *> addButtons() const { return m_manager->findChildren<AddButton *>(); }

    // The title is the whole address here, so a test can tell whether a title was touched by
    // comparing it with the address it was made from.
    static SavedTabsSpace space(int x, int y, const QString &home, const QStringList &urls)
    {
        SavedTabsSpace saved;
        saved.x = x;
        saved.y = y;
        saved.homeUrl = home;
        for (const QString &url : urls) {
            Kv::WebTab::SavedTab tab;
            tab.title = url;
            tab.url = QUrl(url);
            saved.tabs.append(tab);
        }
        saved.currentTab = 0;
        return saved;
    }

    // Writes the file without a store or an item, so a test's input does not depend on the saving
    // it is about to check.
    static void writeTemplate(const QString &name, const QList<SavedTabsSpace> &spaces)
    {
        RestoreData data;
        data.windows.append(Kv::BrowserWindow::SavedWindow());
        for (const SavedTabsSpace &saved : spaces)
            data.windows.first().tabsSpaces.append(saved);
        QFile file(MaquetteGridItem::filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(MaquetteGridItem::writeRecord(data));
    }

    // Reads the file without a store, so a test sees what is on disk and not what the editor holds
    // in memory. A missing or unreadable file gives an empty list.
    static QVector<SavedTabsSpace> readTemplate(const QString &name)
    {
        QFile file(MaquetteGridItem::filePath(name));
        RestoreData data;
        if (!file.open(QIODevice::ReadOnly) || !MaquetteGridItem::readRecord(file.readAll(), data))
            return {};
        return data.windows.first().tabsSpaces;
    }

    // Setting the current row from code does not send itemClicked, so the signal is sent by hand
    // after it, in the order a click would give. The row has to exist, or the signal carries a
    // null item.
    void select(MaquetteGridTabsList *list, int row)
    {
        list->setCurrentRow(row);
        emit list->itemClicked(list->item(row));
    }

    // Works through key events, for which QLineEdit sends textEdited; setText() would not send it.
    // The first key replaces the selected text. An empty text has no keys to send, so Backspace
    // removes the selection instead.
    static void type(QLineEdit *edit, const QString &text)
    {
        edit->selectAll();
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(edit, text);
    }

    // Guarded pointers, because some tests delete the manager themselves: the pointer is then
    // null, and deleting null in cleanup() does nothing.
    QPointer<Kv::BrowserWindow> m_window;
    QPointer<MaquetteGridManager> m_manager;
    // A plain pointer that does not notice a deletion, so cleanup() has to reset it, or the next
    // cleanup() would delete the store again if open() was not reached in between.
    MaquetteGrid *m_store = nullptr;
};

void MaquetteGridManagerTest::initTestCase()
{
    // Without the application object no profile is chosen, and the
    // templates' folder would lie at the root of the file system, shared
    // with every other run of this test.
    const QString profile = TestProfile::configDir() + QStringLiteral("/profiles/default");
    QVERIFY(QDir().mkpath(profile));
    Kv::DataPaths::setCurrentProfilePath(profile);
    // init() empties this folder before each test, so nothing may run while it lies outside the
    // test profile.
    QVERIFY(MaquetteGridItem::folder().startsWith(profile));
}

void MaquetteGridManagerTest::init()
{
    // A template left by an earlier test would appear in the next one's list and shift the rows
    // that tests pick by number.
    QDir(MaquetteGridItem::folder()).removeRecursively();
    QVERIFY(QDir().mkpath(MaquetteGridItem::folder()));
}

void MaquetteGridManagerTest::cleanup()
{
    // Qt Test calls cleanup() after a failed test too, so the tests need not free anything. The
    // manager goes first because it was given the window and the store, which have to outlive it.
    delete m_manager;
    delete m_window;
    delete m_store;
    m_store = nullptr;
}

void MaquetteGridManagerTest::freshProfileListsDefault()
{
    open();
    QCOMPARE(listed(), QStringList { "default" });
    QVERIFY(!child<QPushButton>("maquettegrid-delete")->isEnabled());
    QVERIFY(!child<QLineEdit>("maquettegrid-name")->isEnabled());
    // The button is disabled, so the method is called directly: it has to refuse by itself and
    // leave the one template in both the list and the store.
    m_manager->deleteMaquetteGrid();
    QCOMPARE(listed(), QStringList { "default" });
    QCOMPARE(m_store->maquetteGrids().count(), 1);
}

void MaquetteGridManagerTest::addTwiceWritesBoth()
{
    // A new template starts from the default one, so the default gets a second space by which its
    // copies can be recognised.
    writeTemplate(QStringLiteral("default"),
        { space(0, 0, "http://home/", { "https://a.test/" }),
            space(1, 0, "http://home/", { "https://b.test/" }) });
    open();
    QPushButton *add = child<QPushButton>("maquettegrid-add");
    add->click();
    add->click();

    // The second click finds "maquette-grid" taken and adds a number to the name; the template
    // made last is the current one.
    QCOMPARE(listed(), (QStringList { "default", "maquette-grid", "maquette-grid(1)" }));
    QCOMPARE(m_manager->currentMaquetteGrid()->name(), QStringLiteral("maquette-grid(1)"));
    QVERIFY(child<QPushButton>("maquettegrid-delete")->isEnabled());
    // Nothing calls save() in this test: each click has to put its template on disk by itself,
    // with both spaces of the default.
    for (const QString name : { "maquette-grid", "maquette-grid(1)" }) {
        const QVector<SavedTabsSpace> spaces = readTemplate(name);
        QCOMPARE(spaces.count(), 2);
        QCOMPARE(spaces[1].tabs.first().url, QUrl("https://b.test/"));
    }
}

void MaquetteGridManagerTest::gridButtonsSaveInGridOrder()
{
    // This home page tells the list from the ones made below, which take the window's home page
    // instead.
    writeTemplate(QStringLiteral("work"), { space(0, 0, "http://own/", { "https://first.test/" }) });
    open();
    QCOMPARE(m_manager->currentMaquetteGrid()->name(), QStringLiteral("work"));

    // Made so far: separator, the column's top and bottom "+", separator.
    QList<AddButton *> buttons = addButtons();
    QCOMPARE(buttons.count(), 4);
    // The new column brings three buttons: its top "+" is number 4, its bottom "+" number 5, and
    // the separator after it number 6.
    buttons[3]->click(); // a column after the first
    buttons = addButtons();
    QCOMPARE(buttons.count(), 7);
    buttons[5]->click(); // a row below the new column's list
    // The button list fetched before the previous click still serves, since adding a row leaves
    // the older buttons in place. Both columns now have two lists, four in all.
    buttons[1]->click(); // a row above the first list
    QCOMPARE(m_manager->tabsLists().count(), 4);

    m_manager->save();
    const QVector<SavedTabsSpace> spaces = readTemplate(QStringLiteral("work"));
    QCOMPARE(spaces.count(), 4);
    // The spaces are written column by column, each from top to bottom, and not in the order they
    // were made. The row added above pushed the first list from 0,0 to 0,1, so its address and
    // home page are expected at index 1.
    const QList<QPoint> expected { { 0, 0 }, { 0, 1 }, { 1, 0 }, { 1, 1 } };
    for (int i = 0; i < 4; ++i)
        QCOMPARE(QPoint(spaces[i].x, spaces[i].y), expected[i]);
    QCOMPARE(spaces[1].tabs.first().url, QUrl("https://first.test/"));
    QCOMPARE(spaces[1].homeUrl, QStringLiteral("http://own/"));
    QCOMPARE(spaces[0].tabs.first().url, QUrl("https://"));
    QCOMPARE(spaces[0].tabs.first().title, QStringLiteral("New Tab"));
    QCOMPARE(spaces[0].homeUrl, m_window->homePageUrl().toString());

    // A new column through the "+" made with a column goes right after it.
    buttons = addButtons();
    // Button 6 is the separator behind the second column, whose x is 1, so the new column gets x 2
    // and is the last of five spaces.
    buttons[6]->click();
    m_manager->save();
    QCOMPARE(readTemplate(QStringLiteral("work")).count(), 5);
    QCOMPARE(readTemplate(QStringLiteral("work")).last().x, 2);
}

void MaquetteGridManagerTest::emptiedAddressDropsOnlyThatTab()
{
    writeTemplate(QStringLiteral("work"),
        { space(0, 0, "http://own/", { "https://a.test/", "https://b.test/" }),
            space(1, 0, "http://own/", { "https://c.test/" }) });
    open();
    MaquetteGridTabsList *list = m_manager->tabsLists().first();
    select(list, 0);
    auto *url = child<QLineEdit>("maquettegrid-url");
    QVERIFY(url->isEnabled());
    QCOMPARE(url->text(), QStringLiteral("https://a.test/"));
    type(url, QString());
    // The entry stays in the list with nothing between the brackets while it is being edited; it
    // is left out only when the template is saved.
    QCOMPARE(list->item(0)->text(), QStringLiteral("https://a.test/ ()"));

    m_manager->save();
    const QVector<SavedTabsSpace> spaces = readTemplate(QStringLiteral("work"));
    QCOMPARE(spaces.count(), 2);
    // The remaining tab moves up to index 0. The rows after the dropped one have to keep their own
    // data, and the second space is not affected.
    QCOMPARE(spaces[0].tabs.count(), 1);
    QCOMPARE(spaces[0].tabs.first().url, QUrl("https://b.test/"));
    QCOMPARE(spaces[1].tabs.first().url, QUrl("https://c.test/"));
}

void MaquetteGridManagerTest::editKeepsWhatTheEditorDoesNotShow()
{
    SavedTabsSpace first = space(0, 0, "http://first.home/", { "https://a.test/", "https://b.test/" });
    // The editor does not show history, pin and zoom, so they have to get from the file through
    // the list and back without being touched. Both tabs have a history, to compare an edited
    // title with an edited address.
    first.tabs[0].history = QByteArray("history of a");
    first.tabs[0].isPinned = true;
    first.tabs[0].zoomLevel = 3;
    first.tabs[1].history = QByteArray("history of b");
    first.tabs[1].zoomLevel = 5;
    const SavedTabsSpace second = space(1, 0, "http://second.home/", { "https://c.test/" });
    writeTemplate(QStringLiteral("work"), { first, second });

    open();
    MaquetteGridTabsList *list = m_manager->tabsLists().first();
    select(list, 0);
    type(child<QLineEdit>("maquettegrid-title"), QStringLiteral("Renamed"));
    // Typing now goes to row 1. The title typed for row 0 has not been saved yet and has to
    // survive the change of rows.
    select(list, 1);
    type(child<QLineEdit>("maquettegrid-url"), QStringLiteral("https://moved.test/"));
    m_manager->save();

    const QVector<SavedTabsSpace> spaces = readTemplate(QStringLiteral("work"));
    QCOMPARE(spaces.count(), 2);
    QCOMPARE(spaces[0].homeUrl, QStringLiteral("http://first.home/"));
    QCOMPARE(spaces[1].homeUrl, QStringLiteral("http://second.home/"));
    const Kv::WebTab::SavedTab a = spaces[0].tabs[0];
    QCOMPARE(a.title, QStringLiteral("Renamed"));
    QCOMPARE(a.history, QByteArray("history of a"));
    QVERIFY(a.isPinned);
    QCOMPARE(a.zoomLevel, 3);
    // A new address makes the old page history meaningless.
    const Kv::WebTab::SavedTab b = spaces[0].tabs[1];
    QCOMPARE(b.url, QUrl("https://moved.test/"));
    QVERIFY(b.history.isEmpty());
    // Only the history goes with the old address; the zoom level of the same tab stays.
    QCOMPARE(b.zoomLevel, 5);
}

void MaquetteGridManagerTest::rename_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");

    QTest::newRow("free") << "play" << "play";
    // rename() writes a "home" beside "work", so this name is taken and gets a number.
    QTest::newRow("taken") << "home" << "home(1)";
    QTest::newRow("dots") << "v1.2" << "v1.2";
    // A refused name leaves the template under its old one, with its file in place.
    QTest::newRow("slash") << "a/b" << "work";
}

void MaquetteGridManagerTest::rename()
{
    QFETCH(QString, typed);
    QFETCH(QString, expected);

    writeTemplate(QStringLiteral("home"), { space(0, 0, "http://own/", { "https://h.test/" }) });
    writeTemplate(QStringLiteral("work"), { space(0, 0, "http://own/", { "https://w.test/" }) });
    open();
    QListWidget *list = m_manager->maquetteGridList();
    // Templates are listed by name, so row 1 is "work". The signal is sent by hand in place of a
    // mouse click.
    emit list->itemClicked(list->item(1));
    QCOMPARE(m_manager->currentMaquetteGrid()->name(), QStringLiteral("work"));

    type(child<QLineEdit>("maquettegrid-name"), typed);
    m_manager->save();
    QCOMPARE(m_manager->currentMaquetteGrid()->name(), expected);
    // The list, the name field and the file have to agree on the name really given, which can
    // differ from the typed one: "home" becomes "home(1)", and "a/b" falls back to "work". Each
    // expected name sorts after "home", so the renamed template is second whether or not the list
    // is sorted again.
    QCOMPARE(listed(), (QStringList { "home", expected }));
    QCOMPARE(child<QLineEdit>("maquettegrid-name")->text(), expected);
    QCOMPARE(readTemplate(expected).first().tabs.first().url, QUrl("https://w.test/"));
    if (expected != QLatin1String("work"))
        QVERIFY(!QFile::exists(MaquetteGridItem::filePath(QStringLiteral("work"))));
    // Two files before and two after: the template was moved and not copied, and "home" was not
    // written over.
    QCOMPARE(QDir(MaquetteGridItem::folder()).entryList(QDir::Files).count(), 2);
}

void MaquetteGridManagerTest::deleteMovesToFirstAndNeverEmpties()
{
    writeTemplate(QStringLiteral("a"), { space(0, 0, "http://own/", { "https://a.test/" }) });
    writeTemplate(QStringLiteral("b"), { space(0, 0, "http://own/", { "https://b.test/" }) });
    open();
    QListWidget *list = m_manager->maquetteGridList();
    emit list->itemClicked(list->item(1));
    // A pending edit of the deleted template lands nowhere.
    select(m_manager->tabsLists().first(), 0);
    type(child<QLineEdit>("maquettegrid-title"), QStringLiteral("edited"));

    m_manager->deleteMaquetteGrid();
    QCOMPARE(listed(), QStringList { "a" });
    QCOMPARE(m_manager->currentMaquetteGrid()->name(), QStringLiteral("a"));
    QVERIFY(!QFile::exists(MaquetteGridItem::filePath(QStringLiteral("b"))));
    // space() made the title equal to the address, and it still is, so the text typed for "b" did
    // not slip into the template that became current.
    QCOMPARE(readTemplate(QStringLiteral("a")).first().tabs.first().title,
        QStringLiteral("https://a.test/"));

    // Deleting the last template makes a new one at once, with its file already on disk, so the
    // editor still has a current template to show.
    m_manager->deleteMaquetteGrid();
    QCOMPARE(listed(), QStringList { "maquette-grid" });
    QCOMPARE(m_manager->currentMaquetteGrid()->name(), QStringLiteral("maquette-grid"));
    QVERIFY(QFile::exists(MaquetteGridItem::filePath(QStringLiteral("maquette-grid"))));
}

void MaquetteGridManagerTest::lastEntryTakesSpaceAndColumn()
{
    writeTemplate(QStringLiteral("work"),
        { space(0, 0, "http://own/", { "https://a.test/" }),
            space(1, 0, "http://own/", { "https://b.test/", "https://c.test/" }) });
    open();
    QCOMPARE(m_manager->tabsLists().count(), 2);
    MaquetteGridTabsList *second = m_manager->tabsLists().at(1);

    // Without a current entry the key does nothing.
    second->setCurrentRow(-1);
    QTest::keyClick(second, Qt::Key_Delete);
    QCOMPARE(second->count(), 2);

    // The list has two entries, so the key removes only the current one: b.test goes, c.test
    // stays, and the list remains.
    second->setCurrentRow(0);
    QTest::keyClick(second, Qt::Key_Delete);
    QCOMPARE(second->count(), 1);

    // Guarded, because the list is destroyed while the test still holds a pointer to it; the
    // pointer turning null is the sign waited for below.
    QPointer<MaquetteGridTabsList> first = m_manager->tabsLists().first();
    select(first, 0);
    QTest::keyClick(first, Qt::Key_Backspace);
    // The manager no longer counts the list right after the key, while the widgets may go only
    // once events are processed. That is why the checks on them wait.
    QCOMPARE(m_manager->tabsLists().count(), 1);
    // The entry shown in this field is gone, so the field must not take any more typing.
    QVERIFY(!child<QLineEdit>("maquettegrid-url")->isEnabled());
    QVERIFY(waitFor([&first] { return first.isNull(); }));
    // One column left: separator, its two "+" buttons, separator.
    QVERIFY(waitFor([this] { return m_manager->findChildren<AddButton *>().count() == 4; }));

    m_manager->save();
    const QVector<SavedTabsSpace> spaces = readTemplate(QStringLiteral("work"));
    QCOMPARE(spaces.count(), 1);
    // The remaining column stood at x 1 and is saved at 0: columns are numbered as they stand,
    // without a gap for the one removed.
    QCOMPARE(QPoint(spaces[0].x, spaces[0].y), QPoint(0, 0));
    QCOMPARE(spaces[0].tabs.first().url, QUrl("https://c.test/"));
}

void MaquetteGridManagerTest::hoverButtonsAddAndRemoveTabs()
{
    writeTemplate(QStringLiteral("work"), { space(0, 0, "http://own/", { "https://a.test/" }) });
    open();
    m_manager->show();
    MaquetteGridTabsList *list = m_manager->tabsLists().first();
    // isVisibleTo() tells whether the button would show if the list did, so the answer does not
    // depend on the window being on screen.
    QVERIFY(!list->addButton()->isVisibleTo(list));

    QEvent enter(QEvent::Enter);
    // The event is sent straight to the list, so the test needs no real pointer over it.
    QApplication::sendEvent(list, &enter);
    for (QPushButton *button : { list->deleteButton(), list->addButton() }) {
        QVERIFY(button->isVisibleTo(list));
        // QRect::right() is left plus width minus one, so a button that touches the right edge of
        // a list 200 wide ends at 199.
        QCOMPARE(button->geometry().right(), list->width() - 1);
    }
    QCOMPARE(list->deleteButton()->y(), 0);
    // The add button sits directly below the delete button, without a gap.
    QCOMPARE(list->addButton()->y(), list->deleteButton()->height());

    list->addButton()->click();
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(1)->text(), QStringLiteral("New Tab (https://)"));
    // The original entry is the one removed, so what gets saved below is the entry the button
    // added.
    list->setCurrentRow(0);
    list->deleteButton()->click();
    QCOMPARE(list->count(), 1);

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(list, &leave);
    QVERIFY(!list->deleteButton()->isVisibleTo(list));
    QVERIFY(!list->addButton()->isVisibleTo(list));

    m_manager->save();
    const QVector<SavedTabsSpace> spaces = readTemplate(QStringLiteral("work"));
    QCOMPARE(spaces.first().tabs.count(), 1);
    QCOMPARE(spaces.first().tabs.first().url, QUrl("https://"));
}

// A new entry shows its title in the interface language, and the template
// keeps it in English, whichever button made it.
void MaquetteGridManagerTest::newEntryIsStoredInEnglish_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("column") << "column";
    QTest::newRow("row") << "row";
    QTest::newRow("tab") << "tab";
}

void MaquetteGridManagerTest::newEntryIsStoredInEnglish()
{
    QFETCH(QString, button);
    // Set up before open(), so that the editor's texts are made while the translation is in place.
    GermanInterface german({ QStringLiteral("New Tab") });
    QVERIFY(german.isInstalled());
    writeTemplate(QStringLiteral("work"), { space(0, 0, "http://own/", { "https://a.test/" }) });
    open();

    // Made so far: separator, the column's top and bottom "+", separator.
    MaquetteGridTabsList *list = m_manager->tabsLists().first();
    if (button == QLatin1String("column"))
        addButtons()[3]->click();
    else if (button == QLatin1String("row"))
        addButtons()[2]->click();
    else
        list->addButton()->click();
    // The column and row buttons each make a new list, which comes last in the grid, with the
    // entry as its row 0. The tab button adds row 1 to the list that was there.
    QListWidgetItem *entry
        = button == QLatin1String("tab") ? list->item(1) : m_manager->tabsLists().last()->item(0);
    QVERIFY(entry);
    QCOMPARE(entry->text(), QStringLiteral("Neuer Tab (https://)"));
    // The row shows the translated title, while the role keeps the English one that has to reach
    // the file.
    QCOMPARE(entry->data(MaquetteGridTabsList::TitleRole).toString(), QStringLiteral("New Tab"));

    // The title field shows it in the interface language too, and an edit of
    // the address leaves the stored title as it was.
    select(
        qobject_cast<MaquetteGridTabsList *>(entry->listWidget()), entry->listWidget()->row(entry));
    QCOMPARE(child<QLineEdit>("maquettegrid-title")->text(), QStringLiteral("Neuer Tab"));
    type(child<QLineEdit>("maquettegrid-url"), QStringLiteral("https://b.test/"));
    QCOMPARE(entry->text(), QStringLiteral("Neuer Tab (https://b.test/)"));
    QCOMPARE(entry->data(MaquetteGridTabsList::TitleRole).toString(), QStringLiteral("New Tab"));

    m_manager->save();
    QStringList titles;
    for (const SavedTabsSpace &saved : readTemplate(QStringLiteral("work"))) {
        for (const Kv::WebTab::SavedTab &tab : saved.tabs)
            titles.append(tab.title);
    }
    // The order is the same for all three buttons, because the new entry comes after the old one
    // either way: in a later space, or as the second tab of the same space.
    QCOMPARE(titles, (QStringList { "https://a.test/", "New Tab" }));

    // Shown again from the file, the entry still reads in the interface language.
    delete m_manager;
    // The store stays and a new manager is built on it, so the entry is made again from the saved
    // template. cleanup() deletes this manager through the same pointer.
    m_manager = new MaquetteGridManager(m_window, m_store);
    QStringList texts;
    for (MaquetteGridTabsList *shown : m_manager->tabsLists()) {
        for (int i = 0; i < shown->count(); ++i)
            texts.append(shown->item(i)->text());
    }
    QVERIFY2(texts.contains(QStringLiteral("Neuer Tab (https://b.test/)")),
        qPrintable(texts.join(", ")));
}

// The editor is a tab of its window: the tab shows the editor's title in the
// interface language, and a template made of that window keeps the tab as
// the window's home page, in English; the editor's row for it reads in the
// interface language.
void MaquetteGridManagerTest::editorTabIsStoredAsHomePage()
{
    GermanInterface german({ QStringLiteral("Home Page") });
    QVERIFY(german.isInstalled());
    open();
    Kv::TabWidget *tabs = m_window->tabWidget();
    // The editor becomes the last tab of the window, which is why the last tab of the saved space
    // is taken for it below.
    const int index = tabs->addApplication(m_manager);
    QVERIFY(index >= 0);
    QCOMPARE(tabs->tabBar()->tabText(index), QStringLiteral("Vorlagenverwaltung"));

    m_manager->newMaquetteGridFromCurrentSession();
    const QString name = m_manager->currentMaquetteGrid()->name();
    // The template's own name is given in the interface language, unlike the titles of the tabs it
    // holds.
    QCOMPARE(name, QStringLiteral("Sitzung"));
    const QVector<SavedTabsSpace> spaces = readTemplate(name);
    QCOMPARE(spaces.count(), 1);
    QVERIFY(!spaces.first().tabs.isEmpty());
    const Kv::WebTab::SavedTab &editorTab = spaces.first().tabs.last();
    QCOMPARE(editorTab.title, QStringLiteral("Home Page"));
    QCOMPARE(editorTab.url, m_window->homePageUrl());

    // The row, the title field, and an edit of the address that leaves the
    // stored title as it was.
    MaquetteGridTabsList *list = m_manager->tabsLists().first();
    QListWidgetItem *row = list->item(list->count() - 1);
    const QString home = m_window->homePageUrl().toString();
    QCOMPARE(row->text(), QStringLiteral("Startseite (%1)").arg(home));
    select(list, list->count() - 1);
    QCOMPARE(child<QLineEdit>("maquettegrid-title")->text(), QStringLiteral("Startseite"));
    type(child<QLineEdit>("maquettegrid-url"), QStringLiteral("https://b.test/"));
    QCOMPARE(row->text(), QStringLiteral("Startseite (https://b.test/)"));
    m_manager->save();
    QCOMPARE(readTemplate(name).first().tabs.last().title, QStringLiteral("Home Page"));
}

void MaquetteGridManagerTest::damagedTemplateIsMarkedAndKept()
{
    writeTemplate(QStringLiteral("a"), { space(0, 0, "http://own/", { "https://a.test/" }) });
    QFile damaged(MaquetteGridItem::filePath(QStringLiteral("b")));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a template");
    // Closing writes out what is still buffered, so the bytes are in the file before open() lets
    // the store read it.
    damaged.close();

    // Registered ahead of open(), because the store reads the damaged file there and both warnings
    // come at that point.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Error parsing maquetteGrid"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("have been backed up in"));
    open();
    QListWidget *list = m_manager->maquetteGridList();
    // The intact template is checked as well, which shows that italics mark the damage and are not
    // the list's usual font.
    QVERIFY(!list->item(0)->font().italic());
    QVERIFY(list->item(1)->font().italic());
    QVERIFY(!list->item(1)->toolTip().isEmpty());

    // Looking at it and leaving writes nothing.
    emit list->itemClicked(list->item(1));
    // Leaves the damaged template in two ways, by switching to another one and then by destroying
    // the editor; neither may write the default content over it.
    emit list->itemClicked(list->item(0));
    delete m_manager;
    QVERIFY(damaged.open(QIODevice::ReadOnly));
    QCOMPARE(damaged.readAll(), QByteArray("not a template"));
}

// A template made from the window the editor is shown in: the editor's own
// tab comes back as the home page, and its row looks like every other row,
// page icon included.
void MaquetteGridManagerTest::editorShownInATabGivesItsRowAnIcon()
{
    open();
    Kv::TabWidget *tabWidget = m_window->tabWidget();
    tabWidget->addApplication(m_manager);
    // Makes a template from the tabs of the window, the editor's own among them, and shows its
    // entries in the grid.
    child<QPushButton>("maquettegrid-add-session")->click();

    // Counts the entries checked. The loop would also pass with no rows at all, so the total has
    // to match the number of tabs, which shows too that the editor's own tab was not left out.
    int rows = 0;
    for (MaquetteGridTabsList *list : m_manager->tabsLists()) {
        for (int row = 0; row < list->count(); ++row, ++rows)
            QVERIFY2(!list->item(row)->icon().isNull(), qPrintable(list->item(row)->text()));
    }
    QCOMPARE(rows, tabWidget->count());
}

// The class declares Q_OBJECT in a source file and not in a header, so its meta-object code has to
// be included here, after the class is complete.
KV_WINDOW_TEST_MAIN(MaquetteGridManagerTest)

#include "tst_maquettegridmanager.moc"
