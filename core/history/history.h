#pragma once

#include "kelvracore_export.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVector>

class QThreadPool;

namespace Kv {

class HistoryModel;
class WebView;

// The store of visited pages over the `history` table of the profile's
// browsing-data database: one row per address with its visit count, last
// visit and last title. Every change is announced through a signal so that
// views follow it without reading the table again.
//
// Operations that run statements return false when a statement failed; the
// table is then left as it was and no signal goes out. Addresses are stored
// without the password of their user information.
//
// Called on the GUI thread only; the completion jobs read the same table
// through their own connections.
class KELVRA_CORE_EXPORT History : public QObject
{
    Q_OBJECT

public:
    struct HistoryEntry
    {
        qint64 id = 0;
        qint64 count = 0;
        QDateTime date;
        QUrl url;
        QString urlString;
        QString title;
    };

    explicit History(QObject *parent = nullptr);
    // Waits for the ranges being deleted.
    ~History() override;

    // Re-reads "Web-Settings/allowHistory". Recording reads it again before
    // every visit, so switching history off takes effect at once.
    void loadSettings();
    // Whether visits are recorded now.
    bool isSaving() const;
    void setSaving(bool state);

    // Records the view's current page; the view calls it after every
    // successful load.
    void addHistoryEntry(WebView *view);
    // Records one visit: a new row, or one more visit of a stored address.
    // True also when nothing is to be recorded (recording off, an empty or
    // internal address).
    bool addHistoryEntry(const QUrl &url, QString title);

    bool deleteHistoryEntry(int id);
    // Deletes the rows in one transaction; ids without a row are skipped.
    bool deleteHistoryEntry(const QList<int> &ids);
    bool deleteHistoryEntry(const QString &url, const QString &title);

    // Ids of the rows last visited between end (the earlier bound) and start
    // (the later one), both in milliseconds since the epoch and inclusive.
    QList<int> indexesFromTimeRange(qint64 start, qint64 end);
    // Deletes the rows last visited between end and start (bounds as above)
    // as they are now, on a thread of its own: a large range never holds the
    // window up. The rows go in slices of one transaction each; they leave
    // with historyEntryDeleted once their slice is committed. Should a slice
    // fail, the range stops there and the model reads the table again.
    void deleteTimeRange(qint64 start, qint64 end);
    // Whether rows of a range are still to be deleted.
    bool isDeletingRanges() const { return m_pendingRanges > 0; }
    bool urlIsStored(const QString &url);
    QVector<HistoryEntry> mostVisited(int count);

    // Empties the table and the web engine's visited links.
    bool clearHistory();

    static QString titleCaseLocalizedMonth(int month);

    // The tree model every history view shares, created on the first call.
    HistoryModel *model();

Q_SIGNALS:
    void historyEntryAdded(const Kv::History::HistoryEntry &entry);
    void historyEntryEdited(
        const Kv::History::HistoryEntry &before, const Kv::History::HistoryEntry &after);
    void historyEntryDeleted(const Kv::History::HistoryEntry &entry);
    void resetHistory();
    // The ranges asked for are all deleted, or given up after a failure.
    void rangesDeleted();

private:
    // Runs on the deleting thread.
    static bool deleteRowsBetween(
        qint64 start, qint64 end, QVector<HistoryEntry> *entries, bool *done);
    void rowsDeleted(const QVector<HistoryEntry> &entries, bool ok);

    bool m_isSaving = true;
    bool m_allowHistory = true;
    HistoryModel *m_model = nullptr;
    QThreadPool *m_deletions;
    int m_pendingRanges = 0;
};

} // namespace Kv

Q_DECLARE_METATYPE(Kv::History::HistoryEntry)
