#pragma once

#include "kelvracore_export.h"

#include <QFlags>
#include <QString>

namespace Kv {

// The name a downloaded file is saved under, made from a name that comes from
// outside (a server's, or one typed into the Save dialog). Whatever the name
// holds, the result is one plain name that the file system takes, that reads
// as what it is in the downloads list, the dialog and a file manager, and
// that never points out of its folder. No widget and no file is touched here.
namespace DownloadFileName {

// What had to change, so that a message can say why.
enum Change {
    // Folder parts ("../", "/abs/", "a\b") were dropped.
    FolderPart = 0x1,
    // Control characters, line and paragraph separators and broken UTF-16
    // became "_".
    ControlCharacter = 0x2,
    // Invisible format characters (direction marks, overrides, isolates,
    // joiners, the byte order mark, the soft hyphen, tags) became "_": they
    // can make a name read as another, its real ending hidden.
    FormatCharacter = 0x4,
    // Blanks at either end and dots at the end were dropped; a name left
    // empty became "download".
    DotsAndBlanks = 0x8,
    // The name was longer than the bytes allowed and was shortened, its
    // extension kept.
    TooLong = 0x10,
};
Q_DECLARE_FLAGS(Changes, Change)

struct Result
{
    QString name;
    Changes changes;
};

// The harmless form of `name`, at most `maxBytes` bytes in UTF-8. A name
// that is already harmless comes back unchanged with no changes.
KELVRA_CORE_EXPORT Result harmless(const QString &name, int maxBytes);

// A harmless name with "(number)" before its extension, its stem shortened
// so that the whole still fits in `maxBytes`: the next choice when a file of
// that name is there already.
KELVRA_CORE_EXPORT QString numbered(const QString &name, int number, int maxBytes);

} // namespace DownloadFileName

} // namespace Kv

Q_DECLARE_OPERATORS_FOR_FLAGS(Kv::DownloadFileName::Changes)
