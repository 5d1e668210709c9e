/*
 * Splits an import in two: prepareImport opens the file, then importBookmarks reads it and leaves
 * the parsing to the subclass's parseFile.
 */
#include "bookmarks/bookmarksimporter.h"

namespace Kv {

BookmarksImporter::BookmarksImporter(QObject *parent)
    : QObject(parent)
{
}

bool BookmarksImporter::prepareImport()
{
    setError(QString());
    // A file left open by an earlier attempt must be closed before reopening.
    m_file.close();
    m_file.setFileName(m_path);
    if (!m_file.open(QIODevice::ReadOnly)) {
        setError(tr("Unable to open file."));
        return false;
    }
    return true;
}

BookmarkItem *BookmarksImporter::importBookmarks()
{
    const QByteArray bytes = m_file.readAll();
    m_file.close();
    QString error;
    BookmarkItem *folder = parseFile(bytes, &error);
    setError(error);
    return folder;
}

} // namespace Kv
