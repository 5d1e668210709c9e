/*
 * Puts the address bar's site icon through simulated clicks and checks when its popup opens, where
 * it stands and when the button is up or down. One tab widget, one holder with a line edit and one
 * local server are made once and shared by the tests; a test that needs a page adds a tab, waits
 * for it to load and closes the tab at its end. The popups are top-level windows, so the tests
 * look for them among the application's windows instead of asking the icon.
 */
#include "addressbar/addressbar.h"
#include "web/siteicon.h"
#include "web/siteinfo.h"
#include "web/siteinfowidget.h"
#include "web/tabbedwebview.h"
#include "web/webtab.h"
#include "window/tabwidget.h"
#include "window/toolbutton.h"

#include "httpserver.h"
#include "webtestapp.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

using Kv::SiteIcon;
using Kv::SiteInfoWidget;

namespace {

// The cast skips widgets of other types and the visibility check skips windows that are closed but
// not yet deleted, so a count of 1 means one such window is on screen.
template<typename T> QList<T *> topLevels()
{
    QList<T *> result;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *found = qobject_cast<T *>(widget); found && found->isVisible())
            result << found;
    }
    return result;
}

} // namespace

// The site icon of an address bar and its popup, over a tab space with one tab.
class SiteIconTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    // Qt Test calls this after each test function, also after one that failed half way, so a popup
    // left open does not spoil the next test's count.
    void cleanup();

    void noViewNoPopup();
    void popupForWebPage();
    void noPopupForLocalFile();
    void icons();
    void noContextMenu();

private:
    // Parent of m_addressBar: deleting the holder deletes the line edit with it.
    QWidget *m_holder = nullptr;
    QLineEdit *m_addressBar = nullptr;
    Kv::TabWidget *m_tabs = nullptr;
    HttpServer m_server;
};

void SiteIconTest::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.setRoute("/page", "<html><head><title>Plain</title></head><body>p</body></html>");

    m_tabs = new Kv::TabWidget;
    m_tabs->resize(800, 600);
    m_tabs->show();
    // The address bar stands in a holder, under which the popup opens.
    m_holder = new QWidget;
    auto *layout = new QHBoxLayout(m_holder);
    m_addressBar = new QLineEdit(m_holder);
    layout->addWidget(m_addressBar);
    m_holder->resize(400, 40);
    m_holder->show();
    // Popup positions are compared in screen coordinates, so the window has to be on screen before
    // a test starts.
    QVERIFY(QTest::qWaitForWindowExposed(m_holder));
}

void SiteIconTest::cleanupTestCase()
{
    delete m_holder;
    delete m_tabs;
}

void SiteIconTest::cleanup()
{
    // The loop runs over a list built beforehand, so closing a window cannot disturb the
    // iteration.
    for (SiteInfoWidget *popup : topLevels<SiteInfoWidget>())
        popup->close();
    for (Kv::SiteInfo *info : topLevels<Kv::SiteInfo>())
        info->close();
}

void SiteIconTest::noViewNoPopup()
{
    SiteIcon icon(m_tabs, m_addressBar);
    // The browser's own tool button, with its click signals.
    QVERIFY(qobject_cast<Kv::ToolButton *>(&icon));
    QCOMPARE(icon.objectName(), QStringLiteral("addressbar-siteicon"));
    QCOMPARE(icon.toolTip(), QStringLiteral("Show information about this page"));
    // setWebView() has not been called, so there is no page to tell about: the direct call returns
    // false, and the click must leave neither a popup nor a button that stays down.
    QVERIFY(!icon.showPopup());
    QTest::mouseClick(&icon, Qt::LeftButton);
    QVERIFY(topLevels<SiteInfoWidget>().isEmpty());
    QVERIFY(!icon.isDown());
}

