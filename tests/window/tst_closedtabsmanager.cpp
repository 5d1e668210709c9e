/*
 * Runs one manager through adding, taking by index, taking the newest and clearing, each step
 * relying on what the one before left.
 */
#include "window/closedtabsmanager.h"

#include "testprofile.h"

#include <QtTest>

using Kv::ClosedTabsManager;

// The stack of closed tabs of one tab space.
class ClosedTabsManagerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newestFirst();
};

void ClosedTabsManagerTest::newestFirst()
{
    ClosedTabsManager manager;
    QCOMPARE(manager.takeLastClosedTab().position, -1);

    for (const char *name : { "A", "B", "C" }) {
        ClosedTabsManager::Tab tab;
        tab.title = QLatin1String(name);
        tab.url = QUrl(QStringLiteral("https://%1.example/").arg(QLatin1String(name)));
        // Read before the add, so A, B and C get 0, 1 and 2, never the -1 that marks an empty
        // record.
        tab.position = manager.count();
        manager.addTab(tab);
    }
    QCOMPARE(manager.allClosedTabs().at(0).title, QStringLiteral("C"));

    // Out of range: an empty record, nothing removed.
    QCOMPARE(manager.takeTabAt(3).position, -1);
    QCOMPARE(manager.takeTabAt(-1).position, -1);
    QCOMPARE(manager.count(), 3);

    // The list is C, B, A here; taking index 1 closes the gap, so A moves from 2 to 1.
    QCOMPARE(manager.takeTabAt(1).title, QStringLiteral("B"));
    QCOMPARE(manager.allClosedTabs().at(0).title, QStringLiteral("C"));
    QCOMPARE(manager.allClosedTabs().at(1).title, QStringLiteral("A"));
    QCOMPARE(manager.takeLastClosedTab().title, QStringLiteral("C"));

    // A is still held here, so the clear has a record to drop.
    manager.clearList();
    QCOMPARE(manager.count(), 0);
}

KV_TEST_CORE_MAIN(ClosedTabsManagerTest)
#include "tst_closedtabsmanager.moc"
