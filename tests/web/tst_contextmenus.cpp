/*
 * Checks what the page's context menu offers for each kind of element and for selected text, using
 * one page from a test server. The page is loaded once into the window's first tab and the tests
 * share that view, so its selection is cleared before each of them. Tests of the entries hit-test
 * a point, let the view fill a local QMenu without a click, and compare its texts or trigger an
 * entry. The last test sends a real right click instead and reads the view's own menu.
 */
#include "web/tabbedwebview.h"
#include "web/webhittestresult.h"
#include "web/webpage.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/tabwidget.h"

#include "httpserver.h"
#include "webtestapp.h"

#include <QClipboard>
#include <QMenu>
#include <QUrlQuery>

namespace {

// Elements at fixed places of the viewport, in CSS pixels.
const QByteArray menuPage
    = "<html><head><title>Menus</title><style>body { margin: 0; height: 2000px }"
      " .at { position: absolute; display: block; margin: 0 }</style></head><body>"
      "<a class='at' href='/target' style='left: 0; top: 0; width: 100px; height: 20px'>"
      "<span id='linktext'>link text</span></a>"
      "<img class='at' src='/pic.png' style='left: 0; top: 50px; width: 50px; height: 40px'>"
      "<a href='/imagelink'><img class='at' src='/pic2.png'"
      " style='left: 100px; top: 50px; width: 50px; height: 40px'></a>"
      "<video class='at' src='/clip.webm' muted"
      " style='left: 0; top: 100px; width: 100px; height: 50px'></video>"
      "<input class='at' style='left: 0; top: 200px; width: 100px; height: 20px'>"
      "<a class='at' href='javascript:void(0)' style='left: 0; top: 250px; width: 100px;"
      " height: 20px'>script</a>"
      "<p class='at' id='words' style='left: 0; top: 300px'>example</p>"
      "<p class='at' id='blank' style='left: 0; top: 350px'>two words</p>"
      "</body></html>";

// Separators become "-", so an expected list fixes the grouping as well as the order. Texts keep
// their "&" marks.
QStringList entries(const QMenu &menu)
{
    QStringList texts;
    for (const QAction *action : menu.actions())
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// Compares the whole text, "&" marks included, and returns null when no entry has it. menu() uses
// the null to tell page menus from the others.
QAction *entry(const QMenu &menu, const QString &text)
{
    for (QAction *action : menu.actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

} // namespace

// The page's context menus: what each kind of element offers, and what the
// entries act on.
class ContextMenusTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void menu_data();
    void menu();
    void entriesCarryTheirAddress();
    void selectedText_data();
    void selectedText();
    void selectionInALink();
    void dictionaryQueryIsEncoded_data();
    void dictionaryQueryIsEncoded();
    void rightClickOnALink();

private:
    Kv::TabWidget *tabs() const { return Kv::Application::instance()->getWindow()->tabWidget(); }
    Kv::TabbedWebView *view() const { return m_tab->webView(); }
    // The engine words its own actions, so expected lists take this text from the action instead
    // of fixing it.
    QString engineText(QWebEnginePage::WebAction action) const
    {
        return view()->pageAction(action)->text();
    }
    // No mouse event is sent and nothing is shown. The position is one of the viewport, so it
    // meets the places fixed in menuPage only while the page is not scrolled.
    void fill(QMenu &menu, const QPoint &pos)
    {
        Kv::WebHitTestResult hit = view()->page()->hitTestContent(pos);
        view()->createContextMenu(&menu, hit);
    }
    bool select(const QString &id);

    HttpServer m_server;
    Kv::WebTab *m_tab = nullptr;
};

void ContextMenusTest::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.setRoute("/menus", menuPage);
    // The window is tested first because tabs() dereferences it.
    QVERIFY(waitFor(
        [this] { return Kv::Application::instance()->getWindow() && tabs()->count() == 1; }));
    m_tab = tabs()->webTab(0);
    QWidget *window = m_tab->window();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QVERIFY(loadAndWait(view(), m_server.url(QStringLiteral("/menus"))));
}

// QtTest runs this before each test function and each data row. A selection left over would add
// Copy and Dictionary to the next menu.
void ContextMenusTest::init()
{
    QVERIFY(select(QString()));
}

bool ContextMenusTest::select(const QString &id)
{
    // Both scripts end in the value true, which only a script that ran to its end yields.
    const QString script = id.isEmpty()
        ? QStringLiteral("window.getSelection().removeAllRanges(); true")
        : QStringLiteral("window.getSelection().selectAllChildren(document.getElementById('%1'));"
                         " true")
              .arg(id);
    if (!evaluate(view(), script).toBool())
        return false;
    // The view learns of the selection after the script has run. Only empty against not empty is
    // compared, so going straight from one selection to another would end the wait at once,
    // perhaps with the old text; init() clears in between.
    return waitFor([this, id] { return view()->selectedText().isEmpty() == id.isEmpty(); });
}

// Each position lies inside one element of menuPage: the linked image spans x 100 to 150 and y 50
// to 90, so (125, 70) is its middle. An element moved there needs its point moved here.
void ContextMenusTest::menu_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<QStringList>("expected");

