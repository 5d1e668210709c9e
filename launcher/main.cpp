#include "app/application.h"
#include "app/settingsfilecheck.h"

#include <QByteArray>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>


namespace {

// A profile name from the profiles file is used as one folder name only.
bool isPlainProfileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.startsWith(QLatin1Char('.')) && !name.contains(QLatin1Char('/'))
        && !name.contains(QLatin1Char('\\'));
}

// The settings object builds whatever a damaged value names: a file is read
// here only when all of it reads. The application keeps a damaged settings
// file aside later on, and says so.
bool readsWhole(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return true;
    return file.open(QIODevice::ReadOnly)
        && Kv::SettingsFileCheck::check(file.readAll()).isReadable();
}

bool isPortNumber(const QByteArray &text)
{
    bool ok = false;
    const int port = text.toInt(&ok);
    return ok && port > 0 && port < 65536;
}

} // namespace

int main(int argc, char **argv)
{
    // The web engine's developer-tools port stays closed unless the user asks
    // for it, and then it listens on the loopback interface only.
    const QByteArray debugPort = qgetenv("KELVRA_REMOTE_DEBUGGING_PORT");
    if (isPortNumber(debugPort))
        qputenv("QTWEBENGINE_REMOTE_DEBUGGING", "127.0.0.1:" + debugPort);
    qputenv("QT_XCB_FORCE_SOFTWARE_OPENGL", "1");
    qputenv("QT_AUTO_SCREEN_SCALE_FACTOR", "1");

    // No application object exists yet, so the location carries no
    // application name: the same folder the core calls its profiles folder.
    const QString profilesPath = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Kelvra/profiles");
    const QString profilesFile = profilesPath + QStringLiteral("/profiles.ini");
    QString startProfile = QStringLiteral("default");
    if (readsWhole(profilesFile)) {
        const QSettings profiles(profilesFile, QSettings::IniFormat);
        startProfile = profiles.value(QStringLiteral("Profiles/startProfile"), startProfile).toString();
    }
    if (!isPlainProfileName(startProfile))
        startProfile = QStringLiteral("default");
    const QString settingsFile = profilesPath + QLatin1Char('/') + startProfile + QStringLiteral("/settings.ini");
    if (readsWhole(settingsFile)) {
        const QSettings settings(settingsFile, QSettings::IniFormat);
        if (settings.value(QStringLiteral("useSoftwareOpenGL"), false).toBool())
            QCoreApplication::setAttribute(Qt::AA_UseSoftwareOpenGL);
    }

    // These attributes only count before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    int result = 0;
    {
        Kv::Application app(argc, argv);
        result = app.isClosing() ? app.exitCode() : app.exec();
    }
    return result;
}
