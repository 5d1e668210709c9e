/*
 * Gathers the facts that go into every usage report once, when the tracker is made, and then sends
 * each report as a GET request whose query carries all the data. prepareUrlQuery() lays down the
 * common items, the public send methods add their own, and send() issues the request or drops it
 * when the tracker is disabled. Dimensions and visit variables are kept between reports, so they
 * must be set before the first report meant to carry them. Nothing in a reply is read; replies are
 * only freed.
 */
#include "utils/piwiktracker.h"

#include "app/settings.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QGuiApplication>
#include <QLocale>
#include <QNetworkRequest>
#include <QScreen>
#include <QSysInfo>
#include <QUuid>

namespace {

QString operatingSystem()
{
#if defined(Q_OS_MACOS)
    return QStringLiteral("Macintosh ") + QSysInfo::prettyProductName();
#elif defined(Q_OS_WIN)
    return QStringLiteral("Windows ") + QSysInfo::prettyProductName();
#elif defined(Q_OS_LINUX)
    return QStringLiteral("Linux ") + QSysInfo::prettyProductName();
#else
    return QStringLiteral("Other");
#endif
}

} // namespace

PiwikTracker::PiwikTracker(
    QCoreApplication *parent, const QUrl &trackerUrl, int siteId, const QString &clientId)
    : QObject(parent)
    , m_networkAccessManager(this)
    , m_trackerUrl(trackerUrl)
    , m_siteId(siteId)
    , m_clientId(clientId)
{
    connect(&m_networkAccessManager, &QNetworkAccessManager::finished, this,
        &PiwikTracker::replyFinished);

    // The name is read once, here, so the application must have set it before it makes the
    // tracker.
    if (parent)
        m_appName = QCoreApplication::applicationName();

    // A disabled tracker leaves no id behind either.
    if (m_clientId.isEmpty() && isEnabled()) {
        Kv::Settings settings;
        // A stored id is reused, so later runs count as the same visitor. An id passed by the
        // caller skips this block and is not stored.
        if (settings.contains(QStringLiteral("PiwikClientId"))) {
            m_clientId = settings.value(QStringLiteral("PiwikClientId")).toString();
        } else {
            // The MD5 digest has 32 hex digits and the first 16 are kept, the length the protocol
            // takes for a visitor id. The randomness comes from the UUID; the hash only shapes it.
            const QByteArray uuid = QUuid::createUuid().toString().toUtf8();
            m_clientId = QString::fromLatin1(
                QCryptographicHash::hash(uuid, QCryptographicHash::Md5).toHex().left(16));
            settings.setValue(QStringLiteral("PiwikClientId"), m_clientId);
        }
    }

    // Without a GUI application or a screen the size stays empty, and prepareUrlQuery() leaves
    // "res" out.
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        if (const QScreen *screen = gui->primaryScreen()) {
            const QRect geometry = screen->geometry();
            m_screenResolution
                = QStringLiteral("%1x%2").arg(geometry.width()).arg(geometry.height());
        }
    }

    // A system locale of "de_DE" is reported as "de-de".
    m_userLanguage = QLocale::system().name().toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
    m_userAgent = QStringLiteral("Mozilla/5.0 (") + operatingSystem() + QStringLiteral("; ")
        + m_userLanguage + QStringLiteral(") PiwikTracker/0.1 (Qt/5.12.0 )");
}

bool PiwikTracker::isEnabled() const
{
    const QString scheme = m_trackerUrl.scheme();
    return m_trackerUrl.isValid() && !m_trackerUrl.host().isEmpty()
        && (scheme == QLatin1String("https") || scheme == QLatin1String("http"));
}

