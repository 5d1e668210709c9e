/*
 * Drives Kv::LineEdit as a real widget: the text margins it reserves for side widgets, the enabled
 * state of its edit actions, its context menu, mouse selection and text formats. Two of the tests
 * are data-driven and take their rows from the slot with the same name plus "_data", which Qt Test
 * runs first. Each test builds its own line edit, so no widget state passes between them. In a
 * shown edit the margins may change only after events have run, so those checks wait; the unshown
 * edit has its margins recomputed by direct calls.
 */
#include "addressbar/lineedit.h"

#include "signalwaiter.h"
#include "testprofile.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QToolButton>
#include <QtTest>

#include <memory>

// The line edit with side areas, its edit actions and its context menu.
class LineEditTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sideWidgetsSetMargins();
    void leftMarginZeroIsKept();
    void selectAllState_data();
    void selectAllState();
    void menus_data();
    void menus();
    void clickThatFocusesKeepsSelection();
    void doubleClickSelectsAll();
    void textFormatKeepsText();

private:
    static QStringList menuEntries(QMenu *menu);
};

// Flattens a menu to its texts with "-" for each separator, so one list comparison checks order
// and grouping together. The texts keep their "&" mnemonic marks, and the expected lists must too.
QStringList LineEditTest::menuEntries(QMenu *menu)
{
    QStringList entries;
    for (QAction *action : menu->actions())
        entries.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return entries;
}

void LineEditTest::sideWidgetsSetMargins()
{
    Kv::LineEdit edit;
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    QCOMPARE(edit.widgetSpacing(), 3);
    // The right margin is measured before any widget is added and serves as the baseline, so the
    // later checks hold whatever its starting value is.
    const int right = edit.textMargins().right();

    auto *button = new QToolButton;
    button->setFixedSize(20, 20);
    edit.addWidget(button, Kv::LineEdit::RightSide);
    // The margin must grow by at least the button's 20 pixels; the comparison leaves room for
    // spacing on top of that.
    QVERIFY(waitFor([&] { return edit.textMargins().right() >= right + 20; }));
    QCOMPARE(edit.textMargins().left(), 0);

    auto *left = new QToolButton;
    left->setFixedSize(16, 16);
    edit.addWidget(left, Kv::LineEdit::LeftSide);
    QVERIFY(waitFor([&] { return edit.textMargins().left() == 16; }));

    // Removing hides the button but leaves it alive, so the test deletes it itself once the margin
    // is back at its baseline.
    edit.removeWidget(button);
    QVERIFY(button->isHidden());
    QVERIFY(waitFor([&] { return edit.textMargins().right() == right; }));
    delete button;

    edit.addWidget(nullptr, Kv::LineEdit::LeftSide); // ignored
    edit.removeWidget(nullptr);
}

void LineEditTest::leftMarginZeroIsKept()
{
    Kv::LineEdit edit;
    auto *left = new QToolButton;
    left->setFixedSize(16, 16);
    edit.addWidget(left, Kv::LineEdit::LeftSide);
    // The edit is not shown here, so the margins are recomputed by a direct call.
    edit.updateTextMargins();
    QCOMPARE(edit.textMargins().left(), 16);

    // Zero is a real margin that overrides the 16 pixels of the left widget; it does not mean
    // "unset".
    edit.setLeftMargin(0);
    QCOMPARE(edit.textMargins().left(), 16); // only at the next recomputation
    edit.updateTextMargins();
    QCOMPARE(edit.textMargins().left(), 0);

    // A value of -1 gives the margin back to the side widgets, so it returns to 16. No
    // updateTextMargins() call follows: the new margin must be in place once the spacing is set.
    // The spacing of 5 adds nothing on the left, where there is a single widget.
    edit.setLeftMargin(-1);
    edit.setWidgetSpacing(5);
    QCOMPARE(edit.textMargins().left(), 16);
    QCOMPARE(edit.widgetSpacing(), 5);
}

void LineEditTest::selectAllState_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selectFrom"); // -1: no selection, else select to the end
    QTest::addColumn<bool>("enabled");
    QTest::newRow("empty") << QString() << -1 << false;
    QTest::newRow("nothing selected") << QStringLiteral("abc") << -1 << true;
    // Starting at 1 in "abc" selects 3 - 1 = 2 characters, "bc", so there is still something left
    // to select. Starting at 0 selects all three and the action goes off.
    QTest::newRow("part selected") << QStringLiteral("abc") << 1 << true;
    QTest::newRow("all selected") << QStringLiteral("abc") << 0 << false;
}

