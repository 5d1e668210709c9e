#pragma once

#include <QDataStream>
#include <QIODevice>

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

// Reads a qint32 count and that many records, appending them to `list`. A
// count that the bytes left on the device cannot hold (no record is shorter
// than `minimumRecordSize`) marks the stream corrupt and reads nothing, so a
// damaged file never makes the reader loop or allocate without end. A record
// cut off halfway ends the list; the records read before it stay.
template<typename List>
RecordListRead readRecordList(QDataStream &stream, List &list, qint64 minimumRecordSize)
{
    RecordListRead read;
    stream >> read.count;
    if (stream.status() != QDataStream::Ok) {
        read.count = 0;
        read.result = RecordListRead::Truncated;
        return read;
    }

    const qint64 left = stream.device() ? stream.device()->bytesAvailable() : 0;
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
            return read;
        }
        list.append(record);
    }
    return read;
}

} // namespace Kv
