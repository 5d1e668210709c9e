// A window-template file of the profile's "maquette-grid" folder: the same
// record family as the session file.
#include "app/restoredata.h"
#include "fuzzgui.h"
#include "window/maquettegriditem.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    KvFuzz::setUpGui(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Kv::RestoreData record;
    if (Kv::MaquetteGridItem::readRecord(
            QByteArray(reinterpret_cast<const char *>(data), int(size)), record)) {
        Kv::MaquetteGridItem::writeRecord(record);
    }
    return 0;
}
