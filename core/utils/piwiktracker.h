#pragma once

#include "kelvracore_export.h"

#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

class QCoreApplication;

// Reports launches, exits, first installations and page loads to an analytics
// server that speaks the Piwik HTTP tracking protocol: one GET of
// "<tracker>/piwik.php" per report, fire and forget. A tracker without an
// address sends nothing and stores nothing; the application gives it none in
// private browsing or when no analytics server is configured.
class KELVRA_CORE_EXPORT PiwikTracker : public QObject
{
    Q_OBJECT

public:
    // clientId empty: the id stored in the settings ("PiwikClientId"), made
    // and stored on first use.
    PiwikTracker(QCoreApplication *parent, const QUrl &trackerUrl, int siteId = 1,
        const QString &clientId = QString());

    bool isEnabled() const;
    QString clientId() const { return m_clientId; }

    void sendVisit(const QString &path, const QString &actionName = QString());
    void sendEvent(const QString &path, const QString &category, const QString &action,
        const QString &name, int value = 0);
    void sendPing();

    void setCustomDimension(int id, const QString &value);
    void setCustomVisitVariables(const QString &name, const QString &value);

    QUrlQuery prepareUrlQuery(const QString &path) const;
    QString getVisitVariables() const;

private Q_SLOTS:
    void replyFinished(QNetworkReply *reply);
    void replyError(QNetworkReply::NetworkError code);

private:
    void send(const QUrlQuery &query);

    QNetworkAccessManager m_networkAccessManager;
    QString m_appName;
    QUrl m_trackerUrl;
    int m_siteId;
    QString m_clientId;
    QString m_screenResolution;
    QString m_userAgent;
    QString m_userLanguage;
    QHash<int, QString> m_customDimensions;
    QHash<QString, QString> m_visitVariables;
};
