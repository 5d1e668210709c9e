// PasswordEntry's stream form, read back by the password store.
#include "fuzzsupport.h"
#include "privacy/passwordentry.h"

#include <QBuffer>
#include <QDataStream>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    KvFuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes = KvFuzz::bytes(data, size);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream stream(&buffer);
    // Entries follow one another in a stream until it ends or fails.
    while (!stream.atEnd() && stream.status() == QDataStream::Ok) {
        const qint64 before = buffer.pos();
        Kv::PasswordEntry entry;
        stream >> entry;
        if (buffer.pos() == before)
            break;
    }
    return 0;
}
