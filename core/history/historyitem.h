#pragma once

#include "history/history.h"
#include "kelvracore_export.h"

#include <QIcon>
#include <QList>
#include <QString>

namespace Kv {

// One node of the history tree: the invisible root, a time bucket ("Today",
// "This Week", a month...) or one visited address under a bucket. A node owns
// its children; its parent is only referred to.
//
// A bucket is told apart by its start timestamp, the later end of its time
// range, which is never 0 for a bucket; the value -1 (all bits set) stands
// for "now", so that the newest bucket keeps growing.
class KELVRA_CORE_EXPORT HistoryItem
{
public:
    explicit HistoryItem(HistoryItem *parent = nullptr);
    ~HistoryItem();

    HistoryItem(const HistoryItem &) = delete;
    HistoryItem &operator=(const HistoryItem &) = delete;

    History::HistoryEntry entry;
    QString title;
    bool canFetchMore = false;

    HistoryItem *parent() const { return m_parent; }
    void changeParent(HistoryItem *parent);

    void appendChild(HistoryItem *child);
    void prependChild(HistoryItem *child);
    // Spelled so for callers of the exported interface; nothing is inserted
    // at an index beyond the end.
    void instertChild(int index, HistoryItem *child);
    void removeChild(HistoryItem *child);
    void removeChild(int index);

    HistoryItem *child(int row) const;
    int childCount() const { return m_children.size(); }
    const QList<HistoryItem *> &children() const { return m_children; }
    int row() const;
    int indexOfChild(HistoryItem *child) const { return m_children.indexOf(child); }

    bool isTopLevel() const { return m_startTimestamp != 0; }

    QIcon icon() const { return m_icon; }
    void setIcon(const QIcon &icon) { m_icon = icon; }

    // The later end of a bucket's range in milliseconds; "now" for the
    // bucket stored with -1.
    quint64 startTimestamp() const;
    quint64 rawStartTimestamp() const { return m_startTimestamp; }
    void setStartTimestamp(quint64 start) { m_startTimestamp = start; }
    // The earlier end of a bucket's range, inclusive.
    quint64 endTimestamp() const { return m_endTimestamp; }
    void setEndTimestamp(quint64 end) { m_endTimestamp = end; }

private:
    HistoryItem *m_parent = nullptr;
    QList<HistoryItem *> m_children;
    QIcon m_icon;
    quint64 m_startTimestamp = 0;
    quint64 m_endTimestamp = 0;
};

} // namespace Kv
