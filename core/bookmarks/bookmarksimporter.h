#pragma once

#include "kelvracore_export.h"

#include <QFile>
#include <QObject>

namespace Kv {

class BookmarkItem;

// One source the import wizard reads bookmarks from. An import builds a
// detached tree: a new folder without parent, owned by the caller, holding
// everything read. A damaged source gives an error and no tree at all, so
// nothing half-read reaches the store.
class KELVRA_CORE_EXPORT BookmarksImporter : public QObject
{
    Q_OBJECT

public:
    explicit BookmarksImporter(QObject *parent = nullptr);

    // Rich text on the file page: where the source keeps its bookmarks.
    virtual QString description() const = 0;
    // The usual folder or the usual file suffixes.
    virtual QString standardPath() const = 0;
    // Asks for the file and remembers it; empty when cancelled.
    virtual QString getPath(QWidget *parent) = 0;
    // Opens the remembered file; false with an error text when it cannot.
    // Every attempt starts with a clear error.
    virtual bool prepareImport();
    // Reads the opened file whole and closes it, so that another attempt can
    // open it again; null with an error text when the content cannot be read.
    virtual BookmarkItem *importBookmarks();

    bool error() const { return !m_error.isEmpty(); }
    QString errorString() const { return m_error; }
    void setError(const QString &error) { m_error = error; }

    QString path() const { return m_path; }
    void setPath(const QString &path) { m_path = path; }

    // Deeper folders than this are flattened into the deepest one allowed:
    // no bookmark tree of a real user comes near it, and a file nested without
    // end would otherwise overflow every recursive walk of the tree.
    static constexpr int MaxDepth = 64;

protected:
    // The folder for a file's bytes, or null with *error set.
    virtual BookmarkItem *parseFile(const QByteArray &bytes, QString *error) const = 0;

    QString m_path;
    QFile m_file;

private:
    QString m_error;
};

} // namespace Kv
