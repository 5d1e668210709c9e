#include "addressbar/addressbar.h"
#include "app/datapaths.h"
#include "app/savefailure.h"
#include "addressbar/addressbar.h"
#include "web/tabbedwebview.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/floatingbutton.h"
#include "window/floatingbuttonstate.h"
#include "window/maintabbar.h"
#include "window/rootfloatingbutton.h"
#include "window/tabsspacesplitter.h"
#include "window/tabwidget.h"

#include "diskfull.h"
#include "signalwaiter.h"
#include "patternmenu.h"
#include "windowtestmain.h"

#include <QLineEdit>
#include <QCursor>
#include <QDrag>
#include <QFrame>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTimer>
#include <QtMath>

using Kv::BrowserWindow;
using Kv::FloatingButton;
using Kv::FloatingButtonState;
using Kv::RootFloatingButton;
using Kv::TabWidget;

Q_DECLARE_METATYPE(RootFloatingButton::Pattern)

namespace {

QString stateFile()
{
    return Kv::DataPaths::currentProfilePath() + QStringLiteral("/fbutton.dat");
}

QByteArray readStateFile()
{
    QFile file(stateFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeStateFile(const QByteArray &data)
{
    QFile file(stateFile());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

FloatingButtonState storedState()
{
    FloatingButtonState state;
    FloatingButtonState::read(readStateFile(), state);
    return state;
}

QStringList buttonNames(RootFloatingButton *root)
{
    QStringList names;
    for (FloatingButton *button : root->buttons())
        names << button->objectName();
    return names;
}

bool settled(RootFloatingButton *root)
{
    for (FloatingButton *button : root->buttons()) {
        if (button->isMoving())
            return false;
    }
    return true;
}

// Where a docked floating button goes on a tab space: the space below the
// current tab's address bar, in the window's coordinates.
QRect dockArea(BrowserWindow *window, TabWidget *tabWidget)
{
    QRect area(tabWidget->mapTo(window, QPoint(0, 0)), tabWidget->size());
    area.setTop(tabWidget->webTab(-1)->webView()->mapTo(window, QPoint(0, 0)).y());
    return area;
}

QPoint base(BrowserWindow *window, TabWidget *tabWidget)
{
    return dockArea(window, tabWidget).topLeft();
}

void dragTo(QWidget *widget, const QPoint &from, const QPoint &to)
{
    QMouseEvent press(QEvent::MouseButtonPress, from, widget->mapToGlobal(from), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    // The widget moves under the pointer, so each position is given in its
    // coordinates of the moment.
    const QPoint globalTo = widget->window()->mapToGlobal(to);
    for (int step = 1; step <= 4; ++step) {
        const QPoint globalFrom = widget->mapToGlobal(from);
        const QPoint global = globalFrom + (globalTo - globalFrom) * step / 4;
        QMouseEvent move(QEvent::MouseMove, widget->mapFromGlobal(global), global, Qt::NoButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, widget->mapFromGlobal(globalTo), globalTo,
        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Counts the slides of action buttons: each starts a move animation of its
// own as a child of the button.
class SlideCounter : public QObject
{
public:
    SlideCounter() { qApp->installEventFilter(this); }
    ~SlideCounter() override { qApp->removeEventFilter(this); }

    int slides = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The child is told of while it is being made, a plain object
        // still: it is looked at once made.
        if (event->type() == QEvent::ChildAdded && qobject_cast<FloatingButton *>(watched)) {
            QPointer<QObject> child = static_cast<QChildEvent *>(event)->child();
            QTimer::singleShot(0, this, [this, child] {
                if (qobject_cast<QPropertyAnimation *>(child.data()))
                    ++slides;
            });
        }
        return false;
    }
};

// The first of the root and its action buttons that lies outside its space
// or over the current tab's address bar; empty when none does.
QString misplacedButton(BrowserWindow *window, TabWidget *space)
{
    const QRect spaceRect(space->mapTo(window, QPoint(0, 0)), space->size());
    QWidget *addressBar = space->webTab(-1)->addressBar();
    const QRect addressRect(addressBar->mapTo(window, QPoint(0, 0)), addressBar->size());
    RootFloatingButton *root = window->floatingButton();
    QList<QWidget *> widgets { root };
    for (FloatingButton *button : root->buttons())
        widgets.append(button);
    QList<QPoint> places;
    for (QWidget *widget : qAsConst(widgets)) {
        const QRect rect = widget->geometry();
        if (!widget->isVisible() || !spaceRect.contains(rect) || rect.intersects(addressRect)
            || places.contains(rect.topLeft())) {
            return QStringLiteral("%1 at %2,%3 in space %4,%5 %6x%7, address bar at y %8-%9")
                .arg(widget->objectName())
                .arg(rect.x())
                .arg(rect.y())
                .arg(spaceRect.x())
                .arg(spaceRect.y())
                .arg(spaceRect.width())
                .arg(spaceRect.height())
                .arg(addressRect.top())
                .arg(addressRect.bottom());
        }
        places.append(rect.topLeft());
    }
    return QString();
}

TabWidget *addSpace(BrowserWindow *window, Kv::TabsSpaceSplitter::TabsSpacePosition position,
    TabWidget *reference)
{
    TabWidget *space = window->tabsSpaceSplitter()->createNewTabsSpace(position, reference);
    space->addView(Kv::LoadRequest(QUrl(QStringLiteral("about:blank"))),
        Kv::Application::SelectTab);
    return space;
}

} // namespace

// The floating button of a window: its layouts, what its buttons act on,
// and its state in the profile's fbutton.dat, shared by all windows.
class FloatingButtonTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void defaultButtonsDockRight();
    void patternsFromMenu_data();
    void patternsFromMenu();
    void clickFansOut();
    void fanStaysInWindow_data();
    void fanStaysInWindow();
    void fanPlaces_data();
    void fanPlaces();
    void draggingRootFloatsIt();
    void droppingSwapsButtons();
    void actsOnSpaceUnderIt();
    void tabDragOverButtonReachesPage();
    void removedSpaceMovesTarget();
    void followsSpaceMadeByDrop();
    void clickLeavesKeyboardInSpace_data();
    void clickLeavesKeyboardInSpace();
    void unreadableFileKept_data();
    void unreadableFileKept();
    void changeOnFullDiskKeepsFile();
    void closingWindowsInEveryPattern_data();
    void closingWindowsInEveryPattern();
    void dockedButtonsStayInSpace_data();
    void dockedButtonsStayInSpace();
    void dockedButtonFollowsGrid();
    void resizeLeavesButtonsInPlace();

private:
    BrowserWindow *newWindow();

    QTemporaryDir m_profile;
    QList<QPointer<BrowserWindow>> m_windows;
};

void FloatingButtonTest::initTestCase()
{
    QVERIFY(m_profile.isValid());
    Kv::DataPaths::setCurrentProfilePath(m_profile.path());
}

void FloatingButtonTest::init()
{
    QFile::remove(stateFile());
    Kv::Settings().setValue(QStringLiteral("Settings/useTopToolBar"), false);
}

void FloatingButtonTest::cleanup()
{
    for (const QPointer<BrowserWindow> &window : qAsConst(m_windows))
        delete window.data();
    m_windows.clear();
}

BrowserWindow *FloatingButtonTest::newWindow()
{
    QPointer<BrowserWindow> window;
    openTabSpace(window, 1);
    m_windows.append(window);
    window->resize(1000, 700);
    if (!QTest::qWaitForWindowExposed(window))
        return nullptr;
    if (RootFloatingButton *root = window->floatingButton()) {
        root->tabWidgetChanged(window->tabWidget());
        if (!waitFor([root] { return settled(root); }, 5000))
            return nullptr;
    }
    return window;
}

void FloatingButtonTest::defaultButtonsDockRight()
{
    auto *window = new BrowserWindow(Kv::Application::NewWindow);
    m_windows.append(window);
    // No tab space yet, so nothing to place it on.
    QVERIFY(!window->floatingButton());
    window->postLaunch();
    QVERIFY(window->floatingButton());
    delete window;

    window = newWindow();
    QVERIFY(window);
    RootFloatingButton *root = window->floatingButton();
    QCOMPARE(root->pattern(), RootFloatingButton::RightToolbar);
    QCOMPARE(buttonNames(root),
        QStringList({ "fbutton-next", "fbutton-back", "fbutton-home", "fbutton-add-bookmark",
            "fbutton-view-bookmarks", "fbutton-view-history", "fbutton-new-window",
            "fbutton-new-tab" }));
    QCOMPARE(root->button(QStringLiteral("fbutton-back"))->toolTip(), QStringLiteral("Go Back"));

    TabWidget *space = window->tabWidget();
    const QPoint origin = base(window, space);
    QCOMPARE(root->pos(), QPoint(origin.x() + space->width() - 96, origin.y()));
    const QList<FloatingButton *> buttons = root->buttons();
    for (int d = 1; d <= buttons.count(); ++d) {
        QVERIFY(buttons.at(d - 1)->isVisible());
        QCOMPARE(buttons.at(d - 1)->pos(),
            QPoint(origin.x() + space->width() - 96, origin.y() + 48 * d));
    }
    // Nothing was changed, so nothing was written.
    QVERIFY(!QFile::exists(stateFile()));
}

void FloatingButtonTest::patternsFromMenu_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<RootFloatingButton::Pattern>("pattern");
    QTest::addColumn<QPoint>("rootOffset");  // in units: x of W, y of H
    QTest::addColumn<QPoint>("secondButton"); // offset from base, sizes filled in below

    QTest::newRow("top") << "Top Toolbar" << RootFloatingButton::TopToolbar << QPoint(0, 0)
                         << QPoint(96, 0);
    QTest::newRow("bottom") << "Bottom Toolbar" << RootFloatingButton::BottomToolbar
                            << QPoint(0, 1) << QPoint(96, -96);
    QTest::newRow("left") << "Left Toolbar" << RootFloatingButton::LeftToolbar << QPoint(0, 0)
                          << QPoint(0, 96);
    QTest::newRow("right") << "Right Toolbar" << RootFloatingButton::RightToolbar << QPoint(1, 0)
                           << QPoint(-96, 96);
}

void FloatingButtonTest::patternsFromMenu()
{
    QFETCH(QString, entry);
    QFETCH(RootFloatingButton::Pattern, pattern);
    QFETCH(QPoint, rootOffset);
    QFETCH(QPoint, secondButton);

    BrowserWindow *window = newWindow();
    QVERIFY(window);
    RootFloatingButton *root = window->floatingButton();
    // Start from another layout so that every entry is a change.
    root->setPattern(RootFloatingButton::Floating);

    QSignalSpy changed(root, &RootFloatingButton::patternChanged);
    choosePattern(root, entry);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(root->pattern(), pattern);
    QTRY_VERIFY(settled(root));

    TabWidget *space = window->tabWidget();
    const QPoint origin = base(window, space);
    const int w = dockArea(window, space).width();
    const int h = dockArea(window, space).height();
    QCOMPARE(root->pos(),
        origin + QPoint(rootOffset.x() * (w - 96), rootOffset.y() * (h - 96)));
    const QPoint expected = origin
        + QPoint(secondButton.x() < 0 ? w - 96 : secondButton.x(),
            secondButton.y() < 0 ? h - 96 : secondButton.y());
    QCOMPARE(root->buttons().at(1)->pos(), expected);

    // The layout is kept for every window of the profile.
    QCOMPARE(storedState().pattern, int(pattern));
    BrowserWindow *other = newWindow();
    QVERIFY(other);
    QCOMPARE(other->floatingButton()->pattern(), pattern);
}

void FloatingButtonTest::clickFansOut()
{
    BrowserWindow *window = newWindow();
    QVERIFY(window);
    RootFloatingButton *root = window->floatingButton();
    root->closeButton();
    root->setPattern(RootFloatingButton::Floating);
    root->move(300, 300);
    QTRY_VERIFY(settled(root));

    QTest::mouseClick(root, Qt::LeftButton);
    QVERIFY(root->isExpanded());
    QTRY_VERIFY(settled(root));
    const QList<FloatingButton *> buttons = root->buttons();
    QCOMPARE(buttons.count(), 8);
    for (int k = 0; k < 8; ++k) {
        const float angle = float((k + 1) * 45) * 0.017453292f;
        const QPoint expected(int(std::cos(angle) * 63 + 300), int(std::sin(angle) * 63 + 300));
        QCOMPARE(buttons.at(k)->pos(), expected);
        QVERIFY(buttons.at(k)->isVisible());
    }
    QCOMPARE(buttons.last()->pos(), QPoint(363, 300));

    QTest::mouseClick(root, Qt::LeftButton);
    QVERIFY(!root->isExpanded());
    QTRY_VERIFY(!buttons.first()->isVisible());
    for (FloatingButton *button : buttons)
        QVERIFY(!button->isVisible());
}

void FloatingButtonTest::fanStaysInWindow_data()
{
    QTest::addColumn<QString>("place");

    // The first: a floating root put on the leftmost of two spaces sits at
    // the top left corner of its page, by the window's left edge.
    for (const char *place : { "leftmost space", "top right", "bottom left", "bottom right",
             "right edge", "bottom edge" })
        QTest::newRow(place) << QString::fromLatin1(place);
}

// Wherever a floating root sits, a click fans every action button out whole
// inside the window, where a click reaches it.
void FloatingButtonTest::fanStaysInWindow()
{
    QFETCH(QString, place);

    BrowserWindow *window = newWindow();
    QVERIFY(window);
    TabWidget *space = window->tabWidget();
    addSpace(window, Kv::TabsSpaceSplitter::Right, space);
    window->tabsSpaceSplitter()->autoResize();
    window->tabWidgetIndexChanged(space);
    QTRY_VERIFY(space->width() < window->width() / 2);

    RootFloatingButton *root = window->floatingButton();
    choosePattern(root, QStringLiteral("Floating"));
    QCOMPARE(root->pattern(), RootFloatingButton::Floating);
    root->tabWidgetChanged(space);
    QTRY_VERIFY(settled(root));
    QVERIFY(!root->isExpanded());
    const QPoint far(window->width() - root->width(), window->height() - root->height());
    if (place == QLatin1String("leftmost space"))
        QCOMPARE(root->pos(), base(window, space));
    else if (place == QLatin1String("top right"))
        root->move(far.x(), 0);
    else if (place == QLatin1String("bottom left"))
        root->move(0, far.y());
    else if (place == QLatin1String("bottom right"))
        root->move(far);
    else if (place == QLatin1String("right edge"))
        root->move(far.x(), far.y() / 2);
    else
        root->move(far.x() / 2, far.y());
    TabWidget *target = window->floatingButtonTarget();
    QVERIFY(target);

    QTest::mouseClick(root, Qt::LeftButton);
    QVERIFY(root->isExpanded());
    QTRY_VERIFY(settled(root));
    const QList<FloatingButton *> buttons = root->buttons();
    QCOMPARE(buttons.count(), 8);
    for (FloatingButton *button : buttons) {
        const QRect rect = button->geometry();
        const QString where = QStringLiteral("%1 at %2,%3 in a window of %4x%5, root at %6,%7")
                                  .arg(button->objectName())
                                  .arg(rect.x())
                                  .arg(rect.y())
                                  .arg(window->width())
                                  .arg(window->height())
                                  .arg(root->x())
                                  .arg(root->y());
        QVERIFY2(button->isVisible(), qPrintable(where));
        QVERIFY2(window->rect().contains(rect), qPrintable(where));
        // Nothing lies over the middle of it, the root or another button.
        QVERIFY2(window->childAt(rect.center()) == button, qPrintable(where));
    }

    // And a click there acts.
    FloatingButton *newTab = root->button(QStringLiteral("fbutton-new-tab"));
    const int tabs = target->count();
    QTest::mouseClick(newTab, Qt::LeftButton, Qt::NoModifier, newTab->rect().center());
    QTRY_COMPARE(target->count(), tabs + 1);
}

void FloatingButtonTest::fanPlaces_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QPoint>("root");
    QTest::addColumn<int>("count");
    // The window holds every button side by side.
    QTest::addColumn<bool>("roomy");

    // In each, the circle around the root leaves the window.

    const QSize big(1000, 700);
    QTest::newRow("top left") << big << QPoint(0, 0) << 8 << true;
    QTest::newRow("below the top left") << big << QPoint(0, 85) << 8 << true;
    QTest::newRow("top right") << big << QPoint(952, 0) << 8 << true;
    QTest::newRow("bottom left") << big << QPoint(0, 652) << 8 << true;
    QTest::newRow("bottom right") << big << QPoint(952, 652) << 8 << true;
    QTest::newRow("left edge") << big << QPoint(0, 300) << 8 << true;
    QTest::newRow("top edge") << big << QPoint(476, 0) << 8 << true;
    QTest::newRow("near the top left") << big << QPoint(20, 20) << 8 << true;
    QTest::newRow("one button in a corner") << big << QPoint(0, 0) << 1 << true;
    QTest::newRow("twenty buttons in a corner") << big << QPoint(952, 652) << 20 << true;
    QTest::newRow("small window") << QSize(300, 200) << QPoint(0, 0) << 8 << true;
    QTest::newRow("near the top of a small window")
        << QSize(300, 200) << QPoint(126, 20) << 8 << true;
    QTest::newRow("narrow window") << QSize(150, 700) << QPoint(51, 326) << 8 << true;
    QTest::newRow("short window") << QSize(1000, 120) << QPoint(476, 36) << 8 << true;
    QTest::newRow("tiny window") << QSize(150, 150) << QPoint(51, 51) << 8 << false;
    QTest::newRow("smaller than a button") << QSize(40, 30) << QPoint(0, 0) << 8 << false;
}

// The places of a fan, at edges, in corners and in small windows: each
// button whole in the window and, where there is room, none over another or
// over the root.
void FloatingButtonTest::fanPlaces()
{
    QFETCH(QSize, window);
    QFETCH(QPoint, root);
    QFETCH(int, count);
    QFETCH(bool, roomy);

    const QSize size(48, 48);
    const QRect area(QPoint(0, 0), window);
    const QVector<QPoint> places = RootFloatingButton::fan(area, root, size, count);
    QCOMPARE(places.count(), count);
    QVector<QRect> taken { QRect(root, size) };
    for (int k = 0; k < count; ++k) {
        const QRect rect(places.at(k), size);
        const QString where
            = QStringLiteral("button %1 at %2,%3").arg(k).arg(rect.x()).arg(rect.y());
        if (area.width() >= size.width() && area.height() >= size.height())
            QVERIFY2(area.contains(rect), qPrintable(where));
        else
            QCOMPARE(rect.topLeft(), area.topLeft());
        if (!roomy)
            continue;
        for (const QRect &other : qAsConst(taken))
            QVERIFY2(!rect.intersects(other), qPrintable(where));
        taken.append(rect);
    }
}

void FloatingButtonTest::draggingRootFloatsIt()
{
    BrowserWindow *window = newWindow();
    QVERIFY(window);
    RootFloatingButton *root = window->floatingButton();
    QVERIFY(root->isExpanded());

    dragTo(root, QPoint(10, 10), QPoint(200, 250));
    QCOMPARE(root->pattern(), RootFloatingButton::Floating);
    QCOMPARE(root->pos(), QPoint(190, 240));
    QVERIFY(!root->isExpanded());
    QCOMPARE(storedState().pattern, int(RootFloatingButton::Floating));

    // Dragged past the edge it stays inside the window.
    dragTo(root, QPoint(10, 10), QPoint(5000, -50));
    QCOMPARE(root->pos(), QPoint(window->width() - 48, 0));

    // Floating, it keeps its distance to the right and bottom edges.
    window->resize(900, 650);
    QTRY_COMPARE(root->pos(), QPoint(window->width() - 48, 0));

    // Through a size too small for that distance and back: pushed inside on
    // the way, it comes back to where it was put. A window manager takes a
    // window through such sizes on its way into and out of full screen.
    dragTo(root, QPoint(10, 10), QPoint(110, 110));
    QCOMPARE(root->pos(), QPoint(100, 100));
    window->resize(300, 200);
    QTRY_COMPARE(window->width(), 300);
    QCOMPARE(root->pos().x(), 0);
    window->resize(900, 650);
    QTRY_COMPARE(window->size(), QSize(900, 650));
    QCOMPARE(root->pos(), QPoint(100, 100));

    // Put elsewhere, it keeps the distance it has there.
    dragTo(root, QPoint(10, 10), QPoint(760, 550));
    QCOMPARE(root->pos(), QPoint(750, 540));
    window->resize(1000, 700);
    QTRY_COMPARE(window->size(), QSize(1000, 700));
    QCOMPARE(root->pos(), QPoint(850, 590));
}

void FloatingButtonTest::droppingSwapsButtons()
{
    BrowserWindow *window = newWindow();
    QVERIFY(window);
    RootFloatingButton *root = window->floatingButton();
    FloatingButton *next = root->button(QStringLiteral("fbutton-next"));
    FloatingButton *home = root->button(QStringLiteral("fbutton-home"));
    const QPoint nextPlace = next->pos();
    const QPoint homePlace = home->pos();

    QSignalSpy clicked(next, &FloatingButton::isClicked);
    dragTo(next, QPoint(24, 24), homePlace + QPoint(24, 24));
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(next->index(), 2);
    QCOMPARE(home->index(), 0);
    QCOMPARE(next->pos(), homePlace);
    QTRY_COMPARE(home->pos(), nextPlace);

    QCOMPARE(storedState().buttons.at(0).name, QStringLiteral("fbutton-home"));
    QCOMPARE(storedState().buttons.at(2).name, QStringLiteral("fbutton-next"));

    // A new window reads the order back.
    BrowserWindow *other = newWindow();
    QVERIFY(other);
    QCOMPARE(buttonNames(other->floatingButton()).mid(0, 3),
        QStringList({ "fbutton-home", "fbutton-back", "fbutton-next" }));

    // Dropped on something else, a button goes back to its place.
    const QPoint backPlace = root->button(QStringLiteral("fbutton-back"))->pos();
    dragTo(root->button(QStringLiteral("fbutton-back")), QPoint(24, 24), QPoint(200, 300));
    QTRY_COMPARE(root->button(QStringLiteral("fbutton-back"))->pos(), backPlace);
}

void FloatingButtonTest::actsOnSpaceUnderIt()
{
    BrowserWindow *window = newWindow();
    QVERIFY(window);
    TabWidget *left = window->tabWidget();
    TabWidget *right = window->tabsSpaceSplitter()->createNewTabsSpace();
    right->addView(Kv::LoadRequest(QUrl(QStringLiteral("about:blank"))),
        Kv::Application::SelectTab);
    window->tabWidgetIndexChanged(left);
    QTRY_VERIFY(right->width() > 0 && right->isVisible());

    RootFloatingButton *root = window->floatingButton();
    root->closeButton();
    root->setPattern(RootFloatingButton::Floating);
    root->move(right->mapTo(window, QPoint(right->width() / 2, right->height() / 2)));
    QCOMPARE(window->floatingButtonTarget(), right);

    // Back and forward walk the page history of the space under it.
    Kv::TabbedWebView *view = right->webTab(-1)->webView();
    const QUrl one(QStringLiteral("data:text/html,one"));
    const QUrl two(QStringLiteral("data:text/html,two"));
    for (const QUrl &url : { one, two }) {
        QSignalSpy loaded(view, &QWebEngineView::loadFinished);
        view->load(url);
        QVERIFY(waitForSignalCount(loaded, 1, 20000));
    }
    emit root->button(QStringLiteral("fbutton-back"))->isClicked();
    QTRY_COMPARE_WITH_TIMEOUT(view->url(), one, 10000);
    emit root->button(QStringLiteral("fbutton-next"))->isClicked();
    QTRY_COMPARE_WITH_TIMEOUT(view->url(), two, 10000);

    const int leftTabs = left->count();
    const int rightTabs = right->count();
    emit root->button(QStringLiteral("fbutton-new-tab"))->isClicked();
    QTRY_COMPARE(right->count(), rightTabs + 1);
    QCOMPARE(left->count(), leftTabs);
}

void FloatingButtonTest::tabDragOverButtonReachesPage()
{
    BrowserWindow *window = newWindow();
    QVERIFY(window);
    FloatingButton *button = window->floatingButton()->button(QStringLiteral("fbutton-home"));
    QVERIFY(button && button->isVisible());
    const QPoint pos = button->mapTo(window, button->rect().center());

    // A drag over the docked buttons goes to the first widget there that
    // takes drops: the buttons take none, so it is the window.
    QWidget *target = window->childAt(pos);
    QVERIFY(target);
    while (!target->acceptDrops() && !target->isWindow())
        target = target->parentWidget();
    QCOMPARE(target, window);

    // While a tab of this window is dragged, the window hands the drag on
    // to the page under the buttons: the page lights up the zone a drop
    // there would open a space in.
    Kv::TabbedWebView *page = window->tabWidget()->weTab()->webView();
    QRect zone;
    QVERIFY(Kv::TabbedWebView::dropZone(page->size(), page->mapFrom(window, pos), &zone)
        != Kv::TabbedWebView::NoDropZone);
    // The pointer rests on the button, as when a person drags there.
    const QPoint global = window->mapToGlobal(pos);
    QCursor::setPos(global);
    QTRY_COMPARE(QCursor::pos(), global);
    bool lit = false;
    QRect litZone;
    QPointer<QFrame> highlight;
    auto *drag = new QDrag(window->tabWidget()->tabBar());
    auto *data = new QMimeData;
    data->setData(Kv::MainTabBar::tabMimeType, QByteArray());
    drag->setMimeData(data);
    QTimer::singleShot(0, window, [&] {
        QDragEnterEvent enter(pos, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        QDragMoveEvent move(pos, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &move);
        highlight = page->findChild<QFrame *>(QStringLiteral("highlighted-new-tabsspace"));
        lit = highlight && move.isAccepted();
        if (highlight)
            litZone = highlight->geometry();
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(window, &leave);
        QTest::keyClick(window, Qt::Key_Escape);
    });
    drag->exec(Qt::MoveAction);
    QVERIFY(lit);
    QCOMPARE(litZone, zone);
}

void FloatingButtonTest::removedSpaceMovesTarget()
{
    BrowserWindow *window = newWindow();
    QVERIFY(window);
    TabWidget *first = window->tabWidget();
    TabWidget *second = window->tabsSpaceSplitter()->createNewTabsSpace();
    second->addView(Kv::LoadRequest(QUrl(QStringLiteral("about:blank"))),
        Kv::Application::SelectTab);
    window->tabWidgetIndexChanged(second);
    RootFloatingButton *root = window->floatingButton();
    QTRY_VERIFY(second->isVisible() && settled(root));
    root->tabWidgetChanged(second);
    QTRY_VERIFY(settled(root));
    QCOMPARE(window->floatingButtonTarget(), second);

    // The space it sat on goes: it docks on the space that stays, and its
    // buttons act there.
    window->tabsSpaceSplitter()->removeTabsSpace(second);
    QTRY_COMPARE(window->floatingButtonTarget(), first);
    QTRY_VERIFY(settled(root));
    QTRY_COMPARE(root->pos().x(), base(window, first).x() + first->width() - 96);

    const int tabs = first->count();
    emit root->button(QStringLiteral("fbutton-new-tab"))->isClicked();
    QTRY_COMPARE(first->count(), tabs + 1);
}

// A tab dropped on the right of a page opens a space there, which becomes
// current: the docked column goes along, and its buttons act there.
void FloatingButtonTest::followsSpaceMadeByDrop()
{
    BrowserWindow *window = newWindow();
    QVERIFY(window);
    TabWidget *space = window->tabWidget();
    space->addView(Kv::LoadRequest(QUrl(QStringLiteral("about:blank"))),
        Kv::Application::SelectTab);
    QCOMPARE(space->count(), 2);
    RootFloatingButton *root = window->floatingButton();
    root->tabWidgetChanged(space);
    QTRY_VERIFY(settled(root));
    QCOMPARE(window->floatingButtonTarget(), space);

    Kv::TabbedWebView *page = space->weTab()->webView();
    QTRY_VERIFY(page->isVisible());
    const QPoint pos(page->width() - 10, page->height() / 2);
    QCOMPARE(Kv::TabbedWebView::dropZone(page->size(), pos), Kv::TabbedWebView::DropRight);
    auto *drag = new QDrag(space->tabBar());
    auto *data = new QMimeData;
    data->setData(Kv::MainTabBar::tabMimeType, QByteArray());
    drag->setMimeData(data);
    QTimer::singleShot(0, window, [&] {
        QDragEnterEvent enter(pos, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(page, &enter);
        QDragMoveEvent move(pos, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(page, &move);
        QDropEvent drop(pos, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(page, &drop);
        QTest::keyClick(window, Qt::Key_Escape);
    });
    drag->exec(Qt::MoveAction);

    QCOMPARE(window->tabsSpaceSplitter()->count(), 2);
    TabWidget *created = window->tabWidget();
    QVERIFY(created != space);
    QCOMPARE(created->count(), 1);
    QTRY_VERIFY(created->isVisible() && created->width() < window->width() / 2);
    QTRY_VERIFY(settled(root));
    QCOMPARE(window->floatingButtonTarget(), created);
    QCOMPARE(root->pos().x(), base(window, created).x() + created->width() - 96);
    QCOMPARE(misplacedButton(window, created), QString());
}

void FloatingButtonTest::clickLeavesKeyboardInSpace_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("root") << QString();
    QTest::newRow("forward") << QStringLiteral("fbutton-next");
}

void FloatingButtonTest::clickLeavesKeyboardInSpace()
{
    QFETCH(QString, button);
    BrowserWindow *window = newWindow();
    QVERIFY(window);
    TabWidget *space = window->tabWidget();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));

    auto *bar = qobject_cast<QLineEdit *>(space->webTab(-1)->addressBar());
    QVERIFY(bar);
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->rect().center());
    QVERIFY(bar->hasFocus());
    bar->clear();
    QTest::keyClicks(bar, QStringLiteral("ab"));

    RootFloatingButton *root = window->floatingButton();
    QWidget *clicked = button.isEmpty() ? static_cast<QWidget *>(root) : root->button(button);
    QVERIFY(clicked && clicked->isVisible());
    QTest::mouseClick(clicked, Qt::LeftButton, Qt::NoModifier, clicked->rect().center());

    // Typing goes on where it was, and the space's keys work.
    QWidget *focus = QApplication::focusWidget();
    QCOMPARE(focus, bar);
    QTest::keyClicks(focus, QStringLiteral("cd"));
    QCOMPARE(bar->text(), QStringLiteral("abcd"));
    const int tabs = space->count();
    QTest::keyClick(focus, Qt::Key_T, Qt::ControlModifier);
    QTRY_COMPARE(space->count(), tabs + 1);
}

void FloatingButtonTest::unreadableFileKept_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("keptAfterChange");

    QByteArray newer;
    {
        QDataStream stream(&newer, QIODevice::WriteOnly);
        stream << qint32(4) << qint32(1) << QStringLiteral("fbutton-rocket") << qint32(7);
    }
    QByteArray huge;
    {
        QDataStream stream(&huge, QIODevice::WriteOnly);
        stream << qint32(3) << qint32(0x7fffffff) << QStringLiteral("fbutton-home");
    }
    QTest::newRow("newer version") << newer << true;
    QTest::newRow("huge count") << huge << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void FloatingButtonTest::unreadableFileKept()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, keptAfterChange);

    writeStateFile(data);
    BrowserWindow *window = newWindow();
    QVERIFY(window);
    RootFloatingButton *root = window->floatingButton();
    // The user keeps navigating with the default buttons.
    QCOMPARE(root->buttons().count(), 8);
    QCOMPARE(root->pattern(), RootFloatingButton::RightToolbar);
    QCOMPARE(readStateFile(), data);

    // A change of the user's is written, except over a newer program's file.
    choosePattern(root, QStringLiteral("Left Toolbar"));
    if (keptAfterChange) {
        QCOMPARE(readStateFile(), data);
    } else {
        QCOMPARE(storedState().pattern, int(RootFloatingButton::LeftToolbar));
        QCOMPARE(storedState().buttons.count(), 8);
    }
}

// A change that cannot be written keeps the last file whole and is reported.
void FloatingButtonTest::changeOnFullDiskKeepsFile()
{
    BrowserWindow *window = newWindow();
    QVERIFY(window);
    RootFloatingButton *root = window->floatingButton();
    choosePattern(root, QStringLiteral("Left Toolbar"));
    const QByteArray good = readStateFile();
    QCOMPARE(storedState().pattern, int(RootFloatingButton::LeftToolbar));

    QSignalSpy reported(Kv::SaveFailure::instance(), &Kv::SaveFailure::reported);
    {
        DiskFull full;
        choosePattern(root, QStringLiteral("Top Toolbar"));
    }
    QCOMPARE(root->pattern(), RootFloatingButton::TopToolbar);
    QCOMPARE(reported.count(), 1);
    QCOMPARE(reported.at(0).at(0).toString(), stateFile());
    QCOMPARE(readStateFile(), good);
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("saveFailureMessage"))
            widget->close();
    }
}

