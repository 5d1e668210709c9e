#include "app/savefailure.h"
#include "app/settings.h"
#include "bookmarks/bookmarkitem.h"
#include "bookmarks/bookmarks.h"
#include "bookmarks/bookmarksjson.h"

#include "diskfull.h"
#include "testprofile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <optional>

using Kv::BookmarkItem;
using Kv::Bookmarks;

namespace {

BookmarkItem *link(const QString &address)
{
    auto *item = new BookmarkItem(BookmarkItem::Url);
    item->setUrl(QUrl(address));
    item->setTitle(address);
    return item;
}

BookmarkItem *folder(const QString &title)
{
    auto *item = new BookmarkItem(BookmarkItem::Folder);
    item->setTitle(title);
    return item;
}

// "title{child,child}" for folders, the host for links, depth first, each
// level in sorted order (where a merge puts a node is not compared).
QString shape(const BookmarkItem *item)
{
    QStringList parts;
    for (const BookmarkItem *child : item->children()) {
        if (child->isFolder())
            parts << child->title() + QLatin1Char('{') + shape(child) + QLatin1Char('}');
        else if (child->isUrl())
            parts << child->url().host();
    }
    parts.sort();
    return parts.join(QLatin1Char(','));
}

// The folder's children in order: the host's first label for links, "|" for
// separators.
QString order(const BookmarkItem *folder)
{
    QStringList parts;
    for (const BookmarkItem *child : folder->children())
        parts << (child->isSeparator() ? QStringLiteral("|")
                                       : child->url().host().section(QLatin1Char('.'), 0, 0));
    return parts.join(QLatin1Char(','));
}

// The nodes of a folder written as a short text: "Dup{a,b},Box{},l" is two
// folders, the first holding http://a.test/ and http://b.test/, and the link
// http://l.test/.
QJsonArray treeNodes(const QString &text, int &pos)
{
    QJsonArray nodes;
    while (pos < text.size() && text.at(pos) != QLatin1Char('}')) {
        const int start = pos;
        while (pos < text.size() && text.at(pos).isLetterOrNumber())
            ++pos;
        const QString word = text.mid(start, pos - start);
        if (pos < text.size() && text.at(pos) == QLatin1Char('{')) {
            QJsonObject node { { "type", "folder" }, { "name", word } };
            const QJsonArray children = treeNodes(text, ++pos);
            ++pos;
            if (!children.isEmpty())
                node.insert(QStringLiteral("children"), children);
            nodes.append(node);
        } else if (!word.isEmpty()) {
            nodes.append(QJsonObject {
                { "type", "url" }, { "url", QStringLiteral("http://%1.test/").arg(word) } });
        }
        if (pos < text.size() && text.at(pos) != QLatin1Char('}'))
            ++pos;
    }
    return nodes;
}

// The file as the browser writes it: the root folders data leaves out are
// there, empty.
QByteArray withAllRoots(const QByteArray &data)
{
    QJsonObject top = QJsonDocument::fromJson(data).object();
    QJsonObject roots = top.value(QStringLiteral("roots")).toObject();
    for (const char *name : { "bookmarks_bar", "bookmarks_menu", "other" }) {
        if (!roots.contains(name))
            roots.insert(name, QJsonObject { { "children", QJsonArray() } });
    }
    top.insert(QStringLiteral("roots"), roots);
    return QJsonDocument(top).toJson();
}

// A bookmarks.json whose unsorted folder holds tree (see treeNodes).
QByteArray fileWithUnsorted(const QString &tree)
{
    int pos = 0;
    const QJsonObject unsorted { { "children", treeNodes(tree, pos) } };
    const QJsonObject roots { { "other", unsorted } };
    return withAllRoots(QJsonDocument(QJsonObject { { "roots", roots } }).toJson());
}

// One browser process of the profile that edits its unsorted folder by
// short texts naming nodes by their rows below that folder ("1.0" is the
// first child of its second child):
//   "-P"         removes P,
//   "P=Title"    gives P another title,
//   "P>F:R"      moves P to row R of the folder F (F empty: the unsorted folder),
//   "+F:R:host"  adds a link to http://host.test/ at row R of F.
// Each link and folder keeps a number through the edits: what the file held
// is numbered in file order, the same in every process; what this process
// adds from firstNew on. The process notes what its edits did, to tell which
// links the merge must keep, may keep and must drop.
class Process
{
public:
    Process(const QString &filePath, int firstNew, Bookmarks::Mode mode = Bookmarks::Mode::Normal)
        : m_store(filePath, mode)
        , m_next(firstNew)
    {
        m_numbers.insert(m_store.unsortedFolder(), 0);
        int next = 1;
        const std::function<void(const BookmarkItem *)> number = [&](const BookmarkItem *folder) {
            for (const BookmarkItem *child : folder->children()) {
                m_numbers.insert(child, next++);
                number(child);
            }
        };
        number(m_store.unsortedFolder());
        m_loaded = links();
        QHash<QString, int> alike;
        for (auto it = m_numbers.cbegin(); it != m_numbers.cend(); ++it) {
            if (it.key() == m_store.unsortedFolder())
                continue;
            if (it.key()->isFolder()) {
                m_loadedFolders.insert(it.value(), *placeOf(it.key()));
                m_loadedTitles.insert(it.value(), it.key()->title());
                m_loadedContent.insert(it.value(), contentOf(it.key()));
            }
            ++alike[look(it.key())];
        }
        for (auto it = m_numbers.cbegin(); it != m_numbers.cend(); ++it) {
            if (it.key() != m_store.unsortedFolder() && alike.value(look(it.key())) > 1)
                m_twinInFile.insert(it.value());
        }
    }

    Bookmarks &store() { return m_store; }

    bool apply(const QString &edit)
    {
        if (edit.startsWith(QLatin1Char('-'))) {
            BookmarkItem *node = at(edit.mid(1));
            if (!node || !m_store.canBeModified(node))
                return false;
            changed(node->parent());
            const int number = m_numbers.value(node);
            // What was removed from inside it before goes with it: the file
            // tells the two apart no more.
            for (auto it = m_removedFrom.begin(); it != m_removedFrom.end(); ++it) {
                if (at(it.value(), node))
                    m_removedWith[it.key()] = number;
            }
            const std::function<void(const BookmarkItem *)> take = [&](const BookmarkItem *item) {
                if (item->isUrl()) {
                    m_removedWith.insert(m_numbers.value(item), number);
                    m_removedFrom.insert(m_numbers.value(item), m_numbers.value(node->parent()));
                }
                for (const BookmarkItem *child : item->children())
                    take(child);
            };
            take(node);
            return m_store.removeBookmark(node);
        }
        if (edit.contains(QLatin1Char('='))) {
            BookmarkItem *node = at(edit.section(QLatin1Char('='), 0, 0));
            if (!node || !m_store.canBeModified(node))
                return false;
            node->setTitle(edit.section(QLatin1Char('='), 1));
            m_retitled.insert(m_numbers.value(node));
            changed(node);
            m_store.changeBookmark(node);
            return true;
        }
        const bool add = edit.startsWith(QLatin1Char('+'));
        const QStringList parts
            = (add ? edit.mid(1) : edit.section(QLatin1Char('>'), 1)).split(QLatin1Char(':'));
        BookmarkItem *folder = at(parts.value(0));
        BookmarkItem *node = add ? nullptr : at(edit.section(QLatin1Char('>'), 0, 0));
        if (!folder || !folder->isFolder() || (!add && (!node || folder->isDescendantOf(node))))
            return false;
        if (add) {
            node = link(QStringLiteral("http://%1.test/").arg(parts.value(2)));
            m_numbers.insert(node, m_next++);
        } else {
            changed(node->parent());
        }
        changed(folder);
        m_store.insertBookmark(folder, parts.value(1, QStringLiteral("-1")).toInt(), node);
        return node->parent() == folder;
    }

    // Makes one edit of any kind the tree allows and says which.
    QString randomEdit(QRandomGenerator &random, const QStringList &hosts)
    {
        QList<BookmarkItem *> nodes, folders { m_store.unsortedFolder() }, links;
        const std::function<void(BookmarkItem *)> walk = [&](BookmarkItem *folder) {
            for (BookmarkItem *child : folder->children()) {
                nodes.append(child);
                (child->isFolder() ? folders : links).append(child);
                walk(child);
            }
        };
        walk(m_store.unsortedFolder());
        const auto any = [&random](const QList<BookmarkItem *> &list) {
            return list.at(random.bounded(list.size()));
        };
        for (;;) {
            QString edit;
            switch (random.bounded(5)) {
            case 0:
                if (!nodes.isEmpty())
                    edit = QLatin1Char('-') + pathOf(any(nodes));
                break;
            case 1:
                if (folders.size() > 1) {
                    // To a title of its own: a title two processes both gave
                    // to different folders would be another matter.
                    edit = pathOf(any(folders.mid(1))) + QStringLiteral("=Old%1").arg(m_next++);
                }
                break;
            case 2:
                if (!links.isEmpty())
                    edit = pathOf(any(links)) + QStringLiteral("=T%1").arg(m_next++);
                break;
            case 3:
                if (!nodes.isEmpty()) {
                    const BookmarkItem *node = any(nodes);
                    QList<BookmarkItem *> targets;
                    // A folder goes only into one of another title beside it:
                    // the file cannot tell folders of one title that changed
                    // places from folders that traded what they hold.
                    for (BookmarkItem *folder : folders) {
                        if (!folder->isDescendantOf(node)
                            && (!node->isFolder()
                                || (folder->parent() == node->parent()
                                    && folder->title() != node->title())))
                            targets.append(folder);
                    }
                    if (targets.isEmpty())
                        break;
                    const BookmarkItem *folder = any(targets);
                    edit = pathOf(node) + QLatin1Char('>') + pathOf(folder) + QLatin1Char(':')
                        + QString::number(random.bounded(folder->children().size() + 1));
                }
                break;
            default: {
                const BookmarkItem *folder = any(folders);
                edit = QLatin1Char('+') + pathOf(folder) + QLatin1Char(':')
                    + QString::number(random.bounded(folder->children().size() + 1))
                    + QLatin1Char(':') + hosts.at(random.bounded(hosts.size()));
            }
            }
            if (!edit.isEmpty() && apply(edit))
                return edit;
        }
    }

