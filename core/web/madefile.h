#pragma once

#include "kelvracore_export.h"

#include <QString>

#include <sys/types.h>

namespace Kv {

// A file this program made for itself at a name others can reach (a download
// folder): made only where nothing was, and removed again only while the name
// still leads to that very file. Whatever another program or the person put
// at the name since (a new file, a link, a folder) is theirs and stays.
//
// The descriptor that made the file is kept open until the file is removed
// or given up: it pins the file, so that its identity (device and inode) can
// not pass to another file while the name is watched.
class KELVRA_CORE_EXPORT MadeFile
{
public:
    enum Result { Created, Exists, Failed };

    MadeFile() = default;
    ~MadeFile();
    MadeFile(const MadeFile &) = delete;
    MadeFile &operator=(const MadeFile &) = delete;

    // Makes an empty file at `path`, never following a link and never
    // opening what is there already. On Failed, `error` holds the system's
    // reason. A file made earlier is given up first (not removed).
    Result make(const QString &path, QString *error);

    // True while a made file is held.
    bool isHeld() const { return m_fd >= 0; }

    // Removes the made file, if its name still leads to it; gives it up in
    // any case. False only when the name led to it and it could not be
    // removed.
    bool remove();

    // Keeps the file where it is and lets it go: it is no longer this
    // object's to remove.
    void release();

private:
    int m_fd = -1;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    QString m_path;
};

} // namespace Kv
