#pragma once

#include <csignal>

#include <sys/resource.h>

// While it lives, no file of this process can grow: every write fails as on
// a full disk. Tests run as root, which a read-only file or folder does not
// stop; the file-size limit stops root too. The signal that the limit sends
// is ignored, so the write reports the error instead of ending the process.
// Keep it short: child processes started meanwhile would inherit the limit.
class DiskFull
{
public:
    DiskFull()
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_oldLimit);
        rlimit none = m_oldLimit;
        none.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &none);
    }
    ~DiskFull()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_oldLimit);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    DiskFull(const DiskFull &) = delete;
    DiskFull &operator=(const DiskFull &) = delete;

private:
    rlimit m_oldLimit = {};
    void (*m_oldHandler)(int) = nullptr;
};
