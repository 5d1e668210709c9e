#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QVariant>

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
