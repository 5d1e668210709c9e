// The download list's rows as they are read back from settings.ini. Where
// the start-up check of the file's bytes is built in, the rows are read from
// the lines it keeps, as in the browser.
#include "fuzzsupport.h"
#include "web/storeddownload.h"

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
    QSettings settings(path, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("Download-Settings"));
    Kv::StoredDownload::read(settings);
    return 0;
}
