#pragma once

#include "kelvracore_export.h"

#include <QFileSystemWatcher>
#include <QStringList>

namespace Kv {

// A file-system watcher that reports every change half a second after it
// happened, so that a reader does not catch a file in the middle of being
// written. Changes are not merged: each change seen gives one delayed signal,
// in the order the changes came. Reports still pending die with the watcher.
class KELVRA_CORE_EXPORT DelayedFileWatcher : public QFileSystemWatcher
{
    Q_OBJECT

public:
    explicit DelayedFileWatcher(QObject *parent = nullptr);
    explicit DelayedFileWatcher(const QStringList &paths, QObject *parent = nullptr);

Q_SIGNALS:
    void delayedDirectoryChanged(const QString &path);
    void delayedFileChanged(const QString &path);

private:
    void init();
    void onDirectoryChanged(const QString &path);
    void onFileChanged(const QString &path);
    void reportDirectory();
    void reportFile();

    QStringList m_dirQueue;
    QStringList m_fileQueue;
};

} // namespace Kv
