// The theme package unpacker: a package file from outside, unpacked into a
// folder that is emptied after each run.
#include "fuzzsupport.h"
#include "themepackage.h"

#include <QDir>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    KvFuzz::setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString package = KvFuzz::inputFile(data, size, QStringLiteral("theme.kvt"));
    const QString destination = KvFuzz::scratchFolder() + QStringLiteral("/unpacked");
    ThemePackage().decompile(package, destination);
    QDir(destination).removeRecursively();
    return 0;
}
