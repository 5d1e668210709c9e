#include "app/sqldatabase.h"

#include "app/savefailure.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QThreadStorage>

Q_LOGGING_CATEGORY(lcSqlDatabase, "kelvra.database")

namespace Kv {

namespace {

// The connection of one worker thread; it goes when the thread ends, so idle
// pool threads that retire leave no open database handle behind.
class ThreadConnection
{
public:
    ThreadConnection(const QString &databaseName, const QString &connectOptions, int generation)
        : m_name(QStringLiteral("kelvra-browsedata-%1").arg(s_counter.fetchAndAddRelaxed(1)))
        , m_generation(generation)
    {
        m_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_database.setDatabaseName(databaseName);
        m_database.setConnectOptions(connectOptions);
        if (!m_database.open()) {
            qCWarning(lcSqlDatabase)
                << "Cannot open the database for a worker thread:" << m_database.lastError().text();
            return;
        }
        // Workers scan whole tables (the completion reads the history on
        // every keystroke): map the file rather than copy every page through
        // read(). Nothing depends on it; a failure only costs speed.
        QSqlQuery mmap(m_database);
        mmap.exec(QStringLiteral("PRAGMA mmap_size = 268435456"));
    }

    ~ThreadConnection()
    {
        m_database.close();
        m_database = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }

    QSqlDatabase database() const { return m_database; }
    int generation() const { return m_generation; }

private:
    static QAtomicInteger<quint64> s_counter;

    QString m_name;
    int m_generation = 0;
    QSqlDatabase m_database;
};

QAtomicInteger<quint64> ThreadConnection::s_counter(1);

} // namespace

Q_GLOBAL_STATIC(QThreadStorage<ThreadConnection *>, s_threadConnections)

SqlDatabase *SqlDatabase::instance()
{
    static SqlDatabase database;
    return &database;
}

void SqlDatabase::setDatabase(const QSqlDatabase &database)
{
    QMutexLocker locker(&m_mutex);
    m_databaseName = database.databaseName();
    m_connectOptions = database.connectOptions();
    m_generation.fetchAndAddRelease(1);
}

QSqlDatabase SqlDatabase::database() const
{
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        return QSqlDatabase::database();

    // Workers ask at every query: a connection that is still current is
    // handed out without taking the lock.
    const bool current = s_threadConnections()->hasLocalData()
        && s_threadConnections()->localData()->generation() == m_generation.loadAcquire();
    if (!current) {
        QMutexLocker locker(&m_mutex);
        // The old connection, if any, is closed and removed as it is replaced.
        s_threadConnections()->setLocalData(new ThreadConnection(
            m_databaseName, m_connectOptions, m_generation.loadRelaxed()));
    }
    return s_threadConnections()->localData()->database();
}

void SqlDatabase::reportWriteError(const QSqlError &error)
{
    // The primary result codes of the database library for a write the
    // file system refused: read-only, input/output error, disk full, cannot
    // open the journal.
    enum { ReadOnly = 8, InputOutput = 10, Full = 13, CannotOpen = 14 };
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok) & 0xFF;
    if (!ok || (code != ReadOnly && code != InputOutput && code != Full && code != CannotOpen))
        return;
    SqlDatabase *self = instance();
    QMutexLocker locker(&self->m_mutex);
    const QString file = self->m_databaseName;
    locker.unlock();
    SaveFailure::report(file, error.databaseText());
}

} // namespace Kv
