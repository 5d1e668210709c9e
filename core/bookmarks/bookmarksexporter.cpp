/*
 * Passes the parent on to QObject, which then owns the exporter.
 */
#include "bookmarks/bookmarksexporter.h"

namespace Kv {

BookmarksExporter::BookmarksExporter(QObject *parent)
    : QObject(parent)
{
}

} // namespace Kv
