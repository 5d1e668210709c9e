#pragma once

#include "bookmarks/bookmarksimporter.h"

class QXmlStreamReader;

namespace Kv {

// Reads the XBEL 1.0 file "bookmarks.xbel" in which the browser's older
// version kept its bookmarks.
class KELVRA_CORE_EXPORT OldKelvraImporter : public BookmarksImporter
{
    Q_OBJECT

public:
    explicit OldKelvraImporter(QObject *parent = nullptr);

    QString description() const override;
    QString standardPath() const override;
    QString getPath(QWidget *parent) override;

    // The folder "Kelvra Open Beta Import" for the file's bytes, or null with
    // *error set.
    static BookmarkItem *parse(const QByteArray &bytes, QString *error);

protected:
    BookmarkItem *parseFile(const QByteArray &bytes, QString *error) const override
    {
        return parse(bytes, error);
    }
};

} // namespace Kv
