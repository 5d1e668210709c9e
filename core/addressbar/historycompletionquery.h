#pragma once

#include "kelvracore_export.h"

#include <QString>
#include <QVariant>
#include <QVector>

namespace Kv {

// The completion's two history lookups, answered at a cost that does not grow
// with the history. Each gives exactly the rows of the plain queries of
// AddressBarCompleterModel (same rows, same order), found another way:
//
// - The newest rows first: a text that many rows hold has its newest
//   matches among the most recently visited pages, so the plain query runs
//   on those alone, walking the date index from the newest row down to a
//   bound. When it finds all it was asked for, nothing older can come first.
// - Otherwise the text is rare, and an index gives the few rows holding it:
//   the history's trigram index for words of three characters or more, the
//   terms that begin with the text for shorter ones, the address index for
//   the domain completion. The candidates are checked with the plain
//   patterns, so the index only has to find a superset.
//
// All run on the calling thread's connection. Without a complete text index (a profile whose index is still being built)
// the plain queries run.
class KELVRA_CORE_EXPORT HistoryCompletionQuery
{
public:
    struct Row
    {
        QVariant id;
        QString url;
        QVariant title;
        QVariant count;
        bool operator==(const Row &other) const
        {
            return id == other.id && url == other.url && title == other.title
                && count == other.count;
        }
    };

    // The rows of createHistoryQuery(searchString, limit, false).
    static QVector<Row> historyRows(const QString &searchString, int limit);
    // The url of createDomainQuery(text): the newest address that begins with
    // the text; empty when none.
    static QString newestDomainMatch(const QString &text);

    // The same lookups through the plain queries alone.
    static QVector<Row> plainHistoryRows(const QString &searchString, int limit);
    static QString plainDomainMatch(const QString &text);

    // How many of the newest rows the lookups read before they use an index.
    static constexpr int recentRows = 10000;
};

} // namespace Kv
