#include "bookmarks/htmlexporter.h"

#include "app/savefailure.h"
#include "bookmarks/bookmarkitem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QTextStream>

namespace Kv {

HtmlExporter::HtmlExporter(QObject *parent)
    : BookmarksExporter(parent)
{
}

QString HtmlExporter::name() const
{
    return tr("HTML File") + QLatin1String(" (bookmarks.html)");
}

QString HtmlExporter::getPath(QWidget *parent)
{
    const QString start = QDir::homePath() + QLatin1String("/bookmarks.html");
    m_path = QFileDialog::getSaveFileName(parent, tr("Choose file..."), start,
        tr("HTML Bookmarks") + QLatin1String(" (*.html)"));
    return m_path;
}

bool HtmlExporter::exportBookmarks(BookmarkItem *root)
{
    // Written whole and then swapped in: a failed export leaves an existing
    // file as it was.
    // The user chose to export and is told by the export's own message.
    if (m_path.isEmpty() || !SaveFailure::saveQuietly(m_path, toHtml(root), nullptr)) {
        setError(tr("Cannot open file for writing!"));
        return false;
    }
    setError(QString());
    return true;
}

QByteArray HtmlExporter::toHtml(BookmarkItem *root)
{
    QByteArray bytes;
    QTextStream stream(&bytes, QIODevice::WriteOnly);
    stream.setCodec("UTF-8");
    stream << "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
           << "<!-- This is an automatically generated file.\n"
           << "     It will be read and overwritten.\n"
           << "     DO NOT EDIT! -->\n"
           << "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
           << "<TITLE>Bookmarks</TITLE>\n"
           << "<H1>Bookmarks</H1>\n";
    writeBookmark(root, stream, 0);
    stream.flush();
    return bytes;
}

void HtmlExporter::writeBookmark(BookmarkItem *item, QTextStream &stream, int level)
{
    const QString indent(level * 4, QLatin1Char(' '));
    // Titles come from web pages: escaped, a title can neither break the
    // file's structure nor become markup when the file is opened in a browser.
    switch (item->type()) {
    case BookmarkItem::Root:
        stream << indent << "<DL><p>\n";
        for (BookmarkItem *child : item->children())
            writeBookmark(child, stream, level + 1);
        stream << indent << "</DL><p>\n";
        break;
    case BookmarkItem::Folder:
        stream << indent << "<DT><H3>" << item->title().toHtmlEscaped() << "</H3>\n";
        stream << indent << "<DL><p>\n";
        for (BookmarkItem *child : item->children())
            writeBookmark(child, stream, level + 1);
        stream << indent << "</DL><p>\n";
        break;
    case BookmarkItem::Url:
        stream << indent << "<DT><A HREF=\"" << item->urlString().toHtmlEscaped() << "\">"
               << item->title().toHtmlEscaped() << "</A>\n";
        break;
    case BookmarkItem::Separator:
        stream << indent << "<HR>\n";
        break;
    case BookmarkItem::Invalid:
        break;
    }
}

} // namespace Kv
