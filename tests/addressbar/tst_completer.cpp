/*
 * Drives the completion list of a real browser window with key events, then looks at the rows, the
 * bar's text, the history table and the tabs. A local server gives the pages, and initTestCase()
 * stores three of them in the history for the tests to share. Before each test init() goes back to
 * the first tab with an empty, focused bar. From there most tests call typeAndWait() and then
 * press keys in the bar, which steer the list. History entries and routes stay from test to test,
 * so each search word is picked to match known pages.
 */
#include "addressbar/addressbar.h"
#include "addressbar/addressbarcompleter.h"
#include "addressbar/addressbarcompletermodel.h"
#include "addressbar/addressbarcompleterview.h"
#include "app/application.h"
#include "history/history.h"
#include "web/tabbedwebview.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/tabwidget.h"

#include "httpserver.h"
#include "signalwaiter.h"
#include "testapplication.h"

#include <QApplication>
#include <QSqlQuery>
#include <QtTest>

using Model = Kv::AddressBarCompleterModel;

// The completion popup of a real window's address bar over a small history.
class CompleterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void typedTextListsMatchingRows();
    void arrowsWrapThroughTheVisitRow();
    void enterLoadsTheChosenRow();
    void controlEnterOpensANewTab();
    void deleteRemovesFromTheHistory();
    void openTabIsSwitchedTo();
    void escapeClosesUntilTheNextEdit();
    void commandsAreNotCompleted();
    void atMostTwelveRowsAreShown();
    void closingTheTabLetsGoOfTheList();

private:
    Kv::TabWidget *tabWidget() const
    {
        return Kv::Application::instance()->getWindow()->tabWidget();
    }
    // Index -1 stands for the current tab, so tab() and bar() follow a tab switch. Call them
    // afresh after one instead of keeping the pointer.
    Kv::WebTab *tab() const { return tabWidget()->webTab(-1); }
    Kv::AddressBar *bar() const { return tab()->addressBar(); }
    static Kv::AddressBarCompleterView *view() { return Kv::AddressBarCompleter::view(); }
    static Kv::AddressBarCompleterModel *model() { return Kv::AddressBarCompleter::model(); }
    QString pageUrl(const QString &path) const { return m_server.url(path).toString(); }
    // Types into the bar and waits for the list whose first row is the text.
    bool typeAndWait(const QString &text);
    QStringList shownAddresses() const;
    static int historyRows(const QString &url);

    HttpServer m_server;
};

void CompleterTest::initTestCase()
{
    QVERIFY(m_server.listen());
    Kv::BrowserWindow *window = Kv::Application::instance()->getWindow();
    QVERIFY(window);
    // tab() goes through tabWidget(), so the widget is tested first while the window may still be
    // setting itself up.
    QVERIFY(waitFor([this] { return tabWidget() && tab(); }));
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QApplication::setActiveWindow(window);

    Kv::History *history = Kv::Application::instance()->history();
    QVERIFY(history->addHistoryEntry(QUrl(pageUrl("/recipes/cake")), QStringLiteral("Cake")));
    // The pauses keep the times of the entries apart. Bread is then surely newer than Cake, the
    // order the first test expects.
    QTest::qWait(2);
    QVERIFY(history->addHistoryEntry(QUrl(pageUrl("/recipes/bread")), QStringLiteral("Bread")));
    QTest::qWait(2);
    QVERIFY(history->addHistoryEntry(QUrl(pageUrl("/other")), QStringLiteral("Other")));
}

void CompleterTest::init()
{
    // The null check covers a list that has not been created yet.
    if (view()) {
        view()->close();
    }
    // A popup list that a slow machine showed late keeps the keyboard.
    while (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    // Tests that add a tab close it again, so the tab at index 0 is the one they share. It may
    // still be loading a page from the test before.
    tabWidget()->setCurrentIndex(0);
    QVERIFY(waitFor([this] { return !tab()->webView()->isLoading(); }, 20000));
    // The window gives the keys to the tab in front once the events of a tab
    // change are through (the test before closed or switched to a tab), as it
    // does before a person's next click reaches the address bar.
    QCoreApplication::processEvents();
    bar()->clear();
    QApplication::setActiveWindow(bar()->window());
    bar()->setFocus();
    QVERIFY(waitFor([this] { return bar()->hasFocus(); }, 20000));
}

// Needs an empty bar. The first row mirrors the whole text of the bar, so with "x" left in it,
// typing "cake" would not give a first row "cake" and the wait would run out. Comparing that row
// also keeps a list left from an earlier text from passing.
bool CompleterTest::typeAndWait(const QString &text)
{
    QTest::keyClicks(bar(), text);
    return waitFor([text] {
        return view() && view()->isVisible() && model()->rowCount() > 0
            && model()->item(0)->text() == text.trimmed();
    }, 20000);
}

// The typed-text row has its text under the address role too, so the result starts with what was
// typed.
QStringList CompleterTest::shownAddresses() const
{
    QStringList addresses;
    for (int row = 0; row < model()->rowCount(); ++row)
        addresses << model()->item(row)->data(Model::UrlRole).toString();
    return addresses;
}

// Asks the database rather than the model, so it tells what is really stored. A failed query gives
// -1 and cannot be taken for zero rows.
int CompleterTest::historyRows(const QString &url)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM history WHERE url = ?"));
    query.addBindValue(url);
    return query.exec() && query.next() ? query.value(0).toInt() : -1;
}

