#pragma once

#include "kelvracore_export.h"

#include <QList>
#include <QPair>
#include <QString>

class QSqlDatabase;

namespace Kv {

// Carries the rows that can still be read out of a damaged browsing-data
// database into a fresh one made from the template. Each table of the fresh
// database is read from the damaged file row by row; a stretch of rows that
// cannot be read is stepped over by seeking past it, so one bad page costs
// only the rows on it. Only the columns the fresh table has are copied, and
// table and column names always come from the fresh database, never from the
// damaged file.
class KELVRA_CORE_EXPORT DatabaseRescue
{
public:
    // Rows carried over per table, in the fresh database's table order;
    // tables of which nothing could be read are left out.
    using Counts = QList<QPair<QString, int>>;

    static Counts carryOver(const QString &damagedFile, QSqlDatabase &fresh);

    // "12 history entries, 3 saved logins" and so on, for the user.
    static QString describe(const Counts &counts);
};

} // namespace Kv
