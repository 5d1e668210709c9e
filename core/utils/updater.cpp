/*
 * Runs the update check as one chain: a timer set in the constructor leads to start(), then to the
 * request, and the reply's finished signal leads to the comparison and perhaps a message box.
 * m_versionReply links the last two steps by naming the one reply that is acted on. With no usable
 * server, a failed download or no newer version, the chain ends without a message.
 */
#include "utils/updater.h"

#include "app/application.h"
#include "app/settings.h"
#include "network/networkmanager.h"
#include "window/browserwindow.h"

#include <QMessageBox>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace Kv {

Updater::Updater(BrowserWindow *window, QObject *parent)
    : QObject(parent)
    , m_networkManager(this)
    , m_window(window)
{
    // Applies only to requests sent through this fallback manager; a redirect from https to http
    // is refused.
    m_networkManager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    QTimer::singleShot(10000, Qt::CoarseTimer, this, &Updater::start);
}

QUrl Updater::updateInfoUrl()
{
    Settings settings;
    QString server = settings.value(QStringLiteral("Services/updateServerUrl"), QString())
                         .toString()
                         .trimmed();
    while (server.endsWith(QLatin1Char('/')))
        server.chop(1);
    const QUrl url(server + QStringLiteral("/Kelvra/versions.txt"));
    // A setting without a scheme parses as a bare path with no host, so it gives an invalid URL
    // and start() sends nothing.
    if (server.isEmpty() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
        return QUrl();
    }
    return url;
}

void Updater::start()
{
    const QUrl url = updateInfoUrl();
    if (url.isValid())
        startDownloadingUpdateInfo(url);
}

void Updater::startDownloadingUpdateInfo(const QUrl &url)
{
    // The application's network manager, with its proxy settings; our own
    // one where there is none.
    const Application *app = Application::instance();
    QNetworkAccessManager *manager
        = app && app->networkManager() ? app->networkManager() : &m_networkManager;
    m_versionReply = manager->get(QNetworkRequest(url));
    connect(m_versionReply.data(), &QNetworkReply::finished, this,
        &Updater::downloadUpdateInfoCompleted);
}

void Updater::downloadUpdateInfoCompleted()
{
    QNetworkReply *reply = m_versionReply.data();
    // If a second download has replaced m_versionReply, the end of the earlier one is ignored
    // here.
    if (!reply || sender() != reply)
        return;
    m_versionReply.clear();
    // Deletion waits for the event loop, so the reply can still be read below.
    reply->deleteLater();

    const QByteArray file = reply->readAll();
    if (reply->error() != QNetworkReply::NoError)
        return;

    const UpdateInfo info = readUpdateInfo(file, Application::currentVersion);
    m_fullUpdateSeen = info.fullUpdate;
    m_themeUpdateSeen = info.themeUpdate;
    if (!isNewerRelease(info.newestVersion, Application::currentVersion))
        return;

    // The version comes from the server as written: shown as plain text only.
    QMessageBox box(QMessageBox::Information, tr("Update"),
        tr("A new version of Kelvra is available (%1)! We advise you to download it.")
            .arg(info.newestVersion),
        QMessageBox::Ok, messageParent());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

QWidget *Updater::messageParent() const
{
    // A QPointer turns null when its window is destroyed.
    if (m_window)
        return m_window.data();
    const Application *app = Application::instance();
    return app ? app->getWindow() : nullptr;
}

} // namespace Kv