void CompleterTest::typedTextListsMatchingRows()
{
    QVERIFY(typeAndWait(QStringLiteral("recipes")));
    // The typed text, then the matching pages, newest first.
    QCOMPARE(shownAddresses(),
        (QStringList { "recipes", pageUrl("/recipes/bread"), pageUrl("/recipes/cake") }));
    QVERIFY(model()->item(0)->data(Model::VisitSearchItemRole).toBool());
    QCOMPARE(model()->item(1)->data(Model::TitleRole).toString(), QStringLiteral("Bread"));
    // -1 means that the page is open in no tab.
    QCOMPARE(model()->item(1)->data(Model::OpenTabIndexRole).toInt(), -1);
    QVERIFY(!model()->item(1)->icon().isNull());
    // The typed-text row is current, and the bar keeps what was typed.
    QCOMPARE(view()->currentIndex().row(), 0);
    QCOMPARE(bar()->text(), QStringLiteral("recipes"));

    // Two words must both match.
    QTest::keyClicks(bar(), QStringLiteral(" bre"));
    // The list is already up from the first search, so the text of its first row is what tells the
    // new result from the old one.
    QVERIFY(waitFor([] { return model()->item(0)->text() == QLatin1String("recipes bre"); }));
    QCOMPARE(shownAddresses(), (QStringList { "recipes bre", pageUrl("/recipes/bread") }));
}

void CompleterTest::arrowsWrapThroughTheVisitRow()
{
    QVERIFY(typeAndWait(QStringLiteral("recipes")));

    QTest::keyClick(bar(), Qt::Key_Down);
    QCOMPARE(view()->currentIndex().row(), 1);
    // The bar previews the row's address.
    QCOMPARE(bar()->text(), pageUrl("/recipes/bread"));

    // The rows are the typed text (0), Bread (1) and Cake (2). Two steps down from row 1 pass row
    // 2 and wrap to 0, and one step up from there wraps back to 2.
    QTest::keyClick(bar(), Qt::Key_Down);
    QTest::keyClick(bar(), Qt::Key_Down);
    QCOMPARE(view()->currentIndex().row(), 0);
    QTest::keyClick(bar(), Qt::Key_Up);
    QCOMPARE(view()->currentIndex().row(), 2);
    // Tab steps down like the arrow.
    QTest::keyClick(bar(), Qt::Key_Tab);
    QCOMPARE(view()->currentIndex().row(), 0);
}

void CompleterTest::enterLoadsTheChosenRow()
{
    m_server.setRoute("/recipes/bread", QByteArray("<title>Bread</title>"));
    QVERIFY(typeAndWait(QStringLiteral("bread")));
    QTest::keyClick(bar(), Qt::Key_Down);
    QTest::keyClick(bar(), Qt::Key_Return);

    QVERIFY(m_server.waitForRequest("/recipes/bread"));
    QVERIFY(!view()->isVisible());
    // The request reaches the server before the tab takes over the new address, hence a second
    // wait.
    QVERIFY(waitFor([this] { return tab()->url().path() == QLatin1String("/recipes/bread"); }));
}

void CompleterTest::controlEnterOpensANewTab()
{
    const int tabs = tabWidget()->count();
    QVERIFY(typeAndWait(QStringLiteral("cake")));
    QTest::keyClick(bar(), Qt::Key_Down);
    QTest::keyClick(bar(), Qt::Key_Return, Qt::ControlModifier);

    QVERIFY(waitFor([this, tabs] { return tabWidget()->count() == tabs + 1; }));
    QVERIFY(!view()->isVisible());
    QVERIFY(waitFor([this] { return tab()->url().path() == QLatin1String("/recipes/cake"); }));
    // The wait above found the new page through tab(), so the current index is that of the new tab
    // and not of the shared first one.
    tabWidget()->closeTab(tabWidget()->currentIndex());
}

void CompleterTest::deleteRemovesFromTheHistory()
{
    // This test deletes its entry, so it brings its own and leaves the shared ones alone.
    QVERIFY(Kv::Application::instance()->history()->addHistoryEntry(
        QUrl(pageUrl("/gone")), QStringLiteral("Gone")));
    QVERIFY(typeAndWait(QStringLiteral("gone")));
    QCOMPARE(model()->rowCount(), 2);

    // On the typed-text row Delete goes to the text, never to the history.
    QCOMPARE(view()->currentIndex().row(), 0);
    // At the front of the text Delete has a letter to take, and "gone" becomes "one". At the end
    // it would change nothing, and the check would show nothing.
    bar()->setCursorPosition(0);
    QTest::keyClick(bar(), Qt::Key_Delete);
    QCOMPARE(bar()->text(), QStringLiteral("one"));
    QCOMPARE(historyRows(pageUrl("/gone")), 1);
    bar()->clear();
    QVERIFY(typeAndWait(QStringLiteral("gone")));

    QTest::keyClick(bar(), Qt::Key_Down);
    QTest::keyClick(bar(), Qt::Key_Delete);
    QCOMPARE(historyRows(pageUrl("/gone")), 0);
    // The row leaves the model along with the table. The typed text is then the one row of a list
    // that stays open.
    QCOMPARE(model()->rowCount(), 1);
    QVERIFY(view()->isVisible());
}

