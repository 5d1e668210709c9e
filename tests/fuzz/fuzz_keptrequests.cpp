// The requests an earlier start kept in the profile for the next one, as the
// next start reads the file: whatever the bytes, the requests that read are
// written back as a file that reads to the same requests, with nothing left
// out.
#include "app/keptrequests.h"
#include "fuzzsupport.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    KvFuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    int damaged = 0;
    const QByteArrayList requests
        = Kv::KeptRequests::fromFileBytes(KvFuzz::bytes(data, size), &damaged);
    if (damaged < 0)
        abort();
    int damagedAgain = 0;
    const QByteArrayList again = Kv::KeptRequests::fromFileBytes(
        Kv::KeptRequests::fileBytes(requests), &damagedAgain);
    if (again != requests || damagedAgain != 0)
        abort();
    return 0;
}
