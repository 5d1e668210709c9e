#pragma once

#include "kelvracore_export.h"

#include <QByteArrayList>

namespace Kv {

class StoredProxy;

// The web engine's switches for a run whose stored proxy is a manual one or
// refused. Nothing may then leave the machine past the proxy, yet two
// things of a page's real-time connections go past any proxy and past the
// process's name resolver: their datagrams, and the multicast name queries
// and announcements the engine sends itself for names ending in ".local"
// (a remote candidate's host a page adds, and the names it makes up for
// this machine's addresses). With the rules, real-time connections go
// through the proxy or not at all, and such a name goes to the process's
// resolver like any other, whose gate turns it down. The engine takes the
// rules only as it starts, so they hold for the whole run, even should the
// proxy be changed later; a run whose engine started without them (the
// proxy was changed to a manual one during it) keeps real-time connections
// from pages in another way (NetworkManager).
//
// The engine keeps the last of a switch given twice: a switch the command
// line already sets is made to carry the rule wherever it stands, rather
// than given again, and a rule missing is added right after the program's
// name. Nothing after "--" is a switch to the engine (the application takes
// it for addresses) and none of it is changed.
class KELVRA_CORE_EXPORT RefusedProxySwitches
{
public:
    // Whether a run with `proxy` stored starts with the rules: under the
    // system's configuration real-time connections go out as any other
    // connection does.
    static bool areNeededFor(const StoredProxy &proxy);
    // `commandLine` (the program's name, then its arguments) with the rules.
    static QByteArrayList added(const QByteArrayList &commandLine);
    // The same for the value of the variable the engine reads its switches
    // from instead when it is set.
    static QByteArray addedToVariable(const QByteArray &flags);
    // The words of that variable as the engine reads them: parted at blanks,
    // where double quotes keep blanks within a word and are dropped.
    static QByteArrayList variableWords(const QByteArray &flags);
    // Whether an engine started with `commandLine` (the program's name, then
    // its switches) runs with both rules.
    static bool areIn(const QByteArrayList &commandLine);
    // Whether this process's engine started with them, read from where the
    // engine read its switches: the variable when it is set, the program's
    // arguments otherwise. The launcher gives the variable its value back
    // once the engine has started, so this holds only when asked before the
    // application object is done being made.
    static bool wereGivenToTheEngine();
};

} // namespace Kv
