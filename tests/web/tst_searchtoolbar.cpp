#include "web/focusselectlineedit.h"
#include "web/searchtoolbar.h"
#include "web/tabbedwebview.h"
#include "web/webtab.h"

#include "httpserver.h"
#include "webtestapp.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <QtTest>

using Kv::FocusSelectLineEdit;
using Kv::SearchToolBar;

namespace {

// Tests share one display with other test processes that may take the
// activation away; shortcuts and focus events need the window active, so it
// is made active again right before each such step.
bool activate(QWidget *window)
{
    for (int i = 0; i < 5; ++i) {
        window->activateWindow();
        if (QTest::qWaitForWindowActive(window, 2000))
            return true;
    }
    return false;
}

} // namespace

// The find bar against a real page: results, the "notfound" mark, direction
// and case, closing and the focus behaviour of its search line.
class SearchToolBarTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void searchResults_data();
    void searchResults();
    void directionAndCase();
    void escapeClosesBar();
    void clickSelectsAllOnce();
    void minimalForm();
    void tabKeepsOneBarBelowTheView();
    void tabClosedWithSearchesOwed();

private:
    QString selection();

    QWidget *m_tab = nullptr;
    QWebEngineView *m_view = nullptr;
    QPointer<SearchToolBar> m_bar;
};

// One page for all tests: a web view made again after another was deleted
// trips over the engine's focus handling.
void SearchToolBarTest::initTestCase()
{
    m_tab = new QWidget;
    auto *layout = new QVBoxLayout(m_tab);
    m_view = new QWebEngineView(m_tab);
    layout->addWidget(m_view);
    m_tab->resize(800, 400);
    m_tab->show();
    m_tab->activateWindow();
    QVERIFY(activate(m_tab));

    QSignalSpy loaded(m_view, &QWebEngineView::loadFinished);
    m_view->setHtml(QStringLiteral("<html><body><p>Alpha beta gamma alpha</p></body></html>"));
    QVERIFY(waitForSignalCount(loaded, 1, 20000));
}

void SearchToolBarTest::cleanupTestCase()
{
    delete m_tab;
}

void SearchToolBarTest::init()
{
    m_bar = new SearchToolBar(m_view, m_tab);
    m_tab->layout()->addWidget(m_bar);
    m_bar->show();
    QCOMPARE(m_bar->objectName(), QStringLiteral("search-toolbar"));
}

void SearchToolBarTest::cleanup()
{
    delete m_bar;
}

QString SearchToolBarTest::selection()
{
    QString result = QStringLiteral("unset");
    bool done = false;
    m_view->page()->runJavaScript(
        QStringLiteral("window.getSelection().toString()"), [&](const QVariant &value) {
            result = value.toString();
            done = true;
        });
    waitFor([&done] { return done; });
    return result;
}

void SearchToolBarTest::searchResults_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("notFound");

    QTest::newRow("match") << "gamma" << false;
    QTest::newRow("no match") << "zebra" << true;
    QTest::newRow("cleared") << "" << false;
}

void SearchToolBarTest::searchResults()
{
    QFETCH(QString, text);
    QFETCH(bool, notFound);

    // Start from a miss so that every row has to change the state.
    m_bar->focusSearchLine();
    QTest::keyClicks(m_bar->searchLine(), QStringLiteral("qqq"));
    QVERIFY(waitFor([this] { return m_bar->searchLine()->property("notfound").toBool(); }));
    QCOMPARE(m_bar->resultLabel()->text(), QStringLiteral("No results found."));

    m_bar->searchLine()->setText(text);
    QVERIFY(
        waitFor([&] { return m_bar->searchLine()->property("notfound").toBool() == notFound; }));
    QVERIFY(waitFor([&] { return m_bar->resultLabel()->text().isEmpty() != notFound; }));
    if (notFound)
        QCOMPARE(m_bar->resultLabel()->text(), QStringLiteral("No results found."));
    // The search leaves no text selection behind.
    QTRY_COMPARE(selection(), QString());
}

