#pragma once

#include "kelvracore_export.h"

#include <QByteArray>
#include <QObject>

typedef struct evp_cipher_ctx_st EVP_CIPHER_CTX;

namespace Kv {

// Turns one value into a self-contained text record encrypted under a
// passphrase, and back:
//
//     "1" "$" Base64(16-byte random IV) "$" Base64(AES-256-CBC ciphertext)
//
// The key is derived from the passphrase alone (five rounds of SHA-256 with
// no salt), so a record made by any tool that follows this layout reads back
// here. Make one object per operation and read isOk() right after each call.
class KELVRA_CORE_EXPORT AesInterface : public QObject
{
    Q_OBJECT

public:
    static const int VERSION;

    enum Mode { EncryptMode = 4, DecryptMode = 8 };

    explicit AesInterface(QObject *parent = nullptr);
    ~AesInterface() override;

    // The outcome of the last encrypt() or decrypt().
    bool isOk() const { return m_ok; }

    // Prepares the context of one mode: EncryptMode draws a new random IV,
    // DecryptMode takes the given one, which must be 16 bytes.
    bool init(int evpMode, const QByteArray &password, const QByteArray &iVector = QByteArray());

    // The record of plainData; on failure the input itself with isOk() false.
    QByteArray encrypt(const QByteArray &plainData, const QByteArray &password);
    // The value of a record; null with isOk() false when it cannot be read.
    // An empty record gives a null value with isOk() true.
    QByteArray decrypt(const QByteArray &cipherData, const QByteArray &password);

    // Random bytes from the system's cryptographic source; null when it fails.
    static QByteArray createRandomData(int length);

private:
    EVP_CIPHER_CTX *m_encodeCTX = nullptr;
    EVP_CIPHER_CTX *m_decodeCTX = nullptr;
    bool m_ok = false;
    QByteArray m_iVector;
};

} // namespace Kv
