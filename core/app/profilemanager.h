#pragma once

#include "kelvracore_export.h"

#include <QString>
#include <QStringList>

namespace Kv {

class ProfilesFile;

// Prepares the configuration folder at the first start, chooses the profile
// of this process, checks that the profile was not last used by a newer
// program (backing its data up and starting afresh when it was), and opens
// the profile's browsing-data database. The static operations serve the
// profile list of the preferences.
class KELVRA_CORE_EXPORT ProfileManager
{
public:
    ProfileManager() = default;

    static void initConfigDir();

    // The profile a start opens, as StartProfile decides it (the launcher's
    // decision, when it made one). What is wrong with the profiles file or
    // the start profile's folder is said here, the file mended, and a start
    // profile's missing folder made; a start calls it once it goes on to
    // open the profile.
    static QString chooseProfile(const QString &profileName);
    // Chooses (as above) and prepares the profile; an empty name means the
    // start profile.
    void initCurrentProfile(const QString &profileName);

    void updateCurrentProfile() const;
    void copyDataToProfile() const;
    // Opens the profile's database; a history index build of an earlier
    // connection is stopped first, and a new one started in the background.
    void connectDatabase();
    // Stops the background history index build, if one runs, and returns once
    // it no longer touches the database. Whoever moves, replaces or changes
    // the database file under a running browser calls it first.
    static void stopHistoryIndexBuild();

    void updateProfile(const QString &current, const QString &profile) const;

    // 0 created, -1 the profile exists already, -2 the folder cannot be made.
    static int createProfile(const QString &profileName);
    static bool removeProfile(const QString &profileName);

    static QString currentProfile();
    static QString startingProfile();
    static void setStartingProfile(const QString &profileName);
    static QStringList availableProfiles();

    // A profile name is one plain folder name inside the profiles folder.
    static bool isValidProfileName(const QString &profileName);

private:
    // `opened` is the profile this start opens.
    static void keepDamagedProfilesFile(
        const QString &path, const ProfilesFile &file, const QString &opened);
    static void buildHistoryTextIndex();
    bool m_databaseConnected = false;
};

} // namespace Kv
