#pragma once

#include "kelvracore_export.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class QSqlDatabase;

namespace Kv {

// A trigram index of the history's titles and addresses, so that the
// completion finds the rows holding a typed text without reading the whole
// table. It lives in the browsing-data database beside the history table
// (an SQLite full-text table that stores only the index, plus a view of its
// terms) and triggers keep it in step with every insert, update and delete,
// whoever writes the history.
//
// An existing profile gets the index in slices of rows, in id order, off the
// GUI thread: a one-row table records up to which id the index is complete,
// and the triggers only touch rows up to there, so the slices and the
// browser's own writes never index a row twice. Until the last slice is in,
// the index is incomplete and nobody reads it.
//
// The index is a filter only: it gives a superset of the rows holding a text
// (it folds case more widely than LIKE does), and every reader checks its
// candidates with the same LIKE patterns as the plain queries.
class KELVRA_CORE_EXPORT HistoryTextIndex
{
public:
    // Creates the index tables and triggers when they are missing. Cheap
    // when they exist; on an empty history it also completes the index.
    static bool create(const QSqlDatabase &database);
    // Indexes the next slice of at most `rows` rows in one transaction.
    // Returns false on an error; *done tells whether the index is complete.
    static bool indexSlice(const QSqlDatabase &database, int rows, bool *done);
    // create(), then slices until the index is complete; for a worker thread.
    static bool build(const QSqlDatabase &database);
    static bool isComplete(const QSqlDatabase &database);
    // Deletes every history row. With the index, the rows leave it all at
    // once rather than one by one through the triggers, which took seconds
    // for a large history.
    static bool deleteAllHistory(const QSqlDatabase &database);

    // The full-text query that selects rows holding every one of `words`
    // (each of three characters or more): a phrase per word, all required.
    static QString matchExpression(const QStringList &words);
    // The range of index terms that begin with `text` (one or two
    // characters): every place a text this short appears starts such a
    // term. False when the text cannot be looked up this way (letters whose
    // case the index folds differently from LIKE).
    static bool termRange(const QString &text, QString *from, QString *to);

    // Rows a slice of the build indexes: some tens of milliseconds of work,
    // the longest a history write of the browser waits for the build.
    static constexpr int sliceRows = 2000;

    // Names used in statements.
    static const QString table;
    static const QString terms;
};

} // namespace Kv
