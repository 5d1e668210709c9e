// The head of a filter list's file as the ad blocker's folder scan reads it
// at start: the "Title: " and "Url: " lines that name the list.
#include "adblock/listheader.h"
#include "fuzzsupport.h"

#include <QBuffer>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    KvFuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes = KvFuzz::bytes(data, size);
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    Kv::ADB::ListHeader header;
    if (Kv::ADB::ListHeader::read(file, &header) && (header.title.isEmpty() || !header.url.isValid()))
        abort();
    return 0;
}