    const QStringList link { "-", "{OpenLinkInNewTab}", "Open link in new &window", "-",
        "B&ookmark link", "&Save link as...", "&Copy link address" };
    // This group opens and closes with a separator. With the one that ends every menu, the image
    // row expects two at its end, and the linked image 7 + 7 + 1 = 15 entries.
    const QStringList image { "-", "Show i&mage", "Copy image", "Copy image ad&dress", "-",
        "&Save image as...", "-" };
    const QStringList page { "&Back", "&Forward", "&Reload", "S&top", "-", "Book&mark page",
        "&Save page as...", "&Copy page link", "-", "Select &all", "-" };
    // Every menu ends with a separator before the plugins' entries.
    QTest::newRow("link") << QPoint(50, 10) << link + QStringList { "-" };
    QTest::newRow("image") << QPoint(25, 70) << image + QStringList { "-" };
    QTest::newRow("linked image") << QPoint(125, 70) << link + image + QStringList { "-" };
    // The video is muted and does not start by itself, so the menu offers the opposite of both
    // states.
    QTest::newRow("paused muted video") << QPoint(50, 120)
                                        << QStringList { "-", "&Play", "Un&mute", "-",
                                               "&Copy media address", "Save media to &disk", "-" };
    QTest::newRow("text field") << QPoint(
        50, 210) << QStringList { "&Undo", "&Redo", "-", "&Cut", "&Copy", "&Paste", "-" };
    QTest::newRow("script link") << QPoint(50, 260) << page + QStringList { "-" };
    QTest::newRow("page") << QPoint(500, 500) << page + QStringList { "-" };
}

void ContextMenusTest::menu()
{
    QFETCH(QPoint, pos);
    QFETCH(QStringList, expected);

    expected.replaceInStrings(
        QStringLiteral("{OpenLinkInNewTab}"), engineText(QWebEnginePage::OpenLinkInNewTab));
    QMenu menu;
    fill(menu, pos);
    QCOMPARE(entries(menu), expected);
    // Only the rows "page" and "script link" get here. The whole list was compared before, so
    // "&Copy page link" is there whenever Back is.
    if (QAction *back = entry(menu, QStringLiteral("&Back"))) {
        // This tab's page history cannot go back.
        QVERIFY(!back->isEnabled());
        QCOMPARE(entry(menu, QStringLiteral("&Copy page link"))->data().toUrl(), view()->url());
    }
}

// A linked image has a link and an image address in one menu, and the two differ, so an entry that
// carries the wrong one is noticed.
void ContextMenusTest::entriesCarryTheirAddress()
{
    QMenu menu;
    fill(menu, QPoint(125, 70));
    const QUrl link = m_server.url(QStringLiteral("/imagelink"));
    const QUrl image = m_server.url(QStringLiteral("/pic2.png"));
    QCOMPARE(entry(menu, QStringLiteral("Open link in new &window"))->data().toUrl(), link);
    QCOMPARE(entry(menu, QStringLiteral("B&ookmark link"))->data().toList().value(0).toUrl(), link);
    QCOMPARE(entry(menu, QStringLiteral("Show i&mage"))->data().toUrl(), image);

    entry(menu, QStringLiteral("&Copy link address"))->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QString::fromUtf8(link.toEncoded()));
    entry(menu, QStringLiteral("Copy image ad&dress"))->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QString::fromUtf8(image.toEncoded()));
    // Without an entry behind the call, it does nothing.
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    QMetaObject::invokeMethod(view(), "copyLinkToClipboard");
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));
}

void ContextMenusTest::selectedText_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("address");

    QTest::newRow("word") << "words"
                          << "http://example.com";
    QTest::newRow("not an address") << "blank"
                                    << "";
}

