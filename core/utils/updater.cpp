#include "utils/updater.h"

#include "app/application.h"
#include "app/settings.h"
#include "network/networkmanager.h"
#include "window/browserwindow.h"

#include <QMessageBox>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringList>
#include <QTextStream>
#include <QTimer>

#include <tuple>

namespace Kv {

static bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

Updater::Version::Version(const QString &text)
{
    // Skip any leading words ("Version "), then take the run of digits and
    // dots that follows; whatever comes after it (a suffix, a bracket) is not
    // part of the number.
    int start = 0;
    while (start < text.size() && !isAsciiDigit(text.at(start)))
        ++start;
    int end = start;
    while (end < text.size() && (isAsciiDigit(text.at(end)) || text.at(end) == QLatin1Char('.')))
        ++end;

    const QStringList parts = text.mid(start, end - start).split(QLatin1Char('.'));
    if (parts.size() != 3)
        return;

    bool ok = false;
    majorVersion = parts.at(0).toInt(&ok);
    if (!ok) {
        majorVersion = -1;
        return;
    }
    minorVersion = parts.at(1).toInt(&ok);
    if (!ok) {
        minorVersion = -1;
        return;
    }
    revisionNumber = parts.at(2).toInt(&ok);
    if (!ok) {
        revisionNumber = -1;
        return;
    }
    isValid = majorVersion >= 0 && minorVersion >= 0 && revisionNumber >= 0;
}

static auto versionKey(const Updater::Version &version)
{
    return std::tie(version.majorVersion, version.minorVersion, version.revisionNumber);
}

bool Updater::Version::operator<(const Version &other) const
{
    return versionKey(*this) < versionKey(other);
}

bool Updater::Version::operator>(const Version &other) const
{
    return versionKey(*this) > versionKey(other);
}

bool Updater::Version::operator==(const Version &other) const
{
    return versionKey(*this) == versionKey(other);
}

bool Updater::Version::operator>=(const Version &other) const
{
    return versionKey(*this) >= versionKey(other);
}

bool Updater::Version::operator<=(const Version &other) const
{
    return versionKey(*this) <= versionKey(other);
}

QString Updater::Version::versionString() const
{
    return QStringLiteral("%1.%2.%3").arg(majorVersion).arg(minorVersion).arg(revisionNumber);
}

Updater::Updater(BrowserWindow *window, QObject *parent)
    : QObject(parent)
    , m_networkManager(this)
    , m_window(window)
{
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

Updater::UpdateInfo Updater::readUpdateInfo(const QByteArray &file, const QString &runningVersion)
{
    UpdateInfo info;
    QTextStream stream(file);
    QString line;
    while (stream.readLineInto(&line)) {
        const QStringList fields = line.split(QLatin1Char(','));
        if (info.newestVersion.isEmpty())
            info.newestVersion = fields.first();
        if (fields.first() == runningVersion)
            break;
        for (int i = 1; i < fields.size(); ++i) {
            if (fields.at(i) == QLatin1String("fullUpdate"))
                info.fullUpdate = true;
            else if (fields.at(i) == QLatin1String("themeUpdate"))
                info.themeUpdate = true;
        }
    }
    return info;
}

bool Updater::isNewerRelease(const QString &newestVersion, const QString &runningVersion)
{
    const Version newest(newestVersion);
    return newest.isValid && newest > Version(runningVersion)
        && !runningVersion.contains(QLatin1String("closed-beta"));
}

void Updater::downloadUpdateInfoCompleted()
{
    QNetworkReply *reply = m_versionReply.data();
    if (!reply || sender() != reply)
        return;
    m_versionReply.clear();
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
    if (m_window)
        return m_window.data();
    const Application *app = Application::instance();
    return app ? app->getWindow() : nullptr;
}

} // namespace Kv
