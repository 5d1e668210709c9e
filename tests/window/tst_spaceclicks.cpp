#include "addressbar/addressbar.h"
#include "app/settings.h"
#include "history/history.h"
#include "preferences/preferencesdialog.h"
#include "web/tabbedwebview.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/floatingbutton.h"
#include "window/mainmenu.h"
#include "window/maintabbar.h"
#include "window/maquettegridmenu.h"
#include "window/rootfloatingbutton.h"
#include "window/tabsspacesplitter.h"
#include "window/tabwidget.h"

#include "../web/webtestapp.h"
#include "httpserver.h"
#include "spacegestures.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <memory>

using Kv::Application;
using Kv::BrowserWindow;
using Kv::TabsSpaceSplitter;
using Kv::TabWidget;

namespace {

// Closes every menu, pop-up and box that comes in front, as a person who saw
// it and turned it away does, and notes each one.
class FrontCloser : public QObject
{
public:
    FrontCloser()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (QWidget *popup = QApplication::activePopupWidget()) {
                m_seen.append(popup);
                popup->close();
            } else if (QWidget *modal = QApplication::activeModalWidget()) {
                m_seen.append(modal);
                if (auto *box = qobject_cast<QDialog *>(modal))
                    box->reject();
                else
                    modal->close();
            }
        });
        m_timer.start(20);
    }
    bool seen(QWidget *widget) const { return widget && m_seen.contains(widget); }
    void forget() { m_seen.clear(); }

private:
    QTimer m_timer;
    QList<QPointer<QWidget>> m_seen;
};

// Where a person presses a control: a check box or a radio button on its box
// or its text, which is all of it that answers; anything else in its middle.
QPoint pressPoint(QWidget *control)
{
    auto *check = qobject_cast<QCheckBox *>(control);
    auto *radio = qobject_cast<QRadioButton *>(control);
    if (!check && !radio)
        return control->rect().center();
    auto *button = static_cast<QAbstractButton *>(control);
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    const QRect answers = button->style()->subElementRect(
        check ? QStyle::SE_CheckBoxClickRect : QStyle::SE_RadioButtonClickRect, &option, button);
    return answers.center();
}

// The pointer of a person brought to a point of a widget, through the window
// as its events come: what shows under the pointer (a row's own buttons)
// shows.
void pointAt(QWidget *widget, const QPoint &pos)
{
    QWidget *top = widget->window();
    QTest::mouseMove(top->windowHandle(), widget->mapTo(top, pos));
}

// Scrolls every area that holds the widget to it, the innermost first.
void scrollTo(QWidget *widget)
{
    for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(up))
            area->ensureWidgetVisible(widget);
    }
}

// The floating button at rest, and the pages it left or lies over laid out
// around it: a widget of them stands where a person sees it.
bool standsStill(BrowserWindow *window, QWidget *widget)
{
    Kv::RootFloatingButton *root = window->floatingButton();
    QPoint last(-1, -1);
    return waitFor([&] {
        if (root) {
            for (Kv::FloatingButton *button : root->buttons()) {
                if (button->isMoving())
                    return false;
            }
        }
        const QPoint now = widget->mapTo(window, QPoint(0, 0));
        return std::exchange(last, now) == now;
    });
}

// Whether a press at that point of the widget reaches it.
bool reachable(QWidget *widget, const QPoint &pos)
{
    if (!widget->isVisible())
        return false;
    QWidget *top = widget->window();
    QWidget *under = top->childAt(widget->mapTo(top, pos));
    return under == widget || widget->isAncestorOf(under);
}

bool marked(TabWidget *space)
{
    return !space->parentWidget()->styleSheet().isEmpty();
}

} // namespace

// A press on a control of a tab space that is not current makes that space
// current and is the control's own as well: the one click acts, in every
// page a space shows (Preferences, the managers, the dialogs of the main
// menu), with the floating button and with the tool bars.
class SpaceClicksTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void firstClickActs_data();
    void firstClickActs();
    void everyControlAnswersTheFirstClick_data();
    void everyControlAnswersTheFirstClick();

