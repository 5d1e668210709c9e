#include "app/application.h"

#include <QLockFile>
#include <QWebEngineProfile>

namespace Kv {

const QString Application::currentVersion = QStringLiteral("1.17.14");

Application::Application(int &argc, char **argv)
    : SingleApplication(argc, argv, true, PerUserInstance, 100)
{
}

Application::~Application() = default;

Application *Application::instance() { return qobject_cast<Application *>(QCoreApplication::instance()); }
QWebEngineProfile *Application::webProfile() const { return m_webProfile; }
BrowserWindow *Application::createWindow(WindowType, const QUrl &) { return nullptr; }
BrowserWindow *Application::getWindow() const { return nullptr; }
int Application::afterLaunch() const { return OpenHomePage; }
void Application::startAfterCrash() { }
void Application::loadSettings() { }
void Application::addNewTab(const QUrl &) { }
void Application::saveSettings() { }
void Application::quitApplication() { }
void Application::postLaunch() { }
void Application::messageReceived(quint32, const QByteArray &) { }
void Application::windowDestroyed(QObject *) { }
void Application::onFocusChanged() { }
void Application::downloadRequested(QWebEngineDownloadItem *) { }
void Application::terminate(int) { }
bool Application::lockProfile() { return true; }
void Application::setupWebChannelBootstrap() { }

} // namespace Kv
