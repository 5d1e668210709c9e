// The bookmark importers: files other browsers wrote (the Chrome JSON file,
// Netscape bookmark HTML) and the older version's XBEL file. The first byte
// chooses the importer.
#include "bookmarks/bookmarkitem.h"
#include "bookmarks/chromeimporter.h"
#include "bookmarks/htmlimporter.h"
#include "bookmarks/oldkelvraimporter.h"
#include "fuzzgui.h"


#include <memory>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    KvFuzz::setUpGui(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data) + 1, int(size) - 1);
    QString error;
    std::unique_ptr<Kv::BookmarkItem> folder;
    switch (data[0] % 3) {
    case 0:
        folder.reset(Kv::ChromeImporter::parse(bytes, &error));
        break;
    case 1:
        folder.reset(Kv::HtmlImporter::parse(bytes, &error));
        break;
    default:
        folder.reset(Kv::OldKelvraImporter::parse(bytes, &error));
        break;
    }
    // A result or an error, never both and never neither.
    if (bool(folder) == !error.isEmpty())
        abort();
    return 0;
}
