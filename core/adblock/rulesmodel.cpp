/*
 * Presents one filter list to Qt item views as a title row with rule rows below it, and carries
 * edits back to the list. The model is empty until refresh() has run; after that a row is turned
 * into a list position, and the rule is read from the list whenever it is asked for. m_total
 * counts the rows that exist and m_fetched those the view knows of, so m_fetched must not exceed
 * m_total. Edits change the list first, with m_editing set, and are then reported to the view as a
 * change to one row.
 */
#include "adblock/rulesmodel.h"

#include "adblock/rule.h"
#include "adblock/subscription.h"
#include "utils/plaintext.h"

#include <QFont>

#include <algorithm>

namespace Kv::ADB {

namespace {

// Internal ids: the title row has none, rule rows point to the title.
constexpr quintptr s_titleId = 0;
// An index carries only its row and this id, never a rule pointer, so an index that outlives its
// rule has nothing dangling in it.
constexpr quintptr s_ruleId = 1;

} // namespace

RulesModel::RulesModel(Subscription *subscription, QObject *parent)
    : QAbstractItemModel(parent)
    , m_subscription(subscription)
{
    if (subscription) {
        connect(subscription, &Subscription::subscriptionChanged, this, &RulesModel::subscriptionChanged);
        // A list removed elsewhere (another window's preferences) leaves no
        // rows behind that would point into it.
        connect(subscription, &QObject::destroyed, this, [this] {
            // m_filled and m_title stay as they are, so the title row remains, now without
            // children. Emptying m_rows also matters to rebuildRows(), which reads the list for
            // every entry it finds there.
            beginResetModel();
            m_rows.clear();
            m_total = 0;
            m_fetched = 0;
            endResetModel();
        });
    }
}

bool RulesModel::isSingleLine(const QString &text)
{
    return !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'));
}

void RulesModel::refresh()
{
    beginResetModel();
    m_filled = true;
    m_title = m_subscription ? m_subscription->title() : QString();
    // Stored positions may no longer fit the list, so every rule is tested again rather than only
    // the rows shown.
    rebuildRows(false);
    endResetModel();
}

void RulesModel::setTitleText(const QString &text)
{
    m_title = text;
    // Before the first refresh there is no title row to announce, and that refresh will replace
    // this text with the list's title.
    if (m_filled) {
        const QModelIndex title = titleIndex();
        emit dataChanged(title, title);
    }
}

void RulesModel::setFilterText(const QString &text)
{
    if (text == m_filter)
        return;
    // A longer text that keeps the old one only needs the rows shown now.
    const bool narrowing = !m_filter.isEmpty() && text.contains(m_filter, Qt::CaseInsensitive);
    m_filter = text;
    if (!m_filled)
        return;
    beginResetModel();
    rebuildRows(narrowing);
    endResetModel();
}

// Callers wrap this in a model reset, since it replaces the rows without announcing any change.
// With narrowing, m_rows must still hold the result for a filter text contained in the new one:
// going from "ad" to "bads" qualifies, going from "ad" to "a" needs the full pass.
void RulesModel::rebuildRows(bool narrowing)
{
    const int count = m_subscription ? m_subscription->ruleCount() : 0;
    if (m_filter.isEmpty()) {
        // Without a filter the row number is the position, so the vector's memory is given back.
        m_rows.clear();
        m_rows.shrink_to_fit();
        m_total = count;
    } else {
        std::vector<int> rows;
        const auto matches = [this](int position) {
            // The list is not checked for null here: without one, count is 0 and m_rows is empty,
            // so neither loop below gets to call this.
            const Rule *rule = m_subscription->rule(position);
            // Read in place: a search runs over every rule of the list.
            return rule && rule->filterText().visit([this](auto text) {
                return text.contains(QStringView(m_filter), Qt::CaseInsensitive);
            });
        };
        if (narrowing) {
            for (int position : m_rows) {
                if (matches(position))
                    rows.push_back(position);
            }
        } else {
            for (int position = 0; position < count; ++position) {
                if (matches(position))
                    rows.push_back(position);
            }
        }
        m_rows.swap(rows);
        m_total = int(m_rows.size());
    }
    // The view starts again with one batch: of 1300 rows it first learns of 512.
    m_fetched = std::min(m_total, int(BatchSize));
}

QModelIndex RulesModel::titleIndex() const
{
    return m_filled ? createIndex(0, 0, s_titleId) : QModelIndex();
}

bool RulesModel::isTitle(const QModelIndex &index) const
{
    // An invalid index has the internal id 0 as well, so the id alone does not prove a title row.
    return index.isValid() && index.model() == this && index.internalId() == s_titleId;
}

int RulesModel::positionAt(int row) const
{
    if (row < 0 || row >= m_total)
        return -1;
    // With a filter and m_rows holding 3, 8 and 20, row 1 is position 8; without one, row 1 is
    // position 1.
    if (m_filter.isEmpty())
        return row;
    return m_rows[size_t(row)];
}

int RulesModel::positionOf(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this || index.internalId() != s_ruleId)
        return -1;
    return positionAt(index.row());
}

