#pragma once

#include "childsignal.h"
#include "refusedunshare.h"
#include "sharedmounts.h"
#include "signalwaiter.h"
#include "testpaths.h"
#include "testprofile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>

#include <linux/capability.h>
#include <poll.h>
#include <sys/prctl.h>

// A browser process started as the test asks: held to the modes of files
// and folders even when the test runs as root, as a normal user is (it
// starts without the right to pass over them); or with unshare() refused,
// as in a container or a sandbox.
class BrowserProcess : public QProcess
{
public:
    bool boundByModes = false;
    int refusedUnshare = 0; // the error unshare() gives; 0: allowed
protected:
    void setupChildProcess() override
    {
        if (boundByModes)
            ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
        if (refusedUnshare && !refuseUnshare(refusedUnshare))
            ::_exit(126);
    }
};

// Browser processes started by a test in its profile. Stopping asks first:
// a killed primary instance would leave its shared-memory block behind.
class BrowserProcesses
{
public:
    ~BrowserProcesses() { stopAll(); }

    // `extraEnvironment` holds variables set over the profile's; one with a
    // null value is removed.
    QProcess *start(const TestProfile &profile, const QStringList &arguments,
        QProcess::ProcessChannelMode mode = QProcess::SeparateChannels,
        const QList<QPair<QString, QString>> &extraEnvironment = {})
    {
        auto *process = new BrowserProcess;
        process->boundByModes = m_boundByModes;
        process->refusedUnshare = m_refusedUnshare;
        QProcessEnvironment env = profile.environment();
        env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu"));
        for (const auto &variable : extraEnvironment) {
            if (variable.second.isNull())
                env.remove(variable.first);
            else
                env.insert(variable.first, variable.second);
        }
        // How far the start got and which instance it took itself for, shown
        // when the test fails.
        env.insert(QStringLiteral("QT_LOGGING_RULES"),
            QStringLiteral("kelvra.startup.debug=true\nkelvra.singleapplication.debug=true\nkelvra.app.debug=true"));
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(profile.home());
        process->setProcessChannelMode(mode);
        const QStringList command
            = QStringList { QStringLiteral(KELVRA_BIN_DIR "/kelvra") } + arguments;
        if (m_mounts) {
            const QStringList shared = m_mounts->command(command, profile.home());
            process->start(shared.first(), shared.mid(1));
        } else {
            process->start(command.first(), command.mid(1));
        }
        m_processes.append(process);
        return process;
    }

    // Whether the browsers started from here on are held to file modes
    // (see ModeBoundProcess).
    void setBoundByModes(bool bound) { m_boundByModes = bound; }
    // The mount namespace the browsers started from here on share; none:
    // the test's own.
    void setSharedMounts(const SharedMounts *mounts) { m_mounts = mounts; }
    // The error unshare() gives the browsers started from here on; 0: none.
    void setRefusedUnshare(int error) { m_refusedUnshare = error; }

    static bool waitForExit(QProcess *process, int timeoutMs = 30000)
    {
        return waitFor([process] { return process->state() == QProcess::NotRunning; }, timeoutMs);
    }

    // A browser starts its private windows as processes of their own,
    // detached from it. From here on, such a process becomes a child of the
    // test once its starter lets go of it, and stopAll() stops it too.
    static bool takeInDetached() { return ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0; }

    void stopAll()
    {
        for (QProcess *process : qAsConst(m_processes))
            signalChild(process);
        const bool failed = QTest::currentTestFailed();
        for (QProcess *process : qAsConst(m_processes)) {
            if (!waitForExit(process, 15000)) {
                process->kill();
                process->waitForFinished(5000);
            }
            // A failed test shows what its browsers said: a browser that
            // never got going tells why on its own output.
            if (failed) {
                qWarning().noquote() << "Browser" << process->arguments().join(QLatin1Char(' '))
                                     << "ended with" << process->exitStatus() << process->exitCode();
                const QByteArray output = process->readAllStandardOutput() + process->readAllStandardError();
                if (!output.isEmpty())
                    qWarning().noquote() << QString::fromLocal8Bit(output.right(16384));
            }
            delete process;
        }
        m_processes.clear();
        stopTakenIn();
    }

private:
    // The browsers that became children of the test (see takeInDetached()):
    // each is asked to stop, and reaped.
    static void stopTakenIn()
    {
        const QString program
            = QFileInfo(QStringLiteral(KELVRA_BIN_DIR "/kelvra")).canonicalFilePath();
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
        for (const QString &entry : entries) {
            bool isProcess = false;
            const pid_t pid = pid_t(entry.toInt(&isProcess));
            if (!isProcess)
                continue;
            const QString folder = QStringLiteral("/proc/") + entry;
            QFile stat(folder + QStringLiteral("/stat"));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            // After the name in brackets: the state, then the parent's id.
            const QByteArray fields = stat.readAll();
            const QList<QByteArray> after = fields.mid(fields.lastIndexOf(')') + 2).split(' ');
            if (after.size() < 2 || after.at(1).toLongLong() != ::getpid()
                || QFileInfo(folder + QStringLiteral("/exe")).canonicalFilePath() != program)
                continue;
            const int descriptor = int(::syscall(SYS_pidfd_open, pid, 0));
            if (descriptor < 0)
                continue;
            // Still a child of the test, not yet reaped: the id is its own.
            siginfo_t info = {};
            if (::waitid(P_PIDFD, id_t(descriptor), &info, WEXITED | WNOHANG | WNOWAIT) == 0) {
                ::syscall(SYS_pidfd_send_signal, descriptor, SIGTERM, nullptr, 0);
                pollfd ended = { descriptor, POLLIN, 0 };
                if (::poll(&ended, 1, 15000) <= 0)
                    ::syscall(SYS_pidfd_send_signal, descriptor, SIGKILL, nullptr, 0);
                ::waitid(P_PIDFD, id_t(descriptor), &info, WEXITED);
            }
            ::close(descriptor);
        }
    }

    QList<QProcess *> m_processes;
    bool m_boundByModes = false;
    int m_refusedUnshare = 0;
    const SharedMounts *m_mounts = nullptr;
};
