/*
 * Runs the first-start question as a user would meet it and checks that the answer reaches the
 * settings, the application and the open windows. Since postLaunch() blocks while the modal dialog
 * is up, a polling timer is armed beforehand and plays one data row's answer from inside the
 * dialog's event loop. The "installed" setting decides whether the question comes: firstStart()
 * removes it to provoke the dialog, and cleanup() writes it back.
 */
#include "addressbar/addressbar.h"
#include "app/settings.h"
#include "web/tabbedwebview.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/navigationcontroldialog.h"
#include "window/navigationtoolbar.h"
#include "window/rootfloatingbutton.h"
#include "window/tabwidget.h"

#include "../web/webtestapp.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTimer>

using Kv::Application;
using Kv::BrowserWindow;
using Kv::NavigationControlDialog;

// Lets the test data table store the answer functions: addColumn() and QFETCH need a registered
// type.
Q_DECLARE_METATYPE(std::function<void(NavigationControlDialog *)>)

namespace {

using Answer = std::function<void(NavigationControlDialog *)>;

// Answers the first-start dialog once it is up: the window runs it modally
// inside its post-launch work.
void answerWhenShown(const Answer &answer, bool *answered)
{
    // The timer has no parent and deletes itself after the answer. If no dialog ever comes, it
    // goes on polling.
    auto *poll = new QTimer;
    poll->setInterval(20);
    // The answer is copied into the lambda, but "answered" is a plain pointer, so the caller's
    // variable must outlive the polling.
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer, answered] {
        // The cast gives null both when nothing is modal and when some other dialog is, and the
        // next tick tries again.
        auto *dialog = qobject_cast<NavigationControlDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // deleteLater() leaves the lambda intact while it is still running. The object goes once
        // control is back in the event loop.
        poll->deleteLater();
        *answered = true;
        answer(dialog);
    });
    poll->start();
}

void clickOk(NavigationControlDialog *dialog)
{
    QTest::mouseClick(dialog->buttonBox()->button(QDialogButtonBox::Ok), Qt::LeftButton);
}

} // namespace

// The question of the first start: which navigation control the user wants,
// asked once per profile and applied to every window at once.
class NavigationControlDialogTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void choicesAreExclusive();
    void firstStart_data();
    void firstStart();

private:
    QList<QPointer<BrowserWindow>> m_windows;
};

void NavigationControlDialogTest::init()
{
    // Each data row starts from floating-button mode, whatever the row before it stored.
    // loadSettings() then makes the running application take up the value.
    Kv::Settings settings;
    settings.setValue(QStringLiteral("Settings/useTopToolBar"), false);
    Application::instance()->loadSettings();
}

void NavigationControlDialogTest::cleanup()
{
    for (const QPointer<BrowserWindow> &window : qAsConst(m_windows)) {
        if (window)
            window->close();
    }
    m_windows.clear();
    // Written even after a failed test, so that a window launched later is not held up by the
    // question.
    Kv::Settings().setValue(QStringLiteral("installed"), true);
}

void NavigationControlDialogTest::choicesAreExclusive()
{
    auto *dialog = new NavigationControlDialog;
    QCOMPARE(dialog->objectName(), QStringLiteral("dialog-navigation-control"));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Navigation Controls"));
    QVERIFY(dialog->floatingButtonChoice()->isChecked());
    QVERIFY(!dialog->toolBarsChoice()->isChecked());

    QTest::mouseClick(dialog->toolBarsChoice(), Qt::LeftButton);
    QVERIFY(dialog->toolBarsChoice()->isChecked());
    QVERIFY(!dialog->floatingButtonChoice()->isChecked());

    // Clicking the checked choice moves the check to the other one.
    QTest::mouseClick(dialog->toolBarsChoice(), Qt::LeftButton);
    // One of the two choices is checked at every step: clicking the checked one does not leave
    // both empty.
    QVERIFY(!dialog->toolBarsChoice()->isChecked());
    QVERIFY(dialog->floatingButtonChoice()->isChecked());
    QTest::mouseClick(dialog->floatingButtonChoice(), Qt::LeftButton);
    QVERIFY(dialog->toolBarsChoice()->isChecked());
    delete dialog;
}

