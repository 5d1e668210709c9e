#pragma once

#include "bookmarks/bookmarksimporter.h"

#include <QFile>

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
    bool prepareImport() override;
    BookmarkItem *importBookmarks() override;

    // The folder "Kelvra Open Beta Import" for the file's bytes, or null with
    // *error set.
    static BookmarkItem *parse(const QByteArray &bytes, QString *error);

private:
    QFile m_file;
};

} // namespace Kv
