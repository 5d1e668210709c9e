#include "app/settings.h"
#include "privacy/autofillnotification.h"
#include "web/html5permissionsnotification.h"
#include "web/focusselectlineedit.h"
#include "web/searchtoolbar.h"
#include "web/tabbedwebview.h"
#include "web/webpage.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/tabsspacesplitter.h"
#include "window/tabwidget.h"

#include "../web/webtestapp.h"

#include <QLayout>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>

using Kv::Application;
using Kv::BrowserWindow;
using Kv::TabsSpaceSplitter;
using Kv::TabWidget;

// The keys of a tab space stay with it when something inside or above it
// lets the keyboard go: a question bar of its page that closes, a menu of
// the menu bar that closes.
class SpaceKeysTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void closedBarLeavesKeysWithItsPage_data();
    void closedBarLeavesKeysWithItsPage();
    void closedFindBarLeavesKeysWithItsPage_data();
    void closedFindBarLeavesKeysWithItsPage();
    void closedMenuLeavesKeysWithTheSpace_data();
    void closedMenuLeavesKeysWithTheSpace();
    void walkedMenuBarKeepsItsOwnKeys();

private:
    enum Bar { RememberPassword, PasswordNotNow, DenyPermission };
    enum FindBarClose { EscapeInLine, CloseButton };
    enum MenuClose { EscapeFromMenu, EscapeFromSubmenu, AltAlone };
    enum SpaceKey { CloseTabKey, HomeKey };

    // Opens the menu bar's menu of that title with a click, as a person
    // does; null when it did not open.
    static QMenu *openBarMenu(QMenuBar *bar, const QString &title)
    {
        for (QAction *action : bar->actions()) {
            if (action->text() != title)
                continue;
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(action).center());
            QMenu *menu = action->menu();
            return waitFor([menu] { return QApplication::activePopupWidget() == menu; }) ? menu
                                                                                         : nullptr;
        }
        return nullptr;
    }

    static void setToolBarMode(bool on)
    {
        Kv::Settings().setValue(QStringLiteral("Settings/useTopToolBar"), on);
        Application::instance()->loadSettings();
    }

    // A shown, active window of two spaces: `first` with one tab and, at
    // `position` beside it, `second` with two, whose page has the keyboard.
    bool twoSpaces(TabsSpaceSplitter::TabsSpacePosition position, BrowserWindow *&window,
        TabWidget *&first, TabWidget *&second)
    {
        window = Application::instance()->createWindow(Application::NewWindow);
        m_windows.append(window);
        window->postLaunch();
        window->resize(1200, 720);
        first = window->tabWidget();
        second = window->tabsSpaceSplitter()->createNewTabsSpace(position, first);
        if (!second || first->count() != 1)
            return false;
        for (int i = 0; i < 2; ++i)
            second->addView(QUrl(QStringLiteral("about:blank")));
        window->show();
        window->raise();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            return false;
        second->webTab()->webView()->setFocus();
        return waitFor([=] { return window->tabWidget() == second && hasKeys(second); });
    }

    static bool hasKeys(TabWidget *space)
    {
        return space->isAncestorOf(QApplication::focusWidget());
    }

    static const char *focusName()
    {
        QWidget *focus = QApplication::focusWidget();
        return focus ? focus->metaObject()->className() : "no focus";
    }

    QList<QPointer<BrowserWindow>> m_windows;
};

void SpaceKeysTest::initTestCase()
{
    QVERIFY(waitFor([] { return Application::instance()->getWindow() != nullptr; }));
}

void SpaceKeysTest::cleanup()
{
    for (const QPointer<BrowserWindow> &window : qAsConst(m_windows)) {
        if (window)
            window->close();
    }
    m_windows.clear();
    Kv::Settings().remove(QStringLiteral("Settings/useTopToolBar"));
    Application::instance()->loadSettings();
    QTest::qWait(50);
}

