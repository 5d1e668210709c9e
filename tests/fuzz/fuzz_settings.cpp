// settings.ini as the browser meets it at start: the input goes through the
// start-up check of the file's bytes (Kv::SettingsFileCheck) first and only
// the lines it keeps reach the settings object, as in the browser: whatever
// the check lets through must read without harm. The launcher reads the
// file as it is, before the browser writes the kept lines back: it must go
// by the values the browser then reads.
#include "settingsinput.h"

#include <QDataStream>
#include <QFile>
#include <QSettings>
#include <QVariantHash>

namespace {

// The launcher's values against those of the kept lines written back, each
// file under a name of its own: a file of a name seen before may be served
// from the settings' cache of parsed files when its size and time match.
void compareWithLauncher(const uint8_t *data, size_t size)
{
    static int run = 0;
    ++run;
    const QByteArray kept = Kv::SettingsFileCheck::check(KvFuzz::bytes(data, size)).readableLines;
    const QString keptPath = KvFuzz::inputFile(reinterpret_cast<const uint8_t *>(kept.constData()),
        size_t(kept.size()), QStringLiteral("kept-%1.ini").arg(run));
    const QString originalPath
        = KvFuzz::inputFile(data, size, QStringLiteral("original-%1.ini").arg(run));
    {
        const QSettings browser(keptPath, QSettings::IniFormat);
        const QStringList keys = browser.allKeys();
        const QVariantHash launcher = Kv::SettingsFileCheck::readableValues(originalPath, keys);
        for (const QString &key : keys) {
            if (KvFuzz::storedForm(launcher.value(key)) != KvFuzz::storedForm(browser.value(key))) {
                fprintf(stderr, "The launcher reads the key \"%s\" otherwise\n", qPrintable(key));
                abort();
            }
        }
    }
    QFile::remove(keptPath);
    QFile::remove(originalPath);
}

} // namespace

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
    compareWithLauncher(data, size);
    return 0;
}
