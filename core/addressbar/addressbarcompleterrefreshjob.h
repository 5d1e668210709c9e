#pragma once

#include "kelvracore_export.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>

class QStandardItem;
template<typename T> class QFutureWatcher;

namespace Kv {

// One completion refresh for one edit of an address bar. It starts at once
// on the global thread pool, reads the history through the worker thread's
// own database connection, and keeps the rows it built until the completer
// takes them; rows never taken are deleted with the job.
//
// The job lives on the GUI thread. The worker touches only the job's own
// fields and new items that are in no model yet; the GUI thread reads them
// only after finished().
class KELVRA_CORE_EXPORT AddressBarCompleterRefreshJob : public QObject
{
    Q_OBJECT

public:
    // The text is trimmed; an empty one asks for the most visited pages.
    explicit AddressBarCompleterRefreshJob(const QString &searchString);
    ~AddressBarCompleterRefreshJob() override;

    // Orders the jobs by creation: a strictly growing number, so two jobs
    // made in the same millisecond still have an order.
    qint64 timestamp() const { return m_timestamp; }
    bool isCanceled() const { return m_cancelled.load(std::memory_order_acquire); }
    QString searchString() const { return m_searchString; }
    QList<QStandardItem *> completions() const { return m_items; }
    // The rows pass to the caller, which then owns them.
    QList<QStandardItem *> takeCompletions();
    QString domainCompletion() const { return m_domainCompletion; }

Q_SIGNALS:
    void finished();

public Q_SLOTS:
    void jobCancelled();

private Q_SLOTS:
    void slotFinished();

private:
    void runJob();
    void completeFromHistory();
    void completeMostVisited();
    QString createDomainCompletion(const QString &host) const;

    QString m_searchString;
    QString m_domainCompletion;
    qint64 m_timestamp;
    std::atomic<bool> m_cancelled { false };
    QList<QStandardItem *> m_items;
    QFutureWatcher<void> *m_watcher;
};

} // namespace Kv
