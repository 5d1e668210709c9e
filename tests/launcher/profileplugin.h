#pragma once

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The test plugin (tests/plugins/testplugin) in a profile folder of the real
// program, allowed to start there, with its answers in its config.ini. It
// notes what it sees in that profile's plugins/Test-plugin/calls.log.
inline bool installTestPlugin(const QString &profileFolder, const QVariantMap &answers)
{
    const QString plugins = profileFolder + QStringLiteral("/plugins");
    const QString library = plugins + QStringLiteral("/testplugin.so");
    if (!QDir().mkpath(plugins + QStringLiteral("/Test-plugin"))
        || !QFile::copy(QStringLiteral(KELVRA_TEST_PLUGIN_DIR "/libkelvratestplugin.so"), library))
        return false;
    QSettings settings(profileFolder + QStringLiteral("/settings.ini"), QSettings::IniFormat);
    settings.setValue(QStringLiteral("Plugin-Settings/AllowedPlugins"), QStringList(library));
    QSettings config(plugins + QStringLiteral("/Test-plugin/config.ini"), QSettings::IniFormat);
    for (auto it = answers.cbegin(); it != answers.cend(); ++it)
        config.setValue(it.key(), it.value());
    settings.sync();
    config.sync();
    return settings.status() == QSettings::NoError && config.status() == QSettings::NoError;
}

inline QStringList testPluginCalls(const QString &profileFolder)
{
    QFile file(profileFolder + QStringLiteral("/plugins/Test-plugin/calls.log"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