private:
    // The pages a space shows in a tab of their own.
    enum Page {
        PreferencesPage,
        HistoryPage,
        BookmarksPage,
        MaquetteGridsPage,
        AboutPage,
        PartnersPage,
        HelpUsPage,
        PageCount
    };
    // What the person does to make the other space current first.
    enum Away { PageClick, AddressBarClick, TabStripClick, AwayCount };
    // A control clicked once while its space is not current, and what it
    // does.
    enum Click {
        // Preferences: Cancel closes them and leaves the settings; OK stores
        // a change and closes them; Apply stores it.
        PreferencesCancel,
        PreferencesOk,
        PreferencesApply,
        // Help Us: Close closes it.
        HelpUsClose,
        // Preferences: a check box changes, a button opens what it names.
        PreferencesCheckBox,
        PreferencesCookiesManager,
    };

    static QString pageName(Page page)
    {
        const char *const names[] = { "Preferences", "the History manager", "the Bookmarks manager",
            "the Maquette Grids manager", "About", "Partners", "Help Us" };
        return QLatin1String(names[page]);
    }

    bool twoSpaces(bool toolBar, BrowserWindow *&window, TabWidget *&left, TabWidget *&right);
    static QWidget *openPage(TabWidget *space, Page page);
    static bool showPreferencesPart(QWidget *preferences, const QString &title);
    static QWidget *awayTarget(TabWidget *space, Away away);
    static QString controlName(QWidget *control);
    static QList<QWidget *> pageControls(QWidget *page);

    HttpServer m_server;
    QList<QPointer<BrowserWindow>> m_windows;
};

void SpaceClicksTest::initTestCase()
{
    QVERIFY(waitFor([] { return Application::instance()->getWindow() != nullptr; }));
    QVERIFY(m_server.listen());
    m_server.setRoute("/left", "<html><head><title>Left</title></head><body>left</body></html>");
    m_server.setRoute("/right", "<html><head><title>Right</title></head><body>right</body></html>");
    // A row for the History manager's tree.
    QVERIFY(Application::instance()->history()->addHistoryEntry(
        m_server.url(QStringLiteral("/left")), QStringLiteral("Left")));
}

void SpaceClicksTest::cleanup()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("cookie-manager"))
            widget->close();
    }
    closeWindowsAndForget(
        m_windows, { "Settings/useTopToolBar", "Web-Settings/spatialNavigation" });
}

bool SpaceClicksTest::twoSpaces(
    bool toolBar, BrowserWindow *&window, TabWidget *&left, TabWidget *&right)
{
    setToolBarMode(toolBar);
    window = Application::instance()->createWindow(Application::NewWindow);
    m_windows.append(window);
    window->postLaunch();
    window->resize(1200, 720);
    left = window->tabWidget();
    right = window->tabsSpaceSplitter()->createNewTabsSpace(TabsSpaceSplitter::Right, left);
    if (!right)
        return false;
    right->addView(m_server.url(QStringLiteral("/right")));
    window->show();
    window->raise();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return false;
    left->webTab()->webView()->setFocus();
    return waitFor([=] { return window->tabWidget() == left && hasKeys(left); });
}

// Opens the page in a tab of the space as its main menu does; the widget
// shown, or null.
QWidget *SpaceClicksTest::openPage(TabWidget *space, Page page)
{
    const int tabs = space->count();
    auto *menu = qobject_cast<Kv::MainMenu *>(space->mainMenu());
    if (!menu)
        return nullptr;
    switch (page) {
    case PreferencesPage:
        menu->action(QStringLiteral("ShowSettings"))->trigger();
        break;
    case HistoryPage:
        space->openHistoryDialog();
        break;
    case BookmarksPage:
        space->openBookmarksDialog();
        break;
    case MaquetteGridsPage:
        if (auto *grids = menu->findChild<Kv::MaquetteGridMenu *>())
            grids->openMaquetteGridManager();
        break;
    case AboutPage:
        menu->action(QStringLiteral("ShowAboutKelvra"))->trigger();
        break;
    case PartnersPage:
        menu->action(QStringLiteral("ShowPartners"))->trigger();
        break;
    case HelpUsPage:
        menu->action(QStringLiteral("ShowHelpUs"))->trigger();
        break;
    case PageCount:
        break;
    }
    if (!waitFor([&] { return space->count() == tabs + 1; }))
        return nullptr;
    QWidget *shown = space->application(space->webTab());
    if (!shown || !waitFor([shown] { return shown->isVisible(); }))
        return nullptr;
    return shown;
}

