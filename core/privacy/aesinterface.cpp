/*
 * Encrypts single values into text records and reads them back with OpenSSL's EVP calls. encrypt()
 * and decrypt() both go through init(), which derives the key from the passphrase and loads it
 * with an IV into the context of that direction; they then run the data through that context. The
 * IV drawn for encryption travels in m_iVector from init() to the record. m_ok is lowered at the
 * start of each operation and raised only where it succeeds, so an early return counts as failure.
 */
#include "privacy/aesinterface.h"

#include <QApplication>
#include <QList>
#include <QLoggingCategory>
#include <QMessageBox>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>

Q_LOGGING_CATEGORY(lcAes, "kelvra.passwords.cipher")

namespace Kv {

const int AesInterface::VERSION = 1;

namespace {

const int s_keyLength = 32;
const int s_ivLength = 16;
const int s_blockLength = 16;

// Failed cipher calls leave entries on the thread's OpenSSL error queue,
// which the network code on the same thread reads too.
void clearErrors()
{
    ERR_clear_error();
}

// Strict decoding: a character outside the alphabet fails instead of being skipped, and *bytes is
// then left as it was. Empty text decodes to empty bytes, so callers check the size themselves.
bool decodeBase64(const QByteArray &text, QByteArray *bytes)
{
    const QByteArray::FromBase64Result result
        = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return false;
    *bytes = result.decoded;
    return true;
}

} // namespace

AesInterface::AesInterface(QObject *parent)
    : QObject(parent)
    , m_encodeCTX(EVP_CIPHER_CTX_new())
    , m_decodeCTX(EVP_CIPHER_CTX_new())
{
    if (m_encodeCTX)
        EVP_CIPHER_CTX_reset(m_encodeCTX);
    if (m_decodeCTX)
        EVP_CIPHER_CTX_reset(m_decodeCTX);
}

AesInterface::~AesInterface()
{
    // Reset wipes the key material before the memory is handed back.
    if (m_encodeCTX) {
        EVP_CIPHER_CTX_reset(m_encodeCTX);
        EVP_CIPHER_CTX_free(m_encodeCTX);
    }
    if (m_decodeCTX) {
        EVP_CIPHER_CTX_reset(m_decodeCTX);
        EVP_CIPHER_CTX_free(m_decodeCTX);
    }
}

bool AesInterface::init(int evpMode, const QByteArray &password, const QByteArray &iVector)
{
    // An IV from an earlier call must not end up in a new record.
    m_iVector.clear();

    unsigned char key[s_keyLength];
    // Returns the key length, 32 here, or 0 on failure. The last argument is null because the IV
    // is not derived but passed separately. Cipher, digest, missing salt and count 5 all shape the
    // key: changing one makes existing records unreadable.
    const int keyLength = EVP_BytesToKey(EVP_aes_256_cbc(), EVP_sha256(), nullptr,
        reinterpret_cast<const unsigned char *>(password.constData()), password.size(), 5, key,
        nullptr);
    if (keyLength != s_keyLength) {
        qCWarning(lcAes, "Key size is %d bits - should be 256 bits", keyLength * 8);
        OPENSSL_cleanse(key, sizeof key);
        clearErrors();
        return false;
    }

    // Stays 0 for an unknown mode, a missing context, an IV of the wrong size or a failed random
    // source, so all of these end in the warning below.
    int result = 0;
    if (evpMode == DecryptMode && m_decodeCTX) {
        // A shorter IV would make the cipher read past it.
        if (iVector.size() == s_ivLength) {
            result = EVP_DecryptInit_ex(m_decodeCTX, EVP_aes_256_cbc(), nullptr, key,
                reinterpret_cast<const unsigned char *>(iVector.constData()));
        }
    } else if (evpMode == EncryptMode && m_encodeCTX) {
        const QByteArray iv = createRandomData(s_ivLength);
        if (iv.size() == s_ivLength) {
            m_iVector = iv;
            result = EVP_EncryptInit_ex(m_encodeCTX, EVP_aes_256_cbc(), nullptr, key,
                reinterpret_cast<const unsigned char *>(m_iVector.constData()));
        }
    }
    // Wiped before the result is looked at, so the key leaves the stack on success and failure
    // alike; OpenSSL keeps its own copy in the context.
    OPENSSL_cleanse(key, sizeof key);

    if (result == 1)
        return true;

    qCWarning(lcAes, "EVP is not initialized");
    clearErrors();
    return false;
}

QByteArray AesInterface::encrypt(const QByteArray &plainData, const QByteArray &password)
{
    m_ok = false;
    // OpenSSL counts in int; the margin of two blocks keeps the buffer size below from
    // overflowing.
    if (plainData.size() > INT_MAX - 2 * s_blockLength || !init(EncryptMode, password))
        return plainData;

    // CBC padding adds 1 to 16 bytes, so one extra block always suffices: 20 bytes become 32, and
    // 16 bytes also become 32.
    QByteArray cipher(plainData.size() + s_blockLength, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(cipher.data());
    int length = 0;
    int finalLength = 0;
    // The null arguments keep the cipher, key and IV that init() has set. For 20 bytes Update
    // writes 16 and Final the padded last 16, placed right behind them.
    if (EVP_EncryptInit_ex(m_encodeCTX, nullptr, nullptr, nullptr, nullptr) != 1
        || EVP_EncryptUpdate(m_encodeCTX, out, &length,
               reinterpret_cast<const unsigned char *>(plainData.constData()), plainData.size())
            != 1
        || EVP_EncryptFinal_ex(m_encodeCTX, out + length, &finalLength) != 1) {
        clearErrors();
        return plainData;
    }
    cipher.resize(length + finalLength);

    // Base64 has no '$', so the separators stay unambiguous and decrypt() can split at them.
    QByteArray record = QByteArray::number(VERSION);
    record += '$';
    record += m_iVector.toBase64();
    record += '$';
    record += cipher.toBase64();
    m_ok = true;
    return record;
}

QByteArray AesInterface::decrypt(const QByteArray &cipherData, const QByteArray &password)
{
    m_ok = false;
    if (cipherData.isEmpty()) {
        m_ok = true;
        return QByteArray();
    }

    const QList<QByteArray> parts = cipherData.split('$');
    if (parts.size() != 3) {
        qCWarning(lcAes, "Decrypt error: It seems datas are corupted");
        return QByteArray();
    }

    // Text that is no number gives 0 and is turned away below as older than VERSION.
    const int version = parts.at(0).toInt();
    if (version > VERSION) {
        // Without widgets (a tool or a test on a core application) there is
        // nobody to show the box to.
        if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
            QMessageBox::warning(nullptr, tr("Warning!"),
                tr("Datas have been encrypted with a newer version of Kelvra. Please install the "
                   "latest version!"));
        } else {
            qCWarning(lcAes, "A record was made by a newer version and cannot be read");
        }
        return QByteArray();
    }
    if (version < VERSION) {
        qCWarning(lcAes, "There is a version error for decoder");
        return QByteArray();
    }

    QByteArray iv;
    QByteArray cipher;
    if (!decodeBase64(parts.at(1), &iv) || iv.size() != s_ivLength
        || !decodeBase64(parts.at(2), &cipher)) {
        qCWarning(lcAes, "Decrypt error: It seems datas are corupted");
        return QByteArray();
    }
    // A damaged ciphertext: fails like a wrong passphrase.
    if (cipher.isEmpty() || cipher.size() % s_blockLength != 0
        || cipher.size() > INT_MAX - 2 * s_blockLength)
        return QByteArray();
    if (!init(DecryptMode, password, iv))
        return QByteArray();

    // Update may need room for a block more than its input. It holds the last block back for
    // Final, which strips the padding: of 32 bytes holding a 20-byte value, Update writes 16 and
    // Final 4.
    QByteArray plain(cipher.size() + s_blockLength, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(plain.data());
    int length = 0;
    int finalLength = 0;
    if (EVP_DecryptInit_ex(m_decodeCTX, nullptr, nullptr, nullptr, nullptr) != 1
        || EVP_DecryptUpdate(m_decodeCTX, out, &length,
               reinterpret_cast<const unsigned char *>(cipher.constData()), cipher.size())
            != 1
        || EVP_DecryptFinal_ex(m_decodeCTX, out + length, &finalLength) != 1) {
        // Update may have written decrypted bytes before Final rejects the padding, as it usually
        // does with a wrong passphrase, so the buffer is wiped before it is freed.
        OPENSSL_cleanse(out, plain.size());
        clearErrors();
        return QByteArray();
    }
    plain.resize(length + finalLength);
    m_ok = true;
    return plain;
}

QByteArray AesInterface::createRandomData(int length)
{
    if (length <= 0)
        return QByteArray();
    QByteArray data(length, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(data.data()), length) != 1) {
        qCWarning(lcAes, "The random source failed");
        clearErrors();
        return QByteArray();
    }
    return data;
}

} // namespace Kv
