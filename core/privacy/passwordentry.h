#pragma once

#include "kelvracore_export.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QVariant>

class QDataStream;

namespace Kv {

// One stored login as every part of the password store speaks it. An entry
// without form data is a login from an HTTP authentication dialog: each host
// key has at most one, and such entries are matched by host key, not by id.
struct KELVRA_CORE_EXPORT PasswordEntry
{
    // The row id in the backend's table; null while the entry is not stored.
    QVariant id;
    // Host key of the site (PasswordManager::createHost()).
    QString host;
    QString username;
    QString password;
    // The URL-encoded form data of the submitted login form; empty for HTTP logins.
    QByteArray data;
    // Carried only through the stream operators.
    int updated = -1;
};

KELVRA_CORE_EXPORT QDataStream &operator<<(QDataStream &stream, const PasswordEntry &entry);
// Reads an entry of record version 1. Any other version, or a record cut
// short, leaves the entry as it was.
KELVRA_CORE_EXPORT QDataStream &operator>>(QDataStream &stream, PasswordEntry &entry);

} // namespace Kv

Q_DECLARE_METATYPE(Kv::PasswordEntry)
