#pragma once

#include "bookmarks/bookmarksexporter.h"

class QTextStream;

namespace Kv {

// Writes a Netscape bookmark HTML file, the format other browsers import and
// the HTML importer reads back.
class KELVRA_CORE_EXPORT HtmlExporter : public BookmarksExporter
{
    Q_OBJECT

public:
    explicit HtmlExporter(QObject *parent = nullptr);

    QString name() const override;
    QString getPath(QWidget *parent) override;
    bool exportBookmarks(BookmarkItem *root) override;

    QString path() const { return m_path; }
    void setPath(const QString &path) { m_path = path; }

    // The whole file for the tree below root.
    static QByteArray toHtml(BookmarkItem *root);

private:
    static void writeBookmark(BookmarkItem *item, QTextStream &stream, int level);

    QString m_path;
};

} // namespace Kv
