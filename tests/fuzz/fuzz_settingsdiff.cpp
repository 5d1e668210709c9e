// settings.ini read by the settings object before and after the start-up
// check: every key that the kept lines give must have the value the original
// file gave it, so that leaving a damaged line out never changes or adds a
// setting. The values the check leaves out for their stored form are blanked
// in the original first: building them is what the check is there to avoid.
// The same holds for the mended lines the browser writes back, but for the
// one key they add while the proxy's settings are in doubt: its value lists
// the proxy's lines that did not read.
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
    const QByteArray mended = check.mendedLines();
    const QString mendedPath
        = KvFuzz::inputFile(reinterpret_cast<const uint8_t *>(mended.constData()),
            size_t(mended.size()), QStringLiteral("mended-%1.ini").arg(run));
    {
        QSettings before(originalPath, QSettings::IniFormat);
        // Reading all keys first reads every section, in the order of their
        // names, whatever key is asked for later.
        before.allKeys();
        for (const QString &path : { keptPath, mendedPath }) {
            QSettings after(path, QSettings::IniFormat);
            const QStringList keys = after.allKeys();
            for (const QString &key : keys) {
                if (!after.contains(key))
                    continue;
                if (key == Kv::SettingsFileCheck::proxyUnreadLinesKey() && path == mendedPath) {
                    const QStringList unread = after.value(key).toStringList();
                    for (const QString &line : qAsConst(check.unreadProxyLines)) {
                        if (!unread.contains(line)) {
                            fprintf(stderr, "The mended lines lose the unread line \"%s\"\n",
                                qPrintable(line));
                            abort();
                        }
                    }
                    continue;
                }
                if (!before.contains(key) || storedForm(before.value(key)) != storedForm(after.value(key))) {
                    fprintf(stderr,
                        "The %s lines give the key \"%s\" a value the original did not give it\n",
                        path == keptPath ? "kept" : "mended", qPrintable(key));
                    abort();
                }
            }
            if (path == mendedPath && check.isProxyInDoubt()
                && !after.contains(Kv::SettingsFileCheck::proxyUnreadLinesKey())) {
                fprintf(stderr, "The mended lines do not keep the proxy refused\n");
                abort();
            }
        }
    }
    QFile::remove(mendedPath);
    QFile::remove(originalPath);
    QFile::remove(keptPath);
    return 0;
}
