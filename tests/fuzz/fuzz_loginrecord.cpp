// The encrypted login record ("1$IV$ciphertext", Base64 parts) as the
// encrypted password store reads its rows: decrypted under a fixed
// passphrase, which the seeds were written with, and under a wrong one.
#include "fuzzsupport.h"
#include "privacy/aesinterface.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    KvFuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray record = KvFuzz::bytes(data, size);
    for (const QByteArray &passphrase : { QByteArrayLiteral("fuzz passphrase"), QByteArray("x") }) {
        Kv::AesInterface aes;
        const QByteArray value = aes.decrypt(record, passphrase);
        if (!aes.isOk() && !value.isNull())
            abort(); // a failed read must not hand back a value
    }
    return 0;
}
