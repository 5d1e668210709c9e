#pragma once

#include "kelvracore_export.h"

#include <QString>

namespace Kv {

// Installs a theme package (".kvthm") into the profile's themes folder by
// running the theme compiler's decompile command on it.
//
// The package is unpacked into a fresh hidden folder first; only when that
// holds a theme (main.kss and theme.info) does it take the place of an
// installed theme of the same name, so a failed or bad package never costs
// the user the theme they have.
class KELVRA_CORE_EXPORT ThemePackageInstaller
{
public:
    // The folder a package installs into: its file name up to the first dot.
    // Empty when that leaves no usable folder name (".kvthm", ".x.kvthm"),
    // which would otherwise name the themes folder itself.
    static QString themeName(const QString &packageFile);

    // Runs compiler on packageFile and installs the result as
    // <themesFolder>/<themeName>. message, when not empty, is handed to the
    // compiler to show on success. True when the theme was installed.
    static bool install(const QString &compiler, const QString &packageFile,
        const QString &themesFolder, const QString &message = QString());
};

} // namespace Kv
