/*
 * Ties a database transaction to a scope: the constructor begins it, commit() ends it, and the
 * destructor rolls back one that is still open.
 */
#include "privacy/sqltransaction.h"

#include "app/sqldatabase.h"

#include <QLoggingCategory>
#include <QSqlError>

Q_LOGGING_CATEGORY(lcLoginTransaction, "kelvra.passwords.database")

namespace Kv {

SqlTransaction::SqlTransaction()
    : m_database(SqlDatabase::instance()->database())
    , m_open(m_database.transaction())
{
}

SqlTransaction::~SqlTransaction()
{
    if (m_open)
        m_database.rollback();
}

bool SqlTransaction::commit()
{
    if (!m_open)
        return true;
    // Cleared before the attempt, because a failed commit is rolled back below and the destructor
    // must not repeat that.
    m_open = false;
    if (m_database.commit())
        return true;
    qCWarning(lcLoginTransaction) << "Cannot commit the change of the logins:"
                                  << m_database.lastError().text();
    SqlDatabase::reportWriteError(m_database.lastError());
    m_database.rollback();
    return false;
}

} // namespace Kv