void CompleterTest::openTabIsSwitchedTo()
{
    m_server.setRoute("/opened", QByteArray("<title>Opened</title>"));
    const int index = tabWidget()->addView(
        Kv::LoadRequest(QUrl(pageUrl("/opened"))), Kv::Application::NewTabTypeFlags());
    QVERIFY(waitFor(
        [this, index] {
            return tabWidget()->webTab(index)->url().path() == QLatin1String("/opened")
                && !tabWidget()->webTab(index)->webView()->isLoading();
        },
        20000));
    // The search starts once the visit is stored, so that there is a history row to match with the
    // open tab.
    QVERIFY(waitFor([this] { return historyRows(pageUrl("/opened")) == 1; }));
    tabWidget()->setCurrentIndex(0);
    bar()->setFocus();

    QVERIFY(typeAndWait(QStringLiteral("opened")));
    QCOMPARE(model()->rowCount(), 2);
    QCOMPARE(model()->item(1)->data(Model::OpenTabIndexRole).toInt(), index);
    QTest::keyClick(bar(), Qt::Key_Down);
    QTest::keyClick(bar(), Qt::Key_Return);

    // Compared without a wait: the switch has to be done when the key press returns.
    QCOMPARE(tabWidget()->currentIndex(), index);
    QVERIFY(!view()->isVisible());
    tabWidget()->closeTab(index);
}

void CompleterTest::escapeClosesUntilTheNextEdit()
{
    QVERIFY(typeAndWait(QStringLiteral("recipe")));
    QTest::keyClick(bar(), Qt::Key_Escape);
    QVERIFY(!view()->isVisible());
    // A completion still under way could bring the list back after Escape. The pause gives it time
    // to do so before the second look.
    QTest::qWait(200);
    QVERIFY(!view()->isVisible());

    // The next key in the bar starts a new completion as usual.
    QTest::keyClick(bar(), Qt::Key_S);
    QVERIFY(waitFor([] {
        return view()->isVisible() && model()->item(0)->text() == QLatin1String("recipes");
    }));
}

void CompleterTest::commandsAreNotCompleted()
{
    // "recipes" alone finds pages, so it is the leading exclamation mark that keeps the list away.
    // Nothing signals that no list will come, hence a fixed pause.
    QTest::keyClicks(bar(), QStringLiteral("!recipes"));
    QTest::qWait(300);
    QVERIFY(!view()->isVisible());
}

void CompleterTest::atMostTwelveRowsAreShown()
{
    Kv::History *history = Kv::Application::instance()->history();
    for (int i = 0; i < 20; ++i)
        QVERIFY(history->addHistoryEntry(
            QUrl(pageUrl(QStringLiteral("/many/%1").arg(i))), QStringLiteral("Many")));

    QVERIFY(typeAndWait(QStringLiteral("many")));
    // The 20 pages and the typed-text row make 21. The limit of twelve is on the height of the
    // view, not on the rows of the model.
    QCOMPARE(model()->rowCount(), 21);
    const int rowHeight = view()->sizeHintForRow(0);
    QVERIFY(waitFor(
        [rowHeight] { return view()->height() == 12 * rowHeight + 2 * view()->frameWidth(); }));
}

void CompleterTest::closingTheTabLetsGoOfTheList()
{
    const int index = tabWidget()->addView(
        Kv::LoadRequest(), Kv::Application::NewTabTypeFlags(Kv::Application::SelectTab));
    QCOMPARE(tabWidget()->currentIndex(), index);
    bar()->setFocus();
    QVERIFY(waitFor([this] { return bar()->hasFocus(); }));
    QVERIFY(typeAndWait(QStringLiteral("recipes")));

    tabWidget()->closeTab(index);
    // The new tab was the last one, so its index equals the number of tabs left once it is gone.
    QVERIFY(waitFor([this, index] { return tabWidget()->count() == index; }));
    // The focus proxy ties the list to one bar. It has to be dropped with the tab, before another
    // bar takes its place.
    QVERIFY(waitFor([] { return !view()->isVisible() && !view()->focusProxy(); }));

    // The bar of another tab takes the list over.
    tabWidget()->setCurrentIndex(0);
    bar()->clear();
    bar()->setFocus();
    QVERIFY(waitFor([this] { return bar()->hasFocus(); }));
    QVERIFY(typeAndWait(QStringLiteral("cake")));
    QCOMPARE(view()->focusProxy(), bar());
}

KV_APP_TEST_MAIN(CompleterTest)

#include "tst_completer.moc"
