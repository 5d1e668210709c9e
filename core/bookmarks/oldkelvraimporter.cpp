/*
 * Turns an XBEL bookmark file into a tree of bookmark items and supplies the texts and file dialog
 * for choosing that file. Parsing is one forward pass: the root element is checked, then folders
 * are read recursively, each new item being attached to its parent as soon as it is met. All steps
 * share one stream reader, so its position and its error state steer the whole walk. An error at
 * any depth ends the recursion and discards the entire tree.
 */
#include "bookmarks/oldkelvraimporter.h"

#include "bookmarks/bookmarkitem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QXmlStreamReader>

namespace Kv {

namespace {

// Walks the XBEL elements below the current one into a bookmark tree.
class XbelReader
{
    // Gives this plain class a tr() whose strings belong to the importer's translation context.
    Q_DECLARE_TR_FUNCTIONS(Kv::OldKelvraImporter)

public:
    explicit XbelReader(const QByteArray &bytes)
        : m_reader(bytes)
    {
    }

    BookmarkItem *read(QString *error)
    {
        // Stored with the bookmarks: the same in every interface language.
        auto *folder = new BookmarkItem(BookmarkItem::Folder);
        folder->setTitle(QStringLiteral("Kelvra Open Beta Import"));

        if (!m_reader.readNextStartElement()) {
            // No element at all: an empty or non-XML file holds no bookmarks.
            return folder;
        }
        // A missing version is accepted; "1.1", say, is refused.
        const QStringRef version = m_reader.attributes().value(QLatin1String("version"));
        if (m_reader.name() != QLatin1String("xbel")
            || (!version.isEmpty() && version != QLatin1String("1.0"))) {
            delete folder;
            *error = tr("The file is not an XBEL version 1.0 file.");
            return nullptr;
        }

        // With false, a title directly under the root is skipped, so the import folder keeps its
        // fixed name.
        readChildren(folder, 0, false);
        if (m_reader.hasError()) {
            // Half a file would silently lose whatever followed the damage.
            delete folder;
            *error = tr("The file is damaged: %1 (line %2).")
                         .arg(m_reader.errorString())
                         .arg(m_reader.lineNumber());
            return nullptr;
        }
        return folder;
    }

private:
    // Reads the children of the current element into parent; inFolder adds
    // the title and description elements of a folder.
    void readChildren(BookmarkItem *parent, int depth, bool inFolder)
    {
        // Every branch must consume its element through the end tag. If a separator were not
        // skipped, the next call would meet its end tag, return false and end the folder early.
        while (!m_reader.hasError() && m_reader.readNextStartElement()) {
            const QStringRef name = m_reader.name();
            if (name == QLatin1String("folder")) {
                readFolder(parent, depth);
            } else if (name == QLatin1String("bookmark")) {
                readBookmark(parent);
            } else if (name == QLatin1String("separator")) {
                new BookmarkItem(BookmarkItem::Separator, parent);
                m_reader.skipCurrentElement();
            } else if (inFolder && name == QLatin1String("title")) {
                // Markup nested inside a title raises a reader error here, which makes the whole
                // import fail.
                parent->setTitle(m_reader.readElementText());
            } else if (inFolder && name == QLatin1String("description")) {
                parent->setDescription(m_reader.readElementText());
            } else {
                m_reader.skipCurrentElement();
            }
        }
    }

    void readFolder(BookmarkItem *parent, int depth)
    {
        auto *folder = new BookmarkItem(BookmarkItem::Folder, parent);
        // Only folded="no" expands the folder; a missing attribute leaves it collapsed.
        folder->setExpanded(m_reader.attributes().value(QLatin1String("folded"))
            == QLatin1String("no"));
        // Top-level folders have depth 0, so MaxDepth nested levels are read and the next one
        // fails. The raised error stops the loops of all enclosing folders.
        if (depth >= BookmarksImporter::MaxDepth) {
            // Nesting without end would overflow the stack; no real bookmark
            // file comes near this depth.
            m_reader.raiseError(tr("folders are nested too deeply"));
            return;
        }
        readChildren(folder, depth + 1, true);
    }

    void readBookmark(BookmarkItem *parent)
    {
        auto *item = new BookmarkItem(BookmarkItem::Url, parent);
        // Tolerant parsing repairs small slips, such as a space becoming %20. Without an href the
        // item stays, with an empty address.
        item->setUrl(QUrl(m_reader.attributes().value(QLatin1String("href")).toString(),
            QUrl::TolerantMode));
        while (m_reader.readNextStartElement()) {
            if (m_reader.name() == QLatin1String("title"))
                item->setTitle(m_reader.readElementText());
            else if (m_reader.name() == QLatin1String("description"))
                item->setDescription(m_reader.readElementText());
            else
                m_reader.skipCurrentElement();
        }
        // Covers both an absent and an empty title element.
        if (item->title().isEmpty())
            item->setTitle(tr("Unknown title"));
    }

    QXmlStreamReader m_reader;
};

} // namespace

OldKelvraImporter::OldKelvraImporter(QObject *parent)
    : BookmarksImporter(parent)
{
}

QString OldKelvraImporter::description() const
{
    return tr("Old version of Kelvra stores its bookmarks in <b>Bookmarks</b> text file. This "
              "file is usually located in");
}

QString OldKelvraImporter::standardPath() const
{
    return QDir::homePath() + QLatin1String("/.locale/share/Trennick/Kelvra/");
}

QString OldKelvraImporter::getPath(QWidget *parent)
{
    // Cancelling the dialog leaves the path empty.
    m_path = QFileDialog::getOpenFileName(parent, tr("Choose file..."), standardPath(),
        tr("Bookmarks (bookmarks.xbel)"));
    return m_path;
}

BookmarkItem *OldKelvraImporter::parse(const QByteArray &bytes, QString *error)
{
    // The reader writes a message only on failure, so an old one must not survive a successful
    // call.
    error->clear();
    return XbelReader(bytes).read(error);
}

} // namespace Kv
