#include "utils/recordstream.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTime>
#include <QUrl>

namespace Kv {

namespace {

bool isStorableType(int type)
{
    switch (type) {
    case QMetaType::UnknownType:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QStringList:
    case QMetaType::QByteArray:
    case QMetaType::QUrl:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        return true;
    default:
        return false;
    }
}

// A counted list whose count the bytes left could not hold.
bool impossibleCount(const QDataStream &stream, quint32 count, qint64 minimumItemSize)
{
    return qint64(count) > bytesLeft(stream) / minimumItemSize;
}

void readStringList(QDataStream &stream, QStringList &list)
{
    quint32 count = 0;
    stream >> count;
    if (stream.status() != QDataStream::Ok)
        return;
    // Every text takes at least its four-byte length.
    if (impossibleCount(stream, count, 4)) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return;
    }
    for (quint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        QString text;
        stream >> text;
        list.append(text);
    }
}

} // namespace

bool isStorableValue(const QVariant &value)
{
    return isStorableType(value.userType());
}

QDataStream &readStoredValue(QDataStream &stream, QVariant &value)
{
    value = QVariant();
    quint32 type = 0;
    qint8 isNull = 0;
    stream >> type >> isNull;
    if (stream.status() != QDataStream::Ok)
        return stream;
    if (type > quint32(QMetaType::LastCoreType) || !isStorableType(int(type))) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return stream;
    }

    QVariant read;
    switch (type) {
    case QMetaType::UnknownType:
        break;
    case QMetaType::QStringList: {
        QStringList list;
        readStringList(stream, list);
        read = list;
        break;
    }
    default: {
        // Fixed-size values and the types whose own readers fill memory only
        // as the bytes arrive (texts, byte arrays, addresses, dates).
        read = QVariant(int(type), nullptr);
        if (!QMetaType::load(stream, int(type), read.data()))
            stream.setStatus(QDataStream::ReadCorruptData);
        break;
    }
    }
    if (stream.status() == QDataStream::Ok)
        value = read;
    return stream;
}

QDataStream &readStoredValues(QDataStream &stream, QHash<QString, QVariant> &values)
{
    values.clear();
    quint32 count = 0;
    stream >> count;
    if (stream.status() != QDataStream::Ok)
        return stream;
    // A pair is at least a key's length and a value's type and null flag.
    if (impossibleCount(stream, count, 4 + 5)) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return stream;
    }

    QHash<QString, QVariant> read;
    for (quint32 i = 0; i < count; ++i) {
        QString key;
        QVariant value;
        stream >> key;
        readStoredValue(stream, value);
        if (stream.status() != QDataStream::Ok)
            return stream;
        read.insert(key, value);
    }
    values = read;
    return stream;
}

QDataStream &writeStoredValues(QDataStream &stream, const QHash<QString, QVariant> &values)
{
    QList<QString> keys;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (isStorableValue(it.value()))
            keys.prepend(it.key());
    }
    // The same layout as QDataStream's own form of the hash, from its last
    // element to its first.
    stream << quint32(keys.size());
    for (const QString &key : qAsConst(keys))
        stream << key << values.value(key);
    return stream;
}

} // namespace Kv
