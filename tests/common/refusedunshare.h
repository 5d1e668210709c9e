#pragma once

#include <QtGlobal>

#include <cerrno>
#include <cstddef>

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

// Has the system answer unshare() with `error` for the calling thread and
// the programs it starts from then on, as the filters of container engines
// and sandboxes do (EPERM, or ENOSYS as if the call did not exist); every
// other call goes through. Plain system calls only, so that it may run in a
// child between fork and exec. False when the filter is not in place.
inline bool refuseUnshare(int error)
{
#if defined(__x86_64__)
    constexpr quint32 Architecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr quint32 Architecture = AUDIT_ARCH_AARCH64;
#else
    return false;
#endif
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, Architecture, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_unshare, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (quint32(error) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program = { sizeof(code) / sizeof(code[0]), code };
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
        && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0
        && ::syscall(SYS_unshare, CLONE_FS) != 0 && errno == error;
}
