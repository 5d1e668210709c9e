#pragma once

#include "testprofile.h"

#include <QFile>
#include <QString>
#include <QStringList>

// Where the test plugin keeps its data in the test's profile, and the calls
// it noted there, one a line.
inline QString profileFolder()
{
    return TestProfile::configDir() + QStringLiteral("/profiles/default");
}

inline QString pluginData()
{
    return profileFolder() + QStringLiteral("/plugins/Test-plugin");
}

inline QStringList calls()
{
    QFile file(pluginData() + QStringLiteral("/calls.log"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
