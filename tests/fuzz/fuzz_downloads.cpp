// The download list's rows as they are read back from settings.ini: from
// the lines the start-up check of the file's bytes keeps, as in the browser.
#include "fuzzsupport.h"
#include "web/storeddownload.h"

#include "app/settingsfilecheck.h"

#include <QSettings>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    KvFuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Kv::SettingsFileCheck check = Kv::SettingsFileCheck::check(KvFuzz::bytes(data, size));
    const QByteArray &kept = check.readableLines;
    const QString path = KvFuzz::inputFile(
        reinterpret_cast<const uint8_t *>(kept.constData()), size_t(kept.size()),
        QStringLiteral("settings.ini"));
    QSettings settings(path, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("Download-Settings"));
    Kv::StoredDownload::read(settings);
    return 0;
}
