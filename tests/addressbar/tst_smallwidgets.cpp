/*
 * Gives a long file name to the label at fixed widths and checks the shown text, what copying
 * yields and when a context menu is refused, then checks how the message box turns a default check
 * state into a checked or unchecked box. The exact cut depends on the font, so the tests compare
 * lengths and ends instead of a fixed string. The copy test goes through the application's
 * clipboard; the dialog is never opened.
 */
#include "addressbar/checkboxdialog.h"
#include "addressbar/ellipselabel.h"

#include "testprofile.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QtTest>

// The middle-elided label (what it shows at a given width, and that copying
// the whole shown text gives the full text) and the message box with a check
// box.
class SmallWidgetsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void elidesInTheMiddleToItsWidth();
    void copy_data();
    void copy();
    void noMenuWithoutSelectableText();
    void checkBoxDialogDefaultState_data();
    void checkBoxDialogDefaultState();
};

// Too long for a width of 120 pixels. The tests look for its first letter and its "gz" ending on
// either side of the cut.
static const QString s_long
    = QStringLiteral("a-very-long-file-name-of-a-download-that-does-not-fit-anywhere.tar.gz");

void SmallWidgetsTest::elidesInTheMiddleToItsWidth()
{
    // A shown child: resizes reach it at once.
    QWidget window;
    auto *label = new Kv::EllipseLabel(&window);
    label->resize(120, 20);
    window.resize(800, 40);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    label->setText(s_long);
    QCOMPARE(label->originalText(), s_long);
    const QString narrow = label->text();
    QVERIFY2(narrow.size() < s_long.size(), qPrintable(narrow));
    QVERIFY(narrow.startsWith(QLatin1Char('a')));
    QVERIFY(narrow.endsWith(QLatin1String("gz")));
    // U+2026 is the single ellipsis character, not three dots.
    QVERIFY(narrow.contains(QChar(0x2026)));

    label->resize(300, 20);
    QVERIFY(label->text().size() > narrow.size());
    // The 20 spare pixels leave room around the text, so the full name must come back uncut.
    label->resize(label->fontMetrics().horizontalAdvance(s_long) + 20, 20);
    QCOMPARE(label->text(), s_long);
}

void SmallWidgetsTest::copy_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("whole");

    QTest::newRow("whole shown text") << 0 << -1 << true;
    // Characters 1 to 4 of the shown text are copied just as they are shown.
    QTest::newRow("part of it") << 1 << 4 << false;
}

void SmallWidgetsTest::copy()
{
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(bool, whole);

    Kv::EllipseLabel label;
    label.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label.resize(120, 20);
    label.setText(s_long);
    const QString shown = label.text();
    // The selection counts characters of the shortened text, so the length for the whole comes
    // from what is shown and not from s_long.
    label.setSelection(start, length < 0 ? shown.size() : length);
    // Cleared so that text copied in an earlier row cannot pass for this one.
    QApplication::clipboard()->clear();

    QTest::keyClick(&label, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), whole ? s_long : shown.mid(start, length));
}

void SmallWidgetsTest::noMenuWithoutSelectableText()
{
    Kv::EllipseLabel label(s_long);
    label.setTextInteractionFlags(Qt::NoTextInteraction);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(1, 1), QPoint(1, 1));
    QApplication::sendEvent(&label, &event);
    // An event starts out accepted, so this holds only if the label leaves it ignored.
    QVERIFY(!event.isAccepted());
}

void SmallWidgetsTest::checkBoxDialogDefaultState_data()
{
    QTest::addColumn<Qt::CheckState>("state");
    QTest::addColumn<bool>("checked");

    QTest::newRow("checked") << Qt::Checked << true;
    // The box has just two states here, and a partial default counts as off.
    QTest::newRow("partial stays off") << Qt::PartiallyChecked << false;
    QTest::newRow("unchecked") << Qt::Unchecked << false;
}

void SmallWidgetsTest::checkBoxDialogDefaultState()
{
    QFETCH(Qt::CheckState, state);
    QFETCH(bool, checked);

    Kv::CheckBoxDialog dialog(QMessageBox::Yes | QMessageBox::No);
    QVERIFY(!dialog.isChecked());
    dialog.setCheckBoxText(QStringLiteral("Remember"));
    QCOMPARE(dialog.checkBox()->text(), QStringLiteral("Remember"));
    dialog.setDefaultCheckState(state);
    QCOMPARE(dialog.isChecked(), checked);
    // The check box comes on top of the standard buttons and does not change their set.
    QCOMPARE(dialog.standardButtons(), QMessageBox::Yes | QMessageBox::No);
}

KV_TEST_MAIN(SmallWidgetsTest)
#include "tst_smallwidgets.moc"
