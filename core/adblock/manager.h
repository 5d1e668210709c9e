#pragma once

#include "kelvracore_export.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <atomic>

class QDialog;
class QTimer;
class QUrl;
class QWebEngineUrlRequestInfo;

namespace Kv::ADB {

class CustomList;
class Matcher;
class Subscription;
class UrlInterceptor;

// The one ad-block object of the process. It reads the ad blocker's
// settings, finds the filter lists of the profile's "adblock" folder, owns
// them with the custom list, the matcher and the request interceptor, keeps
// the list of rules the user switched off, schedules the update of all lists
// every five days, answers the pages' questions for element-hiding style
// sheets, turns "abp" links into new lists and decides every request.
class KELVRA_CORE_EXPORT Manager : public QObject
{
    Q_OBJECT

public:
    explicit Manager(QObject *parent = nullptr);
    ~Manager() override;

    // Created on the first call; null once the process has deleted it.
    static Manager *instance();

    void load();
    void save();

    bool isEnabled() const { return m_enabled.load(std::memory_order_relaxed); }
    bool useLimitedEasyList() const { return m_useLimitedEasyList; }
    void setUseLimitedEasyList(bool useLimited);

    QList<Subscription *> subscriptions() const { return m_subscriptions; }
    Subscription *subscriptionByName(const QString &name) const;
    CustomList *customList() const;
    Matcher *matcher() const { return m_matcher; }

    QStringList disabledRules() const { return m_disabledRules; }
    void addDisabledRule(const QString &filter);
    void removeDisabledRule(const QString &filter);

    bool addSubscriptionFromUrl(const QUrl &url);
    Subscription *addSubscription(const QString &title, const QString &url);
    bool removeSubscription(Subscription *subscription);

    QString elementHidingRules(const QUrl &url) const;
    QString elementHidingRulesForDomain(const QUrl &url) const;

    bool canRunOnScheme(const QString &scheme) const;
    // Blocks or redirects the request when a rule blocks it; true then.
    bool block(QWebEngineUrlRequestInfo &request);

    // The address a blocked top-level page load goes to.
    static QUrl blockedPageUrl(const QString &filter, const QString &listTitle);
    // The file name a new list of this title gets in the "adblock" folder.
    static QString subscriptionFileName(const QString &title);
    // Has the application re-install the user's style sheet, once it can.
    static void reloadUserStyleSheet();

public Q_SLOTS:
    void setEnabled(bool enabled);
    void updateAllSubscriptions();
    QDialog *showDialog();
    void showRule();

Q_SIGNALS:
    void enabledChanged(bool enabled);

private:
    void connectSubscription(Subscription *subscription);
    bool holdsFile(const QString &path) const;
    void insertSubscription(Subscription *subscription);
    void writeDisabledRules();

    bool m_loaded = false;
    std::atomic<bool> m_enabled { false };
    bool m_useLimitedEasyList = true;
    QList<Subscription *> m_subscriptions;
    Matcher *m_matcher = nullptr;
    UrlInterceptor *m_interceptor = nullptr;
    QTimer *m_updateTimer = nullptr;
    QStringList m_disabledRules;
};

} // namespace Kv::ADB
