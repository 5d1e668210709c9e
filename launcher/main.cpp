#include "app/application.h"

#include <QByteArray>
#include <QSettings>
#include <QStandardPaths>

#include <memory>

namespace {

// A profile name from the profiles file is used as one folder name only.
bool isPlainProfileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.startsWith(QLatin1Char('.')) && !name.contains(QLatin1Char('/'))
        && !name.contains(QLatin1Char('\\'));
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
    auto profiles = std::make_unique<QSettings>(profilesPath + QStringLiteral("/profiles.ini"), QSettings::IniFormat);
    QString startProfile = profiles->value(QStringLiteral("Profiles/startProfile"), QStringLiteral("default")).toString();
    if (!isPlainProfileName(startProfile))
        startProfile = QStringLiteral("default");
    auto settings = std::make_unique<QSettings>(profilesPath + QLatin1Char('/') + startProfile + QStringLiteral("/settings.ini"),
                                                QSettings::IniFormat);
    if (settings->value(QStringLiteral("useSoftwareOpenGL"), false).toBool())
        QCoreApplication::setAttribute(Qt::AA_UseSoftwareOpenGL);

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
