// settings.ini as the browser meets it at start: the input goes through the
// start-up check of the file's bytes (Kv::SettingsFileCheck) first and only
// the lines it keeps reach the settings object, as in the browser: whatever
// the check lets through must read without harm.
#include "settingsinput.h"

#include <QSettings>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    KvFuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = KvFuzz::checkedSettingsFile(data, size);
    QSettings probe(path, QSettings::IniFormat);
    const QStringList keys = probe.allKeys();
    if (probe.status() == QSettings::FormatError)
        return 0;
    for (const QString &key : keys)
        probe.value(key).toString();
    return 0;
}
