#pragma once

#include "kelvracore_export.h"

#include <QObject>
#include <QString>

namespace Kv {

// Checks whether a newer release of the program has been published. For now
// it only holds the version value type shared by the profile check and the
// update check.
class KELVRA_CORE_EXPORT Updater : public QObject
{
    Q_OBJECT

public:
    // A program version of three numbers, read from a text such as "1.17.14".
    // Only the leading "major.minor.revision" counts, so a build suffix such
    // as "-rc2" or text around the number never changes the order.
    class KELVRA_CORE_EXPORT Version
    {
    public:
        explicit Version(const QString &text);

        bool operator<(const Version &other) const;
        bool operator>(const Version &other) const;
        bool operator==(const Version &other) const;
        bool operator>=(const Version &other) const;
        bool operator<=(const Version &other) const;

        QString versionString() const;

        bool isValid = false;
        int majorVersion = -1;
        int minorVersion = -1;
        int revisionNumber = -1;
    };

    explicit Updater(QObject *parent = nullptr);
};

} // namespace Kv