    // Every link this process ever held, by number: its address, and where
    // it lies (the numbers of the folders above it) or nothing when removed.
    struct Link
    {
        QString address;
        std::optional<QVector<int>> place;
    };
    QHash<int, Link> links() const
    {
        QHash<int, Link> links;
        for (auto it = m_numbers.cbegin(); it != m_numbers.cend(); ++it) {
            if (it.key()->isUrl())
                links.insert(it.value(), { it.key()->url().host(), placeOf(it.key()) });
        }
        return links;
    }
    // The links as the file held them.
    const QHash<int, Link> &loaded() const { return m_loaded; }
    // Whether the folder of that number lies elsewhere than in the file, or
    // was removed (a folder that was not in the file: whether this process has it).
    bool folderMoved(int number) const
    {
        const auto loaded = m_loadedFolders.constFind(number);
        const std::optional<QVector<int>> place = placeOf(m_numbers.key(number));
        return loaded == m_loadedFolders.cend() ? bool(place) : place != *loaded;
    }
    bool retitled(int number) const { return m_retitled.contains(number); }
    // The titles the folder of that number, or one of its title beside it
    // in the file (see namesakes), had in the file and has here.
    QStringList titlesOf(int number) const
    {
        QStringList titles { m_loadedTitles.value(number) };
        for (auto it = m_loadedFolders.cbegin(); it != m_loadedFolders.cend(); ++it) {
            if (namesakes(number, it.key())) {
                if (const BookmarkItem *folder = m_numbers.key(it.key()))
                    titles << folder->title();
            }
        }
        return titles;
    }
    // Whether the file held, beside the node of that number, another that
    // looked the same (a link of its address, a folder of its title holding
    // the same): nothing tells which of the two an edit was made to.
    bool twinInFile(int number) const { return m_twinInFile.contains(number); }
    // Whether a link of that address the file held in that folder, or in a
    // folder of its title beside it, is no longer there: a link added there
    // since cannot be told from it.
    bool lostFrom(int folder, const QString &address) const
    {
        const QHash<int, Link> now = links();
        for (auto it = m_loaded.cbegin(); it != m_loaded.cend(); ++it) {
            if (it->address == address && namesakes(it->place->last(), folder)
                && now.value(it.key()).place != it->place)
                return true;
        }
        return false;
    }
    // Whether the two folders are one, or were of one title side by side in
    // the file: the file tells them apart by what they hold alone, so an
    // edit made in one may be read as made in the other.
    bool namesakes(int folder, int other) const
    {
        if (folder == other)
            return true;
        const auto one = m_loadedFolders.constFind(folder);
        const auto two = m_loadedFolders.constFind(other);
        return one != m_loadedFolders.cend() && two != m_loadedFolders.cend() && *one == *two
            && m_loadedTitles.value(folder) == m_loadedTitles.value(other);
    }
    bool hasNamesake(int folder) const
    {
        for (auto it = m_loadedFolders.cbegin(); it != m_loadedFolders.cend(); ++it) {
            if (it.key() != folder && namesakes(folder, it.key()))
                return true;
        }
        return false;
    }
    // Whether this process holds more links of that address in that folder
    // than the file did: where it no longer holds another of that address
    // where that one was, the file reads it as that one moved there.
    bool gainedIn(int folder, const QString &address) const
    {
        int gained = 0;
        const QHash<int, Link> now = links();
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            if (it->address == address && it->place && it->place->last() == folder)
                ++gained;
        }
        for (auto it = m_loaded.cbegin(); it != m_loaded.cend(); ++it) {
            if (it->address == address && it->place->last() == folder)
                --gained;
        }
        return gained > 0;
    }
    // Whether this process moved the link of that number from one folder to
    // another while it moved or removed another link of its address from
    // the folder it went to, or moved or added one to the folder it left:
    // the file knows links of one address in a folder by their count, so it
    // reads the other as moved, or this one as not.
    bool alikeMovedBeside(int number) const
    {
        const QHash<int, Link> now = links();
        const auto loaded = m_loaded.constFind(number);
        const Link link = now.value(number);
        if (loaded == m_loaded.cend() || !link.place)
            return false;
        const int left = loaded->place->last(), went = link.place->last();
        if (left == went)
            return false;
        for (auto it = now.cbegin(); it != now.cend(); ++it) {
            if (it.key() == number || it->address != link.address)
                continue;
            const auto before = m_loaded.constFind(it.key());
            const bool wasThere = before != m_loaded.cend() && before->place->last() == went;
            const bool isThere = it->place && it->place->last() == went;
            const bool wasLeft = before != m_loaded.cend() && before->place->last() == left;
            const bool isLeft = it->place && it->place->last() == left;
            if ((wasThere && !isThere) || (isLeft && !wasLeft))
                return true;
        }
        return false;
    }
    // Whether this process retitled a folder beside the one of that number
    // that may be read as that one renamed (it holds at least half of what
    // that one held in the file, or that one held nothing): the file cannot
    // tell which of the two was retitled and which removed.
    bool retitledLike(int folder) const
    {
        const auto place = m_loadedFolders.constFind(folder);
        if (place == m_loadedFolders.cend())
            return false;
        for (auto it = m_loadedFolders.cbegin(); it != m_loadedFolders.cend(); ++it) {
            if (it.key() == folder || *it != *place || !m_retitled.contains(it.key()))
                continue;
            QStringList is = contentOf(m_numbers.key(it.key()));
            int shared = 0;
            for (const QString &key : m_loadedContent.value(folder))
                shared += is.removeOne(key) ? 1 : 0;
            if (shared * 2 >= m_loadedContent.value(folder).size())
                return true;
        }
        return false;
    }
    // The folders beside that one that this process removed, retitled or
    // moved, where it retitled that one and it holds at least half of what
    // such a folder held in the file, or that folder held nothing: it may be
    // read as that folder renamed.
    QVector<int> readAsOthers(int folder) const
    {
        QVector<int> others;
        const auto place = m_loadedFolders.constFind(folder);
        if (place == m_loadedFolders.cend() || !m_retitled.contains(folder))
            return others;
        for (auto it = m_loadedFolders.cbegin(); it != m_loadedFolders.cend(); ++it) {
            const QStringList &was = m_loadedContent.value(it.key());
            if (it.key() == folder || *it != *place
                || !(folderMoved(it.key()) || retitled(it.key())))
                continue;
            QStringList is = contentOf(m_numbers.key(folder));
            int shared = 0;
            for (const QString &key : was)
                shared += is.removeOne(key) ? 1 : 0;
            if (shared * 2 >= was.size())
                others.append(it.key());
        }
        return others;
    }
    bool retitledAsOther(int folder) const { return !readAsOthers(folder).isEmpty(); }
    // Whether this process retitled a folder in the place that the link of
    // that number has here and left in it less than half of what it held in
    // the file: the file knows it no more, and all it holds reads as new.
    bool inUnknownFolder(int number) const
    {
        const std::optional<QVector<int>> place = links().value(number).place;
        if (!place)
            return false;
        for (const int folder : *place) {
            if (!m_retitled.contains(folder))
                continue;
            QStringList was = m_loadedContent.value(folder);
            int shared = 0;
            for (const QString &key : contentOf(m_numbers.key(folder)))
                shared += was.removeOne(key) ? 1 : 0;
            if (shared * 2 < m_loadedContent.value(folder).size())
                return true;
        }
        return false;
    }
    // Whether this process removed, retitled or moved a folder beside the
    // one of that number that had its title in the file: what the file
    // holds of that title here may as well be the other.
    bool lostNamesakeOf(int folder) const
    {
        for (auto it = m_loadedFolders.cbegin(); it != m_loadedFolders.cend(); ++it) {
            if (it.key() != folder && namesakes(folder, it.key())
                && (folderMoved(it.key()) || retitled(it.key())))
                return true;
        }
        return false;
    }
    // Whether an edit of this process changed anything in or of that folder.
    bool changedInside(int number) const { return m_changed.contains(number); }
    // The node whose removal took that link, or 0.
    int removedWith(int number) const { return m_removedWith.value(number); }

private:
    BookmarkItem *at(const QString &path) const
    {
        BookmarkItem *node = m_store.unsortedFolder();
        for (const QString &row : path.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
            const int index = row.toInt();
            if (index < 0 || index >= node->children().size())
                return nullptr;
            node = node->children().at(index);
        }
        return node;
    }

    QString pathOf(const BookmarkItem *node) const
    {
        QStringList rows;
        for (; node && node != m_store.unsortedFolder(); node = node->parent())
            rows.prepend(QString::number(
                node->parent()->children().indexOf(const_cast<BookmarkItem *>(node))));
        return rows.join(QLatin1Char('.'));
    }

    std::optional<QVector<int>> placeOf(const BookmarkItem *node) const
    {
        if (!node)
            return std::nullopt;
        QVector<int> place;
        for (node = node->parent(); node; node = node->parent()) {
            place.prepend(m_numbers.value(node, -1));
            if (node == m_store.unsortedFolder())
                return place;
        }
        return std::nullopt;
    }

    // Whether the folder of that number lies in node or is node.
    bool at(int folder, const BookmarkItem *node) const
    {
        const BookmarkItem *item = m_numbers.key(folder);
        return item && item->isDescendantOf(node);
    }

    // What a folder holds: its links by address, its folders by title.
    static QStringList contentOf(const BookmarkItem *folder)
    {
        QStringList keys;
        for (const BookmarkItem *child : folder ? folder->children() : QList<BookmarkItem *>())
            keys << (child->isFolder() ? QLatin1Char('f') + child->title() : child->urlString());
        keys.sort();
        return keys;
    }

    // What a node looks like where it stands, what is below it included.
    QString look(const BookmarkItem *node) const
    {
        return QString::number(m_numbers.value(node->parent())) + QLatin1Char(':')
            + (node->isFolder() ? node->title() + QLatin1Char('{') + shape(node) + QLatin1Char('}')
                                : node->urlString());
    }

    // The folder and every one above it.
    void changed(const BookmarkItem *folder)
    {
        for (; folder; folder = folder->parent())
            m_changed.insert(m_numbers.value(folder, -1));
    }

    Bookmarks m_store;
    int m_next;
    QHash<const BookmarkItem *, int> m_numbers;
    QSet<int> m_retitled;
    QSet<int> m_changed;
    QHash<int, int> m_removedWith;
    QHash<int, Link> m_loaded;
    QHash<int, QVector<int>> m_loadedFolders;
    QHash<int, QString> m_loadedTitles;
    QHash<int, QStringList> m_loadedContent;
    QSet<int> m_twinInFile;
    // Each removed link: the folder it was removed from (that of the
    // removed node holding it).
    QHash<int, int> m_removedFrom;
};

