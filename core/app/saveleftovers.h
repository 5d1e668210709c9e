#pragma once

#include "kelvracore_export.h"

#include <QString>
#include <QStringList>

namespace Kv {

// Removes what saves cut short left behind. A file is saved to a temporary
// file next to it, named after it with a dot and six random letters, that
// replaces it once complete; a process killed in between leaves that file
// for good. Only such names next to files this program saves are touched,
// and only regular files.
class KELVRA_CORE_EXPORT SaveLeftovers
{
public:
    // Removes the leftovers in a folder (not below it) of the files matching
    // the wildcard patterns; returns how many went.
    static int remove(const QString &folder, const QStringList &filePatterns);

    // The profile's own: its files, the filter lists and the window
    // templates. Call while this process alone uses the profile.
    static int removeFromProfile(const QString &profileDir);

    // Whether a file name is one a save of a file matching the pattern
    // leaves while it runs.
    static bool isLeftoverName(const QString &fileName, const QString &filePattern);
};

} // namespace Kv
