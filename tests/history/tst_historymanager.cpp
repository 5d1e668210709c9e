#include "app/settings.h"
#include "history/history.h"
#include "history/historyfiltermodel.h"
#include "history/historymanager.h"
#include "history/historymodel.h"
#include "history/historytreeview.h"

#include "freshdatabase.h"
#include "signalwaiter.h"
#include "testprofile.h"

#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using Kv::History;
using Kv::HistoryManager;
using Kv::HistoryModel;
using Kv::HistoryTreeView;

// The history manager and its tree over a real store: searching, the mouse
// and keys, deleting entries and whole buckets, clearing, lazy reading.
class HistoryManagerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void searchFiltersAndExpands();
    void mouse_data();
    void mouse();
    void returnOnBucketToggles();
    void deleteBucketRemovesItsWholeRange_data();
    void deleteBucketRemovesItsWholeRange();
    void deleteKeyRemovesOneEntryOnce();
    void clearAsksFirst_data();
    void clearAsksFirst();
    void readsOnlyWhatShows();
    void contextMenu_data();
    void contextMenu();

private:
    static int rowCount();
    static qint64 monthAgo() { return QDateTime::currentMSecsSinceEpoch() - qint64(40) * 86400000; }
    // A new store and manager over the database, shown; false when it does not show.
    bool showManager();
    HistoryTreeView *tree() const { return m_manager->treeView(); }
    // The filter index of a bucket's entry.
    QModelIndex entry(int bucket, int row) const;

    QTemporaryDir m_dir;
    int m_round = 0;
    std::unique_ptr<History> m_history;
    std::unique_ptr<HistoryManager> m_manager;
};

int HistoryManagerTest::rowCount()
{
    QSqlQuery query(QStringLiteral("SELECT COUNT(*) FROM history"));
    return query.next() ? query.value(0).toInt() : -1;
}

bool HistoryManagerTest::showManager()
{
    m_history = std::make_unique<History>();
    m_manager = std::make_unique<HistoryManager>(nullptr, nullptr, m_history.get());
    m_manager->show();
    return QTest::qWaitForWindowExposed(m_manager.get());
}

QModelIndex HistoryManagerTest::entry(int bucket, int row) const
{
    QAbstractItemModel *model = tree()->model();
    return model->index(row, 0, model->index(bucket, 0));
}

void HistoryManagerTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    Kv::Settings::createSettings(m_dir.filePath(QStringLiteral("settings.ini")));
}

void HistoryManagerTest::init()
{
    QVERIFY(openFreshDatabase(m_dir.filePath(QStringLiteral("browsedata-%1.db").arg(++m_round))));
}

void HistoryManagerTest::cleanup()
{
    m_manager.reset();
    m_history.reset();
    QSqlDatabase::database().close();
}

void HistoryManagerTest::searchFiltersAndExpands()
{
    insertHistoryEntry(QStringLiteral("https://a.example/"), monthAgo(), QStringLiteral("Alpha"));
    insertHistoryEntry(
        QStringLiteral("https://b.example/"), monthAgo() - 1, QStringLiteral("Beta"));
    QVERIFY(showManager());

    QSignalSpy expand(tree()->filterModel(), &Kv::HistoryFilterModel::expandAllItems);
    QSignalSpy collapse(tree()->filterModel(), &Kv::HistoryFilterModel::collapseAllItems);
    QTest::keyClicks(m_manager->searchField(), QStringLiteral("alp"));
    QVERIFY(expand.wait());
    QCOMPARE(expand.count(), 1);
    const QModelIndex bucket = tree()->model()->index(0, 0);
    QVERIFY(tree()->isExpanded(bucket));
    // The bucket's rows are read right after, where they show.
    QTRY_COMPARE(tree()->model()->rowCount(bucket), 1);
    QCOMPARE(entry(0, 0).data().toString(), QStringLiteral("Alpha"));

    m_manager->searchField()->clear();
    QVERIFY(collapse.wait());
    QVERIFY(!tree()->isExpanded(tree()->model()->index(0, 0)));
    // Every row is back, read once the bucket shows.
    tree()->expand(tree()->model()->index(0, 0));
    QTRY_COMPARE(tree()->model()->rowCount(tree()->model()->index(0, 0)), 2);
}

void HistoryManagerTest::mouse_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<QString>("expected");

    QTest::newRow("click selects only") << int(Qt::LeftButton) << 0 << false << "";
    QTest::newRow("ctrl click") << int(Qt::LeftButton) << int(Qt::ControlModifier) << false
                                << "tab";
    QTest::newRow("middle click") << int(Qt::MiddleButton) << 0 << false << "tab";
    QTest::newRow("shift click") << int(Qt::LeftButton) << int(Qt::ShiftModifier) << false
                                 << "window";
    QTest::newRow("double click") << int(Qt::LeftButton) << 0 << true << "current";
}

