// Reading the update-information file and comparing versions: plain text
// handling with nothing of the network or the windows around it, kept apart
// so that it can be driven on its own.
#include "utils/updater.h"

#include <QStringList>
#include <QTextStream>

#include <tuple>

namespace Kv {

static bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

Updater::Version::Version(const QString &text)
{
    // Skip any leading words ("Version "), then take the run of digits and
    // dots that follows; whatever comes after it (a suffix, a bracket) is not
    // part of the number.
    int start = 0;
    while (start < text.size() && !isAsciiDigit(text.at(start)))
        ++start;
    int end = start;
    while (end < text.size() && (isAsciiDigit(text.at(end)) || text.at(end) == QLatin1Char('.')))
        ++end;

    const QStringList parts = text.mid(start, end - start).split(QLatin1Char('.'));
    if (parts.size() != 3)
        return;

    bool ok = false;
    majorVersion = parts.at(0).toInt(&ok);
    if (!ok) {
        majorVersion = -1;
        return;
    }
    minorVersion = parts.at(1).toInt(&ok);
    if (!ok) {
        minorVersion = -1;
        return;
    }
    revisionNumber = parts.at(2).toInt(&ok);
    if (!ok) {
        revisionNumber = -1;
        return;
    }
    isValid = majorVersion >= 0 && minorVersion >= 0 && revisionNumber >= 0;
}

static auto versionKey(const Updater::Version &version)
{
    return std::tie(version.majorVersion, version.minorVersion, version.revisionNumber);
}

bool Updater::Version::operator<(const Version &other) const
{
    return versionKey(*this) < versionKey(other);
}

bool Updater::Version::operator>(const Version &other) const
{
    return versionKey(*this) > versionKey(other);
}

bool Updater::Version::operator==(const Version &other) const
{
    return versionKey(*this) == versionKey(other);
}

bool Updater::Version::operator>=(const Version &other) const
{
    return versionKey(*this) >= versionKey(other);
}

bool Updater::Version::operator<=(const Version &other) const
{
    return versionKey(*this) <= versionKey(other);
}

QString Updater::Version::versionString() const
{
    return QStringLiteral("%1.%2.%3").arg(majorVersion).arg(minorVersion).arg(revisionNumber);
}

Updater::UpdateInfo Updater::readUpdateInfo(const QByteArray &file, const QString &runningVersion)
{
    UpdateInfo info;
    QTextStream stream(file);
    QString line;
    while (stream.readLineInto(&line)) {
        const QStringList fields = line.split(QLatin1Char(','));
        if (info.newestVersion.isEmpty())
            info.newestVersion = fields.first();
        if (fields.first() == runningVersion)
            break;
        for (int i = 1; i < fields.size(); ++i) {
            if (fields.at(i) == QLatin1String("fullUpdate"))
                info.fullUpdate = true;
            else if (fields.at(i) == QLatin1String("themeUpdate"))
                info.themeUpdate = true;
        }
    }
    return info;
}

bool Updater::isNewerRelease(const QString &newestVersion, const QString &runningVersion)
{
    const Version newest(newestVersion);
    return newest.isValid && newest > Version(runningVersion)
        && !runningVersion.contains(QLatin1String("closed-beta"));
}

} // namespace Kv
