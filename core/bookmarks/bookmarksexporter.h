#pragma once

#include "kelvracore_export.h"

#include <QObject>

namespace Kv {

class BookmarkItem;

// One format the whole bookmark tree can be exported to.
class KELVRA_CORE_EXPORT BookmarksExporter : public QObject
{
    Q_OBJECT

public:
    explicit BookmarksExporter(QObject *parent = nullptr);

    // The format's name in the export dialog.
    virtual QString name() const = 0;
    // Asks for the output file and remembers it; empty when cancelled.
    virtual QString getPath(QWidget *parent) = 0;
    // Writes the tree below root to the remembered file; false with an
    // error text on failure.
    virtual bool exportBookmarks(BookmarkItem *root) = 0;

    bool error() const { return !m_error.isEmpty(); }
    QString errorString() const { return m_error; }
    void setError(const QString &error) { m_error = error; }

private:
    QString m_error;
};

} // namespace Kv