// What is wrong with the merged tree of two processes' edits, or nothing.
// Each link is judged where it ends: by the folders above it, up to the
// unsorted folder. A link neither process removed must be held below the
// folders it lies below in either process, a link one removed and the other
// left alone must not be held, and every link held must be one of those the
// rules allow there: no copy is made, none moves to a folder neither process
// put it in, and a link lost in one folder is not made up for by a copy kept
// in another. What the file cannot tell apart is excused in these cases only:
// - folders of one title side by side in the file are one place (the file
//   knows a folder by its title and what it holds alone, so an edit made in
//   one may be read as made in the other);
// - a folder above a link may bear the title it had in the file or the one
//   either process gave it, or one of its namesakes had (a rename made in
//   both processes keeps one of the two; a folder renamed and changed may be
//   read as removed and made anew, or as a namesake renamed);
// - a link in a folder a process retitled may lie in a folder beside it that
//   the same process removed, retitled or moved, where the retitled one holds
//   at least half of what that one held or that one held nothing (read as
//   that one renamed).
// Where a match is in doubt the merge keeps rather than drops, so it may also
// keep
// - a link one removed and the other changed (moved or retitled it, or
//   changed inside the folder whose removal took it);
// - a link both kept twice, where either changed it or its folder (a link
//   neither touched is there once);
// and, where the file cannot tell which node an edit was made to (it knows
// a folder by its title and what it holds alone, a link by its address and
// its rank among the links of that address in its folder), these cases and
// no others:
// - a link added where the same process took away one of that address from
//   that folder or one of its title beside it (read as that one, edited);
// - a link removed with one of two alike siblings (read as the other's);
// - a link removed from a folder with another of its title beside it (read
//   as removed from that other), or from a folder the same process renamed
//   or moved (read as the removal of that folder);
// - a link removed with a folder where the remover retitled one beside it
//   that holds at least half of what the removed one held (read as that one
//   renamed, the other removed);
// - a link in a folder its keeper retitled that holds less than half of what
//   it held (the folder reads as new), or that holds at least half of what
//   one beside it held that the keeper removed, retitled or moved, or where
//   such a one held nothing (read as that one renamed);
// - a link below a folder whose namesake beside it the keeper removed,
//   retitled or moved (what the file holds of that title may be either).
// A link the keeper moved out of a folder the other removed counts as
// removed, kept or not, where
// - the keeper took another of its address from where it went, or put one
//   where it left (the file reads the move as not made);
// - the other holds more of its address where it went than the file did
//   (the file reads that as this link moved there by both).
QString mergeFault(const Process &a, const Process &b, const BookmarkItem *merged)
{
    // One link the rules require (must) or allow, with the folders it may
    // lie below: the numbers of those above it in either process.
    struct Slot
    {
        int number;
        bool must;
        QVector<QVector<int>> places;
    };
    const QHash<int, Process::Link> inA = a.links(), inB = b.links();
    QSet<int> numbers;
    for (auto it = inA.cbegin(); it != inA.cend(); ++it)
        numbers.insert(it.key());
    for (auto it = inB.cbegin(); it != inB.cend(); ++it)
        numbers.insert(it.key());
    QHash<QString, QVector<Slot>> allowed;
    for (const int number : qAsConst(numbers)) {
        const Process::Link linkA = inA.value(number), linkB = inB.value(number);
        const QString address = linkA.address.isEmpty() ? linkB.address : linkA.address;
        QVector<QVector<int>> places;
        for (const Process *process : { &a, &b }) {
            const Process::Link &link = process == &a ? linkA : linkB;
            if (!link.place)
                continue;
            if (!places.contains(*link.place))
                places.append(*link.place);
            // In a folder that may be read as another renamed: there.
            for (int level = 1; level < link.place->size(); ++level) {
                for (const int other : process->readAsOthers(link.place->at(level))) {
                    QVector<int> place = *link.place;
                    place[level] = other;
                    if (!places.contains(place))
                        places.append(place);
                }
            }
        }
        if (linkA.place && linkB.place) {
            // Kept by both: twice at most where either changed it or the
            // folder it was in.
            const auto loaded = a.loaded().constFind(number);
            const bool changed = loaded == a.loaded().cend() || *linkA.place != *loaded->place
                || *linkB.place != *loaded->place || a.retitled(number) || b.retitled(number)
                || a.changedInside(loaded->place->last()) || b.changedInside(loaded->place->last());
            allowed[address].append({ number, true, places });
            if (changed)
                allowed[address].append({ number, false, places });
            continue;
        }
        if (!linkA.place && !linkB.place)
            continue;
        const Process &keeper = linkA.place ? a : b;
        const Process &remover = linkA.place ? b : a;
        const QVector<int> place = linkA.place ? *linkA.place : *linkB.place;
        const auto loaded = a.loaded().constFind(number);
        if (loaded == a.loaded().cend()) {
            // Added by the keeper.
            allowed[address].append({ number, !keeper.lostFrom(place.last(), address), places });
            continue;
        }
        const bool moved = place != *loaded->place;
        const int removedWith = remover.removedWith(number);
        const bool keep = removedWith != number && moved && !place.contains(removedWith)
            && !keeper.alikeMovedBeside(number) && !remover.gainedIn(place.last(), address);
        const int folder = loaded->place->last();
        const bool may = moved || keeper.retitled(number) || remover.twinInFile(removedWith)
            || keeper.inUnknownFolder(number) || keeper.retitledAsOther(folder)
            || (removedWith != number
                && (keeper.changedInside(removedWith) || keeper.folderMoved(removedWith)
                    || remover.retitledLike(removedWith)))
            || std::any_of(loaded->place->cbegin(), loaded->place->cend(),
                [&keeper](int above) { return keeper.lostNamesakeOf(above); })
            || (keeper.changedInside(folder)
                && (remover.hasNamesake(folder) || remover.retitled(folder)
                    || remover.folderMoved(folder)));
        if (keep || may)
            allowed[address].append({ number, keep, places });
    }

    // The links held, by address: the titles of the folders above each.
    QHash<QString, QVector<QStringList>> held;
    QStringList titles;
    const std::function<void(const BookmarkItem *)> walk = [&](const BookmarkItem *folder) {
        for (const BookmarkItem *child : folder->children()) {
            if (child->isUrl())
                held[child->url().host()].append(titles);
            titles.append(child->title());
            walk(child);
            titles.removeLast();
        }
    };
    walk(merged);

    // Whether a link held below those titles may be the one of slot.
    const auto fits = [&](const QStringList &path, const Slot &slot) {
        for (const QVector<int> &place : slot.places) {
            if (place.size() != path.size() + 1)
                continue;
            bool all = true;
            for (int level = 0; level < path.size() && all; ++level) {
                const int folder = place.at(level + 1);
                all = a.titlesOf(folder).contains(path.at(level))
                    || b.titlesOf(folder).contains(path.at(level));
            }
            if (all)
                return true;
        }
        return false;
    };
    // The links required and the links held are each matched one to one
    // with the other side; when both succeed, one matching holds both (a
    // matching of bipartite graphs that covers some nodes of one side and one
    // that covers some of the other make one that covers both).
    const auto matchAll = [](int count, int others, const std::function<bool(int, int)> &edge,
                              const std::function<bool(int)> &needed) -> int {
        QVector<int> matchOf(others, -1);
        std::function<bool(int, QVector<bool> &)> augment = [&](int one, QVector<bool> &seen) {
            for (int other = 0; other < others; ++other) {
                if (!edge(one, other) || seen.at(other))
                    continue;
                seen[other] = true;
                if (matchOf.at(other) < 0 || augment(matchOf.at(other), seen)) {
                    matchOf[other] = one;
                    return true;
                }
            }
            return false;
        };
        for (int one = 0; one < count; ++one) {
            QVector<bool> seen(others, false);
            if (needed(one) && !augment(one, seen))
                return one;
        }
        return -1;
    };
    const auto placeText = [&](const Slot &slot) {
        QStringList texts;
        for (const QVector<int> &place : slot.places) {
            QStringList path;
            for (int level = 1; level < place.size(); ++level) {
                QStringList titles = a.titlesOf(place.at(level)) + b.titlesOf(place.at(level));
                titles.removeDuplicates();
                path << titles.join(QLatin1Char('|'));
            }
            texts << QLatin1Char('/') + path.join(QLatin1Char('/'));
        }
        return texts.join(QStringLiteral(" or "));
    };

    QStringList addresses = held.keys() + allowed.keys();
    addresses.sort();
    addresses.removeDuplicates();
    for (const QString &address : qAsConst(addresses)) {
        const QVector<Slot> &wanted = allowed.value(address);
        const QVector<QStringList> &copies = held.value(address);
        const int lost = matchAll(
            wanted.size(), copies.size(),
            [&](int one, int other) { return fits(copies.at(other), wanted.at(one)); },
            [&](int one) { return wanted.at(one).must; });
        if (lost >= 0) {
            return QStringLiteral("%1 (link %2) lost from %3, in %4")
                .arg(address)
                .arg(wanted.at(lost).number)
                .arg(placeText(wanted.at(lost)), shape(merged));
        }
        const int extra = matchAll(
            copies.size(), wanted.size(),
            [&](int one, int other) { return fits(copies.at(one), wanted.at(other)); },
            [](int) { return true; });
        if (extra >= 0) {
            return QStringLiteral("%1 held in /%2 where no link of it may be, in %3")
                .arg(address, copies.at(extra).join(QLatin1Char('/')), shape(merged));
        }
    }
    return QString();
}

} // namespace

// The bookmark store over a bookmarks.json in a temporary folder.
class BookmarksTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void missingFileLoadsDefaultsAndWritesThem();
    void damagedFileIsKeptAside_data();
    void damagedFileIsKeptAside();
    void readOnlyStoreNeverWrites_data();
    void readOnlyStoreNeverWrites();
    void readingSkipsUnknownKinds();
    void roundTripKeepsTheTree();
    void rootEntriesAlwaysHaveChildren();
    void fixedFoldersCannotBeRemoved();
    void lastUsedFolderFollowsRemovals();
    void insertIntoRemovedFolderGoesToUnsorted();
    void searches();
    void displayFlagsAlwaysEmit();
    void twoWritersLoseNothing();
    void failedSaveKeepsTheFileAndIsReported();
    void removalsAndRenamesStay_data();
    void removalsAndRenamesStay();
    void privateProcessKeepsBookmarks();
    void separatorsTakePartInTheMerge_data();
    void separatorsTakePartInTheMerge();
    void removedFolderKeepsWhatWasAddedInside_data();
    void removedFolderKeepsWhatWasAddedInside();
    void foldersOfOneTitleKeepTheirOwnChanges_data();
    void foldersOfOneTitleKeepTheirOwnChanges();
    void randomEditsKeepEveryLinkNobodyRemoved();
    void manyCopiesOfOneAddressKeepEachEdit();
    void fileDamagedMeanwhileIsKeptAside_data();
    void fileDamagedMeanwhileIsKeptAside();
    void deepTreeReadsBack();

