#include "bookmarks/bookmarksjson.h"

#include "bookmarks/bookmarkitem.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace Kv {
namespace BookmarksJson {

namespace {

const QString s_children = QStringLiteral("children");
const QString s_description = QStringLiteral("description");
const QString s_expanded = QStringLiteral("expanded");
const QString s_keyword = QStringLiteral("keyword");
const QString s_name = QStringLiteral("name");
const QString s_type = QStringLiteral("type");
const QString s_url = QStringLiteral("url");
const QString s_visitCount = QStringLiteral("visit_count");

void readChildren(const QJsonArray &array, BookmarkItem *parent)
{
    for (const QJsonValue &value : array) {
        const QJsonObject object = value.toObject();
        const BookmarkItem::Type type = BookmarkItem::typeFromString(object.value(s_type).toString());
        if (type == BookmarkItem::Invalid)
            continue;

        auto *item = new BookmarkItem(type, parent);
        switch (type) {
        case BookmarkItem::Url:
            item->setEncodedUrl(object.value(s_url).toString().toUtf8());
            item->setTitle(object.value(s_name).toString());
            item->setDescription(object.value(s_description).toString());
            item->setKeyword(object.value(s_keyword).toString());
            item->setVisitCount(object.value(s_visitCount).toInt());
            break;
        case BookmarkItem::Folder:
            item->setTitle(object.value(s_name).toString());
            item->setDescription(object.value(s_description).toString());
            item->setExpanded(object.value(s_expanded).toBool());
            break;
        default:
            break;
        }

        // The parser refuses documents nested deeper than a few hundred
        // levels, so this recursion stays shallow whatever the file says.
        if (object.contains(s_children))
            readChildren(object.value(s_children).toArray(), item);
    }
}

QJsonObject writeNode(const BookmarkItem *child)
{
    QJsonObject object;
    object.insert(s_type, BookmarkItem::typeToString(child->type()));
    if (child->isUrl()) {
        object.insert(s_url, child->urlString());
        object.insert(s_name, child->title());
        object.insert(s_description, child->description());
        object.insert(s_keyword, child->keyword());
        object.insert(s_visitCount, child->visitCount());
    } else if (child->isFolder()) {
        object.insert(s_name, child->title());
        object.insert(s_description, child->description());
        object.insert(s_expanded, child->isExpanded());
    }
    return object;
}

// The children of parent, which lies depth - 1 levels below a fixed folder.
// From MaxDepth on, a node's descendants follow it at its own level: the
// reader refuses a document nested much deeper, and then every bookmark of
// the file would be lost.
void writeChildren(
    const BookmarkItem *parent, int depth, QJsonArray &array, bool *flattened, int *deepest)
{
    *deepest = std::max(*deepest, depth);
    for (const BookmarkItem *child : parent->children()) {
        QJsonObject object = writeNode(child);
        if (child->children().isEmpty()) {
            array.append(object);
        } else if (depth < MaxDepth) {
            QJsonArray children;
            writeChildren(child, depth + 1, children, flattened, deepest);
            object.insert(s_children, children);
            array.append(object);
        } else {
            *flattened = true;
            array.append(object);
            writeChildren(child, depth, array, flattened, deepest);
        }
    }
}

QJsonObject writeRoot(const BookmarkItem *folder, bool *flattened, int *deepest)
{
    QJsonArray children;
    writeChildren(folder, 1, children, flattened, deepest);
    QJsonObject object;
    object.insert(s_children, children);
    object.insert(s_description, folder->description());
    object.insert(s_expanded, folder->isExpanded());
    object.insert(s_name, folder->title());
    object.insert(s_type, QStringLiteral("folder"));
    return object;
}

} // namespace

bool read(const QByteArray &data, BookmarkItem *toolbar, BookmarkItem *menu, BookmarkItem *unsorted,
          QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (error)
            *error = parseError.errorString();
        return false;
    }
    if (!document.isObject()) {
        if (error)
            *error = QStringLiteral("the top level is not an object");
        return false;
    }

    // The writer always writes all three folders, each with its list of
    // children. A file without one of them was not written by a browser:
    // read as empty folders, it would remove every bookmark they held at
    // the next save.
    const QJsonValue roots = document.object().value(QStringLiteral("roots"));
    const std::pair<QString, BookmarkItem *> folders[] = {
        { QStringLiteral("bookmarks_bar"), toolbar },
        { QStringLiteral("bookmarks_menu"), menu },
        { QStringLiteral("other"), unsorted },
    };
    if (!roots.isObject()) {
        if (error)
            *error = QStringLiteral("the file holds no root folders");
        return false;
    }
    for (const auto &folder : folders) {
        const QJsonValue entry = roots.toObject().value(folder.first);
        if (!entry.isObject() || !entry.toObject().value(s_children).isArray()) {
            if (error)
                *error = QStringLiteral("the root folder \"%1\" is missing or not a folder")
                             .arg(folder.first);
            return false;
        }
    }
    for (const auto &folder : folders) {
        const QJsonObject entry = roots.toObject().value(folder.first).toObject();
        readChildren(entry.value(s_children).toArray(), folder.second);
        folder.second->setExpanded(entry.value(s_expanded).toBool());
    }
    return true;
}

QByteArray write(const BookmarkItem *toolbar, const BookmarkItem *menu, const BookmarkItem *unsorted,
                 bool *flattened)
{
    bool flat = false;
    int deepest = 0;
    QJsonObject roots;
    roots.insert(QStringLiteral("bookmarks_bar"), writeRoot(toolbar, &flat, &deepest));
    roots.insert(QStringLiteral("bookmarks_menu"), writeRoot(menu, &flat, &deepest));
    roots.insert(QStringLiteral("other"), writeRoot(unsorted, &flat, &deepest));
    if (flattened)
        *flattened = flat;

    QJsonObject top;
    top.insert(QStringLiteral("roots"), roots);
    top.insert(QStringLiteral("version"), 1);
    // Indented, each line costs its depth in spaces: a file of deeply nested
    // folders would grow with the square of its depth, and so would the
    // time and memory of every save.
    return QJsonDocument(top).toJson(
        deepest > IndentedDepth ? QJsonDocument::Compact : QJsonDocument::Indented);
}

} // namespace BookmarksJson
} // namespace Kv