void ContextMenusTest::selectedText()
{
    QFETCH(QString, id);
    QFETCH(QString, address);

    QVERIFY(select(id));
    QMenu menu;
    fill(menu, QPoint(500, 500));
    // The point is empty page away from the selected paragraph, yet the selection decides: Back,
    // Reload and the other page entries are not expected.
    QStringList expected { "-", "&Copy", "-", "Dictionary" };
    if (!address.isEmpty())
        expected << QStringLiteral("Go to &web address");
    expected << QStringLiteral("-");
    QCOMPARE(entries(menu), expected);

    // Both sides use dictionaryUrl(), so this proves only that the entry carries the selected
    // text; dictionaryQueryIsEncoded() checks the encoding.
    QCOMPARE(entry(menu, QStringLiteral("Dictionary"))->data().toUrl(),
        Kv::WebView::dictionaryUrl(view()->selectedText()));
    if (!address.isEmpty()) {
        QAction *go = entry(menu, QStringLiteral("Go to &web address"));
        QCOMPARE(go->data().toUrl(), QUrl(address));
        // It opens in a new current tab.
        go->trigger();
        QVERIFY(waitFor([this] { return tabs()->count() == 2; }));
        QCOMPARE(tabs()->currentIndex(), 1);
        // Later rows and tests count on a single tab again.
        tabs()->closeTab(1);
        QVERIFY(waitFor([this] { return tabs()->count() == 1; }));
    }
}

void ContextMenusTest::selectionInALink()
{
    QVERIFY(select(QStringLiteral("linktext")));
    QMenu menu;
    fill(menu, QPoint(50, 10));
    const QStringList texts = entries(menu);
    // The link entries end with Copy; the selection adds no second one.
    QCOMPARE(texts.mid(0, 8),
        (QStringList { "-", engineText(QWebEnginePage::OpenLinkInNewTab),
            "Open link in new &window", "-", "B&ookmark link", "&Save link as...",
            "&Copy link address", "&Copy" }));
    // Whole texts are counted, so "&Copy link address" is no second "&Copy".
    QCOMPARE(texts.count(QStringLiteral("&Copy")), 1);
    QVERIFY(texts.contains(QStringLiteral("Dictionary")));
}

void ContextMenusTest::dictionaryQueryIsEncoded_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("plain") << "example";
    // Left unencoded, "&" would start a second search item and "#" a fragment, cutting the text
    // down to "a".
    QTest::newRow("delimiters") << "a&search=b#c";
    QTest::newRow("percent and plus") << "100% a+b";
    QTest::newRow("line break") << " two\nlines ";
}

void ContextMenusTest::dictionaryQueryIsEncoded()
{
    QFETCH(QString, text);

    const QUrl url = Kv::WebView::dictionaryUrl(text);
    QCOMPARE(url.scheme(), QStringLiteral("https"));
    QCOMPARE(url.path(), QStringLiteral("/wiki/Special:Search"));
    QVERIFY(!url.hasFragment());
    const QUrlQuery query(url);
    QCOMPARE(query.queryItems().size(), 1);
    QCOMPARE(query.queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded), text);
}

void ContextMenusTest::rightClickOnALink()
{
    // The whole road: the engine asks for the menu, the tab's view builds it
    // for the link and adds its own entries last.
    QWidget *input = view()->inputWidget();
    const QPoint pos(50, 10);
    auto *menu = view()->findChild<QMenu *>();
    QVERIFY(menu);
    // A click that brings no menu within 500 ms is repeated, until the outer wait runs out.
    QVERIFY(waitFor([&] {
        QTest::mouseMove(input, pos);
        QTest::mouseClick(input, Qt::RightButton, Qt::NoModifier, pos);
        return waitFor([menu] { return menu->isVisible(); }, 500);
    }));
    // Copied before the menu is hidden, so that a failed check below leaves no open menu behind.
    const QStringList texts = entries(*menu);
    menu->hide();
    QVERIFY(texts.contains(QStringLiteral("Open link in new &window")));
    // The lists in menu_data() lack these two: createContextMenu() does not add them, so they show
    // only on this road.
    QCOMPARE(
        texts.mid(texts.size() - 3), (QStringList { "-", "Show so&urce code", "Inspect Element" }));
}

KV_WEB_TEST_MAIN(ContextMenusTest)
#include "tst_contextmenus.moc"
