#pragma once

// Shared by the fuzz targets: a scratch folder for readers that take a file,
// and a quiet message handler, since the readers warn about every damaged
// input and the fuzzer would spend its time printing.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>

namespace KvFuzz {

inline void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // A fatal message still ends the run, so that the fuzzer records it.
    if (type == QtFatalMsg) {
        fprintf(stderr, "%s\n", qPrintable(message));
        abort();
    }
}

// Call from LLVMFuzzerInitialize: KELVRA_FUZZ_VERBOSE=1 keeps the messages.
inline void setUp()
{
    if (qEnvironmentVariableIsEmpty("KELVRA_FUZZ_VERBOSE"))
        qInstallMessageHandler(quietMessages);
}

// A folder that lives as long as the process, in memory where there is one.
inline QString scratchFolder()
{
    static QTemporaryDir folder(
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/kelvra-fuzz-XXXXXX")
                                                  : QDir::tempPath() + QStringLiteral("/kelvra-fuzz-XXXXXX"));
    return folder.path();
}

// Writes the input to a file of the scratch folder and returns its path.
inline QString inputFile(const uint8_t *data, size_t size, const QString &name)
{
    const QString path = scratchFolder() + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        abort();
    if (file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        abort();
    return path;
}

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
}

} // namespace KvFuzz
