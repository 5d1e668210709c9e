// The messages another start of the browser hands over, as the running
// instance reads them off its connection: length-prefixed messages arriving
// in pieces of any size. The first byte chooses the size of the pieces.
#include "app/singleapplication_p.h"
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    KvFuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int piece = data[0] + 1;
    const QByteArray input = KvFuzz::bytes(data + 1, size - 1);
    QByteArray pending;
    QByteArray framed;
    QList<QByteArray> messages;
    int offset = 0;
    bool readable = true;
    while (readable && offset < input.size()) {
        pending += input.mid(offset, piece);
        offset += piece;
        messages.clear();
        readable = SingleApplicationPrivate::takeMessages(pending, messages);
        for (const QByteArray &message : qAsConst(messages))
            framed += SingleApplicationPrivate::messageFrame(message);
    }
    // What was taken, framed again, and what is left are the input read so far.
    if (readable && framed + pending != input)
        abort();
    return 0;
}
