#pragma once

#include "kelvracore_export.h"

#include <QByteArray>
#include <QStringList>

namespace Kv {

// The start-up check of the settings file (INI form), made on its bytes
// before the settings object reads it. It never builds a stored value: a
// value in the binary "@Variant(...)" form is only walked through, with every
// type and size checked against what the bytes hold, because the settings
// object itself would build whatever type and size the file names.
//
// A line reads when it is blank, a comment, a whole section header or a
// "key=value" line whose value is sound. The lines that do not read are
// left out of `readableLines`, which otherwise keeps the file as it was.
struct KELVRA_CORE_EXPORT SettingsFileCheck
{
    static SettingsFileCheck check(const QByteArray &bytes);

    bool isReadable() const { return problems.isEmpty(); }

    QByteArray readableLines;
    QStringList problems; // one per line left out: "line N: why"
};

} // namespace Kv
