#include "app/startprofile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <optional>

#include <cerrno>
#include <unistd.h>

namespace Kv {

namespace {

// The decision the launcher made for the application of its process. Only
// the start's one thread, before and while the application object is made,
// touches it.
std::optional<StartProfile> s_kept;

// Whether `folder` is a folder, or one can be made in its place, as
// DataPaths::makeOwnerFolder() makes it; why not, when not.
bool canBeFolder(const QString &folder, QString *problem)
{
    const QFileInfo info(folder);
    if (info.isDir())
        return true;
    if (info.exists() || info.isSymLink()) {
        *problem = QCoreApplication::translate(
            "Kv::DataPaths", "a file that is no folder is in its place");
        return false;
    }
    // Writing a new entry into the folder above is what making it takes.
    if (::access(QFile::encodeName(info.path()).constData(), W_OK | X_OK) != 0) {
        *problem = qt_error_string(errno);
        return false;
    }
    return true;
}

} // namespace

StartProfile StartProfile::choose(const QString &profilesFolder, const QString &named)
{
    if (s_kept && s_kept->m_profilesFolder == profilesFolder && s_kept->m_given == named) {
        const StartProfile kept = *s_kept;
        s_kept.reset();
        return kept;
    }
    return decide(profilesFolder, named);
}

void StartProfile::keep() const
{
    s_kept = *this;
}

StartProfile StartProfile::decide(const QString &profilesFolder, const QString &named)
{
    StartProfile start;
    start.m_profilesFolder = profilesFolder;
    start.m_given = named;
    if (!named.isEmpty()) {
        if (ProfilesFile::isPlainNameOfAnyLength(named)) {
            start.m_name = named;
            start.m_named = true;
            return start;
        }
        start.m_namedIgnored = true;
    }

    start.m_file = ProfilesFile::read(profilesFolder + QStringLiteral("/profiles.ini"));
    const QString fallback = QStringLiteral("default");
    const QString name = start.m_file.startProfile();
    // A start profile whose folder cannot be made sends the start to
    // "default": a person starting from a menu could not get in to repair
    // it otherwise. The profiles file still names it, for the next start
    // once its folder is repaired. The folder is not made here: a start
    // may yet end before it opens a profile (it hands its request over, or
    // refuses its arguments), and such a start leaves nothing behind.
    if (!start.m_file.namesStartProfile() || name == fallback)
        return start;
    const QString folder = profilesFolder + QLatin1Char('/') + name;
    if (!canBeFolder(folder, &start.m_folderProblem)) {
        start.m_folderRefused = true;
        return start;
    }
    start.m_folderMissing = !QFileInfo(folder).isDir();
    start.m_name = name;
    return start;
}

} // namespace Kv