void FloatingButtonTest::closingWindowsInEveryPattern_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<RootFloatingButton::Pattern>("pattern");

    QTest::newRow("floating") << "Floating" << RootFloatingButton::Floating;
    QTest::newRow("top") << "Top Toolbar" << RootFloatingButton::TopToolbar;
    QTest::newRow("bottom") << "Bottom Toolbar" << RootFloatingButton::BottomToolbar;
    QTest::newRow("right") << "Right Toolbar" << RootFloatingButton::RightToolbar;
    QTest::newRow("left") << "Left Toolbar" << RootFloatingButton::LeftToolbar;
}

// A window goes with its floating button and every action button, each
// deleted once, whatever order placing the root left among the window's
// children.
void FloatingButtonTest::closingWindowsInEveryPattern()
{
    QFETCH(QString, entry);
    QFETCH(RootFloatingButton::Pattern, pattern);

    BrowserWindow *first = newWindow();
    QVERIFY(first);
    choosePattern(first->floatingButton(), entry);
    QCOMPARE(storedState().pattern, int(pattern));

    // Windows opened now start in that pattern, on a grid of several spaces.
    auto openWithSpaces = [this] {
        BrowserWindow *window = newWindow();
        if (!window)
            return window;
        TabWidget *left = window->tabWidget();
        Kv::TabsSpaceSplitter *grid = window->tabsSpaceSplitter();
        TabWidget *right = grid->createNewTabsSpace();
        right->addView(Kv::LoadRequest(QUrl(QStringLiteral("about:blank"))),
            Kv::Application::SelectTab);
        TabWidget *below = grid->createNewTabsSpace(Kv::TabsSpaceSplitter::Bottom, right);
        below->addView(Kv::LoadRequest(QUrl(QStringLiteral("about:blank"))),
            Kv::Application::SelectTab);
        window->tabWidgetIndexChanged(right);
        window->tabWidgetIndexChanged(left);
        window->floatingButton()->tabWidgetChanged(right);
        return window;
    };
    BrowserWindow *second = openWithSpaces();
    QVERIFY(second);
    BrowserWindow *third = openWithSpaces();
    QVERIFY(third);
    for (BrowserWindow *window : { second, third }) {
        QCOMPARE(window->floatingButton()->pattern(), pattern);
        QCOMPARE(window->tabsSpaceSplitter()->count(), 3);
    }
    // Fanned out in one window, collapsed in the other.
    if (pattern == RootFloatingButton::Floating)
        QTest::mouseClick(third->floatingButton(), Qt::LeftButton);
    QTRY_VERIFY(settled(second->floatingButton()) && settled(third->floatingButton()));

    auto closeAndWait = [](BrowserWindow *window) {
        QPointer<BrowserWindow> watched(window);
        QPointer<RootFloatingButton> root(window->floatingButton());
        QList<QPointer<FloatingButton>> buttons;
        for (FloatingButton *button : root->buttons())
            buttons.append(button);
        QVERIFY(window->close());
        QTRY_VERIFY(!watched);
        QVERIFY(!root);
        for (const QPointer<FloatingButton> &button : qAsConst(buttons))
            QVERIFY(!button);
    };
    // A second window goes through its own close, then the first, then the
    // one left over.
    closeAndWait(second);
    QVERIFY(!QTest::currentTestFailed());
    closeAndWait(first);
    QVERIFY(!QTest::currentTestFailed());
    closeAndWait(third);
}

