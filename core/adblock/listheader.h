#pragma once

#include "kelvracore_export.h"

#include <QString>
#include <QUrl>

class QIODevice;

namespace Kv::ADB {

// The first two lines of a filter list's file in the "adblock" folder: the
// list's title ("Title: ") and the address it is fetched from ("Url: ").
// The folder scan at start reads them to know which lists there are.
struct KELVRA_CORE_EXPORT ListHeader
{
    // The longest header line the lists' readers take whole; a longer one is
    // cut. Writers refuse a title or address that would not fit, so that it
    // reads back as written.
    static constexpr int lineLimit = 1024;

    QString title;
    QUrl url;

    // The two lines as the lists' files start.
    static QByteArray lines(const QString &title, const QString &address);
    // Reads the two lines from the start of a list's file. False, with the
    // header empty, for a file that does not name a list: no title, or no
    // usable address.
    static bool read(QIODevice &file, ListHeader *header);
};

} // namespace Kv::ADB