void HistoryManagerTest::mouse()
{
    QFETCH(int, button);
    QFETCH(int, modifiers);
    QFETCH(bool, doubleClick);
    QFETCH(QString, expected);

    insertHistoryEntry(QStringLiteral("https://a.example/"), monthAgo());
    QVERIFY(showManager());
    tree()->expandAll();
    QTRY_COMPARE(tree()->model()->rowCount(tree()->model()->index(0, 0)), 1);

    QSignalSpy current(tree(), &HistoryTreeView::urlActivated);
    QSignalSpy tab(tree(), &HistoryTreeView::urlCtrlActivated);
    QSignalSpy window(tree(), &HistoryTreeView::urlShiftActivated);
    const QPoint pos = tree()->visualRect(entry(0, 0)).center();
    if (doubleClick)
        QTest::mouseDClick(
            tree()->viewport(), Qt::MouseButton(button), Qt::KeyboardModifiers(modifiers), pos);
    else
        QTest::mouseClick(
            tree()->viewport(), Qt::MouseButton(button), Qt::KeyboardModifiers(modifiers), pos);

    QCOMPARE(current.count(), expected == QLatin1String("current") ? 1 : 0);
    QCOMPARE(tab.count(), expected == QLatin1String("tab") ? 1 : 0);
    QCOMPARE(window.count(), expected == QLatin1String("window") ? 1 : 0);
    for (QSignalSpy *spy : { &current, &tab, &window }) {
        if (!spy->isEmpty())
            QCOMPARE(spy->first().first().toUrl(), QUrl(QStringLiteral("https://a.example/")));
    }
}

void HistoryManagerTest::returnOnBucketToggles()
{
    insertHistoryEntry(QStringLiteral("https://a.example/"), monthAgo());
    QVERIFY(showManager());

    const QModelIndex bucket = tree()->model()->index(0, 0);
    tree()->setCurrentIndex(bucket);
    QSignalSpy current(tree(), &HistoryTreeView::urlActivated);
    QTest::keyClick(tree(), Qt::Key_Return);
    QVERIFY(tree()->isExpanded(bucket));
    QTest::keyClick(tree(), Qt::Key_Return);
    QVERIFY(!tree()->isExpanded(bucket));
    QCOMPARE(current.count(), 0);

    // Ctrl+Return on a bucket asks for a new tab without an address.
    QSignalSpy tab(tree(), &HistoryTreeView::urlCtrlActivated);
    QTest::keyClick(tree(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(tab.count(), 1);
    QVERIFY(tab.first().first().toUrl().isEmpty());
}

void HistoryManagerTest::deleteBucketRemovesItsWholeRange_data()
{
    QTest::addColumn<QString>("search");
    QTest::newRow("never expanded") << QString();
    QTest::newRow("search hides a row") << QStringLiteral("alp");
}

void HistoryManagerTest::deleteBucketRemovesItsWholeRange()
{
    // Rows of the month bucket not read, or hidden by the search: all of
    // them go.
    QFETCH(QString, search);
    insertHistoryEntry(QStringLiteral("https://a.example/"), monthAgo(), QStringLiteral("Alpha"));
    insertHistoryEntry(
        QStringLiteral("https://b.example/"), monthAgo() - 1, QStringLiteral("Beta"));
    const int today = insertHistoryEntry(QStringLiteral("https://c.example/"), earlierToday());
    QVERIFY(showManager());
    QCOMPARE(tree()->model()->rowCount(), 2);
    if (!search.isEmpty()) {
        QSignalSpy expand(tree()->filterModel(), &Kv::HistoryFilterModel::expandAllItems);
        m_manager->searchField()->setText(search);
        QVERIFY(expand.wait());
        QTRY_COMPARE(tree()->model()->rowCount(tree()->model()->index(1, 0)), 1);
    }

    const QModelIndex month = tree()->model()->index(1, 0);
    QVERIFY(month.data().toString() != QLatin1String("Today"));
    tree()->setCurrentIndex(month);
    QPushButton *remove
        = m_manager->findChild<QPushButton *>(QStringLiteral("history-manager-delete"));
    QVERIFY(remove);
    QSignalSpy rangesDeleted(m_history.get(), &History::rangesDeleted);
    remove->click();

    // The bucket leaves the tree at once, its rows the table a moment later.
    QCOMPARE(tree()->model()->rowCount(), 1);
    QVERIFY(waitForSignalCount(rangesDeleted, 1));
    QCOMPARE(rowCount(), 1);
    QSqlQuery left(QStringLiteral("SELECT id FROM history"));
    QVERIFY(left.next());
    QCOMPARE(left.value(0).toInt(), today);
    QCOMPARE(tree()->model()->rowCount(), 1);
    QCOMPARE(tree()->model()->index(0, 0).data().toString(), QStringLiteral("Today"));
}

void HistoryManagerTest::deleteKeyRemovesOneEntryOnce()
{
    for (int i = 0; i < 3; ++i)
        insertHistoryEntry(QStringLiteral("https://%1.example/").arg(i), monthAgo() - i);
    QVERIFY(showManager());
    tree()->expandAll();
    QTRY_COMPARE(tree()->model()->rowCount(tree()->model()->index(0, 0)), 3);

    tree()->setCurrentIndex(entry(0, 0));
    QTest::keyClick(tree(), Qt::Key_Delete);
    QCOMPARE(rowCount(), 2);
    QCOMPARE(tree()->model()->rowCount(tree()->model()->index(0, 0)), 2);

    // With the focus on a button the manager's own handling serves the key.
    tree()->setCurrentIndex(entry(0, 0));
    QTest::keyClick(m_manager->findChild<QPushButton *>(QStringLiteral("history-manager-clear")),
        Qt::Key_Delete);
    QCOMPARE(rowCount(), 1);

    // Living in a tab, the manager does not close on Escape.
    QTest::keyClick(m_manager.get(), Qt::Key_Escape);
    QVERIFY(m_manager->isVisible());
}

void HistoryManagerTest::clearAsksFirst_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("rowsLeft");
    QTest::newRow("no") << int(QMessageBox::No) << 2;
    QTest::newRow("yes") << int(QMessageBox::Yes) << 0;
}

void HistoryManagerTest::clearAsksFirst()
{
    QFETCH(int, answer);
    QFETCH(int, rowsLeft);

    insertHistoryEntry(QStringLiteral("https://a.example/"), monthAgo());
    insertHistoryEntry(QStringLiteral("https://b.example/"), monthAgo() - 1);
    QVERIFY(showManager());

    bool answered = false;
    QTimer answerer;
    answerer.setInterval(10);
    connect(&answerer, &QTimer::timeout, this, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            QCOMPARE(box->text(), QStringLiteral("Are you sure you want to delete all history?"));
            box->button(QMessageBox::StandardButton(answer))->click();
            answered = true;
        }
    });
    answerer.start();
    m_manager->findChild<QPushButton *>(QStringLiteral("history-manager-clear"))->click();
    answerer.stop();

    QVERIFY(answered);
    QCOMPARE(rowCount(), rowsLeft);
    QCOMPARE(tree()->model()->rowCount(), rowsLeft ? 1 : 0);
}

