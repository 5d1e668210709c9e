#pragma once

#include "kelvracore_export.h"

#include <QByteArray>
#include <QPair>
#include <QStringList>
#include <QVariantHash>
#include <QVector>

class QVariant;

namespace Kv {

// The start-up check of the settings file (INI form), made on its bytes
// before the settings object reads it. It never builds a stored value: a
// value in the binary "@Variant(...)" form is only walked through, with every
// type and size checked against what the bytes hold, because the settings
// object itself would build whatever type and size the file names.
//
// The check reads the file the way the settings object does, to the byte:
// lines, comments, quotes, escapes, line continuations, the blanks it trims
// and the text encoding a byte-order mark selects. What it judges is what
// the settings object would read, never another reading of the same bytes.
//
// A line reads when it is blank, a comment, a whole section header or a
// "key=value" line whose value is sound. The lines that do not read are
// left out of `readableLines`, which otherwise keeps the file as it was,
// so that every key it gives has the value the original gave it: a header
// that is never closed is closed where its line ends, as the settings object
// reads it, and a key whose value the settings object would take from a
// line left out loses its other lines too. When the lines left out bring a
// byte-order mark that was not the file's first bytes to the start, a line
// break goes before it, so that the kept lines are read byte by byte as the
// original was.
struct KELVRA_CORE_EXPORT SettingsFileCheck
{
    static SettingsFileCheck check(const QByteArray &bytes);
    // The same for the file at `path`. A missing file reads as an empty one;
    // a file that is there but cannot be read does not read (`fileRead`),
    // and none of it is kept.
    static SettingsFileCheck checkFile(const QString &path);
    // The values of `keys` in the file at `path` (invalid for a key it does
    // not give), read without changing the file as the browser reads it
    // once its start-up check has kept the readable lines, all sections
    // first (see Settings::createSettings()): what the browser will go by,
    // for a reader that comes before it (the launcher).
    static QVariantHash readableValues(const QString &path, const QStringList &keys);
    // The values of `keys` in the lines this check keeps: read from
    // `soundFile` when all of it reads (the file the bytes came from, if
    // any), else from a short-lived copy of the readable lines. `error` gets
    // why that copy could not be read; the values are then all invalid.
    QVariantHash values(
        const QStringList &keys, const QString &soundFile, QString *error = nullptr) const;

    // The values the check lets through in the binary form: those any stored
    // value may hold (see recordstream.h) and colours. Settings writes no
    // other value, so that a file the browser wrote always passes the check.
    static bool acceptsValue(const QVariant &value);

    bool isReadable() const { return fileRead && problems.isEmpty(); }

    bool fileRead = true;
    QByteArray readableLines;
    QStringList problems; // one per line left out: "line N: why"
    // Where the values left out for their stored form are in the bytes
    // (start, end): a reader may blank them to read the rest of the original.
    QVector<QPair<int, int>> damagedValues;
};

} // namespace Kv