Rule *RulesModel::ruleAt(const QModelIndex &index) const
{
    const int position = positionOf(index);
    return position >= 0 && m_subscription ? m_subscription->rule(position) : nullptr;
}

QModelIndex RulesModel::indexOfPosition(int position)
{
    if (!m_filled || position < 0)
        return QModelIndex();
    int row = -1;
    if (m_filter.isEmpty()) {
        row = position < m_total ? position : -1;
    } else {
        const auto found = std::find(m_rows.cbegin(), m_rows.cend(), position);
        row = found == m_rows.cend() ? -1 : int(found - m_rows.cbegin());
    }
    if (row < 0)
        return QModelIndex();
    // Everything up to the wanted row is inserted in one step, which may exceed a batch: with 512
    // rows fetched, asking for row 700 inserts 512 to 700 and leaves m_fetched at 701.
    if (row >= m_fetched) {
        beginInsertRows(titleIndex(), m_fetched, row);
        m_fetched = row + 1;
        endInsertRows();
    }
    return createIndex(row, 0, s_ruleId);
}

int RulesModel::addRule(const QString &filter)
{
    const QString text = filter.trimmed();
    if (!m_subscription || !m_subscription->canEditRules() || text.isEmpty() || !isSingleLine(text))
        return -1;

    Subscription *list = m_subscription.data();
    auto *rule = new Rule(text, list);
    // If the list's signal rebuilt the rows during this call, the new rule would already be
    // counted, and the code below would count it a second time.
    m_editing = true;
    const int position = list->addRule(rule);
    m_editing = false;
    // A negative position means the list did not take the rule, so it is deleted here.
    if (position < 0) {
        delete rule;
        return -1;
    }
    if (!m_filled)
        return position;

    // Appended at the end of the list, so it is the last row.
    const bool allFetched = m_fetched == m_total;
    // The view is told only if it already has all the other rows. With 512 of 1300 fetched, the
    // new row lies beyond what it knows: only m_total grows, to 1301, and fetchMore() delivers the
    // row later.
    if (allFetched)
        beginInsertRows(titleIndex(), m_total, m_total);
    if (!m_filter.isEmpty())
        m_rows.push_back(position);
    ++m_total;
    if (allFetched) {
        ++m_fetched;
        endInsertRows();
    }
    return position;
}

bool RulesModel::removeRule(const QModelIndex &index)
{
    const int position = positionOf(index);
    if (position < 0 || !m_subscription || !m_subscription->canEditRules()
        || !m_subscription->rule(position)) {
        return false;
    }

    m_editing = true;
    const bool removed = m_subscription->removeRule(position);
    m_editing = false;
    if (!removed)
        return false;

    // The list has already dropped the rule, so the row comes from the index and is not looked up
    // again by position.
    const int row = index.row();
    beginRemoveRows(titleIndex(), row, row);
    if (!m_filter.isEmpty()) {
        m_rows.erase(m_rows.begin() + row);
        // Every later rule moved one place forward in the list.
        for (int &later : m_rows) {
            // With rows 3, 8 and 20, removing position 8 leaves 3 and 20, and 20 becomes 19.
            // Without a filter nothing needs moving, because rows and positions shift together.
            if (later > position)
                --later;
        }
    }
    --m_total;
    // The removed row was one the view had, so both counts drop and the number of rows still to be
    // fetched stays the same.
    --m_fetched;
    endRemoveRows();
    return true;
}

void RulesModel::setColors(const QColor &exception, const QColor &elementHiding, const QColor &disabled)
{
    m_exceptionColor = exception;
    m_elementHidingColor = elementHiding;
    m_disabledColor = disabled;
    ruleRowsChanged();
}

void RulesModel::subscriptionChanged()
{
    // The model's own edits announce their row themselves, and an unfilled model has no rows to
    // update.
    if (m_editing || !m_filled)
        return;
    // Another view edited the list: positions may have moved, so the rows
    // are taken again. Plain lists only switch rules on and off.
    if (m_subscription && m_subscription->canEditRules()) {
        // refresh() puts the list's title back, so a text given to setTitleText() is carried
        // across it.
        const QString title = m_title;
        refresh();
        m_title = title;
    } else {
        ruleRowsChanged();
    }
}

void RulesModel::ruleRowsChanged()
{
    // Without fetched rows the last index would have row -1.
    if (m_fetched > 0)
        emit dataChanged(createIndex(0, 0, s_ruleId), createIndex(m_fetched - 1, 0, s_ruleId));
}

