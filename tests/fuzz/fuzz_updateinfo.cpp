// The update-information file, fetched from the update server.
#include "fuzzsupport.h"
#include "utils/updater.h"

// Parses the input as an update file twice, against a plain running version and against one with a
// suffix, then compares the newest version found and turns it into text, dropping the results.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    KvFuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray file = KvFuzz::bytes(data, size);
    for (const QString &running : { QStringLiteral("1.17.14"), QStringLiteral("2.0.0-closed-beta") }) {
        const Kv::Updater::UpdateInfo info = Kv::Updater::readUpdateInfo(file, running);
        Kv::Updater::isNewerRelease(info.newestVersion, running);
        Kv::Updater::Version(info.newestVersion).versionString();
    }
    return 0;
}
