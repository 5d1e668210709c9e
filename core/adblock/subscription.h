#pragma once

#include "kelvracore_export.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QVector>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace Kv::ADB {

class Rule;

// One filter list of the ad blocker, kept as a text file in the profile's
// "adblock" folder: three header lines ("Title: ", "Url: ", the list's own
// "[Adblock ..." line), then one filter per line. A list with an address is
// refreshed from it on request; the downloaded text replaces the file.
//
// The subscription owns its rules. They are held through shared pointers so
// that an index built from them (which holds them too) stays valid while the
// list is reloaded, edited or deleted.
class KELVRA_CORE_EXPORT Subscription : public QObject
{
    Q_OBJECT

public:
    explicit Subscription(const QString &title, QObject *parent = nullptr);
    ~Subscription() override;

    QString title() const { return m_title; }
    QString filePath() const { return m_filePath; }
    void setFilePath(const QString &path) { m_filePath = path; }
    QUrl url() const { return m_url; }
    void setUrl(const QUrl &url) { m_url = url; }

    virtual void loadSubscription(const QStringList &disabledRules);
    virtual void saveSubscription();
    virtual bool canEditRules() const;
    virtual bool canBeRemoved() const;
    // Editing; a plain subscription refuses all three.
    virtual int addRule(Rule *rule);
    virtual bool removeRule(int offset);
    virtual Rule *replaceRule(Rule *rule, int offset);

    Rule *rule(int offset) const;
    int ruleCount() const { return m_rules.size(); }
    QVector<Rule *> allRulles() const;
    // The rules together with their ownership, for an index to hold.
    QVector<std::shared_ptr<Rule>> sharedRules() const { return m_rules; }

    Rule *enableRule(int offset);
    Rule *disableRule(int offset);

    // The rules of a bare filter list (its "[Adblock" line, if any, first).
    static QVector<std::shared_ptr<Rule>> readFilterList(const QByteArray &data,
                                                         Subscription *owner,
                                                         const QSet<QString> &disabledFilters);
    // The address the default list is downloaded from.
    static QUrl easyListUrl();

public Q_SLOTS:
    void updateSubscription();

Q_SIGNALS:
    void subscriptionChanged();
    void subscriptionUpdated();
    void subscriptionError(const QString &message);

protected Q_SLOTS:
    void subscriptionDownloaded();

protected:
    virtual bool saveDownloadedData(const QByteArray &data);

    // One rule for each line of UTF-8 text from the byte position on.
    static QVector<std::shared_ptr<Rule>> createRules(const QByteArray &data, int position,
                                                      Subscription *owner,
                                                      const QSet<QString> &disabledFilters);
    void scheduleUpdate();

    QPointer<QNetworkReply> m_reply;
    QVector<std::shared_ptr<Rule>> m_rules;

private:
    QNetworkAccessManager *networkAccessManager();

    QString m_title;
    QString m_filePath;
    QUrl m_url;
    bool m_updated = false;
    QNetworkAccessManager *m_ownAccessManager = nullptr;
};

} // namespace Kv::ADB
