#pragma once

#include "kelvracore_export.h"

#include <QString>
#include <QStringList>

#include <array>

namespace Kv {

// The program's folders by kind. Each kind holds an ordered list of folders;
// the first is the folder of that kind, later ones are where else to look
// (the bundle's themes first, the user's themes second). The table is built on
// first use, receives the profile entries once at start-up and is read-only
// from then on. Plugins use path() too.
class KELVRA_CORE_EXPORT DataPaths
{
public:
    enum Path {
        Resources = 0,
        Locale = 1,
        Themes = 2,
        Plugins = 3,
        UserData = 4,
        Profiles = 5,
        CurrentProfile = 6,
        Temp = 7,
        Cache = 8,
        Sessions = 9,
    };

    // The first folder of the kind; empty while the kind has none yet.
    static QString path(Path type);
    static QStringList allPaths(Path type);
    static QString currentProfilePath();

    // Selects the profile folder; the first folder set stays in use.
    static void setCurrentProfilePath(const QString &profilePath);
    // Moves the user folders into the bundle's resources folder.
    static void setPortableVersion();
    static void clearTempData();

    // Makes the folder, and whatever is missing above it, for the owner
    // alone (0700) whatever the file-mode mask: a profile's folders hold its
    // history, logins and settings. A folder that exists is left as it is.
    // False when there is no folder at the path afterwards.
    static bool makeOwnerFolder(const QString &path);
    // The same; on failure `reason` says why, for the person to read (with
    // the folder that could not be made, when it lies above the one asked for).
    static bool makeOwnerFolder(const QString &path, QString *reason);
    // The same for one of the browser's own top folders (its data,
    // configuration or cache folder): only the folder itself is the
    // owner's alone. The folders missing above it (~/.local/share on a new
    // account) are the person's and get the person's file-mode mask.
    static bool makeTopFolder(const QString &path);
    // Whether the path lies inside the folder of the profiles.
    static bool isInProfiles(const QString &path);

private:
    DataPaths();
    static DataPaths *instance();

    void initCurrentProfile(const QString &profilePath);
    void makePortable();

    static constexpr int PathCount = Sessions + 1;
    std::array<QStringList, PathCount> m_paths;
};

} // namespace Kv