void SearchToolBarTest::directionAndCase()
{
    m_bar->searchLine()->setText(QStringLiteral("ALPHA"));
    QVERIFY(waitFor([this] { return !m_bar->searchLine()->property("notfound").toBool(); }));
    QCOMPARE(m_bar->findFlags(), QWebEnginePage::FindFlags());

    // Shift+F3 anywhere in the window steps backwards.
    QVERIFY(activate(m_tab));
    QTest::keyClick(m_tab, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(m_bar->findFlags(), QWebEnginePage::FindFlags(QWebEnginePage::FindBackward));

    // Matching case keeps the direction and finds no upper-case "ALPHA".
    m_bar->caseButton()->click();
    QCOMPARE(
        m_bar->findFlags(), QWebEnginePage::FindBackward | QWebEnginePage::FindCaseSensitively);
    QVERIFY(waitFor([this] { return m_bar->searchLine()->property("notfound").toBool(); }));

    // Enter goes forward again.
    m_bar->searchLine()->setText(QStringLiteral("Alpha"));
    QTest::keyClick(m_bar->searchLine(), Qt::Key_Return);
    QCOMPARE(m_bar->findFlags(), QWebEnginePage::FindFlags(QWebEnginePage::FindCaseSensitively));
    QVERIFY(waitFor([this] { return !m_bar->searchLine()->property("notfound").toBool(); }));

    QVERIFY(activate(m_tab));
    QTest::keyClick(m_tab, Qt::Key_F3);
    QCOMPARE(m_bar->findFlags(), QWebEnginePage::FindFlags(QWebEnginePage::FindCaseSensitively));
}

void SearchToolBarTest::escapeClosesBar()
{
    m_bar->focusSearchLine();
    QTest::keyClicks(m_bar->searchLine(), QStringLiteral("beta"));
    QVERIFY(waitFor([this] { return !m_bar->searchLine()->property("notfound").toBool(); }));

    QTest::keyClick(m_bar->searchLine(), Qt::Key_Escape);
    QVERIFY(!m_bar || m_bar->isHidden());
    QTRY_VERIFY(!m_bar);
    // The window's focus widget: it stays set while another window is active.
    QWidget *viewFocus = m_view->focusProxy() ? m_view->focusProxy() : m_view;
    QTRY_COMPARE(m_tab->focusWidget(), viewFocus);
    QTRY_COMPARE(selection(), QString());
}

void SearchToolBarTest::clickSelectsAllOnce()
{
    FocusSelectLineEdit *line = m_bar->searchLine();
    line->setText(QStringLiteral("gamma"));
    m_view->setFocus();
    QTRY_VERIFY(m_tab->focusWidget() != line);

    QVERIFY(activate(m_tab));
    QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(5, line->height() / 2));
    QCOMPARE(m_tab->focusWidget(), line);
    QCOMPARE(line->selectedText(), QStringLiteral("gamma"));

    QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(5, line->height() / 2));
    QCOMPARE(line->selectedText(), QString());
}

void SearchToolBarTest::minimalForm()
{
    m_bar->showMinimalInPopupWindow();
    QVERIFY(m_bar->caseButton()->isHidden());
    QVERIFY(m_bar->resultLabel()->isHidden());
    QCOMPARE(m_bar->minimumWidth(), 260);
}

void SearchToolBarTest::tabKeepsOneBarBelowTheView()
{
    Kv::WebTab tab;
    tab.resize(800, 600);
    tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    QVERIFY(tab.findChildren<SearchToolBar *>().isEmpty());

    tab.showSearchToolBar();
    QList<SearchToolBar *> bars = tab.findChildren<SearchToolBar *>();
    QCOMPARE(bars.count(), 1);
    QPointer<SearchToolBar> first = bars.constFirst();
    QVERIFY(first->isVisible());
    QCOMPARE(tab.focusWidget(), first->searchLine());
    // Directly below the view.
    QVERIFY(first->geometry().top() >= tab.webView()->geometry().bottom());

    // A second request only focuses the bar there is.
    tab.webView()->setFocus();
    tab.showSearchToolBar();
    QCOMPARE(tab.findChildren<SearchToolBar *>().count(), 1);
    QCOMPARE(tab.focusWidget(), first->searchLine());

    // A closed bar goes; the next request makes a new one.
    first->close();
    tab.showSearchToolBar();
    QTRY_VERIFY(!first);
    bars = tab.findChildren<SearchToolBar *>();
    QCOMPARE(bars.count(), 1);
    QVERIFY(bars.constFirst()->isVisible());
}

// Searches typed while another page is on its way are answered only when
// the page goes: a tab closed then takes its bar and the rest with it.
void SearchToolBarTest::tabClosedWithSearchesOwed()
{
    HttpServer server;
    QVERIFY(server.listen());
    server.setRoute("/first", "<html><body><p>page one</p></body></html>");
    server.setRoute("/second", "<html><body><p>page two</p></body></html>");
    auto *tab = new Kv::WebTab;
    tab->resize(800, 600);
    tab->show();
    QVERIFY(QTest::qWaitForWindowExposed(tab));
    QVERIFY(loadAndWait(tab->webView(), server.url(QStringLiteral("/first"))));

    server.hold("/second");
    QSignalSpy loads(tab->webView(), &QWebEngineView::loadFinished);
    tab->webView()->load(server.url(QStringLiteral("/second")));
    QVERIFY(server.waitForRequest("/second"));
    tab->showSearchToolBar();
    QPointer<SearchToolBar> bar = tab->findChild<SearchToolBar *>();
    QVERIFY(bar);
    QTest::keyClicks(bar->searchLine(), QStringLiteral("pa"));
    server.release("/second");
    QVERIFY(waitForSignalCount(loads, 1));
    QTest::keyClicks(bar->searchLine(), QStringLiteral("ge"));

    delete tab;
    QVERIFY(!bar);
}

KV_WEB_TEST_MAIN(SearchToolBarTest)
#include "tst_searchtoolbar.moc"
