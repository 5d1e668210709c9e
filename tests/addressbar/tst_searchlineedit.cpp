/*
 * Exercises the composite line edit, the search field and the model menu through their public
 * interfaces. The line edit tests change or type text and then look at the widgets around the
 * inner edit: visibility, geometry, widths and signals. The model menu tests fill a
 * QStandardItemModel, set the limits and roles, and then emit aboutToShow by hand in place of
 * opening the menu. The resulting actions are flattened to a list of texts for comparison.
 */
#include "addressbar/clearbutton.h"
#include "addressbar/exlineedit.h"
#include "addressbar/modelmenu.h"
#include "addressbar/searchbutton.h"
#include "addressbar/searchlineedit.h"

#include "testprofile.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

// The composite line edit (clear button, layout, keys reaching the inner
// edit), the search field's button widths, and the model menu's row limits,
// separators and sub-menus.
class SearchLineEditTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void clearButtonFollowsTheText();
    void typingReachesTheInnerEdit();
    void layout();
    void searchButtonWidth();
    void modelMenuRows_data();
    void modelMenuRows();
    void modelMenuSeparatorsAndSubMenus();
};

void SearchLineEditTest::clearButtonFollowsTheText()
{
    QWidget window;
    auto *edit = new Kv::ExLineEdit(&window);
    edit->setGeometry(0, 40, 200, 30);
    window.resize(220, 80);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    Kv::ClearButton *button = edit->clearButton();
    // isVisible() is true only when the parents are shown too, so these checks mean something only
    // after the window has been exposed.
    QVERIFY(!button->isVisible());
    edit->lineEdit()->setText(QStringLiteral("a"));
    QVERIFY(button->isVisible());
    edit->lineEdit()->setText(QString());
    QVERIFY(!button->isVisible());

    edit->lineEdit()->setText(QStringLiteral("abc"));
    // The click empties the inner edit, and the empty text in turn hides the button. With the
    // NoFocus policy checked below, clicking it does not take the keyboard focus.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(edit->lineEdit()->text(), QString());
    QVERIFY(!button->isVisible());
    QCOMPARE(button->focusPolicy(), Qt::NoFocus);
}

void SearchLineEditTest::typingReachesTheInnerEdit()
{
    Kv::ExLineEdit edit;
    edit.resize(200, 30);
    edit.show();
    edit.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&edit));
    edit.setFocus();
    QTRY_VERIFY(edit.hasFocus());
    // The keys are sent to the outer widget, yet the text has to turn up in the inner edit.
    QTest::keyClicks(&edit, QStringLiteral("kelvra"));
    QCOMPARE(edit.lineEdit()->text(), QStringLiteral("kelvra"));

    // A plain QLineEdit with its frame serves as the size reference: the composite asks for the
    // same size although its inner edit has no frame.
    QLineEdit framed;
    QCOMPARE(edit.sizeHint(), framed.sizeHint());
    QVERIFY(!edit.lineEdit()->hasFrame());
}

void SearchLineEditTest::layout()
{
    Kv::SearchLineEdit edit;
    edit.resize(200, 30);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    // Lays out the parts now, so that the exact positions below do not depend on pending events.
    edit.updateGeometries();

    // The button is a square as high as the widget and sits at the right edge: 200 - 30 = 170.
    QCOMPARE(edit.clearButton()->geometry(), QRect(170, 0, 30, 30));
    QWidget *left = edit.leftWidget();
    // QCOMPARE needs both sides to have the same type, hence the cast.
    QCOMPARE(left, static_cast<QWidget *>(edit.searchButton()));
    QCOMPARE(left->objectName(), QStringLiteral("exlinedit-leftWidget"));
    // The inner edit starts where the left widget ends.
    QCOMPARE(edit.lineEdit()->x(), left->x() + left->width());
}

void SearchLineEditTest::searchButtonWidth()
{
    Kv::SearchLineEdit edit;
    QCOMPARE(edit.objectName(), QStringLiteral("search-lineedit"));
    QCOMPARE(edit.inactiveText(), QStringLiteral("Search"));
    edit.resize(200, 30);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QCOMPARE(edit.searchButton()->width(), 24);

    // The button is 24 pixels wide until menu() is first called. That call provides a menu and
    // widens the button by 7 pixels to 31; a second call returns the same menu.
    QMenu *menu = edit.menu();
    QVERIFY(menu);
    QCOMPARE(edit.menu(), menu);
    QCOMPARE(edit.searchButton()->width(), 31);

    // A replaced menu goes away.
    QPointer<QMenu> old = menu;
    // The QPointer turns null when the old menu is deleted. The check retries because the deletion
    // may need the event loop.
    edit.setMenu(new QMenu);
    QTRY_VERIFY(old.isNull());

    QSignalSpy changed(&edit, &Kv::SearchLineEdit::textChanged);
    // One change in the inner edit must come out as exactly one signal of the search field.
    edit.lineEdit()->setText(QStringLiteral("x"));
    QCOMPARE(changed.count(), 1);
}