private:
    QString filePath() const { return m_dir->filePath(QStringLiteral("bookmarks.json")); }
    void writeFile(const QByteArray &data) const;
    QByteArray readFile(const QString &path) const;

    std::unique_ptr<QTemporaryDir> m_dir;
};

void BookmarksTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void BookmarksTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    Kv::Settings::createSettings(m_dir->filePath(QStringLiteral("settings.ini")));
}

void BookmarksTest::writeFile(const QByteArray &data) const
{
    QFile file(filePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
}

QByteArray BookmarksTest::readFile(const QString &path) const
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void BookmarksTest::missingFileLoadsDefaultsAndWritesThem()
{
    {
        Bookmarks store(filePath(), Bookmarks::Mode::Normal);
        QCOMPARE(store.toolbarFolder()->children().count(), 5);
        QVERIFY(store.toolbarFolder()->children().at(2)->isSeparator());
        QCOMPARE(store.menuFolder()->children().count(), 4);
        QVERIFY(store.menuFolder()->children().at(0)->isFolder());
        QVERIFY(!store.menuFolder()->children().at(0)->isExpanded());
        QVERIFY(store.unsortedFolder()->children().isEmpty());
        QVERIFY(store.toolbarFolder()->isExpanded());
        QVERIFY(store.damagedFileBackup().isEmpty());
    }
    // The pending save ran when the store went.
    QVERIFY(QFile::exists(filePath()));
    QVERIFY(!QFile::exists(filePath() + QStringLiteral(".old")));
    Bookmarks again(filePath(), Bookmarks::Mode::Normal);
    QCOMPARE(again.toolbarFolder()->children().count(), 5);
}

void BookmarksTest::damagedFileIsKeptAside_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty array") << QByteArray("[]");
    QTest::newRow("truncated") << QByteArray("{\"roots\": {\"bookmarks_bar\": {\"children\": [");
    QTest::newRow("not json") << QByteArray("\x00\xff garbage", 10);
    QTest::newRow("empty file") << QByteArray();
    // Valid JSON, but not a file the browser wrote: read as empty folders, it
    // would empty the store at the next save.
    QTest::newRow("empty object") << QByteArray("{}");
    QTest::newRow("only a version") << QByteArray("{\"version\": 2}");
    QTest::newRow("roots an array") << QByteArray("{\"roots\": []}");
    QTest::newRow("no unsorted folder")
        << QByteArray(R"({"roots": {"bookmarks_bar": {"children": []},
                                    "bookmarks_menu": {"children": []}}})");
    QTest::newRow("no menu folder") << QByteArray(
        R"({"roots": {"bookmarks_bar": {"children": []}, "other": {"children": []}}})");
    QTest::newRow("tool bar folder an array")
        << QByteArray(R"({"roots": {"bookmarks_bar": [], "bookmarks_menu": {"children": []},
                                    "other": {"children": []}}})");
    QTest::newRow("children not a list")
        << QByteArray(R"({"roots": {"bookmarks_bar": {"children": []},
                                    "bookmarks_menu": {"children": {}}, "other": {"children": []}}})");
}

void BookmarksTest::damagedFileIsKeptAside()
{
    QFETCH(QByteArray, content);
    // Copies kept from earlier damage stay as they are; each new one gets
    // the next free name.
    const QString old = filePath() + QStringLiteral(".old");
    const QStringList backups { old, old + QStringLiteral(".1"), old + QStringLiteral(".2") };
    for (int round = 0; round < backups.size(); ++round) {
        const QByteArray damaged = content + QByteArray(round, ' ');
        writeFile(damaged);
        {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Error parsing bookmarks"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("have been backed up in"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("bookmarks file could not be read"));
            Bookmarks store(filePath(), Bookmarks::Mode::Normal);
            QCOMPARE(store.damagedFileBackup(), backups.at(round));
            QCOMPARE(store.toolbarFolder()->children().count(), 5);

            // The user is told where the file went, as for the other files
            // of the profile, without being stopped.
            QMessageBox *box = nullptr;
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *candidate = qobject_cast<QMessageBox *>(widget);
                    candidate && candidate->isVisible()
                    && candidate->windowTitle() == QLatin1String("Kelvra: Damaged bookmarks"))
                    box = candidate;
            }
            QVERIFY(box);
            QVERIFY(!box->isModal());
            QVERIFY(box->text().contains(QDir::toNativeSeparators(backups.at(round))));
            box->close();
        }
        for (int kept = 0; kept <= round; ++kept)
            QCOMPARE(readFile(backups.at(kept)), content + QByteArray(kept, ' '));
        QVERIFY(QJsonDocument::fromJson(readFile(filePath())).isObject());
    }
}

void BookmarksTest::readOnlyStoreNeverWrites_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("damaged");
    QTest::newRow("missing") << QByteArray() << false << false;
    QTest::newRow("damaged") << QByteArray("{") << true << true;
    QTest::newRow("valid") << withAllRoots("{}") << true << false;
}

void BookmarksTest::readOnlyStoreNeverWrites()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    QFETCH(bool, damaged);
    if (exists)
        writeFile(content);
    {
        if (damaged) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Error parsing bookmarks"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("left as it is"));
        }
        Bookmarks store(filePath(), Bookmarks::Mode::ReadOnly);
        store.addBookmark(store.unsortedFolder(), new BookmarkItem(BookmarkItem::Url));
        store.setShowOnlyIconsInToolbar(true);
        store.save();
    }
    QCOMPARE(QFile::exists(filePath()), exists);
    if (exists)
        QCOMPARE(readFile(filePath()), content);
    QVERIFY(!QFile::exists(filePath() + QStringLiteral(".old")));
    QVERIFY(!Kv::Settings().contains(QStringLiteral("Bookmarks/showOnlyIconsInToolbar")));
}

void BookmarksTest::readingSkipsUnknownKinds()
{
    const QByteArray data = withAllRoots(R"({"roots": {"bookmarks_bar": {"children": [
        {"type": "Folder", "name": "skipped", "children": [{"type": "url", "url": "http://a/"}]},
        {"type": "link", "url": "http://b/"},
        "not an object",
        {"type": "url", "url": "http://c/a%20b", "name": "C", "visit_count": "7",
         "children": [{"type": "separator"}]},
        {"type": "folder", "name": "F", "expanded": true, "expanded_sidebar": true}
    ], "name": "From the file"}}})");
    BookmarkItem bar(BookmarkItem::Folder), menu(BookmarkItem::Folder), other(BookmarkItem::Folder);
    QVERIFY(Kv::BookmarksJson::read(data, &bar, &menu, &other));
    QCOMPARE(bar.children().count(), 2);
    BookmarkItem *url = bar.children().at(0);
    QVERIFY(url->isUrl());
    QCOMPARE(url->urlString(), QStringLiteral("http://c/a%20b"));
    QCOMPARE(url->title(), QStringLiteral("C"));
    QCOMPARE(url->visitCount(), 0); // a string is no number
    QCOMPARE(url->children().count(), 1);
    QVERIFY(bar.children().at(1)->isFolder() && bar.children().at(1)->isExpanded());
    QVERIFY(!bar.isExpanded());
    QVERIFY(bar.title().isEmpty()); // root names are never read
}

void BookmarksTest::roundTripKeepsTheTree()
{
    {
        Bookmarks store(filePath(), Bookmarks::Mode::Normal);
        auto *folder = new BookmarkItem(BookmarkItem::Folder);
        folder->setTitle(QStringLiteral("Folder"));
        folder->setExpanded(true);
        store.addBookmark(store.unsortedFolder(), folder);
        auto *url = new BookmarkItem(BookmarkItem::Url);
        url->setUrl(QUrl(QStringLiteral("https://example.org/ä?q=a b")));
        url->setTitle(QStringLiteral("Ex \"ample\""));
        url->setDescription(QStringLiteral("d"));
        url->setKeyword(QStringLiteral("ex"));
        url->setVisitCount(42);
        store.addBookmark(folder, url);
        store.addBookmark(url, new BookmarkItem(BookmarkItem::Separator));
        store.addBookmark(folder, new BookmarkItem(BookmarkItem::Folder));
    }
    const QJsonObject saved = QJsonDocument::fromJson(readFile(filePath())).object();
    QCOMPARE(saved.value(QStringLiteral("version")).toInt(), 1);
    const QJsonObject folderObject = saved[QStringLiteral("roots")][QStringLiteral("other")]
                                         [QStringLiteral("children")][0].toObject();
    const QJsonObject emptyFolder = folderObject[QStringLiteral("children")][1].toObject();
    QVERIFY(!emptyFolder.contains(QStringLiteral("children")));

    Bookmarks store(filePath(), Bookmarks::Mode::Normal);
    BookmarkItem *folder = store.unsortedFolder()->children().value(0);
    QVERIFY(folder && folder->isFolder() && folder->isExpanded());
    QCOMPARE(folder->children().count(), 2);
    BookmarkItem *url = folder->children().at(0);
    QCOMPARE(url->url(), QUrl(QStringLiteral("https://example.org/ä?q=a b")));
    QCOMPARE(url->title(), QStringLiteral("Ex \"ample\""));
    QCOMPARE(url->description(), QStringLiteral("d"));
    QCOMPARE(url->keyword(), QStringLiteral("ex"));
    QCOMPARE(url->visitCount(), 42);
    QCOMPARE(url->children().count(), 1);
    QVERIFY(url->children().at(0)->isSeparator());
}

