#pragma once

#include "kelvracore_export.h"

#include <QString>
#include <QVariant>

class QSettings;

namespace Kv {

struct SettingsFileCheck;

// Short-lived access to the profile's settings.ini. All wrappers share one
// process-wide QSettings object; a wrapper always starts at the top level of
// the file, whatever group an outer piece of code has open on the shared
// object, and hands that group back when it is destroyed. Use it as a local
// object and name the default at each read.
class KELVRA_CORE_EXPORT Settings
{
public:
    Settings();
    ~Settings();

    Settings(const Settings &) = delete;
    Settings &operator=(const Settings &) = delete;

    // Opens the shared object on the given INI file; called once the profile
    // is known, before any wrapper is made.
    static void createSettings(const QString &fileName);
    static void syncSettings();

    // How the settings file was opened at start (openFile()).
    struct Opening
    {
        // Where the damaged file was kept aside; empty when it read whole or
        // stayed where it was.
        QString keptAside;
        // Why its mended lines could not take its place; the settings then
        // go by them from memory for this run.
        QString writeError;
    };
    // Opens the shared object on the settings file as the browser does at
    // start, through the start-up check of its bytes (SettingsFileCheck). A
    // file that reads whole is opened as it is; otherwise the damaged file is
    // kept as `damagedCopy` and its mended lines take its place. When they
    // cannot, the file stays as it was, for the next start to find and
    // decide alike, and the settings go by the mended lines held in memory:
    // never by the defaults, and the settings object never reads a damaged
    // file. `check`, when given, gets the check of the file.
    static Opening openFile(
        const QString &fileName, const QString &damagedCopy, SettingsFileCheck *check = nullptr);

    QVariant value(const QString &key, const QVariant &defaultValue = QVariant()) const;
    void setValue(const QString &key, const QVariant &value);
    bool contains(const QString &key) const;
    void remove(const QString &key);

    void beginGroup(const QString &prefix);
    void endGroup();

    void sync();

private:
    // The shared object on no file, holding the values the check's mended
    // lines give: it reads nothing and writes nothing.
    static void createSettingsInMemory(const QString &fileName, const SettingsFileCheck &check);

    static QSettings *s_settings;
    // The file the settings stand for, also when they are held in memory.
    static QString s_fileName;

    QString m_openedGroup;
};

} // namespace Kv
