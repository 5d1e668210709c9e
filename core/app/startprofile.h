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
// made); else the start profile of the profiles file, whose folder is made
// here, or "default" when the file names none or that folder cannot be
// made. Nothing is logged or shown here: the application says what it
// found.
class KELVRA_CORE_EXPORT StartProfile
{
public:
    // Decides for the profiles in `profilesFolder` and the name given on
    // the command line (empty for none). A decision kept with keep() for
    // the same folder and name is handed back instead, once: the folder
    // was made, or found impossible to make, by the first decision, and a
    // second look could see otherwise.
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
    // Whether that folder was missing and was made now.
    bool isFolderMadeAnew() const { return m_folderMadeAnew; }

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
    bool m_folderMadeAnew = false;
};

} // namespace Kv
