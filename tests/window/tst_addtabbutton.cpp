/*
 * Sends drops and middle clicks to the new-tab button of a real browser window and checks how many
 * tabs come of them. init() launches a new window for each test and cleanup() deletes it. The
 * tests find the button through inStripButton() and compare the tab count with the one taken just
 * before the action, so they don't depend on how many tabs the launch opened.
 */
#include "web/tabbedwebview.h"
#include "web/webtab.h"
#include "window/addtabbutton.h"
#include "window/browserwindow.h"
#include "window/maintabbar.h"
#include "window/tabwidget.h"

#include "signalwaiter.h"
#include "windowtestmain.h"

#include <QClipboard>
#include <QMimeData>
#include <QPointer>

using Kv::AddTabButton;
using Kv::Application;
using Kv::BrowserWindow;
using Kv::TabWidget;

// The new-tab button: dropped links open in new tabs, and a middle click
// opens the selection's text.
class AddTabButtonTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void dropOpensEveryLink();
    void dropRefusesScriptAddresses();
    void middleClickOpensSelection_data();
    void middleClickOpensSelection();

private:
    // The strip may hold a second button marked with the dynamic property "outside-tabbar", which
    // is passed over. An unset property reads as false, so an unmarked button qualifies. Null when
    // none does, which init() checks.
    AddTabButton *inStripButton() const
    {
        const auto buttons = m_tabWidget->tabBar()->findChildren<AddTabButton *>();
        for (AddTabButton *button : buttons) {
            if (!button->property("outside-tabbar").toBool())
                return button;
        }
        return nullptr;
    }

    static void drop(QWidget *target, const QList<QUrl> &urls)
    {
        // sendEvent() returns only after the handler has run, so the data can live on the stack. A
        // failed QVERIFY here leaves only this helper: the drop is skipped and the test marked
        // failed, but the caller goes on.
        QMimeData mime;
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent dropEvent(QPointF(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(target, &dropEvent);
    }

    QPointer<BrowserWindow> m_window;
    QPointer<TabWidget> m_tabWidget;
};

void AddTabButtonTest::init()
{
    m_window = new BrowserWindow(Application::NewWindow);
    m_window->postLaunch();
    m_tabWidget = m_window->tabWidget();
    QVERIFY(m_tabWidget);
    QVERIFY(inStripButton());
}

void AddTabButtonTest::cleanup()
{
    delete m_window.data();
}

void AddTabButtonTest::dropOpensEveryLink()
{
    const int count = m_tabWidget->count();
    const QList<QUrl> urls = { QUrl(QStringLiteral("data:text/html,one")),
        QUrl(QStringLiteral("data:text/html,two")), QUrl(QStringLiteral("data:text/html,three")) };
    drop(inStripButton(), urls);

    // The tabs have to exist when the drop returns; only the address of the current tab, which
    // must be the last link's, may come later.
    QCOMPARE(m_tabWidget->count(), count + 3);
    QVERIFY(waitFor([&] { return m_tabWidget->webTab()->url() == urls.last(); }));
}

void AddTabButtonTest::dropRefusesScriptAddresses()
{
    const int count = m_tabWidget->count();
    drop(inStripButton(),
        { QUrl(QStringLiteral("javascript:alert(1)")), QUrl(QStringLiteral("data:text/html,ok")) });
    // Two links go in and one tab comes out, so a refused address doesn't stop the one after it.
    QCOMPARE(m_tabWidget->count(), count + 1);
}

void AddTabButtonTest::middleClickOpensSelection_data()
{
    QTest::addColumn<QString>("selection");
    QTest::addColumn<int>("opened");

    QTest::newRow("address") << QStringLiteral("http://example.test/page") << 1;
    QTest::newRow("empty selection") << QString() << 0;
    QTest::newRow("script") << QStringLiteral("javascript:alert(1)") << 0;
}

void AddTabButtonTest::middleClickOpensSelection()
{
    QFETCH(QString, selection);
    QFETCH(int, opened);

    QClipboard *clipboard = QApplication::clipboard();
    if (!clipboard->supportsSelection())
        QSKIP("This platform has no selection clipboard");
    clipboard->setText(selection, QClipboard::Selection);
    // The click reads the selection, so it has to have arrived first.
    QTRY_COMPARE(clipboard->text(QClipboard::Selection), selection);

    const int count = m_tabWidget->count();
    AddTabButton *button = inStripButton();
    QTest::mouseClick(button, Qt::MiddleButton, {}, button->rect().center());
    QCOMPARE(m_tabWidget->count(), count + opened);
}

KV_WINDOW_TEST_MAIN(AddTabButtonTest)
#include "tst_addtabbutton.moc"
