/*
 * Decides permission requests from web pages using two in-memory lists of origins per feature, and
 * keeps those lists in step with the settings. The constructor fills the lists, and a request is
 * then matched against them, with a notification bar opened only when neither list holds the
 * origin. The bar's remembered answer comes back through rememberPermissions(), which extends one
 * list and writes all of them out. The static key, read and write functions use no instance state,
 * so other code can work on the stored lists directly, but a live store sees such changes only
 * after loadSettings().
 */
#include "web/html5permissionsmanager.h"

#include "app/settings.h"
#include "web/html5permissionsnotification.h"
#include "web/webpage.h"
#include "web/webview.h"

#include <QLoggingCategory>
#include <QMetaEnum>
#include <QUrl>

Q_LOGGING_CATEGORY(lcPermissions, "kelvra.permissions")

namespace Kv {

namespace {

const QString group = QStringLiteral("HTML5-Permissions");

} // namespace

HTML5PermissionsManager::HTML5PermissionsManager(QObject *parent)
    : QObject(parent)
{
    loadSettings();
}

// Reading and writing both loop over this list, so a feature missing here is neither loaded nor
// saved, and requestPermissions() denies it. An added feature also needs a stem in keyStem().
QList<QWebEnginePage::Feature> HTML5PermissionsManager::features()
{
    return { QWebEnginePage::Notifications, QWebEnginePage::Geolocation,
        QWebEnginePage::MediaAudioCapture, QWebEnginePage::MediaVideoCapture,
        QWebEnginePage::MediaAudioVideoCapture, QWebEnginePage::MouseLock };
}

// The stems are part of the stored format: Geolocation is spelled "GeoLocation" here, giving
// "GeoLocationGranted" and "GeoLocationDenied". Changing a stem would orphan the entries already
// saved under it.
static QString keyStem(QWebEnginePage::Feature feature)
{
    switch (feature) {
    case QWebEnginePage::Notifications:
        return QStringLiteral("Notifications");
    case QWebEnginePage::Geolocation:
        return QStringLiteral("GeoLocation");
    case QWebEnginePage::MediaAudioCapture:
        return QStringLiteral("MediaAudioCapture");
    case QWebEnginePage::MediaVideoCapture:
        return QStringLiteral("MediaVideoCapture");
    case QWebEnginePage::MediaAudioVideoCapture:
        return QStringLiteral("MediaAudioVideoCapture");
    case QWebEnginePage::MouseLock:
        return QStringLiteral("MouseLock");
    default:
        return QString();
    }
}

QString HTML5PermissionsManager::grantedKey(QWebEnginePage::Feature feature)
{
    return keyStem(feature) + QLatin1String("Granted");
}

QString HTML5PermissionsManager::deniedKey(QWebEnginePage::Feature feature)
{
    return keyStem(feature) + QLatin1String("Denied");
}

void HTML5PermissionsManager::readLists(QHash<QWebEnginePage::Feature, QStringList> &granted,
    QHash<QWebEnginePage::Feature, QStringList> &denied)
{
    Settings settings;
    settings.beginGroup(group);
    for (const QWebEnginePage::Feature feature : features()) {
        // Assigning replaces whatever the caller's hash held and creates an entry even when
        // nothing is stored. requestPermissions() relies on that entry to recognise a known
        // feature.
        granted[feature] = settings.value(grantedKey(feature), QStringList()).toStringList();
        denied[feature] = settings.value(deniedKey(feature), QStringList()).toStringList();
    }
    settings.endGroup();
}

void HTML5PermissionsManager::writeLists(const QHash<QWebEnginePage::Feature, QStringList> &granted,
    const QHash<QWebEnginePage::Feature, QStringList> &denied)
{
    Settings settings;
    settings.beginGroup(group);
    for (const QWebEnginePage::Feature feature : features()) {
        // A feature absent from the hash yields an empty list, which overwrites the stored one, so
        // callers must pass complete hashes.
        settings.setValue(grantedKey(feature), granted.value(feature));
        settings.setValue(deniedKey(feature), denied.value(feature));
    }
    settings.endGroup();
}

void HTML5PermissionsManager::loadSettings()
{
    readLists(m_granted, m_denied);
}

void HTML5PermissionsManager::saveSettings()
{
    writeLists(m_granted, m_denied);
}

void HTML5PermissionsManager::requestPermissions(
    WebPage *page, const QUrl &origin, const QWebEnginePage::Feature &feature)
{
    if (!page)
        return;

    // This tests whether the feature has lists at all, not whether they hold any sites.
    if (!m_granted.contains(feature) || !m_denied.contains(feature)) {
        qCWarning(lcPermissions).noquote()
            << "HTML5PermissionsManager: Unknown feature"
            << QMetaEnum::fromType<QWebEnginePage::Feature>().valueToKey(feature);
        // A request must get an answer, or the page waits for ever: what the
        // user was never asked about is denied.
        page->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
        return;
    }

    // Matching is by exact text, so this must be the same toString() form that
    // rememberPermissions() stores. The granted list is checked first and wins if an origin is in
    // both.
    const QString site = origin.toString();
    if (m_granted.value(feature).contains(site)) {
        page->setFeaturePermission(origin, feature, QWebEnginePage::PermissionGrantedByUser);
        return;
    }
    if (m_denied.value(feature).contains(site)) {
        page->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
        return;
    }

    WebView *view = page->view();
    if (!view) {
        // No tab to ask in: the request would stay open for ever.
        page->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
        return;
    }
    // A page asks as often as it likes: while its question for the origin
    // and feature is open, a new request joins it, and the one answer goes
    // to them all.
    m_bars.removeAll(nullptr);
    for (const QPointer<HTML5PermissionsNotification> &bar : qAsConst(m_bars)) {
        if (bar->asks(page, origin, feature))
            return;
    }
    auto *bar = new HTML5PermissionsNotification(origin, page, feature);
    m_bars.append(bar);
    view->addNotification(bar);
}

void HTML5PermissionsManager::rememberPermissions(const QUrl &origin,
    const QWebEnginePage::Feature &feature, const QWebEnginePage::PermissionPolicy &policy)
{
    if (origin.isEmpty())
        return;

    // Any policy other than a grant is filed as a denial.
    if (policy == QWebEnginePage::PermissionGrantedByUser)
        m_granted[feature].append(origin.toString());
    else
        m_denied[feature].append(origin.toString());

    saveSettings();
}

} // namespace Kv
