#pragma once

#include "bookmarks/bookmarksimporter.h"

namespace Kv {

// Reads a Netscape bookmark HTML file, the format most browsers export and
// this browser's own export writes.
class KELVRA_CORE_EXPORT HtmlImporter : public BookmarksImporter
{
    Q_OBJECT

public:
    explicit HtmlImporter(QObject *parent = nullptr);

    QString description() const override;
    QString standardPath() const override;
    QString getPath(QWidget *parent) override;

    // The folder "HTML Import" for the file's bytes, or null with *error set.
    static BookmarkItem *parse(const QByteArray &bytes, QString *error);
    // Replaces HTML character references (every name HTML defines, decimal
    // and hexadecimal) with the characters they stand for. A reference must
    // end with ";"; unknown names stay as written.
    static QString decodeEntities(const QString &text);

protected:
    BookmarkItem *parseFile(const QByteArray &bytes, QString *error) const override
    {
        return parse(bytes, error);
    }
};

} // namespace Kv
