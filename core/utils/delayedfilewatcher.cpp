#include "utils/delayedfilewatcher.h"

#include <QTimer>

namespace {
constexpr int ReportDelay = 500; // ms
}

namespace Kv {

DelayedFileWatcher::DelayedFileWatcher(QObject *parent)
    : QFileSystemWatcher(parent)
{
    init();
}

DelayedFileWatcher::DelayedFileWatcher(const QStringList &paths, QObject *parent)
    : QFileSystemWatcher(paths, parent)
{
    init();
}

void DelayedFileWatcher::init()
{
    connect(
        this, &QFileSystemWatcher::directoryChanged, this, &DelayedFileWatcher::onDirectoryChanged);
    connect(this, &QFileSystemWatcher::fileChanged, this, &DelayedFileWatcher::onFileChanged);
}

// Every change gets a timer of its own; as they all have the same delay they
// fire in the order of the queue, and each takes the oldest path.
void DelayedFileWatcher::onDirectoryChanged(const QString &path)
{
    m_dirQueue.append(path);
    QTimer::singleShot(ReportDelay, Qt::PreciseTimer, this, &DelayedFileWatcher::reportDirectory);
}

void DelayedFileWatcher::onFileChanged(const QString &path)
{
    m_fileQueue.append(path);
    QTimer::singleShot(ReportDelay, Qt::PreciseTimer, this, &DelayedFileWatcher::reportFile);
}

void DelayedFileWatcher::reportDirectory()
{
    if (m_dirQueue.isEmpty())
        return;
    emit delayedDirectoryChanged(m_dirQueue.takeFirst());
}

void DelayedFileWatcher::reportFile()
{
    if (m_fileQueue.isEmpty())
        return;
    emit delayedFileChanged(m_fileQueue.takeFirst());
}

} // namespace Kv
