#pragma once

#include "app/restoredata.h"
#include "kelvracore_export.h"
#include "window/tabsspacesplitter.h"

#include <QList>
#include <QMetaType>
#include <QString>

class QByteArray;

namespace Kv {

// One window template: a named grid of tab spaces, each with its home page
// and its tabs, kept in the file <profile>/maquette-grid/<name>.dat.
//
// The file is a qint32 file version 1 followed by one session record (the
// same record as the session file) holding one window record. The template
// shows and edits the tab spaces of the first window record; the session
// record read from the file is kept whole, so that a file written elsewhere
// with a window state, a geometry or further windows opens with them.
//
// A file that is there but cannot be read is copied to "<name>.dat.old" and
// the template shows the content of "default.dat" instead; such a template
// is marked damaged, and nothing writes over its file until the user edits
// the template.
class KELVRA_CORE_EXPORT MaquetteGridItem
{
public:
    // loadDefault starts the template with the content of "default.dat"
    // whatever its own file holds (new templates).
    MaquetteGridItem(const QString &name, bool loadDefault);

    QString name() const { return m_name; }
    QList<TabsSpaceSplitter::SavedTabsSpace> tabsSpaces() const { return m_tabsSpaces; }
    RestoreData restoreData() const { return m_restoreData; }
    // The own file is there but could not be read; see the class comment.
    bool isDamaged() const { return m_damaged; }

    // The record a window opens this template from: the tab spaces as they
    // are now (edits included, saved or not), with the window state,
    // geometry and further windows of the record last read or written.
    RestoreData windowRecord() const;

    // Renames the template and, unless isNew, moves its file. The name is
    // made unique in the folder ("(1)", "(2)", ... before ".dat"). A name
    // that is not a plain file name (empty, holding a path separator or
    // starting with ".") is refused, and so is any rename of "default"; false
    // then, and when the file cannot be moved.
    bool setName(const QString &name, bool isNew);

    void clear();
    void addTabsSpace(const TabsSpaceSplitter::SavedTabsSpace &tabsSpace);

    // Writes the template's file; false when it could not be written.
    bool saveMaquetteGrid();

    // The folder of the templates, with a trailing "/".
    static QString folder();
    static QString filePath(const QString &name);
    // True when name can be a template's file name as it is.
    static bool isValidName(const QString &name);

    // Reads a template file's bytes into data (windows appended). False when
    // the bytes do not hold a whole, valid template: damaged, truncated, of a
    // later version or without a window. Needs no widget.
    static bool readRecord(const QByteArray &bytes, RestoreData &data);
    // The bytes of a template file holding data.
    static QByteArray writeRecord(const RestoreData &data);

private:
    void load(bool loadDefault);

    QList<TabsSpaceSplitter::SavedTabsSpace> m_tabsSpaces;
    RestoreData m_restoreData;
    QString m_name;
    bool m_damaged = false;
};

} // namespace Kv

Q_DECLARE_METATYPE(Kv::MaquetteGridItem *)
