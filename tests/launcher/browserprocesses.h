#pragma once

#include "signalwaiter.h"
#include "testprofile.h"

#include <QList>
#include <QProcess>

#include <csignal>

// Browser processes started by a test in its profile. Stopping asks first:
// a killed primary instance would leave its shared-memory block behind.
class BrowserProcesses
{
public:
    ~BrowserProcesses() { stopAll(); }

    QProcess *start(const TestProfile &profile, const QStringList &arguments,
        QProcess::ProcessChannelMode mode = QProcess::SeparateChannels)
    {
        auto *process = new QProcess;
        QProcessEnvironment env = profile.environment();
        env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu"));
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(profile.home());
        process->setProcessChannelMode(mode);
        process->start(QStringLiteral(KELVRA_BIN_DIR "/kelvra"), arguments);
        m_processes.append(process);
        return process;
    }

    static bool waitForExit(QProcess *process, int timeoutMs = 30000)
    {
        return waitFor([process] { return process->state() == QProcess::NotRunning; }, timeoutMs);
    }

    void stopAll()
    {
        for (QProcess *process : qAsConst(m_processes)) {
            if (process->state() != QProcess::NotRunning)
                ::kill(pid_t(process->processId()), SIGTERM);
        }
        for (QProcess *process : qAsConst(m_processes)) {
            if (!waitForExit(process, 15000)) {
                process->kill();
                process->waitForFinished(5000);
            }
            delete process;
        }
        m_processes.clear();
    }

private:
    QList<QProcess *> m_processes;
};
