#pragma once

#include "kelvracore_export.h"

#include <QAbstractItemModel>

namespace Kv {

class BookmarkItem;
class Bookmarks;

// The bookmark tree for Qt's item views: two columns (title and address) and
// a role for every field of a node. With a store it lets views drag nodes
// and drop them elsewhere in the tree; every change goes through the store.
// Without a store (a preview of a detached tree) it is read-only.
//
// Drag data ("kelvra/bookmarks") names nodes by their addresses in memory,
// so it only means something inside this process: it carries a token of the
// process, and a drop acts only on nodes that are still in its store's tree.
class KELVRA_CORE_EXPORT BookmarksModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Roles {
        TypeRole = Qt::UserRole + 1,
        UrlRole = Qt::UserRole + 2,
        UrlStringRole = Qt::UserRole + 3,
        TitleRole = Qt::UserRole + 4,
        IconRole = Qt::UserRole + 5,
        DescriptionRole = Qt::UserRole + 6,
        KeywordRole = Qt::UserRole + 7,
        VisitCountRole = Qt::UserRole + 8,
        ExpandedRole = Qt::UserRole + 9,
        MaxRole = ExpandedRole
    };

    BookmarksModel(BookmarkItem *root, Bookmarks *bookmarks, QObject *parent = nullptr);

    // Called by the store only: they announce the rows and edit the tree.
    void addBookmark(BookmarkItem *parent, int row, BookmarkItem *item);
    void removeBookmark(BookmarkItem *item);

    BookmarkItem *item(const QModelIndex &index) const;
    QModelIndex index(BookmarkItem *item, int column = 0) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;
    Qt::DropActions supportedDropActions() const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    static QString mimeType();
    // The drag data for nodes of this process (row and address per node).
    static QByteArray encodeNodes(const QList<BookmarkItem *> &nodes);
    // The nodes named by drag data, in order: only data written by this
    // process, and only nodes still in the tree under root; empty otherwise.
    static QList<BookmarkItem *> decodeNodes(const QByteArray &data, const BookmarkItem *root);

private Q_SLOTS:
    void bookmarkChanged(Kv::BookmarkItem *item);

private:
    BookmarkItem *m_root;
    Bookmarks *m_bookmarks;
};

} // namespace Kv
