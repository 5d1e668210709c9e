#pragma once

#include "kelvracore_export.h"

#include <QByteArrayList>

namespace Kv {

// The web engine's switches for a run whose stored proxy is refused. While
// it is, nothing may leave the machine, yet two things of a page's real-time
// connections go past any proxy and past the process's name resolver: their
// datagrams, and the multicast name queries the engine sends itself for a
// host whose name ends in ".local". The engine takes the rules against them
// only as it starts, so they hold for the whole run, even should the proxy
// be corrected later.
//
// The engine keeps the last of a switch given twice: a switch the command
// line already sets is made to carry the rule wherever it stands, rather
// than given again, and a rule missing is added right after the program's
// name. Nothing after "--" is a switch to the engine (the application takes
// it for addresses) and none of it is changed.
class KELVRA_CORE_EXPORT RefusedProxySwitches
{
public:
    // `commandLine` (the program's name, then its arguments) with the rules.
    static QByteArrayList added(const QByteArrayList &commandLine);
    // The same for the value of the variable the engine reads its switches
    // from instead when it is set.
    static QByteArray addedToVariable(const QByteArray &flags);
    // The words of that variable as the engine reads them: parted at blanks,
    // where double quotes keep blanks within a word and are dropped.
    static QByteArrayList variableWords(const QByteArray &flags);
};

} // namespace Kv
