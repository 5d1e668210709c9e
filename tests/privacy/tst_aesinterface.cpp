/*
 * Checks the record cipher by encrypting and decrypting byte arrays and by looking at the records
 * themselves. A result is judged in two ways: isOk() reports success, and a null QByteArray marks
 * a record that could not be read, while a stored empty value comes back empty but not null. Known
 * records and the openssl command tie the format to something outside the class. ModalDriver
 * stands by where decrypt could bring up a message box, which would otherwise hold up the run.
 */
#include "modaldriver.h"
#include "testprofile.h"

#include "privacy/aesinterface.h"
#include "privacy/passwordmanager.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

using Kv::AesInterface;

namespace {

// A known record: the passphrase of the master password "secret" and the
// value "alice" under the IV 00 01 .. 0f.
const QByteArray s_secretHash = "EgNMihsp9d3pLADt7H7zBlZIbH1=";
const QByteArray s_aliceRecord = "1$AAECAwQFBgcICQoLDA0ODw==$uMwmGussoxUKSHEpUuzMcw==";
// Even an empty value is padded to a full block, so this record still carries 16 bytes of
// ciphertext.
const QByteArray s_emptyRecord = "1$AAECAwQFBgcICQoLDA0ODw==$RBA0jiqqZt0u4bqGVPnagg==";

// The AES key of a passphrase: SHA-256 five times over.
QByteArray keyOf(const QByteArray &passphrase)
{
    // The first round hashes the passphrase text, the next four hash the raw 32-byte digest of the
    // round before. The result is 32 bytes long, the key size of AES-256.
    QByteArray key = passphrase;
    for (int i = 0; i < 5; ++i)
        key = QCryptographicHash::hash(key, QCryptographicHash::Sha256);
    return key;
}

// Runs the openssl command; an empty result when it fails.
QByteArray openssl(const QStringList &arguments, const QByteArray &input, bool *ok)
{
    QProcess process;
    process.start(QStringLiteral("openssl"), arguments);
    process.write(input);
    // The tool reads its input up to the end of the stream; with the channel left open it would
    // wait for more until the 20 seconds are over.
    process.closeWriteChannel();
    *ok = process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
    return process.readAllStandardOutput();
}

} // namespace

// The record cipher of the encrypted login store: the record layout, the
// agreement with other tools that follow it, and every way a record can be
// unreadable.
class AesInterfaceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void freshIvEachTime();
    void knownRecords();
    void readsAndWritesWithTheOpensslCommand();
    void unreadableRecords_data();
    void unreadableRecords();
    void wrongPassphrase();
    void newerVersionAsksToUpdate();
    void randomData();
};

void AesInterfaceTest::roundTrip_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("short") << QByteArray("alice");
    QTest::newRow("one block") << QByteArray(16, 'x');
    QTest::newRow("long") << QByteArray(100, 'y');
    // The length is given because a plain C string would end at the nul after the w. The 11 bytes
    // are ten from the text and the literal's own closing nul.
    QTest::newRow("utf-8 with dollar and nul") << QByteArray("p\xc3\xa4ss$w\0rd", 11);
}

void AesInterfaceTest::roundTrip()
{
    QFETCH(QByteArray, value);
    const QByteArray passphrase = Kv::PasswordManager::passwordToHash(QStringLiteral("master"));

    AesInterface aes;
    const QByteArray record = aes.encrypt(value, passphrase);
    QVERIFY(aes.isOk());

    // "1" $ Base64 of 16 IV bytes $ Base64 of the padded ciphertext.
    const QList<QByteArray> parts = record.split('$');
    QCOMPARE(parts.size(), 3);
    QCOMPARE(parts.at(0), QByteArray("1"));
    QCOMPARE(parts.at(1).size(), 24);
    QCOMPARE(QByteArray::fromBase64(parts.at(1)).size(), 16);
    // Padding adds 1 to 16 bytes: 5 bytes become 16, a full block of 16 becomes 32, and 100 become
    // 112.
    QCOMPARE(QByteArray::fromBase64(parts.at(2)).size(), 16 * (value.size() / 16 + 1));

    AesInterface reader;
    const QByteArray back = reader.decrypt(record, passphrase);
    QVERIFY(reader.isOk());
    QCOMPARE(back, value);
    // QCOMPARE takes a null and an empty array as equal, so the empty row needs this check to tell
    // it from a failed read.
    QVERIFY(!back.isNull());
}

