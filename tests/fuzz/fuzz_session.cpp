// The session file as the browser reads it at start, for "Restore Session"
// and for session backups and window templates: the file header, then the
// window, tab-space and tab records.
#include "app/restoredata.h"
#include "app/restoremanager.h"
#include "fuzzgui.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    KvFuzz::setUpGui(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = KvFuzz::inputFile(data, size, QStringLiteral("session.dat"));
    Kv::RestoreData restored;
    Kv::RestoreManager::createFromFile(path, restored);
    restored.isValid();
    return 0;
}
