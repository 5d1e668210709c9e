#pragma once

#include "kelvracore_export.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWebEnginePage>

class QUrl;

namespace Kv {

class HTML5PermissionsNotification;
class WebPage;

// The site-permission store: for each of the six powerful features a page may
// ask for, the origins the user allowed and the origins the user denied, kept
// in the settings group "HTML5-Permissions". A request from a listed origin is
// answered at once; any other is put to the user in a bar inside the tab.
// One store per process, made by Kv::Application::permissionsManager().
class KELVRA_CORE_EXPORT HTML5PermissionsManager : public QObject
{
    Q_OBJECT

public:
    explicit HTML5PermissionsManager(QObject *parent = nullptr);

    void loadSettings();
    void saveSettings();

    void requestPermissions(
        WebPage *page, const QUrl &origin, const QWebEnginePage::Feature &feature);
    void rememberPermissions(const QUrl &origin, const QWebEnginePage::Feature &feature,
        const QWebEnginePage::PermissionPolicy &policy);

    // The features the store knows, in their settings order, and their keys.
    static QList<QWebEnginePage::Feature> features();
    static QString grantedKey(QWebEnginePage::Feature feature);
    static QString deniedKey(QWebEnginePage::Feature feature);

    // Reads or writes the two lists of every feature in the settings file.
    static void readLists(QHash<QWebEnginePage::Feature, QStringList> &granted,
        QHash<QWebEnginePage::Feature, QStringList> &denied);
    static void writeLists(const QHash<QWebEnginePage::Feature, QStringList> &granted,
        const QHash<QWebEnginePage::Feature, QStringList> &denied);

private:
    QHash<QWebEnginePage::Feature, QStringList> m_granted;
    QHash<QWebEnginePage::Feature, QStringList> m_denied;
    // The questions open in tabs.
    QList<QPointer<HTML5PermissionsNotification>> m_bars;
};

} // namespace Kv
