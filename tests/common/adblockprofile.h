#pragma once

#include "testprofile.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPair>
#include <QSettings>
#include <QString>
#include <QVector>

// Writes a whole file; false when it cannot.
inline bool writeTestFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The ad blocker's part of the start profile as a user left it, written
// before the application object exists: switched on or off, its lists
// updated lately (so no download is due), and the given list files (name and
// content) in its folder. False when a file cannot be written.
inline bool writeAdBlockProfile(bool enabled, const QVector<QPair<QString, QByteArray>> &lists)
{
    const QString folder = TestProfile::configDir() + QStringLiteral("/profiles/default");
    QDir().mkpath(folder + QStringLiteral("/adblock"));
    {
        QSettings settings(folder + QStringLiteral("/settings.ini"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("AdBlock-Settings/enabled"), enabled);
        settings.setValue(
            QStringLiteral("AdBlock-Settings/lastUpdate"), QDateTime::currentDateTime());
    }
    for (const auto &list : lists) {
        if (!writeTestFile(folder + QStringLiteral("/adblock/") + list.first, list.second))
            return false;
    }
    return true;
}
