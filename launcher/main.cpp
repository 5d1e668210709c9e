#include "app/application.h"
#include "app/commandlineoption.h"
#include "app/profilesfile.h"
#include "app/settingsfilecheck.h"
#include "network/storedproxy.h"

#include <QByteArray>
#include <QStandardPaths>
#include <QStringList>

#include <vector>

namespace {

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
    // Both files are read through the settings file's start-up check, as
    // the application reads that file: lines that do not read are left out,
    // the others count, so that the launcher and the application go by the
    // same values.
    const QString profilesPath = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Kelvra/profiles");
    // The profiles file is read as the application reads it, damaged lines
    // and all, so that both take the same start profile; the application
    // says what it found.
    const QString startProfile
        = Kv::ProfilesFile::read(profilesPath + QStringLiteral("/profiles.ini")).startProfile();
    const auto settingsFile = [&profilesPath](const QString &profile) -> QString {
        return profilesPath + QLatin1Char('/') + profile + QStringLiteral("/settings.ini");
    };

    // The rendering choice is the start profile's, whichever profile the
    // arguments name.
    const QString softwareKey = QStringLiteral("useSoftwareOpenGL");
    if (Kv::SettingsFileCheck::readableValues(settingsFile(startProfile), { softwareKey })
            .value(softwareKey)
            .toBool())
        QCoreApplication::setAttribute(Qt::AA_UseSoftwareOpenGL);

    // The proxy is that of the profile this start opens: the one the
    // arguments name, as the application reads them, else the start profile.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const QString named = Kv::CommandLineOption::profileName(arguments);
    const QString profile = Kv::ProfilesFile::isPlainName(named) ? named : startProfile;
    // Read in memory, as the browser will go by it: a file that cannot be
    // read refuses the proxy, as do lines of it that do not read.
    const bool proxyRefused = Kv::StoredProxy::fromValues(
        Kv::SettingsFileCheck::readableValues(settingsFile(profile), Kv::StoredProxy::keys()))
                                  .isRefused();

    // While the stored proxy is refused nothing may leave the machine, yet a
    // page's real-time connections send their datagrams past any proxy, and
    // the engine takes the rule against that only as it starts: it starts
    // with it for the whole run, even should the proxy be corrected later.
    // The engine reads its switches from the program's arguments, unless
    // the variable below is set: then from the variable alone. Which one is
    // changed here, before any thread exists, and the variable gets its
    // value back once the engine has read it, so that the programs the
    // browser starts do not inherit the rule. In the arguments it goes
    // right after the program's name: the engine takes no switch after
    // "--", and the application takes what follows "--" for addresses.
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
            engineArgv.insert(engineArgv.begin() + (argc > 0 ? 1 : 0), udpRuleArgument.data());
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
