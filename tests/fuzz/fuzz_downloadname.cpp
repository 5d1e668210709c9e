// A file name as a server sends it, made into the name a download is saved
// under: whatever the name was, the result is a harmless name for its room,
// and so is a numbered form of it. The first byte chooses the room, the
// second whether the rest is UTF-8 or UTF-16 (any units, halves of pairs
// included) and the number.
#include "downloadnamecheck.h"
#include "fuzzsupport.h"
#include "web/downloadfilename.h"

#include <cstdio>
#include <cstdlib>

namespace {

void check(const QString &name, int maxBytes, const char *what)
{
    const QString fault = downloadNameFault(name, maxBytes);
    if (fault.isEmpty())
        return;
    fprintf(stderr, "%s: %s (room %d)\n", what, qPrintable(fault), maxBytes);
    abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    KvFuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const int maxBytes = 14 + data[0] % 242;
    const QByteArray rest = KvFuzz::bytes(data + 2, size - 2);
    const QString name = data[1] & 1
        ? QString(reinterpret_cast<const QChar *>(rest.constData()), rest.size() / 2)
        : QString::fromUtf8(rest);
    const QString made = Kv::DownloadFileName::harmless(name, maxBytes).name;
    check(made, maxBytes, "harmless");
    check(Kv::DownloadFileName::numbered(made, 1 + data[1] / 2, maxBytes), maxBytes, "numbered");
    return 0;
}
