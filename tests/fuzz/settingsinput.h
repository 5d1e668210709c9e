#pragma once

// settings.ini as the browser opens it: the input goes through the start-up
// check of the file's bytes, and only the lines the check keeps are written
// for the settings object to read.
#include "app/settingsfilecheck.h"
#include "fuzzsupport.h"

#include <QDataStream>
#include <QVariant>

namespace KvFuzz {

inline QString checkedSettingsFile(const uint8_t *data, size_t size)
{
    const Kv::SettingsFileCheck check = Kv::SettingsFileCheck::check(bytes(data, size));
    const QByteArray &kept = check.readableLines;
    return inputFile(reinterpret_cast<const uint8_t *>(kept.constData()), size_t(kept.size()),
        QStringLiteral("settings.ini"));
}

// A value in its stored form: two values compare alike there when the
// settings would store them alike, and a value that is not a number equals
// itself too.
inline QByteArray storedForm(const QVariant &value)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_5_12);
    stream << value;
    return bytes;
}

} // namespace KvFuzz
