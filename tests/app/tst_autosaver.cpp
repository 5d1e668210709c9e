#include "app/autosaver.h"

#include "signalwaiter.h"
#include "testprofile.h"

#include <QElapsedTimer>
#include <QtTest>

namespace {

constexpr int SaveDelay = 50;
constexpr int MaxWait = 300;
// Coarse timers may fire a little early.
constexpr int Slack = 10;

// An auto-saver with short delays, so that no test waits for seconds.
class QuickAutoSaver : public Kv::AutoSaver
{
public:
    explicit QuickAutoSaver(QObject *owner)
        : AutoSaver(owner)
    {
        setSaveDelay(SaveDelay);
        setMaxWait(MaxWait);
    }
};

class Owner : public QObject
{
    Q_OBJECT

public:
    Owner() { m_clock.start(); }

    QuickAutoSaver *saver = new QuickAutoSaver(this);
    QList<qint64> saveTimes; // ms since the owner was made
    bool changeWhileSaving = false;

    qint64 now() const { return m_clock.elapsed(); }

public Q_SLOTS:
    void save()
    {
        saveTimes.append(now());
        if (changeWhileSaving) {
            changeWhileSaving = false;
            saver->changeOccurred();
        }
    }

private:
    QElapsedTimer m_clock;
};

// Collects the warnings of the auto-saver while it lives.
class WarningLog
{
public:
    WarningLog()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&WarningLog::handle);
    }
    ~WarningLog()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }

    QStringList messages;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (qstrcmp(context.category, "kelvra.autosaver") == 0 && type == QtWarningMsg)
            s_current->messages.append(text);
        if (s_current->m_previous)
            s_current->m_previous(type, context, text);
    }

    static WarningLog *s_current;
    QtMessageHandler m_previous = nullptr;
};

WarningLog *WarningLog::s_current = nullptr;

} // namespace

class AutoSaverTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void oneChangeSavesOnceAfterDelay();
    void burstMergesIntoOneSave();
    void changePastLongestWaitSavesAtOnce();
    void explicitSave();
    void changeWhileSavingStartsNewPeriod();
    void missingSaveMethodWarns_data();
    void missingSaveMethodWarns();
    void destroyedWhilePendingWarnsAndDoesNotSave();
};

void AutoSaverTest::oneChangeSavesOnceAfterDelay()
{
    Owner owner;
    const qint64 changed = owner.now();
    owner.saver->changeOccurred();
    QVERIFY(owner.saveTimes.isEmpty());

    QTRY_COMPARE(owner.saveTimes.size(), 1);
    QVERIFY(owner.saveTimes.first() - changed >= SaveDelay - Slack);
    QTest::qWait(3 * SaveDelay);
    QCOMPARE(owner.saveTimes.size(), 1);
}

void AutoSaverTest::burstMergesIntoOneSave()
{
    // Sleeping without an event loop keeps the timer from firing between
    // changes, so only the restarting of the countdown is under test.
    Owner owner;
    for (int i = 0; i < 4; ++i) {
        owner.saver->changeOccurred();
        QTest::qSleep(SaveDelay - 10);
    }
    const qint64 lastChange = owner.now();
    owner.saver->changeOccurred();
    QVERIFY(owner.saveTimes.isEmpty());

    QTRY_COMPARE(owner.saveTimes.size(), 1);
    // Counted from the last change, not the first.
    QVERIFY(owner.saveTimes.first() - lastChange >= SaveDelay - Slack);
    QTest::qWait(3 * SaveDelay);
    QCOMPARE(owner.saveTimes.size(), 1);
}

void AutoSaverTest::changePastLongestWaitSavesAtOnce()
{
    Owner owner;
    const qint64 firstChange = owner.now();
    owner.saver->changeOccurred();
    QTest::qSleep(MaxWait / 2);
    owner.saver->changeOccurred();
    // A busy machine may oversleep; then the save at once is right too.
    if (owner.now() - firstChange <= MaxWait)
        QVERIFY(owner.saveTimes.isEmpty());
    else
        QSKIP("the machine slept past the longest wait");

    QTest::qSleep(MaxWait / 2 + 20);
    owner.saver->changeOccurred();
    // No event loop has run: the save came from the change itself.
    QCOMPARE(owner.saveTimes.size(), 1);

    // The next change starts a new period with the normal delay.
    owner.saver->changeOccurred();
    QCOMPARE(owner.saveTimes.size(), 1);
    QTRY_COMPARE(owner.saveTimes.size(), 2);
}

void AutoSaverTest::explicitSave()
{
    Owner owner;
    owner.saver->saveIfNeccessary();
    QVERIFY(owner.saveTimes.isEmpty());

    owner.saver->changeOccurred();
    owner.saver->saveIfNeccessary();
    QCOMPARE(owner.saveTimes.size(), 1);

    // Nothing is left pending for the timer.
    QTest::qWait(3 * SaveDelay);
    QCOMPARE(owner.saveTimes.size(), 1);
    owner.saver->saveIfNeccessary();
    QCOMPARE(owner.saveTimes.size(), 1);
}

void AutoSaverTest::changeWhileSavingStartsNewPeriod()
{
    Owner owner;
    owner.changeWhileSaving = true;
    owner.saver->changeOccurred();
    owner.saver->saveIfNeccessary();
    QCOMPARE(owner.saveTimes.size(), 1);

    QTRY_COMPARE(owner.saveTimes.size(), 2);
}

void AutoSaverTest::missingSaveMethodWarns_data()
{
    QTest::addColumn<bool>("hasParent");
    QTest::newRow("owner without save") << true;
    QTest::newRow("no owner") << false;
}

void AutoSaverTest::missingSaveMethodWarns()
{
    QFETCH(bool, hasParent);
    QObject owner;
    WarningLog log;
    {
        QuickAutoSaver saver(hasParent ? &owner : nullptr);

        // Once from an explicit save, once from the timer.
        saver.changeOccurred();
        saver.saveIfNeccessary();
        saver.changeOccurred();
        QTest::qWait(3 * SaveDelay);
    }
    // A failed save leaves the auto-saver idle: no retry, and nothing pending
    // when it is destroyed.
    const QString warning = QStringLiteral("AutoSaver: error invoking the parent slot for save");
    QCOMPARE(log.messages, QStringList({ warning, warning }));
}

void AutoSaverTest::destroyedWhilePendingWarnsAndDoesNotSave()
{
    Owner owner;
    owner.saver->changeOccurred();
    QTest::ignoreMessage(QtWarningMsg, "AutoSave: still active when destroyed, change not saved");
    delete owner.saver;
    owner.saver = nullptr;

    QTest::qWait(3 * SaveDelay);
    QVERIFY(owner.saveTimes.isEmpty());
}

KV_TEST_CORE_MAIN(AutoSaverTest)
#include "tst_autosaver.moc"
