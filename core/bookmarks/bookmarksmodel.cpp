/*
 * Presents the bookmark tree to Qt's views as a two-column model, title and address. Each valid
 * index carries its node's address in the internal pointer, and the invalid index stands for the
 * root. Rows are added and removed between the begin and end calls that views rely on, and changes
 * reported by the store become dataChanged. A drag carries node addresses marked with a token of
 * this process; the drop checks them against the living tree, then moves the nodes through the
 * store.
 */
#include "bookmarks/bookmarksmodel.h"

#include "bookmarks/bookmarkitem.h"
#include "bookmarks/bookmarks.h"
#include "utils/plaintext.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <QRandomGenerator>
#include <QSet>

namespace {

// Marks drag data written by this process. Node addresses of another process
// (a private-browsing one, say) can look like ours, so they must never be
// taken for ours.
quint64 processToken()
{
    // Setting the lowest bit keeps the token from being zero (6 would become 7), so the zero that
    // decodeNodes() starts from can never match. It is drawn once and stays the same for the life
    // of the process.
    static const quint64 token = QRandomGenerator::system()->generate64() | 1;
    return token;
}

void collectNodes(const Kv::BookmarkItem *item, QSet<const Kv::BookmarkItem *> &nodes)
{
    nodes.insert(item);
    for (const Kv::BookmarkItem *child : item->children())
        collectNodes(child, nodes);
}

} // namespace

namespace Kv {

// The store may be null: the tree is then still shown, but changes are not followed, nothing can
// be dragged and drops are refused.
BookmarksModel::BookmarksModel(BookmarkItem *root, Bookmarks *bookmarks, QObject *parent)
    : QAbstractItemModel(parent)
    , m_root(root)
    , m_bookmarks(bookmarks)
{
    if (m_bookmarks)
        connect(m_bookmarks, &Bookmarks::bookmarkChanged, this, &BookmarksModel::bookmarkChanged);
}

void BookmarksModel::addBookmark(BookmarkItem *parent, int row, BookmarkItem *item)
{
    // The row must be a real position, from 0 to the number of children. For the root, index()
    // gives the invalid index, which is how views name the top level.
    beginInsertRows(index(parent, 0), row, row);
    parent->addChild(item, row);
    endInsertRows();
}

void BookmarksModel::removeBookmark(BookmarkItem *item)
{
    BookmarkItem *parent = item->parent();
    if (!parent)
        return;
    // The row has to be looked up while the node is still among its siblings.
    const int row = parent->children().indexOf(item);
    beginRemoveRows(index(parent, 0), row, row);
    parent->removeChild(item);
    endRemoveRows();
}

BookmarkItem *BookmarksModel::item(const QModelIndex &index) const
{
    // An invalid index has a null internal pointer, so it leads to the root.
    auto *node = static_cast<BookmarkItem *>(index.internalPointer());
    return node ? node : m_root;
}

QModelIndex BookmarksModel::index(BookmarkItem *item, int column) const
{
    // Null, the root and a node without a parent all give the invalid index. The row is searched
    // among the siblings, so the cost grows with the size of the folder.
    BookmarkItem *parent = item ? item->parent() : nullptr;
    if (!parent || item == m_root)
        return QModelIndex();
    return createIndex(parent->children().indexOf(item), column, item);
}

QModelIndex BookmarksModel::index(int row, int column, const QModelIndex &parent) const
{
    // hasIndex() checks the row and column against rowCount() and columnCount(), which keeps at()
    // below within range.
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    return createIndex(row, column, item(parent)->children().at(row));
}

QModelIndex BookmarksModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return QModelIndex();
    // Parents are always given in column 0, the only column with children. For a top-level node
    // the parent is the root, hence invalid.
    return index(item(child)->parent(), 0);
}

int BookmarksModel::rowCount(const QModelIndex &parent) const
{
    // The invalid index has column -1 and passes this test, so the root's children are counted.
    if (parent.column() > 0)
        return 0;
    return item(parent)->children().count();
}

int BookmarksModel::columnCount(const QModelIndex &parent) const
{
    return parent.column() > 0 ? 0 : 2;
}

bool BookmarksModel::hasChildren(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return false;
    return !item(parent)->children().isEmpty();
}

QVariant BookmarksModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    BookmarkItem *node = item(index);

    switch (role) {
    case TypeRole:
        return int(node->type());
    case UrlRole:
        return node->url();
    case UrlStringRole:
        return node->urlString();
    case TitleRole:
        return node->title();
    case DescriptionRole:
        return node->description();
    case KeywordRole:
        return node->keyword();
    case VisitCountRole:
        return -1;
    case ExpandedRole:
        return node->isExpanded();
    case Qt::ToolTipRole:
        // This arg() fills both places in one pass, so a title that contains "%2" is shown as it
        // stands; two chained calls would put the address there.
        if (index.column() == 0 && node->isUrl())
            return PlainText::toolTip(
                QStringLiteral("%1\n%2").arg(node->title(), node->urlString()));
        if (index.column() == 0)
            return PlainText::toolTip(node->title());
        if (index.column() == 1)
            return PlainText::toolTip(QString::fromUtf8(node->url().toEncoded(QUrl::FullyEncoded)));
        return QVariant();
    case Qt::DisplayRole:
        if (index.column() == 0)
            return node->title();
        if (index.column() == 1)
            return node->url().toEncoded(QUrl::FullyEncoded);
        return QVariant();
    case Qt::DecorationRole:
        if (index.column() == 0)
            return node->icon();
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant BookmarksModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        if (section == 0)
            return tr("Title");
        if (section == 1)
            return tr("Address");
    }
    return QAbstractItemModel::headerData(section, orientation, role);
}

