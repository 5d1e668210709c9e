#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <paths.h>
#include <sys/stat.h>
#include <unistd.h>

// A mount namespace that the processes a test starts through it share, kept
// while the object lives: what the test mounts there (a small file system
// for a temporary folder, say) is seen by those processes alone, all of them
// the same, and goes when the test is done. Its own, empty folder stands at
// the user's instances' folder in the system's temporary folder, so that
// instances that serve from there meet only the starts of this test. Needs
// the right to make mount namespaces (root).
class SharedMounts
{
public:
    // `setup`: shell commands run in the namespace before anything starts
    // there. With `ownBlocks`, the processes also share shared-memory
    // blocks of their own (an IPC namespace), which programs of the window
    // system cannot attach to: the system's key of a block comes from a
    // key file's inode, and the same inode in two such namespaces' folders
    // would lead the starts of one to the block of the other.
    explicit SharedMounts(const QString &setup, bool ownBlocks = false)
        : m_ownBlocks(ownBlocks)
    {
        // The mount point must be there. Made if need be, it stays (as the
        // program's own starts leave it): removed, it would take the mounts
        // of other tests' namespaces made on it with it.
        ::mkdir(QFile::encodeName(systemInstances()).constData(), S_IRWXU);
        m_holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_holder.start(QStringLiteral("unshare"),
            QStringList { QStringLiteral("--mount"), QStringLiteral("--propagation"),
                QStringLiteral("private") }
                + (ownBlocks ? QStringList { QStringLiteral("--ipc") } : QStringList())
                + QStringList { QStringLiteral("sh"), QStringLiteral("-c"),
                    QStringLiteral("mount -t tmpfs -o mode=0700 none '%1' && { %2; } && echo ready"
                                   " && exec cat")
                        .arg(
                            systemInstances(), setup.isEmpty() ? QStringLiteral("true") : setup) });
        if (!m_holder.waitForStarted(10000))
            return;
        while (m_holder.state() == QProcess::Running && !m_holder.canReadLine()) {
            if (!m_holder.waitForReadyRead(10000))
                break;
        }
        m_valid = m_holder.readLine().trimmed() == "ready";
    }
    ~SharedMounts()
    {
        // The namespace goes with its last process.
        m_holder.closeWriteChannel();
        if (!m_holder.waitForFinished(10000)) {
            m_holder.kill();
            m_holder.waitForFinished();
        }
    }
    SharedMounts(const SharedMounts &) = delete;
    SharedMounts &operator=(const SharedMounts &) = delete;

    bool isValid() const { return m_valid; }

    // Whether a namespace of its own can be made here.
    static bool possible()
    {
        static const bool can = [] {
            QTemporaryDir folder;
            QProcess probe;
            probe.start(QStringLiteral("unshare"),
                { QStringLiteral("--mount"), QStringLiteral("--propagation"),
                    QStringLiteral("private"), QStringLiteral("mount"), QStringLiteral("-t"),
                    QStringLiteral("tmpfs"), QStringLiteral("none"), folder.path() });
            return folder.isValid() && probe.waitForFinished(10000)
                && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
        }();
        return can;
    }

    // The user's instances' folder in the system's temporary folder.
    static QString systemInstances()
    {
        return QDir::cleanPath(QStringLiteral(_PATH_TMP)) + QStringLiteral("/kelvra-")
            + QString::number(::geteuid());
    }

    // The program and arguments that run `command` (a program and its
    // arguments) in the namespace, working in `folder`.
    QStringList command(const QStringList &command, const QString &folder) const
    {
        return QStringList { QStringLiteral("nsenter"), QStringLiteral("-t"), pid(),
            QStringLiteral("-m") }
        + (m_ownBlocks ? QStringList { QStringLiteral("-i") } : QStringList())
            + QStringList { QStringLiteral("--wd=") + folder, QStringLiteral("--") } + command;
    }

    // Runs shell commands in the namespace; true when they succeeded.
    bool run(const QString &script) const
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QStringLiteral("nsenter"),
            { QStringLiteral("-t"), pid(), QStringLiteral("-m"), QStringLiteral("sh"),
                QStringLiteral("-c"), script });
        return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    }

    // The path through which the test reaches `path` as the namespace has it.
    QString inside(const QString &path) const
    {
        return QStringLiteral("/proc/%1/root").arg(pid()) + path;
    }

private:
    QString pid() const { return QString::number(m_holder.processId()); }

    QProcess m_holder;
    bool m_ownBlocks = false;
    bool m_valid = false;
};
