// settings.ini as a start of the browser meets it. The launcher reads it in
// memory before the engine starts (Kv::SettingsFileCheck::readableValues);
// the browser opens it through the start-up check of its bytes, which mends
// a file that does not read whole, and reads it through its own settings
// object (Kv::Settings): whatever the check lets through must read without
// harm, and both must go by the same value for every key, in whatever order
// the browser's parts ask for them. For the stored proxy, both reach the same
// answer, which is either the proxy that the Proxy page shows (read from its
// widgets) or "refused", on this start and on the later ones (see
// storedproxyrule.h); so too when the mended lines cannot be written back,
// and in what a profile's reset keeps of the file.
#include "fuzzgui.h"
#include "proxypageview.h"
#include "storedproxyrule.h"

#include <QApplication>
#include <QSettings>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The Proxy page is built on each file, as the preferences build it,
    // and what it shows is read from its widgets.
    KvFuzz::setUpGui<QApplication>(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Each file under a name of its own: a file of a name seen before may be
    // served from the settings' cache of parsed files when its size and time
    // match.
    static int run = 0;
    for (const bool writeBackFails : { false, true }) {
        const QString path
            = KvFuzz::inputFile(data, size, QStringLiteral("settings-%1.ini").arg(++run));
        const QString why = StoredProxyRule::broken(path, writeBackFails, proxyPageWidgets);
        if (!why.isEmpty()) {
            fprintf(stderr, "%s%s\n", writeBackFails ? "With the write-back failing: " : "",
                qPrintable(why));
            abort();
        }
        // The file as the starts left it: the keys the browser's settings
        // object finds in it are those the launcher reads.
        const QStringList launcherKeys = Kv::SettingsFileCheck::checkFile(path).keys();
        const QStringList browserKeys = QSettings(path, QSettings::IniFormat).allKeys();
        if (QSet<QString>(launcherKeys.cbegin(), launcherKeys.cend())
            != QSet<QString>(browserKeys.cbegin(), browserKeys.cend())) {
            fprintf(stderr, "The launcher finds the keys \"%s\", the browser \"%s\"\n",
                qPrintable(launcherKeys.join(QLatin1String("\", \""))),
                qPrintable(browserKeys.join(QLatin1String("\", \""))));
            abort();
        }
        QFile::remove(path);
        QFile::remove(path + QStringLiteral(".damaged"));
    }
    // What a profile's reset keeps of the file goes by the proxy the file
    // went by, to the lines the person is shown, and reads whole.
    const Kv::SettingsFileCheck file
        = Kv::SettingsFileCheck::check(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    const Kv::SettingsFileCheck kept = Kv::SettingsFileCheck::check(file.proxySection());
    const Kv::StoredProxy before
        = Kv::StoredProxy::fromValues(file.values(Kv::StoredProxy::keys()));
    const Kv::StoredProxy after = Kv::StoredProxy::fromValues(kept.values(Kv::StoredProxy::keys()));
    if (!kept.isReadable() || StoredProxyRule::answer(before) != StoredProxyRule::answer(after)
        || StoredProxyRule::shown(StoredProxyRule::pageViewOf(before))
            != StoredProxyRule::shown(StoredProxyRule::pageViewOf(after))
        || before.shownUnreadLines() != after.shownUnreadLines()) {
        fprintf(stderr, "A reset keeps %s (%s), not %s (%s)%s\n",
            qPrintable(StoredProxyRule::answer(after)),
            qPrintable(after.shownUnreadLines().join(QLatin1String(" | "))),
            qPrintable(StoredProxyRule::answer(before)),
            qPrintable(before.shownUnreadLines().join(QLatin1String(" | "))),
            kept.isReadable() ? "" : ", and what it keeps does not read");
        abort();
    }
    return 0;
}