bool SpaceClicksTest::showPreferencesPart(QWidget *preferences, const QString &title)
{
    auto *parts = preferences->findChild<QListWidget *>();
    for (int i = 0; parts && i < parts->count(); ++i) {
        if (parts->item(i)->text() == title) {
            parts->setCurrentRow(i);
            return true;
        }
    }
    return false;
}

QWidget *SpaceClicksTest::awayTarget(TabWidget *space, Away away)
{
    switch (away) {
    case PageClick:
        return space->webTab()->webView();
    case AddressBarClick:
        return space->webTab()->addressBar();
    case TabStripClick:
    case AwayCount:
        break;
    }
    return space->tabBar();
}

QString SpaceClicksTest::controlName(QWidget *control)
{
    QString text;
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        text = button->text();
    else if (auto *list = qobject_cast<QComboBox *>(control))
        text = list->currentText();
    text.remove(QLatin1Char('&'));
    return QStringLiteral("%1 \"%2\"%3")
        .arg(QLatin1String(control->metaObject()->className()), text,
            control->objectName().isEmpty() ? QString()
                                            : QStringLiteral(" (%1)").arg(control->objectName()));
}

// The buttons, check boxes, lists and the like of a page that a person can
// press there now, or once the pointer comes over what holds them (a row's
// own buttons that show under the pointer).
QList<QWidget *> SpaceClicksTest::pageControls(QWidget *page)
{
    QList<QWidget *> controls;
    for (QWidget *widget : page->findChildren<QWidget *>()) {
        const bool control
            = qobject_cast<QAbstractButton *>(widget) || qobject_cast<QComboBox *>(widget);
        QWidget *holder = widget->parentWidget();
        if (control && widget->isEnabled() && (holder == page || holder->isVisibleTo(page)))
            controls.append(widget);
    }
    return controls;
}

void SpaceClicksTest::firstClickActs_data()
{
    QTest::addColumn<bool>("toolBar");
    QTest::addColumn<int>("click");
    const struct
    {
        const char *name;
        Click click;
        // Also with the tool bars, where nothing comes over the space.
        bool toolBar;
    } rows[] = {
        { "Cancel of Preferences", PreferencesCancel, true },
        { "OK of Preferences", PreferencesOk, true },
        { "Apply of Preferences", PreferencesApply, true },
        { "Close of Help Us", HelpUsClose, true },
        { "a check box of Preferences", PreferencesCheckBox, false },
        { "Cookies Manager of Preferences", PreferencesCookiesManager, false },
    };
    for (const auto &row : rows) {
        QTest::addRow("%s, floating button", row.name) << false << int(row.click);
        if (row.toolBar)
            QTest::addRow("%s, tool bars", row.name) << true << int(row.click);
    }
}

