/*
 * Gathers the rules of the manager's subscriptions into one index and answers matching questions
 * from the current one. A rebuild goes from update() through startBuild() to the pool, and its
 * result returns as a queued call on this object's thread. The generation number and the build
 * flags are plain members, so update(), updateNow() and clear() must be called on that thread;
 * only m_index is exchanged atomically.
 */
#include "adblock/matcher.h"

#include "adblock/manager.h"
#include "adblock/request.h"
#include "adblock/ruleindex.h"
#include "adblock/subscription.h"

#include <QUrl>
#include <QWebEngineUrlRequestInfo>

namespace Kv::ADB {

namespace {

QVector<RuleIndex::List> listsOf(const Manager *manager)
{
    QVector<RuleIndex::List> lists;
    for (const Subscription *subscription : manager->subscriptions())
        lists.append(RuleIndex::List { subscription->title(), subscription->sharedRules() });
    return lists;
}

} // namespace

Matcher::Matcher(Manager *manager)
    : QObject(manager)
    , m_manager(manager)
    , m_index(std::make_shared<const RuleIndex>())
{
    m_pool.setMaxThreadCount(1);
    connect(manager, &Manager::enabledChanged, this, &Matcher::enabledChanged);
}

Matcher::~Matcher()
{
    // A build still running reports back to this object.
    m_pool.waitForDone();
    clear();
}

const Rule *Matcher::match(const QWebEngineUrlRequestInfo &request, const QString &domain,
                           const QString &urlText) const
{
    return index()->match(Request(request), domain, urlText);
}

bool Matcher::adBlockDisabledForUrl(const QUrl &url) const
{
    return index()->adBlockDisabledForUrl(url);
}

QString Matcher::elementHidingRules() const
{
    return index()->elementHidingRules();
}

QString Matcher::elementHidingRulesForDomain(const QString &domain) const
{
    return index()->elementHidingRulesForDomain(domain);
}

std::shared_ptr<const RuleIndex> Matcher::index() const
{
    return std::atomic_load(&m_index);
}

void Matcher::setIndex(std::shared_ptr<const RuleIndex> index)
{
    // Readers that already hold the old index keep it alive until they let go.
    std::atomic_store(&m_index, std::move(index));
}

void Matcher::updateNow()
{
    ++m_generation;
    // The lists are read afresh below, so a waiting rebuild would add nothing.
    m_pending = false;
    setIndex(std::make_shared<const RuleIndex>(listsOf(m_manager)));
    emit indexUpdated();
}

void Matcher::update()
{
    ++m_generation;
    if (m_building) {
        m_pending = true;
        return;
    }
    startBuild();
}

void Matcher::startBuild()
{
    m_building = true;
    const quint64 generation = m_generation;
    // The lists are taken here, on the thread that owns them; the worker only
    // reads rules, which the taken lists keep alive.
    const QVector<RuleIndex::List> lists = listsOf(m_manager);
    m_pool.start([this, generation, lists] {
        auto index = std::make_shared<const RuleIndex>(lists);
        QMetaObject::invokeMethod(
            this,
            [this, generation, index] {
                m_building = false;
                // A result counts only if nothing changed since its start: begun at 4, with two
                // update() calls raising the number to 6, it is dropped and one new build starts
                // with 6.
                if (generation == m_generation) {
                    setIndex(index);
                    emit indexUpdated();
                }
                if (m_pending) {
                    m_pending = false;
                    startBuild();
                }
            },
            Qt::QueuedConnection);
    });
}

void Matcher::clear()
{
    // Makes a running build's result stale. m_building stays set until that build reports, so an
    // update() before then waits as pending.
    ++m_generation;
    m_pending = false;
    setIndex(std::make_shared<const RuleIndex>());
}

void Matcher::enabledChanged(bool enabled)
{
    if (enabled)
        update();
    else
        clear();
}

} // namespace Kv::ADB
