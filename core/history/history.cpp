#include "history/history.h"

#include "history/historytextindex.h"

#include "app/application.h"
#include "app/settings.h"
#include "app/sqldatabase.h"
#include "history/historymodel.h"
#include "utils/iconprovider.h"
#include "web/webview.h"

#include <QLoggingCategory>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThreadPool>
#include <QTimeZone>
#include <QWebEngineProfile>

#include <limits>

Q_LOGGING_CATEGORY(lcHistory, "kelvra.history")

namespace Kv {

namespace {

QWebEngineProfile *webProfile()
{
    Application *app = Application::instance();
    return app ? app->webProfile() : nullptr;
}

bool privateBrowsing()
{
    Application *app = Application::instance();
    return app && app->privateBrowsing();
}

bool exec(QSqlQuery &query)
{
    if (query.exec())
        return true;
    qCWarning(lcHistory).noquote()
        << "A history statement failed:" << query.lastQuery() << "-" << query.lastError().text();
    SqlDatabase::reportWriteError(query.lastError());
    return false;
}

bool exec(QSqlQuery &query, const QString &statement)
{
    if (query.exec(statement))
        return true;
    qCWarning(lcHistory).noquote()
        << "A history statement failed:" << statement << "-" << query.lastError().text();
    SqlDatabase::reportWriteError(query.lastError());
    return false;
}

QString urlString(const QUrl &url)
{
    return QString::fromUtf8(url.toEncoded());
}

// The key under which the site-icon store keeps a page's icon.
QString iconKey(const QUrl &url)
{
    return QString::fromUtf8(url.toEncoded(QUrl::RemoveFragment | QUrl::StripTrailingSlash));
}

// The keys as a JSON array of strings, for json_each(). Written directly:
// building a QJsonArray of thousands of keys took longer than the icons'
// statement itself.
QString jsonStrings(const QStringList &strings)
{
    QString json;
    json.reserve(strings.size() * 64);
    json += QLatin1Char('[');
    for (const QString &string : strings) {
        if (json.size() > 1)
            json += QLatin1Char(',');
        json += QLatin1Char('"');
        for (const QChar c : string) {
            if (c == QLatin1Char('"') || c == QLatin1Char('\\')) {
                json += QLatin1Char('\\');
                json += c;
            } else if (c.unicode() < 0x20) {
                json += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            } else {
                json += c;
            }
        }
        json += QLatin1Char('"');
    }
    json += QLatin1Char(']');
    return json;
}

// Local dates and times of many moments close together. Converting each
// through the zone looked the zone's data up again for every one; the
// offset from UTC is looked up once for each stretch between two of the
// zone's transitions instead. The dates name the same moments and the same
// local times.
class LocalDates
{
public:
    QDateTime at(qint64 msecs)
    {
        if (!m_zone.isValid())
            return QDateTime::fromMSecsSinceEpoch(msecs);
        if (msecs < m_from || msecs >= m_to) {
            const QDateTime utc = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
            m_offset = m_zone.offsetFromUtc(utc);
            m_from = std::numeric_limits<qint64>::min();
            m_to = std::numeric_limits<qint64>::max();
            // No transition on a side: the offset holds for ever that way.
            if (m_zone.hasTransitions()) {
                const QDateTime previous = m_zone.previousTransition(utc.addMSecs(1)).atUtc;
                const QDateTime next = m_zone.nextTransition(utc).atUtc;
                if (previous.isValid())
                    m_from = previous.toMSecsSinceEpoch();
                if (next.isValid())
                    m_to = next.toMSecsSinceEpoch();
            }
        }
        return QDateTime::fromMSecsSinceEpoch(msecs, Qt::OffsetFromUTC, m_offset);
    }

private:
    const QTimeZone m_zone = QTimeZone::systemTimeZone();
    qint64 m_from = 1;
    qint64 m_to = 0;
    int m_offset = 0;
};

} // namespace

History::History(QObject *parent)
    : QObject(parent)
    , m_deletions(new QThreadPool(this))
{
    m_deletions->setMaxThreadCount(1);
    qRegisterMetaType<HistoryEntry>();
    loadSettings();
}

History::~History()
{
    m_deletions->waitForDone();
}

void History::loadSettings()
{
    Settings settings;
    m_allowHistory = settings.value(QStringLiteral("Web-Settings/allowHistory"), true).toBool();
}

bool History::isSaving() const
{
    return m_isSaving && m_allowHistory && !privateBrowsing();
}

void History::setSaving(bool state)
{
    m_isSaving = state;
}

void History::addHistoryEntry(WebView *view)
{
    if (view)
        addHistoryEntry(view->url(), view->title());
}

bool History::addHistoryEntry(const QUrl &pageUrl, QString title)
{
    loadSettings();
    if (!isSaving())
        return true;

    const QString scheme = pageUrl.scheme();
    if (pageUrl.isEmpty() || scheme == QLatin1String("kelvra")
        || scheme == QLatin1String("view-source") || scheme == QLatin1String("file")
        || scheme == QLatin1String("data")) {
        return true;
    }

    // A password typed into an address is no part of the history.
    const QUrl url = pageUrl.adjusted(QUrl::RemovePassword);
    if (title.isEmpty())
        title = tr("Empty page");

    QSqlQuery query(SqlDatabase::instance()->database());
    query.prepare(QStringLiteral("SELECT id, count, date, title FROM history WHERE url=?"));
    query.addBindValue(url.toString());
    if (!exec(query))
        return false;

    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (query.next()) {
        HistoryEntry before;
        before.id = query.value(0).toInt();
        before.count = query.value(1).toInt();
        before.date = QDateTime::fromMSecsSinceEpoch(query.value(2).toLongLong());
        before.url = url;
        before.urlString = urlString(url);
        before.title = query.value(3).toString();

        QSqlQuery update(SqlDatabase::instance()->database());
        update.prepare(
            QStringLiteral("UPDATE history SET count = count + 1, date=?, title=? WHERE url=?"));
        update.addBindValue(now);
        update.addBindValue(title);
        update.addBindValue(url.toString());
        if (!exec(update))
            return false;

        HistoryEntry after = before;
        after.count = before.count + 1;
        after.date = QDateTime::fromMSecsSinceEpoch(now);
        after.title = title;
        emit historyEntryEdited(before, after);
        return true;
    }

    QSqlQuery insert(SqlDatabase::instance()->database());
    insert.prepare(
        QStringLiteral("INSERT INTO history (count, date, url, title) VALUES (1,?,?,?)"));
    insert.addBindValue(now);
    insert.addBindValue(url.toString());
    insert.addBindValue(title);
    if (!exec(insert))
        return false;

    HistoryEntry entry;
    entry.id = insert.lastInsertId().toInt();
    entry.count = 1;
    entry.date = QDateTime::fromMSecsSinceEpoch(now);
    entry.url = url;
    entry.urlString = urlString(url);
    entry.title = title;
    emit historyEntryAdded(entry);
    return true;
}

bool History::deleteHistoryEntry(int id)
{
    return deleteHistoryEntry(QList<int> { id });
}

bool History::deleteHistoryEntry(const QList<int> &ids)
{
    QSqlDatabase db = SqlDatabase::instance()->database();
    if (!db.transaction()) {
        qCWarning(lcHistory) << "Cannot start deleting history rows:" << db.lastError().text();
        return false;
    }

    // The views hear of a deletion only once it is committed. The statements
    // are prepared once: deleting a whole month runs them thousands of times.
    QVector<HistoryEntry> deleted;
    bool ok = true;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT count, date, url, title FROM history WHERE id=?"));
    QSqlQuery remove(db);
    remove.prepare(QStringLiteral("DELETE FROM history WHERE id=?"));
    QSqlQuery icon(db);
    icon.prepare(QStringLiteral("DELETE FROM icons WHERE url=?"));
    for (int id : ids) {
        query.bindValue(0, id);
        if (!(ok = exec(query)))
            break;
        if (!query.next())
            continue;

        HistoryEntry entry;
        entry.id = id;
        entry.count = query.value(0).toInt();
        entry.date = QDateTime::fromMSecsSinceEpoch(query.value(1).toLongLong());
        entry.url = QUrl(query.value(2).toString());
        entry.urlString = urlString(entry.url);
        entry.title = query.value(3).toString();
        query.finish();

        remove.bindValue(0, id);
        if (!(ok = exec(remove)))
            break;

        icon.bindValue(0, iconKey(entry.url));
        if (!(ok = exec(icon)))
            break;

        deleted.append(entry);
    }
    query.finish();

    if (!ok || !db.commit()) {
        if (ok) {
            qCWarning(lcHistory) << "Cannot delete history rows:" << db.lastError().text();
            SqlDatabase::reportWriteError(db.lastError());
        }
        db.rollback();
        return false;
    }

    QList<QUrl> urls;
    urls.reserve(deleted.size());
    for (const HistoryEntry &entry : qAsConst(deleted)) {
        urls.append(entry.url);
        emit historyEntryDeleted(entry);
    }
    if (QWebEngineProfile *profile = webProfile(); profile && !urls.isEmpty())
        profile->clearVisitedLinks(urls);
    return true;
}

bool History::deleteHistoryEntry(const QString &url, const QString &title)
{
    QSqlQuery query(SqlDatabase::instance()->database());
    query.prepare(QStringLiteral("SELECT id FROM history WHERE url=? AND title=?"));
    query.addBindValue(url);
    query.addBindValue(title);
    if (!exec(query))
        return false;
    if (!query.next())
        return true;
    return deleteHistoryEntry(query.value(0).toInt());
}

QList<int> History::indexesFromTimeRange(qint64 start, qint64 end)
{
    QList<int> ids;
    if (start < 0 || end < 0)
        return ids;

    QSqlQuery query(SqlDatabase::instance()->database());
    query.prepare(QStringLiteral("SELECT id FROM history WHERE date BETWEEN ? AND ?"));
    query.addBindValue(end);
    query.addBindValue(start);
    if (!exec(query))
        return ids;
    while (query.next())
        ids.append(query.value(0).toInt());
    return ids;
}

void History::deleteTimeRange(qint64 start, qint64 end)
{
    if (start < 0 || end < 0)
        return;
    // Visits made from now on stay, whatever their date says.
    const qint64 later = qMin(start, QDateTime::currentMSecsSinceEpoch());
    ++m_pendingRanges;
    // One thread deletes, range after range, through a connection of its
    // own; the views hear of each slice's rows once it is committed.
    m_deletions->start([this, later, end] {
        bool ok = true;
        bool done = false;
        // The window hears of a slice's rows in batches, each in a turn of
        // its own: the rows of a whole slice at once, and freeing them, would
        // hold it up.
        constexpr int batchRows = 2000;
        while (ok && !done) {
            QVector<HistoryEntry> entries;
            ok = deleteRowsBetween(later, end, &entries, &done);
            int first = 0;
            do {
                const QVector<HistoryEntry> batch = entries.mid(first, batchRows);
                first += batchRows;
                QMetaObject::invokeMethod(
                    this, [this, batch, ok] { rowsDeleted(batch, ok); }, Qt::QueuedConnection);
            } while (first < entries.size());
        }
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (--m_pendingRanges == 0)
                    emit rangesDeleted();
            },
            Qt::QueuedConnection);
    });
}