void BookmarksTest::rootEntriesAlwaysHaveChildren()
{
    writeFile(withAllRoots(
        R"({"roots": {"bookmarks_bar": {"name": "Old name", "description": "Old", "children": []}}})"));
    Bookmarks store(filePath(), Bookmarks::Mode::Normal);
    QCOMPARE(store.toolbarFolder()->title(), QStringLiteral("Bookmarks Toolbar"));
    QCOMPARE(store.toolbarFolder()->description(),
             QStringLiteral("Bookmarks located in Bookmarks Toolbar"));
    store.save();
    const QJsonObject roots
        = QJsonDocument::fromJson(readFile(filePath())).object()[QStringLiteral("roots")].toObject();
    for (const QString &key : QStringList { "bookmarks_bar", "bookmarks_menu", "other" }) {
        QVERIFY(roots[key][QStringLiteral("children")].isArray());
        QCOMPARE(roots[key][QStringLiteral("type")].toString(), QStringLiteral("folder"));
    }
    QCOMPARE(roots[QStringLiteral("bookmarks_bar")][QStringLiteral("name")].toString(),
             QStringLiteral("Bookmarks Toolbar"));
}

void BookmarksTest::fixedFoldersCannotBeRemoved()
{
    Bookmarks store(filePath(), Bookmarks::Mode::Normal);
    QSignalSpy removed(&store, &Bookmarks::bookmarkRemoved);
    for (BookmarkItem *item : { store.rootItem(), store.toolbarFolder(), store.menuFolder(),
                                store.unsortedFolder() }) {
        QVERIFY(!store.canBeModified(item));
        QVERIFY(!store.removeBookmark(item));
    }
    QCOMPARE(store.rootItem()->children().count(), 3);
    QCOMPARE(removed.count(), 0);

    BookmarkItem *first = store.toolbarFolder()->children().first();
    QVERIFY(store.removeBookmark(first));
    // A node out of the tree cannot be removed a second time.
    QVERIFY(!store.removeBookmark(first));
    QCOMPARE(removed.count(), 1);
}

void BookmarksTest::lastUsedFolderFollowsRemovals()
{
    Bookmarks store(filePath(), Bookmarks::Mode::Normal);
    QCOMPARE(store.lastUsedFolder(), store.unsortedFolder());
    auto *outer = new BookmarkItem(BookmarkItem::Folder);
    store.addBookmark(store.menuFolder(), outer);
    auto *inner = new BookmarkItem(BookmarkItem::Folder);
    store.addBookmark(outer, inner);
    store.addBookmark(inner, new BookmarkItem(BookmarkItem::Url));
    QCOMPARE(store.lastUsedFolder(), inner);

    // Removing a folder above the last-used one makes it unusable as well.
    QVERIFY(store.removeBookmark(outer));
    QCOMPARE(store.lastUsedFolder(), store.unsortedFolder());
}

void BookmarksTest::insertIntoRemovedFolderGoesToUnsorted()
{
    {
        Bookmarks store(filePath(), Bookmarks::Mode::Normal);
        auto *folder = new BookmarkItem(BookmarkItem::Folder);
        store.addBookmark(store.menuFolder(), folder);
        QVERIFY(store.removeBookmark(folder));

        auto *url = new BookmarkItem(BookmarkItem::Url);
        url->setUrl(QUrl(QStringLiteral("http://kept.test/")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no longer there"));
        store.addBookmark(folder, url);
        QCOMPARE(url->parent(), store.unsortedFolder());
    }
    Bookmarks store(filePath(), Bookmarks::Mode::Normal);
    QVERIFY(store.isBookmarked(QUrl(QStringLiteral("http://kept.test/"))));
}

void BookmarksTest::searches()
{
    writeFile(withAllRoots(R"({"roots": {
        "bookmarks_bar": {"children": [{"type": "url", "url": "http://one.test/", "name": "ABC one"},
            {"type": "folder", "children": [{"type": "url", "url": "http://two.test/abc"}]}]},
        "other": {"children": [{"type": "url", "url": "http://three.test/", "description": "xAbCx"},
            {"type": "url", "url": "http://four.test/", "keyword": "abc"},
            {"type": "url", "url": "http://one.test/", "keyword": "abcd"}]}}})"));
    Bookmarks store(filePath(), Bookmarks::Mode::Normal);

    const QList<BookmarkItem *> two = store.searchBookmarks(QStringLiteral("abc"), 2, Qt::CaseInsensitive);
    QCOMPARE(two.count(), 2);
    QCOMPARE(two.at(0)->urlString(), QStringLiteral("http://one.test/"));
    QCOMPARE(two.at(1)->urlString(), QStringLiteral("http://two.test/abc"));
    QCOMPARE(store.searchBookmarks(QStringLiteral("abc"), -1, Qt::CaseInsensitive).count(), 4);
    QCOMPARE(store.searchBookmarks(QStringLiteral("abc"), -1, Qt::CaseSensitive).count(), 2);
    QCOMPARE(store.searchBookmarks(QUrl(QStringLiteral("http://one.test/"))).count(), 2);
    QVERIFY(!store.isBookmarked(QUrl(QStringLiteral("http://five.test/"))));
    QCOMPARE(store.searchKeyword(QStringLiteral("abc")).count(), 1);

    // The address lookup follows every change of the tree.
    const QUrl added(QStringLiteral("http://added.test/"));
    auto *item = new BookmarkItem(BookmarkItem::Url);
    item->setUrl(added);
    store.addBookmark(store.menuFolder(), item);
    QVERIFY(store.isBookmarked(added));
    item->setUrl(QUrl(QStringLiteral("http://edited.test/")));
    store.changeBookmark(item);
    QVERIFY(!store.isBookmarked(added));
    QVERIFY(store.isBookmarked(QUrl(QStringLiteral("http://edited.test/"))));
    QVERIFY(store.removeBookmark(item));
    QVERIFY(!store.isBookmarked(QUrl(QStringLiteral("http://edited.test/"))));
}

void BookmarksTest::displayFlagsAlwaysEmit()
{
    {
        Bookmarks store(filePath(), Bookmarks::Mode::Normal);
        QSignalSpy icons(&store, &Bookmarks::showOnlyIconsInToolbarChanged);
        store.setShowOnlyIconsInToolbar(false);
        store.setShowOnlyTextInToolbar(true);
        QCOMPARE(icons.count(), 1);
        QCOMPARE(icons.first().first().toBool(), false);
    }
    Kv::Settings settings;
    QCOMPARE(settings.value(QStringLiteral("Bookmarks/showOnlyTextInToolbar")).toBool(), true);
    Bookmarks store(filePath(), Bookmarks::Mode::Normal);
    QVERIFY(store.showOnlyTextInToolbar());
}

void BookmarksTest::twoWritersLoseNothing()
{
    writeFile(withAllRoots(
        R"({"roots": {"other": {"children": [{"type": "folder", "name": "Shared"}]}}})"));
    {
        // Two browser processes of one profile, both started from this file.
        Bookmarks first(filePath(), Bookmarks::Mode::Normal);
        Bookmarks second(filePath(), Bookmarks::Mode::Normal);
        BookmarkItem *firstShared = first.unsortedFolder()->children().first();
        first.addBookmark(firstShared, link(QStringLiteral("http://first.test/")));
        first.addBookmark(first.toolbarFolder(), link(QStringLiteral("http://bar.test/")));
        second.addBookmark(second.unsortedFolder()->children().first(),
                           link(QStringLiteral("http://second.test/")));
        auto *folder = new BookmarkItem(BookmarkItem::Folder);
        folder->setTitle(QStringLiteral("New"));
        second.addBookmark(second.menuFolder(), folder);
        second.addBookmark(folder, link(QStringLiteral("http://inside.test/")));
        first.save();
        QSignalSpy added(&second, &Bookmarks::bookmarkAdded);
        second.save();
        // The second one's tree now also holds what the first one saved.
        QCOMPARE(added.count(), 2);
        QVERIFY(second.isBookmarked(QUrl(QStringLiteral("http://first.test/"))));
        // Saving again with nothing new from outside changes nothing.
        first.save();
    }
    Bookmarks store(filePath(), Bookmarks::Mode::Normal);
    for (const QString &address : QStringList { "http://first.test/", "http://second.test/",
                                    "http://bar.test/", "http://inside.test/" })
        QVERIFY2(store.isBookmarked(QUrl(address)), qPrintable(address));
    QCOMPARE(store.unsortedFolder()->children().count(), 1);
    QCOMPARE(store.unsortedFolder()->children().first()->children().count(), 2);
    QCOMPARE(store.menuFolder()->children().count(), 1);
}

void BookmarksTest::failedSaveKeepsTheFileAndIsReported()
{
    Bookmarks store(filePath(), Bookmarks::Mode::Normal);
    store.save();
    const QByteArray good = readFile(filePath());
    QVERIFY(!good.isEmpty());

    QSignalSpy reported(Kv::SaveFailure::instance(), &Kv::SaveFailure::reported);
    auto *item = new BookmarkItem(BookmarkItem::Url);
    item->setUrl(QUrl(QStringLiteral("http://lost.test/")));
    store.addBookmark(store.unsortedFolder(), item);
    {
        DiskFull full;
        store.save();
        store.save();
    }
    // Told once; the last complete file and nothing else is there.
    QCOMPARE(reported.count(), 1);
    QCOMPARE(reported.at(0).at(0).toString(), filePath());
    QCOMPARE(readFile(filePath()), good);
    QCOMPARE(QDir(m_dir->path()).entryList({ QStringLiteral("bookmarks.json*") }, QDir::Files),
        QStringList { QStringLiteral("bookmarks.json") });

    // Once there is room again the change is saved.
    store.save();
    QVERIFY(readFile(filePath()).contains("lost.test"));
}

void BookmarksTest::removalsAndRenamesStay_data()
{
    QTest::addColumn<bool>("editorSavesFirst");
    QTest::newRow("the editing process saves first") << true;
    QTest::newRow("the other process saves first") << false;
}

void BookmarksTest::removalsAndRenamesStay()
{
    QFETCH(bool, editorSavesFirst);
    writeFile(withAllRoots(R"({"roots": {"other": {"children": [
        {"type": "folder", "name": "Work", "children": [{"type": "url", "url": "http://kept.test/"}]},
        {"type": "url", "url": "http://gone.test/"},
        {"type": "url", "url": "http://stays.test/"}]}}})"));
    {
        // Two processes of one profile (one started with --no-remote).
        Bookmarks editor(filePath(), Bookmarks::Mode::Normal);
        Bookmarks other(filePath(), Bookmarks::Mode::Normal);
        BookmarkItem *work = editor.unsortedFolder()->children().at(0);
        work->setTitle(QStringLiteral("Job"));
        editor.changeBookmark(work);
        QVERIFY(editor.removeBookmark(editor.unsortedFolder()->children().at(1)));
        editor.addBookmark(work, link(QStringLiteral("http://mine.test/")));
        // The other one adds inside the folder under its old title.
        other.addBookmark(other.unsortedFolder()->children().at(0), link(QStringLiteral("http://theirs.test/")));
        other.addBookmark(other.unsortedFolder(), link(QStringLiteral("http://new.test/")));
        if (editorSavesFirst) {
            editor.save();
            other.save();
            QCOMPARE(shape(other.unsortedFolder()),
                     QStringLiteral("Job{kept.test,mine.test,theirs.test},new.test,stays.test"));
        } else {
            other.save();
            editor.save();
            QCOMPARE(shape(editor.unsortedFolder()),
                     QStringLiteral("Job{kept.test,mine.test,theirs.test},new.test,stays.test"));
        }
        // Saving again with nothing new changes nothing.
        editor.save();
        other.save();
    }
    Bookmarks store(filePath(), Bookmarks::Mode::Normal);
    QCOMPARE(shape(store.unsortedFolder()),
             QStringLiteral("Job{kept.test,mine.test,theirs.test},new.test,stays.test"));

    // A removal there, of something not touched here, is made here too.
    {
        Bookmarks first(filePath(), Bookmarks::Mode::Normal);
        Bookmarks second(filePath(), Bookmarks::Mode::Normal);
        QVERIFY(first.removeBookmark(first.unsortedFolder()->children().at(1)));
        first.save();
        second.addBookmark(second.toolbarFolder(), link(QStringLiteral("http://bar.test/")));
        second.save();
        QCOMPARE(shape(second.unsortedFolder()),
                 QStringLiteral("Job{kept.test,mine.test,theirs.test},new.test"));
    }
    Bookmarks after(filePath(), Bookmarks::Mode::Normal);
    QCOMPARE(shape(after.unsortedFolder()), QStringLiteral("Job{kept.test,mine.test,theirs.test},new.test"));
    QCOMPARE(shape(after.toolbarFolder()), QStringLiteral("bar.test"));
}