QUrlQuery PiwikTracker::prepareUrlQuery(const QString &path) const
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("idsite"), QString::number(m_siteId));
    query.addQueryItem(QStringLiteral("_id"), m_clientId);
    query.addQueryItem(QStringLiteral("cid"), m_clientId);
    query.addQueryItem(
        QStringLiteral("url"), QStringLiteral("http://") + m_appName + QLatin1Char('/') + path);
    query.addQueryItem(QStringLiteral("rec"), QStringLiteral("1"));
    query.addQueryItem(QStringLiteral("apiv"), QStringLiteral("1"));
    if (!m_screenResolution.isEmpty())
        query.addQueryItem(QStringLiteral("res"), m_screenResolution);
    if (!m_userAgent.isEmpty())
        query.addQueryItem(QStringLiteral("ua"), m_userAgent);
    if (!m_userLanguage.isEmpty())
        query.addQueryItem(QStringLiteral("lang"), m_userLanguage);
    // Dimension 3 is sent as the item "dimension3", with every kind of report.
    for (auto it = m_customDimensions.cbegin(); it != m_customDimensions.cend(); ++it)
        query.addQueryItem(QStringLiteral("dimension") + QString::number(it.key()), it.value());
    return query;
}

// Builds a JSON object: a single variable "a" with value "b" gives {"1":["a","b"]}. Name and value
// are filled in by one arg() call, so a "%3" inside a name is not taken for a placeholder.
QString PiwikTracker::getVisitVariables() const
{
    if (m_visitVariables.isEmpty())
        return QString();
    QStringList entries;
    int position = 1;
    for (auto it = m_visitVariables.cbegin(); it != m_visitVariables.cend(); ++it, ++position)
        entries.append(
            QStringLiteral("\"%1\":[\"%2\",\"%3\"]").arg(position).arg(it.key(), it.value()));
    return QLatin1Char('{') + entries.join(QLatin1Char(',')) + QLatin1Char('}');
}

// Of the three kinds of report, only this one carries the visit variables.
void PiwikTracker::sendVisit(const QString &path, const QString &actionName)
{
    QUrlQuery query = prepareUrlQuery(path);
    const QString variables = getVisitVariables();
    if (!variables.isEmpty())
        query.addQueryItem(QStringLiteral("_cvar"), variables);
    if (!actionName.isEmpty())
        query.addQueryItem(QStringLiteral("action_name"), actionName);
    send(query);
}

void PiwikTracker::sendEvent(const QString &path, const QString &category, const QString &action,
    const QString &name, int value)
{
    QUrlQuery query = prepareUrlQuery(path);
    if (!category.isEmpty())
        query.addQueryItem(QStringLiteral("e_c"), category);
    if (!action.isEmpty())
        query.addQueryItem(QStringLiteral("e_a"), action);
    if (!name.isEmpty())
        query.addQueryItem(QStringLiteral("e_n"), name);
    // The value is sent even when it is 0, unlike the texts above, which are left out when empty.
    query.addQueryItem(QStringLiteral("e_v"), QString::number(value));
    send(query);
}

void PiwikTracker::sendPing()
{
    QUrlQuery query = prepareUrlQuery(QString());
    query.addQueryItem(QStringLiteral("ping"), QStringLiteral("1"));
    send(query);
}

void PiwikTracker::setCustomDimension(int id, const QString &value)
{
    m_customDimensions.insert(id, value);
}

void PiwikTracker::setCustomVisitVariables(const QString &name, const QString &value)
{
    m_visitVariables.insert(name, value);
}

void PiwikTracker::send(const QUrlQuery &query)
{
    // Callers need not check first: a report from a disabled tracker ends here, before any network
    // access.
    if (!isEnabled())
        return;

    QUrl url(m_trackerUrl.toString() + QStringLiteral("/piwik.php"));
    url.setQuery(query);
    // Certificate errors are not ignored: a report that cannot be sent to the
    // real server is dropped.
    QNetworkReply *reply = m_networkAccessManager.get(QNetworkRequest(url));
    connect(reply, &QNetworkReply::errorOccurred, this, &PiwikTracker::replyError);
}

void PiwikTracker::replyFinished(QNetworkReply *reply)
{
    // The manager leaves its replies to the receiver to free. Deletion is deferred because the
    // reply must not be destroyed inside a slot handling its finished signal.
    reply->deleteLater();
}

void PiwikTracker::replyError(QNetworkReply::NetworkError code)
{
    // A failed report is not retried. The reply is not freed here, since finished follows an error
    // too and replyFinished() does it.
    Q_UNUSED(code)
}
