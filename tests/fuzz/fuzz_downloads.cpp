// The download list's rows as they are read back from settings.ini: from
// the lines the start-up check of the file's bytes keeps, as in the browser.
#include "settingsinput.h"
#include "web/storeddownload.h"

#include <QSettings>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    KvFuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = KvFuzz::checkedSettingsFile(data, size);
    QSettings settings(path, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("Download-Settings"));
    Kv::StoredDownload::read(settings);
    return 0;
}
