// settings.ini as the browser meets it at start. Where the start-up check of
// the file's bytes (Kv::SettingsFileCheck) is built in, the input goes
// through it first and only the lines it keeps reach the settings object,
// as in the browser: whatever the check lets through must read without
// harm. Without it, the older check is driven as it stood inside the
// application's start (the file opened as INI, its keys listed, its status
// read).
#include "fuzzsupport.h"

#if __has_include("app/settingsfilecheck.h")
#include "app/settingsfilecheck.h"
#define KELVRA_FUZZ_SETTINGS_CHECK 1
#endif

#include <QSettings>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    KvFuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
#ifdef KELVRA_FUZZ_SETTINGS_CHECK
    const Kv::SettingsFileCheck check = Kv::SettingsFileCheck::check(KvFuzz::bytes(data, size));
    const QByteArray &kept = check.readableLines;
    const QString path = KvFuzz::inputFile(
        reinterpret_cast<const uint8_t *>(kept.constData()), size_t(kept.size()),
        QStringLiteral("settings.ini"));
#else
    const QString path = KvFuzz::inputFile(data, size, QStringLiteral("settings.ini"));
#endif
    QSettings probe(path, QSettings::IniFormat);
    const QStringList keys = probe.allKeys();
    if (probe.status() == QSettings::FormatError)
        return 0;
    for (const QString &key : keys)
        probe.value(key).toString();
    return 0;
}
