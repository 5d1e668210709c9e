#pragma once

#include "kelvracore_export.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkReply;
class QWidget;

namespace Kv {

class BrowserWindow;

// Checks once per start whether a newer release of the program has been
// published: ten seconds after start it fetches the update-information file
// ("/Kelvra/versions.txt" on the server named by "Services/updateServerUrl";
// no server set, no request) and tells the user when the newest version in it
// is newer than the running one. It never downloads or installs anything.
class KELVRA_CORE_EXPORT Updater : public QObject
{
    Q_OBJECT

public:
    // A program version of three numbers, read from a text such as "1.17.14".
    // Only the leading "major.minor.revision" counts, so a build suffix such
    // as "-rc2" or text around the number never changes the order.
    class KELVRA_CORE_EXPORT Version
    {
    public:
        explicit Version(const QString &text);

        bool operator<(const Version &other) const;
        bool operator>(const Version &other) const;
        bool operator==(const Version &other) const;
        bool operator>=(const Version &other) const;
        bool operator<=(const Version &other) const;

        QString versionString() const;

        bool isValid = false;
        int majorVersion = -1;
        int minorVersion = -1;
        int revisionNumber = -1;
    };

    // What the update-information file says: one line per version, newest
    // first, fields separated by ","; field 1 is the version, further fields
    // are flags. Reading stops at the running version's line.
    struct UpdateInfo
    {
        QString newestVersion; // field 1 as written in the file
        bool fullUpdate = false;
        bool themeUpdate = false;
    };

    // The window is the parent of the message box; when it is gone by then,
    // the application's current window is.
    explicit Updater(BrowserWindow *window, QObject *parent = nullptr);

    static QUrl updateInfoUrl();
    static UpdateInfo readUpdateInfo(const QByteArray &file, const QString &runningVersion);
    // Whether the user is told about the newest version.
    static bool isNewerRelease(const QString &newestVersion, const QString &runningVersion);

    void startDownloadingUpdateInfo(const QUrl &url);

private Q_SLOTS:
    void start();
    void downloadUpdateInfoCompleted();

private:
    QWidget *messageParent() const;

    QNetworkAccessManager m_networkManager;
    QPointer<QNetworkReply> m_versionReply;
    QPointer<QWidget> m_window;
    bool m_fullUpdateSeen = false;
    bool m_themeUpdateSeen = false;
};

} // namespace Kv