QModelIndex RulesModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return QModelIndex();
    if (!parent.isValid())
        return m_filled && row == 0 ? createIndex(0, 0, s_titleId) : QModelIndex();
    // Rows not fetched yet get no index, in line with rowCount().
    if (isTitle(parent) && row < m_fetched)
        return createIndex(row, 0, s_ruleId);
    return QModelIndex();
}

QModelIndex RulesModel::parent(const QModelIndex &child) const
{
    if (child.isValid() && child.internalId() == s_ruleId)
        return titleIndex();
    return QModelIndex();
}

int RulesModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return m_filled ? 1 : 0;
    return isTitle(parent) ? m_fetched : 0;
}

int RulesModel::columnCount(const QModelIndex &parent) const
{
    Q_UNUSED(parent)
    return 1;
}

bool RulesModel::hasChildren(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return m_filled;
    // This asks m_total, not m_fetched: if every fetched row has been removed while others wait,
    // the title must still count as having children so that the view goes on to fetch them.
    return isTitle(parent) && m_total > 0;
}

bool RulesModel::canFetchMore(const QModelIndex &parent) const
{
    return isTitle(parent) && m_fetched < m_total;
}

void RulesModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    // With 1300 rows and 512 fetched, last is 1023; the next call is cut off at 1299, the final
    // row.
    const int last = std::min(m_total, m_fetched + int(BatchSize)) - 1;
    beginInsertRows(parent, m_fetched, last);
    m_fetched = last + 1;
    endInsertRows();
}

QVariant RulesModel::data(const QModelIndex &index, int role) const
{
    if (isTitle(index)) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return m_title;
        case Qt::FontRole: {
            QFont font;
            font.setWeight(QFont::Bold);
            return font;
        }
        default:
            return QVariant();
        }
    }

    const int position = positionOf(index);
    const Rule *rule = position >= 0 && m_subscription ? m_subscription->rule(position) : nullptr;
    if (!rule)
        return QVariant();

    const bool enabled = rule->isEnabled();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return rule->filter();
    case Qt::ToolTipRole:
        // Filter lists come from outside: a rule is shown as text.
        return PlainText::toolTip(rule->filter());
    case PositionRole:
        return position;
    case Qt::CheckStateRole:
        // A disabled comment has no check box. A comment that is enabled keeps one, so it can be
        // switched off. flags() and setData() follow the same rule.
        if (!enabled && rule->isComment())
            return QVariant();
        return enabled ? Qt::Checked : Qt::Unchecked;
    case Qt::ForegroundRole: {
        QColor color;
        // The first match wins: a disabled exception gets the disabled colour, not the exception
        // colour. A colour that was never set is invalid, and the view then uses its own.
        if (!enabled)
            color = m_disabledColor;
        else if (rule->isException())
            color = m_exceptionColor;
        else if (rule->isCSSRule())
            color = m_elementHidingColor;
        return color.isValid() ? QVariant(color) : QVariant();
    }
    case Qt::FontRole:
        if (!enabled && !rule->isComment()) {
            QFont font;
            font.setItalic(true);
            return font;
        }
        return QVariant();
    default:
        return QVariant();
    }
}

bool RulesModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int position = positionOf(index);
    Rule *rule = ruleAt(index);
    if (!rule)
        return false;
    Subscription *list = m_subscription.data();

    if (role == Qt::CheckStateRole) {
        const bool checked = value.toInt() == Qt::Checked;
        // Refuses a state the rule already has, and enabling a comment.
        if (checked == rule->isEnabled() || (rule->isComment() && !rule->isEnabled()))
            return false;
        m_editing = true;
        const Rule *changed = checked ? list->enableRule(position) : list->disableRule(position);
        m_editing = false;
        // The list's signal was ignored during the call, so the row is announced here, even when
        // the list returned null; the view then reads the actual state again.
        emit dataChanged(index, index);
        return changed != nullptr;
    }

    if (role == Qt::EditRole) {
        const QString text = value.toString().trimmed();
        // An emptied row would save an empty line; the rule stays as it was.
        if (!list->canEditRules() || text.isEmpty() || !isSingleLine(text) || text == rule->filter())
            return false;
        auto *replacement = new Rule(text, list);
        m_editing = true;
        // The list may let go of the old rule here, so rule is not used after this call.
        const Rule *now = list->replaceRule(replacement, position);
        m_editing = false;
        if (!now) {
            delete replacement;
            return false;
        }
        // The filter is not applied again, so the edited row stays visible even if its new text no
        // longer matches.
        emit dataChanged(index, index);
        return true;
    }
    return false;
}

Qt::ItemFlags RulesModel::flags(const QModelIndex &index) const
{
    if (isTitle(index))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const Rule *rule = ruleAt(index);
    if (!rule)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (rule->isEnabled() || !rule->isComment())
        flags |= Qt::ItemIsUserCheckable;
    if (m_subscription && m_subscription->canEditRules())
        flags |= Qt::ItemIsEditable;
    return flags;
}

} // namespace Kv::ADB
