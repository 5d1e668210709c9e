#pragma once

#include "app/profilesfile.h"
#include "kelvracore_export.h"

#include <QString>

namespace Kv {

// The profile a start opens, decided in one place for the launcher and the
// application alike. The launcher needs it before the application object
// exists, to start the web engine with the switches that the profile's
// proxy calls for; the application needs it to open the profile. Both go by
// the same decision, fallbacks included, so that the engine's switches and
// the browser's proxy always come from the same profile.
//
// The profile named on the command line, when its name is a plain folder
// name (whatever its length: a name too long is refused as its folder is
// made); else the start profile of the profiles file, or "default" when the
// file names none or that profile's folder cannot be made. No folder is made
// here: the application makes the one it opens once the start goes on to
// open it. Nothing is logged or shown here either: the application says
// what it found.
class KELVRA_CORE_EXPORT StartProfile
{
public:
    // Decides for the profiles in `profilesFolder` and the name given on
    // the command line (empty for none). A decision kept with keep() for
    // the same folder and name is handed back instead, once: a second look
    // at the start profile's folder could see otherwise.
    static StartProfile choose(const QString &profilesFolder, const QString &named);
    // Has the next choose() of this process for the same folder and name
    // hand back this decision.
    void keep() const;

    // The profile this start opens: never empty.
    QString name() const { return m_name; }
    // Whether it is the one the command line names.
    bool isNamed() const { return m_named; }
    // Whether the command line named a profile whose name is no folder
    // name, so that the start profile stands in.
    bool isNamedIgnored() const { return m_namedIgnored; }

    // The profiles file as read, when the command line names no usable
    // profile.
    const ProfilesFile &file() const { return m_file; }
    // Whether the folder of the file's start profile could not be made,
    // so that "default" is opened instead, and why.
    bool isFolderRefused() const { return m_folderRefused; }
    QString folderProblem() const { return m_folderProblem; }
    // Whether that folder is missing, to be made as the profile is opened.
    bool isFolderMissing() const { return m_folderMissing; }

private:
    static StartProfile decide(const QString &profilesFolder, const QString &named);

    QString m_profilesFolder;
    QString m_given;
    QString m_name = QStringLiteral("default");
    bool m_named = false;
    bool m_namedIgnored = false;
    ProfilesFile m_file;
    bool m_folderRefused = false;
    QString m_folderProblem;
    bool m_folderMissing = false;
};

} // namespace Kv
