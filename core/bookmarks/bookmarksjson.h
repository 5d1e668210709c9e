#pragma once

#include "kelvracore_export.h"

#include <QByteArray>
#include <QString>

namespace Kv {

class BookmarkItem;

// The bookmark file format (bookmarks.json) on its own, with no store and no
// widgets, so that it can be read from any bytes, tested and fuzzed.
//
// The top level is {"roots": {"bookmarks_bar": …, "bookmarks_menu": …,
// "other": …}, "version": 1}; each root entry holds the children of one of
// the three fixed folders.
namespace BookmarksJson {

// Reads the three root entries of data into the given folders (appending to
// their children and setting their expanded flags). False, with the folders
// untouched and a reason in error, when data is not a JSON document whose
// top level is an object holding the three root entries, each an object with
// an array of children. Entries of unknown kinds are skipped with everything
// below them.
KELVRA_CORE_EXPORT bool read(const QByteArray &data, BookmarkItem *toolbar, BookmarkItem *menu,
                             BookmarkItem *unsorted, QString *error = nullptr);

// Folders nest at most this deep below a fixed folder in the file, well
// inside what the JSON reader accepts (about 510 levels).
constexpr int MaxDepth = 256;

// Beyond this many levels of folders below a fixed folder, the file is
// written without indentation.
constexpr int IndentedDepth = 16;

// The file's bytes for the three folders. Nodes below MaxDepth levels are
// written at that level, after the folder that holds them; flattened tells
// whether that happened.
KELVRA_CORE_EXPORT QByteArray write(const BookmarkItem *toolbar, const BookmarkItem *menu,
                                    const BookmarkItem *unsorted, bool *flattened = nullptr);

} // namespace BookmarksJson
} // namespace Kv
