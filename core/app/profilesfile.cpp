#include "app/profilesfile.h"

#include "app/settingsfilecheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariant>

#include <climits>

namespace Kv {

namespace {

const QString s_startProfileKey = QStringLiteral("Profiles/startProfile");

} // namespace

QString ProfilesFile::shownName(const QString &name)
{
    // A name of any length may be typed or found, in one piece a message
    // cannot wrap.
    constexpr int maxShown = 64;
    QString shown = name;
    if (shown.size() > maxShown) {
        int head = 40;
        int tail = 16;
        // Never split a surrogate pair.
        if (shown.at(head - 1).isHighSurrogate())
            --head;
        if (shown.at(shown.size() - tail).isLowSurrogate())
            --tail;
        shown = shown.left(head) + QChar(0x2026) + shown.right(tail);
    }
    // A name found in a damaged file may hold control characters, a NUL
    // among them, which would end or break the line that shows it.
    for (QChar &ch : shown) {
        if (ch.category() == QChar::Other_Control)
            ch = QChar::ReplacementCharacter;
    }
    return shown;
}

ProfilesFile ProfilesFile::read(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return ProfilesFile();
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        ProfilesFile result;
        result.m_problems.append(QStringLiteral("the file cannot be read: ") + file.errorString());
        return result;
    }
    return parse(bytes, path);
}

ProfilesFile ProfilesFile::fromBytes(const QByteArray &bytes)
{
    return parse(bytes, QString());
}

bool ProfilesFile::isPlainNameOfAnyLength(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')))
        return false;
    for (const QChar ch : name) {
        if (ch.category() == QChar::Other_Control)
            return false;
    }
    // A name the encoding cannot hold (a lone surrogate, a character beyond
    // the locale's) would name another folder than the one shown.
    return QFile::decodeName(QFile::encodeName(name)) == name;
}

bool ProfilesFile::isPlainName(const QString &name)
{
    return isPlainNameOfAnyLength(name) && QFile::encodeName(name).size() <= NAME_MAX;
}

bool ProfilesFile::isTakenByNoFolder(const QString &folder)
{
    const QFileInfo info(folder);
    return (info.exists() || info.isSymLink()) && !info.isDir();
}

ProfilesFile ProfilesFile::parse(const QByteArray &bytes, const QString &soundFile)
{
    ProfilesFile result;

    // The settings object builds whatever a damaged value names, so it only
    // ever reads lines the check has let through: the file itself when all
    // of it reads, else a copy of the lines that do.
    const SettingsFileCheck check = SettingsFileCheck::check(bytes);
    result.m_problems = check.problems;

    QString error;
    const QVariant value = check.values({ s_startProfileKey }, soundFile, &error).value(s_startProfileKey);
    if (!error.isEmpty()) {
        result.m_problems.append(QStringLiteral("its readable lines cannot be read: ") + error);
        return result;
    }
    result.m_mendable = true;
    result.m_readableLines = check.readableLines;

    if (!value.isValid()) {
        result.m_problems.append(QStringLiteral("it names no start profile"));
        return result;
    }
    const QString name = value.toString();
    if (!isPlainName(name)) {
        result.m_problems.append(
            QStringLiteral("the start profile \"%1\" is not a plain folder name")
                .arg(shownName(name)));
        return result;
    }
    result.m_startProfile = name;
    result.m_namesStartProfile = true;
    return result;
}

} // namespace Kv
