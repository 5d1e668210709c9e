#pragma once

#include <QSignalSpy>
#include <QTest>

// Waits until a spied signal has been emitted at least `count` times.
inline bool waitForSignalCount(QSignalSpy &spy, int count, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (spy.count() < count && timer.elapsed() < timeoutMs)
        QTest::qWait(20);
    return spy.count() >= count;
}

// Waits until a condition holds, processing events meanwhile.
template<typename Predicate>
bool waitFor(Predicate predicate, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!predicate()) {
        if (timer.elapsed() >= timeoutMs)
            return false;
        QTest::qWait(20);
    }
    return true;
}
