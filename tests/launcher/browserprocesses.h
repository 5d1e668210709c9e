#pragma once

#include "childsignal.h"
#include "signalwaiter.h"
#include "testpaths.h"
#include "testprofile.h"

#include <QDebug>
#include <QList>
#include <QProcess>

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
        auto *process = new QProcess;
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
    }

private:
    QList<QProcess *> m_processes;
};
