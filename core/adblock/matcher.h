#pragma once

#include "kelvracore_export.h"

#include <QObject>
#include <QThreadPool>

#include <memory>

class QUrl;
class QWebEngineUrlRequestInfo;

namespace Kv::ADB {

class Manager;
class Rule;
class RuleIndex;

// The index over the rules of all the manager's lists. The index itself is an
// immutable RuleIndex; a change of any list builds a new one on a worker
// thread and swaps it in when it is complete, so readers on any thread always
// see either the whole old index or the whole new one, and never wait for a
// rebuild. Rebuilds that are asked for while one runs are merged into one.
class KELVRA_CORE_EXPORT Matcher : public QObject
{
    Q_OBJECT

public:
    explicit Matcher(Manager *manager);
    ~Matcher() override;

    // The rule that blocks the request, or null. The rule stays valid while
    // the index that answered is in use; hold index() to keep it longer.
    const Rule *match(const QWebEngineUrlRequestInfo &request, const QString &domain,
                      const QString &urlText) const;
    bool adBlockDisabledForUrl(const QUrl &url) const;
    QString elementHidingRules() const;
    QString elementHidingRulesForDomain(const QString &domain) const;

    // The current index; safe to call on any thread.
    std::shared_ptr<const RuleIndex> index() const;

    // Builds the index on the calling thread and swaps it in at once.
    void updateNow();

public Q_SLOTS:
    // Rebuilds the index off this thread.
    void update();
    void clear();

Q_SIGNALS:
    // A new index is in use.
    void indexUpdated();

private Q_SLOTS:
    void enabledChanged(bool enabled);

private:
    void startBuild();
    void setIndex(std::shared_ptr<const RuleIndex> index);

    Manager *m_manager;
    std::shared_ptr<const RuleIndex> m_index; // read and written atomically
    QThreadPool m_pool;
    quint64 m_generation = 0;
    bool m_building = false;
    bool m_pending = false;
};

} // namespace Kv::ADB
