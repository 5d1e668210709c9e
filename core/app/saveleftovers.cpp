/*
 * Deletes the temporary files that interrupted saves leave in a profile, recognised by name alone:
 * the name of a saved file, a dot and six letters. Run it while no save is under way there, since
 * a temporary file still in use has a name of the same form.
 */
#include "app/saveleftovers.h"

#include "app/keptrequests.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>

Q_LOGGING_CATEGORY(lcLeftovers, "kelvra.saveleftovers")

namespace Kv {

bool SaveLeftovers::isLeftoverName(const QString &fileName, const QString &filePattern)
{
    // Six letters of either case after the saved file's name. Six letters of
    // one case alone read like a word a person chose ("backup"), and a
    // random name is one of those only rarely: such files are left alone.
    static const QRegularExpression suffix(QStringLiteral("\\A\\.(?=[a-z]*[A-Z])(?=[A-Z]*[a-z])[A-Za-z]{6}\\z"));
    // The dot and six letters take seven characters, and at least one must remain for the saved
    // file's name: session.dat.AbCdEf splits into session.dat and .AbCdEf, while .AbCdEf alone is
    // refused.
    if (fileName.size() <= 7)
        return false;
    const QString base = fileName.left(fileName.size() - 7);
    if (!suffix.match(fileName.midRef(base.size())).hasMatch())
        return false;
    // The converted wildcard is anchored at both ends, so *.dat takes work.dat but not
    // work.dat.bak.
    const QRegularExpression pattern(QRegularExpression::wildcardToRegularExpression(filePattern));
    return pattern.match(base).hasMatch();
}

int SaveLeftovers::remove(const QString &folder, const QStringList &filePatterns)
{
    int removed = 0;
    // Folders and links are not listed and subfolders are not entered. A folder that does not
    // exist gives an empty list, so the result is 0.
    const QFileInfoList entries
        = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &entry : entries) {
        bool leftover = false;
        for (const QString &pattern : filePatterns)
            leftover = leftover || isLeftoverName(entry.fileName(), pattern);
        if (!leftover)
            continue;
        if (QFile::remove(entry.filePath())) {
            ++removed;
            qCInfo(lcLeftovers) << "Removed what an unfinished save left:" << entry.filePath();
        } else {
            qCWarning(lcLeftovers) << "Cannot remove what an unfinished save left:"
                                   << entry.filePath();
        }
    }
    return removed;
}

int SaveLeftovers::removeFromProfile(const QString &profileDir)
{
    const QDir profile(profileDir);
    // Each subfolder needs its own call, and the sum counts only files that were really deleted.
    return remove(profileDir,
               { QStringLiteral("session.dat"), QStringLiteral("home-session.dat"),
                   QStringLiteral("bookmarks.json"), QStringLiteral("settings.ini"),
                   QStringLiteral("version"), QStringLiteral("fbutton.dat"),
                   KeptRequests::FileName })
        + remove(profile.filePath(QStringLiteral("sessions")), { QStringLiteral("*.dat") })
        + remove(profile.filePath(QStringLiteral("adblock")), { QStringLiteral("*.txt") })
        + remove(profile.filePath(QStringLiteral("maquette-grid")), { QStringLiteral("*.dat") });
}

} // namespace Kv
