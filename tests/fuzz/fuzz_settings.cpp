// settings.ini as the browser meets it at start: the start-up check of the
// file (Application::openSettings: the file is opened as INI, its keys are
// listed and its status read; a format error sends it aside), then the reads
// the settings wrapper makes. The check is a few lines inside the
// application's start and is driven here as it stands there.
#include "fuzzsupport.h"

#include <QSettings>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    KvFuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = KvFuzz::inputFile(data, size, QStringLiteral("settings.ini"));
    QSettings probe(path, QSettings::IniFormat);
    const QStringList keys = probe.allKeys();
    if (probe.status() == QSettings::FormatError)
        return 0;
    for (const QString &key : keys)
        probe.value(key).toString();
    return 0;
}