void NavigationControlDialogTest::firstStart_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("toolBars");

    QTest::newRow("OK untouched: floating button") << Answer(clickOk) << false;
    QTest::newRow("tool bars, OK") << Answer([](NavigationControlDialog *dialog) {
        QTest::mouseClick(dialog->toolBarsChoice(), Qt::LeftButton);
        clickOk(dialog);
    }) << true;
    // Closing the dialog by its window counts as an answer and keeps the choice made so far,
    // unlike Escape in the next row.
    QTest::newRow("tool bars, window closed") << Answer([](NavigationControlDialog *dialog) {
        QTest::mouseClick(dialog->toolBarsChoice(), Qt::LeftButton);
        dialog->close();
    }) << true;
    // The choice is dropped and the floating button stays, yet firstStart() still expects
    // "installed" to be set, so Escape also ends the asking.
    QTest::newRow("tool bars, Escape stores nothing")
        << Answer([](NavigationControlDialog *dialog) {
               QTest::mouseClick(dialog->toolBarsChoice(), Qt::LeftButton);
               QTest::keyClick(dialog, Qt::Key_Escape);
           })
        << false;
}

void NavigationControlDialogTest::firstStart()
{
    QFETCH(Answer, answer);
    QFETCH(bool, toolBars);

    // A window that is already open switches with the answer too.
    BrowserWindow *open = Application::instance()->createWindow(Application::NewWindow);
    m_windows.append(open);
    open->postLaunch();
    // Confirms the starting state. Without it, the rows that expect the floating button would
    // prove nothing about this window.
    QVERIFY(open->floatingButton());

    // Removed only after the first window has launched, so that the question falls to the second
    // one.
    Kv::Settings().remove(QStringLiteral("installed"));
    bool answered = false;
    // Must come before postLaunch(), which does not return until the dialog has been answered.
    answerWhenShown(answer, &answered);
    BrowserWindow *window = Application::instance()->createWindow(Application::NewWindow);
    m_windows.append(window);
    window->postLaunch();
    QVERIFY(answered);

    QVERIFY(Kv::Settings().value(QStringLiteral("installed"), false).toBool());
    QCOMPARE(Kv::Settings().value(QStringLiteral("Settings/useTopToolBar"), false).toBool(),
        toolBars);
    QCOMPARE(Application::instance()->useTopToolBar(), toolBars);
    for (BrowserWindow *each : { open, window }) {
        // The button and the tool bar exclude each other: with tool bars each window has a row and
        // no button, otherwise a button and no row.
        QCOMPARE(!each->floatingButton(), toolBars);
        QCOMPARE(bool(each->tabWidget()->navigationToolBar()), toolBars);
    }

    // The window opened on an empty tab to type an address: whichever the
    // answer, its address bar has the keyboard when the window is back.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    Kv::AddressBar *bar = window->tabWidget()->weTab()->addressBar();
    QVERIFY2(waitFor([bar] { return bar->hasFocus(); }),
        QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                    : "no focus");
    // The keys go to whatever widget has the focus, so the text arrives in the address bar only if
    // typing really lands there.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("typed"));
    QCOMPARE(bar->text(), QStringLiteral("typed"));

    // Asked once: the next window opens without the question (a question
    // would hold postLaunch() until the test times out).
    BrowserWindow *next = Application::instance()->createWindow(Application::NewWindow);
    m_windows.append(next);
    next->postLaunch();
    QCOMPARE(!next->floatingButton(), toolBars);
}

KV_WEB_TEST_MAIN(NavigationControlDialogTest)
#include "tst_navigationcontroldialog.moc"
