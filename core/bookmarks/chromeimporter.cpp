/*
 * Turns the JSON bookmark file of Chrome or Chromium into a tree of BookmarkItem nodes, and offers
 * the path and file dialog to find it. parse() checks the document, makes one top folder with a
 * sub-folder for each of three known roots, and lets readBookmarks() fill those recursively.
 */
#include "bookmarks/chromeimporter.h"

#include "bookmarks/bookmarkitem.h"

#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Kv {

namespace {

// Adds the entries to parent in file order. depth is the level of the nodes made here, with the
// top import folder as 0. A folder at MaxDepth does not receive its children: they are added to
// its parent, beside it, so the tree gets no deeper while the bookmarks are kept.
void readBookmarks(const QJsonArray &list, BookmarkItem *parent, int depth)
{
    for (const QJsonValue &value : list) {
        // A value that is not an object gives an empty one here, so its type matches nothing and
        // it is skipped. An entry of unknown type is dropped along with its children.
        const QJsonObject entry = value.toObject();
        const QString type = entry.value(QLatin1String("type")).toString();
        BookmarkItem::Type kind;
        if (type == QLatin1String("url"))
            kind = BookmarkItem::Url;
        else if (type == QLatin1String("folder"))
            kind = BookmarkItem::Folder;
        else
            continue;

        auto *item = new BookmarkItem(kind, parent);
        item->setTitle(entry.value(QLatin1String("name")).toString());
        if (kind == BookmarkItem::Url) {
            item->setUrl(QUrl::fromEncoded(
                entry.value(QLatin1String("url")).toString().toUtf8(), QUrl::TolerantMode));
        }
        if (entry.contains(QLatin1String("children"))) {
            const QJsonArray children = entry.value(QLatin1String("children")).toArray();
            readBookmarks(children, depth < BookmarksImporter::MaxDepth ? item : parent,
                depth + 1);
        }
    }
}

} // namespace

ChromeImporter::ChromeImporter(QObject *parent)
    : BookmarksImporter(parent)
{
}

QString ChromeImporter::description() const
{
    return tr("Google Chrome stores its bookmarks in <b>Bookmarks</b> text file. This file is "
              "usually located in");
}

QString ChromeImporter::standardPath() const
{
    // Chrome's profile folder, or Chromium's when only that one is here.
    const QString chrome = QDir::homePath() + QLatin1String("/.config/google-chrome/Default/");
    const QString chromium = QDir::homePath() + QLatin1String("/.config/chromium/Default/");
    // Chrome's folder is also the answer when both exist or neither does.
    if (!QFileInfo::exists(chrome) && QFileInfo::exists(chromium))
        return chromium;
    return chrome;
}

QString ChromeImporter::getPath(QWidget *parent)
{
    // Cancelling the dialog leaves an empty path.
    m_path = QFileDialog::getOpenFileName(parent, tr("Choose file..."), standardPath(),
        tr("Bookmarks (Bookmarks)"));
    return m_path;
}

BookmarkItem *ChromeImporter::parse(const QByteArray &bytes, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    // Valid JSON with, say, an array at the top is refused too.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        *error = tr("Cannot parse JSON file!");
        return nullptr;
    }
    error->clear();

    const QJsonObject roots = document.object().value(QLatin1String("roots")).toObject();
    // The folder's name is stored with the bookmarks, so it is the same
    // in every interface language.
    auto *folder = new BookmarkItem(BookmarkItem::Folder);
    folder->setTitle(QStringLiteral("Chrome Import"));
    // Other keys under "roots" are ignored. A missing root still yields a folder, empty and
    // without a title, and is not an error.
    for (const char *key : { "bookmark_bar", "other", "synced" }) {
        const QJsonObject root = roots.value(QLatin1String(key)).toObject();
        auto *rootFolder = new BookmarkItem(BookmarkItem::Folder, folder);
        rootFolder->setTitle(root.value(QLatin1String("name")).toString());
        // The top folder is level 0 and this root folder level 1, so its entries start at 2.
        readBookmarks(root.value(QLatin1String("children")).toArray(), rootFolder, 2);
    }
    return folder;
}

} // namespace Kv
