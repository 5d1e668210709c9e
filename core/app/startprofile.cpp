#include "app/startprofile.h"

#include "app/datapaths.h"

#include <QFileInfo>

#include <optional>

namespace Kv {

namespace {

// The decision the launcher made for the application of its process. Only
// the start's one thread, before and while the application object is made,
// touches it.
std::optional<StartProfile> s_kept;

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
    // The start profile's folder is made here, so that a folder that cannot
    // be made sends the start to "default": a person starting from a menu
    // could not get in to repair it otherwise. The profiles file still
    // names it, for the next start once its folder is repaired.
    if (!start.m_file.namesStartProfile() || name == fallback)
        return start;
    const QString folder = profilesFolder + QLatin1Char('/') + name;
    const bool existed = QFileInfo::exists(folder);
    if (!DataPaths::makeOwnerFolder(folder, &start.m_folderProblem)) {
        start.m_folderRefused = true;
        return start;
    }
    start.m_folderMadeAnew = !existed;
    start.m_name = name;
    return start;
}

} // namespace Kv