void History::rowsDeleted(const QVector<HistoryEntry> &entries, bool ok)
{
    QList<QUrl> urls;
    urls.reserve(entries.size());
    for (const HistoryEntry &entry : entries) {
        urls.append(entry.url);
        emit historyEntryDeleted(entry);
    }
    if (QWebEngineProfile *profile = webProfile(); profile && !urls.isEmpty())
        profile->clearVisitedLinks(urls);
    // The views took the rows for gone: they read the table again.
    if (!ok && m_model)
        m_model->reload();
}

bool History::deleteRowsBetween(
    qint64 start, qint64 end, QVector<HistoryEntry> *entries, bool *done)
{
    // Rows per transaction: a write of the browser meanwhile waits for one
    // slice at most, and every slice still touches many rows per page.
    constexpr int sliceRows = 20000;

    QSqlDatabase db = SqlDatabase::instance()->database();
    // A slice changes pages of the table, of every index and of the text
    // index all over the file. With the library's small default cache they
    // would be written out before the commit, each time syncing the journal
    // and locking the file against every reader. The cache shrinks back once
    // the slice is done.
    QSqlQuery cache(db);
    const QVariant defaultCache = cache.exec(QStringLiteral("PRAGMA cache_size")) && cache.next()
        ? cache.value(0)
        : QVariant();
    cache.finish();
    cache.exec(QStringLiteral("PRAGMA cache_size = -65536"));
    const auto restoreCache = qScopeGuard([&cache, &defaultCache] {
        if (defaultCache.isValid())
            cache.exec(QStringLiteral("PRAGMA cache_size = %1").arg(defaultCache.toLongLong()));
    });

    if (!db.transaction()) {
        qCWarning(lcHistory) << "Cannot start deleting history rows:" << db.lastError().text();
        SqlDatabase::reportWriteError(db.lastError());
        return false;
    }
    // The newest rows of the range first, as the bucket lists them; the
    // same rows go in one statement.
    const QString slice = QStringLiteral(
        "SELECT id FROM history WHERE date BETWEEN ? AND ? ORDER BY date DESC LIMIT ?");
    QSqlQuery select(db);
    select.setForwardOnly(true);
    select.prepare(QStringLiteral("SELECT id, count, date, url, title FROM history WHERE id IN (")
        + slice + QLatin1Char(')'));
    select.addBindValue(end);
    select.addBindValue(start);
    select.addBindValue(sliceRows);
    LocalDates dates;
    QStringList iconKeys;
    bool ok = exec(select);
    while (ok && select.next()) {
        HistoryEntry entry;
        entry.id = select.value(0).toLongLong();
        entry.count = select.value(1).toLongLong();
        entry.date = dates.at(select.value(2).toLongLong());
        entry.url = QUrl(select.value(3).toString());
        entry.urlString = urlString(entry.url);
        entry.title = select.value(4).toString();
        iconKeys.append(iconKey(entry.url));
        entries->append(entry);
    }
    select.finish();
    QSqlQuery remove(db);
    remove.prepare(QStringLiteral("DELETE FROM history WHERE id IN (") + slice + QLatin1Char(')'));
    remove.addBindValue(end);
    remove.addBindValue(start);
    remove.addBindValue(sliceRows);
    ok = ok && exec(remove);
    // The icons of the slice's pages go in one statement as well, their keys
    // bound as one array.
    QSqlQuery icons(db);
    icons.prepare(
        QStringLiteral("DELETE FROM icons WHERE url IN (SELECT value FROM json_each(?))"));
    icons.addBindValue(jsonStrings(iconKeys));
    ok = ok && (entries->isEmpty() || exec(icons));
    if (!ok || !db.commit()) {
        if (ok) {
            qCWarning(lcHistory) << "Cannot delete history rows:" << db.lastError().text();
            SqlDatabase::reportWriteError(db.lastError());
        }
        db.rollback();
        entries->clear();
        return false;
    }
    *done = entries->size() < sliceRows;
    return true;
}

