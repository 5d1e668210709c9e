#pragma once

#include "web/downloadfilename.h"

#include <QChar>
#include <QString>
#include <QVector>

// The characters no name a download is saved under holds: controls, line and
// paragraph separators, format characters and halves of surrogate pairs.
inline bool isNeverInDownloadNames(uint codePoint)
{
    switch (QChar::category(codePoint)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Surrogate:
        return true;
    default:
        return false;
    }
}

// What every name a download is saved under must be, whatever it was made
// from: empty when `name` is such a name for a room of `maxBytes`, else what
// is wrong with it. Shared by the name rule's test and its fuzz target.
inline QString downloadNameFault(const QString &name, int maxBytes)
{
    if (name.isEmpty())
        return QStringLiteral("empty");
    const int bytes = name.toUtf8().size();
    if (bytes > maxBytes)
        return QStringLiteral("%1 bytes, more than %2").arg(bytes).arg(maxBytes);
    if (!name.isValidUtf16())
        return QStringLiteral("half a surrogate pair");
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return QStringLiteral("a folder separator");
    const QVector<uint> codePoints = name.toUcs4();
    for (uint c : codePoints) {
        if (isNeverInDownloadNames(c))
            return QStringLiteral("U+%1").arg(c, 4, 16, QLatin1Char('0'));
    }
    if (name.at(0).isSpace())
        return QStringLiteral("a blank at the start");
    const QChar last = name.at(name.size() - 1);
    if (last.isSpace() || last == QLatin1Char('.'))
        return QStringLiteral("a blank or dot at the end");
    // The form a harmless name takes is its own: the Save dialog's check of
    // an offered name accepted as it is must pass.
    const Kv::DownloadFileName::Result again = Kv::DownloadFileName::harmless(name, maxBytes);
    if (again.changes || again.name != name)
        return QStringLiteral("changed again");
    return QString();
}
