/*
 * Keeps the links of the history tree in step: a node sits in its parent's list and points back at
 * that parent, and deleting a node frees everything below it. The constructor puts a new node last
 * among its siblings, while changeParent() puts it first.
 */
#include "history/historyitem.h"

#include <QDateTime>

namespace Kv {

HistoryItem::HistoryItem(HistoryItem *parent)
    : m_parent(parent)
{
    if (m_parent)
        m_parent->m_children.append(this);
}

HistoryItem::~HistoryItem()
{
    if (m_parent)
        m_parent->removeChild(this);
    // Children must not take themselves out of the list being walked.
    const QList<HistoryItem *> children = m_children;
    m_children.clear();
    for (HistoryItem *child : children) {
        child->m_parent = nullptr;
        delete child;
    }
}

// Null detaches the node: it leaves the old parent's list, and freeing it is then up to the
// caller.
void HistoryItem::changeParent(HistoryItem *parent)
{
    if (m_parent)
        m_parent->removeChild(this);
    m_parent = parent;
    if (m_parent)
        m_parent->m_children.prepend(this);
}

void HistoryItem::appendChild(HistoryItem *child)
{
    m_children.removeOne(child);
    child->m_parent = this;
    m_children.append(child);
}

void HistoryItem::prependChild(HistoryItem *child)
{
    m_children.removeOne(child);
    child->m_parent = this;
    m_children.prepend(child);
}

void HistoryItem::instertChild(int index, HistoryItem *child)
{
    // Taken out before the range test, so index counts the list without the child: moving the
    // first of three children to the end takes index 2.
    m_children.removeOne(child);
    if (index < 0 || index > m_children.size())
        return;
    child->m_parent = this;
    m_children.insert(index, child);
}

void HistoryItem::removeChild(HistoryItem *child)
{
    // The child is taken off the list but not deleted.
    m_children.removeOne(child);
}

void HistoryItem::removeChild(int index)
{
    if (index >= 0 && index < m_children.size())
        m_children.removeAt(index);
}

HistoryItem *HistoryItem::child(int row) const
{
    return row >= 0 && row < m_children.size() ? m_children.at(row) : nullptr;
}

int HistoryItem::row() const
{
    return m_parent ? m_parent->indexOfChild(const_cast<HistoryItem *>(this)) : 0;
}

quint64 HistoryItem::startTimestamp() const
{
    if (m_startTimestamp == quint64(-1))
        return quint64(QDateTime::currentMSecsSinceEpoch());
    return m_startTimestamp;
}

} // namespace Kv
