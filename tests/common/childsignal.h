#pragma once

#include <QProcess>

#include <cerrno>
#include <csignal>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// Sends a signal to a child the test started, and only to it. A child that
// has ended has no id any more, and a signal to id 0 would reach the whole
// process group: the test runner and every test running beside it. Once a
// child has been reaped its id is free, and on a busy machine a process
// starting just then (another test) may get it while the QProcess still
// reads Running: the signal goes through a descriptor of the process, taken
// only while it is still this process's child and not yet reaped, so it can
// reach no one else.
inline bool signalChild(QProcess *process, int signalNumber = SIGTERM)
{
    const qint64 pid = process->processId();
    if (process->state() == QProcess::NotRunning || pid <= 0)
        return false;
    // Through syscall(): the C library's declarations of these calls cannot
    // be used from C++ in every version.
    const int descriptor = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    if (descriptor < 0)
        return errno == ENOSYS && ::kill(pid_t(pid), signalNumber) == 0;
    // Without WNOWAIT this would reap the child; with it, only children of
    // this process that are not yet reaped answer.
    siginfo_t info = {};
    const bool child = ::waitid(P_PIDFD, id_t(descriptor), &info, WEXITED | WNOHANG | WNOWAIT) == 0;
    const bool sent
        = child && ::syscall(SYS_pidfd_send_signal, descriptor, signalNumber, nullptr, 0) == 0;
    ::close(descriptor);
    return sent;
}

// Sends a signal to the main thread of a child the test started, and only
// to it. A signal sent to a process is taken by whichever of its threads
// comes first, which on a busy machine may run long after the others: only
// one sent to the thread that runs the event loop reaches the program before
// anything that thread does next, as when the child was stopped and goes on.
inline bool signalMainThread(QProcess *process, int signalNumber)
{
    const qint64 pid = process->processId();
    if (process->state() == QProcess::NotRunning || pid <= 0)
        return false;
    const int descriptor = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    if (descriptor < 0)
        return false;
    // Only a child that has not ended keeps its id: the thread call has no
    // form that goes through a descriptor.
    siginfo_t info = {};
    const bool child = ::waitid(P_PIDFD, id_t(descriptor), &info, WEXITED | WNOHANG | WNOWAIT) == 0
        && info.si_pid == 0;
    const bool sent = child && ::syscall(SYS_tgkill, pid_t(pid), pid_t(pid), signalNumber) == 0;
    ::close(descriptor);
    return sent;
}