QString BookmarksModel::mimeType()
{
    return QStringLiteral("kelvra/bookmarks");
}

QStringList BookmarksModel::mimeTypes() const
{
    return { mimeType() };
}

QByteArray BookmarksModel::encodeNodes(const QList<BookmarkItem *> &nodes)
{
    QByteArray data;
    QDataStream stream(&data, QIODevice::WriteOnly);
    // The layout must match decodeNodes(): 8 bytes of token, then 4 of row and 8 of address for
    // each node, so two nodes take 32 bytes.
    stream << processToken();
    for (BookmarkItem *node : nodes) {
        const int row = node->parent() ? node->parent()->children().indexOf(node) : 0;
        stream << qint32(row) << qint64(reinterpret_cast<quintptr>(node));
    }
    return data;
}

QList<BookmarkItem *> BookmarksModel::decodeNodes(const QByteArray &data, const BookmarkItem *root)
{
    QDataStream stream(data);
    quint64 token = 0;
    stream >> token;
    // Data shorter than the token fails the status check, and data from another process fails the
    // comparison.
    if (stream.status() != QDataStream::Ok || token != processToken())
        return {};

    QList<qint64> addresses;
    while (!stream.atEnd()) {
        qint32 row;
        qint64 address;
        stream >> row >> address;
        // A record cut short rejects the whole drag: with 5 bytes after the token, the row can be
        // read but the address cannot.
        if (stream.status() != QDataStream::Ok)
            return {};
        addresses.append(address);
    }

    // Only addresses of nodes in the tree are turned back into pointers: a
    // node may have been destroyed since the drag began.
    QSet<const BookmarkItem *> live;
    collectNodes(root, live);
    QList<BookmarkItem *> nodes;
    for (qint64 address : qAsConst(addresses)) {
        // Until it is found in the set this pointer is only compared, never followed. One unknown
        // address discards the whole list, so a drag is not carried out in part.
        auto *node = reinterpret_cast<BookmarkItem *>(quintptr(address));
        if (!live.contains(node))
            return {};
        nodes.append(node);
    }
    return nodes;
}

QMimeData *BookmarksModel::mimeData(const QModelIndexList &indexes) const
{
    QList<BookmarkItem *> nodes;
    for (const QModelIndex &index : indexes) {
        // A node dragged together with its parent moves inside it.
        if (!index.isValid() || index.column() != 0 || indexes.contains(index.parent()))
            continue;
        nodes.append(item(index));
    }

    auto *mimeData = new QMimeData;
    mimeData->setData(mimeType(), encodeNodes(nodes));
    return mimeData;
}

bool BookmarksModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row,
                                  int column, const QModelIndex &parent)
{
    Q_UNUSED(column)
    if (action == Qt::IgnoreAction)
        return true;
    // An invalid parent means a drop at the top level, beside the root's own children, which is
    // refused.
    if (!m_bookmarks || !data || !data->hasFormat(mimeType()) || !parent.isValid())
        return false;

    BookmarkItem *target = item(parent);
    if (!m_bookmarks->isInTree(target) || !target->isFolder())
        return false;

    const QList<BookmarkItem *> nodes = decodeNodes(data->data(mimeType()), m_bookmarks->rootItem());
    if (nodes.isEmpty())
        return false;
    // All nodes are checked before the first one is moved, so a refused drop leaves the tree as it
    // was.
    for (BookmarkItem *node : nodes) {
        // A folder never goes into itself or below itself.
        if (!m_bookmarks->canBeModified(node) || target->isDescendantOf(node))
            return false;
    }

    // Views pass row -1 for a drop onto the folder itself; the nodes then go to its top.
    row = qMax(row, 0);
    for (BookmarkItem *node : nodes) {
        // The same node named twice, or inside a node moved just before, is
        // already where it belongs.
        if (!node->parent())
            continue;
        // Removing a node above the drop position shifts that position up by one. With A, B, C, D
        // and A dropped at row 3, the row becomes 2 and the result is B, C, A, D. The increment
        // below then puts the next node after A.
        if (node->parent() == target && node->parent()->children().indexOf(node) < row)
            --row;
        m_bookmarks->removeBookmark(node);
        m_bookmarks->insertBookmark(target, row, node);
        ++row;
    }
    return true;
}

Qt::DropActions BookmarksModel::supportedDropActions() const
{
    // Both actions are accepted, but dropMimeData() moves the nodes in either case.
    return Qt::CopyAction | Qt::MoveAction;
}

Qt::ItemFlags BookmarksModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    BookmarkItem *node = item(index);
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // Only folders take drops, in line with the test in dropMimeData(). Dragging needs a store
    // that lets the node be modified.
    if (node->isFolder())
        flags |= Qt::ItemIsDropEnabled;
    if (m_bookmarks && m_bookmarks->canBeModified(node))
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

// Every road that edits a node (the organiser's fields, the edit dialog, a
// merge with the file) ends here, and any field may be shown in any column:
// the whole row is reported, or a view keeps painting the old address.
void BookmarksModel::bookmarkChanged(BookmarkItem *item)
{
    // The root, or a node without a parent, has no row to report.
    const QModelIndex first = index(item, 0);
    if (!first.isValid())
        return;
    // The parent index is invalid or in column 0, so columnCount() gives 2 and the range ends at
    // column 1.
    emit dataChanged(first, first.siblingAtColumn(columnCount(first.parent()) - 1));
}

} // namespace Kv
