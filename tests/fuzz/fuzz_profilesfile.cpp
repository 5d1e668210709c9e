// profiles.ini as a start reads it, in the launcher and in the profile
// manager alike: whatever the bytes, the reader gives one plain folder name
// inside the profiles folder that the file system keeps as it is, and
// "default" whenever the file names none.
#include "app/profilesfile.h"
#include "fuzzsupport.h"

#include <climits>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    KvFuzz::setUp();
    // The copy of the readable lines is made in the temporary folder.
    qputenv("TMPDIR", QFile::encodeName(KvFuzz::scratchFolder()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Kv::ProfilesFile file = Kv::ProfilesFile::fromBytes(KvFuzz::bytes(data, size));
    const QString name = file.startProfile();
    if (!Kv::ProfilesFile::isPlainName(name)) {
        fprintf(stderr, "The start profile \"%s\" is not one folder name\n", qPrintable(name));
        abort();
    }
    // The folder made is the one named: the file system's encoding keeps
    // the name as it is, whole (a NUL would end it) and within the length
    // of a folder name.
    const QByteArray encoded = QFile::encodeName(name);
    if (QFile::decodeName(encoded) != name || encoded.contains('\0') || encoded.size() > NAME_MAX) {
        fprintf(stderr, "The start profile \"%s\" does not survive the file system's encoding\n",
            qPrintable(Kv::ProfilesFile::shownName(name)));
        abort();
    }
    if (!file.namesStartProfile() && (name != QLatin1String("default") || file.isSound())) {
        fprintf(stderr, "A file that names no start profile gave \"%s\" without a word\n",
            qPrintable(name));
        abort();
    }
    return 0;
}
