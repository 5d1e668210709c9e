#pragma once

#include "bookmarks/bookmarksimporter.h"

namespace Kv {

// Reads the JSON bookmark file of Chrome and Chromium ("Bookmarks" in the
// browser's profile folder).
class KELVRA_CORE_EXPORT ChromeImporter : public BookmarksImporter
{
    Q_OBJECT

public:
    explicit ChromeImporter(QObject *parent = nullptr);

    QString description() const override;
    QString standardPath() const override;
    QString getPath(QWidget *parent) override;

    // The folder "Chrome Import" for the file's bytes, or null with *error set.
    static BookmarkItem *parse(const QByteArray &bytes, QString *error);

protected:
    BookmarkItem *parseFile(const QByteArray &bytes, QString *error) const override
    {
        return parse(bytes, error);
    }
};

} // namespace Kv
