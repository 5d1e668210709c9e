/*
 * Checks which rows a table view removes on a key press or a direct call, where the selection
 * lands afterwards, and which rows a filtering proxy lets through. The tests fill small item
 * models, act on the view or proxy, and mostly compare the texts that remain, so removing the
 * wrong row is noticed even when the count is right. Removal goes through the model, which lets
 * one test refuse it and another count the signals it causes.
 */
#include "preferences/tableview.h"
#include "preferences/treeproxymodel.h"

#include "testprofile.h"

#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

using Kv::TableView;

// The table view's keyboard removal of rows, and the case-insensitive
// filter of the tree proxy model.
class TableViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void deleteKeysRemoveAndSelectNext_data();
    void deleteKeysRemoveAndSelectNext();
    void refusedRemovalKeepsRows();
    void withoutModelKeysFallThrough();
    void removeAll();
    void proxyFiltersIgnoringCase();

private:
    // Each text records the row's first position, so it still identifies the row after others are
    // removed. The parent owns the model, and the model owns its items.
    static QStandardItemModel *model(int rows, QObject *parent)
    {
        auto *m = new QStandardItemModel(parent);
        for (int i = 0; i < rows; ++i)
            m->appendRow(new QStandardItem(QStringLiteral("row %1").arg(i)));
        return m;
    }
    // Uses only the abstract model interface, so it reads a proxy as well as a source model.
    static QStringList texts(QAbstractItemModel *m)
    {
        QStringList list;
        for (int i = 0; i < m->rowCount(); ++i)
            list << m->index(i, 0).data().toString();
        return list;
    }
};

void TableViewTest::deleteKeysRemoveAndSelectNext_data()
{
    // The current row is the one removed. The row after it is selected next, or the one before it
    // if it was last: of rows 0 to 2, removing 1 selects "row 2", while removing 2 selects "row
    // 1".
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QString>("selected");

    QTest::newRow("middle of three") << 3 << 1 << int(Qt::Key_Delete) << int(Qt::NoModifier)
                                     << QStringList { "row 0", "row 2" } << "row 2";
    QTest::newRow("last of three") << 3 << 2 << int(Qt::Key_Delete) << int(Qt::NoModifier)
                                   << QStringList { "row 0", "row 1" } << "row 1";
    QTest::newRow("only row") << 1 << 0 << int(Qt::Key_Delete) << int(Qt::NoModifier)
                              << QStringList() << QString();
    QTest::newRow("backspace") << 3 << 0 << int(Qt::Key_Backspace) << int(Qt::NoModifier)
                               << QStringList { "row 1", "row 2" } << "row 1";
    // Two rows, so that one must survive: with Shift held the key still removes a single row and
    // does not clear the table.
    QTest::newRow("shift+backspace") << 2 << 0 << int(Qt::Key_Backspace) << int(Qt::ShiftModifier)
                                     << QStringList { "row 1" } << "row 1";
}

void TableViewTest::deleteKeysRemoveAndSelectNext()
{
    QFETCH(int, rows);
    QFETCH(int, current);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QStringList, left);
    QFETCH(QString, selected);

    TableView view;
    QStandardItemModel *m = model(rows, &view);
    view.setModel(m);
    view.setCurrentIndex(m->index(current, 0));

    // The key goes straight to the view, which therefore needs neither to be shown nor to have
    // focus.
    QTest::keyClick(&view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(texts(m), left);
    const QModelIndexList rowsSelected = view.selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        QVERIFY(rowsSelected.isEmpty());
    } else {
        // Selection and current index are separate in Qt and can disagree, so both are checked;
        // the next key press acts from the right row only if the current index moved too.
        QCOMPARE(rowsSelected.size(), 1);
        QCOMPARE(rowsSelected.first().data().toString(), selected);
        QCOMPARE(view.currentIndex().data().toString(), selected);
    }
}

// A model that keeps some rows (a running download, for one) decides; the
// view only asks.
class StubbornModel : public QStandardItemModel
{
public:
    using QStandardItemModel::QStandardItemModel;
    // Returning false without announcing a removal is how a Qt model refuses: the rows stay and no
    // signal is sent.
    bool removeRows(int, int, const QModelIndex &) override { return false; }
};

void TableViewTest::refusedRemovalKeepsRows()
{
    TableView view;
    StubbornModel m;
    m.appendRow(new QStandardItem(QStringLiteral("a")));
    m.appendRow(new QStandardItem(QStringLiteral("b")));
    view.setModel(&m);
    view.setCurrentIndex(m.index(0, 0));
    QTest::keyClick(&view, Qt::Key_Delete);
    QCOMPARE(m.rowCount(), 2);
    // After a refusal the view must not move on as if the row had gone.
    QCOMPARE(view.currentIndex().row(), 0);
}

void TableViewTest::withoutModelKeysFallThrough()
{
    TableView view;
    // Neither call has a result to compare; the check is that both return normally with no model
    // set.
    view.removeOne();
    view.removeAll();
    // Built by hand instead of with keyClick(), because the accepted flag has to be read after
    // delivery. sendEvent() is synchronous, so the flag is final when it returns.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(&view, &press);
    // The standard handling leaves an item view's keys it does not use
    // to its parent.
    QVERIFY(!press.isAccepted());
}

void TableViewTest::removeAll()
{
    TableView view;
    QStandardItemModel *m = model(4, &view);
    view.setModel(m);
    QSignalSpy removed(m, &QAbstractItemModel::rowsRemoved);
    view.removeAll();
    QCOMPARE(m->rowCount(), 0);
    // Four rows but one signal: the whole range goes in a single removal, where removing row by
    // row would give four.
    QCOMPARE(removed.count(), 1);

    // An empty model is asked for zero rows, which is no change.
    view.removeAll();
    // The spy counts across both calls, so a count still at one means the second removed nothing.
    QCOMPARE(removed.count(), 1);
}

void TableViewTest::proxyFiltersIgnoringCase()
{
    QStandardItemModel source;
    for (const char *text : { "Kelvra BROWSER", "other", "browser tabs" })
        source.appendRow(new QStandardItem(QString::fromLatin1(text)));
    Kv::TreeProxyModel proxy;
    proxy.setSourceModel(&source);
    // The text is matched literally and anywhere in the row, so "browser" keeps the first and
    // third rows and drops "other".
    proxy.setFilterFixedString(QStringLiteral("browser"));
    QCOMPARE(texts(&proxy), (QStringList { "Kelvra BROWSER", "browser tabs" }));
    // Replaces the earlier filter, and tries the opposite direction: an upper-case pattern against
    // lower-case text.
    proxy.setFilterFixedString(QStringLiteral("TABS"));
    QCOMPARE(texts(&proxy), QStringList { "browser tabs" });
}

KV_TEST_MAIN(TableViewTest)
#include "tst_tableview.moc"