// Adds top-level rows without children; the model takes ownership of the items.
static void fillFlat(QStandardItemModel &model, int rows)
{
    for (int i = 0; i < rows; ++i)
        model.appendRow(new QStandardItem(QStringLiteral("row %1").arg(i)));
}

static QStringList entries(const QMenu *menu)
{
    QStringList result;
    for (const QAction *action : menu->actions())
        result << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return result;
}

void SearchLineEditTest::modelMenuRows_data()
{
    QTest::addColumn<int>("maxRows");
    QTest::addColumn<int>("firstSeparator");
    QTest::addColumn<QStringList>("expected");

    // Without a separator, a limit of 7 gives six rows, 0 to 5.
    QTest::newRow("defaults") << 7 << -1
                              << QStringList { "row 0", "row 1", "row 2", "row 3", "row 4",
                                     "row 5" };
    // With the first separator at 3, rows 0 to 2 stand above it and the limit of 7 applies below
    // it: rows 3 to 9, ten rows in all.
    QTest::newRow("first separator")
        << 7 << 3
        << QStringList { "row 0", "row 1", "row 2", "-", "row 3", "row 4", "row 5", "row 6",
               "row 7", "row 8", "row 9" };
    // The empty list is a marker and not an expected menu: the test then checks just that all 20
    // rows are there.
    QTest::newRow("no limit") << -1 << -1 << QStringList();
}

void SearchLineEditTest::modelMenuRows()
{
    QFETCH(int, maxRows);
    QFETCH(int, firstSeparator);
    QFETCH(QStringList, expected);

    QStandardItemModel model;
    fillFlat(model, 20);
    Kv::ModelMenu menu;
    menu.setModel(&model);
    menu.setMaxRows(maxRows);
    menu.setFirstSeparator(firstSeparator);
    emit static_cast<QMenu &>(menu).aboutToShow();

    if (expected.isEmpty()) {
        QCOMPARE(menu.actions().size(), 20);
        return;
    }
    QCOMPARE(entries(&menu), expected);

    QSignalSpy activated(&menu, &Kv::ModelMenu::activated);
    // Triggering an action must report the model index it was made from, here row 0.
    menu.actions().constFirst()->trigger();
    QCOMPARE(activated.count(), 1);
    QCOMPARE(activated.first().first().value<QModelIndex>().row(), 0);
}

void SearchLineEditTest::modelMenuSeparatorsAndSubMenus()
{
    // Roles above Qt::UserRole do not collide with those Qt uses itself.
    const int separatorRole = Qt::UserRole + 1;
    const int hoverRole = Qt::UserRole + 2;
    QStandardItemModel model;
    auto *folder = new QStandardItem(QStringLiteral("folder"));
    // Having child rows is what makes this item a sub-menu; in the top menu it counts as one
    // entry, "folder".
    folder->appendRow(new QStandardItem(QStringLiteral("inner 0")));
    auto *innerSeparator = new QStandardItem;
    // A separator is an ordinary row with true stored under the separator role. The menu is told
    // that role before it is opened, and the role works in the sub-menu as well.
    innerSeparator->setData(true, separatorRole);
    folder->appendRow(innerSeparator);
    folder->appendRow(new QStandardItem(QStringLiteral("inner 1")));
    auto *top = new QStandardItem(QStringLiteral("top"));
    top->setData(QStringLiteral("https://example.org/"), hoverRole);
    model.appendRow(top);
    auto *separator = new QStandardItem;
    separator->setData(true, separatorRole);
    model.appendRow(separator);
    model.appendRow(folder);

    Kv::ModelMenu menu;
    menu.setModel(&model);
    menu.setMaxRows(-1);
    menu.setSeparatorRole(separatorRole);
    menu.setHoverRole(hoverRole);
    emit static_cast<QMenu &>(menu).aboutToShow();
    QCOMPARE(entries(&menu), (QStringList { "top", "-", "folder" }));

    // The sub-menu is filled only when it first opens, and only once.
    QMenu *subMenu = menu.actions().constLast()->menu();
    QVERIFY(subMenu);
    QVERIFY(subMenu->actions().isEmpty());
    // Opening is simulated twice: the first emit brings in the three entries, and the second must
    // not append them again.
    emit subMenu->aboutToShow();
    QCOMPARE(entries(subMenu), (QStringList { "inner 0", "-", "inner 1" }));
    emit subMenu->aboutToShow();
    QCOMPARE(subMenu->actions().size(), 3);

    // Only rows with a hover text are announced.
    QSignalSpy hovered(&menu, QOverload<const QString &>::of(&Kv::ModelMenu::hovered));
    // Two hovers give one signal: "top" has an address under the hover role, while "inner 0" has
    // nothing there.
    menu.actions().constFirst()->hover();
    subMenu->actions().constFirst()->hover();
    QCOMPARE(hovered.count(), 1);
    QCOMPARE(hovered.first().first().toString(), QStringLiteral("https://example.org/"));
}

KV_TEST_MAIN(SearchLineEditTest)
#include "tst_searchlineedit.moc"
