#include "app/application.h"
#include "app/commandlineoption.h"
#include "app/profilesfile.h"
#include "app/settingsfilecheck.h"
#include "network/proxyaddress.h"

#include <QByteArray>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include <vector>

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
    // Read as the application reads it, damaged lines and all, so that both
    // take the same start profile; the application says what it found.
    const QString startProfile
        = Kv::ProfilesFile::read(profilesPath + QStringLiteral("/profiles.ini")).startProfile();
    // The profile this start opens: the one the arguments name, as the
    // application reads them, else the start profile.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const QString named = Kv::CommandLineOption::profileName(arguments);
    const QString profile = isPlainProfileName(named) ? named : startProfile;
    const QString settingsFile = profilesPath + QLatin1Char('/') + profile + QStringLiteral("/settings.ini");
    bool proxyRefused = false;
    if (readsWhole(settingsFile)) {
        const QSettings settings(settingsFile, QSettings::IniFormat);
        if (settings.value(QStringLiteral("useSoftwareOpenGL"), false).toBool())
            QCoreApplication::setAttribute(Qt::AA_UseSoftwareOpenGL);
        proxyRefused = Kv::ProxyAddress::isStoredRefused(
            settings.value(QStringLiteral("Proxy-Settings/proxyType")),
            settings.value(QStringLiteral("Proxy-Settings/hostName")),
            settings.value(QStringLiteral("Proxy-Settings/port")));
    }

    // While the stored proxy is refused nothing may leave the machine, yet a
    // page's real-time connections send their datagrams past any proxy, and
    // the engine takes the rule against that only as it starts: it starts
    // with it for the whole run, even should the proxy be corrected later.
    // The engine reads its switches from the program's arguments, unless
    // the variable below is set: then from the variable alone. Which one is
    // changed here, before any thread exists, and the variable gets its
    // value back once the engine has read it, so that the programs the
    // browser starts do not inherit the rule.
    const char *const chromiumFlags = "QTWEBENGINE_CHROMIUM_FLAGS";
    const QByteArray udpRule = QByteArrayLiteral("--force-webrtc-ip-handling-policy=disable_non_proxied_udp");
    const bool flagsInVariable = qEnvironmentVariableIsSet(chromiumFlags);
    const QByteArray givenFlags = qgetenv(chromiumFlags);
    std::vector<char *> engineArgv(argv, argv + argc);
    QByteArray udpRuleArgument = udpRule;
    if (proxyRefused) {
        if (flagsInVariable)
            qputenv(chromiumFlags, givenFlags + ' ' + udpRule);
        else
            engineArgv.push_back(udpRuleArgument.data());
    }
    engineArgv.push_back(nullptr);
    int engineArgc = int(engineArgv.size()) - 1;

    // These attributes only count before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    int result = 0;
    {
        Kv::Application app(engineArgc, engineArgv.data());
        if (proxyRefused && flagsInVariable)
            qputenv(chromiumFlags, givenFlags);
        result = app.isClosing() ? app.exitCode() : app.exec();
    }
    return result;
}
