#pragma once

#include "kelvracore_export.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QIcon>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUrl>

namespace Kv {

// One node of the bookmark tree: a link, a folder, a separator or the
// invisible root. A node owns its children. Nodes are edited with their
// setters, which tell nobody: whoever edits a node that lies in the store's
// tree announces it with Bookmarks::changeBookmark() afterwards.
class KELVRA_CORE_EXPORT BookmarkItem
{
public:
    enum Type { Root = 0, Url = 1, Folder = 2, Separator = 3, Invalid = 4 };

    explicit BookmarkItem(Type type, BookmarkItem *parent = nullptr);
    ~BookmarkItem();

    BookmarkItem(const BookmarkItem &) = delete;
    BookmarkItem &operator=(const BookmarkItem &) = delete;

    Type type() const { return m_type; }
    void setType(Type type) { m_type = type; }
    bool isFolder() const { return m_type == Folder; }
    bool isUrl() const { return m_type == Url; }
    bool isSeparator() const { return m_type == Separator; }

    BookmarkItem *parent() const { return m_parent; }
    const QList<BookmarkItem *> &children() const { return m_children; }

    QUrl url() const;
    void setUrl(const QUrl &url);
    // The address in encoded form, parsed (tolerantly) when first asked for:
    // a large bookmark file loads without parsing every address up front.
    void setEncodedUrl(const QByteArray &encoded);
    // The address with every component encoded, as stored in the file.
    QString urlString() const;

    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    QString description() const { return m_description; }
    void setDescription(const QString &description) { m_description = description; }
    QString keyword() const { return m_keyword; }
    void setKeyword(const QString &keyword) { m_keyword = keyword; }

    // The site icon of a link (fetched again at most every 20 seconds), the
    // folder icon of the style for a folder, a null icon otherwise.
    QIcon icon();
    void setIcon(const QIcon &icon);

    int visitCount() const { return m_visitCount; }
    void setVisitCount(int count) { m_visitCount = count; }
    void updateVisitCount();

    // The root always counts as expanded.
    bool isExpanded() const { return m_type == Root || m_expanded; }
    void setExpanded(bool expanded) { m_expanded = expanded; }

    // Moves child under this node at index (appended when index is negative
    // or past the end), taking it out of its former parent first.
    void addChild(BookmarkItem *child, int index = -1);
    // Detaches child without destroying it.
    void removeChild(BookmarkItem *child);

    // Whether this node lies in the subtree of node (a node counts as its own
    // descendant).
    bool isDescendantOf(const BookmarkItem *node) const;

    static Type typeFromString(const QString &type);
    static QString typeToString(Type type);

private:
    Type m_type;
    BookmarkItem *m_parent = nullptr;
    QList<BookmarkItem *> m_children;

    mutable QUrl m_url;
    mutable QByteArray m_encodedUrl;
    // urlString(), made on first use: the merge of two processes' trees and
    // the file's writer ask for it over and over.
    mutable QString m_urlString;
    QString m_title;
    QString m_description;
    QString m_keyword;
    QIcon m_icon;
    QElapsedTimer m_iconTime;
    int m_visitCount = 0;
    bool m_expanded = false;
};

} // namespace Kv

// Nodes travel in signals and in QVariants of views and menus.
Q_DECLARE_METATYPE(Kv::BookmarkItem *)