void BookmarksTest::privateProcessKeepsBookmarks()
{
    writeFile(withAllRoots(R"({"roots": {"other": {"children": [
        {"type": "url", "url": "http://known.test/", "visit_count": 3}]}}})"));
    {
        Bookmarks normal(filePath(), Bookmarks::Mode::Normal);
        {
            Bookmarks privateStore(filePath(), Bookmarks::Mode::Private);
            privateStore.addBookmark(privateStore.menuFolder(), link(QStringLiteral("http://private.test/")));
            // An import lands in the unsorted folder.
            BookmarkItem *imported = folder(QStringLiteral("Imported"));
            imported->addChild(link(QStringLiteral("http://imported.test/")), -1);
            privateStore.addBookmark(privateStore.unsortedFolder(), imported);
            privateStore.setShowOnlyIconsInToolbar(true);
            // Closing the private window saves what is pending.
        }
        QCOMPARE(shape(Bookmarks(filePath(), Bookmarks::Mode::ReadOnly).menuFolder()),
                 QStringLiteral("private.test"));
        // It writes no settings.
        QVERIFY(!Kv::Settings().contains(QStringLiteral("Bookmarks/showOnlyIconsInToolbar")));
        // The normal process saves later and keeps them.
        normal.addBookmark(normal.toolbarFolder(), link(QStringLiteral("http://normal.test/")));
        normal.save();
        QCOMPARE(shape(normal.unsortedFolder()), QStringLiteral("Imported{imported.test},known.test"));
    }
    Bookmarks store(filePath(), Bookmarks::Mode::Normal);
    QCOMPARE(shape(store.menuFolder()), QStringLiteral("private.test"));
    QCOMPARE(shape(store.unsortedFolder()), QStringLiteral("Imported{imported.test},known.test"));
    QCOMPARE(shape(store.toolbarFolder()), QStringLiteral("normal.test"));
    QCOMPARE(store.unsortedFolder()->children().at(0)->visitCount(), 3);

    // A private process never writes over a file it cannot read.
    writeFile("{");
    {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Error parsing bookmarks"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("left as it is"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("bookmarks file could not be read"));
        Bookmarks privateStore(filePath(), Bookmarks::Mode::Private);
        privateStore.addBookmark(privateStore.menuFolder(), link(QStringLiteral("http://private.test/")));
        privateStore.save();
    }
    QCOMPARE(readFile(filePath()), QByteArray("{"));
    QVERIFY(!QFile::exists(filePath() + QStringLiteral(".old")));
}

void BookmarksTest::separatorsTakePartInTheMerge_data()
{
    QTest::addColumn<QString>("before");
    // What the editing process does to the tool-bar folder: "+N" puts a
    // separator at row N, "-N" removes row N, "+N:host" a link.
    QTest::addColumn<QStringList>("edits");
    // What the other process does to it meanwhile, the same way.
    QTest::addColumn<QStringList>("otherEdits");
    QTest::addColumn<QString>("after");
    QTest::newRow("added") << "a,b" << QStringList { "+1" } << QStringList() << "a,|,b";
    QTest::newRow("added first and last")
        << "a,b" << QStringList { "+0", "+3" } << QStringList() << "|,a,b,|";
    QTest::newRow("removed") << "a,|,b" << QStringList { "-1" } << QStringList() << "a,b";
    QTest::newRow("one of two removed")
        << "a,|,|,b" << QStringList { "-2" } << QStringList() << "a,|,b";
    QTest::newRow("added between new links")
        << "a" << QStringList { "+1:x", "+2", "+3:y" } << QStringList() << "a,x,|,y";
    QTest::newRow("moved") << "a,|,b,c" << QStringList { "-1", "+2" } << QStringList()
                           << "a,b,|,c";
    // Its neighbour goes in the other process: the separator is still known.
    QTest::newRow("removed, the link before it there")
        << "a,k,|,b" << QStringList { "-2" } << QStringList { "-1" } << "a,b";
    QTest::newRow("removed, the link after it there")
        << "a,|,k,b" << QStringList { "-1" } << QStringList { "-2" } << "a,b";
    QTest::newRow("removed, both neighbours there")
        << "a,|,k,|,b" << QStringList { "-1" } << QStringList { "-2", "-0" } << "|,b";
    QTest::newRow("kept, the link before it removed there")
        << "a,k,|,b" << QStringList { "+4:c" } << QStringList { "-1" } << "a,|,b,c";
    QTest::newRow("added, the link before it removed there")
        << "a,k,b" << QStringList { "+2" } << QStringList { "-1" } << "a,|,b";
    QTest::newRow("removed both sides, a link added there")
        << "a,|,b" << QStringList { "-1" } << QStringList { "-1", "+1:x" } << "a,x,b";
    QTest::newRow("first removed, a link added above it there")
        << "|,a,b" << QStringList { "-0" } << QStringList { "+0:x" } << "x,a,b";
}

// A separator added or removed in one process stays so when another process
// of the profile saves later, in either order of saving, also when the other
// process removed its neighbours.
void BookmarksTest::separatorsTakePartInTheMerge()
{
    QFETCH(QString, before);
    QFETCH(QStringList, edits);
    QFETCH(QStringList, otherEdits);
    QFETCH(QString, after);

    QJsonArray children;
    for (const QString &part : before.split(QLatin1Char(','))) {
        QJsonObject node;
        node.insert(QStringLiteral("type"), part == QLatin1String("|") ? "separator" : "url");
        if (part != QLatin1String("|"))
            node.insert(QStringLiteral("url"), QStringLiteral("http://%1.test/").arg(part));
        children.append(node);
    }
    QJsonObject bar;
    bar.insert(QStringLiteral("children"), children);
    QJsonObject roots;
    roots.insert(QStringLiteral("bookmarks_bar"), bar);
    QJsonObject top;
    top.insert(QStringLiteral("roots"), roots);
    const QByteArray file = withAllRoots(QJsonDocument(top).toJson());

    for (const bool editorSavesFirst : { true, false }) {
        writeFile(file);
        {
            // A normal and a private process of one profile.
            Bookmarks editor(filePath(), Bookmarks::Mode::Private);
            Bookmarks other(filePath(), Bookmarks::Mode::Normal);
            QCOMPARE(order(editor.toolbarFolder()), before);
            const auto apply = [](Bookmarks &store, const QStringList &edits) {
                for (const QString &edit : edits) {
                    const int row = edit.mid(1).section(QLatin1Char(':'), 0, 0).toInt();
                    const QString host = edit.section(QLatin1Char(':'), 1);
                    if (edit.startsWith(QLatin1Char('-')))
                        QVERIFY(store.removeBookmark(store.toolbarFolder()->children().at(row)));
                    else if (host.isEmpty())
                        store.insertBookmark(
                            store.toolbarFolder(), row, new BookmarkItem(BookmarkItem::Separator));
                    else
                        store.insertBookmark(
                            store.toolbarFolder(), row, link("http://" + host + ".test/"));
                }
            };
            apply(editor, edits);
            apply(other, otherEdits);
            // The other one has a change of its own elsewhere.
            other.addBookmark(other.menuFolder(), link(QStringLiteral("http://other.test/")));
            Bookmarks &first = editorSavesFirst ? editor : other;
            Bookmarks &second = editorSavesFirst ? other : editor;
            first.save();
            second.save();
            QCOMPARE(order(second.toolbarFolder()), after);
            // Saving again with nothing new changes nothing.
            first.save();
            QCOMPARE(order(first.toolbarFolder()), after);
        }
        Bookmarks store(filePath(), Bookmarks::Mode::ReadOnly);
        QCOMPARE(order(store.toolbarFolder()), after);
        QCOMPARE(order(store.menuFolder()), QStringLiteral("other"));
    }
}

void BookmarksTest::removedFolderKeepsWhatWasAddedInside_data()
{
    // What the other process does inside the folder "Qt" while this one
    // removes it: "+" adds a link to it, "+Sub" a link to its sub-folder,
    // "|" a separator, "=Name" renames it, "~" edits the title of its link.
    QTest::addColumn<QStringList>("otherEdits");
    // The unsorted folder once both saved, the remover last.
    QTest::addColumn<QString>("after");
    QTest::newRow("a link in it") << QStringList { "+" } << "Qt{new.test},a.test,b.test";
    QTest::newRow("a link in its sub-folder")
        << QStringList { "+Sub" } << "Qt{Sub{new.test}},a.test,b.test";
    QTest::newRow("links in it and in its sub-folder")
        << QStringList { "+", "+Sub" } << "Qt{Sub{new.test},new.test},a.test,b.test";
    QTest::newRow("renamed and a link in it") << QStringList { "=Qt5", "+" }
                                              << "Qt5{new.test},a.test,b.test";
    QTest::newRow("a separator only") << QStringList { "|" } << "a.test,b.test";
    QTest::newRow("an edit only") << QStringList { "~" } << "a.test,b.test";
}

