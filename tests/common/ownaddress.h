#pragma once

#include <QHostAddress>
#include <QNetworkInterface>

// This machine's own IPv4 address other than the loopback: traffic to it
// leaves through a proxy as traffic to any other host would, yet stays on
// this machine. Null when the machine has no such address.
inline QHostAddress ownAddress()
{
    const auto addresses = QNetworkInterface::allAddresses();
    for (const QHostAddress &address : addresses) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback()
            && !address.isLinkLocal())
            return address;
    }
    return QHostAddress();
}
