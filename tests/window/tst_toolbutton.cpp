/*
 * Exercises a tool button as a live widget: what it paints, which signals a click sends, where its
 * menu opens and how its tool bar look reaches style sheets. Painting is judged by the colour of
 * one grabbed pixel, clicks by signal spies around simulated mouse events, and menu placement by
 * global geometry. Tests that send mouse input first wait until the window is exposed, and
 * cleanup() hides leftover menus between tests.
 */
#include "window/toolbutton.h"

#include "signalwaiter.h"
#include "testprofile.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleOptionToolButton>
#include <QtTest>

using Kv::ToolButton;

namespace {

// A strip of four 32 x 32 rows, each of its own colour.
QImage fourStateStrip()
{
    // The image starts uninitialised; the four fills below cover all 128 rows, so no random pixel
    // is left.
    QImage strip(32, 128, QImage::Format_ARGB32);
    const QColor colours[] = { Qt::red, Qt::green, Qt::blue, Qt::yellow };
    QPainter painter(&strip);
    for (int row = 0; row < 4; ++row)
        painter.fillRect(0, row * 32, 32, 32, colours[row]);
    return strip;
}

QColor paintedColour(ToolButton *button)
{
    // (16, 16) is the middle of a 32 x 32 button, away from anything a style draws along the
    // edges.
    return button->grab().toImage().pixelColor(16, 16);
}

// Records context-menu events that reach it from a child.
class ContextParent : public QWidget
{
public:
    int contextMenus = 0;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        ++contextMenus;
        event->accept();
    }
};

} // namespace

class ToolButtonTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void iconStrip();
    void fallbackIcon();
    void clickSignals_data();
    void clickSignals();
    void longPressOpensMenu();
    void menuInsideAlignsRightEdges();
    void rightPressOpensMenu();
    void toolBarLook();
};

void ToolButtonTest::cleanup()
{
    // Qt Test calls cleanup() after each test function and each data row, also after a failed
    // check. A popup left open would take the mouse input meant for the next test.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *menu = qobject_cast<QMenu *>(w))
            menu->hide();
    }
}

void ToolButtonTest::iconStrip()
{
    ToolButton button;
    button.setMultiIcon(fourStateStrip());
    // The strip is 32 x 128, so one state is 128 / 4 = 32 high, and the button is fixed to that
    // size.
    QCOMPARE(button.size(), QSize(32, 32));
    QCOMPARE(button.property("fixedsize").toSize(), QSize(32, 32));

    QCOMPARE(paintedColour(&button), QColor(Qt::red));
    button.setDown(true);
    // The strip's row follows the button's state: the first when idle, the third (blue) when down,
    // the fourth (yellow) when disabled.
    QCOMPARE(paintedColour(&button), QColor(Qt::blue));
    button.setDown(false);
    button.setEnabled(false);
    QCOMPARE(paintedColour(&button), QColor(Qt::yellow));

    // An icon ends the strip: the button paints as a plain tool button again.
    button.setEnabled(true);
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::black);
    button.setIcon(QIcon(pixmap));
    QVERIFY(paintedColour(&button) != QColor(Qt::red));
}

void ToolButtonTest::fallbackIcon()
{
    QPixmap fallback(16, 16);
    fallback.fill(Qt::magenta);

    ToolButton unresolved;
    unresolved.setThemeIcon(QStringLiteral("kelvra-test-no-such-icon"));
    QCOMPARE(unresolved.themeIcon(), QStringLiteral("kelvra-test-no-such-icon"));
    // A theme name that resolves to nothing is still remembered, but gives a null icon. The
    // fallback set afterwards must fill that gap at once.
    QVERIFY(unresolved.icon().isNull());
    unresolved.setProperty("fallbackIcon", QIcon(fallback));
    QCOMPARE(unresolved.icon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::magenta));

    ToolButton resolved;
    QPixmap own(16, 16);
    own.fill(Qt::cyan);
    resolved.setIcon(QIcon(own));
    resolved.setFallbackIcon(QIcon(fallback));
    // An icon of the button's own wins, even though the fallback is set later.
    QCOMPARE(resolved.icon().pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::cyan));
}

