// The record of where the running instance serves, as a start reads it from
// the meeting place: whatever the bytes, a folder read from them is one a
// start of this user could have chosen, and its record reads to the same
// folder again.
#include "app/instancefolder.h"
#include "fuzzsupport.h"

#include <cstdlib>

#include <unistd.h>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    KvFuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString problem;
    const QByteArray folder = InstanceFolder::parseRecord(KvFuzz::bytes(data, size), &problem);
    if (folder.isEmpty()) {
        if (problem.isEmpty())
            abort();
        return 0;
    }
    const QByteArray own = "/kelvra-" + QByteArray::number(quint64(::geteuid()));
    if (!folder.startsWith('/') || !folder.endsWith(own) || folder.contains('\0')
        || folder.contains('\n'))
        abort();
    if (InstanceFolder::parseRecord(InstanceFolder::recordText(folder)) != folder)
        abort();
    return 0;
}