void LineEditTest::selectAllState()
{
    QFETCH(QString, text);
    QFETCH(int, selectFrom);
    QFETCH(bool, enabled);

    Kv::LineEdit edit;
    edit.setText(text);
    if (selectFrom >= 0)
        edit.setSelection(selectFrom, text.size() - selectFrom);
    QCOMPARE(edit.editAction(Kv::LineEdit::SelectAll)->isEnabled(), enabled);
    // Copy needs a selection of some length, so its state follows selectFrom and not the enabled
    // column.
    QCOMPARE(edit.editAction(Kv::LineEdit::Copy)->isEnabled(), selectFrom >= 0);
}

void LineEditTest::menus_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("editable") << false
                              << QStringList { "&Undo", "&Redo", "-", "Cu&t", "&Copy", "&Paste",
                                     "Delete", "Clear All", "-", "Select All" };
    // A read-only edit keeps just the entries that leave the text alone.
    QTest::newRow("read-only") << true << QStringList { "&Copy", "-", "Select All" };
}

void LineEditTest::menus()
{
    QFETCH(bool, readOnly);
    QFETCH(QStringList, entries);

    // The paste-and-go entry stays out while it has no text, even with
    // something to paste.
    QApplication::clipboard()->setText(QStringLiteral("clip"));
    Kv::LineEdit edit;
    edit.setReadOnly(readOnly);
    // The test owns the returned menu. Declared after the edit, it is destroyed first, while the
    // edit's actions still exist.
    std::unique_ptr<QMenu> menu(edit.createContextMenu());
    QCOMPARE(menu->objectName(), QStringLiteral("edit-menu"));
    QCOMPARE(menuEntries(menu.get()), entries);
    QCOMPARE(edit.editAction(Kv::LineEdit::PasteAndGo)->shortcut(),
        QKeySequence(QStringLiteral("Ctrl+Shift+V")));
}

void LineEditTest::clickThatFocusesKeepsSelection()
{
    QWidget window;
    // A second field takes the focus first, so that the click below really moves it. The edit is
    // placed 40 pixels down to keep the two apart.
    auto *other = new QLineEdit(&window);
    auto *edit = new Kv::LineEdit(&window);
    edit->move(0, 40);
    edit->setText(QStringLiteral("http://example.test/"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // No window manager activates windows under a virtual display.
    QApplication::setActiveWindow(&window);
    other->setFocus();
    QVERIFY(waitFor([other] { return other->hasFocus(); }));

    // The click that brings the focus must end with the whole text selected. The second click
    // finds the edit already focused and acts as a normal one, which drops the selection.
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(30, edit->height() / 2));
    QVERIFY(edit->hasFocus());
    QCOMPARE(edit->selectedText(), edit->text());

    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(30, edit->height() / 2));
    QVERIFY(!edit->hasSelectedText());
}

void LineEditTest::doubleClickSelectsAll()
{
    Kv::LineEdit edit;
    edit.setText(QStringLiteral("one two three"));
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    // The click lands near the start of the text, where a plain QLineEdit would select a single
    // word; here all three words must be selected.
    QTest::mouseDClick(&edit, Qt::LeftButton, Qt::NoModifier, QPoint(10, edit.height() / 2));
    QCOMPARE(edit.selectedText(), edit.text());
}

void LineEditTest::textFormatKeepsText()
{
    Kv::LineEdit edit;
    edit.setText(QStringLiteral("http://example.test/path"));
    // The spy is made after setText(), so it counts just the signals caused by setting and
    // clearing the format.
    QSignalSpy changed(&edit, &QLineEdit::textChanged);
    QTextCharFormat dim;
    dim.setForeground(Qt::gray);
    QTextLayout::FormatRange range;
    range.start = 0;
    range.length = 7;
    range.format = dim;
    edit.setTextFormat({ range });
    edit.clearTextFormat();
    QCOMPARE(edit.text(), QStringLiteral("http://example.test/path"));
    QCOMPARE(changed.count(), 0);
}

KV_TEST_MAIN(LineEditTest)
#include "tst_lineedit.moc"