void SpaceKeysTest::closedBarLeavesKeysWithItsPage_data()
{
    QTest::addColumn<int>("bar");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("toolBar");
    const int right = TabsSpaceSplitter::Right;
    const int bottom = TabsSpaceSplitter::Bottom;
    QTest::newRow("remember password, right space, floating button")
        << int(RememberPassword) << right << false;
    QTest::newRow("remember password, right space, tool bar")
        << int(RememberPassword) << right << true;
    QTest::newRow("password not now, lower space, floating button")
        << int(PasswordNotNow) << bottom << false;
    QTest::newRow("password not now, right space, tool bar")
        << int(PasswordNotNow) << right << true;
    QTest::newRow("deny permission, right space, floating button")
        << int(DenyPermission) << right << false;
    QTest::newRow("deny permission, lower space, tool bar")
        << int(DenyPermission) << bottom << true;
}

// A click on a button of a question bar puts the keyboard on the button;
// the bar then closes. The keyboard goes back to the bar's own page: the
// current space stays, and its keys (Ctrl+W) act there.
void SpaceKeysTest::closedBarLeavesKeysWithItsPage()
{
    QFETCH(int, bar);
    QFETCH(int, position);
    QFETCH(bool, toolBar);
    setToolBarMode(toolBar);

    BrowserWindow *window = nullptr;
    TabWidget *first = nullptr;
    TabWidget *second = nullptr;
    QVERIFY2(twoSpaces(TabsSpaceSplitter::TabsSpacePosition(position), window, first, second),
        focusName());
    Kv::TabbedWebView *view = second->webTab()->webView();
    const QString title = window->windowTitle();

    QPointer<QWidget> shown;
    QString buttonText;
    switch (bar) {
    case RememberPassword:
    case PasswordNotNow:
        shown = new Kv::AutoFillNotification(QUrl(QStringLiteral("http://login.example.test/")),
            Kv::PageFormData { QStringLiteral("ann"), QStringLiteral("secret"),
                QByteArrayLiteral("user=ann&pass=secret") },
            Kv::PasswordEntry());
        buttonText
            = bar == RememberPassword ? QStringLiteral("Remember") : QStringLiteral("Not Now");
        break;
    case DenyPermission:
        shown
            = new Kv::HTML5PermissionsNotification(QUrl(QStringLiteral("http://ask.example.test/")),
                view->page(), QWebEnginePage::Notifications);
        buttonText = QStringLiteral("Deny");
        break;
    }
    view->addNotification(shown);
    QVERIFY(waitFor([&] { return shown && shown->isVisible(); }));

    QPushButton *button = nullptr;
    for (QPushButton *candidate : shown->findChildren<QPushButton *>()) {
        if (candidate->text() == buttonText)
            button = candidate;
    }
    QVERIFY(button);
    QVERIFY(waitFor([&] { return button->isVisible(); }));
    // The press puts the keyboard on the button, as a person's click does.
    QTest::mousePress(button, Qt::LeftButton);
    QVERIFY2(button->hasFocus(), focusName());
    QTest::mouseRelease(button, Qt::LeftButton);
    QVERIFY(waitFor([&] { return !shown || !shown->isVisible(); }));

    QVERIFY2(view->isAncestorOf(QApplication::focusWidget()) || view->hasFocus(), focusName());
    QCOMPARE(window->tabWidget(), second);
    QCOMPARE(window->windowTitle(), title);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
    QVERIFY(waitFor([&] { return second->count() == 1; }));
    QCOMPARE(first->count(), 1);
    QCOMPARE(window->tabsSpaceSplitter()->count(), 2);
}

void SpaceKeysTest::closedFindBarLeavesKeysWithItsPage_data()
{
    QTest::addColumn<int>("close");
    QTest::addColumn<int>("position");
    const int right = TabsSpaceSplitter::Right;
    const int bottom = TabsSpaceSplitter::Bottom;
    QTest::newRow("escape, right space") << int(EscapeInLine) << right;
    QTest::newRow("escape, lower space") << int(EscapeInLine) << bottom;
    QTest::newRow("close button, right space") << int(CloseButton) << right;
    QTest::newRow("close button, lower space") << int(CloseButton) << bottom;
}

