#pragma once

#include "kelvracore_export.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QPointer>

#include <vector>

namespace Kv::ADB {

class Rule;
class Subscription;

// The rules of one filter list as a two-level model: a single title row,
// and one row per rule below it, in the list's order. A real list holds tens
// of thousands of rules, so nothing is copied per rule: a row is a position
// in the list (or, while a filter text is set, an entry of a vector of
// positions), and the rows are handed to the view in batches as it scrolls.
//
// Every action finds its rule through the row's position and checks that
// the list still holds it. Removing a rule moves every later rule one place
// forward; the model moves its positions with it, so each row keeps
// addressing its own rule.
class KELVRA_CORE_EXPORT RulesModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    // The rule's position in its list, on every rule row.
    static constexpr int PositionRole = Qt::UserRole + 10;
    // Rows handed to the view at a time.
    static constexpr int BatchSize = 512;

    explicit RulesModel(Subscription *subscription, QObject *parent = nullptr);

    Subscription *subscription() const { return m_subscription.data(); }

    // Rebuilds the rows from the list (the filter text stays); the title
    // row shows the list's title again.
    void refresh();
    bool isFilled() const { return m_filled; }

    // The title row's text, until the next refresh.
    void setTitleText(const QString &text);
    QString titleText() const { return m_title; }

    // Shows only the rules whose text contains this one (any case).
    void setFilterText(const QString &text);
    QString filterText() const { return m_filter; }

    QModelIndex titleIndex() const;
    bool isTitle(const QModelIndex &index) const;
    // The rule's position for a rule row, -1 for any other index.
    int positionOf(const QModelIndex &index) const;
    // The row showing the position, fetching rows up to it; invalid when the
    // filter hides it.
    QModelIndex indexOfPosition(int position);
    // The rule of a row, or null when the list no longer holds it.
    Rule *ruleAt(const QModelIndex &index) const;

    // Editing (lists that can edit their rules only). A new rule is shown
    // even when it does not match the filter: the user just wrote it.
    int addRule(const QString &filter);
    bool removeRule(const QModelIndex &index);

    void setColors(const QColor &exception, const QColor &elementHiding, const QColor &disabled);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

private:
    // A line break would split the rule in two when the list is saved.
    static bool isSingleLine(const QString &text);

    int positionAt(int row) const;
    void rebuildRows(bool narrowing);
    void subscriptionChanged();
    void ruleRowsChanged();

    QPointer<Subscription> m_subscription;
    bool m_filled = false;
    QString m_title;
    QString m_filter;
    // Positions of the shown rules while a filter is set.
    std::vector<int> m_rows;
    int m_total = 0;
    int m_fetched = 0;
    // Set while this model edits the list, whose change signal it then ignores.
    bool m_editing = false;
    QColor m_exceptionColor;
    QColor m_elementHidingColor;
    QColor m_disabledColor;
};

} // namespace Kv::ADB
