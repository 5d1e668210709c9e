#include "testprofile.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

TestProfile::TestProfile()
    : m_dir(QDir::tempPath() + QStringLiteral("/kelvra-test-XXXXXX"))
{
    for (const QString &sub : {home(), dataHome(), configHome(), cacheHome(), tempDir(), runtimeDir()})
        QDir().mkpath(sub);
    for (const QString &sub : {tempDir(), runtimeDir()})
        QFile::setPermissions(sub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    markInstalled(processConfigDir());
}

QString TestProfile::settingsFile(const QString &configDir)
{
    return configDir + QStringLiteral("/profiles/default/settings.ini");
}

void TestProfile::markInstalled(const QString &configDir)
{
    const QString file = settingsFile(configDir);
    if (QFile::exists(file))
        return;
    QDir().mkpath(QFileInfo(file).path());
    QSettings settings(file, QSettings::IniFormat);
    settings.setValue(QStringLiteral("installed"), true);
}

QString TestProfile::home() const { return root() + QStringLiteral("/home"); }
QString TestProfile::dataHome() const { return root() + QStringLiteral("/home/.local/share"); }
QString TestProfile::configHome() const { return root() + QStringLiteral("/home/.config"); }
QString TestProfile::cacheHome() const { return root() + QStringLiteral("/home/.cache"); }
QString TestProfile::tempDir() const { return root() + QStringLiteral("/tmp"); }
QString TestProfile::runtimeDir() const { return root() + QStringLiteral("/run"); }
QString TestProfile::processConfigDir() const { return dataHome() + QStringLiteral("/Kelvra"); }

QString TestProfile::configDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Kelvra");
}

QProcessEnvironment TestProfile::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home());
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome());
    env.insert(QStringLiteral("TMPDIR"), tempDir());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
    return env;
}

void TestProfile::apply() const
{
    qputenv("HOME", home().toLocal8Bit());
    qputenv("XDG_DATA_HOME", dataHome().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", configHome().toLocal8Bit());
    qputenv("XDG_CACHE_HOME", cacheHome().toLocal8Bit());
    qputenv("TMPDIR", tempDir().toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", runtimeDir().toLocal8Bit());
    // QTest::qExec sets this variable, after the browser's threads have
    // started in tests that run in the real browser. Added then, it would
    // move the environment's array under the engine's GPU thread, reading it
    // as it makes its first GL context, and end the test on a segmentation
    // fault before it began. Set here, before any thread, it is only given
    // the same value again.
    qputenv("QT_QTESTLIB_RUNNING", "1");
    QStandardPaths::setTestModeEnabled(true);
    markInstalled(configDir());
}