// The find bar closing while it holds the keyboard hands it straight to its
// own page: not for a moment to a widget of the other space, which would
// become current (title, border) and then be left again.
void SpaceKeysTest::closedFindBarLeavesKeysWithItsPage()
{
    QFETCH(int, close);
    QFETCH(int, position);

    BrowserWindow *window = nullptr;
    TabWidget *first = nullptr;
    TabWidget *second = nullptr;
    QVERIFY2(twoSpaces(TabsSpaceSplitter::TabsSpacePosition(position), window, first, second),
        focusName());
    Kv::WebTab *tab = second->webTab();
    Kv::TabbedWebView *view = tab->webView();
    const QString title = window->windowTitle();

    tab->showSearchToolBar();
    QPointer<Kv::SearchToolBar> bar = tab->findChild<Kv::SearchToolBar *>();
    QVERIFY(bar);
    QVERIFY(waitFor([&] { return bar->isVisible() && bar->searchLine()->hasFocus(); }));

    // Every place the keyboard goes and every space made current while the
    // bar closes.
    QStringList strayFocus;
    QList<TabWidget *> madeCurrent;
    QObject watcher;
    connect(qApp, &QApplication::focusChanged, &watcher, [&](QWidget *, QWidget *now) {
        if (now && !second->isAncestorOf(now))
            strayFocus.append(QString::fromLatin1(now->metaObject()->className()));
    });
    connect(window, &BrowserWindow::tabWidgetChanged, &watcher,
        [&](TabWidget *space) { madeCurrent.append(space); });

    if (close == EscapeInLine) {
        QTest::keyClick(bar->searchLine(), Qt::Key_Escape);
    } else {
        auto *button = qobject_cast<QPushButton *>(bar->layout()->itemAt(0)->widget());
        QVERIFY(button);
        QTest::mousePress(button, Qt::LeftButton);
        QVERIFY2(button->hasFocus(), focusName());
        QTest::mouseRelease(button, Qt::LeftButton);
    }
    QVERIFY(waitFor([&] { return !bar; }));

    QVERIFY2(strayFocus.isEmpty(), qPrintable(strayFocus.join(QLatin1String(", "))));
    QCOMPARE(madeCurrent.count(), 0);
    QVERIFY2(view->isAncestorOf(QApplication::focusWidget()) || view->hasFocus(), focusName());
    QCOMPARE(window->tabWidget(), second);
    QCOMPARE(window->windowTitle(), title);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
    QVERIFY(waitFor([&] { return second->count() == 1; }));
    QCOMPARE(first->count(), 1);
}

void SpaceKeysTest::closedMenuLeavesKeysWithTheSpace_data()
{
    QTest::addColumn<int>("close");
    QTest::addColumn<int>("key");
    QTest::newRow("Escape from the menu, Ctrl+W") << int(EscapeFromMenu) << int(CloseTabKey);
    QTest::newRow("Escape from a submenu and its menu, Ctrl+W")
        << int(EscapeFromSubmenu) << int(CloseTabKey);
    QTest::newRow("Escape from a submenu and its menu, Ctrl+Shift+H")
        << int(EscapeFromSubmenu) << int(HomeKey);
    QTest::newRow("Alt alone, Ctrl+W") << int(AltAlone) << int(CloseTabKey);
}

