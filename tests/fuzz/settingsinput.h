#pragma once

// settings.ini as the browser opens it: the input goes through the start-up
// check of the file's bytes, and only the lines the check keeps are written
// for the settings object to read.
#include "app/settingsfilecheck.h"
#include "fuzzsupport.h"
#include "../common/storedform.h"


namespace KvFuzz {

inline QString checkedSettingsFile(const uint8_t *data, size_t size)
{
    const Kv::SettingsFileCheck check = Kv::SettingsFileCheck::check(bytes(data, size));
    const QByteArray &kept = check.readableLines;
    return inputFile(reinterpret_cast<const uint8_t *>(kept.constData()), size_t(kept.size()),
        QStringLiteral("settings.ini"));
}

} // namespace KvFuzz