void AesInterfaceTest::freshIvEachTime()
{
    AesInterface aes;
    const QByteArray first = aes.encrypt("same", "pass");
    const QByteArray second = aes.encrypt("same", "pass");
    // Under one IV, equal values would give equal ciphertext and so show which records hold the
    // same text.
    QVERIFY(first.split('$').at(1) != second.split('$').at(1));
    QVERIFY(first.split('$').at(2) != second.split('$').at(2));
    QCOMPARE(aes.decrypt(first, "pass"), QByteArray("same"));
    QCOMPARE(aes.decrypt(second, "pass"), QByteArray("same"));
}

void AesInterfaceTest::knownRecords()
{
    // Fixed results catch a change that alters writing and reading alike, which a round trip would
    // not notice.
    QCOMPARE(Kv::PasswordManager::passwordToHash(QStringLiteral("secret")), s_secretHash);

    AesInterface aes;
    QCOMPARE(aes.decrypt(s_aliceRecord, s_secretHash), QByteArray("alice"));
    QVERIFY(aes.isOk());

    const QByteArray empty = aes.decrypt(s_emptyRecord, s_secretHash);
    QVERIFY(aes.isOk());
    QVERIFY(empty.isEmpty());
    QVERIFY(!empty.isNull());

    // No record at all reads as nothing, successfully.
    QVERIFY(aes.decrypt(QByteArray(), s_secretHash).isNull());
    QVERIFY(aes.isOk());
}

void AesInterfaceTest::readsAndWritesWithTheOpensslCommand()
{
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
        QSKIP("the openssl command is not installed");

    const QByteArray passphrase = Kv::PasswordManager::passwordToHash(QStringLiteral("tool"));
    // The tool gets the finished key with -K, so it derives nothing itself and puts no salt header
    // before its output.
    const QString key = QString::fromLatin1(keyOf(passphrase).toHex());

    // Ours, read by the tool.
    AesInterface aes;
    // These 28 bytes pad to 32, so the chaining from one block to the next is covered too.
    const QByteArray value = "user name \xe2\x82\xac with 20+ bytes";
    const QList<QByteArray> parts = aes.encrypt(value, passphrase).split('$');
    bool ok = false;
    const QByteArray plain
        = openssl({ QStringLiteral("enc"), QStringLiteral("-d"), QStringLiteral("-aes-256-cbc"),
                      QStringLiteral("-K"), key, QStringLiteral("-iv"),
                      QString::fromLatin1(QByteArray::fromBase64(parts.at(1)).toHex()) },
            QByteArray::fromBase64(parts.at(2)), &ok);
    QVERIFY(ok);
    QCOMPARE(plain, value);

    // The tool's, read by us.
    const QByteArray iv = AesInterface::createRandomData(16);
    const QByteArray cipher
        = openssl({ QStringLiteral("enc"), QStringLiteral("-aes-256-cbc"), QStringLiteral("-K"),
                      key, QStringLiteral("-iv"), QString::fromLatin1(iv.toHex()) },
            value, &ok);
    QVERIFY(ok);
    const QByteArray record = "1$" + iv.toBase64() + '$' + cipher.toBase64();
    QCOMPARE(aes.decrypt(record, passphrase), value);
    QVERIFY(aes.isOk());
}

