#include "utils/recordstream.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTime>
#include <QTimeZone>
#include <QUrl>
#include <QUuid>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>

namespace Kv {

namespace {

// Values of one of these types are read with Qt's own reader: they have a
// fixed size, or a reader that fills memory only as the bytes arrive.
bool isPlainType(int type)
{
    switch (type) {
    case QMetaType::UnknownType:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::QChar:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QUrl:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
    case QMetaType::QSize:
    case QMetaType::QSizeF:
    case QMetaType::QPoint:
    case QMetaType::QPointF:
    case QMetaType::QRect:
    case QMetaType::QRectF:
    case QMetaType::QLine:
    case QMetaType::QLineF:
    case QMetaType::QUuid:
        return true;
    default:
        return false;
    }
}

bool isContainerType(int type)
{
    return type == QMetaType::QStringList || type == QMetaType::QVariantList
        || type == QMetaType::QVariantMap || type == QMetaType::QVariantHash;
}

bool isStorableType(int type)
{
    return isPlainType(type) || isContainerType(type);
}

bool isAccepted(int type, ExtraStoredTypes extraTypes)
{
    return isStorableType(type) || (extraTypes && extraTypes(type));
}

// Containers inside containers: deeper is never written by the program.
constexpr int maximumDepth = 8;

QDataStream &readValue(QDataStream &stream, QVariant &value, int depth, ExtraStoredTypes extraTypes);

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

bool isStorableValue(const QVariant &value, ExtraStoredTypes extraTypes)
{
    const int type = value.userType();
    if (!isAccepted(type, extraTypes))
        return false;
    const auto storable = [extraTypes](const QVariant &item) {
        return isStorableValue(item, extraTypes);
    };
    if (type == QMetaType::QVariantList) {
        const QVariantList list = value.toList();
        return std::all_of(list.cbegin(), list.cend(), storable);
    }
    if (type == QMetaType::QVariantMap) {
        const QVariantMap map = value.toMap();
        return std::all_of(map.cbegin(), map.cend(), storable);
    }
    if (type == QMetaType::QVariantHash) {
        const QVariantHash hash = value.toHash();
        return std::all_of(hash.cbegin(), hash.cend(), storable);
    }
    return true;
}

namespace {

// The type ids of the stream forms before Qt 5 (settings files write
// values in the Qt 4.0 form), as Qt's own reader maps them.
int typeOfStream(const QDataStream &stream, quint32 type)
{
    if (stream.version() >= QDataStream::Qt_5_0)
        return type > quint32(QMetaType::User) ? -1 : int(type);
    if (type == 127)
        return QMetaType::User;
    if (type >= 128)
        return int(type - 97);
    if (type == 75)
        return QMetaType::QSizePolicy;
    if (type > 75 && type <= 86)
        return int(type - 1);
    return int(type);
}

template<typename Map>
void readValueMap(QDataStream &stream, Map &map, int depth, ExtraStoredTypes extraTypes)
{
    quint32 count = 0;
    stream >> count;
    // A pair is at least a key's length and a value's type.
    if (stream.status() != QDataStream::Ok || impossibleCount(stream, count, 4 + 4)) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return;
    }
    for (quint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        QString key;
        QVariant item;
        stream >> key;
        readValue(stream, item, depth + 1, extraTypes);
        map.insert(key, item);
    }
}

// A colour: Qt's reader takes any byte for the colour model and builds a
// colour of a model that does not exist. Only the models before the extended
// one (invalid, RGB, HSV, CMYK, HSL) read; the extended one keeps its parts
// as half floats, which may be anything, and the browser never writes it.
QVariant readColor(QDataStream &stream)
{
    qint8 model = 0;
    quint16 parts[5] = {};
    stream >> model;
    for (quint16 &part : parts)
        stream >> part;
    if (stream.status() != QDataStream::Ok)
        return QVariant();
    constexpr qint8 lastPlainModel = 4; // QColor::Hsl
    if (model < 0 || model > lastPlainModel) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return QVariant();
    }
    QByteArray checked;
    {
        QDataStream out(&checked, QIODevice::WriteOnly);
        out.setVersion(stream.version());
        out << model;
        for (quint16 part : parts)
            out << part;
    }
    QDataStream in(checked);
    in.setVersion(stream.version());
    QVariant color(QMetaType::QColor, nullptr);
    if (!QMetaType::load(in, QMetaType::QColor, color.data())) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return QVariant();
    }
    return color;
}

// A date and time in a zone this system does not know reads without a
// fault, but Qt's writer stops the program on it when the value is written
// again (by the settings object, on its next write of the file).
bool writesAgain(const QVariant &value)
{
    if (value.userType() != QMetaType::QDateTime)
        return true;
    const QDateTime dateTime = value.toDateTime();
    return dateTime.timeSpec() != Qt::TimeZone || dateTime.timeZone().isValid();
}

QDataStream &readValue(QDataStream &stream, QVariant &value, int depth, ExtraStoredTypes extraTypes)
{
    value = QVariant();
    quint32 streamType = 0;
    stream >> streamType;
    qint8 isNull = 0;
    if (stream.version() >= QDataStream::Qt_4_2)
        stream >> isNull;
    if (stream.status() != QDataStream::Ok)
        return stream;
    const int type = typeOfStream(stream, streamType);
    if (type < 0 || !isAccepted(type, extraTypes) || (isContainerType(type) && depth >= maximumDepth)) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return stream;
    }

    QVariant read;
    switch (type) {
    case QMetaType::UnknownType:
        // Before Qt 5 an invalid value carried an empty text.
        if (stream.version() < QDataStream::Qt_5_0) {
            QString empty;
            stream >> empty;
        }
        break;
    case QMetaType::QStringList: {
        QStringList list;
        readStringList(stream, list);
        read = list;
        break;
    }
    case QMetaType::QVariantList: {
        quint32 count = 0;
        stream >> count;
        if (stream.status() != QDataStream::Ok || impossibleCount(stream, count, 4)) {
            stream.setStatus(QDataStream::ReadCorruptData);
            break;
        }
        QVariantList list;
        for (quint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
            QVariant item;
            readValue(stream, item, depth + 1, extraTypes);
            list.append(item);
        }
        read = list;
        break;
    }
    case QMetaType::QVariantMap: {
        QVariantMap map;
        readValueMap(stream, map, depth, extraTypes);
        read = map;
        break;
    }
    case QMetaType::QVariantHash: {
        QVariantHash hash;
        readValueMap(stream, hash, depth, extraTypes);
        read = hash;
        break;
    }
    case QMetaType::QColor:
        read = readColor(stream);
        break;
    default:
        read = QVariant(type, nullptr);
        if (!QMetaType::load(stream, type, read.data()) || !writesAgain(read))
            stream.setStatus(QDataStream::ReadCorruptData);
        break;
    }
    if (stream.status() == QDataStream::Ok)
        value = read;
    return stream;
}

} // namespace

QDataStream &readStoredValue(QDataStream &stream, QVariant &value, ExtraStoredTypes extraTypes)
{
    return readValue(stream, value, 0, extraTypes);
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