void FloatingButtonTest::dockedButtonsStayInSpace_data()
{
    QTest::addColumn<QString>("entry");

    QTest::newRow("top") << "Top Toolbar";
    QTest::newRow("bottom") << "Bottom Toolbar";
    QTest::newRow("left") << "Left Toolbar";
    QTest::newRow("right") << "Right Toolbar";
}

// Docked on a space too short and too narrow for a single line of nine
// buttons, every button stays inside the space, clear of its address bar.
void FloatingButtonTest::dockedButtonsStayInSpace()
{
    QFETCH(QString, entry);

    BrowserWindow *window = newWindow();
    QVERIFY(window);
    TabWidget *space = window->tabWidget();
    QCOMPARE(misplacedButton(window, space), QString());

    TabWidget *right = addSpace(window, Kv::TabsSpaceSplitter::Right, space);
    addSpace(window, Kv::TabsSpaceSplitter::Right, right);
    TabWidget *below = addSpace(window, Kv::TabsSpaceSplitter::Bottom, space);
    addSpace(window, Kv::TabsSpaceSplitter::Bottom, below);
    window->tabsSpaceSplitter()->autoResize();
    window->tabWidgetIndexChanged(space);
    QTRY_VERIFY(space->height() < 9 * 48 && space->width() < 9 * 48);

    RootFloatingButton *root = window->floatingButton();
    choosePattern(root, entry);
    root->tabWidgetChanged(space);
    QTRY_VERIFY(settled(root));
    QCOMPARE(misplacedButton(window, space), QString());
}