void AesInterfaceTest::unreadableRecords_data()
{
    QTest::addColumn<QByteArray>("record");
    // Empty where no warning is awaited: those rows have the right layout, and only the decryption
    // fails.
    QTest::addColumn<QByteArray>("warning");

    const QByteArray iv = "AAECAwQFBgcICQoLDA0ODw==";
    const QByteArray cipher = "uMwmGussoxUKSHEpUuzMcw==";
    const QByteArray corrupt = "Decrypt error: It seems datas are corupted";
    QTest::newRow("nothing after the separators") << QByteArray("1$$") << corrupt;
    QTest::newRow("two parts") << QByteArray("1$" + iv) << corrupt;
    QTest::newRow("four parts") << QByteArray("1$" + iv + "$" + cipher + "$x") << corrupt;
    QTest::newRow("version 0") << QByteArray("0$" + iv + "$" + cipher)
                               << QByteArray("There is a version error for decoder");
    QTest::newRow("version not a number") << QByteArray("v1$" + iv + "$" + cipher)
                                          << QByteArray("There is a version error for decoder");
    QTest::newRow("short iv") << QByteArray("1$AAECAwQFBgcICQoL$" + cipher) << corrupt;
    // This IV also has 24 Base64 characters but decodes to 17 bytes, so the length of the text
    // alone does not tell.
    QTest::newRow("long iv") << QByteArray("1$AAECAwQFBgcICQoLDA0ODxA=$" + cipher) << corrupt;
    QTest::newRow("iv not base64") << QByteArray("1$AAECAwQF*gcICQoLDA0ODw==$" + cipher) << corrupt;
    QTest::newRow("ciphertext cut short")
        << QByteArray("1$" + iv + "$uMwmGussoxUKSHEp") << QByteArray();
    // One bit of the only block differs, which garbles the whole plaintext and with it the
    // padding.
    QTest::newRow("ciphertext changed")
        << QByteArray("1$" + iv + "$vMwmGussoxUKSHEpUuzMcw==") << QByteArray();
}

void AesInterfaceTest::unreadableRecords()
{
    QFETCH(QByteArray, record);
    QFETCH(QByteArray, warning);

    // Announced before the call; the test fails if the warning does not come.
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, warning.constData());
    // No step is expected, so a box would be logged as unexpected and fail the check of the log.
    ModalDriver user;
    AesInterface aes;
    QVERIFY(aes.decrypt(record, s_secretHash).isNull());
    QVERIFY(!aes.isOk());
    QVERIFY(user.log.isEmpty());
}

void AesInterfaceTest::wrongPassphrase()
{
    AesInterface aes;
    QVERIFY(aes.decrypt(s_aliceRecord, Kv::PasswordManager::passwordToHash("Secret")).isNull());
    QVERIFY(!aes.isOk());
}

void AesInterfaceTest::newerVersionAsksToUpdate()
{
    ModalDriver user;
    // Queued before decrypt, because the box is answered while that call is still running.
    user.expect("QMessageBox", ModalDriver::press(QMessageBox::Ok));
    AesInterface aes;
    // Apart from the version this is the known record of "alice", so the version alone makes it
    // unreadable.
    QVERIFY(
        aes.decrypt("2$AAECAwQFBgcICQoLDA0ODw==$uMwmGussoxUKSHEpUuzMcw==", s_secretHash).isNull());
    QVERIFY(!aes.isOk());
    QCOMPARE(user.log,
        QStringList { "box:Warning!:Datas have been encrypted with a newer version of Kelvra. "
                      "Please install the latest version!" });
}

void AesInterfaceTest::randomData()
{
    const QByteArray first = AesInterface::createRandomData(16);
    const QByteArray second = AesInterface::createRandomData(16);
    QCOMPARE(first.size(), 16);
    QVERIFY(first != second);
    QVERIFY(AesInterface::createRandomData(0).isEmpty());
}

KV_TEST_MAIN(AesInterfaceTest)
#include "tst_aesinterface.moc"
