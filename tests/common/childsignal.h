#pragma once

#include <QProcess>

#include <csignal>

// Sends a signal to a child the test started. A child that has ended has no
// id any more, and a signal to id 0 would reach the whole process group: the
// test runner and every test running beside it.
inline bool signalChild(QProcess *process, int signalNumber = SIGTERM)
{
    const qint64 pid = process->processId();
    return process->state() != QProcess::NotRunning && pid > 0
        && ::kill(pid_t(pid), signalNumber) == 0;
}
