#pragma once

#include "kelvracore_export.h"

#include <QString>
#include <QVariant>

class QSettings;

namespace Kv {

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

    QVariant value(const QString &key, const QVariant &defaultValue = QVariant()) const;
    void setValue(const QString &key, const QVariant &value);
    bool contains(const QString &key) const;
    void remove(const QString &key);

    void beginGroup(const QString &prefix);
    void endGroup();

    void sync();

private:
    static QSettings *s_settings;

    QString m_openedGroup;
};

} // namespace Kv
