// One record of the session file read on its own, so that the fuzzer reaches
// each record's fields without first building the records around it. The
// first byte chooses the record: 0 a window, 1 a tab space, 2 a tab.
#include "fuzzgui.h"
#include "web/webtab.h"
#include "window/browserwindow.h"
#include "window/tabsspacesplitter.h"

#include <QBuffer>
#include <QDataStream>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    KvFuzz::setUpGui(argc, argv);
    return 0;
}

template<typename Record>
static void readRecord(QDataStream &stream)
{
    Record record;
    stream >> record;
    record.isValid();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    QByteArray bytes = KvFuzz::bytes(data + 1, size - 1);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream stream(&buffer);
    stream.setVersion(QDataStream::Qt_5_12);
    switch (data[0] % 3) {
    case 0:
        readRecord<Kv::BrowserWindow::SavedWindow>(stream);
        break;
    case 1:
        readRecord<Kv::TabsSpaceSplitter::SavedTabsSpace>(stream);
        break;
    default: {
        Kv::WebTab::SavedTab tab;
        stream >> tab;
        tab.isValide();
        break;
    }
    }
    return 0;
}
