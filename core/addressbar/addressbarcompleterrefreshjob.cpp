/*
 * Builds the rows for one address-bar edit on a pool thread and reports back through finished().
 * The constructor queues runJob() at once; it collects history rows, adds their icons, works out
 * the domain completion and last puts the row for the typed text in front. Cancelling only raises
 * a flag that runJob() checks between steps, so a cancelled job finishes too and may hold part of
 * its rows. Deleting a job blocks until its worker is done.
 */
#include "addressbar/addressbarcompleterrefreshjob.h"

#include "addressbar/addressbarcompletermodel.h"
#include "addressbar/historycompletionquery.h"
#include "app/application.h"
#include "app/sqldatabase.h"
#include "utils/iconprovider.h"

#include <QCoreApplication>
#include <QFutureInterface>
#include <QFutureWatcher>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardItem>
#include <QThreadPool>
#include <QUrl>

namespace Kv {

namespace {

// Creation order of the jobs. Wall-clock milliseconds would give two quick
// edits the same stamp and the newer result would be dropped as stale.
std::atomic<qint64> s_lastTimestamp { 0 };

// True while the process may still run worker jobs: the application object
// exists and is not shutting down.
bool applicationIsRunning()
{
    if (!QCoreApplication::instance() || QCoreApplication::closingDown())
        return false;
    const Application *app = Application::instance();
    // A missing Application object does not stop a job; one that is closing does.
    return !app || !app->isClosing();
}

QStandardItem *historyItem(const QVariant &id, const QString &address, const QVariant &title)
{
    const QUrl url(address);
    auto *item = new QStandardItem;
    item->setText(QString::fromUtf8(url.toEncoded()));
    item->setData(id, AddressBarCompleterModel::HistoryIdRole);
    item->setData(title, AddressBarCompleterModel::TitleRole);
    item->setData(url, AddressBarCompleterModel::UrlRole);
    item->setData(false, AddressBarCompleterModel::IsBookmarkRole);
    return item;
}

} // namespace

AddressBarCompleterRefreshJob::AddressBarCompleterRefreshJob(const QString &searchString)
    : m_searchString(searchString.trimmed())
    , m_timestamp(s_lastTimestamp.fetch_add(1, std::memory_order_relaxed) + 1)
    , m_watcher(new QFutureWatcher<void>(this))
{
    // Connected before setFuture(), so the watcher's signal cannot be missed.
    connect(m_watcher, &QFutureWatcherBase::finished, this,
        &AddressBarCompleterRefreshJob::slotFinished);
    // Reported as started before the worker is queued: waitForFinished() returns at once on a
    // future that has not started, and the destructor would then free fields the worker is about
    // to use.
    QFutureInterface<void> future;
    future.reportStarted();
    m_watcher->setFuture(future.future());
    QThreadPool::globalInstance()->start([this, future]() mutable {
        runJob();
        future.reportFinished();
    });
}

AddressBarCompleterRefreshJob::~AddressBarCompleterRefreshJob()
{
    // The worker may still use the job's fields.
    m_watcher->waitForFinished();
    qDeleteAll(m_items);
}

QList<QStandardItem *> AddressBarCompleterRefreshJob::takeCompletions()
{
    // The swap leaves m_items empty, so the destructor does not delete rows the caller now owns.
    QList<QStandardItem *> items;
    items.swap(m_items);
    return items;
}

void AddressBarCompleterRefreshJob::jobCancelled()
{
    m_cancelled.store(true, std::memory_order_release);
}

void AddressBarCompleterRefreshJob::slotFinished()
{
    emit finished();
}

void AddressBarCompleterRefreshJob::runJob()
{
    if (isCanceled() || !applicationIsRunning())
        return;

    if (m_searchString.isEmpty())
        completeMostVisited();
    else
        completeFromHistory();

    for (QStandardItem *item : qAsConst(m_items)) {
        // Checked for every row, so a cancelled job stops after at most one more icon lookup.
        if (isCanceled())
            return;
        const QUrl url = item->data(AddressBarCompleterModel::UrlRole).toUrl();
        item->setData(IconProvider::imageForUrl(url, false), AddressBarCompleterModel::FaviconImageRole);
    }
    if (isCanceled())
        return;

    if (!m_searchString.isEmpty()) {
        const QString address = HistoryCompletionQuery::newestDomainMatch(m_searchString);
        if (!address.isEmpty())
            m_domainCompletion = createDomainCompletion(QUrl(address).host(QUrl::FullyDecoded));
        if (isCanceled())
            return;

        // This row stands for the typed text itself. It is put in front last, so the icon loop
        // above never looks it up, and it lands at row 0, where the view expects the row marked
        // VisitSearchItemRole.
        auto *item = new QStandardItem;
        item->setText(m_searchString);
        item->setData(m_searchString, AddressBarCompleterModel::UrlRole);
        item->setData(m_searchString, AddressBarCompleterModel::SearchStringRole);
        item->setData(true, AddressBarCompleterModel::VisitSearchItemRole);
        m_items.prepend(item);
    }
}

void AddressBarCompleterRefreshJob::completeMostVisited()
{
    QSqlQuery query(SqlDatabase::instance()->database());
    // A failed query leaves the list empty, and the job still finishes normally.
    if (!query.exec(
            QStringLiteral("SELECT id, url, title FROM history ORDER BY count DESC LIMIT 15")))
        return;

    while (query.next())
        m_items.append(historyItem(query.value(0), query.value(1).toString(), query.value(2)));
}

void AddressBarCompleterRefreshJob::completeFromHistory()
{
    const auto rows = HistoryCompletionQuery::historyRows(m_searchString, 20);
    for (const HistoryCompletionQuery::Row &row : rows) {
        QStandardItem *item = historyItem(row.id, row.url, row.title);
        item->setData(row.count, AddressBarCompleterModel::VisitCountRole);
        item->setData(m_searchString, AddressBarCompleterModel::SearchStringRole);
        m_items.append(item);
    }
}

QString AddressBarCompleterRefreshJob::createDomainCompletion(const QString &host) const
{
    const QLatin1String www("www.");
    if (m_searchString.startsWith(www) && !host.startsWith(www))
        return www + host;
    if (!m_searchString.startsWith(www) && host.startsWith(www))
        return host.mid(4);
    return host;
}

} // namespace Kv
