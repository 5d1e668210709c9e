#pragma once

#include "kelvracore_export.h"

#include <QString>

namespace Kv {

// Every box a start can show from the moment it serves the other starts
// until its windows exist, by its title. The start-up code shows each one
// with its title from here, so that the list is whole: a box added to the
// start-up is added here first. Requests that other starts hand over while
// any of them waits are answered, held and kept for the next start should
// this one end first (SingleApplication::holdMessages()), except while a box
// that ends the start waits: its start never holds them, and their senders
// start in its place once it has ended.
enum class StartupBox {
    // The start ends once it is answered.
    ProfileRefused,
    ProfileInUse,
    // The start goes on.
    ProfileFallback,
    StartProfileNotFound,
    DamagedProfilesFile,
    ProfileVersion,
    DamagedBrowsingData,
    DamagedSettings,
    RefusedProxy,
    CrashQuestion,
    DamagedBookmarks,
    DamagedSession,
    KeptSession,
};
constexpr int StartupBoxCount = int(StartupBox::KeptSession) + 1;

// The title the box is shown with, translated.
KELVRA_CORE_EXPORT QString startupBoxTitle(StartupBox box);
// Whether the start ends once the box is answered.
KELVRA_CORE_EXPORT bool startupBoxEndsStart(StartupBox box);

} // namespace Kv