// A menu of the menu bar closed with Escape (one press for each open level)
// leaves the bar walked with the keyboard, its entry highlighted, as Alt
// does. A key of the current space, one the bar's menus do not hold
// (Ctrl+W of the space, its Ctrl+Shift+H), still acts in that space, and
// the bar lets go.
void SpaceKeysTest::closedMenuLeavesKeysWithTheSpace()
{
    QFETCH(int, close);
    QFETCH(int, key);

    BrowserWindow *window = nullptr;
    TabWidget *first = nullptr;
    TabWidget *second = nullptr;
    QVERIFY2(twoSpaces(TabsSpaceSplitter::Right, window, first, second), focusName());
    auto *bar = qobject_cast<QMenuBar *>(window->menuWidget());
    QVERIFY(bar);
    const QUrl home(QStringLiteral("data:text/html,<title>home</title>home"));
    second->setHomeUrl(home.toString());

    if (close == AltAlone) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Alt);
    } else {
        QMenu *menu = openBarMenu(bar, QStringLiteral("&Bookmarks"));
        QVERIFY(menu);
        if (close == EscapeFromSubmenu) {
            // The folder of the bookmarks tool bar, opened from the keyboard.
            QAction *folder = nullptr;
            for (QAction *action : menu->actions()) {
                if (action->menu() && !folder)
                    folder = action;
            }
            QVERIFY(folder);
            menu->setActiveAction(folder);
            QTest::keyClick(menu, Qt::Key_Right);
            QVERIFY(waitFor([&] { return QApplication::activePopupWidget() == folder->menu(); }));
            QTest::keyClick(folder->menu(), Qt::Key_Escape);
            QVERIFY(waitFor([&] { return QApplication::activePopupWidget() == menu; }));
        }
        QTest::keyClick(menu, Qt::Key_Escape);
        QVERIFY(waitFor([] { return !QApplication::activePopupWidget(); }));
    }
    // The bar is walked with the keyboard now.
    QVERIFY(waitFor([&] { return bar->hasFocus() && bar->activeAction(); }));
    QCOMPARE(window->tabWidget(), second);

    const int tabs = second->count();
    if (key == CloseTabKey) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
        QVERIFY(waitFor([&] { return second->count() == tabs - 1; }));
    } else {
        QTest::keyClick(
            QApplication::focusWidget(), Qt::Key_H, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE_WITH_TIMEOUT(second->webTab()->webView()->url(), home, 20000);
        QCOMPARE(second->count(), tabs);
    }
    QCOMPARE(first->count(), 1);
    QCOMPARE(window->tabWidget(), second);
    QVERIFY2(hasKeys(second), focusName());
    QVERIFY(!bar->activeAction());
}

// While walked, the bar keeps the keys it walks with.
void SpaceKeysTest::walkedMenuBarKeepsItsOwnKeys()
{
    BrowserWindow *window = nullptr;
    TabWidget *first = nullptr;
    TabWidget *second = nullptr;
    QVERIFY2(twoSpaces(TabsSpaceSplitter::Right, window, first, second), focusName());
    auto *bar = qobject_cast<QMenuBar *>(window->menuWidget());
    QVERIFY(bar);
    QMenu *menu = openBarMenu(bar, QStringLiteral("Hi&story"));
    QVERIFY(menu);
    QTest::keyClick(menu, Qt::Key_Escape);
    QVERIFY(waitFor([&] { return bar->hasFocus() && bar->activeAction() == menu->menuAction(); }));

    // Right walks to the next entry, Down opens its menu, Escape closes it.
    QTest::keyClick(bar, Qt::Key_Right);
    QAction *next = bar->activeAction();
    QVERIFY(next && next != menu->menuAction() && next->menu());
    QTest::keyClick(bar, Qt::Key_Down);
    QVERIFY(waitFor([&] { return QApplication::activePopupWidget() == next->menu(); }));
    QTest::keyClick(next->menu(), Qt::Key_Escape);
    QVERIFY(waitFor([&] { return !QApplication::activePopupWidget() && bar->hasFocus(); }));

    // A second Escape lets the bar go, and the page has the keyboard again.
    QTest::keyClick(bar, Qt::Key_Escape);
    QVERIFY2(waitFor([&] { return hasKeys(second); }), focusName());
    QVERIFY(!bar->activeAction());
    QCOMPARE(window->tabWidget(), second);
}

KV_WEB_TEST_MAIN(SpaceKeysTest)
#include "tst_spacekeys.moc"
