// bookmarks.json: read at the first use of the bookmarks, written by this and
// other processes of the profile, and sometimes by hand.
#include "bookmarks/bookmarkitem.h"
#include "bookmarks/bookmarksjson.h"
#include "fuzzgui.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    KvFuzz::setUpGui(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Kv::BookmarkItem root(Kv::BookmarkItem::Root);
    auto *toolbar = new Kv::BookmarkItem(Kv::BookmarkItem::Folder, &root);
    auto *menu = new Kv::BookmarkItem(Kv::BookmarkItem::Folder, &root);
    auto *unsorted = new Kv::BookmarkItem(Kv::BookmarkItem::Folder, &root);
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QString error;
    if (Kv::BookmarksJson::read(bytes, toolbar, menu, unsorted, &error)) {
        // What was read must write back out.
        Kv::BookmarksJson::write(toolbar, menu, unsorted);
    }
    return 0;
}
