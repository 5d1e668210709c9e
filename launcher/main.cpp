#include "app/application.h"
#include "app/commandlineoption.h"
#include "app/profilesfile.h"
#include "app/settingsfilecheck.h"
#include "app/startprofile.h"
#include "network/refusedproxyswitches.h"
#include "network/storedproxy.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QStandardPaths>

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
    // A temporary folder that a cleaner removed is made again before
    // anything uses it (see SingleApplication::prepareTempFolder()); the
    // application looks at it again, for whoever starts it without this.
    SingleApplication::prepareTempFolder();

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
    const QString named
        = Kv::CommandLineOption::profileName(Kv::CommandLineOption::arguments(argc, argv));
    // The profile this start opens, the very decision the application then
    // goes by (StartProfile), so that the engine's switches are those of
    // the proxy the browser uses, on every road to a profile.
    const Kv::StartProfile start = Kv::StartProfile::choose(profilesPath, named);
    start.keep();
    const QString profile = start.name();
    const auto settingsFile = [&profilesPath](const QString &profile) -> QString {
        return profilesPath + QLatin1Char('/') + profile + QStringLiteral("/settings.ini");
    };

    // The rendering choice is the start profile's, whichever profile the
    // arguments name.
    QString startProfile = profile;
    if (start.isNamed()) {
        startProfile
            = Kv::ProfilesFile::read(profilesPath + QStringLiteral("/profiles.ini")).startProfile();
        if (Kv::ProfilesFile::isTakenByNoFolder(profilesPath + QLatin1Char('/') + startProfile))
            startProfile = QStringLiteral("default");
    }
    const QString softwareKey = QStringLiteral("useSoftwareOpenGL");
    if (Kv::SettingsFileCheck::readableValues(settingsFile(startProfile), { softwareKey })
            .value(softwareKey)
            .toBool())
        QCoreApplication::setAttribute(Qt::AA_UseSoftwareOpenGL);

    // Read in memory, as the browser will go by it: a file that cannot be
    // read refuses the proxy, as do lines of it that do not read.
    const bool withSwitches = Kv::RefusedProxySwitches::areNeededFor(Kv::StoredProxy::fromValues(
        Kv::SettingsFileCheck::readableValues(settingsFile(profile), Kv::StoredProxy::keys())));

    // While the stored proxy is a manual one, or refused, the engine starts
    // with the rules that keep a page's real-time connections from going
    // past it (RefusedProxySwitches), for the whole run. The engine reads
    // its switches from the program's arguments, unless the variable below
    // is set: then from the variable alone. Which one is changed here,
    // before any thread exists, and the variable gets its value back once
    // the engine has read it, so that the programs the browser starts do
    // not inherit the rules.
    const char *const chromiumFlags = "QTWEBENGINE_CHROMIUM_FLAGS";
    const bool flagsInVariable = qEnvironmentVariableIsSet(chromiumFlags);
    const QByteArray givenFlags = qgetenv(chromiumFlags);
    // The application keeps pointers into the arguments while it lives.
    QByteArrayList engineArguments;
    for (int i = 0; i < argc; ++i)
        engineArguments.append(QByteArray(argv[i]));
    if (withSwitches) {
        if (flagsInVariable)
            qputenv(chromiumFlags, Kv::RefusedProxySwitches::addedToVariable(givenFlags));
        else
            engineArguments = Kv::RefusedProxySwitches::added(engineArguments);
    }
    std::vector<char *> engineArgv;
    for (QByteArray &argument : engineArguments)
        engineArgv.push_back(argument.data());
    engineArgv.push_back(nullptr);
    int engineArgc = int(engineArgv.size()) - 1;

    // These attributes only count before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    int result = 0;
    {
        Kv::Application app(engineArgc, engineArgv.data());
        if (withSwitches && flagsInVariable)
            qputenv(chromiumFlags, givenFlags);
        result = app.isClosing() ? app.exitCode() : app.exec();
    }
    return result;
}