// A folder removed in one process while another adds inside it: what was
// added is not lost, whichever process saves first. With the remover saving
// last, the folder comes back at its place holding only what was added.
void BookmarksTest::removedFolderKeepsWhatWasAddedInside()
{
    QFETCH(QStringList, otherEdits);
    QFETCH(QString, after);
    const QByteArray file = withAllRoots(R"({"roots": {"other": {"children": [
        {"type": "url", "url": "http://a.test/"},
        {"type": "folder", "name": "Qt", "children": [
            {"type": "url", "url": "http://docs.test/"},
            {"type": "folder", "name": "Sub", "children": [{"type": "url", "url": "http://deep.test/"}]}]},
        {"type": "url", "url": "http://b.test/"}]}}})");
    const bool added = after.contains(QLatin1String("new.test"));

    for (const bool removerSavesLast : { true, false }) {
        writeFile(file);
        {
            Bookmarks remover(filePath(), Bookmarks::Mode::Normal);
            Bookmarks other(filePath(), Bookmarks::Mode::Normal);
            QVERIFY(remover.removeBookmark(remover.unsortedFolder()->children().at(1)));
            BookmarkItem *qt = other.unsortedFolder()->children().at(1);
            for (const QString &edit : otherEdits) {
                if (edit == QLatin1String("+"))
                    other.addBookmark(qt, link(QStringLiteral("http://new.test/")));
                else if (edit == QLatin1String("+Sub"))
                    other.addBookmark(qt->children().at(1), link(QStringLiteral("http://new.test/")));
                else if (edit == QLatin1String("|"))
                    other.addBookmark(qt, new BookmarkItem(BookmarkItem::Separator));
                else if (edit.startsWith(QLatin1Char('=')))
                    qt->setTitle(edit.mid(1));
                else
                    qt->children().at(0)->setTitle(QStringLiteral("Edited"));
                other.changeBookmark(qt);
            }
            Bookmarks &first = removerSavesLast ? other : remover;
            Bookmarks &last = removerSavesLast ? remover : other;
            first.save();
            last.save();
            // Saving again with nothing new changes nothing.
            first.save();
            last.save();
            if (removerSavesLast) {
                QCOMPARE(shape(remover.unsortedFolder()), after);
                if (added)
                    QVERIFY(remover.unsortedFolder()->children().at(1)->isFolder());
            }
        }
        Bookmarks store(filePath(), Bookmarks::Mode::ReadOnly);
        const QString stored = shape(store.unsortedFolder());
        if (removerSavesLast)
            QCOMPARE(stored, after);
        QCOMPARE(stored.contains(QLatin1String("new.test")), added);
    }
}

void BookmarksTest::foldersOfOneTitleKeepTheirOwnChanges_data()
{
    // The unsorted folder as the file holds it (see treeNodes).
    QTest::addColumn<QString>("tree");
    // What the editing process does, and the other process meanwhile (see
    // Process).
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<QStringList>("otherEdits");
    // The unsorted folder once both saved, the editor last, then the other last.
    QTest::addColumn<QString>("editorLast");
    QTest::addColumn<QString>("otherLast");

    // The editor removes the first "Dup", renames it (to "Old"), moves it
    // into the folder "Box" beside them or below the second "Dup"; the other
    // process removes the link l.test from the first "Dup". Where the other
    // process changed a folder the editor removed, that change keeps it (in
    // the other process's tree) or is dropped with it (in the editor's):
    // either way the second folder keeps its own l.test.
    const QStringList removeL { "-0.0" };
    QTest::newRow("removed") << "Dup{l,x},Dup{l,y},Box{}" << QStringList { "-0" } << removeL
                             << "Box{},Dup{l.test,y.test}"
                             << "Box{},Dup{l.test,y.test},Dup{x.test}";
    QTest::newRow("renamed") << "Dup{l,x},Dup{l,y},Box{}" << QStringList { "0=Old" } << removeL
                             << "Box{},Dup{l.test,y.test},Old{x.test}"
                             << "Box{},Dup{l.test,y.test},Old{x.test}";
    QTest::newRow("moved into a folder")
        << "Dup{l,x},Dup{l,y},Box{}" << QStringList { "0>2" } << removeL
        << "Box{Dup{l.test,x.test}},Dup{l.test,y.test}"
        << "Box{Dup{l.test,x.test}},Dup{l.test,y.test},Dup{x.test}";
    QTest::newRow("moved below the other") << "Dup{l,x},Dup{l,y},Box{}" << QStringList { "0>:1" }
                                           << removeL << "Box{},Dup{l.test,y.test},Dup{x.test}"
                                           << "Box{},Dup{l.test,y.test},Dup{x.test}";
    // Nothing in the file tells the two apart.
    QTest::newRow("removed, both alike")
        << "Dup{l},Dup{l},Box{}" << QStringList { "-0" } << removeL << "Box{},Dup{l.test}"
        << "Box{},Dup{l.test},Dup{}";
    QTest::newRow("renamed, both alike")
        << "Dup{l},Dup{l},Box{}" << QStringList { "0=Old" } << removeL << "Box{},Dup{l.test},Old{}"
        << "Box{},Dup{l.test},Old{}";
    QTest::newRow("moved into a folder, both alike")
        << "Dup{l},Dup{l},Box{}" << QStringList { "0>2" } << removeL
        << "Box{Dup{l.test}},Dup{l.test}"
        << "Box{Dup{l.test}},Dup{l.test},Dup{}";
    QTest::newRow("moved below the other, both alike")
        << "Dup{l},Dup{l},Box{}" << QStringList { "0>:1" } << removeL << "Box{},Dup{l.test},Dup{}"
        << "Box{},Dup{l.test},Dup{}";

    // Links moved out of a folder the other process removes go with the
    // move, the rest with the folder (kept where the mover saves last, as it
    // changed that folder).
    QTest::newRow("links moved out of a folder removed there")
        << "Dup{a},Dup{l,m,b}" << QStringList { "1.0>0", "1.0>0" } << QStringList { "-1" }
        << "Dup{a.test,l.test,m.test},Dup{b.test}"
        << "Dup{a.test,l.test,m.test}";
    // A link moved into a folder of one title whose namesake the mover then
    // removes, while the other process removes that namesake too: the file
    // cannot tell the mover's folder from the namesake it removed, and the
    // merge keeps rather than drops.
    QTest::newRow("moved into a folder, its namesake removed in both")
        << "Dup{},Dup{b}" << QStringList { "1.0>0:0", "-1" }
        << QStringList { "-1", "+:0:m", "0=Top" } << "Dup{b.test},m.test"
        << "Dup{b.test},m.test";
    // More folders of one title than are weighed all at once, hundreds of
    // them alike: each keeps its own change.
    QTest::newRow("many of one title")
        << "Dup{a},Dup{b},Dup{l},Dup{m},Dup{a,b},Dup{a,l},Dup{a,m}" << QStringList { "-2.0" }
        << QStringList { "+5:0:b" } << "Dup{a.test,b.test,l.test},Dup{a.test,b.test},Dup{a.test,m.test},Dup{a.test},Dup{b.test},Dup{m.test},Dup{}"
        << "Dup{a.test,b.test,l.test},Dup{a.test,b.test},Dup{a.test,m.test},Dup{a.test},Dup{b.test},Dup{m.test},Dup{}";
    const QString alike = QStringLiteral(",Dup{l.test}").repeated(208);
    QTest::newRow("hundreds alike of one title")
        << QStringLiteral("Dup{l},").repeated(210).chopped(1) << QStringList { "+2:0:m" }
        << QStringList { "+150:0:b" } << "Dup{b.test,l.test},Dup{l.test,m.test}" + alike
        << "Dup{b.test,l.test},Dup{l.test,m.test}" + alike;
    // The editor removes a folder and renames an empty one beside it, then
    // adds to that one what the removed one held: the file reads that as the
    // removed one renamed, whose link the other process removed. Read either
    // way, the added bookmark stays.
    QTest::newRow("link added in a renamed folder, a folder beside removed")
        << "Dup{},Box{b}" << QStringList { "-1", "0=Work", "+0:0:b" }
        << QStringList { "-1.0", "1=Mail" } << "Mail{},Work{b.test}"
        << "Mail{b.test}";
    // The editor renames the first "Dup", adds to the second and moves a
    // link from the third into it; the other process removes the third. The
    // renamed one holds half of what the third held, but must not be read as
    // the third renamed (and go with it): it and its link stay. The third,
    // changed by the editor, is kept rather than dropped.
    QTest::newRow("renamed beside one moved from, that one removed there")
        << "Dup{l},Dup{},a,n,Dup{m,l}" << QStringList { "+1:0:a", "0=Old", "4.1>1:0" }
        << QStringList { "-4" } << "Dup{a.test,l.test},Dup{m.test},Old{l.test},a.test,n.test"
        << "Dup{a.test,l.test},Dup{m.test},Old{l.test},a.test,n.test";
    // The same among nine folders of that title, more than are weighed all
    // at once.
    QString sixMore, sixMoreAfter;
    for (const char *host : { "p", "q", "r", "s", "t", "u" }) {
        sixMore += QStringLiteral(",Dup{%1}").arg(QLatin1String(host));
        sixMoreAfter += QStringLiteral("Dup{%1.test},").arg(QLatin1String(host));
    }
    QTest::newRow("renamed beside one moved from, that one removed there, nine of one title")
        << "Dup{l},Dup{},a,n,Dup{m,l}" + sixMore << QStringList { "+1:0:a", "0=Old", "4.1>1:0" }
        << QStringList { "-4" }
        << "Dup{a.test,l.test},Dup{m.test}," + sixMoreAfter + "Old{l.test},a.test,n.test"
        << "Dup{a.test,l.test},Dup{m.test}," + sixMoreAfter + "Old{l.test},a.test,n.test";
    // One address in two folders, a different copy moved in each process.
    QTest::newRow("each copy of one address moved to the top")
        << "Box{l},Dup{l}" << QStringList { "0.0>:0" } << QStringList { "1.0>:0" }
        << "Box{},Dup{},l.test,l.test"
        << "Box{},Dup{},l.test,l.test";
}

