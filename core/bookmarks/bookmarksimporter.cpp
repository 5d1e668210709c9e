#include "bookmarks/bookmarksimporter.h"

namespace Kv {

BookmarksImporter::BookmarksImporter(QObject *parent)
    : QObject(parent)
{
}

} // namespace Kv
