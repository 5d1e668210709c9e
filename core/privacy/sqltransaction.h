#pragma once

#include <QSqlDatabase>

namespace Kv {

// One transaction on the calling thread's browsing-data connection, rolled
// back unless commit() succeeds. Inside a transaction that is already open
// the outer one decides, and commit() only answers true.
class SqlTransaction
{
public:
    SqlTransaction();
    ~SqlTransaction();

    SqlTransaction(const SqlTransaction &) = delete;
    SqlTransaction &operator=(const SqlTransaction &) = delete;

    bool commit();

private:
    QSqlDatabase m_database;
    bool m_open = false;
};

} // namespace Kv