// A docked button goes along with its space when a splitter is dragged or
// the space is split.
void FloatingButtonTest::dockedButtonFollowsGrid()
{
    BrowserWindow *window = newWindow();
    QVERIFY(window);
    TabWidget *space = window->tabWidget();
    addSpace(window, Kv::TabsSpaceSplitter::Right, space);
    window->tabsSpaceSplitter()->autoResize();
    window->tabWidgetIndexChanged(space);
    RootFloatingButton *root = window->floatingButton();
    QCOMPARE(root->pattern(), RootFloatingButton::RightToolbar);
    QTRY_VERIFY(space->width() < window->width() / 2);
    root->tabWidgetChanged(space);
    QTRY_VERIFY(settled(root));
    QCOMPARE(misplacedButton(window, space), QString());
    const QPoint before = root->pos();

    // The handle between the two columns, dragged 200 px to the left.
    QSplitter *columns = nullptr;
    for (QSplitter *splitter : window->tabsSpaceSplitter()->findChildren<QSplitter *>()) {
        if (splitter->orientation() == Qt::Horizontal && splitter->count() == 2
            && splitter->isAncestorOf(space))
            columns = splitter;
    }
    QVERIFY(columns);
    QSplitterHandle *handle = columns->handle(1);
    const int width = space->width();
    const QPoint grip = handle->rect().center();
    dragTo(handle, grip, handle->mapTo(window, grip) - QPoint(200, 0));
    QTRY_VERIFY(space->width() < width - 100);
    QTRY_COMPARE(root->pos(), QPoint(base(window, space).x() + space->width() - 96, before.y()));
    QTRY_VERIFY(settled(root));
    QCOMPARE(misplacedButton(window, space), QString());

    // Split, the space is too short for one column of buttons.
    addSpace(window, Kv::TabsSpaceSplitter::Bottom, space);
    QTRY_VERIFY(space->height() < 9 * 48);
    QTRY_COMPARE(misplacedButton(window, space), QString());
}

