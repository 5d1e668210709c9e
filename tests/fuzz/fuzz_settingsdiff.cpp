// settings.ini read by the settings object before and after the start-up
// check: every key that the kept lines give must have the value the original
// file gave it, so that leaving a damaged line out never changes or adds a
// setting. The values the check leaves out for their stored form are blanked
// in the original first: building them is what the check is there to avoid.
#include "app/settingsfilecheck.h"
#include "settingsinput.h"

#include <QDataStream>
#include <QSettings>
#include <QVariant>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    KvFuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = KvFuzz::bytes(data, size);
    const Kv::SettingsFileCheck check = Kv::SettingsFileCheck::check(bytes);

    QByteArray original(bytes.constData(), bytes.size());
    for (int i = check.damagedValues.size() - 1; i >= 0; --i) {
        const QPair<int, int> &range = check.damagedValues.at(i);
        original.replace(range.first, range.second - range.first, "x");
    }

    // A file of a name seen before may be served from the settings' cache
    // of parsed files when its size and time match: every run has its own.
    static int run = 0;
    ++run;
    const QString originalPath
        = KvFuzz::inputFile(reinterpret_cast<const uint8_t *>(original.constData()),
            size_t(original.size()), QStringLiteral("original-%1.ini").arg(run));
    const QByteArray &kept = check.readableLines;
    const QString keptPath = KvFuzz::inputFile(reinterpret_cast<const uint8_t *>(kept.constData()),
        size_t(kept.size()), QStringLiteral("kept-%1.ini").arg(run));
    {
        QSettings before(originalPath, QSettings::IniFormat);
        QSettings after(keptPath, QSettings::IniFormat);
        // Reading all keys first reads every section, in the order of their
        // names, whatever key is asked for later.
        before.allKeys();
        const QStringList keys = after.allKeys();
        for (const QString &key : keys) {
            if (!after.contains(key))
                continue;
            if (!before.contains(key) || KvFuzz::storedForm(before.value(key)) != KvFuzz::storedForm(after.value(key))) {
                fprintf(stderr,
                    "The kept lines give the key \"%s\" a value the original did not give it\n",
                    qPrintable(key));
                abort();
            }
        }
    }
    QFile::remove(originalPath);
    QFile::remove(keptPath);
    return 0;
}
