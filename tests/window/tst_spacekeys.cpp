#include "app/settings.h"
#include "privacy/autofillnotification.h"
#include "web/html5permissionsnotification.h"
#include "web/tabbedwebview.h"
#include "web/webpage.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/tabsspacesplitter.h"
#include "window/tabwidget.h"

#include "../web/webtestapp.h"

#include <QPointer>
#include <QPushButton>

using Kv::Application;
using Kv::BrowserWindow;
using Kv::TabsSpaceSplitter;
using Kv::TabWidget;

// The keys of a tab space stay with it when something inside it lets the
// keyboard go: a question bar of its page that closes.
class SpaceKeysTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void closedBarLeavesKeysWithItsPage_data();
    void closedBarLeavesKeysWithItsPage();

private:
    enum Bar { RememberPassword, PasswordNotNow, DenyPermission };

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

KV_WEB_TEST_MAIN(SpaceKeysTest)
#include "tst_spacekeys.moc"