// Every resize of a window re-docks its buttons, the one of its first show
// included. Buttons already in their places stay put: a slide in and out
// again repaints the page under them at every step, while the first page
// loads.
void FloatingButtonTest::resizeLeavesButtonsInPlace()
{
    SlideCounter counter;
    QPointer<BrowserWindow> window;
    TabWidget *space = openTabSpace(window, 1);
    m_windows.append(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    RootFloatingButton *root = window->floatingButton();
    QVERIFY(root);
    QTest::qWait(100);
    QCOMPARE(counter.slides, 0);
    QVERIFY(settled(root));
    QCOMPARE(misplacedButton(window, space), QString());

    // Taller: docked right, nothing moves.
    const QSize size = window->size();
    window->resize(size + QSize(0, 40));
    QTRY_COMPARE(window->size(), size + QSize(0, 40));
    QTest::qWait(50);
    QCOMPARE(counter.slides, 0);
    QCOMPARE(misplacedButton(window, space), QString());

    // Narrower: the column of buttons goes along with the right edge.
    window->resize(size + QSize(-100, 40));
    QTRY_COMPARE(window->size(), size + QSize(-100, 40));
    QTRY_COMPARE(root->pos().x(), base(window, space).x() + space->width() - 96);
    QTRY_VERIFY(settled(root));
    QCOMPARE(misplacedButton(window, space), QString());
}

KV_WINDOW_TEST_MAIN(FloatingButtonTest)
#include "tst_floatingbutton.moc"