void SiteIconTest::popupForWebPage()
{
    const int index = m_tabs->addView(
        Kv::LoadRequest(m_server.url(QStringLiteral("/page"))), Kv::Application::SelectTab);
    Kv::WebTab *tab = m_tabs->webTab(index);
    QVERIFY(tab);
    // Loading runs in the event loop, so the title is polled until the served page has supplied
    // it.
    QTRY_COMPARE(tab->webView()->title(), QStringLiteral("Plain"));

    auto *icon = new SiteIcon(m_tabs, m_addressBar);
    icon->setWebView(tab->webView());
    icon->show();
    QTest::mouseClick(icon, Qt::LeftButton);
    QList<SiteInfoWidget *> popups = topLevels<SiteInfoWidget>();
    QCOMPARE(popups.count(), 1);
    SiteInfoWidget *popup = popups.constFirst();
    QCOMPARE(
        popup->securityText(), QStringLiteral("Your connection to this site is <b>unsecured</b>."));
    QVERIFY(icon->isDown());
    // Just below the icon's holder, left edges lined up.
    QWidget *holder = icon->parentWidget();
    // The point (0, height) is the first row below the holder: one 40 pixels high covers rows 0 to
    // 39, and the popup starts at 40.
    QCOMPARE(popup->pos(), holder->mapToGlobal(QPoint(0, holder->height())));

    // "More..." goes through the tab space's menu entry, which opens the
    // site information window of the current tab.
    QSignalSpy menuEntry(m_tabs->action(QStringLiteral("ShowSiteInfo")), &QAction::triggered);
    popup->moreButton()->click();
    QCOMPARE(menuEntry.count(), 1);
    QList<Kv::SiteInfo *> windows = topLevels<Kv::SiteInfo>();
    QCOMPARE(windows.count(), 1);
    QTRY_COMPARE(windows.constFirst()->titleText(), QStringLiteral("<b>Plain</b>:"));

    // Closing the popup raises the button.
    QPointer<SiteInfoWidget> guard(popup);
    popup->close();
    QTRY_VERIFY(!guard);
    QVERIFY(!icon->isDown());
    delete icon;

    // In a tab's own bar the popup opens under the bar's icon, not at the
    // foot of the page below the bar.
    Kv::AddressBar *bar = tab->addressBar();
    auto *barIcon = bar->findChild<SiteIcon *>();
    QVERIFY(barIcon && barIcon->isVisible());
    QTest::mouseClick(barIcon, Qt::LeftButton);
    popups = topLevels<SiteInfoWidget>();
    QCOMPARE(popups.count(), 1);
    // QRect::bottom() is top + height - 1. A bar at y 100 and 30 high has bottom() 129, so the
    // popup may start no lower than 130, the first row below the bar.
    const QRect barRect(bar->mapToGlobal(QPoint(0, 0)), bar->size());
    const QRect iconRect(barIcon->mapToGlobal(QPoint(0, 0)), barIcon->size());
    QVERIFY2(popups.constFirst()->y() >= iconRect.bottom()
            && popups.constFirst()->y() <= barRect.bottom() + 1,
        qPrintable(QStringLiteral("popup at %1, bar bottom %2")
                       .arg(popups.constFirst()->y())
                       .arg(barRect.bottom())));
    QVERIFY(
        popups.constFirst()->x() >= barRect.left() && popups.constFirst()->x() <= iconRect.left());
    m_tabs->closeTab(index);
}

void SiteIconTest::noPopupForLocalFile()
{
    const int index = m_tabs->addView(
        Kv::LoadRequest(QUrl::fromLocalFile(QDir::homePath())), Kv::Application::SelectTab);
    Kv::WebTab *tab = m_tabs->webTab(index);
    QVERIFY(tab);
    // Until the address has changed to the file one, a click would only repeat the case without a
    // page.
    QTRY_COMPARE(tab->webView()->url().scheme(), QStringLiteral("file"));
    SiteIcon icon(m_tabs, m_addressBar);
    icon.setWebView(tab->webView());
    icon.show();
    QTest::mouseClick(&icon, Qt::LeftButton);
    QVERIFY(topLevels<SiteInfoWidget>().isEmpty());
    QVERIFY(!icon.isDown());
    m_tabs->closeTab(index);
}

void SiteIconTest::icons()
{
    SiteIcon icon(m_tabs, m_addressBar);
    icon.updateIcon(true);
    // Copies of one icon share a cache key, so a different key after updateIcon(false) shows that
    // another icon was set. Pixels are not compared.
    const qint64 locked = icon.icon().cacheKey();
    QVERIFY(!icon.icon().isNull());
    icon.updateIcon(false);
    QVERIFY(!icon.icon().isNull());
    QVERIFY(icon.icon().cacheKey() != locked);
}

void SiteIconTest::noContextMenu()
{
    SiteIcon icon(m_tabs, m_addressBar);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2));
    // A new event starts out accepted; clearing the flag first makes the check below depend on
    // what the icon does.
    event.ignore();
    QApplication::sendEvent(&icon, &event);
    // Accepted here, so it never reaches the address bar behind.
    QVERIFY(event.isAccepted());
}

KV_WEB_TEST_MAIN(SiteIconTest)
#include "tst_siteicon.moc"
