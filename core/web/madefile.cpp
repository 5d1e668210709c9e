#include "web/madefile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kv {

namespace {

// A descriptor of a folder that serves only to name files in it.
#ifdef O_PATH
constexpr int folderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

} // namespace

MadeFile::~MadeFile()
{
    release();
}

MadeFile::Result MadeFile::make(const QString &path, QString *error)
{
    release();
    const int fd = ::open(QFile::encodeName(path).constData(),
        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        const int reason = errno;
        if (reason == EEXIST)
            return Exists;
        *error = QString::fromLocal8Bit(std::strerror(reason));
        return Failed;
    }
    struct stat made = {};
    if (::fstat(fd, &made) != 0) {
        // The file is there, but could never be told from another one:
        // it is left rather than risk removing someone else's.
        *error = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return Failed;
    }
    m_fd = fd;
    m_device = made.st_dev;
    m_inode = made.st_ino;
    m_path = path;
    return Created;
}

bool MadeFile::remove()
{
    if (m_fd < 0)
        return true;
    // The name is looked up and removed in one folder descriptor, so that
    // between the check and the removal no folder on the way can change;
    // only the last name could, in that short moment.
    const QFileInfo info(m_path);
    const QByteArray name = QFile::encodeName(info.fileName());
    bool removed = true;
    const int folder = ::open(QFile::encodeName(info.absolutePath()).constData(), folderFlags);
    if (folder >= 0) {
        struct stat now = {};
        if (::fstatat(folder, name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG(now.st_mode) && now.st_dev == m_device && now.st_ino == m_inode)
            removed = ::unlinkat(folder, name.constData(), 0) == 0;
        ::close(folder);
    }
    release();
    return removed;
}

void MadeFile::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_device = 0;
    m_inode = 0;
    m_path.clear();
}

} // namespace Kv
