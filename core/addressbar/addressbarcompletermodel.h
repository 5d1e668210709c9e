#pragma once

#include "kelvracore_export.h"

#include <QSqlQuery>
#include <QStandardItemModel>

namespace Kv {

// The rows of the address-bar completion popup, shared by every address bar.
// Rows are built by the refresh jobs off the GUI thread and handed over here,
// where they get their icon and learn whether their page is open in a tab.
class KELVRA_CORE_EXPORT AddressBarCompleterModel : public QStandardItemModel
{
    Q_OBJECT

public:
    enum Role {
        HistoryIdRole = Qt::UserRole + 1,
        TitleRole = Qt::UserRole + 2,
        UrlRole = Qt::UserRole + 3,
        VisitCountRole = Qt::UserRole + 4,
        IsBookmarkRole = Qt::UserRole + 5,
        BookmarkItemRole = Qt::UserRole + 6,
        SearchStringRole = Qt::UserRole + 7,
        OpenTabWidgetRole = Qt::UserRole + 8,
        OpenTabIndexRole = Qt::UserRole + 9,
        FaviconImageRole = Qt::UserRole + 10,
        VisitSearchItemRole = Qt::UserRole + 11,
        SearchSuggestionRole = Qt::UserRole + 12,
    };

    explicit AddressBarCompleterModel(QObject *parent = nullptr);

    // Prepared and bound on the calling thread's connection, not executed.
    // Typed text only ever reaches the statements as bound values, with the
    // LIKE wildcards escaped, so "%" and "_" match themselves.
    static QSqlQuery createHistoryQuery(const QString &searchString, int limit, bool exactMatch);
    // Without a statement when there is nothing to ask. With recentRows
    // above 0 only that many of the most recently visited rows are searched:
    // a match there is the newest of all, found without sorting every match
    // of a short text.
    static QSqlQuery createDomainQuery(const QString &text, int recentRows = 0);
    // Typed text made to match as it stands: the LIKE wildcards and the
    // escape character itself are escaped, for patterns used with ESCAPE '\'.
    static QString escapedForLike(QString text);

    void setCompletions(const QList<QStandardItem *> &items);
    void addCompletions(const QList<QStandardItem *> &items);

    void setTabPosition(QStandardItem *item) const;
    QList<QStandardItem *> suggestionItems() const;
    void refreshTabPositions() const;
};

} // namespace Kv