// Preferences or Help Us shown in the left space, the right one current: a
// control of the left one clicked once acts, and the left space is current
// with the keys.
void SpaceClicksTest::firstClickActs()
{
    QFETCH(bool, toolBar);
    QFETCH(int, click);
    BrowserWindow *window = nullptr;
    TabWidget *left = nullptr;
    TabWidget *right = nullptr;
    QVERIFY2(twoSpaces(toolBar, window, left, right), focusName());

    const int tabs = left->count();
    QPointer<QWidget> page = openPage(left, click == HelpUsClose ? HelpUsPage : PreferencesPage);
    QVERIFY(page);
    auto *buttons = page->findChild<QDialogButtonBox *>();
    QVERIFY(buttons);
    const QString setting = QStringLiteral("Web-Settings/spatialNavigation");
    QPointer<QAbstractButton> control;
    switch (Click(click)) {
    case PreferencesCancel:
        control = buttons->button(QDialogButtonBox::Cancel);
        break;
    case PreferencesOk:
        control = buttons->button(QDialogButtonBox::Ok);
        break;
    case PreferencesApply:
        control = buttons->button(QDialogButtonBox::Apply);
        break;
    case HelpUsClose:
        control = buttons->button(QDialogButtonBox::Close);
        break;
    case PreferencesCheckBox:
        break;
    case PreferencesCookiesManager:
        QVERIFY(showPreferencesPart(page, QStringLiteral("Privacy")));
        for (QPushButton *button : page->findChildren<QPushButton *>()) {
            if (button->text() == QLatin1String("Cookies Manager"))
                control = button;
        }
        break;
    }
    // A change made while the space was current, which OK and Apply store
    // and Cancel drops.
    QPointer<QCheckBox> spatial;
    if (click != HelpUsClose && click != PreferencesCookiesManager) {
        QVERIFY(showPreferencesPart(page, QStringLiteral("Web Configuration")));
        for (QCheckBox *box : page->findChildren<QCheckBox *>()) {
            if (box->text() == QLatin1String("Enable spatial navigation"))
                spatial = box;
        }
        QVERIFY(spatial);
        QVERIFY(!spatial->isChecked());
        if (click == PreferencesCheckBox)
            control = spatial;
        else
            spatial->setChecked(true);
    }
    QVERIFY(control);

    pressAndRelease(right->webTab()->webView());
    QVERIFY(waitFor([&] { return window->tabWidget() == right && marked(right); }));
    scrollTo(control);
    QVERIFY(standsStill(window, control));
    const QPoint at = pressPoint(control);
    pointAt(control, at);
    QVERIFY(reachable(control, at));
    // Named now: a button that closes its page goes with it.
    const QString name = controlName(control);
    pressAndReleaseAt(control, at);

    switch (Click(click)) {
    case PreferencesCancel:
    case HelpUsClose:
    case PreferencesOk:
        QVERIFY2(waitFor([&] { return !page && left->count() == tabs; }),
            qPrintable(QStringLiteral("%1 clicked once, and the page is still shown").arg(name)));
        QCOMPARE(Kv::Settings().value(setting, false).toBool(), click == PreferencesOk);
        break;
    case PreferencesApply:
        QVERIFY2(waitFor([&] { return Kv::Settings().value(setting, false).toBool(); }),
            qPrintable(QStringLiteral("%1 clicked once, and the change is not stored").arg(name)));
        QVERIFY(page && page->isVisible());
        break;
    case PreferencesCheckBox:
        QVERIFY2(waitFor([&] { return spatial && spatial->isChecked(); }),
            qPrintable(QStringLiteral("%1 clicked once, and it did not change").arg(name)));
        break;
    case PreferencesCookiesManager:
        QVERIFY2(waitFor([&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (widget->objectName() == QLatin1String("cookie-manager") && widget->isVisible())
                    return true;
            }
            return false;
        }),
            qPrintable(QStringLiteral("%1 clicked once, and no manager opened").arg(name)));
        QCOMPARE(window->tabWidget(), left);
        QVERIFY(waitFor([&] { return marked(left) && !marked(right); }));
        return;
    }
    // The space clicked in is current, with the border and the keys.
    QCOMPARE(window->tabWidget(), left);
    QVERIFY(waitFor([&] { return marked(left) && !marked(right); }));
    QVERIFY2(waitFor([&] { return hasKeys(left); }), focusName());
}

void SpaceClicksTest::everyControlAnswersTheFirstClick_data()
{
    QTest::addColumn<bool>("toolBar");
    QTest::addColumn<quint32>("seed");
    for (quint32 seed : { 1u, 2u }) {
        QTest::addRow("floating button, seed %u", seed) << false << seed;
        QTest::addRow("tool bars, seed %u", seed) << true << seed;
    }
}