void ToolButtonTest::clickSignals_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("inside");
    QTest::addColumn<int>("middle");
    QTest::addColumn<int>("control");
    QTest::addColumn<int>("clicked");

    QTest::newRow("left") << int(Qt::LeftButton) << 0 << true << 0 << 0 << 1;
    QTest::newRow("middle inside") << int(Qt::MiddleButton) << 0 << true << 1 << 0 << 0;
    // The release at (60, 60) lies outside the 30 x 30 button, which cancels the middle click.
    QTest::newRow("middle released outside") << int(Qt::MiddleButton) << 0 << false << 0 << 0 << 0;
    // With Control held, controlClicked replaces clicked, so one press never triggers both
    // actions.
    QTest::newRow("ctrl+left") << int(Qt::LeftButton) << int(Qt::ControlModifier) << true << 0 << 1
                               << 0;
    QTest::newRow("ctrl+shift+left is a plain click")
        << int(Qt::LeftButton) << int(Qt::ControlModifier | Qt::ShiftModifier) << true << 0 << 0
        << 1;
}

void ToolButtonTest::clickSignals()
{
    QFETCH(int, button);
    QFETCH(int, modifiers);
    QFETCH(bool, inside);
    QFETCH(int, middle);
    QFETCH(int, control);
    QFETCH(int, clicked);

    ToolButton toolButton;
    toolButton.resize(30, 30);
    toolButton.show();
    QVERIFY(QTest::qWaitForWindowExposed(&toolButton));
    QSignalSpy middleSpy(&toolButton, &ToolButton::middleMouseClicked);
    QSignalSpy controlSpy(&toolButton, &ToolButton::controlClicked);
    QSignalSpy clickedSpy(&toolButton, &QAbstractButton::clicked);

    const auto mouseButton = Qt::MouseButton(button);
    const auto keys = Qt::KeyboardModifiers(modifiers);
    QTest::mousePress(&toolButton, mouseButton, keys, QPoint(15, 15));
    QTest::mouseRelease(&toolButton, mouseButton, keys, inside ? QPoint(15, 15) : QPoint(60, 60));

    QCOMPARE(middleSpy.count(), middle);
    QCOMPARE(controlSpy.count(), control);
    QCOMPARE(clickedSpy.count(), clicked);
    // The button must come up again in every row, including those where clicked is not sent.
    QVERIFY(!toolButton.isDown());
}

void ToolButtonTest::longPressOpensMenu()
{
    ToolButton button;
    QMenu menu;
    menu.addAction(QStringLiteral("entry"));
    button.setMenu(&menu);
    // Setting a menu leaves the popup mode at DelayedPopup, which the short and the held press
    // below rely on.
    QCOMPARE(button.popupMode(), QToolButton::DelayedPopup);
    button.resize(30, 30);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));

    QStyleOptionToolButton option;
    option.initFrom(&button);
    // The delay belongs to the style, so the waits below are derived from it instead of using a
    // fixed time.
    const int delay = button.style()->styleHint(QStyle::SH_ToolButton_PopupDelay, &option, &button);

    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    QSignalSpy aboutToShow(&button, &ToolButton::aboutToShowMenu);

    // A short press is a click.
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(5, 5));
    // Waiting past the delay shows that the release cancelled the pending popup; checking at once
    // would miss a menu that opens late.
    QTest::qWait(delay + 100);
    QCOMPARE(clicked.count(), 1);
    QVERIFY(!menu.isVisible());

    // A held press opens the menu under the left edge.
    QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(waitFor([&] { return menu.isVisible(); }, delay + 2000));
    QCOMPARE(aboutToShow.count(), 1);
    QCOMPARE(menu.geometry().left(), button.mapToGlobal(QPoint(0, 0)).x());
    // QRect::bottomLeft() is the last row inside the rectangle: y is 29 for a height of 30. The
    // menu's top therefore overlaps the button by one pixel.
    QCOMPARE(menu.geometry().top(), button.mapToGlobal(button.rect().bottomLeft()).y());

    QSignalSpy aboutToHide(&button, &ToolButton::aboutToHideMenu);
    menu.hide();
    QCOMPARE(aboutToHide.count(), 1);
    // Closing the menu must also release the button, since no mouse release was sent after the
    // long press.
    QVERIFY(!button.isDown());
}

