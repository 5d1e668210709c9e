/*
 * Keeps a tree of bookmarks in which a parent owns its children. An encoded address stays raw
 * until url() first needs it, urlString() caches the text built from that, and both address
 * setters drop the old values. Even const getters fill these caches, without a lock, so threads
 * sharing an item need their own locking.
 */
#include "bookmarks/bookmarkitem.h"

#include "utils/iconprovider.h"

#include <QApplication>
#include <QStyle>

namespace Kv {

BookmarkItem::BookmarkItem(Type type, BookmarkItem *parent)
    : m_type(type)
{
    if (parent)
        parent->addChild(this, -1);
}

BookmarkItem::~BookmarkItem()
{
    // Deletes the whole subtree. The parent's list is not touched, so an item deleted on its own
    // has to leave it through removeChild() first.
    qDeleteAll(m_children);
}

QUrl BookmarkItem::url() const
{
    if (!m_encodedUrl.isNull()) {
        m_url = QUrl::fromEncoded(m_encodedUrl);
        m_encodedUrl = QByteArray();
    }
    return m_url;
}

void BookmarkItem::setUrl(const QUrl &url)
{
    m_url = url;
    m_encodedUrl = QByteArray();
    m_urlString = QString();
}

void BookmarkItem::setEncodedUrl(const QByteArray &encoded)
{
    m_url = QUrl();
    // Null means that nothing is left to decode, so a null argument is stored as empty but not
    // null.
    m_encodedUrl = encoded.isNull() ? QByteArray("") : encoded;
    m_urlString = QString();
}

QString BookmarkItem::urlString() const
{
    if (m_urlString.isNull())
        m_urlString = QString::fromUtf8(url().toEncoded(QUrl::FullyEncoded));
    return m_urlString;
}

QIcon BookmarkItem::icon()
{
    switch (m_type) {
    case Folder: {
        // Asking the style for it costs more than building a menu entry, and
        // menus of large trees ask for it thousands of times.
        static QIcon folderIcon;
        if (folderIcon.isNull() && qobject_cast<QApplication *>(QCoreApplication::instance()))
            folderIcon = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
        return folderIcon;
    }
    case Url:
        // Menus and views ask for icons while painting; the icon store is
        // asked again only now and then so that a new site icon shows up.
        if (!m_iconTime.isValid() || m_iconTime.elapsed() > 20000) {
            m_icon = IconProvider::iconForUrl(url(), false);
            m_iconTime.start();
        }
        return m_icon;
    default:
        return QIcon();
    }
}

void BookmarkItem::setIcon(const QIcon &icon)
{
    m_icon = icon;
    // Restarting the clock makes icon() hand out this icon for 20 seconds before it asks the store
    // again.
    m_iconTime.start();
}

void BookmarkItem::updateVisitCount()
{
    if (m_visitCount < std::numeric_limits<int>::max())
        ++m_visitCount;
}

void BookmarkItem::addChild(BookmarkItem *child, int index)
{
    // Leaving the old parent comes first, so within one parent the index counts without the child:
    // moving A to 2 in A, B, C gives B, C, A.
    if (child->m_parent)
        child->m_parent->removeChild(child);
    child->m_parent = this;
    if (index < 0 || index > m_children.count())
        m_children.append(child);
    else
        m_children.insert(index, child);
}

void BookmarkItem::removeChild(BookmarkItem *child)
{
    // The child is not deleted; it now belongs to the caller.
    child->m_parent = nullptr;
    m_children.removeOne(child);
}

bool BookmarkItem::isDescendantOf(const BookmarkItem *node) const
{
    // The walk starts at the item itself, so an item counts as its own descendant.
    for (const BookmarkItem *item = this; item; item = item->m_parent) {
        if (item == node)
            return true;
    }
    return false;
}

BookmarkItem::Type BookmarkItem::typeFromString(const QString &type)
{
    if (type == QLatin1String("url"))
        return Url;
    if (type == QLatin1String("folder"))
        return Folder;
    if (type == QLatin1String("separator"))
        return Separator;
    return Invalid;
}

QString BookmarkItem::typeToString(Type type)
{
    switch (type) {
    case Url:
        return QStringLiteral("url");
    case Folder:
        return QStringLiteral("folder");
    case Separator:
        return QStringLiteral("separator");
    default:
        return QStringLiteral("invalid");
    }
}

} // namespace Kv