void HistoryManagerTest::readsOnlyWhatShows()
{
    const qint64 base = monthAgo();
    const int rows = 4 * HistoryModel::batchSize;
    QSqlDatabase::database().transaction();
    for (int i = 0; i < rows; ++i)
        insertHistoryEntry(QStringLiteral("https://example.com/%1").arg(i), base - i);
    QVERIFY(QSqlDatabase::database().commit());

    QVERIFY(showManager());
    HistoryModel *model = m_history->model();
    const QModelIndex bucket = model->index(0, 0);

    tree()->expand(tree()->model()->index(0, 0));
    QTRY_VERIFY(!tree()->isFetching());
    QVERIFY(model->rowCount(bucket) > 0);
    QVERIFY(model->rowCount(bucket) < rows);

    // Scrolling to the end reads on until every row is there.
    for (int round = 0; round < rows && model->canFetchMore(bucket); ++round) {
        tree()->verticalScrollBar()->setValue(tree()->verticalScrollBar()->maximum());
        QTRY_VERIFY(!tree()->isFetching());
    }
    QCOMPARE(model->rowCount(bucket), rows);
}

void HistoryManagerTest::contextMenu_data()
{
    QTest::addColumn<bool>("onBucket");
    QTest::addColumn<QStringList>("enabled");
    QTest::newRow("bucket") << true << QStringList { QStringLiteral("Delete") };
    QTest::newRow("entry") << false
                           << QStringList { QStringLiteral("Open In New Tab"),
                                  QStringLiteral("Open In New Window"),
                                  QStringLiteral("Open In New Private Window"),
                                  QStringLiteral("Copy Url"), QStringLiteral("Copy Title"),
                                  QStringLiteral("Delete") };
}

void HistoryManagerTest::contextMenu()
{
    QFETCH(bool, onBucket);
    QFETCH(QStringList, enabled);

    insertHistoryEntry(QStringLiteral("https://a.example/"), monthAgo());
    QVERIFY(showManager());
    tree()->expandAll();
    QTRY_COMPARE(tree()->model()->rowCount(tree()->model()->index(0, 0)), 1);
    tree()->setCurrentIndex(onBucket ? tree()->model()->index(0, 0) : entry(0, 0));

    QStringList seen;
    QTimer reader;
    reader.setInterval(10);
    connect(&reader, &QTimer::timeout, this, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction *action : menu->actions()) {
            if (!action->isSeparator() && action->isEnabled())
                seen.append(action->text());
        }
        menu->close();
    });
    reader.start();
    emit tree()->contextMenuRequested(m_manager->mapToGlobal(QPoint(20, 20)));
    reader.stop();
    QCOMPARE(seen, enabled);
}

KV_TEST_MAIN(HistoryManagerTest)
#include "tst_historymanager.moc"