void ToolButtonTest::menuInsideAlignsRightEdges()
{
    QWidget window;
    window.resize(400, 300);
    auto *button = new ToolButton(&window);
    button->setGeometry(300, 10, 30, 30);
    QMenu menu;
    menu.addAction(QStringLiteral("a menu entry wide enough to matter"));
    button->setMenu(&menu);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setShowMenuInside(true);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QSignalSpy clicked(button, &QAbstractButton::clicked);
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(5, 5));
    // This check comes straight after the press, so InstantPopup must show the menu without a
    // delay and without blocking until it closes.
    QVERIFY(menu.isVisible());
    QVERIFY(button->isDown());
    // QRect::right() is left + width - 1, hence the + 1. With the button's left edge at global x
    // 300, its right() is 329 and the menu's must be 328.
    QCOMPARE(menu.geometry().right() + 1, button->mapToGlobal(button->rect().bottomRight()).x());
    QCOMPARE(clicked.count(), 0);
}

void ToolButtonTest::rightPressOpensMenu()
{
    ContextParent parent;
    parent.resize(100, 100);
    auto *button = new ToolButton(&parent);
    button->setGeometry(10, 10, 30, 30);
    QMenu menu;
    menu.addAction(QStringLiteral("entry"));
    button->setMenu(&menu);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));

    QTest::mousePress(button, Qt::RightButton, {}, QPoint(5, 5));
    QVERIFY(menu.isVisible());
    // The context-menu event is sent by hand. The button has to consume it while it has a menu, or
    // Qt would pass it on to the parent and a second menu could open.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5));
    QApplication::sendEvent(button, &event);
    QCOMPARE(parent.contextMenus, 0);

    // Without a menu the context menu goes on to the parent as usual.
    menu.hide();
    button->setMenu(nullptr);
    QContextMenuEvent again(QContextMenuEvent::Mouse, QPoint(5, 5));
    QApplication::sendEvent(button, &again);
    QCOMPARE(parent.contextMenus, 1);
}

void ToolButtonTest::toolBarLook()
{
    ToolButton button;
    // Style sheets write the namespace separator :: as --, so this selector matches Kv::ToolButton
    // while its toolbar-look property is true.
    button.setStyleSheet(
        QStringLiteral("Kv--ToolButton[toolbar-look=\"true\"] { color: #123456; }"));
    button.setToolBarButtonLook(true);
    QVERIFY(button.toolBarButtonLook());
    QCOMPARE(button.property("toolbar-look").toBool(), true);
    QStyleOption option;
    option.initFrom(&button);
    const int size = button.style()->pixelMetric(QStyle::PM_ToolBarIconSize, &option, &button);
    QCOMPARE(button.iconSize(), QSize(size, size));
    // Qt does not re-evaluate property selectors when a property changes, so this colour appears
    // only if the setter has the style applied again.
    QCOMPARE(button.palette().color(QPalette::ButtonText), QColor(0x12, 0x34, 0x56));
    // The look leaves the menu placement alone.
    QVERIFY(!button.showMenuInside());

    button.setToolBarButtonLook(false);
    QCOMPARE(button.property("toolbar-look").toBool(), false);
    // Turning the look off has to refresh the style as well, or the old colour would stay.
    QVERIFY(button.palette().color(QPalette::ButtonText) != QColor(0x12, 0x34, 0x56));
}

KV_TEST_MAIN(ToolButtonTest)
#include "tst_toolbutton.moc"
