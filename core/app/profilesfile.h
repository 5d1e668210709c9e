#pragma once

#include "kelvracore_export.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace Kv {

// The profiles file as a start reads it: which profile to open when the
// command line names none. The launcher reads it before any application
// object exists, for the start profile's own choices, and the profile
// manager reads it again to open that profile: both read it here, so that
// both take the same profile from the same bytes.
//
// A damaged file is read as the settings file is (see SettingsFileCheck):
// the lines that read count, the others are left out and named. A start
// profile that is not one plain folder name inside the profiles folder is
// never taken; "default" stands in for it, as for a file that names none.
// Nothing here writes, logs or shows anything: the callers decide.
class KELVRA_CORE_EXPORT ProfilesFile
{
public:
    // A missing file is a first start: "default", and nothing wrong.
    static ProfilesFile read(const QString &path);
    // The same for the bytes of a file.
    static ProfilesFile fromBytes(const QByteArray &bytes);

    // One folder name inside the profiles folder: not empty, no separator,
    // not hidden (so neither "." nor ".."), no control character, kept as
    // it is by the file system's encoding, and no longer than a folder name
    // can be (NAME_MAX bytes in that encoding). The system would cut a name
    // at a NUL and make another folder than the one named.
    static bool isPlainName(const QString &name);
    // The same, whatever its length.
    static bool isPlainNameOfAnyLength(const QString &name);

    // Whether something that is no folder lies at `folder`, a file or a link
    // that leads to no folder, so that no folder can be made there.
    static bool isTakenByNoFolder(const QString &folder);

    // A profile name as a message shows it: its two ends, when it is long,
    // with a stand-in for each control character.
    static QString shownName(const QString &name);

    // The profile to start with: a plain name, never empty.
    QString startProfile() const { return m_startProfile; }
    // Whether the file itself names startProfile(); "default" stands in
    // when it does not.
    bool namesStartProfile() const { return m_namesStartProfile; }

    // What was found wrong, one text each ("line 3: ..."); empty for a
    // sound or a missing file.
    QStringList problems() const { return m_problems; }
    bool isSound() const { return m_problems.isEmpty(); }

    // The file's bytes less the lines that do not read; empty when the
    // bytes, or those lines, could not be read at all, so that the file
    // cannot be mended with them.
    bool isMendable() const { return m_mendable; }
    QByteArray readableLines() const { return m_readableLines; }

private:
    static ProfilesFile parse(const QByteArray &bytes, const QString &soundFile);

    QString m_startProfile = QStringLiteral("default");
    bool m_namesStartProfile = false;
    QStringList m_problems;
    bool m_mendable = false;
    QByteArray m_readableLines;
};

} // namespace Kv
