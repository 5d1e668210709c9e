#pragma once

#include "kelvracore_export.h"

#include <QDataStream>
#include <QHash>
#include <QIODevice>
#include <QString>
#include <QVariant>

namespace Kv {

// Saved records are read and written in the 5.12 stream form, whatever the
// enclosing stream uses, so that files stay readable across Qt releases.
class RecordStreamVersion
{
public:
    explicit RecordStreamVersion(QDataStream &stream)
        : m_stream(stream)
        , m_version(stream.version())
    {
        m_stream.setVersion(QDataStream::Qt_5_12);
    }
    ~RecordStreamVersion() { m_stream.setVersion(m_version); }

    RecordStreamVersion(const RecordStreamVersion &) = delete;
    RecordStreamVersion &operator=(const RecordStreamVersion &) = delete;

private:
    QDataStream &m_stream;
    int m_version;
};

// How reading a counted list of records ended.
struct RecordListRead
{
    enum Result { Complete, ImpossibleCount, Truncated };

    Result result = Complete;
    qint32 count = 0; // the count the stream gave
    int read = 0; // records read before the stream failed
};

// The bytes the stream's device still holds.
inline qint64 bytesLeft(const QDataStream &stream)
{
    return stream.device() ? stream.device()->bytesAvailable() : 0;
}

// Stored values of free data (a tab's session data, a login's id, a value
// in the settings file) are kept to plain value types: numbers, texts, byte
// arrays, addresses, dates, sizes and points, and lists and maps of these. A
// reader of such a value never lets the file choose another type to build,
// and never sizes anything by a count the bytes left cannot hold. Streams of
// a version before Qt 5 (settings files) are read in their own form.
//
// A store that keeps a few more types of fixed size (the settings file keeps
// colours) names them with `extraTypes`; they are then accepted at any depth.
using ExtraStoredTypes = bool (*)(int type);
KELVRA_CORE_EXPORT bool isStorableValue(
    const QVariant &value, ExtraStoredTypes extraTypes = nullptr);
// Reads one value in QVariant's stream form (quint32 type, qint8 null flag,
// the value). A type outside the plain ones, or a size the stream cannot
// hold, marks the stream corrupt and leaves `value` invalid.
KELVRA_CORE_EXPORT QDataStream &readStoredValue(
    QDataStream &stream, QVariant &value, ExtraStoredTypes extraTypes = nullptr);
// The QHash<QString, QVariant> stream form (quint32 count, then the pairs
// from the hash's last element to its first), read with readStoredValue.
KELVRA_CORE_EXPORT QDataStream &readStoredValues(
    QDataStream &stream, QHash<QString, QVariant> &values);
// Writes the same form, leaving out values that are not storable, so that
// every file written can be read back.
KELVRA_CORE_EXPORT QDataStream &writeStoredValues(
    QDataStream &stream, const QHash<QString, QVariant> &values);

// Reads a qint32 count and that many records, appending them to `list`. A
// count that the bytes left on the device cannot hold (no record is shorter
// than `minimumRecordSize`) marks the stream corrupt and reads nothing, so a
// damaged file never makes the reader loop or allocate without end. A record
// cut off halfway ends the list; the records read before it stay, and so does
// the cut one when `keepPartial` says it holds whole parts worth keeping.
template<typename List, typename KeepPartial>
RecordListRead readRecordList(
    QDataStream &stream, List &list, qint64 minimumRecordSize, KeepPartial keepPartial)
{
    RecordListRead read;
    stream >> read.count;
    if (stream.status() != QDataStream::Ok) {
        read.count = 0;
        read.result = RecordListRead::Truncated;
        return read;
    }

    const qint64 left = bytesLeft(stream);
    if (read.count < 0 || read.count > left / minimumRecordSize) {
        stream.setStatus(QDataStream::ReadCorruptData);
        read.result = RecordListRead::ImpossibleCount;
        return read;
    }

    for (; read.read < read.count; ++read.read) {
        typename List::value_type record;
        stream >> record;
        if (stream.status() != QDataStream::Ok) {
            read.result = RecordListRead::Truncated;
            if (keepPartial(record))
                list.append(record);
            return read;
        }
        list.append(record);
    }
    return read;
}

template<typename List>
RecordListRead readRecordList(QDataStream &stream, List &list, qint64 minimumRecordSize)
{
    return readRecordList(
        stream, list, minimumRecordSize, [](const typename List::value_type &) { return false; });
}

} // namespace Kv