// Sibling folders of one title, links of one address: a change made in one
// process to one of them is made to that one only in the merge, in either
// order of saving, also after the other process removed, renamed or moved
// one of them, and nothing the other process did not remove is lost.
void BookmarksTest::foldersOfOneTitleKeepTheirOwnChanges()
{
    QFETCH(QString, tree);
    QFETCH(QStringList, edits);
    QFETCH(QStringList, otherEdits);
    QFETCH(QString, editorLast);
    QFETCH(QString, otherLast);

    for (const bool editorSavesLast : { true, false }) {
        writeFile(fileWithUnsorted(tree));
        const QString after = editorSavesLast ? editorLast : otherLast;
        {
            Process editor(filePath(), 1000);
            Process other(filePath(), 2000);
            for (const QString &edit : edits)
                QVERIFY2(editor.apply(edit), qPrintable(edit));
            for (const QString &edit : otherEdits)
                QVERIFY2(other.apply(edit), qPrintable(edit));

            Bookmarks &firstSaver = editorSavesLast ? other.store() : editor.store();
            Bookmarks &lastSaver = editorSavesLast ? editor.store() : other.store();
            firstSaver.save();
            lastSaver.save();
            QCOMPARE(shape(lastSaver.unsortedFolder()), after);
            // Saving again with nothing new changes nothing.
            firstSaver.save();
            lastSaver.save();
            QCOMPARE(shape(firstSaver.unsortedFolder()), after);
        }
        QCOMPARE(shape(Bookmarks(filePath(), Bookmarks::Mode::ReadOnly).unsortedFolder()), after);
    }
}

// Two processes each make one to three edits of any kind on trees of sibling
// folders of one title sharing a few addresses, saving in both orders: the
// merge never loses a link neither removed, never keeps one removed in one
// and left alone in the other, keeps no more copies than the two trees hold
// (see mergeFault), and saving again changes nothing.
void BookmarksTest::randomEditsKeepEveryLinkNobodyRemoved()
{
    // Fixed, so that a fault found comes back the same; several, so that the
    // judge holds for the rule and not for the roads one seed happens to take.
    const QVector<quint32> seeds { 65, 4, 25, 1789, 30011 };
    const QStringList hosts { "a", "b", "c", "l", "m", "n", "p" };
    const int runs = 1000;
    // Thousands of saves, each of which waits for the disk: in memory where
    // there is such a folder.
    if (QDir(QStringLiteral("/dev/shm")).exists()) {
        m_dir = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/kelvra-bookmarks-XXXXXX"));
        QVERIFY(m_dir->isValid());
        Kv::Settings::createSettings(m_dir->filePath(QStringLiteral("settings.ini")));
    }
    // A line for each merge would drown the log.
    QLoggingCategory::setFilterRules(QStringLiteral("kelvra.bookmarks.info=false"));
    const auto logAgain = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
    QStringList faults;
    for (const quint32 seed : seeds) {
        QRandomGenerator random(seed);
        for (int run = 0; run < runs; ++run) {
            const auto links = [&](int most) {
                QStringList links;
                for (int n = random.bounded(most + 1); n > 0; --n)
                    links << hosts.at(random.bounded(hosts.size()));
                return links;
            };
            QStringList parts;
            for (int n = 2 + random.bounded(2); n > 0; --n)
                parts << QStringLiteral("Dup{%1}").arg(links(3).join(QLatin1Char(',')));
            if (random.bounded(2))
                parts << QStringLiteral("Box{%1}").arg(links(2).join(QLatin1Char(',')));
            parts << links(2);
            std::shuffle(parts.begin(), parts.end(), random);
            const QString tree = parts.join(QLatin1Char(','));

            QStringList edits[2];
            for (const bool aSavesLast : { true, false }) {
                writeFile(fileWithUnsorted(tree));
                // Private processes: they keep no settings, which would only
                // cost time here.
                Process a(filePath(), 1000, Bookmarks::Mode::Private);
                Process b(filePath(), 2000, Bookmarks::Mode::Private);
                for (int side = 0; side < 2; ++side) {
                    Process &process = side ? b : a;
                    if (aSavesLast) {
                        for (int n = 1 + random.bounded(3); n > 0; --n)
                            edits[side] << process.randomEdit(random, hosts);
                    } else {
                        for (const QString &edit : qAsConst(edits[side]))
                            QVERIFY2(process.apply(edit), qPrintable(edit));
                    }
                }
                Bookmarks &first = aSavesLast ? b.store() : a.store();
                Bookmarks &last = aSavesLast ? a.store() : b.store();
                first.save();
                last.save();
                QString fault = mergeFault(a, b, last.unsortedFolder());
                const QString merged = shape(last.unsortedFolder());
                first.save();
                last.save();
                if (fault.isEmpty() && shape(first.unsortedFolder()) != merged)
                    fault = QStringLiteral("saved again, the first holds %1, the last %2")
                                .arg(shape(first.unsortedFolder()), merged);
                if (fault.isEmpty() && shape(last.unsortedFolder()) != merged)
                    fault = QStringLiteral("saved again, %1 became %2")
                                .arg(merged, shape(last.unsortedFolder()));
                if (!fault.isEmpty()) {
                    faults << QStringLiteral("seed %1 run %2: tree %3, A %4, B %5, %6 saving last: %7")
                                  .arg(seed)
                                  .arg(run)
                                  .arg(tree, edits[0].join(QLatin1Char(' ')),
                                      edits[1].join(QLatin1Char(' ')), aSavesLast ? "A" : "B",
                                      fault);
                }
            }
        }
    }
    for (const QString &fault : qAsConst(faults))
        qWarning().noquote() << fault;
    QVERIFY2(faults.isEmpty(),
        qPrintable(QStringLiteral("%1 of %2 merges went wrong; the first: %3")
                       .arg(faults.size())
                       .arg(2 * runs * seeds.size())
                       .arg(faults.value(0))));
}

// More copies of one address than the merge weighs pair by pair: each is
// paired by its fields and order, whichever process saves last, and an
// edit made to one copy in either process stays with one copy.
void BookmarksTest::manyCopiesOfOneAddressKeepEachEdit()
{
    const QString tree = QStringLiteral("l,").repeated(299) + QLatin1Char('l');
    for (const bool aSavesLast : { true, false }) {
        writeFile(fileWithUnsorted(tree));
        Process a(filePath(), 1000, Bookmarks::Mode::Private);
        Process b(filePath(), 2000, Bookmarks::Mode::Private);
        for (const QString &edit : QStringList { "5=Here", "-100" })
            QVERIFY(a.apply(edit));
        for (const QString &edit : QStringList { "7=There", "-200", "+:0:m" })
            QVERIFY(b.apply(edit));
        Bookmarks &first = aSavesLast ? b.store() : a.store();
        Bookmarks &last = aSavesLast ? a.store() : b.store();
        first.save();
        last.save();
        QStringList titles;
        int copies = 0;
        for (const BookmarkItem *child : last.unsortedFolder()->children()) {
            if (child->url().host() == QLatin1String("l.test")) {
                ++copies;
                if (!child->title().isEmpty())
                    titles << child->title();
            }
        }
        titles.sort();
        // The file cannot tell which copy the other process removed: that
        // may be the one this one removed.
        QVERIFY2(copies == 298 || copies == 299, qPrintable(QString::number(copies)));
        QCOMPARE(titles, QStringList({ "Here", "There" }));
        QVERIFY(shape(last.unsortedFolder()).contains(QLatin1String("m.test")));
    }
}

void BookmarksTest::fileDamagedMeanwhileIsKeptAside_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("not json") << QByteArray("not bookmarks");
    QTest::newRow("empty object") << QByteArray("{}");
    QTest::newRow("only a version") << QByteArray("{\"version\": 2}");
    QTest::newRow("no tool bar folder") << QByteArray(
        R"({"roots": {"bookmarks_menu": {"children": []}, "other": {"children": []}}})");
    QTest::newRow("unsorted folder a string")
        << QByteArray(R"({"roots": {"bookmarks_bar": {"children": []},
                                    "bookmarks_menu": {"children": []}, "other": "x"}})");
}

void BookmarksTest::fileDamagedMeanwhileIsKeptAside()
{
    QFETCH(QByteArray, content);
    Bookmarks store(filePath(), Bookmarks::Mode::Normal);
    store.addBookmark(store.unsortedFolder(), link(QStringLiteral("http://kept.test/")));
    store.save();
    // Something else wrote the file since: it is kept, then replaced, and
    // nothing of the store is taken for removed.
    writeFile(content);
    store.addBookmark(store.unsortedFolder(), link(QStringLiteral("http://mine.test/")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot be read; kept as"));
    store.save();
    const Bookmarks saved(filePath(), Bookmarks::Mode::ReadOnly);
    QCOMPARE(shape(saved.unsortedFolder()), QStringLiteral("kept.test,mine.test"));
    QCOMPARE(saved.toolbarFolder()->children().count(), 5);
    QCOMPARE(saved.menuFolder()->children().count(), 4);
    QCOMPARE(readFile(filePath() + QStringLiteral(".old")), content);
}

void BookmarksTest::deepTreeReadsBack()
{
    const int depth = Kv::BookmarksJson::MaxDepth + 300;
    {
        Bookmarks store(filePath(), Bookmarks::Mode::Normal);
        BookmarkItem *parent = store.unsortedFolder();
        for (int level = 1; level <= depth; ++level) {
            BookmarkItem *child = folder(QString::number(level));
            child->addChild(link(QStringLiteral("http://level%1.test/").arg(level)), -1);
            store.addBookmark(parent, child);
            parent = child;
        }
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("nested deeper than"));
        store.save();
    }
    // Its size grows with the links, not with their depth as well.
    QVERIFY2(QFileInfo(filePath()).size() < depth * 300,
        qPrintable(QString::number(QFileInfo(filePath()).size())));
    // The file reads at the next start: nothing is set aside, every link is there.
    Bookmarks store(filePath(), Bookmarks::Mode::Normal);
    QVERIFY(store.damagedFileBackup().isEmpty());
    for (int level = 1; level <= depth; ++level)
        QVERIFY2(store.isBookmarked(QUrl(QStringLiteral("http://level%1.test/").arg(level))),
                 qPrintable(QString::number(level)));
    int levels = 0;
    for (const BookmarkItem *item = store.unsortedFolder(); item; ++levels) {
        const BookmarkItem *next = nullptr;
        for (const BookmarkItem *child : item->children())
            next = child->isFolder() ? child : next;
        item = next;
    }
    QCOMPARE(levels - 1, Kv::BookmarksJson::MaxDepth);
}

KV_TEST_MAIN(BookmarksTest)
#include "tst_bookmarks.moc"
