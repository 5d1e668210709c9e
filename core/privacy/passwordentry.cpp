/*
 * Streams a login as a version number followed by its fields; the version comes first so that the
 * reader can refuse a layout it does not know.
 */
#include "privacy/passwordentry.h"

#include "utils/recordstream.h"

#include <QDataStream>

namespace Kv {

namespace {
const qint32 s_recordVersion = 1;
}

QDataStream &operator<<(QDataStream &stream, const PasswordEntry &entry)
{
    stream << s_recordVersion << entry.host << entry.id << entry.username << entry.password
           << entry.data << qint32(entry.updated);
    return stream;
}

QDataStream &operator>>(QDataStream &stream, PasswordEntry &entry)
{
    qint32 version = 0;
    stream >> version;
    if (version != s_recordVersion)
        return stream;

    // Fields go into a local and reach the caller's entry only once all have arrived, so a failure
    // half-way leaves it untouched.
    PasswordEntry read;
    qint32 updated = -1;
    stream >> read.host;
    // The id is a backend's row number: a number, never a type the bytes
    // choose.
    readStoredValue(stream, read.id);
    // Null passes, since an entry that is not stored yet has no row id.
    if (stream.status() == QDataStream::Ok && !read.id.isNull()
        && read.id.userType() != QMetaType::Int && read.id.userType() != QMetaType::LongLong) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return stream;
    }
    stream >> read.username >> read.password >> read.data >> updated;
    if (stream.status() != QDataStream::Ok)
        return stream;
    read.updated = updated;
    entry = read;
    return stream;
}

} // namespace Kv