bool History::urlIsStored(const QString &url)
{
    QSqlQuery query(SqlDatabase::instance()->database());
    query.prepare(QStringLiteral("SELECT id FROM history WHERE url=?"));
    query.addBindValue(url);
    return exec(query) && query.next();
}

QVector<History::HistoryEntry> History::mostVisited(int count)
{
    QVector<HistoryEntry> entries;
    QSqlQuery query(SqlDatabase::instance()->database());
    if (!exec(query,
            QStringLiteral(
                "SELECT count, date, id, title, url FROM history ORDER BY count DESC LIMIT %1")
                .arg(count)))
        return entries;
    while (query.next()) {
        HistoryEntry entry;
        entry.count = query.value(0).toInt();
        entry.date = QDateTime::fromMSecsSinceEpoch(query.value(1).toLongLong());
        entry.id = query.value(2).toInt();
        entry.title = query.value(3).toString();
        entry.url = QUrl(query.value(4).toString());
        entry.urlString = urlString(entry.url);
        entries.append(entry);
    }
    return entries;
}

bool History::clearHistory()
{
    QSqlQuery query(SqlDatabase::instance()->database());
    if (!HistoryTextIndex::deleteAllHistory(SqlDatabase::instance()->database())) {
        qCWarning(lcHistory) << "A history statement failed: the history could not be cleared";
        return false;
    }
    // The stored icons name the visited pages as well.
    if (IconProvider *icons = IconProvider::instance())
        icons->clearIcons();
    // Compacting only gives the space back; the rows are gone already.
    exec(query, QStringLiteral("VACUUM"));

    if (QWebEngineProfile *profile = webProfile())
        profile->clearAllVisitedLinks();
    emit resetHistory();
    return true;
}

HistoryModel *History::model()
{
    if (!m_model)
        m_model = new HistoryModel(this);
    return m_model;
}

QString History::titleCaseLocalizedMonth(int month)
{
    switch (month) {
    case 1:
        return tr("January");
    case 2:
        return tr("February");
    case 3:
        return tr("March");
    case 4:
        return tr("April");
    case 5:
        return tr("May");
    case 6:
        return tr("June");
    case 7:
        return tr("July");
    case 8:
        return tr("August");
    case 9:
        return tr("September");
    case 10:
        return tr("October");
    case 11:
        return tr("November");
    case 12:
        return tr("December");
    default:
        qCWarning(lcHistory) << "Month number out of range!";
        return QString();
    }
}

} // namespace Kv
