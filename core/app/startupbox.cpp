/*
 * Maps each box to its translated title and tells which boxes end the start. Both functions are
 * plain lookups on the enum value and keep no state; a title is translated at each call, so it
 * follows the translators installed at that moment.
 */
#include "app/startupbox.h"

#include <QCoreApplication>

namespace Kv {

QString startupBoxTitle(StartupBox box)
{
    // Each in the translation context of the code that shows it.
    switch (box) {
    // These two share a title, so the title alone does not tell whether the start goes on:
    // startupBoxEndsStart() is true for ProfileRefused and false for ProfileFallback.
    case StartupBox::ProfileRefused:
    case StartupBox::ProfileFallback:
        return QCoreApplication::translate("Kv::Application", "Kelvra: Profile cannot be opened");
    case StartupBox::ProfileInUse:
        return QCoreApplication::translate("Kv::Application", "Kelvra: Profile in use");
    case StartupBox::StartProfileNotFound:
        return QCoreApplication::translate("QObject", "Kelvra: Start profile not found");
    case StartupBox::DamagedProfilesFile:
        return QCoreApplication::translate("QObject", "Kelvra: Damaged profiles file");
    case StartupBox::ProfileVersion:
        return QCoreApplication::translate("QObject", "Kelvra: Incompatible profile version");
    case StartupBox::DamagedBrowsingData:
        return QCoreApplication::translate("QObject", "Kelvra: Damaged browsing data");
    case StartupBox::DamagedSettings:
        return QCoreApplication::translate("Kv::Application", "Kelvra: Damaged settings");
    case StartupBox::RefusedProxy:
        return QCoreApplication::translate("Kv::Application", "Kelvra: Proxy cannot be used");
    case StartupBox::CrashQuestion:
        return QCoreApplication::translate("QApplication", "Start after crash");
    case StartupBox::DamagedBookmarks:
        return QCoreApplication::translate("Kv::Bookmarks", "Kelvra: Damaged bookmarks");
    case StartupBox::DamagedSession:
        return QCoreApplication::translate("Kv::Application", "Kelvra: Damaged session");
    case StartupBox::KeptSession:
        return QCoreApplication::translate("Kv::Application", "Kelvra: Session not restored");
    }
    // Reached only by a value outside the enumeration. The switch has no default label, so a
    // compiler that checks for it can warn about a box without a title.
    return QString();
}

bool startupBoxEndsStart(StartupBox box)
{
    return box == StartupBox::ProfileRefused || box == StartupBox::ProfileInUse;
}

} // namespace Kv
