#pragma once

#include "kelvracore_export.h"

#include <QByteArray>
#include <QHash>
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
    // not give), as the browser goes by them once its start-up check has
    // mended the file (mendedLines()), all sections read first (see
    // Settings::createSettings()): what the browser will go by, for a reader
    // that comes before it (the launcher). Read in memory; nothing is
    // written.
    static QVariantHash readableValues(const QString &path, const QStringList &keys);
    // The values of `keys` in the mended lines, read in memory as the
    // settings object reads them from a file (invalid for a key they do not
    // give). A key is looked up as the settings object looks it up.
    QVariantHash values(const QStringList &keys) const;
    // Every key the mended lines give, as the settings object lists them.
    QStringList keys() const;
    // What the browser writes back in place of a file that does not read
    // whole: the readable lines, and while the proxy's settings are in doubt
    // (isProxyInDoubt()) the proxy's lines that did not read, under
    // proxyUnreadLinesKey(), so that this start and every later one refuse
    // the proxy until a choice is saved. The lines are kept as a text list,
    // which any reader of the file reads as a value like any other, on one
    // line in the proxy's one section: in place of the list a start before
    // kept, which they join, or right after the section's header.
    QByteArray mendedLines() const;
    static QString proxyUnreadLinesKey();
    // The proxy's settings as the browser goes by them (those of the mended
    // lines), as a file of their own: what stays when the rest of the file is
    // set aside, so that the proxy stays as this file decided it, chosen or
    // refused with its unread lines. Its values read back as the same texts.
    // Empty when the mended lines hold nothing of the proxy.
    QByteArray proxySection() const;
    // Whether the proxy's settings are in doubt. They are known only in one
    // of two forms: one "[Proxy-Settings]" section as the Proxy page writes
    // it (its type there, each of its keys one it writes, given once, one
    // text without a control character), or none at all, with no line that
    // did not read and may have held it, and no key of it anywhere else.
    // Anything else leaves the lines that may hold it out, as lines that do
    // not read:
    // - a line that did not read under a header of the proxy's section or
    //   one that names a key of it, read line by line as a person reads the
    //   file (a header without one of its brackets or after a byte-order
    //   mark still counts, and so does a line another line's quotes
    //   swallowed);
    // - a section whose name is near the proxy's (a byte or two of it wrong,
    //   lost or added, in either case, or cut short after five letters, or
    //   with more after it),
    //   with all its lines, and a header cut short at the end of the file
    //   that may have been the proxy's;
    // - a second section of the proxy's name (the settings object reads
    //   sections of one name as one), with all its lines;
    // - every line of a key of the proxy's given more than once (the
    //   settings object takes one of them without a word);
    // - a key near the proxy's type (or the key below) in another section,
    //   a key the proxy's section does not have, or one of its keys
    //   written out in another section;
    // - the proxy's section without its type (a line lost, a file cut
    //   short), and a file that was not read or is in UTF-16 or UTF-32.
    // Damage that cannot have held the proxy leaves a file without one as
    // it is.
    bool isProxyInDoubt() const { return !unreadProxyLines.isEmpty(); }

    // The values the check lets through in the binary form: those any stored
    // value may hold (see recordstream.h) and colours. Settings writes no
    // other value, so that a file the browser wrote always passes the check.
    static bool acceptsValue(const QVariant &value);

    bool isReadable() const { return fileRead && problems.isEmpty(); }

    bool fileRead = true;
    QString fileError; // why the file could not be read
    QByteArray readableLines;
    QStringList problems; // one per line left out: "line N: why"
    // Where the values left out for their stored form are in the bytes
    // (start, end): a reader may blank them to read the rest of the original.
    QVector<QPair<int, int>> damagedValues;
    // The proxy's lines that did not read, each as "N: text" with N the
    // number of its line in the file; "0: why" for a file that was not read.
    QStringList unreadProxyLines;
    // The texts of every key the readable lines give (one text, or the items
    // of a list), as the settings object unescapes them from the line it
    // goes by; keys as it stores them.
    QHash<QString, QStringList> keptTexts;
};

} // namespace Kv