// Every control of every page a space shows, each clicked once while the
// other space is current, in an order and after a gesture there drawn from
// the seed. The controls' own work is cut off (their clicks reach the test
// alone), so that no click changes a setting, a file or the pages for the
// next one; a control that shows a menu or a list on its press shows it.
void SpaceClicksTest::everyControlAnswersTheFirstClick()
{
    QFETCH(bool, toolBar);
    QFETCH(quint32, seed);
    BrowserWindow *window = nullptr;
    TabWidget *left = nullptr;
    TabWidget *right = nullptr;
    QVERIFY2(twoSpaces(toolBar, window, left, right), focusName());
    QRandomGenerator random(seed);
    FrontCloser closer;
    QStringList steps;
    int pressed = 0;
    const auto walk = [&] {
        return QStringLiteral("seed %1, after %2 controls; steps: %3")
            .arg(seed)
            .arg(pressed)
            .arg(steps.join(QLatin1String("; ")));
    };

    QList<int> pages;
    for (int page = 0; page < PageCount; ++page)
        pages.append(page);
    std::shuffle(pages.begin(), pages.end(), random);
    for (int p : qAsConst(pages)) {
        const Page page = Page(p);
        QPointer<QWidget> shown = openPage(left, page);
        QVERIFY2(shown, qPrintable(pageName(page) + QStringLiteral(" did not open; ") + walk()));
        steps.append(pageName(page) + QStringLiteral(" opened in the left space"));
        // Preferences shows one part of the settings at a time.
        auto *parts = page == PreferencesPage ? shown->findChild<QListWidget *>() : nullptr;
        QList<QWidget *> done;
        for (int part = 0; part < (parts ? parts->count() : 1); ++part) {
            if (parts) {
                parts->setCurrentRow(part);
                steps.append(
                    QStringLiteral("its part \"%1\" shown").arg(parts->item(part)->text()));
            }
            QList<QWidget *> controls = pageControls(shown);
            std::shuffle(controls.begin(), controls.end(), random);
            for (QWidget *control : qAsConst(controls)) {
                if (done.contains(control))
                    continue;

                // The other space made current.
                const Away away = Away(random.bounded(int(AwayCount)));
                const char *const awayNames[] = { "its page", "its address bar", "its tab strip" };
                steps.append(QStringLiteral("a click on %1 of the right space")
                                 .arg(QLatin1String(awayNames[away])));
                pressAndRelease(awayTarget(right, away));
                QVERIFY2(waitFor([&] { return window->tabWidget() == right && marked(right); }),
                    qPrintable(QStringLiteral("the right space is not current; ") + walk()));

                // The pointer brought over the control where a person sees
                // it; one that does not show there (a row's button away from
                // its row, a control of a page not chosen) is left alone.
                scrollTo(control);
                QVERIFY2(standsStill(window, control), qPrintable(walk()));
                const QPoint at = pressPoint(control);
                pointAt(control, at);
                if (!reachable(control, at))
                    continue;

                // Its work cut off: only the test hears the click.
                auto *button = qobject_cast<QAbstractButton *>(control);
                auto *combo = qobject_cast<QComboBox *>(control);
                auto *pushButton = qobject_cast<QPushButton *>(control);
                QMenu *menu = pushButton ? pushButton->menu() : nullptr;
                std::unique_ptr<QSignalSpy> clicked;
                if (button && !menu) {
                    QObject::disconnect(button, &QAbstractButton::clicked, nullptr, nullptr);
                    QObject::disconnect(button, &QAbstractButton::toggled, nullptr, nullptr);
                    if (auto *box = qobject_cast<QCheckBox *>(button))
                        QObject::disconnect(box, &QCheckBox::stateChanged, nullptr, nullptr);
                    clicked = std::make_unique<QSignalSpy>(button, &QAbstractButton::clicked);
                }
                done.append(control);
                closer.forget();
                steps.append(
                    QStringLiteral("%1 of %2 clicked").arg(controlName(control), pageName(page)));
                ++pressed;
                pressAndReleaseAt(control, at);

                QWidget *popup = combo ? combo->view()->window() : menu;
                const bool acted = popup ? waitFor([&] { return closer.seen(popup); }, 2000)
                                         : waitFor([&] { return clicked->count() == 1; }, 2000);
                QVERIFY2(acted,
                    qPrintable(QStringLiteral("%1 of %2 did not answer its first click; %3")
                                   .arg(controlName(control), pageName(page), walk())));
                QVERIFY2(waitFor([&] { return window->tabWidget() == left && marked(left); }),
                    qPrintable(QStringLiteral("the left space is not current; ") + walk()));
                QVERIFY2(shown, qPrintable(walk()));
            }
        }
        // Closed by the test: the page's own buttons go nowhere now.
        const int tabs = left->count();
        left->closeTab(left->currentIndex());
        QVERIFY(waitFor([&] { return left->count() == tabs - 1; }));
    }
}

KV_WEB_TEST_MAIN(SpaceClicksTest)
#include "tst_spaceclicks.moc"
